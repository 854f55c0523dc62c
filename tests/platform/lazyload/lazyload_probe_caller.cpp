// Reaches the test library through the stubs made from its newer build, in
// a process of its own, so that the test sees what a program's first call
// does: `first` prints whether the library was there before and after one
// call and that call's result; `call N` makes call N of probe_cases.h first
// and prints its value; `newer` calls the function only the newer build
// has; `threads` makes the first call from eight threads at once.
#include "lazyload.h"
#include "lazyload_probe.h"
#include "probe_cases.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr char kLibrary[] = "liblazyload_probe_v.so";

long tenFormula(long base)
{
    long sum = 0;
    for (long i = 0; i < 10; ++i)
        sum += (base + i) * (i + 1);
    return sum;
}

int threads()
{
    constexpr int kThreads = 8;
    std::atomic<int> ready{0}, right{0};
    std::vector<std::thread> all;
    for (int t = 0; t < kThreads; ++t)
        all.emplace_back([t, &ready, &right] {
            ++ready;
            while (ready.load() < kThreads) {
            }
            const long b = 100 * t;
            if (probe_ten(b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, b + 8, b + 9) == tenFormula(b))
                ++right;
        });
    for (std::thread &t : all)
        t.join();
    std::printf("right=%d of %d\n", right.load(), kThreads);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const char *what = argc > 1 ? argv[1] : "";
    if (std::strcmp(what, "first") == 0) {
        std::printf("before=%d\n", int(yd::lazyload::isLoaded(kLibrary)));
        std::fflush(stdout);
        const int sum = probe_add(20, 22);
        std::printf("sum=%d\nafter=%d\n", sum, int(yd::lazyload::isLoaded(kLibrary)));
        return 0;
    }
    if (std::strcmp(what, "call") == 0 && argc > 2) {
        int count = 0;
        const probecases::Case *all = probecases::cases(&count);
        const int n = std::atoi(argv[2]);
        if (n < 0 || n >= count)
            return 2;
        std::printf("value=%.17g\n", all[n].call());
        return 0;
    }
    if (std::strcmp(what, "newer") == 0) {
        std::printf("sum=%d\n", probe_add(1, 2));
        std::fflush(stdout);
        std::printf("newer=%d\n", probe_newer_only());
        return 0;
    }
    if (std::strcmp(what, "threads") == 0)
        return threads();
    return 2;
}
