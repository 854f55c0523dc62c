// Media profiles, channel tables, stream URIs and snapshots against the
// simulated device, through media and media2.

#include "onvif_sim.h"
#include "test_support.h"

#include <cstring>
#include <malloc.h>

using namespace onvif_test;

namespace {

// Numbers the sources by position in the list, not by channel: the token at index k gets source
// VSk. With {"Profile_101", "Profile_102"} the second profile names VS1 although both belong to
// the first channel. Checks on video source tokens count on this numbering.
QJsonArray profiles(const QStringList &tokens) {
    QJsonArray out;
    int i = 0;
    for (const QString &t : tokens)
        out.append(QJsonObject{{"token", t}, {"source", QString("VS%1").arg(i++)}});
    return out;
}

// The tokens of each channel of a table.
QList<QStringList> channels(const nvc_dev *dev, bool fresh = false) {
    // The result has one inner list per video source, so a channel without records shows as an
    // empty list and keeps its place. The capabilities and their device part must already be
    // there, since neither pointer is checked.
    QList<QStringList> out;
    const nvc_cap_device *d = dev->capabilities->device;
    const nvc_channel_entry *table = fresh ? d->fresh_channels : d->current_channels;
    for (int i = 0; i < d->video_source_count; ++i) {
        QStringList tokens;
        // The null check sits in the inner loop so that a null table still gives
        // video_source_count empty lists instead of a crash.
        for (int k = 0; table && k < table[i].count; ++k)
            tokens << table[i].streams[k].token;
        out << tokens;
    }
    return out;
}

// Opening stops short of reading the profiles, so each test chooses between NVC_Get_profiles and
// NVC_Get_Profiles2 and decides when the read happens. The service query runs only if the base
// opening succeeded.
struct Device : OpenedDevice {
    bool open(const QJsonObject &config) { return OpenedDevice::open(config, false) && NVC_Get_Service(dev) == 0; }
};

} // namespace

TEST(NvcProfiles, TokensAreGroupedIntoChannels) {
    // The rows fix how a token's digits choose a channel. With two sources ProfileToken3 goes to
    // (3 - 1) % 2 = 0, the first channel; with four, ProfileToken8 goes to (8 - 1) % 4 = 3, the
    // last. In the MediaProfile rows the last two digits are the stream and those before them the
    // camera: MediaProfile101 is camera 1, stream 1. If the lowest camera is 1 rather than 0, that
    // camera takes the first channel.
    struct Case {
        const char *name;
        int sources;
        QStringList tokens;
        // One list per source, empty ones included. Tokens that fit no channel are absent here,
        // such as Profile_3 with two sources or "main", which has no digits. With a single source
        // the digits do not matter and all tokens share its channel.
        QList<QStringList> expected;
    } cases[] = {
        {"Profile_n", 2, {"Profile_1", "Profile_2", "Profile_3"}, {{"Profile_1"}, {"Profile_2"}}},
        {"Profile_cnn", 2, {"Profile_101", "Profile_102", "Profile_201", "Profile_202"},
         {{"Profile_101", "Profile_102"}, {"Profile_201", "Profile_202"}}},
        {"ProfileTokenN", 2, {"ProfileToken1", "ProfileToken2", "ProfileToken3"},
         {{"ProfileToken1", "ProfileToken3"}, {"ProfileToken2"}}},
        {"ProfileTokenN, the last of four channels", 4,
         {"ProfileToken1", "ProfileToken2", "ProfileToken3", "ProfileToken4", "ProfileToken8", "ProfileToken0"},
         {{"ProfileToken1"}, {"ProfileToken2"}, {"ProfileToken3"}, {"ProfileToken4", "ProfileToken8"}}},
        {"protoken and token:", 4, {"protoken_2_main", "token:1/1/0/0/3/abc"}, {{}, {}, {"protoken_2_main", "token:1/1/0/0/3/abc"}, {}}},
        {"MediaProfile", 2, {"MediaProfile000", "MediaProfile001", "MediaProfile100", "MediaProfile101"},
         {{"MediaProfile000", "MediaProfile001"}, {"MediaProfile100", "MediaProfile101"}}},
        {"MediaProfile, one per camera", 3, {"MediaProfile00000", "MediaProfile00100", "MediaProfile00200"},
         {{"MediaProfile00000"}, {"MediaProfile00100"}, {"MediaProfile00200"}}},
        {"MediaProfile, main streams first", 2, {"MediaProfile000", "MediaProfile100", "MediaProfile001", "MediaProfile101"},
         {{"MediaProfile000", "MediaProfile001"}, {"MediaProfile100", "MediaProfile101"}}},
        {"MediaProfile, families from one", 2, {"MediaProfile100", "MediaProfile101", "MediaProfile200", "MediaProfile201"},
         {{"MediaProfile100", "MediaProfile101"}, {"MediaProfile200", "MediaProfile201"}}},
        {"MediaProfile, more cameras than channels", 2, {"MediaProfile000", "MediaProfile100", "MediaProfile200"},
         {{"MediaProfile000"}, {"MediaProfile100"}}},
        {"digits anywhere", 2, {"main", "sub1"}, {{}, {"sub1"}}},
        {"one source", 1, {"main", "sub", "third"}, {{"main", "sub", "third"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each row, because a second profile read on the same device would fill
        // the fresh table and leave the current one, which is compared here, unchanged.
        Device d;
        ASSERT_TRUE(d.open({{"video_sources", c.sources}, {"profiles", profiles(c.tokens)}}));
        ASSERT_EQ(NVC_Get_profiles(d.dev), 0);
        EXPECT_EQ(channels(d.dev), c.expected);
        // The count covers every profile in the answer, also one that got no channel: the first
        // row expects 3 although its channels hold two tokens.
        EXPECT_EQ(d.dev->profile_count, c.tokens.size());
        EXPECT_EQ(d.dev->ptz_profile_count, c.tokens.size());
        // The flat list keeps the order of the answer, unlike the channel tables, so record 0 is
        // the first token given and names VS0.
        EXPECT_EQ(QString(d.dev->profile_tn[0].media_token), c.tokens[0]);
        EXPECT_STREQ(d.dev->profile_tn[0].video_source_token, "VS0");
        EXPECT_STREQ(d.dev->profile_tn[0].video_source_config_token, "VSC_VS0");
    }
}

// A refresh fills the fresh table as the first read filled the current one:
// the same grouping, and records that name their video sources (the session
// swaps the fresh table in, and matches alarms and focus by them).
TEST(NvcProfiles, SecondReadFillsTheFreshTable) {
    struct Case {
        const char *name;
        bool media2;
        QStringList first, second;
        // What the fresh table must hold after the second read. In the first two rows the second
        // answer is shorter, so a fresh table copied from the current one would be noticed.
        QList<QStringList> fresh;
    } cases[] = {
        {"media", false, {"Profile_1", "Profile_2"}, {"Profile_1"}, {{"Profile_1"}, {}}},
        {"media2", true, {"Profile_1", "Profile_2"}, {"Profile_1"}, {{"Profile_1"}, {}}},
        {"media, MediaProfile one per camera", false, {"MediaProfile000", "MediaProfile100"},
         {"MediaProfile000", "MediaProfile100"}, {{"MediaProfile000"}, {"MediaProfile100"}}},
        {"media2, MediaProfile one per camera", true, {"MediaProfile000", "MediaProfile100"},
         {"MediaProfile000", "MediaProfile100"}, {{"MediaProfile000"}, {"MediaProfile100"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Device d;
        ASSERT_TRUE(d.open({{"video_sources", 2}, {"media2", c.media2}, {"profiles", profiles(c.first)}}));
        // Both reads of a row go through the same service, so the refresh is tested for media and
        // media2 separately.
        auto read = [&] { return c.media2 ? NVC_Get_Profiles2(d.dev) : NVC_Get_profiles(d.dev); };
        ASSERT_EQ(read(), 0);
        // Marks the current table as filled; from here on a profile read goes to the fresh table.
        EXPECT_EQ(d.dev->capabilities->device->current_filled, 1);
        // A copy of the token texts, not of the pointers, so the comparison after the refresh
        // would notice a current table rewritten in place.
        const QList<QStringList> current = channels(d.dev);
        d.sim.set({{"profiles", profiles(c.second)}});
        // Releases the profile list before it is read again. The channel tables outlast this call:
        // the current one must still match its copy afterwards, and profile_count must equal the
        // second answer alone, not the sum of both.
        nvc_free_profiles(d.dev);
        ASSERT_EQ(read(), 0);
        EXPECT_EQ(channels(d.dev), current);
        EXPECT_EQ(channels(d.dev, true), c.fresh);
        EXPECT_EQ(d.dev->profile_count, c.second.size());
        const nvc_channel_entry *fresh = d.dev->capabilities->device->fresh_channels;
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < fresh[ch].count; ++k) {
                // The position in the second answer gives the expected source number.
                // MediaProfile100 is at index 1, so its record must name VS1 and VSC_VS1. A token
                // that is not in the answer gives -1 and fails the comparison.
                const int i = int(c.second.indexOf(fresh[ch].streams[k].token));
                EXPECT_EQ(QString(fresh[ch].streams[k].video_source_token), QString("VS%1").arg(i));
                EXPECT_EQ(QString(fresh[ch].streams[k].video_source_config_token), QString("VSC_VS%1").arg(i));
            }
    }
}

// A capability answer that changes the device's number of video sources
// (a second query, after a firmware change) sizes the channel tables anew:
// every reader walks the new count.
TEST(NvcProfiles, ACapabilityAnswerWithAnotherSourceCountResizesTheTables) {
    // Covers growth from one source to three and shrinking from three to one.
    for (const int later : {3, 1}) {
        SCOPED_TRACE(later);
        Device d;
        const int first = later == 3 ? 1 : 3;
        ASSERT_TRUE(d.open({{"video_sources", first}, {"profiles", profiles({"Profile_1", "Profile_2", "Profile_3"})}}));
        ASSERT_EQ(NVC_Get_profiles(d.dev), 0);
        // This changes the simulator alone; the client learns of the new count from the capability
        // query that follows.
        d.sim.set({{"video_sources", later}});
        ASSERT_EQ(NVC_Get_Capabilities(d.dev), 0);
        // Taken after the second capability answer, so the checks look at the tables which that
        // answer left in place.
        const nvc_cap_device *c = d.dev->capabilities->device;
        ASSERT_EQ(c->video_source_count, later);
        ASSERT_NE(c->current_channels, nullptr);
        // The C library may round a block up, so its usable size is a lower bound to test against,
        // not an exact one. A null pointer gives 0 and fails as well. When the count shrinks a
        // larger old block would pass too; the channel comparison at the end covers that case.
        EXPECT_GE(malloc_usable_size(c->current_channels), later * sizeof(nvc_channel_entry));
        EXPECT_GE(malloc_usable_size(c->fresh_channels), later * sizeof(nvc_channel_entry));
        nvc_free_profiles(d.dev);
        // This is the device's second profile read, yet the current table is checked below:
        // resizing starts the tables over, so the next read fills the current one again.
        ASSERT_EQ(NVC_Get_profiles(d.dev), 0);
        QList<QStringList> expected;
        for (int i = 0; i < later; ++i)
            expected << QStringList{QString("Profile_%1").arg(i + 1)};
        // With one source all three profiles share its channel, giving {{Profile_1, Profile_2,
        // Profile_3}}; with three sources each has its own.
        if (later == 1)
            expected[0] << "Profile_2" << "Profile_3";
        EXPECT_EQ(channels(d.dev), expected);
    }
}

// An empty answer counts as success for both services but leaves different states: media leaves
// profile_tn null, media2 leaves it non-null with a count of 0. A non-null list therefore does not
// prove that there is a record to read.
TEST(NvcProfiles, EmptyAnswersAndMissingServices) {
    Device media;
    ASSERT_TRUE(media.open({{"profiles", QJsonArray{}}}));
    EXPECT_EQ(NVC_Get_profiles(media.dev), 0);
    EXPECT_EQ(media.dev->profile_tn, nullptr);

    Device media2;
    ASSERT_TRUE(media2.open({{"profiles", QJsonArray{}}, {"media2", true}}));
    EXPECT_EQ(NVC_Get_Profiles2(media2.dev), 0);
    EXPECT_NE(media2.dev->profile_tn, nullptr);
    EXPECT_EQ(media2.dev->profile_count, 0);

    // Without the media2 service there is no address to call.
    EXPECT_EQ(NVC_Get_Profiles2(media.dev), -1);
    char caps[2] = {5, 5};
    EXPECT_EQ(NVC_Get_Media2ServiceCapbility(media.dev, caps), -1);
    EXPECT_EQ(NVC_Get_profiles(nullptr), -1);
}

TEST(NvcProfiles, ServiceCapabilitiesGiveOsdAndMask) {
    Device d;
    ASSERT_TRUE(d.open({{"media2", true}, {"osd", true}}));
    // The media call fills one flag, the media2 call two, and the caller provides the room.
    // Starting from 0 shows that each 1 came from the device's answer.
    char media[1] = {0};
    ASSERT_EQ(NVC_Get_ServiceCapbility(d.dev, media), 0);
    EXPECT_EQ(media[0], 1);
    char media2[2] = {0, 0};
    ASSERT_EQ(NVC_Get_Media2ServiceCapbility(d.dev, media2), 0);
    EXPECT_EQ(media2[0], 1);
    EXPECT_EQ(media2[1], 1);
    d.sim.set({{"osd", false}});
    // The flag still holds 1 from the first call, so a result of 0 shows that the call also writes
    // a capability that is absent.
    ASSERT_EQ(NVC_Get_ServiceCapbility(d.dev, media), 0);
    EXPECT_EQ(media[0], 0);
    expectValidBodies(d.sim);
}

TEST(NvcStreamUri, OneCallPerRecordInChannelOrder) {
    Device d;
    // The answer mixes the two channels on purpose: Profile_201 comes second here but must be
    // asked third, after both streams of the first channel.
    const QStringList tokens{"Profile_101", "Profile_201", "Profile_102", "Profile_202"};
    ASSERT_TRUE(d.open({{"video_sources", 2}, {"profiles", profiles(tokens)}}));
    ASSERT_EQ(NVC_Get_profiles(d.dev), 0);
    // Forgets the requests of the opening and the profile read, so what remains is what the stream
    // URI call sends.
    d.sim.clear();
    ASSERT_EQ(NVC_GetStreamUriNew(d.dev), 0);
    QStringList asked;
    // Cuts the token out of each body without relying on a namespace prefix: the text after the
    // first "ProfileToken>" is "Profile_101</...", and cutting at "<" leaves Profile_101. A
    // request without a profile token would add an empty entry and fail the comparison.
    for (const auto &r : d.sim.requests())
        asked << r.toObject().value("body").toString().section("ProfileToken>", 1, 1).section('<', 0, 0);
    EXPECT_EQ(asked, (QStringList{"Profile_101", "Profile_102", "Profile_201", "Profile_202"}));
    const nvc_channel_entry *t = d.dev->capabilities->device->current_channels;
    const QString base = "rtsp://127.0.0.1:554/stream/";
    EXPECT_EQ(QString(t[0].streams[1].stream_uri), base + "Profile_102");
    EXPECT_EQ(QString(t[1].streams[0].stream_uri), base + "Profile_201");
    expectValidBodies(d.sim);
}

TEST(NvcStreamUri, AFailedRecordDoesNotStopTheOthers) {
    Device d;
    ASSERT_TRUE(d.open({{"video_sources", 2}, {"profiles", profiles({"Profile_101", "Profile_102", "Profile_201", "Profile_202"})}}));
    ASSERT_EQ(NVC_Get_profiles(d.dev), 0);
    // The list is used up one entry per call: null lets the first GetStreamUri through, 500 fails
    // the second, and later calls succeed.
    d.sim.set({{"fail", QJsonObject{{"GetStreamUri", QJsonArray{QJsonValue(), 500}}}}});
    // The error of the second record is still returned although the two records after it
    // succeeded. The failed record is left with an empty URI.
    EXPECT_EQ(NVC_GetStreamUriNew(d.dev), 500);
    const nvc_channel_entry *t = d.dev->capabilities->device->current_channels;
    EXPECT_STRNE(t[0].streams[0].stream_uri, "");
    EXPECT_STREQ(t[0].streams[1].stream_uri, "");
    EXPECT_STRNE(t[1].streams[0].stream_uri, "");
    EXPECT_STRNE(t[1].streams[1].stream_uri, "");
}

// A recorder whose first channel has no profile: both services ask for the
// streams the other channels hold; only a table without any record fails.
TEST(NvcStreamUri, AnEmptyFirstChannelDoesNotStopTheOthers) {
    Device d;
    // With two sources Profile_2 belongs to the second channel, so the first one stays empty.
    ASSERT_TRUE(d.open({{"video_sources", 2}, {"media2", true}, {"profiles", profiles({"Profile_2"})}}));
    ASSERT_EQ(NVC_Get_profiles(d.dev), 0);
    ASSERT_EQ(NVC_GetStreamUriNew(d.dev), 0);
    EXPECT_STREQ(d.dev->capabilities->device->current_channels[1].streams[0].stream_uri,
                 "rtsp://127.0.0.1:554/stream/Profile_2");
    EXPECT_EQ(d.sim.ops().filter("GetStreamUri").size(), 1);

    Device none;
    // Without digits "main" gets no channel when there are two sources. The profile read succeeds
    // and both channels are empty, so the URI call must give -1 without sending a request.
    ASSERT_TRUE(none.open({{"video_sources", 2}, {"profiles", profiles({"main"})}}));
    ASSERT_EQ(NVC_Get_profiles(none.dev), 0);
    none.sim.clear();
    EXPECT_EQ(NVC_GetStreamUriNew(none.dev), -1);
    EXPECT_TRUE(none.sim.ops().filter("GetStreamUri").isEmpty());

    Device d2;
    ASSERT_TRUE(d2.open({{"video_sources", 2}, {"media2", true}, {"profiles", profiles({"Profile_2"})}}));
    ASSERT_EQ(NVC_Get_Profiles2(d2.dev), 0);
    // A media2 read puts the token in its own field and leaves the media one empty, so the URI
    // call must belong to the same service as the profile read before it.
    EXPECT_STREQ(d2.dev->profile_tn[0].media2_token, "Profile_2");
    EXPECT_STREQ(d2.dev->profile_tn[0].media_token, "");
    ASSERT_EQ(NVC_Get_tr2_StreamUriNew(d2.dev), 0);
    EXPECT_STREQ(d2.dev->capabilities->device->current_channels[1].streams[0].stream_uri,
                 "rtsp://127.0.0.1:554/stream/Profile_2");
    EXPECT_EQ(d2.sim.ops().filter("GetStreamUri").size(), 1);
    expectValidBodies(d2.sim);
}

TEST(NvcSnapshot, UriCheckAcceptsDottedIpv4Only) {
    struct Case {
        const char *uri;
        bool ok;
        const char *host;
        int port;
        const char *path;
    } cases[] = {
        {"http://10.0.0.5/snap.jpg", true, "10.0.0.5", 80, "/snap.jpg"},
        {"https://10.0.0.5/snap.jpg", true, "10.0.0.5", 443, "/snap.jpg"},
        {"http://10.0.0.5:8080/snap.jpg", true, "10.0.0.5", 8080, "/snap.jpg"},
        {"http://camera.local/snap.jpg", false, "", 0, ""},
        {"http://[fe80::1]:80/snap.jpg", false, "", 0, ""},
        {"http://10.0.0.5:0/snap.jpg", false, "", 0, ""},
        {"rtsp://10.0.0.5/x", false, "", 0, ""},
        {"HTTP://10.0.0.5/snap.jpg", true, "10.0.0.5", 80, "/snap.jpg"},
        {"http://10.0.0.5:/snap.jpg?x=1", true, "10.0.0.5", 80, "/snap.jpg?x=1"},
        // The scheme is the address's own start, not a text found inside it.
        {"ftp://10.0.0.5/snap.jpg?http://10.0.0.5/", false, "", 0, ""},
        {"file:///tmp/snap.jpg#http://10.0.0.5/", false, "", 0, ""},
        {" http://10.0.0.5/snap.jpg", false, "", 0, ""},
        // The host is the authority itself, not digits found further on.
        {"http://camera.local/10.0.0.5/snap.jpg", false, "", 0, ""},
        {"http://admin@10.0.0.6/10.0.0.5", false, "", 0, ""},
        {"http://10.0.0.5:80:81/snap.jpg", false, "", 0, ""},
        {"http://10.0.0.5:99999/snap.jpg", false, "", 0, ""},
    };
    for (const Case &c : cases) {
        nvc_snapshot_request r{};
        nvc_copy(r.uri, c.uri);
        EXPECT_EQ(nvc_check_snapshot_uri(&r), c.ok) << c.uri;
        // For a refused address the parts are not compared; the empty values in those rows are
        // fillers.
        if (c.ok) {
            EXPECT_STREQ(r.host, c.host) << c.uri;
            EXPECT_EQ(r.port, c.port) << c.uri;
            EXPECT_STREQ(r.path, c.path) << c.uri;
        }
    }
}

TEST(NvcSnapshot, PictureIsFetchedWithDigestThroughEitherService) {
    for (bool media2 : {false, true}) {
        SCOPED_TRACE(media2 ? "media2" : "media");
        Device d;
        ASSERT_TRUE(d.open({{"auth", QJsonArray{"digest"}}, {"media2", media2}, {"snapshot", "PICTURE"}}));
        ASSERT_EQ(media2 ? NVC_Get_Profiles2(d.dev) : NVC_Get_profiles(d.dev), 0);
        nvc_capture_request req{};
        req.timeout = 3;
        // Two owners share this buffer, the test and the request. The call must put a new buffer
        // in the request instead of resizing the shared one: the old one keeps its 3 bytes while
        // the request's holds the 7 of "PICTURE".
        auto old = std::make_shared<std::vector<uint8_t>>(3, 1);
        req.result = old;
        ASSERT_EQ(NVC_GetSnapShot(d.dev, &req), 0);
        ASSERT_TRUE(req.result);
        EXPECT_EQ(std::string(req.result->begin(), req.result->end()), "PICTURE");
        EXPECT_EQ(old->size(), 3u); // an earlier holder keeps its buffer
        expectValidBodies(d.sim);
    }
}

// A picture URI on plain HTTP whose server asks for Basic would get the
// password in clear: it gets no credentials and the download fails.
TEST(NvcSnapshot, ABasicChallengeOnPlainHttpGetsNoPassword) {
    Device d;
    ASSERT_TRUE(d.open({{"auth", QJsonArray{"digest"}}}));
    ASSERT_EQ(NVC_Get_profiles(d.dev), 0);
    // The service calls still use digest; the change concerns the challenge to the picture
    // download, so the profile read above is not affected.
    d.sim.set({{"snapshot_challenge", "basic"}});
    nvc_capture_request req{};
    req.timeout = 3;
    // The return value is left unchecked; what counts is which bytes arrived and which
    // authorization headers were sent.
    NVC_GetSnapShot(d.dev, &req);
    EXPECT_TRUE(!req.result || req.result->empty() || std::string(req.result->begin(), req.result->end()) != "JPEGDATA");
    const QJsonArray gets = d.sim.command("gets").value("gets").toArray();
    // Without this check the loop below would pass even if no download had been tried.
    ASSERT_FALSE(gets.isEmpty());
    for (const auto &g : gets)
        EXPECT_FALSE(g.toObject().value("authorization").toString().startsWith("Basic", Qt::CaseInsensitive))
            << g.toObject().value("authorization").toString().toStdString();
}

// The picture address comes from the device: another scheme whose text
// merely holds an http address is not fetched at all, so neither the
// password nor a local file goes anywhere.
TEST(NvcSnapshot, AnAddressOfAnotherSchemeIsNotFetched) {
    Device d;
    ASSERT_TRUE(d.open({{"auth", QJsonArray{"digest"}}}));
    ASSERT_EQ(NVC_Get_profiles(d.dev), 0);
    // Listens on a real port, so an attempt to follow one of these addresses would show up as a
    // connection. The ftp and dict rows both point at it.
    RecordingListener ftp("127.0.0.1", RecordingListener::Ftp);
    yd::test::TempDir dir;
    // Recognisable content, so a picture read from this file could be told from any other result.
    const QString local = dir.write("local.jpg", "LOCALFILE");
    const QString port = QString::number(ftp.port());
    const QString cases[] = {
        "ftp://127.0.0.1:" + port + "/snap.jpg?http://127.0.0.1/",
        "FTP://127.0.0.1:" + port + "/?http://127.0.0.1/",
        "dict://127.0.0.1:" + port + "/d:http://127.0.0.1/",
        "file://" + local + "#http://127.0.0.1/",
    };
    // Every address carries an http address in its query, path or fragment, which a search through
    // the whole text would find. Each must fail with -1, and the listener is checked once after
    // all of them.
    for (const QString &uri : cases) {
        d.sim.set({{"snapshot_uri", uri}});
        nvc_capture_request req{};
        req.timeout = 3;
        EXPECT_EQ(NVC_GetSnapShot(d.dev, &req), -1) << uri.toStdString();
        EXPECT_TRUE(!req.result || std::string(req.result->begin(), req.result->end()).find("LOCALFILE") ==
                                       std::string::npos)
            << uri.toStdString();
    }
    EXPECT_EQ(ftp.connections(), 0) << ftp.received();
    EXPECT_EQ(ftp.received().find("PASS"), std::string::npos) << ftp.received();
}

// A picture on another host than the one this session talks to (127.0.0.2
// is loopback too) is fetched without the device's credentials: that host
// challenges and gets nothing (what comes is its refusal, not the picture);
// one asking for nothing gives its picture.
TEST(NvcSnapshot, APictureOnAnotherHostGetsNoCredentials) {
    Device d;
    ASSERT_TRUE(d.open({{"auth", QJsonArray{"digest"}}}));
    ASSERT_EQ(NVC_Get_profiles(d.dev), 0);
    OnvifSim other;
    ASSERT_TRUE(other.start({{"host", "127.0.0.2"}, {"auth", QJsonArray{"digest"}}, {"snapshot", "ELSEWHERE"}}));
    d.sim.set({{"snapshot_uri", QString("http://127.0.0.2:%1/snapshot/p.jpg").arg(other.port())}});
    nvc_capture_request req{};
    req.timeout = 3;
    // The return value is not checked because the refusal of the other host may itself arrive as
    // content; it must just not be the picture.
    NVC_GetSnapShot(d.dev, &req);
    EXPECT_TRUE(!req.result || std::string(req.result->begin(), req.result->end()) != "ELSEWHERE");
    other.set({{"auth", QJsonArray{"none"}}});
    // A new request, so nothing left from the refused download can pass for the picture.
    nvc_capture_request open{};
    open.timeout = 3;
    ASSERT_EQ(NVC_GetSnapShot(d.dev, &open), 0);
    EXPECT_EQ(std::string(open.result->begin(), open.result->end()), "ELSEWHERE");
    const QJsonArray gets = other.command("gets").value("gets").toArray();
    // One GET per download: the challenge of the first is not answered with a second try, and
    // neither request carries an authorization header.
    EXPECT_EQ(gets.size(), 2);
    for (const auto &g : gets)
        EXPECT_EQ(g.toObject().value("authorization").toString().toStdString(), "");
    // The device's own picture still comes with them.
    d.sim.set({{"snapshot_uri", QJsonValue()}});
    // The null address set above makes the simulator give its own picture address again. That
    // device still demands digest, so success here shows that credentials are withheld by host and
    // not altogether.
    nvc_capture_request own{};
    own.timeout = 3;
    EXPECT_EQ(NVC_GetSnapShot(d.dev, &own), 0);
}

// The steps build on each other: each one removes the previous cause of failure before adding its
// own, so every -1 has a single reason.
TEST(NvcSnapshot, FailuresGiveMinusOne) {
    Device d;
    ASSERT_TRUE(d.open({{"auth", QJsonArray{"digest"}}}));
    nvc_capture_request req{};
    req.timeout = 3;
    EXPECT_EQ(NVC_GetSnapShot(d.dev, &req), -1); // no profiles yet
    ASSERT_EQ(NVC_Get_profiles(d.dev), 0);
    // Far beyond the profiles read, so the index must be checked against the list before a record
    // is used.
    req.profile_index = 200;
    EXPECT_EQ(NVC_GetSnapShot(d.dev, &req), -1);
    req.profile_index = 0;
    // A host name is not a dotted IPv4 address and is refused, as in the address check above.
    d.sim.set({{"snapshot_uri", "http://camera.local/snap.jpg"}});
    EXPECT_EQ(NVC_GetSnapShot(d.dev, &req), -1);
    // The address is valid again but the device now has another password, so the failure moves
    // from the address to the login.
    d.sim.set({{"snapshot_uri", QJsonValue()}, {"password", "changed"}});
    EXPECT_EQ(NVC_GetSnapShot(d.dev, &req), -1);
    EXPECT_EQ(NVC_GetSnapShot(nullptr, &req), -1);
}
