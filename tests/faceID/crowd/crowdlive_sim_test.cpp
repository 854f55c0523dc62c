// The crowd-control live page and statistics search in the AI scene window
// against a simulated recorder whose counts move at every poll: the poll
// fills tiles, counter panel, signage and hourly table; clearing sends what
// the page and the chosen tile name; a late clear answer never overwrites a
// newer poll; a failing recorder leaves what is shown and a refused
// clearing says so; a search is charted, tabled and exported, a refused
// one keeps the figures and a part answer draws what arrived, a late answer
// of an earlier search is never shown with a newer one's period; screenshots.
#include "crowd_sim_support.h"
#include "crowdsetup_support.h"

#include "crowdsetuphooks.h"
#include "scenetabbutton.h"
#include "statisticsexchange.h"
#include "ydaiscenescreen.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydequipmentmodel.h"
#include "ydlineedit.h"
#include "ydhollowpiechart.h"
#include "ydsceneadvertising.h"
#include "ydscenegroupchannel.h"
#include "ydscenepreview.h"
#include "ydscenesearch.h"
#include "ydxlsxdocument.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <qwt_plot.h>

using namespace scenepagetest;
using yd::test::waitUntil;

namespace {

// These paths serve as keys as well as addresses: requests() and bodies() filter the simulator's
// request log by exact match, setMode() picks the endpoint whose answers change, and the cc_failed
// state object holds a refusal text under the same string.
const char kRealTime[] = "/API/AI/Scenario/CC/RealTime/Get";
const char kClear[] = "/API/AI/Scenario/CC/RealTime/Set";
const char kStatistics[] = "/API/AI/Scenario/CC/Statistics/Set";

// Fixture for the live and search pages. A test calls start() first and then makePage() or
// openSearchOnAllChannels(). After that it compares what the widgets show with what the simulator
// reports about itself through state() and requests(), so expected counts are read at run time and
// not written into the tests.
class CrowdLiveSim : public crowdsimtest::CrowdSceneSim {
protected:
    void SetUp() override
    {
        CrowdSceneSim::SetUp();
        // A user who may change AI settings and says yes to every question.
        hooks.install();
    }
    void TearDown() override
    {
        // The hooks and the save file chooser are global and would outlive the test. The chooser
        // set by the export test captures a local TempDir by reference, which is gone once that
        // test's body returns, so it has to be removed before another export can call it.
        crowdsetup::Hooks::get() = crowdsetup::Hooks();
        statistics::installSaveFileChooser(nullptr);
        CrowdSceneSim::TearDown();
    }
    // False means the login failed, or the device did not take up the scenario flag or has no web
    // API object. Tests wrap the call in ASSERT_TRUE, so none goes on to open a page that could
    // send no requests.
    bool start()
    {
        if (!startRecorder())
            return false;
        setState({{"cc_live", true}});
        return device->m_supportCcScenario && device->m_httpObj;
    }
    // Tests wait for realTimeReplies() >= 1 straight after this without calling poll(), so they
    // count on the first realtime request having gone out before the timer is stopped.
    // ASSERT_NO_FATAL_FAILURE is needed because a failed ASSERT inside clickDevice() returns only
    // from clickDevice().
    void makePage()
    {
        showPage({1400, 800});
        ASSERT_NO_FATAL_FAILURE(clickDevice());
        stopPollTimer();
    }
    // The search page, once today's figures are in (every later statistics
    // request is the search's), with every channel chosen by the all-entry.
    void openSearchOnAllChannels()
    {
        ASSERT_NO_FATAL_FAILURE(makePage());
        // Both conditions matter: figures may already be shown while another statistics request is
        // still open, and its late answer would then be mixed up with the search's.
        ASSERT_TRUE(waitUntil([&] { return !live()->todayChannels().isEmpty() && allDone(kStatistics); }, 15000));
        // The call goes by name through the meta-object and runs at once in this thread, so the
        // search page is current on the next line. A wrong name is not a compile error; it only
        // makes the call fail at run time.
        QMetaObject::invokeMethod(form().m_pBtnSearch, "btnClicked");
        const auto &s = search()->form();
        // Row 0 is the entry for all channels, so three channels make four rows.
        ASSERT_EQ(s.m_pListWidgetChannel->count(), 1 + simChannels().size());
        QListWidgetItem *all = s.m_pListWidgetChannel->item(0);
        // The click lands near the left edge of the row, where the check box is drawn. The row's
        // centre, as used in clickDevice(), would select the entry without ticking it.
        QTest::mouseClick(s.m_pListWidgetChannel->viewport(), Qt::LeftButton, {},
                          s.m_pListWidgetChannel->visualItemRect(all).topLeft() + QPoint(10, 8));
        ASSERT_EQ(all->checkState(), Qt::Checked);
    }
    const ydAIScene::Form &form() const { return page->form(); }
    ydSceneSearch *search() const { return page->form().m_pSearchScene; }
    // True also when no request of the path has been logged yet. A caller that waits for a new
    // request must therefore check first that the list has grown, as in requests(path).size() >
    // asked && allDone(path).
    bool allDone(const char *path)
    {
        for (const QJsonObject &r : requests(path))
            if (!r.value("done").toBool())
                return false;
        return true;
    }
    // The simulator's channel and group objects by id, as it holds them now.
    QMap<int, QJsonObject> simChannels()
    {
        // Each call fetches the state anew, so the result is a snapshot that the next poll can
        // make stale. QMap sorts by ChnId, which is why first() and firstKey() in the tests mean
        // the lowest channel id, whatever order the simulator lists them in.
        QMap<int, QJsonObject> out;
        for (const QJsonValue &e : state().value("cc_rt").toArray())
            for (const QJsonValue &c : e.toObject().value("Channels").toArray())
                out.insert(c.toObject().value("ChnId").toInt(), c.toObject());
        return out;
    }
    // The keys are the ids as sent on the wire, counted from 0 where the page shows them: the
    // label of a group is its id plus one.
    QMap<int, QJsonObject> simGroups()
    {
        QMap<int, QJsonObject> out;
        for (const QJsonValue &e : state().value("cc_rt").toArray())
            for (const QJsonValue &g : e.toObject().value("Groups").toArray())
                out.insert(g.toObject().value("GroupId").toInt(), g.toObject());
        return out;
    }
    // A tile may have no channel, so channel() is tested before the number is compared. The result
    // is nullptr when the channel is not on the screen, and tests assert on it before they click
    // the tile.
    ydScenePreview *tileOf(ydAISceneScreen *screen, int channel)
    {
        for (ydScenePreview *t : screen->tiles())
            if (t->channel() && t->channelNumber() == channel)
                return t;
        return nullptr;
    }

    // googletest builds a new fixture for each test, so the allowed, answer and questions values
    // changed by one test do not reach the next.
    crowdsetuptest::TestHooks hooks;
};

// The comparisons hold because the poll timer is stopped: between the reply that filled the
// widgets and the reading of the simulator's state no other poll can move the counts. A step that
// sends a request of its own in between would break them.
TEST_F(CrowdLiveSim, ThePollCarriesMovingCountsIntoTilesPanelSignageAndTable)
{
    ASSERT_TRUE(start());
    makePage();
    ASSERT_TRUE(waitUntil([&] { return live()->realTimeReplies() >= 1 && !live()->todayChannels().isEmpty(); }, 15000));
    const auto &f = live()->form();
    // Round 0 checks the counts that came with opening the page, round 1 those of the poll made at
    // the end of round 0. A page that filled its tiles once and then stopped updating would pass
    // the first and fail the second.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QMap<int, QJsonObject> channels = simChannels();
        ASSERT_EQ(channels.size(), 3);
        for (auto it = channels.cbegin(); it != channels.cend(); ++it) {
            ydScenePreview *tile = tileOf(f.m_ChannelScreen, it.key());
            ASSERT_TRUE(tile) << it.key();
            EXPECT_EQ(tile->countersOverlay()->number().EnterCnt, it.value().value("EnterCnt").toInt());
            EXPECT_EQ(tile->countersOverlay()->number().AvailableCnt, it.value().value("AvailableCnt").toInt());
        }
        // The panel shows the first (then the selected) channel, the signage
        // screen the same counts.
        const QJsonObject first = channels.first();
        EXPECT_EQ(f.m_pIntEnter->text(), QString::number(first.value("EnterCnt").toInt()));
        EXPECT_EQ(f.m_pIntStay->text(), QString::number(first.value("StayCnt").toInt()));
        EXPECT_EQ(f.m_pWidAdvertising->form().m_pIntEnter_2->text(), f.m_pIntEnter->text());
        // Only the end of the label is compared, so a channel name may stand before the default
        // text in brackets.
        EXPECT_TRUE(f.m_pLabCh->text().endsWith("(" + live()->defaultChannelText(0) + ")")) << f.m_pLabCh->text().toStdString();
        poll();
    }
    // One window a page: three pages, and a typed page number jumps there.
    live()->switchScreenLayout(0);
    ASSERT_EQ(f.m_ChannelScreen->windowsPerPage(), 1);
    ASSERT_TRUE(waitUntil([&] { return f.m_pLabPage->text() == "/3"; }, 3000)) << f.m_pLabPage->text().toStdString();
    // The rows build on each other, as each starts from the page the one before left. With three
    // pages, "2" gives start 1 and "3" gives start 2; "5", "0" and "x" name no page and leave 2.
    // "1" with Tab also leaves 2, since only Return and the keypad's Enter jump, and "1" with
    // Enter goes back to 0.
    const struct {
        const char *typed;
        Qt::Key key;
        int start;   // the screen's first tile afterwards
    } typed[] = {{"2", Qt::Key_Return, 1}, {"3", Qt::Key_Enter, 2}, {"5", Qt::Key_Return, 2},
                 {"0", Qt::Key_Return, 2}, {"x", Qt::Key_Return, 2}, {"1", Qt::Key_Tab, 2}, {"1", Qt::Key_Enter, 0}};
    for (const auto &t : typed) {
        f.m_pEditPage->setText(t.typed);
        // The key release goes to the live page itself and not to the edit field, so this covers
        // the page's own key handling, which reads the text set just before.
        QTest::keyRelease(live(), t.key);
        EXPECT_EQ(f.m_ChannelScreen->pageStart(), t.start) << t.typed;
    }
    live()->switchScreenLayout(1);
    // Today's table: three rows a channel, the hours of the simulator.
    ASSERT_TRUE(waitUntil([&] { return f.m_DatatableView->model() && f.m_DatatableView->model()->rowCount() == 9; }, 10000));
    const QJsonObject asked = bodies(kStatistics).last().value("data").toObject();
    EXPECT_EQ(asked.value("ReportType").toString(), "Day");
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->grab().save(aiscenetest::screenshotPath("crowdlive_channels.png")));

    // The group page: the groups with members, the first one's counts.
    QMetaObject::invokeMethod(form().m_pBtnGroup, "btnClicked");
    ASSERT_EQ(live()->displayMode(), 1);
    poll();
    const QMap<int, QJsonObject> groups = simGroups();
    ASSERT_EQ(f.m_pComGroup->count(), groups.size());
    // The combo box carries the group id as item data, and the expected counts are looked up by
    // that id and not by row. Group id 2, for example, is labelled with 3.
    const int shown = f.m_pComGroup->currentData().toInt();
    EXPECT_EQ(f.m_pIntEnter->text(), QString::number(groups.value(shown).value("EnterCnt").toInt()));
    EXPECT_EQ(f.m_pLabCh->text(), languageText(940) + QString::number(shown + 1));
    EXPECT_EQ(live()->currentGroupCounts().size(), groups.value(shown).value("ChnDetail").toArray().size());
    EXPECT_EQ(f.m_GroupScreen->channelList().size(), groups.value(shown).value("ChnDetail").toArray().size());
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->grab().save(aiscenetest::screenshotPath("crowdlive_groups.png")));
    // The map view asks for the group's map.
    QTest::mouseClick(f.m_pBtnMap, Qt::LeftButton);
    EXPECT_EQ(f.stackedWidget->currentIndex(), 1);
    EXPECT_TRUE(waitUntil([&] { return !bodies("/API/AI/Scenario/CC/MapConfig/Get").isEmpty(); }, 5000));
    // isVisibleTo() asks whether the button would be seen if the live page were shown, so the
    // check depends on the view chosen and not on the state of the window around it.
    EXPECT_FALSE(f.m_pBtnClearAll->isVisibleTo(live()));
    QTest::mouseClick(f.m_pBtnLive, Qt::LeftButton);
    EXPECT_TRUE(f.m_pBtnClearAll->isVisibleTo(live()));
}

// Each case goes through the real buttons and then reads the simulator's own list of clear
// requests, so what is compared is the command as the recorder received it.
TEST_F(CrowdLiveSim, ClearingSendsWhatThePageAndTheChosenTileName)
{
    ASSERT_TRUE(start());
    makePage();
    ASSERT_TRUE(waitUntil([&] { return live()->realTimeReplies() >= 1; }, 15000));
    const auto &f = live()->form();
    struct Case {
        const char *name;
        bool groups;
        bool one;
        QJsonObject sent;
    } cases[] = {
        {"channel page, chosen tile", false, true, {{"clear_type", "Channel"}, {"chnId", 1}}},
        {"channel page, all", false, false, {{"clear_type", "All Channels"}}},
        {"group page, current group", true, true, {{"clear_type", "Group"}, {"groupId", 2}}},
        {"group page, all", true, false, {{"clear_type", "All Groups"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QMetaObject::invokeMethod(c.groups ? form().m_pBtnGroup : form().m_pBtnChannel, "btnClicked");
        poll();
        if (c.groups) {
            // The group is chosen by its id, which is the groupId expected in the request.
            // findData() gives -1 for an id that is not listed, and that would leave the combo box
            // with no selection.
            f.m_pComGroup->setCurrentIndex(f.m_pComGroup->findData(2));
        } else {
            ydScenePreview *tile = tileOf(f.m_ChannelScreen, 1);
            ASSERT_TRUE(tile);
            QTest::mouseClick(tile, Qt::LeftButton);
            ASSERT_EQ(f.m_ChannelScreen->selectedPreview(), tile);
        }
        const int before = state().value("cc_clear_requests").toArray().size();
        QTest::mouseClick(c.one ? f.m_pBtnClearOne : f.m_pBtnClearAll, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return state().value("cc_clear_requests").toArray().size() == before + 1; }, 5000));
        QJsonObject sent = state().value("cc_clear_requests").toArray().last().toObject();
        // take() removes msgType, so the comparison after it covers the whole remainder. A stray
        // chnId in an "All Channels" request would fail here, which checks of single fields would
        // miss.
        EXPECT_EQ(sent.take("msgType").toString(), "clear_CCScenario_RTData");
        EXPECT_EQ(sent, c.sent);
        // The answer carries the cleared counts, shown at once.
        if (!c.groups && c.one) {
            // No poll runs at this point, so a zero can only have come from the clear answer
            // itself.
            EXPECT_TRUE(waitUntil([&] { return tileOf(f.m_ChannelScreen, 1)->countersOverlay()->number().EnterCnt == 0; }, 5000));
        }
        if (c.groups && c.one) {
            EXPECT_TRUE(waitUntil([&] { return f.m_pIntEnter->text() == "0"; }, 5000));
        }
        // The next case begins with a poll, and an answer to this clearing that was still under
        // way could cross it.
        ASSERT_TRUE(waitUntil([&] { return allDone(kClear); }, 5000));
    }
}

// The first two rows have the operator ready to say yes and still expect no question, which shows
// that the right is checked before anything is asked. A refusal by right is explained in a toast,
// while the operator's own no stays silent.
TEST_F(CrowdLiveSim, ClearingNeedsTheRightAndAYes)
{
    ASSERT_TRUE(start());
    makePage();
    ASSERT_TRUE(waitUntil([&] { return live()->realTimeReplies() >= 1; }, 15000));
    const auto &f = live()->form();
    ydScenePreview *tile = tileOf(f.m_ChannelScreen, 1);
    ASSERT_TRUE(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_EQ(f.m_ChannelScreen->selectedPreview(), tile);
    struct Case {
        const char *name;
        bool allowed, yes, one;
        bool asked, sent;
        QString toast;
    } cases[] = {
        {"no right, all", false, true, false, false, false, languageText(1752)},
        {"no right, the chosen tile", false, true, true, false, false, languageText(1752)},
        {"the operator says no", true, false, false, true, false, ""},
        {"the operator says yes", true, true, true, true, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hooks.allowed = c.allowed;
        hooks.answer = c.yes;
        hooks.questions = 0;
        // A toast left from the case before would otherwise be read as this one's.
        hideToast(toasts);
        const int before = bodies(kClear).size();
        QTest::mouseClick(c.one ? f.m_pBtnClearOne : f.m_pBtnClearAll, Qt::LeftButton);
        EXPECT_EQ(hooks.questions, c.asked ? 1 : 0);
        EXPECT_EQ(toastOf(toasts), c.toast);
        if (c.sent) {
            EXPECT_TRUE(waitUntil([&] { return bodies(kClear).size() == before + 1; }, 5000));
            ASSERT_TRUE(waitUntil([&] { return allDone(kClear); }, 5000));
        } else {
            // There is no event to wait for when nothing should be sent, so the test gives a
            // request 300 ms to turn up before it counts.
            QTest::qWait(300);
            EXPECT_EQ(bodies(kClear).size(), before);
        }
    }
}

TEST_F(CrowdLiveSim, ClearOneWithoutATileSendsNothing)
{
    ASSERT_TRUE(start());
    // The mode is set before the page opens, because opening already sends the first realtime
    // request. Without an answer no tile can be selected, and poll() cannot be used in this test,
    // as it waits for a reply.
    setMode(kRealTime, {{"mode", "silence"}});
    makePage();
    QTest::qWait(300);
    const auto &f = live()->form();
    ASSERT_EQ(f.m_ChannelScreen->selectedPreview(), nullptr);
    QTest::mouseClick(f.m_pBtnClearOne, Qt::LeftButton);
    QTest::qWait(300);
    EXPECT_TRUE(bodies(kClear).isEmpty());
    // Clearing everything needs no tile, so it still goes out. It also shows that requests do
    // reach the recorder here, so the empty list above means that the click was held back.
    QTest::mouseClick(f.m_pBtnClearAll, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return bodies(kClear).size() == 1; }, 5000));
}

TEST_F(CrowdLiveSim, ALateClearAnswerNeverOverwritesANewerPoll)
{
    ASSERT_TRUE(start());
    makePage();
    ASSERT_TRUE(waitUntil([&] { return live()->realTimeReplies() >= 1; }, 15000));
    const auto &f = live()->form();
    // The delay holds back the clear answer for 1.5 s, long enough for a poll sent later to be
    // answered first.
    setMode(kClear, {{"mode", "auto"}, {"delay", 1.5}});
    QTest::mouseClick(f.m_pBtnClearAll, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bodies(kClear).size() == 1; }, 5000));
    // The poll sent after the clear answers first, with counts not yet cleared.
    poll();
    const QString polled = f.m_pIntEnter->text();
    // Were the polled count already 0, a wrongly applied clear answer would look the same as a
    // dropped one and the check below would prove nothing.
    ASSERT_NE(polled, "0");
    ASSERT_TRUE(waitUntil([&] { return allDone(kClear); }, 5000));
    // The recorder being done does not mean that the window has handled the answer; the pause
    // gives it time to do so, rightly or wrongly.
    QTest::qWait(200);
    EXPECT_EQ(f.m_pIntEnter->text(), polled);
    // The next poll shows what the recorder holds after the clear.
    poll();
    EXPECT_EQ(f.m_pIntEnter->text(), QString::number(simChannels().first().value("EnterCnt").toInt()));
}

// Every case first restores a working recorder, polls it for a fresh baseline, then brings in one
// fault and acts once. Today's figures must survive all the faults, and only a failed clearing may
// raise a toast, as the operator asked for that one.
TEST_F(CrowdLiveSim, AFailingRecorderLeavesWhatIsShownAndNamesAFailedClearing)
{
    ASSERT_TRUE(start());
    makePage();
    ASSERT_TRUE(waitUntil([&] { return live()->realTimeReplies() >= 1 && !live()->todayChannels().isEmpty(); }, 15000));
    const auto &f = live()->form();
    const auto clearAll = [&] { QTest::mouseClick(f.m_pBtnClearAll, Qt::LeftButton); };
    // poll() would time out here, since it waits for the reply count to rise and a failed poll
    // does not raise it. The same call also leads to a statistics request, which the rows about
    // today's figures wait for.
    const auto pollOnce = [&] { page->getCCScenario(); };
    const struct Case {
        const char *name;
        std::function<void()> fault;
        std::function<void()> act;
        const char *path;      // the request that fails
        // False for the statistics faults: the realtime poll beside them succeeds and may move the
        // counts, so only today's figures are compared.
        bool countsStay;       // the realtime counts shown stay as they were
        QString toast;         // what the operator reads; empty: nothing
    } cases[] = {
        {"the poll refused", [&] { setState({{"cc_failed", QJsonObject{{kRealTime, "Counting stopped"}}}}); }, pollOnce,
         kRealTime, true, ""},
        {"the poll not JSON", [&] { setMode(kRealTime, {{"mode", "nonjson"}}); }, pollOnce, kRealTime, true, ""},
        {"today's figures refused", [&] { setState({{"cc_failed", QJsonObject{{kStatistics, "No records"}}}}); }, pollOnce,
         kStatistics, false, ""},
        {"today's figures not JSON", [&] { setMode(kStatistics, {{"mode", "nonjson"}}); }, pollOnce, kStatistics, false,
         ""},
        {"a clearing refused", [&] { setState({{"cc_failed", QJsonObject{{kClear, "Clearing locked"}}}}); }, clearAll,
         kClear, true, "Clearing locked"},
        {"a clearing refused without a reason",
         [&] { setMode(kClear, {{"mode", "reply"}, {"body", QJsonObject{{"result", "failed"}}}}); }, clearAll, kClear, true,
         languageText(226)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A refusal text and a mode both last until they are replaced, so the fault of the
        // previous case is taken back on both sides before the baseline is read.
        setState({{"cc_failed", QJsonObject{}}});
        for (const char *path : {kRealTime, kStatistics, kClear})
            setMode(path, {{"mode", "auto"}});
        poll();
        ASSERT_TRUE(waitUntil([&] { return allDone(kStatistics); }, 10000));
        QTest::qWait(100);
        const QMap<int, QJsonObject> counts = live()->channelCounts();
        const QMap<int, QJsonArray> today = live()->todayChannels();
        const QString enter = f.m_pIntEnter->text();
        const QString stay = f.m_pIntStay->text();
        const int replies = live()->realTimeReplies();
        c.fault();
        hideToast(toasts);
        const int asked = requests(c.path).size();
        c.act();
        ASSERT_TRUE(waitUntil([&] { return requests(c.path).size() > asked && allDone(c.path); }, 10000));
        QTest::qWait(300);
        if (c.countsStay) {
            EXPECT_EQ(live()->realTimeReplies(), replies);
            EXPECT_EQ(live()->channelCounts(), counts);
            EXPECT_EQ(f.m_pIntEnter->text(), enter);
            EXPECT_EQ(f.m_pIntStay->text(), stay);
        }
        EXPECT_EQ(live()->todayChannels(), today);
        EXPECT_EQ(toastOf(toasts), c.toast);
    }
}

TEST_F(CrowdLiveSim, ASearchIsChartedTabledAndExported)
{
    ASSERT_TRUE(start());
    // All channels, a month report.
    ASSERT_NO_FATAL_FAILURE(openSearchOnAllChannels());
    const auto &s = search()->form();
    s.m_pComDate->setCurrentIndex(2);
    // February 2024 has 29 days, so a month report has 29 buckets. The request carries the picked
    // day, 2024-02-10, while the table starts at the first of the month, 2024-02-01.
    s.m_pDateTimeEdit->setDate(QDate(2024, 2, 10));
    QTest::mouseClick(s.m_pBtnSearch, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return s.m_pComSelect->count() == simChannels().size(); }, 10000));
    EXPECT_GE(busy.shown, 1);
    const QJsonObject asked = bodies(kStatistics).last().value("data").toObject();
    EXPECT_EQ(asked.value("ReportType").toString(), "Month");
    EXPECT_EQ(asked.value("Date").toString(), "2024-02-10");
    EXPECT_EQ(asked.value("Channels").toArray().size(), simChannels().size());
    EXPECT_EQ(search()->bucketCount(), 29);
    // The donuts hold each channel's sums of what the recorder answered.
    const QMap<qint32, QJsonArray> series = search()->channelSeries();
    ASSERT_EQ(series.size(), simChannels().size());
    // The donut values are keyed by channel id and must equal the sums over all 29 buckets, worked
    // out here from the series the window holds.
    for (auto it = series.cbegin(); it != series.cend(); ++it) {
        double enter = 0, exit = 0;
        for (const QJsonValue &b : it.value()) {
            enter += b.toObject().value("EnterCnt").toInt();
            exit += b.toObject().value("ExitCnt").toInt();
        }
        EXPECT_EQ(it.value().size(), 29);
        EXPECT_EQ(s.m_pWidEnter->values().value(quint64(it.key())), enter);
        EXPECT_EQ(s.m_pWidExit->values().value(quint64(it.key())), exit);
    }
    // The series view shows the first channel: bars in the Enter colour.
    ASSERT_EQ(search()->tableModel()->rowCount(), 29);
    EXPECT_EQ(search()->tableModel()->item(0, 0)->text(), "2024-02-01");
    QCoreApplication::processEvents();
    const QImage bars = s.qwtPlotBar->grab().toImage();
    bool enterBar = false;
    // Sampling every second pixel both ways still hits any filled area of at least two by two
    // pixels, and both loops end at the first match. The colour must match exactly.
    for (int y = 0; y < bars.height() && !enterBar; y += 2)
        for (int x = 0; x < bars.width() && !enterBar; x += 2)
            enterBar = bars.pixelColor(x, y) == ydSceneSearch::enterColour();
    EXPECT_TRUE(enterBar);
    EXPECT_TRUE(page->grab().save(aiscenetest::screenshotPath("crowdlive_search_bars.png")));
    QTest::mouseClick(s.m_pBtnLineChart, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->grab().save(aiscenetest::screenshotPath("crowdlive_search_lines.png")));
    QTest::mouseClick(s.m_pBtnTable, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->grab().save(aiscenetest::screenshotPath("crowdlive_search_table.png")));
    // Another channel in the selector, exported.
    s.m_pComSelect->setCurrentIndex(1);
    const QJsonArray second = series.value(s.m_pComSelect->currentData().toInt());
    EXPECT_EQ(search()->enterSeries().size(), second.size());
    yd::test::TempDir dir;
    // The chooser stands in for the file dialog and returns a name that has a dot but no xlsx
    // ending. The export has to append the ending, giving feb.2024.xlsx, and not take .2024 for
    // one.
    statistics::installSaveFileChooser([&](QWidget *, const QString &) { return dir.file("feb.2024"); });
    QTest::mouseClick(s.m_pBtnExport, Qt::LeftButton);
    YdXlsxDocument doc(dir.file("feb.2024.xlsx"));
    ASSERT_TRUE(doc.isLoaded());
    for (int i = 0; i < second.size(); ++i) {
        const QJsonObject b = second.at(i).toObject();
        // The data starts in row 2, so bucket 0 is read from row 2 and bucket 28 from row 30.
        // Columns 2, 3 and 4 hold enter, stay and exit in that order.
        EXPECT_EQ(doc.read(i + 2, 2).toInt(), b.value("EnterCnt").toInt());
        EXPECT_EQ(doc.read(i + 2, 3).toInt(), b.value("StayCnt").toInt());
        EXPECT_EQ(doc.read(i + 2, 4).toInt(), b.value("ExitCnt").toInt());
    }
    EXPECT_EQ(toastOf(toasts), dir.file("feb.2024.xlsx"));
}

TEST_F(CrowdLiveSim, ARefusedOrPartAnsweredSearchKeepsOrDrawsOnlyWhatArrived)
{
    ASSERT_TRUE(start());
    ASSERT_NO_FATAL_FAILURE(openSearchOnAllChannels());
    const auto &s = search()->form();
    const int first = simChannels().firstKey();
    // Two buckets for a single channel: the donut must show 6 + 3 = 9 and the enter series 6, 3.
    const QJsonArray partNum{QJsonObject{{"EnterCnt", 6}, {"ExitCnt", 2}, {"StayCnt", 4}},
                             QJsonObject{{"EnterCnt", 3}, {"ExitCnt", 1}, {"StayCnt", 2}}};
    const struct Case {
        const char *name;
        std::function<void()> fault;
        QString toast;
        bool partial;   // the one channel that answered is drawn
    } cases[] = {
        {"refused with a reason", [&] { setState({{"cc_failed", QJsonObject{{kStatistics, "Statistics busy"}}}}); },
         "Statistics busy", false},
        {"refused without one",
         [&] { setMode(kStatistics, {{"mode", "reply"}, {"body", QJsonObject{{"result", "failed"}}}}); },
         languageText(1391), false},
        {"one channel of those asked answered",
         [&] {
             const QJsonObject body{{"result", "success"},
                                    {"data", QJsonObject{{"Channels", QJsonArray{QJsonObject{{"ChnId", first}, {"Num", partNum}}}},
                                                         {"Groups", QJsonArray{}}}}};
             setMode(kStatistics, {{"mode", "reply"}, {"body", body}});
         },
         "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setState({{"cc_failed", QJsonObject{}}});
        // A full search with the fault lifted comes first, so that a refused one has all the
        // channels to keep and a part answer has something to replace.
        setMode(kStatistics, {{"mode", "auto"}});
        QTest::mouseClick(s.m_pBtnSearch, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return s.m_pComSelect->count() == simChannels().size() && allDone(kStatistics); }, 10000));
        const QMap<qint32, QJsonArray> series = search()->channelSeries();
        const QMap<quint64, double> enter = s.m_pWidEnter->values();
        c.fault();
        hideToast(toasts);
        const int asked = requests(kStatistics).size();
        QTest::mouseClick(s.m_pBtnSearch, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return requests(kStatistics).size() > asked && allDone(kStatistics); }, 10000));
        QTest::qWait(300);
        EXPECT_EQ(toastOf(toasts), c.toast);
        // Each time the busy indicator was shown it must have been hidden again, also when the
        // search was refused.
        EXPECT_EQ(busy.hidden, busy.shown);
        if (c.partial) {
            ASSERT_EQ(s.m_pComSelect->count(), 1);
            EXPECT_EQ(s.m_pComSelect->itemData(0).toInt(), first);
            EXPECT_EQ(search()->channelSeries().keys(), QList<qint32>{first});
            EXPECT_EQ(s.m_pWidEnter->values(), (QMap<quint64, double>{{quint64(first), 9.0}}));
            EXPECT_EQ(search()->enterSeries(), (QList<qint32>{6, 3}));
        } else {
            // A refusal must leave the selector, the series and the donuts together as the last
            // good search drew them.
            EXPECT_EQ(s.m_pComSelect->count(), simChannels().size());
            EXPECT_EQ(search()->channelSeries(), series);
            EXPECT_EQ(s.m_pWidEnter->values(), enter);
        }
    }
}

TEST_F(CrowdLiveSim, ALateAnswerOfAnEarlierSearchIsNeverShownWithTheNewerPeriod)
{
    ASSERT_TRUE(start());
    ASSERT_NO_FATAL_FAILURE(openSearchOnAllChannels());
    const auto &s = search()->form();
    // A day search the recorder answers late, then a week search answered
    // at once; the day's answer comes after the week's is shown.
    const int asked = requests(kStatistics).size();
    setMode(kStatistics, {{"mode", "auto"}, {"gate", "day"}});
    s.m_pComDate->setCurrentIndex(0);
    s.m_pDateTimeEdit->setDate(QDate(2024, 3, 4));
    QTest::mouseClick(s.m_pBtnSearch, Qt::LeftButton);
    // The day request has to reach the recorder before the mode is set back, or it would be
    // answered without waiting at the gate.
    ASSERT_TRUE(waitUntil([&] { return requests(kStatistics).size() > asked; }, 10000));
    setMode(kStatistics, {{"mode", "auto"}});
    s.m_pComDate->setCurrentIndex(1);
    s.m_pDateTimeEdit->setDate(QDate(2024, 3, 20));
    QTest::mouseClick(s.m_pBtnSearch, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return search()->enterSeries().size() == 7; }, 10000));
    sim.command("http_api", "open_gate", {{"gate", "day"}});
    ASSERT_TRUE(waitUntil([&] {
        const QJsonObject day = requests(kStatistics).at(asked);
        // Either flag means the recorder is through with the day request. write_failed counts as
        // well, because the window may have given up the connection of a search it no longer
        // wants.
        return day.value("done").toBool() || day.value("write_failed").toBool();
    }, 10000));
    QTest::qWait(300);
    // What is shown, its period and the export's labels are the week's.
    EXPECT_EQ(search()->enterSeries().size(), 7);
    // The table, the series, the bucket count and the date are checked one by one, since a late
    // answer could replace some of them and leave the others at the week's.
    EXPECT_EQ(search()->tableModel()->rowCount(), 7);
    for (const QJsonArray &series : search()->channelSeries())
        EXPECT_EQ(series.size(), 7);
    EXPECT_EQ(search()->bucketCount(), 7);
    EXPECT_EQ(search()->searchDate(), "2024-03-20");
    // The dropped search's wait ended with it.
    EXPECT_EQ(busy.hidden, busy.shown);
}

} // namespace
