// The panel's own picture session: pictures of the player reach the view at
// most five a second, the held picture is repainted with a running clock,
// relayed devices get five minutes, and a logout closes the session.
#include "chanset_fixture.h"
#include "model_settings.h"

#include "language_text.h"
#include "previewpicstream.h"
#include "yd_clock.h"
#include "yddevparamwrap.h"
#include "yddevregistry.h"
#include "ydplay.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <vector>

using namespace chansettest;
using yd::test::waitUntil;

namespace {

// A flat I420 picture of one colour.
struct I420 {
    I420(int w, int h, uint8_t y, uint8_t u, uint8_t v)
        : Y(size_t(w * h), y), U(size_t((w / 2) * (h / 2)), u), V(size_t((w / 2) * (h / 2)), v)
    {
        pic.width = w;
        pic.height = h;
        pic.format = 0;
        pic.plane[0] = Y.data();
        pic.plane[1] = U.data();
        pic.plane[2] = V.data();
        pic.stride[0] = w;
        pic.stride[1] = pic.stride[2] = w / 2;
    }
    std::vector<uint8_t> Y, U, V;
    YdPlayPicture pic{};
};

TEST(PictureImage, ConvertsPlayerPicturesAndRefusesBadOnes)
{
    I420 grey(16, 8, 126, 128, 128);
    const QImage g = PreviewVideoSetting::pictureImage(grey.pic);
    ASSERT_EQ(g.size(), QSize(16, 8));
    EXPECT_EQ(qRed(g.pixel(3, 3)), 128);
    EXPECT_EQ(qGreen(g.pixel(3, 3)), 128);
    EXPECT_EQ(qBlue(g.pixel(3, 3)), 128);
    I420 red(16, 8, 81, 90, 240); // BT.601 red
    const QImage r = PreviewVideoSetting::pictureImage(red.pic);
    EXPECT_GT(qRed(r.pixel(0, 0)), 240);
    EXPECT_LT(qGreen(r.pixel(0, 0)), 16);

    std::vector<uint32_t> bgra(4 * 2, 0xff00ff00u);
    YdPlayPicture b{};
    b.width = 4;
    b.height = 2;
    b.format = 1;
    b.plane[0] = reinterpret_cast<const uint8_t *>(bgra.data());
    b.stride[0] = 16;
    EXPECT_EQ(QColor(PreviewVideoSetting::pictureImage(b).pixel(1, 1)), QColor(Qt::green));

    struct Bad {
        const char *why;
        void (*spoil)(YdPlayPicture &);
    };
    const Bad bad[] = {{"no width", [](YdPlayPicture &p) { p.width = 0; }},
                       {"short stride", [](YdPlayPicture &p) { p.stride[0] = 3; }},
                       {"no chroma plane", [](YdPlayPicture &p) { p.plane[2] = nullptr; }},
                       {"unknown format", [](YdPlayPicture &p) { p.format = 7; }},
                       {"huge", [](YdPlayPicture &p) { p.height = 100000; }}};
    for (const Bad &c : bad) {
        I420 pic(16, 8, 100, 128, 128);
        c.spoil(pic.pic);
        EXPECT_TRUE(PreviewVideoSetting::pictureImage(pic.pic).isNull()) << c.why;
    }
}

TEST(PictureFeed, PicturesEvery50MsReachTheViewEvery200Ms)
{
    yd::ManualClock clock;
    yd::ScopedClock scoped(clock);
    PreviewVideoSetting panel; // unbound: only its picture handling runs
    ydSessionContext session(&panel, &panel, nullptr, 1003, nullptr);
    const int before = panel.pictureView()->repaintRequests();
    I420 pic(32, 16, 120, 100, 140);
    for (int i = 0; i < 40; ++i) { // two seconds of pictures
        clock.advance(50);
        PreviewVideoSetting::pictureCallback(&pic.pic, &session);
    }
    QCoreApplication::sendPostedEvents(&panel);
    const int shown = panel.pictureView()->repaintRequests() - before;
    EXPECT_GE(shown, 7);
    EXPECT_LE(shown, 9);
    EXPECT_EQ(panel.lastPicture().size(), QSize(32, 16));
}

TEST(PictureFeed, HeldPictureIsRepaintedWithARunningClock)
{
    yd::ManualClock clock(QDateTime(QDate(2024, 5, 6), QTime(23, 59, 59)));
    yd::ScopedClock scoped(clock);
    PreviewVideoSetting panel;
    ydSessionContext session(&panel, &panel, nullptr, 1003, nullptr);
    I420 pic(32, 16, 120, 100, 140);
    clock.advance(1000);
    PreviewVideoSetting::pictureCallback(&pic.pic, &session);
    QCoreApplication::sendPostedEvents(&panel);
    const int after = panel.pictureView()->repaintRequests();
    clock.advance(300);
    panel.refreshPicture();
    EXPECT_EQ(panel.pictureView()->repaintRequests(), after) << "a recent picture needs no refresh";
    clock.advance(200); // past midnight: elapsed time, not time of day
    panel.refreshPicture();
    EXPECT_EQ(panel.pictureView()->repaintRequests(), after + 1);
    EXPECT_TRUE(panel.pictureView()->timeLabel()->text().startsWith("05-07-2024 00:00:00"));
    panel.refreshPicture();
    EXPECT_EQ(panel.pictureView()->repaintRequests(), after + 2) << "every tick while none arrive";
}

class Feed : public ChansetSim {};

TEST_F(Feed, RelayedDevicesGetFiveMinutes)
{
    ASSERT_TRUE(startDevice(2));
    struct Case {
        QString p2pId;
        int relay;
        bool limited;
    };
    const Case cases[] = {{"ydv" + QString(16, QLatin1Char('1')), 1, true},
                          {"YDV" + QString(17, QLatin1Char('1')), 1, false},
                          {"YDV123", 0, false},
                          {"ABC123", 1, false}};
    for (const Case &c : cases) {
        device->m_p2pId = c.p2pId;
        device->m_relayMode = c.relay;
        PreviewVideoSetting *p = openPanel(false);
        ASSERT_NE(p->pictureSession(), nullptr);
        EXPECT_EQ(p->relayLimitTimer()->isActive(), c.limited) << c.p2pId.toStdString();
        EXPECT_EQ(p->relayLimitTimer()->interval(), 300000);
        EXPECT_TRUE(p->refreshTimer()->isActive());
        if (c.limited) {
            p->onRelayLimitTimeout();
            EXPECT_EQ(p->pictureSession(), nullptr);
            EXPECT_TRUE(env.sawToast(languageText(907)));
            EXPECT_TRUE(p->refreshTimer()->isActive()) << "the clock keeps running";
            env.toasts.clear();
            p->onRelayLimitTimeout();
            EXPECT_TRUE(env.toasts.isEmpty()) << "once";
        }
        panel.reset();
    }
}

TEST_F(Feed, LogoutClosesTheSessionOfItsDeviceAndChannel)
{
    ASSERT_TRUE(startDevice(2));
    struct Case {
        quint64 devId;
        int chno;
        bool closed;
        bool forgetsDevice;
    };
    const Case cases[] = {{99, -1, false, false}, {7, 1, false, false}, {7, 0, true, false}, {7, -1, true, true}};
    for (const Case &c : cases) {
        PreviewVideoSetting *p = openPanel(false);
        ASSERT_NE(p->pictureSession(), nullptr);
        emit device->DevLogout(c.devId, c.chno);
        EXPECT_EQ(p->pictureSession() == nullptr, c.closed) << c.devId << "/" << c.chno;
        EXPECT_EQ(p->deviceObject() == nullptr, c.forgetsDevice);
        panel.reset();
    }
}

TEST_F(Feed, PanelWithoutDeviceIsDisabled)
{
    PreviewVideoSetting p;
    ydChannelData orphan;
    orphan.row.DeviceID = 55;
    p.setDevChannel(nullptr, &orphan);
    EXPECT_FALSE(p.isEnabled());
    EXPECT_TRUE(env.sawToast(languageText(163)));
    EXPECT_EQ(p.pictureSession(), nullptr);
}

} // namespace

namespace {

TEST_F(Feed, OneCustomerBuildOpensTheMainStreamForItsModels)
{
    ASSERT_TRUE(startDevice(2));
    device->paramWrap()->modelName = "MODEL-A";
    struct Case {
        bool mivra;
        QStringList models;
        int stream; // 0 main, 1 sub
    };
    const Case cases[] = {{false, {"MODEL-A"}, 1}, {true, {"MODEL-B", "MODEL-A"}, 0}, {true, {"MODEL-B"}, 1}};
    for (const Case &c : cases) {
        Model_Settings::instance()->customerProfileFlag[Model_Settings::kBrandProfileFlag] = c.mivra ? 1 : 0;
        setEnv.mainStreamModels = c.models;
        const int before = sim.command("sdk", "stats").value("streams_opened").toInt();
        openPanel(false);
        QJsonObject stats;
        ASSERT_TRUE(waitUntil([&] {
            stats = sim.command("sdk", "stats");
            // The panel's stream opened and the one of the panel before is gone.
            return stats.value("streams_opened").toInt() > before &&
                   stats.value("stream_requests").toArray().size() == 1;
        }, 10000));
        const QJsonObject last = stats.value("stream_requests").toArray().last().toObject();
        EXPECT_EQ(last.value("stream").toInt(), c.stream) << c.mivra << " " << c.models.join(',').toStdString();
        EXPECT_EQ(last.value("channel").toInt(), 0);
        panel.reset();
    }
    Model_Settings::instance()->customerProfileFlag[Model_Settings::kBrandProfileFlag] = 0;
}

TEST_F(Feed, DevicesOfOtherSdkFamiliesGetNoReadsAndNoPump)
{
    ASSERT_TRUE(startDevice(0));
    // The login's own queries are done before the panel opens: only the
    // panel's reads count.
    settleParams();
    {
        std::lock_guard<std::mutex> lock(ParamPages::mu);
        ParamPages::queries.clear();
    }
    device->m_loginType = 2; // the Dahua family
    PreviewVideoSetting *p = openPanel(false);
    EXPECT_EQ(p->road(), PreviewVideoSetting::Road::None);
    EXPECT_FALSE(p->sendTimer()->isActive());
    settleHttp();
    const QJsonArray requests = sim.command("http_api", "requests").value("requests").toArray();
    for (const QJsonValue &r : requests) {
        const QString path = r.toObject().value("path").toString();
        EXPECT_FALSE(path.contains("ChannelConfig") || path.contains("Floodlight")) << path.toStdString();
    }
    EXPECT_TRUE(ParamPages::queries.isEmpty());
}

} // namespace
