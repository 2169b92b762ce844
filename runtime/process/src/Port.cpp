/*
 * Runs a driver port across two threads. The main thread stages read and write items and flushes
 * them under mutexes into pending lists. The CComThread splices those into its own lists and calls
 * the driver's process function until each item finishes. Finished reads and write completions
 * return through two rings that the main thread drains into CRealDB, and a per-variable
 * queued-write count keeps reads from overwriting a value whose write is still pending. The comm
 * thread's OnTick schedules cyclic reads and writes and probes downed devices. Open builds the
 * thread, Start runs it, and Close stops it within a limit or abandons the port.
 */
#include <algorithm>
#include <chrono>

#include "nd/bstr.h"
#include "nd/infolog/InfoLogPkg.h"
#include "nd/numtext.h"
#include "nd/process/Convert.h"
#include "nd/process/RealCom.h"

namespace nd::rt {

namespace {

int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A text node owns a string from NdSysAllocString, which is freed with the node.
void FreeNode(NdItemNode* n) {
    if (n->desc && n->desc->kind == kStr) NdSysFreeString(n->value.text);
    delete n;
}

// The enabled flag is read with acquire because another thread may change it.
bool Enabled(const NdVarDesc* d) { return __atomic_load_n(&d->enabled, __ATOMIC_ACQUIRE) != 0; }

// The driver's callbacks; the host context is the port.
int32_t OnTrace(void* port, const uint8_t* bytes, int32_t count, const char16_t* tag, int32_t) {
    return port ? static_cast<CPort*>(port)->DriverTrace(bytes, count, tag) : 1;
}
int32_t OnMessage(void* port, const char16_t* text, const char16_t* tag, int32_t level) {
    return port ? static_cast<CPort*>(port)->DriverMessage(text, tag, level) : 1;
}
// Open passes this to the driver through getHelper. Each callback returns 1 when it has no port.
const NdHostHelper kHelper = {OnTrace, OnMessage};

}  // namespace

// ---- CRequestList ----

void CRequestList::Append(NdItemNode* n) {
    // The list is intrusive: the node's own links are overwritten, so a node may sit in only one
    // list at a time.
    n->next = nullptr;
    n->prev = last_;
    if (last_) last_->next = n;
    else first_ = n;
    last_ = n;
    ++count_;
}

// Splices o in constant time and leaves it empty; the nodes now belong to this list.
void CRequestList::AppendAll(CRequestList& o) {
    if (!o.first_) return;
    if (last_) {
        last_->next = o.first_;
        o.first_->prev = last_;
    } else {
        first_ = o.first_;
    }
    last_ = o.last_;
    count_ += o.count_;
    o.first_ = o.last_ = nullptr;
    o.count_ = 0;
}

// Frees the node and returns its successor so loops can go on; the caller must not touch n
// afterwards.
NdItemNode* CRequestList::Remove(NdItemNode* n) {
    NdItemNode* next = n->next;
    if (n->prev) n->prev->next = n->next;
    else first_ = n->next;
    if (n->next) n->next->prev = n->prev;
    else last_ = n->prev;
    --count_;
    FreeNode(n);
    return next;
}

void CRequestList::Clear() {
    while (first_) Remove(first_);
}

// ---- ResultRing ----

bool ResultRing::Post(const NdVarDesc* d, uint64_t value, bool text) {
    // Post first moves read_ past slots the drainer has already emptied, so read_ marks the oldest
    // full entry.
    uint32_t r = read_.load(std::memory_order_relaxed);
    const uint32_t w = write_.load(std::memory_order_relaxed);
    while (r != w && !e_[r].full.load(std::memory_order_acquire)) r = (r + 1) % kSize;
    read_.store(r, std::memory_order_release);
    Entry& e = e_[w];
    // If the slot at write_ is still full, the ring has wrapped onto undrained data. The drop is
    // counted, and a false return leaves any text to the caller to free.
    if (e.full.load(std::memory_order_acquire)) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    e.desc = d;
    e.value = value;
    e.text = text;
    // The full flag is published after the payload, so a drainer that sees it also sees the entry.
    e.full.store(1, std::memory_order_release);
    write_.store((w + 1) % kSize, std::memory_order_release);
    return true;
}

// Visits all kSize slots starting at read_ and hands each full entry to take. Text is freed right
// after take returns, so take must not keep the pointer.
template <class F>
void ResultRing::Drain(F&& take) {
    // Every entry once, from the oldest: a ring filled to the brim has read == write.
    const uint32_t start = read_.load(std::memory_order_acquire);
    for (uint32_t k = 0; k < kSize; ++k) {
        Entry& e = e_[(start + k) % kSize];
        if (!e.full.load(std::memory_order_acquire)) continue;
        take(e);
        if (e.text) NdSysFreeString(reinterpret_cast<char16_t*>(uintptr_t(e.value)));
        e.full.store(0, std::memory_order_release);
    }
}

// Discards every undrained entry for d and frees its text.
void ResultRing::Drop(const NdVarDesc* d) {
    for (Entry& e : e_) {
        if (!e.full.load(std::memory_order_acquire) || e.desc != d) continue;
        if (e.text) NdSysFreeString(reinterpret_cast<char16_t*>(uintptr_t(e.value)));
        e.full.store(0, std::memory_order_release);
    }
}

// ---- CComThread ----

CComThread::~CComThread() {
    // With a limit of 0 the thread is joined only if it has already ended; otherwise it is
    // detached. The no-op drains then free any text left in the rings.
    if (thread_.joinable()) Stop(0);
    values_.Drain([](ResultRing::Entry&) {});
    done_.Drain([](ResultRing::Entry&) {});
}

void CComThread::Start() {
    if (thread_.joinable()) return;
    // The tick clock starts here, so the first OnTick comes about 50 ms after Start.
    lastTick_ = SteadyMs();
    thread_ = std::thread([this] { Loop(); });
}

void CComThread::Loop() {
    while (!stop_.load(std::memory_order_acquire)) ScanStep();
    // ended_ is set under m_ so that Stop's wait cannot miss the notification.
    std::lock_guard<std::mutex> g(m_);
    ended_.store(true, std::memory_order_release);
    cv_.notify_all();
}

void CComThread::Sleep5() {
    std::unique_lock<std::mutex> g(m_);
    // Waits up to 5 ms but wakes at once when stop is requested.
    cv_.wait_for(g, std::chrono::milliseconds(5), [this] { return stop_.load(std::memory_order_acquire); });
}

// Returns true when there is no thread, or when it ended within limitMs and was joined; returns
// false when it had to be detached.
bool CComThread::Stop(int64_t limitMs) {
    if (!thread_.joinable()) return true;
    {
        std::lock_guard<std::mutex> g(m_);
        stop_.store(true, std::memory_order_release);
        cv_.notify_all();
    }
    std::unique_lock<std::mutex> g(m_);
    const bool ended = cv_.wait_for(g, std::chrono::milliseconds(limitMs), [this] { return ended_.load(); });
    g.unlock();
    if (!ended) {
        // Stuck inside the driver: the thread is left to itself, and with it the port.
        thread_.detach();
        return false;
    }
    thread_.join();
    return true;
}

// Text is copied into a new string that the ring entry owns, and freed here if the ring refuses
// it. A null text posts nothing.
void CComThread::PostReadValue(const NdItemNode& n) {
    const bool text = n.desc->kind == kStr;
    uint64_t v = n.value.bits;
    if (text) {
        if (!n.value.text) return;
        v = uint64_t(uintptr_t(NdSysAllocString(n.value.text)));
    }
    if (!values_.Post(n.desc, v, text) && text) NdSysFreeString(reinterpret_cast<char16_t*>(uintptr_t(v)));
}

void CComThread::PostWriteDone(const NdItemNode& n) { done_.Post(n.desc, 0, false); }

void CComThread::PostStatus(const NdVarDesc* d, int32_t value) {
    if (d) values_.Post(d, uint64_t(uint32_t(value)), false);
}

void CComThread::DrainResults(CRealDB& db) {
    db.FixAlarmTime(1);
    values_.Drain([this, &db](ResultRing::Entry& e) {
        // A write still on its way makes any value read before it stale.
        if (NdQueuedWritesGet(e.desc) > 0) return;
        db.StoreDeviceValue(e.desc->varNumber, e.desc->dataType, e.desc->area, e.value);
        ++taken_;
    });
    db.FixAlarmTime(0);
    // Write completions are stored after the read values of the same drain.
    done_.Drain([&db](ResultRing::Entry& e) { db.StoreWriteDone(e.desc->varNumber); });
}

// One pass: take newly flushed items, run the tick, then call the driver repeatedly until both
// lists empty, or until stopping allows a return.
void CComThread::ScanStep() {
    CPort& p = port_;
    auto takePending = [&p] {
        {
            std::lock_guard<std::mutex> g(p.writeMutex);
            // The write lock is released before the read lock is taken, so the two are never held
            // together.
            p.threadWrites.AppendAll(p.pendingWrites);
        }
        std::lock_guard<std::mutex> g(p.readMutex);
        p.threadReads.AppendAll(p.pendingReads);
    };
    takePending();
    const int64_t now = SteadyMs();
    // The real elapsed time is passed on, so scan periods count actual time even when passes run
    // late.
    if (now - lastTick_ >= 50) {
        p.OnTick(now - lastTick_);
        lastTick_ = now;
    }
    if (p.threadReads.Empty() && p.threadWrites.Empty()) {
        Sleep5();
        return;
    }
    bool busy = false;
    for (;;) {
        const bool stopping = stop_.load(std::memory_order_acquire);
        // Once stop is requested, the pass returns only when the driver is not mid-item and no
        // writes remain; pending reads alone do not hold it.
        if (stopping && !busy && p.threadWrites.Empty()) return;
        // The driver receives the head of each list and sets each node's status.
        const int32_t r = p.funcs.process(p.handle, p.threadReads.First(), p.threadWrites.First());
        if (r == ND_INPROCESS) {
            busy = true;
            Sleep5();
            continue;
        }
        // A result of 0 means nothing finished yet, so the driver is called again after a short
        // wait.
        if (r == 0) {
            Sleep5();
            continue;
        }
        busy = false;
        if (r & (ND_READOK | ND_READFAIL)) {
            for (NdItemNode* n = p.threadReads.First(); n;) {
                CDeviceRecord* dev = p.DeviceById(n->desc->devId);
                switch (n->status) {
                    case ND_READOK:
                        // An answered probe brings the device back: failures reset and the status
                        // variable is set to 0.
                        if (dev && dev->probePending.load()) {
                            p.LogMessage(CrtFormat(u"%s:Device commu resume.", dev->name.c_str()), 4);
                            dev->probePending.store(0);
                            dev->ResetFailed(0);
                            PostStatus(dev->statusVar, 0);
                        }
                        // A value is posted only while the device is up and no write to the same
                        // variable is queued.
                        if (dev && !dev->Down() && NdQueuedWritesGet(n->desc) == 0) PostReadValue(*n);
                        n = p.threadReads.Remove(n);
                        break;
                    case ND_READFAIL:
                        // A failure on an up device sets its status variable to 1 and drops that
                        // device's writes not yet begun, lowering their queued counts.
                        if (dev && !dev->Down()) {
                            p.LogMessage(CrtFormat(u"%s:read fail,commu error.", dev->name.c_str()), 4);
                            dev->ResetFailed(1);
                            PostStatus(dev->statusVar, 1);
                            for (NdItemNode* w = p.threadWrites.First(); w;) {
                                if (w->desc->devId == dev->devId && w->status == 0) {
                                    NdQueuedWritesAdd(const_cast<NdVarDesc*>(w->desc), -1);
                                    w = p.threadWrites.Remove(w);
                                } else {
                                    w = w->next;
                                }
                            }
                        } else if (dev) {
                            dev->probePending.store(0);  // the probe went unanswered; the next one comes
                        }
                        n = p.threadReads.Remove(n);
                        break;
                    case 0:
                        // An unstarted read stays for the driver unless its device is unknown, or
                        // down with no probe pending.
                        if (!dev || (dev->Down() && !dev->probePending.load())) n = p.threadReads.Remove(n);
                        else n = n->next;
                        break;
                    // Any other status means the driver is still on the item.
                    default:
                        busy = true;
                        n = n->next;
                        break;
                }
            }
        }
        if (r & (ND_WRITEOK | ND_WRITEFAIL)) {
            for (NdItemNode* n = p.threadWrites.First(); n;) {
                CDeviceRecord* dev = p.DeviceById(n->desc->devId);
                auto* d = const_cast<NdVarDesc*>(n->desc);
                switch (n->status) {
                    case ND_WRITEOK:
                        // The completion is posted only while the device is up, but the queued
                        // count always drops.
                        if (dev && !dev->Down()) PostWriteDone(*n);
                        NdQueuedWritesAdd(d, -1);
                        n = p.threadWrites.Remove(n);
                        break;
                    case ND_WRITEFAIL:
                        if (dev && !dev->Down()) {
                            p.LogMessage(CrtFormat(u"%s:write fail,commu error.", dev->name.c_str()), 4);
                            dev->ResetFailed(1);
                            PostStatus(dev->statusVar, 1);
                            // Reads not yet started for the failed device are dropped.
                            for (NdItemNode* x = p.threadReads.First(); x;) {
                                if (x->desc->devId == dev->devId && x->status == 0) x = p.threadReads.Remove(x);
                                else x = x->next;
                            }
                        }
                        NdQueuedWritesAdd(d, -1);
                        n = p.threadWrites.Remove(n);
                        break;
                    case 0:
                        if (!dev || dev->Down()) {
                            NdQueuedWritesAdd(d, -1);
                            n = p.threadWrites.Remove(n);
                        } else {
                            n = n->next;
                        }
                        break;
                    default:
                        busy = true;
                        n = n->next;
                        break;
                }
            }
        }
        // Items flushed meanwhile are taken before deciding whether the pass is done.
        takePending();
        if (p.threadReads.Empty() && p.threadWrites.Empty()) return;
        // This warns on every pass while 1000 or more writes are waiting.
        if (p.threadWrites.Count() >= 1000)
            p.LogMessage(CrtFormat(u"warning:%s write stream overflow [%d]", p.name.c_str(), int(p.threadWrites.Count())), 4);
        if (!stopping) continue;
        // Ports that share a deadline stop together: the first to get here sets it to 60 s ahead,
        // and a losing compare_exchange loads the winner's time into at.
        StopDeadline& dl = p.deadline ? *p.deadline : p.ownDeadline_;
        int64_t at = dl.at.load();
        if (at == 0) {
            const int64_t mine = SteadyMs() + 60000;
            if (!dl.at.compare_exchange_strong(at, mine)) {
            } else {
                at = mine;
            }
        }
        if (SteadyMs() < at) continue;
        busy = false;
        // Once the deadline passes, every write is dropped with its count, and every read is
        // cleared. With busy false and no writes, the next check returns.
        for (NdItemNode* w = p.threadWrites.First(); w; w = p.threadWrites.Remove(w))
            NdQueuedWritesAdd(const_cast<NdVarDesc*>(w->desc), -1);
        p.threadReads.Clear();
    }
}

// ---- CPort ----

CPort::CPort() : deadline(&ownDeadline_) {}

CPort::~CPort() {
    // An abandoned port's driver still has a running thread inside it, so it is not closed.
    if (!abandoned) Close();
}

// Unknown ids give nullptr.
CDeviceRecord* CPort::DeviceById(uint16_t devId) {
    for (CDeviceRecord* d : devices)
        if (d->devId == devId) return d;
    return nullptr;
}

// code is 0 on success, 7 when the port fails and 9 when a device fails; the remaining devices are
// not tried. A port without devices succeeds without opening anything or creating a thread.
bool CPort::Open(int& code) {
    code = 0;
    if (devices.empty()) return true;
    bool ok = true;
    // A driver with nothing to open has its port open from the start.
    open = funcs.openPort ? funcs.openPort(handle, GetParams()) : 1;
    if (!open) {
        code = 7;
        ok = false;
    }
    if (ok && funcs.openDevice) {
        for (CDeviceRecord* d : devices) {
            d->open = funcs.openDevice(d->handle);
            if (!d->open) {
                code = 9;
                ok = false;
                break;
            }
        }
    }
    // The thread exists only when the port and every device opened, but logging and the helper are
    // set up either way.
    if (ok) thread = std::make_unique<CComThread>(*this);
    {
        std::lock_guard<std::mutex> g(logMutex_);
        if (infoLogPort) log_.Open("", traceLevel, infoLogPort);
        else log_.Open("", traceLevel);
    }
    if (funcs.getHelper) funcs.getHelper(&kHelper);
    opened = ok;
    return ok;
}

void CPort::Start() {
    // A port whose opening failed and was continued past has no thread to run.
    if (thread && opened) thread->Start();
}

// Stops the thread, zeroes every variable's queued-write count, closes the open devices and then
// the port, and frees all six lists. When the thread will not stop, the port is marked abandoned
// and left as it is.
void CPort::Close() {
    if (abandoned) return;
    if (thread) {
        if (!thread->Stop(stopLimitMs)) {
            abandoned = true;
            if (appLog)
                appLog(CrtFormat(u"端口\"%s\"的通讯线程未能在%d毫秒内结束，驱动不再关闭", name.c_str(), int(stopLimitMs)), 5);
            return;  // the thread still runs in it: the manager keeps it
        }
        thread.reset();
    }
    for (CDeviceRecord* d : devices)
        for (NdVarDesc* v = d->first; v; v = v->next) NdQueuedWritesAdd(v, -NdQueuedWritesGet(v));
    if (open) {
        if (funcs.closeDevice)
            for (CDeviceRecord* d : devices)
                if (d->open) funcs.closeDevice(d->handle), d->open = 0;
        if (funcs.closePort) funcs.closePort(handle);
        open = 0;
    }
    // The lists are cleared only once no thread is using them.
    for (CRequestList* l : {&stagedWrites, &stagedReads, &pendingWrites, &pendingReads, &threadWrites, &threadReads})
        l->Clear();
}

// logMutex_ serializes use of log_ between the main and comm threads. The result is always 1.
int32_t CPort::SendLog(UStringView text, UStringView source, int level) {
    std::lock_guard<std::mutex> g(logMutex_);
    log_.Send(text, source, level);
    return 1;
}

int32_t CPort::LogMessage(const UString& text, int level) { return SendLog(text, u"Nordalune", level); }

int32_t CPort::DriverTrace(const uint8_t* bytes, int32_t count, const char16_t* tag) {
    // The bytes are the most detailed level there is; below the trace level nothing is built.
    if (traceLevel > infolog::infoFullDebug || !bytes || count <= 0) return 1;
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    // Past what one datagram's text holds nothing would arrive anyway.
    const size_t shown = std::min(size_t(count), infolog::kMaxTextChars / 3);
    UString text = name + u":";
    text.reserve(text.size() + shown * 3);
    for (size_t i = 0; i < shown; ++i) {
        text += u' ';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
    }
    return SendLog(text, tag ? tag : u"", infolog::infoFullDebug);
}

int32_t CPort::DriverMessage(const char16_t* text, const char16_t* tag, int32_t level) {
    return SendLog(name + u": " + (text ? text : u""), tag ? tag : u"", level);
}

// The drop counter is cumulative, so the warning gives the increase since the last drain: a total
// of 120 after 100 reports 20.
void CPort::DrainResults(CRealDB& db) {
    if (!thread) return;
    thread->DrainResults(db);
    const uint64_t drops = thread->DroppedValues();
    if (drops != lastDrops_) {
        if (appLog)
            appLog(CrtFormat(u"warning:%s result ring full, %d values dropped", name.c_str(), int(drops - lastDrops_)), 4);
        lastDrops_ = drops;
    }
}

void CPort::DropQueued(const NdVarDesc* d) {
    if (thread) thread->DropQueued(d);
}

// The value is converted to device form when the node is made, and text is copied. grouped is 1
// for staged items and 0 for direct and cyclic ones.
NdItemNode* CPort::NewNode(const NdVarDesc* d, uint8_t grouped, const IoValue* v) {
    auto* n = new NdItemNode{};
    n->desc = d;
    n->grouped = grouped;
    if (v) {
        if (d->kind == kStr) n->value.text = NdSysAllocString(v->text.c_str());
        else n->value.bits = ValueToDevice(d->dataType, *v);
    }
    return n;
}

NdItemNode* CPort::AddReadItem(const NdVarDesc* d) {
    NdItemNode* n = NewNode(d, 1, nullptr);
    stagedReads.Append(n);
    return n;
}

// The write is counted as queued at once, and DropQueued discards read values already in the ring
// for d, since they predate the write.
int CPort::AddWriteItem(const NdVarDesc* d, const IoValue& v) {
    NdItemNode* n = NewNode(d, 1, &v);
    NdQueuedWritesAdd(const_cast<NdVarDesc*>(d), 1);
    stagedWrites.Append(n);
    DropQueued(d);
    return 1;
}

// Ignored while the port is closed. The item goes straight to pending under writeMutex without
// being staged.
void CPort::PostDirectWrite(const NdVarDesc* d, const IoValue& v) {
    if (!open) return;
    NdItemNode* n = NewNode(d, 0, &v);
    NdQueuedWritesAdd(const_cast<NdVarDesc*>(d), 1);
    std::lock_guard<std::mutex> g(writeMutex);
    pendingWrites.Append(n);
    DropQueued(d);
}

// The staged lists are used without a lock, so staging and flushing belong to one thread. The comm
// thread takes the moved items on its next pass.
int CPort::FlushWrites() {
    std::lock_guard<std::mutex> g(writeMutex);
    pendingWrites.AppendAll(stagedWrites);
    return 1;
}

int CPort::FlushReads() {
    std::lock_guard<std::mutex> g(readMutex);
    pendingReads.AppendAll(stagedReads);
    return 1;
}

// Sent through every device with this name that is up; nothing happens without smsSend.
void CPort::SmsSend(UStringView device, const char16_t* target, const char16_t* text) {
    for (CDeviceRecord* d : devices)
        if (d->name == device && funcs.smsSend && !d->Down()) funcs.smsSend(d->handle, target, text);
}

void CPort::SmsRecv(UStringView device, void* r1, void* r2, void* r3) {
    for (CDeviceRecord* d : devices)
        if (d->name == device && funcs.smsRecv && !d->Down()) funcs.smsRecv(d->handle, r1, r2, r3);
}

// OnTick runs on the comm thread, so it appends straight to the thread lists. For a down device
// that is retrying, a probe read of its first enabled variable that is not access 2 goes out every
// retryIntervalMs, and retrying ends once retryWindowMs is used. An interval of 5000 with a window
// of 60000 gives about 12 probes.
void CPort::OnTick(int64_t elapsed) {
    for (CDeviceRecord* dev : devices) {
        if (dev->Down()) {
            if (!autoRetry || !dev->retrying.load()) continue;
            const int64_t el = dev->retryElapsed.fetch_add(elapsed) + elapsed;
            const int64_t total = dev->retryTotal.fetch_add(elapsed) + elapsed;
            if (total >= retryWindowMs) dev->retrying.store(0);
            if (el >= retryIntervalMs && dev->retrying.load()) {
                dev->retryElapsed.store(0);
                dev->probePending.store(1);
                for (NdVarDesc* d = dev->first; d; d = d->next) {
                    if (Enabled(d) && d->access != 2) {
                        threadReads.Append(NewNode(d, 0, nullptr));
                        break;
                    }
                }
            }
            continue;
        }
        for (NdVarDesc* d = dev->first; d; d = d->next) {
            if (!Enabled(d) || d->scanPeriod == 0) continue;
            // When both db_ and useFlagsOf are set, variables without a cyclic use flag are
            // skipped.
            if (db_ && useFlagsOf && !(useFlagsOf(d) & kUseCyclicMask)) continue;
            d->scanElapsed += uint32_t(elapsed);
            if (d->scanElapsed < d->scanPeriod) continue;
            // The counter resets to 0 rather than keeping the remainder: with 60 ms ticks and a
            // period of 1000, each scan comes after 1020 ms.
            d->scanElapsed = 0;
            // Access 2 variables are written cyclically instead of read, using the value from
            // cyclicValueOf, which is already in device form.
            if (d->access == 2) {
                if (d->kind == kStr || !cyclicValueOf) continue;
                auto* n = new NdItemNode{};
                n->desc = d;
                n->value.bits = cyclicValueOf(d);
                NdQueuedWritesAdd(d, 1);
                threadWrites.Append(n);
            } else {
                threadReads.Append(NewNode(d, 0, nullptr));
            }
        }
    }
}

}  // namespace nd::rt
