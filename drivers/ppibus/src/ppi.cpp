/*
 * Implements the PPI master over one serial line per port. Process either steps the request the
 * port is already running, or collects waiting write nodes, and failing those read nodes, of one
 * idle device. AddNode merges read nodes into at most five items and keeps every request within a
 * 240-byte PDU. Step then walks the device through send, acknowledge, poll and data, with Classify
 * parsing the receive buffer. Complete writes values and codes into the nodes, and Finish clears
 * the device and releases Port::current so the next call can collect again. Port::line is set for
 * the call only, and the PDU reference counter is shared by all ports.
 */
#include "nd/drv/ppi.h"

#include <termios.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <thread>

#include "nd/ustring.h"

namespace nd::drv::ppi {

namespace {

using Clock = std::chrono::steady_clock;

// The transport size of a parameter item: bit for a bit write, byte for everything else.
constexpr uint8_t kTransportBit = 1, kTransportByte = 2;
// The transport size written in the header of each write data item.
constexpr uint8_t kDataBit = 3, kDataByte = 4;
// The function byte at frame offset 17 of a request.
constexpr uint8_t kRead = 4, kWrite = 5;
// Receive takes at most this many bytes per call, and never more than rx still has room for.
constexpr size_t kReadChunk = 512;

// Indexed by the VarDesc area, so row 0 is never returned. Areas 2, 4, 6 and 8 count their
// addresses in bits; the others count bytes.
const AreaRow kRows[10] = {{0, false},      {AREA_V, false}, {AREA_V, true}, {AREA_M, false}, {AREA_M, true},
                           {AREA_I, false}, {AREA_I, true},  {AREA_Q, false}, {AREA_Q, true}, {AREA_SM, false}};

// Shared by every port of the library, each on its own thread.
std::atomic<uint16_t> g_pduRef{0};

// Adapts the port's SerialPort to Line, so Step, Send and Receive use only Port::line, which a
// test can replace.
class SerialLine final : public Line {
public:
    explicit SerialLine(SerialPort& s) : s_(s) {}
    void Purge() override { s_.Purge(); }
    bool Write(const uint8_t* data, size_t n, int timeoutMs) override { return s_.Write(data, n, timeoutMs); }
    long ReadAvailable(uint8_t* buf, size_t cap) override { return s_.ReadAvailable(buf, cap); }
    void WaitReadable(int ms) override { s_.WaitReadable(ms); }

private:
    // Held by reference; Process builds this adapter on its stack for one call only.
    SerialPort& s_;
};

// Bits a read node covers and a write item carries, by data type; 0 for one the driver
// does not carry.
uint32_t TypeBits(uint16_t t) {
    // A bit counts 8 because reading it fetches the whole byte that holds it.
    switch (t) {
        case ND_BIT:
        case ND_INT8:
        case ND_UINT8:
            return 8;
        case ND_INT16:
        case ND_UINT16:
        case ND_BCD16:
            return 16;
        case ND_INT32:
        case ND_UINT32:
        case ND_FLOAT32:
        case ND_BCD32:
            return 32;
        default:
            return 0;  // FLOAT64 would be half read, STRING is a pointer
    }
}

bool BcdType(uint16_t t) { return t == ND_BCD16 || t == ND_BCD32; }

// The bit address of a node as the request carries it.
uint32_t BitAddress(const NdItemNode* n) {
    // Only the low 16 bits of the address are used. A byte area scales to bits, so V byte 100
    // becomes bit 800; a bit area keeps the value as is, so 8 × 300 + 5 stays 2405.
    const uint32_t a = n->desc->address & 0xFFFFu;
    return RowOf(n->desc->area)->bitAddress ? a : a * 8;
}

// Big-endian: 300 becomes 0x01 0x2C.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// Item bytes a read answer brings for an item: widened to whole words.
uint32_t WidenedStart(const Item& it) { return it.first / 16 * 16; }
// Rounds out to whole 16-bit words. Example: first 808 and last 815 start at 800 and end at 816,
// giving 2 bytes; 800 to 847 gives 6 bytes.
uint32_t WidenedBytes(const Item& it) { return ((it.last / 16 + 1) * 16 - WidenedStart(it)) / 8; }
uint32_t ItemBits(const Item& it) { return it.last - it.first + 1; }
// Rounds up to whole bytes, so a one-bit write carries one byte.
uint32_t WriteBytes(const Item& it) { return (ItemBits(it) + 7) / 8; }

// The exact PDU sizes of the request and of its answer: S7 header, parameters, data.
size_t PduOf(const Item* items, size_t count, bool write) {
    // Reads: the request is a 10-byte header, 2 bytes and 12 per item. The answer is a 12-byte
    // header, 2 bytes and, per item, 4 bytes plus its words. One 6-byte item gives max(24, 24) =
    // 24.
    if (!write) {
        size_t answer = 12 + 2;
        for (size_t i = 0; i < count; ++i) answer += 4 + WidenedBytes(items[i]);  // words: never odd
        return std::max<size_t>(10 + 2 + 12 * count, answer);
    }
    // Writes: each data item except the last is followed by a fill byte when its length is odd,
    // matching BuildRequest. The answer holds one return code per item.
    size_t request = 10 + 2 + 12 * count;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t bytes = WriteBytes(items[i]);
        request += 4 + bytes + (i + 1 < count && bytes % 2 ? 1 : 0);
    }
    return std::max<size_t>(request, 12 + 2 + count);
}

void Msg(const Port& p, const char16_t* text, const char16_t* tag, int32_t level) { Message(p.host, text, tag, level); }

// Waits 1.3 ms per byte, so the 6-byte poll waits 7.8 ms before the line is drained.
void Wait13PerByte(size_t bytes) {
    std::this_thread::sleep_for(std::chrono::microseconds(1300 * bytes));
}

void Flush(Port& p) {
    // tcdrain blocks until the output has left. A closed port, or a test line, is not drained.
    if (p.serial.IsOpen()) tcdrain(p.serial.fd());
}

// Gives the write at most 1000 ms; only the send in the idle state looks at the result.
bool Send(Port& p, const uint8_t* bytes, size_t n) {
    Msg(p, u"PhySend", p.name, ND_MSG_EXTDEBUG);
    Trace(p.host, bytes, n, p.name);
    return p.line->Write(bytes, n, 1000);
}

// Appends to rx. When rx is full nothing is read, and a read of zero or less is ignored, so
// Classify must consume bytes for reception to go on.
void Receive(Device& d) {
    Port& p = *d.port;
    uint8_t chunk[kReadChunk];
    const size_t room = sizeof d.rx - d.rxLen;
    if (room == 0) return;
    long n = p.line->ReadAvailable(chunk, std::min(room, sizeof chunk));
    if (n <= 0) return;
    Msg(p, u"PhyRecv", p.name, ND_MSG_EXTDEBUG);
    Trace(p.host, chunk, size_t(n), p.name);
    std::memcpy(d.rx + d.rxLen, chunk, size_t(n));
    d.rxLen += size_t(n);
}

// Besides dropping the items and their nodes, returns the device to idle with no collection kind,
// no retries and an empty buffer.
void Clear(Device& d) {
    for (Item& it : d.items) {
        it.nodes.clear();
        it = Item{};
    }
    d.itemCount = 0;
    d.collect = Collect::None;
    d.pdu = 0;
    d.state = kIdle;
    d.retries = 0;
    d.rxLen = 0;
}

// Only the nodes of the collected items are marked, with the read or write failure code chosen by
// what the request collected.
int32_t FailAll(Device& d) {
    const uint16_t code = d.collect == Collect::Reads ? ND_READFAIL : ND_WRITEFAIL;
    for (size_t i = 0; i < d.itemCount; ++i)
        for (NdItemNode* n : d.items[i].nodes) n->status = code;
    return code;
}

// Releasing current lets the next Process collect again; a configured comDelay pauses the port
// thread after every finished request.
void Finish(Device& d) {
    Port& p = *d.port;
    Clear(d);
    p.current = nullptr;
    if (p.comDelay) std::this_thread::sleep_for(std::chrono::milliseconds(p.comDelay));
}

// Maps a PLC return code other than 0xFF to a node's error detail: 0x01 gives 5, 0x03 gives 2,
// 0x05, 0x06 and 0x0A give 3, any other code 1.
uint8_t ErrorDetail(uint8_t rc) {
    switch (rc) {
        case 0x01:
            return 5;
        case 0x03:
            return 2;
        case 0x05:
        case 0x06:
        case 0x0A:
            return 3;
        default:
            return 1;
    }
}

Item NewItem(uint16_t area, uint32_t first, uint32_t last) {
    Item it;
    it.area = area;
    it.first = first;
    it.last = last;
    return it;
}

// The result of Send is ignored here; a lost poll shows up as a data time-out.
void SendPoll(Device& d) {
    uint8_t poll[6];
    PollFrame(d.station, poll);
    Send(*d.port, poll, 6);
    Wait13PerByte(6);
    Flush(*d.port);
}

// An attempt that failed (time-out, or the PLC refused with SD1): counted; past FailTimes
// the request fails (its code), else it is to be sent anew (0, state idle).
int32_t Retry(Device& d) {
    Port& p = *d.port;
    // OpenPort keeps failTimes at 3 or more. With 3, the fourth failed attempt fails the request,
    // so there are four attempts in all.
    if (++d.retries > p.failTimes) {
        Msg(p, u"ComError", d.name, ND_MSG_ERROR);
        const int32_t code = FailAll(d);
        Finish(d);
        return code;
    }
    // Idle with items left makes the Step loop send the request again in the same call.
    d.state = kIdle;
    d.rxLen = 0;
    return 0;
}

// Measured from d.start, which Step sets after the frame or poll has been sent and drained;
// timeOut is at least 30 ms.
bool TimedOut(const Device& d) { return Clock::now() - d.start > std::chrono::milliseconds(d.port->timeOut); }

// A PLC that answers SD1 wants the bus cleared before it listens again.
int32_t Recover(Device& d) {
    // Blocks the port thread for about two seconds. Purging after each pause drops whatever the
    // PLC sent meanwhile, and the recovery then counts as a failed attempt.
    Port& p = *d.port;
    SendPoll(d);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    p.line->Purge();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    p.line->Purge();
    d.rxLen = 0;
    return Retry(d);
}

// What is not the awaited answer: SD1 starts the recovery; silence, noise or a frame not yet
// whole waits for the time-out (a frame that never ends must not hold the port). Both count
// the attempt. Sets wait when the call has to return and wait for the line; else gives the
// request's code if it ended, 0 to go on with the next attempt.
int32_t Miss(Device& d, Rx rx, const char16_t* nak, const char16_t* late, bool& wait) {
    if (rx == Rx::Sd1) {
        Msg(*d.port, nak, d.name, ND_MSG_DEBUG);
        return Recover(d);
    }
    // Silence, noise, a bad frame and a partial frame all wait here until the time-out.
    if (!TimedOut(d)) {
        wait = true;
        return 0;
    }
    Msg(*d.port, late, d.name, ND_MSG_DEBUG);
    return Retry(d);
}

// Runs the device's request as far as what has arrived lets it: each wait for the line ends
// the call, every other state goes on at once, so a cycle costs its fixed waits and not a
// port-thread step per state. The result carries the nodes' codes whenever the request
// ends, on whichever attempt, since the caller collects the nodes by them.
int32_t Step(Device& d) {
    Port& p = *d.port;
    int32_t result = 0;
    // Each pass either waits (returns) or moves on; an attempt that failed moves to idle
    // or ends the request, so the loop is bounded by the attempts.
    for (;;) {
        switch (d.state) {
            case kIdle:
                // Nothing collected means nothing to send; this also ends the loop after a Retry
                // that finished the request.
                if (d.itemCount == 0) return result;
                // Stale input is purged first so that it cannot be read as this attempt's answer.
                p.line->Purge();
                d.rxLen = 0;
                // Each attempt, including a resend, gets a fresh PDU reference.
                d.frameLen = BuildRequest(d, NextPduRef(), d.frame);
                // A failed send only logs; the acknowledge wait then times out and counts the
                // attempt.
                if (!Send(p, d.frame, d.frameLen)) Msg(p, u"send fail!", p.name, ND_MSG_DEBUG);
                Wait13PerByte(d.frameLen);
                Flush(p);
                d.start = Clock::now();
                d.state = kWaitAck;
                result |= ND_INPROCESS;
                break;  // the acknowledge has had its time while the bytes went out
            case kWaitAck: {
                Receive(d);
                const Rx rx = Classify(d, true);
                // An SC byte is the short acknowledge; polling follows at once in the same call.
                if (rx == Rx::Ack) {
                    d.state = kPoll;
                    break;
                }
                bool wait = false;
                const int32_t code = Miss(d, rx, u"Found NAK, Need SC!", u"ACK Time Out!", wait);
                // A code of 0 without wait means Retry set the state to idle, so the loop resends.
                if (wait || code) return result | code;
                break;
            }
            case kPoll:
                // The buffer is emptied before polling so that only the answer to this poll is
                // classified.
                d.rxLen = 0;
                SendPoll(d);
                d.start = Clock::now();
                d.state = kWaitData;
                break;
            case kWaitData: {
                Receive(d);
                const Rx rx = Classify(d, false);
                // Complete finishes the device, so itemCount is 0 afterwards and Process sees the
                // request as ended.
                if (rx == Rx::Data) return result | Complete(d);
                bool wait = false;
                const int32_t code = Miss(d, rx, u"Found NAK, Need SD1", u"REQ Time Out!", wait);
                if (wait || code) return result | code;
                break;
            }
        }
    }
}

Device* DeviceOf(Port& p, const NdItemNode* n) {
    // A node without a descriptor, with a stale handle or with a device of another port is treated
    // as having no device.
    if (!n->desc) return nullptr;
    Device* d = FromHandle<Device>(n->desc->device);
    return d && d->port == &p ? d : nullptr;
}

// Collects the waiting nodes of one list into the current device's request. Nodes the
// driver cannot carry fail at once: left waiting they would hold the port forever.
int32_t CollectList(Port& p, NdItemNode* list, bool write, bool& added, int32_t& failed) {
    const Collect want = write ? Collect::Writes : Collect::Reads;
    for (NdItemNode* n = list; n; n = n->next) {
        // Any status other than 0 means the node is already in a request or has been answered.
        if (n->status != 0) continue;
        Device* d = DeviceOf(p, n);
        if (!d || !Servable(n, write)) {
            n->status = write ? ND_WRITEFAIL : ND_READFAIL;
            failed |= n->status;
            continue;
        }
        // The first node whose device is idle and is not collecting the other kind picks the
        // device; nodes of every other device stay waiting.
        if (!p.current) {
            if (d->state != kIdle || (d->collect != Collect::None && d->collect != want)) continue;
            p.current = d;
        }
        if (d != p.current) continue;
        if (d->collect != Collect::None && d->collect != want) continue;
        // A refused node keeps status 0 and is offered again once this request ends.
        if (AddNode(*d, n, write)) added = true;
    }
    return 0;
}

}  // namespace

const AreaRow* RowOf(uint16_t area) { return area >= 1 && area <= 9 ? &kRows[area] : nullptr; }

// fetch_add returns the old value, so references start at 1; after 65535 the cast wraps to 0.
uint16_t NextPduRef() { return uint16_t(g_pduRef.fetch_add(1, std::memory_order_relaxed) + 1); }

// The sum modulo 256: 0x02, 0x00, 0x5C gives 0x5E.
uint8_t Fcs(const uint8_t* data, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i) s += data[i];
    return uint8_t(s);
}

// Station 2 gives 10 02 00 5C 5E 16; the checksum byte is the sum of bytes 1 to 3.
void PollFrame(uint8_t station, uint8_t out[6]) {
    out[0] = kSd1;
    out[1] = station;
    out[2] = 0;
    out[3] = 0x5C;
    out[4] = uint8_t(station + 0x5C);
    out[5] = kEd;
}

bool Servable(const NdItemNode* n, bool write) {
    const NdVarDesc* d = n->desc;
    if (!d || !RowOf(d->area)) return false;
    const uint16_t t = d->dataType;
    // Types of width 0 cannot be read or written by this driver.
    if (TypeBits(t) == 0) return false;
    if (write && BcdType(t)) return false;  // nothing converts them on the way out
    const uint32_t bit = BitAddress(n);
    return bit + TypeBits(t) <= 0x1000000u;  // the start goes in 3 bytes
}

bool AddNode(Device& d, NdItemNode* n, bool write) {
    // While a request is in flight its items are fixed.
    if (d.state != kIdle || d.itemCount > kMaxItems) return false;
    const Collect want = write ? Collect::Writes : Collect::Reads;
    // A request carries only reads or only writes.
    if (d.collect != Collect::None && d.collect != want) return false;
    const uint16_t area = n->desc->area;
    const AreaRow& row = *RowOf(area);
    const uint16_t type = n->desc->dataType;
    // Works on a copy, so a node that would push the PDU over kMaxPdu leaves the device untouched;
    // PduOf needs only area, first and last.
    Item next[kMaxItems];
    size_t count = d.itemCount;
    for (size_t i = 0; i < count; ++i) {
        next[i].area = d.items[i].area;
        next[i].first = d.items[i].first;
        next[i].last = d.items[i].last;
    }
    size_t index = count;
    if (!write) {
        // A read in a bit area starts at the byte holding the bit, so bit 2405 reads 2400 to 2407.
        const uint32_t start = row.bitAddress ? BitAddress(n) / 8 * 8 : BitAddress(n);
        const uint32_t end = start + TypeBits(type) - 1;
        for (size_t i = 0; i < count; ++i) {
            const Item& it = next[i];
            // Merges into an item of the same area when both of its ends lie within 160 bits of
            // the node's start. Item 800..807 and an INT32 at V102 (start 816) lie 16 and 9 bits
            // away, so the item grows to 800..847.
            auto near = [start](uint32_t a) { return (a > start ? a - start : start - a) < 160; };
            if (it.area == area && near(it.first) && near(it.last)) {
                index = i;
                break;
            }
        }
        if (index == count) {
            // A sixth distinct range waits for the next request.
            if (count == kMaxItems) return false;
            next[count++] = NewItem(area, start, end);
        } else {
            next[index].first = std::min(next[index].first, start);
            next[index].last = std::max(next[index].last, end);
        }
    } else {
        if (count == kMaxItems) return false;
        // Writes never merge: each node gets its own item, a single bit in a bit area, or the
        // whole type otherwise.
        const uint32_t bits = row.bitAddress ? 1 : TypeBits(type);
        next[count++] = NewItem(area, BitAddress(n), BitAddress(n) + bits - 1);
    }
    if (PduOf(next, count, write) > kMaxPdu) return false;
    Item& it = d.items[index];
    it.area = area;
    it.first = next[index].first;
    it.last = next[index].last;
    if (write) {
        // A bit write sends 1 for any nonzero value. Otherwise the low bytes go most significant
        // first, so INT16 0x1234 gives 0x12 0x34.
        const uint64_t v = n->value.bits;
        if (row.bitAddress) {
            it.data[0] = v ? 1 : 0;
        } else {
            const uint32_t bytes = TypeBits(type) / 8;
            for (uint32_t k = 0; k < bytes; ++k) it.data[k] = uint8_t(v >> (8 * (bytes - 1 - k)));
        }
    }
    it.nodes.push_back(n);
    d.itemCount = count;
    d.collect = want;
    d.pdu = PduOf(d.items, count, write);
    // INPROCESS makes CollectList skip the node on later calls until Complete or FailAll sets its
    // final code.
    n->status = ND_INPROCESS;
    n->itemIndex = uint32_t(index);
    return true;
}

size_t BuildRequest(const Device& d, uint16_t pduRef, uint8_t* out) {
    const bool write = d.collect == Collect::Writes;
    // The parameter items start after the 7 frame bytes, the 10-byte S7 header and the function
    // and item-count bytes.
    size_t i = 19;
    for (size_t k = 0; k < d.itemCount; ++k) {
        const Item& it = d.items[k];
        const AreaRow& row = *RowOf(it.area);
        const bool bitWrite = write && row.bitAddress;
        uint32_t start = it.first, count;
        if (!write) {
            // Reads ask for the widened word range; the start goes out as a bit address, for
            // example item 800..847 asks 6 bytes from bit 800.
            start = WidenedStart(it);
            count = WidenedBytes(it);
        } else {
            count = bitWrite ? 1 : WriteBytes(it);
        }
        // Each parameter item is 12 bytes: three fixed bytes, the transport size, the count, a
        // block number of 1 for V and 0 otherwise, the area code and the 3-byte start.
        out[i++] = 0x12;
        out[i++] = 0x0A;
        out[i++] = 0x10;
        out[i++] = bitWrite ? kTransportBit : kTransportByte;
        Put16(out + i, count);
        i += 2;
        Put16(out + i, row.code == AREA_V ? 1 : 0);
        i += 2;
        out[i++] = row.code;
        out[i++] = uint8_t(start >> 16);
        out[i++] = uint8_t(start >> 8);
        out[i++] = uint8_t(start);
    }
    const size_t params = 2 + 12 * d.itemCount;
    size_t data = 0;
    if (write) {
        const size_t begin = i;
        for (size_t k = 0; k < d.itemCount; ++k) {
            const Item& it = d.items[k];
            const bool bitWrite = RowOf(it.area)->bitAddress;
            // An odd-length item before this one gets a fill byte, as PduOf counts.
            if (k > 0 && WriteBytes(d.items[k - 1]) % 2) out[i++] = 0;
            const uint32_t bytes = WriteBytes(it);
            // A data item header: a zero byte, the transport size and the length in bits, then the
            // bytes.
            out[i++] = 0;
            out[i++] = bitWrite ? kDataBit : kDataByte;
            Put16(out + i, ItemBits(it));
            i += 2;
            std::memcpy(out + i, it.data, bytes);
            i += bytes;
        }
        data = i - begin;
    }
    out[0] = kSd2;
    // LE and its repeat count from DA up to the last data byte, which is i − 4. One read item
    // gives i = 31, LE = 27 and a 33-byte frame, that is LE + 6 as Classify expects.
    out[1] = out[2] = uint8_t(i + 2 - 6);
    out[3] = kSd2;
    out[4] = d.station;
    out[5] = 0;
    out[6] = 0x6C;
    out[7] = 0x32;
    out[8] = 1;
    out[9] = out[10] = 0;
    // The reference goes low byte first, unlike the big-endian lengths next to it.
    out[11] = uint8_t(pduRef);
    out[12] = uint8_t(pduRef >> 8);
    Put16(out + 13, uint32_t(params));
    Put16(out + 15, uint32_t(data));
    out[17] = write ? kWrite : kRead;
    out[18] = uint8_t(d.itemCount);
    // The checksum covers DA through the last data byte.
    out[i] = Fcs(out + 4, i - 4);
    out[i + 1] = kEd;
    return i + 2;
}

Rx Classify(Device& d, bool ack) {
    size_t i = 0;
    while (i < d.rxLen) {
        const uint8_t c = d.rx[i];
        // A frame may start only with SD1, with SC while the acknowledge is awaited, or with SD2
        // while the data is awaited; anything before that is dropped.
        if (c == kSd1 || (ack ? c == kSc : c == kSd2)) break;
        ++i;
    }
    if (i > 0) {
        std::memmove(d.rx, d.rx + i, d.rxLen - i);
        d.rxLen -= i;
    }
    if (d.rxLen == 0) return Rx::Nothing;
    const uint8_t* f = d.rx;
    const Port& p = *d.port;
    auto bad = [&d] {
        d.rxLen = 0;
        return Rx::Bad;
    };
    // The acknowledge is one byte; whatever followed it is discarded too.
    if (f[0] == kSc) {
        d.rxLen = 0;
        return Rx::Ack;
    }
    if (f[0] == kSd1) {
        if (d.rxLen < 6) return Rx::Incomplete;
        Trace(p.host, f, 6, u"CheckSD1");
        // Only an SD1 sent to the master (DA 0) from this station, with a matching checksum and
        // ED, counts; any other empties the buffer.
        if (f[1] != 0 || f[2] != d.station || f[5] != kEd || f[4] != uint8_t(f[2] + f[3])) return bad();
        Trace(p.host, f, 6, u"Found_SD1");
        d.rxLen = 0;
        return Rx::Sd1;
    }
    // Eight bytes reach the function byte. The header must repeat SD2 and LE, come to DA 0 from
    // this station, and carry function 8.
    if (d.rxLen < 8) return Rx::Incomplete;
    if (f[3] != kSd2 || f[1] != f[2] || f[4] != 0 || f[5] != d.station || f[6] != 8) return bad();
    // LE is one byte, so total is at most 261 and always fits rx.
    const size_t total = size_t(f[1]) + 6;
    if (d.rxLen < total) return Rx::Incomplete;
    Trace(p.host, f, total, u"CheckSD2");
    if (f[total - 1] != kEd || f[total - 2] != Fcs(f + 4, total - 6)) return bad();
    // Bytes after the frame are dropped, so Complete sees exactly LE + 6 bytes.
    d.rxLen = total;
    return Rx::Data;
}

int32_t Complete(Device& d) {
    Port& p = *d.port;
    const uint8_t* f = d.rx;
    const size_t total = d.rxLen;
    const size_t end = total - 2;  // FCS and ED
    const bool write = d.collect == Collect::Writes;
    // A frame too short to reach the first item at 21, or a nonzero byte at 17 or 18, fails every
    // node of the request.
    const bool refused = total < 21 || f[17] != 0 || f[18] != 0;
    int32_t result = 0;
    if (write) {
        Trace(p.host, f, total, u"WriteComplete");
        for (size_t k = 0; k < d.itemCount; ++k) {
            // A write answer holds one return code per item from offset 21; a missing code fails
            // that item's nodes.
            const bool inFrame = 21 + k < end;
            const uint8_t rc = inFrame ? f[21 + k] : 0;
            for (NdItemNode* n : d.items[k].nodes) {
                const bool ok = !refused && inFrame && rc == 0xFF;
                n->status = ok ? ND_WRITEOK : ND_WRITEFAIL;
                // An error detail is set only when the PLC actually sent a return code.
                if (!ok && !refused && inFrame) n->errorDetail = ErrorDetail(rc);
                result |= n->status;
            }
        }
    } else {
        Msg(p, u"Receive Complete", d.name, ND_MSG_EXTDEBUG);
        Trace(p.host, f, total, d.name);
        size_t pos = 21;
        for (size_t k = 0; k < d.itemCount; ++k) {
            const Item& it = d.items[k];
            uint8_t rc = 0;
            size_t dataBytes = 0;
            const uint8_t* data = nullptr;
            if (!refused && pos + 4 <= end) {
                rc = f[pos];
                const uint8_t ts = f[pos + 1];
                const size_t len = size_t(f[pos + 2]) << 8 | f[pos + 3];
                // Transport sizes 3, 4 and 5 give the length in bits, so 48 becomes 6 bytes; other
                // sizes give bytes.
                dataBytes = (ts == 3 || ts == 4 || ts == 5) ? (len + 7) / 8 : len;
                data = f + pos + 4;
                // Data running past the frame is cut to what the frame holds; the node check below
                // then fails what is short.
                if (pos + 4 + dataBytes > end) dataBytes = end > pos + 4 ? end - pos - 4 : 0;
                // Odd-length items except the last are followed by a fill byte, as in the request.
                pos += 4 + dataBytes + (dataBytes % 2 && k + 1 < d.itemCount ? 1 : 0);
            }
            const uint32_t itemStart = WidenedStart(it);
            for (NdItemNode* n : it.nodes) {
                const uint16_t type = n->desc->dataType;
                // The node's byte offset in the widened data: V102 in an item widened from bit 800
                // sits at 102 − 100 = 2.
                const uint32_t at = BitAddress(n) / 8 - itemStart / 8;
                const uint32_t bytes = TypeBits(type) / 8;
                // No data for the item means failure without an error detail.
                if (refused || !data) {
                    n->status = ND_READFAIL;
                } else if (rc != 0xFF) {
                    n->status = ND_READFAIL;
                    n->errorDetail = ErrorDetail(rc);
                } else if (at + bytes > dataBytes) {
                    n->status = ND_READFAIL;  // the PLC sent less than asked for
                } else {
                    uint64_t v = 0;
                    if (type == ND_BIT)
                        v = (data[at] >> (RowOf(n->desc->area)->bitAddress ? BitAddress(n) % 8 : 0)) & 1;
                    else
                        for (uint32_t b = 0; b < bytes; ++b) v = v << 8 | data[at + b];
                    bool ok = true;
                    if (BcdType(type)) {
                        // Decodes bytes × 2 digits; digits that are not BCD fail the node and
                        // leave its value as it was.
                        auto dec = DecodeBcd(uint32_t(v), int(bytes * 2));
                        ok = bool(dec);
                        v = dec.value_or(0);
                    }
                    if (ok) n->value.bits = v;
                    n->status = ok ? ND_READOK : ND_READFAIL;
                }
                result |= n->status;
            }
        }
    }
    // The device is finished whatever the answer held, releasing the port.
    Finish(d);
    return result;
}

// The parameter list is unused; on an allocation failure the handle is null.
NdPortHandle AddPort(const char16_t* name, const char16_t* const*) {
    auto* p = new (std::nothrow) Port;
    if (!p) return nullptr;
    CopyName(p->name, name);
    return PortHandle(p);
}

// The devices are detached, not deleted; DeleteDevice later sees a null port and only frees the
// device.
void DeletePort(NdPortHandle port) {
    Port* p = FromHandle<Port>(port);
    if (!p) return;
    p->serial.Close();
    for (Device* d : p->devices)
        if (d) d->port = nullptr;
    delete p;
}

NdDeviceHandle AddDevice(NdPortHandle port, const char16_t* name, const char16_t* const* params) {
    Port* p = FromHandle<Port>(port);
    // Exactly one parameter, the station number, is accepted.
    if (!p || ParamCount(params) != 1) return nullptr;
    // 0 is the master and 127 the broadcast; a typo must not reach another PLC.
    auto station = ParamIntStrict(params[0]);
    if (!station || *station < 1 || *station > 126) return nullptr;
    auto* d = new (std::nothrow) Device;
    if (!d) return nullptr;
    // The slot index lets DeleteDevice empty its slot; slots are never removed, so every index
    // stays valid.
    d->index = p->devices.size();
    d->port = p;
    d->station = uint8_t(*station);
    CopyName(d->name, name);
    p->devices.push_back(d);
    return DeviceHandle(d);
}

void DeleteDevice(NdDeviceHandle device) {
    Device* d = FromHandle<Device>(device);
    if (!d) return;
    if (Port* p = d->port) {
        if (d->index < p->devices.size()) p->devices[d->index] = nullptr;
        // Releasing current keeps Process from stepping a freed device.
        if (p->current == d) p->current = nullptr;
    }
    delete d;
}

int32_t OpenPort(NdPortHandle port, const void* params) {
    Port* p = FromHandle<Port>(port);
    if (!p || !params) return 0;
    NdSerialPortParams l;
    // The parameter block is copied byte for byte into the serial port parameter struct.
    std::memcpy(&l, params, sizeof l);
    // Only 9600 and 19200 baud are accepted.
    if (l.baudRate != 9600 && l.baudRate != 19200) return 0;
    // The port is closed before the remaining checks, so a call that fails after this leaves it
    // closed.
    p->serial.Close();
    p->open = false;
    p->host = l.hostContext;
    // Values below 3 failures and 30 ms are raised to those minimums.
    p->failTimes = std::max<int16_t>(l.failTimes, kMinFailTimes);
    p->timeOut = std::max<uint32_t>(l.timeOut, kMinTimeOut);
    p->comDelay = l.comDelay;
    SerialSettings s;
    s.baudRate = l.baudRate;
    s.dataBits = uint8_t(l.dataBits & 0xFF);
    // 0 selects one stop bit, 1 one and a half, any other value two.
    s.stopBits = l.stopBits == 0 ? StopBits::One : l.stopBits == 1 ? StopBits::OneAndHalf : StopBits::Two;
    s.parity = l.parity == 1 ? Parity::Odd : l.parity == 2 ? Parity::Even : Parity::None;
    const std::string path = ComDevicePath(l.comNumber);
    std::string err, warning;
    if (l.parity > 2 || path.empty() || !p->serial.Open(path, s, err, warning)) return 0;
    p->open = true;
    return 1;
}

void ClosePort(NdPortHandle port) {
    Port* p = FromHandle<Port>(port);
    if (!p || !p->open) return;
    p->serial.Close();
    p->open = false;
}

int32_t OpenDevice(NdDeviceHandle device) {
    Device* d = FromHandle<Device>(device);
    if (!d) return 0;
    if (d->port) Msg(*d->port, u"Create Device", d->name, ND_MSG_DEBUG);
    // Drops any collected request and returns the device to idle.
    Clear(*d);
    return 1;
}

void CloseDevice(NdDeviceHandle device) {
    Device* d = FromHandle<Device>(device);
    if (d && d->port) Msg(*d->port, u"Close Device", d->name, ND_MSG_DEBUG);
}

int32_t Process(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList, Line& line) {
    Port* pp = FromHandle<Port>(port);
    if (!pp) return 0;
    Port& p = *pp;
    // The line is valid for this call only; Step and its helpers reach it through the port.
    p.line = &line;
    int32_t r1 = 0;
    // A running request is stepped first. If it still holds items afterwards it is still in
    // flight, and the lists are not looked at.
    if (p.current && p.current->itemCount > 0) {
        r1 = Step(*p.current);
        if (p.current && p.current->itemCount > 0) return r1;
    }
    p.current = nullptr;
    // Writes are collected before reads, and the first list that yields a device with items is
    // stepped in the same call; the other list waits.
    for (int pass = 0; pass < 2; ++pass) {
        const bool write = pass == 0;
        bool added = false;
        int32_t failed = 0;
        CollectList(p, write ? writeList : readList, write, added, failed);
        r1 |= failed;
        if (!p.current) continue;
        // A device can be chosen while all of its nodes were refused, and it is released again.
        if (p.current->itemCount == 0) {
            p.current = nullptr;
            continue;
        }
        // INPROCESS reports newly added nodes; the failures of unservable nodes are OR-ed in as
        // well.
        return (added ? ND_INPROCESS : 0) | Step(*p.current) | r1;
    }
    return r1;
}

int32_t Process(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList) {
    Port* p = FromHandle<Port>(port);
    if (!p) return 0;
    // Wraps the port's serial port as the Line for this one call.
    SerialLine serial(p->serial);
    return ppi::Process(port, readList, writeList, serial);
}

}  // namespace nd::drv::ppi
