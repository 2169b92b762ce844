/*
 * Tests driver-name validation case by case, then loads the probe plug-in. Three spellings of its
 * name must load it, its exported function must answer 42, and its hidden one must not resolve. A
 * path, a missing library and an empty base must all fail.
 */
#include "nd/dynlib.h"

#include <gtest/gtest.h>

namespace {

// The path is relative, so these tests depend on the working folder.
std::string ProbeDir() { return "dynlib/Drivers"; }  // tests run in the tests folder

TEST(DriverName, OnlyPlainNamesAreAccepted) {
    struct Case {
        const char16_t* name;
        bool plain;
    } cases[] = {
        {u"RtuBus", true},      {u"RtuBus.dll", true},  {u"总线", true},
        {u"", false},           {u".", false},          {u"..", false},
        {u"../RtuBus", false},  {u"..\\RtuBus", false}, {u"/lib/libc.so.6", false},
        {u"sub/RtuBus", false}, {u"C:RtuBus", false},   {u"Rtu\nBus", false},
    };
    for (const Case& c : cases) EXPECT_EQ(nd::IsPlainDriverName(c.name), c.plain) << nd::ToUtf8(c.name);
}

TEST(DynLib, LoadsByPlainNameCaseInsensitivelyAndRefusesPaths) {
    std::string err;
    // Each spelling gets a fresh DynLib.
    for (const char16_t* name : {u"Probe", u"probe.DLL", u"PROBE.so"}) {
        nd::DynLib lib;
        ASSERT_TRUE(lib.OpenDriver(ProbeDir(), name, err)) << err;
        auto fn = reinterpret_cast<int (*)()>(lib.Symbol("NdProbe"));
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(fn(), 42);
        EXPECT_EQ(lib.Symbol("HiddenProbe"), nullptr);  // hidden visibility: not exported
    }
    nd::DynLib lib;
    EXPECT_FALSE(lib.OpenDriver(ProbeDir(), u"../Drivers/Probe", err));
    // The path is refused by the name check before any file lookup.
    EXPECT_NE(err.find("plain name"), std::string::npos);
    EXPECT_FALSE(lib.OpenDriver(ProbeDir(), u"Missing", err));
    EXPECT_NE(err.find("not found"), std::string::npos);
    // ".dll" passes IsPlainDriverName but strips to an empty base.
    EXPECT_FALSE(lib.OpenDriver(ProbeDir(), u".dll", err));
}

}  // namespace
