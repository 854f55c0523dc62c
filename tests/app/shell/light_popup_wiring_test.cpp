// The live view's light pop-ups as the program installs them: they read and
// write a channel's light durations on the device the pop-up is attached to,
// and a device that fails, answers in part or answers late changes nothing
// it should not.

#include "preview_fixture.h"
#include "program_preview.h"

#include "ydlightwidget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>

namespace {

using yd::test::waitUntil;

// The widgets' environment with its toasts recorded.
class ToastEnv : public WidgetsEnv {
public:
    QString text(int id) const override { return QStringLiteral("T%1").arg(id); }
    QString image(const QString &, const QString &) const override { return {}; }
    ThemeFlags theme() const override { return {}; }
    QString languageCode() const override { return QStringLiteral("ENU"); }
    QSettings *settings() const override { return nullptr; }
    void toast(const QString &text, bool success, int) const override { toasts.append({text, success}); }
    mutable QList<QPair<QString, bool>> toasts;
};

class LightPopupSim : public previewtest::LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        WidgetsEnv::install(&widgetsEnv);
        otherFaces = QJsonObject{{"http_api", QJsonObject()}};
        loginOverWebApi = true;
        ASSERT_TRUE(startDevice(2));
        // The program's live page hooks, then the test's own page environment back.
        yd::shell::installProgramPreview();
        YdPreviewEnv::install(&env);
        white.setLightType(0);
        red.setLightType(1);
        replies = std::make_unique<QSignalSpy>(device.get(), SIGNAL(SendHttpLightInfo(int,QJsonObject,int)));
    }
    void TearDown() override
    {
        YdLightWidget::setRequestPoster({});
        WidgetsEnv::install(nullptr);
        LiveSim::TearDown();
    }
    QJsonObject durations(const QString &channel)
    {
        return sim.command("http_api", "device").value("device").toObject().value("light_durations").toObject().value(channel).toObject();
    }
    void setMode(const QString &path, const QJsonObject &mode)
    {
        QJsonObject m = mode;
        m["path"] = path;
        sim.command("http_api", "mode", m);
    }
    // Waits for `n` more light replies of the device record.
    bool repliesArrive(int n)
    {
        const int want = replies->count() + n;
        return waitUntil([&] { return replies->count() >= want; }, 10000);
    }
    int failures() const
    {
        int n = 0;
        for (const auto &t : widgetsEnv.toasts)
            n += t.first == QLatin1String("T3448") && !t.second;
        return n;
    }
    // The duration written: the slider rests and the pop-up sends at once.
    static void moveTo(YdLightWidget &w, int seconds)
    {
        w.slider()->setValue(seconds);
        w.onTimeout();
    }

    ToastEnv widgetsEnv;
    YdLightWidget white;
    YdLightWidget red;
    std::unique_ptr<QSignalSpy> replies;
};

const char kGet[] = "/API/AlarmConfig/Deterrence/Get";
const char kSet[] = "/API/AlarmConfig/Deterrence/Set";

TEST_F(LightPopupSim, TheProgramsPopupsReadAndWriteTheChannelsDurations)
{
    white.attachChannel(device.get(), 1);
    red.attachChannel(device.get(), 1);
    ASSERT_TRUE(waitUntil([&] { return white.slider()->isEnabled() && red.slider()->isEnabled(); }, 10000))
        << "each pop-up reads the durations of its attached channel";
    EXPECT_EQ(white.slider()->value(), 45);
    EXPECT_EQ(red.slider()->value(), 90);
    EXPECT_EQ(white.secondsLabel()->text(), QStringLiteral("45s"));

    moveTo(white, 120);
    ASSERT_TRUE(waitUntil([&] { return durations("CH2").value("bright_time").toInt() == 120; }, 10000));
    EXPECT_EQ(durations("CH2").value("velmor_bright_time").toInt(), 90) << "the other light keeps its duration";
    EXPECT_EQ(durations("CH1").value("bright_time").toInt(), 30) << "and the other channel its";
    ASSERT_TRUE(waitUntil([&] { return replies->count() >= 3; }, 10000)) << "the write is answered";
    EXPECT_EQ(white.slider()->value(), 120);
    EXPECT_EQ(failures(), 0);
}

// A device that refuses, answers in part or does not answer a pop-up's
// request: the operator is told, the slider keeps what the device last
// reported and the device keeps its durations.
TEST_F(LightPopupSim, AFailedOrPartialAnswerIsToldAndChangesNothing)
{
    struct Case {
        const char *name;
        const char *path;
        QJsonObject mode;
    };
    const Case cases[] = {
        {"read refused", kGet, {{"mode", "error"}, {"status", 500}}},
        {"read without the channels", kGet, {{"mode", "reply"}, {"body", QJsonObject{{"result", "success"}, {"data", QJsonObject()}}}}},
        {"read not JSON", kGet, {{"mode", "nonjson"}}},
        {"write refused", kSet, {{"mode", "error"}, {"status", 500}}},
        {"write answered with an error", kSet, {{"mode", "reply"}, {"body", QJsonObject{{"result", "error"}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setMode(kGet, {{"mode", "auto"}});
        setMode(kSet, {{"mode", "auto"}});
        sim.command("http_api", "device",
                    QJsonObject{{"set", QJsonObject{{"light_durations",
                                                     QJsonObject{{"CH1", QJsonObject{{"bright_time", 30}, {"velmor_bright_time", 60}}}}}}}});
        YdLightWidget w;
        w.setLightType(0);
        const bool readFails = QLatin1String(c.path) == QLatin1String(kGet);
        if (readFails)
            setMode(c.path, c.mode);
        const int before = failures();
        w.attachChannel(device.get(), 0);
        ASSERT_TRUE(repliesArrive(1));
        if (readFails) {
            EXPECT_FALSE(w.slider()->isEnabled()) << "no duration was reported";
            EXPECT_EQ(w.secondsLabel()->text(), QStringLiteral("5 s"));
            EXPECT_EQ(failures(), before + 1);
            moveTo(w, 100);
            EXPECT_EQ(failures(), before + 1) << "nothing to write without a reply";
            continue;
        }
        ASSERT_EQ(w.slider()->value(), 30);
        setMode(c.path, c.mode);
        moveTo(w, 100);
        ASSERT_TRUE(repliesArrive(1));
        EXPECT_EQ(failures(), before + 1);
        EXPECT_EQ(w.slider()->value(), 30) << "the slider is put back to the device's duration";
        EXPECT_EQ(w.secondsLabel()->text(), QStringLiteral("30s"));
        EXPECT_EQ(durations("CH1").value("bright_time").toInt(), 30);
        // A later write starts from what the device holds, not the refused one.
        setMode(c.path, {{"mode", "auto"}});
        moveTo(w, 40);
        ASSERT_TRUE(repliesArrive(1));
        EXPECT_EQ(durations("CH1").value("bright_time").toInt(), 40);
        EXPECT_EQ(w.slider()->value(), 40);
        EXPECT_EQ(failures(), before + 1) << "an accepted write is no failure";
    }
}

// Answers that come after the operator left the channel land nowhere.
TEST_F(LightPopupSim, LateAnswersOfAChannelLeftBehindLandNowhere)
{
    // The read of a pop-up closed before the device answered.
    setMode(kGet, {{"mode", "auto"}, {"delay", 0.5}});
    white.show();
    white.attachChannel(device.get(), 0);
    white.close();
    ASSERT_TRUE(repliesArrive(1));
    EXPECT_FALSE(white.slider()->isEnabled());
    EXPECT_EQ(failures(), 0);

    // A refused write that comes back after the pop-up moved to another channel.
    setMode(kGet, {{"mode", "auto"}});
    white.attachChannel(device.get(), 0);
    ASSERT_TRUE(waitUntil([&] { return white.slider()->value() == 30; }, 10000));
    setMode(kSet, {{"mode", "error"}, {"status", 500}, {"delay", 0.5}});
    moveTo(white, 100);
    white.attachChannel(device.get(), 1);
    ASSERT_TRUE(waitUntil([&] { return white.slider()->value() == 45; }, 10000));
    ASSERT_TRUE(waitUntil([&] {
        for (const QVariantList &r : *replies)
            if (r.at(0).toInt() == 247)
                return true;
        return false;
    }, 10000));
    EXPECT_EQ(white.slider()->value(), 45) << "the other channel's slider is not put back";
    EXPECT_EQ(white.secondsLabel()->text(), QStringLiteral("45s"));
    EXPECT_EQ(failures(), 0);
}

} // namespace
