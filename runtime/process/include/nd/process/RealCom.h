// The communication manager, its ports and their threads. Each port's thread alone calls
// its driver; values come back to the UI thread through two single-producer
// single-consumer rings, requests go out through two mutex-guarded lists.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nd/dynlib.h"
#include "nd/ndriver.h"
#include "nd/process/RealDB.h"
#include "nd/runtime/InfoLogClient.h"
#include "nd/ustring.h"

namespace nd::xml {
class Document;
}

namespace nd::rt {

class CPort;

struct CDeviceRecord {
    // Written by the UI thread (control variables) and the port thread.
    std::atomic<int32_t> failed{0};
    std::atomic<int32_t> disabled{0};
    std::atomic<int32_t> probePending{0};
    std::atomic<int32_t> retrying{1};
    std::atomic<int64_t> retryElapsed{0};
    std::atomic<int64_t> retryTotal{0};
    const NdVarDesc* statusVar = nullptr;  // device-control address 2
    const NdVarDesc* enableVar = nullptr;  // device-control address 1
    UString name;
    int devId = 0;
    int portKind = 0;
    std::vector<UString> params;
    CPort* port = nullptr;
    NdDeviceHandle handle = nullptr;
    NdVarDesc* first = nullptr;
    NdVarDesc* last = nullptr;
    int descCount = 0;
    int32_t open = 0;

    void ResetFailed(int32_t f) {
        failed.store(f, std::memory_order_release);
        retryElapsed.store(0, std::memory_order_relaxed);
        retryTotal.store(0, std::memory_order_relaxed);
        retrying.store(1, std::memory_order_release);
    }
    bool Down() const { return failed.load(std::memory_order_acquire) || disabled.load(std::memory_order_acquire); }
};

// A chain of request nodes; removing a node frees it (and a string value it owns).
class CRequestList {
public:
    CRequestList() = default;
    CRequestList(const CRequestList&) = delete;
    CRequestList& operator=(const CRequestList&) = delete;
    ~CRequestList() { Clear(); }
    NdItemNode* First() const { return first_; }
    size_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }
    void Append(NdItemNode* n);
    void AppendAll(CRequestList& other);  // other is left empty
    NdItemNode* Remove(NdItemNode* n);    // the next node
    void Clear();

private:
    NdItemNode* first_ = nullptr;
    NdItemNode* last_ = nullptr;
    size_t count_ = 0;
};

// The hand-over of values and completions: one producer (the port thread), one consumer
// (the UI thread). An entry's full flag is written last by the producer and cleared by
// the consumer; only the producer moves the indices.
class ResultRing {
public:
    static constexpr uint32_t kSize = 2048;
    struct Entry {
        std::atomic<uint16_t> full{0};
        const NdVarDesc* desc = nullptr;
        uint64_t value = 0;  // a system string for a text
        bool text = false;
    };
    bool Post(const NdVarDesc* d, uint64_t value, bool text);  // producer; false when full
    // Consumer: every full entry in ring order, then cleared. `take` may keep nothing.
    template <class F>
    void Drain(F&& take);
    // Consumer: entries of this descriptor dropped (their strings freed).
    void Drop(const NdVarDesc* d);
    uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    Entry e_[kSize];
    std::atomic<uint32_t> read_{0}, write_{0};
    std::atomic<uint64_t> dropped_{0};
};

struct StopDeadline {
    std::atomic<int64_t> at{0};  // steady ms; 0 until the first stopping port waits
};

class CComThread {
public:
    explicit CComThread(CPort& port) : port_(port) {}
    ~CComThread();
    void Start();
    // Stops the thread; false when it did not end within the limit (then left running).
    bool Stop(int64_t limitMs);
    bool Running() const { return thread_.joinable(); }
    void ScanStep();
    void PostReadValue(const NdItemNode& n);
    void PostWriteDone(const NdItemNode& n);
    void PostStatus(const NdVarDesc* d, int32_t value);
    void DrainResults(CRealDB& db);
    void DropQueued(const NdVarDesc* d) { values_.Drop(d); }
    uint64_t DroppedValues() const { return values_.Dropped() + done_.Dropped(); }
    // Values handed to the database so far (UI thread).
    uint64_t ValuesTaken() const { return taken_; }
    bool Stopping() const { return stop_.load(std::memory_order_acquire); }

private:
    void Loop();
    void Sleep5();
    CPort& port_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::mutex m_;
    std::condition_variable cv_;
    int64_t lastTick_ = 0;
    uint64_t taken_ = 0;
    ResultRing values_;
    ResultRing done_;
};

class CPort {
public:
    CPort();
    virtual ~CPort();
    CPort(const CPort&) = delete;
    CPort& operator=(const CPort&) = delete;

    virtual bool Open(int& code);
    virtual void Close();
    virtual void Start();
    virtual void DrainResults(CRealDB& db);
    virtual void DropQueued(const NdVarDesc* d);
    NdItemNode* AddReadItem(const NdVarDesc* d);
    int AddWriteItem(const NdVarDesc* d, const IoValue& v);
    void PostDirectWrite(const NdVarDesc* d, const IoValue& v);
    int FlushWrites();
    int FlushReads();
    virtual void SetRealDB(const CRealDB* db) { db_ = db; }
    virtual const void* GetParams() const { return nullptr; }
    void SmsSend(UStringView device, const char16_t* target, const char16_t* text);
    void SmsRecv(UStringView device, void* r1, void* r2, void* r3);
    // The port's own messages, and its driver's traces and messages, go to the information
    // logger through the port's client (minimum level: the trace level). Any thread.
    int32_t LogMessage(const UString& text, int level);
    int32_t DriverTrace(const uint8_t* bytes, int32_t count, const char16_t* tag);
    int32_t DriverMessage(const char16_t* text, const char16_t* tag, int32_t level);

    // Port thread.
    void OnTick(int64_t elapsedMs);
    CDeviceRecord* DeviceById(uint16_t devId);

    UString name;
    UString driverFile;  // with ".dll"
    UString kindText;
    int kindCode = 0;
    int index = 0;
    std::vector<UString> params;
    std::vector<CDeviceRecord*> devices;
    NdPortHandle handle = nullptr;
    DynLib lib;
    NdDriverFuncs funcs{};
    int32_t open = 0;
    bool autoRetry = false;
    int64_t retryIntervalMs = 0, retryWindowMs = 0;
    int traceLevel = 3;
    uint16_t infoLogPort = 0;  // 0: the logger's configured port
    int64_t stopLimitMs = 65000;  // the 60 s for queued writes, and a little more
    StopDeadline* deadline = nullptr;
    std::function<void(const UString&, int)> appLog;  // the application's information log
    // Mirror of each descriptor's use flags and cyclic write value, for the port thread.
    std::function<uint16_t(const NdVarDesc*)> useFlagsOf;
    std::function<uint64_t(const NdVarDesc*)> cyclicValueOf;
    bool abandoned = false;  // its thread did not stop: nothing of it may be freed

    // Request lists.
    CRequestList stagedWrites, stagedReads, pendingWrites, pendingReads, threadWrites, threadReads;
    std::mutex writeMutex, readMutex;
    std::unique_ptr<CComThread> thread;
    bool opened = false;  // Open went through (or was continued past); a thread may start

protected:
    const CRealDB* db_ = nullptr;
    StopDeadline ownDeadline_;

private:
    NdItemNode* NewNode(const NdVarDesc* d, uint8_t grouped, const IoValue* v);
    int32_t SendLog(UStringView text, UStringView source, int level);
    uint64_t lastDrops_ = 0;
    std::mutex logMutex_;
    CInfoLogClient log_;
    friend class CComThread;
};

class CSerialPort final : public CPort {
public:
    NdSerialPortParams portParams{};
    const void* GetParams() const override { return &portParams; }
};
class CNetPort final : public CPort {
public:
    NdNetPortParams portParams{};
    const void* GetParams() const override { return &portParams; }
};
class COpcPort final : public CPort {
public:
    UString serverProgId, hostAddr;
    NdOpcPortParams portParams{};
    const void* GetParams() const override { return &portParams; }
};

class CRealCom final : public IComLink {
public:
    CRealCom();
    ~CRealCom() override;

    void SetRealDB(CRealDB* db) { db_ = db; }
    void SetMessages(IRtMessages* ui) { ui_ = ui; }
    void SetLog(std::function<void(const UString&, int)> log) { log_ = std::move(log); }
    void SetDriversDir(std::string dir) { driversDir_ = std::move(dir); }
    void SetProjectDir(std::string dir) { dir_ = std::move(dir); }
    void SetTraceLevel(int level) { traceLevel_ = level; }
    void SetInfoLogPort(uint16_t port) { infoLogPort_ = port; }
    void SetStopLimit(int64_t ms) { stopLimitMs_ = ms; }

    bool LoadDevices();
    int LoadResult() const { return loadResult_; }
    // The ports and devices of a PrjDevice.xml image, without loading any driver.
    bool ParseDeviceFile(const void* data, size_t size);
    void StartAll();
    void OnTimer();
    void CloseAll();
    void UnloadAll();

    // IComLink.
    void SetDescCapacity(int count) override;
    int AddVarDesc(int kind, int number, const char16_t* addressText, const uint8_t* record) override;
    void WriteVar(int number) override;
    int DescAccess(int desc) const override;
    void SetDescEnabled(int desc, bool on) override;
    void UseFlagsChanged(int desc, uint16_t flags) override;
    void ValueStored(int number) override;

    CDeviceRecord* FindDevice(UStringView name);
    CPort* FindDevicePort(const char16_t* name);
    // A short message through the named device's driver; an unknown device sends nothing.
    void SmsSend(UStringView device, UStringView target, UStringView text);
    void BeginPacket() { ++packetDepth_; }
    void EndPacket();
    void SampleVar(int number);
    void SampleEnd();

    const std::vector<std::unique_ptr<CPort>>& Ports() const { return ports_; }
    const std::vector<std::unique_ptr<CDeviceRecord>>& Devices() const { return devices_; }
    NdVarDesc* Desc(int i) { return i >= 0 && i < descCount_ ? &descs_[size_t(i)] : nullptr; }
    int DescCount() const { return descCount_; }

private:
    void Log(const UString& text, int level) const {
        if (log_) log_(text, level);
    }
    bool Fail(int code) {
        loadResult_ = code;
        return false;
    }
    int DescIndex(const NdVarDesc* d) const { return int(d - descs_.get()); }
    CDeviceRecord* DeviceOf(const NdVarDesc& d);
    bool ParsePorts();
    bool ParsePorts(const xml::Document& doc);
    bool AddToDrivers();

    CRealDB* db_ = nullptr;
    IRtMessages* ui_ = nullptr;
    std::function<void(const UString&, int)> log_;
    std::string driversDir_;
    std::string dir_;
    int traceLevel_ = 3;
    uint16_t infoLogPort_ = 0;
    int64_t stopLimitMs_ = 65000;
    std::vector<std::unique_ptr<CPort>> ports_;
    std::vector<std::unique_ptr<CDeviceRecord>> devices_;
    std::unique_ptr<NdVarDesc[]> descs_;
    std::vector<std::unique_ptr<char16_t[]>> texts_;
    struct Mirror {
        std::atomic<uint16_t> useFlags{0};
        std::atomic<uint64_t> value{0};
    };
    std::unique_ptr<Mirror[]> mirror_;
    int descCapacity_ = 0;
    int descCount_ = 0;
    int packetDepth_ = 0;
    std::vector<uint16_t> packet_;
    std::vector<uint16_t> sample_;
    int loadResult_ = 0;
    StopDeadline deadline_;
};

}  // namespace nd::rt
