// The compile operation of elements and links: compiled ids, expression checks, variable
// usage, security groups and image uses, reported through the compile services.
#include "nd/CompileChecks.h"

#include "nd/CAniMultiGraphicOut.h"
#include "nd/CAniTextOut.h"
#include "nd/CEvtBtn.h"
#include "nd/CEvtDisc.h"
#include "nd/CEvtNum.h"
#include "nd/CEvtText.h"
#include "nd/CNdButton.h"
#include "nd/CNdGraphic.h"
#include "nd/CNdLibItem.h"
#include "nd/CNdParamItem.h"
#include "nd/CNdPicture.h"
#include "nd/CNdUnion.h"
#include "nd/numtext.h"

namespace nd {

namespace {

CompileServices* Compiler() { return Services().compile; }

// The message is dropped when no compile services are registered.
void Post(const CompileMessage& at, int32_t level, UString text) {
    if (CompileServices* cs = Compiler()) {
        CompileMessage m = at;
        m.Level = level;
        m.Text = std::move(text);
        cs->AddCompileMsg(m);
    }
}

// An expression through its checker: an error posts "语法错误(...)", a pass its variables.
bool CheckAndCount(CompileMessage& msg, ExpCheck kind, const UString& text) {
    // Without compile services every expression passes.
    CompileServices* cs = Compiler();
    if (!cs) return true;
    if (!cs->CheckExpression(kind, text)) {
        Post(msg, 3, UString(Str_SyntaxError) + DoubleAmpersands(text) + u")");
        return false;
    }
    cs->PostVarUsage(text, msg);
    return true;
}

// Only space, tab, CR and LF are stripped.
UString Trimmed(const UString& s) {
    size_t a = 0, b = s.size();
    auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (a < b && space(s[a])) ++a;
    while (b > a && space(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// A top-level element takes a new id and names itself in the message.
void TakeObjectId(CNdControl& e, CompileMessage& msg) {
    CompileServices* cs = Compiler();
    // Without services the id is 0, so Ref stays 0 and nested elements also take ids.
    e.CID = cs ? cs->NextObjectId() : 0;
    msg.Ref = e.CID;
    UString d = e.GetDescription();
    // Detail keeps the description without its first character.
    msg.Detail = d.empty() ? d : d.substr(1);
}

// Each child gets its own copy of msg. The call comes before && ok, so every child is compiled
// even after a failure.
bool CompileChildren(const std::vector<std::unique_ptr<CNdControl>>& children, const CompileMessage& msg) {
    bool ok = true;
    for (const auto& c : children) {
        CompileMessage copy = msg;
        ok = c->Compile(copy) && ok;
    }
    return ok;
}

bool CheckParamConfig(const TParamPlacement& p, CompileMessage& msg) {
    if (p.Data.Config) return true;
    Post(msg, 3, Str_NoParamConfig);
    return false;
}

}  // namespace

// Example: "A&B" becomes "A&&B".
UString DoubleAmpersands(UStringView text) {
    UString out;
    out.reserve(text.size());
    for (char16_t c : text) {
        out += c;
        if (c == u'&') out += c;
    }
    return out;
}

bool CheckImageUse(CompileMessage& msg, int32_t id) {
    CompileServices* cs = Compiler();
    // Passes when there are no services or the use is accepted.
    if (!cs || cs->NoteImageUse(id, msg.DisplayW, msg.DisplayH)) return true;
    Post(msg, 3, Str_NoImage);
    return false;
}

}  // namespace nd

using nd::CompileMessage;

bool CNdLink::Compile(CompileMessage& msg) {
    if (Exp.empty()) return true;
    return nd::CheckAndCount(msg, nd::ExpCheck::NumExpr, Exp);
}

bool CAniTextOut::Compile(CompileMessage& msg) {
    if (Exp.empty()) return true;
    return nd::CheckAndCount(msg, nd::ExpCheck::StrExpr, Exp);
}

bool CAniMultiGraphicOut::Compile(CompileMessage& msg) {
    // Every entry's image is checked even after an earlier failure.
    bool ok = CNdLink::Compile(msg);
    for (const Entry& e : Entries) ok = nd::CheckImageUse(msg, e.PID) && ok;
    return ok;
}

// A deleted group stays as it was: resetting it would open the input to every operator.
bool CNdEvent::Compile(CompileMessage& msg) {
    nd::CompileServices* cs = nd::Compiler();
    if (Group == 0 || !cs || cs->SecurityGroupExists(Group)) return true;
    nd::Post(msg, 3, nd::CrtFormat(nd::Str_NoSecurityGroup, int(Group), msg.Detail.c_str()));
    return false;
}

bool CEvtNum::Compile(CompileMessage& msg) {
    // The group result is kept and combined afterwards, so the expression is still checked and
    // reported when the group is missing.
    const bool group = CNdEvent::Compile(msg);
    return nd::CheckAndCount(msg, nd::ExpCheck::FloatTarget, Exp) && group;
}

bool CEvtDisc::Compile(CompileMessage& msg) {
    const bool group = CNdEvent::Compile(msg);
    return nd::CheckAndCount(msg, nd::ExpCheck::BoolTarget, Exp) && group;
}

bool CEvtText::Compile(CompileMessage& msg) {
    const bool group = CNdEvent::Compile(msg);
    return nd::CheckAndCount(msg, nd::ExpCheck::StrTarget, Exp) && group;
}

// Checks three scripts: press from Down, release from this link, hold from Press. Each enabled,
// non-blank script is checked as statements, with Sub 1–3 naming it. An error posts that script's
// message and moves on to the next one.
bool CEvtBtn::Compile(CompileMessage& msg) {
    bool ok = CNdEvent::Compile(msg);
    nd::CompileServices* cs = nd::Compiler();
    if (!cs) return ok;
    struct Script {
        const CNdLink& link;
        uint16_t sub;
        const char16_t* error;
    };
    const Script scripts[] = {{Down, 1, nd::Str_PressScript}, {*this, 2, nd::Str_ReleaseScript},
                              {Press, 3, nd::Str_HoldScript}};
    for (const Script& s : scripts) {
        if (!s.link.Enabled) continue;
        const nd::UString text = nd::Trimmed(s.link.Exp);
        if (text.empty()) continue;
        CompileMessage at = msg;
        at.Sub = s.sub;
        if (!cs->CheckExpression(nd::ExpCheck::Statements, text)) {
            nd::Post(at, 3, s.error);
            ok = false;
            continue;
        }
        cs->PostVarUsage(text, at);
    }
    return ok;
}

bool CNdControl::Compile(CompileMessage& msg) {
    // The display size is the rect rounded half away from zero and is used by the image checks.
    msg.DisplayW = nd::RoundHalfAway(Right - Left);
    msg.DisplayH = nd::RoundHalfAway(Bottom - Top);
    // Ref 0 marks a top-level element, which takes a new id; inside a compiled parent Ref is
    // already set, so CID is cleared.
    if (msg.Ref == 0) nd::TakeObjectId(*this, msg);
    else CID = 0;
    bool ok = true;
    for (int slot = 0; slot < LS_Count; ++slot) {
        CNdLink* link = Links[size_t(slot)].get();
        if (!link || !link->IsEnabled()) continue;
        CompileMessage copy = msg;
        copy.Slot = uint16_t(slot);
        // Each enabled link gets a copy of msg tagged with its slot number.
        ok = link->Compile(copy) && ok;
    }
    return ok;
}

// Every element gets a fresh copy of the picture's message, so each top-level one its own id.
bool CNdPicture::Compile(CompileMessage& msg) {
    bool ok = true;
    for (CNdControl* obj : objects_) {
        CompileMessage copy = msg;
        ok = obj->Compile(copy) && ok;
    }
    return ok;
}

bool CNdButton::Compile(CompileMessage& msg) {
    // Link and image results do not affect the return value; errors show only as posted messages.
    CNdControl::Compile(msg);
    if (Style == 1)
        for (int32_t id : {PID, PID2, PID3, PID4})
            if (id != kNoImage) nd::CheckImageUse(msg, id);
    return true;
}

bool CNdGraphic::Compile(CompileMessage& msg) {
    const bool links = CNdControl::Compile(msg);
    return nd::CheckImageUse(msg, PID) && links;
}

// Every child is compiled, so no error inside a group goes uncounted.
bool CNdUnion::Compile(CompileMessage& msg) {
    // With Ref 0, the group's own call writes its id into msg, so children see a nonzero Ref and
    // clear their CIDs.
    const bool own = CNdControl::Compile(msg);
    return nd::CompileChildren(Children, msg) && own;
}

bool CNdParamUnion::Compile(CompileMessage& msg) {
    const bool group = CNdUnion::Compile(msg);
    return nd::CheckParamConfig(Param, msg) && group;
}

bool CNdLibItem::Compile(CompileMessage& msg) {
    // Always takes a new id, even when nested inside another element.
    nd::TakeObjectId(*this, msg);
    nd::CompileServices* cs = nd::Compiler();
    bool bindings = true;
    for (const nd::VarNameType& v : Vars) {
        // Without services a binding's own Code stands as its kind, so only Code 0 fails.
        const int32_t kind = cs ? cs->VariableKind(v.Name) : v.Code;
        if (kind == 0) {
            nd::Post(msg, 3, nd::UString(nd::Str_NoVariable) + v.Name);
            bindings = false;
        } else if ((kind == nd::kStringVarKind) != (v.Code == nd::kStringVarKind)) {
            nd::Post(msg, 3, nd::UString(nd::Str_WrongVarType) + v.Name);
            bindings = false;
        }
    }
    // Children are compiled only when every binding passes.
    if (!bindings) return false;
    return nd::CompileChildren(Children, msg);
}

bool CNdParamItem::Compile(CompileMessage& msg) {
    const bool item = CNdLibItem::Compile(msg);
    return nd::CheckParamConfig(Param, msg) && item;
}
