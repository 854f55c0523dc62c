// Datagrams reaching a punching session from the punch servers, the device
// and strangers: the first byte of each record picks the sender and its
// length, the rest is the datagram. The session runs on a loop of its own
// with a bound socket and settings naming two punch servers; whatever it
// reads must keep its candidate maps within their bounds, and no datagram,
// whoever sent it, may stop the session.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>

#include "session_stun.h"
#include "fuzz_loop.h"

using namespace yd_cloud;

namespace {

using fuzz_cloud::loop;

void feed(io_context &ctx, const uint8_t *data, size_t size)
{
    for (bool fd0 : {true, false}) {
        auto s = std::make_shared<session_stun>(ctx, "fuzz", std::weak_ptr<session_stun_mng_impl>(), 0, fd0, false);
        if (s->bind(0) == 0)
            return;
        auto cfg = std::make_shared<p2p_stun_config>();
        cfg->server_list = {{"127.0.0.1", 3478, 0}, {"127.0.0.1", 3479, 0}};
        cfg->uuid = "att";
        s->set_stun_config(cfg);
        Json::Value cand;
        cand["candidate"][0]["ip"] = "127.0.0.1";
        cand["candidate"][0]["port"] = 6000;
        s->set_local_candidate(cand);
        using udp = boost::asio::ip::udp;
        const udp::endpoint senders[] = {
            udp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), 3478),
            udp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), 3479),
            udp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), 6000),
            udp::endpoint(boost::asio::ip::make_address_v4("10.9.8.7"), 1234),
        };
        size_t i = 0;
        while (i < size) {
            const uint8_t pick = data[i++];
            const size_t n = std::min<size_t>(size - i, pick >> 2);
            bool arrived = false;
            const int32_t r = s->unpacker_udp_msg(data + i, n, senders[pick & 3], arrived);
            i += n;
            if (r != 0)
                __builtin_trap(); // the client would stop the session here
            if (s->candidates().size() > session_stun::k_max_candidates ||
                s->batch_candidates().size() > session_stun::k_max_batch_candidates)
                __builtin_trap();
        }
        s->force_close_socket();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    io_context &ctx = loop();
    auto run = [&] { feed(ctx, data, size); };
    ctx.sync_post(run, __func__, __LINE__);
    // The closed sockets' cancelled receives finish on the loop after the
    // run: waiting for them lets each input free what it took, so the leak
    // check does not scan the heap after every input.
    ctx.sync_post([] {}, __func__, __LINE__);
    return 0;
}
