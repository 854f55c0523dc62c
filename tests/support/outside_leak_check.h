#pragma once
// While one lives, what this thread allocates is left out of the leak
// checker's count (where the address sanitizer is on): for a library's own
// known loss, run as a reference to measure the program's work against.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEZ_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZEZ_LEAK_CHECKED 1
#endif
#ifdef ZEZ_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace yd::test {

class OutsideLeakCheck {
#ifdef ZEZ_LEAK_CHECKED
    __lsan::ScopedDisabler m_disabled;
#endif
};

} // namespace yd::test
