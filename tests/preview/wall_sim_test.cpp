// The live page against a simulated device: cells play real streams that
// the player draws into them; the checks read the grabbed pictures, the
// wall's cells and the simulator's own stream counts.
#include "preview_fixture.h"

#include "language_text.h"
#include "openpreviewregistry.h"
#include "previewdrag.h"
#include "previewtree.h"
#include "ydpreviewmodeldelege.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydpreview.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenlayout.h"
#include "ydvideoscreenlayoutmenu.h"
#include "ydcustomcutwidget.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

using namespace previewtest;
using yd::test::waitUntil;

namespace {

QString wallScreenshotDir()
{
    const QString d = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(d);
    return QDir(d).absolutePath();
}

int distinctColours(const QImage &img)
{
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4)
            seen.insert(img.pixel(x, y));
    return seen.size();
}

QImage grabCell(PreviewVideoFrame *cell) { return cell->grab().toImage(); }

class LivePage : public LiveSim {
protected:
    void makePage()
    {
        page = std::make_unique<YdPreview>();
        page->resize(1280, 800);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    YdVideoScreen *wall() const { return page->wall(); }
    QList<PreviewVideoFrame *> visibleCells() const
    {
        QList<PreviewVideoFrame *> out;
        for (PreviewVideoFrame *c : wall()->cells())
            if (c->isVisible())
                out << c;
        return out;
    }
    // Every cell given has drawn at least `frames` pictures.
    bool drawing(const QList<PreviewVideoFrame *> &cells, int frames = 3, int timeoutMs = 20000)
    {
        return waitUntil(
            [&] {
                for (PreviewVideoFrame *c : cells)
                    if (c->channel() && c->video()->drawnFrames() < frames)
                        return false;
                return true;
            },
            timeoutMs);
    }
    int simStreams() { return sim.command("sdk", "stats").value("streams").toInt(); }
    // Two channels playing in a four-window wall; their first cell.
    PreviewVideoFrame *playTwoChannels()
    {
        EXPECT_TRUE(startDevice(2));
        makePage();
        page->switchScreenLayout(1);
        wall()->openChannels(channels());
        EXPECT_TRUE(drawing(visibleCells(), 5));
        return wall()->cells().at(0);
    }
    QToolButton *bar(const char *name) const { return page->findChild<QToolButton *>(name); }

    std::unique_ptr<YdPreview> page;
};

TEST_F(LivePage, SixteenCellWallShowsSixteenMovingPictures)
{
    ASSERT_TRUE(startDevice(16));
    makePage();
    wall()->openChannels(channels());
    EXPECT_EQ(page->currentLayoutIndex(), 10) << "16 channels pick the 16-window layout";
    const QList<PreviewVideoFrame *> cells = visibleCells();
    ASSERT_EQ(cells.size(), 16);
    ASSERT_TRUE(drawing(cells)) << "every cell draws";
    QList<QImage> first;
    for (PreviewVideoFrame *c : cells) {
        EXPECT_TRUE(c->video()->isPlaying());
        EXPECT_FALSE(c->video()->isOpenPending());
        first << grabCell(c);
    }
    // Moving: each cell's picture changes while it plays, and it is a picture
    // (many colours), not a flat fill.
    QVector<bool> moved(16, false);
    ASSERT_TRUE(waitUntil(
        [&] {
            for (int i = 0; i < 16; ++i)
                if (!moved[i]) {
                    const QImage now = grabCell(cells[i]);
                    moved[i] = now != first[i] && distinctColours(now) > 8;
                }
            return !moved.contains(false);
        },
        15000))
        << "cells that did not move: " << moved.count(false);
    EXPECT_EQ(simStreams(), 16);
    page->grab().save(wallScreenshotDir() + "/live_wall_16.png");
}

TEST_F(LivePage, LayoutsSwitchKeepingStreamsAndPagesFlip)
{
    ASSERT_TRUE(startDevice(16));
    makePage();
    wall()->openChannels(channels());
    ASSERT_TRUE(drawing(visibleCells()));
    QList<void *> sessions;
    for (PreviewVideoFrame *c : wall()->cells())
        sessions << c->video()->session();
    // Four windows: the other cells leave the screen but keep streaming
    // (the wall holds no more than 64 channels).
    page->switchScreenLayout(1);
    EXPECT_EQ(visibleCells().size(), 4);
    for (PreviewVideoFrame *c : wall()->cells())
        EXPECT_TRUE(c->video()->isPlaying());
    auto *label = page->findChild<QLabel *>("m_pLabPage");
    auto *edit = page->findChild<QLineEdit *>("m_pEditPage");
    EXPECT_EQ(label->text(), "/4");
    EXPECT_EQ(edit->text(), "1");
    const QList<PreviewVideoFrame *> page1 = visibleCells();
    ASSERT_TRUE(drawing(page1));
    page->grab().save(wallScreenshotDir() + "/live_wall_4.png");

    QTest::mouseClick(bar("m_pBtnNext"), Qt::LeftButton);
    EXPECT_EQ(edit->text(), "2");
    QList<PreviewVideoFrame *> page2 = visibleCells();
    ASSERT_EQ(page2.size(), 4);
    EXPECT_EQ(page2.first(), wall()->cells().at(4));
    QTest::mouseClick(bar("m_pBtnLast"), Qt::LeftButton);
    EXPECT_EQ(visibleCells().first(), wall()->cells().at(12));
    QTest::mouseClick(bar("m_pBtnNext"), Qt::LeftButton);
    EXPECT_EQ(visibleCells().first(), wall()->cells().at(0)) << "next after the last page wraps";
    QTest::mouseClick(bar("m_pBtnPrve"), Qt::LeftButton);
    EXPECT_EQ(visibleCells().first(), wall()->cells().at(12)) << "previous from the first goes to the last";
    // The page number typed in: 9 of 4 pages goes to the last page.
    edit->setText("9");
    QTest::keyClick(page.get(), Qt::Key_Return);
    EXPECT_EQ(visibleCells().first(), wall()->cells().at(12));
    edit->setText("0");
    QTest::keyClick(page.get(), Qt::Key_Return);
    EXPECT_TRUE(env.sawToast(languageText(192)));
    EXPECT_EQ(simStreams(), 16);

    // Back to 16 windows: all on screen again, all still the same streams.
    page->switchScreenLayout(10);
    EXPECT_EQ(visibleCells().size(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(wall()->cells().at(i)->video()->session(), sessions.at(i)) << "no stream was reopened";
}

TEST_F(LivePage, CustomLayoutFromTheFilePlacesAWideWindow)
{
    ASSERT_TRUE(startDevice(4));
    // A 3 x 3 custom layout: a 2 x 3 window on top, three windows below.
    const QByteArray file =
        "<customScreenConfig><screenName name=\"wide\" row=\"3\" colum=\"3\" ScreenID=\"21\">"
        "<elementScreen value=\"1\" rowSpan=\"2\" columnSpan=\"3\"/>"
        "<elementScreen value=\"0\"/><elementScreen value=\"0\"/><elementScreen value=\"0\"/>"
        "<elementScreen value=\"0\"/><elementScreen value=\"0\"/>"
        "<elementScreen value=\"1\" rowSpan=\"1\" columnSpan=\"1\"/>"
        "<elementScreen value=\"1\" rowSpan=\"1\" columnSpan=\"1\"/>"
        "<elementScreen value=\"1\" rowSpan=\"1\" columnSpan=\"1\"/>"
        "</screenName></customScreenConfig>";
    // Read as the program does at start-up: through the editor's registry.
    LayoutWidgetsEnv widgetsEnv;
    {
        QFile out(ydcustomcutwidget::layoutFilePath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    ASSERT_EQ(YdVideoScreenLayoutManager::instance()->readEditorLayoutFile(), 1);
    makePage();
    page->switchScreenLayout(21);
    wall()->openChannels(channels(), 21, false);
    const QList<PreviewVideoFrame *> cells = visibleCells();
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0]->width(), wall()->width());
    EXPECT_GT(cells[0]->height(), cells[1]->height() * 3 / 2);
    EXPECT_NEAR(cells[1]->width() * 3, wall()->width(), 3);
    ASSERT_TRUE(drawing(cells));
    page->grab().save(wallScreenshotDir() + "/live_wall_custom.png");
    // The layout picker offers it under its name.
    page->showLayoutMenu();
    auto *custom = page->layoutMenu()->button("m_pbtnCustom1");
    EXPECT_FALSE(custom->isHidden());
    EXPECT_EQ(custom->text(), "wide");
    page->HideLayoutMenu();
    // Leave the shared manager as the other tests expect it.
    page.reset();
    delete YdVideoScreenLayoutManager::instance();
    clearCustomScreens();
}

TEST_F(LivePage, DragFromTheTreeOpensTheChannelInTheCellUnderThePointer)
{
    ASSERT_TRUE(startDevice(4));
    buildTree();
    makePage();
    auto *tree = qobject_cast<PreviewTree *>(page->deviceTreeWidget());
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    page->switchScreenLayout(1);
    PreviewVideoFrame *target = wall()->cells().at(2);
    // The offscreen platform runs no drag loop: the drag the tree starts is
    // handed to the wall as its drop handler does after reading the event,
    // with the payload checked against the drag's source.
    bool dropped = false;
    PreviewTree::setDragRunner([&](QDrag *drag) {
        const ydpreviewdrag::TreeItem item = ydpreviewdrag::decodeTreePayload(drag->mimeData(), drag->source());
        dropped = item.valid;
        wall()->dropTreeItem(item, target->geometry().center());
        return Qt::MoveAction;
    });
    const QRect row = tree->visualRect(tree->proxyIndexOf(channel(3)));
    ASSERT_TRUE(row.isValid());
    const QPoint from(row.left() + 4, row.center().y());
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, from);
    const QPoint to = from + QPoint(QApplication::startDragDistance() + 4, 0);
    QMouseEvent move(QEvent::MouseMove, to, tree->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &move);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, to);
    PreviewTree::setDragRunner(nullptr);
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(waitUntil([&] { return target->channel() == channel(3); }, 5000)) << "dropped channel opened";
    EXPECT_EQ(wall()->selectedCell(), target);
    ASSERT_TRUE(drawing({target}));
    EXPECT_TRUE(env.logs.contains("start 1003"));

    // The device row under the mouse shows its buttons (names sync, log out).
    const QRect deviceRow = tree->visualRect(tree->proxyIndexOf(tree->treeModel()->findGroup(70)));
    const QPoint over(deviceRow.left() + 4, deviceRow.center().y());
    QMouseEvent hover(QEvent::MouseMove, over, tree->viewport()->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &hover);
    const QModelIndex device = tree->treeModel()->indexOfItem(tree->treeModel()->findGroup(70));
    EXPECT_TRUE(device.data(YdPreviewModelDelege::SyncButtonRole).toBool());
    EXPECT_EQ(device.data(YdPreviewModelDelege::LoginButtonRole).toInt(), 0);
    page->grab().save(wallScreenshotDir() + "/live_page_device_tree.png");
}

TEST_F(LivePage, DropsFromOutsideTheProgramAreRefused)
{
    ASSERT_TRUE(startDevice(2));
    makePage();
    page->switchScreenLayout(1);
    // A payload naming a real channel, but delivered without a drag of this
    // program behind it (as a drop from another process arrives).
    std::unique_ptr<QMimeData> data(ydpreviewdrag::makeTreePayload(4, 1000));
    QDropEvent drop(QPointF(10, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(wall(), &drop);
    EXPECT_EQ(wall()->usedCellCount(), 0);
    // The same bytes claiming a source that is not a registered tree.
    QObject stranger;
    EXPECT_FALSE(ydpreviewdrag::decodeTreePayload(data.get(), &stranger).valid);
    EXPECT_TRUE(ydpreviewdrag::decodeTreePayload(data.get(), page->deviceTreeWidget()).valid);
    // Garbage under the right name from a registered source is refused too.
    QMimeData junk;
    junk.setData(ydpreviewdrag::treeFormat(), QByteArray(24, '\x7f'));
    EXPECT_FALSE(ydpreviewdrag::decodeTreePayload(&junk, page->deviceTreeWidget()).valid);
    // A cell drag naming a cell without being that cell's drag.
    std::unique_ptr<QMimeData> cellData(ydpreviewdrag::makeCellPayload(wall()->cells().at(0)->dragId()));
    QDropEvent cellDrop(QPointF(5, 5), Qt::MoveAction, cellData.get(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(ydpreviewdrag::cellOfPayload(&cellDrop), nullptr);
}

TEST_F(LivePage, ClosingThePageStopsEveryStreamAndNoCallbackFollows)
{
    ASSERT_TRUE(startDevice(8));
    makePage();
    wall()->openChannels(channels());
    ASSERT_TRUE(drawing(visibleCells()));
    ASSERT_EQ(simStreams(), 8);
    QPointer<YdPreview> watched(page.get());
    YdPreview *raw = page.release();
    raw->close();
    ASSERT_TRUE(waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return watched.isNull();
        },
        10000))
        << "the page deletes itself after the stops";
    ASSERT_TRUE(waitUntil([&] { return simStreams() == 0; }, 10000));
    EXPECT_TRUE(allOpenPreviews().isEmpty());
    // Every session object is gone, so nothing is left for a late callback.
    ASSERT_TRUE(waitUntil([] { return PreviewSession::liveCount() == 0; }, 5000));
}

TEST_F(LivePage, DeviceKilledAndRestartedShowsItsStatusAndReopens)
{
    ASSERT_TRUE(startDevice(4));
    makePage();
    page->switchScreenLayout(1);
    wall()->openChannels(channels());
    ASSERT_TRUE(drawing(visibleCells()));
    PreviewVideoFrame *cell = wall()->cells().at(0);
    wall()->setSelectedVideo(cell);
    auto *status = page->findChild<QLabel *>("m_pLabStatus");
    sim.kill();
    ASSERT_TRUE(waitUntil([&] { return !cell->video()->isPlaying(); }, 20000)) << "the cell pauses offline";
    EXPECT_TRUE(cell->video()->pausedByOffline());
    EXPECT_EQ(cell->channel(), channel(0)) << "the channel stays in its cell";
    ASSERT_TRUE(waitUntil([&] { return status->text().contains("offline"); }, 5000)) << status->text().toStdString();
    ASSERT_TRUE(restartDevice());
    ASSERT_TRUE(waitUntil([&] { return cell->video()->isPlaying() && !cell->video()->isOpenPending(); }, 30000));
    const long before = cell->video()->drawnFrames();
    ASSERT_TRUE(waitUntil([&] { return cell->video()->drawnFrames() > before + 3; }, 20000)) << "pictures again";
    EXPECT_FALSE(status->text().contains("offline"));
}

TEST_F(LivePage, SnapshotWritesAnImageAndARefusedOneIsShown)
{
    PreviewVideoFrame *cell = nullptr;
    cell = playTwoChannels();
    ASSERT_FALSE(HasFailure());
    wall()->setSelectedVideo(cell);
    ASSERT_TRUE(cell->capture());
    // The saved snapshot marks its day for the channel.
    EXPECT_EQ(env.snapshotDays,
              QStringList{QString("%1 %2").arg(ydpreview::channelId(cell->channel()))
                              .arg(QDate::currentDate().toString(Qt::ISODate))});
    const QStringList shots = QDir(dir.path()).entryList({"snap_*"});
    ASSERT_EQ(shots.size(), 1);
    // Its path is told as a saved picture's: linked to its folder, shortened
    // to the toast's width.
    ASSERT_FALSE(env.toasts.isEmpty());
    EXPECT_EQ(env.toasts.last().text, dir.file(shots.first()));
    EXPECT_EQ(env.toasts.last().titleKind, 1);
    QImageReader reader(dir.file(shots.first()));
    const QImage img = reader.read();
    ASSERT_FALSE(img.isNull()) << reader.errorString().toStdString();
    EXPECT_GT(distinctColours(img), 8);

    // Without the capture right: refused with the rights toast, no file.
    env.useRestrictedUser({}, {1000});
    EXPECT_FALSE(cell->capture());
    EXPECT_TRUE(env.sawToast(languageText(180)));
    // A snapshot into a folder that cannot be written fails visibly, also
    // with the saved-path toasts turned off.
    env.useRestrictedUser({}, {});
    env.settings["gen/showsavepath"] = false;
    env.folder = "/proc/no-such-folder";
    env.toasts.clear();
    EXPECT_FALSE(cell->capture());
    EXPECT_TRUE(env.sawToast(languageText(29)));
    // Neither a failed snapshot nor one saved with the saved-path toasts
    // off marks a day.
    env.folder = dir.path();
    env.snapshotDays.clear();
    ASSERT_TRUE(cell->capture());
    EXPECT_EQ(env.toasts.size(), 1) << "only the failure toast";
    EXPECT_TRUE(env.snapshotDays.isEmpty());
}

TEST_F(LivePage, ManualRecordingPlaysBackAndARefusedOneLeavesNoRecord)
{
    PreviewVideoFrame *cell = nullptr;
    cell = playTwoChannels();
    ASSERT_FALSE(HasFailure());
    ydpreview::setHasLocalRecord(cell->channel(), false);
    env.recordSizeMb = 3072;
    ASSERT_TRUE(cell->toggleRecord());
    EXPECT_TRUE(cell->video()->manualRecordOn());
    EXPECT_EQ(env.recordSizeAsks, 1) << "the file size comes from the setting";
    EXPECT_TRUE(env.storedRecordFlags.isEmpty()) << "no row written at the start";
    const QString path = cell->video()->recordFilePath();
    // A recording starts at a key frame (one a second here): record a bit
    // more than a second of pictures.
    const long start = cell->video()->drawnFrames();
    ASSERT_TRUE(waitUntil([&] { return cell->video()->drawnFrames() > start + 30; }, 20000));
    ASSERT_TRUE(cell->toggleRecord());
    EXPECT_FALSE(cell->video()->manualRecordOn());
    // The finished file is told as a saved video's.
    ASSERT_FALSE(env.toasts.isEmpty());
    EXPECT_EQ(env.toasts.last().text, path);
    EXPECT_EQ(env.toasts.last().titleKind, 2);
    EXPECT_EQ(env.recordsStarted, QStringList{path});
    EXPECT_EQ(env.recordsFinished, 1);
    // The finished recording marks its channel as having local recordings.
    EXPECT_TRUE(ydpreview::hasLocalRecord(cell->channel()));
    EXPECT_EQ(env.storedRecordFlags, (QMap<quint64, bool>{{ydpreview::channelId(cell->channel()), true}}));
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=codec_name,nb_read_frames", "-of", "csv=p=0", path});
    ASSERT_TRUE(probe.waitForFinished(20000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    EXPECT_TRUE(out.startsWith("h264")) << out.toStdString();
    EXPECT_GT(out.section(',', 1).toInt(), 5) << out.toStdString();

    // A recording the player refuses (no folder to write in): shown, and no
    // file record is opened.
    env.folder = "/proc/no-such-folder";
    env.toasts.clear();
    EXPECT_FALSE(cell->toggleRecord());
    EXPECT_FALSE(cell->video()->manualRecordOn());
    EXPECT_TRUE(env.sawToast(languageText(261)));
    EXPECT_EQ(env.recordsStarted.size(), 1);
}

TEST_F(LivePage, AManualRecordingWritesItsCoverPictureOnlyInTheBuildThatAsksForIt)
{
    PreviewVideoFrame *cell = playTwoChannels();
    ASSERT_FALSE(HasFailure());
    for (const bool coverBuild : {false, true}) {
        SCOPED_TRACE(coverBuild ? "cover build" : "plain build");
        env.settings["build/recordCoverPicture"] = coverBuild;
        ASSERT_TRUE(cell->toggleRecord());
        const QString path = cell->video()->recordFilePath();
        ASSERT_TRUE(path.endsWith(".mp4"));
        const QString cover = path.left(path.size() - 4) + ".png";
        // The cover is taken from the first picture after the start.
        const long start = cell->video()->drawnFrames();
        ASSERT_TRUE(waitUntil([&] { return cell->video()->drawnFrames() > start + 5; }, 20000));
        if (coverBuild) {
            EXPECT_TRUE(waitUntil([&] { return !QImage(cover).isNull(); }, 5000)) << cover.toStdString();
        }
        ASSERT_TRUE(cell->toggleRecord());
        EXPECT_EQ(QFile::exists(cover), coverBuild);
        EXPECT_EQ(QDir(dir.path()).entryList({"*.png"}).size(), coverBuild ? 1 : 0);
    }
}

TEST_F(LivePage, ChannelsWithoutTheLiveRightAreNotOpened)
{
    ASSERT_TRUE(startDevice(4));
    env.useRestrictedUser({1001}, {});
    makePage();
    wall()->openGroupRequest(70, true);
    EXPECT_EQ(wall()->usedCellCount(), 3);
    EXPECT_TRUE(openPreviewsOfChannel(channel(1)).isEmpty());
    wall()->setSelectedVideo(nullptr);
    wall()->openChannel(channel(1));
    EXPECT_TRUE(env.sawToast(languageText(180)));
    EXPECT_TRUE(openPreviewsOfChannel(channel(1)).isEmpty());
}

TEST_F(LivePage, RefusedStreamsStopTheirCellWithTheReason)
{
    // The device serves two streams; the third cell is refused.
    ASSERT_TRUE(startDevice(3, QJsonObject{{"max_streams", 2}}));
    makePage();
    wall()->openChannels(channels());
    ASSERT_TRUE(waitUntil([&] { return env.sawToast(languageText(134)); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return wall()->usedCellCount() == 2; }, 5000))
        << "the refused cell lets its channel go";
}

TEST_F(LivePage, StreamsRequestedTogetherStillMeetTheDeviceLimit)
{
    // All three requests reach the device before it answers any of them:
    // exactly one is refused, whichever order they are counted in.
    ASSERT_TRUE(startDevice(3, QJsonObject{{"max_streams", 2}, {"hold_streams", true}}));
    makePage();
    wall()->openChannels(channels());
    ASSERT_TRUE(waitUntil([&] { return sim.command("sdk", "stats").value("streams_held").toInt() == 3; }, 10000));
    sim.command("sdk", "release_streams");
    ASSERT_TRUE(waitUntil([&] { return env.sawToast(languageText(134)); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return wall()->usedCellCount() == 2; }, 5000));
    EXPECT_EQ(simStreams(), 2);
    int playing = 0;
    for (PreviewVideoFrame *c : wall()->cells())
        playing += c->channel() && c->video()->isPlaying();
    EXPECT_EQ(playing, 2);
}

TEST_F(LivePage, TheDeviceMenuOfTheTreeOpensClosesAndHandsOnDeviceCommands)
{
    struct Commands : YdPreviewCellTools {
        QList<QPair<quint64, int>> seen;
        void deviceCommand(DeviceIteminfo *, quint64 group, int code) override { seen.append({group, code}); }
    } tools;
    YdPreviewCellTools::install(&tools);
    // Sound (bit 9 of the user rights word) and talk-back: the talk entry.
    ASSERT_TRUE(startDevice(3, QJsonObject{{"device_info", QJsonObject{{"UserSetRight", 512}}}}));
    buildTree();
    makePage();
    auto *tree = qobject_cast<PreviewTree *>(page->deviceTreeWidget());
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    const QPoint group = tree->visualRect(tree->proxyIndexOf(tree->treeModel()->findGroup(70))).center();
    const QPoint firstChannel = tree->visualRect(tree->proxyIndexOf(channel(0))).center();
    const QPoint defaultGroup = tree->visualRect(tree->proxyIndexOf(tree->treeModel()->findGroup(1))).center();
    EXPECT_FALSE(tree->prepareMenu(firstChannel)) << "no menu on a channel";
    EXPECT_FALSE(tree->prepareMenu(defaultGroup)) << "no menu on the default group";
    ASSERT_TRUE(tree->prepareMenu(group));
    QString shown;
    for (int code : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 13, 14})
        if (tree->menuAction(code)->isVisible() && tree->contextMenu()->actions().contains(tree->menuAction(code)))
            shown += QString::number(code) + ' ';
    EXPECT_EQ(shown, "0 1 2 5 10 ");
    EXPECT_EQ(tree->menuAction(2)->text(), languageText(263));

    tree->menuAction(0)->trigger();
    EXPECT_EQ(wall()->usedCellCount(), 3) << "open all channels of the device";
    tree->menuAction(1)->trigger();
    EXPECT_EQ(wall()->usedCellCount(), 0) << "close them again";
    tree->menuAction(5)->trigger();
    tree->menuAction(2)->trigger();
    EXPECT_EQ(tools.seen, (QList<QPair<quint64, int>>{{70, 5}, {70, 2}}));

    // A device that is not online has no menu.
    device->logout(false, false, true, true);
    ASSERT_TRUE(waitUntil([&] { return !device->isOnline(); }));
    EXPECT_FALSE(tree->prepareMenu(group));
    YdPreviewCellTools::install(nullptr);
}

TEST_F(LivePage, LeavingTheTabEndsInstantPlaybackAndPausesItsCell)
{
    PlaybackTools tools;
    YdPreviewCellTools::install(&tools);
    ASSERT_TRUE(startDevice(2));
    makePage();
    wall()->openChannels(channels());
    PreviewVideoFrame *cell = wall()->cells().at(0);
    ASSERT_TRUE(waitUntil([&] { return cell->video()->session() != nullptr; }));
    cell->startInstantPlayback();
    QPointer<FakeInstantPlayback> player = tools.last;
    ASSERT_FALSE(player.isNull());
    ASSERT_TRUE(PreviewVideoFrame::isInstantPlaybackOpen(cell, true));

    page->suspendOrResume(true);
    EXPECT_TRUE(player->stopped);
    EXPECT_FALSE(PreviewVideoFrame::isInstantPlaybackOpen(cell, false));
    EXPECT_TRUE(cell->video()->pausedByPage()) << "live again, then paused with the others";
    EXPECT_EQ(cell->channel(), channel(0));
    page->suspendOrResume(false);
    ASSERT_TRUE(waitUntil([&] { return cell->video()->session() != nullptr; }));
    YdPreviewCellTools::install(nullptr);
}

// The instant playback's sound goes with the selection: selecting another
// cell silences it, selecting its cell again brings it back only when it
// was on; a new playback starts silent.
TEST_F(LivePage, TheInstantPlaybacksSoundFollowsTheSelection)
{
    PlaybackTools tools;
    YdPreviewCellTools::install(&tools);
    ASSERT_TRUE(startDevice(2));
    makePage();
    wall()->openChannels(channels());
    PreviewVideoFrame *host = wall()->cells().at(0);
    PreviewVideoFrame *other = wall()->cells().at(1);
    ASSERT_TRUE(waitUntil([&] { return host->video()->session() && other->video()->session(); }));
    host->startInstantPlayback();
    QPointer<FakeInstantPlayback> player = tools.last;
    ASSERT_FALSE(player.isNull());
    const struct {
        const char *what;
        bool soundAtLeave;
    } cases[] = {
        {"sound on", true},
        {"sound off", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        wall()->setSelectedVideo(host);
        player->sound = c.soundAtLeave;
        wall()->setSelectedVideo(other);
        EXPECT_FALSE(player->sound);
        wall()->setSelectedVideo(host);
        EXPECT_EQ(player->sound, c.soundAtLeave);
    }
    // Remembered on, then a new playback in the same cell: it stays silent.
    player->sound = true;
    wall()->setSelectedVideo(other);
    host->startInstantPlayback();
    player = tools.last;
    ASSERT_FALSE(player.isNull());
    wall()->setSelectedVideo(host);
    EXPECT_FALSE(player->sound);
    YdPreviewCellTools::install(nullptr);
}

TEST_F(LivePage, AFailedOpenShowsAsFailedNotAsPlaying)
{
    ASSERT_TRUE(startDevice(2));
    makePage();
    // The device object goes away between the open request and its run: the
    // open finds no session.
    device->logout(false, false, true, true);
    ydChannelData *ch = channel(0);
    wall()->cells().at(0)->setChannel(ch, false, true);
    PreviewVideo *v = wall()->cells().at(0)->video();
    v->open(true);
    EXPECT_FALSE(v->isPlaying()) << "no device object: nothing is requested";
    EXPECT_EQ(v->session(), nullptr);
}

} // namespace
