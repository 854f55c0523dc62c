#include "lazyload.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// One lock for every library, since a first call is rare; recursive, for a
// library whose constructors, run by its opening, reach the program's stubs
// of another.
std::recursive_mutex &bindLock()
{
    static std::recursive_mutex m;
    return m;
}

[[noreturn]] void fail(const char *what, const char *name, const char *why)
{
    std::fprintf(stderr, "%s %s: %s\n", what, name, why ? why : "unknown reason");
    std::fflush(stderr);
    std::abort();
}

} // namespace

namespace yd::lazyload {

bool isLoaded(const char *soname)
{
    void *h = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

} // namespace yd::lazyload

extern "C" void *zez_lazy_bind(yd::lazyload::Library *library, size_t index)
{
    std::lock_guard<std::recursive_mutex> g(bindLock());
    if (!library->handle) {
        // Local: the library's symbols do not join the program's, so that
        // opening it changes no other binding in the process. It stays
        // loaded until the process ends.
        void *h = dlopen(library->soname, RTLD_NOW | RTLD_LOCAL);
        if (!h)
            fail("cannot open the library", library->soname, dlerror());
        const char *name = library->names;
        for (size_t i = 0; i < library->count; ++i, name += std::strlen(name) + 1) {
            // Left pointing at the binder when missing: only a call of that
            // function fails, below.
            if (void *f = dlsym(h, name))
                __atomic_store_n(&library->targets[i], f, __ATOMIC_RELEASE);
        }
        library->handle = h;
    }
    const char *name = library->names;
    for (size_t i = 0; i < index; ++i)
        name += std::strlen(name) + 1;
    void *f = dlsym(library->handle, name);
    if (!f)
        fail("the library lacks the function", name, library->soname);
    return f;
}
