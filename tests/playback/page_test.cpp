// The remote playback page and its Basic tab: tabs told apart by their text
// in both login modes, the one busy indicator with the time-out of its first
// start, tab switches that stop the other tabs, the drawn time line joined
// to the windows' rows, and against the simulated recorder: checked channels
// marking the month, a search landing on the drawn rows, windows playing and
// stopping, clips handed to the backup list as copies, and the synchronous
// session's speed steps.

#include "device_login_mode.h"
#include "date_text.h"
#include "playback_fixture.h"
#include "text_contrast.h"
#include "ydbasecalendar.h"
#include "ydcalendarbutton.h"
#include "yddatetimeedit.h"

#include "app_utils.h"
#include "basicplaybackplay.h"
#include "basicplaybacksearch.h"
#include "databasewrap.h"
#include "dialog_base.h"
#include "ydfisheyemodewidget.h"
#include "localsession.h"
#include "ydlocalrecordfileinfo.h"
#include "ydlocalrecordfileinfotable.h"
#include "ydrecordfileindex.h"
#include "language_text.h"
#include "playbackcontrolsenv.h"
#include "playbacktimelinerows.h"
#include "widget_basic_playback.h"
#include "wrapper_api.h"
#include "widget_playback.h"
#include "widget_playback_smart.h"
#include "widget_playback_searchconfig.h"
#include "widget_playback_timectrl.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddatetimeedit.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "yditemdata.h"
#include "ydgroupdata.h"
#include "ydequipmentmodel.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

// A tab that records what the page asks of it.
class RecordingTab : public QWidget, public PlaybackPageTab {
public:
    QStringList calls;
    void stopTabPlayback() override { calls << "stop"; }
    void tabSearchTimeOut() override { calls << "timeout"; }
    void refreshTab() override { calls << "refresh"; }
};

// The backup list: what it was handed.
class RecordingBackup : public QWidget, public PlaybackBackupList {
public:
    QList<ClipMap> clips;
    QList<bool> clipEncrypt;
    int timeouts = 0;
    void addClips(const ClipMap &c, bool encrypt) override
    {
        clips << c;
        clipEncrypt << encrypt;
    }
    void addLocalFiles(ydChannelData *, const LocalFileMap &) override {}
    void addRecordFiles(ydChannelData *, const RecordFileMap &, session_id, bool) override {}
    void searchTimeOut() override { ++timeouts; }
};

// Registers recording tabs for every text but Basic and the page hooks; undone at the end.
struct PageRig {
    QMap<int, RecordingTab *> tabs;
    RecordingBackup *backup = nullptr;
    QStringList busy;
    explicit PageRig(ydTreeModel *tree = nullptr)
    {
        for (int text : {Widget_Playback::kTextSmart, Widget_Playback::kTextImage, Widget_Playback::kTextTag,
                         Widget_Playback::kTextEvent})
            Widget_Playback::setTabMaker(text, [this, text](QWidget *) {
                auto *t = new RecordingTab;
                tabs[text] = t;
                return t;
            });
        Widget_Playback::setTabMaker(Widget_Playback::kTextBackup, [this](QWidget *) {
            backup = new RecordingBackup;
            return backup;
        });
        PlaybackPageHooks &h = Widget_Playback::hooks();
        h.tree = [tree] { return tree; };
        h.showBusyAt = [this](QPoint, int seconds) { busy << QStringLiteral("show %1").arg(seconds); };
        h.hideBusy = [this] { busy << "hide"; };
    }
    ~PageRig()
    {
        for (int text : {Widget_Playback::kTextSmart, Widget_Playback::kTextImage, Widget_Playback::kTextTag,
                         Widget_Playback::kTextEvent, Widget_Playback::kTextBackup})
            Widget_Playback::setTabMaker(text, nullptr);
        Widget_Playback::hooks() = PlaybackPageHooks();
    }
};

class LoginModeEnv : public TestPlaybackEnv {
public:
    bool login = false;
    bool deviceLoginMode() override { return login; }
};

QStringList tabTexts(Widget_Playback &page)
{
    QStringList t;
    for (int i = 0; i < page.tabWidget()->count(); ++i)
        t << page.tabWidget()->tabText(i);
    return t;
}

int indexOfText(Widget_Playback &page, int textId)
{
    return tabTexts(page).indexOf(languageText(textId));
}

QStringList texts(std::initializer_list<int> ids)
{
    QStringList t;
    for (int id : ids)
        t << languageText(id);
    return t;
}

class PlaybackPage : public ::testing::Test {
protected:
    // Tabs are told apart by their texts: the program's texts are loaded.
    static void SetUpTestSuite()
    {
        if (!languageTextTable() || languageTextTable()->count == 0)
            loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    }
    LoginModeEnv env;
};

TEST_F(PlaybackPage, TabsAreToldApartByTheirTextInBothLoginModes)
{
    struct Case {
        bool login;
        QStringList tabs;
    };
    const Case cases[] = {
        {false, texts({2361, 2362, 2363, 2364, 79, 757})},
        {true, texts({2361, 2362, 757})},
    };
    for (const Case &c : cases) {
        env.login = c.login;
        PageRig rig;
        Widget_Playback page;
        EXPECT_EQ(tabTexts(page), c.tabs) << "login " << c.login;
        EXPECT_EQ(page.tabWidget()->currentIndex(), 0);
        EXPECT_FALSE(page.isSmartTabCurrent());
        page.tabWidget()->setCurrentIndex(indexOfText(page, 2362));
        EXPECT_TRUE(page.isSmartTabCurrent()) << "login " << c.login;
        EXPECT_TRUE(page.smartPlaybackCurrent());
        // The time-out with the Backup tab current ends the backup list's search,
        // wherever that tab stands.
        page.tabWidget()->setCurrentIndex(indexOfText(page, 757));
        EXPECT_FALSE(page.isSmartTabCurrent());
        page.searchTimeOut();
        ASSERT_NE(rig.backup, nullptr);
        EXPECT_EQ(rig.backup->timeouts, 1) << "login " << c.login;
    }
}

// The calendar of the basic tab sits on the skin's dark panel: its days, its
// weekend days, the other month's days and the month title read at 4.5:1.
TEST_F(PlaybackPage, TheCalendarReadsOnTheDarkPanel)
{
    yd::test::SkinStyleSheetScope sheet;
    ASSERT_TRUE(sheet.loaded());
    PageRig rig;
    Widget_Playback page;
    widget_basic_playback *basic = showBasicTab(page, QDate(2026, 12, 1));
    ASSERT_NE(basic, nullptr);
    YdBaseCalendar *cal = basic->calendar()->inner();
    QCoreApplication::processEvents();
    const QImage shot = cal->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto measure = [&](QWidget *w) {
        return yd::test::measureText(shot, QRect(w->mapTo(cal, QPoint(0, 0)), w->size()).adjusted(1, 1, -1, -1));
    };
    // 2026-12-01 is selected: a weekday, a Saturday and a day of November.
    const struct {
        const char *what;
        QDate day;
    } days[] = {{"weekday", QDate(2026, 12, 9)}, {"weekend day", QDate(2026, 12, 12)},
                {"other month", QDate(2026, 11, 30)}};
    for (const auto &d : days) {
        YdCalendarButton *cell = nullptr;
        for (YdCalendarButton *b : cal->dayCells())
            if (b->date() == d.day)
                cell = b;
        ASSERT_NE(cell, nullptr) << d.what;
        const yd::test::MeasuredText m = measure(cell);
        EXPECT_GT(m.ratio, 1.5) << d.what << ": no text drawn";
        EXPECT_GE(m.ratio, kMinTextContrast) << m.describe(QLatin1String(d.what));
    }
    const yd::test::MeasuredText title = measure(cal->monthButton());
    EXPECT_GE(title.ratio, kMinTextContrast) << title.describe(QStringLiteral("month title"));
}

// The page's background follows the build's skin; with several skins the
// first in the order grey, light grey, charcoal, dark wins.
TEST_F(PlaybackPage, TheBackgroundFollowsTheSkinInItsOrder)
{
    using O = PlaybackBuildOption;
    struct Case {
        const char *name;
        QList<O> on;
        QColor colour;
    };
    const Case cases[] = {
        {"standard", {}, QColor(245, 247, 248)},
        {"grey", {O::GreySkin, O::LightGreySkin, O::CharcoalSkin, O::DarkSkin}, QColor(119, 119, 119)},
        {"light grey", {O::LightGreySkin, O::CharcoalSkin, O::DarkSkin}, QColor(185, 185, 185)},
        {"charcoal", {O::CharcoalSkin, O::DarkSkin}, QColor(73, 73, 73)},
        {"dark", {O::DarkSkin}, QColor(83, 83, 83)},
    };
    for (const Case &c : cases) {
        env.options.clear();
        for (O o : c.on)
            env.options[int(o)] = true;
        PageRig rig;
        Widget_Playback page;
        EXPECT_EQ(page.palette().color(QPalette::Active, QPalette::Window), c.colour) << c.name;
        EXPECT_EQ(page.palette().color(QPalette::Disabled, QPalette::Window), c.colour) << c.name;
        EXPECT_TRUE(page.autoFillBackground());
    }
    env.options.clear();
}

// In device-login mode the basic tab's channel boxes sit on the skin's own
// background under the grey and dark skins, as the event tab's do.
TEST_F(PlaybackPage, TheLoginChannelBoxesTakeTheSkinsBackground)
{
    using O = PlaybackBuildOption;
    const struct {
        const char *name;
        QList<O> on;
        QColor colour; // invalid: neither skin's
    } cases[] = {
        {"standard", {}, QColor()},
        {"grey", {O::GreySkin, O::DarkSkin}, QColor(0x77, 0x77, 0x77)},
        {"dark", {O::DarkSkin}, QColor(0x28, 0x28, 0x28)},
    };
    env.login = true;
    for (const auto &c : cases) {
        env.options.clear();
        for (O o : c.on)
            env.options[int(o)] = true;
        PageRig rig;
        Widget_Playback page;
        ASSERT_NE(page.basicTab(), nullptr) << c.name;
        auto *scroll = page.basicTab()->findChild<QScrollArea *>(QStringLiteral("m_loginChannels"));
        ASSERT_NE(scroll, nullptr) << c.name;
        QWidget *frame = scroll->widget();
        frame->resize(120, 80);
        const QColor shown = frame->grab().toImage().pixelColor(60, 70);
        if (c.colour.isValid()) {
            EXPECT_EQ(shown, c.colour) << c.name;
        } else {
            EXPECT_NE(shown, QColor(0x77, 0x77, 0x77)) << c.name;
            EXPECT_NE(shown, QColor(0x28, 0x28, 0x28)) << c.name;
        }
    }
    env.options.clear();
    env.login = false;
}

TEST_F(PlaybackPage, TheTimeOutOfTheFirstStartEndsTheCurrentTabsSearch)
{
    // Which tab's time-out runs for the current tab.
    struct Case {
        int current;
        int tabWithTimeout; // 0: none of the recording tabs
        bool backup;
    };
    const Case cases[] = {
        {2362, 2362, false}, {79, 79, false}, {757, 0, true}, {2363, 0, false}, {2364, 0, false}, {2361, 0, false},
    };
    for (const Case &c : cases) {
        PageRig rig;
        Widget_Playback page;
        page.tabWidget()->setCurrentIndex(indexOfText(page, c.current));
        page.searchTimer()->setInterval(300);
        page.StartWaitForDialg();
        QTest::qWait(150);
        // A second start (another tab's search) keeps the first time-out.
        page.StartWaitForDialg();
        EXPECT_LT(page.searchTimer()->remainingTime(), 200) << c.current;
        EXPECT_EQ(rig.busy, (QStringList{"show 30", "show 30"}));
        ASSERT_TRUE(waitUntil([&] { return !page.searchTimer()->isActive(); }, 5000));
        EXPECT_EQ(rig.busy.last(), "hide");
        for (auto it = rig.tabs.begin(); it != rig.tabs.end(); ++it)
            EXPECT_EQ(it.value()->calls.contains("timeout"), it.key() == c.tabWithTimeout)
                << "current " << c.current << " tab " << it.key();
        EXPECT_EQ(rig.backup->timeouts, c.backup ? 1 : 0) << c.current;
    }
    // A stop before the time-out ends nothing.
    PageRig rig;
    Widget_Playback page;
    page.tabWidget()->setCurrentIndex(indexOfText(page, 2362));
    page.searchTimer()->setInterval(100);
    page.StartWaitForDialg();
    page.StopWaitForDialg();
    QTest::qWait(250);
    EXPECT_FALSE(rig.tabs[2362]->calls.contains("timeout"));
}

TEST_F(PlaybackPage, LeavingTheSmartTabOrThePageStopsTheSmartPlayback)
{
    struct Case {
        int from, to;
        bool smartStops;
    };
    const Case cases[] = {
        {2361, 2362, false}, {2362, 2361, true}, {2361, 2364, true}, {2362, 757, true},
    };
    for (const Case &c : cases) {
        PageRig rig;
        Widget_Playback page;
        page.tabWidget()->setCurrentIndex(indexOfText(page, c.from));
        rig.tabs[2362]->calls.clear();
        page.tabWidget()->setCurrentIndex(indexOfText(page, c.to));
        EXPECT_EQ(rig.tabs[2362]->calls.contains("stop"), c.smartStops) << c.from << " -> " << c.to;
    }
    PageRig rig;
    Widget_Playback page;
    page.setPageLeaving(true);
    EXPECT_TRUE(rig.tabs[2362]->calls.contains("stop"));
    // Shown again: the current tab is refreshed (the image tab searches its marks).
    page.tabWidget()->setCurrentIndex(indexOfText(page, 2363));
    rig.tabs[2363]->calls.clear();
    page.setPageLeaving(false);
    EXPECT_TRUE(rig.tabs[2363]->calls.contains("refresh"));
}

// With no maker registered from outside, the Smart tab is the library's own,
// and the page drives it: its busy signals run the page's time-out, the
// time-out ends its search, and choosing another tab stops its playback.
TEST_F(PlaybackPage, TheSmartTabIsTheLibrarysOwnAndThePageDrivesIt)
{
    PageRig rig;
    Widget_Playback::setTabMaker(Widget_Playback::kTextSmart, nullptr);
    Widget_Playback page;
    auto *smart = dynamic_cast<PlaybackSmartPageTab *>(page.tabOfText(Widget_Playback::kTextSmart));
    ASSERT_NE(smart, nullptr);
    page.tabWidget()->setCurrentIndex(indexOfText(page, Widget_Playback::kTextSmart));

    emit smart->smartStartDialog();
    EXPECT_TRUE(page.searchTimer()->isActive());
    QSignalSpy ended(smart, &Widget_Playback_Smart::smartStopDialog);
    page.searchTimeOut();
    EXPECT_EQ(ended.count(), 1) << "the page's time-out ends the smart search";
    EXPECT_FALSE(page.searchTimer()->isActive());

    // The controls of a playing tab, as a play leaves them.
    for (QWidget *b : {static_cast<QWidget *>(smart->stopButton()), static_cast<QWidget *>(smart->fasterButton())})
        b->setEnabled(true);
    page.tabWidget()->setCurrentIndex(indexOfText(page, Widget_Playback::kTextBasic));
    EXPECT_FALSE(smart->stopButton()->isEnabled()) << "leaving the tab stops the smart playback";
    EXPECT_FALSE(smart->fasterButton()->isEnabled());
    EXPECT_EQ(smart->playState(), 0);
}

TEST_F(PlaybackPage, TheDrawnTimeLineFollowsTheWindowsRows)
{
    Widget_Playback_TimeCtrl line;
    PlaybackTimeLineRows rows(&line);
    line.resize(1000, 150);
    line.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&line));
    PlaybackRecordSegment s = segment("2026-12-01 10:00:00", "2026-12-01 10:10:00");
    s.colour = QColor(255, 255, 0);
    s.rsp.type = 4;
    rows.setRowSession(2, 77);
    rows.setRecordInfo(2, s);
    ASSERT_EQ(line.recordCount(2), 1);
    const TimelineSegment &drawn = line.recordList(2)->first();
    int b = 0, e = 0;
    ASSERT_TRUE(segmentDaySeconds(drawn, &b, &e));
    EXPECT_EQ(b, 10 * 3600);
    EXPECT_EQ(e, 10 * 3600 + 600);
    EXPECT_EQ(drawn.colour, QColor(255, 255, 0));
    EXPECT_EQ(drawn.recordType, 4);
    EXPECT_EQ(*line.rowSession(2), 77u);
    EXPECT_EQ(rows.recordList(2).first().begin, s.begin) << "the whole recording stays with the rows";
    // The shared cursor of a synchronous playback moves every row.
    rows.setPlayState(0, true, true);
    rows.setAllCurTimes(QTime(10, 5, 0));
    EXPECT_EQ(line.commonTime(), QTime(10, 5, 0));
    EXPECT_EQ(rows.curTime(5), QTime(10, 5, 0));
    rows.setPlayState(0, false, true);
    rows.setCurTime(2, 10, 7, 0, false);
    EXPECT_EQ(rows.curTime(2), QTime(10, 7, 0));
    // One window in the grid: the time line shows its row only.
    rows.setSingleRow(true, 2);
    EXPECT_TRUE(line.isCompact());
    EXPECT_EQ(line.currentRow(), 2);
    rows.setSingleRow(false, 2);
    EXPECT_FALSE(line.isCompact());
    // A click on a drawn row picks a time for that row's window.
    QSignalSpy picked(&rows, &PlaybackTimeRows::SendChangePos);
    ydTimeControlItem *row = line.row(2);
    const int x = line.head()->timeToPos(10, 5, 0) + ydTimeHeadWidge::kScaleLeft;
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
    ASSERT_TRUE(waitUntil([&] { return picked.count() > 0; }, 2000));
    EXPECT_EQ(picked.last().at(1).toInt(), 2);
    EXPECT_LE(qAbs(picked.last().at(0).toTime().secsTo(QTime(10, 5, 0))), 300) << "the time under the click";
    rows.clearRecords(2);
    EXPECT_EQ(line.recordCount(2), 0);
    EXPECT_EQ(rows.recordCount(2), 0);
}

// ---- against the simulated recorder ------------------------------------------------------

class TestDownloadDialogs : public PlaybackDownloadDialogs {
public:
    TestDownloadDialogs() { install(this); }
    ~TestDownloadDialogs() override { install(nullptr); }
    QList<YdDownload_Cut> offered;
    int result = 1;
    qint64 clipSizeMiB(QList<YdDownload_Cut> &clips) override
    {
        offered = clips;
        return clips.isEmpty() ? 0 : 1;
    }
    int confirmClips(QWidget *, const QList<YdDownload_Cut> &clips, ClipMap &chosen, bool &privateType) override
    {
        for (const YdDownload_Cut &c : clips)
            chosen.insert(QStringLiteral("clip%1").arg(c.window), c);
        privateType = true;
        return result;
    }
};

class PlaybackPageSim : public PlaybackSim {
protected:
    // Four channels of which 0, 1 and 2 recorded on 2026-12-01.
    void startPage()
    {
        ASSERT_TRUE(startRecorder(4, QJsonArray{rec(1), rec(2)}));
        buildTree();
        rig = std::make_unique<PageRig>(tree.get());
        page = std::make_unique<Widget_Playback>();
        basic = showBasicTab(*page, QDate(2026, 12, 1));
        ASSERT_NE(basic, nullptr);
    }
    static QJsonObject rec(int channel)
    {
        return QJsonObject{{"channel", channel}, {"begin", "2026-12-01 10:00:00"}, {"end", "2026-12-01 10:10:00"},
                           {"type", 1}};
    }
    void check(int n)
    {
        tree->setData(tree->indexOfItem(channel(n)), 2, YdCheckRole::Playback);
    }
    // Checks the channels, waits for the month marks, searches the day.
    void searchDay(std::initializer_list<int> chans)
    {
        for (int n : chans)
            check(n);
        ASSERT_TRUE(waitUntil([&] { return basic->calendar()->isSelectedDayMarked(); }, 20000))
            << "the month search marks the recorded day";
        QSignalSpy stops(basic, &widget_basic_playback::basicStopDialog);
        QTest::mouseClick(basic->searchButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    }
    bool waitPictures(const QList<Widget_Playback_Video *> &windows)
    {
        for (Widget_Playback_Video *w : windows)
            if (!waitUntil([&] { return w->videoSurface()->isPlaying() && distinctColours(grabSurface(w)) > 8; },
                           30000))
                return false;
        return true;
    }
    void putLocalRecording(QDateTime &begin, QDateTime &end);
    void TearDown() override
    {
        if (localOpen) {
            DataBaseWrap::release(QStringLiteral("Local"));
            YdLocalRecordFileInfoTable::forgetLastCreatedTable();
        }
        PlaybackSim::TearDown();
    }
    std::unique_ptr<PageRig> rig;
    std::unique_ptr<Widget_Playback> page;
    widget_basic_playback *basic = nullptr;
    yd::test::TempDir localDir;
    bool localOpen = false;
};

TEST_F(PlaybackPageSim, CheckedChannelsAreSearchedPlayedAndStoppedOnThePage)
{
    startPage();
    QSignalSpy busy(basic, &widget_basic_playback::basicStartDialog);
    searchDay({0, 2});
    EXPECT_GE(busy.count(), 1);
    EXPECT_FALSE(page->searchTimer()->isActive()) << "the search's end stops the page's time-out";
    Widget_Playback_TimeCtrl *line = basic->timeLine();
    ASSERT_EQ(line->recordCount(0), 1);
    ASSERT_EQ(line->recordCount(1), 1) << "the second chosen channel goes to the second window";
    EXPECT_EQ(line->recordCount(2), 0);
    int b = 0, e = 0;
    ASSERT_TRUE(segmentDaySeconds(line->recordList(1)->first(), &b, &e));
    EXPECT_EQ(b, 10 * 3600);
    EXPECT_EQ(e, 10 * 3600 + 600);
    EXPECT_NE(*line->rowSession(0), 0u) << "the row keeps the search session for downloads";
    QList<Widget_Playback_Video *> ws = basic->windows();
    EXPECT_EQ(ws[1]->getChannel(), channel(2));
    EXPECT_TRUE(basic->button(widget_basic_playback::Play)->isEnabled());
    EXPECT_TRUE(basic->button(widget_basic_playback::Stop)->isEnabled());
    EXPECT_TRUE(basic->searchButton()->isEnabled());

    QTest::mouseClick(basic->button(widget_basic_playback::Play), Qt::LeftButton);
    ASSERT_TRUE(ws[0]->m_open);
    ASSERT_TRUE(ws[1]->m_open);
    EXPECT_FALSE(ws[2]->m_open) << "a window without records does not play";
    EXPECT_EQ(basic->playButtonState(), 2);
    EXPECT_EQ(basic->playIconShown(), "playback/Pause");
    EXPECT_FALSE(basic->calendar()->isEnabled()) << "the day cannot change while playing";
    ASSERT_TRUE(waitPictures({ws[0], ws[1]}));
    page->grab().save(screenshotDir() + "/playback_page_4.png");
    // Pause and back to normal through the play button.
    QTest::mouseClick(basic->button(widget_basic_playback::Play), Qt::LeftButton);
    EXPECT_EQ(basic->playButtonState(), 1);
    EXPECT_TRUE(ws[0]->m_paused);
    QTest::mouseClick(basic->button(widget_basic_playback::Play), Qt::LeftButton);
    EXPECT_EQ(basic->playButtonState(), 2);
    EXPECT_FALSE(ws[0]->m_paused);

    // Leaving the tab stops its windows.
    page->tabWidget()->setCurrentIndex(indexOfText(*page, 2362));
    EXPECT_FALSE(ws[0]->m_open);
    EXPECT_FALSE(ws[1]->m_open);
    EXPECT_EQ(basic->playButtonState(), 0);
    EXPECT_TRUE(basic->calendar()->isEnabled());
    // Back on the tab the rows are still there and play again; Stop ends them.
    page->tabWidget()->setCurrentIndex(0);
    ASSERT_TRUE(basic->playAll());
    QTest::mouseClick(basic->button(widget_basic_playback::Stop), Qt::LeftButton);
    EXPECT_FALSE(ws[0]->m_open);
    EXPECT_EQ(basic->playIconShown(), "playback/Play");
    // A logged-out device loses its checked channels.
    page->onDeviceLogout(device.get());
    EXPECT_TRUE(basic->chosenChannels().isEmpty());
}

TEST_F(PlaybackPageSim, AClosedPageGivesItsRowsRecordCopiesBack)
{
    const size_t before = wrapper_record_copy_count();
    startPage();
    searchDay({0, 1, 2});
    size_t rows = 0;
    for (int w = 0; w < 3; ++w)
        rows += size_t(basic->timeLine()->recordCount(w));
    ASSERT_GE(rows, 2u);
    EXPECT_EQ(wrapper_record_copy_count(), before + rows) << "one copy per kept row";
    basic = nullptr;
    page.reset();
    EXPECT_EQ(wrapper_record_copy_count(), before);
}

TEST_F(PlaybackPageSim, SixteenCheckedChannelsPlayInSixteenWindows)
{
    QJsonArray more;
    for (int ch = 1; ch < 16; ++ch)
        more.append(rec(ch));
    ASSERT_TRUE(startRecorder(16, more));
    buildTree();
    rig = std::make_unique<PageRig>(tree.get());
    page = std::make_unique<Widget_Playback>();
    page->resize(1600, 1000);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    basic = page->basicTab();
    basic->calendar()->setSelectedDate(QDate(2026, 12, 1));
    basic->layoutMenuResponse(10);
    searchDay({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    QList<Widget_Playback_Video *> ws = basic->windows();
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(basic->timeLine()->recordCount(i), 1) << "row " << i;
        EXPECT_EQ(ws[i]->getChannel(), channel(i));
    }
    QTest::mouseClick(basic->button(widget_basic_playback::Play), Qt::LeftButton);
    for (Widget_Playback_Video *w : ws)
        ASSERT_TRUE(w->m_open) << "window " << w->windowIndex();
    ASSERT_TRUE(waitPictures(ws));
    // Each window follows the played time of its recording.
    EXPECT_TRUE(waitUntil([&] {
        for (Widget_Playback_Video *w : ws)
            if (!w->timeLabel()->text().startsWith("2026-12-01 10:0"))
                return false;
        return true;
    }, 15000));
    page->grab().save(screenshotDir() + "/playback_page_16.png");
    QTest::mouseClick(basic->button(widget_basic_playback::Stop), Qt::LeftButton);
    for (Widget_Playback_Video *w : ws)
        EXPECT_FALSE(w->m_open) << "window " << w->windowIndex();
}

TEST_F(PlaybackPageSim, AChannelTheUserMayNotPlayBackIsNotSearched)
{
    startPage();
    pbEnv.denied << PlaybackRight::Playback;
    check(0);
    pbEnv.toasts.clear();
    QSignalSpy starts(basic, &widget_basic_playback::basicStartDialog);
    QTest::mouseClick(basic->searchButton(), Qt::LeftButton);
    EXPECT_EQ(starts.count(), 0);
    EXPECT_EQ(basic->search()->openRequests(), 0);
    ASSERT_FALSE(pbEnv.toasts.isEmpty());
    EXPECT_EQ(pbEnv.toasts.first().text, languageText(252));
    EXPECT_TRUE(basic->searchButton()->isEnabled());
    EXPECT_FALSE(page->searchTimer()->isActive());
}

TEST_F(PlaybackPageSim, ClipsReachTheBackupListAsCopiesOfTheRows)
{
    startPage();
    searchDay({0, 1});
    TestDownloadDialogs dialogs;
    Widget_Playback_TimeCtrl *line = basic->timeLine();
    basic->rows()->setCurTime(0, 10, 5, 0, false);
    basic->windows()[0]->setSelected(true);
    QTest::mouseClick(basic->button(widget_basic_playback::ClipVideo), Qt::LeftButton);
    ASSERT_TRUE(basic->clipMode());
    EXPECT_EQ(basic->clipIconShown(), "preview/SaveView");
    EXPECT_EQ(line->clipStartTime(), QTime(10, 5, 0));
    EXPECT_EQ(line->clipEndTime(), QTime(10, 35, 0));
    // Rows 1 and 3 are checked besides the first; row 3 holds nothing.
    line->row(1)->selectionBox()->setChecked(true);
    line->row(3)->selectionBox()->setChecked(true);
    QTest::mouseClick(basic->button(widget_basic_playback::ClipVideo), Qt::LeftButton);
    EXPECT_FALSE(basic->clipMode());
    EXPECT_EQ(basic->clipIconShown(), "playback/Cut");
    ASSERT_EQ(rig->backup->clips.size(), 1);
    EXPECT_TRUE(rig->backup->clipEncrypt.first());
    const ClipMap got = rig->backup->clips.first();
    ASSERT_EQ(got.keys(), (QStringList{"clip0", "clip1"}));
    for (int n : {0, 1}) {
        const YdDownload_Cut c = got.value(QStringLiteral("clip%1").arg(n));
        EXPECT_EQ(c.window, n);
        EXPECT_EQ(c.channel, channel(n));
        EXPECT_EQ(devTimeToDateTime(c.beginTime), QDateTime(QDate(2026, 12, 1), QTime(10, 5, 0)));
        EXPECT_EQ(devTimeToDateTime(c.endTime), QDateTime(QDate(2026, 12, 1), QTime(10, 35, 0)));
        EXPECT_EQ(c.streamType, 0);
        EXPECT_NE(c.session, 0u);
        ASSERT_EQ(c.segments.size(), 1);
    }
    // The next search clears the rows; what was handed over keeps its recordings.
    for (Widget_Playback_Video *w : basic->windows())
        basic->rows()->clearRecords(w->windowIndex());
    EXPECT_EQ(rig->backup->clips.first().value("clip1").segments.first().begin, "2026-12-01 10:00:00");

    // Refusals in the one-window layout: equal marks (the current time at the
    // day's last second puts both there), no download right.
    basic->applyLayout(0);
    ASSERT_TRUE(line->isCompact());
    struct Case {
        const char *name;
        QTime current;
        bool denyDownload;
        int toast;
        bool clipModeAfter;
    };
    const Case cases[] = {
        {"equal marks", QTime(23, 59, 59), false, 1069, true},
        {"no download right", QTime(10, 1, 0), true, 2426, false},
    };
    for (const Case &c : cases) {
        pbEnv.toasts.clear();
        pbEnv.denied.clear();
        rig->backup->clips.clear();
        basic->resetVideoClipRespone();
        basic->rows()->setCurTime(line->currentRow(), c.current.hour(), c.current.minute(), c.current.second(),
                                  false);
        QTest::mouseClick(basic->button(widget_basic_playback::ClipVideo), Qt::LeftButton);
        ASSERT_TRUE(basic->clipMode()) << c.name;
        if (c.denyDownload)
            pbEnv.denied << PlaybackRight::Download;
        QTest::mouseClick(basic->button(widget_basic_playback::ClipVideo), Qt::LeftButton);
        EXPECT_TRUE(rig->backup->clips.isEmpty()) << c.name;
        ASSERT_FALSE(pbEnv.toasts.isEmpty()) << c.name;
        EXPECT_TRUE(pbEnv.toasts.last().text.startsWith(languageText(c.toast).section('%', 0, 0))) << c.name;
        EXPECT_EQ(basic->clipMode(), c.clipModeAfter) << c.name;
    }
}

// A day picked in the calendar without a new search leaves the rows on the
// searched day's recordings: the clip is cut on that day, which they show.
TEST_F(PlaybackPageSim, AClipIsCutOnTheDayItsRowsShow)
{
    startPage();
    searchDay({0});
    TestDownloadDialogs dialogs;
    basic->calendar()->setSelectedDate(QDate(2026, 12, 3));
    ASSERT_EQ(basic->rows()->searchDate(), QDate(2026, 12, 1));
    basic->rows()->setCurTime(0, 10, 5, 0, false);
    basic->windows()[0]->setSelected(true);
    pbEnv.toasts.clear();
    QTest::mouseClick(basic->button(widget_basic_playback::ClipVideo), Qt::LeftButton);
    QTest::mouseClick(basic->button(widget_basic_playback::ClipVideo), Qt::LeftButton);
    ASSERT_EQ(rig->backup->clips.size(), 1);
    const YdDownload_Cut c = rig->backup->clips.first().value(QStringLiteral("clip0"));
    EXPECT_EQ(devTimeToDateTime(c.beginTime), QDateTime(QDate(2026, 12, 1), QTime(10, 5, 0)));
    EXPECT_EQ(devTimeToDateTime(c.endTime), QDateTime(QDate(2026, 12, 1), QTime(10, 35, 0)));
}

TEST_F(PlaybackPageSim, SynchronousSpeedStepsCycleAndRestartAfterNormal)
{
    startPage();
    QTest::mouseClick(basic->button(widget_basic_playback::PlaySynchronize), Qt::LeftButton);
    ASSERT_TRUE(basic->syncMode());
    searchDay({0, 1});
    ASSERT_TRUE(basic->playAll());
    ASSERT_NE(basic->player()->syncSession(), nullptr);
    // Switching sync while windows are open is refused.
    pbEnv.toasts.clear();
    QTest::mouseClick(basic->button(widget_basic_playback::PlaySynchronize), Qt::LeftButton);
    EXPECT_TRUE(basic->syncMode());
    ASSERT_EQ(pbEnv.toasts.size(), 1);
    EXPECT_EQ(pbEnv.toasts.first().text, languageText(765));

    QSignalSpy labels(basic, &widget_basic_playback::updateSyncSpeed);
    struct Step {
        const char *press;
        const char *label;
        int fast, slow;
    };
    const Step steps[] = {
        {"faster", ">>2x", 7, 4},   {"faster", ">>4x", 8, 4},  {"faster", ">>8x", 9, 4},
        {"faster", ">>16x", 6, 4},  {"faster", ">>2x", 7, 4},  {"slower", ">>1/2", 6, 3},
        {"slower", ">>1/4", 6, 2},  {"normal", "", 6, 2},      {"faster", ">>2x", 7, 4},
        {"normal", "", 7, 4},       {"slower", ">>1/2", 6, 3},
    };
    for (const Step &s : steps) {
        labels.clear();
        const QString press = QLatin1String(s.press);
        if (press == "faster")
            QTest::mouseClick(basic->button(widget_basic_playback::Faster), Qt::LeftButton);
        else if (press == "slower")
            QTest::mouseClick(basic->button(widget_basic_playback::Slower), Qt::LeftButton);
        else
            QTest::mouseClick(basic->button(widget_basic_playback::Play), Qt::LeftButton);
        ASSERT_FALSE(labels.isEmpty()) << s.press << " " << s.label;
        EXPECT_EQ(labels.last().first().toString(), QLatin1String(s.label)) << s.press;
        EXPECT_EQ(basic->fastIndex(), s.fast) << s.press << " " << s.label;
        EXPECT_EQ(basic->slowIndex(), s.slow) << s.press << " " << s.label;
        EXPECT_EQ(basic->playButtonState(), press == "normal" ? 2 : 1) << s.press;
    }
    // Reverse and single frame do not act on a synchronous session.
    EXPECT_FALSE(basic->button(widget_basic_playback::Reverse)->isEnabled());
    EXPECT_FALSE(basic->button(widget_basic_playback::PlaySingle)->isEnabled());
    basic->stopAll();
    EXPECT_EQ(basic->player()->syncSession(), nullptr);
    EXPECT_EQ(basic->fastIndex(), 6);
    EXPECT_EQ(basic->slowIndex(), 4);
}

// A day picked in the calendar while nothing plays searches nothing: a
// synchronous seek from the time line goes to the day its rows show.
TEST_F(PlaybackPageSim, ASynchronousSeekGoesToTheSearchedDay)
{
    startPage();
    QTest::mouseClick(basic->button(widget_basic_playback::PlaySynchronize), Qt::LeftButton);
    ASSERT_TRUE(basic->syncMode());
    searchDay({0, 1});
    basic->calendar()->setSelectedDate(QDate(2026, 12, 3));
    // What a click on the first row at 10:06 tells.
    emit basic->rows()->SendChangePos(QTime(10, 6, 0), 0, true);
    ASSERT_NE(basic->player()->syncSession(), nullptr);
    const QList<Widget_Playback_Video *> ws = basic->windows();
    EXPECT_TRUE(waitUntil([&] {
        return ws[0]->timeLabel()->text().startsWith("2026-12-01 10:06") &&
               ws[1]->timeLabel()->text().startsWith("2026-12-01 10:06");
    }, 20000)) << ws[0]->timeLabel()->text().toStdString();
    basic->stopAll();
}

TEST_F(PlaybackPageSim, ControlsFollowTheWindowsAndTheRights)
{
    startPage();
    Widget_Playback_TimeCtrl *line = basic->timeLine();
    QList<Widget_Playback_Video *> ws = basic->windows();
    ws[0]->setChannel(channel(0));
    ws[0]->setSelected(true);
    struct Case {
        const char *name;
        bool sync, records, currentOpen, otherOpen, denyDownload;
        bool play, sound, single, download;
    };
    const Case cases[] = {
        {"nothing found", false, false, false, false, false, false, false, false, true},
        {"found, idle", false, true, false, false, false, true, false, false, true},
        {"current plays", false, true, true, false, false, true, true, true, true},
        {"another plays", false, true, false, true, false, true, false, false, true},
        {"sync, another plays", true, true, false, true, false, true, true, false, true},
        {"no download right", false, true, false, false, true, true, false, false, false},
    };
    for (const Case &c : cases) {
        if (basic->syncMode() != c.sync)
            basic->onSyncToggled(c.sync);
        basic->rows()->clearRecords(0);
        if (c.records)
            basic->rows()->setRecordInfo(0, segment("2026-12-01 10:00:00", "2026-12-01 10:10:00"));
        ws[0]->m_open = c.currentOpen;
        ws[3]->m_open = c.otherOpen;
        pbEnv.denied.clear();
        if (c.denyDownload)
            pbEnv.denied << PlaybackRight::Download;
        basic->updateControlStates();
        EXPECT_EQ(basic->button(widget_basic_playback::Play)->isEnabled(), c.play) << c.name;
        EXPECT_EQ(basic->button(widget_basic_playback::Stop)->isEnabled(), c.play) << c.name;
        EXPECT_EQ(basic->button(widget_basic_playback::Sound)->isEnabled(), c.sound) << c.name;
        EXPECT_EQ(basic->button(widget_basic_playback::Faster)->isEnabled(), c.sound) << c.name;
        EXPECT_EQ(basic->button(widget_basic_playback::PlaySingle)->isEnabled(), c.single) << c.name;
        EXPECT_EQ(basic->button(widget_basic_playback::Reverse)->isEnabled(), c.single) << c.name;
        EXPECT_EQ(basic->button(widget_basic_playback::Download)->isEnabled(), c.download) << c.name;
        EXPECT_EQ(basic->button(widget_basic_playback::ClipVideo)->isEnabled(), c.download) << c.name;
        ws[0]->m_open = ws[3]->m_open = false;
    }
    EXPECT_EQ(line->recordCount(0), 1);
    // The layout menu's choice switches the grid and the time line with it.
    basic->layoutMenuResponse(0);
    EXPECT_TRUE(line->isCompact());
    basic->layoutMenuResponse(10);
    EXPECT_FALSE(line->isCompact());
    // Windows moved into the grid of a shown page are shown on the next turn of the event loop.
    int shown = 0;
    EXPECT_TRUE(waitUntil([&] {
        shown = 0;
        for (Widget_Playback_Video *w : ws)
            shown += !w->isHidden();
        return shown == 16;
    }, 2000)) << shown;
}

// Local record mode on the page: the mode button switches the tab to this
// client's recordings; a file recorded from the simulator, listed in the
// "Local" database, marks its day, lands on the first window's row and plays
// there; the button switches back to the devices.
// A few seconds recorded by a remote window's player, listed as channel 0's
// recording in a "Local" database of the test's own, its day marked.
void PlaybackPageSim::putLocalRecording(QDateTime &begin, QDateTime &end)
{
    localOpen = true;
    // A table made in another test's database is not in this one.
    YdLocalRecordFileInfoTable::forgetLastCreatedTable();
    const QString db = localDir.file("Local.db");
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/Local.db", db));
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap::instance(QStringLiteral("Local"))->setCreateKey(false);
    DataBaseWrap::instance(QStringLiteral("Local"))->open(db);

    // A few seconds recorded by a remote window's player.
    QString recorded;
    {
        OneWindow remote;
        prepare(remote.window.get(), remote.rows);
        remote.window->show();
        ASSERT_TRUE(remote.window->play());
        ASSERT_TRUE(waitUntil([&] { return remote.window->videoSurface()->isPlaying(); }, 20000));
        remote.window->toggleRecord();
        recorded = pbEnv.recordingsStarted.last();
        QTest::qWait(3000);
        remote.window->stop();
    }
    char info[512] = {};
    ASSERT_EQ(record_file_get_info(0, recorded.toUtf8().constData(), info, sizeof info, ""), 0);
    const QJsonObject range = QJsonDocument::fromJson(info).object();
    auto fields = [&](const char *key) {
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(range.value(key).toVariant().toLongLong(), Qt::UTC);
        return QDateTime(utc.date(), QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    };
    begin = fields("begin time millisecond");
    end = fields("end time millisecond");
    ASSERT_TRUE(begin.isValid() && end.isValid());
    YdLocalRecordFileInfo row;
    row.channelId = channel(0)->id();
    row.groupDevId = quint64(device->m_id);
    row.filePath = localDir.file(QStringLiteral("rec/%1/ch0.rf").arg(formatDateTime(begin, "yyyyMMdd")));
    QDir().mkpath(QFileInfo(row.filePath).path());
    ASSERT_TRUE(QFile::copy(recorded, row.filePath));
    row.saveStartTime = row.startTime = begin;
    row.saveTime = row.endTime = end;
    ASSERT_TRUE(YdLocalRecordFileInfoTable().insertFileRecord(&row));
    // As the recording road does: the day's record carries the kind.
    YdLocalAlarmTable().markDay(begin.date(), qint64(channel(0)->id()), YdLocalAlarmTable::ManualType, 1);
}

TEST_F(PlaybackPageSim, LocalModeFindsAndPlaysThisClientsRecording)
{
    startPage();
    QDateTime begin, end;
    ASSERT_NO_FATAL_FAILURE(putLocalRecording(begin, end));

    basic->calendar()->setSelectedDate(begin.date());
    YdClientSvgPushBtn *mode = basic->modeButton();
    EXPECT_EQ(mode->toolTip(), languageText(213));
    QTest::mouseClick(mode, Qt::LeftButton);
    EXPECT_EQ(mode->toolTip(), languageText(626));
    EXPECT_TRUE(basic->button(widget_basic_playback::ClipVideo)->isHidden()) << "no clips of local files";
    EXPECT_TRUE(basic->button(widget_basic_playback::Reverse)->isHidden());
    const QList<Widget_Playback_Video *> ws = basic->windows();
    EXPECT_FALSE(ws[0]->isRemote());

    searchDay({0});
    Widget_Playback_TimeCtrl *line = basic->timeLine();
    ASSERT_EQ(line->recordCount(0), 1);
    int b = 0, e = 0;
    ASSERT_TRUE(segmentDaySeconds(line->recordList(0)->first(), &b, &e));
    EXPECT_EQ(b, begin.time().msecsSinceStartOfDay() / 1000);
    EXPECT_EQ(e, end.time().msecsSinceStartOfDay() / 1000);
    QTest::mouseClick(basic->button(widget_basic_playback::Play), Qt::LeftButton);
    ASSERT_TRUE(ws[0]->m_open);
    EXPECT_TRUE(waitPictures({ws[0]}));
    QTest::mouseClick(basic->button(widget_basic_playback::Stop), Qt::LeftButton);
    EXPECT_FALSE(ws[0]->m_open);

    // Back to the devices: the rows are emptied, the clip button returns.
    QTest::mouseClick(mode, Qt::LeftButton);
    EXPECT_EQ(mode->toolTip(), languageText(213));
    EXPECT_FALSE(basic->button(widget_basic_playback::ClipVideo)->isHidden());
    EXPECT_EQ(line->recordCount(0), 0);
    EXPECT_TRUE(ws[0]->isRemote());
}

// A window dropped on another swaps them for every road: a synchronous
// play takes the device of the window now shown first.
TEST_F(PlaybackPageSim, SwappedWindowsChooseTheSynchronousDeviceInTheirNewOrder)
{
    startPage();
    // A device object of another recorder, which opens nothing.
    struct OtherRecorder : ydDev {
        explicit OtherRecorder(int loginType) : ydDev(loginType) {}
        void *openRemotePlayback(const ydSessionParam &) override { return nullptr; }
    };
    QTest::mouseClick(basic->button(widget_basic_playback::PlaySynchronize), Qt::LeftButton);
    ASSERT_TRUE(basic->syncMode());
    searchDay({0, 1});
    const QList<Widget_Playback_Video *> ws = basic->windows();
    ydDev *recorder = ws[1]->m_dev;
    ASSERT_NE(recorder, nullptr);
    OtherRecorder other(recorder->loginType());
    ws[0]->m_dev = &other;
    emit ws[1]->changeFramPosition(ws[1], ws[0]);
    ASSERT_EQ(basic->windows().first(), ws[1]) << "the grid shows window 1 first";
    ASSERT_TRUE(basic->playAll());
    EXPECT_EQ(basic->player()->syncDevice(), recorder);
    EXPECT_TRUE(ws[1]->m_open);
    EXPECT_FALSE(ws[0]->m_open) << "the other recorder's window does not join";
    basic->stopAll();
    ws[0]->m_dev = recorder;
}

// A device dropped on the tab (or opened from the live view): its first four
// channels are checked and searched, and once the search has found
// recordings of the day they play, in the four-window layout.
TEST_F(PlaybackPageSim, ADroppedDevicePlaysItsChannelsOnceTheirSearchFoundRecordings)
{
    startPage();
    // The tab finds the dropped item's device in the device list (which does not own it).
    YdEquipmentModel devices;
    devices.addDevice(device.get(), false);
    ydGroupData *dev = channel(0)->groupItem();
    ASSERT_NE(dev, nullptr);
    ASSERT_EQ(dev->device(), device.get());
    basic->applyLayout(0);
    pbEnv.toasts.clear();
    QSignalSpy stops(basic, &widget_basic_playback::basicStopDialog);
    basic->openDragDevResp(dev);
    EXPECT_EQ(basic->chosenChannels().size(), 4);
    ASSERT_TRUE(waitUntil([&] { return basic->windows().at(0)->m_open; }, 20000)) << "playback starts";
    const QList<Widget_Playback_Video *> ws = basic->windows();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ws[i]->m_open, i < 3) << "channel 3 recorded nothing: " << i;
    EXPECT_EQ(basic->layoutIndex(), 1);
    EXPECT_TRUE(pbEnv.sawToast(languageText(2605)));
    EXPECT_EQ(basic->playButtonState(), 2);
    QTest::mouseClick(basic->button(widget_basic_playback::Stop), Qt::LeftButton);
    // A device whose channels recorded nothing that day plays nothing.
    basic->calendar()->setSelectedDate(QDate(2026, 12, 2));
    pbEnv.toasts.clear();
    stops.clear();
    basic->openDragDevResp(dev);
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0 && basic->search()->openRequests() == 0; }, 20000));
    for (Widget_Playback_Video *w : ws)
        EXPECT_FALSE(w->m_open);
    EXPECT_FALSE(pbEnv.sawToast(languageText(2605)));
}

// Local record mode in sync mode: the play button, faster and slower act on
// the local player's synchronous session, which has no device of its own.
TEST_F(PlaybackPageSim, LocalSynchronousPlaybackTakesPauseAndSpeeds)
{
    startPage();
    QDateTime begin, end;
    ASSERT_NO_FATAL_FAILURE(putLocalRecording(begin, end));
    basic->calendar()->setSelectedDate(begin.date());
    QTest::mouseClick(basic->modeButton(), Qt::LeftButton);
    QTest::mouseClick(basic->button(widget_basic_playback::PlaySynchronize), Qt::LeftButton);
    ASSERT_TRUE(basic->syncMode());
    searchDay({0});
    const QList<Widget_Playback_Video *> ws = basic->windows();
    QTest::mouseClick(basic->button(widget_basic_playback::Play), Qt::LeftButton);
    ASSERT_TRUE(ws[0]->m_open);
    ASSERT_NE(basic->player()->syncSession(), nullptr);
    EXPECT_EQ(basic->player()->syncDevice(), nullptr);
    EXPECT_EQ(basic->playButtonState(), 2);

    QSignalSpy labels(basic, &widget_basic_playback::updateSyncSpeed);
    QTest::mouseClick(basic->button(widget_basic_playback::Play), Qt::LeftButton);
    EXPECT_EQ(basic->playButtonState(), 1) << "paused";
    EXPECT_TRUE(ws[0]->m_paused);
    QTest::mouseClick(basic->button(widget_basic_playback::Play), Qt::LeftButton);
    EXPECT_EQ(basic->playButtonState(), 2) << "back to normal";
    EXPECT_FALSE(ws[0]->m_paused);
    QTest::mouseClick(basic->button(widget_basic_playback::Faster), Qt::LeftButton);
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.last().first().toString(), ">>2x");
    EXPECT_EQ(basic->fastIndex(), 7);
    QTest::mouseClick(basic->button(widget_basic_playback::Slower), Qt::LeftButton);
    EXPECT_EQ(labels.last().first().toString(), ">>1/2");
    EXPECT_EQ(basic->slowIndex(), 3);
    QTest::mouseClick(basic->button(widget_basic_playback::Stop), Qt::LeftButton);
    EXPECT_EQ(basic->player()->syncSession(), nullptr);
    EXPECT_FALSE(ws[0]->m_open);
}

// A channel dropped from the tree on a window: it is checked, searched into
// that window's row alone and played once found; in sync mode the window's
// session becomes the synchronous session. A drop of a channel some window
// already shows searches nothing more; a drop on another day than the rows'
// empties the rows and the checks first.
class DroppedChannel : public PlaybackPageSim, public ::testing::WithParamInterface<bool> {};

TEST_P(DroppedChannel, IsSearchedAndPlayedInItsWindow)
{
    const struct {
        bool sync;
    } c{GetParam()};
    {
        startPage();
        const QList<Widget_Playback_Video *> ws = basic->windows();
        Widget_Playback_TimeCtrl *line = basic->timeLine();
        if (c.sync)
            QTest::mouseClick(basic->button(widget_basic_playback::PlaySynchronize), Qt::LeftButton);
        ASSERT_EQ(basic->player()->syncMode(), c.sync);
        QSignalSpy stops(basic, &widget_basic_playback::basicStopDialog);
        emit ws[2]->searhRequest(channel(1), ws[2], true);
        EXPECT_EQ(basic->chosenChannels(), QList<ydChannelData *>{channel(1)});
        EXPECT_EQ(basic->search()->searchKind(), 2);
        ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
        EXPECT_TRUE(ws[2]->m_open) << "the window plays what was found";
        EXPECT_EQ(basic->playButtonState(), 2);
        EXPECT_FALSE(basic->calendar()->isEnabled());
        EXPECT_EQ(basic->player()->syncSession() != nullptr, c.sync);
        EXPECT_EQ(basic->player()->pollActive(), c.sync);
        EXPECT_EQ(line->recordCount(2), 1);
        EXPECT_EQ(line->recordCount(0), 0);
        EXPECT_EQ(ws[2]->getChannel(), channel(1));
        EXPECT_TRUE(ws[2]->hasRecords());
        EXPECT_TRUE(pbEnv.toasts.isEmpty()) << pbEnv.toasts.first().text.toStdString();
        pbEnv.toasts.clear();
        ASSERT_TRUE(waitPictures({ws[2]}));

        // The same channel on another window: already shown there (only its
        // month marks are asked again); while a synchronous session runs a
        // drop is refused.
        emit ws[3]->searhRequest(channel(1), ws[3], true);
        EXPECT_FALSE(ws[3]->m_open);
        EXPECT_EQ(line->recordCount(3), 0);
        if (c.sync) {
            ASSERT_FALSE(pbEnv.toasts.isEmpty());
            EXPECT_EQ(pbEnv.toasts.last().text, languageText(1189));
        } else {
            EXPECT_EQ(basic->search()->searchKind(), 0) << "no day search";
        }
        QTest::mouseClick(basic->button(widget_basic_playback::Stop), Qt::LeftButton);
        EXPECT_FALSE(ws[2]->m_open);
        EXPECT_EQ(basic->player()->syncSession(), nullptr);

        // Another day chosen: the old day's rows and checks go before the drop.
        basic->calendar()->setSelectedDate(QDate(2026, 12, 2));
        QSignalSpy again(basic, &widget_basic_playback::basicStopDialog);
        emit ws[0]->searhRequest(channel(2), ws[0], true);
        EXPECT_EQ(line->recordCount(2), 0);
        EXPECT_FALSE(ws[2]->hasRecords());
        EXPECT_EQ(basic->chosenChannels(), QList<ydChannelData *>{channel(2)});
        ASSERT_TRUE(waitUntil([&] { return again.count() > 0; }, 20000));
        EXPECT_EQ(line->recordCount(0), 0) << "channel 2 recorded nothing on the 2nd";
        ASSERT_FALSE(pbEnv.toasts.isEmpty());
        EXPECT_EQ(pbEnv.toasts.last().text, languageText(152));
        QTest::mouseClick(basic->button(widget_basic_playback::Stop), Qt::LeftButton);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DroppedChannel, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Synchronous" : "Separate"; });

// The fisheye picker opens from a window only while that window is the
// current one and plays; it starts at the mode the channel was last shown
// in, and a mode chosen in it goes to the current window and is kept on
// the channel for the next time.
TEST_F(PlaybackPageSim, TheFisheyePickerOpensForThePlayingCurrentWindow)
{
    startPage();
    searchDay({0});
    const QList<Widget_Playback_Video *> ws = basic->windows();
    Dialog_Base *dialog = basic->fisheyeDialog();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), languageText(88));
    const struct {
        const char *what;
        bool play;
        int chosen;
        bool shown;
    } cases[] = {
        {"another window, without a channel, is the current one", true, 1, false},
        {"the current window does not play", false, 0, false},
        {"the current window plays", true, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.play) {
            ASSERT_TRUE(basic->playAll());
        }
        QTest::mouseClick(ws[c.chosen], Qt::LeftButton, {}, ws[c.chosen]->rect().center());
        emit ws[0]->openFisheye();
        EXPECT_EQ(dialog->isVisible(), c.shown);
        EXPECT_EQ(ws[0]->m_fisheyeDialog, c.shown);
        if (!c.shown)
            basic->stopAll();
    }
    // Nothing stored yet: no view is chosen. A view goes to the window and the channel.
    EXPECT_TRUE(basic->fisheyePicker()->checkedModes().isEmpty());
    QTest::mouseClick(basic->fisheyePicker()->modeButton(FISHEYE_COMB_WALL_FIRST), Qt::LeftButton);
    EXPECT_EQ(channel(0)->row.PlayBackEyeMode, int(FISHEYE_COMB_WALL_FIRST));
    dialog->hide();
    ws[0]->m_fisheyeDialog = false;
    emit ws[0]->openFisheye();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(basic->fisheyePicker()->checkedModes(), QList<int>{FISHEYE_COMB_WALL_FIRST});
    basic->stopAll();
}

// While the fisheye picker stays open it follows the current window: a
// playing window chosen next gets the picker at its own channel's mode.
TEST_F(PlaybackPageSim, TheOpenFisheyePickerFollowsTheCurrentWindow)
{
    startPage();
    searchDay({0, 1});
    const QList<Widget_Playback_Video *> ws = basic->windows();
    Dialog_Base *dialog = basic->fisheyeDialog();
    ASSERT_TRUE(dialog);
    channel(1)->row.PlayBackEyeMode = int(FISHEYE_COMB_WALL_FIRST);
    ASSERT_TRUE(basic->playAll());
    ASSERT_TRUE(ws[0]->m_open && ws[1]->m_open);
    QTest::mouseClick(ws[0], Qt::LeftButton, {}, ws[0]->rect().center());
    emit ws[0]->openFisheye();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(basic->fisheyePicker()->checkedModes().isEmpty());
    QTest::mouseClick(ws[1], Qt::LeftButton, {}, ws[1]->rect().center());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(ws[1]->m_fisheyeDialog);
    EXPECT_EQ(basic->fisheyePicker()->checkedModes(), QList<int>{FISHEYE_COMB_WALL_FIRST});
    basic->stopAll();

    // Leaving the tab or the page stops the windows and takes the picker away.
    const struct {
        const char *what;
        std::function<void()> leave;
    } leaves[] = {
        {"another tab", [&] { page->tabWidget()->setCurrentIndex(indexOfText(*page, 2362)); }},
        {"another page", [&] { page->onPageSwitch(true); }},
    };
    for (const auto &l : leaves) {
        SCOPED_TRACE(l.what);
        page->tabWidget()->setCurrentIndex(indexOfText(*page, 2361));
        ASSERT_TRUE(basic->playAll());
        QTest::mouseClick(ws[0], Qt::LeftButton, {}, ws[0]->rect().center());
        emit ws[0]->openFisheye();
        ASSERT_TRUE(dialog->isVisible());
        l.leave();
        EXPECT_FALSE(ws[0]->m_open);
        EXPECT_FALSE(dialog->isVisible());
    }
}

// A device that logs out while its channel plays stops the window; with
// no window left playing the calendar is free again and its marks, which
// came from that device, go.
TEST_F(PlaybackPageSim, ADeviceLoggedOutMidPlayLeavesNoDayMarks)
{
    startPage();
    searchDay({0});
    const QList<Widget_Playback_Video *> ws = basic->windows();
    ASSERT_TRUE(basic->playAll());
    ASSERT_TRUE(ws[0]->m_open);
    ASSERT_TRUE(basic->calendar()->hasMarkedDays());
    DeviceIteminfo *device = YdPlaybackEnv::instance()->deviceOfChannel(channel(0));
    ASSERT_TRUE(device);
    ws[0]->stopPlayBackStream(device->m_id, -1);
    EXPECT_FALSE(ws[0]->m_open);
    EXPECT_TRUE(basic->calendar()->isEnabled());
    EXPECT_FALSE(basic->calendar()->hasMarkedDays());
    EXPECT_EQ(basic->playButtonState(), 0);
    EXPECT_EQ(basic->playIconShown(), QStringLiteral("playback/Play"));
}

// The login device of device-login mode as the tree's environment names it.
class LoginItemEnv : public YdTreeEnv {
public:
    explicit LoginItemEnv(DeviceIteminfo *d) : item(d) { install(this); }
    ~LoginItemEnv() override { install(nullptr); }
    DeviceIteminfo *deviceLoginItem() override { return item; }
    DeviceIteminfo *item;
};

// Device-login mode: the tab lists the login device's channels as check
// boxes instead of the tree; the checked boxes, in box order, are the
// channels searched, each check asks for its month marks; the mode button
// is not offered. A login device of the compact kind gets the compact
// search options, in the left panel instead of a pop-up.
TEST_F(PlaybackPageSim, DeviceLoginModeChoosesChannelsByTheirBoxes)
{
    pbEnv.loginMode = true;
    ASSERT_TRUE(startRecorder(4, QJsonArray{rec(1), rec(2)}));
    buildTree();
    DeviceIteminfo compactKind;
    ASSERT_TRUE(compactKind.paramWrap());
    compactKind.paramWrap()->uiType = 3;
    LoginItemEnv loginItem(&compactKind);
    for (int n = 0; n < 4; ++n)
        pbEnv.loginChannels << channel(n);
    rig = std::make_unique<PageRig>(tree.get());
    // The page chooses its search options in the program's device-login
    // mode; the recorder of the rig stays a record of the normal mode.
    DeviceLoginMode = 1;
    page = std::make_unique<Widget_Playback>();
    basic = showBasicTab(*page, QDate(2026, 12, 1));
    DeviceLoginMode = 0;
    ASSERT_NE(basic, nullptr);
    EXPECT_TRUE(basic->modeButton()->isHidden());
    auto *compact = qobject_cast<Widget_Playback_Optionl *>(basic->searchOptions());
    ASSERT_TRUE(compact);
    EXPECT_TRUE(compact->isVisible());
    EXPECT_FALSE(compact->isWindow()) << "a part of the left panel, not a pop-up";
    const QList<QCheckBox *> boxes = basic->loginChannelBoxes();
    ASSERT_EQ(boxes.size(), 4);
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(boxes[n]->text(), channel(n)->name());
        EXPECT_TRUE(boxes[n]->isVisible());
        EXPECT_FALSE(boxes[n]->isChecked());
    }
    EXPECT_TRUE(basic->chosenChannels().isEmpty());
    QTest::mouseClick(boxes[2], Qt::LeftButton, {}, QPoint(5, boxes[2]->height() / 2));
    QTest::mouseClick(boxes[0], Qt::LeftButton, {}, QPoint(5, boxes[0]->height() / 2));
    EXPECT_EQ(basic->chosenChannels(), (QList<ydChannelData *>{channel(0), channel(2)}));
    EXPECT_EQ(channel(2)->checkState(YdCheckRole::Playback), 2);
    ASSERT_TRUE(waitUntil([&] { return basic->calendar()->isSelectedDayMarked(); }, 20000));
    QSignalSpy stops(basic, &widget_basic_playback::basicStopDialog);
    QTest::mouseClick(basic->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    EXPECT_EQ(basic->timeLine()->recordCount(0), 1);
    EXPECT_EQ(basic->timeLine()->recordCount(1), 1);
    EXPECT_EQ(basic->windows()[1]->getChannel(), channel(2));
    // Unchecked again: its check state goes and it is no longer chosen.
    QTest::mouseClick(boxes[2], Qt::LeftButton, {}, QPoint(5, boxes[2]->height() / 2));
    EXPECT_EQ(channel(2)->checkState(YdCheckRole::Playback), 0);
    EXPECT_EQ(basic->chosenChannels(), QList<ydChannelData *>{channel(0)});
    page->grab().save(screenshotDir() + "/playback_page_login_mode.png");
}

// Toasts of the tree, which refuses checks past the window count.
class ToastTreeEnv : public YdTreeEnv {
public:
    ToastTreeEnv() { install(this); }
    ~ToastTreeEnv() override { install(nullptr); }
    void showToast(const QString &text, bool) override { toasts << text; }
    QStringList toasts;
};

// One channel more than there are windows: in the tree the check past the
// window count is refused, in device-login mode the box past it is
// unchecked again; either way toast 282 says so, the channel is not chosen,
// and a search of the others still fills the sixteen rows.
TEST_F(PlaybackPageSim, AChannelPastTheWindowCountIsRefused)
{
    constexpr int kWindows = 16;
    const struct {
        const char *name;
        bool loginMode;
    } cases[] = {{"tree", false}, {"device-login boxes", true}};
    QJsonArray more;
    for (int ch = 1; ch <= kWindows; ++ch)
        more.append(rec(ch));
    ASSERT_TRUE(startRecorder(kWindows + 1, more));
    buildTree();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pbEnv.loginMode = c.loginMode;
        DeviceLoginMode = c.loginMode ? 1 : 0;
        pbEnv.loginChannels = c.loginMode ? channels() : QList<ydChannelData *>();
        ToastTreeEnv treeToasts;
        rig = std::make_unique<PageRig>(tree.get());
        page = std::make_unique<Widget_Playback>();
        page->resize(1600, 1000);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        basic = page->basicTab();
        basic->calendar()->setSelectedDate(QDate(2026, 12, 1));
        const QList<QCheckBox *> boxes = basic->loginChannelBoxes();
        ASSERT_EQ(boxes.size(), c.loginMode ? kWindows + 1 : 0);
        auto checkChannel = [&](int n) {
            if (c.loginMode)
                QTest::mouseClick(boxes[n], Qt::LeftButton, {}, QPoint(5, boxes[n]->height() / 2));
            else
                tree->setData(tree->indexOfItem(channel(n)), 2, YdCheckRole::Playback);
        };
        for (int n = 0; n < kWindows; ++n)
            checkChannel(n);
        ASSERT_EQ(basic->chosenChannels().size(), kWindows);
        pbEnv.toasts.clear();
        checkChannel(kWindows);
        QStringList toasts = treeToasts.toasts;
        for (const TestPlaybackEnv::Toast &t : pbEnv.toasts)
            toasts << t.text;
        EXPECT_EQ(toasts, QStringList{languageText(282)});
        EXPECT_NE(channel(kWindows)->checkState(YdCheckRole::Playback), 2);
        EXPECT_FALSE(basic->chosenChannels().contains(channel(kWindows)));
        if (c.loginMode) {
            EXPECT_FALSE(boxes[kWindows]->isChecked()) << "the box is unchecked again";
        }

        QSignalSpy stops(basic, &widget_basic_playback::basicStopDialog);
        QTest::mouseClick(basic->searchButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
        for (int i = 0; i < kWindows; ++i)
            EXPECT_EQ(basic->timeLine()->recordCount(i), 1) << "row " << i;

        // Unchecked again for the next case.
        for (int n = 0; n <= kWindows; ++n)
            if (!c.loginMode)
                tree->setData(tree->indexOfItem(channel(n)), 0, YdCheckRole::Playback);
            else
                channel(n)->setCheckState(YdCheckRole::Playback, 0);
        page.reset();
        rig.reset();
    }
    pbEnv.loginMode = false;
    DeviceLoginMode = 0;
}

} // namespace
