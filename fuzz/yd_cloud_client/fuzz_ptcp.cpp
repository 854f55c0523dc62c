// Pseudo-TCP datagrams from a peer: the input is a run of datagrams, each a
// 2-byte big-endian length and its bytes, handed to a multiplexer that has
// one conversation of its own open (number 1, with data queued) and takes
// passive opens. An empty datagram (which the multiplexer drops) opens or
// closes a received batch: the datagrams between two of them are handed
// over together. The manual clock moves 40 ms after each hand-over, so
// retransmissions, probes and delayed acknowledgements run too. After each
// step the receive and send bookkeeping of every conversation is checked,
// and no acknowledgement of a batch's segment is left owed once its batch
// has ended.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "clock.h"
#include "ptcp.h"

using namespace yd_ptcp;

static void check(const ptcp_io &mux)
{
    for (const auto &kv : mux._ptcps) {
        const PseudoTcp &t = kv.second->_tcp;
        if (t.m_rbuf.length > t.m_rbuf.capacity || t.m_sbuf.length > t.m_sbuf.capacity)
            __builtin_trap();
        if (t.m_rcv_wnd != t.m_rbuf.capacity - t.m_rbuf.length)
            __builtin_trap();
        if (int32_t(t.m_snd_nxt - t.m_snd_una) < 0)
            __builtin_trap();
        const uint64_t room = t.m_rbuf.capacity - t.m_rbuf.length;
        for (const auto &r : t.m_ooo_list)
            if (uint64_t(uint32_t(r.seq - t.m_rcv_nxt)) + r.len > room)
                __builtin_trap();
        uint64_t queued = 0;
        for (const auto &s : t.m_slist)
            queued += s.len + t.m_head_size + PTCP_HEADER_SIZE;
        if (queued != t.m_sbuf.length)
            __builtin_trap();
        if (t.m_batch_ack || t.m_recv_batch)
            __builtin_trap();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto clk = std::make_shared<yd_cloud::manual_clock>();
    yd_cloud::clock::set_instance(clk);
    clk->advance(1000);
    {
        boost::asio::io_context io;
        auto mux = std::make_shared<ptcp_io>(io, 1400, [](uint32_t, ptcp_state) {});
        mux->_send_cb = [](hl::shared_buffer &, std::function<void(bool)>) {};
        mux->new_ptcp(1);
        std::vector<uint8_t> payload(5000, 'q');
        mux->send(1, payload.data(), int(payload.size()));
        std::vector<packet_range> batch;
        bool gathering = false;
        while (size >= 2) {
            const size_t n = std::min<size_t>(size_t(data[0]) << 8 | data[1], size - 2);
            if (n == 0)
                gathering = !gathering;
            batch.push_back(packet_range{data + 2, n});
            data += 2 + n;
            size -= 2 + n;
            if (gathering && size >= 2)
                continue;
            mux->notify_packet(batch);
            batch.clear();
            io.poll();
            io.restart();
            clk->advance(40);
            io.poll();
            io.restart();
            check(*mux);
        }
        mux->stop();
        io.poll();
    }
    yd_cloud::clock::set_instance(nullptr);
    return 0;
}
