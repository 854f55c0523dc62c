// Freed heap pages go back to the system: a heap left full of holes (every
// other block of 64 KiB freed between the ones kept) shrinks in resident
// memory once the returner's time comes, and the kept blocks keep their
// bytes.
#include "freed_memory.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The address and thread sanitizers bring allocators of their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

} // namespace

TEST(FreedMemory, TheReturnerGivesBackTheHolesOfAFragmentedHeap)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "only glibc keeps the pages of freed blocks";
#endif
    if (kOwnAllocator)
        GTEST_SKIP() << "the sanitizer's allocator keeps its own freed pages";
    constexpr int kBlocks = 1024;
    constexpr size_t kSize = 64 * 1024; // under glibc's mmap threshold: from the heap
    std::vector<char *> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        auto *p = static_cast<char *>(std::malloc(kSize));
        ASSERT_NE(p, nullptr);
        std::memset(p, i & 0x7f, kSize);
        blocks.push_back(p);
    }
    for (int i = 1; i < kBlocks; i += 2) {
        std::free(blocks[size_t(i)]);
        blocks[size_t(i)] = nullptr;
    }
    const long before = yd::residentKiB();
    {
        yd::FreedMemoryReturner returner(10);
        QElapsedTimer t;
        t.start();
        while (returner.returns() < 1 && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_GE(returner.returns(), 1);
    }
    const long after = yd::residentKiB();
    // 32 MiB were freed in holes of 64 KiB; nearly all of their pages go.
    EXPECT_GE(before - after, 16 * 1024) << before << " KiB before, " << after << " KiB after";
    for (int i = 0; i < kBlocks; i += 2) {
        const char *p = blocks[size_t(i)];
        EXPECT_TRUE(p[0] == char(i & 0x7f) && p[kSize / 2] == char(i & 0x7f) && p[kSize - 1] == char(i & 0x7f))
            << "block " << i;
        std::free(blocks[size_t(i)]);
    }
}
