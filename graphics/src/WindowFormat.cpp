/*
 * Column layout helpers and the editor's live preview of a window element. ShownColumns turns the
 * stored order and width arrays into the list of columns actually shown, which
 * WriteCompiledColumns then packs for output. LivePreview owns the native preview form made by the
 * registered factory. The usual sequence is Open, then Fill, then Finish, with Show, Capture and
 * Destroy afterwards; each method does nothing when Open made no form.
 */
#include "nd/WindowFormat.h"

#include <algorithm>

#include "nd/CNdWindowControl.h"
#include "nd/GraphicServices.h"
#include "nd/GraphicStore.h"
#include "nd/draw/dc.h"

namespace nd {

// Entry p of ord names the column id shown at position p, and widths[p] gives its width, so widths
// must be at least count long. Out-of-range and repeated ids are skipped, e.g. ord {2,2,0}, widths
// {50,60,70}, count 3 gives {2,50} and {0,70}.
std::vector<ShownColumn> ShownColumns(int count, std::span<const int16_t> ord, std::span<const int16_t> widths) {
    const int n = int(ord.size());
    count = std::clamp(count, 0, n);
    std::vector<ShownColumn> out;
    std::vector<bool> seen(size_t(n), false);
    for (int p = 0; p < count; ++p) {
        const int id = ord[size_t(p)];
        if (id < 0 || id >= n || seen[size_t(id)]) continue;
        seen[size_t(id)] = true;
        out.push_back({id, widths[size_t(p)]});
    }
    return out;
}

// Writes all widths, then all ids, with shown columns packed to the front and later positions
// keeping their width and id -1. With the example above, this writes widths 50,70,70 and ids
// 2,0,-1.
void WriteCompiledColumns(CArchive& ar, int count, std::span<const int16_t> ord, std::span<const int16_t> widths) {
    const std::vector<ShownColumn> shown = ShownColumns(count, ord, widths);
    for (size_t p = 0; p < widths.size(); ++p) ar << int16_t(p < shown.size() ? shown[p].width : widths[p]);
    for (size_t p = 0; p < ord.size(); ++p) ar << int16_t(p < shown.size() ? shown[p].id : -1);
}

// Loading from an archive with no Columns node leaves both arrays untouched. Widths must be at
// least as long as ord.
void LoadStoreColumns(CNdObjAr& ar, std::span<int16_t> ord, std::span<int16_t> widths) {
    if (!ar.IsStoring() && !ar.HasNode(u"Columns")) return;
    ar.EnterNode(u"Columns");
    for (size_t i = 0; i < ord.size(); ++i) {
        StoreNarrow<int16_t>(ar, NumberedKey(u"W", int(i)), widths[i], 0);
        StoreNarrow<int16_t>(ar, NumberedKey(u"Ord", int(i)), ord[i], 0);
    }
    ar.LeaveNode();
}

LivePreview::~LivePreview() = default;

void LivePreview::Fit(const CNdWindowControl& owner, int minRows) {
    if (!form_) return;
    const NdRect r = owner.GetIntRect();
    form_->FitToElement(r.left, r.top, r.right - r.left, r.bottom - r.top, minRows);
}

void LivePreview::Fill(CNdWindowControl& owner, const PreviewContent& c, int minRows) {
    if (!form_) return;
    WindowPreview& f = *form_;
    Fit(owner, minRows);
    // Remembers an outer hold, so only a hold taken here is released at the end.
    const bool held = f.UpdatesHeld();
    if (!held) f.HoldUpdates(true);
    // The editor's live window never shows its tool bar; the element keeps its bit for the runtime.
    f.SetToolBarVisible(false);
    const int cols = int(c.columns.size());
    f.SetColCount(cols);
    f.SetColours(c.titleBK, c.winBK, c.gridLine, c.selBK, c.selText);
    // The element's brush follows the preview's window background.
    owner.Brush.BColor = c.winBK;
    // A row for every sample, however low the element is.
    f.SetRowCount(std::max(minRows, int(c.samples.size()) + 1));
    if (c.titleSample) f.SetCellText(0, 0, c.titleSample);
    for (size_t r = 0; r < c.samples.size(); ++r) f.SetCellText(int(r) + 1, 0, c.samples[r].text);
    const FontDesc& title = c.titleFont->Desc;
    f.SetGridFont(title.Face(), title.Height);
    for (int col = 0; col < cols; ++col) {
        f.SetCellFont(0, col, title.Style, c.titleFont->Color);
        for (size_t r = 0; r < c.samples.size(); ++r) {
            const SampleRow& s = c.samples[r];
            f.SetCellFont(int(r) + 1, col, s.font->Desc.Style, s.font->Color);
            if (s.windowBack) f.SetCellBack(int(r) + 1, col, c.winBK);
        }
    }
    f.SetDefaultRowHeight(title.Height + 5);
    // Bit 1 of prop shows the title row; without it, row 0 gets height 0.
    if (!(c.prop & 1)) f.SetRowHeight(0, 0);
    for (int p = 0; p < cols; ++p) {
        // Titles are indexed by column id, not by display position.
        f.SetCellText(0, p, c.titles[c.columns[size_t(p)].id]);
        f.SetColWidth(p, c.columns[size_t(p)].width);
        f.SetCellCentred(0, p);
    }
    // Bits 2 and 4 of prop are passed as the two line switches.
    f.SetLines((c.prop & 2) != 0, (c.prop & 4) != 0);
    if (!held) f.HoldUpdates(false);
}

// Returns false when no factory is registered or the factory makes no form. The old form is
// destroyed before the new one is created.
bool LivePreview::Open(void* parent) {
    WindowPreviewFactory* factory = Services().previews;
    if (!factory) return false;
    form_.reset();
    form_ = factory->Create(kind_);
    if (!form_) return false;
    form_->SetParent(parent);
    form_->AfterCreate();
    return true;
}

void LivePreview::Finish(CNdWindowControl& owner, void* parent) {
    if (!form_) return;
    // A form without a parent is not shown, but it still gets input disabled and the flag set.
    if (parent) form_->Show(true);
    form_->SetInputEnabled(false);
    owner.HasNativeWindow = 1;
}

void LivePreview::Show(CNdWindowControl& owner, bool shown) {
    if (form_) form_->SetInputEnabled(shown);
    owner.IsNativeShown = shown ? 1 : 0;
}

void LivePreview::Destroy(CNdWindowControl& owner) {
    owner.HasNativeWindow = 0;
    form_.reset();
}

void LivePreview::Capture(CNdWindowControl& owner) {
    if (!form_) return;
    // A capture that returns null keeps the previous snapshot.
    if (std::unique_ptr<draw::DC> image = form_->Capture()) owner.Snapshot = std::move(image);
}

// Moves the form and native-window state from other; other keeps its form pointer only if from is
// not its preview, and is left with both flags cleared.
void LivePreview::TakeFrom(CNdWindowControl& owner, CNdWindowControl& other, LivePreview& from) {
    form_ = std::move(from.form_);
    owner.Snapshot = std::move(other.Snapshot);
    owner.IsNativeShown = other.IsNativeShown;
    owner.HasNativeWindow = other.HasNativeWindow;
    owner.ParentWnd = other.ParentWnd;
    other.IsNativeShown = other.HasNativeWindow = 0;
}

}  // namespace nd
