/*
 * Builds the runtime's device layer from a project's port description, then moves variable values
 * between the variable table and the drivers. ParsePorts turns PortN and DeviceN elements into
 * CPort and CDeviceRecord objects. AddToDrivers loads the driver of each port that has devices and
 * registers the port and its devices. LoadDevices opens those ports, and StartAll gives them db_
 * and starts them. AddVarDesc fills a fixed array of NdVarDesc records, each with a Mirror slot of
 * use flags and cyclic values that port threads read through lambdas. UnloadAll tears all of this
 * down and keeps whatever a stuck driver thread may still read.
 */
#include "nd/process/RealCom.h"

#include <algorithm>
#include <cstring>

#include "nd/bytes.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/process/Convert.h"
#include "nd/runtime/Startup.h"
#include "nd/xml.h"

namespace nd::rt {

namespace {

// Leading digits count; a missing attribute or a text without digits reads as 0.
int32_t Num(const xml::Element& e, const char* key) {
    const char* s = e.AttrUtf8(key);
    if (!s) return 0;
    const bool neg = *s == '-';
    int64_t v = 0;
    // One leading '-' is accepted. Once v reaches 2^32, further digits are still skipped over but
    // no longer added, so the 64-bit accumulator cannot overflow. For example, "-12x" reads as
    // -12.
    for (s += neg; *s >= '0' && *s <= '9'; ++s)
        if (v < (int64_t(1) << 32)) v = v * 10 + (*s - '0');
    return int32_t(neg ? -v : v);
}

UString Text(const xml::Element& e, const char* key) {
    // A missing attribute and an empty one both come back as an empty UString.
    const char* s = e.AttrUtf8(key);
    return s ? FromUtf8(s) : UString();
}

std::string Upper(const UString& s) {
    std::string u = ToUtf8(s);
    // Each byte goes to toupper as unsigned char, so the bytes of multi-byte UTF-8 characters
    // never reach it as negative values; only ASCII letters change.
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return u;
}

std::vector<UString> Params(const xml::Element& e) {
    std::vector<UString> out;
    const int n = Num(e, "ParamCount");
    // At most 1024 entries are made, whatever ParamCount says. A missing ParamN attribute still
    // gets a slot holding an empty string, so the slot index always equals N.
    for (int i = 0; i < n && i < 1024; ++i) out.push_back(Text(e, ("Param" + std::to_string(i)).c_str()));
    return out;
}

std::vector<const char16_t*> Pointers(const std::vector<UString>& v) {
    std::vector<const char16_t*> p;
    // The pointers borrow from v, so they are valid only while v lives unchanged. The trailing
    // nullptr ends the list for the driver.
    for (const UString& s : v) p.push_back(s.c_str());
    p.push_back(nullptr);
    return p;
}

UString Cut(UString s, size_t n) {
    // Keeps at most n code units; names use n = 31 throughout.
    if (s.size() > n) s.resize(n);
    return s;
}

// The real member is read only for kReal values; every other kind is judged by its integer member.
bool NonZero(const IoValue& v) { return v.kind == kReal ? v.r != 0 : v.i != 0; }

// What a thread stuck in its driver still reads stays here, reachable, for the rest of the run.
std::vector<const void*>& Graveyard() {
    // Allocated with new and never deleted, so anything parked here survives even static
    // destruction.
    static auto* g = new std::vector<const void*>;
    return *g;
}

}  // namespace

CRealCom::CRealCom() : driversDir_(JoinPath(InstallDir(), "Drivers")) {}

CRealCom::~CRealCom() { UnloadAll(); }

bool CRealCom::LoadDevices() {
    // loadResult_ is cleared first, because the final return also requires it to still be 0 after
    // every port has been opened.
    loadResult_ = 0;
    if (!ParsePorts()) return false;
    if (!AddToDrivers()) return false;
    for (auto& p : ports_) {
        // A port without devices is never opened, and AddToDrivers skips it too, so it has no
        // driver.
        if (p->devices.empty()) continue;
        int code = 0;
        if (p->Open(code)) continue;
        UString text = u"\"" + p->name + u"\"";
        if (code == 7) text += u"打开端口失败";
        else if (code == 9) text += u"打开设备失败";
        text += u"。是否继续？";
        // When the user answers yes, the failed port is left closed and loading continues. Without
        // ui_, or on a no, Fail(code) ends loading.
        if (ui_ && ui_->AskYesNo(kAppCaption, text)) continue;
        return Fail(code);
    }
    return loadResult_ == 0;
}

bool CRealCom::ParsePorts() {
    const auto path = ResolveExisting(JoinPath(dir_, "PrjDevice.xml"));
    // A missing file gives true with no ports. A file that does not parse is logged at level 5 and
    // also gives true.
    if (!path) return true;  // a project without ports
    xml::Document doc;
    std::string err;
    if (!doc.Load(*path, &err)) {
        Log(FromUtf8("PrjDevice.xml: " + err), 5);
        return true;
    }
    return ParsePorts(doc);
}

bool CRealCom::ParseDeviceFile(const void* data, size_t size) {
    loadResult_ = 0;
    xml::Document doc;
    // A buffer that does not load gives true with no ports, just like a missing PrjDevice.xml.
    return !doc.LoadBuffer(data, size) || ParsePorts(doc);
}

bool CRealCom::ParsePorts(const xml::Document& doc) {
    // The ports are children of the root's first child, found by the names Port0 through
    // Port(PortCount - 1).
    const xml::Element mgr = doc.Root().FirstChild();
    const int count = Num(mgr, "PortCount");
    for (int i = 0; i < count; ++i) {
        const xml::Element e = mgr.FirstChildUtf8(("Port" + std::to_string(i)).c_str());
        const UString kindText = Text(e, "PortKind");
        const std::string kind = Upper(kindText);
        // An empty PortKind stops the whole parse with false; ports already built stay in ports_.
        // An unknown non-empty kind is only skipped further down.
        if (kind.empty()) return false;
        std::unique_ptr<CPort> port;
        const int16_t failTimes = int16_t(Num(e, "FailTimes"));
        // These three values go into the parameter block of every port kind.
        const uint32_t timeOut = uint32_t(Num(e, "TimeOut")), comDelay = uint32_t(Num(e, "ComDelay"));
        if (kind == "COM") {
            auto p = std::make_unique<CSerialPort>();
            p->kindCode = 1;
            NdSerialPortParams& s = p->portParams;
            // hostContext lets driver callbacks find their way back to the owning CPort.
            s.hostContext = static_cast<CPort*>(p.get());
            s.comNumber = uint16_t(Num(e, "ComNumber"));
            s.dataBits = uint16_t(Num(e, "DataBits"));
            s.baudRate = uint32_t(Num(e, "BaudRate"));
            const std::string stop = ToUtf8(Text(e, "StopBits"));
            // Stop bits map "1" to 0, "1.5" to 1 and "2" to 2. Any other text gives 0.
            s.stopBits = stop == "1" ? 0 : stop == "2" ? 2 : stop == "1.5" ? 1 : 0;
            const int parity = Num(e, "Parity");
            // A parity outside 0..2 falls back to 0. ComKind RS485 gives 1, RS422 gives 2, and
            // anything else gives 0.
            s.parity = uint16_t(parity >= 0 && parity <= 2 ? parity : 0);
            const std::string ck = Upper(Text(e, "ComKind"));
            s.comKind = ck == "RS485" ? 1 : ck == "RS422" ? 2 : 0;
            s.timeOut = timeOut, s.failTimes = failTimes, s.comDelay = comDelay;
            port = std::move(p);
        } else if (kind == "NET") {
            auto p = std::make_unique<CNetPort>();
            p->kindCode = 7;
            NdNetPortParams& s = p->portParams;
            s.hostContext = static_cast<CPort*>(p.get());
            // ProtocolType and HostPort are written only when their attributes exist; otherwise
            // the values NdNetPortParams starts with stay.
            if (e.AttrUtf8("ProtocolType")) s.protocolType = uint32_t(Num(e, "ProtocolType"));
            const UString ip = Text(e, "IpAddr");
            if (ip.size() > 15) {
                // Cut short it would name another host.
                Log(CrtFormat(u"端口\"%s\"的IpAddr超过15个字符：%s", Cut(Text(e, "Name"), 31).c_str(), ip.c_str()), 5);
                return Fail(3);
            }
            // Up to 15 code units are copied, one per element of ipAddr; no terminator is written
            // here.
            std::copy(ip.begin(), ip.end(), s.ipAddr);
            if (e.AttrUtf8("HostPort")) s.hostPort = uint16_t(Num(e, "HostPort"));
            s.timeOut = timeOut, s.failTimes = failTimes, s.comDelay = comDelay;
            port = std::move(p);
        } else if (kind == "OPC") {
            auto p = std::make_unique<COpcPort>();
            p->kindCode = 8;
            p->serverProgId = Text(e, "ServerProgID");
            p->hostAddr = Text(e, "HostAddr");
            NdOpcPortParams& s = p->portParams;
            s.hostContext = static_cast<CPort*>(p.get());
            // The strings are stored in the port first, so these c_str pointers point into members
            // that live as long as the port does.
            s.serverProgId = p->serverProgId.c_str();
            s.hostAddr = p->hostAddr.c_str();
            s.timeOut = timeOut, s.failTimes = failTimes, s.comDelay = comDelay;
            port = std::move(p);
        } else {
            // An unknown kind is dropped together with its devices, and the device numbering
            // continues from the next kept port.
            continue;
        }
        CPort& p = *port;
        p.kindText = kindText;
        p.autoRetry = Num(e, "AutoRetry") != 0;
        // RetryInterval is read through uint32_t and then scaled; 5 gives 300000. A negative text
        // becomes a large unsigned count.
        p.retryIntervalMs = int64_t(uint32_t(Num(e, "RetryInterval"))) * 60000;
        p.retryWindowMs = int64_t(uint32_t(Num(e, "MaxRetryTime"))) * 360000;
        p.params = Params(e);
        p.index = i;
        p.name = Cut(Text(e, "Name"), 31);
        // AddToDrivers removes these four units again to get the bare driver name.
        p.driverFile = Text(e, "DriverFile") + u".dll";
        p.traceLevel = traceLevel_;
        p.infoLogPort = infoLogPort_;
        p.stopLimitMs = stopLimitMs_;
        // Every port points at the single deadline_ owned by this object.
        p.deadline = &deadline_;
        p.appLog = log_;
        // Both lambdas capture this and find the mirror slot of a descriptor through DescIndex.
        // Their acquire loads pair with the release stores in UseFlagsChanged and ValueStored.
        p.useFlagsOf = [this](const NdVarDesc* d) {
            return mirror_[size_t(DescIndex(d))].useFlags.load(std::memory_order_acquire);
        };
        p.cyclicValueOf = [this](const NdVarDesc* d) {
            return mirror_[size_t(DescIndex(d))].value.load(std::memory_order_acquire);
        };
        const int devCount = Num(e, "DeviceCount");
        for (int j = 0; j < devCount; ++j) {
            const xml::Element de = e.FirstChildUtf8(("Device" + std::to_string(j)).c_str());
            auto d = std::make_unique<CDeviceRecord>();
            d->name = Cut(Text(de, "Name"), 31);
            d->devId = Num(de, "DevID");
            d->params = Params(de);
            d->portKind = p.kindCode;
            d->port = &p;
            // Writes find a device by DevID - 1: the numbering must be the file order.
            if (d->devId != int(devices_.size()) + 1) {
                Log(CrtFormat(u"设备\"%s\"的DevID为%d，应为%d", d->name.c_str(), d->devId, int(devices_.size()) + 1), 5);
                return Fail(4);
            }
            // devices_ owns the record; the port keeps only a raw pointer, just as the record
            // keeps a raw pointer to its port.
            p.devices.push_back(d.get());
            devices_.push_back(std::move(d));
        }
        ports_.push_back(std::move(port));
    }
    return true;
}

bool CRealCom::AddToDrivers() {
    for (auto& pp : ports_) {
        CPort& p = *pp;
        if (p.devices.empty()) continue;
        // Removes the ".dll" added during parsing, so the name check sees only the bare name.
        const UString base = p.driverFile.substr(0, p.driverFile.size() - 4);
        std::string err;
        // The name is checked before any library is opened. Either failure logs the file and the
        // loader's error, then ends with Fail(1).
        if (!IsPlainDriverName(base) || !p.lib.OpenDriver(driversDir_, p.driverFile, err)) {
            Log(CrtFormat(u"加载驱动失败: %s %S", p.driverFile.c_str(), err.c_str()), 5);
            return Fail(1);
        }
        if (!NdBindDriver(&DynLib::Resolve, p.lib.handle(), &p.funcs)) return Fail(2);
        // The temporary pointer vector lasts only until the end of this statement; the strings it
        // points into belong to p.params.
        p.handle = p.funcs.addPort(p.name.c_str(), Pointers(p.params).data());
        if (!p.handle) return Fail(3);
        for (CDeviceRecord* d : p.devices) {
            d->handle = p.funcs.addDevice(p.handle, d->name.c_str(), Pointers(d->params).data());
            if (!d->handle) return Fail(4);
        }
    }
    return true;
}

void CRealCom::StartAll() {
    for (auto& p : ports_) {
        // db_ is handed over before Start, so a port thread never runs without it.
        p->SetRealDB(db_);
        p->Start();
    }
}

void CRealCom::OnTimer() {
    if (!db_) return;
    // Results are moved into the variable table on the thread that calls OnTimer, never on the
    // port threads.
    for (auto& p : ports_) p->DrainResults(*db_);
}

void CRealCom::CloseAll() {
    for (auto& p : ports_) p->Close();
}

void CRealCom::UnloadAll() {
    bool abandoned = false;
    for (auto& pp : ports_) {
        CPort& p = *pp;
        p.Close();
        // A port still flagged abandoned after Close keeps its driver objects and its library
        // loaded.
        if (p.abandoned) {
            abandoned = true;
            continue;
        }
        if (p.handle) {
            for (CDeviceRecord* d : p.devices)
                if (d->handle) p.funcs.deleteDevice(d->handle), d->handle = nullptr;
            p.funcs.deletePort(p.handle);
            p.handle = nullptr;
        }
        p.lib.Close();
    }
    if (abandoned) {
        // A thread still inside its driver reads its port, devices and descriptors.
        auto& g = Graveyard();
        // Device records, descriptors, mirror slots and address texts are shared across ports, so
        // all of them are parked as soon as any one port is abandoned.
        for (auto& p : ports_)
            if (p->abandoned) g.push_back(p->thread.release()), g.push_back(p.release());
        for (auto& d : devices_) g.push_back(d.release());
        g.push_back(descs_.release());
        g.push_back(mirror_.release());
        for (auto& t : texts_) g.push_back(t.release());
    }
    // Once released into the graveyard, these owners hold null, so clearing them frees only what
    // no stuck thread can reach.
    ports_.clear();
    devices_.clear();
    descs_.reset();
    mirror_.reset();
    texts_.clear();
    // Resetting the counts lets SetDescCapacity take effect again for a new load.
    descCount_ = descCapacity_ = 0;
}

void CRealCom::SetDescCapacity(int count) {
    // The capacity is fixed once the array exists. A negative count becomes 0.
    if (descs_) return;
    descCapacity_ = std::max(count, 0);
}

CDeviceRecord* CRealCom::DeviceOf(const NdVarDesc& d) {
    // DevIDs start at 1, so devId 0 or anything past the last device gives nullptr.
    return d.devId >= 1 && d.devId <= devices_.size() ? devices_[d.devId - 1U].get() : nullptr;
}

int CRealCom::AddVarDesc(int kind, int number, const char16_t* addressText, const uint8_t* rec) {
    // rec holds the device number at offset 0, the area at 8, the data type at 10, the flags at
    // 12, the scan period at 16 and the address at 20.
    const int32_t devNo = int32_t(LoadU32(rec));
    // Returns -1 for an unknown device or when the fixed capacity is used up.
    if (devNo < 1 || size_t(devNo) > devices_.size() || descCount_ >= descCapacity_) return -1;
    if (!descs_) {
        // Both arrays are allocated once at full capacity. They never move, so the links in
        // dev.first, dev.last, dev.enableVar and the driver's copies stay valid.
        descs_ = std::make_unique<NdVarDesc[]>(size_t(descCapacity_));
        mirror_ = std::make_unique<Mirror[]>(size_t(descCapacity_));
    }
    CDeviceRecord& dev = *devices_[size_t(devNo - 1)];
    NdVarDesc& d = descs_[size_t(descCount_)];
    d = NdVarDesc{};
    // The address text is copied into texts_, so the caller's buffer may go away after this call.
    if (addressText) {
        const size_t len = std::char_traits<char16_t>::length(addressText);
        auto copy = std::make_unique<char16_t[]>(len + 1);
        std::copy_n(addressText, len + 1, copy.get());
        d.addressText = copy.get();
        texts_.push_back(std::move(copy));
    }
    const uint16_t flags = LoadU16(rec + 12);
    const int32_t scan = int32_t(LoadU32(rec + 16));
    d.varNumber = uint16_t(number);
    // Kinds outside 1..3 are stored as 4.
    d.kind = uint16_t(kind >= 1 && kind <= 3 ? kind : 4);
    d.devId = uint16_t(dev.devId);
    d.area = LoadU16(rec + 8);
    d.address = LoadU32(rec + 20);
    d.dataType = LoadU16(rec + 10);
    d.access = uint8_t(flags & 0xFF);
    // A scan period of zero or below becomes 0. SampleEnd reads only such non-cyclic descriptors.
    d.scanPeriod = scan > 0 ? uint32_t(scan) : 0;
    d.scanElapsed = d.scanPeriod;
    d.device = dev.handle;
    // Bit 0x4000 of the flags starts the descriptor disabled; the low byte is the access code.
    d.enabled = (flags & 0x4000) ? 0 : 1;
    // Area 0 holds per-device control variables, not driver items: address 1 is the enable
    // variable and address 2 the status variable. Neither joins the scan list.
    if (d.area == 0) {
        if (d.address == 1) {
            dev.enableVar = &d;
            int32_t on = 0;
            // The device's disabled flag starts from the variable's current value in db_; a
            // nonzero value sets it.
            if (db_ && db_->Valid(number)) {
                switch (db_->Kind(number)) {
                    case kDisc: on = db_->Disc(number).value; break;
                    case kInt: on = db_->Int(number).value != 0; break;
                    case kReal: on = db_->Real(number).value != 0; break;
                    default: break;
                }
            }
            dev.disabled.store(on ? 1 : 0);
        } else if (d.address == 2) {
            dev.statusVar = &d;
        }
    } else {
        // Appends to the device's singly linked list in the order AddVarDesc is called.
        if (dev.last) dev.last->next = &d;
        else dev.first = &d;
        dev.last = &d;
        ++dev.descCount;
        if (dev.port && dev.port->funcs.convertVar) dev.port->funcs.convertVar(dev.handle, &d);
    }
    return descCount_++;
}

// An out-of-range index reads as access 0.
int CRealCom::DescAccess(int desc) const { return desc >= 0 && desc < descCount_ ? descs_[size_t(desc)].access : 0; }

void CRealCom::SetDescEnabled(int desc, bool on) {
    // The release store pairs with the acquire loads in WriteVar and SampleVar, and with reads on
    // the port threads.
    if (NdVarDesc* d = Desc(desc)) __atomic_store_n(&d->enabled, on ? 1u : 0u, __ATOMIC_RELEASE);
}

void CRealCom::UseFlagsChanged(int desc, uint16_t flags) {
    if (desc >= 0 && desc < descCount_) mirror_[size_t(desc)].useFlags.store(flags, std::memory_order_release);
}

void CRealCom::ValueStored(int number) {
    if (!db_ || !db_->Valid(number)) return;
    NdVarDesc* d = Desc(db_->Entry(number).ioDesc);
    // Only write-only, cyclically scanned, non-string descriptors get a mirrored value for the
    // port thread to send.
    if (!d || d->access != 2 || d->scanPeriod == 0 || d->kind == kStr) return;
    if (const auto v = db_->GetIoValue(number))
        mirror_[size_t(DescIndex(d))].value.store(ValueToDevice(d->dataType, *v), std::memory_order_release);
}

void CRealCom::WriteVar(int number) {
    if (!db_ || !db_->Valid(number)) return;
    NdVarDesc* d = Desc(db_->Entry(number).ioDesc);
    if (!d) return;
    CDeviceRecord* dev = DeviceOf(*d);
    if (!dev) return;
    const auto v = db_->GetIoValue(number);
    if (d->area == 0) {
        // For control variables, a missing value counts as 0.
        const int32_t nz = v && NonZero(*v) ? 1 : 0;
        if (d->address == 2) {
            // ResetFailed runs only when the written value differs from the device's current
            // failed state.
            if (dev->failed.load() != nz) dev->ResetFailed(nz);
        } else if (d->address == 1) {
            dev->disabled.store(nz);
            // The driver receives the inverse: a nonzero written value sends 0.
            if (dev->port && dev->port->funcs.enableDevice) dev->port->funcs.enableDevice(dev->handle, nz ? 0 : 1);
        }
        return;
    }
    // Nothing is sent for a disabled descriptor, a closed port, or a device reported down.
    if (!__atomic_load_n(&d->enabled, __ATOMIC_ACQUIRE) || !dev->port || !dev->port->open || dev->Down()) return;
    // While packetDepth_ is above zero, only the variable number is kept, once. EndPacket reads
    // its value later, so the newest value is the one sent.
    if (packetDepth_ > 0) {
        if (std::find(packet_.begin(), packet_.end(), uint16_t(number)) == packet_.end())
            packet_.push_back(uint16_t(number));
        return;
    }
    if (!v) {
        // An unknown conversion table has no raw value: sending one would be a guess.
        Log(CrtFormat(u"'%s'的非线性表%d不存在，写入被拒绝", db_->GetVarName(number), int(db_->Int(number).conv)), 4);
        return;
    }
    dev->port->PostDirectWrite(d, *v);
}

void CRealCom::EndPacket() {
    if (packetDepth_ == 0) return;
    // Nested packets flush only when the outermost one ends.
    if (--packetDepth_ > 0) return;
    for (uint16_t n : packet_) {
        NdVarDesc* d = Desc(db_->Entry(n).ioDesc);
        CDeviceRecord* dev = d ? DeviceOf(*d) : nullptr;
        // At flush time only the device and an open port are checked; the enabled and down checks
        // of WriteVar are not repeated here.
        if (!dev || !dev->port || !dev->port->open) continue;
        if (const auto v = db_->GetIoValue(n)) dev->port->AddWriteItem(d, *v);
    }
    // Every port is flushed, including ports that received no item.
    for (auto& p : ports_) p->FlushWrites();
    packet_.clear();
}

void CRealCom::SampleVar(int number) {
    // A full list rejects the call with a log at level 3.
    if (sample_.size() >= 1024) return Log(u"无效的SampleVar调用，调用次数超过1024", 3);
    if (!db_ || !db_->Valid(number) || db_->Entry(number).ioDesc < 0)
        return Log(CrtFormat(u"无效的SampleVar调用，%s", db_ && db_->Valid(number) ? db_->GetVarName(number) : u""), 3);
    const NdVarDesc* d = Desc(db_->Entry(number).ioDesc);
    if (d->access == 2) return Log(CrtFormat(u"无效的SampleVar调用，%s是只写变量", db_->GetVarName(number)), 3);
    if (!__atomic_load_n(&d->enabled, __ATOMIC_ACQUIRE))
        return Log(CrtFormat(u"无效的SampleVar调用，%s已禁用", db_->GetVarName(number)), 3);
    // A variable sampled twice before SampleEnd is queued once.
    if (std::find(sample_.begin(), sample_.end(), uint16_t(number)) == sample_.end()) sample_.push_back(uint16_t(number));
}

void CRealCom::SampleEnd() {
    for (uint16_t n : sample_) {
        const NdVarDesc* d = Desc(db_->Entry(n).ioDesc);
        CDeviceRecord* dev = d ? DeviceOf(*d) : nullptr;
        // Only non-cyclic, readable driver items are queued for a one-off read. Cyclic ones are
        // already scanned, and control variables have no driver item.
        if (!dev || !dev->port || d->scanPeriod != 0 || d->access == 2 || d->area == 0) continue;
        dev->port->AddReadItem(d);
    }
    // Reads are flushed on every port, and the list is emptied even for entries that were skipped.
    for (auto& p : ports_) p->FlushReads();
    sample_.clear();
}

CDeviceRecord* CRealCom::FindDevice(UStringView name) {
    for (auto& d : devices_)
        if (d->name == name) return d.get();
    return nullptr;
}

CPort* CRealCom::FindDevicePort(const char16_t* name) {
    if (!name) return nullptr;
    CDeviceRecord* d = FindDevice(name);
    return d ? d->port : nullptr;
}

void CRealCom::SmsSend(UStringView device, UStringView target, UStringView text) {
    // The driver takes terminated texts.
    const UString dev(device), to(target), body(text);
    if (CPort* port = FindDevicePort(dev.c_str())) port->SmsSend(dev, to.c_str(), body.c_str());
}

}  // namespace nd::rt
