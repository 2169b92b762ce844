/*
 * Adapts the script compiler's message manager mgr_, expression checker chk_ and dictionary dict_
 * to the GraphicCompileServices interface used when compiling pictures. Messages and
 * variable-usage records are copied field by field from the caller's CompileMessage, expression
 * checks are dispatched by kind, and variable-name lists are converted between the two record
 * types in both directions.
 */
#include "nd/script/graphic_compile.h"

namespace nd::script {

void GraphicCompileServices::AddCompileMsg(const CompileMessage& m) {
    TCompileMsg msg;
    msg.Level = m.Level;
    // Every message from this path is filed under the pictures category, whatever its origin.
    msg.Category = ccPictures;
    msg.Owner = m.Owner;
    msg.Detail = m.Detail;
    msg.Text = m.Text;
    msg.Ref = m.Ref;
    msg.Sub = m.Sub;
    msg.Slot = m.Slot;
    mgr_.AddMsg(msg);
}

// Only pass or fail is returned; the error positions the checkers fill in are dropped, and a kind
// not listed in the switch counts as a failure.
bool GraphicCompileServices::CheckExpression(ExpCheck kind, UStringView text) {
    int32_t start = 0, end = 0;
    switch (kind) {
        case ExpCheck::Statements: return chk_.Check(text) == 0;
        case ExpCheck::NumExpr: return TExpChk::CheckNumExpr(chk_, text, start, end) == 0;
        case ExpCheck::StrExpr: return TExpChk::CheckStrExpr(chk_, text, start, end) == 0;
        case ExpCheck::FloatTarget: return TExpChk::CheckFloatTarget(chk_, text, start, end) == 0;
        case ExpCheck::BoolTarget: return TExpChk::CheckBoolTarget(chk_, text, start, end) == 0;
        case ExpCheck::StrTarget: return TExpChk::CheckStrTarget(chk_, text, start, end) == 0;
    }
    return false;
}

void GraphicCompileServices::PostVarUsage(UStringView text, const CompileMessage& where) {
    TVarUsageMsg rec;
    rec.Kind = vukElementLink;
    rec.Owner = where.Owner;
    rec.Detail = where.Detail;
    rec.Ref = where.Ref;
    rec.Sub = where.Sub;
    rec.Slot = where.Slot;
    mgr_.PostScriptVarUsage(chk_, text, rec);
}

void GraphicCompileServices::CollectExpVarNames(UStringView text, std::vector<VarNameType>& list) {
    std::vector<VAR_NameType> names;
    names.reserve(list.size());
    // The caller's names are copied in first so the collector treats them as already present and
    // only appends new ones.
    for (const VarNameType& v : list) names.push_back({v.Code, v.Name});
    TExpChk::CollectVarNames(chk_, text, names);
    // Copies back just the appended tail; entries already in list are left untouched.
    for (size_t i = list.size(); i < names.size(); ++i) list.push_back({names[i].Code, names[i].Name});
}

int32_t GraphicCompileServices::VariableKind(UStringView name) {
    // 0 stands both for no dictionary and for a name the dictionary does not know.
    if (!dict_) return 0;
    const int pos = dict_->IndexOfName(name);
    return pos < 0 ? 0 : dict_->KindAt(pos);
}

UString GraphicCompileServices::ReplaceScriptVarName(const UString& text, const UString& oldName,
                                                     const UString& newName) {
    // The namespace qualification calls the free function; an unqualified call would resolve to
    // this member and recurse.
    return nd::script::ReplaceScriptVarName(text, oldName, newName);
}

}  // namespace nd::script
