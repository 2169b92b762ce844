// What the channel's tests share: a private run folder and a bounded wait for records.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "nd/ipc/channel.h"

namespace nd::ipc::testing {

class RunDirTest : public ::testing::Test {
 protected:
    void SetUp() override {
        // Short: a socket's path has little room.
        static int n = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("nd_ipc_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
        std::filesystem::create_directories(root_);
        ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::filesystem::path root_;
};

// Pumps the receiver until `count` deliveries arrived or the bound passed.
inline std::vector<Delivery> Collect(Receiver& r, size_t count,
                                     std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    std::vector<Delivery> got;
    const auto end = std::chrono::steady_clock::now() + bound;
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{r.Fd(), POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0) continue;
        r.Pump();
        while (auto d = r.Take()) got.push_back(*d);
    }
    return got;
}

}  // namespace nd::ipc::testing
