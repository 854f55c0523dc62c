// What a live cell shows: the icons over running video (placed from the
// cell's size and drawn by the player into the picture the operator sees),
// the selection rectangle while dragging, and the loading and idle pictures
// Qt paints while there is no video.
#include "preview_fixture.h"

#include "devevents.h"
#include "previewoverlay.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "yddevparamwrap.h"
#include "video_surface.h"
#include "ydplay.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenlayout.h"
#include "mouse_drag.h"
#include "yd_clock.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QTest>

using namespace previewtest;
using yd::test::waitUntil;

namespace {

// A place given by its edges, right and bottom exclusive.
QRect box(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }

// Colours of the skin's icon boxes and of the cell's own pictures.
const QColor kMotionBox(235, 120, 30);
const QColor kRedBox(220, 50, 47); // recording, and the customer set's red icons
const QColor kStreamBox(40, 48, 44);
const QColor kGreenBox(46, 184, 114);
const QColor kLoadingBackground(16, 48, 72);
const QColor kLogoBackground(28, 36, 60);
const QColor kPrivacyBackground(60, 60, 60);

bool near(const QColor &a, const QColor &b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString screenshotDir()
{
    const QString d = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(d);
    return QDir(d).absolutePath();
}

// ---- placement -----------------------------------------------------------------

TEST(CellIconPlacement, StandardIconsFollowTheCellSize)
{
    const int M = PictureMotion, P = PicturePir, C = PictureCovered, I = PictureIo, R = PictureRecording,
              MS = PictureMainStream, SS = PictureSubStream;
    struct Case {
        const char *what;
        int w, h;
        quint32 flags;
        int pictures, record;
        bool dark, bottom, device;
        int stream;
        QList<PreviewOverlayIcon> expected;
    };
    const Case cases[] = {
        {"alarm icons touch, right to left", 640, 480, (1u << C) | (1u << I), 8, 0, false, false, true, 0,
         {{C, box(603, 5, 635, 37)}, {I, box(571, 5, 603, 37)}}},
        {"a small cell shrinks them to s below fw", 180, 120, (1u << M) | (1u << P), 8, 0, false, false, true, 0,
         {{M, box(155, 5, 175, 31)}, {P, box(135, 5, 155, 31)}}},
        {"a middle cell steps by s", 250, 200, (1u << M) | (1u << P), 8, 0, false, false, true, 0,
         {{M, box(218, 5, 245, 37)}, {P, box(191, 5, 218, 37)}}},
        {"recording follows the alarm icons", 640, 480, 1u << M, 8, 2, false, false, true, 0,
         {{M, box(603, 5, 635, 37)}, {R, box(571, 5, 603, 37)}}},
        {"stream icon after the recording icon", 640, 480, 0, 8, 2, true, false, true, 0,
         {{R, box(603, 5, 635, 37)}, {MS, box(571, 5, 603, 37)}}},
        {"a lower stream shows the sub-stream picture", 640, 480, 0, 8, 0, true, false, true, 1,
         {{SS, box(603, 5, 635, 37)}}},
        {"bottom placement", 640, 480, 0, 8, 2, true, true, true, 0,
         {{R, box(603, 443, 635, 475)}, {MS, box(571, 443, 603, 475)}}},
        {"bottom placement in a small cell", 180, 120, 0, 8, 2, false, true, true, 0, {{R, box(147, 89, 175, 115)}}},
        {"top placement in a small cell", 180, 120, 0, 8, 2, false, false, true, 0, {{R, box(155, 5, 175, 31)}}},
        {"too few pictures for recording and stream", 640, 480, 0, 4, 2, true, false, true, 0, {}},
        {"bits past the uploaded pictures count for nothing", 640, 480, 1u << 6, 4, 0, false, false, true, 0, {}},
        {"the light scheme has no stream icon", 640, 480, 0, 8, 0, false, false, true, 0, {}},
        {"no device object: no alarm or recording icon", 640, 480, 1u << M, 8, 2, false, false, false, 0, {}},
    };
    for (const Case &c : cases) {
        PreviewOverlayState st;
        st.hasChannel = true;
        st.hasDevice = c.device;
        st.recordState = c.record;
        st.darkScheme = c.dark;
        st.bottomPlacement = c.bottom;
        st.streamType = c.stream;
        const QList<PreviewOverlayIcon> got = previewStandardIcons(c.w, c.h, c.flags, c.pictures, st);
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].picture, c.expected[i].picture) << c.what << " icon " << i;
            EXPECT_EQ(got[i].rect, c.expected[i].rect) << c.what << " icon " << i;
        }
    }
}

TEST(CellIconPlacement, CustomerIconsFillTheirSlotsFromTheRecordingState)
{
    struct Case {
        const char *what;
        int e, motionByte, maskByte, recordingByte;
        bool io, pir;
        int hddLevel;
        bool hddByFlag;
        int reportFlag;
        QList<QPair<int, int>> placed; // slot, picture
    };
    const Case cases[] = {
        {"motion recording", 3, 0, 0, 0, false, false, 0, false, 0, {{0, PictureGreenMotion}}},
        {"continuous recording", 1, 0, 0, 0, false, false, 0, false, 0, {{3, PictureContinuous}}},
        {"continuous by the channel's record byte", 0, 0, 0, 2, false, false, 0, false, 0, {{3, PictureContinuous}}},
        {"the camera's motion analysis", 0, 2, 0, 2, false, false, 0, false, 0, {{0, PictureGreenMotion}}},
        {"a person seen by the mask byte", 0, 0, 2, 0, false, false, 0, false, 0, {{0, PictureRedPerson}}},
        {"a person recording", 6, 0, 0, 0, false, false, 0, false, 0, {{0, PictureRedPerson}}},
        {"motion and IO", 5, 0, 0, 0, false, false, 0, false, 0, {{0, PictureGreenMotion}, {1, PictureGreenIo}}},
        {"IO and PIR", 16, 0, 0, 0, false, false, 0, false, 0, {{1, PictureGreenIo}, {2, PictureGreenPir}}},
        {"alarms without event recording", 1, 0, 0, 0, true, true, 0, false, 0,
         {{1, PictureRedIo}, {2, PictureRedPir}, {3, PictureContinuous}}},
        {"HDD alarm level", 0, 0, 0, 0, false, false, 2, false, 0, {{4, PictureRedHdd}}},
        {"HDD level 1 is no alarm", 0, 0, 0, 0, false, false, 1, false, 0, {}},
        {"HDD by the report flag", 0, 0, 0, 0, false, false, 0, true, 0, {{4, PictureRedHdd}}},
        {"the report flag overrides the level", 0, 0, 0, 0, false, false, 5, true, 1, {}},
    };
    for (const Case &c : cases) {
        PreviewOverlayState st;
        st.recordState = c.e;
        st.abilityMotion = c.motionByte;
        st.abilityMask = c.maskByte;
        st.abilityRecording = c.recordingByte;
        st.ioAlarm = c.io;
        st.pirAlarm = c.pir;
        st.hddAlarmLevel = c.hddLevel;
        st.hddFromReportFlag = c.hddByFlag;
        st.deviceReportFlag = c.reportFlag;
        const QList<PreviewOverlayIcon> got = previewCustomerIcons(640, 480, st);
        ASSERT_EQ(got.size(), c.placed.size()) << c.what;
        for (int i = 0; i < got.size(); ++i) {
            const int k = c.placed[i].first;
            EXPECT_EQ(got[i].picture, c.placed[i].second) << c.what;
            EXPECT_EQ(got[i].rect, box(640 - (32 * k + 37), 443, 640 - 32 * k - 5, 475)) << c.what << " slot " << k;
        }
    }
    // Below the reference cell the slots shrink with it.
    PreviewOverlayState st;
    st.recordState = 5;
    const QList<PreviewOverlayIcon> small = previewCustomerIcons(180, 120, st);
    ASSERT_EQ(small.size(), 2);
    EXPECT_EQ(small[0].rect, box(147, 89, 175, 115));
    EXPECT_EQ(small[1].rect, box(119, 89, 147, 115));
}

TEST(CellDrawCallback, PlayerMessagesReachTheGuiThreadOnlyWhilePlaying)
{
    PreviewSession session(nullptr);
    QSignalSpy spy(&session, &PreviewSession::playerMessage);
    // The render thread's message is posted: what the session signals shows
    // once the GUI thread delivered it.
    const auto draw = [&session](const YdPlayDrawInfo *info) {
        PreviewSession::drawCallback(info, &session);
        QCoreApplication::sendPostedEvents(&session);
    };
    YdPlayDrawInfo info{};
    info.message = 2;
    draw(&info);
    EXPECT_TRUE(spy.isEmpty()) << "not playing";
    PreviewDrawState playing;
    playing.playing = true;
    session.setDrawState(playing);
    draw(nullptr);
    EXPECT_TRUE(spy.isEmpty()) << "no message record";
    draw(&info);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].value<uchar>(), 2);
    EXPECT_EQ(session.drawnFrames.load(), 3);
}

// ---- painting --------------------------------------------------------------------

class CellPaint : public LiveSim {
protected:
    void TearDown() override
    {
        wall.reset();
        previewResetIdlePictures();
        LiveSim::TearDown();
    }
    void makeWall()
    {
        wall = std::make_unique<YdVideoScreen>();
        wall->resize(640, 480);
        wall->setScreenLayout(YdVideoScreenLayoutManager::instance()->layoutAt(1));
        wall->show();
    }
    PreviewVideoFrame *play(int cell, int channelNo)
    {
        PreviewVideoFrame *f = wall->cells().at(cell);
        f->setChannel(channel(channelNo), true, true);
        EXPECT_TRUE(waitUntil([&] { return f->video()->session() && f->video()->drawnFrames() > 0; }, 20000));
        return f;
    }
    static QColor at(PreviewVideo *v, QPoint p) { return v->grab().toImage().pixelColor(p); }
    // Waits until the grabbed cell shows `colour` at every point.
    static bool shows(PreviewVideo *v, const QList<QPoint> &points, const QColor &colour)
    {
        return waitUntil(
            [&] {
                const QImage img = v->grab().toImage();
                for (const QPoint &p : points)
                    if (!near(img.pixelColor(v->surface()->mapTo(v, p)), colour))
                        return false;
                return true;
            },
            10000);
    }
    // Sets the bit of the motion picture, from whichever alarm kind the cell
    // keys it by.
    static void raiseMotion(PreviewVideo *v)
    {
        for (int kind = 0; kind < 32 && !(v->overlayFlags() & (1u << PictureMotion)); ++kind) {
            v->setOverlayEnabled(kind, true);
            if (!(v->overlayFlags() & (1u << PictureMotion)))
                v->setOverlayEnabled(kind, false);
        }
    }
    static void move(QWidget *w, QPoint to)
    {
        QMouseEvent e(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    std::unique_ptr<YdVideoScreen> wall;
};

TEST_F(CellPaint, IconsAndTheDraggedSelectionAreDrawnIntoTheRunningPicture)
{
    ASSERT_TRUE(startDevice(2));
    env.settings["build/colourScheme"] = "dark";
    makeWall();

    // A customer build's cell: its icons from the first network frame on.
    env.settings["build/customerIconSet"] = true;
    PreviewVideo *customer = play(1, 1)->video();
    ASSERT_EQ(customer->customerPictureIds().size(), int(CustomerPictureCount));
    channel(1)->recordingState = 5; // motion and IO recording
    const QByteArray arrived = QJsonDocument(QJsonObject{{"status", "network frame arrieved"}}).toJson();
    QDevDataEvent e(DevEventType::PreviewStatus, arrived.constData(), nullptr);
    customer->handleDevEvent(&e);
    const int cw = customer->surface()->width(), chh = customer->surface()->height();
    ASSERT_GE(cw, 201);
    EXPECT_TRUE(shows(customer, {{cw - 35, chh - 35}, {cw - 67, chh - 35}}, kGreenBox));

    // A standard cell: motion, recording and main-stream icons at the top right.
    env.settings["build/customerIconSet"] = false;
    PreviewVideoFrame *frame = play(0, 0);
    PreviewVideo *v = frame->video();
    ASSERT_EQ(v->pictureIds().size(), int(StandardPictureCount));
    EXPECT_TRUE(v->customerPictureIds().isEmpty());
    ASSERT_TRUE(v->switchStream(0));
    raiseMotion(v);
    channel(0)->recordingState = 2;
    emit channel(0)->switchAlarmStatus(); // the channel's marks changed
    const int w = v->surface()->width();
    ASSERT_GT(w / 9, 31) << "a normal cell";
    EXPECT_TRUE(shows(v, {{w - 35, 7}}, kMotionBox));
    EXPECT_TRUE(shows(v, {{w - 67, 7}}, kRedBox));
    EXPECT_TRUE(shows(v, {{w - 99, 7}}, kStreamBox));
    // The device's HDD alarm, kept by the cell of channel 0, shows in the
    // customer cell's last slot.
    emit device->paramWrap()->hddAlaramSig(2, false);
    EXPECT_EQ(v->hddAlarmLevel(), 2);
    EXPECT_EQ(customer->hddAlarmLevel(), 0) << "only channel 0 keeps the level";
    EXPECT_TRUE(shows(customer, {{cw - (32 * 4 + 35), chh - 35}}, kRedBox));

    // While zooming, the dragged rectangle shows in red until the release.
    v->OpenOrCloseZoom();
    QWidget *s = v->surface();
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(30, 40));
    move(s, QPoint(90, 90));
    move(s, QPoint(150, 120));
    EXPECT_EQ(v->selectionRect(), QRect(30, 40, 120, 80));
    // The player draws the one-pixel edge in red, or half of it over the
    // picture on each of two pixel rows: either way an edge pixel turns
    // towards red from what lies beside the edge.
    const auto reddened = [](const QColor &px, const QColor &beside) {
        const QColor half((beside.red() + 255) / 2, beside.green() / 2, beside.blue() / 2);
        return near(px, QColor(255, 0, 0), 40) || near(px, half, 40);
    };
    EXPECT_TRUE(waitUntil(
        [&] {
            const QImage img = v->grab().toImage();
            const QPoint o = s->mapTo(v, QPoint());
            int hits = 0;
            for (const QPoint &p : {QPoint(60, 40), QPoint(120, 40), QPoint(30, 70), QPoint(30, 100)}) {
                const QPoint across = p.y() == 40 ? QPoint(0, 1) : QPoint(1, 0);
                bool hit = false;
                for (const QPoint &row : {p - across, p, p + across})
                    for (const QPoint &side : {p - 3 * across, p + 3 * across})
                        hit = hit || reddened(img.pixelColor(o + row), img.pixelColor(o + side));
                hits += hit ? 1 : 0;
            }
            return hits == 4;
        },
        10000))
        << "the selection's edges are red";
    wall->grab().save(screenshotDir() + "/live_cell_overlays.png");
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(150, 120));
    EXPECT_TRUE(v->selectionRect().isNull());
    EXPECT_EQ(v->zoomRect(), QRect(30, 40, 120, 80));

    // With the wall's alarm pictures off no icon is drawn.
    wall->setAlarmPicturesOff(true);
    EXPECT_TRUE(waitUntil([&] { return !near(at(v, s->mapTo(v, QPoint(w - 67, 7))), kRedBox); }, 10000));
}

// A cell that showed channel 0 of one device and is given channel 0 of
// another keeps neither the first device's HDD alarm level nor its signal:
// the icons of the new device's cells follow the new device alone.
TEST_F(CellPaint, AReusedCellFollowsTheHddAlarmOfItsNewDeviceOnly)
{
    ASSERT_TRUE(startDevice(1));
    DeviceIteminfo other(true);
    other.m_id = 8;
    other.m_name = "other";
    ydChannelData otherChannel;
    otherChannel.row.ID = 2000;
    otherChannel.row.DeviceID = 8;
    otherChannel.row.NO = 0;
    env.addDevice(&other);
    env.addChannel(&otherChannel);
    ASSERT_NE(other.paramWrap(), nullptr);
    makeWall();
    PreviewVideo *v = wall->cells().at(0)->video();
    v->bindChannel(channel(0));
    emit device->paramWrap()->hddAlaramSig(2, false);
    ASSERT_EQ(v->hddAlarmLevel(), 2);

    // Every cell of the new device draws its HDD icon from this level.
    v->bindChannel(&otherChannel);
    EXPECT_EQ(v->hddAlarmLevel(), 0) << "the first device's level is not the new device's";
    emit device->paramWrap()->hddAlaramSig(3, false);
    EXPECT_EQ(v->hddAlarmLevel(), 0) << "the first device's signal no longer reaches the cell";
    emit other.paramWrap()->hddAlaramSig(1, false);
    EXPECT_EQ(v->hddAlarmLevel(), 1);
    wall.reset();
    env.removeChannel(&otherChannel);
    env.removeDevice(&other);
}

// A cell recording by hand shows the recording icon, as the cell of a
// scheduled recording does, until its recording stops.
TEST_F(CellPaint, ARecordingByHandShowsTheRecordingIconUntilItStops)
{
    ASSERT_TRUE(startDevice(1));
    makeWall();
    PreviewVideo *v = play(0, 0)->video();
    ASSERT_EQ(channel(0)->recordingState, 0) << "no scheduled recording";
    const QPoint corner = v->surface()->mapTo(v, QPoint(v->surface()->width() - 35, 7));
    EXPECT_FALSE(near(at(v, corner), kRedBox));
    ASSERT_TRUE(v->startOrStopManualRecord());
    ASSERT_TRUE(v->manualRecordOn());
    EXPECT_TRUE(shows(v, {{v->surface()->width() - 35, 7}}, kRedBox));
    wall->grab().save(screenshotDir() + "/live_cell_recording_by_hand.png");
    ASSERT_TRUE(v->startOrStopManualRecord());
    EXPECT_TRUE(waitUntil([&] { return !near(at(v, corner), kRedBox); }, 10000));
}

TEST_F(CellPaint, WithoutIconsOrSelectionTheDrawCallbackStaysUnregistered)
{
    ASSERT_TRUE(startDevice(1));
    makeWall();
    wall->setAlarmPicturesOff(true);
    PreviewVideoFrame *f = wall->cells().at(0);
    f->setChannel(channel(0), true, true);
    PreviewVideo *v = f->video();
    ASSERT_TRUE(waitUntil([&] { return v->session() != nullptr; }, 20000));
    // The picture runs (it changes) while no frame reaches the callback.
    const QImage first = v->grab().toImage();
    ASSERT_TRUE(waitUntil([&] { return v->grab().toImage() != first; }, 10000));
    EXPECT_EQ(v->drawnFrames(), 0);
    // Zooming needs it for the selection rectangle.
    v->OpenOrCloseZoom();
    EXPECT_TRUE(waitUntil([&] { return v->drawnFrames() > 0; }, 10000));
    v->OpenOrCloseZoom();
    const long drawn = v->drawnFrames();
    const QImage later = v->grab().toImage();
    ASSERT_TRUE(waitUntil([&] { return v->grab().toImage() != later; }, 10000));
    EXPECT_LE(v->drawnFrames(), drawn + 1) << "removed again with the zoom";
}

TEST_F(CellPaint, TheLoadingPictureShowsWhileTheStreamOpens)
{
    ASSERT_TRUE(startDevice(1));
    makeWall();
    PreviewVideoFrame *f = wall->cells().at(0);
    f->setChannel(channel(0), true, true);
    PreviewVideo *v = f->video();
    ASSERT_TRUE(v->isOpenPending());
    // Stretched over the whole cell: its background reaches the corners.
    const QImage img = v->grab().toImage();
    for (const QPoint &p : {QPoint(2, 2), QPoint(img.width() - 3, img.height() - 3)})
        EXPECT_TRUE(near(img.pixelColor(p), kLoadingBackground, 4)) << p.x() << "," << p.y();
    ASSERT_TRUE(waitUntil([&] { return v->session() && v->drawnFrames() > 0; }, 20000));
    EXPECT_FALSE(near(v->grab().toImage().pixelColor(2, 2), kLoadingBackground, 4));
}

TEST_F(CellPaint, IdleCellsShowTheSchemeColourOrTheCustomerPictures)
{
    struct Case {
        const char *scheme;
        QColor colour;
    };
    for (const Case &c : {Case{"", QColor(18, 27, 35)}, Case{"dark", QColor(77, 77, 77)},
                          Case{"slate", QColor(18, 27, 35)}}) {
        env.settings["build/colourScheme"] = c.scheme;
        PreviewVideo cell;
        cell.resize(160, 120);
        EXPECT_EQ(cell.grab().toImage().pixelColor(80, 60), c.colour) << c.scheme;
    }

    // A customer build: its logo, or its privacy picture for a channel in
    // privacy mode.
    ASSERT_TRUE(startDevice(1));
    env.settings["build/customerIdlePictures"] = true;
    PreviewVideo cell;
    ASSERT_TRUE(previewIdlePicturesLoaded());
    cell.resize(160, 120);
    cell.bindChannel(channel(0));
    EXPECT_TRUE(near(cell.grab().toImage().pixelColor(3, 3), kLogoBackground, 4));
    device->paramWrap()->abilities[0]->state = YdDevParamWrap::Privacy;
    EXPECT_TRUE(near(cell.grab().toImage().pixelColor(3, 3), kPrivacyBackground, 4));
}

// ---- mouse -----------------------------------------------------------------------

TEST_F(CellPaint, ShortDragsAndQuickReleasesAreClicks)
{
    ASSERT_TRUE(startDevice(1));
    makeWall();
    PreviewVideo *v = play(0, 0)->video();
    QWidget *s = v->surface();
    yd::ManualClock clock;
    yd::ScopedClock useClock(clock);
    v->OpenOrCloseZoom();

    // Fewer than 4 pixels in either direction start no selection.
    clock.advance(400);
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(50, 50));
    move(s, QPoint(53, 53));
    EXPECT_TRUE(v->selectionRect().isNull());
    move(s, QPoint(53, 120));
    EXPECT_TRUE(v->selectionRect().isNull()) << "3 pixels across";
    move(s, QPoint(90, 120));
    EXPECT_EQ(v->selectionRect(), QRect(50, 50, 40, 70));
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(90, 120));
    EXPECT_EQ(v->zoomRect(), QRect(50, 50, 40, 70));

    // A release within 300 ms of the previous one is a click: the whole
    // picture again. From 300 ms on a drag zooms.
    clock.advance(299);
    yd::test::mouseDrag(s, {10, 10}, {200, 150});
    EXPECT_TRUE(v->zoomRect().isEmpty());
    clock.advance(300);
    yd::test::mouseDrag(s, {10, 10}, {200, 150});
    EXPECT_EQ(v->zoomRect(), QRect(10, 10, 190, 140));
    clock.advance(300);
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(v->zoomRect().isEmpty());
    // A rectangle dragged off the picture's top-left corner has no area on
    // it: the zoom stays as it was.
    clock.advance(300);
    QMouseEvent corner(QEvent::MouseButtonPress, QPoint(0, 0), s->mapToGlobal(QPoint(0, 0)), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(s, &corner); // (QTest takes a null point for the centre)
    move(s, {-50, -40});
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(-50, -40));
    EXPECT_TRUE(v->zoomRect().isEmpty());
    v->OpenOrCloseZoom();

    // 3D positioning: the rectangle, the surface size and where the drag
    // ended; a click asks for its point.
    v->set3DPositionMode(true);
    QSignalSpy spy(v, &PreviewVideo::ptzBoundRect);
    struct Drag {
        QPoint from, to;
        int direction;
    };
    for (const Drag &d : {Drag{{10, 10}, {60, 40}, 0}, Drag{{10, 40}, {60, 10}, 1}, Drag{{60, 40}, {10, 10}, 2},
                          Drag{{60, 10}, {10, 40}, 3}}) {
        spy.clear();
        clock.advance(300);
        yd::test::mouseDrag(s, d.from, d.to);
        ASSERT_EQ(spy.size(), 1) << d.direction;
        EXPECT_EQ(spy[0][0].toRect(), QRect(10, 10, 50, 30));
        EXPECT_EQ(spy[0][1].toInt(), s->width());
        EXPECT_EQ(spy[0][2].toInt(), s->height());
        EXPECT_EQ(spy[0][3].toInt(), d.direction);
    }
    spy.clear();
    clock.advance(300);
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(25, 35));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toRect(), QRect(QPoint(25, 35), QSize(0, 0)));
    // A drag released right after that click is a click at its start.
    spy.clear();
    yd::test::mouseDrag(s, {70, 70}, {150, 120});
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toRect(), QRect(QPoint(70, 70), QSize(0, 0)));
    EXPECT_TRUE(v->selectionRect().isNull());
}

TEST_F(CellPaint, AZoomRectangleShowsThatPartOfThePicture)
{
    ASSERT_TRUE(startDevice(1));
    makeWall();
    PreviewVideo *v = play(0, 0)->video();
    QWidget *s = v->surface();
    // The player's own surface inside the cell's (it has no meta-object of
    // its own, so findChild would take any widget).
    ydplay::VideoSurface *player = nullptr;
    for (QObject *o : s->children())
        if (auto *p = dynamic_cast<ydplay::VideoSurface *>(o))
            player = p;
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !player->shownSize().isEmpty(); }, 10000));
    const QSize whole = player->shownSize();
    yd::ManualClock clock;
    yd::ScopedClock useClock(clock);
    v->OpenOrCloseZoom();
    const int w = s->width(), h = s->height();
    // Drags in tenths of the surface; the player then shows that part of the
    // picture, whatever its size.
    struct Case {
        const char *what;
        int l, t, r, b;
    };
    for (const Case &c : {Case{"the middle half", 25, 25, 75, 75}, Case{"a small part near the top left", 10, 10, 30, 30},
                          Case{"a part ending at the bottom right", 60, 50, 100, 100}}) {
        clock.advance(400);
        yd::test::mouseDrag(s, {w * c.l / 100, h * c.t / 100}, {w * c.r / 100 - 1, h * c.b / 100 - 1});
        const QRect zoom = v->zoomRect();
        ASSERT_FALSE(zoom.isEmpty()) << c.what;
        const QSize expected(whole.width() * zoom.width() / w, whole.height() * zoom.height() / h);
        EXPECT_TRUE(waitUntil(
            [&] {
                const QSize got = player->shownSize();
                return std::abs(got.width() - expected.width()) <= 3 && std::abs(got.height() - expected.height()) <= 3;
            },
            10000))
            << c.what << ": shown " << player->shownSize().width() << "x" << player->shownSize().height() << ", expected "
            << expected.width() << "x" << expected.height();
        // A click shows the whole picture again.
        clock.advance(400);
        QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(w / 2, h / 2));
        EXPECT_TRUE(waitUntil([&] { return player->shownSize() == whole; }, 10000)) << c.what;
    }
}

// Counts the mouse events that reach a widget.
class MouseSpy : public QObject {
public:
    QList<QEvent::Type> seen;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() >= QEvent::MouseButtonPress && e->type() <= QEvent::MouseMove)
            seen << e->type();
        return false;
    }
};

QStringList g_infoLines;
void collectInfo(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtInfoMsg && text.startsWith(QLatin1String("fisheye res:")))
        g_infoLines << text;
}

TEST_F(CellPaint, FisheyeMouseDrivesTheDewarpedView)
{
    ASSERT_TRUE(startDevice(1));
    makeWall();
    PreviewVideo *v = play(0, 0)->video();
    QWidget *s = v->surface();
    v->setFisheyeMouseMode(true);
    MouseSpy passed;
    v->installEventFilter(&passed);
    g_infoLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectInfo);

    auto send = [&](QEvent::Type type, Qt::MouseButton button, QPoint at) {
        QMouseEvent e(type, at, s->mapToGlobal(at), button, type == QEvent::MouseMove ? Qt::NoButton : button,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(s, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, {40, 30});
    send(QEvent::MouseMove, Qt::NoButton, {80, 60});
    send(QEvent::MouseButtonRelease, Qt::LeftButton, {80, 60});
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, {80, 60});
    send(QEvent::MouseButtonDblClick, Qt::RightButton, {80, 60});
    send(QEvent::MouseButtonDblClick, Qt::MiddleButton, {80, 60}); // sends nothing
    QWheelEvent wheel(QPointF(80, 60), QPointF(s->mapToGlobal(QPoint(80, 60))), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(s, &wheel);
    qInstallMessageHandler(previous);

    EXPECT_EQ(g_infoLines.size(), 6) << g_infoLines.join('|').toStdString();
    for (const QString &line : g_infoLines)
        EXPECT_EQ(line, QStringLiteral("fisheye res: 0"));
    // Only the press goes on to the cell (it selects the cell on the wall).
    EXPECT_EQ(passed.seen, QList<QEvent::Type>{QEvent::MouseButtonPress});
    EXPECT_EQ(v->lastPressPos(), QPoint(40, 30));

    // Off again: the mouse no longer reaches the fisheye view.
    v->setFisheyeMouseMode(false);
    g_infoLines.clear();
    qInstallMessageHandler(collectInfo);
    send(QEvent::MouseMove, Qt::NoButton, {90, 70});
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_infoLines.isEmpty());
}

} // namespace
