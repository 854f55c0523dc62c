// Tags end to end on the playback page against the simulated recorder: a tag
// searched, played in its one-window playback (shown in the play frame,
// freed when the frame closes), its clip downloaded through the backup
// queue and read back by ffprobe; the download right; and the tag list
// dialog: its play range, playing, deleting, renaming and downloading tags
// found by their tag index.

#include "date_text.h"
#include "playback_fixture.h"

#include "app_utils.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "playbackbackupqueue.h"
#include "playbackdownloadevents.h"
#include "playbacktabvideo.h"
#include "taginfomodel.h"
#include "widget_dialogbase.h"
#include "widget_playback.h"
#include "widget_playback_downloadrecord_cut.h"
#include "widget_playback_fisheye.h"
#include "widget_tag_playback.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "yddevparamwrap.h"
#include "ydpbbackuprecordmodel.h"
#include "ydtagplaybackwidget.h"
#include "ydtagwidget.h"
#include "ydtreemodel.h"
#include "ydwaitingdialog.h"

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QJsonArray>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

// Upper limit for a clip download to reach an end state; the wait returns as soon as it does.
constexpr int kTagPlayWaitMs = 60000;

QDateTime tp(const char *text) { return parseDateTime(QLatin1String(text), "yyyy-MM-dd hh:mm:ss"); }

// The range is the tag's time less the pre seconds, plus the post seconds, and may cross midnight:
// 00:03:00 less 600 s is 23:53:00 the day before. The last case crosses into the next year.
TEST(TagListRange, ThePlayRangeIsNotClippedToTheTagsDay)
{
    struct Case {
        const char *tag;
        int pre, post;
        const char *begin, *end;
    } cases[] = {
        {"2026-12-01 00:03:00", 600, 5, "2026-11-30 23:53:00", "2026-12-01 00:03:05"},
        {"2026-12-01 10:00:00", 30, 30, "2026-12-01 09:59:30", "2026-12-01 10:00:30"},
        {"2026-12-31 23:59:58", 5, 120, "2026-12-31 23:59:53", "2027-01-01 00:01:58"},
    };
    for (const Case &c : cases) {
        QDateTime b, e;
        YdTagPlayBackWidget::playRangeOf(tp(c.tag), c.pre, c.post, b, e);
        EXPECT_EQ(b, tp(c.begin)) << c.tag;
        EXPECT_EQ(e, tp(c.end)) << c.tag;
    }
}

// Runs the playback page against a simulated recorder. A test calls start(), then storeTags(),
// then searchTags(), and only then clicks in the table, because the model is filled by the search.
// The page owns the tab and the queue; the raw pointers here are valid only while it lives.
class TagPlaySim : public PlaybackSim {
protected:
    void TearDown() override
    {
        // The page goes first, while the device and tree it works with still exist. The hooks are
        // static and one of them captures this fixture, so they are reset before it dies, or the
        // next test would call into a dead object.
        page.reset();
        Widget_Playback::setTabMaker(Widget_Playback::kTextBackup, nullptr);
        Widget_Playback::hooks() = PlaybackPageHooks();
        PlaybackDownloadDialogs::install(nullptr);
        PlaybackSim::TearDown();
    }
    // A recorder with tags over its web API whose channel 0 recorded
    // 2026-12-01 10:00:00 to 10:10:00; the playback page with its queue.
    bool start()
    {
        // The download test later checks that the clip's path starts with this folder.
        pbEnv.folder = dir.path();
        otherFaces["http_api"] = QJsonObject();
        loginOverWebApi = true;
        // One recording of 600 s, 10:00:00 to 10:10:00. Tags at 10:05 to 10:07 fall inside it with
        // room for their play range; a tag at 11:00 finds nothing.
        const QJsonObject extra{
            {"records", QJsonArray{QJsonObject{{"channel", 0}, {"begin", "2026-12-01 10:00:00"},
                                               {"end", "2026-12-01 10:10:00"}, {"type", 1},
                                               {"size", 600 * 50000}}}},
            {"download_max_seconds", 600}};
        if (!startDevice(1, extra))
            return false;
        // The abilities arrive after login, and abilities.at(0) below needs the first entry to be
        // there.
        if (!waitUntil([&] { return device->paramWrap() && device->paramWrap()->abilities.size() >= 1; }))
            return false;
        // storedTagAt() copies the channel name into each tag, so the name has to be known before
        // tags are built.
        if (!waitUntil([&] { return device->channelName(0) == "WIFI_CH1"; }))
            return false;
        device->m_supportRecordTag = true;
        device->paramWrap()->abilities.at(0)->recordTag = 1;
        pbEnv.deviceFor[channel(0)] = device.get();
        buildTree();
        // The queue is installed and the tree hook set before the page is constructed, since the
        // page's backup tab must turn out to be a PlaybackBackupQueue; otherwise the cast below
        // gives null and start() fails.
        PlaybackBackupQueue::install();
        Widget_Playback::hooks().tree = [this] { return tree.get(); };
        page = std::make_unique<Widget_Playback>();
        page->resize(1273, 832);
        page->show();
        tab = qobject_cast<widget_tag_playback *>(page->tabOfText(Widget_Playback::kTextTag));
        queue = dynamic_cast<PlaybackBackupQueue *>(page->tabOfText(Widget_Playback::kTextBackup));
        if (!tab || !queue || !QTest::qWaitForWindowExposed(page.get()))
            return false;
        // The tag tab sits inside a container widget, and it is the container that the tab widget
        // knows, so the index is looked up by the parent.
        page->tabWidget()->setCurrentIndex(page->tabWidget()->indexOf(tab->parentWidget()));
        // The search spans all of December 2026, while storedTagAt() dates its tags 12/01/2026, so
        // no tag is lost to the time filter.
        tab->startEdit()->setDateTime(tp("2026-12-01 00:00:00"));
        tab->endEdit()->setDateTime(tp("2026-12-31 23:59:59"));
        channel(0)->setCheckState(378, 2);
        return true;
    }
    // Needs a started device for the channel name. Only name, time and label vary; the date,
    // record and channel number are the same for each tag.
    QJsonObject storedTagAt(const char *name, const char *time, int label)
    {
        return QJsonObject{{"Tag_name", name}, {"channel", device->channelName(0)}, {"Tag_date", "12/01/2026"},
                           {"Tag_time", time},  {"label_id", label},                 {"record_id", 7},
                           {"chNum", 0}};
    }
    void storeTags(const QJsonArray &tags)
    {
        // Sends the complete list as the recorder's tag store. The table does not change until the
        // next searchTags().
        sim.command("http_api", "device", QJsonObject{{"set", QJsonObject{{"tag_store", tags}}}});
    }
    QStringList storeNames()
    {
        // Reads the recorder's own store, not the model. Comparing it with modelNames() shows that
        // a delete or rename reached the device and did not just change the table.
        QStringList out;
        const QJsonObject state = sim.command("http_api", "device").value("device").toObject();
        for (const QJsonValue &v : state.value("tag_store").toArray())
            out << v.toObject().value("Tag_name").toString();
        return out;
    }
    QStringList modelNames() const
    {
        QStringList out;
        for (int r = 0; r < tab->model()->rowCount(); ++r)
            out << tab->model()->tagAt(r).Tag_name;
        return out;
    }
    bool searchTags()
    {
        // The spy exists before the click, so a stop signal sent during the click is counted too.
        // True means that the search ended, not that it found tags; callers check modelNames() for
        // that.
        QSignalSpy stops(tab, &widget_tag_playback::tagStopDialog);
        QTest::mouseClick(tab->searchButton(), Qt::LeftButton);
        return waitUntil([&] { return stops.count() > 0; }, 20000);
    }
    // The operator's click on the button of a row in a tag table.
    static void clickTagButton(QTableView *table, int row, int column)
    {
        // An item view gets its mouse events on the viewport, and visualRect() is in viewport
        // coordinates, so the click goes there and not to the table itself.
        const QPoint p = table->visualRect(table->model()->index(row, column)).center();
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, p);
    }
    // Answers the clip download window: the queue's folder, MP4, download.
    int answerClipWindow(Widget_Playback_DownloadRecord_Cut *cut)
    {
        cut->setTargetDir(dir.path());
        cut->formatButton(2)->setChecked(true);
        QTest::mouseClick(cut->downloadButton(), Qt::LeftButton);
        // An empty result means the window did not accept the download, and the dialog is then
        // answered with -1 as if it had been closed.
        return cut->result().isEmpty() ? -1 : 1;
    }

    std::unique_ptr<Widget_Playback> page;
    widget_tag_playback *tab = nullptr;
    PlaybackBackupQueue *queue = nullptr;
};

TEST_F(TagPlaySim, ATagIsPlayedInItsWindowAndItsClipDownloadedWhole)
{
    ASSERT_TRUE(start());
    storeTags(QJsonArray{storedTagAt("door", "10:05:00", 1)});
    ASSERT_TRUE(searchTags());
    ASSERT_EQ(modelNames(), QStringList{"door"});

    int frames = 0, clipWindows = 0;
    QStringList seen;
    // Called for each dialog that opens, its return value being the dialog's answer. It is
    // re-entered: the download click made while the play frame is being answered opens the clip
    // window, which comes back here and takes the first branch.
    pbEnv.answer = [&](QDialog *dialog) -> int {
        auto *frame = qobject_cast<Dialog_Base *>(dialog);
        if (auto *cut = dialog->findChild<Widget_Playback_DownloadRecord_Cut *>()) {
            ++clipWindows;
            EXPECT_EQ(cut->items().size(), 1);
            // The clip window is preset to the tag's play window, 10:05:00 less and plus 30 s.
            EXPECT_EQ(cut->startEdit()->time(), QTime(10, 4, 30));
            EXPECT_EQ(cut->endEdit()->time(), QTime(10, 5, 30));
            return answerClipWindow(cut);
        }
        auto *view = frame ? qobject_cast<Widget_Playback_Fisheye *>(frame->content()) : nullptr;
        if (!view)
            return -1;
        ++frames;
        seen << frame->windowTitle();
        EXPECT_EQ(view->playMode(), 3);
        // Two ranges are in play: recordings are searched 10 minutes to either side of the tag,
        // but only 30 s to either side are played.
        EXPECT_EQ(view->searchWindowBegin(), tp("2026-12-01 09:55:00"));
        EXPECT_EQ(view->searchWindowEnd(), tp("2026-12-01 10:15:00"));
        EXPECT_EQ(view->playWindowBegin(), tp("2026-12-01 10:04:30"));
        EXPECT_EQ(view->playWindowEnd(), tp("2026-12-01 10:05:30"));
        EXPECT_TRUE(view->window()->m_open) << "the frame shows a playing window";
        EXPECT_EQ(widget_tag_playback::playFrame(), frame);
        frame->show();
        // Gives the stream up to 20 s to draw, so that the download below is asked for during real
        // playback. The result is not checked.
        waitUntil([&] { return view->window()->drawnFrames() > 3; }, 20000);
        // Without the download right the download asks for nothing.
        pbEnv.denied = {PlaybackRight::Download};
        QTest::mouseClick(view->button("downloadBtn"), Qt::LeftButton);
        EXPECT_EQ(clipWindows, 0);
        EXPECT_TRUE(pbEnv.sawToast(languageText(2426).arg(channel(0)->name())));
        pbEnv.denied.clear();
        QTest::mouseClick(view->button("downloadBtn"), Qt::LeftButton);
        return -1;
    };
    QPointer<Widget_Playback_Fisheye> first;
    clickTagButton(tab->table(), 0, tagInfoModel::PlayColumn);
    // The playback window exists as soon as the click returns, but its frame appears only after
    // the recordings are found, hence the wait that follows. The QPointer turns null when the
    // window is destroyed, which the test uses to see it freed.
    first = tab->currentPlayback();
    ASSERT_FALSE(first.isNull());
    ASSERT_TRUE(waitUntil([&] { return frames == 1; }, 20000));
    EXPECT_EQ(seen, QStringList{languageText(422)});
    EXPECT_EQ(clipWindows, 1);
    // The frame closed: it and the window it showed are freed.
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }, 5000));
    EXPECT_EQ(widget_tag_playback::playFrame(), nullptr);

    ydPBBackupRecordModel *m = queue->model();
    // Two download clicks but one task: the refused one must not have queued anything.
    ASSERT_EQ(m->rowCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return DownloadState::isEnd(m->task(0)->state); }, kTagPlayWaitMs))
        << m->task(0)->state;
    // Finished is checked separately because isEnd() only says that the task has stopped.
    EXPECT_EQ(m->task(0)->state, DownloadState::Finished);
    const QString path = m->task(0)->targetPath;
    EXPECT_TRUE(path.startsWith(dir.path() + "/") && path.endsWith(".mp4")) << path.toStdString();
    const VideoProbe p = probeVideo(path);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_NEAR(p.duration, 60, 1.0) << "the tag's play window, 10:04:30 to 10:05:30";

    // Without the playback right a tag is not played.
    pbEnv.denied = {PlaybackRight::Playback};
    // Earlier refusals left toasts behind; clearing them ties the one expected below to this
    // click.
    pbEnv.toasts.clear();
    clickTagButton(tab->table(), 0, tagInfoModel::PlayColumn);
    EXPECT_EQ(tab->currentPlayback(), nullptr);
    EXPECT_TRUE(pbEnv.sawToast(languageText(180)));
}

TEST_F(TagPlaySim, TheTagListDialogPlaysDeletesRenamesAndDownloadsByTagIndex)
{
    // With this option the Play button opens the tag list dialog in place of the single play
    // frame.
    pbEnv.options[int(PlaybackBuildOption::CustomerProfileA)] = true;
    ASSERT_TRUE(start());
    storeTags(QJsonArray{storedTagAt("door", "10:05:00", 1), storedTagAt("gate", "10:06:00", 2), storedTagAt("yard", "10:07:00", 3)});
    ASSERT_TRUE(searchTags());
    ASSERT_EQ(modelNames(), (QStringList{"door", "gate", "yard"}));
    QSignalSpy backups(tab, &widget_tag_playback::SendTagBackupByTimeSig);

    int lists = 0;
    // Declared outside the callback because the nested clip window fills it in, and it is compared
    // after the dialogs have closed.
    YdDownload_Cut downloaded;
    pbEnv.answer = [&](QDialog *dialog) -> int {
        auto *frame = qobject_cast<Dialog_Base *>(dialog);
        QWidget *content = frame ? frame->content() : nullptr;
        // One callback serves four dialogs, told apart by their content: the clip window, the
        // rename box, the confirmation of a delete, and the list itself. The rename and confirm
        // boxes are opened by clicks made further down, while the list's own call is still
        // running.
        if (auto *cut = dialog->findChild<Widget_Playback_DownloadRecord_Cut *>()) {
            downloaded = cut->items().value(0);
            return answerClipWindow(cut);
        }
        if (auto *name = qobject_cast<YdTagWidget *>(content)) {
            name->nameEdit()->setText(QStringLiteral("yard west"));
            return 0;
        }
        // Answering 0 confirms, so the delete goes ahead.
        if (qobject_cast<Widget_ConfirmBox *>(content))
            return 0;
        auto *list = qobject_cast<YdTagPlayBackWidget *>(content);
        if (!list)
            return -1;
        ++lists;
        frame->show();
        Widget_Playback_Fisheye *view = list->playback();
        // Because the model is shared, a delete or rename in the dialog also changes the tab's
        // table, and modelNames() can be used to watch both.
        EXPECT_EQ(list->table()->model(), tab->model()) << "the dialog shows the tab's model";
        EXPECT_EQ(list->preSeconds(), 30);
        EXPECT_EQ(list->postSeconds(), 30);
        EXPECT_EQ(list->preCombo()->count(), 7);
        EXPECT_TRUE(view->window()->m_open);
        EXPECT_EQ(view->recordList().size(), 1);
        // The stored recording begins at 10:00:00, but the list entry starts at the play range:
        // 10:05:00 less the default 30 s.
        EXPECT_EQ(view->recordList().value(0).beginTime(), tp("2026-12-01 10:04:30"));
        waitUntil([&] { return view->window()->drawnFrames() > 3; }, 20000);
        list->grab().save(screenshotDir() + "/tag_list_dialog.png");

        // Delete "gate" (tag index 1) from the dialog's table.
        clickTagButton(list->table(), 1, tagInfoModel::DeleteColumn);
        EXPECT_TRUE(waitUntil([&] { return tab->model()->rowCount() == 2; }, 20000));
        EXPECT_EQ(modelNames(), (QStringList{"door", "yard"}));
        // The row is gone on the recorder as well.
        EXPECT_EQ(storeNames(), (QStringList{"door", "yard"}));
        EXPECT_FALSE(view->window()->m_open) << "a reply stops the dialog's playback";
        // The wait begun for the delete must have been ended by its reply, or the waiting dialog
        // would stay up.
        EXPECT_EQ(list->waiting()->pendingWaits(), 0);

        // Row 1 now holds tag index 2: rename it there.
        clickTagButton(list->table(), 1, tagInfoModel::RenameColumn);
        // The click opened the rename box, which this same callback answered with "yard west".
        EXPECT_TRUE(waitUntil([&] { return modelNames().contains("yard west"); }, 20000));
        EXPECT_TRUE(storeNames().contains("yard west"));
        EXPECT_EQ(list->lastName(), "yard west");

        // Play it with pre-play 10 s, then download: its time, not row 2's.
        list->preCombo()->setCurrentIndex(list->preCombo()->findData(10));
        clickTagButton(list->table(), 1, tagInfoModel::PlayColumn);
        // Rows and tag indexes differ after the delete: row 1 shows the tag with index 2. Code
        // that used the row as an index, or the reverse, would play or download the wrong tag.
        EXPECT_EQ(list->currentTagIndex(), 2);
        EXPECT_TRUE(waitUntil([&] { return view->window()->m_open; }, 20000));
        // In the list dialog the search begins at the play range itself, without the 10-minute
        // margin of the direct playback.
        EXPECT_EQ(view->searchWindowBegin(), tp("2026-12-01 10:06:50"));
        QTest::mouseClick(view->button("downloadBtn"), Qt::LeftButton);
        return -1;
    };
    clickTagButton(tab->table(), 0, tagInfoModel::PlayColumn);
    ASSERT_TRUE(waitUntil([&] { return lists == 1; }, 30000));
    // The download leaves the dialog through the tab's signal, once for the single request.
    ASSERT_EQ(backups.count(), 1);
    EXPECT_EQ(devTimeToDateTime(downloaded.beginTime), tp("2026-12-01 10:06:50"));
    EXPECT_EQ(devTimeToDateTime(downloaded.endTime), tp("2026-12-01 10:07:30"));
    EXPECT_EQ(downloaded.channel, channel(0));
    ASSERT_TRUE(waitUntil([&] { return tab->currentTagList() == nullptr; }, 5000)) << "the dialog is freed";
    ydPBBackupRecordModel *m = queue->model();
    ASSERT_EQ(m->rowCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return DownloadState::isEnd(m->task(0)->state); }, kTagPlayWaitMs));
    EXPECT_EQ(m->task(0)->state, DownloadState::Finished);
    const VideoProbe p = probeVideo(m->task(0)->targetPath);
    EXPECT_EQ(p.codec, "h264");
    // 10 s before the tag and 30 s after it.
    EXPECT_NEAR(p.duration, 40, 1.0);
}

// The tag at 11:00:00 is 50 minutes past the end of the only recording, so even a search from
// 10:50:00 finds nothing. Both ways of playing must then report it and open no frame.
TEST_F(TagPlaySim, ATagWithoutRecordingsShowsNoFrame)
{
    struct Case {
        const char *name;
        bool tagList;
    } cases[] = {{"played directly", false}, {"played in the tag list", true}};
    for (const Case &c : cases) {
        // Set on each pass, and on the second one after the page was built: the choice between
        // frame and list is made when Play is clicked.
        pbEnv.options[int(PlaybackBuildOption::CustomerProfileA)] = c.tagList;
        // The device and page are started once and shared by both passes.
        if (!page) {
            ASSERT_TRUE(start());
        }
        storeTags(QJsonArray{storedTagAt("late", "11:00:00", 1)});
        ASSERT_TRUE(searchTags()) << c.name;
        int frames = 0;
        pbEnv.answer = [&](QDialog *) {
            ++frames;
            return -1;
        };
        // Both passes expect the same message, so the first pass's toast must not satisfy the
        // second.
        pbEnv.toasts.clear();
        clickTagButton(tab->table(), 0, tagInfoModel::PlayColumn);
        ASSERT_TRUE(waitUntil([&] { return pbEnv.sawToast(languageText(151)); }, 20000)) << c.name;
        // Leaves time for a frame that opens late, after the toast, to be counted.
        QTest::qWait(100);
        EXPECT_EQ(frames, 0) << c.name;
        if (c.tagList) {
            EXPECT_TRUE(waitUntil([&] { return tab->currentTagList() == nullptr; }, 5000))
                << c.name << ": the dialog is deleted";
        } else {
            // Here the window itself survives the failed search; it just must not be shown or
            // still be searching.
            ASSERT_NE(tab->currentPlayback(), nullptr) << c.name;
            EXPECT_FALSE(tab->currentPlayback()->isVisible()) << c.name << ": the window stays hidden";
            EXPECT_EQ(tab->currentPlayback()->pendingSearches(), 0) << c.name;
        }
    }
}

TEST_F(TagPlaySim, AnEmptyTagListOnlyStopsItsPlayback)
{
    ASSERT_TRUE(start());
    // Declared before the list that points to it, so it is destroyed after the list.
    tagInfoModel empty;
    YdTagPlayBackWidget list(tree.get());
    list.setTagModel(&empty, device.get(), 0);
    // The list has to be shown, because isVisible() on its download button is false while a parent
    // is hidden.
    list.show();
    QSignalSpy modify(&list, &YdTagPlayBackWidget::sendModify);
    QSignalSpy played(&list, &YdTagPlayBackWidget::sendRecSuccess);
    // With no tag to play, the click must neither start a search nor send a signal.
    QTest::mouseClick(list.playButton(), Qt::LeftButton);
    QTest::qWait(100);
    EXPECT_EQ(played.count(), 0);
    EXPECT_EQ(modify.count(), 0);
    EXPECT_FALSE(list.playback()->window()->m_open);
    EXPECT_EQ(list.playback()->pendingSearches(), 0);
    EXPECT_TRUE(list.playback()->button("downloadBtn")->isVisible()) << "the dialog offers the download";
    EXPECT_FALSE(list.playButton()->toolTip().isEmpty());
    for (QLabel *l : {list.findChild<QLabel *>("label"), list.findChild<QLabel *>("label_2")})
        EXPECT_FALSE(l->text().isEmpty());
}

} // namespace
