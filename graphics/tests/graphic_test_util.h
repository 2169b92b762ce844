// Shared helpers of the graphic model's tests: archives in memory in either encoding,
// a comparable dump of an object's stored form, captured warnings and fake services.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nd/CNdObjArBin.h"
#include "nd/CNdObjArXML.h"
#include "nd/GraphicClasses.h"
#include "nd/GraphicServices.h"
#include "nd/GraphicStore.h"
#include "nd/report.h"

namespace ndtest {

enum class Enc { Bin, Xml };
inline const char* EncName(Enc e) { return e == Enc::Bin ? "Bin" : "Xml"; }

// The bytes of an archive written by fn.
inline std::string WriteArchive(Enc enc, const std::function<void(nd::CNdObjAr&)>& fn) {
    if (enc == Enc::Bin) {
        nd::CNdObjArBin a;
        a.Open(u"/nonexistent/unused", true);
        fn(a);
        const auto bytes = a.BuildFile();
        return std::string(bytes.begin(), bytes.end());
    }
    nd::CNdObjArXML a;
    a.Open(u"/nonexistent/unused", true);
    fn(a);
    return a.SaveToString();
}

inline std::unique_ptr<nd::CNdObjAr> OpenArchive(Enc enc, const std::string& bytes) {
    if (enc == Enc::Bin) {
        auto a = std::make_unique<nd::CNdObjArBin>();
        if (!a->OpenBuffer(std::vector<uint8_t>(bytes.begin(), bytes.end()))) return nullptr;
        return a;
    }
    auto a = std::make_unique<nd::CNdObjArXML>();
    if (!a->OpenBuffer(bytes.data(), bytes.size())) return nullptr;
    return a;
}

// The XML text of an object stored as an object node: two objects with equal dumps
// store the same keys and values.
inline std::string Dump(CNdLoadStoreAble& obj) {
    return WriteArchive(Enc::Xml, [&](nd::CNdObjAr& a) { a.StoreObject(u"O", &obj); });
}
// The same for a member stored without a class name.
inline std::string DumpChild(CNdLoadStoreAble& obj) {
    return WriteArchive(Enc::Xml, [&](nd::CNdObjAr& a) { a.LoadStoreChild(u"O", obj); });
}

// Collects warnings and errors while it lives.
class CaptureReports {
public:
    CaptureReports() {
        old_ = nd::SetReportSink([this](nd::ReportKind k, const nd::UString& t) {
            (k == nd::ReportKind::Warning ? warnings : errors).push_back(t);
        });
    }
    ~CaptureReports() { nd::SetReportSink(old_); }
    std::vector<nd::UString> warnings;
    std::vector<nd::UString> errors;

private:
    nd::ReportSink old_;
};

// Whole-identifier replacement, enough for the model's tests.
class FakeScript : public nd::ScriptServices {
public:
    nd::UString ReplaceScriptVarName(const nd::UString& text, const nd::UString& oldName,
                                     const nd::UString& newName) override {
        auto isId = [](char16_t c) { return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c > 0x7F; };
        nd::UString out;
        bool changed = false;
        for (size_t i = 0; i < text.size();) {
            if (text.compare(i, oldName.size(), oldName) == 0 && (i == 0 || !isId(text[i - 1])) &&
                (i + oldName.size() >= text.size() || !isId(text[i + oldName.size()]))) {
                out += newName;
                i += oldName.size();
                changed = true;
            } else {
                out += text[i++];
            }
        }
        return changed ? out : nd::UString();
    }
};

class FakeLanguage : public nd::LanguageRegistry {
public:
    void RegisterString(const nd::UString& description, const nd::UString& text, int32_t& id) override {
        calls.push_back({description, text});
        id = int32_t(calls.size());
    }
    struct Call {
        nd::UString description, text;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
};

// Installs fakes for one test.
class ScopedServices {
public:
    ScopedServices() : old_(nd::Services()) {
        nd::Services().script = &script;
        nd::Services().language = &language;
    }
    ~ScopedServices() { nd::Services() = old_; }
    FakeScript script;
    FakeLanguage language;

private:
    nd::GraphicServices old_;
};

}  // namespace ndtest
