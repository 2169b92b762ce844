/*
 * Checks and uniquifies the names of project items. Lookups go through the NameSources set with
 * SetNameSources, and any source left null is skipped. GetPrjNameKind asks the sources in a fixed
 * order and returns the kind code of the first item that already has the name. GetNameError
 * applies the spelling rules, and CheckPrjName combines both checks and warns the user.
 * MakeUniqueName keeps bumping a name's last number until no source knows it.
 */
#include "nd/shell/names.h"

#include <algorithm>
#include <string>

#include "nd/ui/msgbox.h"
#include "nd/ui/msgtext.h"

namespace nd::shell {

namespace {

NameSources g_sources;

// ItemKindName reads entry code minus kItemNone, so entry 0 belongs to kItemNone and the order
// must follow the kItem codes.
const char16_t* const kKindNames[16] = {
    u"",         u"画面",         u"全局脚本", u"配方",       u"变量组", u"非线性表",
    u"数据采集", u"通讯连接",     u"报警组",   u"报警提醒",   u"用户或安全组",
    u"多语言编辑器", u"用户",     u"安全组",   u"数据词典变量", u"元件",
};

// Any ASCII punctuation, the space and each listed code point make a name invalid.
constexpr char16_t kForbidden[] =
    u"`~!@#$%^&*()-=+[]{}|;:'\",<.>/? "
    u"\u3000\uFF0C\u3002\u3001\uFF1F\uFF1B\uFF1A\u2018\u201C\u201D\u00A7\u00F7\u300F\u3011\u300E\u3010"
    u"\uFF0B\uFF1D\u2015\uFF0D\uFF09\uFF08\u00D7\u203B\u2026\uFF05\uFFE5\uFF03\u25CE\uFF01\uFF5E\u30FB";

// Characters that would break a line, a grid cell or a file of the project.
bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029; }

UString CodeText(char16_t c) {
    static const char16_t kHex[] = u"0123456789ABCDEF";
    UString s = u"U+";
    // Writes four hex digits from the high nibble down; a tab (9) gives U+0009.
    for (int shift = 12; shift >= 0; shift -= 4) s += kHex[(c >> shift) & 0xF];
    return s;
}

}  // namespace

UString ItemKindName(int code) {
    // Codes outside the table give empty text rather than an out-of-range read.
    if (code < kItemNone || code > kItemElement) return {};
    return kKindNames[code - kItemNone];
}

void SetNameSources(const NameSources& sources) { g_sources = sources; }
const NameSources& GetNameSources() { return g_sources; }

int GetPrjNameKind(UStringView name) {
    // An empty name yields -1, which is neither a kind code nor 0.
    if (name.empty()) return -1;
    const NameSources& s = g_sources;
    // When several items share a name, the first check that matches wins: an element before an
    // alarm group, and so on down to app scripts. 0 means the name is free.
    if (s.pictures && s.pictures->ObjNameExists(name) != 0) return kItemElement;
    if (s.data && s.data->AlarmGroupIndexOf(name) >= 0) return kItemAlarmGroup;
    if (s.pictures && s.pictures->PictureExists(name)) return kItemPicture;
    if (s.data && s.data->VarGroupIndexOf(name) >= 0) return kItemVarGroup;
    if (s.data && s.data->DictVariableExists(name)) return kItemDictVariable;
    if (s.users && s.users->FindGroupId(name) >= 0) return kItemSecurityGroup;
    if (s.users && s.users->FindUserId(name) >= 0) return kItemUser;
    if (s.users && s.users->DataRecordExists(name)) return kItemDataRecord;
    if (s.users && s.users->RecipeExists(name)) return kItemRecipe;
    if (s.users && s.users->NonLinearTableExists(name)) return kItemNonLinearTable;
    if (s.scripts && s.scripts->AppScriptExists(name)) return kItemSystemScript;
    return 0;
}

UString GetNameError(UStringView name) {
    size_t b = 0, e = name.size();
    while (b < e && name[b] == u' ') ++b;
    while (e > b && name[e - 1] == u' ') --e;
    // Only spaces are trimmed, so a name made only of spaces counts as empty. Inner spaces are
    // still rejected below, because the space is in kForbidden.
    if (b == e) return u"名称不可为空！";
    const UStringView core = name.substr(b, e - b);
    for (char16_t c : core) {
        // Control characters are reported by their code because they have no visible form.
        if (IsControl(c)) return u"名称不可含有特殊字符\"" + CodeText(c) + u"\"";
        if (UStringView(kForbidden).find(c) != UStringView::npos)
            return u"名称不可含有特殊字符\"" + UString(1, c) + u"\"";
    }
    // The digit check runs on the trimmed name, so " 1a" fails too.
    if (core.front() >= u'0' && core.front() <= u'9') return u"名称不可用数字开头！";
    return {};
}

int CheckPrjName(UStringView name) {
    // A name some element already has goes to the pictures source's own uniqueness check. No
    // spelling check or warning runs here.
    if (g_sources.pictures && g_sources.pictures->ObjNameExists(name) != 0) {
        g_sources.pictures->CheckObjNameUnique(name);
        return kItemElement;
    }
    const UString error = GetNameError(name);
    if (!error.empty()) {
        ui::ShowWarning(error);
        return 1;
    }
    const int kind = GetPrjNameKind(name);
    if (kind != 0) {
        // The warning shows the kind's display name and the name itself.
        ui::ShowWarning(ui::FormatTexts(ui::Sc(ui::ScId::Str_ExistName), {ItemKindName(kind), name}));
        return kind;
    }
    return 0;
}

UString IncNameNumber(UStringView name) {
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    size_t end = name.size();
    while (end > 0 && !isDigit(name[end - 1])) --end;
    // A name with no digits gets 1 appended; Pump gives Pump1.
    if (end == 0) return UString(name) + u"1";
    size_t start = end;
    while (start > 0 && isDigit(name[start - 1])) --start;
    // The run is counted up as text, so any number of digits works.
    UString digits(name.substr(start, end - start));
    // Leading zeros are dropped, and min keeps an all-zero run valid by erasing it whole. The last
    // digit run then counts up with carry: Tank009 gives Tank10, Tank99x gives Tank100x and
    // Tank000 gives Tank1.
    digits.erase(0, std::min(digits.find_first_not_of(u'0'), digits.size()));
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == u'9') digits[--i] = u'0';
    if (i == 0)
        digits.insert(digits.begin(), u'1');
    else
        ++digits[i - 1];
    return UString(name.substr(0, start)) + digits + UString(name.substr(end));
}

UString MakeUniqueName(UStringView name) {
    UString n(name);
    while (GetPrjNameKind(n) != 0) n = IncNameNumber(n);
    return n;
}

}  // namespace nd::shell
