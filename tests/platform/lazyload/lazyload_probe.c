// The test library reached through its stubs. PROBE_OLDER builds the older
// one, which lacks the newer one's last function.
#include "lazyload_probe.h"

#include <stdarg.h>

int probe_add(int a, int b)
{
    return a + b;
}

double probe_mix(int a, double b, float c, long d, double e)
{
    // Each argument has its own power of ten as weight, so the arguments (1, 2.5, 3.25f, -4, 5.5)
    // give 1 + 25 + 325 - 4000 + 55000 = 51351.
    return a * 1.0 + b * 10.0 + c * 100.0 + (double)d * 1000.0 + e * 10000.0;
}

long probe_ten(long a1, long a2, long a3, long a4, long a5, long a6, long a7, long a8, long a9, long a10)
{
    const long v[] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10};
    long sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += v[i] * (i + 1);
    return sum;
}

double probe_ten_doubles(double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8,
                         double a9, double a10)
{
    const double v[] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10};
    double sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += v[i] * (i + 1);
    return sum;
}

double probe_varargs(int count, ...)
{
    va_list ap;
    va_start(ap, count);
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += va_arg(ap, int) * (i + 1);
    // The ints have to be read first, as the caller passes them first. With count 3, the ints 7,
    // 8, 9 give 50 and the doubles 0.5, 1.5, 2.5 add 11 * 0.5, which makes 55.5.
    for (int i = 0; i < count; ++i)
        sum += va_arg(ap, double) * (i + 1) * 0.5;
    va_end(ap);
    return sum;
}

struct ProbeTriple probe_triple(long seed)
{
    struct ProbeTriple t = {seed, seed * 2, seed * 3};
    return t;
}

int probe_call(int (*f)(int), int x)
{
    // The added 1 shows that the result came back through this function: doubling 20 gives 41, not
    // 40.
    return f(x) + 1;
}

#ifndef PROBE_OLDER
int probe_newer_only(void)
{
    return 7;
}
#endif
