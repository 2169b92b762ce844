// The checker over arbitrary UTF-16 text: it must end, never crash, and every range it
// reports must lie inside the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../tests/test_dict.h"
#include "nd/script/expchk.h"

using namespace nd::script;

extern "C" int nd_fuzz_expchk(const uint8_t* data, size_t size) {
    static testing::TestDict dict;
    static TRuntimeFuncMgr funcs = testing::TestCatalogue();
    static TExpChk chk(&dict, &funcs);
    std::u16string text(size / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
    int32_t start = -1, end = -1;
    const int code = chk.Check(text, start, end);
    if (code != 0 && (code < 201 || code > 241 || start < 0 || start > end || size_t(end) > text.size())) std::abort();
    chk.CheckDeclarations(text);
    std::vector<VAR_NameType> names;
    TExpChk::CollectVarNames(chk, text, names);
    for (const auto& v : names)
        if (dict.IndexOfName(v.Name) < 0) std::abort();
    const nd::UString renamed = ReplaceScriptVarName(text, u"n", u"nn");
    if (!renamed.empty() && renamed.size() <= text.size()) std::abort();
    return 0;
}
