#pragma once
// A seeded in-process datagram path between two endpoints, with loss,
// reordering, duplication and blackouts, on the manual clock. Datagrams are
// copied when sent (the sender's buffer may be reused at once) and handed
// out by `pump` when due, all due datagrams of one side as one batch.

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "shared_buffer.h"

namespace ptcp_test {

class udp_shim {
public:
    struct impairment {
        double loss = 0;        // share of datagrams dropped
        double duplicate = 0;   // share sent twice
        double reorder = 0;     // share held back by up to `reorder_ms`
        uint32_t delay_ms = 5;  // one-way delay of every datagram
        uint32_t reorder_ms = 30;
    };
    struct counters {
        uint64_t sent = 0, dropped = 0, duplicated = 0, reordered = 0, delivered = 0, blacked_out = 0;
    };
    using deliver_fn = std::function<void(const std::vector<std::pair<const uint8_t *, size_t>> &)>;

    udp_shim(uint64_t seed, impairment imp) : m_rng(seed), m_imp(imp) {}

    void attach(int side, deliver_fn fn) { m_deliver[side & 1] = std::move(fn); }
    // Everything sent in [from, until) is lost, both ways.
    void blackout(uint64_t from_ms, uint64_t until_ms) { m_blackouts.emplace_back(from_ms, until_ms); }

    void send(int from, uint64_t now, const hl::shared_buffer &seg)
    {
        ++m_count.sent;
        for (const auto &b : m_blackouts) {
            if (now >= b.first && now < b.second) {
                ++m_count.blacked_out;
                return;
            }
        }
        if (chance(m_imp.loss)) {
            ++m_count.dropped;
            return;
        }
        const int copies = chance(m_imp.duplicate) ? 2 : 1;
        if (copies == 2)
            ++m_count.duplicated;
        for (int i = 0; i < copies; ++i) {
            uint64_t due = now + m_imp.delay_ms;
            if (chance(m_imp.reorder)) {
                ++m_count.reordered;
                due += 1 + m_rng() % m_imp.reorder_ms;
            }
            m_queue.emplace(std::make_pair(due, m_order++),
                            item{1 - (from & 1), std::vector<uint8_t>(seg.data, seg.data + seg.size)});
        }
    }

    // Hands out what is due at `now`; returns the number of datagrams.
    size_t pump(uint64_t now)
    {
        std::vector<item> due[2];
        while (!m_queue.empty() && m_queue.begin()->first.first <= now) {
            item it = std::move(m_queue.begin()->second);
            m_queue.erase(m_queue.begin());
            due[it.to].push_back(std::move(it));
        }
        size_t n = 0;
        for (int side = 0; side < 2; ++side) {
            if (due[side].empty() || !m_deliver[side])
                continue;
            std::vector<std::pair<const uint8_t *, size_t>> batch;
            for (const auto &it : due[side])
                batch.emplace_back(it.bytes.data(), it.bytes.size());
            n += batch.size();
            m_count.delivered += batch.size();
            m_deliver[side](batch);
        }
        return n;
    }

    size_t queued() const { return m_queue.size(); }
    const counters &count() const { return m_count; }

private:
    struct item {
        int to;
        std::vector<uint8_t> bytes;
    };
    bool chance(double p)
    {
        if (p <= 0)
            return false;
        return std::uniform_real_distribution<double>(0, 1)(m_rng) < p;
    }

    std::mt19937_64 m_rng;
    impairment m_imp;
    counters m_count;
    deliver_fn m_deliver[2];
    std::vector<std::pair<uint64_t, uint64_t>> m_blackouts;
    std::multimap<std::pair<uint64_t, uint64_t>, item> m_queue;
    uint64_t m_order = 0;
};

} // namespace ptcp_test
