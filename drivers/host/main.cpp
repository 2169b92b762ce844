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

#include "config.h"
#include "nd/bstr.h"
#include "nd/dynlib.h"
#include "nd/ndriver.h"
#include "nd/numtext.h"
#include "nd/ustring.h"

namespace {

// Drivers/ beside the program.
std::string DriversDir() { return nd::InstallDir() + "/Drivers"; }

// This is also the period at which RunRound polls for finished work.
constexpr int kStepMs = 5;  // between NdProcess calls while the driver is busy

// Any status other than the four final ones prints as UNFINISHED.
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

// Serialises all printing between the port threads, which print results, and the driver's trace
// and message callbacks.
std::mutex g_out;
bool g_verbose = false;

// Prints only with -v: ctx read as a C string, the tag, then the n bytes in hex. It answers 1
// whether or not it prints.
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

// One configured port as it is served: the parameters it opens with, the driver's handle, and the
// two node lists its thread passes to NdProcess.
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
    // Counts the nodes still in this port's lists. The port thread lowers it as nodes finish while
    // the main thread reads it to see whether the round is done, so it is atomic.
    std::atomic<size_t> pending{0};
};

struct Device {
    std::string name;
    // h.devices is grouped by port rather than kept in file order, so items find their device
    // through this index.
    size_t configIndex = 0;  // its place among the configuration's devices
    Port* port = nullptr;
    uint16_t devId = 0;
    std::vector<nd::UString> params;
    NdDeviceHandle handle = nullptr;
};

struct Item {
    std::string text;  // how the node is printed
    bool write = false;
    NdVarDesc desc{};
    // The driver is handed this node by address, so an Item must not move once it is queued; the
    // Host holds each one behind a unique_ptr.
    NdItemNode node{};
};

// Builds the null-terminated pointer array that the driver's add calls take. The pointers point
// into v's strings and hold only while v is unchanged.
std::vector<const char16_t*> ParamPointers(const std::vector<nd::UString>& v) {
    std::vector<const char16_t*> p;
    for (const nd::UString& s : v) p.push_back(s.c_str());
    p.push_back(nullptr);
    return p;
}

// Signed types are read from their low bits, so bits 0xFFFF print as -1 for INT16 but as 65535 for
// UINT16. Float types are read back from their bit patterns, and all other types print as unsigned
// decimals.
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

// Appends at the tail by walking the list; n->next is expected to be null already.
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

// Clears both links of the removed node so that Requeue can append it again.
void Unlink(NdItemNode*& first, NdItemNode* n) {
    if (n->prev)
        n->prev->next = n->next;
    else
        first = n->next;
    if (n->next) n->next->prev = n->prev;
    n->prev = n->next = nullptr;
}

// A node is done once it holds one of these statuses; any other status means the driver is still
// working on it.
bool Final(uint16_t s) { return s == ND_READOK || s == ND_READFAIL || s == ND_WRITEOK || s == ND_WRITEFAIL; }

struct Host {
    nd::DynLib lib;
    NdDriverFuncs f{};
    std::vector<std::unique_ptr<Port>> ports;
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<std::unique_ptr<Item>> items;
    // Maps each node the driver hands back to its Item. It is filled in Load and only read by the
    // port threads.
    std::unordered_map<const NdItemNode*, Item*> byNode;
    std::atomic<bool> stop{false};
    // Raised by any port thread that prints a failed node; main turns a nonzero count into exit
    // code 1.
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
            // The next pointer is taken before Unlink, which clears n->next.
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
    // answers busy (1) or nothing (0). A driver that waited for its answer within the call
    // has spent that time already: only what is left of the 5 ms is slept.
    void Serve(Port& p, std::latch& gate) {
        gate.wait();
        // Ends when every node of the port has finished or when RunRound sets stop at its
        // deadline. stop is only seen between NdProcess calls.
        while (p.pending > 0 && !stop.load()) {
            const auto called = std::chrono::steady_clock::now();
            int32_t r = f.process(p.handle, p.reads, p.writes);
            if (r == 0 || r == ND_INPROCESS) {
                // A call that took 3 ms is followed by 2 ms of sleep; one that took 7 ms is
                // followed by none.
                const auto left = std::chrono::milliseconds(kStepMs) - (std::chrono::steady_clock::now() - called);
                if (left > std::chrono::steady_clock::duration::zero()) std::this_thread::sleep_for(left);
                continue;
            }
            // Any other answer is read as bits saying which list holds finished nodes, so only
            // that list is scanned.
            if (r & (ND_READOK | ND_READFAIL)) Collect(p, p.reads);
            if (r & (ND_WRITEOK | ND_WRITEFAIL)) Collect(p, p.writes);
        }
    }
};

// Reports a configuration or load fault with its line number and gives exit code 2.
int Fail(int line, const std::string& what) {
    std::fprintf(stderr, "NdDrvHost: line %d: %s\n", line, what.c_str());
    return 2;
}

// Reads the configuration, loads its driver and adds its ports and devices (each port's
// devices right after it, in file order, as the runtime does) and queues its nodes.
int Load(Host& h, const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "NdDrvHost: cannot read %s\n", path.c_str());
        return 2;
    }
    nd::drvhost::HostConfig c;
    nd::drvhost::ConfigError err;
    if (!nd::drvhost::ParseConfig(in, c, err)) return Fail(err.line, err.what);
    std::string loadErr;
    // The driver library is found by its name in the Drivers folder beside the program, and a
    // failure is reported against the driver line.
    if (!h.lib.OpenDriver(DriversDir(), nd::FromUtf8(c.driver), loadErr)) return Fail(c.driverLine, loadErr);
    if (!NdBindDriver(&nd::DynLib::Resolve, h.lib.handle(), &h.f))
        return Fail(c.driverLine, "driver " + c.driver + " lacks a required entry point");
    for (size_t pi = 0; pi < c.ports.size(); ++pi) {
        const nd::drvhost::PortSpec& ps = c.ports[pi];
        auto p = std::make_unique<Port>();
        p->name = ps.name;
        p->params = ps.params;
        p->line = ps.serial;
        // The port's name serves as its host context. The string does not move, because each Port
        // lives behind a unique_ptr and its name is not changed afterwards.
        p->line.hostContext = p->name.data();
        p->net = ps.net;
        p->netLine = ps.netParams;
        p->netLine.hostContext = p->name.data();
        // device= is passed on through an environment variable named after the COM number (ND_COM3
        // for com=3), set before the driver adds the port.
        if (!ps.devicePath.empty())
            setenv(("ND_COM" + std::to_string(ps.serial.comNumber)).c_str(), ps.devicePath.c_str(), 1);
        // pp holds only pointers into p->params, which outlives it.
        auto pp = ParamPointers(p->params);
        p->handle = h.f.addPort(nd::FromUtf8(p->name).c_str(), pp.data());
        if (!p->handle) return Fail(ps.line, "the driver refused port " + p->name);
        Port* port = p.get();
        h.ports.push_back(std::move(p));
        // Each port's devices are added right after the port, so h.devices ends up in port order.
        for (size_t di = 0; di < c.devices.size(); ++di) {
            const nd::drvhost::DeviceSpec& ds = c.devices[di];
            if (ds.port != pi) continue;
            auto d = std::make_unique<Device>();
            d->name = ds.name;
            d->port = port;
            d->devId = ds.devId;
            d->params = ds.params;
            d->configIndex = di;
            auto dp = ParamPointers(d->params);
            d->handle = h.f.addDevice(port->handle, nd::FromUtf8(d->name).c_str(), dp.data());
            if (!d->handle) return Fail(ds.line, "the driver refused device " + d->name);
            port->devices.push_back(d.get());
            h.devices.push_back(std::move(d));
        }
    }
    for (const nd::drvhost::ItemSpec& is : c.items) {
        Device* d = nullptr;
        // The parser has already checked that is.device names a device, and every device was added
        // above, so a match is found.
        for (auto& dev : h.devices)
            if (dev->configIndex == is.device) d = dev.get();
        auto it = std::make_unique<Item>();
        it->write = is.write;
        it->text = is.printName;
        it->desc.devId = d->devId;
        it->desc.area = is.area;
        it->desc.address = is.address;
        it->desc.dataType = is.type;
        it->desc.device = d->handle;
        it->desc.enabled = 1;
        // The node kind follows from the type: 1 for BIT, 4 for STRING, 3 for the float types and
        // 2 for every other type.
        it->desc.kind = is.type == ND_BIT                                  ? 1
                        : is.type == ND_STRING                             ? 4
                        : (is.type == ND_FLOAT32 || is.type == ND_FLOAT64) ? 3
                                                                           : 2;
        it->node.desc = &it->desc;
        it->node.grouped = is.grouped ? 1 : 0;
        if (is.write) {
            // A STRING write gets its own allocated copy, which is freed at the end of main.
            if (is.type == ND_STRING)
                it->node.value.text = NdSysAllocString(is.text.c_str());
            else
                it->node.value.bits = is.value;
        }
        Append(it->write ? d->port->writes : d->port->reads, &it->node);
        ++d->port->pending;
        h.byNode[&it->node] = it.get();
        h.items.push_back(std::move(it));
    }
    return 0;
}

// SIGINT or SIGTERM during repeated rounds: finish the round under way, then stop.
volatile std::sig_atomic_t g_interrupted = 0;
// Only sets the flag; the round loop and its wait check it.
extern "C" void OnInterrupt(int) { g_interrupted = 1; }

// A whole number from min up, or nothing.
std::optional<int64_t> OptionNumber(const char* text, int64_t min) {
    auto v = nd::TextToInt64(nd::FromUtf8(text));
    if (!v || *v < min) return std::nullopt;
    return v;
}

// Puts every node back into its list, untouched by the driver, for another round.
void Requeue(Host& h) {
    // The lists are rebuilt from scratch: each item is appended again, in configuration order, to
    // the port that owns its device.
    for (auto& p : h.ports) {
        p->reads = p->writes = nullptr;
        p->pending = 0;
    }
    for (auto& it : h.items) {
        // A read string left by the previous round is freed before the node is queued again. Write
        // strings are kept, so the same value is written each round.
        if (!it->write && it->desc.dataType == ND_STRING) {
            NdSysFreeString(it->node.value.text);
            it->node.value.text = nullptr;
        }
        it->node.status = 0;
        it->node.prev = it->node.next = nullptr;
        Port* p = nullptr;
        // The port is found through the device handle that the node's description already holds.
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
    // The port threads start together, because each one waits on the gate until all have been
    // created.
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
    // The main thread polls every 5 ms. At the deadline, stop ends each port loop after its
    // current NdProcess call.
    while (busy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    h.stop = true;
    for (auto& t : threads) t.join();
    bool unfinished = false;
    // Whatever is still linked after the threads have joined never reached a final status, and
    // those nodes stay in their lists.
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

// Exit codes are 2 for a usage, configuration or load fault, 3 when a round ended with unfinished
// nodes, 1 when some node failed, and 0 otherwise.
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
        } else if (a == "--timeout") {
            // The option takes the next argument as its number, and a missing argument is reported
            // like a bad one.
            auto v = i + 1 < argc ? OptionNumber(argv[++i], 1) : std::nullopt;
            if (!v || *v > 1000000000) {
                std::fprintf(stderr, "NdDrvHost: --timeout needs a number (milliseconds, 1 or more)\n%s", usage);
                return 2;
            }
            timeoutMs = int(*v);
        } else if (a == "--repeat" || a == "--interval") {
            // --repeat 0 runs until SIGINT or SIGTERM. --interval alone leaves a single round, so
            // it only matters together with --repeat.
            auto v = i + 1 < argc ? OptionNumber(argv[++i], a == "--repeat" ? 0 : 1) : std::nullopt;
            if (!v || *v > 1000000000) {
                std::fprintf(stderr, "NdDrvHost: %s needs a number (%s)\n%s", a.c_str(),
                             a == "--repeat" ? "0 for until interrupted" : "milliseconds, 1 or more", usage);
                return 2;
            }
            (a == "--repeat" ? repeat : intervalMs) = *v;
            rounds = rounds || a == "--repeat";
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "NdDrvHost: unknown option %s\n%s", a.c_str(), usage);
            return 2;
        } else if (!config.empty()) {
            std::fprintf(stderr, "NdDrvHost: one configuration only (%s, then %s)\n%s", config.c_str(), a.c_str(),
                         usage);
            return 2;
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
            // If the driver has no openPort, every port counts as open. The pointer passed points
            // at the network or the serial parameters, according to the port's kind.
            p->open = !h.f.openPort || h.f.openPort(p->handle, params) != 0;
            if (!p->open) std::fprintf(stderr, "NdDrvHost: port %s did not open\n", p->name.c_str());
            // Opening stops at the first device of a port that fails; the rest of that port's
            // devices are not opened.
            if (p->open && h.f.openDevice)
                for (Device* d : p->devices)
                    if (!h.f.openDevice(d->handle)) {
                        std::fprintf(stderr, "NdDrvHost: device %s did not open\n", d->name.c_str());
                        break;
                    }
        }
        // The callbacks are handed over once, after the ports are opened and before the first
        // round.
        NdHostHelper helper{OnTrace, OnMessage};
        h.f.getHelper(&helper);
        if (rounds) {
            std::signal(SIGINT, OnInterrupt);
            std::signal(SIGTERM, OnInterrupt);
        }
        // Rounds start an interval apart; one that overruns delays the next, none is skipped.
        auto start = std::chrono::steady_clock::now();
        bool finished = true;
        // A round that leaves nodes unfinished ends the loop, since those nodes are still with the
        // driver.
        for (int64_t round = 0; finished && (repeat == 0 || round < repeat) && !g_interrupted; ++round) {
            if (round > 0) {
                start += std::chrono::milliseconds(intervalMs);
                // Sleeps in steps of at most 50 ms so that an interrupt is seen quickly. With a
                // 1000 ms interval after a 400 ms round, this waits about 600 ms.
                while (!g_interrupted && std::chrono::steady_clock::now() < start)
                    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                        start - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
                if (g_interrupted) break;
                // After an overrun the schedule restarts from now. With a 1000 ms interval and
                // rounds of 1300 ms, each round starts as soon as the last ends, and later rounds
                // are not hurried to catch up.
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
        // Unfinished nodes outrank failures when choosing the exit code.
        rc = !finished ? 3 : h.failures ? 1 : 0;
        // Devices and ports are closed only where the port opened, and a port's devices are closed
        // before the port.
        for (auto& p : h.ports) {
            if (p->open && h.f.closeDevice)
                for (Device* d : p->devices) h.f.closeDevice(d->handle);
            if (p->open && h.f.closePort) h.f.closePort(p->handle);
        }
    }
    // Runs even when Load failed partway. Every STRING node's text is freed, whether this program
    // allocated it for a write or it is a read's value.
    for (auto& it : h.items)
        if (it->desc.dataType == ND_STRING) NdSysFreeString(it->node.value.text);
    // Only handles the driver returned are deleted, and devices are deleted before the ports they
    // were added to.
    for (auto& d : h.devices)
        if (d->handle) h.f.deleteDevice(d->handle);
    for (auto& p : h.ports)
        if (p->handle) h.f.deletePort(p->handle);
    return rc;
}
