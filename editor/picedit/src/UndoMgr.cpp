#include "nd/picedit/UndoMgr.h"

#include "nd/CNdAlarmWin.h"
#include "nd/CNdEventWin.h"

#include "nd/picedit/PicEd.h"
#include "nd/picedit/PicUI.h"

namespace nd::picedit {

namespace {
// An element object with its pen, brush, links and name comes to about this much; groups
// add their members.
constexpr size_t kElementBytes = 1024;

size_t Estimate(const CNdPicture& pic) {
    size_t n = sizeof(CNdPicture);
    for (const CNdControl* el : pic.Objects()) {
        n += kElementBytes;
        if (const auto* group = dynamic_cast<const CNdPicture*>(el)) n += Estimate(*group);
    }
    return n;
}

// A window element's clone starts without its window number; a step keeps the numbers, so an
// undone picture is the picture that was.
template <class W>
void KeepWinId(const CNdControl* from, CNdControl* to) {
    if (const auto* w = dynamic_cast<const W*>(from))
        if (auto* c = dynamic_cast<W*>(to)) c->WinID = w->WinID;
}

void KeepWinIds(const CNdPicture& from, CNdPicture& to) {
    for (int i = 0; i < from.GetObjectCount() && i < to.GetObjectCount(); ++i) {
        KeepWinId<CNdAlarmWin>(from.GetObject(i), to.GetObject(i));
        KeepWinId<CNdEventWin>(from.GetObject(i), to.GetObject(i));
    }
}

std::unique_ptr<CNdPicture> CloneOf(const CNdPicture& pic) {
    std::unique_ptr<CNdPicture> c(pic.Clone());
    KeepWinIds(pic, *c);
    return c;
}

void CopyBack(CNdPicture& to, const CNdPicture& from) {
    to.CopyFromPicture(from);
    KeepWinIds(from, to);
}
}  // namespace

size_t EstimateCloneBytes(const CNdPicture& picture) { return Estimate(picture); }

TUndoChangeAll::TUndoChangeAll(CNdPicture& picture) : Picture(&picture), Before(CloneOf(picture)) {}

void TUndoChangeAll::Undo() {
    After = CloneOf(*Picture);
    CopyBack(*Picture, *Before);
}

void TUndoChangeAll::Redo() {
    if (After) CopyBack(*Picture, *After);
}

size_t TUndoChangeAll::Bytes() const {
    return (Before ? Estimate(*Before) : 0) + (After ? Estimate(*After) : 0);
}

TUndoMgr::TUndoMgr(TPicUI* owner, size_t maxSteps, size_t maxBytes)
    : Owner(owner), maxSteps_(maxSteps), maxBytes_(maxBytes) {}

TUndoMgr::~TUndoMgr() = default;

void TUndoMgr::Refresh() {
    if (Owner) Owner->SetModified(-1);
}

void TUndoMgr::DropOldest() {
    bytes_ -= std::min(bytes_, UndoList.front()->Bytes());
    UndoList.pop_front();
    // The saved state moves one step closer to the front, or is gone with the step.
    if (SavedPos > 0) --SavedPos;
    else if (SavedPos == 0) SavedPos = -1;
}

void TUndoMgr::Trim() {
    while (!UndoList.empty() && (UndoList.size() > maxSteps_ || bytes_ > maxBytes_)) DropOldest();
    // The redo steps count against the memory bound too; the oldest undo went first.
    while (!RedoList.empty() && bytes_ > maxBytes_) {
        bytes_ -= std::min(bytes_, RedoList.front()->Bytes());
        RedoList.pop_front();
    }
}

void TUndoMgr::Push(std::unique_ptr<TUndoBase> item) {
    if (!item) return;
    if (int32_t(UndoList.size()) < SavedPos) SavedPos = -1;
    item->Owner = Owner;
    for (const auto& r : RedoList) bytes_ -= std::min(bytes_, r->Bytes());
    RedoList.clear();
    bytes_ += item->Bytes();
    UndoList.push_back(std::move(item));
    Trim();
    Refresh();
}

void TUndoMgr::BeforeSwap() {
    // Before the swap: the controller still holds the elements about to be freed, and the
    // live window element among them.
    if (TPicEd* ed = Owner ? Owner->Editor() : nullptr) {
        ed->DeactivateWinObject();
        ed->Cancel();
    }
}

void TUndoMgr::AfterSwap() {
    // The selection and any live window referred to the elements that are now gone.
    if (Owner && Owner->Editor()) {
        Owner->Editor()->Cancel();
        RepaintPicEd(Owner->Editor());
    }
    Refresh();
}

void TUndoMgr::Undo() {
    if (UndoList.empty()) return;
    BeforeSwap();
    std::unique_ptr<TUndoBase> item = std::move(UndoList.back());
    UndoList.pop_back();
    bytes_ -= std::min(bytes_, item->Bytes());
    item->Undo();
    bytes_ += item->Bytes();
    RedoList.push_back(std::move(item));
    Trim();
    AfterSwap();
}

void TUndoMgr::Redo() {
    if (RedoList.empty()) return;
    BeforeSwap();
    std::unique_ptr<TUndoBase> item = std::move(RedoList.back());
    RedoList.pop_back();
    item->Redo();
    UndoList.push_back(std::move(item));
    Trim();
    AfterSwap();
}

void TUndoMgr::MarkSaved(size_t keep) {
    while (UndoList.size() > keep) {
        bytes_ -= std::min(bytes_, UndoList.front()->Bytes());
        UndoList.pop_front();
    }
    SavedPos = int32_t(UndoList.size());
    Refresh();
}

}  // namespace nd::picedit
