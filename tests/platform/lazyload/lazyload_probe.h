#pragma once
// The functions of the test library that the lazy-loading tests reach
// through their stubs: each gives back what it was handed, in a way that
// shows a lost or swapped argument.

#ifdef __cplusplus
extern "C" {
#endif

struct ProbeTriple {
    long a, b, c;
};

int probe_add(int a, int b);
// Integer and floating-point arguments interleaved.
double probe_mix(int a, double b, float c, long d, double e);
// Ten integer arguments, four of them on the stack.
long probe_ten(long a1, long a2, long a3, long a4, long a5, long a6, long a7, long a8, long a9, long a10);
// Ten doubles, two of them on the stack.
double probe_ten_doubles(double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8,
                         double a9, double a10);
// `count` ints, then `count` doubles.
double probe_varargs(int count, ...);
// Returned through memory the caller provides.
struct ProbeTriple probe_triple(long seed);
// Calls `f` with `x`: a call back out of the library.
int probe_call(int (*f)(int), int x);

// Only in the newer build of the library: the older one lacks it.
int probe_newer_only(void);

#ifdef __cplusplus
}
#endif
