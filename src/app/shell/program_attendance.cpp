// The attendance singletons of the service locator. Each is made on first
// use, after the schema upgrades have run: the rule table reads its caches
// when it is made.
#include "program_attendance.h"

#include "attendance_personnelmanagementwidget.h"
#include "attendancehooks.h"
#include "model_servicelocator.h"
#include "ydaisceneattendance.h"

#include "dialog_base.h"
#include "faceconfighooks.h"
#include "language_text.h"
#include "ydfaceconfigaddfacedialog.h"
#include "ydattendanceconfigtable.h"
#include "ydattendancewidget.h"
#include "ydattentdancescenetable.h"
#include "ydpersonmanagementmodel.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QScreen>
#include <QWidget>

ydAttendanceConfigTable *Model_ServiceLocator::attendanceConfigTable() { return ydAttendanceConfigTable::instance(); }

ydAttentdanceSceneTable *Model_ServiceLocator::attendanceSceneTable() { return ydAttentdanceSceneTable::instance(); }

YdPersonManagementModel *Model_ServiceLocator::personManagementModel() { return YdPersonManagementModel::instance(); }

namespace yd::shell {

void installProgramAttendance()
{
    ydAISceneAttendance::setCommuteTimeSource([] {
        const YdAttendanceBasicRules rules = Model_ServiceLocator::attendanceConfigTable()->basicRules();
        return qMakePair(rules.onDutyTime, rules.offDutyTime);
    });
    AttendanceHooks::get().mainWindow = [] { return qobject_cast<QWidget *>(Model_ServiceLocator::mainWindow()); };

    // The attendance settings page is the face configuration page's second tab.
    FaceConfigHooks &fc = FaceConfigHooks::get();
    fc.makeAttendancePage = [](QWidget *parent) -> QWidget * { return new ydAttendanceWidget(parent); };
    fc.saveAttendanceSettings = [](QWidget *page) {
        if (auto *w = qobject_cast<ydAttendanceWidget *>(page))
            w->saveHolidaysAndLeaveSettings();
    };
    fc.selectPersonnelDevice = [](QWidget *page, DeviceIteminfo *device) {
        if (auto *w = qobject_cast<ydAttendanceWidget *>(page))
            w->setPersonnelDevice(device);
    };
    // The personnel page edits one recorder's person in the face editor,
    // which ends with 1 when the recorder took the change and 0 when not.
    if (!fc.openFaceDialog)
        fc.openFaceDialog = [](DeviceIteminfo *device, const QJsonObject &face, QWidget *parent) {
            auto *editor = new YdFaceConfigAddFaceDialog(parent, device);
            editor->m_mode = face.isEmpty() ? 0 : 1;
            editor->setSingleDeviceMode();
            if (!face.isEmpty())
                editor->setFaceInfo(face);
            Dialog_Base frame(editor, languageText(face.isEmpty() ? 720 : 919), parent);
            if (QScreen *screen = QGuiApplication::primaryScreen())
                frame.move(screen->geometry().center() - frame.rect().center());
            frame.activateWindow();
            frame.raise();
            return frame.exec();
        };
    fc.showPersonnelPage = [](QWidget *page) {
        if (auto *w = qobject_cast<ydAttendanceWidget *>(page))
            w->OnPersonnelPageClick();
    };
}

} // namespace yd::shell
