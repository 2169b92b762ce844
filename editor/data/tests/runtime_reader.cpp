/*
 * Reads the variable database and the alarm group tree the way the runtime does. At is a
 * bounds-checked copy of a fixed-size value, and Units reads a zero-terminated run of UTF-16 units
 * through it. LoadVarDb expects a 128-byte header holding version and count, then one 128-byte
 * record per variable. After the records come 256-byte text blocks that string variables can point
 * into. LoadAlmGroups decodes UTF-16LE text lines and builds a tree in which each line's
 * indentation selects its parent.
 */
#include "runtime_reader.h"

#include <cstring>

#include "nd/numtext.h"

namespace rt {

namespace {

// When the read would pass the end, At returns false and leaves v untouched, so callers that
// ignore the result keep the field's default.
template <class T>
bool At(const std::vector<uint8_t>& f, size_t off, T& v) {
    if (off + sizeof(T) > f.size()) return false;
    std::memcpy(&v, f.data() + off, sizeof(T));
    return true;
}

// Stops at max units, at a zero unit, or at the end of the file, whichever comes first.
nd::UString Units(const std::vector<uint8_t>& f, size_t off, size_t max) {
    nd::UString s;
    for (size_t i = 0; i < max; ++i) {
        char16_t c = 0;
        if (!At(f, off + 2 * i, c) || c == 0) break;
        s.push_back(c);
    }
    return s;
}

}  // namespace

int LoadVarDb(const std::vector<uint8_t>& f, VarDb& out,
              const std::function<nd::UString(uint32_t)>& textById) {
    int32_t n = 0, kept = 0;
    // Any header field past the end, or a negative count, is rejected before out.vars is touched.
    if (!At(f, 0, out.version) || !At(f, 4, n) || !At(f, 8, kept) || n < 0) return 13;
    out.vars.clear();
    // Bytes the reader takes of a record, by kind.
    const size_t take[] = {68, 80, 92, 108, 84};
    for (int j = 0; j < n; ++j) {
        // Record j starts at 128*(j+1), right after the 128-byte header. Record 0, for example, is
        // at 128.
        const size_t r = 128 * size_t(j + 1);
        Var v;
        v.number = j + 1;
        if (!At(f, r + 2, v.kind) || v.kind < 1 || v.kind > 4) return 13;
        // The bytes needed depend on the kind. A kind 3 record at 128 needs a file of at least 236
        // bytes.
        if (r + take[v.kind] > f.size()) return 13;
        v.name = Units(f, r + 4, 32);
        At(f, r + 68, v.commentId);
        At(f, r + 74, v.keepFlags);
        switch (v.kind) {
        case 1: At(f, r + 76, v.dValue); break;
        case 2: At(f, r + 76, v.iValue); At(f, r + 80, v.iMin); At(f, r + 84, v.iMax); At(f, r + 88, v.iDead); break;
        case 3: At(f, r + 76, v.fValue); At(f, r + 84, v.fMin); At(f, r + 92, v.fMax); At(f, r + 100, v.fDead); break;
        case 4:
            At(f, r + 76, v.textId);
            At(f, r + 80, v.keptIndex);
            // Only variables numbered above 17 get a start text.
            if (v.number > 17) {
                // The block is used only when the record names one.
                if ((v.keepFlags & 0x03) && v.keptIndex >= 0) {
                    // The text blocks follow all n records. With n = 20 and keptIndex 2, b =
                    // 128*21 + 512 = 3200.
                    const size_t b = 128 * size_t(n + 1) + 256 * size_t(v.keptIndex);
                    if (b + 256 > f.size()) return 13;
                    v.startText = Units(f, b, 127);
                } else {
                    // Without a kept block, the text comes from the id lookup, cut to 127 units.
                    v.startText = textById(v.textId).substr(0, 127);
                }
            }
            break;
        }
        out.vars.push_back(std::move(v));
    }
    return 0;
}

// out starts with a root group 0 whose parent is -1. children[k] lists the out indices of group
// k's children, in file order.
int LoadAlmGroups(const std::vector<uint8_t>& f, std::vector<Group>& out) {
    out.clear();
    out.push_back({0, u"", u"", -1});
    std::vector<std::vector<int>> children(1);
    // A leading FF FE byte-order mark is skipped.
    size_t pos = (f.size() >= 2 && f[0] == 0xFF && f[1] == 0xFE) ? 2 : 0;
    std::vector<nd::UString> lines;
    nd::UString cur;
    for (; pos + 1 < f.size(); pos += 2) {
        // Units are little-endian. A trailing odd byte is ignored by the loop bound.
        const char16_t c = char16_t(f[pos] | (f[pos + 1] << 8));
        if (c == u'\n') {
            // A CR before the LF is dropped, so CRLF files give the same lines.
            if (!cur.empty() && cur.back() == u'\r') cur.pop_back();
            lines.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    int number = 0;
    // The first line is always skipped.
    for (size_t i = 1; i < lines.size(); ++i) {
        const nd::UString& l = lines[i];
        size_t depth = 0;
        while (depth < l.size() && (l[depth] == u' ' || l[depth] == u'\t')) ++depth;
        const nd::UString name = l.substr(depth);
        // A blank or all-whitespace line stops reading with 6002, and the groups already read stay
        // in out.
        if (name.empty()) return 6002;
        // Each non-empty line takes a number, even one that is skipped below, so numbers can have
        // gaps.
        ++number;
        int node = 0;
        nd::UString code;
        bool placed = true;
        // Each leading space or tab descends one level into the last child. For example, "A"
        // becomes number 1 with code "01". Then " B", with one space, lands under A as number 2
        // with code "0102".
        for (size_t d = 0; d < depth; ++d) {
            if (children[size_t(node)].empty()) { placed = false; break; }
            node = children[size_t(node)].back();
            code += nd::CrtFormat(u"%02X", out[size_t(node)].number);
        }
        // A line indented deeper than the tree reaches is dropped, but its number stays used.
        if (!placed) continue;
        out.push_back({number, name, code + nd::CrtFormat(u"%02X", number), node});
        children.emplace_back();
        // The new group becomes its parent's last child, so following deeper lines attach to it.
        children[size_t(node)].push_back(int(out.size() - 1));
    }
    return 0;
}

}  // namespace rt
