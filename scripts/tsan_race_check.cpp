// A deliberate data race: two threads bump one plain counter. scripts/test.sh fails unless
// ThreadSanitizer reports it, so a run of the threaded tests that sees nothing means something.
#include <cstdio>
#include <thread>

namespace {
long counter = 0;
void Bump() {
    for (int i = 0; i < 1000; ++i) ++counter;
}
}  // namespace

int main() {
    std::thread a(Bump), b(Bump);
    a.join();
    b.join();
    std::printf("%ld\n", counter);
    return 0;
}
