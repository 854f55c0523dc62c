// A program that crashes on purpose, so that tests can watch the crash dump
// writer from outside: crash_probe <kind> [nodump]
#include "mini_dumper.h"

#include <cstring>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>

namespace {

// The sanitizer build would report the store itself and stop there: the
// point is the signal the store raises.
__attribute__((no_sanitize("undefined"))) void nullWrite()
{
    volatile int *volatile target = nullptr;
    *target = 1;
}

void throwUncaught() noexcept(false) { throw std::runtime_error("nobody catches this"); }
void uncaught() noexcept { throwUncaught(); }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
int recurse(int depth)
{
    volatile char pad[4096];
    pad[0] = char(depth);
    return recurse(depth + 1) + pad[0];
}
#pragma GCC diagnostic pop

} // namespace

int main(int argc, char **argv)
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    MiniDumper dumper(true);
    if (argc > 2 && std::strcmp(argv[2], "nodump") == 0)
        crashDumpEnabled = false;
    const char *kind = argc > 1 ? argv[1] : "";
    if (std::strcmp(kind, "segv") == 0)
        nullWrite();
    else if (std::strcmp(kind, "exception") == 0)
        uncaught();
    else if (std::strcmp(kind, "overflow") == 0)
        return recurse(0);
    else if (std::strcmp(kind, "thread") == 0)
        std::thread([] { nullWrite(); }).join();
    return 0;
}
