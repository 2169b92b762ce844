/*
 * Parses AppScript.dat bytes in the layout the runtime reads, giving no result for any malformed,
 * short or overlong input. Bytes is a cursor over a borrowed vector: Get copies fixed-size values,
 * Units copies UTF-16 code units, and Link and Text build the two string records from them.
 * ReadAppScripts reads five counts, then the start and exit links, then each kind's records in
 * order. It requires every byte to be consumed, and it turns the cursor's exceptions into an empty
 * result.
 */
#include "appscript_reader.h"

#include <cstring>
#include <stdexcept>

namespace rtreader {

namespace {

class Bytes {
public:
    explicit Bytes(const std::vector<uint8_t>& b) : b_(b) {}
    template <class T>
    T Get() {
        // pos_ never passes size, so the subtraction cannot wrap.
        if (b_.size() - pos_ < sizeof(T)) throw std::runtime_error("end of file");
        T v;
        std::memcpy(&v, b_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }
    nd::UString Units(uint32_t n) {
        // The check is done in code units, so a huge n cannot overflow n * 2 before the check
        // runs.
        if ((b_.size() - pos_) / 2 < n) throw std::runtime_error("end of file");
        nd::UString s(n, u'\0');
        std::memcpy(s.data(), b_.data() + pos_, size_t(n) * 2);
        pos_ += size_t(n) * 2;
        return s;
    }
    // The link record: character count, characters, compiled-token count.
    nd::UString Link() {
        const int32_t n = Get<int32_t>();
        if (n < 0) throw std::runtime_error("negative length");
        nd::UString s = Units(uint32_t(n));
        // Only records with zero compiled tokens are accepted.
        if (Get<int32_t>() != 0) throw std::runtime_error("tokens");
        return s;
    }
    // The archive's counted Unicode text.
    nd::UString Text() {
        // After the marker, a length byte of 0xFF escapes to a 16-bit length, and 0xFFFF escapes
        // again to a 32-bit length. For example, FF FE FF 02 means 2 units.
        if (Get<uint8_t>() != 0xFF || Get<uint16_t>() != 0xFFFE) throw std::runtime_error("not a Unicode text");
        uint32_t n = Get<uint8_t>();
        if (n == 0xFF) {
            n = Get<uint16_t>();
            if (n == 0xFFFF) n = Get<uint32_t>();
        }
        return Units(n);
    }
    bool AtEnd() const { return pos_ == b_.size(); }

private:
    // The vector is borrowed and must outlive the cursor.
    const std::vector<uint8_t>& b_;
    size_t pos_ = 0;
};

}  // namespace

std::optional<AppScripts> ReadAppScripts(const std::vector<uint8_t>& bytes) {
    try {
        Bytes in(bytes);
        AppScripts a;
        // The counts are for timers, data changes, hot keys, events and user scripts, in that
        // order; any negative count rejects the file.
        int32_t n[5];
        for (int32_t& c : n) {
            c = in.Get<int32_t>();
            if (c < 0) return std::nullopt;
        }
        a.Start = in.Link();
        a.Exit = in.Link();
        for (int i = 0; i < n[0]; ++i) {
            const int32_t period = in.Get<int32_t>();
            a.Timers.push_back({period, in.Link()});
        }
        for (int i = 0; i < n[1]; ++i) {
            nd::UString var = in.Link();
            a.VarChanges.push_back({var, in.Link()});
        }
        for (int i = 0; i < n[2]; ++i) {
            const uint16_t key = in.Get<uint16_t>();
            const uint16_t group = in.Get<uint16_t>();
            a.HotKeys.push_back({key, group, in.Link()});
        }
        for (int i = 0; i < n[3]; ++i) {
            const uint16_t kind = in.Get<uint16_t>();
            const int32_t period = in.Get<int32_t>();
            nd::UString cond = in.Link();
            a.Events.push_back({kind, period, cond, in.Link()});
        }
        for (int i = 0; i < n[4]; ++i) {
            nd::UString name = in.Text();
            a.Users.push_back({name, in.Link()});
        }
        // Trailing bytes reject the file.
        if (!in.AtEnd()) return std::nullopt;
        return a;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace rtreader
