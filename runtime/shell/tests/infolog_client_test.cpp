// The application's client against the logger's own receiver on a loopback port.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "InfoLogReceiver.h"
#include "nd/infolog/InfoLogPkg.h"
#include "nd/runtime/InfoLogClient.h"

namespace {

using nd::UString;
using namespace nd::infolog;

// Polls the receiver up to 200 times, 10 ms apart, and decodes each datagram it swaps out. It
// returns early once `want` records are in, and datagrams that fail to decode are dropped.
std::vector<InfoLogRecord> Receive(InfoLogReceiver& rx, size_t want) {
    std::vector<InfoLogRecord> out;
    for (int i = 0; i < 200 && out.size() < want; ++i) {
        std::vector<TExtInfoLogPkg> got;
        rx.Swap(got);
        for (const auto& p : got)
            if (auto r = ReadPkg(p.datagram.data(), p.datagram.size())) out.push_back(*r);
        if (out.size() < want) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return out;
}

TEST(InfoLogClient, DatagramsAsTheLoggerReadsThem) {
    InfoLogReceiver rx;
    std::string error;
    // Port 0 lets the receiver take a free loopback port, which is then read back with Port().
    ASSERT_TRUE(rx.Start("127.0.0.1", 0, true, error)) << error;
    nd::rt::CInfoLogClient c;
    // Sending before Open fails.
    EXPECT_FALSE(c.Send(u"closed", u"Nordalune", 5));
    // The second argument is the lowest level that is sent, as the level-2 send below shows.
    ASSERT_TRUE(c.Open("", 3, rx.Port()));
    struct Case {
        UString text;
        UString source;
        int level;
        uint16_t sentLevel;
        UString gotText;
        UString gotSource;
        uint16_t dataLength;
    };
    const UString longText(2500, u'字');
    // Level 7 goes out as 3, text past 2000 units and source past 15 units are cut, and the data
    // length is the text plus its terminator in bytes, so nine units give 20.
    const std::vector<Case> cases = {
        {u"运行系统启动...", u"Nordalune", 3, 3, u"运行系统启动...", u"Nordalune", 20},
        {u"seven", u"Nordalune", 7, 3, u"seven", u"Nordalune", 12},
        {longText, u"Nordalune", 5, 5, UString(2000, u'字'), u"Nordalune", 4002},
        {u"s", u"ABCDEFGHIJKLMNOPQRST", 6, 6, u"s", u"ABCDEFGHIJKLMNO", 4},
    };
    // Below the minimum: answered true, nothing sent, the sequence stays.
    EXPECT_TRUE(c.Send(u"debug", u"Nordalune", 2));
    EXPECT_EQ(c.Sequence(), 0);
    for (const Case& k : cases) EXPECT_TRUE(c.Send(k.text, k.source, k.level));
    const auto got = Receive(rx, cases.size());
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // Sequences count from 1 over datagrams actually sent, so the skipped level-2 send took no
        // number.
        EXPECT_EQ(got[i].sequence, i + 1);
        EXPECT_EQ(got[i].kind, 2);
        EXPECT_EQ(got[i].level, cases[i].sentLevel);
        EXPECT_EQ(got[i].text, cases[i].gotText);
        EXPECT_EQ(got[i].source, cases[i].gotSource);
        EXPECT_EQ(got[i].dataLength, cases[i].dataLength);
        EXPECT_FALSE(got[i].cut);
    }
    // A failed Open leaves the client closed.
    EXPECT_FALSE(c.Open("no.such.host.invalid", 3, rx.Port()));
    EXPECT_FALSE(c.IsOpen());
}

}  // namespace
