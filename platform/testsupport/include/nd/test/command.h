// Runs a shell command and returns what it wrote to its standard output.
#pragma once

#include <cstdio>
#include <string>

namespace nd::test {

inline std::string CommandOutput(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

}  // namespace nd::test
