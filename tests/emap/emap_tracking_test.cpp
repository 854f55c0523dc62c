// The tracking page against the simulated recorder's face paths over real
// HTTP on 127.0.0.1: the picture's registration and the search with their
// pending counts, the hits of a search filed under the searched map, the
// bound on the picture file, the track through the hot spots and its
// animation at the five speeds, and the record days of the calendars.

#include "ydfiledialog.h"
#include "date_text.h"
#include "emap_fixture.h"

#include "devsim_process.h"
#include "deviceapienv.h"
#include "dialog_base.h"
#include "emaptrackinghub.h"
#include "faceplaybackhooks.h"
#include "playbackfacehooks.h"
#include "faceoperateobj.h"
#include "widget_dialogbase.h"
#include "model_msghelper.h"
#include "widget_popup.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "ydclientsvgpushbtn.h"
#include "yddatetimeedit.h"
#include "ydemapplaybackwidget.h"
#include "ydemaptracking.h"
#include "ydemaptrackpopup.h"
#include "ydemaptreemodel.h"
#include "ydfaceplaybackwidget.h"
#include "ydnetworkserial.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <memory>
#include <tuple>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

namespace {

using emaptest::EmapTest;

// The busy indicator's calls.
struct BusyLog : YdEmapTrackingEnv {
    int shown = 0;
    int hidden = 0;
    void showWaiting(QWidget *, int) override { ++shown; }
    void hideWaiting() override { ++hidden; }
};

QString trackShotPath(const QString &name)
{
    QDir().mkpath(yd::test::binDir() + QStringLiteral("/../screenshots"));
    return yd::test::binDir() + QStringLiteral("/../screenshots/") + name;
}

QString floorPlan(const QString &path)
{
    QImage img(800, 600, QImage::Format_RGB32);
    img.fill(QColor(235, 230, 215));
    QPainter p(&img);
    p.setPen(QPen(QColor(60, 60, 60), 6));
    for (int x = 0; x <= 800; x += 200)
        p.drawLine(x, 0, x, 600);
    for (int y = 0; y <= 600; y += 200)
        p.drawLine(0, y, 800, y);
    p.end();
    EXPECT_TRUE(img.save(path));
    return path;
}

// A face picture of w x h pixels in `format` ("PNG", "BMP").
QString facePicture(const QString &path, int w, int h, const char *format)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 170, 150));
    QPainter p(&img);
    p.setBrush(QColor(90, 60, 40));
    p.drawEllipse(QRect(w / 4, h / 5, w / 2, h / 2));
    p.end();
    EXPECT_TRUE(img.save(path, format));
    return path;
}

// 2026-12-05 10:00:00 UTC and the seconds after it.
qint64 at(int s)
{
    return QDateTime(QDate(2026, 12, 5), QTime(10, 0, 0), Qt::UTC).toSecsSinceEpoch() + s;
}

QJsonObject snap(int chn, qint64 start, int similarity = 90)
{
    return QJsonObject{{"Chn", chn}, {"StartTime", start}, {"EndTime", start + 5}, {"Similarity", similarity}};
}

class EmapTrackingTest : public EmapTest {
protected:
    void SetUp() override
    {
        EmapTest::SetUp();
        ASSERT_TRUE(sim.start({"http_api"})) << sim.error().toStdString();
        YdEmapTrackingEnv::install(&busy);
        installEmapTrackingHub();
        installFacePlaybackHooks();
        Model_MsgHelper::setInstance(&toasts);
    }
    void TearDown() override
    {
        page.reset();
        emapTree.reset();
        maps.reset();
        Model_MsgHelper::setInstance(nullptr);
        YdEmapTrackingEnv::install(nullptr);
        YdEmapTrackingHub::install(nullptr);
        PlaybackFaceHooks::get() = {};
        EmapTest::TearDown();
    }

    // A recorder with `channels` cameras whose web API is the simulator.
    qint64 addRecorder(const QString &name, int channels) { return addDeviceRows(name, 0, channels, 3); }
    // What the first login leaves: online, face-capable, web API and hub.
    void wireRecorder(DeviceIteminfo *d)
    {
        d->m_connStatus = DevConnStatus::Online;
        d->m_supportFaceOp = true;
        d->m_portType = 0;
        d->m_address = QStringLiteral("127.0.0.1");
        d->m_webPort = sim.port("http_api");
        d->m_httpObj = new httpObj(d, d, &nam);
        d->m_serial = new YdNetworkSerial(d, d->m_httpObj);
        QObject::connect(d->m_httpObj, &httpObj::HttpResp, d, &DeviceIteminfo::recHttpResp);
        QObject::connect(d->m_httpObj, &httpObj::httpRespWithParam, d, &DeviceIteminfo::recHttpRespWithParam);
        d->m_faceOperate = FaceOperateObj::createForDevice(d);
    }
    quint64 channelId(qint64 device, int no)
    {
        return exec("SELECT ID FROM TGroupChannel WHERE DeviceID=? AND NO=? ORDER BY ID LIMIT 1", {device, no})
            .toULongLong();
    }
    qint64 addMap(const QString &name)
    {
        // A map shown before: its view spans the whole thumbnail area, in
        // whose 210 x 180 space the hot spots lie.
        return exec("INSERT INTO TEmap(Name,Path,Reserve1,Reserve2,ZoomRate,CoordinateX,CoordinateY,Width,Height) "
                    "VALUES(?,?,0,0,0.9,0,0,210,180)",
                    {name, floorPlan(dir.file(name + ".png"))})
            .toLongLong();
    }
    void addHotSpot(qint64 map, quint64 channel, double x, double y)
    {
        exec("INSERT INTO TEmapObject(CoordinateX,CoordinateY,Type,EmapID,ChannelID,LinkMapID,Name,ColorName,"
             "picType,Reserve4,Reserve5) VALUES(?,?,0,?,?,-1,'cam','Red',0,'White',90)",
             {x, y, map, channel});
    }
    // Recorder "NVR" and recorder `second`, one camera each, on the map
    // "Floor" at (30, 30) and (150, 120); their ids.
    std::pair<qint64, qint64> addTwoRecordersOnAFloor(const QString &second)
    {
        const qint64 first = addRecorder("NVR", 1);
        const qint64 other = addRecorder(second, 1);
        const qint64 map = addMap("Floor");
        addHotSpot(map, channelId(first, 0), 30, 30);
        addHotSpot(map, channelId(other, 0), 150, 120);
        return {first, other};
    }
    // Loads tree, maps and the page; the recorders get their web API.
    void loadPage()
    {
        loadAll(false);
        maps = std::make_unique<YdEMapsModel>();
        loadModel(*maps);
        emapTree = std::make_unique<YdEmapTreeModel>(maps.get());
        for (DeviceIteminfo *d : list->allDevices())
            wireRecorder(d);
        page = std::make_unique<YdEmapTracking>(emapTree.get());
        page->resize(1046, 636);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    YdEmap *mapNamed(const QString &name)
    {
        for (YdEmap *m : maps->emaps())
            if (m->Name == name)
                return m;
        return nullptr;
    }
    // The tree model's choice of a map, as the map pages make it.
    void openMap(const QString &name)
    {
        YdEmap *m = mapNamed(name);
        ASSERT_TRUE(m);
        emit emapTree->ChangeCurEmap(m, false);
        ASSERT_EQ(page->currentEmap(), m);
    }
    void setDevice(const QJsonObject &set) { sim.command("http_api", "device", {{"set", set}}); }
    QJsonObject deviceState() { return sim.command("http_api", "device").value("device").toObject(); }
    QList<QJsonObject> bodies(const QString &path)
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
            if (v.toObject().value("path").toString() == path)
                out << QJsonDocument::fromJson(v.toObject().value("body").toString().toUtf8()).object();
        return out;
    }
    void mode(const QString &path, const QString &name)
    {
        sim.command("http_api", "mode", {{"path", path}, {"mode", name}, {"status", 500}});
    }
    QString toastText() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    // A face picture registered with the map's devices.
    void registerFace()
    {
        ASSERT_TRUE(page->takeFacePicture(facePicture(dir.file("face.png"), 120, 160, "PNG")));
        ASSERT_TRUE(yd::test::waitUntil([&] { return page->addPending() == 0; }));
        ASSERT_FALSE(page->devFaceInfo().isEmpty());
    }
    void search()
    {
        page->findChild<YdDateTimeEdit *>("m_DateEditStart")
            ->setDateTime(QDateTime(QDate(2026, 12, 5), QTime(0, 0, 0)));
        page->findChild<YdDateTimeEdit *>("m_DateEditEnd")
            ->setDateTime(QDateTime(QDate(2026, 12, 5), QTime(23, 59, 59)));
        QPushButton *button = searchButton();
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QPushButton *searchButton() const
    {
        for (QPushButton *b : page->findChildren<QPushButton *>("tablebtn"))
            if (b->text() == languageText(475))
                return b;
        return nullptr;
    }
    YdClientSvgPushBtn *button(const char *name) const { return page->findChild<YdClientSvgPushBtn *>(name); }
    // Exports through the page's chooser, `typed` entered as the name after
    // `onChooser` ran on the chooser; the lines of `written` (`typed` when
    // empty), none when nothing was written.
    QStringList exportTo(const QString &typed, const std::function<void(QFileDialog *)> &onChooser = {},
                         const QString &written = QString())
    {
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!files)
                return;
            poll.stop();
            if (onChooser)
                onChooser(files);
            auto *edit = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(edit);
            edit->setText(typed);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        poll.start();
        for (QPushButton *b : page->findChildren<QPushButton *>("tablebtn"))
            if (b->text() == languageText(3218))
                QTest::mouseClick(b, Qt::LeftButton);
        poll.stop();
        QFile f(written.isEmpty() ? typed : written);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QString stepText() const { return page->findChild<QLabel *>("m_LabStep")->text(); }
    ydChannelData *playbackChannel() const
    {
        auto *pane = qobject_cast<YdFacePlaybackWidget *>(page->playbackWidget()->pane());
        return pane ? pane->channel() : nullptr;
    }

    yd::test::DevSimProcess sim;
    QNetworkAccessManager nam;
    BusyLog busy;
    Model_MsgHelper toasts;
    std::unique_ptr<YdEMapsModel> maps;
    std::unique_ptr<YdEmapTreeModel> emapTree;
    std::unique_ptr<YdEmapTracking> page;
};

// One recorder with three cameras on one picture map; the person passes
// cameras 1, 3, 2 and 1 again.
class EmapTrackingOneMap : public EmapTrackingTest {
protected:
    void SetUp() override
    {
        EmapTrackingTest::SetUp();
        device = addRecorder("NVR", 3);
        const qint64 map = addMap("Floor");
        addHotSpot(map, channelId(device, 0), 30, 30);
        addHotSpot(map, channelId(device, 1), 160, 45);
        addHotSpot(map, channelId(device, 2), 90, 130);
        setDevice({{"ai_snaps", QJsonArray{snap(0, at(0)), snap(2, at(60)), snap(1, at(120)), snap(0, at(180)),
                                           snap(1, at(240), 40)}}});
        loadPage();
        openMap("Floor");
    }
    ydChannelData *camera(int no) { return tree->findChannelById(channelId(device, no), 3); }
    qint64 device = 0;
};

TEST_F(EmapTrackingOneMap, RegistrationAndSearchBuildTheTrackInTimeOrder)
{
    registerFace();
    EXPECT_EQ(busy.shown, 1);
    EXPECT_EQ(busy.hidden, 1);
    const QList<QJsonObject> adds = bodies("/API/AI/CompareFaces/Add");
    ASSERT_EQ(adds.size(), 1);
    const QJsonObject add = adds.first().value("data").toObject();
    EXPECT_EQ(adds.first().value("msgType").toString(), "AI_addCompareFaces");
    // The page's first picture.
    EXPECT_EQ(add.value("MsgId").toString(), "EmapTracking_Add_ComparePic_ZEZ_1");
    EXPECT_EQ(add.value("FaceInfo").toArray().first().toObject().value("Id").toInt(), -1);
    // A 120 x 160 picture goes as its own bytes.
    QFile own(dir.file("face.png"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(add.value("FaceInfo").toArray().first().toObject().value("Image1").toString().toLatin1(),
              own.readAll().toBase64());
    EXPECT_FALSE(page->findChild<QLabel *>("m_LabPic")->pixmap(Qt::ReturnByValue).isNull());

    search();
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->searchPending() == 0 && !stepText().isEmpty(); }));
    const QJsonObject asked = bodies("/API/AI/SnapedFaces/Search").first().value("data").toObject();
    EXPECT_EQ(asked.value("StartTime").toString(), "2026-12-05 00:00:00");
    EXPECT_EQ(asked.value("EndTime").toString(), "2026-12-05 23:59:59");
    EXPECT_EQ(asked.value("Similarity").toInt(), 70);
    EXPECT_EQ(asked.value("Chn").toArray(), (QJsonArray{0, 1, 2}));
    EXPECT_EQ(asked.value("FaceInfo").toArray().first().toObject().value("Id").toInt(),
              deviceState().value("ai_faces").toArray().first().toObject().value("Id").toInt());
    const QJsonObject fetch = bodies("/API/AI/SnapedFaces/GetByIndex").first().value("data").toObject();
    EXPECT_EQ(fetch.value("Count").toInt(), 4); // the 40 % snap is below the threshold
    EXPECT_EQ(fetch.value("WithFaceImage").toInt(), 0);

    const EmapTrackHits hits = page->hitsOf(page->currentEmap());
    QList<ydChannelData *> order;
    for (const EmapTrackInfo &h : hits)
        order << tree->findChannelById(h.channelId, 3);
    EXPECT_EQ(order, (QList<ydChannelData *>{camera(0), camera(2), camera(1), camera(0)}));
    EXPECT_EQ(hits.first().startTime, QDateTime::fromSecsSinceEpoch(at(0), Qt::UTC));
    EXPECT_EQ(hits.first().endTime, QDateTime::fromSecsSinceEpoch(at(5), Qt::UTC));
    EXPECT_EQ(stepText(), "1/4");
    EXPECT_EQ(playbackChannel(), camera(0));
    EXPECT_TRUE(button("m_BtnPlay")->isEnabled());
    EXPECT_FALSE(button("m_BtnBack")->isEnabled());
    EXPECT_TRUE(button("m_BtnForward")->isEnabled());
    // Only the cameras of the track stay on the map.
    for (Widget_emap_Object *w : page->pictureView()->objectWidgets())
        EXPECT_TRUE(w->isVisible());

    QTest::mouseClick(button("m_BtnForward"), Qt::LeftButton);
    EXPECT_EQ(stepText(), "2/4");
    EXPECT_EQ(playbackChannel(), camera(2));
    page->grab().save(trackShotPath(QStringLiteral("emap_track.png")));
}

TEST_F(EmapTrackingOneMap, TheTrackRunsThroughItsHotSpotsAtEachSpeed)
{
    registerFace();
    search();
    ASSERT_TRUE(yd::test::waitUntil([&] { return stepText() == "1/4"; }));
    const QList<ydChannelData *> expected{camera(0), camera(2), camera(1), camera(0)};
    auto *fast = button("m_BtnFast");
    auto *speedLabel = page->findChild<QLabel *>("m_LabSpeed");
    struct Speed {
        int factor;
        int interval;
    };
    const Speed speeds[] = {{1, 1000}, {2, 500}, {4, 250}, {8, 125}, {16, 62}};
    for (const Speed &s : speeds) {
        SCOPED_TRACE(s.factor);
        QTest::mouseClick(button("m_BtnPlay"), Qt::LeftButton);
        ASSERT_TRUE(page->isStarted());
        // Fast steps the speed up from 1 to the speed of this round.
        for (int f = 1; f < s.factor; f *= 2)
            QTest::mouseClick(fast, Qt::LeftButton);
        EXPECT_EQ(page->speed(), s.factor);
        EXPECT_EQ(page->playTimer().interval(), s.interval);
        EXPECT_EQ(speedLabel->text(), QStringLiteral(">>%1X").arg(s.factor));
        EXPECT_TRUE(page->playTimer().isActive());
        QList<ydChannelData *> seen{playbackChannel()};
        QElapsedTimer clock;
        clock.start();
        int step = 1;
        ASSERT_TRUE(yd::test::waitUntil(
            [&] {
                if (page->currentStep() != step) {
                    step = page->currentStep();
                    seen << playbackChannel();
                }
                return !page->isStarted();
            },
            10000));
        EXPECT_EQ(seen, expected);
        // Three steps at the interval (a coarse timer may fire up to 5 % early).
        EXPECT_GE(clock.elapsed(), 3 * s.interval * 9 / 10);
        // The end of the track keeps the last hit.
        EXPECT_EQ(stepText(), "4/4");
        EXPECT_FALSE(page->playTimer().isActive());
    }
    QTest::mouseClick(button("m_BtnPlay"), Qt::LeftButton);
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(fast, Qt::LeftButton);
    EXPECT_EQ(page->speed(), 1); // Fast after 16 returns to 1
    // Stop by the operator goes back to the first hit.
    QTest::mouseClick(button("m_BtnForward"), Qt::LeftButton);
    QTest::mouseClick(button("m_BtnStop"), Qt::LeftButton);
    EXPECT_FALSE(page->isStarted());
    EXPECT_EQ(stepText(), "1/4");
}

TEST_F(EmapTrackingOneMap, PauseClipsAndTheHitsOfOneCamera)
{
    registerFace();
    search();
    ASSERT_TRUE(yd::test::waitUntil([&] { return stepText() == "1/4"; }));
    auto *play = button("m_BtnPlay");
    QTest::mouseClick(play, Qt::LeftButton);
    // While it runs, a hot spot's double click opens nothing.
    emit page->pictureView()->hotSpotDbClicked(camera(0));
    EXPECT_FALSE(page->trackPopup()->isVisible());
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(page->isPaused());
    EXPECT_FALSE(page->playTimer().isActive());
    emit page->pictureView()->hotSpotDbClicked(camera(0));
    EXPECT_TRUE(page->trackPopup()->isVisible());
    EXPECT_EQ(page->trackPopup()->table()->rowCount(), 2);
    page->trackPopup()->hide();
    // With clips the timer rests and each clip's end moves the track on.
    auto *clips = page->findChild<QCheckBox *>("m_CheckBoxPlayback");
    clips->setChecked(true);
    EXPECT_TRUE(page->playbackWidget()->isVisible());
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_FALSE(page->isPaused());
    EXPECT_FALSE(page->playTimer().isActive());
    EXPECT_FALSE(button("m_BtnFast")->isEnabled());
    emit page->playbackWidget()->FilePlayEndSig(false);
    EXPECT_EQ(stepText(), "2/4");
    EXPECT_EQ(playbackChannel(), camera(2));
    // The monitoring page hiding the tab pauses the track.
    page->setTrackingVisible(false);
    EXPECT_TRUE(page->isPaused());
    EXPECT_FALSE(page->playbackWidget()->isVisible());
    // A search while the track is started is refused.
    QTest::mouseClick(searchButton(), Qt::LeftButton);
    EXPECT_EQ(toastText(), languageText(604));
}

// The clips of the track in a pane that plays as told: the track's pause
// leaves a playing clip alone, and its resume goes on with it rather than
// pausing it.
class EmapTrackingClips : public EmapTrackingTest {
protected:
    struct Pane : YdEventPlaybackPane {
        using YdEventPlaybackPane::YdEventPlaybackPane;
        void setPlaybackInfo(ydChannelData *c, const QDateTime &, const QDateTime &, const QImage &) override
        {
            channel = c;
        }
        QPair<QDateTime, QDateTime> playRange() const override { return {}; }
        QDateTime playedTime() const override { return {}; }
        void seekTo(const QDateTime &) override {}
        void setControlsVisible(bool) override {}
        bool isPlaying() const override { return playing; }
        bool isPaused() const override { return paused; }
        void OnPlayBtnClick() override
        {
            ++plays;
            playing = true;
            paused = false;
        }
        void OnPauseBtnClick() override
        {
            ++pauses;
            paused = true;
        }
        void OnStopBtnClick() override { playing = paused = false; }
        ydChannelData *channel = nullptr;
        bool playing = false, paused = false;
        int plays = 0, pauses = 0;
    };
    void SetUp() override
    {
        EmapTrackingTest::SetUp();
        PlaybackFaceHooks::get().eventPane = [](QWidget *parent) { return new Pane(parent); };
        device = addRecorder("NVR", 2);
        const qint64 map = addMap("Floor");
        addHotSpot(map, channelId(device, 0), 30, 30);
        addHotSpot(map, channelId(device, 1), 160, 45);
        setDevice({{"ai_snaps", QJsonArray{snap(0, at(0)), snap(1, at(60)), snap(0, at(120))}}});
        loadPage();
        openMap("Floor");
    }
    Pane *pane() const { return static_cast<Pane *>(page->playbackWidget()->pane()); }
    qint64 device = 0;
};

TEST_F(EmapTrackingClips, ResumingTheTrackGoesOnWithTheClipThatPlays)
{
    registerFace();
    search();
    ASSERT_TRUE(yd::test::waitUntil([&] { return stepText() == "1/3"; }));
    ASSERT_TRUE(pane());
    auto *clips = page->findChild<QCheckBox *>("m_CheckBoxPlayback");
    ASSERT_TRUE(clips->isEnabled());
    clips->setChecked(true);
    auto *play = button("m_BtnPlay");
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(pane()->plays, 1);
    EXPECT_TRUE(pane()->playing);
    // Paused: the clip plays on.
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(page->isPaused());
    EXPECT_TRUE(pane()->playing);
    EXPECT_FALSE(pane()->paused);
    // Resumed within the clip: it still plays, so its end moves the track on.
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_FALSE(page->isPaused());
    EXPECT_TRUE(pane()->playing);
    EXPECT_FALSE(pane()->paused) << "the resume paused the clip";
    EXPECT_EQ(pane()->pauses, 0);
    EXPECT_EQ(page->playbackWidget()->playImage(), "playback/Controlbar_pause");
    emit page->playbackWidget()->FilePlayEndSig(false);
    EXPECT_EQ(stepText(), "2/3");
    EXPECT_EQ(pane()->channel, tree->findChannelById(channelId(device, 1), 3));
    EXPECT_TRUE(pane()->playing);
    // A clip the operator paused in its window is started again by the resume.
    QTest::mouseClick(play, Qt::LeftButton);
    pane()->OnPauseBtnClick();
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(pane()->playing);
    EXPECT_FALSE(pane()->paused);
}

// Without the face pages' event pane (none installed) there are no clips to
// play along the track: the option is off, and the track runs on its timer.
TEST_F(EmapTrackingTest, WithoutTheFacePagesPaneTheClipOptionIsOff)
{
    PlaybackFaceHooks::get() = {};
    const qint64 device = addRecorder("NVR", 1);
    const qint64 map = addMap("Floor");
    addHotSpot(map, channelId(device, 0), 30, 30);
    loadPage();
    openMap("Floor");
    auto *clips = page->findChild<QCheckBox *>("m_CheckBoxPlayback");
    ASSERT_NE(clips, nullptr);
    EXPECT_FALSE(page->playbackWidget()->canPlay());
    EXPECT_FALSE(clips->isEnabled());
    EXPECT_FALSE(page->playbackWidget()->isVisible());
}

TEST_F(EmapTrackingOneMap, FailedRequestsShowTheToastAndCountAsAnswered)
{
    struct Case {
        const char *what;
        const char *path;
        bool transport; // an HTTP error rather than a refused "Result"
        bool searchStep;
    };
    const Case cases[] = {
        {"registration refused", "/API/AI/CompareFaces/Add", false, false},
        {"registration transport", "/API/AI/CompareFaces/Add", true, false},
        {"search refused", "/API/AI/SnapedFaces/Search", false, true},
        {"search transport", "/API/AI/SnapedFaces/Search", true, true},
        {"fetch refused", "/API/AI/SnapedFaces/GetByIndex", false, true},
        {"fetch transport", "/API/AI/SnapedFaces/GetByIndex", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const Case &other : cases)
            sim.command("http_api", "mode", {{"path", other.path}, {"mode", "auto"}});
        setDevice({{"ai_result", QJsonObject()}});
        if (c.searchStep)
            registerFace();
        if (c.transport)
            mode(c.path, "nonjson");
        else
            setDevice({{"ai_result", QJsonObject{{c.path, 5}}}});
        if (toasts.popup())
            toasts.popup()->hide();
        const int hiddenBefore = busy.hidden;
        if (c.searchStep) {
            search();
            ASSERT_TRUE(yd::test::waitUntil([&] { return page->searchPending() == 0; }));
        } else {
            page->takeFacePicture(facePicture(dir.file("face.png"), 120, 160, "PNG"));
            ASSERT_TRUE(yd::test::waitUntil([&] { return page->addPending() == 0; }));
            EXPECT_TRUE(page->devFaceInfo().isEmpty());
            EXPECT_FALSE(searchButton()->isEnabled());
        }
        EXPECT_EQ(toastText(), languageText(1201));
        EXPECT_EQ(busy.hidden, hiddenBefore + 1);
    }
}

// The operator chooses a second picture before the recorder answered the
// first: the first picture's late answer is not kept, counted or shown; the
// page shows and searches with the second.
TEST_F(EmapTrackingOneMap, ALateRegistrationOfAnEarlierPictureIsNotKept)
{
    auto solid = [this](const QString &name, QColor colour) {
        QImage img(120, 160, QImage::Format_RGB32);
        img.fill(colour);
        const QString path = dir.file(name);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    };
    sim.command("http_api", "mode", {{"path", "/API/AI/CompareFaces/Add"}, {"mode", "auto"}, {"hold", 1.0}});
    ASSERT_TRUE(page->takeFacePicture(solid("first.png", Qt::red)));
    ASSERT_TRUE(yd::test::waitUntil([&] { return bodies("/API/AI/CompareFaces/Add").size() == 1; }));
    ASSERT_TRUE(page->takeFacePicture(solid("second.png", Qt::blue)));
    ASSERT_TRUE(yd::test::waitUntil([&] {
        int done = 0;
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
            if (v.toObject().value("path").toString() == "/API/AI/CompareFaces/Add" && v.toObject().value("done").toBool())
                ++done;
        return done == 2;
    }));
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->addPending() == 0 && !page->devFaceInfo().isEmpty(); }));
    auto *label = page->findChild<QLabel *>("m_LabPic");
    auto shownColour = [label] {
        const QImage shown = label->pixmap(Qt::ReturnByValue).toImage();
        return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
    };
    yd::test::waitUntil([&] { return shownColour() == QColor(Qt::blue); }, 3000);
    EXPECT_EQ(shownColour(), QColor(Qt::blue));
    const QJsonArray faces = deviceState().value("ai_faces").toArray();
    ASSERT_EQ(faces.size(), 2);
    EXPECT_EQ(page->devFaceInfo().first().value("Id").toInt(), faces.at(1).toObject().value("Id").toInt());
}

TEST_F(EmapTrackingOneMap, RecordDaysComeFromTheMonthSearch)
{
    // The month the calendars show (a mark goes only on a day they show).
    const QDate today = QDate::currentDate();
    const QDate month(today.year(), today.month(), 1);
    auto iso = [](const QDate &d) { return formatDate(d, "yyyy-MM-dd"); };
    setDevice({{"fd_record_days", QJsonObject{{"CH1", QJsonArray{iso(month.addDays(2)), iso(month.addMonths(-1))}},
                                              {"CH3", QJsonArray{iso(month.addDays(23))}}}}});
    auto *start = page->findChild<YdDateTimeEdit *>("m_DateEditStart");
    auto *end = page->findChild<YdDateTimeEdit *>("m_DateEditEnd");
    end->markRecordDay(month.addDays(1));
    emit start->monthChanged(month);
    ASSERT_TRUE(yd::test::waitUntil([&] { return start->calendar()->hasMarkedDays(); }));
    const QJsonObject asked = deviceState().value("fd_months").toArray().first().toObject();
    EXPECT_EQ(asked.value("start_date").toString(), formatDate(month, "MM/dd/yyyy"));
    EXPECT_EQ(asked.value("search_type").toString(), "FD");
    EXPECT_EQ(asked.value("stream_type").toString(), "Mainstream");
    EXPECT_EQ(asked.value("channel").toArray(), (QJsonArray{"CH1", "CH2", "CH3"}));
    for (int day = 1; day <= month.daysInMonth(); ++day) {
        start->calendar()->setSelectedDate(month.addDays(day - 1));
        EXPECT_EQ(start->isSelectedDayMarked(), day == 3 || day == 24) << day;
    }
    // The end edit was not asked: its marks stay.
    end->calendar()->setSelectedDate(month.addDays(1));
    EXPECT_TRUE(end->isSelectedDayMarked());

    // A failed month search marks nothing and clears the old marks.
    mode("/API/Playback/SearchMonth/Get", "nonjson");
    emit end->monthChanged(month);
    ASSERT_EQ(page->pendingMonthSearches(), 1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->pendingMonthSearches() == 0; }));
    EXPECT_FALSE(end->calendar()->hasMarkedDays());
}

// A tracking page that closes before its month reply came, while another
// tracking page listens to the same recorder: the page that stays still
// gets its own reply, and the context of the page that went is freed
// whoever hears it (under the leak checker a context left behind shows, and
// one freed twice). The replies are held by the recorder until the page has
// gone, and come good or failing.
TEST_F(EmapTrackingOneMap, AMonthRecordIsItsAskersWhateverOtherPagesListen)
{
    const QDate month(2026, 12, 1);
    setDevice({{"fd_record_days", QJsonObject{{"CH1", QJsonArray{"2026-12-03"}}}}});
    DeviceIteminfo *recorder = list->findDevice(quint64(device));
    ASSERT_NE(recorder, nullptr);
    const char kMonth[] = "/API/Playback/SearchMonth/Get";
    struct Case {
        const char *name;
        const char *mode;
        bool marks; // the page that stays marks its day
    } cases[] = {
        {"reply good", "auto", true},
        {"reply fails", "nonjson", false},
    };
    for (const Case &c : cases) {
        auto leaves = std::make_unique<YdEmapTracking>(emapTree.get());
        // Both pages show the map.
        emit emapTree->ChangeCurEmap(mapNamed("Floor"), false);
        ASSERT_EQ(page->currentEmap(), mapNamed("Floor")) << c.name;
        ASSERT_EQ(leaves->currentEmap(), mapNamed("Floor")) << c.name;
        QList<YdDateTimeEdit *> starts;
        for (YdEmapTracking *p : {page.get(), leaves.get()}) {
            auto *start = p->findChild<YdDateTimeEdit *>("m_DateEditStart");
            ASSERT_NE(start, nullptr);
            // The calendar shows that month (a mark goes only on a day it shows).
            const QSignalBlocker quiet(start);
            start->calendar()->setSelectedDate(month);
            starts << start;
        }
        const int before = bodies(kMonth).size();
        sim.command("http_api", "mode", {{"path", kMonth}, {"mode", c.mode}, {"gate", "month"}});
        for (YdDateTimeEdit *start : qAsConst(starts))
            emit start->monthChanged(month);
        ASSERT_TRUE(yd::test::waitUntil([&] { return bodies(kMonth).size() == before + 2; }, 10000)) << c.name;
        leaves.reset();
        EXPECT_TRUE(recorder->httpClient()->hasPendingRequest(YdEmapTracking::kMonthRequestIndex))
            << c.name << ": the other page's request is not the closing page's to drop";
        sim.command("http_api", "open_gate", {{"gate", "month"}});
        ASSERT_TRUE(yd::test::waitUntil([&] { return page->pendingMonthSearches() == 0; }, 10000))
            << c.name << ": the page that stays takes its own reply";
        ASSERT_TRUE(yd::test::waitUntil(
            [&] { return !recorder->httpClient()->hasPendingRequest(YdEmapTracking::kMonthRequestIndex); }, 10000))
            << c.name;
        QTest::qWait(50);
        const QSignalBlocker quiet(starts.first());
        starts.first()->calendar()->setSelectedDate(QDate(2026, 12, 3));
        EXPECT_EQ(starts.first()->isSelectedDayMarked(), c.marks) << c.name;
    }
    mode(kMonth, "auto");
}

// A month request the client dropped leaves its context's address with the
// page that asked, and the allocator may give that address to the next
// context at once: another page's, asking for the same month. Its reply then
// carries an address the first page still holds; the first page takes
// nothing, and the other page marks its day.
TEST_F(EmapTrackingOneMap, AnotherPagesContextAtAnAddressTheClientFreedIsNotTaken)
{
    const QDate month(2026, 12, 1);
    setDevice({{"fd_record_days", QJsonObject{{"CH1", QJsonArray{"2026-12-03"}}}}});
    DeviceIteminfo *recorder = list->findDevice(quint64(device));
    ASSERT_NE(recorder, nullptr);
    YdEmapTracking second(emapTree.get());
    emit emapTree->ChangeCurEmap(mapNamed("Floor"), false);
    ASSERT_EQ(second.currentEmap(), mapNamed("Floor"));
    QList<YdDateTimeEdit *> starts;
    for (YdEmapTracking *p : {page.get(), &second}) {
        auto *start = p->findChild<YdDateTimeEdit *>("m_DateEditStart");
        ASSERT_NE(start, nullptr);
        const QSignalBlocker quiet(start);
        start->calendar()->setSelectedDate(month);
        starts << start;
    }
    sim.command("http_api", "mode", {{"path", "/API/Playback/SearchMonth/Get"}, {"mode", "auto"}, {"gate", "month"}});
    // The second page asks first (its request is dropped too), then the
    // first page, whose context the client frees; then the second again.
    emit starts[1]->monthChanged(month);
    emit starts[0]->monthChanged(month);
    recorder->httpClient()->abortRequests(YdEmapTracking::kMonthRequestIndex);
    emit starts[1]->monthChanged(month);
    ASSERT_TRUE(recorder->httpClient()->hasPendingRequest(YdEmapTracking::kMonthRequestIndex));
    sim.command("http_api", "open_gate", {{"gate", "month"}});
    ASSERT_TRUE(yd::test::waitUntil(
        [&] { return !recorder->httpClient()->hasPendingRequest(YdEmapTracking::kMonthRequestIndex); }, 10000));
    QTest::qWait(50);
    for (YdDateTimeEdit *start : qAsConst(starts)) {
        const QSignalBlocker quiet(start);
        start->calendar()->setSelectedDate(QDate(2026, 12, 3));
    }
    EXPECT_TRUE(starts[1]->isSelectedDayMarked()) << "the second page's reply was taken from it";
    EXPECT_FALSE(starts[0]->isSelectedDayMarked()) << "the first page took the second page's reply";
    mode("/API/Playback/SearchMonth/Get", "auto");
}

TEST_F(EmapTrackingOneMap, ThePictureFileIsBoundedAndItsSideChecked)
{
    struct Case {
        const char *what;
        int w, h;
        const char *format;
        bool taken;
    };
    const Case cases[] = {
        {"80 x 80", 80, 80, "PNG", true},
        {"800 x 800", 800, 800, "PNG", true},
        {"79 wide", 79, 100, "PNG", false},
        {"801 high", 100, 801, "PNG", false},
        // 420 x 420 pixels uncompressed: more than 512,000 bytes on disk.
        {"a file above the bound", 420, 420, "BMP", false},
        {"the same picture compressed", 420, 420, "PNG", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = facePicture(dir.file(QStringLiteral("p%1x%2.%3").arg(c.w).arg(c.h).arg(c.format)),
                                         c.w, c.h, c.format);
        if (QString(c.what) == "a file above the bound") {
            ASSERT_GT(QFileInfo(path).size(), YdEmapTracking::kMaxPictureFileBytes);
        }
        page->findChild<QLabel *>("m_LabPic")->clear();
        EXPECT_EQ(page->takeFacePicture(path), c.taken);
        EXPECT_EQ(!page->faceInfo().isEmpty(), c.taken);
        if (c.taken) {
            ASSERT_TRUE(yd::test::waitUntil([&] { return page->addPending() == 0; }));
        }
        QMetaObject::invokeMethod(page.get(), "OnBtnDelClicked");
    }
    // A not-a-picture file of any size is refused too.
    EXPECT_FALSE(page->takeFacePicture(dir.write("x.jpg", QByteArray(1000, 'x'))));
}

TEST_F(EmapTrackingOneMap, AddingOrDeletingAnObjectDiscardsTheMapsHits)
{
    registerFace();
    search();
    ASSERT_TRUE(yd::test::waitUntil([&] { return stepText() == "1/4"; }));
    YdEmap *map = page->currentEmap();
    QList<YdEmapObject *> objects = maps->objectsOfEmap(map->ID);
    ASSERT_EQ(objects.size(), 3);
    // A change of an object keeps the track.
    maps->updateEmapobj(map, objects.first(), YdEMapsModel::ObjectModified);
    EXPECT_EQ(page->hitsOf(map).size(), 4);
    EXPECT_EQ(stepText(), "1/4");
    // A deletion drops it.
    YdEmapObject *gone = objects.last();
    ASSERT_TRUE(maps->deleteEmapObject(gone));
    // Out of the model, the record is the test's to free.
    const std::unique_ptr<YdEmapObject> goneRecord(gone);
    maps->updateEmapobj(map, gone, YdEMapsModel::ObjectDeleted);
    EXPECT_TRUE(page->hitsOf(map).isEmpty());
    EXPECT_EQ(stepText(), QString());
    EXPECT_FALSE(button("m_BtnPlay")->isEnabled());
    EXPECT_EQ(page->pictureView()->objectWidgets().size(), 2);
    // Exporting a map without hits only says so.
    QPushButton *exportButton = nullptr;
    for (QPushButton *b : page->findChildren<QPushButton *>("tablebtn"))
        if (b->text() == languageText(3218))
            exportButton = b;
    ASSERT_TRUE(exportButton);
    QTest::mouseClick(exportButton, Qt::LeftButton);
    EXPECT_EQ(toastText(), languageText(1421));
}

TEST_F(EmapTrackingOneMap, ARefusedPictureAsksToChooseAgain)
{
    const QString small = facePicture(dir.file("small.png"), 60, 60, "PNG");
    const QString good = facePicture(dir.file("good.png"), 120, 160, "PNG");
    int boxes = 0;
    QStringList chosen{small, good};
    // Each time the chooser shows, the next file is typed into it; the box
    // about the refused one is answered yes.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *files = qobject_cast<QFileDialog *>(w)) {
            if (chosen.isEmpty())
                return;
            // The toolkit keeps the patterns, not the filter's last blank.
            EXPECT_EQ(files->nameFilters().value(0).trimmed(), "*.jpg *.jpeg *.png *.bmp");
            auto *edit = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(edit);
            edit->setText(chosen.takeFirst());
            QTest::keyClick(edit, Qt::Key_Return);
        } else if (auto *frame = qobject_cast<Dialog_Base *>(w)) {
            auto *box = qobject_cast<Widget_ConfirmBox *>(frame->content());
            ASSERT_TRUE(box);
            EXPECT_EQ(box->messageLabel()->text(), languageText(3219));
            ++boxes;
            QTest::mouseClick(box->yesButton(), Qt::LeftButton);
        }
    });
    poll.start();
    QTest::mouseClick(page->findChildren<QToolButton *>("compareOPBtn").first(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->faceInfo().isEmpty() && page->addPending() == 0; }));
    poll.stop();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(YdEmapTracking::lastFolder(), QFileInfo(good).absolutePath());
    EXPECT_EQ(lastUsedFolder(), QFileInfo(good).absolutePath()) << "the folder is the program's";
    EXPECT_EQ(bodies("/API/AI/CompareFaces/Add").size(), 1);
}

TEST_F(EmapTrackingOneMap, ExportWritesTheTrackToTheChosenFile)
{
    registerFace();
    search();
    ASSERT_TRUE(yd::test::waitUntil([&] { return stepText() == "1/4"; }));
    const QString path = dir.file("track.csv");
    const QStringList lines = exportTo(path, [](QFileDialog *files) {
        EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(files->nameFilters(), (QStringList{"*.xlsx", "*.csv"}));
    });
    ASSERT_EQ(lines.size(), 5); // the header and the four hits
    EXPECT_TRUE(lines.at(1).contains("12/05/2026 10:00:00"));
    EXPECT_TRUE(lines.at(2).contains("12/05/2026 10:01:00"));
    EXPECT_EQ(YdEmapTracking::lastFolder(), dir.path());
    EXPECT_EQ(lastUsedFolder(), dir.path());

    // A name typed without a suffix, the "*.csv" filter chosen: the file is
    // written as that kind.
    const QStringList typed = exportTo(
        dir.file("typed"),
        [](QFileDialog *files) {
            auto *kinds = files->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            ASSERT_TRUE(kinds);
            QTest::keyClick(kinds, Qt::Key_Down);
            ASSERT_EQ(files->selectedNameFilter(), "*.csv");
        },
        dir.file("typed.csv"));
    EXPECT_EQ(typed.size(), 5);
    EXPECT_EQ(toastText(), dir.file("typed.csv"));
}

// A camera of the track deleted after the search, with no map page open:
// its hot spot leaves the map and the map's hits go with it, so that no
// step, pop-up play or export afterwards reads the gone camera.
class EmapTrackingCameraGone : public EmapTrackingOneMap, public ::testing::WithParamInterface<const char *> {
protected:
    void removeCamera()
    {
        if (std::string(GetParam()) == "Channel")
            tree->removeChannel(channelId(device, 2));
        else
            list->deleteDevice(-1, nullptr, list->findDevice(quint64(device)));
        flushDatabase();
    }
};

TEST_P(EmapTrackingCameraGone, TheTrackReadsNothingOfTheGoneCamera)
{
    registerFace();
    search();
    ASSERT_TRUE(yd::test::waitUntil([&] { return stepText() == "1/4"; }));
    YdEmap *map = page->currentEmap();
    // The hits of the third camera are listed in the pop-up.
    emit page->pictureView()->hotSpotDbClicked(camera(2));
    ASSERT_TRUE(page->trackPopup()->isVisible());
    ASSERT_EQ(page->trackPopup()->playButtons().size(), 1);
    if (toasts.popup())
        toasts.popup()->hide();

    removeCamera();
    ASSERT_FALSE(tree->findChannelById(channelId(device, 2), 3));
    EXPECT_TRUE(page->hitsOf(map).isEmpty());
    EXPECT_EQ(stepText(), QString());
    EXPECT_FALSE(button("m_BtnPlay")->isEnabled());
    EXPECT_FALSE(button("m_BtnForward")->isEnabled());
    EXPECT_FALSE(page->trackPopup()->isVisible());
    EXPECT_TRUE(page->trackPopup()->playButtons().isEmpty());
    EXPECT_EQ(playbackChannel(), nullptr);
    EXPECT_TRUE(exportTo(dir.file("gone.csv")).isEmpty());
    EXPECT_EQ(toastText(), languageText(1421));
}

INSTANTIATE_TEST_SUITE_P(Cases, EmapTrackingCameraGone, ::testing::Values("Channel", "Device"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

// Tracking works on picture maps only: an online map collects no camera.
class EmapTrackingOnlineMap : public EmapTrackingTest {
protected:
    void SetUp() override
    {
        EmapTrackingTest::SetUp();
        const qint64 device = addRecorder("NVR", 1);
        addHotSpot(addMap("Floor"), channelId(device, 0), 30, 30);
        const qint64 map = exec("INSERT INTO TEmap(Name,Path,Reserve1,Reserve2) VALUES('Street','',0,1)").toLongLong();
        exec("INSERT INTO TEmapObject(CoordinateX,CoordinateY,Type,EmapID,ChannelID,LinkMapID,Name,ColorName,"
             "picType,Reserve4,Reserve5) VALUES(116.4,39.9,0,?,?,-1,'cam','Red',0,'White',90)",
             {map, channelId(device, 0)});
        loadPage();
    }
};

TEST_F(EmapTrackingOnlineMap, AnOnlineMapWithoutItsViewLeavesThePictureViewAndAsksNoDevice)
{
    openMap("Floor");
    EXPECT_EQ(page->getEmapDevices().size(), 1);
    YdEmap *street = mapNamed("Street");
    ASSERT_TRUE(street);
    emit emapTree->ChangeCurEmap(street, false);
    ASSERT_EQ(page->currentEmap(), street);
    auto *stack = page->findChild<QStackedWidget *>("m_StackedWidget");
    EXPECT_EQ(stack->currentIndex(), 0);
    // The picture page still shows the floor plan, whose cameras are not the street's.
    EXPECT_TRUE(page->getEmapDevices().isEmpty());
    EXPECT_TRUE(page->takeFacePicture(facePicture(dir.file("face.png"), 120, 160, "PNG")));
    EXPECT_EQ(page->addPending(), 0);
    EXPECT_FALSE(searchButton()->isEnabled());
    emit page->findChild<YdDateTimeEdit *>("m_DateEditStart")->monthChanged(QDate(2026, 12, 1));
    EXPECT_EQ(page->pendingMonthSearches(), 0);
    EXPECT_TRUE(bodies("/API/AI/CompareFaces/Add").isEmpty());
}

// With the Persian interface a month spans two calendar months: each month
// change asks each device for the month and for the one before.
class EmapTrackingPersian : public EmapTrackingTest {
protected:
    void SetUp() override
    {
        EmapTrackingTest::SetUp();
        const qint64 device = addRecorder("NVR", 1);
        addHotSpot(addMap("Floor"), channelId(device, 0), 30, 30);
        setDevice({{"fd_record_days", QJsonObject{{"CH1", QJsonArray{formatDate(month.addDays(2), "yyyy-MM-dd")}}}}});
        loadPage();
        // As read from the language setting at construction (the settings
        // store is shared with other test processes, so it is not written).
        page->setPersian(true);
        openMap("Floor");
    }
    const QDate month{QDate::currentDate().year(), QDate::currentDate().month(), 1};
};

TEST_F(EmapTrackingPersian, AMonthChangeAsksForThisMonthAndTheOneBefore)
{
    auto *start = page->findChild<YdDateTimeEdit *>("m_DateEditStart");
    emit start->monthChanged(month);
    ASSERT_TRUE(yd::test::waitUntil([&] {
        return deviceState().value("fd_months").toArray().size() == 2 && page->pendingMonthSearches() == 0;
    }));
    QStringList asked;
    for (const QJsonValue &v : deviceState().value("fd_months").toArray())
        asked << v.toObject().value("start_date").toString();
    EXPECT_EQ(asked, (QStringList{formatDate(month, "MM/dd/yyyy"), formatDate(month.addMonths(-1), "MM/dd/yyyy")}));
    // The second answer, of the month before, keeps the first one's marks.
    start->calendar()->setSelectedDate(month.addDays(2));
    EXPECT_TRUE(start->isSelectedDayMarked());
}

TEST(EmapTrackingPicture, LargePicturesAreFittedIntoTheirBox)
{
    struct Case {
        QSize in, out;
    };
    const Case cases[] = {
        {{150, 200}, {150, 200}}, {{151, 200}, {149, 198}}, {{200, 300}, {133, 200}}, {{400, 400}, {150, 150}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(YdEmapTracking::facePictureSize(c.in), c.out) << c.in.width() << "x" << c.in.height();
}

// Two maps share one recorder: camera 1 is on both, camera 2 only on the
// first; a second recorder on the first map is reached only through an SDK
// session that is not open.
class EmapTrackingTwoMaps : public EmapTrackingTest {
protected:
    void SetUp() override
    {
        EmapTrackingTest::SetUp();
        device = addRecorder("NVR", 2);
        sdkOnly = addRecorder("SdkOnly", 1);
        const qint64 a = addMap("A");
        const qint64 b = addMap("B");
        addHotSpot(a, channelId(device, 0), 30, 30);
        addHotSpot(a, channelId(device, 1), 150, 120);
        addHotSpot(a, channelId(sdkOnly, 0), 120, 30);
        addHotSpot(b, channelId(device, 0), 100, 100);
        setDevice({{"ai_snaps", QJsonArray{snap(0, at(0)), snap(1, at(30))}}});
        loadPage();
        list->findDevice(quint64(sdkOnly))->m_portType = 2;
        openMap("A");
    }
    qint64 device = 0;
    qint64 sdkOnly = 0;
};

TEST_F(EmapTrackingTwoMaps, HitsGoToTheSearchedMapAfterASwitch)
{
    registerFace();
    // The fetch is held so that the operator can switch maps first.
    sim.command("http_api", "mode", {{"path", "/API/AI/SnapedFaces/GetByIndex"}, {"mode", "echo"}, {"delay", 1.0}});
    search();
    ASSERT_TRUE(yd::test::waitUntil([&] { return !bodies("/API/AI/SnapedFaces/GetByIndex").isEmpty(); }));
    openMap("B");
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->searchPending() == 0; }));
    EXPECT_EQ(page->hitsOf(mapNamed("A")).size(), 2);
    EXPECT_TRUE(page->hitsOf(mapNamed("B")).isEmpty());
    EXPECT_EQ(stepText(), QString());
    openMap("A");
    EXPECT_EQ(stepText(), "1/2");
}

// The operator searches map A, opens map B and searches again before A's
// fetch is answered: A's late answer (what the recorder knew when asked)
// is none of B's answers and lands nowhere; B gets its own.
TEST_F(EmapTrackingTwoMaps, ALateAnswerOfAnEarlierSearchLandsNowhere)
{
    registerFace();
    sim.command("http_api", "mode", {{"path", "/API/AI/SnapedFaces/GetByIndex"}, {"mode", "auto"}, {"hold", 1.0}});
    search();
    ASSERT_TRUE(yd::test::waitUntil([&] { return bodies("/API/AI/SnapedFaces/GetByIndex").size() == 1; }));
    openMap("B");
    search();
    ASSERT_TRUE(yd::test::waitUntil([&] { return bodies("/API/AI/SnapedFaces/GetByIndex").size() == 2; }));
    // Both fetches answered and read.
    ASSERT_TRUE(yd::test::waitUntil([&] {
        int done = 0;
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
            if (v.toObject().value("path").toString() == "/API/AI/SnapedFaces/GetByIndex"
                && v.toObject().value("done").toBool())
                ++done;
        return done == 2;
    }));
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->searchPending() == 0 && !stepText().isEmpty(); }));
    QTest::qWait(100);
    const EmapTrackHits onB = page->hitsOf(mapNamed("B"));
    ASSERT_EQ(onB.size(), 1);
    EXPECT_EQ(onB.first().channelId, channelId(device, 0));
    EXPECT_TRUE(page->hitsOf(mapNamed("A")).isEmpty());
    EXPECT_EQ(stepText(), "1/1");
}

// A month asked on map A and answered after the operator opened map B,
// whose recorder is the same: the days of A's cameras mark nothing on B.
TEST_F(EmapTrackingTwoMaps, RecordDaysAnsweredAfterAnotherMapOpenedMarkNothing)
{
    const QDate month(2026, 12, 1);
    setDevice({{"fd_record_days", QJsonObject{{"CH2", QJsonArray{"2026-12-09"}}}}});
    sim.command("http_api", "mode", {{"path", "/API/Playback/SearchMonth/Get"}, {"mode", "auto"}, {"hold", 1.0}});
    auto *start = page->findChild<YdDateTimeEdit *>("m_DateEditStart");
    // The calendar shows that month (a mark goes only on a day it shows).
    start->calendar()->setSelectedDate(month);
    emit start->monthChanged(month);
    ASSERT_EQ(page->pendingMonthSearches(), 1);
    openMap("B");
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->pendingMonthSearches() == 0; }));
    start->calendar()->setSelectedDate(QDate(2026, 12, 9));
    EXPECT_FALSE(start->isSelectedDayMarked());
    EXPECT_FALSE(start->calendar()->hasMarkedDays());
}

TEST_F(EmapTrackingTwoMaps, PendingCountsCountOnlyRequestsSent)
{
    ASSERT_EQ(page->getEmapDevices().size(), 2);
    // Registration and search complete although one of the two devices could
    // not be asked.
    registerFace();
    EXPECT_EQ(bodies("/API/AI/CompareFaces/Add").size(), 1);
    search();
    EXPECT_EQ(page->searchPending(), 1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->searchPending() == 0 && stepText() == "1/2"; }));
    EXPECT_EQ(busy.shown, 2);
    EXPECT_EQ(busy.hidden, 2);
}

// Two recorders on one map, each its own simulated device: one of them
// fails or answers nothing while the other answers. What arrived is drawn,
// the failure is said, and the search still ends.
class EmapTrackingTwoRecorders : public EmapTrackingTest {
protected:
    void SetUp() override
    {
        EmapTrackingTest::SetUp();
        ASSERT_TRUE(other.start({"http_api"})) << other.error().toStdString();
        std::tie(good, bad) = addTwoRecordersOnAFloor("NVR2");
        setDevice({{"ai_snaps", QJsonArray{snap(0, at(0)), snap(0, at(90))}}});
        other.command("http_api", "device", {{"set", QJsonObject{{"ai_snaps", QJsonArray{snap(0, at(30))}}}}});
        loadPage();
        list->findDevice(quint64(bad))->m_webPort = other.port("http_api");
        openMap("Floor");
    }
    yd::test::DevSimProcess other;
    qint64 good = 0, bad = 0;
};

TEST_F(EmapTrackingTwoRecorders, OneRecorderFailingOrEmptyLeavesTheOthersHits)
{
    struct Case {
        const char *what;
        const char *path;
        const char *mode;   // of the second recorder's path, "" for a refused "Result"
        bool failed;        // the failure is said
    };
    const Case cases[] = {
        {"search transport", "/API/AI/SnapedFaces/Search", "nonjson", true},
        {"search refused", "/API/AI/SnapedFaces/Search", "", true},
        {"fetch transport", "/API/AI/SnapedFaces/GetByIndex", "nonjson", true},
        {"fetch refused", "/API/AI/SnapedFaces/GetByIndex", "", true},
        {"no snapshot", "", "", false},
    };
    registerFace();
    ASSERT_EQ(page->devFaceInfo().size(), 2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *path : {"/API/AI/SnapedFaces/Search", "/API/AI/SnapedFaces/GetByIndex"})
            other.command("http_api", "mode", {{"path", path}, {"mode", "auto"}});
        other.command("http_api", "device", {{"set", QJsonObject{{"ai_result", QJsonObject()}}}});
        if (!*c.path)
            other.command("http_api", "device", {{"set", QJsonObject{{"ai_snaps", QJsonArray()}}}});
        else if (*c.mode)
            other.command("http_api", "mode", {{"path", c.path}, {"mode", c.mode}});
        else
            other.command("http_api", "device", {{"set", QJsonObject{{"ai_result", QJsonObject{{c.path, 5}}}}}});
        if (toasts.popup())
            toasts.popup()->hide();
        const int hiddenBefore = busy.hidden;
        search();
        ASSERT_TRUE(yd::test::waitUntil([&] { return page->searchPending() == 0; }));
        // The first recorder's two sightings, none of the second's.
        const EmapTrackHits hits = page->hitsOf(page->currentEmap());
        ASSERT_EQ(hits.size(), 2);
        for (const EmapTrackInfo &h : hits)
            EXPECT_EQ(h.channelId, channelId(good, 0));
        EXPECT_EQ(stepText(), "1/2");
        EXPECT_EQ(playbackChannel(), tree->findChannelById(channelId(good, 0), 3));
        EXPECT_EQ(toastText(), c.failed ? languageText(1201) : QString());
        EXPECT_EQ(busy.hidden, hiddenBefore + 1);
    }
}

// A recorder on its web API and a second one reached only through its SDK
// session, whose answers the tunnel below fails: refused, unreadable, or
// lost with the session. The failure on the tunnel counts as that
// recorder's answer, so the first recorder's face and hits are used.
class EmapTrackingSdkRecorder : public EmapTrackingTest {
protected:
    enum class Failure { Refused, Unreadable, Lost };
    struct Tunnel : DeviceApiEnv {
        DeviceIteminfo *device = nullptr;
        Failure failure = Failure::Refused;
        QList<QJsonObject> sent;
        int sendSessionData(DeviceIteminfo *d, void *, const char *bytes, int length) override
        {
            if (d != device)
                return -1;
            const QJsonObject request = QJsonDocument::fromJson(QByteArray(bytes, length)).object();
            sent << request;
            const QString msgId = request.value("data").toObject().value("MsgId").toString();
            QPointer<DeviceIteminfo> target(d);
            const Failure how = failure;
            QTimer::singleShot(0, [target, how, msgId] {
                if (!target || !target->m_faceOperate)
                    return;
                FaceOperateObj *hub = target->m_faceOperate;
                if (how == Failure::Refused)
                    hub->routeTunnelReply(
                        QJsonDocument(QJsonObject{{"data", QJsonObject{{"MsgId", msgId}, {"Result", 5}}}}).toJson(),
                        target);
                else if (how == Failure::Unreadable)
                    hub->routeTunnelReply("\x01\x02 not json", target);
                else
                    hub->tunnelAnswerLost(target, true);
            });
            return 0;
        }
    };
    void SetUp() override
    {
        EmapTrackingTest::SetUp();
        std::tie(web, sdk) = addTwoRecordersOnAFloor("Gate");
        setDevice({{"ai_snaps", QJsonArray{snap(0, at(0)), snap(0, at(60))}}});
        loadPage();
        DeviceIteminfo *gate = list->findDevice(quint64(sdk));
        gate->m_portType = 2;
        gate->m_conn = &conn;
        gate->m_httpClientSession = &session;
        tunnel.device = gate;
        DeviceApiEnv::install(&tunnel);
        openMap("Floor");
    }
    void TearDown() override
    {
        if (DeviceIteminfo *gate = list ? list->findDevice(quint64(sdk)) : nullptr) {
            gate->m_conn = nullptr;
            gate->m_httpClientSession = nullptr;
        }
        DeviceApiEnv::install(nullptr);
        EmapTrackingTest::TearDown();
    }
    qint64 web = 0, sdk = 0;
    ydDev conn{98};
    int session = 0;
    Tunnel tunnel;
};

TEST_F(EmapTrackingSdkRecorder, AFailureOnTheTunnelCountsAsThatRecordersAnswer)
{
    const struct {
        const char *what;
        Failure failure;
    } cases[] = {{"refused", Failure::Refused}, {"unreadable", Failure::Unreadable}, {"lost", Failure::Lost}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        tunnel.failure = c.failure;
        tunnel.sent.clear();
        const int hiddenBefore = busy.hidden;
        ASSERT_TRUE(page->takeFacePicture(facePicture(dir.file("face.png"), 120, 160, "PNG")));
        EXPECT_EQ(page->addPending(), 2);
        ASSERT_TRUE(yd::test::waitUntil([&] { return page->addPending() == 0; }, 5000));
        EXPECT_EQ(tunnel.sent.size(), 1);
        EXPECT_EQ(page->devFaceInfo().keys(), QList<DeviceIteminfo *>{list->findDevice(quint64(web))});
        EXPECT_TRUE(searchButton()->isEnabled());
        EXPECT_EQ(busy.hidden, hiddenBefore + 1);

        search();
        EXPECT_EQ(page->searchPending(), 2);
        ASSERT_TRUE(yd::test::waitUntil([&] { return page->searchPending() == 0; }, 5000));
        EXPECT_EQ(tunnel.sent.size(), 2);
        EXPECT_EQ(page->hitsOf(page->currentEmap()).size(), 2);
        EXPECT_EQ(stepText(), "1/2");
        EXPECT_EQ(busy.hidden, hiddenBefore + 2);
    }
}

// A recorder with one camera on the map and a second recorder whose camera
// the operator places on the map (and takes off it again) while the page
// works.
class EmapTrackingLateCamera : public EmapTrackingTest {
protected:
    void SetUp() override
    {
        EmapTrackingTest::SetUp();
        first = addRecorder("NVR", 1);
        second = addRecorder("NVR2", 1);
        addHotSpot(addMap("Floor"), channelId(first, 0), 30, 30);
        setDevice({{"ai_snaps", QJsonArray{snap(0, at(0))}}});
        loadPage();
        openMap("Floor");
    }
    DeviceIteminfo *record(qint64 id) const { return list->findDevice(quint64(id)); }
    // The second recorder's camera placed on the map, as the map pages do it.
    YdEmapObject *placeSecondCamera()
    {
        auto *o = new YdEmapObject;
        o->CoordinateX = 150;
        o->CoordinateY = 120;
        o->EmapID = qint64(page->currentEmap()->ID);
        o->ChannelID = channelId(second, 0);
        o->Name = QStringLiteral("cam2");
        EXPECT_TRUE(maps->addEmapObject(o));
        maps->updateEmapobj(page->currentEmap(), o, YdEMapsModel::ObjectAdded);
        return o;
    }
    qint64 first = 0;
    qint64 second = 0;
};

TEST_F(EmapTrackingLateCamera, ARegistrationRepliedAfterACameraWasAddedKeepsEveryDevicesFace)
{
    // Both registrations are under way at once: the second recorder's camera
    // comes onto the map while the first recorder has not answered yet.
    sim.command("http_api", "mode", {{"path", "/API/AI/CompareFaces/Add"}, {"mode", "echo"}, {"delay", 0.5}});
    ASSERT_TRUE(page->takeFacePicture(facePicture(dir.file("face.png"), 120, 160, "PNG")));
    placeSecondCamera();
    ASSERT_EQ(page->getEmapDevices().size(), 2);
    ASSERT_TRUE(yd::test::waitUntil([&] {
        const QJsonArray requests = sim.command("http_api", "requests").value("requests").toArray();
        int done = 0;
        for (const QJsonValue &v : requests)
            if (v.toObject().value("path").toString() == "/API/AI/CompareFaces/Add"
                && v.toObject().value("done").toBool())
                ++done;
        return done == 2;
    }));
    // Both answers are in once the client has read them.
    yd::test::waitUntil([&] { return page->devFaceInfo().size() == 2; }, 2000);
    EXPECT_EQ(page->devFaceInfo().size(), 2);
    EXPECT_TRUE(page->devFaceInfo().contains(record(first)));
    EXPECT_TRUE(page->devFaceInfo().contains(record(second)));
    EXPECT_TRUE(searchButton()->isEnabled());
    EXPECT_FALSE(page->findChild<QLabel *>("m_LabPic")->pixmap(Qt::ReturnByValue).isNull());
    // Each recorder is searched with the face it gave back.
    sim.command("http_api", "mode", {{"path", "/API/AI/CompareFaces/Add"}, {"mode", "auto"}});
    search();
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->searchPending() == 0; }));
    EXPECT_NE(toastText(), languageText(1201));
    for (const QJsonObject &body : bodies("/API/AI/SnapedFaces/Search"))
        EXPECT_GT(body.value("data").toObject().value("FaceInfo").toArray().first().toObject().value("Id").toInt(),
                  0);
}

TEST_F(EmapTrackingLateCamera, ARecorderWhoseLastCameraLeavesTheMapIsNoLongerHeard)
{
    registerFace();
    YdEmapObject *placed = placeSecondCamera();
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->devFaceInfo().size() == 2; }));
    ASSERT_TRUE(maps->deleteEmapObject(placed));
    maps->updateEmapobj(page->currentEmap(), placed, YdEMapsModel::ObjectDeleted);
    EXPECT_EQ(page->getEmapDevices(), (QList<DeviceIteminfo *>{record(first)}));
    // A search of the first recorder is under way; a failure reported by the
    // second recorder's hub is not one of its answers.
    sim.command("http_api", "mode", {{"path", "/API/AI/SnapedFaces/Search"}, {"mode", "echo"}, {"delay", 0.5}});
    search();
    ASSERT_EQ(page->searchPending(), 1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !bodies("/API/AI/SnapedFaces/Search").isEmpty(); }));
    const QString asked = bodies("/API/AI/SnapedFaces/Search").last().value("data").toObject().value("MsgId").toString();
    emit record(second)->m_faceOperate->Req_FailedReply(273, asked, record(second));
    EXPECT_EQ(page->searchPending(), 1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->searchPending() == 0 && stepText() == "1/1"; }));
    delete placed;
}

TEST_F(EmapTrackingLateCamera, ASearchWhoseFetchCannotGoOutStillEnds)
{
    registerFace();
    sim.command("http_api", "mode", {{"path", "/API/AI/SnapedFaces/Search"}, {"mode", "echo"}, {"delay", 0.5}});
    const int hiddenBefore = busy.hidden;
    search();
    ASSERT_EQ(page->searchPending(), 1);
    // Between the search and its answer the recorder became reachable only
    // through an SDK session, which is not open: the fetch cannot be sent.
    record(first)->m_portType = 2;
    ASSERT_TRUE(yd::test::waitUntil([&] { return !bodies("/API/AI/SnapedFaces/Search").isEmpty(); }));
    yd::test::waitUntil([&] { return page->searchPending() == 0; }, 3000);
    EXPECT_EQ(page->searchPending(), 0);
    EXPECT_TRUE(bodies("/API/AI/SnapedFaces/GetByIndex").isEmpty());
    EXPECT_EQ(toastText(), languageText(1201)); // no hit
    EXPECT_EQ(busy.hidden, hiddenBefore + 1);
}

} // namespace
