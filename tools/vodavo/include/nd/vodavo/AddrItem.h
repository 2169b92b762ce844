// A panel bound to one holding register. The window's panels derive from this; the
// headless program uses the two plain kinds below, which keep the value the way the
// window's panels limit it.
#pragma once

#include <cstdint>
#include <string>

namespace nd::vodavo {

class TNdAddrBindGroup;

class TfraAddrItem {
public:
    virtual ~TfraAddrItem() = default;

    virtual bool Load() { return true; }
    virtual void SetValue(int32_t v) { value_ = v; }
    virtual int32_t GetValue() const { return value_; }
    virtual void SetEnabled(bool b) { enabled_ = b; }
    virtual bool IsEnabled() const { return enabled_; }

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    TNdAddrBindGroup* Group() const { return group_; }
    void SetGroup(TNdAddrBindGroup* g) { group_ = g; }

    int32_t maximum = 10000;
    int32_t minimum = 0;
    int32_t startValue = 0;

protected:
    int32_t value_ = 0;

private:
    bool enabled_ = false;
    TNdAddrBindGroup* group_ = nullptr;
    std::string name_;
};

// An analogue panel: its bar holds the value within minimum..maximum.
class TfraLimitedItem : public TfraAddrItem {
public:
    bool Load() override {
        SetValue(startValue);
        return true;
    }
    void SetValue(int32_t v) override { value_ = v < minimum ? minimum : (v > maximum ? maximum : v); }
};

// A 16-bit digital panel: keeps all sixteen bits.
class TfraWordItem : public TfraAddrItem {
public:
    bool Load() override {
        SetValue(startValue);
        return true;
    }
    void SetValue(int32_t v) override { value_ = v & 0xFFFF; }
};

}  // namespace nd::vodavo
