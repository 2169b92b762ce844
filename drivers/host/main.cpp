// NdDrvHost: loads a driver plug-in by name and serves read and write nodes through it the
// way the runtime's port threads do.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "nd/bstr.h"
#include "nd/dynlib.h"
#include "nd/ndriver.h"
#include "nd/numtext.h"
#include "nd/ustring.h"

namespace {

// Drivers/ beside the program.
std::string DriversDir() { return nd::InstallDir() + "/Drivers"; }

constexpr int kStepMs = 5;  // between NdProcess calls while the driver is busy

struct TypeName {
    const char* name;
    uint16_t code;
};
const TypeName kTypes[] = {{"BIT", ND_BIT},       {"INT8", ND_INT8},       {"INT16", ND_INT16},
                           {"INT32", ND_INT32},   {"UINT8", ND_UINT8},     {"UINT16", ND_UINT16},
                           {"UINT32", ND_UINT32}, {"FLOAT32", ND_FLOAT32}, {"FLOAT64", ND_FLOAT64},
                           {"BCD16", ND_BCD16},   {"BCD32", ND_BCD32},     {"STRING", ND_STRING}};

const char* TypeText(uint16_t t) {
    for (const TypeName& n : kTypes)
        if (n.code == t) return n.name;
    return "?";
}

const char* StatusText(uint16_t s) {
    switch (s) {
        case ND_READOK:
            return "READOK";
        case ND_READFAIL:
            return "READFAIL";
        case ND_WRITEOK:
            return "WRITEOK";
        case ND_WRITEFAIL:
            return "WRITEFAIL";
        default:
            return "UNFINISHED";
    }
}

std::mutex g_out;
bool g_verbose = false;

int32_t OnTrace(void* ctx, const uint8_t* bytes, int32_t n, const char16_t* tag, int32_t) {
    if (!g_verbose) return 1;
    std::lock_guard lock(g_out);
    std::fprintf(stderr, "%s %s:", static_cast<const char*>(ctx), nd::ToUtf8(tag ? tag : u"").c_str());
    for (int32_t i = 0; i < n; ++i) std::fprintf(stderr, " %02X", bytes[i]);
    std::fprintf(stderr, "\n");
    return 1;
}

int32_t OnMessage(void* ctx, const char16_t* text, const char16_t* tag, int32_t level) {
    if (!g_verbose) return 1;
    std::lock_guard lock(g_out);
    std::fprintf(stderr, "%s %s [%d] %s\n", static_cast<const char*>(ctx), nd::ToUtf8(tag ? tag : u"").c_str(), level,
                 nd::ToUtf8(text ? text : u"").c_str());
    return 1;
}

struct Device;

struct Port {
    std::string name;
    std::vector<nd::UString> params;
    NdSerialPortParams line{};
    bool net = false;  // a network port: netLine goes to NdOpenPort
    NdNetPortParams netLine{};
    NdPortHandle handle = nullptr;
    bool open = false;
    std::vector<Device*> devices;
    NdItemNode* reads = nullptr;  // first node of each list
    NdItemNode* writes = nullptr;
    std::atomic<size_t> pending{0};
};

struct Device {
    std::string name;
    Port* port = nullptr;
    uint16_t devId = 0;
    std::vector<nd::UString> params;
    NdDeviceHandle handle = nullptr;
};

struct Item {
    std::string text;  // how the node is printed
    bool write = false;
    NdVarDesc desc{};
    NdItemNode node{};
};

std::map<std::string, std::string> Keys(std::istringstream& in) {
    std::map<std::string, std::string> k;
    std::string w;
    while (in >> w) {
        auto eq = w.find('=');
        if (eq == std::string::npos)
            k[w].assign(1, '1');  // a bare word is a switch
        else
            k[w.substr(0, eq)] = w.substr(eq + 1);
    }
    return k;
}

std::vector<nd::UString> ParamList(const std::string& s) {
    std::vector<nd::UString> v;
    if (s.empty()) return v;
    for (const nd::UString& p : nd::Split(nd::FromUtf8(s), u',')) v.push_back(p);
    return v;
}

std::vector<const char16_t*> ParamPointers(const std::vector<nd::UString>& v) {
    std::vector<const char16_t*> p;
    for (const nd::UString& s : v) p.push_back(s.c_str());
    p.push_back(nullptr);
    return p;
}

bool ToInt(const std::map<std::string, std::string>& k, const char* key, int64_t& out, bool required) {
    auto it = k.find(key);
    if (it == k.end()) return !required;
    auto v = nd::TextToInt64(nd::FromUtf8(it->second));
    if (!v) return false;
    out = *v;
    return true;
}

bool ParseType(const std::string& s, uint16_t& out) {
    for (const TypeName& n : kTypes)
        if (s == n.name) {
            out = n.code;
            return true;
        }
    auto v = nd::TextToInt(nd::FromUtf8(s));
    if (!v) return false;
    out = uint16_t(*v);
    return true;
}

bool ParseValue(uint16_t type, const std::string& s, NdItemValue& out) {
    nd::UString u = nd::FromUtf8(s);
    if (type == ND_STRING) {
        out.text = NdSysAllocString(u.c_str());
        return true;
    }
    if (type == ND_FLOAT32 || type == ND_FLOAT64) {
        auto f = nd::TextToFloat(u);
        if (!f) return false;
        if (type == ND_FLOAT32) {
            float x = float(*f);
            uint32_t b;
            std::memcpy(&b, &x, 4);
            out.bits = b;
        } else {
            std::memcpy(&out.bits, &*f, 8);
        }
        return true;
    }
    auto v = nd::TextToInt64(u);
    if (!v) return false;
    out.bits = uint64_t(*v);
    switch (NdDataTypeRegisters(type)) {
        case 0:
            out.bits &= type == ND_BIT ? 1u : 0xFFu;
            break;
        case 1:
            out.bits &= 0xFFFFu;
            break;
        case 2:
            out.bits &= 0xFFFFFFFFu;
            break;
        default:
            break;
    }
    return true;
}

std::string ValueText(const NdItemNode& n) {
    uint64_t v = n.value.bits;
    char buf[64];
    switch (n.desc->dataType) {
        case ND_INT8:
            std::snprintf(buf, sizeof buf, "%d", int(int8_t(v)));
            break;
        case ND_INT16:
            std::snprintf(buf, sizeof buf, "%d", int(int16_t(v)));
            break;
        case ND_INT32:
            std::snprintf(buf, sizeof buf, "%d", int32_t(v));
            break;
        case ND_FLOAT32: {
            uint32_t b = uint32_t(v);
            float f;
            std::memcpy(&f, &b, 4);
            return nd::ToUtf8(nd::FloatToText(f));
        }
        case ND_FLOAT64: {
            double d;
            std::memcpy(&d, &v, 8);
            return nd::ToUtf8(nd::FloatToText(d));
        }
        case ND_STRING:
            return n.value.text ? nd::ToUtf8(n.value.text) : "";
        default:
            std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v));
            break;
    }
    return buf;
}

void Append(NdItemNode*& first, NdItemNode* n) {
    if (!first) {
        first = n;
        return;
    }
    NdItemNode* last = first;
    while (last->next) last = last->next;
    last->next = n;
    n->prev = last;
}

void Unlink(NdItemNode*& first, NdItemNode* n) {
    if (n->prev)
        n->prev->next = n->next;
    else
        first = n->next;
    if (n->next) n->next->prev = n->prev;
    n->prev = n->next = nullptr;
}

bool Final(uint16_t s) { return s == ND_READOK || s == ND_READFAIL || s == ND_WRITEOK || s == ND_WRITEFAIL; }

struct Host {
    nd::DynLib lib;
    NdDriverFuncs f{};
    std::vector<std::unique_ptr<Port>> ports;
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<std::unique_ptr<Item>> items;
    std::unordered_map<const NdItemNode*, Item*> byNode;
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};

    Port* FindPort(const std::string& n) {
        for (auto& p : ports)
            if (p->name == n) return p.get();
        return nullptr;
    }
    Device* FindDevice(const std::string& n) {
        for (auto& d : devices)
            if (d->name == n) return d.get();
        return nullptr;
    }

    // Removes the finished nodes of one list and prints them.
    void Collect(Port& p, NdItemNode*& list) {
        for (NdItemNode* n = list; n;) {
            NdItemNode* next = n->next;
            if (Final(n->status)) {
                Item* it = byNode.at(n);
                Unlink(list, n);
                --p.pending;
                if (n->status == ND_READFAIL || n->status == ND_WRITEFAIL) ++failures;
                std::lock_guard lock(g_out);
                if (n->status == ND_READOK)
                    std::printf("%s %s %s\n", it->text.c_str(), StatusText(n->status), ValueText(*n).c_str());
                else
                    std::printf("%s %s\n", it->text.c_str(), StatusText(n->status));
                std::fflush(stdout);
            }
            n = next;
        }
    }

    // The port thread: NdProcess until both lists are empty, 5 ms apart while the driver
    // answers busy (1) or nothing (0).
    void Serve(Port& p, std::latch& gate) {
        gate.wait();
        while (p.pending > 0 && !stop.load()) {
            int32_t r = f.process(p.handle, p.reads, p.writes);
            if (r == 0 || r == ND_INPROCESS) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
                continue;
            }
            if (r & (ND_READOK | ND_READFAIL)) Collect(p, p.reads);
            if (r & (ND_WRITEOK | ND_WRITEFAIL)) Collect(p, p.writes);
        }
    }
};

int Fail(int line, const std::string& what) {
    std::fprintf(stderr, "NdDrvHost: line %d: %s\n", line, what.c_str());
    return 2;
}

int Load(Host& h, const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "NdDrvHost: cannot read %s\n", path.c_str());
        return 2;
    }
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        if (auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
        std::istringstream ls(text);
        std::string cmd;
        if (!(ls >> cmd)) continue;
        if (cmd == "driver") {
            std::string name;
            ls >> name;
            std::string err;
            if (!h.lib.OpenDriver(DriversDir(), nd::FromUtf8(name), err)) return Fail(lineNo, err);
            if (!NdBindDriver(&nd::DynLib::Resolve, h.lib.handle(), &h.f))
                return Fail(lineNo, "driver " + name + " lacks a required entry point");
        } else if (cmd == "port") {
            if (!h.f.addPort) return Fail(lineNo, "port before driver");
            auto p = std::make_unique<Port>();
            ls >> p->name;
            auto k = Keys(ls);
            int64_t com = 1, baud = 9600, data = 8, stop = 0, parity = 0, fail = 0, timeout = 1000, delay = 0;
            int64_t hostPort = 502, protocol = 0;
            if (!ToInt(k, "com", com, false) || !ToInt(k, "baud", baud, false) || !ToInt(k, "databits", data, false) ||
                !ToInt(k, "stopbits", stop, false) || !ToInt(k, "parity", parity, false) ||
                !ToInt(k, "failtimes", fail, false) || !ToInt(k, "timeout", timeout, false) ||
                !ToInt(k, "comdelay", delay, false) || !ToInt(k, "hostport", hostPort, false) ||
                !ToInt(k, "protocol", protocol, false) || com < 1 || com > 255 || hostPort < 0 || hostPort > 65535)
                return Fail(lineNo, "bad port setting");
            if (k.count("ip")) {
                // A network port: the address as the runtime hands it, at most 15 characters.
                const nd::UString ip = nd::FromUtf8(k["ip"]);
                if (ip.empty() || ip.size() > 15) return Fail(lineNo, "bad port setting");
                p->net = true;
                p->netLine.hostContext = p->name.data();
                p->netLine.protocolType = uint32_t(protocol);
                std::copy(ip.begin(), ip.end(), p->netLine.ipAddr);
                p->netLine.hostPort = uint16_t(hostPort);
                p->netLine.failTimes = int16_t(fail);
                p->netLine.timeOut = uint32_t(timeout);
                p->netLine.comDelay = uint32_t(delay);
            }
            p->line = {p->name.data(),   uint16_t(com),  0,
                       uint32_t(baud),   uint16_t(data), uint16_t(stop),
                       uint16_t(parity), int16_t(fail),  uint32_t(timeout),
                       uint32_t(delay)};
            if (k.count("device")) setenv(("ND_COM" + std::to_string(com)).c_str(), k["device"].c_str(), 1);
            p->params = ParamList(k["params"]);
            auto pp = ParamPointers(p->params);
            p->handle = h.f.addPort(nd::FromUtf8(p->name).c_str(), pp.data());
            if (!p->handle) return Fail(lineNo, "the driver refused port " + p->name);
            h.ports.push_back(std::move(p));
        } else if (cmd == "device") {
            auto d = std::make_unique<Device>();
            std::string portName;
            ls >> portName >> d->name;
            d->port = h.FindPort(portName);
            if (!d->port) return Fail(lineNo, "unknown port " + portName);
            auto k = Keys(ls);
            int64_t devId = int64_t(h.devices.size() + 1);
            if (!ToInt(k, "devid", devId, false)) return Fail(lineNo, "bad devid");
            d->devId = uint16_t(devId);
            d->params = ParamList(k["params"]);
            auto pp = ParamPointers(d->params);
            d->handle = h.f.addDevice(d->port->handle, nd::FromUtf8(d->name).c_str(), pp.data());
            if (!d->handle) return Fail(lineNo, "the driver refused device " + d->name);
            d->port->devices.push_back(d.get());
            h.devices.push_back(std::move(d));
        } else if (cmd == "read" || cmd == "write") {
            auto it = std::make_unique<Item>();
            std::string devName;
            ls >> devName;
            Device* d = h.FindDevice(devName);
            if (!d) return Fail(lineNo, "unknown device " + devName);
            auto k = Keys(ls);
            int64_t area = 0, addr = 0, grouped = 0;
            uint16_t type = 0;
            if (!ToInt(k, "area", area, true) || !ToInt(k, "addr", addr, true) ||
                !ToInt(k, "grouped", grouped, false) || !ParseType(k["type"], type))
                return Fail(lineNo, "bad " + cmd + " item");
            it->write = cmd == "write";
            it->desc.devId = d->devId;
            it->desc.area = uint16_t(area);
            it->desc.address = uint32_t(addr);
            it->desc.dataType = type;
            it->desc.device = d->handle;
            it->desc.enabled = 1;
            it->desc.kind = type == ND_BIT                               ? 1
                            : type == ND_STRING                          ? 4
                            : (type == ND_FLOAT32 || type == ND_FLOAT64) ? 3
                                                                         : 2;
            it->node.desc = &it->desc;
            it->node.grouped = grouped ? 1 : 0;
            if (it->write && !ParseValue(type, k["value"], it->node.value)) return Fail(lineNo, "bad value");
            it->text =
                cmd + " " + d->name + " " + std::to_string(area) + ":" + std::to_string(addr) + " " + TypeText(type);
            Append(it->write ? d->port->writes : d->port->reads, &it->node);
            ++d->port->pending;
            h.byNode[&it->node] = it.get();
            h.items.push_back(std::move(it));
        } else {
            return Fail(lineNo, "unknown statement " + cmd);
        }
    }
    if (!h.f.addPort) return Fail(lineNo, "no driver named");
    return 0;
}

// SIGINT or SIGTERM during repeated rounds: finish the round under way, then stop.
volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void OnInterrupt(int) { g_interrupted = 1; }

// A whole number from min up, or nothing.
std::optional<int64_t> OptionNumber(const char* text, int64_t min) {
    auto v = nd::TextToInt64(nd::FromUtf8(text));
    if (!v || *v < min) return std::nullopt;
    return v;
}

// Puts every node back into its list, untouched by the driver, for another round.
void Requeue(Host& h) {
    for (auto& p : h.ports) {
        p->reads = p->writes = nullptr;
        p->pending = 0;
    }
    for (auto& it : h.items) {
        if (!it->write && it->desc.dataType == ND_STRING) {
            NdSysFreeString(it->node.value.text);
            it->node.value.text = nullptr;
        }
        it->node.status = 0;
        it->node.prev = it->node.next = nullptr;
        Port* p = nullptr;
        for (auto& d : h.devices)
            if (d->handle == it->desc.device) p = d->port;
        Append(it->write ? p->writes : p->reads, &it->node);
        ++p->pending;
    }
}

// One round: the port threads serve every queued node; false when some were still
// unfinished at the time-out (they are printed as such and stay with the driver).
bool RunRound(Host& h, int timeoutMs) {
    h.stop = false;
    std::latch gate(1);
    std::vector<std::thread> threads;
    for (auto& p : h.ports) threads.emplace_back([&h, &p, &gate] { h.Serve(*p, gate); });
    gate.count_down();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto busy = [&] {
        for (auto& p : h.ports)
            if (p->pending) return true;
        return false;
    };
    while (busy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    h.stop = true;
    for (auto& t : threads) t.join();
    bool unfinished = false;
    for (auto& p : h.ports)
        for (NdItemNode* lists : {p->reads, p->writes})
            for (NdItemNode* n = lists; n; n = n->next) {
                unfinished = true;
                Item* it = h.byNode.at(n);
                std::printf("%s UNFINISHED\n", it->text.c_str());
            }
    std::fflush(stdout);
    return !unfinished;
}

}  // namespace

int main(int argc, char** argv) {
    int timeoutMs = 60000;
    int64_t repeat = 1, intervalMs = 1000;
    bool rounds = false;  // --repeat given: a blank line ends each round
    std::string config;
    const char* usage = "usage: NdDrvHost [-v] [--timeout ms] [--repeat N] [--interval ms] config\n";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-v") {
            g_verbose = true;
        } else if (a == "--timeout" && i + 1 < argc) {
            timeoutMs = std::atoi(argv[++i]);
        } else if (a == "--repeat" || a == "--interval") {
            auto v = i + 1 < argc ? OptionNumber(argv[++i], a == "--repeat" ? 0 : 1) : std::nullopt;
            if (!v || *v > 1000000000) {
                std::fprintf(stderr, "NdDrvHost: %s needs a number (%s)\n%s", a.c_str(),
                             a == "--repeat" ? "0 for until interrupted" : "milliseconds, 1 or more", usage);
                return 2;
            }
            (a == "--repeat" ? repeat : intervalMs) = *v;
            rounds = rounds || a == "--repeat";
        } else {
            config = a;
        }
    }
    if (config.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    Host h;
    int rc = Load(h, config);
    if (rc == 0) {
        // Open every port and hand over the callbacks before any port thread runs.
        for (auto& p : h.ports) {
            const void* params = p->net ? static_cast<const void*>(&p->netLine) : &p->line;
            p->open = !h.f.openPort || h.f.openPort(p->handle, params) != 0;
            if (!p->open) std::fprintf(stderr, "NdDrvHost: port %s did not open\n", p->name.c_str());
            if (p->open && h.f.openDevice)
                for (Device* d : p->devices)
                    if (!h.f.openDevice(d->handle)) {
                        std::fprintf(stderr, "NdDrvHost: device %s did not open\n", d->name.c_str());
                        break;
                    }
        }
        NdHostHelper helper{OnTrace, OnMessage};
        h.f.getHelper(&helper);
        if (rounds) {
            std::signal(SIGINT, OnInterrupt);
            std::signal(SIGTERM, OnInterrupt);
        }
        // Rounds start an interval apart; one that overruns delays the next, none is skipped.
        auto start = std::chrono::steady_clock::now();
        bool finished = true;
        for (int64_t round = 0; finished && (repeat == 0 || round < repeat) && !g_interrupted; ++round) {
            if (round > 0) {
                start += std::chrono::milliseconds(intervalMs);
                while (!g_interrupted && std::chrono::steady_clock::now() < start)
                    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                        start - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
                if (g_interrupted) break;
                if (std::chrono::steady_clock::now() > start) start = std::chrono::steady_clock::now();
                Requeue(h);
            }
            finished = RunRound(h, timeoutMs);
            if (rounds) {
                std::lock_guard lock(g_out);
                std::printf("\n");
                std::fflush(stdout);
            }
        }
        rc = !finished ? 3 : h.failures ? 1 : 0;
        for (auto& p : h.ports) {
            if (p->open && h.f.closeDevice)
                for (Device* d : p->devices) h.f.closeDevice(d->handle);
            if (p->open && h.f.closePort) h.f.closePort(p->handle);
        }
    }
    for (auto& it : h.items)
        if (it->desc.dataType == ND_STRING) NdSysFreeString(it->node.value.text);
    for (auto& d : h.devices)
        if (d->handle) h.f.deleteDevice(d->handle);
    for (auto& p : h.ports)
        if (p->handle) h.f.deletePort(p->handle);
    return rc;
}
