/*
 * Holds a project's system scripts: a fixed start item and a fixed stop item, plus owned lists of
 * timer, data-change, hotkey, user and event scripts. The lists are loaded from AppScript.xml,
 * falling back to an older layout. They are saved back to that file, together with ScriptList.txt,
 * which lists the user script names one per line in the ANSI code page. Commands ask through the
 * context's Ui, change an item or a list, and then save and refresh the context's tree. Compile
 * checks each script and posts messages and variable uses to the compile manager, then writes
 * AppScript.dat. ScrType is stamped from each item's list again before saving, compiling and
 * refreshing, so the stored field never decides where an item belongs.
 */
#include "nd/script/app_script.h"

#include <algorithm>

#include "nd/ObjArFactory.h"
#include "nd/codepage.h"
#include "nd/files.h"
#include "nd/mfc_archive.h"
#include "nd/numtext.h"
#include "nd/script/hotkey.h"
#include "nd/shell/convert.h"
#include "nd/shell/messages.h"
#include "nd/ui/msgbox.h"

namespace nd::script {

namespace {

constexpr const char16_t* kAskInterval = u"请输入定时间隔，单位是毫秒";
constexpr const char16_t* kBadInterval = u"最小间隔15mS，最大间隔1天";
constexpr const char16_t* kExists = u"[%s]脚本已经存在";
constexpr const char16_t* kAskUserName = u"请输入新的用户自定义脚本名称";
// Shown for a name that does not come back unchanged after the trip through the ANSI code page;
// see FitsScriptList.
constexpr const char16_t* kNotInScriptList = u"[%s]含有计划任务脚本列表(GBK)不能保存的字符";
constexpr const char16_t* kNoFile = u"工程中没有AppScript.xml，系统脚本为空";
constexpr const char16_t* kNoVariable = u"找不到变量: ";
constexpr const char16_t* kNoProperty = u"变量属性不存在: ";
constexpr const char16_t* kNoGroup = u"找不到安全组: ";
constexpr const char16_t* kCannotWrite = u"无法创建系统脚本文件: ";
// Bounds in milliseconds, both inclusive. 86400000 ms is 24 × 3600 × 1000, the one day named in
// kBadInterval.
constexpr int32_t kMinInterval = 15;
constexpr int32_t kMaxInterval = 86400000;

// Ties a list kind to the XML key holding its count and to the prefix of its numbered child nodes.
// Loading, saving, clearing and renaming walk kLists. CompiledBytes, RefreshTree and Compile
// instead use their own order, with events before user scripts.
struct ListInfo {
    int32_t kind;
    const char16_t* countKey;
    const char16_t* prefix;
};
// The file's list order.
constexpr ListInfo kLists[] = {
    {SCR_TIMER, u"TimerCount", u"Timer"},       {SCR_VARCHANGE, u"VarChangeCount", u"VarChange"},
    {SCR_HOTKEY, u"HotkeyCount", u"Hotkey"},    {SCR_USER, u"UserScrCount", u"UserScr"},
    {SCR_EVENT, u"EventScrCount", u"EventScr"},
};

// Child node name for entry i, counted from 0. For example, ("Timer", 2) gives "Timer2".
UString Numbered(const char16_t* prefix, int i) { return UString(prefix) + IntToText(i); }

// Shows an error with %s in fmt filled by text, for example kExists with "Pump" gives
// "[Pump]脚本已经存在".
void ShowFmt(const char16_t* fmt, UStringView text) { nd::shell::ShowErrorFmt(fmt, text); }

// A property stored as a link record: a fresh enabled link around the text.
void WriteTextLink(CArchive& ar, UStringView text) {
    // The qualified call writes only the base link record, even though the caller's items derive
    // from it.
    CNdLink link;
    link.Exp = UString(text);
    link.CNdLink::Serialize(ar);
}

}  // namespace

// Kinds 1 to 7 pick names in table order, so kind 3 gives "定时脚本". Any other value gives an empty
// string.
UString GetAppScrKindName(int32_t kind) {
    static const char16_t* const names[] = {u"程序启动脚本", u"程序退出脚本", u"定时脚本", u"数据变化脚本",
                                            u"热键脚本", u"事件脚本", u"用户自定义脚本"};
    return kind >= 1 && kind <= 7 ? UString(names[kind - 1]) : UString();
}

// Triggers 1 to 5 pick names in order. Anything else, including 0, gives an empty string, which
// leaves an event title starting with ":".
UString GetScrTriggerName(int32_t trigger) {
    static const char16_t* const names[] = {u"为真", u"为假", u"为真持续", u"为假持续", u"变化"};
    return trigger >= 1 && trigger <= 5 ? UString(names[trigger - 1]) : UString();
}

CNdAppScrptItem::~CNdAppScrptItem() = default;

// The base event fields go first, then the four script properties under named keys. On reading, a
// missing key gives 0 or an empty string.
void CNdAppScrptItem::LoadStore(nd::CNdObjAr& ar) {
    CNdEvent::LoadStore(ar);
    if (ar.IsStoring()) {
        ar.WriteInt(u"ScrType", ScrType);
        ar.WriteString(u"PropStr", PropStr);
        ar.WriteInt(u"PropTime", PropTime);
        ar.WriteInt(u"PropInt", PropInt);
    } else {
        ScrType = ar.ReadInt(u"ScrType", 0);
        PropStr = ar.ReadString(u"PropStr", u"");
        PropTime = ar.ReadInt(u"PropTime", 0);
        PropInt = ar.ReadInt(u"PropInt", 0);
    }
}

// Start and stop show their kind names. A timer shows its interval, so 500 gives "500mS".
// Data-change, hotkey and user scripts show PropStr, and an event shows trigger name, ":" and its
// expression. An unknown kind gives an empty title.
UString GetAppScriptTitle(const CNdAppScrptItem& item) {
    switch (item.ScrType) {
    case SCR_START:
    case SCR_STOP: return GetAppScrKindName(item.ScrType);
    case SCR_TIMER: return IntToText(item.PropTime) + u"mS";
    case SCR_VARCHANGE:
    case SCR_HOTKEY:
    case SCR_USER: return item.PropStr;
    case SCR_EVENT: return GetScrTriggerName(item.PropInt) + u":" + item.PropStr;
    default: return {};
    }
}

// Turns every line break into CR LF, whether it was a lone CR, a lone LF or already CR LF. For
// example, "a\nb\rc\r\nd" becomes "a\r\nb\r\nc\r\nd". The reserve leaves a sixteenth extra for the
// longer breaks.
UString ToCrLf(UStringView text) {
    UString out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out += u"\r\n";
        } else if (c == u'\n') {
            out += u"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// The inverse of ToCrLf: CR LF and lone CR both become LF, and a lone LF stays. The output is
// never longer than the input.
UString ToLf(UStringView text) {
    UString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out += u'\n';
        } else {
            out += c;
        }
    }
    return out;
}

// A name fits only if it is a single line, because ScriptList.txt separates names by lines. It
// must also survive conversion to ANSI and back unchanged, which fails for characters with no
// mapping in the code page.
bool FitsScriptList(UStringView name) {
    if (name.find_first_of(u"\r\n") != UStringView::npos) return false;
    return AnsiToU(UToAnsi(name)) == name;
}

// ---- the manager ----

TAppScriptMgr::TAppScriptMgr(AppScriptContext ctx) : ctx_(std::move(ctx)) {
    // The fixed items are members rather than list entries, so their kinds are set here and
    // stamped again wherever they are saved or shown.
    start_.ScrType = SCR_START;
    stop_.ScrType = SCR_STOP;
}

TAppScriptMgr::~TAppScriptMgr() = default;

// Falls back to the global checker when the context supplies none. CheckName likewise uses the
// context's callback if set and the shell's check otherwise; nonzero means rejected.
TExpChk& TAppScriptMgr::Checker() const { return ctx_.Checker ? *ctx_.Checker : GlobalExpChk(); }

int TAppScriptMgr::CheckName(UStringView name) const {
    return ctx_.CheckPrjName ? ctx_.CheckPrjName(name) : nd::shell::CheckPrjName(name);
}

// Only the five list kinds have lists. Start, stop and unknown kinds give nullptr. Every kind in
// kLists maps to a list, which is why loops over kLists dereference the result without a check.
std::vector<std::unique_ptr<CNdAppScrptItem>>* TAppScriptMgr::List(int32_t kind) {
    switch (kind) {
    case SCR_TIMER: return &timers_;
    case SCR_VARCHANGE: return &varChanges_;
    case SCR_HOTKEY: return &hotkeys_;
    case SCR_EVENT: return &events_;
    case SCR_USER: return &users_;
    default: return nullptr;
    }
}

// Reuses the non-const switch, which only takes an address and changes nothing.
const std::vector<std::unique_ptr<CNdAppScrptItem>>* TAppScriptMgr::List(int32_t kind) const {
    return const_cast<TAppScriptMgr*>(this)->List(kind);
}

// Start and stop ignore index. For list kinds, an unknown kind or an index outside the list gives
// nullptr.
CNdAppScrptItem* TAppScriptMgr::ItemAt(int32_t kind, int32_t index) {
    if (kind == SCR_START) return &start_;
    if (kind == SCR_STOP) return &stop_;
    auto* list = List(kind);
    if (!list || index < 0 || size_t(index) >= list->size()) return nullptr;
    return (*list)[size_t(index)].get();
}

// Only user scripts are searched, by exact match on PropStr. FindAppScriptByName below searches
// the same way and returns the first match for editing.
bool TAppScriptMgr::AppScriptExists(UStringView name) const {
    return std::any_of(users_.begin(), users_.end(), [&](const auto& i) { return i->PropStr == name; });
}

CNdAppScrptItem* FindAppScriptByName(TAppScriptMgr& mgr, UStringView name) {
    for (auto& i : *mgr.List(SCR_USER))
        if (i->PropStr == name) return i.get();
    return nullptr;
}

// Empties the five lists, which destroys their items; pointers to them taken earlier stop being
// valid. Start and stop keep their contents.
void TAppScriptMgr::ClearAll() {
    for (const ListInfo& l : kLists) List(l.kind)->clear();
}

// ---- files ----

bool TAppScriptMgr::LoadFromProject() {
    // Lists are emptied before anything is read, so a load never appends to what was there.
    ClearAll();
    const std::string path = ctx_.ProjectFolder + "AppScript.xml";
    if (!FileExists(path)) {
        // A project without the file has no system scripts yet; the next change writes it.
        ui::ShowWarning(kNoFile);
        RefreshTree();
        return true;
    }
    if (!LoadXml(FromUtf8(path))) {
        // A read can fail after some items were appended, so the lists are emptied again before
        // the project is refused.
        ClearAll();
        nd::shell::FatalPrjError();  // refuses the project while it opens
        return false;
    }
    RefreshTree();
    return true;
}

// Both files are written each time. The result reports only the XML write; the outcome of the
// script list is not returned.
bool TAppScriptMgr::SaveToProject() {
    const bool ok = SaveXml(FromUtf8(ctx_.ProjectFolder + "AppScript.xml"));
    WriteScriptList(ctx_.ProjectFolder + "ScriptList.txt");
    return ok;
}

namespace {

// Opens the file by content, enters "AppScript" and runs the body; any failure of the
// archive or of a conversion ends the read with false.
template <class Body>
bool ReadScriptsFile(const UString& path, Body body) {
    // The archive format is chosen from the file's content. A body exception closes the archive: a
    // conversion error also shows its message, and any other std::exception just gives false.
    std::unique_ptr<CNdObjAr> ar = OpenObjArForRead(path, ObjArByContent);
    if (!ar) return false;
    try {
        const bool ok = ar->EnterNode(u"AppScript") && body(*ar);
        ar->Close();
        return ok;
    } catch (const nd::shell::ConvertError& e) {
        ar->Close();
        ui::ShowError(e.Message());
    } catch (const std::exception&) {
        ar->Close();
    }
    return false;
}

// A count no project reaches marks a damaged file, which would otherwise make millions
// of empty scripts.
constexpr int kMaxScriptsPerList = 100000;

// A missing count key reads as 0. A negative count or one above kMaxScriptsPerList throws, which
// ends the read with false.
int ReadListCount(CNdObjAr& ar, const ListInfo& l) {
    const int count = ar.ReadInt(l.countKey, 0);
    if (count < 0 || count > kMaxScriptsPerList) throw ArchiveError("script count out of range");
    return count;
}

}  // namespace

// The first pass reads only AppStart's ScrType; a stored 0 or a missing value marks the older
// layout. In that case the first pass returns before touching any list, and the file is read again
// by LoadLegacyXml. The return parses as (ok && legacy) ? LoadLegacyXml(path) : ok.
bool TAppScriptMgr::LoadXml(const UString& path) {
    bool legacy = false;
    const bool ok = ReadScriptsFile(path, [&](CNdObjAr& ar) {
        ar.EnterNode(u"AppStart");
        legacy = ar.ReadInt(u"ScrType", 0) == 0;
        ar.LeaveNode();
        if (legacy) return true;
        ar.LoadStoreChild(u"AppStart", start_);
        ar.LoadStoreChild(u"AppStop", stop_);
        // LoadStoreChild has just overwritten ScrType with the stored value, so the fixed kinds
        // are restored here.
        start_.ScrType = SCR_START;
        stop_.ScrType = SCR_STOP;
        for (const ListInfo& l : kLists) {
            const int count = ReadListCount(ar, l);
            for (int i = 0; i < count; ++i) {
                auto item = std::make_unique<CNdAppScrptItem>();
                ar.LoadStoreChild(Numbered(l.prefix, i), *item);
                // The list decides the kind, whatever ScrType the node stored.
                item->ScrType = l.kind;
                List(l.kind)->push_back(std::move(item));
            }
        }
        return true;
    });
    return ok && legacy ? LoadLegacyXml(path) : ok;
}

// Each entry is read as a plain event and mapped to the newer fields. Only Exp is taken for start
// and stop. A timer's interval comes from Msg, or, when Msg is empty, from the low 16 bits of
// Group written as text. A hotkey keeps Group and HotKey and shows the key as text. Every other
// list copies Msg into PropStr.
bool TAppScriptMgr::LoadLegacyXml(const UString& path) {
    return ReadScriptsFile(path, [&](CNdObjAr& ar) {
        CNdEvent first, second;
        ar.LoadStoreChild(u"AppStart", first);
        ar.LoadStoreChild(u"AppStop", second);
        start_.Exp = first.Exp;
        start_.ScrType = SCR_START;
        stop_.Exp = second.Exp;
        stop_.ScrType = SCR_STOP;
        for (const ListInfo& l : kLists) {
            if (l.kind == SCR_EVENT) continue;  // the older layout had none
            const int count = ReadListCount(ar, l);
            for (int i = 0; i < count; ++i) {
                CNdEvent e;
                ar.LoadStoreChild(Numbered(l.prefix, i), e);
                auto item = std::make_unique<CNdAppScrptItem>();
                item->Exp = e.Exp;
                item->ScrType = l.kind;
                switch (l.kind) {
                case SCR_TIMER:
                    if (e.Msg.empty()) e.Msg = IntToText(uint16_t(e.Group));
                    item->PropTime = nd::shell::StrToIntChecked(e.Msg);
                    break;
                case SCR_HOTKEY:
                    item->Group = e.Group;
                    item->HotKey = e.HotKey;
                    item->PropStr = HotkeyToText(uint16_t(e.HotKey));
                    break;
                default: item->PropStr = e.Msg; break;
                }
                List(l.kind)->push_back(std::move(item));
            }
        }
        return true;
    });
}

// Before each item is written, Msg is filled from its property: timers get the interval as text,
// and data-change, hotkey and user scripts get PropStr. Events keep their own Msg. Any exception
// gives false; otherwise the result of Close is returned.
bool TAppScriptMgr::SaveXml(const UString& path) {
    std::unique_ptr<CNdObjAr> ar = CreateObjArForWrite(path, ObjArXml);
    try {
        ar->EnterNode(u"AppScript");
        start_.ScrType = SCR_START;
        stop_.ScrType = SCR_STOP;
        ar->LoadStoreChild(u"AppStart", start_);
        ar->LoadStoreChild(u"AppStop", stop_);
        for (const ListInfo& l : kLists) {
            auto& list = *List(l.kind);
            ar->WriteInt(l.countKey, int(list.size()));
            for (size_t i = 0; i < list.size(); ++i) {
                CNdAppScrptItem& item = *list[i];
                if (l.kind == SCR_TIMER) item.Msg = IntToText(item.PropTime);
                else if (l.kind != SCR_EVENT) item.Msg = item.PropStr;
                ar->LoadStoreChild(Numbered(l.prefix, int(i)), item);
            }
        }
        ar->LeaveNode();
        return ar->Close();
    } catch (const std::exception&) {
        return false;
    }
}

// One ANSI line per user script, each ending in CR LF, in list order. With no user scripts the
// file is written empty.
bool TAppScriptMgr::WriteScriptList(const std::string& path) const {
    std::string bytes;
    for (const auto& i : users_) bytes += UToAnsi(i->PropStr) + "\r\n";
    return WriteWholeFile(ResolveForCreate(path), bytes.data(), bytes.size());
}

// Five counts come first, in the order timer, data change, hotkey, event, user. Then come start
// and stop, then each list in that same order, each item behind its own header: a timer's
// interval; a data-change variable as a link; hotkey and group cut to 16 bits; an event's trigger
// cut to 16 bits, then PropTime and its expression as a link; a user script's name.
std::vector<uint8_t> TAppScriptMgr::CompiledBytes() const {
    CArchive ar;
    for (int32_t kind : {SCR_TIMER, SCR_VARCHANGE, SCR_HOTKEY, SCR_EVENT, SCR_USER})
        ar << int32_t(List(kind)->size());
    // Each script as the plain link record, without the event link's own fields.
    const_cast<CNdAppScrptItem&>(start_).CNdLink::Serialize(ar);
    const_cast<CNdAppScrptItem&>(stop_).CNdLink::Serialize(ar);
    for (const auto& i : timers_) {
        ar << i->PropTime;
        i->CNdLink::Serialize(ar);
    }
    for (const auto& i : varChanges_) {
        WriteTextLink(ar, i->PropStr);
        i->CNdLink::Serialize(ar);
    }
    for (const auto& i : hotkeys_) {
        ar << uint16_t(i->HotKey) << uint16_t(i->Group);
        i->CNdLink::Serialize(ar);
    }
    for (const auto& i : events_) {
        ar << uint16_t(i->PropInt) << i->PropTime;
        WriteTextLink(ar, i->PropStr);
        i->CNdLink::Serialize(ar);
    }
    for (const auto& i : users_) {
        ar.WriteCString(i->PropStr);
        i->CNdLink::Serialize(ar);
    }
    return ar.TakeBuffer();
}

bool TAppScriptMgr::WriteCompiled(const std::string& path) const {
    const std::vector<uint8_t> bytes = CompiledBytes();
    return WriteWholeFile(ResolveForCreate(path), bytes);
}

// ---- commands ----

bool TAppScriptMgr::ReadTimerInterval(const UString& answer, int32_t& interval) const {
    // Lower-cases the answer and removes "ms", so "500mS" becomes "500" and gives 500. A value
    // outside 15 to 86400000 shows kBadInterval and leaves interval unchanged.
    const int32_t v = nd::shell::StrToIntChecked(ReplaceAll(LowerCase(answer), u"ms", u""));
    if (v < kMinInterval || v > kMaxInterval) {
        ui::ShowError(kBadInterval);
        return false;
    }
    interval = v;
    return true;
}

// Checks run in this order: the project's naming rule, fit in ScriptList.txt, and uniqueness among
// user scripts. The first failure rejects the name.
bool TAppScriptMgr::UserNameUsable(const UString& name) const {
    if (CheckName(name) != 0) return false;
    if (!FitsScriptList(name)) {
        ShowFmt(kNotInScriptList, name);
        return false;
    }
    if (AppScriptExists(name)) {
        ShowFmt(kExists, name);
        return false;
    }
    return true;
}

// item->ScrType must be one of the five list kinds. The raw pointer is taken before the move
// empties item. The new script is saved at once, then opened in the code editor, which saves again
// only if accepted.
void TAppScriptMgr::Append(std::unique_ptr<CNdAppScrptItem> item) {
    CNdAppScrptItem* raw = item.get();
    List(item->ScrType)->push_back(std::move(item));
    SaveToProject();
    EditScriptCode(raw);
    RefreshTree();
}

// Any cancelled or rejected prompt returns with nothing added. Timers start from "500".
// Data-change scripts refuse a variable that already has one. Hotkey and event items come
// allocated from the Ui, and ownership passes here.
void TAppScriptMgr::NewScript(int32_t kind) {
    AppScriptUi* ui = ctx_.Ui;
    if (!ui) return;
    std::unique_ptr<CNdAppScrptItem> item;
    switch (kind) {
    case SCR_TIMER: {
        UString answer = u"500";
        if (!ui->InputText(kAskInterval, answer)) return;
        int32_t interval = 0;
        if (!ReadTimerInterval(answer, interval)) return;
        item = std::make_unique<CNdAppScrptItem>();
        item->PropTime = interval;
        break;
    }
    case SCR_VARCHANGE: {
        const UString name = ui->SelectVarName(0, 2048, u"");
        if (name.empty()) return;
        if (IndexOfScript(SCR_VARCHANGE, 0, name, 0) >= 0) {
            ShowFmt(kExists, name);
            return;
        }
        item = std::make_unique<CNdAppScrptItem>();
        item->PropStr = name;
        break;
    }
    case SCR_HOTKEY:
        item.reset(ui->EditHotkeyScriptItem(nullptr));
        if (!item) return;
        break;
    case SCR_EVENT:
        item.reset(ui->EditEventScriptItem(nullptr));
        if (!item) return;
        break;
    case SCR_USER: {
        UString name;
        if (!ui->InputText(kAskUserName, name)) return;
        if (!UserNameUsable(name)) return;
        item = std::make_unique<CNdAppScrptItem>();
        item->PropStr = name;
        break;
    }
    default: return;
    }
    item->ScrType = kind;
    Append(std::move(item));
}

// Edits the property that identifies the script. An unchanged, empty or rejected value returns
// without saving, and so does a cancelled dialog. A renamed user script is trimmed first. Hotkey
// and event items are edited in place by the Ui.
void TAppScriptMgr::EditScriptProps(CNdAppScrptItem* item) {
    AppScriptUi* ui = ctx_.Ui;
    if (!item || !ui) return;
    switch (item->ScrType) {
    case SCR_TIMER: {
        UString answer;
        if (!ui->InputNewText(kAskInterval, IntToText(item->PropTime), answer)) return;
        int32_t interval = 0;
        if (!ReadTimerInterval(answer, interval)) return;
        item->PropTime = interval;
        break;
    }
    case SCR_VARCHANGE: {
        const UString name = ui->SelectVarName(0, 2048, item->PropStr);
        if (name.empty() || name == item->PropStr) return;
        if (IndexOfScript(SCR_VARCHANGE, 0, name, 0) >= 0) {
            ShowFmt(kExists, name);
            return;
        }
        item->PropStr = name;
        break;
    }
    case SCR_HOTKEY:
        if (!ui->EditHotkeyScriptItem(item)) return;
        break;
    case SCR_EVENT:
        if (!ui->EditEventScriptItem(item)) return;
        break;
    case SCR_USER: {
        UString answer;
        if (!ui->InputNewText(kAskUserName, item->PropStr, answer)) return;
        answer = Trim(answer);
        if (answer.empty() || answer == item->PropStr || !UserNameUsable(answer)) return;
        item->PropStr = answer;
        break;
    }
    default: return;
    }
    SaveToProject();
    RefreshTree();
}

// Edited text is stored with CR LF line ends. The tree is not refreshed, since the title does not
// depend on the code.
void TAppScriptMgr::EditScriptCode(CNdAppScrptItem* item) {
    if (!item || !ctx_.Ui) return;
    UString text = item->Exp;
    if (!ctx_.Ui->EditScriptText(GetAppScriptTitle(*item), text)) return;
    item->Exp = ToCrLf(text);
    SaveToProject();
}

// Removes and destroys the list entry that owns item. Start, stop and unknown pointers match no
// entry, yet the project is still saved and the tree refreshed.
void TAppScriptMgr::DeleteScript(CNdAppScrptItem* item) {
    if (!item) return;
    for (const ListInfo& l : kLists) {
        auto& list = *List(l.kind);
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == item; });
        if (it != list.end()) {
            list.erase(it);
            break;
        }
    }
    SaveToProject();
    RefreshTree();
}

// Timers match on the interval alone, events on expression and trigger together, and every other
// list on PropStr. Parameters that the kind does not compare are ignored. Unknown kinds and misses
// give -1.
int TAppScriptMgr::IndexOfScript(int32_t kind, int32_t interval, UStringView name, int32_t trigger) const {
    const auto* list = List(kind);
    if (!list) return -1;
    for (size_t i = 0; i < list->size(); ++i) {
        const CNdAppScrptItem& it = *(*list)[i];
        const bool hit = kind == SCR_TIMER  ? it.PropTime == interval
                         : kind == SCR_EVENT ? it.PropStr == name && it.PropInt == trigger
                                             : it.PropStr == name;
        if (hit) return int(i);
    }
    return -1;
}

// Compares only the low 16 bits of each stored key.
int TAppScriptMgr::IndexOfHotKey(uint16_t code) const {
    for (size_t i = 0; i < hotkeys_.size(); ++i)
        if (uint16_t(hotkeys_[i]->HotKey) == code) return int(i);
    return -1;
}

// Counts changed texts, not replaced occurrences. An empty result from ReplaceScriptVarName counts
// as no change. Data-change and event scripts also have their PropStr rewritten. Refresh and save
// happen only if something changed.
int TAppScriptMgr::RenameVar(const UString& oldName, const UString& newName) {
    int count = 0;
    auto replace = [&](UString& text) {
        UString changed = ReplaceScriptVarName(text, oldName, newName);
        if (!changed.empty() && changed != text) {
            text = std::move(changed);
            ++count;
        }
    };
    replace(start_.Exp);
    replace(stop_.Exp);
    for (const ListInfo& l : kLists)
        for (auto& i : *List(l.kind)) {
            if (l.kind == SCR_VARCHANGE || l.kind == SCR_EVENT) replace(i->PropStr);
            replace(i->Exp);
        }
    if (count > 0) {
        RefreshTree();
        SaveToProject();
    }
    return count;
}

void TAppScriptMgr::JumpToScript(int32_t index, int32_t kind) {
    if (index < 0) return;
    bool props = false;
    // 4097 to 4103 ask for the properties editor of kind 1 to 7, so 4099 opens the properties of
    // kind 3. These are the Sub values CheckScript posts as 4096 plus the kind.
    if (kind >= 4097 && kind <= 4103) {
        kind -= 4096;
        props = true;
    }
    if (kind < 1 || kind > 7) return;
    CNdAppScrptItem* item = ItemAt(kind, index);
    if (!item) return;
    if (props) EditScriptProps(item);
    else EditScriptCode(item);
}

// ScrType is stamped from each item's list even when there is no tree to show.
void TAppScriptMgr::RefreshTree() {
    start_.ScrType = SCR_START;
    stop_.ScrType = SCR_STOP;
    if (!ctx_.Tree) {
        for (const ListInfo& l : kLists)
            for (auto& i : *List(l.kind)) i->ScrType = l.kind;
        return;
    }
    std::vector<AppScriptTreeNode> nodes;
    nodes.push_back({GetAppScriptTitle(start_), SCR_START, &start_, 3, {}});
    nodes.push_back({GetAppScriptTitle(stop_), SCR_STOP, &stop_, 3, {}});
    for (int32_t kind : {SCR_TIMER, SCR_VARCHANGE, SCR_HOTKEY, SCR_EVENT, SCR_USER}) {
        // A group node carries no item; its children carry pointers into the lists, which stay
        // valid until those lists change.
        AppScriptTreeNode group{GetAppScrKindName(kind), kind, nullptr, 20, {}};
        for (auto& i : *List(kind)) {
            i->ScrType = kind;
            group.Children.push_back({GetAppScriptTitle(*i), kind, i.get(), 3, {}});
        }
        nodes.push_back(std::move(group));
    }
    ctx_.Tree->ShowSystemScripts(nodes);
}

// ---- compiling ----

void TAppScriptMgr::CheckScript(CNdAppScrptItem& item, int32_t kind, int32_t index, const UString& owner,
                                bool& ok) {
    static const char16_t* const failed[] = {u"程序启动脚本出错", u"程序退出脚本出错", u"定时脚本出错",
                                             u"数据变化脚本出错", u"全局热键脚本出错", u"事件脚本出错",
                                             u"用户脚本出错"};
    static const char16_t* const done[] = {u"程序启动脚本编译完成", u"程序退出脚本编译完成", u"定时脚本编译完成",
                                           u"数据变化脚本编译完成", u"全局热键脚本编译完成",
                                           u"事件脚本编译完成", u"用户自定义脚本编译完成"};
    TCompileMgr* mgr = ctx_.Compiler;
    TExpChk& chk = Checker();
    const bool startStop = kind == SCR_START || kind == SCR_STOP;
    const int32_t ref = startStop ? -1 : index;
    auto post = [&](int32_t level, const UString& text, uint16_t sub, int32_t r, const UString& detail = {}) {
        TCompileMsg m;
        m.Level = level;
        m.Category = ccSystemScripts;
        m.Owner = owner;
        m.Detail = detail;
        m.Text = text;
        m.Sub = sub;
        m.Ref = r;
        mgr->AddMsg(m);
    };
    auto usage = [&](UStringView text, uint16_t sub, const UString& detail) {
        TVarUsageMsg u;
        u.Kind = vukSystemScript;
        u.Owner = owner;
        u.Detail = detail;
        u.Sub = sub;
        u.Ref = startStop ? 0 : index;
        mgr->PostScriptVarUsage(chk, text, u);
    };
    const UString& code = item.Exp;
    bool good = true;
    if (!(startStop && code.empty()) && chk.Check(code) != 0) {
        post(clError, failed[kind - 1], uint16_t(kind), ref);
        good = false;
    }
    int32_t s = 0, e = 0;
    if (kind == SCR_EVENT && TExpChk::CheckNumExpr(chk, item.PropStr, s, e) != 0) {
        post(clError, u"事件脚本表达式", 4102, index);
        good = false;
    }
    if (kind == SCR_VARCHANGE) {
        // The runtime ends on a data-change script whose variable or property is gone.
        const size_t dot = item.PropStr.find(u'.');
        // Splits at the first dot, so "Pump.Flow" checks variable "Pump" and property "Flow". With
        // no dot, the whole text is the variable name.
        const UStringView var = UStringView(item.PropStr).substr(0, dot);
        if (!ctx_.Dict || ctx_.Dict->IndexOfName(var) < 0) {
            post(clError, kNoVariable + item.PropStr, 4100, index);
            good = false;
        } else if (dot != UString::npos && !ctx_.Dict->FindVarProperty(var, UStringView(item.PropStr).substr(dot + 1))) {
            post(clError, kNoProperty + item.PropStr, 4100, index);
            good = false;
        }
    }
    // Group 0 is never checked, and neither is any group when the context gives no lookup.
    if (kind == SCR_HOTKEY && item.Group != 0 && ctx_.SecurityGroupExists && !ctx_.SecurityGroupExists(item.Group)) {
        post(clError, kNoGroup + IntToText(item.Group), uint16_t(4096 + kind), index);
        good = false;
    }
    if (good && !(startStop && code.empty())) {
        usage(code, uint16_t(kind), {});
        if (kind == SCR_VARCHANGE) usage(item.PropStr, 4100, u"控制变量");
        if (kind == SCR_EVENT) usage(item.PropStr, 4102, u"控制表达式");
        post(clInfo, done[kind - 1], uint16_t(kind), -1);
    }
    ok = ok && good;
    mgr->KeepAlive();
}

// Checks every script, and AppScript.dat is written even if a check failed. The result is false if
// any check or the write failed, and without a compile manager nothing runs. An empty outputFolder
// falls back to the manager's output directory.
bool TAppScriptMgr::Compile(const std::string& outputFolder) {
    TCompileMgr* mgr = ctx_.Compiler;
    if (!mgr) return false;
    bool ok = true;
    CheckScript(start_, SCR_START, 0, GetAppScrKindName(SCR_START), ok);
    CheckScript(stop_, SCR_STOP, 0, GetAppScrKindName(SCR_STOP), ok);
    for (int32_t kind : {SCR_TIMER, SCR_VARCHANGE, SCR_HOTKEY, SCR_EVENT, SCR_USER}) {
        auto& list = *List(kind);
        for (size_t i = 0; i < list.size(); ++i) CheckScript(*list[i], kind, int32_t(i), GetAppScriptTitle(*list[i]), ok);
    }
    std::string folder = outputFolder.empty() ? PathFromU(mgr->Options().OutputDir) : outputFolder;
    const std::string path = JoinPath(folder, "AppScript.dat");
    TCompileMsg m;
    m.Category = ccSystemScripts;
    if (WriteCompiled(path)) {
        m.Level = clInfo;
        m.Text = u"系统脚本编译完成";
    } else {
        m.Level = clError;
        m.Text = kCannotWrite + FromUtf8(path);
        ok = false;
    }
    mgr->AddMsg(m);
    mgr->KeepAlive();
    return ok;
}

}  // namespace nd::script
