// A compiled runtime folder written by the editor's own writers: the dictionary (VarDB.dat),
// the ports and devices (PrjDevice.xml) and the IO bindings (VarIO.dat).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dict_fixture.h"
#include "nd/DeviceMgr.h"
#include "nd/IOCfgMgr.h"
#include "nd/Protocol.h"
#include "nd/ndriver.h"
#include "nd/numtext.h"
#include "nd/test/tempdir.h"

namespace rtp {

using nd::UString;

// Loads the protocol catalogue from ND_INSTALLDATA_DIR on the first call only. The function-local
// static is then shared by every Project and handed out by const reference.
inline const nd::TProtocolMgr& Catalogue() {
    static nd::TProtocolMgr cat = [] {
        nd::TProtocolMgr c;
        c.Load(nd::FromUtf8(ND_INSTALLDATA_DIR));
        return c;
    }();
    return cat;
}

// Write turns each binding into one DictIOCfg, copying the fields one for one, so the defaults
// below are what a binding made by Io carries.
struct IoBinding {
    UString var;      // empty: an IO variable linked to nothing
    // Indexes, not names: port is a position in the order PlcPort made the ports, and device is a
    // position within that port. Both must exist when Write runs.
    int port = 0, device = 0;
    int16_t range = 4;  // the protocol's range id (4 holding registers, 0 device control)
    uint32_t addr = 1;
    int16_t type = ND_INT16;
    uint16_t rw = 3;  // 1 read, 2 write, 3 both
    int32_t freq = 500;
    int16_t conv = 0;
    double minRaw = 0, maxRaw = 0;
    int32_t initDev = 0;  // IO_InitDev, IO_Disable, IO_ForceWrite
    UString regName;
};

// Only the variable and the address change here; the rest keep the defaults, i.e. port 0, device
// 0, range 4, a 16-bit integer, read and write, every 500.
inline IoBinding Io(const UString& var, uint32_t addr) {
    IoBinding b;
    b.var = var;
    b.addr = addr;
    return b;
}

class Project {
public:
    // System variables are added before any variable the test makes, so the test's own variables
    // are numbered after them.
    Project() : out_("rtproc"), devs_(Catalogue()) { env_.AddSystemVars(); }

    nd::DictVar* Var(const UString& name, nd::VarKind kind) { return env_.Add(name, kind); }
    // The setters below fill the DictVar owned by env_ with comma expressions and return it, so a
    // test can change further fields before Write.
    nd::DictVar* Int(const UString& name, int32_t value, int32_t lo, int32_t hi, int32_t dead = 0, uint16_t keep = 0) {
        nd::DictVar* v = Var(name, nd::VarKind::Int);
        v->Value = value, v->Min = lo, v->Max = hi, v->Sensi = dead, v->SaveVP = keep;
        return v;
    }
    nd::DictVar* Real(const UString& name, double value, double lo, double hi, double dead = 0, uint16_t keep = 0) {
        nd::DictVar* v = Var(name, nd::VarKind::Real);
        v->FValue = value, v->FMin = lo, v->FMax = hi, v->FSensi = dead, v->SaveVP = keep;
        return v;
    }
    nd::DictVar* Disc(const UString& name, int value, uint16_t keep = 0) {
        nd::DictVar* v = Var(name, nd::VarKind::Disc);
        v->Value = value, v->SaveVP = keep;
        return v;
    }
    nd::DictVar* Str(const UString& name, const UString& text, uint16_t keep = 0) {
        nd::DictVar* v = Var(name, nd::VarKind::Str);
        v->StrValue = text, v->SaveVP = keep;
        return v;
    }

    // A port of the simulated PLC with its devices; values of PubValues by key.
    nd::TDevicePort* PlcPort(uint16_t hostPort, int devices = 1,
                             std::vector<std::pair<UString, UString>> pub = {}) {
        // The port takes the catalogue's VodAVO protocol and is named after the number of ports
        // already made. The first port is Plc0, its devices Plc0Dev0, Plc0Dev1, and so on.
        auto port = std::make_unique<nd::TDevicePort>();
        port->SetProtocol(Catalogue().FindByDrvName(u"VodAVO"));
        port->Name = u"Plc" + nd::IntToText(int64_t(devs_.Ports.size()));
        nd::SetNamedValue(port->PortValues, u"HostPort", nd::IntToText(hostPort));
        for (auto& [k, v] : pub) nd::SetNamedValue(port->PubValues, k, v);
        for (int i = 0; i < devices; ++i) {
            port->Devices.push_back(std::make_unique<nd::TDeviceItem>(port.get()));
            port->Devices.back()->Name = port->Name + u"Dev" + nd::IntToText(i);
        }
        // devs_ takes ownership; the returned pointer stays usable for the Project's lifetime.
        devs_.Ports.push_back(std::move(port));
        return devs_.Ports.back().get();
    }
    // Only recorded here; bindings become IO items when Write runs.
    void Bind(const IoBinding& b) { io_.push_back(b); }

    // Writes the folder; its path ending in "/".
    std::string Write() {
        const UString dir = nd::FromUtf8(out_.Path() + "/");
        testxml_Msgs msgs;
        // The dictionary is always written. PrjDevice.xml and VarIO.dat are written only when at
        // least one port exists, so bindings without any port are never written.
        EXPECT_TRUE(env_.dict->WriteCompiled(out_.File("VarDB.dat")));
        if (!devs_.Ports.empty()) {
            EXPECT_TRUE(devs_.Compile(dir, &msgs));
            nd::IOContext ctx;
            ctx.devices = &devs_;
            ctx.dict = env_.dict.get();
            nd::TIOCfgMgr io(ctx);
            for (const IoBinding& b : io_) {
                auto i = std::make_unique<nd::DictIOCfg>();
                nd::TDevicePort& p = *devs_.Ports[size_t(b.port)];
                i->Device = p.Devices[size_t(b.device)].get();
                i->RType = b.range;
                // The range is resolved from the port's own protocol by the same id stored in
                // RType.
                i->Range = p.Protocol->FindRangeByID(b.range);
                i->Addr = b.addr;
                i->DType = b.type;
                i->RW = b.rw;
                i->Freq = b.freq;
                i->Conv = b.conv;
                i->MinRaw = b.minRaw, i->MaxRaw = b.maxRaw;
                i->InitDev = b.initDev;
                i->RegName = b.regName;
                i->VarName = b.var;
                io.Append(std::move(i));
            }
            // Items are sorted before the compiled file is written, so its order does not follow
            // the order of Bind calls.
            io.SortItems();
            EXPECT_TRUE(io.WriteCompiled(dir + u"VarIO.dat"));
        }
        return out_.Path() + "/";
    }
    const nd::test::TempDir& Dir() const { return out_; }
    // One-based number matching the numbers the runtime gives, e.g. the first variable of the
    // dictionary is 1.
    int Number(const UString& name) const { return env_.dict->IndexOfName(name) + 1; }

private:
    // Discards every compile message; Write checks only the Compile result.
    struct testxml_Msgs : nd::ICompileMsgs {
        void AddCompileMsg(const nd::TCompileMsg&) override {}
    };
    fake::DictEnv env_;
    nd::test::TempDir out_;
    nd::TDeviceMgr devs_;
    std::vector<IoBinding> io_;
};

}  // namespace rtp
