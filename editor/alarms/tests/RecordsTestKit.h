// What the records tests share: a project folder, a dictionary, the compile messages
// and the message boxes, collected instead of shown.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nd/DictMgr.h"
#include "nd/bytes.h"
#include "nd/script/compile_msg.h"
#include "nd/test/tempdir.h"
#include "nd/ui/msgbox.h"

namespace nd::alarms::testkit {

// A compiled payload written field by field from a file's layout, independent of the
// writers under test: MFC's counted UTF-16 texts and the link's expression form.
class Payload {
public:
    Payload& I32(int32_t v) { return w_.I32(v), *this; }
    Payload& U16(uint16_t v) { return w_.U16(v), *this; }
    Payload& F64(double v) { return w_.F64(v), *this; }
    Payload& Text(UStringView s) {
        w_.U8(0xFF), w_.U16(0xFFFE);
        if (s.size() < 0xFF) w_.U8(uint8_t(s.size()));
        else w_.U8(0xFF), w_.U16(uint16_t(s.size()));
        w_.Utf16(s, false);
        return *this;
    }
    Payload& Expr(UStringView s) {
        w_.I32(int32_t(s.size()));
        w_.Utf16(s, false);
        w_.I32(0);
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return w_.data(); }

private:
    ByteWriter w_;
};

class RecordsFixture {
public:
    RecordsFixture() : dict_(DictContext{}) {
        prevCompile_ = script::CurrentCompileMgr();
        script::SetCurrentCompileMgr(&compile_);
        prevBox_ = ui::SetMsgBoxHandler([this](int kind, const UString& t) {
            Boxes.push_back(t);
            return ui::UnaskedAnswer(kind);
        });
    }
    ~RecordsFixture() {
        script::SetCurrentCompileMgr(prevCompile_);
        ui::SetMsgBoxHandler(prevBox_);
    }
    std::string Folder() const { return dir_.Path() + "/"; }
    TDictMgr& Dict() { return dict_; }
    DictVar& AddVar(const UString& name, VarKind type, double min = 0, double max = 0) {
        auto v = std::make_unique<DictVar>();
        v->Name = name;
        v->Type = type;
        v->Min = int32_t(min), v->Max = int32_t(max);
        v->FMin = min, v->FMax = max;
        DictVar& ref = *v;
        dict_.Append(std::move(v));
        return ref;
    }
    // The texts of the compile messages of one level, in order.
    std::vector<UString> Messages(int level) const {
        std::vector<UString> out;
        for (const auto& m : compile_.Messages())
            if (m.Level == level) out.push_back(m.Text);
        return out;
    }
    const script::TCompileMgr& Compile() const { return compile_; }
    std::vector<UString> Boxes;

private:
    nd::test::TempDir dir_{"nd_records"};
    TDictMgr dict_;
    script::TCompileMgr compile_;
    ui::MsgBoxHandler prevBox_;
    script::TCompileMgr* prevCompile_ = nullptr;
};

}  // namespace nd::alarms::testkit
