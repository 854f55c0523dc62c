// The cloud platform's replies to the cloud-storage client: the record list
// of a search, the segment indexes and the presigned addresses. The input is
// a run of steps; each starts with a byte whose low two bits pick it (0: ask
// a new search, 1: answer the oldest search asked, 2: ask and answer the
// indexes of every listed record, 3: the same for their addresses), whose
// bit 2 answers with no head (a request that died on its way) and whose bit 3
// answers with a head other than "ok"; two bytes of body length follow, then
// the body. After every step the client's list must stay consistent: each id
// it indexes names the record at that place, each record's time span and
// segment names agree with what the reply said.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>

#include "cloud_storage_net.h"
#include "io_pool.h"
#include "fuzz_loop.h"

using namespace yd_cloud;

namespace {

using fuzz_cloud::loop;

struct sent {
    int32_t seq;
    uint64_t user1, user2;
};

void check(const cs_net &net)
{
    const cs_record_list &files = net.records();
    for (const auto &[id, index] : net.record_ids()) {
        if (index < 0 || size_t(index) >= files.size() || files[size_t(index)].id != id)
            __builtin_trap();
    }
    for (const cloud_storage_msg &m : files) {
        const uint64_t span = m.e_time > m.s_time ? m.e_time - m.s_time : m.s_time - m.e_time;
        // The span in milliseconds, or the largest value when it does not fit.
        const uint64_t want = span > UINT64_MAX / 1000 ? UINT64_MAX : span * 1000;
        if (m.duration != want)
            __builtin_trap();
        if (m.segs.size() != m.seg_names.size() || m.avg_seg_ms < 0)
            __builtin_trap();
        for (const auto &[name, at] : m.seg_names)
            if (at < 0 || size_t(at) >= m.segs.size() || m.segs[size_t(at)].name != name)
                __builtin_trap();
        if (!m.index_present && !m.segs.empty())
            __builtin_trap();
        // The mean segment length, in range, of an indexed record.
        if (!m.segs.empty() &&
            uint64_t(m.avg_seg_ms) != std::min<uint64_t>(m.duration / m.segs.size(), uint64_t(INT64_MAX)))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    io_context &ctx = loop();
    auto net = std::make_shared<cs_net>(ctx);
    std::deque<sent> searches;
    sent last{0, 0, 0};
    int32_t next_seq = 0;
    net->set_iot(
        [&](const std::string &path, const std::string &, uint64_t u1, uint64_t u2) {
            const sent s{++next_seq, u1, u2};
            if (path == "/usr/get_cloud_storage_msg")
                searches.push_back(s);
            else
                last = s;
            return s.seq;
        },
        [](int32_t) {});
    Json::Value params(Json::objectValue);
    params["cloud_id"] = "fuzz";
    params["begin time"] = "2026-01-01 00:00:00";
    params["end time"] = "2026-01-02 00:00:00";
    net->start(params);

    size_t i = 0;
    while (i + 3 <= size) {
        const uint8_t pick = data[i];
        const size_t n = std::min<size_t>(size - i - 3, size_t(data[i + 1]) | size_t(data[i + 2]) << 8);
        cs_iot_reply reply;
        reply.body.assign(reinterpret_cast<const char *>(data + i + 3), n);
        i += 3 + n;
        if (pick & 4)
            reply.head.clear();
        else
            reply.head = pick & 8 ? R"({"ret":"fail"})" : R"({"ret":"ok"})";
        const int kind = pick & 3;
        if (kind == 0) {
            net->start_search(nullptr, nullptr);
            continue;
        }
        if (kind == 1) {
            if (searches.empty())
                continue;
            reply.seq = searches.front().seq;
            searches.pop_front();
        } else {
            int rc = -1;
            last = sent{0, 0, 0};
            ctx.sync_post(
                [&] {
                    const int64_t count = int64_t(net->record_count());
                    if (count > 0)
                        rc = kind == 2 ? net->get_seg(0, count - 1, 1) : net->get_sign(0, count - 1, 2);
                },
                __func__, __LINE__);
            if (rc != 0 || last.seq == 0)
                continue;
            reply.seq = last.seq;
            reply.user1 = last.user1;
            reply.user2 = last.user2;
        }
        net->iot_sess_callback(reply);
        // The reply is handled by a posted step: this one runs after it.
        ctx.sync_post([&] { check(*net); }, __func__, __LINE__);
    }
    net->stop();
    return 0;
}
