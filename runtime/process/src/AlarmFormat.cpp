// The texts of an alarm record's columns, for the alarm list, the export and alarm sending.
#include "nd/numtext.h"
#include "nd/process/AlarmEngine.h"

namespace nd::rt {

namespace {

int TypeTextId(uint16_t type) {
    switch (type) {
        case kAlmOn: return 3607;
        case kAlmOff: return 3608;
        case kAlmChange: return 3609;
        case kAlmLL: return 3600;
        case kAlmL: return 3601;
        case kAlmH: return 3602;
        case kAlmHH: return 3603;
        case kAlmRoc: return 3606;
        case kAlmDevH: return 3604;
        case kAlmDevL: return 3605;
        default: return 0;
    }
}

int EventTextId(uint16_t event) {
    return event == kAlarmRaise ? 3612 : event == kAlarmRecover ? 3610 : event == kAlarmAck ? 3611 : 0;
}

int32_t Whole(double d) {
    if (!(d == d)) return 0;
    if (d >= 2147483647.0) return 2147483647;
    if (d <= -2147483648.0) return -2147483647 - 1;
    return int32_t(d);
}

// Index into the numeric block's seven message ids: LL, L, H, HH, rate, low and high deviation.
int NumMsgIndex(uint16_t type) {
    switch (type) {
        case kAlmLL: return 0;
        case kAlmL: return 1;
        case kAlmH: return 2;
        case kAlmHH: return 3;
        case kAlmRoc: return 4;
        case kAlmDevL: return 5;
        case kAlmDevH: return 6;
        default: return -1;
    }
}

}  // namespace

UString CAlarmEngine::FormatAlarmField(const AlarmRecord& r, int column) const {
    const int n = r.var;
    if (!db_.Valid(n)) return {};
    const uint16_t kind = db_.Kind(n);
    const AlarmBlockHead* head = nullptr;
    uint16_t rateUnit = 0;
    double target = r.devTarget;
    const uint32_t* msg = nullptr;
    if (const DiscAlarmBlock* d = db_.DiscBlock(n)) {
        head = d, msg = d->msg;
    } else if (const IntAlarmBlock* i = db_.IntBlock(n)) {
        head = i, rateUnit = uint16_t(i->rateUnit), msg = i->msg;
    } else if (const RealAlarmBlock* rb = db_.RealBlock(n)) {
        head = rb, rateUnit = uint16_t(rb->rateUnit), msg = rb->msg;
    }
    auto res = [this](int id) { return sinks_.resText && id ? sinks_.resText(id) : UString(); };
    auto number = [&](double x) { return kind == kReal ? CrtFormat(u"%f", x) : CrtFormat(u"%d", int(Whole(x))); };
    switch (column) {
        case 3: return db_.GetVarName(n);
        case 4: return res(TypeTextId(r.alarmType));
        case 5: return number(r.eventType == kAlarmRecover ? r.oldValue : r.value);
        case 6: return r.eventType == kAlarmRecover ? number(r.oldValue) : UString(u"---");
        case 7: {
            if (kind == kDisc) return {};
            if (r.alarmType >= kAlmLL && r.alarmType <= kAlmHH) return number(r.limit);
            if (r.alarmType == kAlmRoc)
                return CrtFormat(u"%.2f%%/%s", r.limit, res(rateUnit == 0 ? 182 : rateUnit == 1 ? 181 : 180).c_str());
            if (r.alarmType == kAlmDevH || r.alarmType == kAlmDevL) {
                const char16_t sign = r.alarmType == kAlmDevH ? u'+' : u'-';
                return number(target) + sign + CrtFormat(u"%.2f%%", r.limit);
            }
            return {};
        }
        case 8: return CrtFormat(u"%d", int(kind == kDisc && head ? head->priority : r.priority));
        case 9: return head ? groups_.Name(head->groupId) : UString();
        case 10: return res(EventTextId(r.eventType));
        case 11:
            if (r.op == 0) return res(3007);
            return sinks_.userName ? sinks_.userName(r.op) : UString();
        case 12: return db_.GetCommentText(n);
        case 13: {
            if (!msg || !sinks_.langText) return {};
            int idx = -1;
            if (kind == kDisc) {
                if (r.alarmType == kAlmOn) idx = 0;
                else if (r.alarmType == kAlmOff) idx = 1;
                else if (r.alarmType == kAlmChange) idx = (r.value == 1) != (r.eventType == kAlarmRaise) ? 2 : 3;
            } else {
                idx = NumMsgIndex(r.alarmType);
            }
            return idx < 0 || !msg[idx] ? UString() : sinks_.langText(msg[idx]);
        }
        default: return {};
    }
}

}  // namespace nd::rt
