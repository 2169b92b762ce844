// The real-time database: the current value and run-time attributes of every variable of
// the compiled dictionary, numbered from 1 (1..17 the system variables). UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "nd/runtime/RtInterfaces.h"
#include "nd/ustring.h"

namespace nd::rt {

class CLanguageMgr;
class CNltMgr;

enum VarKindCode : uint16_t { kDisc = 1, kInt = 2, kReal = 3, kStr = 4 };

enum VarUseFlags : uint16_t {
    kUsePicture = 0x0001, kUseTrend = 0x0002, kUseAlarm = 0x0004, kUseDataRec = 0x0008,
    kUseSysScript = 0x0010, kUseScripts = 0x0020, kUseIO = 0x0200
};
constexpr uint16_t kUseCyclicMask = 0x3F;

enum VarKeepFlags : uint16_t { kKeepText = 0x01, kKeepValue = 0x02, kKeepLogEvents = 0x04 };
enum VarIOBits : uint8_t { kIODisable = 0x01, kForceRead = 0x02, kForceWrite = 0x04 };

// Alarm kinds, also the active-alarm bits.
enum AlarmKindFlags : uint16_t {
    kAlmLL = 0x08, kAlmL = 0x10, kAlmH = 0x20, kAlmHH = 0x40, kAlmRoc = 0x80, kAlmDevH = 0x100, kAlmDevL = 0x200
};

constexpr int kSysVarCount = 17;
constexpr size_t kTextUnits = 128;  // a string value, terminator included

struct VarIndexEntry {
    const char16_t* name = nullptr;  // into the name pool
    uint16_t kind = 0;
    uint16_t useFlags = 0;
    int32_t tableIndex = -1;
    int32_t ioDesc = -1;
};

struct VarRecDiscrete {
    uint16_t number = 0;
    uint8_t value = 0;
    uint32_t commentId = 0;
    uint16_t alarmBlock = 0;
    uint16_t keep = 0;
    uint16_t sys = 0;
    uint32_t dataRecLink = 0;
    uint8_t readUpdate = 0, writeUpdate = 0, ioBits = 0;
};

template <class T>
struct VarRecNum {
    uint16_t number = 0;
    T value{}, deadBand{}, minValue{}, maxValue{}, minRaw{}, maxRaw{};
    uint16_t alarmBlock = 0;
    uint32_t commentId = 0;
    uint16_t conv = 0;
    uint16_t keep = 0;
    uint16_t sys = 0;
    uint32_t dataRecLink = 0;
    uint8_t readUpdate = 0, writeUpdate = 0, ioBits = 0;
};
using VarRecInt = VarRecNum<int32_t>;
using VarRecReal = VarRecNum<double>;

struct VarRecString {
    uint16_t number = 0;
    char16_t text[kTextUnits] = {};
    uint32_t commentId = 0;
    uint32_t textId = 0;
    uint16_t keep = 0;
    uint16_t sys = 0;
    uint16_t setAtRunTime = 0;
    uint8_t readUpdate = 0, writeUpdate = 0, ioBits = 0;
    int32_t keptIndex = -1;  // the file's kept-text block, -1 for none
};

struct AlarmBlockHead {
    uint16_t groupId = 0;
    uint16_t alarmFlags = 0;
    uint16_t priority = 1;
    uint16_t isAlarm = 0;
    uint16_t activeBits = 0;
    uint16_t unack = 0;
};

struct DiscAlarmBlock : AlarmBlockHead {
    double lastValueTime = 0, raiseTime = 0;
    uint8_t inAlarm = 0, enable = 0;
    uint32_t msg[4] = {};
};

template <class T>
struct NumAlarmBlock : AlarmBlockHead {
    T LL{}, L{}, H{}, HH{}, deadZone{}, devTarget{};
    double devL = 0, devH = 0, devDeadZone = 0, roc = 0;
    int32_t rateUnit = 0;
    int32_t delay = 0;
    double lastValueTime = 0, limitStart = 0, devStart = 0, rateRef = 0;
    int16_t limitLevel = 0, devLevel = 0, rateState = 0;
    T valLimitRaise{}, valDevRaise{}, valRateRaise{};
    uint8_t enable = 0;
    uint32_t msg[7] = {};
};
using IntAlarmBlock = NumAlarmBlock<int32_t>;
using RealAlarmBlock = NumAlarmBlock<double>;

// What a value change runs beyond the database; the alarm engine, recording, scripts and
// the frame fill these in. Every hook is optional.
class IRealDBHooks {
public:
    virtual ~IRealDBHooks() = default;
    virtual void LogValueChange(int /*n*/, double /*now*/, double /*old*/, int /*code*/) {}
    virtual void RecheckIntAlarms(int /*n*/, IntAlarmBlock& /*b*/, int32_t /*old*/) {}
    virtual void RecheckRealAlarms(int /*n*/, RealAlarmBlock& /*b*/, double /*old*/) {}
    virtual void CheckDiscreteAlarm(int /*n*/, DiscAlarmBlock& /*b*/, int /*value*/) {}
    virtual void RecordOnChange(uint32_t /*link*/, double /*value*/) {}
    virtual void OnVarChanged(int /*n*/, int /*code*/) {}   // change scripts
    virtual void NotifyVarChanged(int /*n*/) {}             // picture windows
    virtual void SetLanguage(UStringView /*code*/) {}
    virtual void SetDataRecording(bool /*on*/) {}
    virtual void SetAlarmRecording(bool /*on*/) {}
    virtual void SetHotKeys(bool /*on*/) {}
    virtual UString AlarmGroupName(uint16_t /*group*/) { return {}; }
    virtual void ShowMessage(const UString& /*text*/) {}
    virtual void Log(const UString& /*text*/, int /*level*/) {}
};

// The communication manager as the database reaches it.
class IComLink {
public:
    virtual ~IComLink() = default;
    virtual void SetDescCapacity(int count) = 0;
    // Index of the new descriptor, -1 when the record's device does not exist.
    virtual int AddVarDesc(int kind, int number, const char16_t* addressText, const uint8_t* record) = 0;
    virtual void WriteVar(int number) = 0;
    virtual int DescAccess(int desc) const = 0;
    virtual void SetDescEnabled(int desc, bool on) = 0;
    virtual void UseFlagsChanged(int /*desc*/, uint16_t /*flags*/) {}
    virtual void ValueStored(int /*number*/) {}
};

// A variable's value in the form written to a device: integer kinds in i, real in r
// (a double, so 32-bit integers and doubles pass whole), string in text.
struct IoValue {
    uint16_t kind = 0;
    int32_t i = 0;
    double r = 0;
    UString text;
};

class CRealDB : public IRealDB {
public:
    CRealDB();
    ~CRealDB() override;
    CRealDB(const CRealDB&) = delete;
    CRealDB& operator=(const CRealDB&) = delete;

    void SetHooks(IRealDBHooks* h) { hooks_ = h ? h : &noHooks_; }
    void SetCom(IComLink* c) { com_ = c; }
    void SetLanguageMgr(const CLanguageMgr* l) { lang_ = l; }
    void SetTables(const CNltMgr* t) { nlt_ = t; }
    void SetClock(const IClock* c) { clock_ = c; }
    void SetProjectDir(std::string dir) { dir_ = std::move(dir); }

    // Loading (0 success, 11 missing, 12 cannot be opened, 13 reading failed).
    int LoadVarDB(int language);
    int LoadVarIO();
    void WriteStartValues();
    void FreeAll();
    int SaveOnExit() { return 1; }

    // Value setters.
    virtual void SetIntValue(int n, int code, int32_t v, int source);
    virtual void SetRealValue(int n, int code, double v, int source);
    virtual void SetStringValue(int n, int code, const char16_t* text, int source);
    virtual void SetDiscreteValue(int n, int code, int32_t v, int source);

    // Readers; n in 1..Count().
    int32_t GetIntAttr(int n, int code) const;
    double GetRealAttr(int n, int code) const;
    int32_t GetBoolAttr(int n, int code) const;
    UString GetStringAttr(int n, int code) const;
    const char16_t* GetVarName(int n) const;
    uint32_t GetVarKindFlags(int n) const;
    UString GetCommentText(int n) const;
    int FindVarByName(UStringView name) const;
    bool ParseVarPath(UStringView path, int& n) const;
    bool LookupVarForScript(UStringView path, int& n, int& type) const;

    // Alarm operations.
    void SetVarAck(int n, int flag);
    int GetAlarmCount() const { return int(discAlarms_.size() + realAlarms_.size() + intAlarms_.size()); }
    void ResetAlarmTime() { fixedTime_ = 0; }
    double GetAlarmTime() const;
    void FixAlarmTime(int flag);
    bool AlarmSwitch() const { return alarmSwitch_ != 0; }
    // The alarm loader attaches blocks; the variable gets use flag 0x0004.
    DiscAlarmBlock* AttachDiscAlarm(int n, const DiscAlarmBlock& b);
    IntAlarmBlock* AttachIntAlarm(int n, const IntAlarmBlock& b);
    RealAlarmBlock* AttachRealAlarm(int n, const RealAlarmBlock& b);
    // The variable's alarm block of its kind; none without one.
    IntAlarmBlock* IntBlock(int n);
    RealAlarmBlock* RealBlock(int n);
    DiscAlarmBlock* DiscBlock(int n);
    const IntAlarmBlock* IntBlock(int n) const { return const_cast<CRealDB*>(this)->IntBlock(n); }
    const RealAlarmBlock* RealBlock(int n) const { return const_cast<CRealDB*>(this)->RealBlock(n); }
    const DiscAlarmBlock* DiscBlock(int n) const { return const_cast<CRealDB*>(this)->DiscBlock(n); }

    void RefreshLanguageTexts();

    // Device value intake (UI thread).
    void StoreDeviceValue(int n, uint16_t dataType, uint16_t area, uint64_t bits);
    void StoreWriteDone(int n);
    // Raw form for writing; nothing when the value cannot be converted (unknown table).
    std::optional<IoValue> GetIoValue(int n) const;

    // Retention: the value field or kept-text block of the variable rewritten in place.
    void SaveRetainedValue(int n);
    int RetainedWrites() const { return retainedWrites_; }

    // IRealDB: the shell's writes of system variables.
    void SetSysInt(int var, int64_t value) override { SetIntValue(var, 3, int32_t(value), 1); }
    void SetSysText(int var, const UString& value) override { SetStringValue(var, 3, value.c_str(), 1); }
    void ClearUseFlags(uint32_t mask) override;
    void SetUseFlag(int var, uint32_t flag) override;

    // Direct access for the loaders, the communication manager and tests.
    int Count() const { return int(index_.size()); }
    const VarIndexEntry& Entry(int n) const { return index_[size_t(n - 1)]; }
    uint16_t Kind(int n) const { return Valid(n) ? index_[size_t(n - 1)].kind : 0; }
    bool Valid(int n) const { return n >= 1 && n <= Count(); }
    VarRecDiscrete& Disc(int n) { return discs_[size_t(Entry(n).tableIndex)]; }
    VarRecInt& Int(int n) { return ints_[size_t(Entry(n).tableIndex)]; }
    VarRecReal& Real(int n) { return reals_[size_t(Entry(n).tableIndex)]; }
    VarRecString& Str(int n) { return strs_[size_t(Entry(n).tableIndex)]; }
    const VarRecDiscrete& Disc(int n) const { return discs_[size_t(Entry(n).tableIndex)]; }
    const VarRecInt& Int(int n) const { return ints_[size_t(Entry(n).tableIndex)]; }
    const VarRecReal& Real(int n) const { return reals_[size_t(Entry(n).tableIndex)]; }
    const VarRecString& Str(int n) const { return strs_[size_t(Entry(n).tableIndex)]; }
    size_t TableSize(uint16_t kind) const;
    const std::vector<int>& StartList() const { return startList_; }
    void SetUseFlags(int n, uint16_t flags);

private:
    struct KeptFile;
    template <class T> void SetNumValue(VarRecNum<T>& r, int n, T v, int source);
    template <class T> bool SetRangeAttr(VarRecNum<T>& r, int n, int code, T v);
    template <class T> bool SetAlarmAttr(VarRecNum<T>& r, NumAlarmBlock<T>& b, int n, int code, T v, double dv);
    template <class T> void AfterAlarmAttr(VarRecNum<T>& r, NumAlarmBlock<T>& b, int n, int code, double now, double old);
    template <class T> void ValueMoved(VarRecNum<T>& r, int n, T old);
    void AfterAttr(int n, int code);
    bool ReadOnly(int n);
    double Now() const;
    uint8_t* IoBits(int n);
    uint8_t IoBitsOf(int n) const { return const_cast<CRealDB*>(this)->IoBits(n) ? *const_cast<CRealDB*>(this)->IoBits(n) : 0; }
    void SetText(VarRecString& r, UStringView text);
    UString LangText(uint32_t id) const;
    void Stored(int n) {
        if (com_ && (Entry(n).useFlags & kUseIO)) com_->ValueStored(n);
    }

    IRealDBHooks noHooks_;
    IRealDBHooks* hooks_ = &noHooks_;
    IComLink* com_ = nullptr;
    const CLanguageMgr* lang_ = nullptr;
    const CNltMgr* nlt_ = nullptr;
    const IClock* clock_ = nullptr;
    SystemClock systemClock_;
    std::string dir_;

    std::vector<VarIndexEntry> index_;
    std::vector<VarRecReal> reals_;
    std::vector<VarRecDiscrete> discs_;
    std::vector<VarRecInt> ints_;
    std::vector<VarRecString> strs_;
    std::vector<DiscAlarmBlock> discAlarms_;
    std::vector<RealAlarmBlock> realAlarms_;
    std::vector<IntAlarmBlock> intAlarms_;
    std::vector<int> startList_;
    int32_t alarmSwitch_ = 0;
    std::vector<char16_t> namePool_;
    std::unordered_map<std::u16string_view, int> byName_;
    int32_t fixedTime_ = 0;
    double storedTime_ = 0;
    KeptFile* kept_ = nullptr;
    int retainedWrites_ = 0;
};

}  // namespace nd::rt
