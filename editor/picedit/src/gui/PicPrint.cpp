/*
 * Renders one picture for printing. The picture's editor is opened so that its bitmap can be
 * rendered. The bitmap is framed in a white image under a 16-pixel title band. That image is then
 * scaled to fit a painter's rectangle, or the viewport of a printer page.
 */
#include "PicPrint.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

#include "nd/draw/qt_draw.h"
#include "nd/draw/surface.h"
#include "nd/picedit/PicUI.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/qtext.h"

namespace nd::picedit {

namespace {
QString Title(const TPicUI& pic) { return ui::ToQ(u"画面:" + pic.PicName()); }
}  // namespace

QImage PrintImage(TPicUI& pic) {
    pic.EnsureEditor();
    const std::unique_ptr<draw::Bitmap> shot = pic.RenderBitmap();
    const int w = shot->Width(), h = shot->Height();
    // Two pixels of margin on each side and 20 rows of band and border: a 640×480 shot gives a
    // 644×500 image, with the title in rows 2–17, the frame from (1,17) and the picture from
    // (2,18).
    QImage out(w + 4, h + 20, QImage::Format_RGB888);
    out.fill(Qt::white);
    QPainter g(&out);
    QFont f = g.font();
    f.setPixelSize(16);
    g.setFont(f);
    g.setPen(Qt::black);
    g.drawText(QRect(2, 2, w, 16), Qt::AlignLeft | Qt::AlignTop, Title(pic));
    g.setBrush(Qt::NoBrush);
    g.drawRect(QRect(QPoint(1, 17), QPoint(out.width() - 2, out.height() - 2)));
    g.drawImage(2, 18, draw::ImageOf(*shot));
    return out;
}

void DrawPrintedPicture(TPicUI& pic, QPainter& painter, const QRect& page) {
    const QImage img = PrintImage(pic);
    // The smaller ratio keeps the aspect: a 644×500 image on a 4800×6000 page scales by min(7.45,
    // 12) = 7.45.
    const double scale = std::min(double(page.width()) / img.width(), double(page.height()) / img.height());
    painter.drawImage(QRectF(page.left(), page.top(), img.width() * scale, img.height() * scale), img);
}

void PrintPicture(TPicUI& pic, QPrinter& printer) {
    printer.setDocName(Title(pic));
    QPainter g(&printer);
    DrawPrintedPicture(pic, g, g.viewport());
}

}  // namespace nd::picedit
