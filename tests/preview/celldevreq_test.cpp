// A live cell's display modes and its own requests to the device, against a
// simulated recorder: the overlay pictures and which alarm kinds light them,
// the display proportion around digital zoom, the zero channel's picture on
// the web API and the SDK roads, the record tag, the colour values, the lens
// and auto-focus messages, the player reset asked from the render thread
// and the cell menu's light-and-colour entry.
#include "preview_fixture.h"

#include "cparambase.h"
#include "devevents.h"
#include "dialog_base.h"
#include "language_text.h"
#include "parampageregistry.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "sdk_facade.h"
#include "wrapper_context.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "yddevregistry_p.h"
#include "ydtagwidget.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenlayout.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

using namespace previewtest;
using yd::test::waitUntil;

namespace {

class CellRequests : public LiveSim {
protected:
    // The web API face answers requests of this path in the given mode.
    void setPathMode(const QString &path, const QJsonObject &mode)
    {
        QJsonObject m = mode;
        m["path"] = path;
        sim.command("http_api", "mode", m);
    }
    // Toasts of success, of the device record and of the cell.
    int successToasts() const
    {
        int n = 0;
        for (const auto &t : recEnv.toasts)
            n += t.second;
        for (const auto &t : env.toasts)
            n += t.success;
        return n;
    }
    void TearDown() override
    {
        wall.reset();
        PreviewVideo::setStandardPictureSet({});
        LiveSim::TearDown();
    }
    void openCell(int channelNo = 0, bool async = true)
    {
        wall.reset();
        wall = std::make_unique<YdVideoScreen>();
        wall->resize(640, 480);
        wall->setScreenLayout(YdVideoScreenLayoutManager::instance()->layoutAt(1));
        wall->show();
        frame = wall->cells().at(0);
        frame->setChannel(channel(channelNo), true, async);
        ASSERT_TRUE(waitUntil([&] { return video()->session() != nullptr; }, 20000));
        wall->setSelectedVideo(frame);
    }
    PreviewVideo *video() const { return frame->video(); }
    QJsonObject sdkStats() { return sim.command("sdk", "stats"); }
    QJsonObject deviceState() { return sim.command("http_api", "device").value("device").toObject(); }
    void setDeviceState(const QJsonObject &set) { sim.command("http_api", "device", QJsonObject{{"set", set}}); }
    int httpCount(const QString &path)
    {
        int n = 0;
        for (const QJsonValue &r : sim.command("http_api", "requests").value("requests").toArray())
            n += r.toObject().value("path").toString() == path;
        return n;
    }
    // A press on the cell's picture at a fraction of its size, then the
    // operator's double click that maximises or restores the cell.
    void doubleClickAt(double fx, double fy)
    {
        VideoScreen *s = video()->surface();
        const QPoint p(int(fx * s->width()), int(fy * s->height()));
        QTest::mousePress(s, Qt::LeftButton, {}, p);
        QTest::mouseRelease(s, Qt::LeftButton, {}, p);
        QTest::mouseDClick(frame, Qt::LeftButton, {}, QPoint(5, 5));
    }
    // Sets the wall to show the cell alone or in its layout.
    void setMaximised(bool on)
    {
        if (wall->isMaximised() != on)
            wall->maxmizeOrRestoreVideo(true);
        ASSERT_EQ(wall->isMaximised(), on);
    }
    std::unique_ptr<YdVideoScreen> wall;
    PreviewVideoFrame *frame = nullptr;
};

QList<QImage> pictures(int n)
{
    QImage pic(16, 16, QImage::Format_ARGB32);
    pic.fill(Qt::red);
    return QList<QImage>() << QVector<QImage>(n, pic).toList();
}

TEST_F(CellRequests, AnAlarmKindLightsItsIconOnlyWhenItsPictureWasUploaded)
{
    ASSERT_TRUE(startDevice(1));
    struct Kind {
        int kind;
        quint32 bit;
        int needs; // uploaded pictures the icon needs
    } kinds[] = {{9, 1, 1},  {5, 2, 2},  {21, 2, 2}, {44, 2, 2}, {0, 4, 3},  {8, 8, 4},
                 {1, 32, 6}, {2, 0, 99}, {3, 0, 99}, {4, 0, 99}, {13, 0, 99}, {40, 0, 99}};
    for (int uploaded : {2, 3, 8}) {
        PreviewVideo::setStandardPictureSet(pictures(uploaded));
        ASSERT_NO_FATAL_FAILURE(openCell());
        ASSERT_EQ(video()->pictureIds().size(), uploaded);
        for (const Kind &k : kinds) {
            video()->setOverlayEnabled(k.kind, true);
            EXPECT_EQ(video()->overlayFlags(), uploaded >= k.needs ? k.bit : 0u)
                << "kind " << k.kind << " with " << uploaded << " pictures";
            video()->setOverlayEnabled(k.kind, false);
            EXPECT_EQ(video()->overlayFlags(), 0u);
        }
    }
    // The customer icon set follows rules of its own.
    env.settings["build/customerIconSet"] = true;
    video()->setOverlayEnabled(0, true);
    EXPECT_EQ(video()->overlayFlags(), 0u);
    // Without a session nothing changes.
    env.settings["build/customerIconSet"] = false;
    frame->stopPreview(false);
    video()->setOverlayEnabled(0, true);
    EXPECT_EQ(video()->overlayFlags(), 0u);
}

TEST_F(CellRequests, BothOpenRoadsUploadThePicturesAndTheWallCanDeleteThem)
{
    ASSERT_TRUE(startDevice(2));
    PreviewVideo::setStandardPictureSet(pictures(8));
    channel(0)->setAlarmKind(0, true);
    channel(0)->setAlarmKind(9, true);
    ASSERT_NO_FATAL_FAILURE(openCell(0, true));
    EXPECT_EQ(video()->pictureIds().size(), 8);
    EXPECT_EQ(video()->overlayFlags(), 4u | 1u) << "the channel's alarms show from the start";
    // The synchronous road uploads before it returns.
    PreviewVideoFrame *second = wall->cells().at(1);
    second->setChannel(channel(1), true, false);
    ASSERT_NE(second->video()->session(), nullptr);
    EXPECT_EQ(second->video()->pictureIds().size(), 8);

    wall->setAlarmPicturesOff(true);
    for (PreviewVideoFrame *c : {frame, second}) {
        EXPECT_TRUE(c->video()->pictureIds().isEmpty());
        EXPECT_EQ(c->video()->overlayFlags(), 0u);
        EXPECT_TRUE(c->video()->alarmImagesHidden());
    }
    // Picture ids belong to their session: a reopen uploads anew.
    video()->pauseStream(false);
    EXPECT_TRUE(video()->pictureIds().isEmpty());
    video()->open(true);
    ASSERT_TRUE(waitUntil([&] { return video()->session() != nullptr; }));
    EXPECT_EQ(video()->pictureIds().size(), 8);
}

TEST_F(CellRequests, DigitalZoomUsesTheWholeWindowAndGivesTheProportionBack)
{
    ASSERT_TRUE(startDevice(1));
    ASSERT_NO_FATAL_FAILURE(openCell());
    video()->setDisplayScale(2);
    EXPECT_EQ(video()->displayScale(), 2);
    video()->OpenOrCloseZoom();
    EXPECT_TRUE(video()->zoomOn());
    EXPECT_EQ(video()->displayScale(), 0) << "zooming works on the full window";
    video()->OpenOrCloseZoom();
    EXPECT_FALSE(video()->zoomOn());
    EXPECT_EQ(video()->displayScale(), 2);
    // Until the next open the cell keeps the picture's own proportion.
    EXPECT_TRUE(video()->portraitAdapted());
    video()->setDisplayScale(3);
    EXPECT_EQ(video()->displayScale(), 1);
    video()->pauseStream(false);
    video()->open(true);
    ASSERT_TRUE(waitUntil([&] { return video()->session() != nullptr; }));
    video()->setDisplayScale(3);
    EXPECT_EQ(video()->displayScale(), 3);
    // Without a session nothing is asked or stored.
    frame->stopPreview(false);
    video()->setDisplayScale(2);
    EXPECT_EQ(video()->displayScale(), 3);
}

TEST_F(CellRequests, TheDrawCallbackRunsOnlyWhileSomethingIsDrawnOverThePicture)
{
    ASSERT_TRUE(startDevice(1));
    ASSERT_NO_FATAL_FAILURE(openCell());
    ASSERT_TRUE(waitUntil([&] { return video()->drawnFrames() > 2; }, 20000));
    // Nothing to draw: the picture moves on without the callback.
    wall->setAlarmPicturesOff(true);
    auto framesGoOnWithout = [&] {
        const long drawn = video()->drawnFrames();
        QImage last = frame->grab().toImage();
        int changes = 0;
        const bool moved = waitUntil([&] {
            const QImage now = frame->grab().toImage();
            changes += now != last;
            last = now;
            return changes >= 3;
        });
        // A frame drawn while the callback was being removed may still count.
        return moved && video()->drawnFrames() <= drawn + 1;
    };
    EXPECT_TRUE(framesGoOnWithout());
    struct Mode {
        const char *name;
        std::function<void(bool)> set;
    } modes[] = {
        {"zoom", [&](bool) { video()->OpenOrCloseZoom(); }},
        {"3D", [&](bool on) { video()->set3DPositionMode(on); }},
    };
    for (const Mode &m : modes) {
        m.set(true);
        const long drawn = video()->drawnFrames();
        EXPECT_TRUE(waitUntil([&] { return video()->drawnFrames() > drawn + 2; })) << m.name;
        m.set(false);
        EXPECT_TRUE(framesGoOnWithout()) << m.name;
    }
    // Alarm pictures on again: the icons are drawn.
    wall->setAlarmPicturesOff(false);
    const long drawn = video()->drawnFrames();
    EXPECT_TRUE(waitUntil([&] { return video()->drawnFrames() > drawn + 2; }));
}

TEST(ZeroChannelWindow, ThePressPicksTheWindowOfTheSplitPicture)
{
    struct Case {
        int split, x, y, window;
    } cases[] = {
        {4, 10, 10, 0},   {4, 390, 10, 1},  {4, 10, 290, 2},  {4, 399, 299, 3},
        {9, 399, 299, 8}, {9, 150, 120, 4}, {16, 399, 0, 3},  {16, 250, 160, 10},
        {6, 10, 10, 0},   {6, 260, 190, 0}, {6, 399, 10, 1},  {6, 399, 150, 2},
        {6, 10, 299, 3},  {6, 399, 299, 5}, {8, 290, 10, 0},  {8, 399, 160, 3},
        {8, 399, 299, 7}, {8, 0, 299, 4},   {2, 10, 10, -1},  {13, 10, 10, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PreviewVideo::zeroChannelWindow(c.split, c.x, c.y, 400, 300), c.window)
            << "split " << c.split << " at " << c.x << "," << c.y;
    EXPECT_EQ(PreviewVideo::zeroChannelWindow(4, 0, 0, 0, 300), -1) << "no size, no window";
    EXPECT_EQ(PreviewVideo::zeroChannelWindow(16, 2, 2, 3, 3), 0) << "a tiny cell has one window";
}

class ZeroChannel : public CellRequests {
protected:
    // A recorder of four channels whose last one is its zero channel,
    // playing in the first cell of a four-cell wall.
    void startZero(bool httpApi, const QJsonObject &sdkExtra = {})
    {
        if (httpApi) {
            otherFaces["http_api"] = QJsonObject();
            loginOverWebApi = true;
        }
        ASSERT_TRUE(startDevice(4, sdkExtra));
        device->paramWrap()->hasZeroChannel = true;
        ASSERT_TRUE(device->paramWrap()->isZeroChannel(3));
        ASSERT_NO_FATAL_FAILURE(openCell(3));
    }
    // The operator moves on while the recorder's answer is held: the wall
    // takes another layout, or the cell plays two other channels in turn.
    void moveOn(bool switchLayout, YdVideoScreenLayout *other)
    {
        if (switchLayout) {
            wall->setScreenLayout(other);
            return;
        }
        for (int n : {0, 3}) {
            frame->setChannel(channel(n), true, true);
            ASSERT_TRUE(waitUntil([&] { return video()->session() != nullptr && video()->channel() == channel(n); },
                                  20000));
        }
    }
};

TEST_F(ZeroChannel, ADoubleClickAsksTheRecorderWhichPictureToShow)
{
    ASSERT_NO_FATAL_FAILURE(startZero(true));
    ASSERT_EQ(device->m_portType == 2, false);
    const QJsonArray six{10, 11, 12, 13, 14, 15};
    QJsonArray sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen << 100 + i;
    struct Case {
        int split, preview;
        QJsonArray list;
        bool maximisedBefore;
        double fx, fy;
        int encode; // -1: nothing is sent
        int mode;
        bool maximisedAfter;
        const char *why;
    } cases[] = {
        {6, 0, six, false, 0.97, 0.97, 15, 1, false, "the bottom-right window shows full size"},
        {6, 0, six, false, 0.1, 0.1, 10, 1, false, "the big window"},
        {8, 0, QJsonArray{20, 21, 22, 23, 24, 25, 26, 27}, false, 0.9, 0.4, 22, 1, false, "down the right"},
        {9, 0, QJsonArray{1, 2, 3}, false, 0.95, 0.95, -1, 0, false, "a window past the list: nothing"},
        {9, 0, QJsonArray{1, 2, 3}, true, 0.95, 0.95, -1, 0, true, "nor is a maximised cell restored"},
        {16, 0, sixteen, true, 0.6, 0.3, 106, 1, false, "a maximised cell is restored after the choice"},
        {4, 1, QJsonArray{}, false, 0.5, 0.5, -1, 0, true, "one channel shown: the wall maximises"},
        {4, 1, QJsonArray{}, true, 0.5, 0.5, 200, 0, false, "back to the split picture, and restored"},
        {1, 1, QJsonArray{}, false, 0.5, 0.5, -1, 0, true, "a single picture maximises"},
        {1, 0, QJsonArray{}, false, 0.5, 0.5, -1, 0, false, "nothing to do"},
    };
    int sets = 0;
    for (const Case &c : cases) {
        setDeviceState({{"zero_chn", QJsonObject{{"split_mode", c.split}, {"preview_mode", c.preview},
                                                 {"chn_list", c.list}}}});
        ASSERT_NO_FATAL_FAILURE(setMaximised(c.maximisedBefore)) << c.why;
        const int asked = httpCount("/API/PreviewChannel/ZeroChnState/Get");
        doubleClickAt(c.fx, c.fy);
        ASSERT_TRUE(waitUntil([&] {
            return httpCount("/API/PreviewChannel/ZeroChnState/Get") == asked + 1 &&
                   !device->httpClient()->hasPendingRequest(218);
        })) << c.why;
        if (c.encode >= 0) {
            ++sets;
            ASSERT_TRUE(waitUntil([&] { return deviceState().value("zero_chn_sets").toArray().size() == sets; }))
                << c.why;
            EXPECT_EQ(deviceState().value("zero_chn_sets").toArray().last().toObject(),
                      (QJsonObject{{"encode_ch", c.encode}, {"preview_mode", c.mode}}))
                << c.why;
        }
        EXPECT_EQ(wall->isMaximised(), c.maximisedAfter) << c.why;
    }
    // Every set is in the device's list: the cases without one sent none.
    ASSERT_TRUE(waitUntil([&] { return httpCount("/API/PreviewChannel/ZeroChnState/Set") == sets; }));
    // A cell of another channel maximises as usual and asks nothing.
    const int asked = httpCount("/API/PreviewChannel/ZeroChnState/Get");
    setMaximised(false);
    wall->cells().at(1)->setChannel(channel(0), true, true);
    wall->setSelectedVideo(wall->cells().at(1));
    wall->maxmizeOrRestoreVideo(false);
    EXPECT_TRUE(wall->isMaximised());
    EXPECT_EQ(httpCount("/API/PreviewChannel/ZeroChnState/Get"), asked);
}

// The web API's answer reaches every cell of the recorder: a second cell
// showing the same zero channel did not ask and must neither send its own
// choice nor toggle the wall a second time.
TEST_F(ZeroChannel, OnlyTheCellThatAskedActsOnTheRecordersAnswer)
{
    ASSERT_NO_FATAL_FAILURE(startZero(true));
    // A channel shows in one cell of a wall: the second cell is on a second wall.
    YdVideoScreen second;
    second.resize(640, 480);
    second.setScreenLayout(YdVideoScreenLayoutManager::instance()->layoutAt(1));
    second.show();
    PreviewVideoFrame *other = second.cells().at(0);
    other->setChannel(channel(3), true, true);
    ASSERT_TRUE(waitUntil([&] { return other->video()->session() != nullptr; }, 20000));
    second.setSelectedVideo(other);
    ASSERT_FALSE(second.isMaximised());
    struct Case {
        int preview;
        int sets;
        bool maximisedAfter;
        const char *why;
    } cases[] = {
        {0, 1, false, "one choice for the bottom-right window"},
        {1, 0, true, "one channel shown: maximised once, not toggled back"},
    };
    int sets = deviceState().value("zero_chn_sets").toArray().size();
    for (const Case &c : cases) {
        setDeviceState({{"zero_chn", QJsonObject{{"split_mode", 6},
                                                 {"preview_mode", c.preview},
                                                 {"chn_list", QJsonArray{10, 11, 12, 13, 14, 15}}}}});
        ASSERT_NO_FATAL_FAILURE(setMaximised(false)) << c.why;
        const int asked = httpCount("/API/PreviewChannel/ZeroChnState/Get");
        doubleClickAt(0.97, 0.97);
        ASSERT_TRUE(waitUntil([&] {
            return httpCount("/API/PreviewChannel/ZeroChnState/Get") == asked + 1 &&
                   !device->httpClient()->hasPendingRequest(218) && !device->httpClient()->hasPendingRequest(219);
        })) << c.why;
        sets += c.sets;
        EXPECT_EQ(deviceState().value("zero_chn_sets").toArray().size(), sets) << c.why;
        EXPECT_EQ(wall->isMaximised(), c.maximisedAfter) << c.why;
        EXPECT_FALSE(second.isMaximised()) << c.why;
    }
}

// The recorder fails the state read, or answers it after the operator put
// another channel into the cell (and the zero channel back): the operator
// is told of a failure, no choice is sent and the wall stays as it was; a
// late answer does nothing at all.
TEST_F(ZeroChannel, AFailedOrLateStateReadSendsNoChoiceAndMovesNothing)
{
    ASSERT_NO_FATAL_FAILURE(startZero(true));
    const QString getPath = "/API/PreviewChannel/ZeroChnState/Get";
    // A state that would send a choice and one that would maximise.
    const QJsonObject choosing{{"split_mode", 6}, {"preview_mode", 0}, {"chn_list", QJsonArray{10, 11, 12, 13, 14, 15}}};
    const QJsonObject single{{"split_mode", 1}, {"preview_mode", 1}, {"chn_list", QJsonArray{}}};
    const auto setMode = [&](const QJsonObject &mode) {
        QJsonObject m = mode;
        m["path"] = getPath;
        sim.command("http_api", "mode", m);
    };
    struct Case {
        QJsonObject mode;
        QJsonObject state;
        const char *why;
    } cases[] = {
        {{{"mode", "error"}, {"status", 500}}, choosing, "the read fails"},
        {{{"mode", "reply"}, {"body", QJsonObject{{"result", "error"}}}}, single, "the read is refused"},
        {{{"mode", "nonjson"}}, choosing, "the answer is no JSON"},
    };
    for (const Case &c : cases) {
        setDeviceState({{"zero_chn", c.state}});
        setMode(c.mode);
        ASSERT_NO_FATAL_FAILURE(setMaximised(false)) << c.why;
        env.toasts.clear();
        const int asked = httpCount(getPath);
        doubleClickAt(0.97, 0.97);
        ASSERT_TRUE(waitUntil([&] {
            return httpCount(getPath) == asked + 1 && !device->httpClient()->hasPendingRequest(218);
        })) << c.why;
        ASSERT_TRUE(waitUntil([&] { return env.sawToast(languageText(1397)); })) << c.why;
        EXPECT_EQ(env.toasts.size(), 1) << c.why;
        EXPECT_FALSE(env.toasts.first().success) << c.why;
        EXPECT_EQ(httpCount("/API/PreviewChannel/ZeroChnState/Set"), 0) << c.why;
        EXPECT_FALSE(wall->isMaximised()) << c.why;
    }

    // The answer comes once the cell showed channel 1 and then the zero
    // channel again, or once the operator switched the wall's layout: the
    // double click it answers was for another picture.
    YdVideoScreenLayout *four = wall->chosenLayout();
    YdVideoScreenLayout *other = YdVideoScreenLayoutManager::instance()->layoutAt(2);
    ASSERT_NE(other, four);
    for (bool switchLayout : {false, true}) {
        for (const QJsonObject &state : {choosing, single}) {
            SCOPED_TRACE(switchLayout ? "layout switched" : "channel changed");
            wall->setScreenLayout(four);
            setDeviceState({{"zero_chn", state}});
            setMode({{"mode", "auto"}, {"gate", "zero"}});
            ASSERT_NO_FATAL_FAILURE(setMaximised(false));
            env.toasts.clear();
            doubleClickAt(0.97, 0.97);
            ASSERT_TRUE(waitUntil([&] { return device->httpClient()->hasPendingRequest(218); }));
            ASSERT_NO_FATAL_FAILURE(moveOn(switchLayout, other));
            wall->setSelectedVideo(frame);
            sim.command("http_api", "open_gate", QJsonObject{{"gate", "zero"}});
            ASSERT_TRUE(waitUntil([&] { return !device->httpClient()->hasPendingRequest(218); }));
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(httpCount("/API/PreviewChannel/ZeroChnState/Set"), 0);
            EXPECT_FALSE(wall->isMaximised()) << "the late answer moved the wall";
            EXPECT_EQ(wall->chosenLayout(), switchLayout ? other : four);
            EXPECT_TRUE(env.toasts.isEmpty());
        }
    }
}

// The recorder fails or refuses the choice the cell sent, or answers it
// after the operator moved on to another channel or layout: a failure is
// told once and moves nothing further; the recorder's taking it shows no
// message (its picture says so); a late answer does nothing at all.
TEST_F(ZeroChannel, AFailedRefusedOrLateChoiceIsToldOnceOrLandsNowhere)
{
    ASSERT_NO_FATAL_FAILURE(startZero(true));
    const QString setPath = "/API/PreviewChannel/ZeroChnState/Set";
    const QJsonObject choosing{{"split_mode", 6}, {"preview_mode", 0}, {"chn_list", QJsonArray{10, 11, 12, 13, 14, 15}}};
    const auto setMode = [&](const QJsonObject &mode) {
        QJsonObject m = mode;
        m["path"] = setPath;
        sim.command("http_api", "mode", m);
    };
    const auto settled = [&] {
        return !device->httpClient()->hasPendingRequest(218) && !device->httpClient()->hasPendingRequest(219);
    };
    struct Case {
        QJsonObject mode;
        bool told;
        const char *why;
    } cases[] = {
        {{{"mode", "auto"}}, false, "the recorder takes the choice"},
        {{{"mode", "error"}, {"status", 500}}, true, "the choice fails"},
        {{{"mode", "reply"}, {"body", QJsonObject{{"result", "error"}}}}, true, "the choice is refused"},
        {{{"mode", "nonjson"}}, true, "the answer is no JSON"},
    };
    for (const Case &c : cases) {
        setDeviceState({{"zero_chn", choosing}});
        setMode(c.mode);
        ASSERT_NO_FATAL_FAILURE(setMaximised(false)) << c.why;
        env.toasts.clear();
        const int sets = httpCount(setPath);
        doubleClickAt(0.97, 0.97);
        ASSERT_TRUE(waitUntil([&] { return httpCount(setPath) == sets + 1 && settled(); })) << c.why;
        if (c.told) {
            ASSERT_TRUE(waitUntil([&] { return env.sawToast(languageText(3448)); })) << c.why;
            EXPECT_FALSE(env.toasts.first().success) << c.why;
        }
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(env.toasts.size(), c.told ? 1 : 0) << c.why;
        EXPECT_FALSE(wall->isMaximised()) << c.why;
    }

    // The failure comes once the cell showed channel 1 and then the zero
    // channel again, or once the operator switched the wall's layout.
    YdVideoScreenLayout *four = wall->chosenLayout();
    YdVideoScreenLayout *other = YdVideoScreenLayoutManager::instance()->layoutAt(2);
    ASSERT_NE(other, four);
    for (bool switchLayout : {false, true}) {
        SCOPED_TRACE(switchLayout ? "layout switched" : "channel changed");
        wall->setScreenLayout(four);
        setDeviceState({{"zero_chn", choosing}});
        setMode({{"mode", "error"}, {"status", 500}, {"gate", "zeroset"}});
        ASSERT_NO_FATAL_FAILURE(setMaximised(false));
        env.toasts.clear();
        doubleClickAt(0.97, 0.97);
        ASSERT_TRUE(waitUntil([&] { return device->httpClient()->hasPendingRequest(219); }));
        ASSERT_NO_FATAL_FAILURE(moveOn(switchLayout, other));
        wall->setSelectedVideo(frame);
        sim.command("http_api", "open_gate", QJsonObject{{"gate", "zeroset"}});
        ASSERT_TRUE(waitUntil(settled));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(env.toasts.isEmpty()) << "the late answer was told";
        EXPECT_EQ(wall->chosenLayout(), switchLayout ? other : four);
    }
}

// The recorder never answers the state read or the choice: once the
// request's time is up the operator is told, nothing moves, and the next
// double click works as usual.
TEST_F(ZeroChannel, ARecorderThatNeverAnswersIsToldAndTheCellStaysUsable)
{
    ASSERT_NO_FATAL_FAILURE(startZero(true));
    ShortHttpTimeout shortTimeout(1000);
    const QString getPath = "/API/PreviewChannel/ZeroChnState/Get", setPath = "/API/PreviewChannel/ZeroChnState/Set";
    const QJsonObject choosing{{"split_mode", 6}, {"preview_mode", 0}, {"chn_list", QJsonArray{10, 11, 12, 13, 14, 15}}};
    const auto settled = [&] {
        return !device->httpClient()->hasPendingRequest(218) && !device->httpClient()->hasPendingRequest(219);
    };
    struct Case {
        QString silentPath;
        int toast;
        int sets; // choices the recorder receives
        const char *why;
    } cases[] = {
        {getPath, 1397, 0, "the state read is never answered"},
        {setPath, 3448, 1, "the choice is never answered"},
    };
    int gate = 0;
    for (const Case &c : cases) {
        setDeviceState({{"zero_chn", choosing}});
        // A gate nobody opens: the request waits until the simulator stops.
        setPathMode(c.silentPath, {{"mode", "auto"}, {"gate", QString("never%1").arg(++gate)}});
        ASSERT_NO_FATAL_FAILURE(setMaximised(false)) << c.why;
        env.toasts.clear();
        recEnv.toasts.clear();
        const int asked = httpCount(getPath), sets = httpCount(setPath);
        doubleClickAt(0.97, 0.97);
        ASSERT_TRUE(waitUntil([&] { return httpCount(getPath) == asked + 1; })) << c.why;
        ASSERT_TRUE(waitUntil([&] { return env.sawToast(languageText(c.toast)); })) << c.why;
        ASSERT_TRUE(waitUntil(settled)) << c.why;
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(env.toasts.size(), 1) << c.why;
        EXPECT_FALSE(env.toasts.first().success) << c.why;
        EXPECT_TRUE(recEnv.toasts.isEmpty()) << c.why;
        EXPECT_EQ(httpCount(setPath), sets + c.sets) << c.why;
        EXPECT_FALSE(wall->isMaximised()) << c.why;

        // The recorder answers again: the next double click sends its choice.
        setPathMode(c.silentPath, {{"mode", "auto"}});
        env.toasts.clear();
        const int choices = deviceState().value("zero_chn_sets").toArray().size();
        doubleClickAt(0.1, 0.1);
        ASSERT_TRUE(waitUntil([&] {
            return deviceState().value("zero_chn_sets").toArray().size() == choices + 1 && settled();
        })) << c.why;
        EXPECT_EQ(deviceState().value("zero_chn_sets").toArray().last().toObject(),
                  (QJsonObject{{"encode_ch", 10}, {"preview_mode", 1}}))
            << c.why;
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(env.toasts.isEmpty()) << c.why;
    }
}

TEST_F(ZeroChannel, TheSdkRoadCarriesTheSameChoiceAsABinaryRecord)
{
    ASSERT_NO_FATAL_FAILURE(startZero(false));
    ASSERT_EQ(device->m_portType, 2);
    struct Case {
        int split, preview;
        QJsonArray list;
        bool maximisedBefore;
        double fx, fy;
        int encode; // -1: nothing is sent
        int mode;
    } cases[] = {
        {6, 0, QJsonArray{0, 1, 2, 3, 4, 32}, false, 0.97, 0.97, -1, 0}, // an empty window
        {6, 0, QJsonArray{0, 1, 2, 3, 4, 5}, false, 0.97, 0.97, 5, 1},
        // The record holds 32 windows; those the recorder gives no channel
        // are zero-filled, and a channel shows in one window only: a 0 that
        // repeats an earlier window's is no choice.
        {9, 0, QJsonArray{7}, false, 0.97, 0.97, -1, 0},
        {4, 0, QJsonArray{3, 0, 0, 0}, false, 0.97, 0.97, -1, 0},
        {4, 0, QJsonArray{3, 0, 1, 2}, false, 0.9, 0.3, 0, 1}, // channel 0 in one window
        {4, 1, QJsonArray{}, true, 0.5, 0.5, 200, 0},
    };
    QJsonArray expected;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.split) + " " + QJsonDocument(c.list).toJson(QJsonDocument::Compact).toStdString());
        sim.command("sdk", "set",
                    QJsonObject{{"config", QJsonObject{{"zero_channel", QJsonObject{{"split_mode", c.split},
                                                                                    {"preview_mode", c.preview},
                                                                                    {"chn_list", c.list}}}}}});
        ASSERT_NO_FATAL_FAILURE(setMaximised(c.maximisedBefore));
        const int asked = sdkStats().value("zero_channel_queries").toArray().size();
        doubleClickAt(c.fx, c.fy);
        ASSERT_TRUE(waitUntil([&] { return sdkStats().value("zero_channel_queries").toArray().size() == asked + 1; }));
        if (c.encode >= 0) {
            expected << QJsonObject{{"encode_ch", c.encode}, {"preview_mode", c.mode}};
            // The choices arrive in order: a case that sent nothing shows
            // as a gap the next set would have filled.
            ASSERT_TRUE(waitUntil([&] { return sdkStats().value("zero_channel_sets").toArray().size() == expected.size(); }));
            EXPECT_EQ(sdkStats().value("zero_channel_sets").toArray(), expected);
        } else {
            // The answer is handled before the next press: it would take
            // that press's window.
            EXPECT_FALSE(waitUntil([&] { return sdkStats().value("zero_channel_sets").toArray().size() > expected.size(); }, 500))
                << "nothing is sent";
        }
    }
    EXPECT_TRUE(sdkStats().value("zero_channel_refused").toArray().isEmpty());
}

// The SDK answers late, after the operator put another channel of the
// recorder into the cell that asked: the answer no longer concerns it.
TEST_F(ZeroChannel, ALateSdkAnswerToACellNowShowingAnotherChannelDoesNothing)
{
    ASSERT_NO_FATAL_FAILURE(startZero(false));
    // A first ask whose answer sends nothing (an empty window), so that the
    // cell holds its request.
    sim.command("sdk", "set",
                QJsonObject{{"config", QJsonObject{{"zero_channel", QJsonObject{{"split_mode", 4},
                                                                                {"preview_mode", 0},
                                                                                {"chn_list", QJsonArray{32, 32, 32, 32}}}}}}});
    ASSERT_NO_FATAL_FAILURE(setMaximised(false));
    doubleClickAt(0.1, 0.1);
    ASSERT_TRUE(waitUntil([&] { return sdkStats().value("zero_channel_queries").toArray().size() == 1; }));
    PreviewVideoFrame *zeroCell = frame;
    zeroCell->setChannel(channel(0), true, true);
    ASSERT_TRUE(waitUntil([&] { return zeroCell->video()->session() != nullptr && zeroCell->video()->channel() == channel(0); }, 20000));
    wall->setSelectedVideo(zeroCell);
    ASSERT_NO_FATAL_FAILURE(setMaximised(false));
    const auto answer = [&](const QJsonObject &reply) {
        const QByteArray text = QJsonDocument(reply).toJson(QJsonDocument::Compact);
        QDevDataEvent e(DevEventType::RemoteTest, 336, 0, text.constData(), nullptr, text.size());
        QCoreApplication::sendEvent(zeroCell->video(), &e);
    };
    answer({{"SplitMode", 1}, {"PreviewMode", 1}, {"ChnList", QJsonArray{}}});
    EXPECT_FALSE(wall->isMaximised()) << "a stray answer does not maximise the cell";
    answer({{"SplitMode", 4}, {"PreviewMode", 0}, {"ChnList", QJsonArray{0, 1, 2, 3}}});
    // The zero channel asked from another cell: its choice is the only one
    // the recorder receives (the worker sends in order).
    sim.command("sdk", "set",
                QJsonObject{{"config", QJsonObject{{"zero_channel", QJsonObject{{"split_mode", 4},
                                                                                {"preview_mode", 0},
                                                                                {"chn_list", QJsonArray{5, 6, 7, 8}}}}}}});
    frame = wall->cells().at(1);
    frame->setChannel(channel(3), true, true);
    ASSERT_TRUE(waitUntil([&] { return video()->session() != nullptr; }, 20000));
    wall->setSelectedVideo(frame);
    doubleClickAt(0.9, 0.9);
    ASSERT_TRUE(waitUntil([&] { return !sdkStats().value("zero_channel_sets").toArray().isEmpty(); }));
    EXPECT_EQ(sdkStats().value("zero_channel_sets").toArray(),
              (QJsonArray{QJsonObject{{"encode_ch", 8}, {"preview_mode", 1}}}));
}

// The operator puts another device's channel into the cell that asked the
// recorder, and the recorder's answer comes afterwards: the request went
// with the recorder, so the answer reaches no cell (a deleted one included).
TEST_F(ZeroChannel, ALateSdkAnswerReachesNoCellOnceItsCellLeftTheRecorder)
{
    ASSERT_NO_FATAL_FAILURE(startZero(false));
    // The recorder keeps its answer for now.
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"remote_test_silent", true}}}});
    ASSERT_NO_FATAL_FAILURE(setMaximised(false));
    doubleClickAt(0.1, 0.1);
    const auto asked = [&] {
        for (const QJsonValue &t : sdkStats().value("remote_tests").toArray())
            if (t.toObject().value("type").toInt() == 336)
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(asked));
    auto *recorder = static_cast<ydw::wrapper_device_context *>(device->connection()->context());
    // The answer as the network SDK hands it over: the 40-byte record.
    const auto answerLate = [&] {
        unsigned char record[40] = {};
        record[4] = 4;
        for (int i = 0; i < 4; ++i)
            record[8 + i] = uchar(i);
        recorder->remote_test->onTestReply(336, reinterpret_cast<const char *>(record), int(sizeof record));
        QCoreApplication::processEvents();
    };

    // A second record of the simulated device, with a channel of its own.
    auto other = std::make_unique<DeviceIteminfo>(true);
    other->m_id = 8;
    other->m_groupId = 80;
    other->m_address = "127.0.0.1";
    other->m_loginType = 0;
    other->m_loginPortType = 2;
    other->m_mediaPort = other->m_port = sim.port("sdk");
    other->m_user = other->m_password = "admin";
    other->m_name = "other";
    other->m_channelNum = 1;
    auto *otherChannel = new ydChannelData;
    otherChannel->row.ID = 2000;
    otherChannel->row.DeviceID = 8;
    otherChannel->row.GroupID = 80;
    otherChannel->row.NO = 0;
    otherChannel->row.Name = "CH1";
    otherChannel->online = true;
    env.addDevice(other.get());
    env.addChannel(otherChannel);
    other->login(true, true, QString());
    ASSERT_TRUE(waitUntil([&] { return other->m_connStatus == 1 && other->connection(); }, 20000));

    struct Watch : QObject {
        int answers = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            answers += int(e->type()) == DevEventType::RemoteTest;
            return false;
        }
    } watch;
    video()->installEventFilter(&watch);
    frame->setChannel(otherChannel, true, true);
    ASSERT_TRUE(waitUntil([&] { return video()->session() != nullptr && video()->device() == other.get(); }, 20000));
    answerLate();
    EXPECT_EQ(watch.answers, 0) << "the recorder's answer reached the cell that left it";
    video()->removeEventFilter(&watch);

    wall.reset();
    other->logout(false, false, true, true);
    env.removeChannel(otherChannel);
    env.removeDevice(other.get());
    delete otherChannel;
}

// The recorder logs out while its answer is outstanding, then the wall goes:
// the cell's request goes with it, so no late answer finds a receiver that
// no longer exists.
TEST_F(ZeroChannel, ACellThatDiesAfterItsRecorderLoggedOutLeavesNoRequestBehind)
{
    ASSERT_NO_FATAL_FAILURE(startZero(false));
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"remote_test_silent", true}}}});
    ASSERT_NO_FATAL_FAILURE(setMaximised(false));
    const auto registered = [] {
        std::lock_guard<std::mutex> g(yddev::registries().deviceLock);
        return yddev::registries().tests.size();
    };
    const size_t before = registered();
    doubleClickAt(0.1, 0.1);
    ASSERT_TRUE(waitUntil([&] { return registered() == before + 1; }));
    device->logout(false, false, true, true);
    ASSERT_TRUE(waitUntil([&] { return device->connection() == nullptr; }, 20000));
    EXPECT_EQ(registered(), before + 1) << "the cell still holds its request";
    wall.reset();
    EXPECT_EQ(registered(), before) << "the request outlived its cell";
}

// Runs `act` on the tag dialog once it is up (it runs modally).
class TagDialogWatch {
public:
    explicit TagDialogWatch(std::function<void(Dialog_Base *, YdTagWidget *)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *f = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            auto *tag = f ? qobject_cast<YdTagWidget *>(f->content()) : nullptr;
            if (!tag)
                return;
            m_timer.stop();
            ++ran;
            m_act(f, tag);
        });
        m_timer.start();
    }
    int ran = 0;

private:
    std::function<void(Dialog_Base *, YdTagWidget *)> m_act;
    QTimer m_timer;
};

TEST_F(CellRequests, ARecordTagIsSetAtTheDevicesTimeUnderTheEnteredName)
{
    otherFaces["http_api"] = QJsonObject();
    loginOverWebApi = true;
    ASSERT_TRUE(startDevice(1));
    // The tag names the channel as the device does, once it said how (its
    // first camera is a wireless one).
    ASSERT_TRUE(waitUntil([&] { return device->channelName(0) == "WIFI_CH1"; }));
    ASSERT_NO_FATAL_FAILURE(openCell());
    // A channel that is not recording gets no tag.
    channel(0)->recordingState = 0;
    frame->addRecordTag();
    EXPECT_TRUE(env.sawToast(languageText(2241)));
    channel(0)->recordingState = 1;

    struct Case {
        const char *format, *date;
        const char *shown;  // the time the dialog shows
        const char *tagDate;
        const char *name;
    } cases[] = {
        {"DD/MM/YYYY", "05/03/2026", "2026/03/05 09:26:53", "03/05/2026", "door"},
        {"MM/DD/YYYY", "05/03/2026", "2026/05/03 09:26:53", "05/03/2026", " "},
        {"YYYY-MM-DD", "2026-03-05", "2026/03/05 09:26:53", "03/05/2026", "gate"},
        {"unknown", "05/03/2026", "2026/05/03 09:26:53", "05/03/2026", "yard"},
    };
    int tags = 0;
    for (const Case &c : cases) {
        setDeviceState({{"date_format", c.format}, {"date", c.date}, {"time", "09:26:53"}});
        TagDialogWatch watch([&](Dialog_Base *f, YdTagWidget *tag) {
            EXPECT_EQ(f->titleBar()->titleLabel()->text(), languageText(1679));
            // The device's own name of the channel (a wireless camera here).
            EXPECT_EQ(tag->channelLabel()->text(), device->channelName(0));
            EXPECT_EQ(tag->timeLabel()->text(), c.shown) << c.format;
            EXPECT_EQ(tag->tagName(), "Tag");
            tag->nameEdit()->clear();
            QTest::keyClicks(tag->nameEdit(), c.name);
            QTest::mouseClick(tag->saveButton(), Qt::LeftButton);
        });
        frame->addRecordTag();
        ASSERT_TRUE(waitUntil([&] { return watch.ran == 1 && deviceState().value("tags").toArray().size() == tags + 1; }))
            << c.format;
        ++tags;
        const QJsonObject want{{"channel", QJsonArray{device->channelName(0)}}, {"Tag_name", c.name},
                               {"Tag_date", c.tagDate}, {"Tag_time", "09:26:53"}, {"operate", 0}};
        EXPECT_EQ(QJsonDocument(deviceState().value("tags").toArray().last().toObject()).toJson().toStdString(),
                  QJsonDocument(want).toJson().toStdString())
            << c.format;
    }
    EXPECT_EQ(httpCount("/API/SystemConfig/DateTime/Get"), 4) << "the refused tag asked nothing";

    // An empty name is refused in the dialog; a cancelled dialog sets nothing.
    bool stayedOpen = false;
    TagDialogWatch cancel([&](Dialog_Base *f, YdTagWidget *tag) {
        tag->nameEdit()->clear();
        QTest::mouseClick(tag->saveButton(), Qt::LeftButton);
        stayedOpen = f->isVisible() && env.sawToast(languageText(1683));
        QTest::mouseClick(tag->cancelButton(), Qt::LeftButton);
    });
    frame->addRecordTag();
    ASSERT_TRUE(waitUntil([&] { return cancel.ran == 1 && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(stayedOpen);
    // The next tag is the only new one.
    setDeviceState({{"date_format", "YYYY-MM-DD"}, {"date", "2026-03-05"}});
    TagDialogWatch save([&](Dialog_Base *, YdTagWidget *tag) { QTest::mouseClick(tag->saveButton(), Qt::LeftButton); });
    frame->addRecordTag();
    ASSERT_TRUE(waitUntil([&] { return deviceState().value("tags").toArray().size() == tags + 1; }));
    EXPECT_EQ(deviceState().value("tags").toArray().last().toObject().value("Tag_name").toString(), "Tag");
}

// The device fails one of the tag's two requests, or answers the time after
// the operator put another channel into the cell: the operator is told of a
// failure, no success shows, and nothing is tagged that the operator did
// not confirm for the channel shown.
TEST_F(CellRequests, ARecordTagTheDeviceFailsOrAnswersLateSaysSoAndTagsNothingElse)
{
    otherFaces["http_api"] = QJsonObject();
    loginOverWebApi = true;
    ASSERT_TRUE(startDevice(2));
    ASSERT_NO_FATAL_FAILURE(openCell());
    channel(0)->recordingState = 1;
    channel(1)->recordingState = 1;
    setDeviceState({{"date_format", "YYYY-MM-DD"}, {"date", "2026-03-05"}, {"time", "09:26:53"}});
    const QString timePath = "/API/SystemConfig/DateTime/Get", tagPath = "/API/Playback/Tag/Set";
    const QJsonObject answers{{"mode", "auto"}};
    struct Case {
        QJsonObject timeMode, tagMode;
        bool dialog;         // the tag dialog comes up (and is confirmed)
        const char *toast;   // the failure text shown
        const char *why;
    } cases[] = {
        {{{"mode", "error"}, {"status", 500}}, answers, false, "1397", "the time read fails"},
        {{{"mode", "reply"}, {"body", QJsonObject{{"result", "error"}}}}, answers, false, "1397",
         "the time read is refused"},
        {{{"mode", "nonjson"}}, answers, false, "1397", "the time answer is no JSON"},
        {{{"mode", "reply"}, {"body", QJsonObject{{"result", "success"}, {"data", QJsonObject{{"date", "x"}}}}}},
         answers, false, "1397", "the time answer holds no readable time"},
        {answers, {{"mode", "error"}, {"status", 500}}, true, "3448", "the tag set fails"},
        {answers, {{"mode", "reply"}, {"body", QJsonObject{{"result", "error"}}}}, true, "3448",
         "the tag set is refused"},
    };
    for (const Case &c : cases) {
        setPathMode(timePath, c.timeMode);
        setPathMode(tagPath, c.tagMode);
        env.toasts.clear();
        recEnv.toasts.clear();
        const int times = httpCount(timePath), sets = httpCount(tagPath);
        const int tags = deviceState().value("tags").toArray().size();
        TagDialogWatch watch([&](Dialog_Base *, YdTagWidget *tag) { QTest::mouseClick(tag->saveButton(), Qt::LeftButton); });
        frame->addRecordTag();
        const QString failure = languageText(QString(c.toast).toInt());
        ASSERT_TRUE(waitUntil([&] { return env.sawToast(failure); })) << c.why;
        EXPECT_EQ(watch.ran, c.dialog ? 1 : 0) << c.why;
        EXPECT_EQ(httpCount(timePath), times + 1) << c.why;
        EXPECT_EQ(httpCount(tagPath), sets + (c.dialog ? 1 : 0)) << c.why;
        EXPECT_EQ(deviceState().value("tags").toArray().size(), tags) << c.why;
        EXPECT_EQ(successToasts(), 0) << c.why;
        EXPECT_EQ(env.toasts.size(), 1) << c.why;
    }

    // The time comes after the operator put the second channel into the
    // cell: no dialog, no tag, no message; the cell's next tag is its own.
    setPathMode(tagPath, answers);
    setPathMode(timePath, {{"mode", "auto"}, {"gate", "tagtime"}});
    env.toasts.clear();
    recEnv.toasts.clear();
    const int tags = deviceState().value("tags").toArray().size();
    {
    TagDialogWatch late([&](Dialog_Base *, YdTagWidget *tag) { QTest::mouseClick(tag->saveButton(), Qt::LeftButton); });
    frame->addRecordTag();
    ASSERT_TRUE(waitUntil([&] { return device->httpClient()->hasPendingRequest(142); }));
    frame->setChannel(channel(1), true, true);
    ASSERT_TRUE(waitUntil([&] { return video()->session() != nullptr && video()->channel() == channel(1); }, 20000));
    sim.command("http_api", "open_gate", QJsonObject{{"gate", "tagtime"}});
    ASSERT_TRUE(waitUntil([&] { return !device->httpClient()->hasPendingRequest(142); }));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(late.ran, 0) << "the late time opened a tag dialog for the channel now shown";
    EXPECT_EQ(deviceState().value("tags").toArray().size(), tags);
    EXPECT_TRUE(env.toasts.isEmpty());
    }
    setPathMode(timePath, answers);
    TagDialogWatch own([&](Dialog_Base *, YdTagWidget *tag) { QTest::mouseClick(tag->saveButton(), Qt::LeftButton); });
    frame->addRecordTag();
    ASSERT_TRUE(waitUntil([&] { return deviceState().value("tags").toArray().size() == tags + 1; }));
    EXPECT_EQ(own.ran, 1);
    EXPECT_EQ(deviceState().value("tags").toArray().last().toObject().value("channel").toArray(),
              QJsonArray{device->channelName(1)});
    ASSERT_TRUE(waitUntil([&] { return successToasts() == 1; }));
}

// The device never answers one of the tag's two requests: once the
// request's time is up the operator is told, no success shows, nothing is
// tagged, and the next tag of the cell is set as usual.
TEST_F(CellRequests, ARecordTagTheDeviceNeverAnswersSaysSoAndTheNextTagWorks)
{
    otherFaces["http_api"] = QJsonObject();
    loginOverWebApi = true;
    ASSERT_TRUE(startDevice(1));
    ASSERT_NO_FATAL_FAILURE(openCell());
    ShortHttpTimeout shortTimeout(1000);
    channel(0)->recordingState = 1;
    setDeviceState({{"date_format", "YYYY-MM-DD"}, {"date", "2026-03-05"}, {"time", "09:26:53"}});
    const QString timePath = "/API/SystemConfig/DateTime/Get", tagPath = "/API/Playback/Tag/Set";
    struct Case {
        QString silentPath;
        bool dialog;
        int toast;
        const char *why;
    } cases[] = {
        {timePath, false, 1397, "the time is never answered"},
        {tagPath, true, 3448, "the tag set is never answered"},
    };
    int gate = 0;
    for (const Case &c : cases) {
        // A gate nobody opens: the request waits until the simulator stops.
        setPathMode(c.silentPath, {{"mode", "auto"}, {"gate", QString("never%1").arg(++gate)}});
        env.toasts.clear();
        recEnv.toasts.clear();
        const int times = httpCount(timePath), sets = httpCount(tagPath);
        const int tags = deviceState().value("tags").toArray().size();
        {
            TagDialogWatch watch(
                [&](Dialog_Base *, YdTagWidget *tag) { QTest::mouseClick(tag->saveButton(), Qt::LeftButton); });
            frame->addRecordTag();
            ASSERT_TRUE(waitUntil([&] { return env.sawToast(languageText(c.toast)); })) << c.why;
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(watch.ran, c.dialog ? 1 : 0) << c.why;
        }
        EXPECT_EQ(httpCount(timePath), times + 1) << c.why;
        EXPECT_EQ(httpCount(tagPath), sets + (c.dialog ? 1 : 0)) << c.why;
        EXPECT_EQ(deviceState().value("tags").toArray().size(), tags) << c.why;
        EXPECT_EQ(successToasts(), 0) << c.why;
        EXPECT_EQ(env.toasts.size(), 1) << c.why;

        // The device answers again: the cell's next tag is set.
        setPathMode(c.silentPath, {{"mode", "auto"}});
        env.toasts.clear();
        TagDialogWatch next([&](Dialog_Base *, YdTagWidget *tag) { QTest::mouseClick(tag->saveButton(), Qt::LeftButton); });
        frame->addRecordTag();
        ASSERT_TRUE(waitUntil([&] { return deviceState().value("tags").toArray().size() == tags + 1; })) << c.why;
        EXPECT_EQ(next.ran, 1) << c.why;
        ASSERT_TRUE(waitUntil([&] { return successToasts() == 1; })) << c.why;
        EXPECT_TRUE(env.toasts.isEmpty()) << c.why;
    }
}

TEST(TagDialog, TheNameKeepsItsFirstTwentyCharacters)
{
    YdTagWidget tag;
    tag.setTagInfo("CH1", "2026/03/05 09:26:53", QString(25, QLatin1Char('a')) );
    EXPECT_EQ(tag.tagName(), QString(20, QLatin1Char('a')));
    // A character typed in the middle of a full name pushes out the last one.
    tag.setTagInfo("CH1", "", "abcdefghijklmnopqrst");
    tag.nameEdit()->setCursorPosition(5);
    QTest::keyClicks(tag.nameEdit(), "X");
    EXPECT_EQ(tag.tagName(), "abcdeXfghijklmnopqrs");
}

// The colour page of the recorder as the parameter entry serves it: channel
// The colour page as a device's page might answer it: channel 0 with
// values wider than their fields, any other channel fails; every other
// page is the registry's.
int wideColourQuery(void *context, const char *request, char *buffer, int size)
{
    const QJsonObject r = QJsonDocument::fromJson(QByteArray(request)).object();
    if (r.value(QLatin1String("message")).toInt() != 508)
        return param_query(context, request, buffer, size);
    if (r.value(QLatin1String("type")).toInt() != 0)
        return -1;
    const QByteArray text = QJsonDocument(QJsonObject{{"Chroma", 300}, {"Brightness", 12}, {"contrast", 34},
                                                      {"saturation", 56}, {"Sharpness", 78}, {"ColorMode", 7},
                                                      {"DisplayRule", 0x1F}, {"ShowDefault", 3}, {"Gamma", 2}})
                                .toJson(QJsonDocument::Compact);
    if (text.size() >= size)
        return -6;
    std::memcpy(buffer, text.constData(), size_t(text.size()) + 1);
    return 0;
}

TEST_F(CellRequests, ColourValuesAreReadIntoTheirFieldWidths)
{
    ydw::set_param_entries(&wideColourQuery, &param_set);
    ASSERT_TRUE(startDevice(2));
    ASSERT_NO_FATAL_FAILURE(openCell(0));
    quint8 chroma = 0, brightness = 0, contrast = 0, saturation = 0, sharpness = 0, mode = 0;
    ASSERT_TRUE(video()->colourValues(chroma, brightness, contrast, saturation, sharpness, mode));
    EXPECT_EQ(std::vector<int>({chroma, brightness, contrast, saturation, sharpness, mode}),
              std::vector<int>({300 & 0xFF, 12, 34, 56, 78, 3}));
    const PreviewVideo::ColourRecord r = video()->colourRecord();
    EXPECT_EQ(r.displayRule, 0x0F);
    EXPECT_EQ(r.showDefault, 1);
    EXPECT_EQ(r.gamma, 2);
    // A channel the device does not answer leaves the record cleared.
    ASSERT_NO_FATAL_FAILURE(openCell(1));
    EXPECT_FALSE(video()->colourValues(chroma, brightness, contrast, saturation, sharpness, mode));
    EXPECT_EQ(chroma + brightness + contrast + saturation + sharpness + mode, 0);
    EXPECT_EQ(video()->colourRecord().gamma, 0);
    param_install();
}

TEST_F(CellRequests, ColourValuesComeFromTheDevicesRecordOfTheCellsChannel)
{
    param_install();
    ASSERT_TRUE(startDevice(2, QJsonObject{{"param_golden", QJsonArray{"video_colour"}}}));
    const struct {
        int channel;
        int chroma;
    } cases[] = {{0, 50}, {1, 51}};
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(openCell(c.channel));
        quint8 chroma = 0, brightness = 0, contrast = 0, saturation = 0, sharpness = 0, mode = 0;
        ASSERT_TRUE(video()->colourValues(chroma, brightness, contrast, saturation, sharpness, mode)) << c.channel;
        EXPECT_EQ(std::vector<int>({chroma, brightness, contrast, saturation, sharpness, mode}),
                  std::vector<int>({c.chroma, 40, 41, 42, 43, 2}))
            << c.channel;
        EXPECT_EQ(video()->colourRecord().displayRule, 5);
        EXPECT_EQ(video()->colourRecord().gamma, 44);
    }
}

// A receiver of auto-focus answers.
class FocusReceiver : public QObject {
public:
    QList<QPair<int, int>> answers; // message, result
    QByteArray text;

protected:
    void customEvent(QEvent *e) override
    {
        if (int(e->type()) != DevEventType::ParamSet)
            return;
        auto *d = static_cast<QDevDataEvent *>(e);
        answers << qMakePair(d->msgId, d->result);
        text = d->payload();
    }
};

TEST_F(CellRequests, LensAndAutoFocusMessagesReachTheDeviceAndTheirAnswersComeBack)
{
    QJsonArray elements;
    for (int ch = 0; ch < 2; ++ch) {
        QByteArray rec(32, 0);
        rec[4] = char(1 << ch);
        elements << QString::fromLatin1(rec.toHex());
    }
    ASSERT_TRUE(startDevice(2, QJsonObject{{"param_records", QJsonObject{{"714", QJsonObject{{"elements", elements}}}}}}));
    param_install();
    ASSERT_NO_FATAL_FAILURE(openCell(1));
    ydDev *dev = device->connection();
    // The lens page sets a channel it has read.
    char reply[4096] = {};
    ASSERT_EQ(sdk_query_param(dev->loginType(), dev->context(), R"({"message": 714, "type": 1, "data": ""})", reply,
                              int(sizeof reply)),
              0);
    video()->sendPtzMessage(R"({"AFMode": 3, "PowerMode": 4, "TDNAFSwitch": 1})");
    ASSERT_TRUE(waitUntil([&] { return !sdkStats().value("record_sets").toArray().isEmpty(); }));
    const QJsonArray records = sdkStats().value("record_sets").toArray().last().toObject().value("records").toArray();
    ASSERT_EQ(records.size(), 1);
    const QByteArray rec = QByteArray::fromHex(records.at(0).toString().toLatin1());
    EXPECT_EQ(rec.mid(8, 3).toHex(), QByteArray("030401"));
    EXPECT_EQ(int(rec[4]), 2) << "the cell's channel";

    FocusReceiver receiver;
    video()->setAutoFocus(&receiver, 1, 2, 0);
    ASSERT_TRUE(waitUntil([&] { return receiver.answers.size() == 1; }));
    EXPECT_EQ(receiver.answers.last(), qMakePair(429, 0));
    EXPECT_EQ(sdkStats().value("afocus_sets").toArray().last().toObject(),
              (QJsonObject{{"Channel", QJsonArray{QJsonObject{{"Channel", 1}, {"FocusMode", 1}, {"PowerMode", 2},
                                                              {"TDNAF", 0}}}}}));
    // A refusal comes back as a failure; an answer for a receiver that is
    // gone is dropped.
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"afocus_refuse", true}}}});
    {
        FocusReceiver gone;
        video()->setAutoFocus(&gone, 0, 0, 1);
    }
    video()->setAutoFocus(&receiver, 0, 0, 1);
    ASSERT_TRUE(waitUntil([&] { return receiver.answers.size() == 2; }));
    EXPECT_EQ(receiver.answers.last(), qMakePair(429, -1));
    EXPECT_EQ(sdkStats().value("afocus_sets").toArray().size(), 3);

    video()->setAfQueryHandle(7);
    video()->stopAfQuery();
    EXPECT_EQ(video()->afQueryHandle(), 0u);
}

TEST_F(CellRequests, APlayerResetAskedFromTheRenderThreadBringsThePictureBack)
{
    ASSERT_TRUE(startDevice(1));
    ASSERT_NO_FATAL_FAILURE(openCell());
    ASSERT_TRUE(waitUntil([&] { return video()->drawnFrames() > 2; }, 20000));
    ydDev *dev = device->connection();
    dev->lostPlay(video()->session());
    // A lost surface is not painted any more: once a frame in flight is
    // done, two grabs five frames apart show the same picture.
    QImage still;
    ASSERT_TRUE(waitUntil([&] {
        const QImage before = frame->grab().toImage();
        const long drawn = video()->drawnFrames();
        if (!waitUntil([&] { return video()->drawnFrames() > drawn + 5; }))
            return false;
        still = frame->grab().toImage();
        return still == before;
    }));
    // Another message byte changes nothing; 2 resets the player.
    std::thread([v = video()] {
        emit v->sendpreviewmsgsig(1);
        emit v->sendpreviewmsgsig(2);
    }).join();
    EXPECT_TRUE(waitUntil([&] { return frame->grab().toImage() != still; }, 10000));
}

TEST_F(CellRequests, ANotConfiguredChannelHasNoLightAndColourEntry)
{
    otherFaces["http_api"] = QJsonObject();
    loginOverWebApi = true;
    ASSERT_TRUE(startDevice(2));
    // The device names its channels once its channel configuration is read
    // (wireless cameras here); its OSD reply uses the same names.
    ASSERT_TRUE(waitUntil([&] { return device->channelName(1) == "WIFI_CH2"; }));
    const QJsonObject osd{{device->channelName(0), QJsonObject{{"name", QJsonObject{{"text", "Door"}}}}},
                          {device->channelName(1), QJsonObject{{"name", QJsonObject()}, {"reason", "Not configured"}}}};
    sim.command("http_api", "device", QJsonObject{{"set", QJsonObject{{"osd", osd}}}});
    device->queryChannelOsd(true);
    ASSERT_TRUE(waitUntil([&] { return device->channelInfo().contains(device->channelName(1)); }));
    ASSERT_NO_FATAL_FAILURE(openCell(0));
    wall->cells().at(1)->setChannel(channel(1), true, true);
    ASSERT_TRUE(waitUntil([&] { return wall->cells().at(1)->video()->session() != nullptr; }));
    struct Case {
        int cell;
        bool colour;
    } cases[] = {{0, true}, {1, false}};
    for (const Case &c : cases) {
        wall->setSelectedVideo(wall->cells().at(c.cell));
        ASSERT_TRUE(wall->prepareMenu());
        EXPECT_EQ(wall->menuAction("color")->isEnabled(), c.colour) << "cell " << c.cell;
    }
}

} // namespace
