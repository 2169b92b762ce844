// The element palette's choice of drawing tool and the free-hand timer, without widgets:
// the main window mirrors this state into its palette, its "手绘模式" action and its
// 500 ms timer after every step.
#pragma once

#include "nd/maker/Services.h"

namespace nd::maker {

inline constexpr int kHandDrawIntervalMs = 500;

// The editor-wide hand-drawing flag the picture editor reads.
bool& HandDrawMode();

// Tools that may be drawn free-hand: polyline, polygon, curve, closed curve.
bool IsFreeHandTag(int tag);

struct ToolPalette {
    int Tag = -1;               // the chosen tool, -1 none
    bool AllowSelect = false;   // whether a link may show as selected
    int SelectedTag = -1;       // the link shown selected, -1 none
    bool HandDrawEnabled = false;
    bool HandDrawChecked = false;
    bool TimerRunning = false;
    bool HandDrawArmed = false; // the first tick of a stroke has passed

    // Selects the link of that tag; -1 clears every selection and forbids selecting.
    void SelectNavLink(int tag);
    // A click on the link of that tag ("选择状态" is 0).
    void LinkClick(int tag, IActivePicEd* ed);
    // "手绘模式" executed with its new check state.
    void SetHandDraw(bool checked);
    // One tick of the free-hand timer: the first tick of a stroke only arms, each
    // further one adds the mouse point.
    void HandDrawTick(bool projectOpen, IActivePicEd* ed);
};

}  // namespace nd::maker
