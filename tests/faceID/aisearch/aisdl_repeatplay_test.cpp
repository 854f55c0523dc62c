// The repeat visitor's playback dialog against the simulated recorder: a
// snapshot's event plays with the event marked, searched ten minutes either
// side within its day; the snapshot asked for is selected (row 0 when it is
// unknown); the table waits while a search runs and is usable again however
// it ends: recordings, none, a channel the device lacks, no playback right.

#include "../../playback/playback_fixture.h"
#include "date_text.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "widget_playback_fisheye.h"
#include "ydchanneldata.h"
#include "ydrepeatvisitorsplaybackwidget.h"
#include "ydrepeatvisitorstablemodel.h"

#include <QDir>
#include <QJsonArray>
#include <QTableView>
#include <QTest>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

// Set before main so that no test sees another zone. At 3 h 30 min from UTC, a snapshot time
// wrongly turned into local time would land far from the expected window.
const bool kAisDlRepeatZone = [] {
    qputenv("TZ", "Asia/Tehran");
    tzset();
    return true;
}();

// The texts of the language file the program ships.
void aisdlRepeatTexts()
{
    // Loaded on the first call and kept for the process, as every test's start() comes through
    // here.
    static const bool loaded = [] {
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
        return true;
    }();
    (void)loaded;
}

QDateTime rpWall(const char *text)
{
    return parseDateTime(QLatin1String(text), "yyyy-MM-dd hh:mm:ss");
}

qint64 rpEpoch(const char *text)
{
    // The digits are kept and merely relabelled as UTC before counting. Read as Tehran time,
    // 10:05:00 would mean 06:35:00 UTC and give a number 12600 seconds too small, so the dialog
    // would show and search the wrong time.
    QDateTime t = parseDateTime(QLatin1String(text), "yyyy-MM-dd hh:mm:ss");
    t.setTimeSpec(Qt::UTC);
    return t.toSecsSinceEpoch();
}

TEST(RepeatVisitorPlaybackWindow, TheSearchKeepsWithinTheEventsDay)
{
    // Ten minutes are added on both sides, then cut at the day's edges. In the second row 00:00:00
    // less ten minutes would fall on the day before, so the search starts at midnight; in the
    // third 23:58:00 plus ten would reach 00:08:00 the next day, so it stops at 23:59:59.
    struct Case {
        const char *begin, *end, *from, *to;
    } cases[] = {
        {"2026-12-01 10:04:50", "2026-12-01 10:05:00", "2026-12-01 09:54:50", "2026-12-01 10:15:00"},
        {"2026-12-01 00:00:00", "2026-12-01 00:00:05", "2026-12-01 00:00:00", "2026-12-01 00:10:05"},
        {"2026-12-01 23:57:50", "2026-12-01 23:58:00", "2026-12-01 23:47:50", "2026-12-01 23:59:59"},
    };
    for (const Case &c : cases) {
        QDateTime from, to;
        YdRepeatVisitorsPlaybackWidget::searchWindow(rpWall(c.begin), rpWall(c.end), from, to);
        EXPECT_EQ(from, rpWall(c.from)) << c.begin;
        EXPECT_EQ(to, rpWall(c.to)) << c.begin;
    }
}

class RepeatPlaybackSim : public PlaybackSim {
protected:
    bool start()
    {
        aisdlRepeatTexts();
        if (!startRecorder(2))
            return false;
        pbEnv.deviceFor[channel(0)] = device.get();
        pbEnv.deviceFor[channel(1)] = device.get();
        buildTree();
        // Snapshots of the visitor: on channel 0 during the recording, on
        // channel 1 (nothing recorded), at 00:00:05 on channel 0, and on a
        // channel the device lacks.
        model()->setSnapRecords(
            {QJsonObject{{"UUId", "s1"}, {"StartTime", rpEpoch("2026-12-01 10:05:00")},
                         {"EndTime", rpEpoch("2026-12-01 10:05:04")}, {"Chn", 0}},
             QJsonObject{{"UUId", "s2"}, {"StartTime", rpEpoch("2026-12-01 10:05:00")},
                         {"EndTime", rpEpoch("2026-12-01 10:05:04")}, {"Chn", 1}},
             QJsonObject{{"UUId", "s3"}, {"StartTime", rpEpoch("2026-12-01 00:00:05")},
                         {"EndTime", rpEpoch("2026-12-01 00:00:05")}, {"Chn", 0}},
             QJsonObject{{"UUId", "s4"}, {"StartTime", rpEpoch("2026-12-01 10:05:00")},
                         {"EndTime", rpEpoch("2026-12-01 10:05:04")}, {"Chn", 7}}},
            device.get());
        return true;
    }
    void TearDown() override
    {
        // The widget goes first because its table shows the model. The model is one shared
        // instance that outlives the fixture, so its rows are cleared before the device they were
        // filled from is torn down; otherwise the next test would start with them.
        widget.reset();
        if (model())
            model()->clearRows();
        PlaybackSim::TearDown();
    }
    static YdRepeatVisitorsTableModel *model() { return YdRepeatVisitorsTableModel::instance(); }
    void make()
    {
        widget = std::make_unique<YdRepeatVisitorsPlaybackWidget>(device.get());
        widget->resize(1420, 768);
        widget->show();
    }
    // The table being enabled again is the sign that a search is over. This works because
    // playSnapshot disables it before returning; without that the wait would succeed at once.
    bool tableBack() { return waitUntil([&] { return widget->table()->isEnabled(); }, 25000); }

    std::unique_ptr<YdRepeatVisitorsPlaybackWidget> widget;
};

TEST_F(RepeatPlaybackSim, ASnapshotPlaysItsEventAndTheTableWaitsForTheSearch)
{
    ASSERT_TRUE(start());
    make();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    EXPECT_EQ(widget->table()->model(), model());
    EXPECT_TRUE(model()->rows().first().channelLabel.startsWith(channel(0)->name() + "("))
        << model()->rows().first().channelLabel.toStdString();
    EXPECT_TRUE(model()->rows().at(3).channelLabel.isEmpty()) << "a channel the device lacks has no name";
    EXPECT_EQ(model()->data(model()->index(3, 2)).toString(), "2026-12-01 10:05:00") << "its times still show";
    // Attached before the play request so that a quick report is not missed; the count of exactly
    // 1 later also rules out a second report.
    QSignalSpy reports(widget->player(), &Widget_Playback_Fisheye::getRecSuccess);
    widget->playSnapshot(QString("s1"));
    EXPECT_EQ(widget->currentRow(), 0);
    EXPECT_EQ(widget->table()->currentIndex().row(), 0);
    EXPECT_FALSE(widget->table()->isEnabled()) << "one search at a time";
    // Playing begins 10 seconds before the event, at 10:04:50, and the search another ten minutes
    // earlier, at 09:54:50. The end has no such lead: 10:05:04 plus ten minutes is 10:15:04.
    EXPECT_EQ(widget->player()->searchWindowBegin(), rpWall("2026-12-01 09:54:50"));
    EXPECT_EQ(widget->player()->searchWindowEnd(), rpWall("2026-12-01 10:15:04"));
    ASSERT_TRUE(tableBack());
    ASSERT_EQ(reports.count(), 1);
    EXPECT_TRUE(reports.first().at(0).toBool());
    EXPECT_TRUE(!widget->player()->sidePanel() || !widget->player()->sidePanel()->isVisible());
    EXPECT_EQ(widget->player()->playWindowBegin(), rpWall("2026-12-01 10:04:50"));
    EXPECT_EQ(widget->player()->playWindowEnd(), rpWall("2026-12-01 10:05:04"));
    const QString shots = yd::test::binDir() + "/../screenshots/aisearch";
    QDir().mkpath(shots);
    EXPECT_TRUE(widget->grab().save(QDir(shots).filePath("repeat_visitor_playback.png")));

    // Through the play button of row 2 (00:00:05): from midnight of its day.
    QTableView *t = widget->table();
    // The click goes to the viewport at the centre of the rectangle the delegate gives for its
    // button, so it tests that the button's place and the click handling agree.
    const QRect cell = t->visualRect(model()->index(2, 4));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier,
                      YdRepeatVisitorsTableDelegate::buttonRect(cell).center());
    EXPECT_EQ(widget->currentRow(), 2);
    // The event at 00:00:05 less its 10 seconds already falls before midnight, so the begin is
    // held at the start of the event's day.
    EXPECT_EQ(widget->player()->searchWindowBegin(), rpWall("2026-12-01 00:00:00"));
    ASSERT_TRUE(tableBack());
}

TEST_F(RepeatPlaybackSim, EveryWayASearchEndsGivesTheTableBack)
{
    ASSERT_TRUE(start());
    make();
    struct Case {
        const char *name;
        QVariant id;
        int row;
        bool denied;
        int toast;
    };
    // The cases share one widget and run in this order on purpose: the last repeats a snapshot
    // that plays, to show that the failures before it left nothing locked.
    const QList<Case> cases{
        {"an unknown snapshot plays row 0", QString("nope"), 0, false, 0},
        {"no recording on the channel", QString("s2"), 1, false, 151},
        {"a channel the device lacks", QString("s4"), 3, false, 0},
        {"no playback right", QString("s1"), 0, true, 252},
        {"another row still plays after those", QString("s1"), 0, false, 0},
    };
    for (const Case &c : cases) {
        // Toasts and refused rights live in the shared environment, so both are reset; a right
        // still refused from the case before would stop this search too.
        pbEnv.toasts.clear();
        pbEnv.denied.clear();
        if (c.denied)
            pbEnv.denied << PlaybackRight::Playback;
        QSignalSpy reports(widget->player(), &Widget_Playback_Fisheye::getRecSuccess);
        widget->playSnapshot(c.id);
        EXPECT_EQ(widget->currentRow(), c.row) << c.name;
        EXPECT_EQ(widget->table()->currentIndex().row(), c.row) << c.name;
        ASSERT_TRUE(tableBack()) << c.name;
        if (c.toast) {
            // The toast may come after the table is enabled again, hence a wait of its own rather
            // than a direct check.
            EXPECT_TRUE(waitUntil([&] { return pbEnv.sawToast(languageText(c.toast)); }, 20000)) << c.name;
        }
        // Row 0 is the snapshot with a recording around it, so success is required there unless
        // the right was refused; for the other rows it is enough that the table came back.
        if (c.row == 0 && !c.denied) {
            ASSERT_TRUE(waitUntil([&] { return reports.count() > 0; }, 20000)) << c.name;
            EXPECT_TRUE(reports.first().at(0).toBool()) << c.name;
        }
    }
}

} // namespace
