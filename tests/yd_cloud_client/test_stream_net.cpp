// The stream transport's parameter record: what a start takes from the
// caller's JSON and the device data, and the hand-over between transports.

#include <gtest/gtest.h>

#include "json_util.h"
#include "stream_net.h"

using namespace yd_cloud;

namespace {

p2p_device_info device(int32_t channel)
{
    p2p_device_info d;
    d.did = "dev-1";
    d.channel = channel;
    d.uid = "user-9";
    d.stream_key = std::string("k\0y", 3);
    d.stream_encryption = {1, 2};
    return d;
}

int caller_value_storage;

} // namespace

TEST(StreamNet, StartReadsTheKeysOfEachKindAndRefusesWhatIsMissing)
{
    struct row {
        int32_t kind;
        const char *json;
        bool with_caller;
        int32_t result;
    } rows[] = {
        {1, R"({"msg_id":"m1","stream type":"main"})", true, 0},
        {3, R"({"msg_id":"m1","stream type":"sub","begin time":"10","end time":"20","record type":["all"]})", true, 0},
        {8, R"({"msg_id":"m1","record_id":5,"disk_event_id":7})", true, 0},
        {8, R"({"msg_id":"m1","record_id":5})", true, -41},
        {8, R"({"msg_id":"m1","disk_event_id":7})", true, -41},
        {6, R"({"msg_id":"m1","talk mode":"analogue audio"})", true, -42},
        {6, R"({"msg_id":"m1","talk mode":"analogue audio","channel":1})", true, 0},
        {6, R"({"msg_id":"m1","talk mode":"digital"})", true, 0},
        {7, R"({"msg_id":"m1","talk mode":"digital"})", true, -42},
        {2, R"({"msg_id":"m1"})", true, -17},
        {1, R"({"msg_id":"m1"})", false, -8},
        {1, R"({"stream type":"main"})", true, -44},
        {1, R"({"msg_id":""})", true, -44},
        {1, R"({"msg_id":)", true, -3},
    };
    io_context ctx;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.json);
        auto net = std::make_shared<stream_net>(ctx, r.with_caller ? &caller_value_storage : nullptr, r.kind);
        EXPECT_EQ(net->start(r.json, device(3), "app call <start>"), r.result);
        EXPECT_EQ(net->is_running(), r.result == 0);
    }

    auto net = std::make_shared<stream_net>(ctx, &caller_value_storage, 3);
    ASSERT_EQ(net->start(R"({"msg_id":"m1","stream type":"sub","begin time":"10","end time":"20",)"
                         R"("record type":{"a":[1,2]}})",
                         device(3), "app call <start>"),
              0);
    const stream_net_info i = net->info();
    EXPECT_EQ(i.did, "dev-1");
    EXPECT_EQ(i.uid, "user-9");
    EXPECT_EQ(i.stream_key, std::string("k\0y", 3));
    EXPECT_EQ(i.channel, 3);
    EXPECT_EQ(i.stream_encryption, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(i.msg_id, "m1");
    EXPECT_EQ(i.stream_type, "sub");
    EXPECT_EQ(i.first_begin_time, "10");
    EXPECT_EQ(i.end_time, "20");
    EXPECT_EQ(i.record_type["a"][1].asInt(), 2);
    EXPECT_EQ(i.unique_id, "remote_3");
    EXPECT_EQ(net->unique_id(), "remote_3");
    EXPECT_EQ(net->did(), "dev-1");
}

TEST(StreamNet, HandOverKeepsTheOwnUniqueIdAndCopiesDeeply)
{
    io_context ctx;
    auto old_net = std::make_shared<stream_net>(ctx, &caller_value_storage, 1);
    ASSERT_EQ(old_net->start(R"({"msg_id":"m1","stream type":"main"})", device(2), "app call <start>"), 0);
    stream_net_info rec = old_net->info();
    rec.record_type = Json::Value(Json::arrayValue);
    rec.record_type.append("alarm");
    rec.last_frame_type = 'I';
    rec.last_video_frame_no = 77;
    rec.unique_id = "other_9";

    // A new transport of a restart has no unique id of its own and keeps it.
    auto fresh = std::make_shared<stream_net>(ctx, &caller_value_storage, 1);
    EXPECT_EQ(fresh->set_stream_net_info(rec), 0);
    rec.record_type[0] = "changed";
    rec.msg_id = "changed";
    stream_net_info got = fresh->info();
    EXPECT_EQ(got.unique_id, "");
    EXPECT_EQ(got.msg_id, "m1");
    EXPECT_EQ(got.record_type[0].asString(), "alarm");
    EXPECT_EQ(got.last_video_frame_no, 77u);

    // Into a started transport: its own id stays.
    EXPECT_EQ(old_net->set_stream_net_info(rec), 0);
    EXPECT_EQ(old_net->info().unique_id, "live_2");
    EXPECT_EQ(old_net->info().msg_id, "changed");
}

TEST(StreamNet, ResumeInfoReplacesOnlyTheContinuityFields)
{
    io_context ctx;
    auto net = std::make_shared<stream_net>(ctx, &caller_value_storage, 1);
    ASSERT_EQ(net->start(R"({"msg_id":"m1","stream type":"main"})", device(0), "app call <start>"), 0);
    EXPECT_EQ(net->set_stream_net_info(std::optional<resume_info>()), 0);
    stream_net_info before = net->info();
    EXPECT_EQ(before.last_frame_type, 48);
    EXPECT_EQ(before.play_mode, 1);

    const resume_info r{3, 9, 'P', 111, 222, 333};
    EXPECT_EQ(net->set_stream_net_info(std::optional<resume_info>(r)), 0);
    const stream_net_info after = net->info();
    EXPECT_EQ(after.kind, 3);
    EXPECT_EQ(after.play_mode, 9);
    EXPECT_EQ(after.last_frame_type, 'P');
    EXPECT_EQ(after.last_key_frame_time, 111u);
    EXPECT_EQ(after.last_video_frame_time, 222u);
    EXPECT_EQ(after.last_video_frame_no, 333u);
    EXPECT_EQ(after.msg_id, "m1");
    EXPECT_EQ(after.unique_id, "live_0");
    EXPECT_EQ(after.stream_type, "main");

    stream_net_info copy = after;
    copy.reset_continuity();
    EXPECT_EQ(copy.last_frame_type, 48);
    EXPECT_EQ(copy.last_video_frame_no, 0u);
    EXPECT_EQ(copy.play_mode, 9);
}
