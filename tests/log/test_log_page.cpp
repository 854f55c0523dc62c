// The log page driven by real clicks and keys over a real alarm database:
// searches, paging of 30, the key filter, the checks before a search, and the
// export read back with openpyxl.
#include "date_text.h"
#include "log_fixture.h"
#include "tree_fixture.h"

#include "language_text.h"
#include "yddevparamwrap.h"
#include "ydviews.h"

#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydlineedit.h"
#include "ydlocallogsmodel.h"
#include "ydlogpage.h"
#include "ydlogsearchdelege.h"
#include "text_contrast.h"
#include "ydtreemodel.h"
#include "ydalarmlogtable.h"
#include "ydsystemlogtable.h"
#include "ydxlsxdocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <thread>

using namespace logtest;

namespace {
const QDateTime kFrom(QDate(2024, 3, 1), QTime(0, 0));
const QDateTime kTo(QDate(2024, 3, 8), QTime(23, 59, 59));

// The rows of the first sheet of a workbook, as openpyxl reads them.
QJsonArray readWorkbook(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, json, openpyxl\n"
                            "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                            "print(json.dumps([[c if c is not None else None for c in r] "
                            "for r in ws.iter_rows(values_only=True)]))\n"),
             path});
    p.waitForFinished(20000);
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return QJsonDocument::fromJson(out).array();
}
// The log page's device tree on the skin's dark view: the tree model's black
// names give way to a readable colour.
TEST(LogTreeOnTheSkin, NamesStayReadable)
{
    yd::test::SkinStyleSheetScope sheet;
    ASSERT_TRUE(sheet.loaded());
    const yd::test::MeasuredText m = yd::test::delegateRowText(new YdLogSearchDelege, LogSearchCheckRole);
    EXPECT_GT(m.ratio, 1.5) << "no text drawn";
    EXPECT_GE(m.ratio, kMinTextContrast) << m.describe(QStringLiteral("log tree"));
}

} // namespace

class LogPage : public LogTest {
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        // 65 system entries over a week, newest first from the search.
        QVector<QVariantList> rows;
        for (int i = 0; i < 65; ++i)
            rows << QVariantList{1, formatDateTime(kFrom.addSecs(i * 3600), QStringLiteral("yyyy-MM-dd hh:mm:ss")), 5,
                                 5, QStringLiteral("entry %1").arg(i, 2, 10, QLatin1Char('0'))};
        ydlogsql::alarmConnection()->msgSqlBoundList(
            QStringLiteral("INSERT INTO TSystemLog(UserID, HappenTime, LogType, Content, Comment) VALUES(?, ?, ?, ?, ?)"),
            rows);
        flush();
        page.reset(new YdLogPage(nullptr, &tree));
        page->resize(1400, 700);
        page->show();
        page->m_pDateStart->setDateTime(kFrom);
        page->m_pDateEnd->setDateTime(kTo);
    }
    void TearDown() override
    {
        page.reset();
        LogTest::TearDown();
    }
    void chooseMain(int position)
    {
        page->m_pComMainType->setCurrentIndex(position);
        emit page->m_pComMainType->activated(position);
    }
    // Clicks Search and waits for the answer.
    void search()
    {
        const int before = searches++;
        QTest::mouseClick(page->m_pBtnSearch, Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return answered > before || page->logsModel()->rowCount() > 0; }));
        QCoreApplication::sendPostedEvents();
    }
    // A motion alarm of NVR one on each of `channels`, channel 11 ("Door")
    // checked in the tree; searched for on the local tab.
    void searchMotionOfTheDoor(const QList<qint64> &channels)
    {
        env.groups = {{1, QStringLiteral("NVR one")}};
        env.checked = {{11, 1, 901, QStringLiteral("Door")}};
        YdAlarmLog log;
        log.userId = 2;
        log.groupId = 1;
        log.groupDeviceId = 901;
        log.happenTime = QStringLiteral("2024-03-02 08:00:00");
        log.logType = 3;
        log.content = 3;
        log.columnSet = 5;
        for (qint64 channel : channels) {
            log.groupChannelId = channel;
            YdAlarmLogTable().insertLog(log);
        }
        flush();
        chooseMain(0);
        page->m_pComSubType->setCurrentIndex(1); // motion
        search();
    }
    // Read with value(): a search that found nothing fails the case rather
    // than crashing the whole program on an empty list.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < page->logsModel()->rowCount(); ++r)
            out << page->logsModel()->index(r, c).data().toString();
        return out;
    }

    ydTreeModel tree; // the shared tree, empty here
    std::unique_ptr<YdLogPage> page;
    int searches = 0, answered = 0;
};

TEST_F(LogPage, SystemSearchShowsOldestFirstThirtyAPage)
{
    chooseMain(2);
    search();
    YdLocalLogsModel *m = page->logsModel();
    EXPECT_EQ(m->columnCount(), 4);
    EXPECT_EQ(m->filteredCount(), 65);
    EXPECT_EQ(page->totalPages(), 3);
    EXPECT_EQ(page->m_pLabPages->text(), QStringLiteral("/3"));
    EXPECT_EQ(m->rowCount(), 30);
    EXPECT_EQ(column(3).value(0), QStringLiteral("entry 00")); // reversed: oldest first
    EXPECT_FALSE(page->m_pBtnPrev->isEnabled());
    EXPECT_TRUE(page->m_pBtnBackup->isEnabled());
    EXPECT_TRUE(page->m_pBtnFrist->isVisible());

    QTest::mouseClick(page->m_pBtnNext, Qt::LeftButton);
    EXPECT_EQ(column(3).value(0), QStringLiteral("entry 30"));
    QTest::mouseClick(page->m_pBtnLast, Qt::LeftButton);
    EXPECT_EQ(m->rowCount(), 5);
    EXPECT_EQ(page->m_pEditPage->text(), QStringLiteral("3"));
    EXPECT_FALSE(page->m_pBtnNext->isEnabled());
    QTest::mouseClick(page->m_pBtnFrist, Qt::LeftButton);
    EXPECT_EQ(page->currentPage(), 1);

    // A page typed into the edit, then Enter.
    struct Typed {
        const char *text;
        int page;
        bool refused;
    } typed[] = {{"2", 2, false}, {"0", 2, true}, {"4", 2, true}, {"x", 2, true}, {"3", 3, false}};
    for (const Typed &t : typed) {
        env.toasts.clear();
        page->m_pEditPage->setText(QString::fromLatin1(t.text));
        QTest::keyClick(page.get(), Qt::Key_Return);
        EXPECT_EQ(page->currentPage(), t.page) << t.text;
        EXPECT_EQ(env.toasts, t.refused ? QStringList{"t192"} : QStringList{}) << t.text;
    }

    // The key narrows the rows; one that matches nothing disables Backup.
    QTest::keyClicks(page->m_LineChannelName, QStringLiteral("ENTRY 1"));
    EXPECT_EQ(m->filteredCount(), 10);
    EXPECT_EQ(page->m_pLabPages->text(), QStringLiteral("/1"));
    page->m_LineChannelName->setText(QStringLiteral("nothing"));
    EXPECT_EQ(m->filteredCount(), 0);
    EXPECT_FALSE(page->m_pBtnBackup->isEnabled());
    page->m_LineChannelName->clear();
    EXPECT_EQ(m->filteredCount(), 65);

    // The search itself was logged.
    flush();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM TSystemLog WHERE LogType = 5")).toInt(), 66);

    QDir().mkpath(yd::test::binDir() + QStringLiteral("/../screenshots"));
    page->grab().save(yd::test::binDir() + QStringLiteral("/../screenshots/log_page_results.png"));
}

TEST_F(LogPage, ChecksBeforeASearch)
{
    struct Case {
        const char *name;
        int main, sub;
        bool equalTimes;
        QString toast;
        bool searches;
        bool tickHint = false;   // the page says to tick channels
    } cases[] = {
        {"equal start and end", 2, 0, true, "t473", false},
        {"alarm search without channels", 0, 0, false, "t1115", false, true},
        {"operation position 3 without channels", 1, 3, false, "t1115", false, true},
        {"operation position 2 runs without channels", 1, 2, false, "", true},
        {"system search runs without channels", 2, 0, false, "", true},
    };
    for (const Case &c : cases) {
        env.toasts.clear();
        chooseMain(c.main);
        page->m_pComSubType->setCurrentIndex(c.sub);
        page->m_pDateEnd->setDateTime(c.equalTimes ? kFrom : kTo);
        // A row of an earlier search is on the page.
        auto *earlier = new YdSystemLog;
        earlier->happenTime = QStringLiteral("2026-01-01 00:00:00");
        page->logsModel()->setLogs({earlier});
        page->logsModel()->showPage(1, QString(), true);
        QTest::mouseClick(page->m_pBtnSearch, Qt::LeftButton);
        EXPECT_EQ(env.toasts, c.toast.isEmpty() ? QStringList{} : QStringList{c.toast}) << c.name;
        EXPECT_EQ(page->m_pLabNoChannel->isVisible(), c.tickHint) << c.name;
        if (c.tickHint) {
            EXPECT_EQ(page->m_pLabNoChannel->text(), "t3506");
            EXPECT_EQ(page->logsModel()->filteredCount(), 0) << c.name << ": the earlier search's rows stay";
        }
        EXPECT_EQ(page->waitTimer->isActive(), c.searches) << c.name;
        page->waitTimer->stop();
        EXPECT_TRUE(page->m_pBtnFrist->isVisible()) << c.name; // the pager shows in every case
    }
    QCoreApplication::sendPostedEvents();
}

// A search whose statement fails (the table gone, the file damaged) is told
// as a failure, not shown as a search that found nothing.
TEST_F(LogPage, AFailedLocalSearchSaysSo)
{
    struct Case {
        const char *table;
        int main, sub;
    } cases[] = {{"TSystemLog", 2, 0}, {"TOperationLog", 1, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        chooseMain(c.main);
        page->m_pComSubType->setCurrentIndex(c.sub);
        exec(QStringLiteral("ALTER TABLE %1 RENAME TO Gone").arg(QLatin1String(c.table)));
        env.toasts.clear();
        QTest::mouseClick(page->m_pBtnSearch, Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return !page->waitTimer->isActive(); }));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(env.toasts, QStringList{"t3527"});
        EXPECT_EQ(page->logsModel()->filteredCount(), 0);
        EXPECT_EQ(env.waits, 0) << "the wait ends with the failure";
        exec(QStringLiteral("ALTER TABLE Gone RENAME TO %1").arg(QLatin1String(c.table)));
        // The same search over the table back finds its rows, no failure told.
        env.toasts.clear();
        QTest::mouseClick(page->m_pBtnSearch, Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return !page->waitTimer->isActive(); }));
        EXPECT_EQ(env.toasts, QStringList{});
    }
}

// The user list follows the account list: it is read again each time the
// page is shown, the account picked stays picked under a new name, and a
// search for an account deleted meanwhile says so instead of doing nothing.
TEST_F(LogPage, TheUserListFollowsTheAccounts)
{
    const LogUser admin{1, QStringLiteral("admin"), 0}, oneil{2, QStringLiteral("o'neil"), 1};
    struct Case {
        const char *what;
        QString picked;          // picked before the accounts change
        QList<LogUser> accounts; // after the change
        bool reshow;             // the page is hidden and shown again
        QStringList listed;      // the list after a search
        QString current;
        QStringList toasts;      // of that search
    } cases[] = {
        {"an account added", "", {admin, oneil, {3, "carol", 1}}, true, {"t14", "admin", "o'neil", "carol"}, "t14", {}},
        {"the account picked renamed", "o'neil", {admin, {2, "oneil", 1}}, true, {"t14", "admin", "oneil"}, "oneil", {}},
        {"the account picked deleted", "o'neil", {admin}, true, {"t14", "admin"}, "t14", {}},
        {"deleted while the page is shown", "o'neil", {admin}, false, {"t14", "admin"}, "t14", {"t889"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        env.accounts_ = {admin, oneil};
        page.reset(new YdLogPage(nullptr, &tree));
        page->show();
        page->m_pDateStart->setDateTime(kFrom);
        page->m_pDateEnd->setDateTime(kTo);
        chooseMain(2);
        if (!c.picked.isEmpty())
            page->m_pComUser->setCurrentIndex(page->m_pComUser->findText(c.picked));
        // A row of an earlier search is on the page.
        auto *earlier = new YdSystemLog;
        earlier->happenTime = QStringLiteral("2026-01-01 00:00:00");
        page->logsModel()->setLogs({earlier});
        page->logsModel()->showPage(1, QString(), true);
        env.accounts_ = c.accounts;
        if (c.reshow) {
            page->hide();
            page->show();
        }
        env.toasts.clear();
        QTest::mouseClick(page->m_pBtnSearch, Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return !page->waitTimer->isActive(); }));
        QCoreApplication::sendPostedEvents();
        QStringList listed;
        for (int i = 0; i < page->m_pComUser->count(); ++i)
            listed << page->m_pComUser->itemText(i);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(page->m_pComUser->currentText(), c.current);
        EXPECT_EQ(env.toasts, c.toasts);
        if (!c.toasts.isEmpty())
            EXPECT_EQ(page->logsModel()->filteredCount(), 0) << "the earlier search's rows do not answer this one";
    }
}

TEST_F(LogPage, DeviceTabHidesLocalControls)
{
    QTabBar *bar = page->m_pTabWidget->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    EXPECT_FALSE(page->m_pComUser->isVisible());
    EXPECT_FALSE(page->m_pComSubType->isVisible());
    EXPECT_EQ(page->m_pComMainType->count(), 8);
    EXPECT_EQ(page->m_pComMainType->itemData(7).toInt(), 7);
    env.toasts.clear();
    QTest::mouseClick(page->m_pBtnSearch, Qt::LeftButton);
    EXPECT_EQ(env.toasts, QStringList{"t474"});
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    EXPECT_TRUE(page->m_pComUser->isVisible());
    EXPECT_EQ(page->m_pComMainType->count(), 3);
    EXPECT_EQ(page->m_pComSubType->count(), 46);
}

TEST_F(LogPage, ExportWritesTheFilteredRowsOfAllPages)
{
    chooseMain(2);
    search();
    QTest::keyClicks(page->m_LineChannelName, QStringLiteral("entry 1"));
    ASSERT_EQ(page->logsModel()->filteredCount(), 10);
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("my.logs"))));
    page->setExportPathChooser([&] { return dir.file(QStringLiteral("my.logs/week.one")); });
    env.toasts.clear();
    QTest::mouseClick(page->m_pBtnBackup, Qt::LeftButton);
    const QString saved = dir.file(QStringLiteral("my.logs/week.one.xlsx"));
    ASSERT_EQ(env.toasts, QStringList{saved});
    EXPECT_TRUE(env.lastSuccess);
    const QJsonArray rows = readWorkbook(saved);
    ASSERT_EQ(rows.size(), 11);
    EXPECT_EQ(rows[0].toArray().toVariantList(), (QVariantList{"t478", "t479", "t481", "t482", "t483"}));
    for (int i = 1; i <= 10; ++i) {
        const QVariantList r = rows[i].toArray().toVariantList();
        ASSERT_EQ(r.size(), 5);
        EXPECT_TRUE(r[0].isNull() && r[1].isNull()) << "system rows carry no group or channel";
        EXPECT_EQ(r[2].toString(), QStringLiteral("t369"));
        EXPECT_EQ(r[4].toString(), QStringLiteral("entry 1%1").arg(i - 1));
        EXPECT_EQ(r[3].toString(),
                  formatDateTime(kFrom.addSecs((9 + i) * 3600), QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }
    flush();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM TSystemLog WHERE LogType = 6")).toInt(), 1);

    // A folder that does not exist: error toast, no backup entry.
    page->setExportPathChooser([&] { return dir.file(QStringLiteral("missing/x")); });
    env.toasts.clear();
    QTest::mouseClick(page->m_pBtnBackup, Qt::LeftButton);
    EXPECT_EQ(env.toasts, QStringList{"t470"});
    flush();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM TSystemLog WHERE LogType = 6")).toInt(), 1);
}

// A device's rows export their seven columns; the recording column reads
// as the table shows it, in the operator's language.
TEST_F(LogPage, ExportOfDeviceRowsWritesTheRecordingTextTheTableShows)
{
    struct Case {
        const char *description;
        bool recorded;
    } cases[] = {{"with a recording", true}, {"without one", false}, {"recorded too", true}};
    QList<YdLogBaseClass *> rows;
    for (const Case &c : cases) {
        auto *r = new YdLogBaseClass;
        r->deviceName = QStringLiteral("NVR one");
        r->channelName = QStringLiteral("Door");
        r->typeText = QStringLiteral("Alarm");
        r->happenTime = QStringLiteral("03/02/2024 08:00:00");
        r->description = QLatin1String(c.description);
        r->recordFlag = c.recorded;
        r->detailText = QStringLiteral("detail");
        rows << r;
    }
    page->logsModel()->setLogs(rows, 0, false);
    page->FilterLogBykey();
    ASSERT_TRUE(page->m_pBtnBackup->isEnabled());
    const QString path = dir.file(QStringLiteral("device.xlsx"));
    page->setExportPathChooser([&] { return path; });
    env.toasts.clear();
    QTest::mouseClick(page->m_pBtnBackup, Qt::LeftButton);
    ASSERT_EQ(env.toasts, QStringList{path});
    const QJsonArray sheet = readWorkbook(path);
    ASSERT_EQ(sheet.size(), 4);
    EXPECT_EQ(sheet[0].toArray().toVariantList(),
              (QVariantList{"t478", "t479", "t481", "t482", "t483", "t2543", "t2544"}));
    for (int i = 0; i < 3; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.description);
        const QVariantList r = sheet[i + 1].toArray().toVariantList();
        ASSERT_EQ(r.size(), 7);
        EXPECT_EQ(r[4].toString(), QLatin1String(c.description));
        // What the table's recording column shows, the cell unwritten without one.
        EXPECT_EQ(r[5].isNull(), !c.recorded);
        EXPECT_EQ(r[5].toString(), c.recorded ? QStringLiteral("t2545") : QString());
        EXPECT_EQ(r[5].toString(), page->logsModel()->index(i, 6).data().toString());
        EXPECT_EQ(r[6].toString(), QStringLiteral("detail"));
    }
}

TEST_F(LogPage, EntriesWrittenByThreadsAtOnceAreAllFoundThroughThePager)
{
    constexpr int kThreads = 4, kEach = 40;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                YdSystemLog log;
                log.userId = 2;
                log.happenTime =
                    formatDateTime(kFrom.addSecs(t * 86400 + i * 60 + 30), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                log.logType = 4;
                log.content = 4;
                log.comment = QStringLiteral("unlock %1/%2").arg(t).arg(i);
                YdSystemLogTable().insertLog(log);
            }
        });
    for (auto &w : writers)
        w.join();
    flush();
    chooseMain(2);
    page->m_pComSubType->setCurrentIndex(4); // screen unlocked
    emit page->m_pComSubType->activated(4);
    search();
    EXPECT_EQ(page->totalPages(), 6);
    QSet<QString> seen;
    for (int p = 1; p <= page->totalPages(); ++p) {
        EXPECT_EQ(page->logsModel()->rowCount(), p < 6 ? 30 : 10) << p;
        for (const QString &d : column(3))
            seen.insert(d);
        QTest::mouseClick(page->m_pBtnNext, Qt::LeftButton);
    }
    EXPECT_EQ(seen.size(), kThreads * kEach);
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const QString &d) { return d.startsWith("unlock "); }));
}

TEST_F(LogPage, WaitGuardEndsWithTheAnswerOrAfter35Seconds)
{
    chooseMain(2);
    search();
    EXPECT_EQ(env.waitingSeconds, 35);
    EXPECT_EQ(env.waits, 0); // the answer hid the indicator
    EXPECT_FALSE(page->waitTimer->isActive());

    // No answer: the guard's expiry hides the indicator and warns when the
    // table holds 4000 rows or more.
    QList<YdLogBaseClass *> many;
    for (int i = 0; i < 4000; ++i) {
        auto *r = new YdSystemLog;
        r->happenTime = QStringLiteral("2024-03-01 00:00:00");
        many << r;
    }
    QlogEvent answer(QlogEvent::kType, many, page.get());
    QCoreApplication::sendEvent(page.get(), &answer);
    EXPECT_EQ(env.toasts.value(env.toasts.size() - 1), QStringLiteral("t1211"));
    env.toasts.clear();
    env.waits = 0;
    page->startWaitForDialg();
    EXPECT_EQ(page->waitTimer->interval(), 35000);
    emit page->waitTimer->timeout({});
    EXPECT_EQ(env.toasts, QStringList{"t1211"});
    EXPECT_EQ(env.waits, 0);
}

TEST_F(LogPage, ClosingThePageClearsTheLogSearchChecks)
{
    env.checked = {{11, 1, 1, QStringLiteral("Door")}};
    page.reset();
    EXPECT_TRUE(env.checked.isEmpty());
    EXPECT_EQ(env.clears, 1);
}

TEST_F(LogPage, AlarmSearchOfCheckedChannelsShowsTheirNames)
{
    searchMotionOfTheDoor({11, 12}); // channel 12 is not listed

    ASSERT_EQ(page->logsModel()->rowCount(), 1);
    QStringList row;
    for (int c = 0; c < page->logsModel()->columnCount(); ++c)
        row << page->logsModel()->index(0, c).data().toString();
    EXPECT_EQ(row, (QStringList{"1", "NVR one", "Door", "t660", "2024-03-02 08:00:00", "t660"}));

    // Choosing the operation log with "all" or "device" operations clears the checks.
    chooseMain(1);
    page->m_pComSubType->setCurrentIndex(1);
    emit page->m_pComSubType->activated(1);
    EXPECT_TRUE(env.checked.isEmpty());
}

// Local alarm rows on screen, then Search on the device tab with no device
// chosen: the search is refused with a hint, and the rows keep their columns
// and their device names (they were drawn in the device set, with its empty
// device column). Backup then writes the rows' own columns, not the tab's.
TEST_F(LogPage, ARefusedDeviceSearchLeavesTheRowsShownAsTheyWere)
{
    searchMotionOfTheDoor({11});
    const QStringList shown{"1", "NVR one", "Door", "t660", "2024-03-02 08:00:00", "t660"};
    const auto row = [&] {
        QStringList out;
        for (int c = 0; c < page->logsModel()->columnCount(); ++c)
            out << page->logsModel()->index(0, c).data().toString();
        return out;
    };
    ASSERT_EQ(row(), shown);
    QTabBar *bar = page->m_pTabWidget->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    env.toasts.clear();
    QTest::mouseClick(page->m_pBtnSearch, Qt::LeftButton);
    EXPECT_EQ(env.toasts, QStringList{"t474"});
    EXPECT_FALSE(page->waitTimer->isActive());
    EXPECT_EQ(row(), shown);
    EXPECT_EQ(page->m_pTableLog->horizontalHeader()->count(), 6);

    page->setExportPathChooser([&] { return dir.file(QStringLiteral("alarms.xlsx")); });
    env.toasts.clear();
    QTest::mouseClick(page->m_pBtnBackup, Qt::LeftButton);
    ASSERT_EQ(env.toasts, QStringList{dir.file(QStringLiteral("alarms.xlsx"))});
    const QJsonArray rows = readWorkbook(dir.file(QStringLiteral("alarms.xlsx")));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toArray().toVariantList(), (QVariantList{"t478", "t479", "t481", "t482", "t483"}));
    EXPECT_EQ(rows[1].toArray().toVariantList(),
              (QVariantList{"NVR one", "Door", "t660", "2024-03-02 08:00:00", "t660"}));
}

// The name chosen is the file written, dots and all, with ".xlsx" added
// when it lacks it; a file that the added ".xlsx" makes another one than
// the dialog asked about is replaced only when the operator says so.
TEST_F(LogPage, ExportKeepsTheChosenNameAndAsksBeforeReplacingAnotherFile)
{
    chooseMain(2);
    search();
    ASSERT_TRUE(page->m_pBtnBackup->isEnabled());
    const QByteArray earlier("an earlier export of site A");
    struct Case {
        const char *chosen;
        const char *written;
        bool exists;      // the file written is there before
        bool answer;      // the operator's answer, when asked
        bool asked, replaced;
    } cases[] = {
        {"Site.B.alarms.xlsx", "Site.B.alarms.xlsx", false, false, false, true},
        {"Site.B", "Site.B.xlsx", false, false, false, true},
        {"report", "report.xlsx", true, false, true, false},
        {"report", "report.xlsx", true, true, true, true},
        // Chosen as it is written: the dialog asked already.
        {"week.XLSX", "week.XLSX", true, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        const QString written = dir.file(QLatin1String(c.written));
        QFile::remove(written);
        QFile::remove(dir.file(QStringLiteral("Site.xlsx")));
        if (c.exists)
            dir.write(QLatin1String(c.written), earlier);
        env.questions.clear();
        env.answer = c.answer;
        env.toasts.clear();
        page->setExportPathChooser([&] { return dir.file(QLatin1String(c.chosen)); });
        QTest::mouseClick(page->m_pBtnBackup, Qt::LeftButton);
        EXPECT_EQ(env.questions.size(), c.asked ? 1 : 0);
        if (c.asked)
            EXPECT_TRUE(env.questions.value(0).startsWith(QStringLiteral("t3496")));
        QFile f(written);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll() != earlier, c.replaced);
        EXPECT_EQ(env.toasts, c.replaced ? QStringList{written} : QStringList{});
        EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Site.xlsx"))));
    }
}

// A device's answer arrives newest first or oldest first, its slashed dates
// written day first or month first: the table runs from the oldest entry
// whichever it is, the way of writing told by the answer as a whole.
TEST_F(LogPage, DeviceRowsRunOldestFirstWhicheverWayTheDeviceWritesItsDates)
{
    struct Case {
        const char *what;
        QStringList times; // as the device sent them, rows "a", "b", "c"...
        QString shown;     // the rows' order in the table
    } cases[] = {
        {"month first, newest first", {"03/13/2024 10:00:00", "03/09/2024 10:00:00", "03/04/2024 10:00:00"}, "cba"},
        {"month first, oldest first", {"03/04/2024 10:00:00", "03/09/2024 10:00:00", "03/13/2024 10:00:00"}, "abc"},
        {"month first, told by a middle row", {"03/02/2024 10:00:00", "03/20/2024 10:00:00", "04/01/2024 10:00:00"},
         "abc"},
        {"day first, newest first", {"13/03/2024 10:00:00", "09/03/2024 10:00:00", "04/03/2024 10:00:00"}, "cba"},
        {"day first, oldest first", {"04/03/2024 10:00:00", "09/03/2024 10:00:00", "13/03/2024 10:00:00"}, "abc"},
        {"month first with start and end times",
         {"[03/13/2024] 10:12:00-10:13:00", "[03/04/2024] 10:12:00-10:13:00"}, "ba"},
        // Nothing tells: day first.
        {"every date either way", {"05/03/2024 10:00:00", "04/03/2024 10:00:00"}, "ba"},
        {"written both ways: each read alone", {"03/13/2024 10:00:00", "13/03/2024 09:00:00"}, "ba"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<YdLogBaseClass *> rows;
        for (int i = 0; i < c.times.size(); ++i) {
            auto *r = new YdLogBaseClass;
            r->happenTime = c.times.at(i);
            r->description = QString(QChar('a' + i));
            rows << r;
        }
        QlogEvent e(QlogEvent::kType, rows, page.get());
        QCoreApplication::sendEvent(page.get(), &e);
        QString shown;
        for (int i = 0; i < page->logsModel()->filteredCount(); ++i)
            shown += page->logsModel()->filteredLog(i)->description;
        EXPECT_EQ(shown.toStdString(), c.shown.toStdString());
    }
}

TEST(LogPageStatic, ExportFileNameAndLogTimes)
{
    EXPECT_EQ(YdLogPage::exportFileName(QStringLiteral("/a/b.c/name.v2.txt")),
              QStringLiteral("/a/b.c/name.v2.txt.xlsx"));
    EXPECT_EQ(YdLogPage::exportFileName(QStringLiteral("/a/b.c/Site.B.alarms.xlsx")),
              QStringLiteral("/a/b.c/Site.B.alarms.xlsx"));
    EXPECT_EQ(YdLogPage::exportFileName(QStringLiteral("/a/name")), QStringLiteral("/a/name.xlsx"));
    EXPECT_EQ(YdLogPage::exportFileName(QStringLiteral("/a/name.xlsx")), QStringLiteral("/a/name.xlsx"));
    struct Case {
        const char *text;
        QDateTime want;
    } cases[] = {
        {"2024-03-05 10:11:12", {QDate(2024, 3, 5), QTime(10, 11, 12)}},
        {"05/03/2024 10:11:12", {QDate(2024, 3, 5), QTime(10, 11, 12)}},
        {"03/25/2024 10:11:12", {QDate(2024, 3, 25), QTime(10, 11, 12)}},
        {"[2024-03-05 10:00:00-10:11:12]", {QDate(2024, 3, 5), QTime(10, 11, 12)}},
        {"yesterday", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(YdLogPage::parseLogTime(QString::fromLatin1(c.text)), c.want) << c.text;
}

TEST(LogWorkbook, ACellTheFormatRefusesFailsTheSave)
{
    // A sheet ends at row 1048576 and a cell holds at most 32767 characters:
    // a row the format refuses must not vanish from a workbook reported saved.
    yd::test::TempDir dir;
    struct Case {
        int row;
        int length;
        bool saved;
    } cases[] = {{1048576, 10, true}, {1048577, 10, false}, {2, 32767, true}, {2, 32768, false}};
    for (const Case &c : cases) {
        const QString path = dir.file(QStringLiteral("w%1_%2.xlsx").arg(c.row).arg(c.length));
        YdXlsxDocument doc;
        doc.write(1, 1, QStringLiteral("head"));
        doc.write(c.row, 1, QString(c.length, QLatin1Char('a')));
        EXPECT_EQ(doc.saveAs(path), c.saved) << c.row << " " << c.length;
        EXPECT_EQ(QFileInfo::exists(path), c.saved) << "no partial workbook is left behind";
    }
}

// The channel tree went through a plain proxy instead of the tree's own
// filter in the log search's mode, so switches, speakers and a recorder's
// zero channel, which keep no logs, were listed with check boxes.
class LogPageTree : public treetest::TreeTest {
protected:
    // The names the page's tree shows, depth first.
    static QStringList shownNames(QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
    {
        QStringList out;
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex i = model->index(r, 0, parent);
            out << i.data().toString();
            out << shownNames(model, i);
        }
        return out;
    }
};

// The device log list showed bare names: each device carries the status
// icon of its group in the tree, as the tree shows it.
TEST_F(LogPageTree, TheDeviceListShowsEachDevicesGroupIcon)
{
    const quint64 site = addGroupRow(QStringLiteral("Site"), 1);
    addDeviceRows(QStringLiteral("Recorder"), site, 2);
    addDeviceRows(QStringLiteral("Camera"), site, 1);
    loadAll();
    struct Devices : LogEnv {
        QList<LogDevice> remoteLogDevices() const override { return devices; }
        QList<LogDevice> devices;
    } env;
    for (DeviceIteminfo *d : list->allDevices())
        env.devices << LogEnv::LogDevice{d, d->m_name};
    ASSERT_EQ(env.devices.size(), 2);
    LogEnv::install(&env);
    YdLogPage page(nullptr, tree.get());
    page.show();
    page.InitRemoteLogDevList();
    ASSERT_EQ(page.m_pListDev->count(), 2);
    for (int i = 0; i < 2; ++i) {
        QListWidgetItem *item = page.m_pListDev->item(i);
        SCOPED_TRACE(item->text().toStdString());
        ydGroupData *group = tree->findGroup(quint64(env.devices[i].device->m_groupId));
        ASSERT_NE(group, nullptr);
        ASSERT_FALSE(item->icon().isNull());
        EXPECT_EQ(item->icon().pixmap(16).toImage(), group->icon(Qt::DecorationRole).pixmap(16).toImage());
    }
    LogEnv::install(nullptr);
}

// Tabbing into the device list makes its first device current without
// selecting it: nothing is shown chosen, and Search asked that device (and
// said it failed). A search goes to the device shown selected, else the
// operator is told to choose one.
TEST_F(LogPageTree, ASearchGoesOnlyToTheDeviceShownSelected)
{
    const quint64 site = addGroupRow(QStringLiteral("Site"), 1);
    addDeviceRows(QStringLiteral("Recorder"), site, 2);
    addDeviceRows(QStringLiteral("Camera"), site, 1);
    loadAll();
    struct Devices : logtest::TestLogEnv {
        QList<LogDevice> remoteLogDevices() const override { return devices; }
        QList<LogDevice> devices;
    } env;
    for (DeviceIteminfo *d : list->allDevices())
        env.devices << LogEnv::LogDevice{d, d->m_name};
    LogEnv::install(&env);
    {
        YdLogPage page(nullptr, tree.get());
        page.show();
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        page.InitRemoteLogDevList();
        ASSERT_EQ(page.m_pListDev->count(), 2);
        QTabBar *bar = page.m_pTabWidget->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        page.m_pListDev->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(page.m_pListDev->hasFocus());
        ASSERT_NE(page.m_pListDev->currentItem(), nullptr) << "the list made a device current";
        EXPECT_TRUE(page.m_pListDev->selectedItems().isEmpty());
        QTest::mouseClick(page.m_pBtnSearch, Qt::LeftButton);
        EXPECT_EQ(env.toasts, QStringList{languageText(474)});
        EXPECT_FALSE(page.waitTimer->isActive());
    }
    LogEnv::install(nullptr);
}

TEST_F(LogPageTree, TheChannelTreeListsOnlyWhatKeepsLogsAndItsFilterSearchesNames)
{
    const quint64 site = addGroupRow(QStringLiteral("Site"), 1);
    addDeviceRows(QStringLiteral("Recorder"), site, 3);
    addDeviceRows(QStringLiteral("Switch"), site, 2, 7);
    addDeviceRows(QStringLiteral("Speaker"), site, 1, 1000);
    loadAll();
    DeviceIteminfo *recorder = nullptr;
    for (DeviceIteminfo *d : list->allDevices())
        if (d->m_name == QLatin1String("Recorder"))
            recorder = d;
    ASSERT_NE(recorder, nullptr);
    ASSERT_NE(recorder->paramWrap(), nullptr);
    // The recorder reports a zero channel: its last one.
    while (recorder->paramWrap()->abilities.size() < 3)
        recorder->paramWrap()->abilities << new YdDevParamWrap::ChannelAbility;
    recorder->paramWrap()->hasZeroChannel = true;

    YdLogPage page(nullptr, tree.get());
    page.resize(1200, 700);
    page.show();
    QAbstractItemModel *shown = page.m_pTreeGrp->model();
    ASSERT_NE(shown, nullptr);
    const QStringList names = shownNames(shown);
    for (const char *listed : {"Site", "Recorder", "Recorder ch1", "Recorder ch2"})
        EXPECT_TRUE(names.contains(QLatin1String(listed))) << listed << ": " << names.join('|').toStdString();
    for (const char *unlisted : {"Recorder ch3", "Switch", "Switch ch1", "Switch ch2", "Speaker", "Speaker ch1"})
        EXPECT_FALSE(names.contains(QLatin1String(unlisted))) << unlisted << ": " << names.join('|').toStdString();

    // The filter edit searches names, case-insensitively, literally.
    QTest::keyClicks(page.m_FilterEdit, QStringLiteral("CH2"));
    const QStringList found = shownNames(shown);
    EXPECT_TRUE(found.contains(QStringLiteral("Recorder ch2"))) << found.join('|').toStdString();
    EXPECT_FALSE(found.contains(QStringLiteral("Recorder ch1"))) << found.join('|').toStdString();
    EXPECT_FALSE(found.contains(QStringLiteral("Switch ch2"))) << found.join('|').toStdString();
    page.m_FilterEdit->clear();
    EXPECT_EQ(shownNames(shown), names);
}
