// Entry points that check single expressions and targets, and the name services on
// script texts (collecting the variables a text names, renaming one of them).
#include <algorithm>

#include "exp_lexer.h"
#include "nd/script/expchk.h"

namespace nd::script {

namespace {

// The expression forms put five characters ("$_LV=") before the caller's text.
constexpr int32_t kPrefixLen = 5;

int CheckWrapped(TExpChk& chk, const UString& built, bool prefixed, int32_t& start, int32_t& end) {
    const int code = chk.Check(built, start, end);
    chk.ForgetText();  // built dies here
    if (code && prefixed) {
        if (start != 0) start -= kPrefixLen;
        if (end != 0) end -= kPrefixLen;
    }
    return code;
}

}  // namespace

int TExpChk::CheckNumExpr(TExpChk& chk, UStringView text, int32_t& start, int32_t& end) {
    return CheckWrapped(chk, u"$_LV=" + UString(text) + u";", true, start, end);
}

int TExpChk::CheckStrExpr(TExpChk& chk, UStringView text, int32_t& start, int32_t& end) {
    return CheckWrapped(chk, u"$_SV=" + UString(text) + u";", true, start, end);
}

int TExpChk::CheckFloatTarget(TExpChk& chk, UStringView text, int32_t& start, int32_t& end) {
    return CheckWrapped(chk, UString(text) + u"=$_FV;", false, start, end);
}

int TExpChk::CheckBoolTarget(TExpChk& chk, UStringView text, int32_t& start, int32_t& end) {
    return CheckWrapped(chk, UString(text) + u"=$_BV;", false, start, end);
}

int TExpChk::CheckStrTarget(TExpChk& chk, UStringView text, int32_t& start, int32_t& end) {
    return CheckWrapped(chk, UString(text) + u"=$_SV;", false, start, end);
}

void TExpChk::CollectVarNames(TExpChk& chk, UStringView text, std::vector<VAR_NameType>& list) {
    if (!chk.dict_ || text.empty()) return;
    // The locals of this text, not those of whatever was checked last, decide what
    // is a local.
    chk.CheckDeclarations(text);
    chk.BeginTokens(text);
    for (;;) {
        const ExpToken& t = chk.NextToken();
        if (t.kind == etkEnd) break;
        if (t.kind != etkVariable && t.kind != etkProperty) continue;
        if (t.index < 0) continue;  // a pseudo-variable names no dictionary variable
        UString name = chk.dict_->NameAt(t.index);
        if (std::none_of(list.begin(), list.end(), [&](const VAR_NameType& v) { return v.Name == name; }))
            list.push_back({chk.dict_->KindAt(t.index), std::move(name)});
    }
    chk.BeginTokens({});  // nothing of the walk is left for a later reader
}

TExpChk& GlobalExpChk() {
    static TExpChk chk;
    return chk;
}

bool CheckNumExpression(UStringView text) {
    int32_t s = 0, e = 0;
    return TExpChk::CheckNumExpr(GlobalExpChk(), text, s, e) == 0;
}

void CollectExpVarNames(UStringView text, std::vector<VAR_NameType>& list) {
    TExpChk::CollectVarNames(GlobalExpChk(), text, list);
}

UString ReplaceScriptVarName(UStringView text, UStringView oldName, UStringView newName) {
    if (text.empty() || oldName.empty()) return {};
    UString out;
    out.reserve(text.size());
    size_t copied = 0;  // text before this position is in out
    size_t pos = 0;
    bool changed = false;
    while (pos < text.size()) {
        if (!lex::SkipBlanksAndComments(text, pos)) break;  // the rest is a comment
        if (pos >= text.size()) break;
        const lex::Raw r = lex::Scan(text, pos);
        pos = r.end;
        if (r.kind != lex::Kind::Ident) continue;
        const UStringView id = text.substr(r.begin, r.end - r.begin);
        if (!id.starts_with(oldName)) continue;
        // The whole name, or the name followed by "." (a property) or a backslash.
        if (id.size() > oldName.size() && id[oldName.size()] != u'.' && id[oldName.size()] != u'\\') continue;
        out.append(text.substr(copied, r.begin - copied));
        out.append(newName);
        copied = r.begin + oldName.size();
        changed = changed || oldName != newName;
    }
    if (!changed) return {};
    out.append(text.substr(copied));
    return out;
}

}  // namespace nd::script
