// Small project parts for the alarm sending tests: devices on named drivers, an alarm
// group tree, a recording compile manager and hand-made archive files.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nd/DeviceMgr.h"
#include "nd/GroupMgr.h"
#include "nd/files.h"
#include "nd/process/AlarmRecord.h"
#include "nd/process/RealDB.h"
#include "nd/script/compile_msg.h"
#include "nd/ustring.h"

namespace smstest {

// The runtime's alarm types (discrete codes, then the limit, rate and deviation kind
// bits) and event kinds, bit by bit.
inline constexpr uint16_t kRuntimeTypeCodes[] = {
    nd::rt::kAlmOn, nd::rt::kAlmOff, nd::rt::kAlmChange, nd::rt::kAlmLL,   nd::rt::kAlmL,
    nd::rt::kAlmH,  nd::rt::kAlmHH,  nd::rt::kAlmRoc,    nd::rt::kAlmDevH, nd::rt::kAlmDevL,
};
inline constexpr uint16_t kRuntimeEventCodes[] = {nd::rt::kAlarmRaise, nd::rt::kAlarmRecover, nd::rt::kAlarmAck};

// One port per device, each on a protocol with the given driver name.
struct Devices {
    explicit Devices(std::initializer_list<std::pair<const char16_t*, const char16_t*>> nameAndDriver) {
        for (const auto& [name, drv] : nameAndDriver) {
            auto proto = std::make_unique<nd::TProtocol>();
            proto->DrvName = drv;
            auto port = std::make_unique<nd::TDevicePort>();
            auto dev = std::make_unique<nd::TDeviceItem>(port.get());
            dev->Name = name;
            dev->Protocol = proto.get();
            mgr.Devices.push_back(dev.get());
            port->Devices.push_back(std::move(dev));
            mgr.Ports.push_back(std::move(port));
            protocols.push_back(std::move(proto));
        }
    }
    std::vector<std::unique_ptr<nd::TProtocol>> protocols;
    nd::TDeviceMgr mgr;
};

// G > Sub > Deep, and H.
struct AlarmGroups {
    AlarmGroups() {
        mgr.BeginLoad();
        mgr.LoadFromText(u"G\r\n\tSub\r\n\t\tDeep\r\nH\r\n", u"test");
        mgr.Rebuild();
    }
    nd::TAlmGroupMgr mgr{"", nullptr, nullptr};
};

struct CompileMsgs {
    nd::script::TCompileMgr mgr;
    std::vector<int> Levels() const {
        std::vector<int> v;
        for (const auto& m : mgr.Messages()) v.push_back(m.Level);
        return v;
    }
    std::vector<nd::UString> Details() const {
        std::vector<nd::UString> v;
        for (const auto& m : mgr.Messages()) v.push_back(m.Detail);
        return v;
    }
};

// An XML archive file with the body under its document element.
inline void WriteArchiveXml(const std::string& path, const std::string& body) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XML_OBJ_STORE>" + body + "</XML_OBJ_STORE>";
    nd::WriteWholeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A UTF-16LE file with its byte-order mark, as UTF-8.
inline std::string Utf16FileToUtf8(const std::vector<uint8_t>& b) {
    const size_t skip = b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE ? 2 : 0;
    nd::UString t((b.size() - skip) / 2, u'\0');
    for (size_t i = 0; i < t.size(); ++i) t[i] = char16_t(b[skip + 2 * i] | (b[skip + 2 * i + 1] << 8));
    return nd::ToUtf8(t);
}

}  // namespace smstest
