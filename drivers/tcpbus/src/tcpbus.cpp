#include "nd/drv/tcpbus.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

#include "nd/codepage.h"
#include "nd/drv/modbus.h"
#include "nd/tcp_client.h"
#include "nd/ustring.h"

namespace nd::drv::tcp {

namespace {

using Clock = std::chrono::steady_clock;
using modbus::kTcpFraming;

// How long one NdProcess call waits on the socket for a connect or an answer to come.
constexpr int kAnswerWaitMs = 5;

// The states of the transaction record.
enum State { kSending = 1, kWaiting = 2, kResend = 3, kAnswered = 4, kRefused = 5 };
enum class Link { Down, Connecting, Up };
enum class Connect { Up, Pending, Failed };

struct Transaction {
    Batch batch;
    int state = 0;
    int retries = 0;
    Clock::time_point deadline;
    uint8_t tx[kTxBufferSize];
    size_t txLen = 0;
    size_t txSent = 0;
    Request req;
};

// The port's own socket as its transport.
class SocketTransport final : public Transport {
public:
    TcpClient::Progress Start(const std::string& host, uint16_t port, int& error) override {
        return s_.Start(host, port, error);
    }
    TcpClient::Progress Poll(int waitMs, int& error) override { return s_.Poll(waitMs, error); }
    long Send(const uint8_t* data, size_t n, int& error) override { return s_.Send(data, n, error); }
    long Receive(uint8_t* data, size_t cap, int& error) override { return s_.Receive(data, cap, error); }
    bool WaitReadable(int waitMs) override { return s_.WaitReadable(waitMs); }
    void Close() override { s_.Close(); }

private:
    TcpClient s_;
};

// The records behind TcpBus's handles; they never reach the serial frame.
struct TcpPort {
    char16_t name[kNameChars + 1] = {};
    PortSettings settings;
    NdNetPortParams net{};
    bool configured = false;  // NdOpenPort gave an address
    SocketTransport ownSocket;
    Transport* socket = &ownSocket;
    Link link = Link::Down;
    Clock::time_point connectDeadline;
    int error = 0;  // the last socket error, 0 for none
    uint16_t transactionId = 0;
    RxState rx;
    Transaction record;  // the one record: active or free
    bool active = false;
    bool sending = false;
};

struct TcpDevice {
    TcpPort* port = nullptr;
    char16_t name[kNameChars + 1] = {};
    uint8_t unit = 0;
};

TcpPort& Of(NdPortHandle h) { return *FromHandle<TcpPort>(h); }

void Disconnect(TcpPort& p) {
    p.socket->Close();
    p.link = Link::Down;
    p.sending = false;
    p.rx.len = 0;
}

void Connected(TcpPort& p) {
    p.link = Link::Up;
    p.error = 0;
    p.rx.len = 0;
    p.sending = false;
    p.transactionId = 0;  // the first request on a connection carries 1
}

// Starts a connect or carries a started one on, waiting at most waitMs in this call; a
// connect that has not finished within TimeOut of its start fails.
Connect StepConnect(TcpPort& p, int waitMs) {
    if (p.link == Link::Up) return Connect::Up;
    int err = 0;
    if (p.link == Link::Down) {
        if (!p.configured) {
            p.error = ENOTCONN;
            return Connect::Failed;
        }
        size_t n = 0;
        while (n < 15 && p.net.ipAddr[n]) ++n;
        const std::string host = UToAnsi(UStringView(p.net.ipAddr, n));
        p.error = 0;  // the error that ended the last connection is dealt with
        p.connectDeadline = Clock::now() + std::chrono::milliseconds(p.net.timeOut);
        switch (p.socket->Start(host, p.net.hostPort, err)) {
            case TcpClient::Progress::Connected:
                Connected(p);
                return Connect::Up;
            case TcpClient::Progress::Failed:
                p.error = err;
                return Connect::Failed;
            case TcpClient::Progress::Pending:
                p.link = Link::Connecting;
                break;
        }
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(p.connectDeadline - Clock::now()).count();
    switch (p.socket->Poll(int(std::clamp<int64_t>(left, 0, waitMs)), err)) {
        case TcpClient::Progress::Connected:
            Connected(p);
            return Connect::Up;
        case TcpClient::Progress::Failed:
            p.link = Link::Down;
            p.error = err;
            return Connect::Failed;
        case TcpClient::Progress::Pending:
            break;
    }
    if (Clock::now() < p.connectDeadline) return Connect::Pending;
    Disconnect(p);
    p.error = ETIMEDOUT;
    return Connect::Failed;
}

// Builds the record's request with the next transaction id; false when it cannot be built.
bool BuildRequest(TcpPort& p) {
    Transaction& t = p.record;
    const TcpDevice* dev = FromHandle<const TcpDevice>(t.batch.nodes[0]->desc->device);
    ++p.transactionId;  // 16 bits: 65535 is followed by 0
    t.txLen = modbus::BuildAdu(kTcpFraming, t.batch, dev->unit, p.transactionId, p.settings.order, t.req, t.tx,
                               sizeof t.tx);
    t.txSent = 0;
    t.state = kSending;
    p.sending = t.txLen != 0;
    return t.txLen != 0;
}

// A refused answer or a time-out: another attempt while FailTimes allows, else the nodes fail.
int32_t RetryOrFail(TcpPort& p) {
    Transaction& t = p.record;
    ++t.retries;
    if (t.retries < std::max<int>(p.net.failTimes, 1)) {
        SetAll(t.batch, ND_INPROCESS);
        t.state = kResend;
        return ND_INPROCESS;
    }
    const uint16_t fail = t.batch.write ? ND_WRITEFAIL : ND_READFAIL;
    SetAll(t.batch, fail);
    p.active = false;
    return fail;
}

// A complete frame: the answer of the waiting request when the transaction id is its own;
// anything else is dropped.
void TakeAnswer(TcpPort& p, const Answer& a) {
    Transaction& t = p.record;
    const uint16_t id = uint16_t(a.data[0] << 8 | a.data[1]);
    if (!p.active || t.state != kWaiting || id != t.req.transactionId) return;
    if (modbus::CheckTcpAnswer(t.req, t.batch.write, a.data, a.length) != modbus::Verdict::Ok) {
        t.state = kRefused;
        return;
    }
    if (t.batch.write) {
        SetAll(t.batch, ND_WRITEOK);
        t.state = kAnswered;
        return;
    }
    modbus::UnpackData(t.batch, a.data + modbus::kMbapBytes + 2, p.settings.order);
    t.state = kAnswered;
    for (size_t i = 0; i < t.batch.count; ++i)
        if (t.batch.nodes[i]->status != ND_READOK) t.state = kRefused;
}

// Reads what has come and takes every complete frame.
void Receive(TcpPort& p) {
    while (!p.error) {
        int err = 0;
        long n = p.socket->Receive(p.rx.buf + p.rx.len, kRxBufferSize - p.rx.len, err);
        if (n < 0) {
            p.error = err;
            return;
        }
        if (n == 0) return;
        Trace(p.net.hostContext, p.rx.buf + p.rx.len, size_t(n), kTcpFraming.rxTag);
        p.rx.len += size_t(n);
        for (;;) {
            Answer a;
            Scan s = kTcpFraming.scan(p.rx, p.record.req, nullptr, 0, a);
            if (s == Scan::Wait) break;
            if (s == Scan::Reject) {
                // A length no answer has: where the next frame starts is lost with it.
                p.error = EPROTO;
                return;
            }
            TakeAnswer(p, a);
            std::memmove(p.rx.buf, p.rx.buf + a.length, p.rx.len - a.length);
            p.rx.len -= a.length;
        }
    }
}

}  // namespace

std::optional<PortSettings> ParseSettings(const char16_t* const* params) {
    const size_t n = ParamCount(params);
    if (n > 4) return std::nullopt;
    const bool merge = n > 0 ? ParamInt(params[0]) != 0 : true;
    const int32_t gap = n > 1 ? ParamInt(params[1]) : 5;
    const int32_t block = n > 2 ? ParamInt(params[2]) : 32;
    ByteOrder order = ByteOrder::B3412;
    if (n > 3) {
        auto o = ParseByteOrder(params[3]);
        if (!o) return std::nullopt;
        order = *o;
    }
    return MakeSettings(merge, gap, block, order);
}

NdPortHandle AddPort(const char16_t* name, const char16_t* const* params) {
    auto s = ParseSettings(params);
    if (!s) return nullptr;
    auto* p = new (std::nothrow) TcpPort;
    if (!p) return nullptr;
    CopyName(p->name, name);
    p->settings = *s;
    p->net.timeOut = kDefaultTimeOut;
    return PortHandle(p);
}

void DeletePort(NdPortHandle port) {
    if (port) delete &Of(port);
}

NdDeviceHandle AddDevice(NdPortHandle port, const char16_t* name, const char16_t* const* params) {
    if (!port || ParamCount(params) != 1) return nullptr;
    // Every unit id of the MBAP header is an address here; a text that is none is refused.
    auto unit = ParamIntStrict(params[0]);
    if (!unit || *unit < 0 || *unit > 255) return nullptr;
    auto* d = new (std::nothrow) TcpDevice;
    if (!d) return nullptr;
    d->port = &Of(port);
    CopyName(d->name, name);
    d->unit = uint8_t(*unit);
    return DeviceHandle(d);
}

void DeleteDevice(NdDeviceHandle device) { delete FromHandle<TcpDevice>(device); }

int32_t OpenPort(NdPortHandle port, const void* params) {
    if (!port || !params) return 0;
    TcpPort& p = Of(port);
    Disconnect(p);
    p.active = false;
    std::memcpy(&p.net, params, sizeof p.net);
    p.configured = true;
    // Opening happens before the port thread runs: here the connect may take its TimeOut.
    for (;;) {
        Connect c = StepConnect(p, int(std::min<uint32_t>(p.net.timeOut, 1000)));
        if (c == Connect::Up) return 1;
        if (c == Connect::Failed) return 0;
    }
}

void SetTransport(NdPortHandle port, Transport* transport) {
    if (!port) return;
    TcpPort& p = Of(port);
    Disconnect(p);
    p.active = false;
    p.socket = transport ? transport : &p.ownSocket;
}

void ClosePort(NdPortHandle port) {
    if (!port) return;
    TcpPort& p = Of(port);
    Disconnect(p);
    p.active = false;
}

int32_t Process(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList) {
    if (!port) return 0;
    TcpPort& p = Of(port);
    Transaction& t = p.record;
    // 1. The connection; without one every node fails.
    if (p.error) Disconnect(p);
    switch (StepConnect(p, kAnswerWaitMs)) {
        case Connect::Up:
            break;
        case Connect::Pending:
            return ND_INPROCESS;
        case Connect::Failed:
            p.active = false;
            return SetAll(writeList, ND_WRITEFAIL) | SetAll(readList, ND_READFAIL);
    }
    // 2. A request to send: the record's again, or a new batch, writes first.
    if (!p.sending) {
        if (p.active && t.state == kResend) {
            if (!BuildRequest(p)) {
                const uint16_t fail = t.batch.write ? ND_WRITEFAIL : ND_READFAIL;
                SetAll(t.batch, fail);
                p.active = false;
                return fail;
            }
        } else if (!p.active) {
            bool write = false;
            int32_t failed = 0;
            NdItemNode* head = TakeHead<TcpDevice>(port, readList, writeList, modbus::kPlan.servable, write, failed);
            if (failed) return failed;
            if (head) {
                const uint16_t fail = write ? ND_WRITEFAIL : ND_READFAIL;
                Plan(head, write, modbus::TcpRules(p.settings), modbus::kPlan, t.batch);
                t.retries = 0;
                if (!BuildRequest(p)) {
                    SetAll(t.batch, fail);
                    return fail;
                }
                p.active = true;
            }
        }
    }
    // 3. Send what is left of the request without waiting.
    if (p.sending) {
        int err = 0;
        long n = p.socket->Send(t.tx + t.txSent, t.txLen - t.txSent, err);
        if (n < 0) {
            p.error = err;
        } else if (n > 0) {
            Trace(p.net.hostContext, t.tx + t.txSent, size_t(n), kTcpFraming.txTag);
            t.txSent += size_t(n);
        }
        if (!p.error && t.txSent == t.txLen) {
            t.state = kWaiting;
            t.deadline = Clock::now() + std::chrono::milliseconds(p.net.timeOut);
            p.sending = false;
        }
    }
    // 4. Receive the answers that have come; while the answer is still to come, wait on the
    // socket for a few milliseconds in this call, so that a request costs a call or two and
    // the port thread sleeps in the meantime instead of calling again at once.
    Receive(p);
    const Clock::time_point waitEnd = Clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    while (p.active && t.state == kWaiting && !p.error) {
        const Clock::time_point until = std::min(waitEnd, t.deadline);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0 || !p.socket->WaitReadable(int(left))) break;
        Receive(p);
    }
    // 5. The record's outcome.
    int32_t result = 0;
    if (p.active) {
        if (t.state == kAnswered) {
            result |= t.batch.write ? ND_WRITEOK : ND_READOK;
            p.active = false;
        } else if (t.state == kRefused || (t.state == kWaiting && Clock::now() >= t.deadline)) {
            // Part of a frame left at a time-out (a header promising more than came): the
            // next answer would be read from the wrong byte. A new connection starts clean.
            if (t.state == kWaiting && p.rx.len > 0) p.error = EPROTO;
            result |= RetryOrFail(p);
        }
    }
    // 6. A broken connection: the request under way counts as a failed attempt.
    if (p.error) {
        p.sending = false;
        if (p.active && (t.state == kSending || t.state == kWaiting)) result |= RetryOrFail(p);
        return result ? result : ND_INPROCESS;
    }
    if (result == 0 && p.active) return ND_INPROCESS;
    return result;
}

}  // namespace nd::drv::tcp
