// Alarm schedule templates: the built-in ones of a fresh database, the day
// plans they are stored as, the model's rows, check marks and deletes, and
// the model filling after the start-up load whenever it was made.
#include "ydschedulemodel.h"
#include "ydscheduledelegate.h"

#include "databasewrap.h"
#include "ydchannelalarmconfig.h"
#include "language_text.h"

#include "test_support.h"
#include "alarm_case_clock.h"
#include "yd_clock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <memory>

using yd::test::waitUntil;

namespace {

// Gives each test its own database file with the current schema and a cache over it. The model is
// left to the tests, because some need it made before the load and others after.
class AlarmSchedules : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("Alarm"));
        w->setCreateKey(false);
        w->open(dir.file(QStringLiteral("Alarm.db")));
        // The tables have to exist before the first reload reads the templates.
        ASSERT_TRUE(w->sendSql([](ydDataBase *db) { YdChannelAlarmConfigTable::upgradeSchema(db); }));
        cache = std::make_unique<ydChannelAlarm>();
    }
    void TearDown() override
    {
        // The order matters. The model goes first, as it was built on the cache; the database is
        // released next, and events already posted are delivered while the cache still exists.
        model.reset();
        DataBaseWrap::release(QStringLiteral("Alarm"));
        QCoreApplication::sendPostedEvents();
        cache.reset();
        // These containers outlive a test and hold raw pointers. qDeleteAll frees the objects but
        // leaves the pointers in place, so the clear() must follow or the next test would find
        // dangling entries.
        qDeleteAll(startupScheduleList());
        startupScheduleList().clear();
        // Also frees the records that tests create with new and insert into the map; a test must
        // not delete them itself.
        qDeleteAll(channelAlarmConfigMap());
        channelAlarmConfigMap().clear();
        configTableRecreated = false;
    }
    void reloadAndWait()
    {
        // The spy is made before the reload starts, so the end of the load cannot be missed.
        QSignalSpy loaded(cache.get(), &ydChannelAlarm::schedulesLoaded);
        cache->reload(nullptr);
        ASSERT_TRUE(waitUntil([&] { return loaded.size() == 1; }));
    }
    // Reads one day's stored plan, a number in which bit n stands for the day's half hour n.
    // Yields -1 if the row is missing or the query fails; a plan of 48 bits is never negative, so
    // the two cannot be confused.
    qint64 plan(quint64 id, const char *day)
    {
        qint64 v = -1;
        yddb::alarmDb()->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            // A column name cannot be bound as a value, so it is put into the text, and callers
            // pass literal column names. The ID is bound.
            q.prepare(QStringLiteral("SELECT %1 FROM TAlarmSchedule WHERE ID = :ID").arg(QLatin1String(day)));
            q.bindValue(0, id);
            if (q.exec() && q.next())
                v = q.value(0).toLongLong();
        });
        return v;
    }
    // Builds a whole week that is off except for the listed cells, which count from Sunday 00:00.
    // An empty list gives a week that is all off.
    static QByteArray grid(std::initializer_list<int> cells)
    {
        QByteArray g(336, '\0');
        for (int c : cells)
            g[c] = 1;
        return g;
    }

    // Declared first and so destroyed last: the directory with the database file outlives the
    // cache and the model.
    yd::test::TempDir dir;
    std::unique_ptr<ydChannelAlarm> cache;
    std::unique_ptr<YdScheduleModel> model;
};

TEST_F(AlarmSchedules, AFreshDatabaseGetsOffOnAndWorkdays)
{
    reloadAndWait();
    model = std::make_unique<YdScheduleModel>(cache.get());
    ASSERT_EQ(model->rowCount(), 3);
    const char *names[] = {"OFF", "ON", "5*24"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(model->rows()[i]->ID, quint64(i + 1));
        EXPECT_EQ(model->index(i, 1).data().toString(), names[i]);
    }
    for (int c = 0; c < 336; ++c) {
        EXPECT_EQ(model->rows()[0]->halfHours[size_t(c)], 0) << c;
        EXPECT_EQ(model->rows()[1]->halfHours[size_t(c)], 1) << c;
        // Monday starts at cell 48 and Saturday at 6 * 48 = 288, so the 240 cells between them are
        // the five whole workdays.
        EXPECT_EQ(model->rows()[2]->halfHours[size_t(c)], (c >= 48 && c < 288) ? 1 : 0) << c;
    }
    EXPECT_TRUE(startupScheduleList().isEmpty()) << "the model took the templates";
}

TEST_F(AlarmSchedules, AModelMadeBeforeTheLoadFillsWhenTheLoadEnds)
{
    // The page asks for the model while the start-up load still waits on the
    // worker.
    QSemaphore hold;
    // Keeps the database worker busy until hold is released. The reload queues up behind it, which
    // makes sure that the model is built before the load can finish.
    yddb::alarmDb()->postSql([&](ydDataBase *) { hold.acquire(); });
    QSignalSpy loaded(cache.get(), &ydChannelAlarm::schedulesLoaded);
    cache->reload(nullptr);
    model = std::make_unique<YdScheduleModel>(cache.get());
    EXPECT_EQ(model->rowCount(), 0);
    // Made after the model, so only resets caused by the load are counted.
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return loaded.size() == 1; }));
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(reset.size(), 1) << "the views learn of the rows";
    EXPECT_TRUE(startupScheduleList().isEmpty());
    // A second load adds nothing the model already holds.
    reloadAndWait();
    EXPECT_EQ(model->rowCount(), 3);
}

TEST_F(AlarmSchedules, ArmingLooksTemplatesUpInTheModel)
{
    reloadAndWait();
    model = std::make_unique<YdScheduleModel>(cache.get());
    // Monday 08:00 to 08:29 only: cell 48 + 16.
    ASSERT_TRUE(model->addSchedule("mornings", grid({64})));
    // The three built-in templates hold IDs 1 to 3, so the first one added gets 4.
    const quint64 id = model->rows().last()->ID;
    EXPECT_EQ(id, 4u);
    // Cell 64 is half hour 64 - 48 = 16 of Monday, and 1 << 16 = 65536.
    EXPECT_EQ(plan(id, "MondayPlan"), 65536);
    for (const char *day : {"SundayPlan", "TuesdayPlan", "SaturdayPlan"})
        EXPECT_EQ(plan(id, day), 0) << day;
    YdChannelAlarmConfig r;
    // The alarm record holds template IDs only, so isArmedNow() has to find the cells through the
    // templates the model holds.
    r.ScheduleID[0] = id;
    r.ScheduleID[1] = 3; // "5*24"
    // 21 December 2026 is a Monday. 08:10 falls in half hour 16, which is on, and 08:30 in half
    // hour 17, which is off. "5*24" covers the whole day and is armed both times.
    for (const auto &c : {std::make_tuple(QTime(8, 10), true, true), std::make_tuple(QTime(8, 30), false, true)}) {
        yd::ManualClock &clock = yd::test::alarmCaseClock(QDateTime(QDate(2026, 12, 21), std::get<0>(c)));
        yd::ScopedClock scoped(clock);
        EXPECT_EQ(r.isArmedNow(0), std::get<1>(c));
        EXPECT_EQ(r.isArmedNow(1), std::get<2>(c));
    }
    // A changed template keeps its new grid, and so does the table.
    model->modifySchedule(3, "evenings", grid({48 + 40}));
    EXPECT_EQ(model->index(3, 1).data().toString(), "evenings");
    // The exact value also shows that the old bit 16 is gone: only bit 40, Monday 20:00, is left.
    // The cast comes before the shift because 1 << 40 does not fit an int.
    EXPECT_EQ(plan(id, "MondayPlan"), qint64(1) << 40);
}

// A change the store refuses leaves the list as the store has it: the row
// keeps its old name and cells.
TEST_F(AlarmSchedules, AChangeTheStoreRefusesKeepsTheOldTemplate)
{
    reloadAndWait();
    model = std::make_unique<YdScheduleModel>(cache.get());
    ASSERT_TRUE(model->addSchedule("mornings", grid({64})));
    const quint64 id = model->rows().last()->ID;
    // The trigger aborts every UPDATE of the table but lets reads through, so modifySchedule()
    // fails at the store while plan() can still look at the row. It is created after the insert
    // and its setup is itself checked.
    ASSERT_TRUE(yddb::alarmDb()->sendSql([](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON TAlarmSchedule "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }));
    const bool stored = model->modifySchedule(3, "evenings", grid({48 + 40}));
    EXPECT_FALSE(stored);
    EXPECT_EQ(model->index(3, 1).data().toString(), "mornings");
    // Both cells are checked, since a half-done change could have set the new one, 88, or cleared
    // the old one, 64.
    EXPECT_EQ(model->rows().at(3)->halfHours[64], 1);
    EXPECT_EQ(model->rows().at(3)->halfHours[48 + 40], 0);
    EXPECT_EQ(plan(id, "MondayPlan"), 65536);
}

TEST_F(AlarmSchedules, CheckMarksAndTheHeaderLeaveTheBuiltInRowsOut)
{
    reloadAndWait();
    model = std::make_unique<YdScheduleModel>(cache.get());
    // The signal's first argument is a Qt::CheckState number: 0 clear, 1 partly checked, 2
    // checked.
    QSignalSpy header(model.get(), &YdScheduleModel::checkStateToHeaderView);
    // The built-in row accepts the check mark, but the header state stays clear.
    EXPECT_TRUE(model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(header.last()[0].toInt(), 0) << "OFF does not count";
    EXPECT_TRUE(model->setData(model->index(2, 0), Qt::Checked, Qt::CheckStateRole));
    // "5*24" is the only row that counts here, so checking it alone makes the header fully
    // checked.
    EXPECT_EQ(header.last()[0].toInt(), 2);
    ASSERT_TRUE(model->addSchedule("x", grid({})));
    // The new row arrives unchecked, so one of the two counted rows is checked; adding a row has
    // to send the header state again.
    EXPECT_EQ(header.last()[0].toInt(), 1);
    // Partly checked unchecks.
    EXPECT_TRUE(model->setData(model->index(2, 0), Qt::PartiallyChecked, Qt::CheckStateRole));
    EXPECT_FALSE(model->rows()[2]->checked);
    // An edit in the name column is refused: names change through modifySchedule().
    EXPECT_FALSE(model->setData(model->index(2, 1), Qt::Checked, Qt::EditRole));
    EXPECT_EQ(int(model->flags(model->index(0, 0))), int(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), languageText(2453));

    // The buttons' states.
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    model->setButtonState(model->index(1, 2), 1);
    model->setButtonState(model->index(1, 2), 1);
    model->setButtonState(model->index(2, 3), 2);
    // The repeated call with the same state sends nothing, so three calls give two signals and
    // hovering does not repaint needlessly.
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(model->index(1, 2).data(YdScheduleModel::ButtonStateRole).toInt(), 1);
    model->refreshChangedRows();
    // Both buttons that were not in state 0 go back to it, with one signal each: 2 + 2.
    EXPECT_EQ(changed.size(), 4);
    EXPECT_EQ(model->index(2, 3).data(YdScheduleModel::ButtonStateRole).toInt(), 0);

    // With two rows only the header is always clear.
    model->onCheckStateChange(2);
    for (const AlarmScheduleInfo *s : model->rows())
        EXPECT_TRUE(s->checked);
}

TEST_F(AlarmSchedules, DeletingTemplatesSkipsNeverAndAlwaysAndDisarmsTheirUsers)
{
    reloadAndWait();
    model = std::make_unique<YdScheduleModel>(cache.get());
    EXPECT_FALSE(model->deleteSelected()) << "nothing checked";
    ASSERT_TRUE(model->addSchedule("a", grid({1})));
    ASSERT_TRUE(model->addSchedule("b", grid({2})));
    // The IDs are copied now because the rows are gone after the delete, while the record is still
    // checked against them.
    const quint64 a = model->rows()[3]->ID, b = model->rows()[4]->ID;
    // A linkage record that uses both.
    auto *r = new YdChannelAlarmConfig(7, true);
    r->ScheduleID[0] = a;
    r->ScheduleID[5] = b;
    r->ScheduleID[6] = 3;
    channelAlarmConfigMap().insert(ChannelConfigKey(7, true), r);

    // All five rows get checked and only "5*24" is taken back out, so rows 0 and 1 are still
    // checked when the delete runs and must be skipped by it.
    model->onCheckStateChange(2);
    model->rows()[2]->checked = false; // keep "5*24"
    EXPECT_TRUE(model->deleteSelected());
    model->refreshView();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->rows()[0]->ID, 1u);
    EXPECT_EQ(model->rows()[1]->ID, 2u);
    // A deleted template's ID must not stay behind in a record: each slot that used it falls back
    // to never, and the record is marked modified. Slot 6 uses a template that stays and keeps its
    // ID.
    EXPECT_EQ(r->ScheduleID[0], kScheduleNever);
    EXPECT_EQ(r->ScheduleID[5], kScheduleNever);
    EXPECT_EQ(r->ScheduleID[6], 3u);
    EXPECT_TRUE(r->modified);

    // Row 2 is "5*24". It comes with a fresh database but can be deleted like an added one.
    EXPECT_TRUE(model->deleteSchedule(2));
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(r->ScheduleID[6], kScheduleNever);
    // Starts at -1 so that a failed query cannot pass for a count.
    int rows = -1;
    yddb::alarmDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (q.exec("SELECT count(*) FROM TAlarmSchedule") && q.next())
            rows = q.value(0).toInt();
    });
    EXPECT_EQ(rows, 2);
}

// "Never" and "always" arm without a template: deleting "always" disarmed
// every always-armed alarm for good, and an edit was stored but ignored.
TEST_F(AlarmSchedules, NeverAndAlwaysCanBeNeitherDeletedNorEdited)
{
    reloadAndWait();
    model = std::make_unique<YdScheduleModel>(cache.get());
    auto *r = new YdChannelAlarmConfig(7, true);
    r->ScheduleID[0] = kScheduleNever;
    r->ScheduleID[1] = kScheduleAlways;
    channelAlarmConfigMap().insert(ChannelConfigKey(7, true), r);
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        const quint64 id = model->rows()[row]->ID;
        const QString name = model->rows()[row]->Name;
        // The stored plan is read before the attempt, to compare the table as well as the model's
        // row.
        const qint64 sunday = plan(id, "SundayPlan");
        EXPECT_FALSE(model->modifySchedule(row, "weekdays", grid({1, 2, 3})));
        EXPECT_EQ(model->rows()[row]->Name, name);
        EXPECT_EQ(plan(id, "SundayPlan"), sunday) << "the store keeps it";
        EXPECT_FALSE(model->deleteSchedule(row));
        ASSERT_EQ(model->rowCount(), 3);
        EXPECT_EQ(model->rows()[row]->ID, id);
        // The view has to know too: with the item disabled in both button columns, a row offers
        // neither edit nor delete.
        for (int column : {YdScheduleDelegate::EditColumn, YdScheduleDelegate::DeleteColumn})
            EXPECT_FALSE(model->flags(model->index(row, column)).testFlag(Qt::ItemIsEnabled)) << column;
    }
    EXPECT_EQ(r->ScheduleID[0], kScheduleNever);
    EXPECT_EQ(r->ScheduleID[1], kScheduleAlways) << "always-armed alarms stay armed";
    // A refused delete must leave the records that use the template alone, without even marking
    // them as changed.
    EXPECT_FALSE(r->modified);
    // The counterpart: the delete button of an ordinary template stays enabled, so the flags are
    // not simply off for all rows.
    EXPECT_TRUE(model->flags(model->index(2, YdScheduleDelegate::DeleteColumn)).testFlag(Qt::ItemIsEnabled));
}

} // namespace

// The row buttons show the pointer over them and a press: the delegate
// reaches the model's button states.
TEST_F(AlarmSchedules, TheRowButtonsShowHoverAndPress)
{
    reloadAndWait();
    model = std::make_unique<YdScheduleModel>(cache.get());
    QTableView view;
    // The view is its parent, so it is declared after the view and destroyed before it. The other
    // way round the view would delete an object on the stack.
    YdScheduleDelegate delegate(&view);
    view.setModel(model.get());
    view.setItemDelegate(&delegate);
    view.setMouseTracking(true);
    view.resize(500, 300);
    view.show();
    // Lets the view lay out its cells before visualRect() is asked for positions.
    QCoreApplication::processEvents();
    QSignalSpy operate(&delegate, &YdScheduleDelegate::OperateReq);
    // The built-in rows offer no buttons: a click there asks for nothing.
    for (int column : {YdScheduleDelegate::EditColumn, YdScheduleDelegate::DeleteColumn}) {
        // visualRect() gives viewport coordinates, which is why the mouse events go to the
        // viewport and not to the view.
        const QPoint at = view.visualRect(model->index(1, column)).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    EXPECT_EQ(operate.count(), 0);
    const QModelIndex edit = model->index(2, YdScheduleDelegate::EditColumn);
    const QPoint centre = view.visualRect(edit).center();
    // A move with no button held is what counts as hovering and gives state 1.
    QMouseEvent move(QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    EXPECT_EQ(edit.data(YdScheduleModel::ButtonStateRole).toInt(), 1) << "hovered";
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(edit.data(YdScheduleModel::ButtonStateRole).toInt(), 2) << "pressed";
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    // The release over the button ends the pressed state and sends the one request; hover and
    // press alone send none.
    EXPECT_EQ(edit.data(YdScheduleModel::ButtonStateRole).toInt(), 0);
    ASSERT_EQ(operate.count(), 1);
    EXPECT_EQ(operate.first().at(0).toInt(), 2);
    // Override cursors are kept in a stack for the whole application, so one set while hovering
    // would last into later tests. With an empty stack the call does nothing.
    QGuiApplication::restoreOverrideCursor();
}
