// A database loaded from a compiled folder, with every follow-up call recorded.
#pragma once

#include <string>
#include <vector>

#include "nd/bytes.h"
#include "nd/numtext.h"
#include "nd/process/RealDB.h"
#include "project_fixture.h"

namespace rtp {

// Keeps each hook the database calls as one text in calls, in call order, so a test can compare
// the whole sequence; ShowMessage texts go to messages instead.
struct Hooks : nd::rt::IRealDBHooks {
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    // Formats what:n and adds :code only when code is 0 or more. For example, Add("event", 5, 2)
    // gives "event:5:2" and Add("alarm", 5) gives "alarm:5".
    void Add(const std::string& what, int n, int code = -1) {
        calls.push_back(what + ":" + std::to_string(n) + (code >= 0 ? ":" + std::to_string(code) : ""));
    }
    void LogValueChange(int n, double, double, int code) override { Add("event", n, code); }
    // All three alarm checks record the same "alarm:n", so a test can see that a check ran but not
    // which kind it was.
    void RecheckIntAlarms(int n, nd::rt::IntAlarmBlock&, int32_t) override { Add("alarm", n); }
    void RecheckRealAlarms(int n, nd::rt::RealAlarmBlock&, double) override { Add("alarm", n); }
    void CheckDiscreteAlarm(int n, nd::rt::DiscAlarmBlock&, int) override { Add("alarm", n); }
    void RecordOnChange(uint32_t link, double) override { Add("record", int(link)); }
    void OnVarChanged(int n, int code) override { Add("script", n, code); }
    void NotifyVarChanged(int n) override { Add("picture", n); }
    void SetLanguage(nd::UStringView code) override { calls.push_back("language:" + nd::ToUtf8(code)); }
    void ShowMessage(const nd::UString& t) override { messages.push_back(nd::ToUtf8(t)); }
};

// The communication manager as the database sees it: writes recorded, access by descriptor.
struct FakeCom : nd::rt::IComLink {
    struct Desc {
        int kind, number;
        nd::UString name;
        int32_t devNo;
        uint16_t area;
        uint32_t address;
    };
    Hooks* hooks = nullptr;
    int devices = 8;          // devices 1..devices exist
    // Stays -1 until the database calls SetDescCapacity.
    int capacity = -1;
    std::vector<int> access;  // per descriptor
    std::vector<Desc> descs;
    std::vector<int> writes;
    void SetDescCapacity(int c) override { capacity = c; }
    // Reads the device number from the record's first four bytes, the area at offset 8, the access
    // byte at 12 and the address at 20. A device outside 1..devices is refused with -1; otherwise
    // the new descriptor's number is its position in access.
    int AddVarDesc(int kind, int n, const char16_t* text, const uint8_t* rec) override {
        const int32_t dev = int32_t(nd::LoadU32(rec));
        if (dev < 1 || dev > devices) return -1;
        access.push_back(rec[12]);
        descs.push_back({kind, n, text ? nd::UString(text) : nd::UString(u"<none>"), dev, nd::LoadU16(rec + 8),
                         nd::LoadU32(rec + 20)});
        return int(access.size()) - 1;
    }
    void WriteVar(int n) override {
        writes.push_back(n);
        // Also goes into the hook record, so the order of a write against events and alarms can be
        // checked.
        if (hooks) hooks->Add("write", n);
    }
    // at() throws for a descriptor number that was never handed out.
    int DescAccess(int d) const override { return access.at(size_t(d)); }
    void SetDescEnabled(int, bool) override {}
};

// Makes variable n an IO variable of the fake manager with the given access.
inline void MakeIO(nd::rt::CRealDB& db, FakeCom& com, int n, int access = 3) {
    // Entry returns a const reference, hence the cast to set the descriptor; SetUseFlags keeps the
    // variable's other use flags and adds kUseIO.
    com.access.push_back(access);
    const_cast<nd::rt::VarIndexEntry&>(db.Entry(n)).ioDesc = int(com.access.size()) - 1;
    db.SetUseFlags(n, uint16_t(db.Entry(n).useFlags | nd::rt::kUseIO));
}

struct LoadedDb {
    Hooks hooks;
    FakeCom com;
    // Declared after hooks and com, so both are built before db and destroyed after it.
    nd::rt::CRealDB db;
    explicit LoadedDb(const std::string& dir) {
        com.hooks = &hooks;
        db.SetHooks(&hooks);
        db.SetCom(&com);
        db.SetProjectDir(dir);
    }
    int Load() { return db.LoadVarDB(0); }
};

}  // namespace rtp
