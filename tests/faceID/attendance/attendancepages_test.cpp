// The attendance settings page and its rule pages, driven by events
// offscreen over a real base database: the basic rules with their
// cross-check, the overtime levels on the schedule chart, the leave groups
// and types, and the host that loads them once and writes them back.
#include "attendance_basicsetupwidget.h"
#include "attendance_holidaysetupwidget.h"
#include "attendance_leavesetupwidget.h"
#include "attendance_support.h"
#include "attpages_support.h"
#include "attendance_workovertimesetupwidget.h"
#include "date_text.h"
#include "model_msghelper.h"
#include "sspushbutton.h"
#include "widget_popup.h"
#include "widgets_env.h"
#include "ydattendancedelegates.h"
#include "ydattendancescheduleframe.h"
#include "ydattendancewidget.h"
#include "ydcheckallheaderview.h"
#include "ydholidaycalendar.h"
#include "ydfacedevbtn.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

using namespace atttest;

namespace {

// Inside the year calendar, which paints its day cells and arrows itself.
bool inCalendar(QWidget *w)
{
    // The walk starts at the widget itself, so the calendar counts as inside itself. A null widget
    // ends the loop at once and gives false.
    for (QWidget *p = w; p; p = p->parentWidget())
        if (qobject_cast<YdHolidayCalendar *>(p))
            return true;
    return false;
}

// Every label, button and box of a page shows a text or an icon.
void expectNoBlankControls(QWidget &page)
{
    // findChildren() searches the whole subtree, so controls nested in frames and child widgets
    // are checked too.
    for (QAbstractButton *b : page.findChildren<QAbstractButton *>()) {
        // isVisibleTo() asks whether the control would show if the page did. This lets a page
        // hidden behind another one in the stack be checked without being raised first.
        if (!b->isVisibleTo(&page) || inCalendar(b))
            continue;
        EXPECT_TRUE(!b->text().isEmpty() || !b->icon().isNull())
            << b->objectName().toStdString() << " " << b->metaObject()->className();
    }
    // A label that carries a pixmap needs no text and is skipped. The remaining ones must have
    // some text.
    for (QLabel *l : page.findChildren<QLabel *>())
        if (l->isVisibleTo(&page) && l->pixmap(Qt::ReturnByValue).isNull() && !inCalendar(l)) {
            EXPECT_FALSE(l->text().isEmpty())
                << l->objectName().toStdString() << " in " << l->parentWidget()->metaObject()->className();
        }
}

// Adds a toast sink to the database fixture, so that a test can read what a page told the
// operator. The config object that restart() replaces is inherited.
class AttPages : public AttendanceDb {
protected:
    void SetUp() override
    {
        // The database fixture is set up first and torn down last, so the toast instance is
        // swapped while the base is in place.
        AttendanceDb::SetUp();
        Model_MsgHelper::setInstance(&toasts);
    }
    void TearDown() override
    {
        // Unregister before the fixture is destroyed. The toasts member dies with it, and the
        // global instance would otherwise point at a dead object.
        Model_MsgHelper::setInstance(nullptr);
        AttendanceDb::TearDown();
    }
    // An empty result means that no toast is on screen, because a hidden popup counts as none. The
    // tests use this to assert that nothing was reported.
    QString toastText() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    // The popup outlives the page that raised it. Hide it before an action whose toast is checked,
    // or a leftover message could satisfy the check.
    void clearToast()
    {
        if (toasts.popup())
            toasts.popup()->hide();
    }
    // The table object of a program started anew over the same file.
    void restart() { config = std::make_unique<ydAttendanceConfigTable>(); }
    // Returns the first column of each row as text. A statement that fails gives an empty list,
    // just like one without rows, so a mistyped query can only be noticed where rows are expected.
    QStringList column(const QString &sql)
    {
        QStringList out;
        // The lambda captures locals by reference, so this relies on sendSql() having run it by
        // the time it returns.
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            if (q.exec(sql))
                while (q.next())
                    out.append(q.value(0).toString());
        });
        return out;
    }
    Model_MsgHelper toasts;
};

// ---- basic rules ----

TEST_F(AttPages, BasicRulesWeekendBitsAndRestText)
{
    Attendance_BasicSetupWidget page;
    // Bit d stands for box d: 96 is 32 + 64, bits 5 and 6, so the last two boxes are checked and
    // the first five are clear.
    page.setWeekendSettings(96);
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(page.weekdayBox(d)->isChecked(), d >= 5) << d;
    EXPECT_EQ(page.weekendSettings(), 96);
    // 255 has bit 7 set, which belongs to no box. Reading back gives the seven real bits, 127.
    page.setWeekendSettings(255);
    EXPECT_EQ(page.weekendSettings(), 127);

    // The cases run in order on one page, so the expected periods of a row include what earlier
    // rows left behind. Moving or removing a row changes the expectations of those after it. In
    // the last row, for example, the 05:00 start comes from the row before, while 06:00 is newly
    // read, and the fourth group is dropped.
    struct Case {
        const char *text;
        // Expected periods afterwards, "hh:mm-hh:mm" each.
        const char *p1, *p2, *p3;
    } cases[] = {
        {"07:00-07:30 11:00-12:00 18:00-19:00", "07:00-07:30", "11:00-12:00", "18:00-19:00"},
        // Two groups: nothing changes.
        {"06:00-06:30 12:30-13:00", "07:00-07:30", "11:00-12:00", "18:00-19:00"},
        // A group without "-" leaves its period; the others are read.
        {"05:00-05:30 12:00 17:00-18:30", "05:00-05:30", "11:00-12:00", "17:00-18:30"},
        // A part that is no time leaves that one edit.
        {"xx:00-06:00 10:00-yy 17:00-18:30 ignored", "05:00-06:00", "10:00-12:00", "17:00-18:30"},
    };
    for (const Case &c : cases) {
        page.setRestTime(QString::fromLatin1(c.text));
        const auto periods = page.restTimes();
        // An assertion that stops the test, since the loop below indexes three periods.
        ASSERT_EQ(periods.size(), 3);
        const char *want[3] = {c.p1, c.p2, c.p3};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(formatTime(periods[i].first, "hh:mm") + "-" + formatTime(periods[i].second, "hh:mm"),
                      QString::fromLatin1(want[i]))
                << c.text << " period " << i;
    }
}

TEST_F(AttPages, BasicRulesSaveIsRefusedWhenTimesDoNotFit)
{
    // Each case fills a new page, saves it and states whether the save must be refused.
    struct Case {
        const char *name;
        QTime on, off, arriveStart, leaveEnd;
        // Bit i puts rest period i in force: 1 is the first period and 4 the third.
        int restConfig;
        QTime rest[3][2];
        bool refused;
    };
    const QTime r0s(8, 0), r0e(8, 30), r1s(12, 0), r1e(13, 0), r2s(17, 0), r2e(18, 0);
    // The comparisons allow equal times: on-duty equal to off-duty is accepted, and only a later
    // on-duty is refused. A reversed second period is refused even with no period in force,
    // whereas a first period ahead of on-duty time matters only once its bit is set. A third
    // period after off-duty is accepted.
    const Case cases[] = {
        {"defaults", QTime(8, 30), QTime(17, 30), QTime(8, 0), QTime(18, 0), 0,
         {{r0s, r0e}, {r1s, r1e}, {r2s, r2e}}, false},
        {"on after off", QTime(18, 0), QTime(17, 30), QTime(8, 0), QTime(18, 30), 0,
         {{r0s, r0e}, {r1s, r1e}, {r2s, r2e}}, true},
        {"on equals off", QTime(12, 0), QTime(12, 0), QTime(8, 0), QTime(18, 0), 0,
         {{r0s, r0e}, {r1s, r1e}, {r2s, r2e}}, false},
        {"check-in opens after on-duty", QTime(8, 30), QTime(17, 30), QTime(8, 45), QTime(18, 0), 0,
         {{r0s, r0e}, {r1s, r1e}, {r2s, r2e}}, true},
        {"check-out closes before off-duty", QTime(8, 30), QTime(17, 30), QTime(8, 0), QTime(17, 0), 0,
         {{r0s, r0e}, {r1s, r1e}, {r2s, r2e}}, true},
        {"period 2 off but reversed", QTime(8, 30), QTime(17, 30), QTime(8, 0), QTime(18, 0), 0,
         {{r0s, r0e}, {QTime(13, 0), QTime(12, 0)}, {r2s, r2e}}, true},
        {"period 1 in force before on-duty", QTime(8, 30), QTime(17, 30), QTime(8, 0), QTime(18, 0), 1,
         {{QTime(7, 0), QTime(7, 30)}, {r1s, r1e}, {r2s, r2e}}, true},
        {"period 1 before on-duty, not in force", QTime(8, 30), QTime(17, 30), QTime(8, 0), QTime(18, 0), 0,
         {{QTime(7, 0), QTime(7, 30)}, {r1s, r1e}, {r2s, r2e}}, false},
        {"period 3 in force after off-duty", QTime(8, 30), QTime(17, 30), QTime(8, 0), QTime(18, 0), 4,
         {{r0s, r0e}, {r1s, r1e}, {QTime(19, 0), QTime(20, 0)}}, false},
    };
    for (const Case &c : cases) {
        Attendance_BasicSetupWidget page;
        page.show();
        // The spy counts the save requests the page emits. No host is connected here, so nothing
        // is written to the database.
        QSignalSpy saved(&page, &Attendance_BasicSetupWidget::saveDataReq);
        page.setOnDutyTime(c.on);
        page.setOffDutyTime(c.off);
        // The end of the check-in window is tied to the on-duty time and the start of the
        // check-out window to the off-duty time. The same values are passed again here, because a
        // different one would overwrite the time just set.
        page.setInEffectiveTime(c.arriveStart, c.on);
        page.setOutEffectiveTime(c.off, c.leaveEnd);
        for (int i = 0; i < 3; ++i) {
            page.restStartEdit(i)->setTime(c.rest[i][0]);
            page.restEndEdit(i)->setTime(c.rest[i][1]);
        }
        page.setRestConfig(c.restConfig);
        // All cases share one toast sink, and a refused case leaves its popup behind. Without
        // this, the next accepted case could read the old refusal.
        clearToast();
        QTest::mouseClick(page.saveButton(), Qt::LeftButton);
        // A refusal has to do two things together: hold back the save request and show text 1710.
        // An accepted save does neither of them in reverse, so the page itself shows no toast.
        EXPECT_EQ(saved.count(), c.refused ? 0 : 1) << c.name;
        EXPECT_EQ(toastText(), c.refused ? languageText(1710) : QString()) << c.name;
        // A refusal keeps what was entered.
        EXPECT_EQ(page.onDutyTime(), c.on) << c.name;
    }
}

TEST_F(AttPages, BasicRulesTiedTimesAndRestSwitches)
{
    Attendance_BasicSetupWidget page;
    page.show();
    // The operator types 9:00 as the end of the check-in window.
    page.arriveEndEdit()->setFocus();
    // Selecting the hour section directs the typed digit to the hour. The checks therefore look at
    // the hour and at the equality of the tied edits, not at the minutes.
    page.arriveEndEdit()->setSelectedSection(QDateTimeEdit::HourSection);
    QTest::keyClicks(page.arriveEndEdit(), "9");
    QTest::keyClick(page.arriveEndEdit(), Qt::Key_Tab);
    EXPECT_EQ(page.arriveEndEdit()->time().hour(), 9);
    EXPECT_EQ(page.onDutyTime(), page.arriveEndEdit()->time());
    QTime s, e;
    // Both values are returned through the reference arguments: s is the start of the window and e
    // its end.
    page.inEffectiveTime(s, e);
    EXPECT_EQ(e, page.onDutyTime());

    // The tie also works from the duty time towards the window: moving off-duty to 16:00 moves the
    // start of the check-out window.
    page.setOffDutyTime(QTime(16, 0));
    page.outEffectiveTime(s, e);
    EXPECT_EQ(s, QTime(16, 0));
    // The setter called last wins for a tied pair.
    page.setOutEffectiveTime(QTime(16, 30), QTime(19, 0));
    EXPECT_EQ(page.offDutyTime(), QTime(16, 30));
    // Invalid times are skipped.
    page.setOnDutyTime(QTime());
    // One invalid time drops the whole pair. The valid 7:00 is not taken either, which is why the
    // start is still 8:00 below.
    page.setInEffectiveTime(QTime(7, 0), QTime());
    EXPECT_EQ(page.onDutyTime().hour(), 9);
    page.inEffectiveTime(s, e);
    EXPECT_EQ(s, QTime(8, 0));

    // The edits of a rest period are enabled only while its box is checked, and the second period
    // starts switched off.
    EXPECT_FALSE(page.restStartEdit(1)->isEnabled());
    QTest::mouseClick(page.restBox(1), Qt::LeftButton);
    EXPECT_TRUE(page.restStartEdit(1)->isEnabled());
    EXPECT_TRUE(page.restEndEdit(1)->isEnabled());
    // Only the second box is checked, so bit 1 alone is set and the value is 2.
    EXPECT_EQ(page.restConfig(), 2);
    // 5 is 1 + 4: the first and third periods go on and the second, clicked on above, goes off.
    // The edits have to follow the value as they follow a click.
    page.setRestConfig(5);
    EXPECT_TRUE(page.restEndEdit(0)->isEnabled());
    EXPECT_FALSE(page.restEndEdit(1)->isEnabled());
    EXPECT_TRUE(page.restEndEdit(2)->isEnabled());
}

// ---- overtime ----

TEST_F(AttPages, OvertimeLevelSwitchesMoveTheChart)
{
    // One click on a level box and the chart it must leave. The steps of a case build on each
    // other on one page.
    struct Step {
        int level;
        bool on;
        // Level n covers the span from b[n-1] to b[n], so neighbouring levels share a boundary and
        // equal neighbours mean an empty level. {0, 4, 8, 8} reads as level 1 from 0 to 4, level 2
        // from 4 to 8 and level 3 empty.
        int b[4]; // boundaries of Monday afterwards
    };
    struct Case {
        const char *name;
        QList<Step> steps;
    };
    // A level switched on starts where the lower ones end: level 2 covers 0 to 4 alone, but 4 to 8
    // after level 1. Switching level 2 off moves b[1] from 4 to 8, so level 1 grows over its
    // hours. Switching level 1 off moves b[0] up to 4 and leaves level 2 in place. Once no level
    // is left, all boundaries return to 0 and the next level starts afresh.
    const Case cases[] = {
        {"level 1 alone", {{1, true, {0, 4, 4, 4}}}},
        {"level 3 alone", {{3, true, {0, 0, 0, 8}}}},
        {"level 2 off hands its window to level 1",
         {{1, true, {0, 4, 4, 4}}, {2, true, {0, 4, 8, 8}}, {2, false, {0, 8, 8, 8}}}},
        {"level 1 off empties it at its end", {{1, true, {0, 4, 4, 4}}, {2, true, {0, 4, 8, 8}}, {1, false, {4, 4, 8, 8}}}},
        {"last level off resets", {{2, true, {0, 0, 4, 4}}, {2, false, {0, 0, 0, 0}}, {2, true, {0, 0, 4, 4}}}},
    };
    for (const Case &c : cases) {
        Attendance_WorkOvertimeSetupWidget page;
        page.show();
        for (const Step &s : c.steps) {
            QCheckBox *box = page.gradeBox(s.level);
            // Click only if the state differs, since a click toggles. The point lies near the left
            // edge, on the indicator, because a check box wider than its text does not react to a
            // click in its empty part.
            if (box->isChecked() != s.on)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
            // Stop if the click did not register, as the chart checks would then fail for a
            // misleading reason.
            ASSERT_EQ(box->isChecked(), s.on) << c.name;
            // Clicking a level applies its default window to all seven days alike.
            for (int day = 0; day < 7; ++day)
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(page.scheduleFrame()->boundary(day, k), s.b[k]) << c.name << " day " << day << " k " << k;
        }
    }
}

TEST_F(AttPages, OvertimeDayTextsReadAndWrite)
{
    Attendance_WorkOvertimeSetupWidget page;
    page.setGradeEnabled(1, true);
    // The arguments are level, day and text, with days counted from 1, while the chart above
    // counts them from 0.
    page.setGradeDayRange(1, 1, "8-10.5");
    EXPECT_EQ(page.gradeDayRange(1, 1), "8-10.5");
    EXPECT_TRUE(page.isGradeEnabled(1));
    // Enabling by load runs no default window.
    EXPECT_EQ(page.gradeDayRange(1, 2), "0-0");

    // The rows share one page, so a rejected text shows as the value left by the row before it.
    // "3-5" survives three parts, a missing dash, an end beyond 24 and an end before the start.
    // Empty or unreadable parts are not rejected but read as 0, which turns "-" into "0-0" and
    // "abc-4" into "0-4".
    struct Case {
        const char *text;
        const char *after; // level 2 on Tuesday afterwards
    } cases[] = {
        {"3-5", "3-5"},       {"1-2-3", "3-5"},  {"4", "3-5"},   {"2-24.5", "3-5"},
        {"6-5.5", "3-5"},     {"-", "0-0"},      {"0.5-24", "0.5-24"}, {"abc-4", "0-4"},
    };
    for (const Case &c : cases) {
        page.setGradeDayRange(2, 2, QString::fromLatin1(c.text));
        EXPECT_EQ(page.gradeDayRange(2, 2), QString::fromLatin1(c.after)) << c.text;
    }
    // A ratio below one is not taken: 0.5 reads back as 1.0.
    page.setGradeRatio(2, 0.5);
    EXPECT_DOUBLE_EQ(page.gradeRatio(2), 1.0);
    page.setGradeRatio(3, 2.5);
    EXPECT_DOUBLE_EQ(page.gradeRatio(3), 2.5);
    page.setWeekendRule(3);
    EXPECT_EQ(page.weekendRule(), 3);
    // A rule outside the known choices is ignored and the one set before stays.
    page.setWeekendRule(7);
    EXPECT_EQ(page.weekendRule(), 3);
    QSignalSpy save(&page, &Attendance_WorkOvertimeSetupWidget::saveDataReq);
    page.show();
    QTest::mouseClick(page.saveButton(), Qt::LeftButton);
    EXPECT_EQ(save.count(), 1);
}

// ---- leave groups ----

TEST_F(AttPages, LeaveGroupsAddDeleteAndSwitch)
{
    Attendance_LeaveSetupWidget page;
    page.resize(700, 400);
    page.show();
    const QString base = languageText(1619);
    // The second group has no entry in the type map, which is a valid input.
    page.setGroups({base, base + "(1)"}, {{base, {"A", "B"}}});
    EXPECT_EQ(page.groupModel()->rowCount(), 2);
    // Types belong to the selected group, so the button stays disabled until there is one.
    EXPECT_FALSE(page.typeAddButton()->isEnabled());

    QTest::mouseClick(page.groupAddButton(), Qt::LeftButton);
    // The new group gets the first free name. The plain text and "(1)" are taken, so "(2)"
    // follows, and the new row becomes the selected one.
    EXPECT_EQ(page.groupNames(), QStringList({base, base + "(1)", base + "(2)"}));
    EXPECT_EQ(page.selectedGroup().row(), 2);
    EXPECT_TRUE(page.typeAddButton()->isEnabled());
    QTest::mouseClick(page.typeAddButton(), Qt::LeftButton);
    EXPECT_EQ(page.typeModel()->getDataList(), QStringList({languageText(1620)}));

    // Select the first group by a press on its row: its types show, unchecked.
    QListView *list = page.groupView();
    // The row rectangle is in viewport coordinates, so the mouse events have to go to the viewport
    // and not to the list itself.
    const QRect r0 = list->visualRect(page.groupModel()->index(0));
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, r0.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, r0.center());
    EXPECT_EQ(page.typeModel()->getDataList(), QStringList({"A", "B"}));
    // Check both types through the header box, then switch groups.
    page.typeModel()->changeSubCheckBox(Qt::Checked);
    EXPECT_TRUE(page.typeDeleteButton()->isEnabled());
    // Switching groups has to clear the check marks, the header box and the delete button
    // together. A mark carried over would let the delete button act on types of a group where
    // nobody checked them.
    page.setTypeData(page.groupModel()->index(2));
    EXPECT_TRUE(page.typeModel()->checkedRows().isEmpty());
    EXPECT_EQ(page.typeHeader()->checkState(), Qt::Unchecked);
    EXPECT_FALSE(page.typeDeleteButton()->isEnabled());
    // The new type was kept under the group left.
    EXPECT_EQ(page.groupTypes().value(base + "(2)"), QStringList({languageText(1620)}));

    // Deleting the last group selects the new last one.
    QTest::mouseClick(page.groupDeleteButton(), Qt::LeftButton);
    EXPECT_EQ(page.groupNames(), QStringList({base, base + "(1)"}));
    EXPECT_EQ(page.selectedGroup().row(), 1);
    // Two more deletes empty the list. The type model and the stored map have to be emptied with
    // it, so that no types remain for groups that are gone.
    QTest::mouseClick(page.groupDeleteButton(), Qt::LeftButton);
    QTest::mouseClick(page.groupDeleteButton(), Qt::LeftButton);
    EXPECT_TRUE(page.groupNames().isEmpty());
    EXPECT_EQ(page.typeModel()->rowCount(), 0);
    EXPECT_TRUE(page.groupTypes().isEmpty());
    screenshot(page, "attendance_leave_empty");
}

TEST_F(AttPages, LeaveTypesRenameAndRemoveChecked)
{
    Attendance_LeaveSetupWidget page;
    page.resize(700, 400);
    page.show();
    // The duplicate "X" gives rows 0 and 2 the same name, so each has to be checked by its row.
    page.setGroups({"G1", "G2"}, {{"G1", {"X", "Y", "X"}}, {"G2", {"Z"}}});
    page.setTypeData(page.groupModel()->index(0));
    // Check both "X" rows by their boxes and remove them.
    ydLeaveTypeModel *m = page.typeModel();
    m->setData(m->index(2, 0), true, ydLeaveTypeModel::CheckRole);
    // One of three rows is checked, which the header shows as partial.
    EXPECT_EQ(page.typeHeader()->checkState(), Qt::PartiallyChecked);
    m->setData(m->index(0, 0), true, ydLeaveTypeModel::CheckRole);
    QTest::mouseClick(page.typeDeleteButton(), Qt::LeftButton);
    EXPECT_EQ(m->getDataList(), QStringList({"Y"}));

    // Rename G1 through the list model (as its editor commits), then select
    // G2: the types stay with the new name and the old one is gone.
    page.openGroupEditor(0);
    // The editor opened for a row has to close once the new name is committed to the model.
    EXPECT_TRUE(page.groupView()->isPersistentEditorOpen(page.groupModel()->index(0)));
    page.groupModel()->setData(page.groupModel()->index(0), "Renamed", Qt::EditRole);
    EXPECT_FALSE(page.groupView()->isPersistentEditorOpen(page.groupModel()->index(0)));
    page.setTypeData(page.groupModel()->index(1));
    page.groupNames();
    const QMap<QString, QStringList> types = page.groupTypes();
    // QMap returns its keys sorted, so "G2" comes before "Renamed" whatever the order in the list.
    EXPECT_EQ(types.keys(), QStringList({"G2", "Renamed"}));
    EXPECT_EQ(types.value("Renamed"), QStringList({"Y"}));

    // removeGroup(-1) keeps the rows.
    page.groupModel()->removeGroup(-1);
    EXPECT_EQ(page.groupModel()->rowCount(), 2);
    screenshot(page, "attendance_leave_types");
}

// Adding or deleting a group resets the group list; the types typed for the
// group that was selected must still be stored under it, and a delete with
// no group current selects nothing.
TEST_F(AttPages, LeaveGroupListChangesKeepTheTypesOfTheGroupLeft)
{
    const QString base = languageText(1619);
    const QString newType = languageText(1620);
    // Each case starts with groups A and B, may type a new type under A, and then adds or deletes
    // a group. The types of A and B must come out complete whichever way the list changed.
    struct Case {
        const char *name;
        bool selectFirst;
        bool add; // add a group, else delete
        QStringList firstTypes; // of group "A" afterwards
        int selectedAfter;      // row, -1 none
    } cases[] = {
        {"add after typing", true, true, {"T", newType}, 2},
        {"add with nothing selected", false, true, {"T"}, 2},
        {"delete with nothing current", false, false, {"T"}, -1},
    };
    for (const Case &c : cases) {
        Attendance_LeaveSetupWidget page;
        page.resize(700, 400);
        // Filled before it shows, as the settings page does.
        page.setGroups({"A", "B"}, {{"A", {"T"}}, {"B", {"U"}}});
        page.show();
        if (c.selectFirst) {
            const QRect r0 = page.groupView()->visualRect(page.groupModel()->index(0));
            QTest::mousePress(page.groupView()->viewport(), Qt::LeftButton, {}, r0.center());
            QTest::mouseRelease(page.groupView()->viewport(), Qt::LeftButton, {}, r0.center());
            // The added type would land under another group, or nowhere, if the press had not
            // selected A.
            ASSERT_EQ(page.typeModel()->getDataList(), QStringList({"T"})) << c.name;
            QTest::mouseClick(page.typeAddButton(), Qt::LeftButton);
        } else {
            // An item view that gains the focus can make its first row current by itself. Clearing
            // the current index gives the state this case needs.
            page.groupView()->setCurrentIndex(QModelIndex());
        }
        QTest::mouseClick(c.add ? page.groupAddButton() : page.groupDeleteButton(), Qt::LeftButton);
        // An invalid index is reported as -1 to match the table. Adding to A and B gives row 2,
        // while deleting with no current group leaves no selection and an empty type list.
        EXPECT_EQ(page.selectedGroup().isValid() ? page.selectedGroup().row() : -1, c.selectedAfter) << c.name;
        if (c.selectedAfter < 0) {
            EXPECT_EQ(page.typeModel()->rowCount(), 0) << c.name;
        }
        page.groupNames();
        const QMap<QString, QStringList> types = page.groupTypes();
        EXPECT_EQ(types.value("A"), c.firstTypes) << c.name;
        EXPECT_EQ(types.value("B"), QStringList({"U"})) << c.name;
        if (c.add) {
            // No existing group uses the default name, so the new one gets it without a suffix. It
            // has an entry in the map although it has no types yet.
            EXPECT_TRUE(types.contains(base)) << c.name;
        }
    }
}

// The edit buttons of the attendance tables were drawn by the application's
// style, which knows nothing of their pictures: blank grey boxes.
TEST_F(AttPages, DelegateButtonsShowTheirPictures)
{
    Attendance_LeaveSetupWidget page;
    page.resize(700, 300);
    page.setGroups({"G"}, {{"G", {"T"}}});
    page.setTypeData(page.groupModel()->index(0));
    page.show();
    QTableView *view = page.typeView();
    // The cell rectangle and the grabbed image both start at the viewport's top left corner, so
    // one can index the other directly.
    const QRect cell = view->visualRect(page.typeModel()->index(0, ydLeaveTypeDelegate::EditColumn));
    const QRect button = ydLeaveTypeDelegate::buttonRect(cell);
    const QImage shot = view->viewport()->grab().toImage();
    const QPixmap strip(wImage("Equipmentmanagement/Edit"));
    ASSERT_FALSE(strip.isNull());
    // The picture is a strip of button states. Its first 20 pixels are taken as the normal state
    // and scaled to the drawn size. The format keeps the alpha channel that the loop below needs.
    const QImage normal = strip.copy(0, 0, 20, strip.height()).toImage().scaled(button.size()).convertToFormat(QImage::Format_ARGB32);
    // The icon's opaque pixels appear where the button is drawn.
    int opaque = 0, matching = 0;
    for (int y = 0; y < button.height(); ++y)
        for (int x = 0; x < button.width(); ++x) {
            const QColor want = normal.pixelColor(x, y);
            // Translucent pixels blend with the cell background, so their colour on screen cannot
            // be predicted from the picture.
            if (want.alpha() < 250)
                continue;
            ++opaque;
            const QColor got = shot.pixelColor(button.x() + x, button.y() + y);
            // A difference of up to 7 per channel is tolerated, which allows for rounding in
            // scaling and painting.
            if (qAbs(got.red() - want.red()) < 8 && qAbs(got.green() - want.green()) < 8 && qAbs(got.blue() - want.blue()) < 8)
                ++matching;
        }
    // Enough solid pixels have to be compared for the share below to mean something.
    ASSERT_GT(opaque, 10);
    // More than nine tenths have to match: with 200 opaque pixels at least 181.
    EXPECT_GT(matching, opaque * 9 / 10);
}

// ---- the settings page ----

class AttSettings : public AttPages {
protected:
    // The page gets a bare pointer to the config object. A test has to end the page's life before
    // restart() replaces that object, which is why the tests put the first page in a block of its
    // own.
    std::unique_ptr<ydAttendanceWidget> makePage()
    {
        auto w = std::make_unique<ydAttendanceWidget>(nullptr, config.get());
        w->resize(1000, 720);
        w->show();
        return w;
    }
    static void click(YdFaceDevBtn *b)
    {
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(10, 10));
    }
};

TEST_F(AttSettings, PageButtonsSwitchTheStack)
{
    auto page = makePage();
    // Nothing stored yet: the form's own defaults, not zeros.
    EXPECT_EQ(page->basicPage()->weekendSettings(), 96);
    EXPECT_EQ(page->basicPage()->late(), 30);
    EXPECT_EQ(page->currentPage(), ydAttendanceWidget::BasicPage);
    EXPECT_TRUE(page->pageButton(ydAttendanceWidget::BasicPage)->isSelected());
    // The round ends on the basic page, which the first screenshot shows. The page values double
    // as button indexes, so one loop can check that exactly the clicked button is selected.
    for (auto p : {ydAttendanceWidget::WorkOvertimePage, ydAttendanceWidget::HolidayPage, ydAttendanceWidget::LeavePage,
                   ydAttendanceWidget::BasicPage}) {
        click(page->pageButton(p));
        EXPECT_EQ(page->currentPage(), p);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(page->pageButton(ydAttendanceWidget::Page(i))->isSelected(), i == p) << i;
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(page->pageButton(ydAttendanceWidget::Page(i))->name().isEmpty());
    expectNoBlankControls(*page->basicPage());
    expectNoBlankControls(*page->overtimePage());
    expectNoBlankControls(*page->leavePage());
    expectNoBlankControls(*page->holidayPage());
    screenshot(*page, "attendance_settings_basic");
    click(page->pageButton(ydAttendanceWidget::WorkOvertimePage));
    // The point near the left edge hits the box indicator, as the middle of a stretched check box
    // may not react.
    QTest::mouseClick(page->overtimePage()->gradeBox(1), Qt::LeftButton, {}, QPoint(5, 8));
    QTest::mouseClick(page->overtimePage()->gradeBox(2), Qt::LeftButton, {}, QPoint(5, 8));
    screenshot(*page, "attendance_settings_overtime");
}

TEST_F(AttSettings, BasicRulesSavedAndReloadedAfterARestart)
{
    {
        auto page = makePage();
        Attendance_BasicSetupWidget *b = page->basicPage();
        // Bits 0 and 6 give 1 + 64, the 65 expected after the reload.
        b->setWeekendSettings(1 | 64);
        b->setLate(12);
        b->setLeaveEarly(7);
        b->setNoSignIn(1);
        b->setOnDutyTime(QTime(9, 0));
        b->setOffDutyTime(QTime(18, 0));
        // The window ends repeat the duty times set just above, because the tied setters would
        // otherwise change them.
        b->setInEffectiveTime(QTime(8, 15), QTime(9, 0));
        b->setOutEffectiveTime(QTime(18, 0), QTime(19, 30));
        b->setRestTime("09:00-09:15 12:30-13:30 18:00-18:30");
        b->setRestConfig(2);
        QTest::mouseClick(b->saveButton(), Qt::LeftButton);
        // Text 222 reports success. It appears only after the host has handled the page's save
        // request.
        EXPECT_EQ(toastText(), languageText(222));
    }
    EXPECT_EQ(scalarBase("SELECT COUNT(*) FROM TAttendanceBasicRules").toInt(), 1);
    EXPECT_EQ(scalarBase("SELECT In_effective_time FROM TAttendanceBasicRules").toString(), "08:15-09:00");
    EXPECT_EQ(scalarBase("SELECT Rest_time FROM TAttendanceBasicRules").toString(), "09:00-09:15 12:30-13:30 18:00-18:30");
    // A new config object has no values left in memory, so what the next page shows must come from
    // the database.
    restart();
    auto page = makePage();
    Attendance_BasicSetupWidget *b = page->basicPage();
    EXPECT_EQ(b->weekendSettings(), 65);
    EXPECT_EQ(b->late(), 12);
    EXPECT_EQ(b->leaveEarly(), 7);
    EXPECT_EQ(b->noSignIn(), 1);
    // This option was never set and has to come back as 0, not as a copy of its neighbour.
    EXPECT_EQ(b->notSignedOut(), 0);
    EXPECT_EQ(b->onDutyTime(), QTime(9, 0));
    QTime s, e;
    b->outEffectiveTime(s, e);
    EXPECT_EQ(e, QTime(19, 30));
    EXPECT_EQ(b->restTimes().at(1), qMakePair(QTime(12, 30), QTime(13, 30)));
    EXPECT_EQ(b->restConfig(), 2);
}

TEST_F(AttSettings, OvertimeWeekendLevelSurvivesRebuildAndRestart)
{
    // The cases run over one database, so each starts from the levels the case before it saved.
    // The second case thereby switches levels off and the third switches others on.
    struct Case {
        int weekend;
        bool levels[3];
    } cases[] = {{2, {true, true, false}}, {0, {false, false, false}}, {3, {false, true, true}}};
    for (const Case &c : cases) {
        {
            auto page = makePage();
            Attendance_WorkOvertimeSetupWidget *o = page->overtimePage();
            click(page->pageButton(ydAttendanceWidget::WorkOvertimePage));
            for (int l = 1; l <= 3; ++l)
                if (o->gradeBox(l)->isChecked() != c.levels[l - 1])
                    QTest::mouseClick(o->gradeBox(l), Qt::LeftButton, {}, QPoint(5, 8));
            o->setGradeRatio(2, 1.5);
            QTest::mouseClick(o->weekendButton(c.weekend), Qt::LeftButton, {}, QPoint(5, 8));
            clearToast();
            QTest::mouseClick(o->saveButton(), Qt::LeftButton);
            EXPECT_EQ(toastText(), languageText(222));
        }
        // A save replaces the three level rows instead of adding to them, and a level that is off
        // keeps its row.
        EXPECT_EQ(scalarBase("SELECT COUNT(*) FROM TAttendanceOvertimeSetting").toInt(), 3);
        // The weekend rule is stored as a flag on the row of one level. Rule 0 sets no flag, so
        // the sum is 0, and for the other rules it is 1.
        EXPECT_EQ(scalarBase("SELECT SUM(Weekend_overtime) FROM TAttendanceOvertimeSetting").toInt(), c.weekend ? 1 : 0);
        // Round 0 rebuilds the page over the same config object, which covers its values in
        // memory. Round 1 replaces the object first, which covers the values in the file.
        for (int round = 0; round < 2; ++round) {
            if (round == 1)
                restart();
            auto page = makePage();
            Attendance_WorkOvertimeSetupWidget *o = page->overtimePage();
            EXPECT_EQ(o->weekendRule(), c.weekend) << c.weekend << " round " << round;
            for (int l = 1; l <= 3; ++l)
                EXPECT_EQ(o->isGradeEnabled(l), c.levels[l - 1]) << l;
            EXPECT_DOUBLE_EQ(o->gradeRatio(2), 1.5);
            // The chart comes back as it was saved.
            EXPECT_EQ(o->gradeDayRange(1, 1) + o->gradeDayRange(2, 1) + o->gradeDayRange(3, 1),
                      [&] {
                          // The expected ranges come from a page without stored data. Its levels
                          // are switched on from the lowest up, in the same order as the clicks
                          // above, because the boundaries depend on that order.
                          Attendance_WorkOvertimeSetupWidget fresh;
                          for (int l = 1; l <= 3; ++l)
                              if (c.levels[l - 1])
                                  fresh.gradeBox(l)->setChecked(true);
                          return fresh.gradeDayRange(1, 1) + fresh.gradeDayRange(2, 1) + fresh.gradeDayRange(3, 1);
                      }());
        }
    }
}

TEST_F(AttSettings, LeaveNamesAreStoredByTheirBuiltInKeys)
{
    const QString sick = languageText(2204);
    const QString annual = languageText(2206);
    {
        auto page = makePage();
        Attendance_LeaveSetupWidget *l = page->leavePage();
        // The same built-in name serves once as a group and once as a type, next to names of the
        // user's own and a group without types.
        l->setGroups({sick, "Own group", "Empty group"}, {{sick, {annual, "Custom"}}, {"Own group", {sick}}});
        l->setTypeData(l->groupModel()->index(0));
        // No save is called here. By the end of the block, after leaving for another page and
        // destroying the window, the leave settings have to be in the database.
        click(page->pageButton(ydAttendanceWidget::PersonnelPage));
    }
    // Built-in names are stored by their English keys, so the rows do not depend on the display
    // language. Names of the user's own are stored as typed.
    EXPECT_EQ(column("SELECT Leave_Type FROM TAttendanceLeaveSetting ORDER BY ID"),
              QStringList({"Sick leave", "Own group", "Empty group"}));
    // Groups keep their order in the list, but the types are written group by group in sorted
    // order, so "Own group" comes first here.
    EXPECT_EQ(column("SELECT L_Type || '/' || Type FROM TAttendanceType ORDER BY ID"),
              QStringList({"Own group/Sick leave", "Sick leave/Annual leave", "Sick leave/Custom"}));
    // A rebuilt page shows the same groups and types in the same order.
    auto page = makePage();
    EXPECT_EQ(page->leavePage()->groupNames(), QStringList({sick, "Own group", "Empty group"}));
    const auto types = page->leavePage()->groupTypes();
    EXPECT_EQ(types.value(sick), QStringList({annual, "Custom"}));
    // A group without types has no row in the type table, yet it needs an entry in the map, with
    // an empty list.
    EXPECT_TRUE(types.contains("Empty group"));
    EXPECT_TRUE(types.value("Empty group").isEmpty());

    // Name translation both ways, unknown names unchanged.
    EXPECT_EQ(page->displayToStoredNames({annual, "x"}), QStringList({"Annual leave", "x"}));
    EXPECT_EQ(page->storedToDisplayNames({"Business travel", "y"}), QStringList({languageText(2212), "y"}));
}

TEST_F(AttSettings, AFailedLeaveSaveKeepsBothTablesAndIsShown)
{
    {
        auto page = makePage();
        page->leavePage()->setGroups({"Keep"}, {{"Keep", {"T1"}}});
        page->saveHolidaysAndLeaveSettings();
    }
    // The trigger lets the group table be written and fails the first type. ABORT undoes just the
    // failing statement, so the old group survives only if both tables are written in one
    // transaction that is rolled back.
    ASSERT_TRUE(execBase("CREATE TRIGGER fail_type BEFORE INSERT ON TAttendanceType BEGIN SELECT RAISE(ABORT, 'no'); END"));
    auto page = makePage();
    page->leavePage()->setGroups({"New"}, {{"New", {"T2"}}});
    clearToast();
    EXPECT_FALSE(page->saveLeaveSettings());
    EXPECT_EQ(toastText(), languageText(691));
    EXPECT_EQ(column("SELECT Leave_Type FROM TAttendanceLeaveSetting"), QStringList({"Keep"}));
    EXPECT_EQ(column("SELECT Type FROM TAttendanceType"), QStringList({"T1"}));
}

TEST_F(AttSettings, AFailedRuleSaveIsNeverToastedAsSuccess)
{
    auto page = makePage();
    ASSERT_TRUE(execBase("CREATE TRIGGER fail_rules BEFORE INSERT ON TAttendanceBasicRules BEGIN SELECT RAISE(ABORT, 'no'); END"));
    ASSERT_TRUE(execBase("CREATE TRIGGER fail_levels BEFORE INSERT ON TAttendanceOvertimeSetting BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // The config object in memory must not take the new time either when the write fails.
    // Otherwise it would differ from the database until the next start.
    const QTime before = config->basicRules().onDutyTime;
    page->basicPage()->setOnDutyTime(QTime(7, 45));
    // The window has to fit the new on-duty time, or the page would refuse the save before it
    // reached the database.
    page->basicPage()->setInEffectiveTime(QTime(7, 0), QTime(7, 45));
    QTest::mouseClick(page->basicPage()->saveButton(), Qt::LeftButton);
    EXPECT_EQ(toastText(), languageText(691));
    EXPECT_EQ(config->basicRules().onDutyTime, before);
    // The second save expects the same text 691, so the first popup has to be hidden for the check
    // to prove anything.
    clearToast();
    QTest::mouseClick(page->overtimePage()->saveButton(), Qt::LeftButton);
    EXPECT_EQ(toastText(), languageText(691));
}

TEST_F(AttSettings, UnderOtherZonesAndInPersianTheRulesRoundTrip)
{
    for (const char *zone : {"Asia/Tehran", "America/New_York"}) {
        // Declared ahead of the pages in this round, so the zone outlives them and is still in
        // force when they are destroyed.
        ScopedTimeZone tz(zone);
        // Persian is switched on for the first round and off again for the second.
        setPersian(std::string(zone) == "Asia/Tehran");
        {
            auto page = makePage();
            page->basicPage()->setOnDutyTime(QTime(7, 30));
            page->basicPage()->setInEffectiveTime(QTime(7, 0), QTime(7, 30));
            QTest::mouseClick(page->basicPage()->saveButton(), Qt::LeftButton);
        }
        restart();
        auto page = makePage();
        EXPECT_EQ(page->basicPage()->onDutyTime(), QTime(7, 30)) << zone;
        // The stored text must be the plain local clock time with Latin digits, neither shifted by
        // the zone nor written in the digits of the display language.
        EXPECT_EQ(scalarBase("SELECT On_duty_time FROM TAttendanceBasicRules").toString(), "07:30") << zone;
        if (std::string(zone) == "Asia/Tehran")
            screenshot(*page, "attendance_settings_basic_persian");
    }
}

} // namespace
