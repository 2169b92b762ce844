/*
 * Loads alarm-sending rules from AlarmSend.xml and, for each alarm record, calls send_ once per
 * rule whose group, alarm-type mask, event-type mask and minimum priority all match. Each rule
 * holds up to kSendLines column numbers with optional prompts. MessageText asks format_ for each
 * column's text and puts the matching prompt in front of it. Every load clears rules_ first, so a
 * missing or unparsable file leaves no rules.
 */
#include "nd/process/AlarmSend.h"

#include <algorithm>
#include <limits>

#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/process/AlmGroup.h"
#include "nd/xml.h"

namespace nd::rt {

namespace {

// Decimal as the file's reader always took it: leading blanks, a sign, the digits; 0
// for anything else. Out-of-range values saturate instead of wrapping.
int64_t Number(const xml::Element& e, UStringView key) {
    const UString s = e.AttrOr(key, u"");
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) neg = s[i++] == u'-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i)
        if (v < (int64_t(1) << 40)) v = v * 10 + (s[i] - u'0');
    return neg ? -v : v;
}

template <class T>
T Clamp(int64_t v) {
    // Bounds v to T's range, e.g. Clamp<int16_t>(40000) gives 32767 and Clamp<uint16_t>(-3) gives
    // 0.
    return T(std::min<int64_t>(std::max<int64_t>(v, std::numeric_limits<T>::min()), std::numeric_limits<T>::max()));
}

// Keeps at most units - 1 code units, e.g. units 21 leaves 20, so units must be at least 1.
UString Cut(UString s, size_t units) {
    if (s.size() > units - 1) s.resize(units - 1);
    return s;
}

}  // namespace

int CAlarmSend::LoadAlarmSend() {
    rules_.clear();
    std::vector<uint8_t> bytes;
    const std::string path = JoinPath(dir_, "AlarmSend.xml");
    // A missing or unreadable file leaves the rule list empty and still returns 0.
    if (!FileExists(path) || !ReadWholeFile(path, bytes)) return 0;
    LoadFromBuffer(bytes.data(), bytes.size());
    return 0;
}

void CAlarmSend::LoadFromBuffer(const void* data, size_t size) {
    rules_.clear();
    xml::Document doc;
    if (!doc.LoadBuffer(data, size)) return;
    const xml::Element sms = doc.Root().FirstChild(u"SendSMS");
    if (!sms) return;
    // Count bounds the loop, and the first absent ItemN ends it early; a negative or non-numeric
    // Count reads no items.
    const int64_t count = Number(sms, u"Count");
    for (int64_t i = 0; i < count; ++i) {
        const xml::Element item = sms.FirstChild(CrtFormat(u"Item%d", int(i)));
        if (!item) break;
        AlarmSendRule r;
        r.device = Cut(item.AttrOr(u"Device", u""), kSendDeviceUnits);
        r.target = Cut(item.AttrOr(u"Target", u""), kSendTargetUnits);
        // An unknown group name gives -1, which Covers rejects, so the rule is kept but never
        // matches.
        r.group = groups_.FindByName(item.AttrOr(u"Group", u""));
        // These masks are truncated by the cast rather than clamped, e.g. 65537 becomes 1.
        r.alarmTypes = uint16_t(Number(item, u"AlarmType"));
        r.eventTypes = uint16_t(Number(item, u"EventType"));
        r.minPriority = Clamp<uint16_t>(Number(item, u"Priority"));
        // -1 marks an unused line slot; MessageText stops at the first one.
        r.lines.fill(-1);
        // PromptCount is capped at kSendLines, and an absent PromptK ends the prompts early.
        const int64_t prompts = std::min<int64_t>(Number(item, u"PromptCount"), kSendLines);
        for (int k = 0; k < prompts; ++k) {
            const xml::Element p = item.FirstChild(CrtFormat(u"Prompt%d", k));
            if (!p) break;
            r.lines[size_t(k)] = Clamp<int16_t>(Number(p, u"Order"));
            r.prompts[size_t(k)] = Cut(p.AttrOr(u"Text", u""), kSendPromptUnits);
        }
        rules_.push_back(std::move(r));
    }
}

bool CAlarmSend::Covers(const AlarmSendRule& rule, const AlarmRecord& r) const {
    // Contains accepts the record's group when it is the rule's group or lies below it; alarm and
    // event types are tested as bit masks, so any shared bit matches.
    return rule.group >= 0 && groups_.Contains(rule.group, r.group) && (r.alarmType & rule.alarmTypes) &&
           (r.eventType & rule.eventTypes) && r.priority >= rule.minPriority;
}

UString CAlarmSend::MessageText(const AlarmSendRule& rule, const AlarmRecord& r) const {
    UString text;
    for (size_t k = 0; k < rule.lines.size() && rule.lines[k] != -1; ++k) {
        const UString field = format_ ? format_(r, rule.lines[k]) : UString();
        if (!rule.prompts[k].empty()) text += rule.prompts[k] + u":";
        // An empty prompt drops the label and colon; prompt "Tag" with column 3 gives "Tag:" plus
        // the variable name and CRLF.
        text += field + u"\r\n";
    }
    return text;
}

void CAlarmSend::SendAlarmSms(const AlarmRecord& r) const {
    if (!send_) return;
    for (const AlarmSendRule& rule : rules_)
        if (Covers(rule, r)) send_(rule.device, rule.target, MessageText(rule, r));
}

}  // namespace nd::rt
