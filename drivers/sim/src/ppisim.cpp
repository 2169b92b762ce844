// An S7-200 PPI slave: SD2 read and write jobs acknowledged with SC, their answers fetched
// by the SD1 poll; item return codes for addresses outside its memory.
#include <cstring>

#include "nd/plcsim.h"

namespace nd::sim {

namespace {

// SD1 opens a fixed short frame, SD2 opens a variable frame, SC is the single-byte
// acknowledgement, and ED ends every frame.
constexpr uint8_t kSd1 = 0x10, kSd2 = 0x68, kSc = 0xE5, kEd = 0x16;
// Per-item return codes in an answer: kOk for success, kAddressError for a misaligned or
// out-of-range start, kNoObject for an unknown area.
constexpr uint8_t kOk = 0xFF, kAddressError = 0x05, kNoObject = 0x0A;

// The FCS is the low byte of the plain sum.
uint8_t Sum(const uint8_t* p, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i) s += p[i];
    return uint8_t(s);
}

// The byte size of each area code the simulator creates; any other code gets 0 and is never
// created.
size_t AreaSize(uint8_t area) {
    switch (area) {
        case 0x84:
            return 10240;  // V
        case 0x83:
            return 32;  // M
        case 0x81:
        case 0x82:
            return 16;  // I, Q
        case 0x05:
            return 550;  // SM
        default:
            return 0;
    }
}

// A data frame from station to the master around an S7 PDU.
Bytes DataFrame(uint8_t station, const Bytes& pdu, bool badFcs) {
    // The layout is SD2, LE, LE repeated, SD2, then DA 0, SA station, function code 0x08, the PDU,
    // FCS and ED. LE counts DA, SA and the function code, hence the +3, and the FCS is summed from
    // DA to the end of the PDU.
    Bytes f{kSd2, uint8_t(pdu.size() + 3), uint8_t(pdu.size() + 3), kSd2, 0, station, 0x08};
    f.insert(f.end(), pdu.begin(), pdu.end());
    uint8_t fcs = Sum(f.data() + 4, f.size() - 4);
    if (badFcs) fcs ^= 0x33;
    f.push_back(fcs);
    f.push_back(kEd);
    return f;
}

}  // namespace

// Every station gets all five areas at their AreaSize, zeroed.
PpiSim::PpiSim(std::vector<uint8_t> stations) {
    for (uint8_t s : stations)
        for (uint8_t a : {uint8_t(0x84), uint8_t(0x83), uint8_t(0x81), uint8_t(0x82), uint8_t(0x05)})
            mem_[s].areas[a].assign(AreaSize(a), 0);
}

uint8_t PpiSim::Byte(uint8_t station, uint8_t area, uint32_t address) const {
    std::lock_guard l(m_);
    return mem_.at(station).areas.at(area).at(address);
}

void PpiSim::SetByte(uint8_t station, uint8_t area, uint32_t address, uint8_t v) {
    std::lock_guard l(m_);
    mem_.at(station).areas.at(area).at(address) = v;
}

std::vector<Bytes> PpiSim::RequestPdus() const {
    std::lock_guard l(m_);
    return pdus_;
}

// The PDU must start with 0x32 and type 1. The big-endian parameter and data lengths at 6-9 must
// add up to n with the 10-byte header, and parameters must be 2 + 12 per item; otherwise the
// answer is empty and nothing is stored. The reply is type 3, echoes bytes 4-5, and has a
// parameter length of 2 and a data length filled in at the end.
Bytes PpiSim::Answer(uint8_t, Memory& m, const uint8_t* pdu, size_t n) {
    // Job header (10), function, item count, items (12 each), data.
    if (n < 12 || pdu[0] != 0x32 || pdu[1] != 1) return {};
    const size_t params = size_t(pdu[6]) << 8 | pdu[7];
    const size_t dataLen = size_t(pdu[8]) << 8 | pdu[9];
    const uint8_t fn = pdu[10], count = pdu[11];
    if (10 + params + dataLen != n || params != 2 + 12 * size_t(count)) return {};
    Bytes out{0x32, 3, 0, 0, pdu[4], pdu[5], 0, 2, 0, 0, 0, 0, fn, count};
    Bytes data;
    size_t at = 10 + params;  // write data
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* it = pdu + 12 + 12 * k;
        const uint8_t transport = it[3];
        const size_t qty = size_t(it[4]) << 8 | it[5];
        const uint8_t area = it[8];
        // start is a bit address, so its byte is start/8; for example, 800 addresses byte 100.
        const uint32_t start = uint32_t(it[9]) << 16 | uint32_t(it[10]) << 8 | it[11];
        auto mem = m.areas.find(area);
        const bool bit = transport == 1;
        // A bit transport touches the one byte that holds the bit. Any other transport takes qty
        // as a byte count and needs a start on a byte boundary.
        const size_t bytes = bit ? 1 : qty;
        uint8_t rc = kOk;
        if (mem == m.areas.end())
            rc = kNoObject;
        else if ((!bit && start % 8) || start / 8 + bytes > mem->second.size())
            rc = kAddressError;
        if (fn == 4) {
            // Read items after the first start on an even offset, so a fill byte follows an
            // odd-length item.
            if (k > 0 && data.size() % 2) data.push_back(0);
            if (rc != kOk) {
                data.insert(data.end(), {rc, 0, 0, 0});
                continue;
            }
            // An item is the return code, transport 4, its length in bits, and the bytes, so two
            // bytes give length 0x0010. A refused item carries only its code and three zeros.
            data.insert(data.end(), {kOk, 4, uint8_t(bytes * 8 >> 8), uint8_t(bytes * 8)});
            data.insert(data.end(), mem->second.begin() + long(start / 8), mem->second.begin() + long(start / 8 + bytes));
        } else {
            // Data item: [fill], return code 0, transport, length in bits, bytes.
            if (at + 4 > n) return {};
            const size_t bits = size_t(pdu[at + 2]) << 8 | pdu[at + 3];
            // Transport 3 gives its length in bits, rounded up to bytes; any other transport gives
            // it in bytes×8.
            const size_t itemBytes = pdu[at + 1] == 3 ? (bits + 7) / 8 : bits / 8;
            if (at + 4 + itemBytes > n) return {};
            if (rc == kOk) {
                uint8_t* cell = &mem->second[start / 8];
                if (bit)
                    *cell = uint8_t(pdu[at + 4] & 1 ? *cell | 1u << (start % 8) : *cell & ~(1u << (start % 8)));
                else
                    std::memcpy(cell, pdu + at + 4, std::min(itemBytes, bytes));
            }
            data.push_back(rc);
            at += 4 + itemBytes;
            // Odd-length data items are padded before the next item, but not after the last.
            if (itemBytes % 2 && k + 1 < count) ++at;  // fill byte
        }
    }
    // The data length is known only after every item is built.
    out[8] = uint8_t(data.size() >> 8);
    out[9] = uint8_t(data.size());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Simulator::Took PpiSim::Take(Bytes& pending, Fault fault, std::vector<Bytes>& chunks) {
    // Feed calls this only with a non-empty pending that begins with a byte Start accepted.
    if (pending[0] == kSd1) {
        // Poll: 10 DA SA 5C FCS 16.
        if (pending.size() < 6) return Took::Wait;
        const Bytes f(pending.begin(), pending.begin() + 6);
        pending.erase(pending.begin(), pending.begin() + 6);
        auto it = mem_.find(f[1]);
        // Polls return Poll, so they neither use a scripted fault nor count as requests; a spoilt
        // poll is dropped silently.
        if (it == mem_.end() || f[5] != kEd || f[4] != uint8_t(f[1] + f[2] + f[3])) return Took::Poll;
        Memory& m = it->second;
        // With no stored answer a poll gets no reply.
        if (m.answer.empty()) return Took::Poll;
        // The stored answer is handed out once, shaped by the fault that was current when its
        // request arrived.
        const Fault pf = m.pollFault;
        Bytes answer = m.answer;
        m.answer.clear();
        Shape(pf, answer, chunks);
        return Took::Poll;
    }
    if (pending.size() < 4) return Took::Wait;
    // A variable frame repeats LE and the second SD2; if either check fails, one byte is dropped
    // and Feed rescans for a start byte.
    if (pending[3] != kSd2 || pending[1] != pending[2]) {
        pending.erase(pending.begin());
        return Took::Poll;
    }
    // The total is the four header bytes, LE bytes, then FCS and ED; for example, LE 0x1F gives
    // 37.
    const size_t total = size_t(pending[1]) + 6;
    if (pending.size() < total) return Took::Wait;
    const Bytes f(pending.begin(), pending.begin() + long(total));
    pending.erase(pending.begin(), pending.begin() + long(total));
    auto it = mem_.find(f[4]);
    // A slave ignores a frame that is not for it or that is spoilt.
    if (it == mem_.end() || f[total - 1] != kEd || f[total - 2] != Sum(f.data() + 4, total - 6)) return Took::Request;
    Memory& m = it->second;
    const uint8_t station = f[4];
    // Every accepted request's PDU, minus the frame, is kept for RequestPdus even if a fault drops
    // its answer.
    pdus_.emplace_back(f.begin() + 7, f.end() - 2);
    // The PDU starts after the header and DA, SA and function code, and ends before FCS and ED:
    // total-9 bytes.
    Bytes pdu = Answer(station, m, f.data() + 7, total - 9);
    switch (fault) {
        case Fault::Silent:
            // Under Silent nothing is sent, and any earlier answer is discarded too.
            m.answer.clear();
            return Took::Request;
        case Fault::Negative:
            m.answer.clear();
            // Under Negative the SC is replaced by a short SD1 frame from the station, and no
            // answer is stored.
            chunks.push_back({kSd1, 0, station, 0x09, uint8_t(station + 0x09), kEd});
            return Took::Request;
        case Fault::Babble:
            // Babble floods the line instead of acknowledging, and the computed answer is left
            // unused.
            Shape(fault, {}, chunks);
            return Took::Request;
        default:
            break;
    }
    const uint8_t from = fault == Fault::OtherStation ? uint8_t(station + 1) : station;
    // The answer waits for the next poll; a malformed job leaves nothing to fetch.
    m.answer = pdu.empty() ? Bytes{} : DataFrame(from, pdu, fault == Fault::BadCheck);
    // Split and Noise shape both the SC now and the answer later. Other faults, such as
    // OtherStation and BadCheck, only affect the stored answer, so the SC goes out plain.
    m.pollFault = fault == Fault::Split || fault == Fault::Noise ? fault : Fault::None;
    Shape(fault == Fault::Split || fault == Fault::Noise ? fault : Fault::None, {kSc}, chunks);
    return Took::Request;
}

}  // namespace nd::sim
