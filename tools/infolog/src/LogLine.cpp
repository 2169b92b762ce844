/*
 * Turns received datagrams into display lines and decides which of them show. FormatRecord decodes
 * a package and builds "[level][time][sequence][address:port][source] data"; TLogFilter::Add then
 * takes each line with its level and passes on lines at or above the minimum, plus up to before_
 * held lines ahead of each and after_ lines following it. Changing the level or the trace clears
 * the held lines and the count.
 */
#include "LogLine.h"

#include <ctime>
#include <cstdio>

namespace nd::infolog {

// Looks up one of seven tags by the normalized level, from [FD] at 0 to [S] at 6.
UStringView LevelTag(int level) {
    static const char16_t* const kTags[] = {u"[FD]", u"[XD]", u"[D]", u"[I]", u"[W]", u"[E]", u"[S]"};
    return kTags[NormalLevel(level)];
}

// FILETIME counts 100 ns ticks, so ticks / 10000 gives milliseconds and % 1000 the part within the
// second; the seconds go through localtime_r, and a failed conversion gives the all-zero text.
UString TimeText(FILETIME utc) {
    const uint64_t ticks = FileTimeToU64(utc);
    const int ms = int(ticks / 10000 % 1000);
    const time_t secs = time_t(UnixFromFileTime(utc));
    std::tm t{};
    if (!localtime_r(&secs, &t)) return u"0000-00-00,00:00:00:000";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d,%02d:%02d:%02d:%03d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec, ms);
    return FromUtf8(buf);
}

FormattedLine FormatRecord(const TExtInfoLogPkg& pkg, bool showAddress) {
    FormattedLine out;
    const auto rec = ReadPkg(pkg.datagram.data(), pkg.datagram.size());
    // An unreadable datagram gives a line with valid false and empty text.
    if (!rec) return out;
    UString data;
    if (rec->kind == uint16_t(PkgKind::Binary)) {
        data = u"(Len=" + FromUtf8(std::to_string(rec->dataLength)) + u") ";
        static const char16_t kHex[] = u"0123456789ABCDEF";
        // Binary data shows its stated length, then at most kMaxHexBytes bytes as uppercase hex
        // pairs, each followed by a space; e.g. bytes 0x1F 0xA0 become "1F A0 ". Kinds other than
        // text and binary keep empty data.
        const size_t n = std::min(rec->data.size(), kMaxHexBytes);
        data.reserve(data.size() + 3 * n);
        for (size_t i = 0; i < n; ++i) {
            data.push_back(kHex[rec->data[i] >> 4]);
            data.push_back(kHex[rec->data[i] & 15]);
            data.push_back(u' ');
        }
    } else if (rec->kind == uint16_t(PkgKind::Text)) {
        data = rec->text;
    }
    out.valid = true;
    out.level = NormalLevel(rec->level);
    out.text.reserve(64 + data.size());
    out.text += LevelTag(out.level);
    out.text += u"[" + TimeText(rec->time) + u"][" + FromUtf8(std::to_string(rec->sequence)) + u"][";
    if (showAddress) out.text += FromUtf8(pkg.address) + u":" + FromUtf8(std::to_string(pkg.port)) + u"][";
    // A package without a source shows NoName.
    out.text += rec->source.empty() ? UString(u"NoName") : rec->source;
    out.text += u"] ";
    out.text += data;
    return out;
}

void TLogFilter::SetMinLevel(int level) {
    minLevel_ = level;
    Reset();
}

void TLogFilter::SetTrace(int before, int after) {
    before_ = before < 0 ? 0 : before;
    after_ = after < 0 ? 0 : after;
    Reset();
}

void TLogFilter::Reset() {
    trace_.clear();
    countdown_ = 0;
}

// A line at or above the minimum first releases the held lines, then shows itself and restarts the
// after count; a lower line shows while that count lasts, else it is held among the last before_
// lines. E.g. before 2, after 1, minimum W: D1 D2 D3 W D4 D5 shows D2 D3 W D4.
void TLogFilter::Add(int level, UString line, std::vector<UString>& show) {
    if (level >= minLevel_) {
        for (UString& t : trace_) show.push_back(std::move(t));
        trace_.clear();
        countdown_ = after_;
        show.push_back(std::move(line));
        return;
    }
    // A trace shows as many following lines as its choice says.
    if (countdown_ > 0) {
        --countdown_;
        show.push_back(std::move(line));
        return;
    }
    // Without before context, lower lines outside the after count are dropped at once.
    if (before_ == 0) return;
    trace_.push_back(std::move(line));
    // Only the newest before_ lines are kept; the oldest goes first.
    if (int(trace_.size()) > before_) trace_.pop_front();
}

}  // namespace nd::infolog
