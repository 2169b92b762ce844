// The element palette's tool choice and the free-hand timer against a recording editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nd/maker/ToolPalette.h"

using namespace nd::maker;

namespace {

// Writes down what it is asked; its cancel clears the palette as the picture editor's does.
struct FakeEd : IActivePicEd {
    // Must point at the palette under test before any click reaches Cancel, which reads its Tag;
    // both tests set it right after building the fake.
    ToolPalette* palette = nullptr;
    // When false, Cancel leaves the palette alone; with it false, a second click on the same tool
    // ends with no tool chosen rather than choosing it afresh.
    bool cancelClearsPalette = true;
    bool open = true;
    int mode = PMOD_IDLE, tool = 0, param = -1;
    // Every call the palette makes is logged as a short token, so a case compares the exact order,
    // such as cancel, repaint, mode2, tool5/-1.
    std::vector<std::string> calls;
    int Mode() const override { return mode; }
    void SetEditMode(int m) override { mode = m; calls.push_back("mode" + std::to_string(m)); }
    int Tool() const override { return tool; }
    void SetTool(int t, int p) override {
        tool = t;
        param = p;
        calls.push_back("tool" + std::to_string(t) + "/" + std::to_string(p));
    }
    void Cancel() override {
        calls.push_back("cancel");
        // Skipped when Tag is already -1, so a Cancel with nothing chosen leaves the palette
        // untouched.
        if (cancelClearsPalette && palette->Tag != -1) palette->SelectNavLink(-1);
        mode = PMOD_IDLE;
    }
    void Repaint() override { calls.push_back("repaint"); }
    bool IsEditorOpen() const override { return open; }
    void DeactivateWinObject() override {}
    // Logs one point per call; the timer test counts these to see how many ticks added a free-hand
    // point.
    void OnHandDrawTimer() override { calls.push_back("point"); }
    void SelectTreeNode() override {}
    void Activate() override {}
    void CloseEditor() override {}
    void SaveIfModified() override {}
};

// Steps: "c<tag>" a click, "h1"/"h0" the hand-draw action, "m<mode>" the editor's mode.
struct ClickCase {
    const char* label;
    std::vector<std::string> steps;
    // editor false makes clicks pass no editor at all; open is what IsEditorOpen reports;
    // cancelClears feeds the fake's switch of the same name.
    bool editor, open, cancelClears;
    // Expected Tag and SelectedTag of the palette once all steps have run.
    int tag, selected;
    bool allow, handEnabled, handChecked, timer;
    std::vector<std::string> calls;  // of the last click only
};

class PaletteClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(PaletteClicks, ChooseTheToolAndFreeHandState) {
    const ClickCase& c = GetParam();
    ToolPalette pal;
    FakeEd ed;
    ed.palette = &pal;
    ed.open = c.open;
    ed.cancelClearsPalette = c.cancelClears;
    for (const std::string& s : c.steps) {
        // Every step carries a number after its letter, so h1 yields 1 and c103 yields 103.
        const int v = std::stoi(s.substr(1));
        if (s[0] == 'c') {
            // Cleared per click, so in the c6,c6 rows the first click's log is dropped before the
            // second click's is compared.
            ed.calls.clear();
            // With editor false the palette gets a null editor; the first row expects nothing
            // chosen and nothing logged then.
            pal.LinkClick(v, c.editor ? &ed : nullptr);
        } else if (s[0] == 'h') {
            pal.SetHandDraw(v != 0);
        } else {
            ed.mode = v;
        }
    }
    EXPECT_EQ(pal.Tag, c.tag);
    EXPECT_EQ(pal.SelectedTag, c.selected);
    EXPECT_EQ(pal.AllowSelect, c.allow);
    EXPECT_EQ(pal.HandDrawEnabled, c.handEnabled);
    EXPECT_EQ(pal.HandDrawChecked, c.handChecked);
    // HandDrawMode() is global state that must agree with the palette's checked flag.
    EXPECT_EQ(HandDrawMode(), c.handChecked);
    EXPECT_EQ(pal.TimerRunning, c.timer);
    EXPECT_EQ(ed.calls, c.calls);
    // Reset after the checks, which do not stop the test on failure, so the next row starts with
    // the global unchecked.
    HandDrawMode() = false;
}

// Reading a row: select_state_while_selecting_leaves_editor clicks 6, sets mode 4 directly, then
// clicks 0, and expects tag -1 with no editor call, while the same clicks without the mode step
// cancel and repaint.
INSTANTIATE_TEST_SUITE_P(
    Table, PaletteClicks,
    ::testing::Values(
        ClickCase{"no_editor_nothing", {"c5"}, false, true, true, -1, -1, false, false, false, false, {}},
        ClickCase{"editor_page_closed_forbids_selecting", {"c5"}, true, false, true, -1, -1, false, false, false, false, {}},
        ClickCase{"rectangle_chosen", {"c5"}, true, true, true, 5, 5, true, false, false, false,
                  {"cancel", "repaint", "mode2", "tool5/-1"}},
        ClickCase{"parametrised_control", {"c103"}, true, true, true, 103, 103, true, false, false, false,
                  {"cancel", "repaint", "mode2", "tool24/3"}},
        ClickCase{"same_tool_again_chosen_afresh", {"c6", "c6"}, true, true, true, 6, 6, true, true, false, false,
                  {"cancel", "repaint", "mode2", "tool6/-1"}},
        ClickCase{"same_tool_without_palette_reset_leaves_none", {"c6", "c6"}, true, true, false, -1, -1, false, false,
                  false, false, {"cancel", "repaint"}},
        ClickCase{"polyline_with_hand_draw_runs_timer", {"h1", "c6"}, true, true, true, 6, 6, true, true, true, true,
                  {"cancel", "repaint", "mode2", "tool6/-1"}},
        ClickCase{"closed_curve_enables_hand_draw", {"c17"}, true, true, true, 17, 17, true, true, false, false,
                  {"cancel", "repaint", "mode2", "tool17/-1"}},
        ClickCase{"rectangle_after_polyline_unchecks_hand_draw", {"h1", "c6", "c5"}, true, true, true, 5, 5, true,
                  false, false, false, {"cancel", "repaint", "mode2", "tool5/-1"}},
        ClickCase{"select_state_while_drawing_cancels", {"c6", "c0"}, true, true, true, -1, -1, false, false, false,
                  false, {"cancel", "repaint"}},
        ClickCase{"select_state_while_selecting_leaves_editor", {"c6", "m4", "c0"}, true, true, true, -1, -1, false,
                  false, false, false, {}}),
    [](const auto& i) { return std::string(i.param.label); });

// Ticks of the 500 ms timer: "t" a tick, "m<mode>" the editor's mode, "x" the project closed.
TEST(HandDrawTimer, FirstTickArmsLaterTicksAddPoints) {
    struct Case {
        const char* label;
        int tool, paletteTag;
        std::vector<std::string> steps;
        int points;
        bool timer;
    };
    // Traces: rearmed_after_a_pause goes m3, arming tick, point, m2, disarming tick, m3, arming
    // tick, point, giving 2; not_drawing_disarms never has two ticks in a row in mode 3, so 0.
    const Case cases[] = {
        {"polyline_stroke", 6, 6, {"m3", "t", "t", "t"}, 2, true},
        {"curve_by_palette_tag", 16, 16, {"m3", "t", "t"}, 1, true},
        {"rectangle_never", 5, 5, {"m3", "t", "t", "t"}, 0, true},
        {"not_drawing_disarms", 7, 7, {"m3", "t", "m4", "t", "m3", "t"}, 0, true},
        {"rearmed_after_a_pause", 7, 7, {"m3", "t", "t", "m2", "t", "m3", "t", "t"}, 2, true},
        {"no_project_stops", 6, 6, {"m3", "t", "x"}, 0, false},
    };
    for (const Case& c : cases) {
        ToolPalette pal;
        // Tag and hand-draw are set directly rather than by clicking, so only tick handling is
        // exercised; each case gets a fresh palette and fake.
        pal.Tag = c.paletteTag;
        pal.SetHandDraw(true);
        FakeEd ed;
        ed.palette = &pal;
        ed.tool = c.tool;
        for (const std::string& s : c.steps) {
            // The bool says whether a project is open; passing false (step x) is expected to stop
            // the timer.
            if (s == "t") pal.HandDrawTick(true, &ed);
            else if (s == "x") pal.HandDrawTick(false, &ed);
            else ed.mode = std::stoi(s.substr(1));
        }
        EXPECT_EQ(std::count(ed.calls.begin(), ed.calls.end(), "point"), c.points) << c.label;
        EXPECT_EQ(pal.TimerRunning, c.timer) << c.label;
    }
    // Reset once after the loop, since the cases may leave the global HandDrawMode() set for later
    // tests.
    HandDrawMode() = false;
}

}  // namespace
