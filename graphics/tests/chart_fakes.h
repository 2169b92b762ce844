// Fakes of the compile and project services for the trend and window tests.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "nd/ChartServices.h"
#include "nd/GraphicServices.h"

namespace ndtest {

// Compile fake: ids count up from 1, messages and usage texts are collected in call order, and any
// expression passes the check unless it contains '!'.
class FakeCompile : public nd::CompileServices {
public:
    int32_t NextObjectId() override { return ++ids; }
    void AddCompileMsg(const nd::CompileMessage& m) override { msgs.push_back(m); }
    bool CheckExpression(nd::ExpCheck, nd::UStringView text) override { return text.find(u'!') == nd::UStringView::npos; }
    void PostVarUsage(nd::UStringView text, const nd::CompileMessage&) override { usage.emplace_back(text); }
    void CollectExpVarNames(nd::UStringView, std::vector<nd::VarNameType>&) override {}
    // A name is known only if it is in the dictionary set, and every known name reports kind 2.
    int32_t VariableKind(nd::UStringView name) override { return dictionary.count(nd::UString(name)) ? 2 : 0; }
    // A security group exists only if its id was put into groups.
    bool SecurityGroupExists(int32_t id) override { return groups.count(id) != 0; }
    bool NoteImageUse(int32_t, int32_t, int32_t) override { return true; }

    int32_t ids = 0;
    std::vector<nd::CompileMessage> msgs;
    std::vector<nd::UString> usage;
    std::set<nd::UString> dictionary;
    std::set<int32_t> groups;
};

class FakeProject : public nd::ProjectLookups {
public:
    nd::UString DateFormat(bool longForm) override { return longForm ? u"yyyy-MM-dd" : u"yy-M-d"; }
    nd::UString TimeFormat(bool longForm) override { return longForm ? u"HH:mm:ss" : u"H:mm"; }
    // An empty name maps to 0, a listed group to its 1-based position and anything else to -1;
    // with g1 and g2 listed, g2 gives 2.
    int32_t FindAlmGroupIndex(nd::UStringView name) override {
        if (name.empty()) return 0;
        for (size_t i = 0; i < alarmGroups.size(); ++i)
            if (alarmGroups[i] == name) return int32_t(i) + 1;
        return -1;
    }
    // An option is on only if its path is in options.
    bool ProjectOption(nd::UStringView path) override { return options.count(nd::UString(path)) != 0; }
    bool IsVarLogged(nd::UStringView name) override { return logged.count(nd::UString(name)) != 0; }

    std::vector<nd::UString> alarmGroups;
    std::set<nd::UString> options;
    std::set<nd::UString> logged;
};

// Installs both fakes for one test.
class ChartServicesScope {
public:
    // Copies the whole service table before pointing compile and project at the members, and the
    // destructor writes the copy back, so later tests see the earlier services.
    ChartServicesScope() : old_(nd::Services()) {
        nd::Services().compile = &compile;
        nd::Services().project = &project;
    }
    ~ChartServicesScope() { nd::Services() = old_; }
    FakeCompile compile;
    FakeProject project;

private:
    nd::GraphicServices old_;
};

}  // namespace ndtest
