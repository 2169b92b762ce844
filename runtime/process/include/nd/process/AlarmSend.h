// Alarm sending: the rules of AlarmSend.xml and the short messages built from the alarm
// records they cover. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nd/process/AlarmRecord.h"
#include "nd/ustring.h"

namespace nd::rt {

class CAlarmGroupTree;

constexpr int kSendLines = 14;
constexpr size_t kSendDeviceUnits = 32, kSendTargetUnits = 16, kSendPromptUnits = 32;  // terminator included

struct AlarmSendRule {
    UString device;  // at most 31 characters
    UString target;  // at most 15
    int32_t group = -1;  // -1: the rule's group name is no alarm group
    uint16_t alarmTypes = 0;
    uint16_t eventTypes = 0;
    uint16_t minPriority = 0;
    std::array<int16_t, kSendLines> lines{};  // column codes; -1 ends the list
    std::array<UString, kSendLines> prompts;  // at most 31 characters each
};

class CAlarmSend {
public:
    using Formatter = std::function<UString(const AlarmRecord&, int column)>;
    using Sender = std::function<void(UStringView device, UStringView target, UStringView text)>;

    explicit CAlarmSend(const CAlarmGroupTree& groups) : groups_(groups) {}
    void SetProjectDir(std::string dir) { dir_ = std::move(dir); }
    void SetFormatter(Formatter f) { format_ = std::move(f); }
    void SetSender(Sender s) { send_ = std::move(s); }

    // Always 0: a missing or unreadable file leaves no rules, a malformed one the rules
    // read until the elements stop matching.
    int LoadAlarmSend();
    void LoadFromBuffer(const void* data, size_t size);
    void SendAlarmSms(const AlarmRecord& r) const;

    bool Covers(const AlarmSendRule& rule, const AlarmRecord& r) const;
    UString MessageText(const AlarmSendRule& rule, const AlarmRecord& r) const;
    const std::vector<AlarmSendRule>& Rules() const { return rules_; }

private:
    const CAlarmGroupTree& groups_;
    std::string dir_;
    Formatter format_;
    Sender send_;
    std::vector<AlarmSendRule> rules_;
};

}  // namespace nd::rt
