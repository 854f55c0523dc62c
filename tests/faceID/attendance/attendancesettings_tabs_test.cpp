// The attendance settings page tab by tab (every control named or pictured,
// a picture of each tab in the page as it shows), and the corrections dialog
// when the base database refuses what it saves.
#include "attendance_support.h"
#include "attendancehooks.h"
#include "attendance_personnelmanagementwidget.h"
#include "attpages_support.h"
#include "model_msghelper.h"
#include "widget_popup.h"
#include "ydaiattendancefillcheck.h"
#include "ydfacedetailinfoobj.h"
#include "ydpersondata.h"
#include "ydattendancewidget.h"
#include "yddatetimeedit.h"
#include "ydfacedevbtn.h"
#include "ydholidaycalendar.h"
#include "ydpersonmanagementmodel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTableWidget>
#include <QTextEdit>

using namespace atttest;

namespace {

bool insideYearCalendar(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (qobject_cast<YdHolidayCalendar *>(p))
            return true;
    return false;
}

// The buttons and labels of `page` the operator sees without a text and
// without a picture (the year calendar paints its cells itself).
QStringList unnamedControls(QWidget &page)
{
    QStringList out;
    for (QAbstractButton *b : page.findChildren<QAbstractButton *>())
        if (b->isVisible() && !insideYearCalendar(b) && b->text().isEmpty() && b->icon().isNull())
            out << QString("%1 %2").arg(b->metaObject()->className(), b->objectName());
    for (QLabel *l : page.findChildren<QLabel *>())
        if (l->isVisible() && !insideYearCalendar(l) && l->pixmap(Qt::ReturnByValue).isNull() && l->text().isEmpty()
            && !l->movie())
            out << QString("%1 %2 in %3")
                       .arg(l->metaObject()->className(), l->objectName(), l->parentWidget()->metaObject()->className());
    return out;
}

class SettingsTabs : public AttendanceDb {
protected:
    void SetUp() override
    {
        AttendanceDb::SetUp();
        Model_MsgHelper::setInstance(&toasts);
    }
    void TearDown() override
    {
        AttendanceHooks::get().runDialog = nullptr;
        Model_MsgHelper::setInstance(nullptr);
        ydAttendanceConfigTable::resetInstance();
        AttendanceDb::TearDown();
    }
    QString toastText() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    Model_MsgHelper toasts;
};

// Each of the five tabs, reached by its own button, shows only named or
// pictured controls and is pictured inside the settings page.
TEST_F(SettingsTabs, EveryTabShowsNamedControlsAndIsPictured)
{
    Attendance_PersonnelManagementWidget::autoLoadDone() = false;
    ydAttendanceWidget page(nullptr, config.get());
    page.resize(1000, 720);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    struct Case {
        ydAttendanceWidget::Page tab;
        QWidget *content;
        const char *shot;
    } cases[] = {
        {ydAttendanceWidget::BasicPage, page.basicPage(), "attendance_settings_tab_basic"},
        {ydAttendanceWidget::WorkOvertimePage, page.overtimePage(), "attendance_settings_tab_overtime"},
        {ydAttendanceWidget::HolidayPage, page.holidayPage(), "attendance_settings_tab_holiday"},
        {ydAttendanceWidget::LeavePage, page.leavePage(), "attendance_settings_tab_leave"},
        {ydAttendanceWidget::PersonnelPage, page.personnelPage(), "attendance_settings_tab_personnel"},
    };
    for (const Case &c : cases) {
        YdFaceDevBtn *button = page.pageButton(c.tab);
        ASSERT_NE(button, nullptr) << c.shot;
        ASSERT_NE(c.content, nullptr) << c.shot;
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(page.currentPage(), c.tab) << c.shot;
        EXPECT_TRUE(c.content->isVisible()) << c.shot;
        EXPECT_FALSE(button->name().isEmpty()) << c.shot;
        EXPECT_EQ(unnamedControls(page), QStringList()) << c.shot;
        atttest::screenshot(page, c.shot);
    }
}

// A correction the base database refuses is reported as a failure, and the
// dialog's list does not show it as stored.
TEST_F(SettingsTabs, ARefusedCorrectionIsShownAsAFailure)
{
    ASSERT_TRUE(execBase("INSERT INTO TAttendanceType(L_Type, Type) VALUES ('Leave', 'Sick leave')"));
    ASSERT_TRUE(execBase("CREATE TRIGGER refuse_fillcheck BEFORE INSERT ON TAttendanceFillCheck "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ydAIAttendanceFillCheck d;
    d.setPersonId(3);
    d.resize(900, 600);
    d.show();
    d.calendar()->setSelectedDates({QDate(2024, 3, 4)});
    QTest::mouseClick(d.saveButton(), Qt::LeftButton);
    EXPECT_EQ(toastText(), languageText(691));
    EXPECT_TRUE(d.records().isEmpty());
    EXPECT_EQ(scalarBase("SELECT count(*) FROM TAttendanceFillCheck").toInt(), 0);

    // Stored once the database takes it, and then no failure is shown.
    ASSERT_TRUE(execBase("DROP TRIGGER refuse_fillcheck"));
    toasts.popup()->hide();
    QTest::mouseClick(d.saveButton(), Qt::LeftButton);
    EXPECT_NE(toastText(), languageText(691));
    ASSERT_EQ(d.records().size(), 1);
    EXPECT_EQ(scalarBase("SELECT count(*) FROM TAttendanceFillCheck WHERE personID = 3").toInt(), 1);
}

// Closing the settings page stores its holidays by replacing the whole
// table: when the database refuses one of them, the stored holidays and the
// rules' own copy stay as they were and the failure is shown.
TEST_F(SettingsTabs, ARefusedHolidaySaveKeepsTheStoredHolidays)
{
    YdAttendanceHoliday kept;
    kept.holiday = "Kept";
    kept.date = QDate(2024, 9, 9);
    kept.days = 2;
    kept.holidayType = 1;
    ASSERT_TRUE(config->setHolidays({kept}));
    ASSERT_TRUE(execBase("CREATE TRIGGER refuse_holiday BEFORE INSERT ON TAttendanceHolidaySetting "
                         "WHEN NEW.Holiday = 'Refused' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ydAttendanceWidget page(nullptr, config.get());
    page.show();
    YdAttendanceHoliday fine = kept, refused = kept;
    fine.holiday = "Fine";
    refused.holiday = "Refused";
    refused.date = QDate(2024, 10, 1);
    page.holidayPage()->setHolidayList({fine, refused});
    page.saveHolidaysAndLeaveSettings();
    EXPECT_EQ(toastText(), languageText(691));
    EXPECT_EQ(scalarBase("SELECT group_concat(Holiday) FROM TAttendanceHolidaySetting").toString(), QString("Kept"));
    ASSERT_EQ(config->holidays().size(), 1);
    EXPECT_EQ(config->holidays().first().holiday, QString("Kept"));
    EXPECT_EQ(config->findHoliday(QDate(2024, 9, 10)).holiday, QString("Kept"));
}

// The person card the calculation's details button opens: every label named,
// one table row per capture of the day, and its picture.
TEST_F(SettingsTabs, TheDetailsCardNamesItsFieldsAndListsTheCaptures)
{
    YdPersonData p;
    p.faceName = "Ann";
    p.age = 34;
    p.phone = "555-1";
    const QStringList captures = {"08:00:00-08:01:00", "12:01:00-12:02:00", "17:40:00-17:41:00"};
    YdFaceDetailinfoObj card(&p, captures);
    card.resize(700, 560);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    EXPECT_EQ(unnamedControls(card), QStringList());
    ASSERT_EQ(card.captureTable()->rowCount(), captures.size());
    QStringList shown;
    for (int r = 0; r < card.captureTable()->rowCount(); ++r)
        for (int c = 0; c < card.captureTable()->columnCount(); ++c)
            if (QTableWidgetItem *item = card.captureTable()->item(r, c))
                shown << item->text();
    for (const QString &capture : captures)
        EXPECT_TRUE(shown.join(' ').contains(capture)) << capture.toStdString();
    EXPECT_EQ(card.fieldText(717), QString("Ann"));
    atttest::screenshot(card, "attendance_details_card");
}

} // namespace
