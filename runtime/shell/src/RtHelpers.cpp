/*
 * Formats numbers for display and supplies small file-system helpers: free space of a folder,
 * creating nested folders, recording a record folder in RecPath.xml, and finding a folder by name
 * in a GetOemPath list. Both fixed and exponent forms clamp decimals to 0..30. A fixed form that
 * would be too long is given in exponent form instead.
 */
#include "nd/runtime/RtHelpers.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>

#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/xml.h"

namespace nd::rt {

namespace {

constexpr int kMaxDecimals = 30;

UString Exponent(double v, int decimals) { return CrtFormat(u"%1.*E", std::clamp(decimals, 0, kMaxDecimals), v); }

UString Fixed(double v, int width, int decimals) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    width = std::clamp(width, 0, int(kMaxNumberText));
    // Past 1e40 no fixed form fits; the exponent form says the same in fewer characters.
    if (!(std::fabs(v) < 1e40)) return Exponent(v, decimals);
    // The zero flag pads to the width with leading zeros. Example: v = 3.5, width 7 and decimals 2
    // give "0003.50".
    UString s = CrtFormat(u"%0*.*f", width, decimals, v);
    return s.size() > kMaxNumberText ? Exponent(v, std::min(decimals, 15)) : s;
}

// Only a string with a decimal point is trimmed, so "1200" keeps its zeros, "12.500" becomes
// "12.5" and "12.000" becomes "12".
UString TrimZeros(UString s) {
    if (s.find(u'.') == UString::npos) return s;
    while (!s.empty() && s.back() == u'0') s.pop_back();
    if (!s.empty() && s.back() == u'.') s.pop_back();
    return s;
}

}  // namespace

UString FormatNumber(double value, int digits, int decimals, bool exponent) {
    if (exponent) return Exponent(value, decimals);
    // The width counts the integer digits, the point and the decimals. Example: digits 4 and
    // decimals 2 give width 7.
    const int w = decimals == 0 ? digits : digits + decimals + 1;
    return Fixed(value, w, decimals);
}

UString AutoFormatNumber(double v) {
    // Integral by the value itself: a 32-bit cast would call 5e9 fractional and overflow.
    if (std::isfinite(v) && v == std::trunc(v)) {
        // Integral values print with six decimals that TrimZeros removes: 42 becomes "42.000000"
        // and then "42".
        const UString s = Fixed(v, 0, 6);
        return s.find(u'E') == UString::npos ? TrimZeros(s) : s;
    }
    if (!std::isfinite(v)) return CrtFormat(u"%f", v);
    const double m = std::fabs(v);
    UString s;
    // Decimals shrink as the integer part grows. Example: 123.456789 falls in the band below 1000
    // and becomes "123.4568", while magnitudes below 1 or from one million up use the exponent
    // form.
    if (m < 1) return Exponent(v, 7);
    if (m < 100) s = Fixed(v, 7, 5);
    else if (m < 1000) s = FormatNumber(v, 1, 4, false);
    else if (m < 10000) s = FormatNumber(v, 1, 3, false);
    else if (m < 100000) s = FormatNumber(v, 1, 2, false);
    else if (m < 1000000) s = FormatNumber(v, 1, 1, false);
    else return Exponent(v, 7);
    return TrimZeros(s);
}

int GetFolderFreeSpace(const std::string& folder) {
    const std::string path = ResolveExisting(folder).value_or(NormalizeSeparators(folder));
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0 || st.f_blocks == 0) return 0;
    // Gives the whole percentage of blocks available to unprivileged users. It answers 0 when
    // statvfs fails or reports no blocks.
    return int(100.0 * double(st.f_bavail) / double(st.f_blocks));
}

bool CreateFolderPath(const std::string& path) {
    const std::string p = NormalizeSeparators(path);
    if (FolderExists(p)) return true;
    // Creates each missing prefix that ends before a '/', from the root down. The search starts at
    // index 1 so a leading '/' is not taken as a level. A mkdir that fails while the folder
    // nevertheless exists still counts as done.
    for (size_t at = p.find('/', 1); at != std::string::npos; at = p.find('/', at + 1)) {
        const std::string level = p.substr(0, at);
        if (FolderExists(level)) continue;
        if (::mkdir(level.c_str(), 0777) != 0 && !FolderExists(level)) return false;
    }
    return true;
}

bool SaveRecPath(const std::string& projectDir, UStringView kind, UStringView folder) {
    const std::string path = ResolveForCreate(projectDir + "RecPath.xml");
    xml::Document doc;
    xml::Element root;
    // An existing RecPath.xml keeps its other entries. A missing or unreadable file, or one with
    // another root name, is replaced by a new Path root.
    if (FileExists(path) && doc.Load(path)) root = doc.Root();
    if (!root || root.Name() != u"Path") root = doc.Reset(u"Path");
    xml::Element e = root.FirstChild(kind);
    if (!e) e = root.AppendChild(kind);
    e.SetText(folder);
    return doc.Save(path);
}

// The first target with the name wins, and out stays empty when none has it.
void GetOemPath(const std::vector<OemPath>& targets, UStringView name, UString& out) {
    out.clear();
    for (const OemPath& t : targets)
        if (t.name == name) {
            out = t.folder;
            return;
        }
}

}  // namespace nd::rt
