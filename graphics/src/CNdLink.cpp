#include "nd/CNdLink.h"

#include "nd/GraphicStore.h"

ND_IMPLEMENT_DYNCREATE(CNdLink, CObject, 100)

const LinkKindInfo CNdLink::KindInfo = {-1, -1, u"基础动画连接"};

CNdLink::~CNdLink() = default;

void CNdLink::Serialize(CArchive&) {}

void CNdLink::LoadStore(nd::CNdObjAr& ar) {
    if (ar.IsStoring()) {
        ar.WriteInt(u"Enabled", Enabled);
        ar.WriteString(u"Exp", Exp);
    } else {
        Enabled = ar.ReadInt(u"Enabled", 1) != 0 ? 1 : 0;
        Exp = ar.ReadString(u"Exp", u"");
        Tokens.reset();
    }
}

int CNdLink::ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) {
    nd::ScriptServices* script = nd::Services().script;
    if (!script) return 0;
    nd::UString changed = script->ReplaceScriptVarName(Exp, oldName, newName);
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
    Tokens = link->GetTokens();
}

std::unique_ptr<NdTokenList> CNdLink::GetTokens() const {
    if (!Tokens) return nullptr;
    return std::make_unique<NdTokenList>(Tokens->DeepCopy());
}

void CNdLink::RegisterText(const nd::UString& prefix, const nd::UString& text, int32_t& id) const {
    nd::LanguageRegistry* lang = nd::Services().language;
    if (!lang) return;
    lang->RegisterString(prefix + u":" + GetKindInfo().KindName, text, id);
}
