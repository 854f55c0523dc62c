// The attendance singletons of the service locator. Each is made on first
// use, after the schema upgrades have run: the rule table reads its caches
// when it is made.
#include "program_attendance.h"

#include "attendancehooks.h"
#include "model_servicelocator.h"
#include "ydaisceneattendance.h"

#include "ydattendanceconfigtable.h"
#include "ydattentdancescenetable.h"
#include "ydpersonmanagementmodel.h"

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
}

} // namespace yd::shell
