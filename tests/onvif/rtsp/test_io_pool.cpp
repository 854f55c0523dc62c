// The RTSP client's shared pool: where its work runs, and its end with the program.
#include "io_pool.h"
#include "rtsp_auth.h"

#include <gtest/gtest.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <openssl/rand.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {
// Reads what a peer sends a little at a time, as a camera's packets come,
// on a socket of a pool strand; notes the thread of every completion.
struct ThreadsOfReads {
    std::set<std::thread::id> threads;
    int reads = 0;
};

ThreadsOfReads readTrickle(int messages)
{
    asio::io_context local;
    tcp::acceptor acceptor(local, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    const hl::strand_t strand = hl::make_cpu_strand();
    auto socket = std::make_shared<tcp::socket>(strand);
    socket->connect(acceptor.local_endpoint());
    tcp::socket peer = acceptor.accept();

    auto seen = std::make_shared<ThreadsOfReads>();
    auto done = std::make_shared<std::promise<void>>();
    auto buffer = std::make_shared<std::array<char, 4096>>();
    auto received = std::make_shared<size_t>(0);
    const size_t expected = size_t(messages) * 100;
    auto read = std::make_shared<std::function<void()>>();
    *read = [=] {
        auto got = [=](boost::system::error_code ec, size_t n) {
            seen->threads.insert(std::this_thread::get_id());
            ++seen->reads;
            *received += n;
            if (ec || *received >= expected) {
                done->set_value();
                return;
            }
            (*read)();
        };
        socket->async_read_some(asio::buffer(*buffer), asio::bind_executor(strand, got));
    };
    asio::post(strand, [read] { (*read)(); });
    const std::string message(100, 'x');
    for (int i = 0; i < messages; ++i) {
        asio::write(peer, asio::buffer(message));
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    EXPECT_EQ(done->get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    std::promise<void> closed;
    asio::post(strand, [&] {
        *read = nullptr;
        socket->close();
        closed.set_value();
    });
    closed.get_future().wait();
    return *seen;
}
} // namespace

// A stream's reads each come as the peer's packets come. Each must be taken
// on the thread that waited for it: were the pool's threads to share one
// reactor, every readiness would hand that reactor to another thread, a wake
// and a switch of cores a read, which cost more than the read itself.
TEST(IoPool, AStreamsReadsAreTakenOnTheThreadThatWaitedForThem)
{
    const ThreadsOfReads seen = readTrickle(300);
    EXPECT_GE(seen.reads, 10) << "the peer's writes were not read one at a time, so the test shows nothing";
    EXPECT_EQ(seen.threads.size(), 1u) << seen.reads << " reads ran on " << seen.threads.size() << " threads";
}

// Strands made one after another go to different threads, so that streams
// do not queue behind each other while the pool has threads to spare. Twice
// as many strands as threads: a client of an earlier case reconnecting
// meanwhile takes a turn too, and must not make a thread look unused.
TEST(IoPool, StrandsMadeInTurnGoToEveryThread)
{
    const unsigned n = hl::cpu_pool_threads();
    std::set<std::thread::id> threads;
    for (unsigned i = 0; i < 2 * n; ++i) {
        std::promise<std::thread::id> where;
        asio::post(hl::make_cpu_strand(), [&] { where.set_value(std::this_thread::get_id()); });
        threads.insert(where.get_future().get());
    }
    EXPECT_EQ(threads.size(), n);
}

// A program whose first RTSP work starts the pool before anything else has
// used OpenSSL: the pool threads hash digests and draw random bytes, each
// leaving OpenSSL state of its own. At the end the pool must join its threads
// while OpenSSL can still free that state (under the leak checker the child
// otherwise exits with a leak report of every pool thread's state).
TEST(IoPool, ThreadsThatUsedOpenSslEndBeforeOpenSslDoes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const unsigned n = hl::cpu_pool_threads();
            std::vector<std::future<bool>> done;
            for (unsigned i = 0; i < n; ++i) {
                auto p = std::make_shared<std::promise<bool>>();
                done.push_back(p->get_future());
                boost::asio::post(hl::cpu_pool(), [p] {
                    unsigned char bytes[16];
                    const bool ok = RAND_bytes(bytes, sizeof bytes) == 1 &&
                                    rtsp::rtsp_client::md5_hex("user:realm:pw").size() == 32;
                    p->set_value(ok);
                });
            }
            bool all = true;
            for (auto &f : done)
                all = f.get() && all;
            std::fputs(all ? "pool worked\n" : "pool failed\n", stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "pool worked");
}
