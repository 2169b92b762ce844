#include "nd/netsettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct PortCase {
    const char* content;  // nullptr: no settings file
    uint16_t port;
    const char* bind;
};

// In the fourth case, Port=0 is refused like 65536 and -5, and a blank BindAddress keeps the
// default instead of giving an empty address.
const PortCase kPortCases[] = {
    {nullptr, 10920, "127.0.0.1"},
    {"[Network]\nPort=920\n", 920, "127.0.0.1"},
    {"[network]\nport=0x3000\nbindaddress=0.0.0.0\n", 0x3000, "0.0.0.0"},
    {"[Network]\nPort=0\nBindAddress=  \n", 10920, "127.0.0.1"},
    {"[Network]\nPort=65536\n", 10920, "127.0.0.1"},
    {"[Network]\nPort=-5\n", 10920, "127.0.0.1"},
    {"[Network]\nPort=abc\n", 10920, "127.0.0.1"},
    {"[Other]\nPort=3000\n", 10920, "127.0.0.1"},
};

TEST(NetSettings, InfoLogPortAndBindAddressFallBackToTheDefaults) {
    const fs::path dir = fs::temp_directory_path() / ("nd_netset_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "NdInfoLog.ini").string();
    for (const PortCase& c : kPortCases) {
        // Removed before each case so that a file written for one case never reaches the no-file
        // case.
        fs::remove(path);
        if (c.content) std::ofstream(path) << c.content;
        SCOPED_TRACE(c.content ? c.content : "(no file)");
        EXPECT_EQ(nd::InfoLogPort(path), c.port);
        EXPECT_EQ(nd::InfoLogBindAddress(path), c.bind);
    }
    fs::remove_all(dir);
}

}  // namespace
