/*
 * Loads special-function templates from SpecFunc.xml; each template has code text with %{n}%
 * placeholders and a list of typed parameters. LoadFun and LoadParam throw LoadFailure on a bad
 * entry, which ends the whole load. A TSFDataItem holds one value per parameter, InitValues fills
 * defaults, and GenerateCode substitutes the values into the code. The check, display and
 * stored-value helpers validate dialog input and convert between what the dialog shows and what is
 * stored, and FillTree groups the functions by catalogue.
 */
#include "nd/script/spec_func.h"

#include <algorithm>
#include <cmath>

#include "nd/ObjArFactory.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/shell/convert.h"
#include "nd/ui/msgbox.h"

namespace nd::script {

namespace {

// Indexed by SubType: 1 to 9 serve Q and T parameters, 11 to 15 serve V and X, and entries 0 and
// 10 hold the error text used as a fallback.
constexpr const char16_t* kSubTypes[16] = {u"错误类型", u"$PIC$",    u"$HISTREND$", u"$REALTREND$",
                                           u"$ALMGRP$", u"$VARGRP$", u"$VARLOG$",   u"$RECP$",
                                           u"$USER$",   u"$USERGRP$", u"错误类型",  u"$VANY$",
                                           u"$VNUM$",   u"$VNUMDISC$", u"$VDISC$",  u"$VSTR$"};

// Longer value lists mark a damaged catalogue; reading them would not end in time.
constexpr int64_t kMaxListEntries = 10000;
constexpr const char16_t* kListTooLong = u"列表太长！";

// Thrown to abort loading; an empty text means the message was already shown or none is shown.
struct LoadFailure {
    UString text;  // shown with the parameter's name; empty: nothing shown
};

// Inclusive range search; -1 when the name is not in it.
int32_t FindSubType(const UString& name, int32_t from, int32_t to) {
    for (int32_t i = from; i <= to; ++i)
        if (name == kSubTypes[i]) return i;
    return -1;
}

// For example, Key(u"V", 3) gives "V3".
UString Key(const char16_t* prefix, int i) { return UString(prefix) + IntToText(i); }

std::unique_ptr<TSpecFunParam> LoadParam(CNdObjAr& ar) {
    auto p = std::make_unique<TSpecFunParam>();
    // An absent MainType defaults to "X"; one present but empty fails silently, and only the first
    // letter counts.
    const UString main = ar.ReadString(u"MainType", u"X");
    p->Name = ar.ReadString(u"Name", u"");
    p->Def = ar.ReadString(u"Def", u"");
    if (main.empty()) throw LoadFailure{};
    p->MainType = main[0];
    switch (p->MainType) {
    case u'E':
        p->Max = ar.ReadInt(u"Max", 0);
        p->Min = ar.ReadInt(u"Min", 0);
        if (p->Min >= p->Max) throw LoadFailure{u"E类型必须有最大最小值且不相等！"};
        if (!ar.ReadString(u"V1", u"").empty()) {
            p->DispList.emplace();
            // Counted in 64 bits so Max - Min cannot overflow; Min 0 and Max 3 read V1 to V4, and
            // missing later entries become "NoValue". No list is built when V1 is empty.
            const int64_t n = int64_t(p->Max) - p->Min + 1;
            if (n > kMaxListEntries) throw LoadFailure{kListTooLong};
            for (int64_t k = 1; k <= n; ++k)
                p->DispList->push_back(ar.ReadString(Key(u"V", int(k)), k == 1 ? u"" : u"NoValue"));
        }
        break;
    case u'I':
        p->Max = ar.ReadInt(u"Max", 0);
        p->Min = ar.ReadInt(u"Min", 0);
        break;
    case u'F':
        p->FMax = ar.ReadFloat(u"Max", 0);
        p->FMin = ar.ReadFloat(u"Min", 0);
        break;
    case u'L':
        p->Max = ar.ReadInt(u"Max", 0);
        // For L, Max is the number of Vk/Lk pairs, display text and stored value.
        if (p->Max < 1) throw LoadFailure{u"L类型的列表数目不合法！"};
        if (p->Max > kMaxListEntries) throw LoadFailure{kListTooLong};
        p->DispList.emplace();
        p->InternalList.emplace();
        for (int k = 1; k <= p->Max; ++k) {
            p->DispList->push_back(ar.ReadString(Key(u"V", k), u"NoValue"));
            p->InternalList->push_back(ar.ReadString(Key(u"L", k), u"NoInternalValue"));
        }
        break;
    case u'S': p->Len = ar.ReadInt(u"Len", 0); break;
    case u'Q':
    case u'T':
    case u'V':
    case u'X': {
        const UString sub = ar.ReadString(u"SubType", u"");
        const bool names = p->MainType == u'Q' || p->MainType == u'T';
        // Q and T search subtypes 1 to 9, V and X search 11 to 15.
        p->SubType = names ? FindSubType(sub, 1, 9) : FindSubType(sub, 11, 15);
        if (p->SubType < 0) throw LoadFailure{sub + u"找不到子类型"};
        break;
    }
    default: throw LoadFailure{main + u"找不到主类型"};
    }
    return p;
}

std::unique_ptr<TSpecFun> LoadFun(CNdObjAr& ar) {
    auto f = std::make_unique<TSpecFun>();
    f->IntName = ar.ReadString(u"IntName", u"");
    f->DispName = ar.ReadString(u"DispName", u"");
    f->Code = ar.ReadString(u"Code", u"");
    // A missing IntName, DispName or Code fails without a message.
    if (f->IntName.empty() || f->DispName.empty() || f->Code.empty())
        throw LoadFailure{};  // "IntName,DispName和Code均不可为空！" is not shown
    f->Comment = ar.ReadString(u"Comment", f->DispName);
    f->Catalog = ar.ReadString(u"Catalog", u"(未分类)");
    const int count = ar.ReadInt(u"Count", 0);
    for (int j = 1; j <= count; ++j) {
        ar.EnterNode(Key(u"Param", j));
        std::unique_ptr<TSpecFunParam> p;
        UString name;
        try {
            p = LoadParam(ar);
        } catch (const LoadFailure& e) {
            // The name is read while still inside the failing Param node; rethrowing with empty
            // text keeps outer handlers from showing a second message.
            if (!e.text.empty())
                ui::ShowError(CrtFormat(u"特殊功能参数\"%s\"错误：\"%s\"", ar.ReadString(u"Name", u"").c_str(),
                                        e.text.c_str()));
            throw LoadFailure{};
        }
        ar.LeaveNode();
        f->Params.push_back(std::move(p));
    }
    return f;
}

bool InList(const std::optional<std::vector<UString>>& list, const UString& s, size_t& pos) {
    if (!list) return false;
    auto it = std::find(list->begin(), list->end(), s);
    if (it == list->end()) return false;
    pos = size_t(it - list->begin());
    return true;
}

}  // namespace

UString SpecFunSubTypeName(int32_t index) {
    // Out-of-range indexes give the text at index 0.
    return index >= 0 && index < 16 ? UString(kSubTypes[index]) : UString(kSubTypes[0]);
}

void TSFDataItem::InitValues(const TSpecFun& fun) {
    Values.clear();
    Fun = &fun;
    for (const auto& p : fun.Params) {
        if (!p->Def.empty()) {
            Values.push_back(p->Def);
            continue;
        }
        switch (p->MainType) {
        case u'E': Values.push_back(IntToText(p->Min)); break;
        case u'I': Values.push_back(p->Max == p->Min ? UString(u"0") : IntToText(p->Min)); break;
        case u'F': Values.push_back(p->FMax == p->FMin ? UString(u"0") : FloatToText(p->FMin)); break;
        default: Values.emplace_back(); break;
        }
    }
}

bool TSpecFunMgr::LoadFromFile(const std::string& appDir) {
    return LoadFromPath(JoinPath(appDir, "IDATA/SpecFunc.xml"));
}

bool TSpecFunMgr::LoadFromPath(const std::string& path) {
    // Cleared first, so after a failure only the functions loaded before the bad one remain and
    // false is returned.
    Clear();
    std::unique_ptr<CNdObjAr> ar = OpenObjArForRead(FromUtf8(path), ObjArXml);
    if (!ar) return false;
    try {
        const int count = ar->ReadInt(u"Count", 0);
        for (int i = 1; i <= count; ++i) {
            ar->EnterNode(Key(u"Fun", i));
            auto f = LoadFun(*ar);
            ar->LeaveNode();
            funs_.push_back(std::move(f));
        }
        ar->Close();
        return true;
    } catch (const LoadFailure&) {
    } catch (const std::exception&) {
    }
    ar->Close();
    return false;
}

// Catalogues appear in the order first seen, with functions in load order beneath; leaves point
// into funs_ and stay valid only until the next load or clear.
std::vector<SpecFunTreeNode> TSpecFunMgr::FillTree() const {
    std::vector<SpecFunTreeNode> nodes;
    for (const auto& f : funs_) {
        auto it = std::find_if(nodes.begin(), nodes.end(), [&](const SpecFunTreeNode& n) { return n.Text == f->Catalog; });
        if (it == nodes.end()) {
            nodes.push_back({f->Catalog, nullptr, {}});
            it = nodes.end() - 1;
        }
        it->Children.push_back({f->DispName, f.get(), {}});
    }
    return nodes;
}

UString TSpecFunMgr::GenerateCode(const TSFDataItem& item) {
    if (!item.Fun) return {};
    const TSpecFun& f = *item.Fun;
    // For example, Code "Set(%{1}%)" with an S value abc gives "//Name\nSet(\"abc\")\n"; a
    // parameter without a value is replaced by an empty string.
    UString text = u"//" + f.DispName + u"\n" + f.Code + u"\n";
    for (size_t i = 0; i < f.Params.size(); ++i) {
        const UString ph = u"%{" + IntToText(int64_t(i) + 1) + u"}%";
        UString v = i < item.Values.size() ? item.Values[i] : UString();
        const char16_t t = f.Params[i]->MainType;
        if (t == u'Q' || t == u'S') v = u"\"" + v + u"\"";
        text = ReplaceAll(text, ph, v);
    }
    return text;
}

UString TSpecFunMgr::EditCall(const TSpecFun& fun, SpecFunEditor& editor) {
    TSFDataItem item;
    item.InitValues(fun);
    // Returns empty text when the editor is cancelled.
    return editor.Execute(item) ? GenerateCode(item) : UString();
}

UString TSpecFunMgr::DefaultCall(const TSpecFun& fun) {
    TSFDataItem item;
    item.InitValues(fun);
    return GenerateCode(item);
}

UString SpecFunCheckValue(const TSpecFunParam& p, const UString& value, const ScriptDictionary* dict) {
    // An empty result means the value is accepted; empty input is always accepted here.
    if (value.empty()) return {};
    const bool isVar = dict && dict->IndexOfName(value) >= 0;
    switch (p.MainType) {
    case u'V': return isVar ? UString() : u"找不到变量:" + value;
    case u'S':
    case u'Q':
        if (value.find_first_of(u"\"\r\n") != UString::npos) return value + u":字符串中不能含有双引号或换行";
        return {};
    case u'X':
        // A dictionary variable is accepted for every X subtype; otherwise numeric subtypes must
        // parse as a number, the string subtype must be a quoted literal and the discrete subtype
        // must be 0 or 1.
        if (isVar) return {};
        switch (p.SubType) {
        case kSubVNum:
        case kSubVNumDisc:
            try {
                shell::StrToFloatChecked(value);
            } catch (const shell::ConvertError& e) {
                return e.Message();
            }
            return {};
        case kSubVStr:
            if (value.size() < 2 || value.front() != u'"' || value.back() != u'"')
                return value + u":不是字符串变量名！如果是字符串常量，需要两边加引号";
            if (UStringView(value).substr(1, value.size() - 2).find_first_of(u"\"\r\n") != UStringView::npos)
                return value + u":字符串中不能含有双引号或换行";
            return {};
        case kSubVDisc: return value == u"0" || value == u"1" ? UString() : value + u":不是合法值！离散量只能取值0或1";
        default: return {};
        }
    default: return {};
    }
}

UString SpecFunDisplayValue(const TSpecFunParam& p, const UString& value) {
    size_t pos = 0;
    // For L the value is found in the stored list and the display text at the same position is
    // returned; unmatched values pass through.
    if (p.MainType == u'L') return InList(p.InternalList, value, pos) ? (*p.DispList)[pos] : value;
    if (p.MainType == u'E' && p.DispList) {
        if (value.empty()) return {};
        const auto n = TextToInt(value);
        if (!n) return value;
        // E lists start at Min: with Min 5, "7" shows DispList[2]; values that are not numbers or
        // are out of range pass through unchanged.
        const int64_t at = int64_t(*n) - p.Min;
        return at >= 0 && at < int64_t(p.DispList->size()) ? (*p.DispList)[size_t(at)] : value;
    }
    return value;
}

UString SpecFunStoredValue(const TSpecFunParam& p, const UString& shown) {
    size_t pos = 0;
    if (p.MainType == u'L') return InList(p.DispList, shown, pos) ? (*p.InternalList)[pos] : shown;
    // Inverse of SpecFunDisplayValue: with Min 5, the entry at position 2 is stored as "7".
    if (p.MainType == u'E' && p.DispList) return InList(p.DispList, shown, pos) ? IntToText(int64_t(pos) + p.Min) : shown;
    return shown;
}

bool SpecFunCollectValues(const TSpecFun& fun, std::vector<UString>& cells, TSFDataItem& item, UString& error) {
    cells.resize(fun.Params.size());
    for (size_t i = 0; i < fun.Params.size(); ++i) {
        const TSpecFunParam& p = *fun.Params[i];
        // An empty string-variable cell becomes the empty literal "\"\"", which passes the later
        // check.
        if (p.MainType == u'X' && p.SubType == kSubVStr && cells[i].empty()) cells[i] = u"\"\"";
        if (p.MainType != u'S' && p.MainType != u'Q' && cells[i].empty()) {
            error = CrtFormat(u"参数[%s]不可为空", p.Name.c_str());
            return false;
        }
        // The dialog's check can be passed by; a literal that would end early is refused here.
        if ((p.MainType == u'S' || p.MainType == u'Q') && cells[i].find_first_of(u"\"\r\n") != UString::npos) {
            error = CrtFormat(u"参数[%s]中不能含有双引号或换行", p.Name.c_str());
            return false;
        }
    }
    // Values is rebuilt only once every cell has passed, so on error item keeps its old values.
    item.Values.clear();
    for (size_t i = 0; i < fun.Params.size(); ++i) item.Values.push_back(SpecFunStoredValue(*fun.Params[i], cells[i]));
    return true;
}

}  // namespace nd::script
