// The AI scene grid, its tiles and the board's video widget against a
// simulated recorder: which channels the recorder streams (its own list of
// open streams) follows the shown page, the grid's visibility, the device's
// logout and the channels' video state; the pictures are grabbed.
#include "preview_fixture.h"

#include "dialog_base.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "vhdvideowidget.h"
#include "widget_popup.h"
#include "ydaiscenescreen.h"
#include "ydalarmoutwidget.h"
#include "yddevparamwrap.h"
#include "ydequipmentmodel.h"
#include "ydscenepreview.h"
#include "ydvideoscreenlayout.h"

#include <QApplication>
#include <QPainter>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using namespace previewtest;
using yd::test::waitUntil;

namespace {

QString sceneShotDir()
{
    const QString d = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(d);
    return QDir(d).absolutePath();
}

int sceneColours(const QImage &img)
{
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            seen.insert(img.pixel(x, y));
    return seen.size();
}

// Counts the device object's status events (kind 1003) that reach a tile.
class LiveStatusCounter : public QObject {
public:
    int seen = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (int(e->type()) == 1003)
            ++seen;
        return false;
    }
};

class SceneVideoSim : public LiveSim {
protected:
    void TearDown() override
    {
        board.reset();
        grid.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        deviceList.reset();
        LiveSim::TearDown();
    }
    // A recorder of `n` channels, logged in and in the device list, so that
    // the tiles find the channels' device.
    bool startRecorder(int n, const QJsonObject &extra = {})
    {
        if (!startDevice(n, extra))
            return false;
        deviceList = std::make_unique<YdEquipmentModel>();
        deviceList->addDevice(device.get(), false);
        return true;
    }
    // Channel states of `n` channels, those of `mainOnly` without a sub
    // stream (bit 1 of their ability word).
    static QJsonObject abilities(int n, const QList<int> &mainOnly)
    {
        QJsonArray chans;
        for (int i = 0; i < n; ++i)
            chans.append(QJsonObject{{"state", 2},
                                     {"abilities", mainOnly.contains(i) ? 0x1 : 0x3},
                                     {"name", QStringLiteral("CH%1").arg(i + 1)}});
        return QJsonObject{{"channel_status", chans}};
    }
    QJsonArray streamRequests() { return sim.command("sdk", "stats").value("stream_requests").toArray(); }
    // Channels the recorder streams now, ascending.
    QList<int> simChannels()
    {
        QList<int> out;
        for (const QJsonValue &v : streamRequests())
            out << v.toObject().value("channel").toInt();
        std::sort(out.begin(), out.end());
        return out;
    }
    int streamsOpened() { return sim.command("sdk", "stats").value("streams_opened").toInt(); }
    bool simStreams(const QList<int> &expected, int timeoutMs = 15000)
    {
        const bool ok = waitUntil([&] { return simChannels() == expected; }, timeoutMs);
        if (!ok)
            ADD_FAILURE() << "the recorder streams " << QStringList(toText(simChannels())).join(',').toStdString()
                          << ", expected " << QStringList(toText(expected)).join(',').toStdString();
        return ok;
    }
    static QStringList toText(const QList<int> &l)
    {
        QStringList out;
        for (int i : l)
            out << QString::number(i);
        return out;
    }
    QString simStreamType(int channel)
    {
        for (const QJsonValue &v : streamRequests()) {
            const QJsonObject o = v.toObject();
            // The device protocol's stream code: 0 main, 1 sub.
            if (o.value("channel").toInt() == channel)
                return o.value("stream").toInt() == 0 ? QStringLiteral("main stream") : QStringLiteral("sub stream");
        }
        return QString();
    }
    QList<int> tilesHoldingStreams() const
    {
        QList<int> out;
        for (ydScenePreview *t : grid->tiles())
            if (t->streamHandle())
                out << t->channelNumber();
        return out;
    }
    // The tile shows a moving picture of the stream, not its idle picture.
    bool tilePlays(ydScenePreview *tile)
    {
        return waitUntil([&] { return sceneColours(tile->videoArea()->grab().toImage()) > 8; }, 20000);
    }
    void makeGrid()
    {
        grid = std::make_unique<ydAISceneScreen>();
        grid->resize(800, 600);
    }
    void showGrid()
    {
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    std::unique_ptr<YdEquipmentModel> deviceList;
    std::unique_ptr<ydAISceneScreen> grid;
    std::unique_ptr<VHDVideoWidget> board;
};

TEST_F(SceneVideoSim, TenChannelsOnTwoByTwoStreamOnlyTheShownPage)
{
    ASSERT_TRUE(startRecorder(10));
    makeGrid();
    grid->setChannelList(channels());
    // Not on screen yet: no tile opens a stream.
    QTest::qWait(200);
    EXPECT_EQ(streamsOpened(), 0);
    EXPECT_TRUE(tilesHoldingStreams().isEmpty());

    showGrid();
    ASSERT_TRUE(simStreams({0, 1, 2, 3}));
    EXPECT_EQ(streamsOpened(), 4) << "the six hidden tiles open none";
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(tilePlays(grid->tiles()[i])) << "tile " << i;
    grid->grab().save(sceneShotDir() + "/scene_grid_2x2_page1.png");

    // Paging closes the page's streams and opens the next page's, wrapping.
    struct Step {
        std::function<void()> op;
        QList<int> streams;
        int opened;
    };
    const std::vector<Step> steps = {
        {[&] { grid->nextScreenPage(); }, {4, 5, 6, 7}, 8},
        {[&] { grid->nextScreenPage(); }, {8, 9}, 10},
        {[&] { grid->nextScreenPage(); }, {0, 1, 2, 3}, 14},
        {[&] { grid->lastScreenPage(); }, {8, 9}, 16},
        {[&] { grid->jumpScreenPage(2); }, {4, 5, 6, 7}, 20},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i].op();
        EXPECT_EQ(tilesHoldingStreams(), steps[i].streams);
        ASSERT_TRUE(simStreams(steps[i].streams));
        EXPECT_EQ(streamsOpened(), steps[i].opened);
        if (steps[i].streams == QList<int>{8, 9}) {
            ASSERT_TRUE(tilePlays(grid->tiles()[9]));
            grid->grab().save(sceneShotDir() + "/scene_grid_2x2_page3.png");
        }
    }

    // One window: one stream at a time, the previous one closed first.
    grid->setScreenLayout(YdVideoScreenLayoutManager::instance()->layoutAt(0));
    ASSERT_TRUE(simStreams({0}));
    grid->nextScreenPage();
    EXPECT_EQ(tilesHoldingStreams(), QList<int>{1});
    ASSERT_TRUE(simStreams({1}));
    ASSERT_TRUE(tilePlays(grid->tiles()[1]));
    grid->grab().save(sceneShotDir() + "/scene_grid_1x1.png");
}

TEST_F(SceneVideoSim, HidingTheGridAndLoggingOutCloseEveryStreamWithNoStatusAfterwards)
{
    ASSERT_TRUE(startRecorder(6));
    makeGrid();
    grid->setChannelList(channels());
    showGrid();
    ASSERT_TRUE(simStreams({0, 1, 2, 3}));

    // Off screen and back: the shown page closes and opens again.
    grid->hide();
    EXPECT_TRUE(tilesHoldingStreams().isEmpty());
    ASSERT_TRUE(simStreams({}));
    showGrid();
    ASSERT_TRUE(simStreams({0, 1, 2, 3}));

    // Stopping all: the tiles stay, idle; the next page change opens the
    // streams of the new page again.
    std::vector<std::unique_ptr<LiveStatusCounter>> counters;
    for (ydScenePreview *t : grid->tiles()) {
        counters.push_back(std::make_unique<LiveStatusCounter>());
        t->installEventFilter(counters.back().get());
    }
    grid->stopAllVideo();
    EXPECT_TRUE(tilesHoldingStreams().isEmpty());
    EXPECT_EQ(grid->tiles().size(), 6);
    ASSERT_TRUE(simStreams({}));
    grid->nextScreenPage();
    ASSERT_TRUE(simStreams({4, 5}));
    grid->lastScreenPage();
    ASSERT_TRUE(simStreams({0, 1, 2, 3}));

    // One channel's logout leaves the streams; the device's logout ends all.
    emit device->DevLogout(qulonglong(device->m_id), 3);
    EXPECT_EQ(tilesHoldingStreams(), (QList<int>{0, 1, 2, 3}));
    // The counters do see the sessions' status while they stream.
    ASSERT_TRUE(waitUntil([&] { return counters[0]->seen > 0 && counters[3]->seen > 0; }, 10000));
    device->logout(false, false, true, true);
    EXPECT_TRUE(tilesHoldingStreams().isEmpty());
    for (ydScenePreview *t : grid->tiles()) {
        EXPECT_FALSE(t->idlePicture().isNull());
        EXPECT_FALSE(t->streamWanted());
    }
    // Whatever the closed sessions had still in flight stays away.
    for (auto &c : counters)
        c->seen = 0;
    QTest::qWait(500);
    for (size_t i = 0; i < counters.size(); ++i)
        EXPECT_EQ(counters[i]->seen, 0) << "status reached tile " << i << " after its stream closed";
    ASSERT_TRUE(simStreams({}));
    for (size_t i = 0; i < counters.size(); ++i)
        grid->tiles()[int(i)]->removeEventFilter(counters[i].get());
}

TEST_F(SceneVideoSim, AChannelsVideoStateStopsAndRestartsItsTileOnTheShownPageOnly)
{
    ASSERT_TRUE(startRecorder(6));
    makeGrid();
    grid->setChannelList(channels());
    showGrid();
    ASSERT_TRUE(simStreams({0, 1, 2, 3}));

    emit channel(1)->videoState(true);
    EXPECT_EQ(tilesHoldingStreams(), (QList<int>{0, 2, 3}));
    ASSERT_TRUE(simStreams({0, 2, 3}));
    emit channel(1)->videoState(false);
    EXPECT_EQ(tilesHoldingStreams(), (QList<int>{0, 1, 2, 3}));
    ASSERT_TRUE(simStreams({0, 1, 2, 3}));

    // A channel of the hidden page that comes back waits for its page.
    const int opened = streamsOpened();
    emit channel(5)->videoState(false);
    EXPECT_EQ(tilesHoldingStreams(), (QList<int>{0, 1, 2, 3}));
    QTest::qWait(200);
    EXPECT_EQ(streamsOpened(), opened);
    grid->nextScreenPage();
    ASSERT_TRUE(simStreams({4, 5}));
}

// Tiles the grid lets go live on until their deferred delete; a channel
// that comes back in that time must not open a stream on a tile nobody
// shows.
TEST_F(SceneVideoSim, TilesTheGridLetGoOpenNoStreamBeforeTheyAreDeleted)
{
    ASSERT_TRUE(startRecorder(6));
    makeGrid();
    struct DropCase {
        const char *name;
        std::function<void()> drop;
        QList<int> streamsAfter;
    };
    const std::vector<DropCase> cases = {
        {"the grid cleared", [&] { grid->clearScreens(); }, {}},
        {"another channel set", [&] { grid->setChannelList(channels().mid(4, 2)); }, {4, 5}},
    };
    for (const DropCase &c : cases) {
        SCOPED_TRACE(c.name);
        grid->setChannelList(channels().mid(0, 4));
        showGrid();
        ASSERT_TRUE(simStreams({0, 1, 2, 3}));
        QList<QPointer<ydScenePreview>> old;
        for (ydScenePreview *t : grid->tiles())
            old << QPointer<ydScenePreview>(t);
        c.drop();
        emit channel(1)->videoState(false);
        for (const QPointer<ydScenePreview> &t : old)
            if (t) {
                EXPECT_EQ(t->streamHandle(), nullptr) << "a let-go tile of channel " << t->channelNumber();
            }
        ASSERT_TRUE(simStreams(c.streamsAfter));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SceneVideoSim, StreamTypesFollowTheChannelsAbilitiesAndTheSwitch)
{
    ASSERT_TRUE(startRecorder(4, abilities(4, {2})));
    YdDevParamWrap *wrap = device->paramWrap();
    ASSERT_NE(wrap, nullptr);
    ASSERT_TRUE(waitUntil([&] { return wrap->supportSubStream(0) && !wrap->supportSubStream(2); }, 10000))
        << "the recorder reported its channels' streams";

    makeGrid();
    grid->setChannelList(channels());
    showGrid();
    ASSERT_TRUE(simStreams({0, 1, 2, 3}));
    const QVector<ydScenePreview *> tiles = grid->tiles();
    EXPECT_EQ(tiles[0]->streamType(), QStringLiteral("sub stream"));
    EXPECT_EQ(tiles[2]->streamType(), QStringLiteral("main stream"));
    EXPECT_FALSE(tiles[2]->supportsSubStream());
    EXPECT_EQ(simStreamType(0), QStringLiteral("sub stream"));
    EXPECT_EQ(simStreamType(2), QStringLiteral("main stream"));

    // No sub stream to switch to: refused, the stream stays.
    void *kept = tiles[2]->streamHandle();
    EXPECT_FALSE(tiles[2]->switchStreamType(false));
    EXPECT_EQ(tiles[2]->streamHandle(), kept);
    EXPECT_TRUE(tiles[2]->switchStreamType(true)) << "the type it has is accepted";
    EXPECT_EQ(tiles[2]->streamHandle(), kept);

    // A playing tile reopens on the other type.
    const int opened = streamsOpened();
    EXPECT_TRUE(tiles[0]->switchStreamType(true));
    ASSERT_TRUE(waitUntil([&] { return simStreamType(0) == QLatin1String("main stream"); }, 15000));
    ASSERT_TRUE(simStreams({0, 1, 2, 3}));
    EXPECT_EQ(streamsOpened(), opened + 1);

    // A tile that does not play only takes the type; its next start uses it.
    tiles[1]->stopVideo();
    ASSERT_TRUE(simStreams({0, 2, 3}));
    EXPECT_TRUE(tiles[1]->switchStreamType(true));
    EXPECT_EQ(tiles[1]->streamHandle(), nullptr);
    tiles[1]->startVideo();
    ASSERT_TRUE(waitUntil([&] { return simStreamType(1) == QLatin1String("main stream"); }, 15000));
}

TEST_F(SceneVideoSim, TheLabelAndCountersShowOnlyWithTheAiMarkAndTakeTheCompactFormWhenNarrow)
{
    ASSERT_TRUE(startRecorder(4));
    makeGrid();
    grid->setChannelList(channels());
    showGrid();
    ASSERT_TRUE(simStreams({0, 1, 2, 3}));
    ydScenePreview *tile = grid->tiles()[0];
    tile->setpoint();
    EXPECT_TRUE(tile->countersOverlay()->isVisible());
    EXPECT_TRUE(tile->channelLabel()->isVisible());
    EXPECT_EQ(tile->channelLabel()->text(), ydScenePreview::displayName(device.get(), 0));
    EXPECT_FALSE(tile->channelLabel()->text().contains('_'));
    displayNumbar counts;
    counts.GroupId = 0;
    counts.AvailableCnt = 17;
    counts.EnterCnt = 42;
    counts.ExitCnt = 25;
    counts.StayCnt = 17;
    grid->updateNumbers({counts});
    ASSERT_TRUE(tilePlays(tile));
    // The counters are a window of their own over the tile: the picture the
    // operator sees is the grid with the shown counter windows on top.
    QPixmap shot = grid->grab();
    {
        QPainter p(&shot);
        for (ydScenePreview *t : grid->tiles())
            if (t->countersOverlay()->isVisible())
                p.drawPixmap(grid->mapFromGlobal(t->countersOverlay()->pos()), t->countersOverlay()->grab());
    }
    shot.save(sceneShotDir() + "/scene_grid_counters.png");

    // The overlay lies over the bottom edge of the picture, 2 pixels in.
    const QPoint origin = tile->mapToGlobal(tile->pictureFrame()->pos());
    const QRect g = tile->countersOverlay()->geometry();
    EXPECT_EQ(g.left(), origin.x() + 2);
    EXPECT_EQ(g.width(), tile->pictureFrame()->width() - 4);
    EXPECT_EQ(g.bottom() + 1, origin.y() + tile->pictureFrame()->height());

    // Compact exactly up to 300 pixels of picture, or when asked for.
    struct Width {
        int frameWidth;
        bool compactFlag;
        bool compact;
    };
    for (const Width &w : {Width{300, false, true}, Width{301, false, false}, Width{400, true, true}}) {
        SCOPED_TRACE(w.frameWidth);
        tile->setCompactCounters(w.compactFlag);
        tile->pictureFrame()->resize(w.frameWidth, 200);
        tile->setpoint();
        // The compact form hides the available and stay counts.
        EXPECT_EQ(tile->countersOverlay()->numberLabel(0)->isHidden(), w.compact);
    }
    tile->setCompactCounters(false);

    grid->setNumbersHidden(true);
    EXPECT_FALSE(tile->countersOverlay()->isVisible());
    EXPECT_TRUE(tile->channelLabel()->isVisible());
    grid->setNumbersHidden(false);

    // The mark off: the overlay is still placed, never shown.
    grid->setAiMarkVisible(false);
    tile->pictureFrame()->resize(320, 200);
    tile->setpoint();
    EXPECT_FALSE(tile->countersOverlay()->isVisible());
    EXPECT_FALSE(tile->channelLabel()->isVisible());
    EXPECT_EQ(tile->countersOverlay()->width(), 316);
    grid->setAiMarkVisible(true);
    EXPECT_TRUE(tile->countersOverlay()->isVisible());
}

TEST_F(SceneVideoSim, BoardVideoPagesWithItsLayoutButtonsAndSwitchesTheAiMark)
{
    ASSERT_TRUE(startRecorder(8, abilities(8, {5})));
    YdDevParamWrap *wrap = device->paramWrap();
    ASSERT_TRUE(waitUntil([&] { return wrap->supportSubStream(4) && !wrap->supportSubStream(5); }, 10000));
    board = std::make_unique<VHDVideoWidget>();
    board->resize(900, 700);
    board->setDevice(device.get());
    board->setChannels(channels());
    board->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(board.get()));
    ydAISceneScreen *g = board->grid();
    ASSERT_TRUE(simStreams({0, 1, 2, 3}));

    // A second click on the active four-window button pages.
    QTest::mouseClick(board->layout4Button(), Qt::LeftButton);
    EXPECT_EQ(g->pageStart(), 4);
    ASSERT_TRUE(simStreams({4, 5, 6, 7}));
    ASSERT_TRUE(waitUntil([&] { return sceneColours(g->tiles()[4]->videoArea()->grab().toImage()) > 8; }, 20000));
    board->grab().save(sceneShotDir() + "/scene_board_video_4.png");

    // Nothing selected: the mark button is off and disabled.
    EXPECT_FALSE(board->aiMarkButton()->isEnabled());
    EXPECT_EQ(board->aiMarkIcon(), QStringLiteral("AIScene/aiMarkClose-disable"));

    // A main-stream-only channel: mark on, but nothing to switch to.
    QTest::mousePress(g->tiles()[5]->videoArea(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(g->selectedPreview(), g->tiles()[5]);
    EXPECT_TRUE(board->aiMark());
    EXPECT_EQ(board->aiMarkIcon(), QStringLiteral("AIScene/aiMarkOpen-disable"));
    EXPECT_FALSE(board->aiMarkButton()->isEnabled());

    // A sub-stream tile: mark off; the button takes it to its main stream
    // and back.
    QTest::mousePress(g->tiles()[4]->videoArea(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(board->aiMark());
    EXPECT_EQ(board->aiMarkIcon(), QStringLiteral("AIScene/aiMarkClose"));
    ASSERT_TRUE(board->aiMarkButton()->isEnabled());
    QTest::mouseClick(board->aiMarkButton(), Qt::LeftButton);
    EXPECT_TRUE(board->aiMark());
    EXPECT_EQ(board->aiMarkIcon(), QStringLiteral("AIScene/aiMarkOpen"));
    EXPECT_EQ(g->tiles()[4]->streamType(), QStringLiteral("main stream"));
    ASSERT_TRUE(waitUntil([&] { return simStreamType(4) == QLatin1String("main stream"); }, 15000));
    QTest::mouseClick(board->aiMarkButton(), Qt::LeftButton);
    EXPECT_FALSE(board->aiMark());
    EXPECT_EQ(board->aiMarkIcon(), QStringLiteral("AIScene/aiMarkClose"));
    ASSERT_TRUE(waitUntil([&] { return simStreamType(4) == QLatin1String("sub stream"); }, 15000));

    // One window: the layout changes, icons swap; a second click pages.
    QTest::mouseClick(board->layout1Button(), Qt::LeftButton);
    EXPECT_FALSE(board->fourWindowMode());
    EXPECT_EQ(board->layout1Icon(), QStringLiteral("faceID/layout_1-on"));
    EXPECT_EQ(board->layout4Icon(), QStringLiteral("faceID/layout_4"));
    ASSERT_TRUE(simStreams({0}));
    QTest::mouseClick(board->layout1Button(), Qt::LeftButton);
    ASSERT_TRUE(simStreams({1}));

    // A new channel set from the board (a device change, a re-login) stays
    // in one window: only its first channel streams, and the one-window
    // button pages on; the same set keeps tiles, layout and page.
    board->setChannels(channels().mid(0, 3));
    EXPECT_EQ(g->screenLayout(), YdVideoScreenLayoutManager::instance()->layoutAt(0));
    EXPECT_EQ(board->layout1Icon(), QStringLiteral("faceID/layout_1-on"));
    ASSERT_TRUE(simStreams({0}));
    QTest::mouseClick(board->layout1Button(), Qt::LeftButton);
    EXPECT_FALSE(board->fourWindowMode());
    ASSERT_TRUE(simStreams({1}));
    const QVector<ydScenePreview *> tiles = g->tiles();
    board->setChannels(channels().mid(0, 3));
    EXPECT_EQ(g->tiles(), tiles);
    EXPECT_EQ(g->pageStart(), 1);
    ASSERT_TRUE(simStreams({1}));
}

// Drives the modal channel chooser: `pick` ticks or unticks its boxes, then
// OK (or the cancel button when `cancel`) ends it.
void runChooser(VHDVideoWidget *board, std::function<void(ydAlarmOutWidget *)> pick, bool cancel,
                QString *style = nullptr)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        ASSERT_NE(frame, nullptr);
        auto *chooser = frame->findChild<ydAlarmOutWidget *>();
        ASSERT_NE(chooser, nullptr);
        if (style)
            *style = frame->styleSheet();
        // Right of the channel button, bottom edges in line.
        QPushButton *btn = board->channelButton();
        const QPoint corner = btn->mapToGlobal(QPoint(btn->width(), 0));
        EXPECT_EQ(frame->x(), corner.x());
        EXPECT_EQ(frame->y() + frame->height(), corner.y() + btn->height());
        pick(chooser);
        seen = true;
        QTest::mouseClick(cancel ? chooser->cancelButton() : chooser->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(board->channelButton(), Qt::LeftButton);
    EXPECT_TRUE(seen) << "the chooser ran";
}

TEST_F(SceneVideoSim, TheChannelChooserShowsTheTickedChannelsAndReportsThem)
{
    ASSERT_TRUE(startRecorder(6));
    buildTree();
    board = std::make_unique<VHDVideoWidget>();
    board->resize(900, 700);
    board->setDevice(device.get());
    board->setChannels(channels().mid(0, 2));
    board->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(board.get()));
    ASSERT_TRUE(simStreams({0, 1}));
    QSignalSpy saved(board.get(), &VHDVideoWidget::saveCurChn);

    // The boxes: every channel of the device, the shown ones ticked.
    QStringList boxes, ticked;
    QString style;
    runChooser(
        board.get(),
        [&](ydAlarmOutWidget *w) {
            for (QCheckBox *b : w->boxes()) {
                boxes << b->text();
                if (b->isChecked())
                    ticked << b->text();
            }
            for (QCheckBox *b : w->boxes())
                b->setChecked(b->text() == ydScenePreview::displayName(device.get(), 2) ||
                              b->text() == ydScenePreview::displayName(device.get(), 5));
        },
        false, &style);
    ASSERT_EQ(boxes.size(), 6);
    EXPECT_EQ(ticked, (QStringList{ydScenePreview::displayName(device.get(), 0),
                                   ydScenePreview::displayName(device.get(), 1)}));
    EXPECT_EQ(style, QStringLiteral(".Dialog_Base{background-color: #2b3741; border:1px solid #0f4cb2;}"));
    ASSERT_EQ(saved.count(), 1);
    const auto chosen = saved.at(0).at(0).value<QList<ydChannelData *>>();
    EXPECT_EQ(chosen, (QList<ydChannelData *>{channel(2), channel(5)}));
    EXPECT_EQ(board->selectedChannels(), chosen);
    ASSERT_TRUE(simStreams({2, 5}));

    // Cancel changes nothing.
    runChooser(board.get(), [](ydAlarmOutWidget *w) { w->checkAllBox()->setChecked(true); }, true);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(board->selectedChannels(), chosen);

    // In one-window mode the choice keeps one window.
    QTest::mouseClick(board->layout1Button(), Qt::LeftButton);
    runChooser(board.get(), [](ydAlarmOutWidget *w) { w->checkAllBox()->setChecked(true); }, false);
    EXPECT_EQ(board->grid()->screenLayout(), YdVideoScreenLayoutManager::instance()->layoutAt(0));
    ASSERT_TRUE(simStreams({0}));
    QTest::mouseClick(board->layout4Button(), Qt::LeftButton);
    ASSERT_TRUE(simStreams({0, 1, 2, 3}));

    // Nothing ticked: the grid keeps spare tiles only and streams nothing.
    runChooser(board.get(), [](ydAlarmOutWidget *w) { w->checkAllBox()->setChecked(false); }, false);
    ASSERT_EQ(saved.count(), 3);
    EXPECT_TRUE(saved.at(2).at(0).value<QList<ydChannelData *>>().isEmpty());
    for (ydScenePreview *t : board->grid()->tiles())
        EXPECT_EQ(t->channel(), nullptr);
    ASSERT_TRUE(simStreams({}));
}

// Another device chosen for the board while the chooser is up: the ticks
// name the first device's channels, so OK stores and shows nothing.
TEST_F(SceneVideoSim, AChoiceMadeWhileTheBoardsDeviceChangedIsDropped)
{
    ASSERT_TRUE(startRecorder(4));
    buildTree();
    board = std::make_unique<VHDVideoWidget>();
    board->resize(900, 700);
    board->setDevice(device.get());
    board->setChannels(channels().mid(0, 2));
    board->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(board.get()));
    QSignalSpy saved(board.get(), &VHDVideoWidget::saveCurChn);
    DeviceIteminfo other(false);
    other.m_id = 99;
    other.m_name = "other";
    const QList<ydChannelData *> before = board->selectedChannels();
    const struct {
        const char *what;
        DeviceIteminfo *during; // the board's device when OK is pressed
    } cases[] = {{"another device", &other}, {"no device", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        board->setDevice(device.get());
        runChooser(
            board.get(),
            [&](ydAlarmOutWidget *w) {
                w->checkAllBox()->setChecked(true);
                board->setDevice(c.during);
            },
            false);
        EXPECT_EQ(saved.count(), 0);
        EXPECT_EQ(board->selectedChannels(), before);
    }
    board->setDevice(device.get());
    board.reset();
}

TEST_F(SceneVideoSim, ChannelsOfOneNameAreEachTakenOnce)
{
    ASSERT_TRUE(startRecorder(3));
    board = std::make_unique<VHDVideoWidget>();
    board->setDevice(device.get());
    // The same channel twice in the device's list (two tree branches), and
    // its name ticked twice, as two boxes of that name would tick it.
    auto twin = std::make_unique<ydChannelData>();
    twin->row = channel(1)->row;
    twin->row.ID = 1901;
    const QString name = ydScenePreview::displayName(device.get(), 1);
    board->applyChannelChoice({channel(0), channel(1), twin.get(), channel(2)}, {name, name});
    EXPECT_EQ(board->selectedChannels(), (QList<ydChannelData *>{channel(1), twin.get()}));
    board.reset();
}

TEST_F(SceneVideoSim, WithoutADeviceTheChooserOnlyAsksForOne)
{
    Model_MsgHelper helper;
    Model_MsgHelper::setInstance(&helper);
    board = std::make_unique<VHDVideoWidget>();
    board->show();
    QTest::mouseClick(board->channelButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_NE(helper.popup(), nullptr);
    EXPECT_EQ(helper.popup()->messageText(), languageText(621));
    board.reset();
    Model_MsgHelper::setInstance(nullptr);
}

} // namespace
