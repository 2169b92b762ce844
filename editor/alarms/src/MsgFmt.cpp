// The layout panel's rows: one per field code 1 .. 13, whatever a file holds.
#include "nd/alarms/AlmSMS.h"
#include "nd/numtext.h"

namespace nd::alarms {

MsgFmtRows LayoutRows(const TAlmSMSItem& rule, UString* leftOut) {
    MsgFmtRows rows{};
    bool used[kMsgFieldLast + 1] = {};
    size_t next = 0;
    UString skipped;
    auto note = [&skipped](size_t line, const UString& why) {
        if (!skipped.empty()) skipped += u"; ";
        skipped += CrtFormat(u"第%d行", int(line + 1));
        skipped += why;
    };
    for (size_t j = 0; j < rule.prompts.size(); ++j) {
        const TMsgFmtItem& p = rule.prompts[j];
        if (p.code < kMsgFieldFirst || p.code > kMsgFieldLast) {
            note(j, CrtFormat(u"(代码%d)", p.code));
            continue;
        }
        if (used[p.code]) {
            note(j, CrtFormat(u"(%s重复)", AlarmFieldName(p.code).c_str()));
            continue;
        }
        used[p.code] = true;
        rows[next++] = {true, p.code, p.text};
    }
    for (int c = kMsgFieldFirst; c <= kMsgFieldLast; ++c)
        if (!used[c]) rows[next++] = {false, c, {}};
    if (leftOut) *leftOut = skipped.empty() ? UString() : CrtFormat(u"未显示: %s", skipped.c_str());
    return rows;
}

// Rebuilds the rule's prompts from the ticked rows only, in row order. Returns their field names,
// each followed by a semicolon.
UString TakeLayoutRows(const MsgFmtRows& rows, TAlmSMSItem& rule) {
    rule.prompts.clear();
    UString text;
    for (const MsgFmtRow& r : rows) {
        if (!r.ticked) continue;
        rule.prompts.push_back({r.code, r.label});
        text += AlarmFieldName(r.code) + u";";
    }
    return text;
}

}  // namespace nd::alarms
