// The record backup page driven like an operator: channel boxes of the
// login device (four at most), a search by the button whose recordings
// reach the time line and the calendar, a marked stretch backed up through
// the clip backup window, and the file password of private-format backups
// (declined, given, or the backup cancelled at the password dialog).

#include "playback_fixture.h"
#include "test_clock.h"
#include "yd_clock.h"

#include "app_utils.h"
#include "dialog_base.h"
#include "language_text.h"
#include "passwordprompts.h"
#include "widget_dialogbase.h"
#include "ydchanneldata.h"
#include "yddatetimeedit.h"
#include "ydlineedit.h"
#include "yddocksidebar.h"
#include "ydpbbackuprecordmodel.h"
#include "ydplayvideobackupwidget.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"
#include "ydlineedit.h"
#include "ydrecordtypewidget.h"
#include "ydvideotimecontrol.h"
#include "widget_playback_searchconfig.h"
#include "widget_playback.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QToolButton>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

QDateTime at(int h, int m, int s) { return QDateTime(QDate(2026, 12, 1), QTime(h, m, s)); }

// A recording with a size, so that a stretch of it has something to back up.
const QJsonObject kSized{{"channel", 0}, {"begin", "2026-12-01 11:00:00"}, {"end", "2026-12-01 11:10:00"},
                         {"type", 1}, {"size", 600 * 50000}};

// On the box's indicator: a click elsewhere in a wide box toggles nothing.
void clickBox(QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

class BackupPageSim : public PlaybackSim {
protected:
    void TearDown() override
    {
        page.reset();
        PlaybackSim::TearDown();
    }
    // A page in device-login mode over the recorder's channels.
    void makePage()
    {
        pbEnv.loginMode = true;
        pbEnv.loginChannels = channels();
        page = std::make_unique<ydPlayVideoBackupWidget>();
        page->resize(1243, 765);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    void searchChannel0()
    {
        clickBox(page->channelBoxes().at(0));
        ASSERT_TRUE(page->channelBoxes().at(0)->isChecked());
        page->dateStart()->setDateTime(at(0, 0, 0));
        page->dateEnd()->setDateTime(at(23, 59, 59));
        QSignalSpy ends(page.get(), &ydPlayVideoBackupWidget::BackupEndDialog);
        QTest::mouseClick(page->searchButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return ends.count() == 1; }, 20000));
    }
    std::unique_ptr<ydPlayVideoBackupWidget> page;
};

// The channels, the range and the search fold away into a side bar at the
// page's left, which the operator opens and closes with its toggle; the time
// line then takes the width.
TEST_F(BackupPageSim, TheLeftPanelFoldsAwayIntoASideBar)
{
    makePage();
    YdDockSideBar *bar = page->sideBar();
    ASSERT_NE(bar, nullptr);
    QWidget *left = page->findChild<QWidget *>(QStringLiteral("m_pLayoutLeft"));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(bar->contentWidget(), left);
    EXPECT_TRUE(bar->isAncestorOf(page->searchButton()));
    auto *grid = qobject_cast<QGridLayout *>(page->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), bar);
    ASSERT_TRUE(left->isVisible());
    const int lineWidth = page->timeControl()->width();

    QTest::mouseClick(bar->toggleButton(), Qt::LeftButton);
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(page->searchButton()->isVisible());
    page->layout()->activate();
    EXPECT_GT(page->timeControl()->width(), lineWidth + 200) << "the time line takes the freed width";
    QTest::mouseClick(bar->toggleButton(), Qt::LeftButton);
    EXPECT_TRUE(left->isVisible());
    EXPECT_TRUE(page->searchButton()->isVisible());
}

TEST_F(BackupPageSim, AFifthChannelBoxIsRefused)
{
    ASSERT_TRUE(startRecorder(9));
    makePage();
    const QList<QCheckBox *> &boxes = page->channelBoxes();
    ASSERT_EQ(boxes.size(), 9);
    // Two to a row: the ninth box alone at the left of the fifth row.
    EXPECT_EQ(boxes.at(1)->y(), boxes.at(0)->y());
    EXPECT_GT(boxes.at(1)->x(), boxes.at(0)->x());
    EXPECT_EQ(boxes.at(8)->x(), boxes.at(0)->x());
    EXPECT_GT(boxes.at(8)->y(), boxes.at(6)->y());
    for (int i = 0; i < 5; ++i)
        clickBox(boxes.at(i));
    EXPECT_FALSE(boxes.at(4)->isChecked());
    EXPECT_EQ(page->chosenChannels(), firstChannels(4));
    ASSERT_EQ(pbEnv.toasts.size(), 1);
    EXPECT_EQ(pbEnv.toasts.first().text, languageText(282));
}

TEST_F(BackupPageSim, ASearchFillsTheTimeLineAndTheMarkedStretchIsBackedUp)
{
    ASSERT_TRUE(startRecorder(2, {kSized}));
    makePage();
    searchChannel0();
    ASSERT_EQ(page->shownRows().size(), 1);
    EXPECT_EQ(page->shownRows().first().channel, channel(0));
    ASSERT_NE(page->timeControl()->row(0), nullptr);
    EXPECT_EQ(page->timeControl()->rowsWithSegments().size(), 1);
    EXPECT_EQ(page->calendar()->selectedDate(), QDate(2026, 12, 1));
    EXPECT_TRUE(page->searchButton()->isEnabled());
    QDir().mkpath(screenshotDir());
    page->grab().save(screenshotDir() + "/backup_page.png");

    // A reversed stretch opens nothing.
    int dialogs = 0;
    pbEnv.answer = [&](QDialog *) {
        ++dialogs;
        return -1;
    };
    emit page->timeControl()->SendIntervalSing(at(10, 0, 5), at(10, 0, 0));
    QTest::mouseClick(page->backupButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs, 0);
    ASSERT_FALSE(pbEnv.toasts.isEmpty());
    EXPECT_EQ(pbEnv.toasts.last().text, languageText(473));

    struct Case {
        const char *name;
        int format;        // 0 private, 2 mp4
        int question;      // answer to the encryption question: 0 yes, -1 cancel
        bool givePassword;
        int tasks;
        const char *password;
    };
    const Case cases[] = {
        {"mp4 asks nothing", 2, 0, true, 1, ""},
        {"password given", 0, 0, true, 1, "secret1"},
        {"encryption declined", 0, -1, true, 1, ""},
        {"password dialog cancelled", 0, 0, false, 0, ""},
    };
    ydPBBackupRecordModel *model = page->queue()->model();
    int second = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = model->rowCount();
        QStringList asked;
        QDateTime clipBegin, clipEnd, searchBegin;
        pbEnv.answer = [&](QDialog *dialog) {
            if (auto *clip = dialog->findChild<ydCutBackupRecordWidget *>()) {
                asked << "clip";
                clipBegin = clip->startEdit()->dateTime();
                clipEnd = clip->endEdit()->dateTime();
                clip->setTargetDir(dir.path());
                clip->formatButton(c.format)->setChecked(true);
                QTest::mouseClick(clip->confirmButton(), Qt::LeftButton);
                return dialog->result();
            }
            if (auto *box = dialog->findChild<Widget_ConfirmBox *>()) {
                asked << box->messageLabel()->text();
                return c.question;
            }
            if (auto *prompt = dialog->findChild<ydinputpsdwidget *>()) {
                asked << "password";
                if (!c.givePassword)
                    return -1;
                prompt->lineEdit()->setText(c.password);
                QTest::mouseClick(prompt->okButton(), Qt::LeftButton);
                return dialog->result();
            }
            return -1;
        };
        // Each case marks its own stretch, so that its target file is new.
        emit page->timeControl()->SendIntervalSing(at(11, 0, second), at(11, 0, second + 5));
        ++second;
        QTest::mouseClick(page->backupButton(), Qt::LeftButton);
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked.first(), "clip");
        EXPECT_EQ(clipBegin, at(11, 0, second - 1)) << "the clip window gets the marked stretch";
        EXPECT_EQ(clipEnd, at(11, 0, second + 4));
        EXPECT_EQ(asked.contains(languageText(2399)), c.format == 0);
        EXPECT_EQ(asked.contains("password"), c.format == 0 && c.question == 0);
        ASSERT_EQ(model->rowCount(), before + c.tasks);
        if (c.tasks) {
            EXPECT_EQ(model->task(before)->password, QString::fromLatin1(c.password));
        }
    }
    model->stopAllRecords();
}

TEST_F(BackupPageSim, NoTaskForAChannelWithoutTheDownloadRight)
{
    ASSERT_TRUE(startRecorder(1, {kSized}));
    makePage();
    searchChannel0();
    ASSERT_EQ(page->shownRows().size(), 1);
    pbEnv.answer = [&](QDialog *dialog) {
        auto *clip = dialog->findChild<ydCutBackupRecordWidget *>();
        if (!clip)
            return -1;
        clip->setTargetDir(dir.path());
        QTest::mouseClick(clip->confirmButton(), Qt::LeftButton);
        return dialog->result();
    };
    // The right is taken away after the search, while the window is open.
    pbEnv.denied = {PlaybackRight::Download};
    emit page->timeControl()->SendIntervalSing(at(11, 0, 0), at(11, 0, 5));
    QTest::mouseClick(page->backupButton(), Qt::LeftButton);
    EXPECT_EQ(page->queue()->model()->rowCount(), 0);
    ASSERT_FALSE(pbEnv.toasts.isEmpty());
    EXPECT_TRUE(pbEnv.toasts.last().text.contains(channel(0)->name())) << pbEnv.toasts.last().text.toStdString();
}

// The device list deletes a channel whose recordings the time line still
// shows: a stretch marked afterwards is backed up from the channels left.
TEST_F(BackupPageSim, AChannelDeletedAfterTheSearchIsLeftOutOfTheBackup)
{
    ASSERT_TRUE(startRecorder(2, {kSized, QJsonObject{{"channel", 1},
                                                      {"begin", "2026-12-01 11:00:00"},
                                                      {"end", "2026-12-01 11:10:00"},
                                                      {"type", 1},
                                                      {"size", 600 * 50000}}}));
    // A record of channel 0 that the test owns, beside the fixture's channel 1.
    auto *gone = new ydChannelData;
    gone->row.ID = 1100;
    gone->row.DeviceID = 7;
    gone->row.NO = 0;
    gone->row.Name = QStringLiteral("gone");
    pbEnv.deviceFor[gone] = device.get();
    pbEnv.loginMode = true;
    pbEnv.loginChannels = {gone, channel(1)};
    page = std::make_unique<ydPlayVideoBackupWidget>();
    page->resize(1243, 765);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    clickBox(page->channelBoxes().at(0));
    clickBox(page->channelBoxes().at(1));
    page->dateStart()->setDateTime(at(0, 0, 0));
    page->dateEnd()->setDateTime(at(23, 59, 59));
    QSignalSpy ends(page.get(), &ydPlayVideoBackupWidget::BackupEndDialog);
    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return ends.count() == 1; }, 20000));
    ASSERT_EQ(page->shownRows().size(), 2);

    pbEnv.deviceFor.remove(gone);
    delete gone;
    QList<ydChannelData *> offered;
    pbEnv.answer = [&](QDialog *dialog) {
        if (auto *clip = dialog->findChild<ydCutBackupRecordWidget *>())
            for (const BackupChannelRecord &r : clip->records())
                offered << r.channel;
        return -1;
    };
    emit page->timeControl()->SendIntervalSing(at(11, 0, 0), at(11, 0, 5));
    QTest::mouseClick(page->backupButton(), Qt::LeftButton);
    EXPECT_EQ(offered, (QList<ydChannelData *>{channel(1)}));
}

// As the playback page's backup tab: the tree's channels are searched, the
// page's busy timer runs with the search and its time-out ends it; another
// tab's encrypted request is asked its password before it is queued.
TEST_F(BackupPageSim, AsThePlaybackPagesBackupTab)
{
    ASSERT_TRUE(startRecorder(1, {kSized}));
    buildTree();
    ydPlayVideoBackupWidget::install();
    Widget_Playback::hooks().tree = [this] { return tree.get(); };
    {
        Widget_Playback playback;
        playback.resize(1273, 832);
        playback.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&playback));
        auto *backup = dynamic_cast<ydPlayVideoBackupWidget *>(playback.tabOfText(Widget_Playback::kTextBackup));
        ASSERT_NE(backup, nullptr);
        QTabWidget *tabs = playback.tabWidget();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == languageText(Widget_Playback::kTextBackup))
                tabs->setCurrentIndex(i);
        ASSERT_TRUE(tabs->currentWidget()->isAncestorOf(backup) || tabs->currentWidget() == backup);
        // A channel checked for playback on another tab is not this page's.
        tree->setData(tree->indexOfItem(channel(0)), 2, YdCheckRole::Playback);
        EXPECT_TRUE(backup->chosenChannels().isEmpty());
        // As the tree's backup boxes leave it (the tree keeps its own rules).
        channel(0)->setCheckState(YdCheckRole::Backup, 2);
        EXPECT_EQ(backup->chosenChannels(), firstChannels(1));
        backup->dateStart()->setDateTime(at(0, 0, 0));
        backup->dateEnd()->setDateTime(at(23, 59, 59));
        QSignalSpy ends(backup, &ydPlayVideoBackupWidget::BackupEndDialog);
        QTest::mouseClick(backup->searchButton(), Qt::LeftButton);
        EXPECT_TRUE(playback.searchTimer()->isActive()) << "the search runs under the page's busy timer";
        EXPECT_FALSE(backup->searchButton()->isEnabled());
        // The device takes longer than the page waits.
        playback.searchTimeOut();
        EXPECT_EQ(ends.count(), 1);
        EXPECT_FALSE(playback.searchTimer()->isActive());
        EXPECT_TRUE(backup->searchButton()->isEnabled());
        EXPECT_EQ(backup->search()->openSessions(), 0);

        pbEnv.answer = [&](QDialog *dialog) {
            if (dialog->findChild<Widget_ConfirmBox *>())
                return 0;
            if (auto *prompt = dialog->findChild<ydinputpsdwidget *>()) {
                prompt->lineEdit()->setText("secret9");
                QTest::mouseClick(prompt->okButton(), Qt::LeftButton);
                return dialog->result();
            }
            return -1;
        };
        playback.addRemotePlaybackBackupByFile(
            channel(0), RecordFileMap{{dir.path() + "/enc.rf", segment("2026-12-01 11:00:00", "2026-12-01 11:00:05")}},
            0, true);
        ydPBBackupRecordModel *model = backup->queue()->model();
        ASSERT_EQ(model->rowCount(), 1);
        EXPECT_EQ(model->task(0)->password, "secret9");
        model->stopAllRecords();
    }
    Widget_Playback::setTabMaker(Widget_Playback::kTextBackup, nullptr);
    Widget_Playback::hooks() = PlaybackPageHooks();
    PlaybackDownloadDialogs::install(nullptr);
}

// The month shown in a date edit's calendar asks the device which days hold
// recordings; the marks land on that edit only. A Persian interface asks
// the month before as well.
TEST_F(BackupPageSim, MonthMarksLandOnTheEditThatAsked)
{
    // The marks asked for are of December 2026, and a calendar shows the
    // month of the clock's today.
    yd::ScopedClock december{yd::test::clockOn(QDate(2026, 12, 10))};
    ASSERT_TRUE(startRecorder(1, {kSized, QJsonObject{{"channel", 0}, {"begin", "2026-11-20 08:00:00"},
                                                      {"end", "2026-11-20 08:10:00"}, {"type", 1}}}));
    for (const bool persian : {false, true}) {
        SCOPED_TRACE(persian ? "Persian" : "Gregorian");
        env.settings["function-customize/LanguageCurrent"] = persian ? 0x200000 : 1;
        makePage();
        clickBox(page->channelBoxes().at(0));
        page->dateStart()->setDateTime(at(0, 0, 0));
        QSignalSpy ends(page.get(), &ydPlayVideoBackupWidget::BackupEndDialog);
        emit page->dateStart()->monthChanged(QDate(2026, 12, 1));
        EXPECT_EQ(page->search()->monthSearchesStarted(), persian ? 2 : 1);
        ASSERT_TRUE(waitUntil([&] { return ends.count() == 1; }, 20000));
        YdCalendar *cal = page->dateStart()->calendar();
        EXPECT_TRUE(cal->hasMarkedDays());
        cal->setSelectedDate(QDate(2026, 12, 1));
        EXPECT_TRUE(cal->isSelectedDayMarked());
        cal->setSelectedDate(QDate(2026, 12, 2));
        EXPECT_FALSE(cal->isSelectedDayMarked()) << "a day without recordings";
        // (Showing November would ask anew.)
        EXPECT_EQ(page->search()->monthMarks().contains(QDate(2026, 11, 20)), persian)
            << "the month before, searched only for a Persian month";
        EXPECT_FALSE(page->dateEnd()->calendar()->hasMarkedDays());
        page.reset();
    }
}

TEST_F(BackupPageSim, TaskCommandsAskFirst)
{
    ASSERT_TRUE(startRecorder(1, {kSized}));
    makePage();
    for (int i = 0; i < 3; ++i)
        page->addRecordFiles(channel(0),
                             RecordFileMap{{dir.path() + QStringLiteral("/t%1.rf").arg(i),
                                            segment("2026-12-01 10:00:00", "2026-12-01 10:10:00")}},
                             0, false);
    ydPBBackupRecordModel *model = page->queue()->model();
    ASSERT_EQ(model->rowCount(), 3);
    struct Case {
        PlaybackBackupQueue::Button button;
        int answer;        // 0 yes, -1 cancel
        int question;
        int rows;
    };
    const Case cases[] = {
        {PlaybackBackupQueue::StopAll, -1, 2866, 3},
        {PlaybackBackupQueue::StopAll, 0, 2866, 3},
        {PlaybackBackupQueue::DeleteRow, -1, 2869, 3},
        {PlaybackBackupQueue::DeleteRow, 0, 2869, 2},
        {PlaybackBackupQueue::DeleteFinished, 0, 2868, 2},
        {PlaybackBackupQueue::DeleteUnfinished, -1, 2867, 2},
        {PlaybackBackupQueue::DeleteUnfinished, 0, 2867, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("button %1 answer %2").arg(c.button).arg(c.answer).toStdString());
        QStringList asked;
        pbEnv.answer = [&](QDialog *dialog) {
            if (auto *box = dialog->findChild<Widget_ConfirmBox *>())
                asked << box->messageLabel()->text();
            return c.answer;
        };
        page->queue()->table()->setCurrentIndex(model->index(0, 0));
        QTest::mouseClick(page->queue()->button(c.button), Qt::LeftButton);
        EXPECT_EQ(asked, QStringList{languageText(c.question)});
        EXPECT_EQ(model->rowCount(), c.rows);
    }
    // Stopping one row asks nothing.
    page->addRecordFiles(channel(0),
                         RecordFileMap{{dir.path() + "/one.rf", segment("2026-12-01 10:00:00", "2026-12-01 10:10:00")}},
                         0, false);
    int dialogs = 0;
    pbEnv.answer = [&](QDialog *) {
        ++dialogs;
        return -1;
    };
    page->queue()->table()->setCurrentIndex(model->index(0, 0));
    QTest::mouseClick(page->queue()->button(PlaybackBackupQueue::StopRow), Qt::LeftButton);
    EXPECT_EQ(dialogs, 0);
    model->stopAllRecords();
}

// The record types chosen in the option panel, which pops up beside its
// button, are the types the search asks for.
TEST_F(BackupPageSim, TheSearchAsksForTheTypesOfTheOptionPanel)
{
    ASSERT_TRUE(startRecorder(1, {kSized}));
    makePage();
    QTest::mouseClick(page->searchConfigButton(), Qt::LeftButton);
    ASSERT_TRUE(page->options()->isVisible());
    auto *panel = dynamic_cast<Widget_Playback_Option *>(page->options());
    ASSERT_NE(panel, nullptr);
    panel->hide();
    const quint32 before = quint32(panel->recordTypeBits(false));
    panel->recordTypeWidget()->setRecordTypeMask(4, false);
    const quint32 chosen = quint32(panel->recordTypeBits(false));
    ASSERT_NE(chosen, before) << "the panel took the choice";
    searchChannel0();
    ASSERT_EQ(page->shownRows().size(), 1);
    EXPECT_EQ(page->shownRows().first().recordTypeBits, chosen);
}

// A camera numbers the record types otherwise than a recorder: the search
// asks each device for the chosen types in its own numbering.
TEST_F(BackupPageSim, TheTypesAreAskedInTheNumberingOfTheDevicesKind)
{
    ASSERT_TRUE(startRecorder(1, {kSized}));
    makePage();
    auto *panel = dynamic_cast<Widget_Playback_Option *>(page->options());
    ASSERT_NE(panel, nullptr);
    // Motion alone: 0x4 for a recorder, 0x2 for a camera.
    panel->recordTypeWidget()->setRecordTypeMask(4, false);
    ASSERT_NE(panel->recordTypeBits(true), panel->recordTypeBits(false));
    const int kind = device->m_devType;
    struct Case {
        const char *name;
        bool camera;
    };
    const Case cases[] = {{"recorder", false}, {"camera", true}};
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        device->m_devType = c.camera ? 4 : 3;
        ASSERT_EQ(device->isIpc(), c.camera);
        if (first) {
            searchChannel0();
            first = false;
        } else {
            QSignalSpy ends(page.get(), &ydPlayVideoBackupWidget::BackupEndDialog);
            QTest::mouseClick(page->searchButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return ends.count() == 1; }, 20000));
        }
        ASSERT_EQ(page->shownRows().size(), 1);
        EXPECT_EQ(page->shownRows().first().recordTypeBits, quint32(panel->recordTypeBits(c.camera)));
    }
    device->m_devType = kind;
}

// The channel tree of the page: the filter matches names in any letter
// case and opens the groups that hold a match; double clicks open and
// close groups and leave channels alone.
TEST_F(BackupPageSim, TheChannelTreeFiltersAndTogglesGroups)
{
    ASSERT_TRUE(startRecorder(2));
    buildTree();
    Widget_Playback::hooks().tree = [this] { return tree.get(); };
    page = std::make_unique<ydPlayVideoBackupWidget>();
    Widget_Playback::hooks() = PlaybackPageHooks();
    page->resize(1243, 765);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    YdTreeView *view = page->treeView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(page->channelFilter()->isVisible());
    const QModelIndex top = page->proxy()->index(0, 0);
    ASSERT_TRUE(top.isValid());
    view->collapseAll();

    QTest::keyClicks(page->channelFilter(), "ch2");
    EXPECT_TRUE(view->isExpanded(top)) << "the group holding CH2 opens";
    const QModelIndex group = page->proxy()->index(0, 0, top);
    ASSERT_TRUE(group.isValid());
    EXPECT_TRUE(view->isExpanded(group));
    EXPECT_EQ(page->proxy()->rowCount(group), 1) << "only the matching channel shows";
    page->channelFilter()->clear();
    EXPECT_FALSE(view->isExpanded(top)) << "an empty filter closes everything";

    struct Case {
        const char *name;
        QModelIndex index;
        bool expandedAfter;
    };
    view->expand(top);
    view->collapse(group);
    const QModelIndex ch = page->proxy()->index(0, 0, group);
    ASSERT_TRUE(ch.isValid());
    const Case cases[] = {
        {"group opens", group, true},
        {"group closes", group, false},
        {"top closes", top, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emit view->doubleClicked(c.index);
        EXPECT_EQ(view->isExpanded(c.index), c.expandedAfter);
    }
    view->expand(top);
    view->expand(group);
    emit view->doubleClicked(ch);
    EXPECT_TRUE(view->isExpanded(group)) << "a channel's double click changes nothing";
    page.reset();
}

// Every encrypted request of the other tabs asks its password: given, the
// tasks carry it; the password dialog cancelled, nothing is queued.
TEST_F(BackupPageSim, EncryptedRequestsOfTheOtherTabsAskTheirPassword)
{
    ASSERT_TRUE(startRecorder(1, {kSized}));
    pbEnv.deviceFor[channel(0)] = device.get();
    makePage();
    int n = 0;
    auto path = [&](const char *ext) { return dir.path() + QStringLiteral("/r%1.%2").arg(n).arg(ext); };
    struct Op {
        const char *name;
        std::function<void()> add;
    };
    const Op ops[] = {
        {"clips",
         [&] {
             YdDownload_Cut c;
             c.channel = channel(0);
             c.beginTime = dateTimeTextToDevTime(QStringLiteral("2026-12-01 11:00:%1").arg(n, 2, 10, QChar('0')));
             c.endTime = dateTimeTextToDevTime("2026-12-01 11:05:00");
             c.segments = {segment("2026-12-01 11:00:00", "2026-12-01 11:10:00")};
             c.size = 1000;
             page->addClips(ClipMap{{path("rf"), c}}, true);
         }},
        {"record files",
         [&] {
             page->addRecordFiles(channel(0),
                                  RecordFileMap{{path("rf"), segment("2026-12-01 11:00:00", "2026-12-01 11:10:00")}}, 0,
                                  true);
         }},
        {"event records",
         [&] {
             recordInfo r;
             r.dateText = "01/12/2026";
             r.beginText = QStringLiteral("11:01:%1").arg(n, 2, 10, QChar('0'));
             r.endText = "11:02:00";
             r.size = 1000;
             r.targetPath = path("rf");
             page->addEventPlaybackBackup(EventRecordMap{{channel(0), r}}, true, true);
         }},
    };
    ydPBBackupRecordModel *model = page->queue()->model();
    for (const Op &op : ops)
        for (const bool give : {false, true}) {
            SCOPED_TRACE(std::string(op.name) + (give ? " password given" : " password dialog cancelled"));
            ++n;
            pbEnv.answer = [&](QDialog *dialog) {
                if (dialog->findChild<Widget_ConfirmBox *>())
                    return 0;
                if (auto *prompt = dialog->findChild<ydinputpsdwidget *>()) {
                    if (!give)
                        return -1;
                    prompt->lineEdit()->setText("abcdef");
                    QTest::mouseClick(prompt->okButton(), Qt::LeftButton);
                    return dialog->result();
                }
                return -1;
            };
            const int before = model->rowCount();
            op.add();
            ASSERT_EQ(model->rowCount(), before + (give ? 1 : 0));
            if (give) {
                EXPECT_EQ(model->task(before)->password, "abcdef");
            }
        }
    model->stopAllRecords();
}

} // namespace
