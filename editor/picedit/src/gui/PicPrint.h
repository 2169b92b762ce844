// Printing one picture: its page rendered at the project's screen size under a title band,
// stretched onto one printer page.
#pragma once

class QImage;
class QPainter;
class QPrinter;
class QRect;

namespace nd::picedit {

class TPicUI;

// The printed image: the title "画面:" and the name, a frame and the rendered picture.
QImage PrintImage(TPicUI& pic);
// The printed image stretched by the smaller ratio onto the page's top-left corner; the
// editor is opened first when it is closed, as the rendering is the editor's form.
void DrawPrintedPicture(TPicUI& pic, QPainter& painter, const QRect& page);
// One page; the document is titled after the picture.
void PrintPicture(TPicUI& pic, QPrinter& printer);

}  // namespace nd::picedit
