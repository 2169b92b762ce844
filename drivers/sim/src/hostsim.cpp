// An Omron PLC in Host Link C mode: RR/RH/RL/RJ/RC/RD and their writes, MS and SC, the FCS,
// end codes for what it refuses, writes refused in RUN mode.
#include <cstdio>
#include <cstring>
#include <string>

#include "nd/plcsim.h"

namespace nd::sim {

namespace {

// End codes placed in replies: writes in the wrong mode, a bad FCS, a format error, an entry
// error, and an unknown header.
constexpr uint8_t kNotInRun = 0x01, kFcsError = 0x13, kFormatError = 0x14, kEntryError = 0x15, kUnknown = 0x16;
// Every memory area of every unit holds this many 16-bit words.
constexpr size_t kWords = 10000;

// The FCS is the XOR of every character, for example "AB" gives 0x41^0x42 = 0x03.
uint8_t Fcs(const std::string& s) {
    uint8_t x = 0;
    for (char c : s) x ^= uint8_t(c);
    return x;
}

void Hex(std::string& s, uint32_t v, int digits) {
    char b[12];
    std::snprintf(b, sizeof b, "%0*X", digits, unsigned(v));
    s += b;
}

// Checks bounds before reading. Hex letters count only when base is 16, and lowercase is always
// refused, for example "0100" in base 10 gives 100.
bool Number(const std::string& s, size_t at, int digits, int base, uint32_t& v) {
    if (at + size_t(digits) > s.size()) return false;
    v = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = s[at + size_t(i)];
        int d = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        v = v * uint32_t(base) + uint32_t(d);
    }
    return true;
}

}  // namespace

// Each unit gets the six areas R H L J C D, zeroed.
HostSim::HostSim(std::vector<uint8_t> units) {
    for (uint8_t u : units)
        for (char c : std::string("RHLJCD")) mem_[u].words[c].assign(kWords, 0);
}

// The low two bits of status are the mode that SC changes, MS reports and writes check.
void HostSim::SetMode(uint8_t unit, uint8_t status) {
    std::lock_guard l(m_);
    mem_.at(unit).status = status;
}

uint8_t HostSim::Mode(uint8_t unit) const {
    std::lock_guard l(m_);
    return mem_.at(unit).status;
}

uint16_t HostSim::Word(uint8_t unit, char memory, uint32_t address) const {
    std::lock_guard l(m_);
    return mem_.at(unit).words.at(memory).at(address);
}

void HostSim::SetWord(uint8_t unit, char memory, uint32_t address, uint16_t v) {
    std::lock_guard l(m_);
    mem_.at(unit).words.at(memory).at(address) = v;
}

size_t HostSim::ModeChanges() const {
    std::lock_guard l(m_);
    return modeChanges_;
}

// A frame ends at the first "*" plus CR found after index 1, and it is removed before any check.
// Its layout is "@", a two-digit decimal unit, a two-character header, text, two FCS hex digits,
// then "*" and CR, so it has at least 9 characters.
Simulator::Took HostSim::Take(Bytes& pending, Fault fault, std::vector<Bytes>& chunks) {
    // "@" ... FCS "*" CR
    size_t end = 0;
    for (size_t i = 1; i + 1 < pending.size(); ++i)
        if (pending[i] == '*' && pending[i + 1] == '\r') {
            end = i + 2;
            break;
        }
    if (!end) return Took::Wait;
    const std::string frame(pending.begin(), pending.begin() + long(end));
    pending.erase(pending.begin(), pending.begin() + long(end));
    uint32_t unit = 0;
    // A frame too short or with a non-decimal unit is consumed as a request but gets no reply.
    if (frame.size() < 9 || !Number(frame, 1, 2, 10, unit)) return Took::Request;
    auto it = mem_.find(uint8_t(unit));
    if (it == mem_.end()) return Took::Request;  // not ours: silence
    Memory& m = it->second;
    const std::string header = frame.substr(3, 2);
    // The text is what lies between the header and the FCS, for example "01000002" in a read of
    // two words from 100.
    const std::string text = frame.substr(5, frame.size() - 9);
    const uint8_t replyUnit = fault == Fault::OtherStation ? uint8_t(unit + 1) : uint8_t(unit);

    // The reply echoes the header, adds the end code as two hex digits and then the data, and ends
    // with the FCS over all of that plus "*" and CR. The unit is printed modulo 100 so it always
    // fits two digits.
    auto reply = [&](uint8_t endCode, const std::string& data) {
        char u[3];
        std::snprintf(u, sizeof u, "%02u", unsigned(replyUnit % 100));
        std::string s = std::string("@") + u + header;
        Hex(s, endCode, 2);
        s += data;
        uint8_t fcs = Fcs(s);
        if (fault == Fault::BadCheck) fcs ^= 0x21;
        Hex(s, fcs, 2);
        s += "*\r";
        Shape(fault, Bytes(s.begin(), s.end()), chunks);
        return Took::Request;
    };
    uint32_t fcs = 0;
    // The FCS covers the frame from "@" through the last text character.
    if (!Number(frame, frame.size() - 4, 2, 16, fcs) || fcs != Fcs(frame.substr(0, frame.size() - 4)))
        return reply(kFcsError, "");
    // Fault::Negative answers with end code 0x15, which the test expects the driver to report as
    // code 21.
    if (fault == Fault::Negative) return reply(kEntryError, "");

    if (header == "MS") {
        std::string data;
        // The status is reported as two hex digits followed by "00".
        Hex(data, m.status, 2);
        data += "00";
        return reply(0, data);
    }
    if (header == "SC") {
        if (text != "02" && text != "03" && text != "00") return reply(kFormatError, "");
        // Text "00" selects mode 0, "02" selects 3 and "03" selects 2. The upper status bits are
        // kept, and each accepted SC counts once in modeChanges_.
        const uint8_t mode = text == "00" ? 0 : text == "02" ? 3 : 2;
        m.status = uint8_t((m.status & ~3u) | mode);
        ++modeChanges_;
        return reply(0, "");
    }
    const char op = header[0], memory = header[1];
    auto words = m.words.find(memory);
    // The first header character is the operation, and the second selects the memory, which must
    // be one of the six areas.
    if ((op != 'R' && op != 'W') || words == m.words.end()) return reply(kUnknown, "");
    std::vector<uint16_t>& w = words->second;
    uint32_t address = 0;
    if (!Number(text, 0, 4, 10, address)) return reply(kFormatError, "");
    if (op == 'R') {
        uint32_t count = 0;
        // A read's text is exactly four decimal digits of address and four of count, and a count
        // of zero is refused. For example, "01000002" returns the eight hex digits of words 100
        // and 101.
        if (text.size() != 8 || !Number(text, 4, 4, 10, count) || count == 0) return reply(kFormatError, "");
        if (address + count > w.size()) return reply(kEntryError, "");
        std::string data;
        for (uint32_t k = 0; k < count; ++k) Hex(data, w[address + k], 4);
        return reply(0, data);
    }
    // Writes are refused while the low status bits equal 2, before the text is checked.
    if ((m.status & 3) == 2) return reply(kNotInRun, "");
    const size_t digits = text.size() - 4;
    // After the address, the text must hold whole groups of four hex digits, one group per word.
    if (digits == 0 || digits % 4) return reply(kFormatError, "");
    if (address + digits / 4 > w.size()) return reply(kEntryError, "");
    for (size_t k = 0; k < digits / 4; ++k) {
        uint32_t v = 0;
        // The range is checked before the loop, but a bad digit mid-way leaves the earlier words
        // written.
        if (!Number(text, 4 + 4 * k, 4, 16, v)) return reply(kFormatError, "");
        w[address + k] = uint16_t(v);
    }
    return reply(0, "");
}

}  // namespace nd::sim
