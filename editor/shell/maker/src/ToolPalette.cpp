/*
 * Keeps the element palette's state apart from its widgets: Tag is the tool chosen in the picture
 * editor (-1 for none), SelectedTag the entry to highlight, and AllowSelect whether the lists may
 * show a selection. LinkClick turns a palette click into calls on the picture editor, and the
 * hand-draw fields decide whether "手绘模式" is enabled and checked and whether its timer runs.
 * HandDrawMode is a process-wide copy of the check that SetHandDraw keeps in step.
 */
#include "nd/maker/ToolPalette.h"

namespace nd::maker {

bool& HandDrawMode() {
    static bool on = false;
    return on;
}

bool IsFreeHandTag(int tag) { return tag == 6 || tag == 7 || tag == 16 || tag == 17; }

void ToolPalette::SelectNavLink(int tag) {
    Tag = tag;
    if (tag < 0) {
        SelectedTag = -1;
        AllowSelect = false;
    } else {
        SelectedTag = tag;
    }
}

void ToolPalette::LinkClick(int tag, IActivePicEd* ed) {
    // Without an editor nothing changes; with its editor closed the palette only loses its
    // selection.
    if (!ed) return;
    if (!ed->IsEditorOpen()) {
        AllowSelect = false;
        return;
    }
    if (tag == 0) {
        AllowSelect = false;
        SelectedTag = -1;
        Tag = -1;
        if (ed->Mode() == PMOD_DRAW) {
            ed->Cancel();
            ed->Repaint();
        }
    } else {
        if (Tag != -1) {
            AllowSelect = false;
            SelectedTag = -1;
        }
        // With a tool chosen the editor's cancel clears the palette (SelectNavLink(-1)),
        // so the same tool clicked again is chosen afresh.
        ed->Cancel();
        ed->Repaint();
        if (Tag == tag) {
            Tag = -1;
        } else {
            AllowSelect = true;
            SelectNavLink(tag);
            ed->SetEditMode(PMOD_DRAW);
            // A tag of 100 or more picks the parameter control tool with index tag - 100, e.g. 103
            // gives index 3.
            if (tag < 100) ed->SetTool(tag, -1);
            else ed->SetTool(kParamControlTool, tag - 100);
        }
    }
    // When Tag is not 6, 7, 16 or 17, hand drawing is disabled and unchecked; for those tools the
    // timer runs whenever the option is checked.
    if (IsFreeHandTag(Tag)) {
        HandDrawEnabled = true;
        TimerRunning = HandDrawChecked;
    } else {
        HandDrawEnabled = false;
        if (HandDrawChecked) SetHandDraw(false);
    }
}

void ToolPalette::SetHandDraw(bool checked) {
    HandDrawChecked = checked;
    HandDrawMode() = checked;
    TimerRunning = checked;
}

void ToolPalette::HandDrawTick(bool projectOpen, IActivePicEd* ed) {
    if (!projectOpen) {
        TimerRunning = false;
        return;
    }
    if (!ed) return;
    const bool stroke = ed->Mode() == PMOD_DRAWING &&
                        (ed->Tool() == 6 || ed->Tool() == 7 || Tag == 16 || Tag == 17);
    // The first tick of a stroke only arms; the editor's timer handler runs from the second
    // consecutive tick on, and any tick outside a stroke disarms again.
    if (!stroke) {
        HandDrawArmed = false;
    } else if (!HandDrawArmed) {
        HandDrawArmed = true;
    } else {
        ed->OnHandDrawTimer();
    }
}

}  // namespace nd::maker
