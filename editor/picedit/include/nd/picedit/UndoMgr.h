// Whole-picture undo: each step keeps a clone of the picture's elements from before a
// change; undoing swaps the picture back and keeps the undone state for redo. The list
// is bounded in steps and in the memory its clones take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "nd/CNdPicture.h"

namespace nd::picedit {

class TPicUI;

class TUndoBase {
public:
    virtual ~TUndoBase() = default;
    virtual void Redo() {}
    virtual void Undo() {}
    // What the step's clones take, roughly.
    virtual size_t Bytes() const { return 0; }
    TPicUI* Owner = nullptr;
};

class TUndoChangeAll : public TUndoBase {
public:
    explicit TUndoChangeAll(CNdPicture& picture);
    void Undo() override;
    void Redo() override;
    size_t Bytes() const override;

    CNdPicture* Picture;
    std::unique_ptr<CNdPicture> Before;
    std::unique_ptr<CNdPicture> After;
};

// A rough size of a picture's clone: the element objects with their links and point lists.
size_t EstimateCloneBytes(const CNdPicture& picture);

class TUndoMgr {
public:
    static constexpr size_t kMaxSteps = 100;
    static constexpr size_t kMaxBytes = size_t(256) << 20;

    explicit TUndoMgr(TPicUI* owner, size_t maxSteps = kMaxSteps, size_t maxBytes = kMaxBytes);
    virtual ~TUndoMgr();
    virtual void Redo();
    virtual void Undo();

    void Push(std::unique_ptr<TUndoBase> item);
    bool CanUndo() const { return !UndoList.empty(); }
    bool CanRedo() const { return !RedoList.empty(); }
    bool IsModified() const { return int32_t(UndoList.size()) != SavedPos; }
    void MarkSaved(size_t keep);
    size_t Bytes() const { return bytes_; }
    void SetBounds(size_t maxSteps, size_t maxBytes) {
        maxSteps_ = maxSteps;
        maxBytes_ = maxBytes;
        Trim();
    }

    std::deque<std::unique_ptr<TUndoBase>> UndoList;
    std::deque<std::unique_ptr<TUndoBase>> RedoList;
    TPicUI* Owner;
    int32_t SavedPos = 0;

private:
    void DropOldest();
    void Trim();
    void Refresh();
    void BeforeSwap();
    void AfterSwap();
    size_t maxSteps_, maxBytes_;
    size_t bytes_ = 0;
};

}  // namespace nd::picedit
