#pragma once
// The attendance settings page, the second tab of the face configuration
// page: a column of page buttons beside a stack of the rule pages (basic
// rules, overtime, holidays, leave) and the personnel page. It fills the
// rule pages from the attendance rule table once, when built, and decides
// when each kind of rule is written back. It also translates the built-in
// leave names between the stored keys and the texts of the UI language.

#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <QWidget>

#include <functional>

class Attendance_BasicSetupWidget;
class Attendance_HolidaySetupWidget;
class Attendance_LeaveSetupWidget;
class Attendance_PersonnelManagementWidget;
class Attendance_WorkOvertimeSetupWidget;
class DeviceIteminfo;
class QStackedWidget;
class YdFaceDevBtn;
class ydAttendanceConfigTable;

// The sixteen built-in leave names: stored key and UI text number.
const QList<QPair<QString, int>> &builtInLeaveTypeNames();
// The text of a built-in key in the UI language, and the key of a text;
// any other name comes back unchanged.
QString builtInLeaveTypeText(const QString &stored);
QString builtInLeaveTypeKey(const QString &display);

class ydAttendanceWidget : public QWidget {
    Q_OBJECT
public:
    enum Page { BasicPage, WorkOvertimePage, HolidayPage, LeavePage, PersonnelPage };


    // `table` null: the program's one rule table.
    explicit ydAttendanceWidget(QWidget *parent = nullptr, ydAttendanceConfigTable *table = nullptr);
    ~ydAttendanceWidget() override;

    QStringList displayToStoredNames(const QStringList &names) const;
    QStringList storedToDisplayNames(const QStringList &names) const;
    QMap<QString, QStringList> displayToStoredMap(const QMap<QString, QStringList> &map) const;
    QMap<QString, QStringList> storedToDisplayMap(const QMap<QString, QStringList> &map) const;

    // When the face configuration page closes and when the program ends.
    void saveHolidaysAndLeaveSettings();
    // True when both leave tables were rewritten.
    bool saveLeaveSettings();
    // Also whenever the holiday page's list changes, so that the calculation
    // counts a holiday as soon as it is entered and nothing is lost if the
    // program ends abnormally. True when the list was stored.
    bool saveHolidays();
    void setPersonnelDevice(DeviceIteminfo *device);

    int currentPage() const;
    YdFaceDevBtn *pageButton(Page page) const { return m_buttons[page]; }
    Attendance_BasicSetupWidget *basicPage() const { return m_basic; }
    Attendance_WorkOvertimeSetupWidget *overtimePage() const { return m_overtime; }
    Attendance_LeaveSetupWidget *leavePage() const { return m_leave; }
    Attendance_HolidaySetupWidget *holidayPage() const { return m_holiday; }
    Attendance_PersonnelManagementWidget *personnelPage() const { return m_personnel; }

public slots:
    void OnBasicPageClick();
    void OnWorkOverTimePageClick();
    void OnHolidayPageClick();
    void OnLeavePageClick();
    void OnPersonnelPageClick();
    void insertBasicRulesData();
    void insertWorkOvertimeData();

private:
    void showPage(Page page);
    void loadBasicRules();
    void loadOvertimeRules();
    void loadHolidays();
    void loadLeaveGroups();
    void toast(int text, bool success);

    ydAttendanceConfigTable *m_table = nullptr;
    QMap<QString, QString> leaveTypeNames;
    YdFaceDevBtn *m_buttons[5] = {};
    QStackedWidget *stackedWidget = nullptr;
    Attendance_BasicSetupWidget *m_basic = nullptr;
    Attendance_WorkOvertimeSetupWidget *m_overtime = nullptr;
    Attendance_LeaveSetupWidget *m_leave = nullptr;
    Attendance_HolidaySetupWidget *m_holiday = nullptr;
    Attendance_PersonnelManagementWidget *m_personnel = nullptr;
};
