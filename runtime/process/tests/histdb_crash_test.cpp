// A process killed in the middle of its commits: the database stays whole and holds
// every batch it reported committed, and no part of any batch.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "histdb_fixture.h"
#include "nd/process/DataRecDB.h"

namespace {

using namespace nd::rt;

// Records per batch. The check after each kill counts rows per VAR_VALUE, so a batch that was only
// partly written shows up as a count other than kBatch.
constexpr int kBatch = 200;

// Commits numbered batches one after another and reports each after its commit returned.
int CommitForever(histdb::Folders& f, int firstBatch) {
    // The group count of 1 gives the data store something to keep, so it opens its file. With 0
    // groups it makes no file at all.
    CDataRecDB d(f.Env(), [] { return 1; });
    // The exit codes 2 and 3 differ from the 128 + SIGKILL status the parent expects. A failed
    // open or a queue left behind after a commit therefore fails the Finish check.
    if (d.Open() != 0) return 2;
    d.SetRecording(true);
    for (int b = firstBatch; b < firstBatch + 100000; ++b) {
        for (int i = 0; i < kBatch; ++i) d.AddRecord(uint16_t(i + 1), f.clock.ole, double(b));
        // 60'001 ms is just over the one-minute Interval the test writes into the options. That
        // makes the next OnTimer write the whole queue; an advance of exactly one minute would
        // write nothing.
        f.clock.Advance(60'001);
        d.OnTimer();
        if (d.Queued() != 0) return 3;
        // The line is printed only after Queued() has dropped to zero. Every number the parent
        // reads is therefore a batch whose commit returned. The flush sends the line before a kill
        // can stop the process.
        std::printf("committed %d\n", b);
        std::fflush(stdout);
    }
    return 0;
}

TEST(HistCrash, KilledMidCommitLosesAtMostTheBatchInFlight) {
    histdb::Folders f;
    f.Options("", "", "SaveToFile=\"1\"", "1");
    // A fixed seed gives the same batch counts and kill delays on every run.
    std::mt19937 rng(20260515);
    std::set<int> reported;
    const std::string file = f.Data() + "nddatarec.db";
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        nd::test::Child child;
        // Each round starts its batch numbers 100000 above the last. Values from different rounds
        // never share a VAR_VALUE in the one file that all rounds append to.
        ASSERT_TRUE(child.Fork([&] { return CommitForever(f, round * 100000); }));
        // Between 1 and 6 reported batches before the kill.
        const int wanted = 1 + int(rng() % 6);
        int got = 0;
        while (got < wanted) {
            const auto line = child.ReadLine(std::chrono::seconds(30));
            ASSERT_TRUE(line) << "the child stopped reporting";
            int b = 0;
            ASSERT_EQ(std::sscanf(line->c_str(), "committed %d", &b), 1) << *line;
            reported.insert(b);
            ++got;
        }
        // A random wait of under 5 ms spreads the kill over different points of the commit in
        // flight.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 5000));
        child.Signal(SIGKILL);
        std::string rest;
        // A process ended by a signal finishes with status 128 plus the signal number. The rest
        // string holds output the child printed but the parent had not yet read, and those lines
        // count as reported too.
        EXPECT_EQ(child.Finish(&rest), 128 + SIGKILL);
        std::istringstream lines(rest);
        for (std::string l; std::getline(lines, l);) {
            int b = 0;
            if (std::sscanf(l.c_str(), "committed %d", &b) == 1) reported.insert(b);
        }
        EXPECT_EQ(histdb::Cli(file, "pragma integrity_check;"), "ok\n");
        // The query returns no rows only when every VAR_VALUE present has exactly kBatch rows.
        EXPECT_EQ(histdb::Cli(file, "select VAR_VALUE, count(*) from TABVARREC group by VAR_VALUE having count(*) <> " +
                                        std::to_string(kBatch) + ";"),
                  "")
            << "a batch in part";
        std::set<int> stored;
        std::istringstream rows(histdb::Cli(file, "select distinct cast(VAR_VALUE as integer) from TABVARREC;"));
        for (std::string l; std::getline(rows, l);) stored.insert(std::stoi(l));
        // Only one direction is checked. The stored set may also hold the batch whose commit
        // finished but whose line was never printed.
        for (int b : reported) EXPECT_TRUE(stored.count(b)) << "batch " << b << " reported committed, not stored";
    }
}

}  // namespace
