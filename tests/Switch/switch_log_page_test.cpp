// The switch log page: the search through the settings dialog against the
// simulated switch, the filter by sub type and port at reply time, paging,
// the page number field, and the export read back by openpyxl.
#include "switch_test_texts.h"
#include "switch_settings_fixture.h"

#include "yddatetimeedit.h"
#include "ydcombobox.h"
#include "ydclientsvgpushbtn.h"
#include "ydlineedit.h"
#include "ydremoteswitchsettinglog.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

using namespace switch_settings;
using yd::test::waitUntil;

namespace {

// A switch log row as the switch sends it.
QJsonObject logRow(const QString &main, const QString &sub, int day, int minute, const QJsonValue &port,
                   const QString &ip = "192.168.1.9")
{
    // The switch writes dates with colons and numbers padded to two digits: day 10, minute 5 give
    // "2026:12:10" and "10:05:00".
    QJsonObject o{{"main_type", main}, {"sub_type", sub}, {"start_date", QString("2026:12:%1").arg(day, 2, 10, QChar('0'))},
                  {"start_time", QString("10:%1:00").arg(minute, 2, 10, QChar('0'))}, {"ip", ip}};
    // A default QJsonValue() is null, not undefined, so a login row still carries "port": null;
    // passing QJsonValue::Undefined is what leaves the key out.
    if (!port.isUndefined())
        o["port"] = port;
    return o;
}

QJsonObject logReply(const QJsonArray &rows) { return QJsonObject{{"data", QJsonObject{{"log", rows}}}}; }

// Rows 0..n-1 of alternating kinds; row i is at minute i % 60 of day 10 + i / 60.
QJsonArray manyRows(int n)
{
    // Even rows are logins without a port, odd rows are alarms at port 1 + i % 18. Because i is
    // odd there, the alarm ports are even: row 1 is at port 2, row 17 at port 18, row 19 at port 2
    // again. Row 74 falls on day 11, minute 14.
    QJsonArray rows;
    for (int i = 0; i < n; ++i)
        rows.append(i % 2 ? logRow("Alarm", "POE power on", 10 + i / 60, i % 60, 1 + i % 18)
                          : logRow("Account", "Login", 10 + i / 60, i % 60, QJsonValue()));
    return rows;
}

void pressKey(QWidget *w, Qt::Key key) { QTest::keyClick(w, key); }

// The page takes its texts when it is built: the table is loaded first.
struct LogTextsLoaded {
    LogTextsLoaded()
    {
        switch_test::loadTexts();
    }
};

// Drives the page alone, without dialog or switch: the tests hand replies straight to
// AnalysisSwitchLog and read the result from the page's model and widgets.
class SwitchLogPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One helper is created by the first test and kept for the whole run; it is made the
        // current instance again before each test.
        static Model_MsgHelper *helper = nullptr;
        if (!helper)
            helper = new Model_MsgHelper;
        Model_MsgHelper::setInstance(helper);
        // This code gives 18 ports, Eth1 to Eth16 and then G1 and G2; the port names the tests
        // expect rest on it unless they call setPorts themselves.
        page.setPorts(quint64(kType16));
        // Fatal mode aborts the run as soon as the model's signals and its row data disagree, so
        // each later reply and page change is also a check of the model.
        tester = std::make_unique<QAbstractItemModelTester>(page.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    // Covers the rows of the page being shown, at most 30, from top to bottom, and not the whole
    // log.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < page.model()->rowCount(); ++r)
            out << page.model()->index(r, c).data().toString();
        return out;
    }
    // Members are built in the order they are declared, so this one must stay above the page,
    // which reads its texts in its constructor.
    LogTextsLoaded texts;
    ydRemoteSwitchSettingLog page;
    // Declared after the page so that it is destroyed first, while the model it watches still
    // exists.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(SwitchLogPage, PagesOfThirtyRows)
{
    const struct {
        int rows;
        int pages;
        // An empty log still counts as one page, and a full page of 30 opens no second one: 31
        // rows make 30 + 1, 61 rows make 30 + 30 + 1.
        int lastPageRows;
    } cases[] = {{0, 1, 0}, {30, 1, 30}, {31, 2, 1}, {61, 3, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        // The 31-row case ends on page 2, so the "1" expected in the field for 61 rows also shows
        // that a new reply returns to the first page.
        page.AnalysisSwitchLog(logReply(manyRows(c.rows)));
        EXPECT_EQ(page.pageCount(), c.pages);
        EXPECT_EQ(page.m_pLabPage->text(), QString("/%1").arg(c.pages));
        EXPECT_EQ(page.m_pEditPage->text(), "1");
        EXPECT_EQ(page.model()->rowCount(), qMin(c.rows, 30));
        page.m_pBtnLast->click();
        EXPECT_EQ(page.model()->rowCount(), c.lastPageRows);
        if (c.rows > 0) {
            EXPECT_EQ(page.model()->index(0, 0).data().toInt(), 1) << "numbering restarts on every page";
            EXPECT_EQ(page.m_pEditPage->text(), QString::number(c.pages));
        }
    }
}

TEST_F(SwitchLogPage, PagerButtonsAndThePageField)
{
    // Row 74 is the last in the reply and stands at day 10 + 74 / 60 = 11, minute 74 % 60 = 14,
    // which is the time expected on top.
    page.AnalysisSwitchLog(logReply(manyRows(75))); // three pages
    // The last element of the reply comes first.
    EXPECT_EQ(column(1).first(), "12/11/2026 10:14:00");
    // The steps depend on their order: each starts on the page the one before it left. Typed
    // numbers above the count go to the last page, 0 and letters go to the first, and the field is
    // rewritten with the page reached. The last step clicks to page 3 first, as typing 0 on page 1
    // would show no move.
    const struct {
        const char *step;
        std::function<void()> act;
        int page;
        QString field;
    } steps[] = {
        {"next", [&] { page.m_pBtnNext->click(); }, 2, "2"},
        {"next", [&] { page.m_pBtnNext->click(); }, 3, "3"},
        {"next at the end", [&] { page.m_pBtnNext->click(); }, 3, "3"},
        {"previous", [&] { page.m_pBtnPrev->click(); }, 2, "2"},
        {"first", [&] { page.m_pBtnFirst->click(); }, 1, "1"},
        {"previous at the start", [&] { page.m_pBtnPrev->click(); }, 1, "1"},
        {"typed 2", [&] { page.m_pEditPage->setText("2"); pressKey(page.m_pEditPage, Qt::Key_Return); }, 2, "2"},
        {"typed above the count", [&] { page.m_pEditPage->setText("9"); pressKey(page.m_pEditPage, Qt::Key_Enter); }, 3, "3"},
        {"typed the last while on it", [&] { page.m_pEditPage->setText("3"); pressKey(page.m_pEditPage, Qt::Key_Return); }, 3, "3"},
        {"typed letters", [&] { page.m_pEditPage->setText("ab"); pressKey(page.m_pEditPage, Qt::Key_Return); }, 1, "1"},
        {"typed 0", [&] { page.m_pBtnLast->click(); page.m_pEditPage->setText("0"); pressKey(page.m_pEditPage, Qt::Key_Return); }, 1, "1"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(page.currentPage(), s.page);
        EXPECT_EQ(page.m_pEditPage->text(), s.field);
        // 75 rows fill two pages of 30 and leave 15 for the third.
        const int expectedRows = s.page == 3 ? 15 : 30;
        EXPECT_EQ(page.model()->rowCount(), expectedRows);
    }
}

TEST_F(SwitchLogPage, SubTypeAndPortChosenAtReplyTimeDecide)
{
    // The table shows these in reverse, so the port cells start with port 18 (G2), then the two
    // logins without a port, then 17 (G1) and port 3 twice.
    const QJsonArray rows{logRow("Alarm", "POE power on", 10, 1, 3), logRow("Alarm", "POE power off", 10, 2, 3),
                          logRow("Alarm", "POE power on", 10, 3, 17), logRow("Account", "Login", 10, 4, QJsonValue()),
                          logRow("Account", "Login", 10, 5, QJsonValue::Null), logRow("System", "ChangeTime", 10, 6, 18)};
    const struct {
        const char *name;
        int mainType;
        QString sub; // text of the sub type entry
        int port;    // port combo index
        // A chosen port also drops the rows that have none, which is why the logins vanish at port
        // 3 and the last case is empty.
        QStringList ports; // the port cells, in table order
    } cases[] = {
        {"all", 0, languageText(14), 0, {"G2", "", "", "G1", "Eth3", "Eth3"}},
        {"PoE on", 4, languageText(1992), 0, {"G1", "Eth3"}},
        {"port 3", 0, languageText(14), 3, {"Eth3", "Eth3"}},
        {"PoE on at G1", 4, languageText(1992), 17, {"G1"}},
        {"login, a port chosen", 3, languageText(2160), 3, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The sub type list has to be filled for the main type before an entry is picked from it,
        // and both choices must stand before the reply is handed over, since that is when they are
        // read.
        page.SetSubType(c.mainType);
        page.m_comSubType->setCurrentText(c.sub);
        // setCurrentText on a combo box that cannot be edited does nothing when the text is not in
        // the list; without this check the case would run with the wrong filter.
        ASSERT_EQ(page.m_comSubType->currentText(), c.sub);
        page.m_comPortType->setCurrentIndex(c.port);
        page.AnalysisSwitchLog(logReply(rows));
        EXPECT_EQ(column(4), c.ports);
    }
    // The hidden filter leaves the switch's clock changes out.
    page.SetSubType(0);
    // The last case left port 3 chosen, which would hide the logins and both other ports.
    page.m_comPortType->setCurrentIndex(0);
    page.AnalysisSwitchLog(logReply(rows));
    // The ChangeTime row leaves the view, six rows becoming five, while the result list keeps all
    // six.
    page.FilterLogInfo();
    EXPECT_EQ(page.viewList().size(), 5);
    EXPECT_EQ(page.resultList().size(), 6);
}

TEST_F(SwitchLogPage, CellsSubTypeListsAndPortNames)
{
    // Unknown codes show as they came; known ones in words.
    page.AnalysisSwitchLog(logReply({logRow("Operate", "Frobnicate", 10, 1, 2), logRow("Alarm", "POEPowerMax", 10, 2, 18)}));
    // The alarm was second in the reply and so comes first in the table.
    EXPECT_EQ(column(2), (QStringList{languageText(2551), languageText(1983)}));
    EXPECT_EQ(column(3), (QStringList{languageText(1996), "Frobnicate"}));
    EXPECT_EQ(column(5), (QStringList{"192.168.1.9", "192.168.1.9"}));
    EXPECT_EQ(page.model()->index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(page.model()->headerData(5, Qt::Horizontal).toString(), languageText(736));

    const struct {
        qint64 type;
        int count;
        QStringList ends; // first, last entries after "All"
        bool advanced;
    } models[] = {{kType16, 18, {"Eth1", "G2"}, true},
                  {kType4, 5, {"Eth1", "G1"}, false},
                  {qint64(7) << 40, 9, {}, false}};
    // One call must bring the page's port count, the model's port count and the port list into
    // step.
    for (const auto &m : models) {
        SCOPED_TRACE(m.count);
        page.setPorts(quint64(m.type));
        EXPECT_EQ(page.portCount(), m.count);
        EXPECT_EQ(page.model()->portCount(), m.count);
        EXPECT_EQ(page.m_comPortType->itemText(0), languageText(14));
        if (!m.ends.isEmpty()) {
            // "All" takes index 0, so port p sits at index p and the list is one longer than the
            // port count.
            EXPECT_EQ(page.m_comPortType->count(), m.count + 1);
            EXPECT_EQ(page.m_comPortType->itemText(1), m.ends.first());
            EXPECT_EQ(page.m_comPortType->itemText(m.count), m.ends.last());
        } else {
            // For the third code nine ports are counted but none is listed; "All" stands alone.
            EXPECT_EQ(page.m_comPortType->count(), 1);
        }
        for (const int main : {0, 2}) {
            page.SetSubType(main);
            // The entry with text 2564 closes the sub type list just for the models marked
            // advanced, under both main types tried here.
            EXPECT_EQ(page.m_comSubType->itemText(page.m_comSubType->count() - 1) == languageText(2564), m.advanced);
        }
    }
    // The G ports follow the Eth ports and count from 1 again: with 18 ports, 16 is Eth16, 17 is
    // G1 and 18 is G2, while with 5 ports G1 is already port 5.
    const struct {
        int count, port;
        const char *name;
    } names[] = {{5, 5, "G1"}, {5, 4, "Eth4"}, {9, 9, "G1"}, {9, 1, "Eth1"}, {18, 16, "Eth16"}, {18, 17, "G1"}, {18, 18, "G2"}};
    for (const auto &n : names) {
        page.model()->setPortCount(n.count);
        EXPECT_EQ(page.model()->portName(n.port), n.name) << n.count << " " << n.port;
    }
    // The page is still set to the last model of the table above, so these list lengths belong to
    // a model that is not advanced.
    page.SetSubType(1);
    EXPECT_EQ(page.m_comSubType->count(), 4);
    page.SetSubType(4);
    EXPECT_EQ(page.m_comSubType->count(), 7);
}

TEST_F(SwitchLogPage, DatesFileNamesAndBadReplies)
{
    // A date is turned round when all three parts are there; with a part missing or empty the text
    // comes back unchanged.
    const struct {
        const char *in, *out;
    } dates[] = {{"2026:12:19", "12/19/2026"}, {"2026:12", "2026:12"}, {"2026::19", "2026::19"}, {"", ""}};
    for (const auto &d : dates)
        EXPECT_EQ(ydRemoteSwitchSettingLog::switchDateText(d.in), d.out) << d.in;
    // The ending is added unless the name already has it in upper or lower case. Other dots, in
    // the name or in a folder, do not count as an ending, so "log.2024-06-12" keeps its tail.
    const struct {
        const char *in, *out;
    } files[] = {{"/tmp/log.2024-06-12", "/tmp/log.2024-06-12.xlsx"}, {"/tmp/log", "/tmp/log.xlsx"},
                 {"/tmp/a.b/log", "/tmp/a.b/log.xlsx"}, {"/tmp/a.b/x.y.z", "/tmp/a.b/x.y.z.xlsx"},
                 {"/tmp/log.xlsx", "/tmp/log.xlsx"}, {"/tmp/LOG.XLSX", "/tmp/LOG.XLSX"}};
    for (const auto &f : files)
        EXPECT_EQ(ydRemoteSwitchSettingLog::exportFileName(f.in), f.out) << f.in;

    // Three good rows go in first, so that a bad reply that cleared or changed the table would
    // show.
    page.AnalysisSwitchLog(logReply(manyRows(3)));
    ASSERT_EQ(page.model()->rowCount(), 3);
    const struct {
        const char *name;
        QJsonObject reply;
    } bad[] = {
        {"log not an array", {{"data", QJsonObject{{"log", "rows"}}}}},
        {"row not an object", logReply({1})},
        {"date a number", logReply({QJsonObject{{"start_date", 20261219}}})},
        {"port a text", logReply({QJsonObject{{"port", "3"}}})},
        {"port out of range", logReply({QJsonObject{{"port", 40}}})},
        {"data an array", {{"data", QJsonArray{}}}},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.name);
        // The check names a problem as text; an empty text means the reply can be used.
        EXPECT_FALSE(ydRemoteSwitchSettingLog::replyProblem(b.reply).isEmpty());
        page.AnalysisSwitchLog(b.reply);
        EXPECT_EQ(page.model()->rowCount(), 3) << "the rows stay";
    }
    // No log at all: an empty table of one page.
    page.AnalysisSwitchLog(QJsonObject{{"data", QJsonObject{{"other", 1}}}});
    // A data object without a log is a valid answer with no rows, unlike a log of the wrong type,
    // and it does replace the three rows.
    EXPECT_EQ(page.model()->rowCount(), 0);
    EXPECT_EQ(page.pageCount(), 1);
}

// ---- through the dialog, against the simulated switch ------------------------

class SwitchLogSearch : public SwitchSettings {
protected:
    // The assertion at the end leaves just this function, so callers must wrap the call in
    // ASSERT_NO_FATAL_FAILURE or they would go on with a null page.
    void openLogPage()
    {
        openDialog("big");
        QListWidget *list = dialog->pageList();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->type() == ydRemoteSwitchSetting::LogItem) {
                // The item's rectangle is in viewport coordinates, so the click must go to the
                // viewport and not to the list itself.
                const QRect r = list->visualItemRect(list->item(i));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
            }
        log = dialog->logPage();
        ASSERT_TRUE(log && log->isVisible());
    }
    // Reads a workbook with openpyxl: its rows as lists of texts (None as "").
    QJsonArray readWorkbook(const QString &path)
    {
        // Needs python3 with openpyxl on the machine. If the script fails, the checks below report
        // it and the result is an empty array.
        QProcess py;
        py.start("/usr/bin/python3",
                 {"-c",
                  "import json,sys,openpyxl\n"
                  "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                  "print(json.dumps([[('' if c is None else str(c)) for c in r] for r in ws.iter_rows(values_only=True)]))",
                  path});
        EXPECT_TRUE(py.waitForFinished(30000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
        return QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    }
    // Null until openLogPage has run; the page is obtained from the open dialog.
    ydRemoteSwitchSettingLog *log = nullptr;
    yd::test::TempDir out;
};

TEST_F(SwitchLogSearch, SearchesFiltersAndExportsWhatTheSwitchLogged)
{
    QJsonArray rows = manyRows(40); // 12/10 10:00 .. 10:39
    rows.append(logRow("System", "Reboot", 20, 0, QJsonValue()));       // outside the range
    // Last in the reply among the rows in range, at 10:50, so it must head the table.
    rows.append(logRow("Operate", "User Settings", 10, 50, QJsonValue()));
    sim.command("http_api_switch", "switch_log", {{"switch", "big"}, {"set", rows}});
    ASSERT_NO_FATAL_FAILURE(openLogPage());

    // Start after end: refused here, nothing goes out.
    log->m_pDateTimeEditStart->setDateTime(QDateTime(QDate(2026, 12, 11), QTime(0, 0)));
    log->m_pDateTimeEditEnd->setDateTime(QDateTime(QDate(2026, 12, 10), QTime(0, 0)));
    QTest::mouseClick(log->m_pBtnSearch, Qt::LeftButton);
    EXPECT_EQ(toast(), languageText(473));
    EXPECT_EQ(count("/API/switch/Maintenance/Log/Search"), 0);

    log->m_pDateTimeEditStart->setDateTime(QDateTime(QDate(2026, 12, 10), QTime(0, 0)));
    log->m_pDateTimeEditEnd->setDateTime(QDateTime(QDate(2026, 12, 10), QTime(23, 59, 59)));
    clearToast();
    QTest::mouseClick(log->m_pBtnSearch, Qt::LeftButton);
    ASSERT_TRUE(waitToast(1642));
    // The request carries month/day/year, although the switch writes its own rows as
    // year:month:day.
    const QJsonObject sent = requests("/API/switch/Maintenance/Log/Search").value(0).value("data").toObject();
    EXPECT_EQ(sent.value("start_date").toString(), "12/10/2026");
    EXPECT_EQ(sent.value("end_time").toString(), "23:59:59");
    EXPECT_EQ(sent.value("main_type").toString(), "All");
    // The 40 generated rows and the user settings row; the reboot on day 20 lies outside the
    // range. 41 rows make pages of 30 and 11.
    EXPECT_EQ(log->viewList().size(), 41);
    EXPECT_EQ(log->pageCount(), 2);
    EXPECT_EQ(log->model()->index(0, 3).data().toString(), languageText(1987)) << "the newest row first";

    // Alarms only, at Eth4: the rows the switch numbered 3, 21 and 39.
    log->m_pComMainType->setCurrentIndex(4);
    log->SetSubType(4);
    log->m_comPortType->setCurrentIndex(4);
    QTest::mouseClick(log->m_pBtnSearch, Qt::LeftButton);
    ASSERT_TRUE(waitCount("/API/switch/Maintenance/Log/Search", 2));
    // The request is counted before its reply has been shown, so the test also waits for the view
    // to shrink from 41 rows to 3.
    ASSERT_TRUE(waitUntil([&] { return log->viewList().size() == 3; }, 30000));
    EXPECT_EQ(requests("/API/switch/Maintenance/Log/Search").value(1).value("data").toObject().value("main_type").toString(),
              "Alarm");
    for (const YdSwitchLogEntry &e : log->viewList())
        EXPECT_EQ(e.port, 4);
    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    dialog->grab().save(yd::test::binDir() + "/../screenshots/switch_settings_log.png");

    // Back to everything, then export all 41 rows.
    log->m_pComMainType->setCurrentIndex(0);
    log->SetSubType(0);
    log->m_comPortType->setCurrentIndex(0);
    QTest::mouseClick(log->m_pBtnSearch, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return log->viewList().size() == 41; }, 30000));
    // The whole chosen name is kept; an earlier "switch.xlsx" is not touched.
    const QString earlier = out.file("switch.xlsx");
    {
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier export");
    }
    QStringList asked;
    bool replace = false;
    // Records each path the page asks about and answers with the current value of replace, which
    // the test changes between clicks.
    log->setReplaceConfirm([&](QWidget *, const QString &path) {
        asked << path;
        return replace;
    });
    log->setExportPathChooser([&](QWidget *) { return out.file("switch.log.2026"); });
    clearToast();
    QTest::mouseClick(log->btnexport, Qt::LeftButton);
    // Read without waiting: the export has finished by the time the click returns.
    EXPECT_EQ(toast(), languageText(1855));
    const QString written = out.file("switch.log.2026.xlsx");
    EXPECT_EQ(log->line_path->text(), written);
    EXPECT_TRUE(asked.isEmpty());
    {
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("earlier export"));
    }
    // The same name again: the file written exists, the save dialog asked
    // about another one, so the page asks; a no writes nothing.
    clearToast();
    QTest::mouseClick(log->btnexport, Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{written});
    EXPECT_TRUE(toast().isEmpty());
    replace = true;
    QTest::mouseClick(log->btnexport, Qt::LeftButton);
    EXPECT_EQ(toast(), languageText(1855));
    // One question for the refused export and one for the accepted one; the first export had no
    // file to replace.
    EXPECT_EQ(asked.size(), 2);
    const QJsonArray book = readWorkbook(written);
    // One header row and the 41 log rows, from both pages.
    ASSERT_EQ(book.size(), 42);
    EXPECT_EQ(book[0].toArray()[0].toString(), languageText(154));
    EXPECT_EQ(book[0].toArray()[5].toString(), languageText(736));
    for (int i = 1; i < book.size(); ++i) {
        const QJsonArray r = book[i].toArray();
        // Row 0 of the workbook is the header, so workbook row i belongs to view entry i - 1, and
        // i is also its printed number.
        const YdSwitchLogEntry &e = log->viewList().at(i - 1);
        EXPECT_EQ(r[0].toString(), QString::number(i)) << "all rows numbered from 1";
        EXPECT_EQ(r[1].toString(), YdSwitchSettingLogModel::timeText(e));
        EXPECT_EQ(r[3].toString(), log->model()->typeText(e.subType));
        // A port of -1 marks an entry without a port, which is exported as an empty cell.
        EXPECT_EQ(r[4].toString(), e.port == -1 ? QString() : log->model()->portName(e.port));
    }

    // A save that fails is said so; the path field keeps the last good file.
    log->setExportPathChooser([&](QWidget *) { return out.file("no/such/folder/x"); });
    clearToast();
    QTest::mouseClick(log->btnexport, Qt::LeftButton);
    EXPECT_EQ(toast(), languageText(1854));
    EXPECT_EQ(log->line_path->text(), written);

    // A reply that is not JSON: the dialog's error, the table keeps its rows.
    mode("/API/switch/Maintenance/Log/Search", "nonjson");
    clearToast();
    QTest::mouseClick(log->m_pBtnSearch, Qt::LeftButton);
    ASSERT_TRUE(waitToast(2384));
    EXPECT_EQ(log->viewList().size(), 41);
}

} // namespace
