/*
 * Creates, opens and closes serial ports and devices, and runs the request and answer cycle that
 * the serial protocols share. Process picks a head item and plans a batch with the protocol's
 * rules. It then hands the batch to the protocol's own transact, if it has one, or to
 * RunTransaction. RunTransaction builds the request into p.tx, lets Exchange repeat Attempt, then
 * checks the answer and unpacks it. Attempt writes the request, gathers bytes in p.rx and asks the
 * protocol's scan to accept, reject or wait until the deadline. Everything reads and writes
 * through Line, and SerialLine adapts the port's serial port to it.
 */
#include "nd/drv/frame.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "nd/ustring.h"

namespace nd::drv {

namespace {

// The port's own serial port as the line.
class SerialLine final : public Line {
public:
    // Holds a reference to the port's serial port, so it must not outlive the port.
    explicit SerialLine(SerialPort& s) : s_(s) {}
    void Purge() override { s_.Purge(); }
    bool Write(const uint8_t* data, size_t n, int timeoutMs) override { return s_.Write(data, n, timeoutMs); }
    long ReadAvailable(uint8_t* buf, size_t cap) override { return s_.ReadAvailable(buf, cap); }
    void WaitReadable(int ms) override { s_.WaitReadable(ms); }

private:
    SerialPort& s_;
};

enum class AttemptResult { Answered, Failed };

// Purging the line and clearing rx first keeps bytes from an earlier exchange from being taken as
// this answer.
AttemptResult Attempt(NdPortObject& p, Line& line, const Request& req, Answer& answer) {
    const SerialProtocol& proto = *p.proto;
    line.Purge();
    p.rx.len = 0;
    Trace(p, p.tx, p.txLen, proto.txTag);
    // The write timeout is never below 100 ms. With timeOut 30, for example, the write may take
    // 100 ms while the read deadline is still 30 ms.
    if (!line.Write(p.tx, p.txLen, int(std::max<uint32_t>(p.line.timeOut, 100)))) {
        Message(p, u"send fail!", proto.txTag, proto.sendFailLevel);
        return AttemptResult::Failed;
    }
    using Clock = std::chrono::steady_clock;
    // The read deadline counts from the end of the write.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(p.line.timeOut);
    uint8_t chunk[kReadChunk];
    for (;;) {
        long n = line.ReadAvailable(chunk, sizeof chunk);
        if (n < 0) return AttemptResult::Failed;  // a line that fails its reads brings no answer
        if (n > 0) {
            Trace(p, chunk, size_t(n), proto.rxTag);
            // Bytes that do not fit are dropped: the frame is then not found and the attempt times out.
            if (p.rx.len + size_t(n) <= kRxBufferSize) {
                std::memcpy(p.rx.buf + p.rx.len, chunk, size_t(n));
                p.rx.len += size_t(n);
                // Scan sees all bytes gathered so far, so a frame split over several reads is
                // still found; p.answer serves as its scratch buffer.
                Scan s = proto.scan(proto.ctx, p.rx, req, p.answer, sizeof p.answer, answer);
                if (s == Scan::Accept) return AttemptResult::Answered;
                if (s == Scan::Reject) return AttemptResult::Failed;
            }
        }
        // Checked after every read too: a line that never stops babbling must still time out.
        const auto now = Clock::now();
        if (now >= deadline) {
            // A timeout level of 0 means the timeout is not reported.
            if (proto.timeoutLevel) Message(p, u"Receive timeout.", proto.rxTag, proto.timeoutLevel);
            return AttemptResult::Failed;
        }
        if (n > 0) continue;  // read again at once: more may be waiting
        // Round the rest up so that the wait never ends before the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        // Each wait lasts at most kPollStepMs. For example, 7.2 ms left rounds up to 8.
        line.WaitReadable(int(std::min<int64_t>(left, kPollStepMs)));
    }
}

}  // namespace

// The protocol fixes the parameter count. Parameters 0 to 2 are the merge flag, the gap and the
// block, and non-numbers among them become 0. Parameter 3 is the byte order when the protocol has
// one, and an invalid order refuses the port.
NdPortHandle AddPort(const SerialProtocol& proto, const char16_t* name, const char16_t* const* params) {
    if (ParamCount(params) != size_t(proto.paramCount)) return nullptr;
    PortSettings s = MakeSettings(ParamInt(params[0]) != 0, ParamInt(params[1]), ParamInt(params[2]));
    if (proto.hasByteOrder) {
        auto order = ParseByteOrder(params[3]);
        if (!order) return nullptr;
        s.order = *order;
    }
    // With nothrow new, a failed allocation returns null instead of throwing. The default timeout
    // holds until OpenPort copies the line parameters.
    auto* p = new (std::nothrow) NdPortObject;
    if (!p) return nullptr;
    p->proto = &proto;
    CopyName(p->name, name);
    p->settings = s;
    p->line.timeOut = kDefaultTimeOut;
    return p;
}

void DeletePort(NdPortHandle port) { delete port; }

// Exactly one parameter is taken: the station number.
NdDeviceHandle AddDevice(NdPortHandle port, const char16_t* name, const char16_t* const* params) {
    if (!port || ParamCount(params) != 1) return nullptr;
    // A station the protocol does not address (a typo, "256", a non-number) must not
    // become the broadcast address 0 that every slave obeys.
    auto station = ParamIntStrict(params[0]);
    if (!station || !port->proto->stationValid(*station)) return nullptr;
    auto* d = new (std::nothrow) NdDeviceObject;
    if (!d) return nullptr;
    d->port = port;
    CopyName(d->name, name);
    d->station = uint8_t(*station);
    return d;
}

void DeleteDevice(NdDeviceHandle device) { delete device; }

// Any open port is closed first. The parameter block is copied whole into port->line before it is
// checked, so a refused block still replaces the old settings and leaves the port closed. Returns
// 1 on success and 0 on failure.
int32_t OpenPort(NdPortHandle port, const void* params) {
    if (!port || !params) return 0;
    port->serial.Close();
    std::memcpy(&port->line, params, sizeof port->line);
    const NdSerialPortParams& l = port->line;
    if (l.baudRate < kMinBaudRate || l.baudRate > kMaxBaudRate || l.parity > 2) return 0;
    SerialSettings s;
    s.baudRate = l.baudRate;
    s.dataBits = uint8_t(l.dataBits & 0xFF);
    // Stop bits 0 mean one, 1 means one and a half, and any other value means two. Parity 1 is
    // odd, 2 is even and 0 is none.
    s.stopBits = l.stopBits == 0 ? StopBits::One : l.stopBits == 1 ? StopBits::OneAndHalf : StopBits::Two;
    s.parity = l.parity == 1 ? Parity::Odd : l.parity == 2 ? Parity::Even : Parity::None;
    std::string path = ComDevicePath(l.comNumber);
    std::string err, warning;
    if (path.empty() || !port->serial.Open(path, s, err, warning)) return 0;
    // The warning is kept until Process can report it.
    port->pendingWarning = warning;
    return 1;
}

void ClosePort(NdPortHandle port) {
    if (port) port->serial.Close();
}

// The station comes from the first node's device. A request that cannot be built (length 0), or a
// negative failTimes, fails the whole batch without sending anything. Attempts are failTimes + 1,
// so failTimes 2 gives three tries. For a read, unpack sets each node's status, and the result is
// the OR of all of them.
int32_t RunTransaction(NdPortObject& p, Batch& b, Line& line) {
    const SerialProtocol& proto = *p.proto;
    const uint16_t ok = b.write ? ND_WRITEOK : ND_READOK;
    const uint16_t fail = b.write ? ND_WRITEFAIL : ND_READFAIL;
    const NdDeviceObject* dev = b.nodes[0]->desc->device;
    Request req;
    p.txLen = proto.build(proto.ctx, b, dev->station, p.settings, req, p.tx, sizeof p.tx);
    if (p.txLen == 0 || p.line.failTimes < 0) {
        SetAll(b, fail);
        return fail;
    }
    // comDelay pauses before every transaction, not before each retry.
    if (p.line.comDelay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(p.line.comDelay));
    Answer answer;
    const bool answered = Exchange(p, line, req, p.line.failTimes + 1, answer);
    if (!answered || !proto.check(proto.ctx, p, b, req, answer)) {
        SetAll(b, fail);
        return fail;
    }
    if (b.write) {
        SetAll(b, ok);
        return ok;
    }
    proto.unpack(proto.ctx, b, req, answer, p.settings);
    int32_t result = 0;
    for (size_t i = 0; i < b.count; ++i) result |= b.nodes[i]->status;
    return result;
}

// Stops at the first answered attempt; an attempt count of 0 or less sends nothing and returns
// false.
bool Exchange(NdPortObject& p, Line& line, const Request& req, int attempts, Answer& answer) {
    for (int attempt = 0; attempt < attempts; ++attempt)
        if (Attempt(p, line, req, answer) == AttemptResult::Answered) return true;
    return false;
}

// Wraps the port's serial port for this one call.
int32_t Process(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList) {
    if (!port) return 0;
    SerialLine line(port->serial);
    return Process(port, readList, writeList, line);
}

int32_t Process(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList, Line& line) {
    if (!port) return 0;
    NdPortObject& p = *port;
    p.readList = readList;
    p.writeList = writeList;
    // The open warning is reported only once a host helper can carry it, then cleared so that it
    // appears once.
    if (!p.pendingWarning.empty() && HasHostHelper()) {
        Message(p, FromUtf8(p.pendingWarning).c_str(), p.proto->txTag, ND_MSG_WARNING);
        p.pendingWarning.clear();
    }
    bool write = false;
    int32_t failed = 0;
    // When no head is found, whatever TakeHead gathered in `failed` is returned.
    NdItemNode* head = TakeHead<NdDeviceObject>(port, readList, writeList, p.proto->plan.servable, write, failed);
    if (!head) return failed;
    Batch b;
    Plan(head, write, p.proto->rules(p.settings), p.proto->plan, b);
    // A protocol with its own transact bypasses RunTransaction entirely.
    if (p.proto->transact) return p.proto->transact(p.proto->ctx, p, b, line);
    return RunTransaction(p, b, line);
}

}  // namespace nd::drv
