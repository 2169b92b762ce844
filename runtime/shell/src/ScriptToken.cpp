/*
 * Deep-copies, or frees, a script token array that ends in a tokEnd entry. The copy gives each
 * string or text token its own char16_t buffer. If the copy fails part way, the buffers made so
 * far are freed before the exception is rethrown.
 */
#include "nd/runtime/ScriptToken.h"

#include <memory>

namespace nd::rt {

namespace {

// Returns null for null. Otherwise it allocates the length plus one unit and copies the terminator
// too, so u"ab" gets a three-unit buffer.
char16_t* CopyText(const char16_t* s) {
    if (!s) return nullptr;
    size_t n = 0;
    while (s[n]) ++n;
    auto* t = new char16_t[n + 1];
    std::memcpy(t, s, (n + 1) * sizeof(char16_t));
    return t;
}

}  // namespace

ScriptToken* CopyScriptTokens(ScriptToken* tokens, bool freeThem) {
    if (!tokens) return nullptr;
    size_t n = 0;
    while (tokens[n].kind != tokEnd) ++n;
    // With freeThem set, the input is released instead of copied and null is returned; only texts
    // the tokens own are deleted.
    if (freeThem) {
        for (size_t i = 0; i < n; ++i)
            if (tokens[i].OwnsText()) delete[] tokens[i].Text();
        delete[] tokens;
        return nullptr;
    }
    // The array has n+1 value-initialized entries and the loop runs up to n, so the tokEnd entry
    // is copied as well. For example, [tokNumber, tokString, tokEnd] gives n = 2 and three
    // entries, only the string's text being duplicated.
    std::unique_ptr<ScriptToken[]> copy(new ScriptToken[n + 1]());
    size_t made = 0;
    try {
        for (; made <= n; ++made) {
            const ScriptToken& from = tokens[made];
            ScriptToken& to = copy[made];
            to.kind = from.kind;
            to.type = from.type;
            switch (from.kind) {
                case tokOperator: case tokFunction: case tokLocal: to.SetWord(0, from.Word(0)); break;
                case tokVariable: case tokAttribute: case tokVarRef:
                    for (int w = 0; w < 3; ++w) to.SetWord(w, from.Word(w));
                    break;
                case tokNumber: to.SetNumber(from.Number()); break;
                case tokString: case tokText: to.SetText(CopyText(from.Text())); break;
                default: break;
            }
        }
    } catch (...) {
        // The texts copied so far go with the half-made array.
        for (size_t i = 0; i < made; ++i)
            if (copy[i].OwnsText()) delete[] copy[i].Text();
        throw;
    }
    return copy.release();
}

}  // namespace nd::rt
