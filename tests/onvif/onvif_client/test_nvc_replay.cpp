// Imaging focus, recording search and replay URIs against the simulated device.

#include "onvif_sim.h"

#include <QRegularExpression>

#include <cstring>

using namespace onvif_test;

namespace {

// Opened with its profiles; the requests of the opening are forgotten.
struct ReplayOpened : OpenedDevice {
    bool open(const QJsonObject &config = {}) {
        if (!OpenedDevice::open(config))
            return false;
        sim.clear();
        return true;
    }
    QString lastBody() { return sim.requests().last().toObject().value("body").toString(); }
};

QString textOf(const QString &body, const QString &local) {
    QRegularExpression re("<[\\w]*:?" + local + "[^>]*>([^<]*)<");
    return re.match(body).captured(1);
}

} // namespace

TEST(NvcFocus, SpeedAndVideoSourceTokens) {
    ReplayOpened o;
    ASSERT_TRUE(o.open({{"video_sources", 1}}));
    struct Case {
        float speed;
        int channel;
        const char *speedText;
        const char *token;
    } cases[] = {{50, 0, "0.5", "VideoSource_1"}, {-100, 0, "-1", "VideoSource_1"}, {50, 1, "0.5", "VideoSource_1"}};
    for (const Case &c : cases) {
        ASSERT_EQ(NVC_Move_Focus(o.dev, c.speed, c.channel), 0);
        const QString body = o.lastBody();
        EXPECT_EQ(textOf(body, "Speed").toFloat(), QString(c.speedText).toFloat()) << body.toStdString();
        EXPECT_EQ(textOf(body, "VideoSourceToken"), c.token);
    }
    ASSERT_EQ(NVC_stopMove_Focus(o.dev, 0), 0);
    EXPECT_EQ(o.sim.ops().last(), "Stop");
    // Through the dispatcher: focus near (15) and far (14) move opposite
    // ways, 32 stops.
    nvc_ptz_cmd cmd{};
    cmd.enPtzCmd = 15;
    cmd.speed = 30;
    ASSERT_EQ(NVC_Control_PTZ_Operation(o.dev, &cmd), 0);
    EXPECT_EQ(textOf(o.lastBody(), "Speed").toFloat(), -0.3f);
    cmd.enPtzCmd = 14;
    ASSERT_EQ(NVC_Control_PTZ_Operation(o.dev, &cmd), 0);
    EXPECT_EQ(textOf(o.lastBody(), "Speed").toFloat(), 0.3f);
    cmd.enPtzCmd = 32;
    ASSERT_EQ(NVC_Control_PTZ_Operation(o.dev, &cmd), 0);
    EXPECT_EQ(o.sim.ops().last(), "Stop");
    expectValidBodies(o.sim);

    // A channel entry whose first record has only a configuration token.
    nvc_channel_entry &e = o.dev->capabilities->device->current_channels[0];
    e.streams[0].video_source_token[0] = '\0';
    char token[64];
    nvc_video_source_token(o.dev, 0, token);
    EXPECT_STREQ(token, e.streams[0].video_source_config_token);
}

TEST(NvcReplay, SearchThenReplayUrisOnePerRecording) {
    ReplayOpened o;
    ASSERT_TRUE(o.open({{"recordings", QJsonArray{"R1", "R2", "R3"}}}));
    const nvc_cap_recording_search *rs = o.dev->capabilities->recording_search;
    ASSERT_EQ(NVC_FindRecordings(o.dev), 0);
    EXPECT_STREQ(rs->search_token, "search-1");
    ASSERT_EQ(NVC_GetRecordResults(o.dev), 0);
    ASSERT_EQ(rs->recording_count, 3);
    EXPECT_STREQ(rs->recording_tokens[2], "R3");

    o.sim.set({{"fail", QJsonObject{{"GetReplayUri", QJsonArray{QJsonValue(), 500}}}}});
    char area[8];
    EXPECT_EQ(NVC_QueryRemotePlayback(o.dev, area), 500);
    EXPECT_TRUE(QString(rs->replay_uris[0]).startsWith("rtsp://127.0.0.1:554/replay/R1?a=1&starttime="));
    EXPECT_STREQ(rs->replay_uris[1], "");
    EXPECT_TRUE(QString(rs->replay_uris[2]).contains("/replay/R3"));
    EXPECT_EQ(rs->replay_uri_count, 2);

    // A search still running keeps the tokens found before.
    o.sim.set({{"search_state", "Searching"}, {"recordings", QJsonArray{}}});
    ASSERT_EQ(NVC_GetRecordResults(o.dev), 0);
    EXPECT_EQ(rs->recording_count, 3);
    // No recordings at all: nothing to ask, result 0.
    o.sim.set({{"search_state", "Completed"}});
    ASSERT_EQ(NVC_GetRecordResults(o.dev), 0);
    EXPECT_EQ(rs->recording_count, 0);
    EXPECT_EQ(NVC_QueryRemotePlayback(o.dev, area), 0);
    EXPECT_EQ(NVC_QueryRemotePlayback(o.dev, nullptr), -1);
    expectValidBodies(o.sim);
}

// The search keeps what each recording records: the video source its answer
// names, or nothing.
TEST(NvcReplay, RecordingsKeepTheSourceTheyRecord) {
    ReplayOpened o;
    ASSERT_TRUE(o.open({{"recordings", QJsonArray{QJsonObject{{"token", "R1"}, {"source", "VideoSource_2"}}, "R2"}}}));
    const nvc_cap_recording_search *rs = o.dev->capabilities->recording_search;
    ASSERT_EQ(NVC_FindRecordings(o.dev), 0);
    ASSERT_EQ(NVC_GetRecordResults(o.dev), 0);
    ASSERT_EQ(rs->recording_count, 2);
    ASSERT_NE(rs->recording_sources, nullptr);
    EXPECT_STREQ(rs->recording_tokens[0], "R1");
    EXPECT_STREQ(rs->recording_sources[0], "VideoSource_2");
    EXPECT_STREQ(rs->recording_sources[1], "");
}

// A recorder's search: every recording it has, however it hands them out,
// and the search ended once they are in. The device stops at a MaxMatches it
// is given and refuses a token it ended.
TEST(NvcReplay, SearchListsEveryRecordingAndIsEnded) {
    struct Case {
        const char *name;
        int batch; // results per answer, 0: all at once
        QString state; // once all were handed out
        int expected;  // recordings listed
        int answers;   // GetRecordingSearchResults asked
    } cases[] = {
        {"all at once", 0, "Completed", 8, 1},
        {"three at a time", 3, "Completed", 8, 3},
        {"one at a time", 1, "Completed", 8, 8},
        {"never completed: the last lists stay", 3, "Searching", 1, 4},
    };
    QJsonArray eight;
    for (int i = 1; i <= 8; ++i)
        eight << QString("Rec%1").arg(i);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReplayOpened o;
        ASSERT_TRUE(o.open({{"recordings", QJsonArray{"Old"}}}));
        const nvc_cap_recording_search *rs = o.dev->capabilities->recording_search;
        ASSERT_EQ(NVC_FindRecordings(o.dev), 0);
        ASSERT_EQ(NVC_GetRecordResults(o.dev), 0);
        ASSERT_EQ(NVC_EndSearch(o.dev), 0);
        ASSERT_EQ(rs->recording_count, 1);
        o.sim.set({{"recordings", eight}, {"search_batch", c.batch}, {"search_state", c.state}});
        o.sim.clear();
        ASSERT_EQ(NVC_FindRecordings(o.dev), 0);
        EXPECT_EQ(textOf(o.lastBody(), "MaxMatches"), "");
        const QString token = rs->search_token;
        ASSERT_EQ(NVC_GetRecordResults(o.dev), 0);
        EXPECT_EQ(o.sim.ops().filter("GetRecordingSearchResults").size(), c.answers);
        ASSERT_EQ(rs->recording_count, c.expected);
        EXPECT_STREQ(rs->recording_tokens[c.expected - 1], c.expected == 8 ? "Rec8" : "Old");
        ASSERT_EQ(NVC_EndSearch(o.dev), 0);
        EXPECT_EQ(textOf(o.lastBody(), "SearchToken"), token);
        EXPECT_STREQ(rs->search_token, "");
        // Nothing left to end; the ended token is refused by the device.
        o.sim.clear();
        EXPECT_EQ(NVC_EndSearch(o.dev), 0);
        EXPECT_TRUE(o.sim.ops().isEmpty());
        nvc_copy(o.dev->capabilities->recording_search->search_token, token.toUtf8().constData());
        EXPECT_NE(NVC_GetRecordResults(o.dev), 0);
        expectValidBodies(o.sim);
    }
}
