// Live video of the crowd-control pages in the AI scene window, against a
// simulated recorder logged in with its web API beside its SDK: the live
// page's tiles play the recorder's streams (grabbed pictures that move and
// are not blank), the streams follow the shown page and end when the window
// closes; the rule page opened from the set-up page plays its channel at most
// once per 200 ms, a line drawn over that picture gets its default area, is
// stored by the recorder and read back, and the stream ends with the page.
#include "crowd_sim_support.h"
#include "crowdsetup_support.h"

#include "crossgeometry.h"
#include "ydequipmentmodel.h"
#include "scenetabbutton.h"
#include "ydaiscenescreen.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydsceneccountwidget.h"
#include "ydscenedelegates.h"
#include "ydscenegroupchannel.h"
#include "ydscenepreview.h"
#include "ydscenesetup.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace crowdsetuptest;
using yd::test::waitUntil;

namespace {

// Distinct colours of a picture, sampled on a 3-pixel grid: the idle black
// tile and the plain grey picture area have one or two.
int colours(const QImage &img)
{
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            seen.insert(img.pixel(x, y));
    return seen.size();
}

// Pixels (sampled likewise) that differ between two pictures of one size.
int changedPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int changed = 0;
    for (int y = 0; y < a.height(); y += 3)
        for (int x = 0; x < a.width(); x += 3)
            changed += a.pixel(x, y) != b.pixel(x, y);
    return changed;
}

QJsonObject rule(int x1, int y1, int x2, int y2)
{
    QJsonObject rect;
    for (int k = 1; k <= 4; ++k) {
        rect.insert(QString("x%1").arg(k), 0);
        rect.insert(QString("y%1").arg(k), 0);
    }
    return QJsonObject{{"rule_line", QJsonObject{{"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}}},
                       {"rule_rect", rect},
                       {"rule_type", "A->B"}};
}

QJsonObject channelEntry(const QString &type, const QJsonObject &r)
{
    return QJsonObject{{"switch", true},          {"type", type},          {"sensitivity", 3},
                       {"start_time", "08:00:00"}, {"end_time", "20:00:00"}, {"iva_lines", true},
                       {"alarm_num", 7},           {"reset_count", false},   {"rule_info", QJsonObject{{"rule_number1", r}}}};
}

class CrowdVideoSim : public crowdsimtest::CrowdSceneSim {
protected:
    static constexpr int kChannels = 4;
    void SetUp() override
    {
        CrowdSceneSim::SetUp();
        hooks.install();
    }
    // A recorder of the web API kind: its login's device information names
    // the scenario and its channel count, its channel information each
    // channel's state and streams, as such a recorder reports them; without
    // them the program knows no channel it could stream.
    bool start(const QList<int> &mainOnly = {})
    {
        const QJsonObject info{{"result", "success"},
                               {"data", QJsonObject{{"support_cc_scenario", true}, {"channel_num", kChannels}}}};
        QJsonArray items;
        for (int i = 0; i < kChannels; ++i)
            items.append(QJsonObject{{"connect_status", "Online"},
                                     {"ability", mainOnly.contains(i) ? QJsonArray{"Mainstream"}
                                                                      : QJsonArray{"Mainstream", "Substream"}}});
        const QJsonObject channelInfo{{"result", "success"},
                                      {"data", QJsonObject{{"channel_param", QJsonObject{{"items", items}}}}}};
        auto text = [](const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); };
        if (!startDevice(kChannels, QJsonObject{{"login_code", 151},
                                                {"device_info_text", text(info)},
                                                {"channel_info_text", text(channelInfo)}}))
            return false;
        buildTree();
        deviceList = std::make_unique<YdEquipmentModel>();
        deviceList->addDevice(device.get(), false);
        setState({{"cc_live", true}});
        return device->m_supportCcScenario && device->m_httpObj && device->m_portType != 2;
    }
    void openWindow()
    {
        showPage({1400, 800});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        ASSERT_NO_FATAL_FAILURE(clickDevice());
        stopPollTimer();
        ASSERT_TRUE(waitUntil([&] { return live()->realTimeReplies() >= 1; }, 15000));
    }
    QJsonObject sdkStats() { return sim.command("sdk", "stats"); }
    // The channels the recorder streams now, ascending.
    QList<int> streamedChannels()
    {
        QList<int> out;
        for (const QJsonValue &v : sdkStats().value("stream_requests").toArray())
            out << v.toObject().value("channel").toInt();
        std::sort(out.begin(), out.end());
        return out;
    }
    bool recorderStreams(const QList<int> &expected)
    {
        if (waitUntil([&] { return streamedChannels() == expected; }, 15000))
            return true;
        QStringList got;
        for (int c : streamedChannels())
            got << QString::number(c);
        ADD_FAILURE() << "the recorder streams [" << got.join(',').toStdString() << "]";
        return false;
    }
    // The stream the recorder sends for `channel` now: "main stream" or
    // "sub stream" (the device protocol's codes 0 and 1), empty for none.
    QString streamOf(int channel)
    {
        for (const QJsonValue &v : sdkStats().value("stream_requests").toArray())
            if (v.toObject().value("channel").toInt() == channel)
                return v.toObject().value("stream").toInt() == 0 ? QStringLiteral("main stream")
                                                                  : QStringLiteral("sub stream");
        return QString();
    }
    ydScenePreview *tileOf(const ydAISceneScreen *screen, int channel)
    {
        for (ydScenePreview *t : screen->tiles())
            if (t->channel() && t->channelNumber() == channel)
                return t;
        return nullptr;
    }
    int framesSent() { return sdkStats().value("frames_sent").toInt(); }
    // No stream open on the recorder and no frame sent for a while.
    void expectNoMoreFrames()
    {
        EXPECT_TRUE(waitUntil([&] { return sdkStats().value("streams").toInt() == 0; }, 5000));
        const int sent = framesSent();
        QTest::qWait(600);
        EXPECT_EQ(framesSent(), sent);
    }
    static QList<int> channelsOf(const ydAISceneScreen *screen)
    {
        QList<int> out;
        for (const ydScenePreview *t : screen->tiles())
            if (t->channel())
                out << t->channelNumber();
        std::sort(out.begin(), out.end());
        return out;
    }
    // Every channel tile of the screen's shown page holds a stream and shows
    // pictures that are not blank and that move (spare tiles have no channel).
    void expectTilesPlay(const ydAISceneScreen *screen)
    {
        for (ydScenePreview *tile : screen->tiles()) {
            if (!tile->channel() || !tile->isVisibleTo(screen))
                continue;
            SCOPED_TRACE(tile->channelNumber());
            EXPECT_TRUE(tile->streamHandle());
            QImage first;
            ASSERT_TRUE(waitUntil([&] {
                first = tile->videoArea()->grab().toImage();
                return colours(first) > 8;
            }, 20000)) << "the tile shows no picture of the stream";
            // A tile the layout resizes meanwhile starts the comparison anew.
            EXPECT_TRUE(waitUntil([&] {
                const QImage now = tile->videoArea()->grab().toImage();
                if (now.size() != first.size()) {
                    first = now;
                    return false;
                }
                return changedPixels(first, now) > 0;
            }, 10000)) << "the picture does not move";
        }
    }
    ydSceneSetup *setup() const { return page->form().m_pSetupScene; }
    void openSetup()
    {
        QTest::mouseClick(page->form().m_pBtnSetup, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return setup()->channelModel()->rowCount() >= 1 && setup()->applyButton()->isEnabled(); },
                              15000));
    }
    // Opens the rule page of the set-up table's first channel and runs `act`
    // on it while its dialog is up; the dialog is closed afterwards.
    void onRulePage(std::function<void(ydSceneCCountWidget *)> act)
    {
        bool ran = false;
        onNextModal([&](QDialog *d) {
            auto *editor = d->findChild<ydSceneCCountWidget *>();
            if (editor && waitUntil([&] { return editor->form().m_BtnCCsave->isVisible(); }, 10000)) {
                editor->repaint();
                act(editor);
                ran = true;
            } else {
                ADD_FAILURE() << "no rule page in the dialog";
            }
            d->reject();
        });
        // The rows come with the set-up's range and take their values (and
        // their buttons life) with its configuration: the click waits for
        // the first row's rule button to be live and on screen.
        QTableView *t = setup()->channelTable();
        QPoint button;
        EXPECT_TRUE(waitUntil([&] {
            const QModelIndex rules = t->model()->index(0, 3);
            const QRect cell = t->visualRect(rules);
            button = ydSceneDelegateBase::buttonRect(cell).center();
            return t->isVisible() && rules.data(ydSceneDelegateBase::ActiveRole).toBool() && cell.isValid() &&
                   t->viewport()->rect().contains(button);
        }, 10000));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, button);
        EXPECT_TRUE(ran);
    }
    TestHooks hooks;
};

QPoint corner(const QJsonObject &area, int k)
{
    return {area.value(QString("x%1").arg(k)).toInt(), area.value(QString("y%1").arg(k)).toInt()};
}

TEST_F(CrowdVideoSim, TheLivePagesTilesPlayTheRecordersStreamsUntilTheWindowCloses)
{
    ASSERT_TRUE(start());
    openWindow();
    const auto &f = live()->form();
    ASSERT_FALSE(f.m_ChannelScreen->tiles().isEmpty());
    SCOPED_TRACE("the channel page");
    // The channel page: its tiles, and only they, stream.
    const QList<int> channelTiles = channelsOf(f.m_ChannelScreen);
    ASSERT_TRUE(recorderStreams(channelTiles));
    expectTilesPlay(f.m_ChannelScreen);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->grab().save(aiscenetest::screenshotPath("crowdvideo_channel_tiles.png")));

    // The group page: the channel screen stops, the current group's members stream.
    SCOPED_TRACE("the group page");
    QMetaObject::invokeMethod(page->form().m_pBtnGroup, "btnClicked");
    ASSERT_EQ(live()->displayMode(), 1);
    poll();
    ASSERT_FALSE(f.m_GroupScreen->tiles().isEmpty());
    ASSERT_TRUE(recorderStreams(channelsOf(f.m_GroupScreen)));
    expectTilesPlay(f.m_GroupScreen);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->grab().save(aiscenetest::screenshotPath("crowdvideo_group_tiles.png")));

    // The statistics tab hides the live page: nothing streams; back on the
    // channel page its tiles play again.
    SCOPED_TRACE("back from the statistics tab");
    QMetaObject::invokeMethod(page->form().m_pBtnSearch, "btnClicked");
    ASSERT_TRUE(recorderStreams({}));
    QMetaObject::invokeMethod(page->form().m_pBtnChannel, "btnClicked");
    ASSERT_TRUE(recorderStreams(channelTiles));
    expectTilesPlay(f.m_ChannelScreen);

    // The window's close button ends every stream on the recorder.
    QTest::mouseClick(page->form().m_pBtnCloseW, Qt::LeftButton);
    ASSERT_FALSE(page->isVisible());
    for (const ydScenePreview *t : f.m_ChannelScreen->tiles())
        EXPECT_FALSE(t->streamHandle()) << t->channelNumber();
    expectNoMoreFrames();
    // Shown again it plays again; destroyed, it ends the streams as well.
    SCOPED_TRACE("shown again");
    page->show();
    ASSERT_TRUE(recorderStreams(channelTiles));
    expectTilesPlay(f.m_ChannelScreen);
    page.reset();
    expectNoMoreFrames();
}

TEST_F(CrowdVideoSim, TheStreamsFollowWhatThePageShows)
{
    ASSERT_TRUE(start());
    openWindow();
    const auto &f = live()->form();
    const QList<int> channelTiles = channelsOf(f.m_ChannelScreen);
    ASSERT_GE(channelTiles.size(), 3);
    // The member channels of a group as the recorder counts them.
    auto members = [&](int group) {
        QList<int> out;
        for (const QJsonValue &v : state().value("cc_live_members").toObject().value(QString::number(group)).toArray())
            out << v.toInt();
        std::sort(out.begin(), out.end());
        return out;
    };
    auto chooseGroup = [&](int i) {
        ASSERT_LT(i, f.m_pComGroup->count());
        f.m_pComGroup->setCurrentIndex(i);
    };
    struct Step {
        const char *name;
        std::function<void()> op;
        std::function<QList<int>()> streams;
    } steps[] = {
        {"the group page",
         [&] {
             QMetaObject::invokeMethod(page->form().m_pBtnGroup, "btnClicked");
             poll();
         },
         [&] { return members(f.m_pComGroup->currentData().toInt()); }},
        {"another group", [&] { chooseGroup(1); }, [&] { return members(f.m_pComGroup->currentData().toInt()); }},
        {"the group's map", [&] { QTest::mouseClick(f.m_pBtnMap, Qt::LeftButton); }, [] { return QList<int>{}; }},
        {"the group's tiles again", [&] { QTest::mouseClick(f.m_pBtnLive, Qt::LeftButton); },
         [&] { return members(f.m_pComGroup->currentData().toInt()); }},
        {"the channel page, one tile a page",
         [&] {
             QMetaObject::invokeMethod(page->form().m_pBtnChannel, "btnClicked");
             live()->switchScreenLayout(0);
         },
         [&] { return QList<int>{channelTiles.at(0)}; }},
        {"the next page", [&] { QTest::mouseClick(f.m_pBtnNext, Qt::LeftButton); }, [&] { return QList<int>{channelTiles.at(1)}; }},
        {"back past the first page", [&] {
             QTest::mouseClick(f.m_pBtnPrve, Qt::LeftButton);
             QTest::mouseClick(f.m_pBtnPrve, Qt::LeftButton);
         },
         [&] { return QList<int>{channelTiles.last()}; }},
        // Full screen hides the window and with it the tiles.
        {"the counter panel full screen", [&] { QTest::mouseClick(f.m_pBtnadvertising, Qt::LeftButton); },
         [] { return QList<int>{}; }},
        {"the counter panel back", [&] { QTest::keyClick(f.m_pWidDisplay, Qt::Key_Escape); },
         [&] { return QList<int>{channelTiles.last()}; }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.op();
        const QList<int> expected = step.streams();
        ASSERT_TRUE(recorderStreams(expected));
        if (!expected.isEmpty())
            expectTilesPlay(live()->displayMode() == 1 ? f.m_GroupScreen : f.m_ChannelScreen);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->grab().save(aiscenetest::screenshotPath("crowdvideo_one_tile_a_page.png")));
}

// How the recorder goes: it logs out (the page keeps its tiles) or it leaves
// the device list (the page forgets it and its tiles).
struct Going {
    const char *name;
    bool leavesList;
};

class CrowdVideoGone : public CrowdVideoSim, public ::testing::WithParamInterface<Going> {};

TEST_P(CrowdVideoGone, TheStreamsEndWhenTheRecorderGoes)
{
    ASSERT_TRUE(start());
    openWindow();
    const auto &f = live()->form();
    ASSERT_TRUE(recorderStreams(channelsOf(f.m_ChannelScreen)));
    if (GetParam().leavesList)
        emit deviceList->delDevForZEZOpReq(qulonglong(device->m_id));
    else
        device->logout(false, false, true, true);
    expectNoMoreFrames();
    for (const ydScenePreview *t : f.m_ChannelScreen->tiles())
        EXPECT_FALSE(t->streamHandle()) << t->channelNumber();
    EXPECT_EQ(channelsOf(f.m_ChannelScreen).isEmpty(), GetParam().leavesList);
}

INSTANTIATE_TEST_SUITE_P(Ways, CrowdVideoGone,
                         ::testing::Values(Going{"LogsOut", false}, Going{"LeavesTheDeviceList", true}),
                         [](const ::testing::TestParamInfo<Going> &info) { return std::string(info.param.name); });

TEST_F(CrowdVideoSim, TheAiMarkSwitchesTheChosenTilesStreamOnTheRecorder)
{
    // Channel 2 has no sub stream: its tile plays the main one and offers no switch.
    ASSERT_TRUE(start({2}));
    openWindow();
    const auto &f = live()->form();
    ASSERT_TRUE(recorderStreams(channelsOf(f.m_ChannelScreen)));
    EXPECT_EQ(streamOf(0), "sub stream");
    EXPECT_EQ(streamOf(2), "main stream");
    // The counts of the first channel chose its tile.
    ydScenePreview *tile = tileOf(f.m_ChannelScreen, 0);
    ASSERT_TRUE(tile);
    EXPECT_EQ(f.m_ChannelScreen->selectedPreview(), tile);
    EXPECT_TRUE(f.m_pBtnAiMark->isEnabled());

    ydScenePreview *plain = tileOf(f.m_ChannelScreen, 2);
    ASSERT_TRUE(plain);
    QTest::mouseClick(plain, Qt::LeftButton);
    ASSERT_EQ(f.m_ChannelScreen->selectedPreview(), plain);
    EXPECT_FALSE(f.m_pBtnAiMark->isEnabled());
    EXPECT_FALSE(plain->switchStreamType(false)) << "no sub stream to switch to";
    EXPECT_EQ(plain->streamType(), "main stream");

    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_EQ(f.m_ChannelScreen->selectedPreview(), tile);
    ASSERT_TRUE(f.m_pBtnAiMark->isEnabled());
    // Each click turns the chosen tile's stream on the recorder, and only its;
    // the tile goes on playing.
    for (const QString &expected : {QStringLiteral("main stream"), QStringLiteral("sub stream")}) {
        SCOPED_TRACE(expected.toStdString());
        QTest::mouseClick(f.m_pBtnAiMark, Qt::LeftButton);
        EXPECT_EQ(tile->streamType(), expected);
        EXPECT_TRUE(waitUntil([&] { return streamOf(0) == expected; }, 10000)) << streamOf(0).toStdString();
        EXPECT_EQ(streamOf(2), "main stream");
        EXPECT_EQ(streamedChannels(), channelsOf(f.m_ChannelScreen));
        expectTilesPlay(f.m_ChannelScreen);
    }
}

TEST_F(CrowdVideoSim, ALineDrawnOverTheRulePagesLivePictureIsStoredWithItsDefaultArea)
{
    ASSERT_TRUE(start());
    setState({{"cs_cross", QJsonObject{{"CH1", channelEntry("Person", rule(0, 0, 0, 0))},
                                       {"CH2", channelEntry("Person", rule(1000, 1000, 4000, 4000))}}}});
    openWindow();
    ASSERT_NO_FATAL_FAILURE(openSetup());
    // The set-up tab hides the live page: its tiles stream nothing.
    ASSERT_TRUE(recorderStreams({}));

    QJsonObject drawn;
    onRulePage([&](ydSceneCCountWidget *editor) {
        ASSERT_EQ(editor->channelKey(), "CH1");
        ASSERT_TRUE(editor->streamOpen());
        EXPECT_TRUE(recorderStreams({0}));
        // Pictures reach the page at most once per 200 ms, whatever the
        // stream's own pace: the recorder sends several times as many. The
        // pace is taken over the whole run, since each picture is decoded
        // after it was let through and a busy machine delays some more than
        // others.
        QMutex lock;
        QList<qint64> times;
        QElapsedTimer clock;
        clock.start();
        const int sentBefore = framesSent();
        QMetaObject::Connection c = QObject::connect(editor, &ydSceneCCountWidget::sendPicture, editor, [&](QImage) {
            QMutexLocker l(&lock);
            times << clock.elapsed();
        }, Qt::DirectConnection);
        EXPECT_TRUE(waitUntil([&] { QMutexLocker l(&lock); return times.size() >= 8; }, 15000));
        QObject::disconnect(c);
        const int sent = framesSent() - sentBefore;
        {
            QMutexLocker l(&lock);
            ASSERT_GE(times.size(), 8);
            const qint64 span = times.last() - times.first();
            EXPECT_GE(span, 200 * (times.size() - 1) - 100) << times.size() << " pictures in " << span << " ms";
            EXPECT_GE(sent, 2 * times.size()) << "the recorder sent " << sent;
        }
        // The picture shown is the stream's: not the plain grey area, moving.
        QImage before;
        ASSERT_TRUE(waitUntil([&] {
            before = editor->picture().toImage();
            return colours(before) > 8;
        }, 5000));
        EXPECT_EQ(editor->picture().size(), editor->pictureArea().size());
        EXPECT_TRUE(waitUntil([&] { return changedPixels(before, editor->picture().toImage()) > 0; }, 5000));

        // A slanting line drawn over the live picture.
        ASSERT_FALSE(editor->ruleShown());
        const QRect pic = editor->pictureArea();
        drag(editor, pic.topLeft() + QPoint(pic.width() / 4, pic.height() / 3),
             pic.topLeft() + QPoint(pic.width() * 3 / 4, pic.height() * 2 / 3));
        editor->repaint();
        ASSERT_TRUE(editor->ruleShown());
        drawn = editor->currentRule();
        const QJsonObject line = drawn.value("rule_line").toObject();
        const QPointF p1(line.value("x1").toInt(), line.value("y1").toInt());
        const QPointF p2(line.value("x2").toInt(), line.value("y2").toInt());
        const double length = std::hypot(p1.x() - p2.x(), p1.y() - p2.y());
        ASSERT_GT(length, 200);
        // Its default area: a rectangle centred on the line, 0.75 of it long
        // along the line and 150 device units across it.
        const QJsonObject area = drawn.value("rule_rect").toObject();
        QPoint c4[4];
        for (int k = 0; k < 4; ++k)
            c4[k] = corner(area, k + 1);
        EXPECT_TRUE(crossgeometry::isConvexQuadrilateral(c4[0], c4[1], c4[2], c4[3]));
        const QPointF dir = (p2 - p1) / length;
        const QPointF mid = (p1 + p2) / 2;
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k + 1);
            const QPointF d = QPointF(c4[k]) - mid;
            const double along = d.x() * dir.x() + d.y() * dir.y();
            const double across = -d.x() * dir.y() + d.y() * dir.x();
            EXPECT_NEAR(std::abs(along), 0.375 * length, 3);
            EXPECT_NEAR(std::abs(across), 75, 3);
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(editor->window()->grab().save(screenshotPath("crowdvideo_rule_drawn_live.png")));

        QTest::mouseClick(editor->form().m_BtnCCsave, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return state().value("cs_cross_sets").toArray().size() == 1; }, 10000));
    });
    // The page closed with its dialog: its stream is gone.
    expectNoMoreFrames();

    // The recorder keeps the line and its area; the page opened again reads
    // them back and draws them over the live picture.
    const QJsonObject stored = state().value("cs_cross").toObject().value("CH1").toObject()
                                   .value("rule_info").toObject().value("rule_number1").toObject();
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_EQ(stored.value("rule_line").toObject(), drawn.value("rule_line").toObject());
    EXPECT_EQ(stored.value("rule_rect").toObject(), drawn.value("rule_rect").toObject());
    onRulePage([&](ydSceneCCountWidget *editor) {
        EXPECT_TRUE(editor->ruleShown());
        EXPECT_EQ(editor->currentRule().value("rule_line").toObject(), drawn.value("rule_line").toObject());
        EXPECT_EQ(editor->currentRule().value("rule_rect").toObject(), drawn.value("rule_rect").toObject());
        EXPECT_TRUE(waitUntil([&] { return colours(editor->picture().toImage()) > 8; }, 10000));
        editor->repaint();
        QCoreApplication::processEvents();
        EXPECT_TRUE(editor->window()->grab().save(screenshotPath("crowdvideo_rule_read_back.png")));
    });
    expectNoMoreFrames();
}

} // namespace
