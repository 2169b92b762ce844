/*
 * Installs the palette-colour resolver and registers the runtime-class record of each graphic
 * element, pen, brush, font, link and event class listed below, then creates the pipe flow link
 * prototype. Everything runs inside std::call_once, so repeat or concurrent calls wait for the
 * first to finish and then do nothing.
 */
#include "nd/GraphicClasses.h"

#include <mutex>

#include "nd/CAniBlink.h"
#include "nd/CAniBrush.h"
#include "nd/CAniDiscOut.h"
#include "nd/CAniEnable.h"
#include "nd/CAniFill.h"
#include "nd/CAniHShift.h"
#include "nd/CAniHide.h"
#include "nd/CAniMultiGraphicOut.h"
#include "nd/CAniMultiTextOut.h"
#include "nd/CAniNumOut.h"
#include "nd/CAniPen.h"
#include "nd/CAniPipe.h"
#include "nd/CAniRotate.h"
#include "nd/CAniSize.h"
#include "nd/CAniTextOut.h"
#include "nd/CAniVShift.h"
#include "nd/CBaseRect.h"
#include "nd/CChooser.h"
#include "nd/CEvtBtn.h"
#include "nd/CEvtDisc.h"
#include "nd/CEvtNum.h"
#include "nd/CEvtShift.h"
#include "nd/CEvtText.h"
#include "nd/CNdAlarmWin.h"
#include "nd/CNdButton.h"
#include "nd/CNdControl.h"
#include "nd/CNdCurve.h"
#include "nd/CNdEllipse.h"
#include "nd/CNdEvent.h"
#include "nd/CNdEventWin.h"
#include "nd/CNdFont.h"
#include "nd/CNdGraphic.h"
#include "nd/CNdLibItem.h"
#include "nd/CNdLine.h"
#include "nd/CNdParamItem.h"
#include "nd/CNdPie.h"
#include "nd/CNdPicture.h"
#include "nd/CNdPipe.h"
#include "nd/CNdPoly.h"
#include "nd/CNdRndRect.h"
#include "nd/CNdText.h"
#include "nd/CNdTrend.h"
#include "nd/CNdUnion.h"
#include "nd/CPolymark.h"
#include "nd/Palette.h"
#include "nd/draw/color.h"

namespace {

// Adapter with the plain function signature the resolver takes, forwarding a palette index to
// nd::PaletteEntry.
nd::draw::ColorRef PaletteColor(uint8_t index) { return nd::PaletteEntry(index); }

}  // namespace

void RegisterGraphicClasses() {
    static std::once_flag once;
    // If the lambda throws, std::call_once leaves the flag unset and the next call runs the whole
    // registration again.
    std::call_once(once, [] {
        // Both drawing paths resolve palette colours through this one table.
        nd::draw::SetPaletteResolver(&PaletteColor);
        // The order of the class tree.
        const CRuntimeClass* records[] = {
            RUNTIME_CLASS(CBaseRect),        RUNTIME_CLASS(CNdControl),
            RUNTIME_CLASS(CNdLine),          RUNTIME_CLASS(CNdEllipse),         RUNTIME_CLASS(CNdPie),
            RUNTIME_CLASS(CNdText),          RUNTIME_CLASS(CNdButton),          RUNTIME_CLASS(CNdGraphic),
            RUNTIME_CLASS(CNdRndRect),       RUNTIME_CLASS(CChooser),
            RUNTIME_CLASS(CNdPoly),          RUNTIME_CLASS(CNdPipe),            RUNTIME_CLASS(CNdCurve),
            RUNTIME_CLASS(CPolymark),
            RUNTIME_CLASS(CBaseTrend),       RUNTIME_CLASS(CNdTrend),           RUNTIME_CLASS(CNdRealTrend),
            RUNTIME_CLASS(CNdHisTrend),      RUNTIME_CLASS(CNdAlarmWin),        RUNTIME_CLASS(CNdEventWin),
            RUNTIME_CLASS(AlarmWinFormat),   RUNTIME_CLASS(EventWinFormat),
            RUNTIME_CLASS(CNdUnion),         RUNTIME_CLASS(CNdParamUnion),
            RUNTIME_CLASS(CNdLibItem),       RUNTIME_CLASS(CNdParamItem),
            RUNTIME_CLASS(CNdPicture),
            RUNTIME_CLASS(CNdPen),           RUNTIME_CLASS(CNdBrush),           RUNTIME_CLASS(CNdFont),
            RUNTIME_CLASS(TNdParamData),
            RUNTIME_CLASS(CNdLink),          RUNTIME_CLASS(CAniFill),           RUNTIME_CLASS(CAniVShift),
            RUNTIME_CLASS(CAniHShift),       RUNTIME_CLASS(CAniHide),           RUNTIME_CLASS(CAniBlink),
            RUNTIME_CLASS(CAniSize),         RUNTIME_CLASS(CAniRotate),         RUNTIME_CLASS(CAniPen),
            RUNTIME_CLASS(CAniBrush),        RUNTIME_CLASS(CAniNumOut),         RUNTIME_CLASS(CAniTextOut),
            RUNTIME_CLASS(CAniDiscOut),      RUNTIME_CLASS(CAniMultiTextOut),   RUNTIME_CLASS(CAniMultiGraphicOut),
            RUNTIME_CLASS(CAniEnable),       RUNTIME_CLASS(CAniPipe),           RUNTIME_CLASS(CNdEvent),
            RUNTIME_CLASS(CEvtNum),          RUNTIME_CLASS(CEvtText),           RUNTIME_CLASS(CEvtDisc),
            RUNTIME_CLASS(CEvtBtn),          RUNTIME_CLASS(CEvtShift),
        };
        // Records go to RegisterClassRecord in array order, so CBaseRect and CNdControl are
        // registered before the classes listed after them.
        for (const CRuntimeClass* r : records) RegisterClassRecord(r);
        // The flow link new pipes may get lives from here to the end of the program.
        PipeFlowPrototype();
    });
}
