#pragma once
// The calls of the test library that the lazy-loading tests make, each with
// the value the library's formula gives for its arguments, written out
// here: the test makes them in its own process (through bound stubs), the
// caller program each as the first call of a fresh process (through the
// binder's trampoline).
#include "lazyload_probe.h"

namespace probecases {

template <class T>
T weighted(const T (&v)[10])
{
    T sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += v[i] * (i + 1);
    return sum;
}

constexpr long kTen[10] = {3, -1, 4, -1, 5, -9, 2, -6, 5, -3};
constexpr double kTenDoubles[10] = {0.5, 1.25, -2, 3.5, 8, -13, 21.75, 34, -55, 89.5};

inline int twice(int x)
{
    return 2 * x;
}

struct Case {
    const char *name;
    double (*call)();
    double expected;
};

inline const Case *cases(int *count)
{
    static const Case all[] = {
        {"two ints", [] { return double(probe_add(40, 2)); }, 40 + 2},
        {"ints and doubles interleaved", [] { return probe_mix(1, 2.5, 3.25f, -4, 5.5); },
         1 * 1.0 + 2.5 * 10.0 + 3.25 * 100.0 + -4 * 1000.0 + 5.5 * 10000.0},
        {"ten integers, four on the stack",
         [] {
             const long *v = kTen;
             return double(probe_ten(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]));
         },
         double(weighted(kTen))},
        {"ten doubles, two on the stack",
         [] {
             const double *v = kTenDoubles;
             return probe_ten_doubles(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
         },
         weighted(kTenDoubles)},
        {"variadic ints and doubles", [] { return probe_varargs(3, 7, 8, 9, 0.5, 1.5, 2.5); },
         7 * 1 + 8 * 2 + 9 * 3 + (0.5 * 1 + 1.5 * 2 + 2.5 * 3) * 0.5},
        {"a structure returned through memory",
         [] {
             const ProbeTriple t = probe_triple(11);
             return double(t.a * 1000000 + t.b * 1000 + t.c);
         },
         11 * 1000000 + 22 * 1000 + 33},
        {"a call back out of the library", [] { return double(probe_call(&twice, 20)); }, 2 * 20 + 1},
    };
    *count = int(sizeof all / sizeof all[0]);
    return all;
}

} // namespace probecases
