// The event window element: the list of recorded system events (logons, logoffs, operations,
// start and shut-down) in the window's format. In the editor: a live window or its snapshot.
#pragma once

#include <array>

#include "nd/TableWindow.h"

// Copied as a whole: the defaulted copy and assignment take every field, the six fonts and both
// column arrays included, and CopyFrom is that same assignment.
class EventWinFormat : public CNdLoadStoreAble {
    ND_DECLARE_DYNCREATE(EventWinFormat)
public:
    // Sizes kTitles, W and Ord, and is the value ColCount starts with.
    static constexpr int kColumns = 9;
    static constexpr int32_t kNewTimeFmt = 34;
    static constexpr int32_t kToolBarBit = 0x20;
    static const char16_t* const kTitles[kColumns];

    EventWinFormat();
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    virtual void CopyFrom(const EventWinFormat& other) { *this = other; }
    EventWinFormat(const EventWinFormat&) = default;
    EventWinFormat& operator=(const EventWinFormat&) = default;

    int32_t Prop = 63;
    // Starts with all sixteen bits set.
    uint16_t EventType = 0xFFFF;
    int16_t UserGroup = 0;
    int16_t ColCount = kColumns;
    int32_t TimeFmt = kNewTimeFmt;
    CNdFont LogonFont, LogoffFont, OperateFont, StartupFont, ShutdownFont, TitleFont;
    int32_t TitleBK = 0xC0C0C0;
    int32_t WinBK = 0xFFFFFF;
    int32_t GridLine = 0x808080;
    int32_t SelBK = 0x800000;
    int32_t SelText = 0xFFFFFF;
    // One entry per column, value-initialised to zero.
    std::array<int16_t, kColumns> W{};
    std::array<int16_t, kColumns> Ord{};
};

// The class passes itself as the first template argument, together with its format record and the
// event preview kind.
class CNdEventWin : public TableWindow<CNdEventWin, EventWinFormat, nd::PreviewKind::Event, 6> {
    ND_DECLARE_DYNCREATE(CNdEventWin)
public:
    CNdEventWin() = default;
    // The base is default-built first; the rectangle is then set through SetRect.
    CNdEventWin(double left, double top, double right, double bottom) { SetRect(left, top, right, bottom); }
    ~CNdEventWin() override;

    void Serialize(CArchive& ar) override;
    TNdControlInfo GetTypeInfo() const override;
    ObjCaps GetCaps() const override;
    bool Compile(nd::CompileMessage& msg) override;
    void UpdatePreviewGrid() override;
};
