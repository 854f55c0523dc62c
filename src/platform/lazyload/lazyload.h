#pragma once
// Shared libraries that a program needs only when a feature is first used
// (FFmpeg for video, espeak-ng for speech, libcurl for mail, ...) are not
// among its DT_NEEDED entries: the dynamic loader would map and relocate
// them, and everything they need, at every start, before the first window,
// whether the feature is used or not. Instead the program links a stub for
// each of the library's functions (generated at build time from the library
// itself, cmake/lazy_stubs.cmake, through zez_link_lazily()). A stub jumps
// through a slot that first points to the binder: the first call of any of
// the library's functions opens the library (dlopen, every symbol bound at
// once), fills every slot and goes on into the real function; later calls
// cost one indirect jump. Only the library's functions can be taken this
// way; a program that reads one of its variables fails to link.

#include <cstddef>

namespace yd::lazyload {

// One library's stubs, laid out by the generated code.
struct Library {
    const char *soname;
    // The functions' names, one after another, each ended by a zero byte.
    const char *names;
    // Where each stub jumps: the binder's trampoline until bound.
    void **targets;
    size_t count;
    // The library's handle once opened.
    void *handle;
};

// Whether the library of that name is in the process (opened by a stub's
// first call, or needed by something else), without opening it.
bool isLoaded(const char *soname);

} // namespace yd::lazyload

// The stubs' first call: opens `library` and binds its slots, returning the
// function of slot `index`. A library that cannot be opened, or lacks a
// function that is called, ends the process with the loader's reason, as a
// missing library ended it at start before.
extern "C" void *zez_lazy_bind(yd::lazyload::Library *library, size_t index);
