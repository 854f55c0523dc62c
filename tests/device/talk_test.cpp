// Two-way talk through the facade: a tone from the (injected) microphone
// reaches the simulated device encoded, the device's tone comes back and is
// decoded to the (injected) speaker; talk states and levels reach the caller,
// and nothing does after the stop.

#include "device_fixture.h"

#include "audio_sink.h"
#include "tone_source.h"
#include "talk.h"
#include "wrapper_context.h"

#include <QJsonArray>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <thread>

using namespace devtest;
using yd::test::waitUntil;

namespace {

// Frequency of a tone from its zero crossings.
int pitchOf(const std::vector<int16_t> &s, int rate)
{
    if (s.size() < size_t(rate / 10))
        return 0;
    size_t crossings = 0;
    for (size_t i = 1; i < s.size(); ++i)
        crossings += (s[i - 1] < 0) != (s[i] < 0);
    return int(std::lround(double(crossings) * rate / (2.0 * double(s.size()))));
}

// What the talk player played.
struct Speaker {
    std::mutex mu;
    std::vector<int16_t> samples;
    int rate = 0;
};

class SpeakerSink : public ydplay::AudioSink {
public:
    explicit SpeakerSink(std::shared_ptr<Speaker> s) : m_s(std::move(s)) {}
    void play(const ydplay::PcmBlock &pcm, int) override
    {
        std::lock_guard<std::mutex> g(m_s->mu);
        m_s->rate = pcm.sample_rate;
        if (m_s->samples.size() < 80000)
            m_s->samples.insert(m_s->samples.end(), pcm.samples.begin(), pcm.samples.end());
    }

private:
    std::shared_ptr<Speaker> m_s;
};

// Counts what reaches the caller, and what reaches it too late.
struct TalkCaller : StatusCaller<TalkCaller> {
    size_t levelMessages()
    {
        std::lock_guard<std::mutex> g(rec.mu);
        size_t n = 0;
        for (const auto &s : rec.statuses) {
            const Json::Value v = parse(s);
            n += v.isMember("record db") && v.isMember("play db");
        }
        return n;
    }
};

class Talk : public SimDevice {
protected:
    void SetUp() override
    {
        speaker = std::make_shared<Speaker>();
        auto s = speaker;
        ydplay::setAudioSinkFactory([s] { return std::make_unique<SpeakerSink>(s); });
        ydplay::setAudioSourceFactory([this](int rate, ydplay::PcmHandler h) -> std::unique_ptr<ydplay::AudioSource> {
            return std::make_unique<yd::test::ToneSource>(rate, toneHz, std::move(h));
        });
    }
    void TearDown() override
    {
        SimDevice::TearDown();
        ydplay::setAudioSinkFactory({});
        ydplay::setAudioSourceFactory({});
    }
    QJsonObject talkStats() { return sim.command("sdk", "talk"); }

    std::shared_ptr<Speaker> speaker;
    double toneHz = 1000;
};

TEST_F(Talk, AudioRoundTripsThroughTheFacade)
{
    ASSERT_TRUE(startSim(QJsonObject{{"talk_tone", 440}}));
    ASSERT_TRUE(login());
    TalkCaller caller;
    void *talk = sdk_start_talk(0, context,
                                "{\"talk mode\": \"full duplex\", \"channel\": 1, \"sample rate\": 8000, "
                                "\"enable db\": true}",
                                &TalkCaller::onStatus, &caller);
    ASSERT_NE(talk, nullptr);

    // Microphone to device: A-law frames whose decoded pitch is the tone's.
    ASSERT_TRUE(waitUntil([&] { return talkStats().value("talk_frames").toInt() >= 30; }, 15000));
    ASSERT_TRUE(waitUntil([&] { return talkStats().value("talk_pitch").toInt() > 0; }, 15000));
    const QJsonObject st = talkStats();
    EXPECT_NEAR(st.value("talk_pitch").toInt(), 1000, 30);
    EXPECT_GT(st.value("talk_peak").toInt(), 8000);
    EXPECT_EQ(st.value("talk_codecs").toArray(), QJsonArray{1});
    const QJsonObject open = st.value("talk_requests").toArray().at(0).toObject();
    EXPECT_EQ(open.value("channel").toInt(), 1);
    EXPECT_TRUE(open.value("full duplex").toBool());

    // Device to speaker: the device's tone, decoded.
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> g(speaker->mu);
        return speaker->samples.size() >= 16000;
    }, 15000));
    {
        std::lock_guard<std::mutex> g(speaker->mu);
        EXPECT_EQ(speaker->rate, 8000);
        EXPECT_NEAR(pitchOf(speaker->samples, 8000), 440, 15);
    }
    ASSERT_TRUE(waitUntil([&] { return caller.levelMessages() > 0; }));

    EXPECT_EQ(sdk_stop_instance(0, talk), 0);
    caller.stopped = true;
    EXPECT_TRUE(waitUntil([&] { return talkStats().value("talks").toInt() == 0; }));
    EXPECT_EQ(caller.late.load(), 0);
}

TEST_F(Talk, CallersOwnAudioIsSentWithoutAMicrophone)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    toneHz = 300; // the microphone would play this; "disable record" keeps it off
    TalkCaller caller;
    void *talk = sdk_start_talk(0, context, "{\"disable record\": true, \"audio format\": \"g711a\"}",
                                &TalkCaller::onStatus, &caller);
    ASSERT_NE(talk, nullptr);
    ASSERT_TRUE(waitUntil([&] { return talkStats().value("talks").toInt() == 1; }));
    std::vector<int16_t> pcm(320);
    auto *session = static_cast<ydw::base_instance *>(talk);
    // The caller sends its blocks as it has them (40 ms each, here somewhat
    // faster); frames encoded before the talk link is open may be dropped,
    // which takes longer on a loaded machine, so it goes on until the device
    // has 40 of them or 10 s of audio were sent.
    int block = 0;
    for (; block < 250; ++block) {
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = int16_t(12000 * std::sin(2 * M_PI * 1000 * double(block * 320 + int(i)) / 8000));
        EXPECT_EQ(session->send_talk_data(pcm.data(), int64_t(pcm.size() * 2), 0), 0);
        if (block >= 49 && block % 10 == 9 && talkStats().value("talk_frames").toInt() >= 40)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(session->send_talk_data(nullptr, 10, 0), -1);
    ASSERT_TRUE(waitUntil([&] { return talkStats().value("talk_frames").toInt() >= 40; }));
    EXPECT_NEAR(talkStats().value("talk_pitch").toInt(), 1000, 30);
    EXPECT_EQ(sdk_stop_instance(0, talk), 0);
}

TEST_F(Talk, EveryAudioFormatReachesTheDeviceInItsCoding)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    // G.726 is an 8 kHz coding; AAC is tried at 16 kHz.
    const struct {
        const char *first;
        int second;
        int rate;
    } formats[] = {{"aac lc", 10, 16000}, {"g726 asf 40", 39, 8000}, {"g726 asf", 38, 8000}, {"g726 asf 24", 37, 0},
                   {"g726 asf 16", 36, 8000}};
    for (const auto &f : formats) {
        TalkCaller caller;
        const std::string json = std::string("{\"audio format\": \"") + f.first + "\", \"sample rate\": " +
                                 std::to_string(f.rate) + "}";
        void *talk = sdk_start_talk(0, context, json.c_str(), &TalkCaller::onStatus, &caller);
        ASSERT_NE(talk, nullptr) << f.first;
        EXPECT_TRUE(waitUntil([&] { return talkStats().value("talk_codecs").toArray().contains(f.second); }))
            << f.first;
        EXPECT_EQ(sdk_stop_instance(0, talk), 0);
    }
}

TEST_F(Talk, DeviceStatesReachTheCaller)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    TalkCaller caller;
    void *talk = sdk_start_talk(0, context, "{\"talk mode\": \"half duplex\"}", &TalkCaller::onStatus, &caller);
    ASSERT_NE(talk, nullptr);
    ASSERT_TRUE(waitUntil([&] { return talkStats().value("talks").toInt() == 1; }));
    // A text passes unchanged; code 351 is dropped; the device's end is "talk close".
    EXPECT_EQ(sim.command("sdk", "talk_text", {{"text", "{\"talk\": \"busy elsewhere\"}"}}).value("sent").toInt(), 1);
    EXPECT_EQ(sim.command("sdk", "talk_status", {{"code", 351}}).value("sent").toInt(), 1);
    sim.command("sdk", "talk_close");
    ASSERT_TRUE(waitUntil([&] { return caller.rec.sawStatus("talk close"); }));
    {
        std::lock_guard<std::mutex> g(caller.rec.mu);
        ASSERT_EQ(caller.rec.statuses.size(), 2u); // no level messages without "enable db"
        EXPECT_EQ(caller.rec.statuses[0], "{\"talk\": \"busy elsewhere\"}");
        EXPECT_EQ(parse(caller.rec.statuses[1]), parse("{\"status\": \"talk close\"}"));
    }
    EXPECT_EQ(sdk_stop_instance(0, talk), 0);
}

TEST_F(Talk, RefusedStarts)
{
    ASSERT_TRUE(startSim());
    TalkCaller caller;
    EXPECT_EQ(sdk_start_talk(0, nullptr, "{}", &TalkCaller::onStatus, &caller), nullptr);
    EXPECT_EQ(sdk_start_talk(4, nullptr, "{}", &TalkCaller::onStatus, &caller), nullptr);
    // Not logged in: the network talk is refused.
    void *idle = sdk_create_device_context(0);
    EXPECT_EQ(sdk_start_talk(0, idle, "{}", &TalkCaller::onStatus, &caller), nullptr);
    sdk_destroy_device_context(0, idle);
    ASSERT_TRUE(login());
    for (const char *bad : {"[1]", "not json", "{\"channel\": \"1\"}", "{\"talk mode\": 2}", "{\"enable db\": \"yes\"}",
                            "{\"sample rate\": 8000.5}", "{\"channel\": -1}"})
        EXPECT_EQ(sdk_start_talk(0, context, bad, &TalkCaller::onStatus, &caller), nullptr) << bad;
    EXPECT_EQ(talkStats().value("talk_opened").toInt(), 0);
}

TEST_F(Talk, NoCallbackAfterStop)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    for (int i = 0; i < 20; ++i) {
        TalkCaller caller;
        void *talk = sdk_start_talk(0, context, "{\"talk mode\": \"full duplex\", \"enable db\": true}",
                                    &TalkCaller::onStatus, &caller);
        ASSERT_NE(talk, nullptr);
        if (i % 2 == 0) {
            ASSERT_TRUE(waitUntil([&] { return caller.levelMessages() > 0; }));
        }
        if (i % 5 == 0)
            sim.command("sdk", "talk_close");
        EXPECT_EQ(sdk_stop_instance(0, talk), 0);
        caller.stopped = true;
        EXPECT_EQ(caller.late.load(), 0) << "cycle " << i;
    }
    // A logout takes a running talk with it.
    TalkCaller caller;
    ASSERT_NE(sdk_start_talk(0, context, "{\"enable db\": true}", &TalkCaller::onStatus, &caller), nullptr);
    ASSERT_TRUE(waitUntil([&] { return caller.levelMessages() > 0; }));
    EXPECT_EQ(sdk_stop_connection(0, context), 0);
    caller.stopped = true;
    EXPECT_EQ(caller.late.load(), 0);
}

// What the talk request turns into.
TEST(TalkSettings, Table)
{
    struct Case {
        const char *json;
        uint8_t a, b, c;
        int duplex, noEcho, echoKind, format, rate;
        bool levels;
    } cases[] = {
        {"{\"talk mode\": \"half duplex\", \"enable aec\": 1, \"channel\": 0, \"sample rate\": 8000}", 1, 0, 0, 2, 1, 0, 1, 8000, false},
        {"{\"talk mode\": \"full duplex\", \"enable aec\": true, \"enable yd aec\": true}", 1, 1, 0, 1, 0, 2, 1, 8000, false},
        {"{\"talk mode\": \"full duplex\", \"enable aec\": true}", 1, 1, 0, 1, 0, 1, 1, 8000, false},
        {"{\"talk mode\": \"old mode\"}", 0, 0, 0, 1, 1, 0, 1, 8000, false},
        {"{\"talk mode\": \"analogue audio\", \"enable yd aec\": true}", 0, 0, 1, 1, 0, 2, 1, 8000, false},
        {"{\"talk mode\": \"Full Duplex\", \"enable yd aec\": true}", 1, 0, 0, 2, 1, 0, 1, 8000, false},
        {"{\"sample rate\": 0, \"audio format\": \"g726 asf\"}", 1, 0, 0, 2, 1, 0, 38, 8000, false},
        {"{\"sample rate\": 16000, \"audio format\": \"g726 asf 32\", \"enable db\": true}", 1, 0, 0, 2, 1, 0, 38, 16000, true},
        {"{\"audio format\": \"aac lc\"}", 1, 0, 0, 2, 1, 0, 10, 8000, false},
        {"{\"audio format\": \"g726 asf 40\"}", 1, 0, 0, 2, 1, 0, 39, 8000, false},
        {"{\"audio format\": \"g726 asf 24\"}", 1, 0, 0, 2, 1, 0, 37, 8000, false},
        {"{\"audio format\": \"g726 asf 16\"}", 1, 0, 0, 2, 1, 0, 36, 8000, false},
        {"{\"audio format\": \"AAC LC\"}", 1, 0, 0, 2, 1, 0, 1, 8000, false},
    };
    for (const Case &c : cases) {
        ydw::talk_settings s;
        ASSERT_TRUE(ydw::read_talk_settings(parse(c.json), s)) << c.json;
        EXPECT_EQ(s.flag_a, c.a) << c.json;
        EXPECT_EQ(s.flag_b, c.b) << c.json;
        EXPECT_EQ(s.flag_c, c.c) << c.json;
        EXPECT_EQ(s.duplex, c.duplex) << c.json;
        EXPECT_EQ(s.no_echo_cancel, c.noEcho) << c.json;
        EXPECT_EQ(s.echo_cancel_kind, c.echoKind) << c.json;
        EXPECT_EQ(s.audio_format, c.format) << c.json;
        EXPECT_EQ(s.sample_rate, c.rate) << c.json;
        EXPECT_EQ(s.level_messages, c.levels) << c.json;
    }
    EXPECT_EQ(ydw::talk_level_message(-3, 71), "{\"record db\": -3, \"play db\": 71}");
}

} // namespace
