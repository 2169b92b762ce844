// A link binds one aspect of an element to an expression over process variables.
// Every animation and input link is a CNdLink: an expression, an enabled flag and,
// at run time, its compiled token list.
#pragma once

#include <cstdint>
#include <memory>

#include "nd/CNdObjAr.h"
#include "nd/GraphicServices.h"
#include "nd/NdTokenList.h"

// Index into an element's twelve link slots.
enum LinkSlot : int32_t {
    LS_Input = 0, LS_Output = 1, LS_Fill = 2, LS_Rotate = 3, LS_BrushColor = 4, LS_PenColor = 5,
    LS_Size = 6, LS_VShift = 7, LS_HShift = 8, LS_Blink = 9, LS_Hide = 10, LS_Enable = 11,
    LS_Count = 12,
};

struct LinkKindInfo {
    int32_t LinkSlot;  // -1 for the two base classes
    int32_t SubKind;   // -1 where the slot has one kind
    const char16_t* KindName;
};

namespace nd {
struct CompileMessage;
}

class CNdLink : public CNdLoadStoreAble {
    ND_DECLARE_DYNCREATE(CNdLink)
public:
    static const LinkKindInfo KindInfo;

    CNdLink() = default;
    CNdLink(const CNdLink&) = delete;
    CNdLink& operator=(const CNdLink&) = delete;
    ~CNdLink() override;

    void Serialize(CArchive& ar) override;
    // Loading drops the token list: the link is compiled again before use.
    void LoadStore(nd::CNdObjAr& ar) override;
    virtual const LinkKindInfo& GetKindInfo() const { return KindInfo; }
    // Replaces whole-identifier occurrences of a variable in the expression; the number
    // of expressions changed (0 or 1 for a plain link).
    virtual int ReplaceVarName(const nd::UString& oldName, const nd::UString& newName);
    virtual bool IsEnabled() const { return Enabled != 0; }
    virtual CNdLink* Clone() const;
    virtual void CopyFrom(const CNdLink* link);
    virtual void SetDefaults() {}
    virtual void ApplyLanguage(int32_t /*language*/) {}
    virtual void RegisterLangTexts(const nd::UString& /*prefix*/) {}
    // Checks the expression and counts its variables; false after reporting an error.
    virtual bool Compile(nd::CompileMessage& msg);
    virtual nd::UString GetExpression() const { return Exp; }
    virtual void SetExpression(nd::UStringView text) { Exp = nd::UString(text); }
    virtual const NdTokenList* GetTokensRef() const { return Tokens.get(); }
    // A deep copy of the token list, or none.
    virtual std::unique_ptr<NdTokenList> GetTokens() const;
    virtual void SetTokens(std::unique_ptr<NdTokenList> tokens) { Tokens = std::move(tokens); }

    // Registers one translatable text with the language table: description prefix
    // + ":" + the kind name; nothing without a language table.
    void RegisterText(const nd::UString& prefix, const nd::UString& text, int32_t& id) const;

    std::unique_ptr<NdTokenList> Tokens;
    uint8_t Enabled = 1;
    std::unique_ptr<TSFData> SFData;
    nd::UString Exp;
};

// Boilerplate every concrete link class shares: its record, kind, clone and copies.
#define ND_DECLARE_LINK_CLASS(cls)                                  \
    ND_DECLARE_DYNCREATE(cls)                                       \
public:                                                             \
    static const LinkKindInfo KindInfo;                             \
    const LinkKindInfo& GetKindInfo() const override { return KindInfo; } \
    cls* Clone() const override;                                    \
    void CopyFrom(const CNdLink* link) override;

#define ND_IMPLEMENT_LINK_CLASS(cls, base, slot, subKind, name, typedCopy) \
    ND_IMPLEMENT_DYNCREATE(cls, base, 100)                                 \
    const LinkKindInfo cls::KindInfo = {slot, subKind, name};              \
    cls* cls::Clone() const {                                              \
        auto* c = new cls;                                                 \
        c->typedCopy(*this);                                               \
        return c;                                                          \
    }                                                                      \
    void cls::CopyFrom(const CNdLink* link) {                              \
        if (auto* same = dynamic_cast<const cls*>(link)) typedCopy(*same); \
        else base::CopyFrom(link);                                         \
    }
