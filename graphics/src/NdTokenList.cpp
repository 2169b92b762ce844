/*
 * Holds a token sequence that always ends with exactly one closing token; both construction and
 * copying stop at the first kEnd.
 */
#include "nd/NdTokenList.h"

// Tokens after the first kEnd are dropped, and a default-constructed token is always appended as
// the terminator.
NdTokenList::NdTokenList(std::vector<NdToken> items) {
    for (auto& t : items) {
        if (t.type == NdToken::kEnd) break;
        items_.push_back(std::move(t));
    }
    items_.push_back(NdToken{});
}

NdTokenList NdTokenList::DeepCopy() const {
    std::vector<NdToken> out;
    out.reserve(items_.size());
    for (const NdToken& t : items_) {
        if (t.type == NdToken::kEnd) break;
        NdToken c;
        c.type = t.type;
        c.subCode = t.subCode;
        // Copies only the payload each type uses; kShort and kShort2 keep just shorts[0].
        switch (t.type) {
            case NdToken::kShort:
            case NdToken::kShort2: c.shorts[0] = t.shorts[0]; break;
            case NdToken::kPair:
            case NdToken::kPair2: c.shorts = t.shorts; break;
            case NdToken::kValue: c.value = t.value; break;
            case NdToken::kText: c.text = t.text; break;
            default: break;
        }
        out.push_back(std::move(c));
    }
    return NdTokenList(std::move(out));
}
