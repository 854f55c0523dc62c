// The PTZ road of a device reached through the device SDK (the simulated
// SDK protocol): commands reach the device with their speed, presets are
// counted as the device takes them, refusals and failures are shown.

#include "ptz_fixture.h"
#include "presetcruisemodel.h"
#include "ptzcontrolwidget.h"
#include "previewptz.h"
#include "yddevparamwrap.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ptzpushbutton.h"
#include "ydptzwindow.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenlayout.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QDir>
#include <QSpinBox>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

#include <cstring>
#include <gtest/gtest.h>

namespace {

class PtzSdkRoad : public previewtest::LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        ASSERT_TRUE(startDevice(2));
        win = std::make_unique<YdPtzWindow>();
        win->openForChannel(channel(0));
    }
    void TearDown() override
    {
        win.reset();
        forgetPtzPresetBook(channel(0));
        LiveSim::TearDown();
    }
    QJsonArray ptzRecords() { return sim.command("sdk", "stats").value("ptz").toArray(); }
    QJsonObject ptzState(int ch)
    {
        return sim.command("sdk", "stats").value("ptz_state").toObject().value(QString::number(ch)).toObject();
    }
    void setConfig(const QJsonObject &c) { sim.command("sdk", "set", {{"config", c}}); }

    ptztest::RecordingPtzEnv ptzEnv;
    std::unique_ptr<YdPtzWindow> win;
};

TEST_F(PtzSdkRoad, DirectionAndLensCommandsReachTheDeviceWithTheirSpeed)
{
    struct Case {
        int type;
        int code; // the device's command code of the operation
    } cases[] = {{1, 1}, {8, 3}, {2, 6}, {10, 11}, {13, 14}, {15, 16}};
    int n = 0;
    for (const Case &c : cases) {
        win->ptzNormalRes(c.type, true, 20 + c.type, "");
        win->ptzNormalRes(c.type, false, 20 + c.type, "");
        n += 2;
        const QJsonArray recs = ptzRecords();
        ASSERT_EQ(recs.size(), n);
        for (int k : {n - 2, n - 1}) {
            const QJsonArray r = recs.at(k).toArray();
            EXPECT_EQ(r.at(0).toInt(), c.code) << c.type;
            const QJsonArray words = r.at(1).toArray();
            EXPECT_EQ(words.at(0).toInt(), 0);              // channel
            EXPECT_EQ(words.at(1).toInt(), k == n - 2 ? 0 : 1); // start, stop
            EXPECT_EQ(words.at(2).toInt(), 20 + c.type);    // speed
        }
    }
    // Only starts are logged.
    EXPECT_EQ(ptzEnv.logged.size(), int(sizeof(cases) / sizeof(cases[0])));
}

TEST_F(PtzSdkRoad, PresetsAreCountedAsTheDeviceTakesThem)
{
    win->ptzPresetRes(4, 16, 0, 50, 0, QString());
    win->ptzPresetRes(4, 16, 40, 50, 0, QString());
    const PtzPresetBook &book = ptzPresetBook(channel(0));
    EXPECT_EQ(book.presetNumbers, QList<int>{5});
    EXPECT_EQ(book.presetCount, 1);
    EXPECT_EQ(book.presetTimes.value(5), 40);
    EXPECT_EQ(ptzState(0).value("presets").toObject().value("5").toInt(), 40);
    EXPECT_TRUE(win->ptzPage()->presetIsSet(4));

    win->ptzPresetRes(4, 18, 99, 50, 0, QString());
    EXPECT_EQ(ptzState(0).value("last_call").toInt(), 5);
    const QJsonArray recs = ptzRecords();
    EXPECT_EQ(recs.last().toArray().at(1).toArray().at(2).toInt(), 15); // a call takes the default dwell

    win->ptzPresetRes(9, 17, 0, 50, 0, QString()); // never set here: sent, nothing counted
    EXPECT_EQ(ptzRecords().size(), recs.size() + 1);
    EXPECT_EQ(book.presetCount, 1);
    win->ptzPresetRes(4, 17, 0, 50, 0, QString());
    EXPECT_TRUE(ptzState(0).value("presets").toObject().isEmpty());
    EXPECT_EQ(book.presetCount, 0);
    EXPECT_FALSE(win->ptzPage()->presetIsSet(4));
}

TEST_F(PtzSdkRoad, KoralBuildTakesThreeSecondsForAPresetWithoutTime)
{
    ptzEnv.flags[PtzBuildFlag::Koral] = true;
    win->ptzPresetRes(0, 16, 0, 50, 0, QString());
    EXPECT_EQ(ptzState(0).value("presets").toObject().value("1").toInt(), 3);
}

TEST_F(PtzSdkRoad, RefusedAndFailedCommandsAreShownAndNothingIsCounted)
{
    struct Case {
        QJsonObject config;
        int text;
    } cases[] = {{{{"ptz_refuse", true}}, 180}, {{{"ptz_refuse", false}, {"ptz_fail", true}}, 2769}};
    for (const Case &c : cases) {
        setConfig(c.config);
        env.toasts.clear();
        win->ptzNormalRes(1, true, 50, "");
        win->ptzPresetRes(2, 16, 20, 50, 0, QString());
        win->ptzCruiseRes(15, true, 50);
        ASSERT_EQ(env.toasts.size(), 3);
        for (const auto &t : env.toasts)
            EXPECT_EQ(t.text, languageText(c.text));
        EXPECT_TRUE(ptzPresetBook(channel(0)).presetTimes.isEmpty());
        EXPECT_FALSE(win->ptzPage()->presetIsSet(2));
        EXPECT_TRUE(ptzState(0).value("presets").toObject().isEmpty());
        EXPECT_TRUE(ptzEnv.logged.isEmpty());
    }
}

// A device logged out while the window is open has no device object:
// nothing goes out, and the book and the table stay as the device has them.
TEST_F(PtzSdkRoad, PresetRequestsWithoutADeviceObjectChangeNothing)
{
    win->ptzPresetRes(2, 16, 20, 50, 0, QString()); // preset 3 set at 20 s
    ASSERT_TRUE(win->ptzPage()->presetIsSet(2));
    const PtzPresetBook before = ptzPresetBook(channel(0));
    const int sent = ptzRecords().size();
    struct Case {
        const char *what;
        int row, type, time;
    };
    const Case cases[] = {{"a new preset", 4, 16, 30}, {"the known one again", 2, 16, 45}, {"its clear", 2, 17, 0}};
    ydDev *conn = device->m_conn;
    device->m_conn = nullptr;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        env.toasts.clear();
        win->ptzPresetRes(c.row, c.type, c.time, 50, 0, QString());
        const PtzPresetBook &book = ptzPresetBook(channel(0));
        EXPECT_EQ(book.presetNumbers, before.presetNumbers);
        EXPECT_EQ(book.presetTimes, before.presetTimes);
        EXPECT_EQ(book.presetCount, before.presetCount);
        EXPECT_TRUE(win->ptzPage()->presetIsSet(2));
        EXPECT_FALSE(win->ptzPage()->presetIsSet(4));
        EXPECT_EQ(win->ptzPage()->presetTable()->item(2, 1)->text(), QStringLiteral("20s"));
        ASSERT_EQ(env.toasts.size(), 1);
        EXPECT_EQ(env.toasts.at(0).text, languageText(2769));
    }
    device->m_conn = conn;
    EXPECT_EQ(ptzRecords().size(), sent);
}

// The window's pads steer the camera it opened for: each camera's first
// centre press is a start.
TEST_F(PtzSdkRoad, PadsFollowTheSteeredCamera)
{
    for (int ch : {0, 1, 0}) {
        win->openForChannel(channel(ch));
        EXPECT_EQ(win->ptzPage()->pad()->steeredKey(), channel(ch)->id()) << ch;
        EXPECT_EQ(win->ptzPageVer2()->disc()->steeredKey(), channel(ch)->id()) << ch;
    }
    EXPECT_NE(channel(0)->id(), channel(1)->id());
}

TEST_F(PtzSdkRoad, CruiseStartsAndStopsOnTheDevice)
{
    win->ptzCruiseRes(20, true, 30);
    EXPECT_TRUE(ptzState(0).value("cruise").toBool());
    const QJsonArray words = ptzRecords().last().toArray().at(1).toArray();
    EXPECT_EQ(words.at(1).toInt(), 0);  // start
    EXPECT_EQ(words.at(3).toInt(), 20); // dwell
    EXPECT_EQ(words.at(4).toInt(), 30); // the speed the operator chose
    win->ptzCruiseRes(20, false, 30);
    EXPECT_FALSE(ptzState(0).value("cruise").toBool());
}

// The cruise dwell is the time of the steered camera's first preset, as its
// book holds it (also when it was set before this window opened), or the
// default dwell where that camera has none: never 0, never the time the
// panel kept from another camera.
TEST_F(PtzSdkRoad, CruiseDwellIsTheSteeredCamerasFirstPresetTimeOrTheDefault)
{
    YdDevParamWrap *wrap = device->paramWrap();
    ASSERT_NE(wrap, nullptr);
    ASSERT_GE(wrap->abilities.size(), 2);
    for (int i = 0; i < 2; ++i)
        wrap->abilities.at(i)->abilityBits |= 1u << 10; // PTZ cameras
    struct Case {
        const char *what;
        int channel;
        QMap<int, int> book; // of that channel, before the window opens it
        int setSeconds;      // > 0: preset 1 then set from the panel with it
        int dwell;
    };
    const Case cases[] = {
        {"nothing known of preset 1", 0, {}, 0, 15},
        {"preset 1 in the book before opening", 0, {{1, 40}}, 0, 40},
        {"preset 1 set again from the panel", 0, {{1, 40}}, 60, 60},
        {"another camera without preset times", 1, {}, 0, 15},
        {"another camera with its own", 1, {{1, 25}, {2, 90}}, 0, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PtzPresetBook &book = ptzPresetBook(channel(c.channel));
        book = PtzPresetBook();
        for (auto it = c.book.begin(); it != c.book.end(); ++it) {
            book.presetNumbers.append(it.key());
            book.presetTimes[it.key()] = it.value();
            ++book.presetCount;
        }
        win->openForChannel(channel(c.channel));
        PTZControlWidget *panel = win->ptzPage();
        ASSERT_EQ(win->currentPage(), 1);
        panel->speedSlider()->setValue(50);
        if (c.setSeconds > 0) {
            panel->presetTable()->setCurrentCell(0, 0);
            panel->intervalBox()->setValue(c.setSeconds);
            QTest::mouseClick(panel->setButton(), Qt::LeftButton);
        }
        QTest::mouseClick(panel->cruisePlayButton(), Qt::LeftButton);
        const QJsonArray words = ptzRecords().last().toArray().at(1).toArray();
        EXPECT_EQ(words.at(1).toInt(), 0); // start
        EXPECT_EQ(words.at(3).toInt(), c.dwell);
        win->ptzCruiseRes(c.dwell, false, 50);
    }
    forgetPtzPresetBook(channel(1));
}

TEST_F(PtzSdkRoad, IpCameraAtThirtyTwoPresetsRefusesOnlyANewOne)
{
    // At the camera's limit a new preset is refused; clearing one to make
    // room, setting an existing one again and calling one still go out.
    device->m_devType = 4;
    struct Case {
        int row, type;
        bool sent;
        int countAfter;
    } cases[] = {{40, 16, false, 32}, {2, 16, true, 32}, {3, 18, true, 32}, {3, 17, true, 31}, {40, 16, true, 32}};
    PtzPresetBook &book = ptzPresetBook(channel(0));
    for (int n = 1; n <= 32; ++n) {
        book.presetNumbers << n;
        book.presetTimes[n] = 15;
    }
    book.presetCount = 32;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " type " << c.type);
        env.toasts.clear();
        const int before = ptzRecords().size();
        win->ptzPresetRes(c.row, c.type, 0, 50, 0, QString());
        EXPECT_EQ(ptzRecords().size(), before + (c.sent ? 1 : 0));
        EXPECT_EQ(env.toasts.size(), c.sent ? 0 : 1);
        if (!c.sent && !env.toasts.isEmpty()) {
            EXPECT_EQ(env.toasts.at(0).text, languageText(2431));
        }
        EXPECT_EQ(ptzPresetBook(channel(0)).presetCount, c.countAfter);
    }
}

TEST_F(PtzSdkRoad, LensPageLeavesTheSdkDeviceWhenTheWindowTurnsAway)
{
    YdDevParamWrap *wrap = device->paramWrap();
    ASSERT_NE(wrap, nullptr);
    ASSERT_FALSE(wrap->abilities.isEmpty());
    wrap->abilities.at(0)->abilityBits |= 1u << 10; // a PTZ camera
    ASSERT_TRUE(wrap->supportPtz(0));
    wrap->loginReply["autoFocus"] = QJsonObject{{"PTZVersion", 1}, {"maxZoomPosition", 1000},
                                                {"maxFocusPosition", 1000}};
    win->openForChannel(channel(0));
    ASSERT_EQ(win->currentPage(), 0);
    QSlider *zoom = win->lensPage()->zoomSlider();
    emit wrap->updatePTZIpcStat(QJsonObject{{"curZoomValue", 300}});
    ASSERT_EQ(zoom->value(), 300);

    // The window turns to a camera of the web API (here the same record on
    // the other road): the SDK device's lens pushes no longer move its page.
    const int portType = device->m_portType;
    device->m_portType = 1;
    win->openForChannel(channel(1));
    emit wrap->updatePTZIpcStat(QJsonObject{{"curZoomValue", 700}, {"autoFocusState", 1}});
    EXPECT_EQ(zoom->value(), 300);
    EXPECT_FALSE(win->lensPage()->lensLocked());
    device->m_portType = portType;
}

TEST_F(PtzSdkRoad, PresetBookBelongsToItsChannelRecordAlone)
{
    // Another record of the same channel id after the first is gone (a
    // device deleted and added again, or fewer channels after a login)
    // starts with an empty book, whatever address it is given.
    PtzPresetBook &book = ptzPresetBook(channel(0));
    book.presetNumbers = {1, 2};
    book.presetTimes = {{1, 15}, {2, 20}};
    book.presetCount = 2;
    const quint64 id = channel(0)->id();
    {
        auto *gone = new ydChannelData;
        gone->setId(id + 1000);
        ptzPresetBook(gone).presetCount = 7;
        delete gone;
        auto *reused = new ydChannelData; // often at the freed address
        reused->setId(id + 1000);
        EXPECT_EQ(ptzPresetBook(reused).presetCount, 0);
        EXPECT_TRUE(ptzPresetBook(reused).presetTimes.isEmpty());
        auto *other = new ydChannelData;
        other->setId(id + 2000);
        EXPECT_EQ(ptzPresetBook(other).presetCount, 0) << "another camera's record";
        delete reused;
        delete other;
    }
    EXPECT_EQ(ptzPresetBook(channel(0)).presetCount, 2) << "the living channel keeps its own";
}

} // namespace

namespace {

// Vendor preset lists read through the device object (ONVIF and Hikvision
// families), answered by the test in place of the vendor SDK.
class PtzVendorPresets : public PtzSdkRoad {
protected:
    static QByteArray hikRecord(quint16 number, const QByteArray &name)
    {
        QByteArray r(104, '\0');
        r[0] = 104;
        r[4] = char(number & 0xff);
        r[5] = char(number >> 8);
        std::memcpy(r.data() + 8, name.constData(), size_t(qMin(32, name.size())));
        r[60] = 0x5a; // a position field the client passes back unchanged
        return r;
    }
};

TEST_F(PtzVendorPresets, OnvifListIsReadAgainWithALargerBufferOnce)
{
    device->m_loginType = 3;
    const QByteArray answer = R"({"data": {"presets": [{"name": "gate", "token": "1"}, {"name": "yard", "token": "3"}],
                                            "max presets": 4}})";
    struct Case {
        int needs;        // bytes the answer needs
        bool read;
    } cases[] = {{1000, true}, {60000, true}, {150000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.needs);
        ptzEnv.vendorQueries.clear();
        win->ptzPage()->setVendorPresets({}, 0);
        ptzEnv.vendorAnswer = [&](const QByteArray &, char *buffer, int size) {
            if (size < c.needs)
                return -6;
            std::memcpy(buffer, answer.constData(), size_t(answer.size()));
            return 0;
        };
        EXPECT_EQ(win->queryVendorPresets(device.get(), 0), c.read);
        ASSERT_FALSE(ptzEnv.vendorQueries.isEmpty());
        EXPECT_EQ(QJsonDocument::fromJson(ptzEnv.vendorQueries.first()).object(),
                  (QJsonObject{{"type", "PTZPreset"}, {"flag", 0}, {"channel", 0}}));
        EXPECT_EQ(ptzEnv.vendorQueries.size(), c.needs > 50000 ? 2 : 1);
        const int rows = win->ptzPage()->presetModel()->rowCount();
        EXPECT_EQ(rows, c.read ? 4 : 0);
        if (c.read) {
            EXPECT_EQ(win->ptzPage()->presetModel()->presetName(2), QStringLiteral("yard"));
        }
    }
    ptzEnv.vendorAnswer = [](const QByteArray &, char *buffer, int) {
        std::memcpy(buffer, "{not json", 9);
        return 0;
    };
    EXPECT_FALSE(win->queryVendorPresets(device.get(), 0));
}

TEST_F(PtzVendorPresets, HikvisionNamesDecodeAndRenameWritesTheRecordBack)
{
    device->m_loginType = 1;
    QByteArray store;
    store += hikRecord(1, "gate");
    store += hikRecord(2, QByteArray("\xc3\xc5", 2)); // not UTF-8: the GBK text of a door
    while (store.size() < 31200)
        store += hikRecord(quint16(store.size() / 104 + 1), QByteArray());
    ptzEnv.vendorAnswer = [&](const QByteArray &, char *buffer, int size) {
        if (size != 31200)
            return -1;
        std::memcpy(buffer, store.constData(), size_t(size));
        return 0;
    };
    ASSERT_TRUE(win->queryVendorPresets(device.get(), 0));
    const QList<PtzPresetEntry> entries = win->ptzPage()->vendorEntries();
    ASSERT_EQ(entries.size(), 300);
    EXPECT_EQ(entries.at(0).name, QStringLiteral("gate"));
    EXPECT_EQ(entries.at(1).name, QString(QChar(0x95e8)));
    EXPECT_EQ(entries.at(1).token, QStringLiteral("2"));

    win->changehikPresetInfo(2, QStringLiteral("yard"));
    win->changehikPresetInfo(777, QStringLiteral("nowhere")); // no record read: nothing written
    ASSERT_EQ(ptzEnv.vendorSets.size(), 1);
    const QByteArray sent = ptzEnv.vendorSets.at(0).second;
    QByteArray expected = hikRecord(2, "yard");
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(win->vendorPresetStore().mid(104, 104), expected);
    EXPECT_EQ(QJsonDocument::fromJson(ptzEnv.vendorSets.at(0).first).object(),
              (QJsonObject{{"type", "PTZPreset"}, {"channel", 0}}));

    // A name longer than the 32-byte field is cut between characters, so it
    // still reads back as the name and not as another encoding's text.
    win->changehikPresetInfo(1, QString(11, QChar(0x95e8)));
    const QByteArray field = win->vendorPresetStore().mid(8, 32);
    EXPECT_EQ(field, QString(10, QChar(0x95e8)).toUtf8() + QByteArray(2, '\0'));
}

// A rename typed into the vendor view: the row keeps the name the device
// holds afterwards, the old one when it refused (and the record read stays
// as the device has it), the name cut to its 32 bytes when it took it.
TEST_F(PtzVendorPresets, HikvisionRenameShowsWhatTheDeviceKeeps)
{
    device->m_loginType = 1;
    QByteArray store;
    for (quint16 n = 1; n <= 300; ++n)
        store += hikRecord(n, n == 1 ? QByteArray("gate") : QByteArray());
    ptzEnv.vendorAnswer = [&](const QByteArray &, char *buffer, int size) {
        std::memcpy(buffer, store.constData(), size_t(qMin(size, store.size())));
        return 0;
    };
    win->openForChannel(channel(0));
    PTZControlWidget *panel = win->ptzPage();
    panel->setVendorPresetMode(true, 1);
    ASSERT_TRUE(win->queryVendorPresets(device.get(), 0));
    presetCruiseModel *m = panel->presetModel();
    ASSERT_EQ(m->presetName(0), QStringLiteral("gate"));
    const QString door(QChar(0x95e8));
    struct Case {
        const char *what;
        QString typed;
        int result; // of the device's set
        QString shown;
        int toast; // 0: none
    };
    const Case cases[] = {
        {"taken", QStringLiteral("yard"), 0, QStringLiteral("yard"), 0},
        {"refused", QStringLiteral("road"), -1, QStringLiteral("yard"), 2769},
        {"refused for lack of rights", QStringLiteral("road"), -18, QStringLiteral("yard"), 180},
        {"ten wide characters fit", door.repeated(10), 0, door.repeated(10), 0},
        {"sixteen are cut to ten", door.repeated(16), 0, door.repeated(10), 0},
        {"refused after a cut one", QStringLiteral("x"), -1, door.repeated(10), 2769},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ptzEnv.vendorSetResult = c.result;
        env.toasts.clear();
        const QByteArray storeBefore = win->vendorPresetStore();
        QLineEdit editor;
        editor.setText(c.typed);
        panel->vendorView()->itemDelegate()->setModelData(&editor, m, m->index(0, 1));
        EXPECT_EQ(m->presetName(0), c.shown);
        EXPECT_EQ(panel->vendorEntries().at(0).name, c.shown);
        if (c.toast) {
            ASSERT_EQ(env.toasts.size(), 1);
            EXPECT_EQ(env.toasts.at(0).text, languageText(c.toast));
            EXPECT_EQ(win->vendorPresetStore(), storeBefore) << "the record keeps the device's name";
        } else {
            EXPECT_TRUE(env.toasts.isEmpty());
            const QByteArray field = win->vendorPresetStore().mid(8, 32);
            EXPECT_EQ(QString::fromUtf8(field.left(field.indexOf('\0') < 0 ? 32 : field.indexOf('\0'))), c.shown);
        }
    }
}

TEST_F(PtzVendorPresets, OtherFamiliesAndFailedReadsShowNoVendorList)
{
    // Each case first lists an ONVIF camera's presets, then reads a device
    // whose list cannot be had: the earlier camera's rows must not stay, or
    // "GoTo" would call them on this one.
    const QByteArray answer = R"({"data": {"presets": [{"name": "gate", "token": "1"}], "max presets": 2}})";
    struct Case {
        int loginType;
        int result;      // of the vendor call
        bool nullDevice; // the device went away
    } cases[] = {{0, 0, false}, {2, 0, false}, {3, -1, false}, {1, -1, false}, {3, 0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.loginType << " " << c.result << " " << c.nullDevice);
        device->m_loginType = 3;
        ptzEnv.vendorAnswer = [&](const QByteArray &, char *buffer, int) {
            std::memcpy(buffer, answer.constData(), size_t(answer.size()));
            return 0;
        };
        ASSERT_TRUE(win->queryVendorPresets(device.get(), 0));
        ASSERT_EQ(win->ptzPage()->presetModel()->rowCount(), 2);
        ptzEnv.vendorQueries.clear();
        device->m_loginType = c.loginType;
        ptzEnv.vendorAnswer = [&](const QByteArray &, char *, int) { return c.result; };
        EXPECT_FALSE(win->queryVendorPresets(c.nullDevice ? nullptr : device.get(), 0));
        EXPECT_EQ(win->ptzPage()->presetModel()->rowCount(), 0);
        EXPECT_TRUE(win->ptzPage()->vendorEntries().isEmpty());
        if (c.loginType == 0 || c.loginType == 2)
            EXPECT_TRUE(ptzEnv.vendorQueries.isEmpty());
    }
}

} // namespace

namespace {

// The PTZ window opened for a playing cell of the wall, as the cell's
// control bar opens it.
class PtzCell : public previewtest::LiveSim {
protected:
    void TearDown() override
    {
        win.reset();
        wall.reset();
        LiveSim::TearDown();
    }
    ptztest::RecordingPtzEnv ptzEnv;
    std::unique_ptr<YdVideoScreen> wall;
    std::unique_ptr<YdPtzWindow> win;
};

TEST_F(PtzCell, PlayingCameraCellOpensThePanelAndItsPadSteersTheCamera)
{
    ASSERT_TRUE(startDevice(1, QJsonObject{{"kind", "ipc"}}));
    wall = std::make_unique<YdVideoScreen>();
    wall->resize(640, 480);
    wall->setScreenLayout(YdVideoScreenLayoutManager::instance()->layoutAt(1));
    wall->show();
    PreviewVideoFrame *frame = wall->cells().at(0);
    frame->setChannel(channel(0), true, true);
    ASSERT_TRUE(yd::test::waitUntil([&] { return frame->video()->drawnFrames() > 0; }, 20000));

    win = std::make_unique<YdPtzWindow>();
    win->openForCell(frame);
    ASSERT_TRUE(win->dialog()->isVisible());
    EXPECT_EQ(win->currentPage(), 1);
    EXPECT_EQ(win->targetChannel(), channel(0));
    PTZControlWidget *panel = win->ptzPage();
    EXPECT_TRUE(panel->ptzActive);
    EXPECT_EQ(panel->intervalBox()->maximum(), 240); // an IP camera's dwell range

    panel->speedSlider()->setValue(64);
    QTest::mousePress(panel->pad(), Qt::LeftButton, {}, QPoint(140, 72));
    QTest::mouseRelease(panel->pad(), Qt::LeftButton, {}, QPoint(140, 72));
    const QJsonArray recs = sim.command("sdk", "stats").value("ptz").toArray();
    ASSERT_EQ(recs.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QJsonArray words = recs.at(i).toArray().at(1).toArray();
        EXPECT_EQ(recs.at(i).toArray().at(0).toInt(), 4); // right
        EXPECT_EQ(words.at(1).toInt(), i);                // start, stop
        EXPECT_EQ(words.at(2).toInt(), 64);
    }

    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(win->dialog()->grab().save(dir + "/ptz_window_on_playing_cell.png"));
}

} // namespace
