// The corrections dialog of one person over a real base database: types
// from the leave settings, spans of days, the time check, modify and back,
// deleting after a yes, and built-in types stored by their keys.
#include "attendance_support.h"
#include "attendancehooks.h"
#include "attpages_support.h"
#include "model_msghelper.h"
#include "widget_popup.h"
#include "ydaiattendancefillcheck.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydpersondata.h"
#include "ydpersonmanagementmodel.h"
#include "ydtransformwidget.h"
#include <QPropertyAnimation>

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimeEdit>

using namespace atttest;

namespace {

// Drives the corrections dialog through its own editors and buttons over a copied base database,
// then reads the stored table back as text to see what each click wrote. The fixture fills the
// leave types before a test builds its dialog, and replaces the yes-or-no question by a hook that
// returns a preset answer. Messages go to the fixture's own toast helper, so a test can tell a
// silent refusal from one that is said. Hook and helper both point into the fixture and are
// cleared before the database goes.
class FillCheck : public AttendanceDb {
protected:
    void SetUp() override
    {
        AttendanceDb::SetUp();
        // The shared table outlives a single test, so it is dropped here and again in TearDown;
        // otherwise a test could go on with one made over an earlier database.
        ydAttendanceConfigTable::resetInstance();
        Model_MsgHelper::setInstance(&toasts);
        // The hook owns the content it is handed and deletes it at once, then returns the preset
        // answer, so no test waits in a modal loop.
        AttendanceHooks::get().runDialog = [this](QWidget *content, const QString &, QWidget *) {
            delete content;
            return answer;
        };
        // "Sick leave" and "Annual leave" under "Leave" are built-in keys that the dialog shows
        // translated; "Own group" and "Custom" have no translation and show as stored.
        ASSERT_TRUE(execBase("INSERT INTO TAttendanceType(L_Type, Type) VALUES ('Leave', 'Sick leave'), "
                             "('Leave', 'Annual leave'), ('Own group', 'Custom')"));
    }
    // The hook captures this fixture and the helper pointer aims at its member, so both are
    // cleared while the fixture still exists, and before the connection is released.
    void TearDown() override
    {
        AttendanceHooks::get().runDialog = nullptr;
        Model_MsgHelper::setInstance(nullptr);
        ydAttendanceConfigTable::resetInstance();
        AttendanceDb::TearDown();
    }
    // Empty means that no message is on show now, whether none was ever made or the last one is
    // hidden. A popup still open from an earlier step would be read as new.
    QString toastText() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    // Gives one string per stored row, its six fields joined by '|', in the order of their IDs. A
    // query that fails gives an empty list, just like an empty table. The list is filled by
    // reference inside the callback, so sendSql has to have run it before it returns.
    QStringList rows()
    {
        QStringList out;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            if (q.exec("SELECT personID, StartTime, EndTime, MainType, SubType, Remark FROM TAttendanceFillCheck ORDER BY ID"))
                while (q.next())
                    out.append(QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                           q.value(3).toString(), q.value(4).toString(), q.value(5).toString()}
                                   .join('|'));
        });
        return out;
    }
    // The main type goes first because the sub list depends on it: "Custom" can only be found once
    // "Own group" is chosen.
    static void choose(ydAIAttendanceFillCheck &d, const QString &main, const QString &sub)
    {
        d.mainType()->setCurrentText(main);
        d.subType()->setCurrentText(sub);
    }
    // Consecutive days with the first one included: 1 March and 3 give 1, 2 and 3 March; 0 days
    // give an empty list.
    static QList<QDate> span(const QDate &first, int days)
    {
        QList<QDate> out;
        for (int i = 0; i < days; ++i)
            out.append(first.addDays(i));
        return out;
    }
    Model_MsgHelper toasts;
    // What the question returns: 0 lets a delete go ahead, -1 refuses it.
    int answer = 0;
};

TEST_F(FillCheck, TypesComeFromTheLeaveSettingsInTheUiLanguage)
{
    ydAIAttendanceFillCheck d;
    const QString leave = languageText(1729);
    QStringList mains;
    for (int i = 0; i < d.mainType()->count(); ++i)
        mains.append(d.mainType()->itemText(i));
    // Where the translated "Leave" falls beside "Own group" depends on the language table, so the
    // expected names are sorted here rather than written in a fixed order.
    QStringList want{leave, "Own group"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(mains, want);
    d.mainType()->setCurrentText(leave);
    ASSERT_EQ(d.subType()->count(), 2);
    EXPECT_EQ(d.subType()->itemText(0), languageText(2204));
    EXPECT_EQ(d.subType()->itemText(1), languageText(2206));
    d.mainType()->setCurrentText("Own group");
    EXPECT_EQ(d.subType()->itemText(0), "Custom");
}

TEST_F(FillCheck, SavingSpansAndTheTimeCheck)
{
    ydAIAttendanceFillCheck d;
    d.resize(1000, 560);
    d.show();
    d.setPersonId(7);
    // The third case runs from 6 March 09:00 to 7 March 08:59, which is forward in time, yet it is
    // refused: the two times of day are compared without their days. Equal times pass.
    struct Case {
        const char *name;
        QList<QDate> days;
        QTime start, end;
        bool stored;
    } cases[] = {
        {"three days", span(QDate(2024, 3, 1), 3), QTime(8, 0), QTime(17, 30), true},
        {"equal times", span(QDate(2024, 3, 5), 1), QTime(9, 0), QTime(9, 0), true},
        {"end before start over several days", span(QDate(2024, 3, 6), 2), QTime(9, 0), QTime(8, 59), false},
        {"no day", {}, QTime(8, 0), QTime(9, 0), false},
    };
    // Counts the rows that should exist so far, since the cases share one dialog and one table; a
    // refused case must leave the count as it was.
    int expected = 0;
    for (const Case &c : cases) {
        // A toast left open by the case before would be taken for this one's message.
        if (toasts.popup())
            toasts.popup()->hide();
        d.calendar()->setSelectedDates(c.days);
        d.startTime()->setTime(c.start);
        d.endTime()->setTime(c.end);
        choose(d, "Own group", "Custom");
        d.remark()->setPlainText(c.name);
        QTest::mouseClick(d.saveButton(), Qt::LeftButton);
        if (c.stored)
            ++expected;
        EXPECT_EQ(rows().size(), expected) << c.name;
        EXPECT_EQ(d.records().size(), expected) << c.name;
        // Only a bad pair of times is answered with a message. With no day chosen the click stores
        // nothing and says nothing.
        const bool refusedTime = !c.stored && !c.days.isEmpty();
        EXPECT_EQ(toastText(), refusedTime ? languageText(473) : QString()) << c.name;
    }
    // A span is one row, not one per day: the first day carries the start time and the last day
    // the end time.
    EXPECT_EQ(rows().value(0), "7|2024-03-01 08:00:00|2024-03-03 17:30:00|Own group|Custom|three days");
    EXPECT_EQ(rows().value(1), "7|2024-03-05 09:00:00|2024-03-05 09:00:00|Own group|Custom|equal times");
    screenshot(d, "attendance_fillcheck");
}

// The times are stored in Western digits whatever the computer's locale:
// each locale runs in a child process of this test, started with it.
TEST_F(FillCheck, TimesAreStoredInFixedDigitsUnderAnySystemLocale)
{
    // The child process enters here, saves one span and returns before the loop below, which would
    // otherwise start children of its own without end.
    if (qEnvironmentVariableIsSet("ZEZ_FILLCHECK_LOCALE_CHILD")) {
        ydAIAttendanceFillCheck d;
        d.setPersonId(9);
        d.calendar()->setSelectedDates(span(QDate(2024, 3, 1), 2));
        d.startTime()->setTime(QTime(8, 5));
        d.endTime()->setTime(QTime(17, 30));
        choose(d, "Own group", "Custom");
        QTest::mouseClick(d.saveButton(), Qt::LeftButton);
        // 08:05 also shows that hours and minutes are padded with zeros, which the fixed text form
        // needs.
        EXPECT_EQ(rows(), QStringList({"9|2024-03-01 08:05:00|2024-03-02 17:30:00|Own group|Custom|"}))
            << QLocale::system().name().toStdString();
        return;
    }
    // The first two locales bring digits other than 0-9 with them; the third is there for
    // comparison.
    for (const char *locale : {"fa_IR.UTF-8", "ar_EG.UTF-8", "en_US.UTF-8"}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL outranks LANG and the single LC_ variables, so a value inherited from the
        // computer cannot override the locale under test.
        env.insert("LC_ALL", locale);
        env.insert("LANG", locale);
        env.insert("ZEZ_FILLCHECK_LOCALE_CHILD", "1");
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=FillCheck.TimesAreStoredInFixedDigitsUnderAnySystemLocale"});
        // Waits up to one minute. A child that could not start also gives false here and ends the
        // test.
        ASSERT_TRUE(child.waitForFinished(60000)) << locale;
        const QByteArray said = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << locale << "\n" << said.right(3000).toStdString();
        // An exit code of 0 is not enough: a filter that matches no test exits with 0 too. This
        // line proves that the child really ran its one test, so the filter text must follow the
        // test's name.
        EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << locale;
    }
}

TEST_F(FillCheck, BuiltInTypesAreStoredByKeyAndOldRowsStillRead)
{
    // A row of an older version, with the display texts it was saved in.
    ASSERT_TRUE(execBase(QStringLiteral("INSERT INTO TAttendanceFillCheck(personID, StartTime, EndTime, MainType, SubType, "
                                        "Remark) VALUES (3, '2024-05-02 08:30:00', '2024-05-02 12:00:00', '%1', '%2', 'old')")
                             .arg(languageText(1729), languageText(2204))));
    ydAIAttendanceFillCheck d;
    d.setPersonId(3);
    ASSERT_EQ(d.records().size(), 1);
    d.modfiyRow(0);
    EXPECT_TRUE(d.isModifying());
    EXPECT_EQ(d.title()->text(), languageText(919));
    // The dialog is never shown in this test, so isVisible would be false whatever the mode;
    // isVisibleTo asks only whether the button itself is hidden.
    EXPECT_TRUE(d.backButton()->isVisibleTo(&d));
    EXPECT_EQ(d.calendar()->selectedDates(), span(QDate(2024, 5, 2), 1));
    EXPECT_EQ(d.mainType()->currentText(), languageText(1729));
    EXPECT_EQ(d.subType()->currentText(), languageText(2204));
    // Saving in modify mode writes over the row being edited, and the display texts in the two
    // boxes are turned back into keys on the way.
    QTest::mouseClick(d.saveButton(), Qt::LeftButton);
    // Saved unchanged, now by its keys.
    EXPECT_EQ(rows().value(0), "3|2024-05-02 08:30:00|2024-05-02 12:00:00|Leave|Sick leave|old");

    // A new one with a built-in type goes in by key as well.
    QTest::mouseClick(d.backButton(), Qt::LeftButton);
    EXPECT_FALSE(d.isModifying());
    EXPECT_EQ(d.title()->text(), languageText(720));
    d.calendar()->setSelectedDates(span(QDate(2024, 5, 6), 2));
    choose(d, languageText(1729), languageText(2206));
    QTest::mouseClick(d.saveButton(), Qt::LeftButton);
    // Leaving modify mode empties the remark but keeps the times: 08:30 and 12:00 come from the
    // row edited before, as no time was set for this one.
    EXPECT_EQ(rows().value(1), "3|2024-05-06 08:30:00|2024-05-07 12:00:00|Leave|Annual leave|");
    // Reopened, both show in the UI language.
    ydAIAttendanceFillCheck again;
    again.setPersonId(3);
    ASSERT_EQ(again.records().size(), 2);
    // The record in memory holds the display text although the table holds the key, so the
    // translation happens when the rows are read.
    EXPECT_EQ(again.records().at(1)->subType, languageText(2206));
}

TEST_F(FillCheck, ModifyingASpanKeepsItsDays)
{
    ASSERT_TRUE(execBase("INSERT INTO TAttendanceFillCheck(personID, StartTime, EndTime, MainType, SubType, Remark) "
                         "VALUES (4, '2024-03-01 08:00:00', '2024-03-03 17:30:00', 'Own group', 'Custom', 'trip')"));
    ydAIAttendanceFillCheck d;
    d.setPersonId(4);
    d.modfiyRow(0);
    // The days are rebuilt from the dates of the two stored times: 1 March and 3 March give all
    // three days, not just the two ends.
    EXPECT_EQ(d.calendar()->selectedDates(), span(QDate(2024, 3, 1), 3));
    EXPECT_EQ(d.startTime()->time(), QTime(8, 0));
    EXPECT_EQ(d.remark()->toPlainText(), "trip");
    QTest::mouseClick(d.saveButton(), Qt::LeftButton);
    // The whole list is compared, so a second row added beside the edited one would fail here too.
    EXPECT_EQ(rows(), QStringList({"4|2024-03-01 08:00:00|2024-03-03 17:30:00|Own group|Custom|trip"}));
    d.modfiyRow(5); // no such row
    EXPECT_TRUE(d.isModifying());
}

// Switching to modify mode turns the editing panel over: the card must show
// the panel, not an empty square over it.
TEST_F(FillCheck, TheTurningCardShowsTheEditingPanel)
{
    ASSERT_TRUE(execBase("INSERT INTO TAttendanceFillCheck(personID, StartTime, EndTime, MainType, SubType, Remark) "
                         "VALUES (6, '2024-03-01 08:00:00', '2024-03-01 17:30:00', 'Own group', 'Custom', '')"));
    ydAIAttendanceFillCheck d;
    d.setPersonId(6);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.modfiyRow(0);
    ydTransformWidget *card = d.findChild<ydTransformWidget *>();
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->isVisible());
    // The turn is stopped and set to angle 0, face on, so that the card's picture can be compared
    // point by point with the panel's.
    card->animation()->pause();
    card->setTranformY(0);
    const QImage shot = card->grab().toImage();
    QWidget *panel = card->parentWidget();
    const QImage plain = panel->grab().toImage();
    // The card's picture is the panel's own, title and calendar included.
    int same = 0, total = 0;
    for (int y = 0; y < shot.height(); y += 10)
        for (int x = 0; x < shot.width(); x += 10, ++total)
            same += shot.pixel(x, y) == plain.pixel(x, y);
    EXPECT_GT(same, total * 9 / 10);
    // A corner without content must have the panel's background colour, which shows that the card
    // paints its ground as well as the controls.
    EXPECT_EQ(QColor(shot.pixel(5, shot.height() - 5)), panel->palette().color(QPalette::Window));
}

TEST_F(FillCheck, DeletingAsksAndLeavesModifyMode)
{
    // One arg call fills every %1, so the first row gets 1 March and "r1", the second 2 March and
    // "r2".
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(execBase(QStringLiteral("INSERT INTO TAttendanceFillCheck(personID, StartTime, EndTime, MainType, "
                                            "SubType, Remark) VALUES (5, '2024-03-0%1 08:00:00', '2024-03-0%1 17:00:00', "
                                            "'Own group', 'Custom', 'r%1')")
                                 .arg(i + 1)));
    ydAIAttendanceFillCheck d;
    d.setPersonId(5);
    d.modfiyRow(0);
    // 2 is Qt::Checked. Row 0 is also the row open for editing, so deleting it has to end modify
    // mode.
    d.model()->setData(d.model()->index(0, 0), 2, Qt::CheckStateRole);
    ASSERT_EQ(d.model()->checkedRecords().size(), 1);
    answer = -1;
    QTest::mouseClick(d.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(rows().size(), 2);
    EXPECT_TRUE(d.isModifying());
    answer = 0;
    QTest::mouseClick(d.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(rows().size(), 1);
    EXPECT_TRUE(rows().first().endsWith("|r2"));
    EXPECT_FALSE(d.isModifying());
    EXPECT_EQ(d.records().size(), 1);
    // Nothing checked: nothing goes, the list is read again.
    QTest::mouseClick(d.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(rows().size(), 1);
}

// A delete reads the list again; the correction being edited must survive
// that as the same stored row (or leave modify mode when it went), so the
// next Save writes that row and nothing else.
TEST_F(FillCheck, SavingAfterADeleteStillWritesTheEditedRow)
{
    // The remark "edited" marks the row that Save wrote. With the other row ticked, r2 goes and r1
    // is overwritten, leaving one row. With the edited row ticked, r2 is gone and modify mode has
    // ended, so Save adds a new row beside r1.
    struct Case {
        const char *name;
        int edited;     // row opened for editing
        int ticked;     // row ticked before Delete, -1 for none
        bool modifying; // still editing after the delete
        QStringList after; // remarks stored after Save
    } cases[] = {
        {"nothing ticked", 0, -1, true, {"edited", "r2"}},
        {"the other row ticked", 0, 1, true, {"edited"}},
        {"the edited row ticked", 1, 1, false, {"r1", "edited"}},
    };
    for (const Case &c : cases) {
        // The cases share one database, so each starts from an empty table, and its dialog is made
        // only after its two rows are in.
        ASSERT_TRUE(execBase("DELETE FROM TAttendanceFillCheck"));
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(execBase(QStringLiteral("INSERT INTO TAttendanceFillCheck(personID, StartTime, EndTime, MainType, "
                                                "SubType, Remark) VALUES (5, '2024-03-0%1 08:00:00', '2024-03-0%1 17:00:00', "
                                                "'Own group', 'Custom', 'r%1')")
                                     .arg(i + 1)));
        ydAIAttendanceFillCheck d;
        d.setPersonId(5);
        d.modfiyRow(c.edited);
        if (c.ticked >= 0)
            d.model()->setData(d.model()->index(c.ticked, 0), 2, Qt::CheckStateRole);
        answer = 0;
        QTest::mouseClick(d.deleteButton(), Qt::LeftButton);
        EXPECT_EQ(d.isModifying(), c.modifying) << c.name;
        d.remark()->setPlainText("edited");
        QTest::mouseClick(d.saveButton(), Qt::LeftButton);
        QStringList remarks;
        // The remark is the last field of a row's text, and none of these remarks contains a '|'.
        for (const QString &r : rows())
            remarks.append(r.section('|', -1));
        EXPECT_EQ(remarks, c.after) << c.name;
        EXPECT_EQ(d.records().size(), c.after.size()) << c.name;
    }
}

TEST_F(FillCheck, APersonWithoutARowStoresNothing)
{
    ydAIAttendanceFillCheck d;
    d.setPersonId(0);
    // A day is chosen so that the person alone can be the reason for the refusal; without a day
    // Save would give up with no message at all.
    d.calendar()->setSelectedDates(span(QDate(2024, 3, 1), 1));
    QTest::mouseClick(d.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(toastText(), languageText(691));
    QSignalSpy done(&d, &Widget_DialogBase::doneRequest);
    QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
    ASSERT_EQ(done.count(), 1);
    // The first argument of the signal is the dialog's result, and Cancel ends this dialog with 0.
    EXPECT_EQ(done.at(0).at(0).toInt(), 0);
}

} // namespace
