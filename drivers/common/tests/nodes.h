// Request lists for tests: descriptors and nodes that live as long as the list.
#pragma once

#include <cstdint>
#include <deque>

#include "nd/ndriver.h"

namespace nd::drv::testing {

struct NodeSpec {
    uint16_t devId = 1;
    uint16_t area = 4;
    uint32_t address = 1;
    uint16_t type = ND_INT16;
    bool grouped = false;
    uint16_t status = 0;
    uint64_t value = 0;
};

class NodeList {
public:
    // device: the handle copied into the descriptor; tests of the planner alone may pass
    // any distinct pointer per devId.
    NdItemNode* Add(const NodeSpec& s, NdDeviceHandle device) {
        NdVarDesc& d = descs_.emplace_back();
        d.devId = s.devId;
        d.area = s.area;
        d.address = s.address;
        d.dataType = s.type;
        d.device = device;
        d.enabled = 1;
        NdItemNode& n = nodes_.emplace_back();
        n.desc = &d;
        n.grouped = s.grouped ? 1 : 0;
        n.status = s.status;
        n.value.bits = s.value;
        if (nodes_.size() > 1) {
            NdItemNode& prev = nodes_[nodes_.size() - 2];
            prev.next = &n;
            n.prev = &prev;
        }
        return &n;
    }
    NdItemNode* head() { return nodes_.empty() ? nullptr : &nodes_.front(); }
    NdItemNode& operator[](size_t i) { return nodes_[i]; }
    size_t size() const { return nodes_.size(); }
    size_t IndexOf(const NdItemNode* n) const {
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (&nodes_[i] == n) return i;
        return size_t(-1);
    }

private:
    std::deque<NdVarDesc> descs_;
    std::deque<NdItemNode> nodes_;
};

// Fake handles for the planner, which never looks inside them.
inline NdDeviceHandle FakeDevice(uint16_t devId) {
    return reinterpret_cast<NdDeviceHandle>(uintptr_t(0x1000) + uintptr_t(devId) * 64);
}

}  // namespace nd::drv::testing
