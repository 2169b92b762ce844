// What the information logger does with a received datagram, without widgets: the
// stored record, the line it becomes, and the level filter with its error trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "nd/infolog/InfoLogPkg.h"
#include "nd/ustring.h"

namespace nd::infolog {

// One received datagram as the queues keep it: the sender and the bytes unchanged.
struct TExtInfoLogPkg {
    std::string address;  // dotted IPv4, at most 31 characters
    uint16_t port = 0;
    std::vector<uint8_t> datagram;
};

// The level tags, by level.
UStringView LevelTag(int level);

// The longest binary payload shown as hexadecimal; the rest of a longer one is cut.
constexpr size_t kMaxHexBytes = 4095;

// "yyyy-mm-dd,hh:nn:ss:mmm" in local time.
UString TimeText(FILETIME utc);

// The view's line for a record; nothing for bytes that are no datagram.
struct FormattedLine {
    bool valid = false;
    int level = 0;  // normalised
    UString text;
};
FormattedLine FormatRecord(const TExtInfoLogPkg& pkg, bool showAddress);

// Level filter with error trace: lines below the minimum level are kept (at most
// `before` of them) and shown ahead of the next line that passes, and `after` lines
// follow a passing line.
class TLogFilter {
public:
    void SetMinLevel(int level);
    void SetTrace(int before, int after);
    int MinLevel() const { return minLevel_; }
    int Before() const { return before_; }
    int After() const { return after_; }

    // The lines to show, in order, for one more line.
    void Add(int level, UString line, std::vector<UString>& show);

private:
    void Reset();
    int minLevel_ = infoHint;
    int before_ = 0;
    int after_ = 0;
    int countdown_ = 0;
    std::deque<UString> trace_;
};

}  // namespace nd::infolog
