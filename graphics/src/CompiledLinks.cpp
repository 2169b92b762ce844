/*
 * Classifies links by runtime class name into a mask bit and a sub-kind, and reads link sets from
 * an archive. ReadCompiledLinks reads a count, a mask and a sub-kind word, then the links. When
 * the stored mask is zero, ArrangeCompiledLinks rebuilds both words from the classes and orders
 * the links by bit; otherwise the stored words and reading order are kept.
 */
#include "nd/CompiledLinks.h"

#include <array>
#include <cstring>

namespace nd {

namespace {

// Output and input classes share one mask bit each and differ only in sub-kind; every other class
// has sub-kind 0.
constexpr std::array<CompiledLinkClass, 21> kClasses = {{
    {"CAniHide", CLB_Hide, 0},
    {"CAniBlink", CLB_Blink, 0},
    {"CAniHShift", CLB_HShift, 0},
    {"CAniVShift", CLB_VShift, 0},
    {"CAniSize", CLB_Size, 0},
    {"CAniPen", CLB_Pen, 0},
    {"CAniBrush", CLB_Brush, 0},
    {"CAniRotate", CLB_Rotate, 0},
    {"CAniFill", CLB_Fill, 0},
    {"CAniEnable", CLB_Enable, 0},
    {"CAniDiscOut", CLB_Output, 1},
    {"CAniTextOut", CLB_Output, 2},
    {"CAniNumOut", CLB_Output, 3},
    {"CAniMultiTextOut", CLB_Output, 4},
    {"CAniMultiGraphicOut", CLB_Output, 5},
    {"CAniPipe", CLB_Output, 6},
    {"CEvtDisc", CLB_Input, 1},
    {"CEvtText", CLB_Input, 2},
    {"CEvtNum", CLB_Input, 3},
    {"CEvtBtn", CLB_Input, 4},
    {"CEvtShift", CLB_Input, 5},
}};

}  // namespace

std::span<const CompiledLinkClass> CompiledLinkClasses() { return kClasses; }

const CompiledLinkClass* ClassifyCompiledLink(const CNdLink& link) {
    const char* name = link.GetRuntimeClass()->m_lpszClassName;
    for (const CompiledLinkClass& row : kClasses)
        if (std::strcmp(row.ClassName, name) == 0) return &row;
    // An unknown class gives null, and ArrangeCompiledLinks drops such links.
    return nullptr;
}

CompiledLinkSet ArrangeCompiledLinks(std::vector<std::unique_ptr<CNdLink>> read) {
    // One place per mask bit, bit 15 first.
    std::array<std::unique_ptr<CNdLink>, 16> byBit;
    CompiledLinkSet set;
    for (auto& link : read) {
        if (!link) continue;
        const CompiledLinkClass* row = ClassifyCompiledLink(*link);
        if (!row) continue;
        // The place comes from the lowest set bit: bit 0 lands in place 15 and bit 15 in place 0,
        // so the links come out highest bit first.
        const int bit = 15 - __builtin_ctz(row->MaskBit);
        // A later link with the same bit replaces the earlier one, which is destroyed, so of
        // several output or input links only the last is kept.
        byBit[size_t(bit)] = std::move(link);
        set.Mask |= row->MaskBit;
        // Output sub-kind goes to the high byte and input sub-kind to the low byte: CAniTextOut
        // and then CEvtNum give 0x0203.
        if (row->MaskBit == CLB_Output) set.SubKinds = uint16_t((set.SubKinds & 0x00FF) | (row->SubKind << 8));
        if (row->MaskBit == CLB_Input) set.SubKinds = uint16_t((set.SubKinds & 0xFF00) | row->SubKind);
    }
    for (auto& link : byBit)
        if (link) set.Links.push_back(std::move(link));
    return set;
}

CompiledLinkSet ReadCompiledLinks(CArchive& ar) {
    int32_t count;
    uint16_t mask, subKinds;
    ar >> count >> mask >> subKinds;
    std::vector<std::unique_ptr<CNdLink>> read;
    if (count > 0) {
        // The count is checked against the archive before space is reserved for it.
        ar.RequireRemaining(uint64_t(count), 2);
        read.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i) read.emplace_back(ar.ReadObjectOf<CNdLink>());
    }
    if (mask == 0) return ArrangeCompiledLinks(std::move(read));
    CompiledLinkSet set;
    set.Mask = mask;
    set.SubKinds = subKinds;
    set.Links = std::move(read);
    return set;
}

}  // namespace nd
