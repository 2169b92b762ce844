// The dialogs' rules that need no window.
#include <cmath>

#include "nd/DictMgr.h"
#include "nd/forms/DataForms.h"
#include "nd/numtext.h"

namespace nd::forms {

// Built on first call and shared by every later caller. Once reads its parent from here, and the
// IO editor reads its dictionary, IO manager and callbacks from here.
FormsContext& Context() {
    static FormsContext c;
    return c;
}

// Returns -1 when the variable is missing or the dictionary refuses the new name. Returns 0 when
// there is no use tracker or the name is unchanged. Otherwise it returns the sum of the five
// rename passes; for example, 2 pictures plus 1 script and nothing else gives 3.
int RenameVarEverywhere(TDictMgr& dict, IVarUses* uses, const UString& oldText, const UString& newName) {
    // Copied before RenameItem runs, so the comparison and the rename passes below still see the
    // old name.
    const UString oldName = oldText;   // the caller may pass the variable's own name
    DictVar* v = dict.FindItem(oldName);
    if (!v || !dict.RenameItem(*v, newName)) return -1;
    if (!uses || oldName == newName) return 0;
    int n = uses->RenameInPictures(oldName, newName);
    n += uses->RenameInScripts(oldName, newName);
    n += uses->RenameInAlarms(oldName, newName);
    n += uses->RenameInRecipes(oldName, newName);
    n += uses->RenameInRecords(oldName, newName);
    return n;
}

// An empty or inverted span fails, and so does a value outside [min, max]. The span must also
// cover the absolute sensitivity. For example, with min 0 and max 10, a sensi of -12 fails (10 <
// 12) and a sensi of 10 passes.
bool VarRangeFits(double min, double max, double value, double sensi) {
    if (!(max > min) || value < min || value > max) return false;
    return max - min >= std::fabs(sensi);
}

namespace {

// Checks one dotted-quad part: 1 to 3 decimal digits with a value of at most 255. "007" passes;
// "+1", "1000" and "256" fail.
bool IpPart(UStringView p) {
    if (p.empty() || p.size() > 3) return false;
    int v = 0;
    for (char16_t c : p) {
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
    }
    return v <= 255;
}

}  // namespace

std::optional<UString> CheckParamValue(const TCustomParam& def, const UString& value) {
    if ((def.PType == u'I' || def.PType == u'F') && def.Max > def.Min) {
        const auto v = TextToFloat(value);
        if (!v) return u"数字非法：" + value;
        if (*v < def.Min || *v > def.Max)
            return u"数值超过范围(" + FloatToText(def.Min) + u"," + FloatToText(def.Max) + u")";
        return std::nullopt;
    }
    if (def.PType == u'A' && !value.empty()) {
        int parts = 0;
        size_t start = 0;
        bool ok = true;
        // Splits at each dot and stops at the first bad part. "1..2" fails on its empty middle
        // part, and "1.2.3.4." fails on an empty fifth part.
        while (ok) {
            const size_t dot = value.find(u'.', start);
            const UStringView part = UStringView(value).substr(start, dot == UString::npos ? UString::npos : dot - start);
            ok = IpPart(part);
            ++parts;
            if (dot == UString::npos) break;
            start = dot + 1;
        }
        // Part counts are checked here. "1.2.3" keeps ok true but has 3 parts; "1.2.3.4.5" has 5.
        if (!ok || parts != 4)
            return UString(u"IP地址非法！应当是用\".\"分隔开的4个范围在(0-255)之间的数字");
    }
    return std::nullopt;
}

// Ports clash when their GetPortText strings are equal. The port itself is skipped by address, so
// re-checking an existing port does not report itself.
std::optional<UString> PortClash(const TDeviceMgr& mgr, const TDevicePort& port) {
    const UString text = port.GetPortText();
    for (const auto& p : mgr.Ports)
        if (p.get() != &port && p->GetPortText() == text)
            return CrtFormat(u"该通讯端口\"%s\"已经被使用，请修改!\r\n如果需要在同一端口添加多个设备，请选中端口执行\"添加新设备\"命令",
                             text.c_str());
    return std::nullopt;
}

// Collects every problem instead of stopping at the first one. self is skipped in both checks;
// pass null for a new device. Names must be unique across all ports, but addresses only within
// this port.
std::vector<UString> DeviceClashes(const TDeviceMgr& mgr, const TDevicePort& port, const TDeviceItem* self,
                                   const UString& name, const std::vector<UString>& params, bool checkAddress) {
    std::vector<UString> out;
    // The runtime finds devices by name: an empty or over-long one would not be found.
    if (auto bad = CheckDeviceName(name)) out.push_back(*bad);
    const auto taken = [&] {
        for (const auto& p : mgr.Ports)
            for (const auto& d : p->Devices)
                if (d.get() != self && d->Name == name) return true;
        return false;
    };
    if (taken()) out.push_back(CrtFormat(u"设备名称\"%s\"已经被使用，请修改名称", name.c_str()));
    // The address check is skipped when not asked for, when there are no parameters, or when the
    // protocol's MultiDeviceCheck is 2. Only the first parameter is compared, and only the first
    // clash is reported.
    if (!checkAddress || params.empty() || (port.Protocol && port.Protocol->MultiDeviceCheck == 2)) return out;
    for (const auto& d : port.Devices)
        if (d.get() != self && !d->ParamValues.empty() && d->ParamValues[0] == params[0]) {
            out.push_back(CrtFormat(u"该设备\"%s\"的地址与\"%s\"相同，请修改!", name.c_str(), d->Name.c_str()));
            break;
        }
    return out;
}

}  // namespace nd::forms
