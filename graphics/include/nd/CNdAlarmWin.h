// The alarm window element: a grid of alarms (history or active ones) in the window's format.
// In the editor it shows a live window with a title row and sample rows, or a snapshot of it.
#pragma once

#include <array>

#include "nd/TableWindow.h"

class AlarmWinFormat : public CNdLoadStoreAble {
    ND_DECLARE_DYNCREATE(AlarmWinFormat)
public:
    static constexpr int kColumns = 14;
    // What a new window has; a file without the key gets the same.
    static constexpr int32_t kNewTimeFmt = 18;
    static constexpr int32_t kToolBarBit = 0x40;
    static const char16_t* const kTitles[kColumns];

    AlarmWinFormat();
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    virtual void CopyFrom(const AlarmWinFormat& other) { *this = other; }
    AlarmWinFormat(const AlarmWinFormat&) = default;
    AlarmWinFormat& operator=(const AlarmWinFormat&) = default;

    int32_t WinType = 0;
    int32_t Prop = 127;
    uint16_t EventType = 0xFFFF;
    uint16_t AlarmType = 0xFFFF;
    int16_t GroupID = 0;
    int16_t Pri = 0;
    int16_t UserGroup = 0;
    int16_t ColCount = kColumns;
    int32_t TimeFmt = kNewTimeFmt;
    CNdFont AckFont, AlarmFont, ResumeFont, TitleFont;
    int32_t TitleBK = 0xC0C0C0;
    int32_t WinBK = 0xFFFFFF;
    int32_t GridLine = 0x808080;
    int32_t SelBK = 0x800000;
    int32_t SelText = 0xFFFFFF;
    std::array<int16_t, kColumns> W{};
    std::array<int16_t, kColumns> Ord{};
    nd::UString GroupName;
};

class CNdAlarmWin : public TableWindow<CNdAlarmWin, AlarmWinFormat, nd::PreviewKind::Alarm, 4> {
    ND_DECLARE_DYNCREATE(CNdAlarmWin)
public:
    CNdAlarmWin() = default;
    CNdAlarmWin(double left, double top, double right, double bottom) { SetRect(left, top, right, bottom); }
    ~CNdAlarmWin() override;

    void Serialize(CArchive& ar) override;
    TNdControlInfo GetTypeInfo() const override;
    ObjCaps GetCaps() const override;
    bool Compile(nd::CompileMessage& msg) override;
    void UpdatePreviewGrid() override;
};
