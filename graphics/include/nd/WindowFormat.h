// What the alarm and event windows share: their column tables read safely, and the live
// window they keep in the editor (created through the installed preview factory).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "nd/CNdFont.h"
#include "nd/ChartServices.h"
#include "nd/mfc_archive.h"

class CNdWindowControl;

namespace nd {

// One shown column: its id and width.
struct ShownColumn {
    int id;
    int width;
};

// The columns a window shows: the first count positions (clamped to the table), skipping
// ids outside the table and ids already shown.
std::vector<ShownColumn> ShownColumns(int count, std::span<const int16_t> ord, std::span<const int16_t> widths);

// The compiled column table: the widths, then the orders, where every position from the
// shown columns' end on holds -1 so the runtime stops there.
void WriteCompiledColumns(CArchive& ar, int count, std::span<const int16_t> ord, std::span<const int16_t> widths);

// Both columns' keys in the node "Columns": "W" + i then "Ord" + i.
void LoadStoreColumns(CNdObjAr& ar, std::span<int16_t> ord, std::span<int16_t> widths);

// A sample row of the live window: its text in column 0 and its font's style and colour.
struct SampleRow {
    const char16_t* text;
    const CNdFont* font;
    bool windowBack;
};

// What the live window shows of a format.
struct PreviewContent {
    int32_t prop = 0;
    int32_t titleBK = 0, winBK = 0, gridLine = 0, selBK = 0, selText = 0;
    const CNdFont* titleFont = nullptr;
    std::vector<ShownColumn> columns;
    const char16_t* const* titles = nullptr;  // by column id
    const char16_t* titleSample = nullptr;     // row 0 before the titles are set
    std::vector<SampleRow> samples;            // rows 1 ..
};

// The live window of a window element and the operations on it that both kinds share.
class LivePreview {
public:
    explicit LivePreview(PreviewKind kind) : kind_(kind) {}
    ~LivePreview();
    bool Exists() const { return form_ != nullptr; }
    WindowPreview* Form() const { return form_.get(); }
    // Fills the grid; the element's bits stay as they are (the tool bar is hidden here only).
    void Fill(CNdWindowControl& owner, const PreviewContent& c, int minRows);
    // Sizes the form to the element; the grid keeps at least minRows rows.
    void Fit(const CNdWindowControl& owner, int minRows);
    // Creating is in two steps around the element's filling and fitting: Open makes the
    // hidden form (false when no live window can be made), Finish shows it disabled.
    bool Open(void* parent);
    void Finish(CNdWindowControl& owner, void* parent);
    // The element's show, destroy, capture and take-over operations.
    void Show(CNdWindowControl& owner, bool shown);
    void Destroy(CNdWindowControl& owner);
    void Capture(CNdWindowControl& owner);
    void TakeFrom(CNdWindowControl& owner, CNdWindowControl& other, LivePreview& from);

private:
    PreviewKind kind_;
    std::unique_ptr<WindowPreview> form_;
};

}  // namespace nd
