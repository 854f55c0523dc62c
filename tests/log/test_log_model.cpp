// The log page's table model and its two delegates.
#include "date_text.h"
#include "log_fixture.h"

#include "qlinedelegate.h"
#include "ydalarmlogtable.h"
#include "ydlocallogsmodel.h"
#include "ydlogsearchdelege.h"
#include "ydlogtypeinfo.h"
#include "ydsystemlogtable.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <thread>

using namespace logtest;

namespace {

QList<YdLogBaseClass *> records(int n, const QString &prefix = QStringLiteral("entry"))
{
    QList<YdLogBaseClass *> out;
    for (int i = 0; i < n; ++i) {
        auto *r = new YdAlarmLog;
        r->groupName = QStringLiteral("group %1").arg(i);
        r->channelName = QStringLiteral("ch%1").arg(i);
        r->typeText = QStringLiteral("type %1").arg(i);
        r->happenTime = QStringLiteral("2024-03-%1 10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        r->description = QStringLiteral("%1 %2").arg(prefix).arg(i);
        r->deviceName = QStringLiteral("dev %1").arg(i);
        r->recordFlag = i % 2 == 1;
        r->detailText = QStringLiteral("detail %1").arg(i);
        out << r;
    }
    return out;
}

QStringList column(const QAbstractItemModel &m, int c)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, c).data().toString();
    return out;
}

} // namespace

class LogModel : public LogTest {};

TEST_F(LogModel, PagesOfThirty)
{
    YdLocalLogsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.showPage(1, QString(), true), 1);
    EXPECT_EQ(model.rowCount(), 0);
    struct Case {
        int records, page, pages, rows;
        QString firstDescription;
    } cases[] = {
        {30, 1, 1, 30, "entry 0"}, {31, 1, 2, 30, "entry 0"}, {31, 2, 2, 1, "entry 30"},
        {31, 0, 2, 30, "entry 0"}, {31, 9, 2, 1, "entry 30"}, {95, 3, 4, 30, "entry 60"},
    };
    for (const Case &c : cases) {
        model.setLogs(records(c.records));
        EXPECT_EQ(model.showPage(c.page, QString(), true), c.pages) << c.records << "/" << c.page;
        ASSERT_EQ(model.rowCount(), c.rows);
        EXPECT_EQ(model.index(0, 0).data().toInt(), 1) << "rows count from 1 on every page";
        EXPECT_EQ(model.index(0, 5).data().toString(), c.firstDescription);
    }
}

TEST_F(LogModel, KeyMatchesDescriptionChannelOrTimeIgnoringCase)
{
    YdLocalLogsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setLogs(records(40));
    struct Case {
        QString key;
        int count;
    } cases[] = {
        {"ENTRY 3", 11},   // entry 3 and entry 30..39
        {"CH1", 11},       // ch1, ch10..19
        {"2024-03-02", 2}, // days repeat every 28 entries
        {"group 1", 0},    // group names are not searched
        {"type", 0},       // nor type texts
        {"", 40},
    };
    for (const Case &c : cases) {
        model.showPage(1, c.key, true);
        EXPECT_EQ(model.filteredCount(), c.count) << c.key.toStdString();
    }
    model.showPage(1, QStringLiteral("entry 3"), true);
    EXPECT_EQ(model.showPage(2, QStringLiteral("ignored"), false), 1); // paging keeps the stored key
    EXPECT_EQ(model.filteredLog(1)->description, QStringLiteral("entry 30"));
    EXPECT_EQ(model.filteredLog(99), nullptr);
}

TEST_F(LogModel, ColumnSets)
{
    YdLocalLogsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setLogs(records(2));
    struct Case {
        int kind;
        bool local;
        QStringList headers;
        QStringList row1;
    } cases[] = {
        {0, true, {"t154", "t478", "t479", "t481", "t482", "t483"},
         {"2", "group 1", "ch1", "type 1", "2024-03-02 10:00:00", "entry 1"}},
        {2, true, {"t154", "t481", "t482", "t483"}, {"2", "type 1", "2024-03-02 10:00:00", "entry 1"}},
        {1, false, {"t154", "t480", "t479", "t481", "t482", "t483", "t2543", "t2544"},
         {"2", "dev 1", "ch1", "type 1", "2024-03-02 10:00:00", "entry 1", "t2545", "detail 1"}},
    };
    for (const Case &c : cases) {
        model.setMode(c.kind, c.local);
        model.showPage(1, QString(), true);
        QStringList headers, row;
        for (int i = 0; i < model.columnCount(); ++i) {
            headers << model.headerData(i, Qt::Horizontal).toString();
            row << model.index(1, i).data().toString();
            EXPECT_EQ(model.headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 132);
        }
        EXPECT_EQ(headers, c.headers);
        EXPECT_EQ(row, c.row1);
    }
    // Column 6 of the device set is empty without a recording.
    EXPECT_EQ(model.index(0, 6).data().toString(), QString());
    EXPECT_FALSE(model.index(0, 1).data(Qt::ToolTipRole).isValid());
}

TEST_F(LogModel, EntriesWrittenByThreadsAtOnceAreAllFoundPageByPage)
{
    constexpr int kThreads = 4, kEach = 50;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                YdSystemLog log;
                log.userId = 1;
                log.happenTime = formatDateTime(QDateTime(QDate(2024, 3, 1 + t), QTime(0, 0)).addSecs(i * 60),
                                                QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                log.logType = 5;
                log.content = 5;
                log.comment = QStringLiteral("writer %1 entry %2").arg(t).arg(i);
                YdSystemLogTable().insertLog(log);
            }
        });
    for (auto &w : writers)
        w.join();
    flush();
    YdLogTypeInfo info([](int) { return false; });
    LogSink sink;
    info.searchLocalLogs(nullptr, {}, 5, QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                         QDateTime(QDate(2024, 3, 8), QTime(0, 0)), YdLogTypeInfo::System, &sink);
    const auto found = sink.next();
    sink.results.clear(); // the model owns them now
    YdLocalLogsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setMode(YdLogTypeInfo::System, true);
    model.setLogs(found);
    const int pages = model.showPage(1, QString(), true);
    EXPECT_EQ(pages, 7); // 200 rows, 30 a page
    QSet<QString> seen;
    for (int p = 1; p <= pages; ++p) {
        model.showPage(p, QString(), false);
        EXPECT_EQ(model.rowCount(), p < pages ? 30 : 20);
        for (const QString &d : column(model, 3))
            seen.insert(d);
    }
    EXPECT_EQ(seen.size(), kThreads * kEach);
}

TEST_F(LogModel, LineDelegateDrawsALineUnderEachCell)
{
    QTableView view;
    QStandardItemModel m(2, 2);
    view.setModel(&m);
    QLineDelegate d(&view);
    EXPECT_EQ(d.pen().width(), 0);
    EXPECT_EQ(d.pen().style(), view.gridStyle());
    QImage img(40, 20, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QStyleOptionViewItem opt;
    opt.rect = QRect(0, 0, 40, 20);
    opt.state = QStyle::State_HasFocus | QStyle::State_Enabled;
    d.paint(&p, opt, m.index(0, 0));
    p.end();
    EXPECT_EQ(img.pixelColor(20, 19), d.pen().color());
    EXPECT_EQ(img.pixelColor(20, 10), QColor(Qt::white));
}

TEST_F(LogModel, SearchDelegateTogglesOnlyInsideTheCheckBox)
{
    QStandardItemModel m;
    auto *root = new QStandardItem(QStringLiteral("All"));
    root->setData(QStringLiteral("UnShowCheckBox"), LogSearchCheckRole);
    auto *group = new QStandardItem(QStringLiteral("NVR"));
    group->setData(1, LogSearchCheckRole);
    auto *ch = new QStandardItem(QStringLiteral("Door"));
    ch->setData(2, LogSearchCheckRole);
    group->appendRow(ch);
    root->appendRow(group);
    m.appendRow(root);
    for (QStandardItem *i : {root, group, ch})
        i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    QTreeView view;
    view.setModel(&m);
    view.setItemDelegate(new YdLogSearchDelege(&view));
    view.expandAll();
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    auto checkBoxAt = [&](const QModelIndex &idx) {
        QStyleOptionViewItem opt;
        opt.initFrom(view.viewport());
        opt.rect = view.visualRect(idx);
        opt.index = idx;
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        opt.widget = &view;
        return view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &view).center();
    };
    const QModelIndex gi = m.indexFromItem(group), ci = m.indexFromItem(ch), ri = m.indexFromItem(root);
    struct Step {
        QModelIndex index;
        Qt::MouseButton button;
        bool inBox;
        QStandardItem *item;
        QVariant after;
    } steps[] = {
        {gi, Qt::LeftButton, true, group, 2},   // partly checked becomes checked
        {ci, Qt::LeftButton, true, ch, 0},      // checked becomes unchecked
        {ci, Qt::RightButton, true, ch, 0},     // right button does nothing
        {gi, Qt::LeftButton, false, group, 2},  // beside the box does nothing
        {ri, Qt::LeftButton, true, root, QStringLiteral("UnShowCheckBox")},
    };
    for (const Step &s : steps) {
        const QPoint pos = s.inBox ? checkBoxAt(s.index) : view.visualRect(s.index).center() + QPoint(30, 0);
        QTest::mouseClick(view.viewport(), s.button, Qt::NoModifier, pos);
        EXPECT_EQ(s.item->data(LogSearchCheckRole), s.after) << s.item->text().toStdString();
    }
}
