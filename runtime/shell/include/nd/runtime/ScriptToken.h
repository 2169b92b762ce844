// Compiled scripts: flat arrays of 12-byte tokens ending with a token of kind 1. The
// compiler makes them; pictures, buttons and links keep and run copies.
#pragma once

#include <cstdint>
#include <cstring>

namespace nd::rt {

enum ScriptTokenKind : uint16_t {
    tokEnd = 1,
    tokOperator = 2,
    tokVariable = 3,
    tokNumber = 4,
    tokString = 5,
    tokFunction = 6,
    tokAttribute = 7,
    tokVarRef = 15,   // read ready-made from a compiled picture only
    tokText = 16,     // likewise; owns its text as kind 5 does
    tokLocal = 17,
};

// kind, value type, then eight bytes whose meaning depends on the kind. The payload is
// kept as bytes so the record stays 12 bytes with a text pointer at byte 4.
struct ScriptToken {
    uint16_t kind;
    uint16_t type;
    uint8_t payload[8];

    uint16_t Word(int i) const {  // the 16-bit value at byte 4 + 2i
        uint16_t v;
        std::memcpy(&v, payload + 2 * i, 2);
        return v;
    }
    void SetWord(int i, uint16_t v) { std::memcpy(payload + 2 * i, &v, 2); }
    double Number() const {
        double v;
        std::memcpy(&v, payload, 8);
        return v;
    }
    void SetNumber(double v) { std::memcpy(payload, &v, 8); }
    const char16_t* Text() const {
        const char16_t* p;
        std::memcpy(&p, payload, sizeof p);
        return p;
    }
    void SetText(char16_t* p) { std::memcpy(payload, &p, sizeof p); }
    bool OwnsText() const { return kind == tokString || kind == tokText; }
};
static_assert(sizeof(ScriptToken) == 12);
static_assert(sizeof(char16_t*) <= 8);

// With `freeThem`: frees the texts of kinds 5 and 16, then the array; answers none.
// Otherwise a new array of the same length, the end token included, with each kind's
// payload and its own copies of the texts. None in gives none out. Arrays and texts are
// made with new[] and freed only through this function.
ScriptToken* CopyScriptTokens(ScriptToken* tokens, bool freeThem);

}  // namespace nd::rt
