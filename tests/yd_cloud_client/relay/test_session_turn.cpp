// One relay session against a simulated relay server: pairing, heartbeats,
// the business with its frames and flow control, the end of a stream moved
// to a punched path, and the ways a session ends.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "log.h"
#include "p2p_frame_util.h"
#include "relay_fixture.h"

using namespace yd_cloud;
using namespace ydc_test;

namespace {

// A media frame message (type 9) as a device of an encrypted stream sends
// it: a key frame ("J") or a sound ("B") encrypted under the task's stream
// key (the aligned tail of the payload), any other frame in clear.
QString frame_msg_hex(char mark, uint32_t number, size_t payload_size)
{
    // The header is 40 bytes: the mark at index 4, the frame number at 8 to 11 and the payload
    // size at 12 to 15, both with the lowest byte first. Bytes not set here stay zero.
    QByteArray f(40, '\0');
    f.replace(0, 4, "YDFm");
    f[4] = mark;
    f[5] = 1;
    for (int i = 0; i < 4; ++i) {
        f[8 + i] = char(number >> (8 * i));
        f[12 + i] = char(uint32_t(payload_size) >> (8 * i));
    }
    f[16] = 1; // time stamp
    // Video payloads open with an Annex B start code.
    QByteArray payload(int(payload_size), 'x');
    // Sound gets no start code, and a payload under 4 bytes has no room for one. Four bytes
    // replace four, so the payload keeps the size already written into the header.
    if (payload_size >= 4 && mark != 'B')
        payload.replace(0, 4, QByteArray("\x00\x00\x00\x01", 4));
    if (mark == 'J' || mark == 'B') {
        // The cipher works on whole 16-byte blocks, and the bytes left over stay in clear at the
        // front. A payload of 20 gives an offset of 4, so its start code is readable and the 16
        // bytes after it are encrypted; a payload of 16 is encrypted whole.
        const size_t off = payload_size % 16;
        const p2p_test::bytes c = p2p_test::ref_cbc(RelayFixture::stream_key(), 16, 1,
                                                    reinterpret_cast<const uint8_t *>(payload.constData()) + off,
                                                    payload_size - off, true);
        payload.replace(int(off), int(c.size()), QByteArray(reinterpret_cast<const char *>(c.data()), int(c.size())));
    }
    f.append(payload);
    return QString::fromLatin1(f.toHex());
}

} // namespace

class TurnSessionTest : public RelayFixture {};

TEST_F(TurnSessionTest, PairRequestCarriesThePairingValuesAndPairOkIsReportedOnce)
{
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{}});
    ASSERT_EQ(ports.size(), 1u);
    auto config = relay_config(ports);
    // These values differ from each other, so the checks on the relay's side would notice two
    // time-outs written in each other's place.
    config->work_heartbeat_timeout = 5000;
    config->free_heartbeat_timeout = 60000;
    auto s = make_session(ports[0], config);
    ASSERT_TRUE(paired(s));

    const QJsonArray pairs = relay_log(0).value("pair_requests").toArray();
    ASSERT_EQ(pairs.size(), 1);
    const QJsonObject p = pairs[0].toObject();
    EXPECT_EQ(p.value("id").toString(), QString(k_pair_id));
    EXPECT_EQ(p.value("create_time").toInt(), 5000);
    EXPECT_EQ(p.value("work_heartbeat_timeout").toInt(), 5000);
    EXPECT_EQ(p.value("free_heartbeat_timeout").toInt(), 60000);

    // Both messages must have reached the relay before the list of types is taken, or the list
    // could be too short to show their order.
    ASSERT_TRUE(relay_got(0, relay_msg_type::ready));
    ASSERT_TRUE(relay_got(0, relay_msg_type::heart_beat));
    const std::vector<int> types = relay_types(0);
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types[0], relay_msg_type::pair_req);
    EXPECT_EQ(types[1], relay_msg_type::ready) << "ready leads the first heartbeat";
    EXPECT_EQ(types[2], relay_msg_type::heart_beat);

    const auto reports = sink->reports.all();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, pm_success);
    EXPECT_EQ(reports[0].kind, 1) << "a relay server";
    // The session's state is read in a step on its own loop, so the check cannot run in the middle
    // of one of the session's own steps.
    on_loop(s, [&] {
        const auto &log = s->pairs();
        const std::string key = fmt::format("127.0.0.1:{}", ports[0]);
        ASSERT_EQ(log.count(key), 1u);
        const Json::Value &j = log.at(key).json;
        EXPECT_EQ(j["host"].asString(), key);
        EXPECT_EQ(j["state"].asString(), "pair ok");
        for (const char *k : {"connect", "connect_ok", "send_verify_code", "recv_ok"})
            EXPECT_TRUE(j.isMember(k)) << k;
        EXPECT_NE(s->local_port(), 0);
        EXPECT_EQ(s->remote_port(), ports[0]);
    });

    // A second pair ok neither reports again nor resends ready.
    relay_send(0, relay_msg_type::pair_ok, QJsonObject{});
    relay_send(0, relay_msg_type::heart_beat, QJsonObject{});
    ASSERT_TRUE(yd::test::waitUntil([&] {
        bool alive = false;
        // The flag is a local captured by reference and read right after the call, which relies on
        // on_loop returning only once the step has run.
        on_loop(s, [&] { alive = s->is_running(); });
        return alive;
    }));
    on_loop(s, [] {});
    EXPECT_EQ(sink->reports.size(), 1u);
    // Counts over everything the relay has received since the start, so a second ready anywhere in
    // the list would make it 2.
    size_t ready = 0;
    for (int t : relay_types(0))
        ready += t == relay_msg_type::ready;
    EXPECT_EQ(ready, 1u);
}

TEST_F(TurnSessionTest, RefusedSuccessAndPairTimeOutEndTheSessionWithAFailReport)
{
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{}, QJsonObject{{"pair", "silent"}}});
    ASSERT_EQ(ports.size(), 2u);

    // The manager already has a winner: it refuses, the session stops.
    sink->answer = -34;
    auto loser = make_session(ports[0], relay_config(ports));
    // The refused session reports twice: first the success that the sink turns down, then the
    // failure that follows from stopping.
    ASSERT_TRUE(yd::test::waitUntil([&] { return sink->reports.size() >= 2; }));
    auto reports = sink->reports.all();
    EXPECT_EQ(reports[0].status, pm_success);
    EXPECT_EQ(reports[1].status, pm_fail);
    on_loop(loser, [&] {
        EXPECT_FALSE(loser->paired());
        EXPECT_EQ(loser->last_stop_reason(), "stop by <handle_net_status>");
    });
    // Empties the sink and lets it accept again, so the counts below belong to the silent relay's
    // session alone.
    sink->reports.clear();
    sink->answer = 0;

    // A relay that never answers: the pair timer runs create time plus delay.
    auto silent = make_session(ports[1], relay_config(ports, 2000), 500);
    // The start delay of 500 has to pass before the session connects. The pair timer ends at 500 +
    // 2000 = 2500, so the clock goes to 500, then to 2499 with no report expected, then one step
    // further.
    clk->advance(500);
    ASSERT_TRUE(relay_got(1, relay_msg_type::pair_req));
    clk->advance(1999);
    // The empty step returns once the loop has got past the work queued before it. Without it,
    // finding no report could simply mean that the loop had not run yet.
    on_loop(silent, [] {});
    EXPECT_EQ(sink->reports.size(), 0u);
    clk->advance(1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return sink->reports.size() >= 1; }));
    EXPECT_EQ(sink->reports.all()[0].status, pm_fail);
    on_loop(silent, [&] { EXPECT_EQ(silent->last_stop_reason(), "create_timeout"); });
}

// The pair timer's expiry can already be queued when the pair ok cancels
// it; the wait then completes without an error, and the paired session must
// stay.
TEST_F(TurnSessionTest, APairTimerThatCameDueAsThePairOkArrivedChangesNothing)
{
    // The relay's own pair ok comes late, after this test's one.
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"pair_delay_ms", 1500}}});
    auto s = make_session(ports[0], relay_config(ports, 2000));
    // The request must be at the relay before the clock moves, so that the session is truly
    // waiting for its pair ok when the timer comes due.
    ASSERT_TRUE(relay_got(0, relay_msg_type::pair_req));
    on_loop(s, [&] {
        // Moving the clock from inside a loop step is what creates the overlap: the expiry comes
        // due but cannot run until this step ends, and by then the pair ok below has been handled.
        clk->advance(2000); // the pair timer's expiry is queued behind this step
        bool alive = false;
        // The pair ok goes straight to the dispatcher, without payload, instead of through the
        // socket. That fixes its place between the timer coming due and the expiry being run.
        EXPECT_EQ(s->dispatch_msg(relay_msg_type::pair_ok, nullptr, 0, alive), 0);
        EXPECT_TRUE(alive);
    });
    // Gives the queued expiry its turn, so the checks below look at the session after it and not
    // before.
    on_loop(s, [] {});
    on_loop(s, [&] {
        EXPECT_TRUE(s->paired());
        EXPECT_TRUE(s->is_running());
        EXPECT_EQ(s->last_stop_reason(), "");
    });
    const auto reports = sink->reports.all();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, pm_success);
}

// The close report runs inside whatever ended the connection (a stop, a
// tick, a failed read); a manager that throws there must not take the
// session's loop, and with it the process, down.
TEST_F(TurnSessionTest, AManagerThatThrowsOnTheCloseReportLeavesTheLoopRunning)
{
    // Accepts the pairing by returning 0, so that the session gets as far as being paired, and
    // throws on every other status.
    struct throwing_sink : turn_status_sink {
        int32_t handle_turn_status(const turn_session_status &st) override
        {
            // The report is recorded before the throw; otherwise the test could not see that the
            // close report had been made.
            reports.add(st);
            if (st.status != pm_success)
                throw std::runtime_error("close report refused");
            return 0;
        }
        Recorder<turn_session_status> reports;
    };
    auto thrower = std::make_shared<throwing_sink>();
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{}});
    auto config = relay_config(ports);
    // Built by hand because the session needs the throwing sink in place of the fixture's own. It
    // also joins the fixture's list of sessions, which holds a reference to it.
    auto s = std::make_shared<session_turn>(net_pool().at(0), k_did, thrower, clk->steady_ms());
    relay_sessions.push_back(s);
    // The address comes first, then the settings, then the start, here with a delay of 0.
    on_loop(s, [&] {
        s->set_addr("127.0.0.1", ports[0]);
        s->prepare_pair(config);
        s->start_pair(config->create_time, 0);
    });
    ASSERT_TRUE(paired(s));
    s->stop("test");
    ASSERT_TRUE(yd::test::waitUntil([&] { return thrower->reports.size() >= 2; }));
    // That this step runs at all is the main check: a loop brought down by the exception could not
    // carry it out.
    on_loop(s, [&] {
        EXPECT_FALSE(s->is_running());
        EXPECT_FALSE(s->paired());
    });
    const auto reports = thrower->reports.all();
    EXPECT_EQ(reports[0].status, pm_success);
    EXPECT_EQ(reports[1].status, pm_fail);
}

TEST_F(TurnSessionTest, DelayedStartWaitsAndAStopWhileWaitingNeverConnects)
{
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{}});
    // The third argument is the start delay. Until it has passed the session is waiting and holds
    // no connection, which the relay's count of 0 connections confirms at 2999.
    auto s = make_session(ports[0], relay_config(ports), 3000);
    on_loop(s, [&] { EXPECT_TRUE(s->waiting()); });
    clk->advance(2999);
    on_loop(s, [] {});
    EXPECT_EQ(relay_log(0).value("connections").toInt(), 0);
    s->stop("manager stop");
    on_loop(s, [] {});
    // A stop before any connection still produces a fail report, so the manager learns the end of
    // each session it started, even one that never reached a relay.
    ASSERT_TRUE(yd::test::waitUntil([&] { return sink->reports.size() >= 1; }));
    EXPECT_EQ(sink->reports.all()[0].status, pm_fail);
    // Moves the clock far past the 3000 at which the session would have started. The step after it
    // lets the loop handle whatever came due before connections are counted.
    clk->advance(10000);
    on_loop(s, [&] { EXPECT_FALSE(s->waiting()); });
    EXPECT_EQ(relay_log(0).value("connections").toInt(), 0) << "the delayed start does nothing after a stop";
}

TEST_F(TurnSessionTest, PlaybackFramesArriveInBatchesUntilTheFileEnds)
{
    // Two batches of three frames make nine entries at the stream: frames 0 to 2 and a batch end,
    // then frames 3 to 5, a batch end and the end of data.
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"frames_per_batch", 3}, {"batches", 2}}});
    auto config = relay_config(ports);
    config->work_heartbeat_time = 1000;
    config->work_heartbeat_timeout = 5000;
    config->free_heartbeat_time = 40000;
    config->free_heartbeat_timeout = 60000;
    auto s = make_session(ports[0], config);
    ASSERT_TRUE(paired(s));
    // The settings hold two pairs of heartbeat values. Before the business the free pair applies
    // (40000 and 60000); starting the business switches to the work pair (1000 and 5000) within
    // the same step.
    on_loop(s, [&] {
        EXPECT_EQ(s->heart_beat_interval(), 40000u);
        EXPECT_EQ(s->recv_time_out(), 60000u);
        s->start_business_in_loop(business_task(42));
        EXPECT_TRUE(s->business_started());
        EXPECT_EQ(s->heart_beat_interval(), 1000u) << "work heartbeats once the business runs";
        EXPECT_EQ(s->recv_time_out(), 5000u);
    });
    // Waits for the three frames and the batch end behind them. The relay sends the second batch
    // only after being asked for more.
    ASSERT_TRUE(yd::test::waitUntil([&] { return stream->frames.size() >= 4; }));
    auto frames = stream->frames.all();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[i].type, 1) << i;
        EXPECT_EQ(frames[i].number, uint32_t(i));
    }
    EXPECT_EQ(frames[3].type, batch_done);
    on_loop(s, [&] {
        // The frame count starts again at the end of a batch, while the last video number stays at
        // 2, the third frame counted from 0.
        EXPECT_EQ(s->frame_count(), 0);
        EXPECT_EQ(s->last_video_no(), 2u);
        EXPECT_EQ(s->last_frame_type(), 'P');
        // Asks the relay for the next batch. The request names 200 frames, although this relay
        // sends only three at a time.
        s->request_more_packet();
    });
    ASSERT_TRUE(relay_got(0, channel_msg_type::need_frame));
    for (const auto &m : relay_messages(0)) {
        if (m.toObject().value("type").toInt() == channel_msg_type::need_frame) {
            EXPECT_EQ(QJsonDocument::fromJson(m.toObject().value("text").toString().toUtf8())
                          .object()
                          .value("need_frame_num")
                          .toInt(),
                      200);
        }
    }
    ASSERT_TRUE(yd::test::waitUntil([&] { return stream->frames.size() >= 9; }));
    frames = stream->frames.all();
    EXPECT_EQ(frames[4].number, 3u) << "the second batch goes on from the first";
    EXPECT_EQ(frames[7].type, batch_done);
    EXPECT_EQ(frames[8].type, end_of_data);
    ASSERT_TRUE(yd::test::waitUntil([&] { return sink->reports.size() >= 2; }));
    // The end of the data is reported with the connection number given to the business task, while
    // the session itself stays up.
    const auto reports = sink->reports.all();
    EXPECT_EQ(reports[1].status, pm_all_end);
    EXPECT_EQ(reports[1].conn_id, 42u);
    on_loop(s, [&] { EXPECT_TRUE(s->is_running()) << "the end of the file does not end the relay"; });
}

TEST_F(TurnSessionTest, BadFramesAreDroppedAndAnEmptyOneEndsTheSession)
{
    // With 0 frames per batch the relay sends no frames of its own, so only the messages sent by
    // this test can reach the stream.
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"frames_per_batch", 0}}});
    auto s = make_session(ports[0], relay_config(ports));
    ASSERT_TRUE(paired(s));
    on_loop(s, [&] {
        s->start_business_in_loop(business_task(7, 1)); // live: no packet end
    });
    // Not a YDFm frame, then a short payload, then a good audio and video frame.
    relay_send_hex(0, channel_msg_type::frame, "00112233445566778899");
    // Only two bytes, too short to hold a frame header.
    relay_send_hex(0, channel_msg_type::frame, "4142");
    // Sound travels under a message type of its own. Its 16 bytes of payload are one whole cipher
    // block, with nothing left in clear.
    relay_send_hex(0, channel_msg_type::frame_a, frame_msg_hex('B', 77, 16));
    // A payload of 20 leaves the 4-byte start code in clear and encrypts the 16 bytes after it.
    const QString video = frame_msg_hex('J', 5, 16 + 4);
    relay_send_hex(0, channel_msg_type::frame, video);
    ASSERT_TRUE(yd::test::waitUntil([&] { return stream->frames.size() >= 2; }));
    // Four messages were sent and two arrive, so the bad ones left no entry. The marks have
    // changed from B to A and from J to I, which shows that the frames were decrypted on the way.
    const auto frames = stream->frames.all();
    EXPECT_EQ(frames[0].mark, 'A');
    EXPECT_EQ(frames[1].mark, 'I');
    EXPECT_EQ(frames[1].number, 5u);
    on_loop(s, [&] { EXPECT_TRUE(s->is_running()) << "a bad frame does not end the relay"; });

    // A frame message with no payload at all is treated more strictly than a malformed one: it
    // ends the session at once, without waiting for a run of them.
    relay_send_hex(0, channel_msg_type::frame, "");
    ASSERT_TRUE(yd::test::waitUntil([&] { return sink->reports.size() >= 2; }));
    EXPECT_EQ(sink->reports.all()[1].status, pm_fail);
    // The last video and audio numbers are kept apart and can still be read after the session has
    // stopped.
    on_loop(s, [&] {
        EXPECT_FALSE(s->is_running());
        EXPECT_EQ(s->last_stop_reason(), "<unpacker> err");
        EXPECT_EQ(s->last_video_no(), 5u);
        EXPECT_EQ(s->last_audio_no(), 77u);
    });
}

TEST_F(TurnSessionTest, KeyFramesUnderAnotherKeyEndTheSessionAndTellTheStream)
{
    // The device encrypts its key frames; the first few of them, or all,
    // under a key that is not the one the client was given. One group of
    // pictures lost to an unreadable key frame passes; three in a row end
    // the session instead of a black picture that nothing reports.
    const QString own_key = QString::fromLatin1(QByteArray(40, 'k').toHex()); // the task's stream key
    const QString other_key = QString::fromLatin1(QByteArray(40, 'w').toHex());
    // Key frames are numbers 0, 5, 10 and so on, eight of them in 40 frames, so 1000 wrong ones
    // means all of them. With two wrong ones, frames 0 to 9 are lost and the first to be shown is
    // 10.
    struct row {
        const char *what;
        int wrong_key_frames;
        bool ends;
        uint32_t first_shown; // number of the first frame that reaches the stream
    } rows[] = {
        {"every key frame under another key", 1000, true, 0},
        {"every key frame under the stream's key", 0, false, 0},
        {"two key frames under another key, then the stream's", 2, false, 10},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        // The recorders are shared by all rows. They are emptied before each session starts, so
        // that the counts below begin at zero.
        sink->reports.clear();
        stream->frames.clear();
        stream->statuses.clear();
        // A live view of 40 frames, a key frame every 5; payloads long
        // enough that the cipher covers the start of the picture.
        const std::vector<int> ports = start_relays(QJsonArray{
            QJsonObject{{"frames_per_batch", 40}, {"gop", 5}, {"frame_size", 400}, {"frame_key", own_key},
                        {"wrong_key", other_key}, {"wrong_key_frames", r.wrong_key_frames}}});
        auto s = make_session(ports[0], relay_config(ports));
        ASSERT_TRUE(paired(s));
        on_loop(s, [&] { s->start_business_in_loop(business_task(21, 1)); });
        if (r.ends) {
            ASSERT_TRUE(yd::test::waitUntil([&] { return sink->reports.size() >= 2; }));
            const auto reports = sink->reports.all();
            EXPECT_EQ(reports[1].status, pm_fail);
            EXPECT_EQ(reports[1].conn_id, 21u);
            ASSERT_TRUE(yd::test::waitUntil([&] { return stream->statuses.size() >= 1; }));
            EXPECT_EQ(stream->statuses.all()[0], "relay frames unreadable/4");
            // The third unreadable key frame is number 10. Frames 0 to 10 have been counted by
            // then, which gives 11.
            on_loop(s, [&] {
                EXPECT_FALSE(s->is_running());
                EXPECT_EQ(s->last_stop_reason(), "<unpacker> err");
                EXPECT_EQ(s->frame_count(), 11) << "ended at the third key frame (frame 10)";
            });
            // The frames between the key frames are sent in clear, yet they are held back as well,
            // since they cannot be shown without the key frame they build on.
            EXPECT_EQ(stream->frames.size(), 0u) << "nothing readable reached the stream";
        } else {
            // In the third row 40 - 10 = 30 frames are expected.
            const size_t shown = 40 - r.first_shown;
            ASSERT_TRUE(yd::test::waitUntil([&] { return stream->frames.size() >= shown; }));
            // The wait above ends as soon as enough frames are there. This step lets the loop
            // finish what is queued, so the exact count after it would also catch a surplus frame.
            on_loop(s, [] {});
            const auto frames = stream->frames.all();
            ASSERT_EQ(frames.size(), shown);
            EXPECT_EQ(frames[0].number, r.first_shown);
            EXPECT_EQ(frames[0].mark, 'I') << "decrypted";
            on_loop(s, [&] { EXPECT_TRUE(s->is_running()); });
            EXPECT_EQ(sink->reports.size(), 1u) << "only the pairing";
            EXPECT_EQ(stream->statuses.size(), 0u);
        }
        // Ends this row's session before the recorders are emptied for the next one. A session
        // still running could add reports to the next row's counts.
        s->stop("next row");
        on_loop(s, [] {});
    }
}

TEST_F(TurnSessionTest, ARunOfRefusedFramesEndsTheSessionAndATakenFrameStartsTheCountAgain)
{
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"frames_per_batch", 0}}});
    auto s = make_session(ports[0], relay_config(ports));
    ASSERT_TRUE(paired(s));
    on_loop(s, [&] { s->start_business_in_loop(business_task(8, 1)); });
    // Messages of type 9 whose payload is no frame, each refused.
    auto message = [](const QString &payload_hex) {
        // Raw sending adds no prefix, so each message is given its own: the type, then the payload
        // length with the lowest byte first. Two hex digits make one byte, hence the division by
        // 2.
        QByteArray head(5, '\0');
        head[0] = char(channel_msg_type::frame);
        const uint32_t n = uint32_t(payload_hex.size() / 2);
        for (int i = 0; i < 4; ++i)
            head[1 + i] = char(n >> (8 * i));
        return QString::fromLatin1(head.toHex()) + payload_hex;
    };
    // Joins n refused messages into one text, so that they reach the session as one unbroken run.
    auto junk = [&](int n) {
        QString out;
        for (int i = 0; i < n; ++i)
            out += message("00112233445566778899");
        return out;
    };
    // One short of the bound, then a frame that is taken: twice over.
    for (uint32_t k = 1; k <= 2; ++k) {
        // The refused frames and the good one go out in a single send, which fixes their order.
        // Each round stops one short of the bound; the session survives the second round only
        // because the good frame of the first set the count back to zero.
        relay_send_raw(0, junk(int(session_turn::k_max_refused_frames) - 1) + message(frame_msg_hex('J', k, 20)));
        ASSERT_TRUE(yd::test::waitUntil([&] { return stream->frames.size() >= k; })) << k;
        on_loop(s, [&] { EXPECT_TRUE(s->is_running()); });
    }
    EXPECT_EQ(sink->reports.size(), 1u);
    // Exactly the bound this time, with no good frame in between. The last taken frame had reset
    // the count, so it is the final refused message of this run that ends the session.
    relay_send_raw(0, junk(int(session_turn::k_max_refused_frames)));
    ASSERT_TRUE(yd::test::waitUntil([&] { return sink->reports.size() >= 2; }));
    EXPECT_EQ(sink->reports.all()[1].status, pm_fail);
    ASSERT_TRUE(yd::test::waitUntil([&] { return stream->statuses.size() >= 1; }));
    EXPECT_EQ(stream->statuses.all()[0], "relay frames unreadable/4");
    on_loop(s, [&] { EXPECT_FALSE(s->is_running()); });
}

TEST_F(TurnSessionTest, EndingMessagesSetTheCloseStatus)
{
    // The stream's text is the "ret" value of the payload followed by "/4". Where the payload is
    // missing or has no "ret", "empty" takes its place. An unknown message type counts as a plain
    // failure and not as a business error.
    struct row {
        const char *name;
        int type;
        QString payload_hex;
        int32_t close_status;
        QString stream_status;
    } rows[] = {
        {"business error", channel_msg_type::business_error,
         QString::fromLatin1(QByteArray(R"({"ret":"e_no_record"})").toHex()), pm_business_error, "e_no_record/4"},
        {"business error without ret", channel_msg_type::business_error,
         QString::fromLatin1(QByteArray(R"({"x":1})").toHex()), pm_business_error, "empty/4"},
        {"business error without payload", channel_msg_type::business_error, "", pm_business_error, "empty/4"},
        {"unknown type", 77, "", pm_fail, ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        sink->reports.clear();
        stream->statuses.clear();
        const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"frames_per_batch", 0}}});
        auto s = make_session(ports[0], relay_config(ports));
        ASSERT_TRUE(paired(s));
        on_loop(s, [&] { s->start_business_in_loop(business_task(9)); });
        relay_send_hex(0, r.type, r.payload_hex);
        ASSERT_TRUE(yd::test::waitUntil([&] { return sink->reports.size() >= 2; }));
        const auto reports = sink->reports.all();
        EXPECT_EQ(reports[1].status, r.close_status);
        EXPECT_EQ(reports[1].conn_id, 9u);
        // An empty text in the row means that the row sets no expectation for the stream.
        if (!r.stream_status.isEmpty()) {
            ASSERT_TRUE(yd::test::waitUntil([&] { return stream->statuses.size() >= 1; }));
            EXPECT_EQ(stream->statuses.all()[0], r.stream_status.toStdString());
        }
    }
}

TEST_F(TurnSessionTest, SendEndIsOnlySentInBusinessAndTheEndAckClosesWithEndAck)
{
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"frames_per_batch", 1}}});
    auto s = make_session(ports[0], relay_config(ports));
    ASSERT_TRUE(paired(s));
    // Both calls come after pairing but before the business, so they must leave no trace: no end
    // marked as sent here, and no request for more in the relay's log further down.
    on_loop(s, [&] {
        s->send_end(3, "relay-uuid-1");
        s->request_more_packet();
        EXPECT_FALSE(s->end_sent()) << "nothing before the business";
    });
    on_loop(s, [&] {
        s->start_business_in_loop(business_task(11));
    });
    // One frame has to reach the stream before the end is sent, because the final report is
    // expected to carry a last frame.
    ASSERT_TRUE(yd::test::waitUntil([&] { return stream->frames.size() >= 1; }));
    on_loop(s, [&] { s->send_end(3, "relay-uuid-1"); });
    ASSERT_TRUE(relay_got(0, channel_msg_type::relay_end));
    // This test asks for more packets only once, before the business, so any such message in the
    // log would be that early one.
    size_t need = 0;
    for (const auto &m : relay_messages(0)) {
        const QJsonObject o = m.toObject();
        need += o.value("type").toInt() == channel_msg_type::need_frame;
        if (o.value("type").toInt() == channel_msg_type::relay_end) {
            const QJsonObject body = QJsonDocument::fromJson(o.value("text").toString().toUtf8()).object();
            EXPECT_EQ(body.value("uuid").toString(), "relay-uuid-1");
            EXPECT_EQ(body.value("conv").toInt(), 3);
        }
    }
    EXPECT_EQ(need, 0u) << "the early request for more was not sent";
    // The relay answers the end with its acknowledgement, and that closes the session with a
    // status of its own instead of the plain failure.
    ASSERT_TRUE(yd::test::waitUntil([&] { return sink->reports.size() >= 2; }));
    const auto reports = sink->reports.all();
    EXPECT_EQ(reports[1].status, pm_end_ack);
    ASSERT_TRUE(reports[1].last_frame.has_value()) << "a frame had reached the stream";
}

TEST_F(TurnSessionTest, AfterTheSendEndHeartbeatsNoLongerKeepTheRelayAlive)
{
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"frames_per_batch", 0}}});
    auto config = relay_config(ports);
    config->work_heartbeat_time = 1000;
    config->work_heartbeat_timeout = 3000;
    auto s = make_session(ports[0], config);
    ASSERT_TRUE(paired(s));
    on_loop(s, [&] {
        s->start_business_in_loop(business_task(12));
    });
    // The relay keeps echoing heartbeats but withholds the end ack.
    sim.command("relay_site", QJsonObject{{"op", "set"}, {"server", 0}, {"end_ack", false}});
    // Pairing already sent one heartbeat, so the first step waits for the second. Three steps of
    // 1000 add up to the whole time-out of 3000, and the session can outlive that only if the
    // echoes count as signs of life.
    for (int i = 0; i < 3; ++i) {
        clk->advance(1000);
        ASSERT_TRUE(relay_got(0, relay_msg_type::heart_beat, size_t(2 + i)));
        on_loop(s, [] {}); // the tick has re-armed before the clock moves on
    }
    on_loop(s, [&] { EXPECT_TRUE(s->is_running()) << "echoed heartbeats keep it alive"; });
    // From here on the echoes no longer count. Without the acknowledgement, which the relay holds
    // back, only the receive time-out is left to end the session.
    on_loop(s, [&] { s->send_end(4, "u"); });
    ASSERT_TRUE(relay_got(0, channel_msg_type::relay_end));
    bool stopped = false;
    // Six steps of 1000 are twice the time-out, which leaves room for where in its period the tick
    // happens to be.
    for (int i = 0; i < 6 && !stopped; ++i) {
        clk->advance(1000);
        on_loop(s, [&] { stopped = !s->is_running(); });
        // The clock is simulated but the loop runs in real time, so each step gives the stop a
        // short while to show before the clock moves again.
        if (!stopped)
            yd::test::waitUntil([&] {
                on_loop(s, [&] { stopped = !s->is_running(); });
                return stopped;
            }, 200);
    }
    EXPECT_TRUE(stopped);
    on_loop(s, [&] { EXPECT_EQ(s->last_stop_reason(), "recv_time_out"); });
}

TEST_F(TurnSessionTest, OversizedLengthEndsTheSession)
{
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{}});
    auto s = make_session(ports[0], relay_config(ports));
    ASSERT_TRUE(paired(s));
    // Type 9 followed by the length FB FF FF 00, which is 0x00FFFFFB. With the prefix that is
    // exactly 2^24, one byte past the largest message. No payload follows, so the session must end
    // on the prefix alone.
    relay_send_raw(0, "09fbffff00"); // 16,777,211 bytes declared
    ASSERT_TRUE(yd::test::waitUntil([&] { return sink->reports.size() >= 2; }));
    on_loop(s, [&] { EXPECT_EQ(s->last_stop_reason(), "<unpacker> err"); });
}

TEST_F(TurnSessionTest, TheRelayJoinsTheClientWithTheDevicesLeg)
{
    // With two legs the relay holds back its pair ok until the device has connected too, which the
    // test brings about further down.
    const std::vector<int> ports =
        start_relays(QJsonArray{QJsonObject{{"two_legs", true}, {"frames_per_batch", 2}, {"batches", 1}}});
    auto s = make_session(ports[0], relay_config(ports));
    ASSERT_TRUE(relay_got(0, relay_msg_type::pair_req));
    // The pair request has arrived by now, so the session is connected and waits only for the
    // other side.
    on_loop(s, [&] { EXPECT_FALSE(s->paired()) << "no pair ok before the device's leg is there"; });
    EXPECT_EQ(sink->reports.size(), 0u);

    sim.command("relay_site", QJsonObject{{"op", "device"}, {"server", 0}});
    ASSERT_TRUE(paired(s));
    on_loop(s, [&] { s->start_business_in_loop(business_task(51, 3)); });
    // One batch of two frames gives four entries: frames 0 and 1, the batch end and the end of
    // data.
    ASSERT_TRUE(yd::test::waitUntil([&] { return stream->frames.size() >= 4; }));
    const auto frames = stream->frames.all();
    EXPECT_EQ(frames[0].number, 0u);
    EXPECT_EQ(frames[1].number, 1u);
    EXPECT_EQ(frames[2].type, batch_done);
    EXPECT_EQ(frames[3].type, end_of_data);

    // Taken from the device's end, this shows which of the client's messages the relay passes on
    // and which it handles itself.
    const QJsonArray received =
        sim.command("relay_site", QJsonObject{{"op", "device_log"}, {"device", 0}}).value("received").toArray();
    QList<int> types;
    for (const auto &t : received)
        types << t.toInt();
    EXPECT_TRUE(types.contains(relay_msg_type::pair_ok));
    EXPECT_TRUE(types.contains(relay_msg_type::ready)) << "the client's ready crossed to the device";
    EXPECT_TRUE(types.contains(channel_msg_type::playback));
    EXPECT_FALSE(types.contains(relay_msg_type::heart_beat)) << "the relay answers heartbeats itself";
}

TEST_F(TurnSessionTest, EachStreamKindSendsItsBusinessRequestAndBatchedKindsGetPacketEnds)
{
    // Playback and both download kinds use the same message type, so only the "msg" text in the
    // request tells the device which one is wanted. The live view is the one kind here that is not
    // delivered in batches.
    struct row {
        int32_t kind;
        int type;
        const char *msg;
        bool batched;
    } rows[] = {
        {1, channel_msg_type::preview, "preview", false},
        {3, channel_msg_type::playback, "playback", true},
        {8, channel_msg_type::playback, "download", true},
        {9, channel_msg_type::playback, "download", true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.kind);
        stream->frames.clear();
        const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"frames_per_batch", 2}, {"batches", 3}}});
        auto s = make_session(ports[0], relay_config(ports));
        ASSERT_TRUE(paired(s));
        on_loop(s, [&] { s->start_business_in_loop(business_task(60, r.kind)); });
        // The request must be in the relay's log before the log is searched; otherwise the loop
        // would find nothing and check nothing.
        ASSERT_TRUE(relay_got(0, r.type));
        for (const auto &m : relay_messages(0)) {
            const QJsonObject o = m.toObject();
            if (o.value("type").toInt() == r.type) {
                const QJsonObject body = QJsonDocument::fromJson(o.value("text").toString().toUtf8()).object();
                EXPECT_EQ(body.value("msg").toString(), r.msg);
            }
        }
        ASSERT_TRUE(yd::test::waitUntil([&] { return stream->frames.size() >= 2; }));
        on_loop(s, [] {});
        if (r.batched) {
            ASSERT_TRUE(yd::test::waitUntil([&] { return stream->frames.size() >= 3; }));
            EXPECT_EQ(stream->frames.all()[2].type, batch_done);
            // Asking for more brings two further frames and a batch end, six entries in all. Entry
            // 3 is then frame 2, so numbering runs on across batches.
            on_loop(s, [&] { s->request_more_packet(); });
            ASSERT_TRUE(yd::test::waitUntil([&] { return stream->frames.size() >= 6; }));
            EXPECT_EQ(stream->frames.all()[3].number, 2u);
            EXPECT_EQ(stream->frames.all()[5].type, batch_done);
        } else {
            for (const auto &f : stream->frames.all())
                EXPECT_EQ(f.type, 1) << "a live view has no batches";
        }
        s->stop("next kind");
        on_loop(s, [] {});
    }
}

// The platform's relay reply as read into the settings: a heartbeat value it
// leaves out, or gives as 0, goes to the relay as the default, not as 0.
TEST_F(TurnSessionTest, HeartbeatValuesTheReplyLeavesOutReachTheRelayAsTheDefaults)
{
    // One relay serves every row, so its list of pair requests grows by one with each session.
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{}});
    ASSERT_EQ(ports.size(), 1u);
    struct row {
        const char *what, *values;
        int work_to, free_to;
        uint32_t free_hb;
    } rows[] = {
        {"none given", "", 5000, 60000, 40000},
        {"all given", R"(, "work_heartbeat_timeout": 7000, "free_heartbeat_timeout": 30000,
                          "free_heartbeat_time": 20000, "work_heartbeat_time": 2000)", 7000, 30000, 20000},
        {"given as 0", R"(, "work_heartbeat_timeout": 0, "free_heartbeat_timeout": 0, "free_heartbeat_time": 0)", 5000,
         60000, 40000},
    };
    int pairs_seen = 0;
    for (const row &r : rows) {
        // Doubled braces stand for single ones in the format string. The row's values begin with a
        // comma and go in after the last fixed key, so the text is valid JSON with them and
        // without them.
        const std::string text = fmt::format(R"({{"server_list": [{{"ip": "127.0.0.1", "port": {}}}], "id": "{}",
                                                "random": {}, "create_time": 5000{}}})",
                                             ports[0], k_pair_id, k_random, r.values);
        Json::Value reply;
        ASSERT_TRUE(parse_json(text.c_str(), text.size(), &reply)) << r.what;
        auto config = std::make_shared<p2p_turn_config>();
        // The settings are filled from the parsed reply as in real use, not set field by field,
        // since it is the handling of absent and zero values that is under test.
        ASSERT_TRUE(config->init_iot_config("t", reply)) << r.what;
        auto s = make_session(ports[0], config);
        ASSERT_TRUE(paired(s)) << r.what;
        // No business has been started, so the interval in force is the free one.
        on_loop(s, [&] { EXPECT_EQ(s->heart_beat_interval(), r.free_hb) << r.what; });
        const QJsonArray pairs = relay_log(0).value("pair_requests").toArray();
        // The count goes up by one per row, which makes sure that the last entry read below
        // belongs to this row's session and not to an earlier one.
        ASSERT_EQ(pairs.size(), ++pairs_seen) << r.what;
        const QJsonObject p = pairs.last().toObject();
        EXPECT_EQ(p.value("work_heartbeat_timeout").toInt(), r.work_to) << r.what;
        EXPECT_EQ(p.value("free_heartbeat_timeout").toInt(), r.free_to) << r.what;
        EXPECT_EQ(p.value("create_time").toInt(), 5000) << r.what;
        on_loop(s, [&] { s->stop("test_end"); });
    }
}

TEST_F(TurnSessionTest, PairingTimeOutsComeFromTheSettingsWithinTheirBounds)
{
    // Zero and too small are treated differently: 0 selects the client's own value, such as 15000
    // for connecting, while 500 and 999 are raised to 1000. A value of 1000 or more is taken as it
    // is.
    struct row {
        uint32_t create, free_hb, free_to;
        uint32_t conn_out, hb_out, recv_out;
    } rows[] = {
        {0, 0, 0, 15000, 10000, 25000},     // nothing given: the client's own
        {500, 999, 1000, 1000, 1000, 1000}, // under a second: one second
        {3000, 40000, 60000, 3000, 40000, 60000},
    };
    for (const row &r : rows) {
        // All three values are set in each row, zeros included, because fresh settings already
        // carry defaults such as a create time of 5000.
        auto c = std::make_shared<p2p_turn_config>();
        c->create_time = r.create;
        c->free_heartbeat_time = r.free_hb;
        c->free_heartbeat_timeout = r.free_to;
        auto s = std::make_shared<session_turn>(net_pool().at(0), k_did, sink, 0);
        on_loop(s, [&] {
            s->set_addr("127.0.0.1", 9);
            // Preparing alone puts the limits and the "pair wait" entry in place. The session is
            // never started, so no relay has to listen on the port.
            EXPECT_EQ(s->prepare_pair(c), 0);
            EXPECT_EQ(s->conn_time_out(), r.conn_out) << r.create;
            EXPECT_EQ(s->heart_beat_interval(), r.hb_out) << r.free_hb;
            EXPECT_EQ(s->recv_time_out(), r.recv_out) << r.free_to;
            const auto &log = s->pairs();
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log.begin()->first, "127.0.0.1:9");
            EXPECT_EQ(log.begin()->second.json["state"].asString(), "pair wait");
            EXPECT_EQ(log.begin()->second.kind, 1);
        });
    }
}

TEST_F(TurnSessionTest, HeartbeatsEverySecondKeepTheRelayAliveWithOneLogLinePerFifteenSeconds)
{
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{}});
    auto config = relay_config(ports);
    config->free_heartbeat_time = 1000;
    config->free_heartbeat_timeout = 3000;
    // The process number in the name keeps test runs going on at the same time from counting each
    // other's lines.
    const std::string path = ::testing::TempDir() + "relay_heartbeat_log_" + std::to_string(getpid()) + ".txt";
    // A file left behind by an earlier run could add its lines to the count.
    std::remove(path.c_str());
    // Logging starts before the session is made, so no heartbeat line can be missed.
    log::start(log::instance(), path, 1, 1);
    auto s = make_session(ports[0], config);
    ASSERT_TRUE(paired(s));
    ASSERT_TRUE(relay_got(0, relay_msg_type::heart_beat, 1));
    // Reads the file afresh on each call and counts how often the word occurs, moving one
    // character past each hit to look for the next.
    auto heartbeat_lines = [&] {
        std::ifstream in(path);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t n = 0;
        for (size_t at = text.find("recv_heartbeat"); at != std::string::npos; at = text.find("recv_heartbeat", at + 1))
            ++n;
        return n;
    };
    // Pairing sent the first heartbeat, so step i waits for number 1 + i. Running to 31 goes one
    // step past the second line at 30 s, and a log that wrote on every echo would show about
    // thirty lines instead of two.
    for (int i = 1; i <= 31; ++i) {
        clk->advance(1000);
        // The relay echoes each heartbeat; the time-out allows 3 s without one.
        ASSERT_TRUE(relay_got(0, relay_msg_type::heart_beat, size_t(1 + i))) << i;
        // The tick that sent it has re-armed before the clock moves on.
        on_loop(s, [] {});
    }
    // The echo of the heartbeat sent at 30 s writes the second line.
    ASSERT_TRUE(yd::test::waitUntil([&] { return heartbeat_lines() >= 2; }));
    on_loop(s, [&] { EXPECT_TRUE(s->is_running()) << "every echo counts as alive"; });
    // The log is released before the final count, so nothing more is written while the file is
    // read and then removed.
    log::release(log::instance());
    const size_t lines = heartbeat_lines();
    std::remove(path.c_str());
    EXPECT_EQ(lines, 2u) << "31 s of heartbeats: at 15 s and at 30 s";
}
