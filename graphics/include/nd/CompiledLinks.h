// How a reader of compiled pictures keeps the links of a control: each link class
// has a bit in the link mask, outputs and inputs a sub-kind byte of their own, and
// the kept links sit in one fixed order. This numbering is the compiled stream's,
// not the editor's link slots and sub-kinds.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "nd/CNdLink.h"
#include "nd/mfc_archive.h"

namespace nd {

enum CompiledLinkBit : uint16_t {
    CLB_Hide = 0x8000, CLB_Blink = 0x4000, CLB_HShift = 0x2000, CLB_VShift = 0x1000, CLB_Size = 0x0800,
    CLB_Pen = 0x0400, CLB_Brush = 0x0200, CLB_Rotate = 0x0100, CLB_Fill = 0x0080, CLB_Enable = 0x0040,
    CLB_Output = 0x0002, CLB_Input = 0x0001,
};

struct CompiledLinkClass {
    const char* ClassName;
    uint16_t MaskBit;
    uint16_t SubKind;  // in its byte of the sub-kind word: high for outputs, low for inputs; 0 for none
};

// Every link class a reader keeps, in table order.
std::span<const CompiledLinkClass> CompiledLinkClasses();
// The row of the link's exact class, or none for a class the reader drops.
const CompiledLinkClass* ClassifyCompiledLink(const CNdLink& link);

struct CompiledLinkSet {
    uint16_t Mask = 0;
    uint16_t SubKinds = 0;  // output sub-kind << 8 | input sub-kind
    std::vector<std::unique_ptr<CNdLink>> Links;
};

// Classifies links read in file order: unknown classes are dropped, a later link of
// the same mask bit replaces the earlier, and the kept links come out in descending
// bit order (hide first, input last).
CompiledLinkSet ArrangeCompiledLinks(std::vector<std::unique_ptr<CNdLink>> read);

// The link part of a control record after the name: count, mask, sub-kind word and
// the tagged links. A stored mask other than 0 is taken as it is, with the links in
// the order read; mask 0 has the links classified.
CompiledLinkSet ReadCompiledLinks(CArchive& ar);

}  // namespace nd
