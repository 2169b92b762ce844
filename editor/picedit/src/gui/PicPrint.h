// Printing one picture: its page rendered at the project's screen size under a title band,
// stretched onto one printer page.
#pragma once

class QImage;
class QPrinter;

namespace nd::picedit {

class TPicUI;

// The printed image: the title "画面:" and the name, a frame and the rendered picture.
QImage PrintImage(TPicUI& pic);
// One page; the document is titled after the picture.
void PrintPicture(TPicUI& pic, QPrinter& printer);

}  // namespace nd::picedit
