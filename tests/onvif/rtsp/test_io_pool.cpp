// The RTSP client's shared pool at the program's end.
#include "io_pool.h"
#include "rtsp_auth.h"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <future>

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
