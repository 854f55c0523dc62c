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
#include <limits>
#include <memory>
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

// Only glibc's own allocator keeps what these tests look for.
class FreedMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
#if !defined(__GLIBC__)
        GTEST_SKIP() << "only glibc keeps the pages of freed blocks";
#endif
        if (kOwnAllocator)
            GTEST_SKIP() << "the sanitizer's allocator keeps its own freed pages";
    }
};

} // namespace

TEST_F(FreedMemory, TheReturnerGivesBackTheHolesOfAFragmentedHeap)
{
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

namespace {

// Resident KiB given back by freeing `count` blocks of `size` bytes, every
// other one of 2 * count + 1 (so that every hole lies between two blocks
// that stay, wherever the heap put them); the others keep their bytes.
// kNotAllocated when malloc failed.
constexpr long kNotAllocated = std::numeric_limits<long>::min();
long givenBackByFreeing(int count, size_t size)
{
    std::vector<char *> blocks;
    for (int i = 0; i < 2 * count + 1; ++i) {
        auto *p = static_cast<char *>(std::malloc(size));
        if (!p)
            return kNotAllocated;
        std::memset(p, i & 0x7f, size);
        blocks.push_back(p);
    }
    const long before = yd::residentKiB();
    for (size_t i = 1; i < blocks.size(); i += 2)
        std::free(blocks[i]);
    const long after = yd::residentKiB();
    for (size_t i = 0; i < blocks.size(); i += 2) {
        const char *p = blocks[i];
        EXPECT_TRUE(p[0] == char(i & 0x7f) && p[size / 2] == char(i & 0x7f) && p[size - 1] == char(i & 0x7f))
            << "block " << i;
        std::free(blocks[i]);
    }
    return before - after;
}

} // namespace

// Pictures of about 100 KB, 50 a second, most dropped again within seconds
// between the ones the cards keep: while a returner lives their pages go
// back when they are freed, not at its next return (10 s later, after the
// holes have filled again). With no returner left, glibc keeps such blocks
// in its heap again, as it does before the first.
TEST_F(FreedMemory, LargeBlocksGoBackWhenFreedWhileAReturnerLives)
{
    constexpr int kBlocks = 256;
    constexpr size_t kSize = 100 * 1024; // under glibc's own mmap threshold
    constexpr long kFreedKiB = long(kBlocks * kSize / 1024);
    struct Case {
        const char *name;
        int returners;
        bool givenBack;
    };
    const Case cases[] = {
        {"with a returner", 1, true},
        {"with two returners", 2, true},
        {"after the returners are gone", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<yd::FreedMemoryReturner>> returners;
        // Their first return is far off: nothing here waits for it.
        for (int i = 0; i < c.returners; ++i)
            returners.push_back(std::make_unique<yd::FreedMemoryReturner>(3600 * 1000));
        const long back = givenBackByFreeing(kBlocks, kSize);
        ASSERT_NE(back, kNotAllocated);
        if (c.givenBack)
            EXPECT_GE(back, kFreedKiB * 4 / 5) << back << " KiB of " << kFreedKiB << " KiB given back";
        else
            EXPECT_LT(back, kFreedKiB / 5) << back << " KiB of " << kFreedKiB << " KiB given back";
        for (const auto &r : returners)
            EXPECT_EQ(r->returns(), 0);
    }
}
