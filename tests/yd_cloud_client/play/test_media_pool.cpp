// The media worker pool: made once on first use with its eight threads, at
// most eight tasks at a time, and at the process's exit queued tasks are
// dropped while running ones finish.
#include "media_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

int threads_of_process()
{
    int n = 0;
    if (DIR *d = opendir("/proc/self/task")) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        closedir(d);
    }
    return n;
}

// A joined thread can still be listed for a moment: the join returns once
// the thread has let go of its stack, before the kernel has taken it off the
// process's list. Waits until the threads of `tids` are off it.
bool gone_from_the_list(const std::vector<pid_t> &tids)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (pid_t tid : tids) {
        const std::string path = "/proc/self/task/" + std::to_string(tid);
        while (access(path.c_str(), F_OK) == 0) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

template <class Pred> bool pool_wait_for(Pred pred, std::chrono::milliseconds limit = 10s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A gate the tasks wait at until the test opens it.
struct gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void wait()
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [this] { return open; });
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> l(m);
            open = true;
        }
        cv.notify_all();
    }
};

// Runs first in this program: nothing else here touches the pool before.
TEST(MediaPool, CallersArrivingTogetherGetOnePoolStartedWithEightThreads)
{
    // A sanitizer's runtime may start a thread of its own with the program's
    // first one: a thread made and gone before the count keeps it out of it.
    pid_t first = 0;
    std::thread([&] { first = gettid(); }).join();
    ASSERT_TRUE(gone_from_the_list({first}));
    const int before = threads_of_process();
    std::atomic<bool> go{false};
    std::vector<yd_cloud::media_worker_pool *> seen(16, nullptr);
    std::vector<pid_t> tids(seen.size(), 0);
    std::vector<std::thread> callers;
    for (size_t i = 0; i < seen.size(); ++i)
        callers.emplace_back([&, i] {
            tids[i] = gettid();
            while (!go.load())
                std::this_thread::yield();
            seen[i] = &yd_cloud::media_pool();
        });
    go = true;
    for (std::thread &t : callers)
        t.join();
    ASSERT_TRUE(gone_from_the_list(tids));
    for (yd_cloud::media_worker_pool *p : seen)
        EXPECT_EQ(p, &yd_cloud::media_pool());
    // The callers are gone; what is left are the pool's threads, started
    // within the first call.
    EXPECT_EQ(threads_of_process() - before, int(yd_cloud::media_worker_pool::thread_count));
    EXPECT_EQ(yd_cloud::media_worker_pool::thread_count, 8u);
}

TEST(MediaPool, EightTasksRunAtOnceAndTheNinthWaitsForAThread)
{
    gate g;
    std::atomic<int> started{0}, finished{0};
    std::mutex ids_lock;
    std::set<std::thread::id> ids;
    const auto poster = std::this_thread::get_id();
    for (int i = 0; i < 9; ++i)
        yd_cloud::media_pool().post([&] {
            {
                std::lock_guard<std::mutex> l(ids_lock);
                ids.insert(std::this_thread::get_id());
            }
            ++started;
            g.wait();
            ++finished;
        });
    // Posting returned while every task blocks.
    ASSERT_TRUE(pool_wait_for([&] { return started.load() == 8; }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(started.load(), 8);
    EXPECT_EQ(finished.load(), 0);
    g.release();
    ASSERT_TRUE(pool_wait_for([&] { return finished.load() == 9; }));
    EXPECT_EQ(ids.size(), 8u);
    EXPECT_EQ(ids.count(poster), 0u);
}

TEST(MediaPool, EveryTaskRunsOnceAcrossManyPosters)
{
    constexpr int posters = 4, each = 500;
    std::vector<std::atomic<int>> runs(posters * each);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < each; ++i)
                yd_cloud::media_pool().post([&, k = p * each + i] {
                    ++runs[k];
                    ++done;
                });
        });
    for (std::thread &t : threads)
        t.join();
    ASSERT_TRUE(pool_wait_for([&] { return done.load() == posters * each; }));
    for (size_t k = 0; k < runs.size(); ++k)
        ASSERT_EQ(runs[k].load(), 1) << k;
}

// Lines appended by the tasks of the exit case, one write each.
void note(const char *path, const char *line)
{
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (fd >= 0) {
        const std::string s = std::string(line) + "\n";
        (void)!::write(fd, s.data(), s.size());
        ::close(fd);
    }
}

gate *exit_gate = nullptr;

TEST(MediaPool, AtExitQueuedTasksAreDroppedAndRunningOnesFinish)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this body again; it takes the parent's file.
    if (!std::getenv("YDC_MEDIA_POOL_EXIT_NOTES")) {
        const std::string path = ::testing::TempDir() + "media_pool_exit_" + std::to_string(::getpid());
        ::unlink(path.c_str());
        ::setenv("YDC_MEDIA_POOL_EXIT_NOTES", path.c_str(), 1);
    }
    const std::string path = std::getenv("YDC_MEDIA_POOL_EXIT_NOTES");

    EXPECT_EXIT(
        {
            static std::string notes;
            notes = path;
            static std::atomic<int> started{0};
            exit_gate = new gate;
            yd_cloud::media_pool();
            // Registered after the pool was made, so it runs before the
            // pool's own exit step: the busy tasks are let go just as the
            // process ends.
            std::atexit([] { exit_gate->release(); });
            for (int i = 0; i < 8; ++i)
                yd_cloud::media_pool().post([] {
                    ++started;
                    exit_gate->wait();
                    std::this_thread::sleep_for(200ms);
                    note(notes.c_str(), "finished");
                });
            struct witness {
                bool ran = false;
                ~witness() { note(notes.c_str(), ran ? "destroyed after running" : "dropped"); }
            };
            for (int i = 0; i < 5; ++i) {
                auto w = std::make_shared<witness>();
                yd_cloud::media_pool().post([w] {
                    w->ran = true;
                    note(notes.c_str(), "ran");
                });
            }
            while (started.load() < 8)
                std::this_thread::sleep_for(1ms);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");

    std::ifstream in(path);
    std::map<std::string, int> lines;
    for (std::string l; std::getline(in, l);)
        ++lines[l];
    const std::map<std::string, int> want{{"finished", 8}, {"dropped", 5}};
    EXPECT_EQ(lines, want);
    ::unlink(path.c_str());
}

} // namespace
