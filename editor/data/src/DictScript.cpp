/*
 * Exposes the dictionary to scripts by position and by name, forwarding each call to TDictMgr and
 * turning an out-of-range position into an empty or zero result.
 */
#include "nd/DictScript.h"

#include <algorithm>

#include "nd/DictMgr.h"

namespace nd {

int TDictScriptView::Count() const { return dict_.GetCount(); }

int TDictScriptView::IndexOfName(UStringView name) const { return dict_.IndexOfName(UString(name)); }

UString TDictScriptView::NameAt(int pos) const {
    const DictVar* v = dict_.GetItem(pos);
    return v ? v->Name : UString();
}

int32_t TDictScriptView::KindAt(int pos) const {
    const DictVar* v = dict_.GetItem(pos);
    return v ? int32_t(v->Type) : 0;
}

std::optional<script::VarPropInfo> TDictScriptView::FindVarProperty(UStringView var, UStringView prop) const {
    const TVarPropInfo* p = dict_.FindVarProperty(UString(var), prop);
    if (!p) return std::nullopt;
    script::VarPropInfo info;
    info.Key = p->key;
    info.Number = p->id;
    info.TypeLetter = char16_t(p->kind);
    info.Writable = p->assignable;
    return info;
}

uint16_t TDictScriptView::RefCount(int pos) const {
    const DictVar* v = dict_.GetItem(pos);
    // Negative counts read as 0.
    return v && v->RefCNT > 0 ? uint16_t(v->RefCNT) : 0;
}

void TDictScriptView::SetRefCount(int pos, uint16_t n) {
    // Capped at 0x7FFF so the value fits the signed int16_t field.
    if (DictVar* v = dict_.GetItem(pos)) v->RefCNT = int16_t(std::min<uint16_t>(n, 0x7FFF));
}

}  // namespace nd
