/*
 * Reads and writes recipe tables as CSV text. Writing quotes every field, separates fields with
 * commas, ends rows with CRLF and encodes UTF-16LE with a byte order mark. Reading decodes the
 * bytes and guesses the separator from the first two physical lines. It then splits the whole text
 * into rows and fields under CSV quoting and stores them in a grid as wide as the longest row.
 */
#include "nd/alarms/RecpCsv.h"

#include <algorithm>
#include <array>

#include "nd/codepage.h"

namespace nd::alarms {

namespace {

constexpr std::array<char16_t, 10> kSeparators = {u',', u';', u'#', u'\t', u'|', u'@', u'*', u'-', u'+', u'&'};

// The physical line starting at pos (without its end), quoted line breaks included.
UStringView LineAt(UStringView text, size_t& pos) {
    const size_t start = pos;
    bool quoted = false;
    while (pos < text.size()) {
        const char16_t c = text[pos];
        if (c == u'"') quoted = !quoted;
        else if (!quoted && (c == u'\r' || c == u'\n')) break;
        ++pos;
    }
    UStringView line = text.substr(start, pos - start);
    // Steps over CR, LF or CRLF so that pos sits at the start of the next line.
    if (pos < text.size() && text[pos] == u'\r') ++pos;
    if (pos < text.size() && text[pos] == u'\n') ++pos;
    return line;
}

std::array<int, kSeparators.size()> Counts(UStringView line) {
    std::array<int, kSeparators.size()> n{};
    bool quoted = false;
    // A doubled quote toggles twice, so only separators outside quoted text are counted.
    for (char16_t c : line) {
        if (c == u'"') quoted = !quoted;
        if (quoted) continue;
        for (size_t k = 0; k < kSeparators.size(); ++k)
            if (c == kSeparators[k]) ++n[k];
    }
    return n;
}

}  // namespace

std::vector<uint8_t> RecpCsvBytes(const TStrGrid& g) {
    UString text;
    for (const auto& row : g.Rows()) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c) text += u',';
            text += u'"';
            for (char16_t ch : row[c]) {
                // A quote inside a field is written doubled.
                if (ch == u'"') text += u'"';
                text += ch;
            }
            text += u'"';
        }
        text += u"\r\n";
    }
    const std::string bytes = EncodeUtf16LeBom(text);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

char16_t DetectRecpCsvSeparator(UStringView first, UStringView second) {
    const auto a = Counts(first), b = Counts(second);
    int best = -1, bestN = 0;
    // First choice is a separator found the same nonzero number of times on both lines; the
    // largest count wins, and ties go to the earlier entry of kSeparators. Example: lines a,b and
    // 1,-2 each have one comma, while '-' appears only on the second line, so the comma wins.
    // Otherwise the largest count on either line wins, and with no separator at all, the comma.
    for (size_t k = 0; k < kSeparators.size(); ++k)
        if (a[k] > 0 && a[k] == b[k] && a[k] > bestN) best = int(k), bestN = a[k];
    if (best < 0)
        for (size_t k = 0; k < kSeparators.size(); ++k)
            if (std::max(a[k], b[k]) > bestN) best = int(k), bestN = std::max(a[k], b[k]);
    return best < 0 ? u',' : kSeparators[size_t(best)];
}

bool ParseRecpCsvText(UStringView text, TStrGrid& g) {
    g.Clear();
    if (text.empty()) return false;
    size_t pos = 0;
    const UStringView l1 = LineAt(text, pos);
    const UStringView l2 = LineAt(text, pos);
    const char16_t sep = DetectRecpCsvSeparator(l1, l2);

    std::vector<std::vector<UString>> rows;
    std::vector<UString> row;
    UString field;
    bool quoted = false, open = false;
    size_t width = 0;
    auto endRow = [&] {
        open = false;
        row.push_back(std::move(field));
        field.clear();
        width = std::max(width, row.size());
        rows.push_back(std::move(row));
        row.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        // open marks that the current row has content; only a line end outside quotes leaves it
        // unset.
        if (quoted || (ch != u'\r' && ch != u'\n')) open = true;
        // Inside quotes a doubled quote stands for one literal quote, and a single quote ends the
        // quoted part. Separators and line breaks inside quotes stay as text.
        if (quoted) {
            if (ch != u'"') field += ch;
            else if (i + 1 < text.size() && text[i + 1] == u'"') field += u'"', ++i;
            else quoted = false;
        } else if (ch == u'"') {
            // A quote outside quotes starts quoted text, even in the middle of a field.
            quoted = true;
        } else if (ch == sep) {
            row.push_back(std::move(field));
            field.clear();
        } else if (ch == u'\r' || ch == u'\n') {
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            // A lone CR, a lone LF and CRLF each end one row; an empty line gives a row with one
            // empty field.
            endRow();
        } else {
            field += ch;
        }
    }
    // A last line without its end still counts; a final line end opens no row.
    if (open) endRow();
    if (rows.empty()) return false;
    // Rows shorter than the widest one fill only their leading cells.
    g.SetSize(int(rows.size()), int(width));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) g.Cell(int(r), int(c)) = std::move(rows[r][c]);
    return true;
}

bool ParseRecpCsv(std::span<const uint8_t> bytes, TStrGrid& g) { return ParseRecpCsvText(DecodeText(bytes), g); }

}  // namespace nd::alarms
