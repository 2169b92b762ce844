// Runtime objects written by their own storing side and read back by the reader, for
// records the editor never writes (stored masks, token lists, hostile counts).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nd/rtpictures/PicManager.h"

namespace rttest {

inline std::vector<uint8_t> Stored(const CObject& obj) {
    CArchive ar;
    ar.WriteObject(&obj);
    return ar.TakeBuffer();
}

// Reads one element; the warnings of the read land in `warnings`.
inline std::unique_ptr<nd::rt::CNdControl> ReadElement(const std::vector<uint8_t>& bytes,
                                                       std::vector<std::string>* warnings = nullptr) {
    nd::rt::RtReadContext ctx;
    nd::rt::ScopedReadContext scope(ctx);
    CArchive ar(bytes);
    ar.SetClassTable(nd::rt::RtClassTable());
    std::unique_ptr<nd::rt::CNdControl> e(ar.ReadObjectOf<nd::rt::CNdControl>());
    if (warnings) *warnings = ctx.warnings;
    return e;
}

inline std::unique_ptr<nd::rt::CNdControl> RoundTrip(const nd::rt::CNdControl& e) { return ReadElement(Stored(e)); }

// A token list of one variable read (kind 3) and the end token.
inline nd::rt::ScriptToken* VarTokens(uint16_t var) {
    auto* t = new nd::rt::ScriptToken[2]();
    t[0].kind = nd::rt::tokVariable;
    t[0].type = 2;
    t[0].SetWord(0, var);
    t[1].kind = nd::rt::tokEnd;
    return t;
}

}  // namespace rttest
