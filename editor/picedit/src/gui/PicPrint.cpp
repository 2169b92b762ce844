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
    const NdRect& r = pic.Page;
    const shell::TNdPrjClass* p = shell::CurPrj;
    const int w = p && p->BasicOpt.ScrWidth > 0 ? p->BasicOpt.ScrWidth : std::max(1, r.right - r.left);
    const int h = p && p->BasicOpt.ScrHeight > 0 ? p->BasicOpt.ScrHeight : std::max(1, r.bottom - r.top);
    draw::Bitmap page(w, h, draw::ColorRef(pic.Prop.BkColor) & 0xFFFFFF);
    {
        auto dc = draw::OpenDC(page);
        pic.Picture.Draw(*dc);
    }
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
    g.drawImage(2, 18, draw::ImageOf(page));
    return out;
}

void PrintPicture(TPicUI& pic, QPrinter& printer) {
    const QImage img = PrintImage(pic);
    printer.setDocName(Title(pic));
    QPainter g(&printer);
    const QRect pageRect = g.viewport();
    const double scale = std::min(double(pageRect.width()) / img.width(), double(pageRect.height()) / img.height());
    g.drawImage(QRectF(0, 0, img.width() * scale, img.height() * scale), img);
}

}  // namespace nd::picedit
