// PTZ: profile token rules, the command dispatcher and the session's command
// mapping, against the simulated device.

#include "callback_recorder.h"
#include "onvif_sim.h"
#include "yd_onvifs.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cstring>

using namespace onvif_test;

namespace {

// name -> attributes/text of the elements of one request body, in order.
struct Element {
    QString name;
    QMap<QString, QString> attrs;
    QString text;
};

// Flattens the request body into a list in document order, so a test can look at elements without
// walking the SOAP tree. Names and attribute keys are local names, without namespace prefixes. On
// malformed XML the reader reaches its end at the error, and the elements gathered up to there are
// returned.
QList<Element> elements(const QString &xml) {
    QList<Element> out;
    QXmlStreamReader r(xml);
    bool inBody = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // Body itself is not listed, and whatever comes before it, such as the SOAP header, is
            // skipped. Index 0 is therefore the operation's own request element.
            if (r.name() == QLatin1String("Body")) {
                inBody = true;
                continue;
            }
            if (!inBody)
                continue;
            Element e;
            e.name = r.name().toString();
            for (const auto &a : r.attributes())
                e.attrs.insert(a.name().toString(), a.value().toString());
            out << e;
        } else if (r.isCharacters() && !out.isEmpty() && inBody) {
            // Text is added to the element started last, not to the enclosing one. In
            // <a><b>x</b>y</a> both x and y land on b, so text is dependable for leaf elements,
            // which is what the tests read.
            out.last().text += r.text().toString();
        }
    }
    return out;
}

// Returns the first element with that local name, or null when there is none; the nesting level
// plays no part. The pointer leads into the given list, so a result that is kept needs a list that
// is kept too. With a temporary list it may be used only within the same full expression.
const Element *find(const QList<Element> &els, const QString &name) {
    for (const auto &e : els)
        if (e.name == name)
            return &e;
    return nullptr;
}

// Two channels, each with its own source, sharing one PTZ node. Tests rely on Profile_1 being the
// first PTZ profile and on Profile_2 belonging to channel 1.
QJsonArray ptzProfiles() {
    return QJsonArray{QJsonObject{{"token", "Profile_1"}, {"source", "VS1"}, {"ptz", "Node1"}},
                      QJsonObject{{"token", "Profile_2"}, {"source", "VS2"}, {"ptz", "Node1"}}};
}

struct Ptz : OpenedDevice {
    // Hides the base open() to fill in two video sources and the two PTZ profiles, each only when
    // the test has not set that key. A test can thus override just presets or tours and still get
    // a device that accepts PTZ commands.
    bool open(QJsonObject config = {}) {
        if (!config.contains("video_sources"))
            config.insert("video_sources", 2);
        if (!config.contains("profiles"))
            config.insert("profiles", ptzProfiles());
        if (!OpenedDevice::open(config))
            return false;
        // Opening the device sends requests of its own. Dropping them here makes requests()[0] the
        // first one the test itself causes.
        sim.clear();
        return true;
    }
};

// Builds a zeroed record with just the tokens filled in. An empty media2 token stands for a
// profile read through media, and an empty ptz token for a profile without a PTZ configuration.
nvc_profile profile(const char *media, const char *media2, const char *ptz = "", const char *node = "") {
    nvc_profile p{};
    nvc_copy(p.media_token, media);
    nvc_copy(p.media2_token, media2);
    nvc_copy(p.ptz_config_token, ptz);
    nvc_copy(p.ptz_node_token, node);
    return p;
}

} // namespace

TEST(PtzTokens, ChannelPtzAndConfigurationRules) {
    nvc_channel_stream s0{};
    nvc_copy(s0.token, "Chan0Main");
    // Entry 0 is filled and has a stream; entry 1 stays zeroed, which gives a channel that exists
    // but has nothing loaded. The device only points at these locals, so they have to live as long
    // as dev is used.
    nvc_channel_entry table[2] = {};
    table[0].filled = 1;
    table[0].count = 1;
    table[0].streams = &s0;
    nvc_cap_device d{};
    d.video_source_count = 2;
    d.current_channels = table;
    nvc_capabilities caps{};
    caps.device = &d;
    // Only the middle record has a PTZ configuration. The empty first record shows that the search
    // goes on past profiles without PTZ, and that it does not simply take the first one.
    nvc_profile profiles[3] = {profile("", ""), profile("M1", "M2x", "C1", "N1"), profile("M3", "")};
    nvc_dev dev{};
    dev.capabilities = &caps;
    dev.profile_tn = profiles;
    dev.profile_count = 3;

    // Channel 0 gives the token of its loaded stream. Channels 2 and 5 lie beyond the two video
    // sources and fall back to the first PTZ profile, M2x. Channel 1 is in range but not loaded,
    // so it gives an empty token and no fallback.
    struct Case {
        int channel;
        const char *expected;
    } cases[] = {{0, "Chan0Main"}, {2, "M2x"}, {5, "M2x"}, {1, ""}};
    for (const Case &c : cases) {
        // The buffer is left uninitialised, so the empty result for channel 1 also proves that the
        // function writes a terminator when it finds nothing.
        char out[64];
        nvc_ptz_channel_token(&dev, c.channel, out);
        EXPECT_STREQ(out, c.expected) << c.channel;
    }
    char out[64];
    nvc_ptz_profile_token(&dev, out);
    // The media2 token wins over the media token M1 when both are set; further down, with media2
    // empty, the same call gives M1.
    EXPECT_STREQ(out, "M2x");
    nvc_ptz_config_token(&dev, out);
    EXPECT_STREQ(out, "C1");
    // Read through media, the configuration is still named by its own token.
    profiles[1] = profile("M1", "", "C1", "N1");
    nvc_ptz_config_token(&dev, out);
    EXPECT_STREQ(out, "C1");
    nvc_ptz_profile_token(&dev, out);
    EXPECT_STREQ(out, "M1");
    // Home goes to the channel's own profile; a channel without one takes
    // the first PTZ profile.
    struct Home {
        // Unlike the channel lookup above, an unfilled channel 1 does not end in an empty token
        // here: it falls back to M1, as do the out-of-range channels 2 and -1.
        int channel;
        const char *expected;
    } homes[] = {{0, "Chan0Main"}, {1, "M1"}, {2, "M1"}, {-1, "M1"}};
    for (const Home &h : homes) {
        nvc_ptz_home_token(&dev, h.channel, out);
        EXPECT_STREQ(out, h.expected) << h.channel;
    }
    // Removes the last PTZ configuration, so that both lookups are left without a match.
    profiles[1] = profile("M1", "");
    nvc_ptz_profile_token(&dev, out);
    EXPECT_STREQ(out, ""); // first record's media token, empty here
    nvc_ptz_config_token(&dev, out);
    EXPECT_STREQ(out, ""); // no configuration at all
}

TEST(PtzDispatcher, CommandsBecomeRequests) {
    // One dispatcher command with its expected return value and the exact sequence of operations
    // it sends. An empty ops list means that nothing reaches the device, and a null check means
    // that the request contents are not examined.
    struct Case {
        const char *name;
        int cmd;
        uint8_t speed;
        uint8_t mode;
        int result;
        QStringList ops;
        std::function<void(Ptz &)> check;
    };
    auto bodyOf = [](Ptz &p, int i) { return elements(p.sim.requests()[i].toObject().value("body").toString()); };
    const std::vector<Case> cases = {
        {"up", 1, 50, 0, 0, {"ContinuousMove"}, [&](Ptz &p) {
             auto e = bodyOf(p, 0);
             // An assertion here leaves only this lambda, not the whole test, but that is enough
             // to keep the dereferences below from running on a null pointer.
             ASSERT_TRUE(find(e, "PanTilt"));
             // Speed is a percentage that becomes a velocity between 0 and 1: 50 / 100 = 0.5. Up
             // is positive y, with x sent as zero.
             EXPECT_EQ(find(e, "PanTilt")->attrs.value("y").toFloat(), 0.5f);
             EXPECT_EQ(find(e, "PanTilt")->attrs.value("x").toFloat(), 0.0f);
             EXPECT_EQ(find(e, "PanTilt")->attrs.value("space"), "http://www.onvif.org/ver10/tptz/PanTiltSpaces/VelocityGenericSpace");
             EXPECT_EQ(find(e, "ProfileToken")->text, "Profile_1");
             EXPECT_FALSE(find(e, "Zoom"));
         }},
        {"speed above 100 counts as 50", 22, 150, 0, 0, {"ContinuousMove"}, [&](Ptz &p) {
             // Speed 150 is out of range and is replaced by 50, not clamped to 100, hence 0.5 in
             // size; command 22 moves towards negative x.
             EXPECT_EQ(find(bodyOf(p, 0), "PanTilt")->attrs.value("x").toFloat(), -0.5f);
         }},
        {"speed 0 sends an empty velocity", 1, 0, 0, 0, {"ContinuousMove"}, [&](Ptz &p) {
             auto e = bodyOf(p, 0);
             // The Velocity element is still sent, but without children: an axis at zero is left
             // out and not sent as 0.
             EXPECT_TRUE(find(e, "Velocity"));
             EXPECT_FALSE(find(e, "PanTilt"));
             EXPECT_FALSE(find(e, "Zoom"));
         }},
        {"zoom in", 12, 20, 0, 0, {"ContinuousMove"}, [&](Ptz &p) {
             EXPECT_EQ(find(bodyOf(p, 0), "Zoom")->attrs.value("x").toFloat(), 0.2f);
         }},
        {"relative right", 4, 40, 1, 0, {"RelativeMove"}, [&](Ptz &p) {
             auto e = bodyOf(p, 0);
             // Mode 1 turns the same kind of command into a RelativeMove, with the speed scaled
             // into the distance: 40 gives 0.4. Zoom is expected even though only pan moves, and
             // no space is named.
             EXPECT_EQ(find(e, "PanTilt")->attrs.value("x").toFloat(), 0.4f);
             ASSERT_TRUE(find(e, "Zoom"));
             EXPECT_FALSE(find(e, "PanTilt")->attrs.contains("space"));
         }},
        {"no-op codes", 16, 50, 0, 0, {}, nullptr},
        {"no-op 23", 23, 50, 0, 0, {}, nullptr},
        {"unknown command", 33, 50, 0, -1, {}, nullptr},
        {"negative command", -1, 50, 0, -1, {}, nullptr},
        {"zoom nudge", 19, 50, 0, 0, {"ContinuousMove", "Stop"}, [&](Ptz &p) {
             // The nudge is a fixed small step: the speed of 50 given in the table does not show
             // up in it. The Stop that follows right away ends the movement, and it names both
             // axes.
             EXPECT_EQ(find(bodyOf(p, 0), "Zoom")->attrs.value("x").toFloat(), -0.01f);
             auto stop = bodyOf(p, 1);
             EXPECT_EQ(find(stop, "PanTilt")->text, "true");
             EXPECT_EQ(find(stop, "Zoom")->text, "true");
         }},
        {"stop", 18, 50, 0, 0, {"Stop"}, nullptr},
        // No speed asked: none sent, the camera takes its default one.
        {"go to preset", 10, 50, 0, 0, {"GetPresets", "GotoPreset"}, [&](Ptz &p) {
             auto e = bodyOf(p, 1);
             // The preset list is read first, so the GotoPreset is request 1, not 0.
             EXPECT_EQ(find(e, "PresetToken")->text, "2");
             EXPECT_FALSE(find(e, "Speed"));
         }},
        {"remove preset", 11, 50, 0, 0, {"GetPresets", "RemovePreset"}, nullptr},
        {"home", 20, 50, 0, 0, {"GotoHomePosition"}, [&](Ptz &p) {
             auto e = bodyOf(p, 0);
             EXPECT_EQ(find(e, "ProfileToken")->text, "Profile_1");
             EXPECT_FALSE(find(e, "Speed"));
         }},
        {"read presets", 24, 50, 0, 0, {"GetPresets"}, nullptr},
    };
    // A single opened device serves all the cases, so each one clears the recorded requests before
    // it runs.
    Ptz p;
    ASSERT_TRUE(p.open());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        p.sim.clear();
        nvc_ptz_cmd cmd{};
        cmd.enPtzCmd = c.cmd;
        cmd.speed = c.speed;
        cmd.mode = c.mode;
        // Token and name are filled in for every case, though only some commands read them. The
        // preset cases need token 2 to be found in the device's list.
        nvc_copy(cmd.token, "2");
        nvc_copy(cmd.name, "Gate");
        EXPECT_EQ(NVC_Control_PTZ_Operation(p.dev, &cmd), c.result);
        EXPECT_EQ(p.sim.ops(), c.ops);
        if (c.speed > 100) {
            // The replacement is visible to the caller as well: the dispatcher writes the
            // corrected speed back into the command it was given.
            EXPECT_EQ(cmd.speed, 50);
        }
        // The checks index into the recorded requests. They run only when the count is right, so a
        // case with a missing request fails on the ops comparison and not on an index out of
        // range.
        if (c.check && p.sim.requests().size() == c.ops.size())
            c.check(p);
    }
    expectValidBodies(p.sim);
}

TEST(PtzDispatcher, PresetsSetReadAndHomeWithoutDefaults) {
    Ptz p;
    QJsonArray many;
    // Row i has token i + 1 and name P(i + 1), so index 300 has token 301 and index 6 has name P7.
    // Row 5 has a null name.
    for (int i = 0; i < 350; ++i)
        many.append(QJsonArray{QString::number(i + 1), i == 5 ? QJsonValue() : QJsonValue(QString("P%1").arg(i + 1))});
    ASSERT_TRUE(p.open({{"presets", many}, {"ptz_default_speed", QJsonValue()}, {"max_presets", 64}}));

    auto list = std::make_unique<nvc_preset_list>();
    std::memset(list.get(), 0, sizeof *list);
    ASSERT_EQ(NVC_Get_PTZ_Presets_Operation(p.dev, list.get()), 0);
    // All 350 presets are returned although the node declares a maximum of 64, so that figure must
    // not be used to cut the list short.
    EXPECT_EQ(list->count, 350);
    EXPECT_STREQ(list->presets[300].token, "301");
    EXPECT_STREQ(list->presets[5].name, ""); // no name: left empty
    EXPECT_STREQ(list->presets[6].name, "P7");

    nvc_ptz_cmd set{};
    set.enPtzCmd = 9;
    nvc_copy(set.name, "New");
    ASSERT_EQ(NVC_Control_PTZ_Operation(p.dev, &set), 0);
    // The command went in without a token. The dispatcher stores the one assigned by the device in
    // the caller's struct, which is how the caller learns which preset was made.
    EXPECT_STREQ(set.token, "450");

    nvc_preset tokenOnly{};
    nvc_copy(tokenOnly.token, "7");
    p.sim.clear();
    ASSERT_EQ(NVC_Set_PTZ_Preset_Operation(p.dev, &tokenOnly), 0);
    auto e = elements(p.sim.requests()[0].toObject().value("body").toString());
    // An empty name is left out of the request and not sent as an empty element, while the token
    // that was given is passed on.
    EXPECT_FALSE(find(e, "PresetName"));
    EXPECT_EQ(find(e, "PresetToken")->text, "7");

    p.sim.clear();
    nvc_ptz_cmd home{};
    home.enPtzCmd = 20;
    ASSERT_EQ(NVC_Control_PTZ_Operation(p.dev, &home), 0);
    ASSERT_EQ(p.sim.ops(), QStringList{"GotoHomePosition"});
    e = elements(p.sim.requests()[0].toObject().value("body").toString());
    EXPECT_FALSE(find(e, "Speed"));

    nvc_ptz_node node{};
    ASSERT_EQ(NVC_Get_PTZ_Nodes(p.dev, &node), 0);
    EXPECT_EQ(node.max_presets, 64);

    // Values very close to zero count as no movement: 0.0005 drops PanTilt, while -0.002 is still
    // enough to send Zoom. The cut-off compares magnitudes and lies between the two.
    nvc_ptz_move m{0.0005f, 0, -0.002f, 0};
    p.sim.clear();
    ASSERT_EQ(NVC_ContinusMove_PTZ_Operation(p.dev, &m), 0);
    e = elements(p.sim.requests()[0].toObject().value("body").toString());
    EXPECT_FALSE(find(e, "PanTilt"));
    EXPECT_TRUE(find(e, "Zoom"));
    expectValidBodies(p.sim);
}

// A recorder with PTZ cameras on its first and third channels, read through
// media: node and configuration tokens differ, and the camera takes only a
// speed in the spaces its node lists. Home and go-to reach the channel's own
// camera; the configuration is read by its own token.
TEST(PtzDispatcher, HomeAndPresetsReachTheChannelsCamera) {
    Ptz p;
    ASSERT_TRUE(p.open({{"video_sources", 3},
                        {"profiles", QJsonArray{QJsonObject{{"token", "Profile_1"}, {"source", "VS1"}, {"ptz", "Node1"}},
                                                QJsonObject{{"token", "Profile_2"}, {"source", "VS2"}},
                                                QJsonObject{{"token", "Profile_3"}, {"source", "VS3"}, {"ptz", "Node3"}}}}}));
    // The middle profile has no PTZ, so the third channel is only the second PTZ profile. Counting
    // PTZ profiles instead of channels would pick the wrong camera for channel 2.
    struct Case {
        const char *name;
        int cmd;
        int channel;
        QStringList ops;
        const char *profile; // of the last request
    } cases[] = {
        {"home, third channel", 20, 2, {"GotoHomePosition"}, "Profile_3"},
        {"home, first channel", 20, 0, {"GotoHomePosition"}, "Profile_1"},
        {"go to preset, third channel", 10, 2, {"GetPresets", "GotoPreset"}, "Profile_3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        p.sim.clear();
        nvc_ptz_cmd cmd{};
        cmd.enPtzCmd = c.cmd;
        // Channels count from zero, so 2 is the third channel and has to lead to Profile_3.
        cmd.channel = c.channel;
        cmd.speed = 50;
        nvc_copy(cmd.token, "2");
        EXPECT_EQ(NVC_Control_PTZ_Operation(p.dev, &cmd), 0);
        EXPECT_EQ(p.sim.ops(), c.ops);
        // The last request is the one that moves the camera. For a preset call it follows
        // GetPresets, which is why the first one is not used here.
        const auto e = elements(p.sim.requests().last().toObject().value("body").toString());
        ASSERT_TRUE(find(e, "ProfileToken"));
        EXPECT_EQ(find(e, "ProfileToken")->text, c.profile);
    }

    nvc_ptz_config config{};
    p.sim.clear();
    ASSERT_EQ(NVC_Get_PTZConfiguration(p.dev, &config), 0);
    EXPECT_EQ(find(elements(p.sim.requests()[0].toObject().value("body").toString()), "PTZConfigurationToken")->text,
              "PTZC_Profile_1");
    EXPECT_EQ(config.pan_speed, 0.5f);
    EXPECT_EQ(config.zoom_speed, 1.0f);

    // A speed the caller gives goes in the generic speed spaces, which the
    // camera takes; each part only when given.
    struct Speed {
        // Pan and tilt share one element, so a pan of 0.5 with a tilt of 0 still sends PanTilt.
        // With both at zero it is left out, and Zoom likewise depends on its own value alone.
        float pan, tilt, zoom;
        bool pan_tilt, with_zoom;
    } speeds[] = {{0.5f, 0.25f, 1.0f, true, true}, {0.5f, 0, 0, true, false}, {0, 0, 0.3f, false, true}};
    for (const Speed &sp : speeds) {
        SCOPED_TRACE(testing::Message() << sp.pan << "," << sp.tilt << "," << sp.zoom);
        p.sim.clear();
        nvc_preset preset{};
        nvc_copy(preset.token, "2");
        preset.channel = 2;
        preset.pan_speed = sp.pan;
        preset.tilt_speed = sp.tilt;
        preset.zoom_speed = sp.zoom;
        EXPECT_EQ(NVC_Goto_PTZ_Preset_Operation(p.dev, &preset), 0);
        // Called directly, the operation sends GotoPreset as its first request; the GetPresets
        // seen above is added by the dispatcher.
        const auto e = elements(p.sim.requests()[0].toObject().value("body").toString());
        EXPECT_EQ(bool(find(e, "PanTilt")), sp.pan_tilt);
        EXPECT_EQ(bool(find(e, "Zoom")), sp.with_zoom);
        if (find(e, "PanTilt")) {
            EXPECT_EQ(find(e, "PanTilt")->attrs.value("space"),
                      "http://www.onvif.org/ver10/tptz/PanTiltSpaces/GenericSpeedSpace");
            EXPECT_EQ(find(e, "PanTilt")->attrs.value("x").toFloat(), sp.pan);
        }
        if (find(e, "Zoom")) {
            EXPECT_EQ(find(e, "Zoom")->attrs.value("space"),
                      "http://www.onvif.org/ver10/tptz/ZoomSpaces/ZoomGenericSpeedSpace");
        }
    }
    expectValidBodies(p.sim);
}

TEST(PtzDispatcher, RefusesWithoutProfiles) {
    OnvifSim sim;
    ASSERT_TRUE(sim.start());
    nvc_dev *dev = sim.open();
    ASSERT_NE(dev, nullptr);
    nvc_ptz_cmd cmd{};
    cmd.enPtzCmd = 1;
    // Command 1 succeeds on a device with profiles. Without one there is no token to address, and
    // the command is refused with -1, the same result as for a null device.
    EXPECT_EQ(NVC_Control_PTZ_Operation(dev, &cmd), -1);
    EXPECT_EQ(NVC_Control_PTZ_Operation(nullptr, &cmd), -1);
    nvc_dev_close(dev);
}

TEST(PtzSession, CallerCommandsMapOntoOperations) {
    YdOnvifInit();
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"video_sources", 2}, {"profiles", ptzProfiles()}}));
    Recorder rec;
    const onvif_connect_param cp = rec.param("127.0.0.1", sim.port());
    session_handle *h = YdOnvifConnectionStart(&cp);
    // Commands are sent only once the session has reported both statuses, 0 and then 101; before
    // that there may be no device to control.
    ASSERT_TRUE(rec.waitFor([&] { return rec.statuses.size() >= 2; }));
    ASSERT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));

    // Session command codes are a separate numbering from the dispatcher's: 12 zooms out here but
    // zooms in there. For movements, value 0 starts and 1 stops; for presets, value is the preset
    // number. Success is 1 here, whereas the dispatcher returns 0.
    struct Case {
        const char *name;
        int command;
        int value;
        int result;
        QStringList ops;
    } cases[] = {
        {"up starts", 1, 0, 1, {"ContinuousMove"}},
        {"up stops", 1, 1, 1, {"Stop"}},
        {"zoom out", 12, 0, 1, {"ContinuousMove"}},
        {"home", 100, 0, 1, {"GotoHomePosition"}},
        {"call preset", 93, 2, 1, {"GetPresets", "GotoPreset"}},
        {"clear preset", 92, 2, 1, {"GetPresets", "RemovePreset", "GetPresetTours"}}, // and leaves the tour
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.clear();
        onvif_ptz_param p{};
        p.value = c.value;
        p.speed = 50;
        EXPECT_EQ(YdOnvifPTZControl(&h, c.command, &p), c.result);
        QStringList ops; // the PTZ service's requests; keep-alive and events run beside them
        for (const auto &r : sim.requests())
            if (r.toObject().value("service").toString() == "ptz")
                ops << r.toObject().value("op").toString();
        EXPECT_EQ(ops, c.ops) << ops.join(",").toStdString();
    }
    // Focus near and far move the lens opposite ways, at the caller's speed.
    struct FocusCase {
        const char *name;
        int command;
        float speed;
    } focus[] = {{"focus near", 13, -0.5f}, {"focus far", 14, 0.5f}};
    for (const FocusCase &c : focus) {
        SCOPED_TRACE(c.name);
        sim.clear();
        onvif_ptz_param p{};
        p.speed = 50;
        EXPECT_EQ(YdOnvifPTZControl(&h, c.command, &p), 1);
        QStringList moves;
        for (const auto &r : sim.requests()) {
            const QJsonObject o = r.toObject();
            // Focus goes through the imaging service, so the filter needs the service as well as
            // the operation name.
            if (o.value("service").toString() != "imaging" || o.value("op").toString() != "Move")
                continue;
            const QRegularExpressionMatch m =
                QRegularExpression("Speed>([^<]*)</").match(o.value("body").toString());
            // The placeholder makes a Move without a speed show up in the failure message; as a
            // number it reads as 0, which matches neither expected speed.
            moves << (m.hasMatch() ? m.captured(1) : "<no speed>");
        }
        ASSERT_EQ(moves.size(), 1) << moves.join(",").toStdString();
        EXPECT_FLOAT_EQ(moves[0].toFloat(), c.speed);
    }

    onvif_ptz_param set{};
    nvc_copy(set.name, "Door");
    set.value = 12000; // no number given: the device picks one
    EXPECT_EQ(YdOnvifPTZControl(&h, 91, &set), 1);
    // The number chosen by the device comes back through the same value field that held 12000 on
    // the way in.
    EXPECT_GE(set.value, 100);
    // A missing parameter block or an empty session handle gives -1, which keeps wrong arguments
    // apart from the 0 of a command that failed on the device.
    EXPECT_EQ(YdOnvifPTZControl(&h, 1, nullptr), -1);
    session_handle *none = nullptr;
    EXPECT_EQ(YdOnvifPTZControl(&none, 1, &set), -1);
    YdOnvifConnectionStop(&h);
    YdOnvifRelease();
    expectValidBodies(sim);
}

namespace {

// Reads the spots of the first tour from the simulator's own state, so it shows what the device
// stored and not what the client believes. A marker is returned when there is no tour, which keeps
// that case apart from a tour with no spots, an empty list.
QStringList spotTokens(OnvifSim &sim) {
    QStringList out;
    const QJsonArray tours = sim.command("tours").value("tours").toArray();
    if (tours.isEmpty())
        return {"<no tour>"};
    for (const auto &s : tours[0].toObject().value("spots").toArray())
        out << s.toObject().value("token").toString();
    return out;
}

// Sends one tour command through the dispatcher and returns its result unchanged. An empty token
// leaves the choice of tour to the dispatcher.
int tourCmd(nvc_dev *dev, int code, const char *token, uint8_t mode = 0, int8_t stay = 0) {
    nvc_ptz_cmd c{};
    c.enPtzCmd = code;
    c.speed = 50;
    c.mode = mode;
    c.stay = stay;
    nvc_copy(c.token, token);
    nvc_copy(c.name, "Tour");
    return NVC_Control_PTZ_Operation(dev, &c);
}

} // namespace

TEST(PtzTours, AddingToAChannelWithoutTourCreatesOne) {
    Ptz p;
    // A lone array inside braces is wrapped in QJsonValue: clang++ takes
    // QJsonArray{QJsonArray{...}} for a copy of the inner array, g++ for a nesting.
    ASSERT_TRUE(p.open({{"presets", QJsonArray{QJsonValue(QJsonArray{"A", "a"})}}}));
    // A missing tour has its own result, -2, distinct from the -1 of a refused command. The tours
    // are read, and nothing is sent after that.
    EXPECT_EQ(tourCmd(p.dev, 25, ""), -2); // no tour to operate
    EXPECT_EQ(p.sim.ops(), QStringList{"GetPresetTours"});
    p.sim.clear();
    ASSERT_EQ(tourCmd(p.dev, 29, "A", 0, 5), 0);
    // The order matters: the tours are read and none is found, one is created, and the list is
    // read again to get the new tour. The presets are then fetched before the spots are written.
    EXPECT_EQ(p.sim.ops(), (QStringList{"GetPresetTours", "CreatePresetTour", "GetPresetTours", "GetPresets", "ModifyPresetTour"}));
    EXPECT_EQ(spotTokens(p.sim), QStringList{"A"});
    const QString body = p.sim.requests().last().toObject().value("body").toString();
    // Five seconds, in whichever lexical form of xsd:duration.
    EXPECT_TRUE(body.contains(QRegularExpression("StayTime>PT(0*H)?(0*M)?0*5S<"))) << body.toStdString();
    expectValidBodies(p.sim);
}

TEST(PtzTours, SpotsFollowThePresets) {
    Ptz p;
    // The tour has spots A, B and C, but only A exists as a preset, so B and C are stale from the
    // start.
    QJsonArray spots{QJsonObject{{"token", "A"}, {"stay", 5}}, QJsonObject{{"token", "B"}}, QJsonObject{{"token", "C"}}};
    ASSERT_TRUE(p.open({{"presets", QJsonArray{QJsonValue(QJsonArray{"A", "a"})}},
                        {"tours", QJsonArray{QJsonObject{{"token", "T1"}, {"name", "Main"}, {"spots", spots}}}}}));
    std::vector<nvc_preset_tour> tours;
    ASSERT_EQ(NVC_GetPresetTours(p.dev, &tours, 0), 0);
    ASSERT_EQ(tours.size(), 1u);
    EXPECT_EQ(tours[0].spots[0].stay, 5);
    EXPECT_EQ(tours[0].spots[0].pan_speed, 0.5f);

    ASSERT_EQ(tourCmd(p.dev, 29, "D"), 0);
    // Writing the tour drops the stale B and C. D is kept although it is not a preset yet, because
    // the spot being added is exempt from that check.
    EXPECT_EQ(spotTokens(p.sim), (QStringList{"A", "D"}));
    ASSERT_EQ(tourCmd(p.dev, 31, "A"), 0);
    EXPECT_EQ(spotTokens(p.sim), QStringList{}); // A removed, D names no preset

    p.sim.clear();
    // Mode selects the tour operation, and 2 gives Pause. With no token given, the existing tour
    // T1 is used.
    ASSERT_EQ(tourCmd(p.dev, 25, "", 2), 0);
    const QString body = p.sim.requests().last().toObject().value("body").toString();
    EXPECT_TRUE(body.contains("Operation>Pause<")) << body.toStdString();
    EXPECT_TRUE(body.contains("PresetTourToken>T1<"));
    ASSERT_EQ(tourCmd(p.dev, 28, ""), 0); // a tour exists: nothing created
    EXPECT_EQ(p.sim.ops().filter("CreatePresetTour").size(), 0);
    ASSERT_EQ(tourCmd(p.dev, 27, "T1"), 0);
    EXPECT_EQ(spotTokens(p.sim), QStringList{"<no tour>"});
    expectValidBodies(p.sim);
}

// On a recorder each channel's camera keeps its own tours: adding presets to
// the tour of one channel, and starting it, all name that channel's profile,
// and a second preset joins the tour made for the first.
TEST(PtzTours, EachChannelKeepsItsTourOnItsOwnProfile) {
    YdOnvifInit();
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"video_sources", 2},
                           {"profiles", ptzProfiles()},
                           {"presets", QJsonArray{}},
                           {"tours_per_profile", true}}));
    Recorder rec;
    const onvif_connect_param cp = rec.param("127.0.0.1", sim.port());
    session_handle *h = YdOnvifConnectionStart(&cp);
    ASSERT_TRUE(rec.waitFor([&] { return rec.statuses.size() >= 2; }));
    ASSERT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));

    // Channel 1 comes first on purpose of the check: if its commands fell back to the first PTZ
    // profile, the tour would turn up under Profile_1 and the count for Profile_2 would be 0.
    struct Case {
        int channel;
        const char *profile;
    } cases[] = {{1, "Profile_2"}, {0, "Profile_1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        // Two presets are stored for one channel. The first creates the tour and the second has to
        // join it, so one tour with two spots is expected.
        for (const char *name : {"Door", "Gate"}) {
            onvif_ptz_param set{};
            set.channel = c.channel;
            nvc_copy(set.name, name);
            set.value = 12000;
            EXPECT_EQ(YdOnvifPTZControl(&h, 91, &set), 1) << name;
        }
        QJsonArray mine;
        for (const auto &t : sim.command("tours").value("tours").toArray())
            if (t.toObject().value("profile").toString() == c.profile)
                mine << t;
        ASSERT_EQ(mine.size(), 1);
        EXPECT_EQ(mine[0].toObject().value("spots").toArray().size(), 2);

        sim.clear();
        onvif_ptz_param start{};
        start.channel = c.channel;
        // Command 51 with value 0 starts the tour.
        EXPECT_EQ(YdOnvifPTZControl(&h, 51, &start), 1);
        QStringList operated;
        for (const auto &r : sim.requests())
            if (r.toObject().value("op").toString() == "OperatePresetTour")
                operated << r.toObject().value("body").toString();
        ASSERT_EQ(operated.size(), 1);
        EXPECT_TRUE(operated[0].contains(QString("ProfileToken>%1<").arg(c.profile))) << operated[0].toStdString();
        EXPECT_TRUE(operated[0].contains(
            QString("PresetTourToken>%1<").arg(mine[0].toObject().value("token").toString())));
    }
    // One tour for each channel and no more, which also shows that the second channel did not
    // reuse or replace the first one's tour.
    EXPECT_EQ(sim.command("tours").value("tours").toArray().size(), 2);
    YdOnvifConnectionStop(&h);
    YdOnvifRelease();
    expectValidBodies(sim);
}

// Every PTZ, focus and tour request the caller's commands send, failed by the
// device: the command reports failure, and a preset that could not be stored
// is not added to the tour.
TEST(PtzSession, EveryCommandOnAFailingDeviceReportsFailure) {
    YdOnvifInit();
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"video_sources", 2}, {"profiles", ptzProfiles()},
                           {"tours", QJsonArray{QJsonObject{{"token", "T1"}, {"name", "Main"}}}}}));
    Recorder rec;
    const onvif_connect_param cp = rec.param("127.0.0.1", sim.port());
    session_handle *h = YdOnvifConnectionStart(&cp);
    ASSERT_TRUE(rec.waitFor([&] { return rec.statuses.size() >= 2; }));
    ASSERT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));
    // One command, the operation made to fail on the way, and the requests that must not be sent
    // afterwards. A command made of several steps appears once for each step that can fail;
    // storing a preset, for example, fails at SetPreset, GetPresetTours or ModifyPresetTour.
    struct Case {
        const char *name;
        int command;
        int value;
        QString failed_op;
        QStringList not_sent; // requests that must not follow the failure
    } cases[] = {
        {"move", 1, 0, "ContinuousMove", {}},
        {"stop", 1, 1, "Stop", {}},
        {"zoom", 12, 0, "ContinuousMove", {}},
        {"home refused", 100, 0, "GotoHomePosition", {}},
        {"call preset, list fails", 93, 2, "GetPresets", {"GotoPreset"}},
        {"call preset refused", 93, 2, "GotoPreset", {}},
        {"clear preset, list fails", 92, 2, "GetPresets", {"RemovePreset", "ModifyPresetTour"}},
        {"clear preset refused", 92, 2, "RemovePreset", {"ModifyPresetTour"}},
        {"store preset refused", 91, 5, "SetPreset", {"GetPresetTours", "ModifyPresetTour"}},
        {"store preset, tours unread", 91, 5, "GetPresetTours", {"ModifyPresetTour"}},
        {"store preset, tour unchanged", 91, 5, "ModifyPresetTour", {}},
        {"start tour, tours unread", 51, 0, "GetPresetTours", {"OperatePresetTour"}},
        {"start tour refused", 51, 0, "OperatePresetTour", {}},
        {"remove tour refused", 51, 7, "RemovePresetTour", {}},
        {"focus", 13, 0, "Move", {}},
        {"focus stop", 13, 1, "Stop", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Failures are keyed by operation name alone, so Stop serves both the PTZ stop and the
        // focus stop. The list holds several 500 answers, which leaves room for a repeated request
        // to fail too.
        sim.set({{"fail", QJsonObject{{c.failed_op, QJsonArray{500, 500, 500}}}}});
        sim.clear();
        onvif_ptz_param p{};
        p.value = c.value;
        p.speed = 50;
        nvc_copy(p.name, "Door");
        // The result is 0 even when an earlier step went through. With the tours unread, for
        // instance, SetPreset has already succeeded, yet the command as a whole counts as failed.
        EXPECT_EQ(YdOnvifPTZControl(&h, c.command, &p), 0);
        const QStringList ops = sim.ops();
        // Shows that the command got as far as the failing step; without this, a 0 returned for
        // some earlier reason would pass as well. Looking for the name alone tolerates unrelated
        // background requests.
        EXPECT_TRUE(ops.contains(c.failed_op)) << ops.join(",").toStdString();
        for (const QString &op : c.not_sent)
            EXPECT_FALSE(ops.contains(op)) << op.toStdString() << " in " << ops.join(",").toStdString();
    }
    // Takes the failures away before the session is stopped, so that closing down does not run
    // into them.
    sim.set({{"fail", QJsonObject{}}});
    YdOnvifConnectionStop(&h);
    YdOnvifRelease();
}
