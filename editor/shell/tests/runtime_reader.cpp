/*
 * Reads the files the editor writes, following the runtime's loading rules. Languages parses the
 * MultiLang.dat header once, from a count, a language bit mask and block offsets. Each language
 * selection then copies that language's block, and GetText indexes 12-byte entries inside it.
 * ReadProject loads project.ndeprj with pugixml and takes each option from a fixed place. Absent
 * nodes give empty attribute strings, so missing options read as 0 or empty.
 */
#include "runtime_reader.h"

#include <pugixml.hpp>

#include <fstream>
#include <iterator>

namespace rtreader {

namespace {

// Little-endian 32-bit word. Bytes 01 02 00 00 give 513. A word that runs past the end reads as 0
// instead of failing.
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    return at + 4 <= b.size() ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                                    uint32_t(b[at + 3]) << 24
                              : 0;
}

// _wtoi: optional sign and leading digits, 0 when none.
int WToI(const pugi::char_t* s) {
    // Leading spaces and tabs are skipped and a sign is taken. Digits stop being added once the
    // value reaches 0x7FFFFFFF. For example, " -42x" gives -42.
    if (!s) return 0;
    while (*s == ' ' || *s == '\t') ++s;
    bool neg = false;
    if (*s == '-' || *s == '+') neg = *s++ == '-';
    long long v = 0;
    while (*s >= '0' && *s <= '9' && v < 0x7FFFFFFF) v = v * 10 + (*s++ - '0');
    return int(neg ? -v : v);
}

nd::UString Text(const pugi::xml_attribute& a) { return nd::FromUtf8(a.value()); }

// The next sibling element named `name`, searching forward from `from` (itself included).
pugi::xml_node FindFrom(pugi::xml_node from, const char* name) {
    // Non-element nodes such as text or comments are skipped. A null starting node yields a null
    // result.
    for (pugi::xml_node n = from; n; n = n.next_sibling())
        if (n.type() == pugi::node_element && std::string(n.name()) == name) return n;
    return {};
}

}  // namespace

// An index of 30 or more, or the current one, returns 0 without reading. current_ starts at 30, so
// the first valid selection always reads the file. current_ is updated before the open, so a
// failed read still changes it.
int Languages::SelectLanguage(int n) {
    if (n >= 30 || n == current_) return 0;
    current_ = n;
    std::ifstream f(path_, std::ios::binary);
    if (!f) return 0;
    ++reads_;
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    // The header is parsed only on the first successful read. Bytes 8 to 11 hold the block count,
    // 12 to 15 the mask, and the offsets follow from byte 16.
    if (!headerRead_) {
        if (b.size() < 16) return 6002;
        const uint32_t count = Word(b, 8);
        mask_ = Word(b, 12);
        if (16 + size_t(count) * 4 > b.size()) return 6002;
        offsets_.clear();
        for (uint32_t i = 0; i < count; ++i) offsets_.push_back(Word(b, 16 + i * 4));
        headerRead_ = true;
    }
    // The block index counts the mask bits set below n. With mask 0b1011 and n=3, bits 0 and 1 are
    // set, so k=2. If n's bit is clear, the previous block is kept.
    if (mask_ & (1u << n)) {
        int k = 0;
        for (int i = 0; i < n; ++i) k += (mask_ >> i) & 1;
        if (size_t(k) >= offsets_.size()) return 6002;
        const size_t at = offsets_[size_t(k)];
        const uint32_t len = Word(b, at);
        // A block starts with its total length, including those 4 bytes. The stored text is the
        // len-4 bytes after it.
        if (len < 4 || at + len > b.size()) return 6002;
        block_.assign(b.begin() + long(at) + 4, b.begin() + long(at + len));
    }
    return 0;
}

// Entry n-1 sits at (n-1)*12, with the text offset at +4 and the unit count at +8. The count
// includes a terminator, so 3 units yield 2 UTF-16 characters read little-endian.
std::optional<nd::UString> Languages::GetText(uint32_t n) const {
    n &= 0xFFFFFF;
    if (n == 0) return nd::UString();
    const size_t entry = size_t(n - 1) * 12;
    if (entry + 12 > block_.size()) return std::nullopt;
    const uint32_t off = Word(block_, entry + 4), units = Word(block_, entry + 8);
    if (units == 0 || off + size_t(units) * 2 > block_.size()) return std::nullopt;
    nd::UString s;
    for (uint32_t i = 0; i + 1 < units; ++i) s.push_back(char16_t(block_[off + i * 2] | block_[off + i * 2 + 1] << 8));
    return s;
}

ProjectOptions ReadProject(const std::string& path) {
    ProjectOptions o;
    pugi::xml_document doc;
    // An unreadable file returns the defaults with Found still false.
    if (!doc.load_file(path.c_str())) return o;
    o.Found = true;
    const pugi::xml_node root = doc.document_element();
    const pugi::xml_node first = root.first_child();
    // The screen size comes from the root's first child, whatever its name.
    o.ScrWidth = WToI(first.attribute("ScrWidth").value());
    o.ScrHeight = WToI(first.attribute("ScrHeight").value());
    const pugi::xml_node rt = FindFrom(first.next_sibling(), "RunTimeOpt");
    const char* tb = rt.attribute("TimeBase").value();
    // An absent or empty TimeBase falls back to 500, while an explicit "0" gives 0.
    o.TimeBase = *tb ? WToI(tb) : 500;
    o.Title = Text(rt.attribute("Title"));
    o.UseSound = WToI(rt.attribute("UseSound").value());
    o.UseIntKeyBoard = WToI(rt.attribute("UseIntKeyBoard").value());
    o.UseInfoLog = WToI(rt.attribute("UseInfoLog").value());
    o.ForbidExitRuntime = WToI(rt.attribute("ForbidExitRuntime").value());
    o.ForbidTaskSwitch = WToI(rt.attribute("ForbidTaskSwitch").value());
    // MultiLangOpt is searched only after RunTimeOpt, so without RunTimeOpt, RunDefLang is 0.
    const pugi::xml_node ml = rt ? FindFrom(rt.next_sibling(), "MultiLangOpt") : pugi::xml_node();
    o.RunDefLang = WToI(ml.attribute("RunDefLang").value());

    const pugi::xml_node pics = root.child("PicMgr");
    o.PicCount = WToI(pics.attribute("PicCount").value());
    pugi::xml_node from = pics.first_child();
    // Pic0, Pic1 and so on are searched forward in order. The first missing index ends the scan,
    // although PicCount keeps the attribute's value.
    for (int i = 0; i < o.PicCount; ++i) {
        const pugi::xml_node p = FindFrom(from, ("Pic" + std::to_string(i)).c_str());
        if (!p) break;
        if (std::string(p.attribute("RunAutoOpen").value()) == "1") o.StartPictures.push_back(Text(p.attribute("Name")));
        from = p.next_sibling();
    }
    const pugi::xml_node fmts = root.child("LangDateFmt");
    // Lang0 to Lang29 are checked and gaps are skipped, so DateFmts can be shorter than the
    // highest index.
    for (int i = 0; i < 30; ++i) {
        const pugi::xml_node l = fmts.child(("Lang" + std::to_string(i)).c_str());
        if (!l) continue;
        o.DateFmts.push_back({Text(l.attribute("Name")), Text(l.attribute("LongDate")), Text(l.attribute("ShortDate")),
                              Text(l.attribute("LongTime")), Text(l.attribute("ShortTime"))});
    }
    const pugi::xml_node alm = root.child("AlarmOpt");
    o.AlarmSaveToFile = WToI(alm.attribute("SaveToFile").value());
    o.AlarmRTBufCount = WToI(alm.attribute("RTBufCount").value());
    o.AlarmKeepTime = WToI(alm.attribute("KeepTime").value());
    o.AlarmPri = WToI(alm.attribute("Pri").value());
    o.AlmGroupName = Text(alm.attribute("AlmGroupName"));
    o.AlarmInterval = WToI(alm.child("Store").attribute("Interval").value());
    const pugi::xml_node log = root.child("VarLogOpt");
    o.LogSaveToFile = WToI(log.attribute("SaveToFile").value());
    o.LogKeepTime = WToI(log.attribute("KeepTime").value());
    o.LogInterval = WToI(log.child("Store").attribute("Interval").value());
    return o;
}

}  // namespace rtreader
