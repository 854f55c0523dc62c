// The cross-counting tab against a simulated recorder logged in with its web
// API: a channel checked in the tree, its configuration asked first and then
// its counts, charted as bars or a line and listed; the labels of the counts
// shown kept when the report type changes; refusals, broken and late
// replies; and the exports read back by openpyxl and poppler.
#include "date_text.h"
#include "statistics_support.h"
#include "preview_fixture.h"

#include "chartitems.h"
#include "crossreport.h"
#include "deviceiteminfo.h"
#include "model_msghelper.h"
#include "statisticsexchange.h"
#include "widget_popup.h"
#include "yd_clock.h"
#include "ydchanneldata.h"
#include "ydcheckdelegates.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "yddataanalysiscross.h"
#include "yddevparamwrap.h"
#include "ydequipmentmodel.h"
#include "model_settings.h"
#include "ydgroupdata.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTest>

#include <qwt_plot.h>
#include <qwt_plot_marker.h>

using namespace statisticstest;
using yd::test::waitUntil;

namespace {

// The tab asks the first path for the configuration and, if that allows counting, the second for
// the counts. Tests tell how far a search got by which of the two the simulator has recorded.
const char kConfigPath[] = "/API/Intelligent/IntelligentAnalysis/Get";
const char kStatsPath[] = "/API/Intelligent/IntelligentAnalysis/Set";

// Each test calls start(), ticks a channel with check(), sets the simulator's answers and runs
// search(). The results are then read from the page, from the toast and busy doubles, and from the
// requests the simulator recorded.
class CrossTabSim : public previewtest::LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        loadTexts();
        // These two settings have to be in place before start() brings up the device, because they
        // shape the simulated recorder and the way it is logged in to.
        otherFaces["http_api"] = QJsonObject{};
        loginOverWebApi = true;
        Model_MsgHelper::setInstance(&toasts);
        statistics::installBusyIndicator(&busy);
        // The chooser reads savePath when it is called, so a test picks the file by setting it
        // just before the click. An empty path stands for a cancelled dialog.
        statistics::installSaveFileChooser([this](QWidget *, const QString &filter) {
            askedFilter = filter;
            return savePath;
        });
    }
    // The page goes first, since it works on the device list, the tree and the device. The global
    // hooks are then taken back, because they point at members of this fixture and would be left
    // dangling once it is destroyed.
    void TearDown() override
    {
        page.reset();
        deviceList.reset();
        statistics::installSaveFileChooser(nullptr);
        statistics::installBusyIndicator(nullptr);
        Model_MsgHelper::setInstance(nullptr);
        LiveSim::TearDown();
    }
    // A recorder of three channels; channels 1 and 3 can count crossings.
    bool start()
    {
        if (!startDevice(3))
            return false;
        // The recorder's menu says where it files its statistics, and its
        // channel configuration names the channel keys.
        if (!waitUntil([this] {
                return device->reportPageKind() == crossreport::IntelligentAnalysis &&
                       !device->m_channelConfigNames.isEmpty();
            }, 10000))
            return false;
        buildTree();
        // The group is marked as able to count, logged in and not offline, before the page is
        // built on the tree.
        ydGroupData *group = tree->findGroup(70);
        group->crossCountCapability = 1;
        group->loggedIn = 1;
        group->offline = 0;
        deviceList = std::make_unique<YdEquipmentModel>();
        deviceList->addDevice(device.get(), false);
        // Abilities are set by channel index below, up to 2, so the list must already hold three
        // entries.
        if (!device->paramWrap() || device->paramWrap()->intelligentAbilities.size() < 3)
            return false;
        for (int ch : {0, 2})
            device->paramWrap()->applyIntelligentAbilities(ch, QJsonArray{"CrossCount"});
        // The recorder's switches by the record's own channel keys.
        setState({{"ccs_channels", QJsonObject{{key(0), QJsonObject{{"ai_cross_count", true}}},
                                               {key(1), QJsonObject{{"ai_cross_count", false}}},
                                               {key(2), QJsonObject{{"ai_cross_count", true}}}}}});
        // The page is built last, on a tree and a recorder that are complete. Waiting for the
        // window to be exposed matters because the tests click with the mouse and read painted
        // pixels.
        page = std::make_unique<ydDataAnalysisCross>(tree.get());
        page->resize(1200, 820);
        page->show();
        page->form().m_pGrpTree->expandAll();
        return QTest::qWaitForWindowExposed(page.get());
    }
    const ydDataAnalysisCross::Form &form() const { return page->form(); }
    QString key(int ch) const { return device->channelName(uint(ch)); }
    // Returns an empty string when no popup is visible, so a test can check with one call both for
    // a message and for silence.
    QString toast() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    // Called between steps so that the message of an earlier step cannot pass for that of the
    // next.
    void hideToast()
    {
        if (toasts.popup())
            toasts.popup()->hide();
    }
    // Ticks the channel's box in the tree with the mouse.
    void check(int ch)
    {
        YdTreeView *view = form().m_pGrpTree;
        const QModelIndex idx = page->treeProxy()->mapFromSource(tree->indexOfItem(channel(ch)));
        ASSERT_TRUE(idx.isValid());
        // A row inside a closed group has an empty rectangle and one scrolled away lies outside
        // the viewport, so both steps have to come before visualRect().
        view->expandAll();
        view->scrollTo(idx);
        QStyleOptionViewItem opt;
        opt.initFrom(view);
        opt.rect = view->visualRect(idx);
        auto *delegate = qobject_cast<YdRoleCheckDelegate *>(view->itemDelegate());
        ASSERT_TRUE(delegate);
        const QRect box = delegate->checkRect(opt, idx);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
        ASSERT_EQ(page->currentChannel(), channel(ch));
    }
    // Searches and waits for the exchange to end.
    bool search()
    {
        const int hidden = busy.hidden;
        QTest::mouseClick(form().m_SearchBtn, Qt::LeftButton);
        return waitUntil([&] { return busy.hidden > hidden; }, 10000);
    }
    // Fetches the recorded requests from the simulator and keeps the parsed bodies of those sent
    // to this path, in the order recorded. Calling clearRequests() first limits the result to the
    // step under test.
    QList<QJsonObject> bodies(const char *path)
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
            if (v.toObject().value("path").toString() == QLatin1String(path))
                out << QJsonDocument::fromJson(v.toObject().value("body").toString().toUtf8()).object();
        return out;
    }
    void clearRequests() { sim.command("http_api", "clear"); }
    void setState(const QJsonObject &set) { sim.command("http_api", "device", {{"set", set}}); }
    void setMode(const char *path, const QJsonObject &mode)
    {
        QJsonObject m = mode;
        // The path is put into a copy of the mode, so each setting applies to one path and the
        // others keep theirs.
        m["path"] = path;
        sim.command("http_api", "mode", m);
    }
    // Column 2 holds the counts; column 0 is the row number and column 1 the time label.
    QVector<qint64> tableValues() const
    {
        QVector<qint64> out;
        for (int r = 0; r < page->tableModel()->rowCount(); ++r)
            out << page->tableModel()->index(r, 2).data().toLongLong();
        return out;
    }
    // Counts the recorder will answer for `ch`: different for each test.
    QVector<qint64> giveCounts(int ch, int n, int seed)
    {
        QVector<qint64> counts;
        QJsonArray report;
        for (int i = 0; i < n; ++i) {
            // The remainder keeps the counts between 0 and 28 and the seed varies their order.
            // Seed 5 gives 3, 8, 13, 18, 23, 28, 4 and so on, with a 0 at index 11, where 5 * 11 +
            // 3 is 58, twice 29. The zero is useful for the line chart, which leaves it unmarked.
            counts << (i * seed + 3) % 29;
            report.append(double(counts.last()));
        }
        setState({{"ccs_reports", QJsonObject{{key(ch), report}}}});
        return counts;
    }

    std::unique_ptr<YdEquipmentModel> deviceList;
    std::unique_ptr<ydDataAnalysisCross> page;
    Model_MsgHelper toasts;
    CountingBusy busy;
    QString savePath;
    QString askedFilter;
};

TEST_F(CrossTabSim, SearchWithoutACheckedChannelAsksForOneAndSendsNothing)
{
    ASSERT_TRUE(start());
    clearRequests();
    QTest::mouseClick(form().m_SearchBtn, Qt::LeftButton);
    EXPECT_EQ(toast(), languageText(605));
    // The indicator never appeared, so the search stopped before any exchange began.
    EXPECT_EQ(busy.shown, 0);

    // A recorder without a web API: nothing is sent, nothing is said.
    check(0);
    hideToast();
    device->m_portType = 2;
    QTest::mouseClick(form().m_SearchBtn, Qt::LeftButton);
    // The silence is checked after a short wait, so that a request sent by mistake would have time
    // to reach the simulator.
    QTest::qWait(100);
    EXPECT_EQ(busy.shown, 0);
    EXPECT_TRUE(toast().isEmpty());
    device->m_portType = 0;
    EXPECT_TRUE(bodies(kConfigPath).isEmpty());
    EXPECT_TRUE(bodies(kStatsPath).isEmpty());
}

TEST_F(CrossTabSim, DailyCountsOfTheCheckedChannelAreChartedAndListed)
{
    ASSERT_TRUE(start());
    EXPECT_TRUE(form().m_pheatMapChart->isHidden());
    check(2);
    const QVector<qint64> counts = giveCounts(2, 24, 5);
    // Cleared after the counts are set and just before the search, so that exactly one request per
    // path is expected below.
    clearRequests();
    ASSERT_TRUE(search());
    EXPECT_EQ(busy.shown, 1);
    EXPECT_EQ(busy.lastSeconds, 35);

    // The configuration first, then the counts of the day.
    ASSERT_EQ(bodies(kConfigPath).size(), 1);
    EXPECT_EQ(bodies(kConfigPath)[0], crossreport::configBody());
    ASSERT_EQ(bodies(kStatsPath).size(), 1);
    const QJsonObject asked = bodies(kStatsPath)[0].value("data").toObject().value("channel_info").toObject();
    // Channel index 2 was ticked, and its key must be the only one in the request.
    ASSERT_EQ(asked.keys(), QStringList{key(2)});
    EXPECT_EQ(asked.value(key(2)).toObject(),
              QJsonObject({{"cross_type", "Number of in"},
                           {"report_type", "Daily report"},
                           {"detection_type", "Person"},
                           {"search_date", formatDate(form().dateTimeEdit->date(), "yyyy-MM-dd")}}));

    EXPECT_EQ(page->reportValues(), counts);
    EXPECT_EQ(tableValues(), counts);
    ASSERT_EQ(page->tableModel()->rowCount(), 24);
    EXPECT_EQ(page->tableModel()->index(13, 1).data().toString(), "13:00-13:59");
    // Row numbers start at 1, so the row of index 13 is numbered 14.
    EXPECT_EQ(page->tableModel()->index(13, 0).data().toInt(), 14);
    EXPECT_EQ(page->tableModel()->headerData(2, Qt::Horizontal).toString(), languageText(1368));
    EXPECT_FALSE(form().m_pheatMapChart->isHidden());
    EXPECT_FALSE(form().m_ExportBtn->isHidden());
    EXPECT_EQ(form().stackedWidget->currentIndex(), 0);
    EXPECT_EQ(form().qwtPlotBar->axisScaleDiv(QwtPlot::yLeft).upperBound(),
              double(chartValueScale(largestValue(counts)).top));

    // Gives the plot time to repaint before its pixels are counted.
    QTest::qWait(50);
    const QImage bars = form().qwtPlotBar->grab().toImage();
    saveShot(page->grab(), "statistics_cross_bars.png");
    EXPECT_GT(countColour(bars, QColor(0, 155, 255), 2), 200);

    // The line of the same counts: a mark per non-zero count.
    form().comboBox_5->setCurrentIndex(1);
    EXPECT_EQ(form().stackedWidget->currentIndex(), 1);
    // Of the 24 counts one is zero, at index 11, so 23 marks are expected.
    EXPECT_EQ(page->valueMarkers().size(), counts.size() - counts.count(0));
    QTest::qWait(50);
    saveShot(page->grab(), "statistics_cross_line.png");
    EXPECT_GT(countColour(form().qwtPlotLine->grab().toImage(), QColor(0, 155, 255), 30), 100);
}

TEST_F(CrossTabSim, EveryReportTypeAndDetectionTypeIsAskedAndCharted)
{
    ASSERT_TRUE(start());
    check(0);
    // A day in a leap February, so the monthly report must have 29 buckets; the others have 24, 7
    // and 12.
    const QDate day(2024, 2, 14);
    form().dateTimeEdit->setDate(day);
    const char *const reports[] = {"Daily report", "Weekly report", "Monthly report", "Annual report"};
    const char *const detections[] = {"Person", "Motion", "Vehicle", "Non-motorized Vehicle"};
    ASSERT_EQ(form().comboBox_3->count(), 4);
    // The operator tells the detection types apart by their texts alone.
    QStringList shown;
    for (int i = 0; i < form().comboBox_3->count(); ++i) {
        EXPECT_FALSE(form().comboBox_3->itemText(i).isEmpty()) << i;
        EXPECT_FALSE(shown.contains(form().comboBox_3->itemText(i))) << form().comboBox_3->itemText(i).toStdString();
        shown << form().comboBox_3->itemText(i);
    }
    // The same index drives both combo boxes, so four searches go through each report type and
    // each detection type once. No counts are set here: the simulator answers with its own.
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(reports[type]);
        form().comboBox->setCurrentIndex(type);
        form().comboBox_3->setCurrentIndex(type);
        clearRequests();
        ASSERT_TRUE(search());
        ASSERT_EQ(bodies(kStatsPath).size(), 1);
        const QJsonObject q =
            bodies(kStatsPath)[0].value("data").toObject().value("channel_info").toObject().value(key(0)).toObject();
        EXPECT_EQ(q.value("report_type").toString(), reports[type]);
        EXPECT_EQ(q.value("detection_type").toString(), detections[type]);
        EXPECT_EQ(q.value("search_date").toString(), "2024-02-14");
        // One count per bucket, as the recorder counts them.
        const int buckets = crossreport::timeLabels(type, day).size();
        EXPECT_EQ(page->reportValues().size(), buckets);
        EXPECT_EQ(page->tableModel()->rowCount(), buckets);
        // The buckets sit at the integers from 0, so the axis of a 29-day month ends at 28.
        EXPECT_EQ(form().qwtPlotBar->axisScaleDiv(QwtPlot::xBottom).upperBound(), buckets - 1);
        QTest::qWait(30);
        EXPECT_GT(countColour(form().qwtPlotBar->grab().toImage(), QColor(0, 155, 255), 2), 100);
    }
    saveShot(page->grab(), "statistics_cross_annual.png");
}

TEST_F(CrossTabSim, RecordersFilingUnderCrossCountStatisticsAreAskedThere)
{
    ASSERT_TRUE(start());
    // Clearing this flag changes the page kind of the recorder, and with it both paths and the
    // wording of the direction. It is done before the search because the paths are chosen then.
    device->m_chnIntelligentAnalysis = false;
    check(0);
    form().comboBox_4->setCurrentIndex(1);
    form().comboBox->setCurrentIndex(3);
    clearRequests();
    ASSERT_TRUE(search());
    // The other kind's path must stay unused, so the tab does not try one and then fall back to
    // the other.
    EXPECT_TRUE(bodies(kConfigPath).isEmpty());
    ASSERT_EQ(bodies("/API/AI/CCStatistics/Get").size(), 1);
    ASSERT_EQ(bodies("/API/AI/CCStatistics/Set").size(), 1);
    const QJsonObject q = bodies("/API/AI/CCStatistics/Set")[0]
                              .value("data")
                              .toObject()
                              .value("channel_info")
                              .toObject()
                              .value(key(0))
                              .toObject();
    EXPECT_EQ(q.value("cross_type").toString(), "Cross Out");
    EXPECT_EQ(q.value("report_type").toString(), "Annual report");
    EXPECT_EQ(page->reportValues().size(), 12);
    // The heading of the count column follows the direction: text 1368 for in, 1369 for out.
    EXPECT_EQ(page->tableModel()->headerData(2, Qt::Horizontal).toString(), languageText(1369));
}

TEST_F(CrossTabSim, ShownCountsKeepTheLabelsTheyWereAskedFor)
{
    ASSERT_TRUE(start());
    check(0);
    form().comboBox->setCurrentIndex(1);
    const QDate day(2026, 5, 6);
    form().dateTimeEdit->setDate(day);
    ASSERT_TRUE(search());
    ASSERT_EQ(page->reportValues().size(), 7);
    // The expected labels are made from the date that was asked, since the date field is changed
    // further down.
    const QStringList week = crossreport::timeLabels(crossreport::Weekly, day);

    // Monthly and another date chosen, then the chart type changed: the
    // week's counts keep the week's days, in the table and on the axis.
    form().comboBox->setCurrentIndex(2);
    form().dateTimeEdit->setDate(day.addMonths(2));
    // timeLabels() follows the fields, which now say July with 31 days, while the counts shown are
    // still the 7 of the week. Taking the labels from the fields at redraw would pair a week's
    // counts with a month's days.
    EXPECT_EQ(page->timeLabels().size(), crossreport::timeLabels(crossreport::Monthly, day.addMonths(2)).size());
    form().comboBox_5->setCurrentIndex(1);
    EXPECT_EQ(page->tableModel()->rowCount(), 7);
    EXPECT_EQ(page->tableModel()->headerData(1, Qt::Horizontal).toString(), languageText(911));
    EXPECT_EQ(page->tableModel()->index(0, 1).data().toString(), crossreport::rowLabel(crossreport::Weekly, day, 0));
    EXPECT_EQ(form().qwtPlotLine->axisScaleDiv(QwtPlot::xBottom).upperBound(), 6);
    auto *xDraw = dynamic_cast<const DistroScaleDraw *>(form().qwtPlotLine->axisScaleDraw(QwtPlot::xBottom));
    ASSERT_TRUE(xDraw);
    // The third day of the week that starts on 4 May, so the axis must read "5.6" there.
    EXPECT_EQ(xDraw->textAt(2), week.at(2));
}

// The operator checks another channel while the counts are out: the
// counts that come are those of the channel asked, and are shown as such.
TEST_F(CrossTabSim, CountsArrivingAfterAnotherChannelWasCheckedShowTheChannelAsked)
{
    ASSERT_TRUE(start());
    check(0);
    const QVector<qint64> counts = giveCounts(0, 24, 7);
    // The delay keeps the answer back for long enough to tick another channel while the request is
    // open.
    setMode(kStatsPath, {{"mode", "auto"}, {"delay", 1.0}});
    clearRequests();
    const int hidden = busy.hidden;
    QTest::mouseClick(form().m_SearchBtn, Qt::LeftButton);
    // Waiting until the simulator has the request makes sure it was sent for channel 0; ticking
    // channel 2 earlier could change what is asked.
    ASSERT_TRUE(waitUntil([&] { return !bodies(kStatsPath).isEmpty(); }, 10000));
    check(2);
    ASSERT_TRUE(waitUntil([&] { return busy.hidden > hidden; }, 10000));
    EXPECT_EQ(page->reportValues(), counts);
    EXPECT_EQ(tableValues(), counts);
    EXPECT_TRUE(toast().isEmpty()) << toast().toStdString();
}

TEST_F(CrossTabSim, RefusalsAndBrokenRepliesEndTheWaitWithTheirMessage)
{
    ASSERT_TRUE(start());
    // Builds the cross-counting switches of all three channels in one object, so a case can
    // replace them together.
    const auto switches = [this](bool a, bool b, bool c) {
        return QJsonObject{{key(0), QJsonObject{{"ai_cross_count", a}}},
                           {key(1), QJsonObject{{"ai_cross_count", b}}},
                           {key(2), QJsonObject{{"ai_cross_count", c}}}};
    };
    struct Case {
        const char *name;
        int channel;
        QJsonObject state;
        // A null path means that the case needs no special reply mode; such cases work through the
        // simulator's state alone.
        const char *modePath;
        QJsonObject mode;
        int text;
        // False marks the cases that must stop after the configuration: it was refused, the switch
        // is off, or the channel lacks the ability. No counts may be requested then.
        bool statisticsAsked;
    };
    const Case cases[] = {
        {"configuration refused", 0, {{"ccs_failed", QJsonObject{{kConfigPath, "Busy"}}}}, nullptr, {}, 1385, false},
        {"cross counting off", 1, {}, nullptr, {}, 1457, false},
        // The second channel's switch is on, but it cannot count.
        {"channel cannot count", 1, {{"ccs_channels", switches(true, true, true)}}, nullptr, {}, 1457, false},
        {"no data in that time", 0, {{"ccs_error_code", "no_data_in_time"}}, nullptr, {}, 1421, true},
        {"search failed", 0, {{"ccs_failed", QJsonObject{{kStatsPath, "Search failed!"}}}}, nullptr, {}, 1385, true},
        {"refused for another reason", 0, {{"ccs_failed", QJsonObject{{kStatsPath, "Disk busy"}}}}, nullptr, {}, 1385,
         true},
        {"empty reply", 0, {{"ccs_empty", QJsonArray{kStatsPath}}}, nullptr, {}, 1385, true},
        {"no JSON", 0, {}, kStatsPath, {{"mode", "nonjson"}}, 1385, true},
    };
    // The counts of a first search stay when a later one fails.
    check(0);
    ASSERT_TRUE(search());
    // These counts are the reference for each case below: a failure may change the message and
    // hide the chart, but must not replace or clear them.
    const QVector<qint64> first = page->reportValues();
    ASSERT_FALSE(first.isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same state. Without this reset a refusal set for one case
        // would still be in force in the next. The case's own changes are laid over it afterwards.
        setState({{"ccs_failed", QJsonObject{}}, {"ccs_error_code", ""}, {"ccs_empty", QJsonArray{}},
                  {"ccs_channels", switches(true, false, true)}});
        setState(c.state);
        setMode(kStatsPath, {{"mode", "auto"}});
        if (c.modePath)
            setMode(c.modePath, c.mode);
        // Ticking is skipped when the channel is already current, as a second click would take its
        // mark off.
        if (page->currentChannel() != channel(c.channel))
            check(c.channel);
        hideToast();
        clearRequests();
        // The counters are compared with their values before the search, so each case must show
        // and hide the indicator exactly once.
        const int shown = busy.shown, hidden = busy.hidden;
        ASSERT_TRUE(search());
        EXPECT_EQ(busy.shown, shown + 1);
        EXPECT_EQ(busy.hidden, hidden + 1);
        EXPECT_EQ(toast(), languageText(c.text));
        EXPECT_EQ(bodies(kStatsPath).size(), c.statisticsAsked ? 1 : 0);
        EXPECT_EQ(page->reportValues(), first);
        // Once the counts were asked for and failed, the chart area is hidden. For cases that stop
        // at the configuration the test makes no claim about it.
        if (c.statisticsAsked) {
            EXPECT_TRUE(form().m_pheatMapChart->isHidden());
        }
    }
    // The chart type brings back the earlier counts.
    form().comboBox_5->setCurrentIndex(1);
    EXPECT_FALSE(form().m_pheatMapChart->isHidden());
    EXPECT_EQ(tableValues(), first);
}

TEST_F(CrossTabSim, SilentRecorderEndsTheWaitWhenTheRequestTimesOut)
{
    ASSERT_TRUE(start());
    // The clock is installed before the search so that the request's time limit is measured by it.
    // It stands still until moved, which lets the test pass the limit without waiting for it. It
    // is declared before the scope that uses it and so outlives it.
    yd::ManualClock clock(QDateTime::currentDateTime());
    yd::ScopedClock scoped(clock);
    check(0);
    setMode(kConfigPath, {{"mode", "silence"}});
    QTest::mouseClick(form().m_SearchBtn, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !bodies(kConfigPath).isEmpty(); }, 5000));
    // Real time passes but the manual clock does not, so the wait must still be on.
    QTest::qWait(300);
    EXPECT_EQ(busy.hidden, 0);
    // Moves the clock past the limit. The message is then text 1387, not the 1385 shown for a
    // refusal or a broken reply.
    clock.advance(21000);
    ASSERT_TRUE(waitUntil([&] { return busy.hidden == 1; }, 5000));
    EXPECT_EQ(toast(), languageText(1387));
}

TEST_F(CrossTabSim, AnotherTabsFailureOnTheSameRecorderLeavesThisWaitAlone)
{
    ASSERT_TRUE(start());
    check(0);
    // The device sends the replies of all its users through one signal, told apart by index. Each
    // foreign index is tried both with an empty object and with one that carries its index, and
    // neither may touch this tab.
    for (int index : {1, 2, 5, 6, 7}) {
        SCOPED_TRACE(index);
        emit device->sendHttpObjSigConfig(index, QJsonObject(), 2);
        emit device->sendHttpObjSigConfig(index, QJsonObject{{"currentIndex", index}}, 1);
    }
    EXPECT_EQ(busy.hidden, 0);
    EXPECT_TRUE(toast().isEmpty());
    // Its own indices do end it.
    emit device->sendHttpObjSigConfig(crossreport::kConfigIndex, QJsonObject(), 2);
    EXPECT_EQ(busy.hidden, 1);
    EXPECT_EQ(toast(), languageText(1387));
}

// What the reply slot writes to the diagnostic log.
QStringList g_logLines;
// A Qt message handler is a plain function and cannot capture anything, so the lines go to a list
// at namespace scope. The test clears that list before use.
void keepLogLine(QtMsgType, const QMessageLogContext &, const QString &text) { g_logLines << text; }

TEST_F(CrossTabSim, ReplyLogLinesLeaveOutTheDownloadToken)
{
    ASSERT_TRUE(start());
    check(0);
    const QString token = QStringLiteral("tok-5f1e9a77c0");
    g_logLines.clear();
    // The handler is in place only around the two signals and is restored before any check, so a
    // failing ASSERT cannot leave it installed. This relies on the slot having run by the time
    // emit returns.
    const QtMessageHandler before = qInstallMessageHandler(keepLogLine);
    for (int index : {crossreport::kConfigIndex, crossreport::kStatisticsIndex})
        emit device->sendHttpObjSigConfig(
            index, QJsonObject{{"result", "failed"}, {"currentIndex", index}, {"x-download-token", token}}, 0);
    qInstallMessageHandler(before);
    // Other code may log in the meantime, so only lines that name the slot are kept, one for each
    // of the two indices.
    const QStringList lines = g_logLines.filter(QStringLiteral("ydDataAnalysisCross::recHttpResp"));
    ASSERT_EQ(lines.size(), 2);
    for (const QString &line : lines) {
        // The result must be in the line, so a log that drops the whole reply would fail as well.
        EXPECT_TRUE(line.contains(QStringLiteral("failed"))) << line.toStdString();
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
    }
}

TEST_F(CrossTabSim, UncheckingKeepsTheRecorderCheckingAnotherMovesOn)
{
    ASSERT_TRUE(start());
    // The second tick must remove the first, so the tab has one current channel at most.
    check(0);
    check(2);
    // One mark at a time.
    EXPECT_EQ(channel(0)->checkState(YdCheckRole::CrossCount), 0);
    EXPECT_EQ(channel(2)->checkState(YdCheckRole::CrossCount), 2);
    // Unticking through the model clears the channel but not the device. The tab goes on listening
    // to that recorder, which the reply sent below shows by ending the wait.
    tree->setData(tree->indexOfItem(channel(2)), 0, YdCheckRole::CrossCount);
    EXPECT_EQ(page->currentChannel(), nullptr);
    EXPECT_EQ(page->currentDevice(), device.get());
    // Replies still reach the tab.
    emit device->sendHttpObjSigConfig(crossreport::kStatisticsIndex, QJsonObject(), 2);
    EXPECT_EQ(busy.hidden, 1);
}

TEST_F(CrossTabSim, ExportsPairTheShownLabelsWithTheirCounts)
{
    ASSERT_TRUE(start());
    check(0);
    form().comboBox->setCurrentIndex(1);
    // Seed 11 gives the week 3, 14, 25, 7, 18, 0 and 11.
    const QVector<qint64> counts = giveCounts(0, 7, 11);
    ASSERT_TRUE(search());
    // The report type is switched to daily after the search. The export must still use the week's
    // labels, as the seven counts would otherwise stand beside hours.
    form().comboBox->setCurrentIndex(0);

    // A workbook, under a name with dots, read back by openpyxl.
    savePath = dir.file("week.12.cross.xlsx");
    QTest::mouseClick(form().m_ExportBtn, Qt::LeftButton);
    EXPECT_EQ(askedFilter, "xlsx File(*.xlsx);;pdf File(*.pdf)");
    EXPECT_EQ(toast(), savePath);
    // The script prints each row of the first sheet as a JSON array, so cell types survive: a
    // number stays a number and a text comes in quotes.
    const QString script = dir.write("read.py",
        "import json, sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "print(json.dumps([[c.value for c in row] for row in ws.iter_rows()]))\n");
    const ToolRun read = runTool("/usr/bin/python3", {script, savePath});
    ASSERT_EQ(read.exitCode, 0);
    const QJsonArray rows = QJsonDocument::fromJson(read.out.toUtf8()).array();
    // One heading row and one row for each of the seven counts.
    ASSERT_EQ(rows.size(), 1 + counts.size());
    EXPECT_EQ(rows[0].toArray(), QJsonArray({languageText(154), languageText(911), languageText(1368)}));
    for (int i = 0; i < counts.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonArray row = rows[i + 1].toArray();
        // Numbers must be stored as numbers; written as text they would arrive here as strings.
        EXPECT_TRUE(row[0].isDouble());
        EXPECT_EQ(row[0].toInt(), i + 1);
        EXPECT_EQ(row[1].toString(), page->tableModel()->index(i, 1).data().toString());
        EXPECT_TRUE(row[2].isDouble());
        EXPECT_EQ(qint64(row[2].toDouble()), counts[i]);
    }

    // A PDF replaces an older file of its name.
    savePath = dir.write("cross.report.pdf", "old");
    hideToast();
    QTest::mouseClick(form().m_ExportBtn, Qt::LeftButton);
    EXPECT_EQ(toast(), savePath);
    // The checks of the PDF's content run only where poppler is installed; the message is checked
    // in any case.
    if (haveTool("pdfinfo")) {
        EXPECT_TRUE(runTool("pdfinfo", {savePath}).out.contains("(A4)"));
        const QString text = runTool("pdftotext", {"-layout", savePath, "-"}).out;
        EXPECT_TRUE(text.contains(languageText(1377)));
        EXPECT_TRUE(text.contains(page->tableModel()->index(3, 1).data().toString()));
        EXPECT_TRUE(text.contains(QString::number(counts[3])));
        const QString shot = QDir(screenshotDir()).filePath("statistics_cross_report");
        // With -singlefile the picture is named after the given stem plus ".png", without a page
        // number, which is the name loaded next.
        runTool("pdftoppm", {"-r", "40", "-png", "-singlefile", savePath, shot});
        const QImage report(shot + ".png");
        EXPECT_GT(countColour(report, QColor(80, 124, 20), 10), 100);
        EXPECT_GT(countColour(report, QColor(0, 155, 255), 10), 100);
    }

    // Another suffix: nothing written.
    savePath = dir.file("cross.txt");
    hideToast();
    QTest::mouseClick(form().m_ExportBtn, Qt::LeftButton);
    EXPECT_EQ(toast(), languageText(470));
    EXPECT_FALSE(QFileInfo::exists(savePath));
    // Hidden files are listed too, so a temporary file left beside the target would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".cross.txt").size(), 0);

    // Cancelled: nothing at all.
    savePath.clear();
    hideToast();
    QTest::mouseClick(form().m_ExportBtn, Qt::LeftButton);
    EXPECT_TRUE(toast().isEmpty());
}

TEST_F(CrossTabSim, FilterShowsMatchingChannelsAndDoubleClickFoldsGroups)
{
    ASSERT_TRUE(start());
    YdTreeView *view = form().m_pGrpTree;
    ydTreeModelProxy *proxy = page->treeProxy();
    // A channel that the filter removes has no index in the proxy, so validity of the mapped index
    // tells whether it is shown.
    const auto visible = [&](int ch) {
        return page->treeProxy()->mapFromSource(tree->indexOfItem(channel(ch))).isValid();
    };
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_TRUE(visible(ch));
    const QString name = channel(1)->row.Name;
    QTest::keyClicks(form().m_FilterHeapEdit, name);
    // The expected result is worked out from each channel's name, so the check holds even if one
    // name contains another. Case is ignored.
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ(visible(ch), channel(ch)->row.Name.contains(name, Qt::CaseInsensitive)) << ch;
    // The group of the match is open.
    const QModelIndex group = proxy->mapFromSource(tree->indexOfItem(tree->findGroup(70)));
    ASSERT_TRUE(group.isValid());
    EXPECT_TRUE(view->isExpanded(group));
    form().m_FilterHeapEdit->clear();
    EXPECT_TRUE(visible(0));

    // A double click folds and unfolds a group, never a channel.
    const QModelIndex g = proxy->mapFromSource(tree->indexOfItem(tree->findGroup(70)));
    // The group is opened first, so the two calls below start from a known state: the first closes
    // it and the second opens it.
    view->expand(g);
    page->onTreeViewDoubleClicked(g);
    EXPECT_FALSE(view->isExpanded(g));
    page->onTreeViewDoubleClicked(g);
    EXPECT_TRUE(view->isExpanded(g));
    const QModelIndex ch = proxy->mapFromSource(tree->indexOfItem(channel(0)));
    page->onTreeViewDoubleClicked(ch);
    EXPECT_FALSE(view->isExpanded(ch));
    EXPECT_TRUE(view->isExpanded(g));

    // Closing the tab takes its mark off the channel.
    check(2);
    // The channel belongs to the tree and outlives the page, so its mark can still be read.
    // TearDown() resets the page again, which does nothing on an empty pointer.
    page.reset();
    EXPECT_EQ(channel(2)->checkState(YdCheckRole::CrossCount), 0);
}

TEST_F(CrossTabSim, PartnerBuildOffersThreeDetectionTypesAndStartsOnTheSecond)
{
    Model_Settings *settings = Model_Settings::instance();
    ASSERT_TRUE(settings);
    settings->partnerVariant = true;
    const bool started = start();
    // The settings object is shared by the whole process, so the flag is put back before the
    // ASSERT. A failed start would otherwise leave it set for the tests that follow.
    settings->partnerVariant = false;
    ASSERT_TRUE(started);
    EXPECT_EQ(form().comboBox_3->count(), 3);
    EXPECT_EQ(form().comboBox_3->currentIndex(), 1);
    EXPECT_EQ(form().comboBox_3->currentText(), languageText(2225));
    check(0);
    clearRequests();
    ASSERT_TRUE(search());
    ASSERT_EQ(bodies(kStatsPath).size(), 1);
    EXPECT_EQ(bodies(kStatsPath)[0]
                  .value("data")
                  .toObject()
                  .value("channel_info")
                  .toObject()
                  .value(key(0))
                  .toObject()
                  .value("detection_type")
                  .toString(),
              "Motion");
    // Bars and lines in the partner's colour.
    QTest::qWait(30);
    // The flag is already off here, so the page must keep the look it was built with. The absence
    // of blue shows that no bar was drawn in the usual colour.
    EXPECT_GT(countColour(form().qwtPlotBar->grab().toImage(), QColor(248, 48, 0), 2), 100);
    EXPECT_EQ(countColour(form().qwtPlotBar->grab().toImage(), QColor(0, 155, 255), 2), 0);
}

} // namespace
