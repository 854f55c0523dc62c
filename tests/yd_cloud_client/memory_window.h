#pragma once
// A memory window of 176x144 (or the size given) that the library draws
// into while a test or test program reads it back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "yd_cloud_window.h"

namespace cloud_test {

struct memory_window {
    memory_window(int w = 176, int h = 144) : width(w), pixels(size_t(w) * size_t(h), 0)
    {
        rec.kind = YD_CLOUD_WINDOW_MEMORY;
        rec.visible = 1;
        rec.right = w;
        rec.bottom = h;
        rec.pixels = pixels.data();
        rec.stride = w * 4;
    }
    uint64_t presented() const { return __atomic_load_n(&rec.presented, __ATOMIC_ACQUIRE); }
    uint32_t at(int x, int y) const
    {
        return __atomic_load_n(&pixels[size_t(y) * size_t(width) + size_t(x)], __ATOMIC_RELAXED);
    }
    std::vector<uint32_t> copy() const
    {
        std::vector<uint32_t> out(pixels.size());
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = __atomic_load_n(&pixels[i], __ATOMIC_RELAXED);
        return out;
    }
    int width;
    std::vector<uint32_t> pixels;
    yd_cloud_window rec{};
};

} // namespace cloud_test
