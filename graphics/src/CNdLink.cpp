/*
 * An animation link holds an expression, an enabled flag and optional precompiled tokens, and is
 * read and written in two formats: a compiled record and a keyed node archive. Reading either
 * format drops any tokens. Variable renames go through the script service and text registration
 * through the language service, and each does nothing when its service is absent.
 */
#include "nd/CNdLink.h"

#include "nd/GraphicStore.h"
#include "nd/mfc_archive.h"

ND_IMPLEMENT_DYNCREATE(CNdLink, CObject, 100)

const LinkKindInfo CNdLink::KindInfo = {-1, -1, u"基础动画连接"};

CNdLink::~CNdLink() = default;

// The expression (none when disabled) and a token count the writer leaves at 0.
void CNdLink::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteExprString(IsEnabled() ? nd::UStringView(Exp) : nd::UStringView());
        ar << int32_t(0);
        return;
    }
    Exp = ar.ReadExprString();
    // The record has no flag field; a disabled link was written with an empty expression.
    Enabled = 1;
    Tokens.reset();
    int32_t tokens;
    ar >> tokens;
    // Precompiled tokens are the runtime evaluator's own form; this side compiles the
    // expression again instead, so a stream carrying them is not one it can take.
    if (tokens > 0) throw CArchiveException(CArchiveException::generic, "precompiled link tokens are not read here");
}

void CNdLink::LoadStore(nd::CNdObjAr& ar) {
    if (ar.IsStoring()) {
        ar.WriteInt(u"Enabled", Enabled);
        ar.WriteString(u"Exp", Exp);
    } else {
        // Any nonzero value becomes 1, and a missing key reads as enabled.
        Enabled = ar.ReadInt(u"Enabled", 1) != 0 ? 1 : 0;
        Exp = ar.ReadString(u"Exp", u"");
        Tokens.reset();
    }
}

int CNdLink::ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) {
    nd::ScriptServices* script = nd::Services().script;
    if (!script) return 0;
    nd::UString changed = script->ReplaceScriptVarName(Exp, oldName, newName);
    // An empty result is treated like no change, so the return is 1 only when the expression
    // really changed.
    if (changed.empty() || changed == Exp) return 0;
    Exp = std::move(changed);
    return 1;
}

CNdLink* CNdLink::Clone() const {
    auto* c = new CNdLink;
    c->CopyFrom(this);
    return c;
}

void CNdLink::CopyFrom(const CNdLink* link) {
    if (!link || link == this) return;
    Exp = link->Exp;
    Enabled = link->Enabled;
    // Tokens are deep-copied, so the two links never share one list.
    Tokens = link->GetTokens();
}

std::unique_ptr<NdTokenList> CNdLink::GetTokens() const {
    if (!Tokens) return nullptr;
    return std::make_unique<NdTokenList>(Tokens->DeepCopy());
}

void CNdLink::RegisterText(const nd::UString& prefix, const nd::UString& text, int32_t& id) const {
    nd::LanguageRegistry* lang = nd::Services().language;
    if (!lang) return;
    // The key is prefix, a colon, then this link's kind name.
    lang->RegisterString(prefix + u":" + GetKindInfo().KindName, text, id);
}
