// An FX PLC in computer link format 1: WR, BW and WW on X Y M S T C D TN CN, sum checks,
// NAK with an error code for what it refuses.
#include <cstdio>
#include <cstring>
#include <string>

#include "nd/plcsim.h"

namespace nd::sim {

namespace {

// ENQ opens each request; STX and ETX bracket a read reply; ACK answers a write; NAK carries a
// refusal.
constexpr uint8_t kEnq = 0x05, kStx = 0x02, kEtx = 0x03, kAck = 0x06, kNak = 0x15;
// The codes placed in a NAK: kSumError for a bad sum check, kCharacterError for everything else
// that is refused.
constexpr uint8_t kSumError = 0x02, kCharacterError = 0x06;

// Appends v as uppercase hex, zero-padded to digits, for example 0x2A with 4 digits gives "002A";
// a value wider than digits is not cut. The 12-byte buffer holds the 8 digits of a 32-bit value
// plus the terminator.
void Hex(std::string& s, uint32_t v, int digits) {
    char b[12];
    std::snprintf(b, sizeof b, "%0*X", digits, unsigned(v));
    s += b;
}

// Reads exactly digits uppercase hex characters, for example "1F" gives 31. It returns false at
// the first other character, including lowercase, leaving v partly built.
bool ParseHex(const uint8_t* p, int digits, uint32_t& v) {
    v = 0;
    for (int i = 0; i < digits; ++i) {
        const uint8_t c = p[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        v = v << 4 | uint32_t(d);
    }
    return true;
}

// Reads decimal or octal digits; a character below '0' gives a negative d and fails. For example,
// octal "0011" gives 9, and an '8' in octal fails.
bool ParseNumber(const uint8_t* p, int digits, int base, uint32_t& v) {
    v = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = p[i] - '0';
        if (d < 0 || d >= base) return false;
        v = v * uint32_t(base) + uint32_t(d);
    }
    return true;
}

// The low eight bits of the plain byte sum, used for both the request and the reply sum check.
uint8_t Sum(const uint8_t* p, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i) s += p[i];
    return uint8_t(s);
}

// X and Y hold the bits of 0-0377 octal, the others enough for the tests and beyond.
size_t BitCount(char dev) { return dev == 'X' || dev == 'Y' ? 256 : dev == 'T' || dev == 'C' ? 256 : 8000; }

}  // namespace

// Each station gets bit vectors for X Y M S T C, 8000 D words, 256 timer and 200 counter 16-bit
// values, and 56 32-bit counters for CN200 to CN255. A repeated station number only re-zeroes its
// memory.
FxSim::FxSim(std::vector<uint8_t> stations) {
    for (uint8_t s : stations) {
        Memory& m = mem_[s];
        for (char dev : std::string("XYMSTC")) m.bits[dev].assign(BitCount(dev), 0);
        m.d.assign(8000, 0);
        m.tn.assign(256, 0);
        m.cn.assign(200, 0);
        m.cn32.assign(56, 0);
    }
}

// The at() calls throw std::out_of_range for an unknown station, a device with no bit vector, or
// an ordinal past its end.
bool FxSim::Bit(uint8_t station, char device, uint32_t ordinal) const {
    std::lock_guard l(m_);
    return mem_.at(station).bits.at(device).at(ordinal) != 0;
}

void FxSim::SetBit(uint8_t station, char device, uint32_t ordinal, bool v) {
    std::lock_guard l(m_);
    mem_.at(station).bits.at(device).at(ordinal) = v ? 1 : 0;
}

// Area 7 is D, 8 the timer values and 9 the 16-bit counters. Any other area reads the 32-bit
// counters by address minus 200, so only 200 to 255 are valid there, and any other address throws.
uint32_t FxSim::Word(uint8_t station, uint16_t area, uint32_t address) const {
    std::lock_guard l(m_);
    const Memory& m = mem_.at(station);
    switch (area) {
        case 7:
            return m.d.at(address);
        case 8:
            return m.tn.at(address);
        case 9:
            return m.cn.at(address);
        default:
            return m.cn32.at(address - 200);
    }
}

// The 16-bit areas keep only the low 16 bits of v; the 32-bit counters keep all of it.
void FxSim::SetWord(uint8_t station, uint16_t area, uint32_t address, uint32_t v) {
    std::lock_guard l(m_);
    Memory& m = mem_.at(station);
    switch (area) {
        case 7:
            m.d.at(address) = uint16_t(v);
            break;
        case 8:
            m.tn.at(address) = uint16_t(v);
            break;
        case 9:
            m.cn.at(address) = uint16_t(v);
            break;
        default:
            m.cn32.at(address - 200) = v;
    }
}

// The fixed part is 17 bytes: ENQ, two each for station, PC and command, one for wait, five for
// head, two for count and two for the sum. BW then adds one character per bit, and WW adds four
// hex digits per word, or eight per 32-bit counter. The frame is removed from pending before it is
// checked, so a refused frame never stalls the line.
Simulator::Took FxSim::Take(Bytes& pending, Fault fault, std::vector<Bytes>& chunks) {
    // ENQ, station, PC, command, wait, head (5), count (2), data, sum (2).
    if (pending.size() < 17) return Took::Wait;
    const uint8_t* q = pending.data();
    uint32_t station = 0, units = 0;
    // The station is hex at offsets 1-2 and the unit count is hex at 13-14; a failure here means
    // silence further down, not a NAK.
    const bool headerOk = ParseHex(q + 1, 2, station) && ParseHex(q + 13, 2, units);
    const std::string cmd(q + 5, q + 7);
    const char dev = char(q[8]);
    // The head "TN" or "CN" is followed by three decimal digits at offsets 10-12. Other heads are
    // a device letter plus four digits at 9-12, octal for X and Y, so "Y0011" addresses ordinal 9.
    const bool counterWords = q[9] == 'N' && (dev == 'T' || dev == 'C');
    uint32_t address = 0;
    bool addrOk;
    if (counterWords)
        addrOk = ParseNumber(q + 10, 3, 10, address);
    else if (dev == 'X' || dev == 'Y')
        addrOk = ParseNumber(q + 9, 4, 8, address);
    else
        addrOk = ParseNumber(q + 9, 4, 10, address);
    // CN200 and above are 32-bit, which doubles the write data per unit and widens each read value
    // to eight digits.
    const bool counters32 = counterWords && dev == 'C' && address >= 200;
    size_t data = 0;
    if (cmd == "BW") data = units;
    if (cmd == "WW") data = (counters32 ? 8 : 4) * units;
    // For example, WW on D with count 02 needs 17 + 4·2 = 25 bytes before anything is taken.
    const size_t length = 17 + data;
    if (pending.size() < length) return Took::Wait;
    Bytes req(pending.begin(), pending.begin() + long(length));
    pending.erase(pending.begin(), pending.begin() + long(length));
    auto it = mem_.find(uint8_t(station));
    if (!headerOk || it == mem_.end()) return Took::Request;  // not ours: silence
    Memory& m = it->second;
    uint8_t replyStation = uint8_t(station);
    // Under OtherStation the reply names station+1, so a master that checks the station must
    // discard it.
    if (fault == Fault::OtherStation) replyStation = uint8_t(station + 1);

    // A NAK frame is NAK, the station, "FF" and the code as two hex digits, with no sum; it is
    // still shaped by the current fault.
    auto nak = [&](uint8_t code) {
        std::string s(1, char(kNak));
        Hex(s, replyStation, 2);
        s += "FF";
        Hex(s, code, 2);
        Shape(fault, Bytes(s.begin(), s.end()), chunks);
        return Took::Request;
    };
    uint32_t sum = 0;
    // The sum covers every byte after ENQ up to the two sum digits, and it is checked before the
    // address, so a spoilt frame always gets code 2.
    if (!ParseHex(req.data() + length - 2, 2, sum) || sum != Sum(req.data() + 1, length - 3)) return nak(kSumError);
    // Fault::Negative refuses even a well-formed request, with code 6, the same code as an
    // unparsable address.
    if (fault == Fault::Negative || !addrOk) return nak(kCharacterError);

    // The cell of a bit or word device; null outside the memory.
    auto bitCell = [&](uint32_t ordinal) -> uint8_t* {
        // Counter-word heads and devices without a bit vector, such as D, have no bit cells.
        if (counterWords || !m.bits.count(dev)) return nullptr;
        auto& v = m.bits[dev];
        return ordinal < v.size() ? &v[ordinal] : nullptr;
    };
    auto wordCell = [&](uint32_t a) -> uint16_t* {
        // D without an N head maps to m.d; TN maps to m.tn and CN maps to m.cn; every other device
        // has no word cells.
        std::vector<uint16_t>* v = dev == 'D' && !counterWords ? &m.d : counterWords ? (dev == 'T' ? &m.tn : &m.cn) : nullptr;
        return v && a < v->size() ? &(*v)[a] : nullptr;
    };
    // Only counters 200 to 255 have 32-bit cells; m.cn32 holds exactly those 56.
    auto counter32 = [&](uint32_t a) -> uint32_t* { return a >= 200 && a < 256 ? &m.cn32[a - 200] : nullptr; };

    std::string s;
    if (cmd == "WR") {
        std::string body;
        // For a bit device each unit is one 16-bit word packed least significant bit first from
        // address+16k. For example, reading M0 with only M1 set returns "0002".
        for (uint32_t k = 0; k < units; ++k) {
            if (counters32) {
                uint32_t* c = counter32(address + k);
                if (!c) return nak(kCharacterError);
                Hex(body, *c, 8);
            } else if (dev == 'D' || counterWords) {
                uint16_t* w = wordCell(address + k);
                if (!w) return nak(kCharacterError);
                Hex(body, *w, 4);
            } else {
                uint32_t word = 0;
                for (uint32_t b = 0; b < 16; ++b) {
                    uint8_t* c = bitCell(address + 16 * k + b);
                    if (!c) return nak(kCharacterError);
                    word |= uint32_t(*c) << b;
                }
                Hex(body, word, 4);
            }
        }
        s = std::string(1, char(kStx));
        Hex(s, replyStation, 2);
        s += "FF" + body + char(kEtx);
        // The reply sum covers everything after STX, including the ETX.
        uint8_t check = Sum(reinterpret_cast<const uint8_t*>(s.data()) + 1, s.size() - 1);
        // The fault spoils the reply's sum check only, so the data still arrives complete.
        if (fault == Fault::BadCheck) check ^= 0x5A;
        Hex(s, check, 2);
    } else if (cmd == "BW") {
        // Inputs are refused before anything is checked, and the loop after this validates every
        // bit before any is set, so a refused BW changes no memory.
        if (dev == 'X' || counterWords) return nak(kCharacterError);  // inputs are read-only
        for (uint32_t k = 0; k < units; ++k)
            if (!bitCell(address + k)) return nak(kCharacterError);
        // Data for bit k sits at offset 15+k; '1' sets the bit and any other character clears it.
        for (uint32_t k = 0; k < units; ++k) *bitCell(address + k) = req[15 + k] == '1';
        s = std::string(1, char(kAck));
        Hex(s, replyStation, 2);
        s += "FF";
    } else if (cmd == "WW") {
        // Words are written in order as they are checked, so words before a refused cell or bad
        // digit stay written.
        for (uint32_t k = 0; k < units; ++k) {
            uint32_t v = 0;
            if (counters32) {
                uint32_t* c = counter32(address + k);
                if (!c || !ParseHex(req.data() + 15 + 8 * k, 8, v)) return nak(kCharacterError);
                *c = v;
            } else {
                uint16_t* w = wordCell(address + k);
                if (!w || !ParseHex(req.data() + 15 + 4 * k, 4, v)) return nak(kCharacterError);
                *w = uint16_t(v);
            }
        }
        s = std::string(1, char(kAck));
        Hex(s, replyStation, 2);
        s += "FF";
    } else {
        // Any command other than WR, BW or WW is refused with a character error.
        return nak(kCharacterError);
    }
    Shape(fault, Bytes(s.begin(), s.end()), chunks);
    return Took::Request;
}

}  // namespace nd::sim
