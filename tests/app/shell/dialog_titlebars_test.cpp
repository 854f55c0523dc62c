// The title bar each dialog runs under: the information one (blue, the
// information icon) for the attendance dialogs, the urgent-alarm one (red,
// the alarm icon) for the list of device exceptions alone. The number that
// once meant "counts as an open dialog" reads as the title bar's kind, so a
// dialog handed 1 wore the alarm bar.

#include "attendance_holidaysetupwidget.h"
#include "attendance_personnelmanagementwidget.h"
#include "attendancehooks.h"
#include "deviceiteminfo.h"
#include "dialog_alarm.h"
#include "dialog_base.h"
#include "faceconfighooks.h"
#include "program_attendance.h"
#include "shell_fixture.h"
#include "ydattendancecalculationmodel.h"
#include "ydattendanceconfigtable.h"
#include "ydpersonmanagementmodel.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Opens five dialogs one after another and compares the kind, colour, icon and title of each one's
// title bar with what is expected. Each case is a callable that blocks while its dialog runs, so
// the bar is read by a timer that fires inside that modal run, closes the dialog and thereby lets
// the callable return. The readings come back in this struct, whose defaults match no case: a
// dialog that never appears leaves kind at -1 and the icon and title missing. The cases go through
// process-wide hook tables, which the fixture saves before the test and puts back after it.
struct BarSeen {
    int kind = -1;
    QColor colour;
    bool iconShown = false;
    QString title;
};

// Runs `open` (which runs a dialog modally) and reads the title bar of the
// first frame that comes up, then closes it.
BarSeen barOfDialogOpenedBy(const std::function<void()> &open)
{
    BarSeen seen;
    QTimer poll;
    poll.setInterval(10);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (!frame) {
            // After 5 s the polling ends and `seen` keeps its defaults, which the caller's checks
            // report.
            if (waited.elapsed() > 5000)
                poll.stop();
            return;
        }
        // Stopped before the bar is touched, so a later tick cannot read or close the frame a
        // second time.
        poll.stop();
        Dialog_TitleBar *bar = frame->titleBar();
        seen.kind = bar->kind();
        seen.iconShown = !bar->iconLabel()->pixmap(Qt::ReturnByValue).isNull();
        seen.title = bar->titleLabel()->text();
        // Away from the icon and the close button: the bar's own background.
        const QImage shot = bar->grab().toImage();
        // The middle comes from the image's own width, which stays right when the grab is scaled:
        // 600 pixels wide gives (300, 1).
        seen.colour = shot.pixelColor(shot.width() / 2, 1);
        frame->closeDialog();
    });
    // Must run before `open`, which does not return until the dialog has been closed.
    poll.start();
    open();
    return seen;
}

// Id is what an attendance record's MatchedFaceId refers to, and GrpId 1 is the group the face
// edit case gives its device.
QJsonObject face(int id, const char *name)
{
    return QJsonObject{{"Id", id}, {"Name", name}, {"GrpId", 1}, {"Sex", 1}, {"Age", 30}, {"Feature", "feat"}};
}

class DialogTitleBars : public ShellDatabaseTest {
protected:
    void SetUp() override
    {
        ShellDatabaseTest::SetUp();
        m_savedAttendance = AttendanceHooks::get();
        m_savedFaceConfig = FaceConfigHooks::get();
        // Cleared so that no hook left from earlier in the process takes over running the dialogs.
        AttendanceHooks::get().runDialog = nullptr;
        Attendance_PersonnelManagementWidget::fillCheckOpener() = nullptr;
    }
    void TearDown() override
    {
        // Needed because the face edit case installs the program's own hooks, which would
        // otherwise stay for later tests.
        AttendanceHooks::get() = m_savedAttendance;
        FaceConfigHooks::get() = m_savedFaceConfig;
        ShellDatabaseTest::TearDown();
    }
    // A person model holding `faces` of recorder 3.
    bool loadPersons(YdPersonManagementModel &model, const QList<QJsonObject> &faces)
    {
        QSignalSpy done(&model, &YdPersonManagementModel::SaveFaceInfoFinished);
        model.setPersonList(faces, 3);
        // The signal may already have come during setPersonList, and wait() only sees a new one,
        // so the count is looked at first.
        return done.count() > 0 || done.wait(5000);
    }

private:
    AttendanceHooks m_savedAttendance;
    FaceConfigHooks m_savedFaceConfig;
};

TEST_F(DialogTitleBars, EachDialogWearsTheBarOfItsKind)
{
    const QColor information(15, 76, 178);
    const QColor urgent(228, 51, 51);
    YdPersonManagementModel persons;
    ASSERT_TRUE(loadPersons(persons, {face(7, "Ann")}));
    ASSERT_GT(persons.rowCount(), 0);

    struct Case {
        const char *dialog;
        std::function<void()> open;
        int kind;
        QColor colour;
    };
    const QList<Case> cases{
        {"holiday add", [] {
             Attendance_HolidaySetupWidget page;
             page.addButton()->click();
         }, 0, information},
        {"calculation details", [&] {
             ydAttendanceConfigTable config;
             YdAttendanceCalculationModel model;
             model.setConfigTable(&config);
             model.setPersonModel(&persons);
             const QDate day(2024, 5, 6);
             model.setPersonDays({7}, day, day);
             // 1714982400 for 08:00 UTC; the record ends 60 s later, within the single day chosen
             // above.
             const qint64 s = QDateTime(day, QTime(8, 0), Qt::UTC).toSecsSinceEpoch();
             model.SetCalculatData({QJsonObject{{"MatchedFaceId", 7}, {"StartTime", double(s)},
                                                {"EndTime", double(s + 60)}, {"Chn", 0}}},
                                   {{7, "Ann"}}, persons.personsByName(""));
             // A failed ASSERT leaves only this lambda; no dialog opens, and the loop goes on to
             // the next case.
             ASSERT_GT(model.rowCount(), 0);
             model.ShowDetailinfo(0);
         }, 0, information},
        {"personnel corrections", [&] {
             // The page empties its model while no recorder is chosen.
             YdPersonManagementModel rows;
             Attendance_PersonnelManagementWidget page(nullptr, &rows);
             ASSERT_TRUE(loadPersons(rows, {face(7, "Ann")}));
             page.FillCheckSetting(0);
         }, 0, information},
        {"personnel face edit", [] {
             // Emptied first, so the check below shows that the install call is what sets it.
             FaceConfigHooks::get().openFaceDialog = nullptr;
             yd::shell::installProgramAttendance();
             ASSERT_TRUE(FaceConfigHooks::get().openFaceDialog);
             DeviceIteminfo device(false);
             device.m_id = 41;
             device.m_faceGroups.insert(1, QJsonObject{{"Id", 1}, {"Name", "Staff"}});
             FaceConfigHooks::get().openFaceDialog(&device, face(5, "Ann"), nullptr);
         }, 0, information},
        {"device exception list", [] {
             Dialog_Alarm popup(QStringLiteral("exceptions"));
             popup.addAlarmInfo({QStringLiteral("2024-05-06 08:00:00"), QStringLiteral("gate"),
                                 QStringLiteral("disk"), QStringLiteral("disk full"), 0});
             popup.openAlarmlist();
         }, 1, urgent},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialog);
        const BarSeen seen = barOfDialogOpenedBy(c.open);
        EXPECT_EQ(seen.kind, c.kind);
        // name() gives #rrggbb without alpha, so 15, 76, 178 is compared as #0f4cb2.
        EXPECT_EQ(seen.colour.name().toStdString(), c.colour.name().toStdString());
        EXPECT_TRUE(seen.iconShown);
        EXPECT_FALSE(seen.title.isEmpty());
    }
}

} // namespace
