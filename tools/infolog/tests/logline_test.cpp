/*
 * Tests the info-log pieces through their public calls. FormatRecord turns a received datagram
 * into the text line the view shows. TLogFilter picks which lines to show by level, with optional
 * trace lines around errors. InfoLogReceiver collects UDP datagrams that Swap hands over in
 * batches. The Format tests pin the time zone to UTC so the fixed timestamp prints the same on
 * every machine, and their packages are built with BuildTextPkg, then patched byte by byte to
 * reach the binary, unknown-kind and oversized cases.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <map>
#include <thread>

#include "InfoLogReceiver.h"
#include "LogLine.h"
#include "nd/udp_socket.h"

namespace {

using namespace nd::infolog;

TExtInfoLogPkg Pkg(std::vector<uint8_t> d) { return TExtInfoLogPkg{"127.0.0.1", 4321, std::move(d)}; }

std::string Utf8(const nd::UString& s) { return nd::ToUtf8(s); }

class Format : public ::testing::Test {
protected:
    // TZ is set to UTC and tzset rereads it, so kWhen formats as 01:02:03 whatever zone the host
    // uses; the old value and whether it existed are kept for TearDown.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        oldTz_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        // Restores the exact prior state: a TZ that was unset is unset again rather than left as
        // an empty string.
        if (hadTz_) ::setenv("TZ", oldTz_.c_str(), 1); else ::unsetenv("TZ");
        ::tzset();
    }
    std::string oldTz_;
    bool hadTz_ = false;
};

// 2026-12-16 01:02:03.045 UTC
const nd::FILETIME kWhen = nd::FileTimeFromUnix(1797382923, 45000000);

TEST_F(Format, LinesAsTheViewShowsThem) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool showIp;
        const char* line;
    };
    // The binary package starts from a text one and overwrites header fields; resizing to
    // kHeaderSize drops the text body so only the three appended bytes follow the header.
    std::vector<uint8_t> binary = BuildTextPkg(u"", u"COM1", 4, 7, kWhen);
    binary[12] = 1;                               // kind: binary
    binary[18] = 3;                               // three data bytes
    binary.resize(kHeaderSize);
    binary.insert(binary.end(), {0x01, 0xAB, 0x10});
    // Kind 9 is neither text nor binary, and its expected line ends right after the source with an
    // empty data part.
    std::vector<uint8_t> other = BuildTextPkg(u"x", u"s", 3, 1, kWhen);
    other[12] = 9;  // unknown kind: no data text
    // Expected lines show the level letter (3 as I, 6 as S, 0 as FD, 4 as W), the time, the
    // sequence, the address only when showIp is set, the source or NoName when it is empty, then
    // the data; in level_9_as_hint the byte at offset 14 becomes 9 and the line still shows I.
    const Case cases[] = {
        {"text", BuildTextPkg(u"运行系统启动...", u"Nordalune", 3, 1, kWhen), false,
         "[I][2026-12-16,01:02:03:045][1][Nordalune] 运行系统启动..."},
        {"level_9_as_hint", [] { auto b = BuildTextPkg(u"x", u"s", 3, 2, kWhen); b[14] = 9; return b; }(), false,
         "[I][2026-12-16,01:02:03:045][2][s] x"},
        {"no_source", BuildTextPkg(u"y", u"", 6, 3, kWhen), false, "[S][2026-12-16,01:02:03:045][3][NoName] y"},
        {"with_address", BuildTextPkg(u"z", u"a", 0, 4, kWhen), true,
         "[FD][2026-12-16,01:02:03:045][4][127.0.0.1:4321][a] z"},
        {"binary_as_hex", binary, false, "[W][2026-12-16,01:02:03:045][7][COM1] (Len=3) 01 AB 10 "},
        {"unknown_kind", other, false, "[I][2026-12-16,01:02:03:045][1][s] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FormattedLine f = FormatRecord(Pkg(c.bytes), c.showIp);
        ASSERT_TRUE(f.valid);
        EXPECT_EQ(Utf8(f.text), c.line);
    }
    // A three-byte datagram is shorter than a header, so no valid line comes out.
    EXPECT_FALSE(FormatRecord(Pkg({1, 2, 3}), false).valid);
}

TEST_F(Format, HexDumpIsBounded) {
    std::vector<uint8_t> b = BuildTextPkg(u"", u"", 3, 1, kWhen);
    b.resize(kHeaderSize);
    b[12] = 1;
    b[18] = 0xFF;
    b[19] = 0xFF;  // claims 65535 bytes
    b.insert(b.end(), 10000, 0x5A);
    const FormattedLine f = FormatRecord(Pkg(b), false);
    const std::string s = Utf8(f.text);
    EXPECT_NE(s.find("(Len=65535) "), std::string::npos);
    // Each dumped 0x5A byte prints as "5A" and nothing else in this line has an upper-case A, so
    // the count of 'A' is the number of bytes dumped, capped at kMaxHexBytes of the 10000 present.
    EXPECT_EQ(std::count(s.begin(), s.end(), 'A'), long(kMaxHexBytes));
}

// Levels of a stream, the filter and trace chosen, and the indexes of the lines shown.
struct FilterCase {
    const char* name;
    int minLevel, before, after;
    std::vector<int> levels;
    std::vector<int> shown;
};

// Half-open: Range(30, 71) gives 30 through 70.
std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i < to; ++i) v.push_back(i);
    return v;
}

std::vector<FilterCase> FilterCases() {
    // 81 lines: 50 at level 2, one error (level 5) at index 50, then 30 more at level 2.
    std::vector<int> stream(50, 2);
    stream.push_back(5);
    stream.insert(stream.end(), 30, 2);
    std::vector<int> trace20 = Range(30, 71);  // 20 before, the error, 20 after
    // With 100 lines before asked for but only 50 ahead of the error, every earlier line shows: 0
    // through 70.
    std::vector<int> after100_20 = Range(0, 71);
    // In the last case the error at 3 brings 1 and 2 before it and 4 after; 5 is a second error,
    // so 6 and 7 follow it as a new trace, and 4 is shown once.
    return {
        {"normal_with_20_around_an_error", 3, 20, 20, stream, trace20},
        {"normal_without_trace", 3, 0, 0, stream, {50}},
        {"100_before_20_after", 3, 100, 20, stream, after100_20},
        {"only_errors_hides_a_warning", 5, 0, 0, {4, 5, 6, 3}, {1, 2}},
        {"warnings_and_above", 4, 0, 0, {3, 4, 5, 2}, {1, 2}},
        {"all_levels", 0, 0, 0, {0, 1, 6}, {0, 1, 2}},
        {"trace_then_a_second_error_restarts_it", 3, 2, 2, {2, 2, 2, 5, 2, 5, 2, 2, 2}, {1, 2, 3, 4, 5, 6, 7}},
    };
}

class Filter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filter, ShowsTheLinesItsChoiceSays) {
    const FilterCase& c = GetParam();
    TLogFilter f;
    f.SetMinLevel(c.minLevel);
    f.SetTrace(c.before, c.after);
    std::vector<nd::UString> shown;
    // Each line's text is its index, so the texts that Add appends to shown read back as the
    // indexes the case expects.
    for (size_t i = 0; i < c.levels.size(); ++i) f.Add(c.levels[i], nd::FromUtf8(std::to_string(i)), shown);
    std::vector<int> got;
    for (const auto& s : shown) got.push_back(std::stoi(Utf8(s)));
    EXPECT_EQ(got, c.shown);
}

INSTANTIATE_TEST_SUITE_P(InfoLog, Filter, ::testing::ValuesIn(FilterCases()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Filter, StartsOnTheShownNormalLevel) {
    TLogFilter f;
    // A new filter starts at level 3, the minimum the normal cases of the table set explicitly.
    EXPECT_EQ(f.MinLevel(), 3);
}

TEST(Receiver, TwoSendersAtOnceArriveInOrderPerSender) {
    InfoLogReceiver rx;
    std::string error;
    // Started on port 0; the senders address whatever port Port() then reports.
    ASSERT_TRUE(rx.Start("127.0.0.1", 0, true, error)) << error;
    // The senders go in rounds that fit the socket's buffer whatever the machine's load, so
    // what is tested is the listener's order, not how fast a loaded machine schedules it.
    constexpr int kEach = 2000, kRound = 50;
    std::atomic<size_t> taken{0};
    // Each sender has its own socket and so its own source port, which the main loop uses to tell
    // the two streams apart; sequences run 1 to kEach.
    auto send = [&](bool handMade) {
        nd::UdpSocket s;
        int err = 0;
        ASSERT_TRUE(s.Open(err));
        sockaddr_in to{};
        ASSERT_TRUE(nd::UdpSocket::Resolve("127.0.0.1", rx.Port(), to));
        for (int i = 1; i <= kEach; ++i) {
            std::vector<uint8_t> b = BuildTextPkg(handMade ? u"hand" : u"client", u"s", 3, uint16_t(i), kWhen);
            if (handMade) b.resize(kHeaderSize + 3);  // a cut datagram still counts
            ASSERT_GT(s.SendTo(to, b.data(), b.size(), err), 0);
            if (i % kRound == 0) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                // After each round of 50 a sender waits, up to 10 s, until both senders' earlier
                // rounds are taken: at i = 100 it waits for 100 packages.
                while (taken < size_t(2 * (i - kRound)) && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    };
    std::thread a(send, false), b(send, true);
    std::map<uint16_t, std::vector<uint16_t>> seqByPort;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Swap takes everything received so far; the loop polls every 2 ms until all 4000 are taken or
    // 60 s pass.
    while (taken < size_t(2 * kEach) && std::chrono::steady_clock::now() < until) {
        std::vector<TExtInfoLogPkg> got;
        rx.Swap(got);
        for (const auto& p : got) {
            // Even the cut hand-made datagrams must parse as records with a sequence.
            const auto rec = ReadPkg(p.datagram.data(), p.datagram.size());
            ASSERT_TRUE(rec);
            seqByPort[p.port].push_back(rec->sequence);
        }
        taken += got.size();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    a.join();
    b.join();
    rx.Stop();
    EXPECT_EQ(taken, size_t(2 * kEach));
    ASSERT_EQ(seqByPort.size(), 2u);
    // Per source port the sequences must be exactly 1 to 2000 in arrival order, so none were lost,
    // doubled or reordered.
    for (const auto& [port, seqs] : seqByPort) {
        ASSERT_EQ(seqs.size(), size_t(kEach));
        for (int i = 0; i < kEach; ++i) EXPECT_EQ(seqs[size_t(i)], i + 1) << "port " << port;
    }
}

TEST(Receiver, ARefusedPortIsReportedWithTheAddress) {
    InfoLogReceiver a, b;
    std::string error;
    ASSERT_TRUE(a.Start("127.0.0.1", 0, false, error));
    // Binding a second receiver to the port the first holds fails, and the message names that
    // address and port.
    EXPECT_FALSE(b.Start("127.0.0.1", a.Port(), false, error));
    EXPECT_NE(error.find("127.0.0.1:" + std::to_string(a.Port())), std::string::npos) << error;
    EXPECT_FALSE(b.Running());
}

}  // namespace
