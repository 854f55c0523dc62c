#include "ydattendancewidget.h"

#include "attendance_basicsetupwidget.h"
#include "attendance_holidaysetupwidget.h"
#include "attendance_leavesetupwidget.h"
#include "attendance_personnelmanagementwidget.h"
#include "attendance_workovertimesetupwidget.h"
#include "date_text.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "ydattendanceconfigtable.h"
#include "ydfacedevbtn.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

enum AttendanceTexts {
    kBasic = 1593, // to 1597 personnel
    kSaved = 222,
    kSaveFailed = 691,
};

QString timeText(const QTime &t) { return formatTime(t, QStringLiteral("hh:mm")); }

} // namespace

const QList<QPair<QString, int>> &builtInLeaveTypeNames()
{
    static const QList<QPair<QString, int>> names = {
        {QStringLiteral("Leave"), 1729},
        {QStringLiteral("Compensatory leave"), 2200},
        {QStringLiteral("Be away on business"), 2201},
        {QStringLiteral("Fill Check"), 1635},
        {QStringLiteral("Paternity leave"), 2202},
        {QStringLiteral("Parental leave"), 2203},
        {QStringLiteral("Sick leave"), 2204},
        {QStringLiteral("Home leave"), 2205},
        {QStringLiteral("Annual leave"), 2206},
        {QStringLiteral("Maternity leave"), 2207},
        {QStringLiteral("Compassionate leave"), 2208},
        {QStringLiteral("Bereavement leave"), 2209},
        {QStringLiteral("Overtime compensation"), 2210},
        {QStringLiteral("Business leave"), 2211},
        {QStringLiteral("Business travel"), 2212},
        {QStringLiteral("Absences"), 2213},
    };
    return names;
}

QString builtInLeaveTypeText(const QString &stored)
{
    for (const auto &row : builtInLeaveTypeNames())
        if (row.first == stored)
            return languageText(row.second);
    return stored;
}

QString builtInLeaveTypeKey(const QString &display)
{
    for (const auto &row : builtInLeaveTypeNames())
        if (languageText(row.second) == display)
            return row.first;
    return display;
}

ydAttendanceWidget::ydAttendanceWidget(QWidget *parent, ydAttendanceConfigTable *table)
    : QWidget(parent)
    , m_table(table ? table : ydAttendanceConfigTable::instance())
{
    setObjectName(QStringLiteral("ydAttendanceWidget"));
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 10, 0, 0);
    for (int i = 0; i < 5; ++i) {
        auto *row = new QHBoxLayout;
        m_buttons[i] = new YdFaceDevBtn(this);
        m_buttons[i]->setFixedSize(120, 44);
        row->addWidget(m_buttons[i]);
        column->addLayout(row);
    }
    column->addStretch();
    root->addLayout(column);

    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    root->addWidget(stackedWidget, 1);

    auto *basicSetupPage = new QWidget;
    auto *basicLayout = new QVBoxLayout(basicSetupPage);
    auto *frame = new QFrame(basicSetupPage);
    frame->setObjectName(QStringLiteral("frame_basic"));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    m_basic = new Attendance_BasicSetupWidget(frame);
    frameLayout->addWidget(m_basic);
    basicLayout->addWidget(frame);
    stackedWidget->addWidget(basicSetupPage);

    auto *workOverTimeSetupPage = new QWidget;
    auto *overtimeLayout = new QVBoxLayout(workOverTimeSetupPage);
    auto *scrollArea = new QScrollArea(workOverTimeSetupPage);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    m_overtime = new Attendance_WorkOvertimeSetupWidget;
    scrollArea->setWidget(m_overtime);
    overtimeLayout->addWidget(scrollArea);
    stackedWidget->addWidget(workOverTimeSetupPage);

    m_holiday = new Attendance_HolidaySetupWidget;
    stackedWidget->addWidget(m_holiday);

    m_leave = new Attendance_LeaveSetupWidget;
    stackedWidget->addWidget(m_leave);

    m_personnel = new Attendance_PersonnelManagementWidget;
    stackedWidget->addWidget(m_personnel);

    // Page 0 first, its button the only one selected.
    stackedWidget->setCurrentIndex(BasicPage);
    for (int i = 0; i < 5; ++i) {
        // texts: 1593-1597
        m_buttons[i]->setName(languageText(kBasic + i));
        m_buttons[i]->setSelected(i == BasicPage, true);
        m_buttons[i]->hideCloseBtn();
        m_buttons[i]->setNameWordWrap(true);
        m_buttons[i]->setNameAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    for (const auto &row : builtInLeaveTypeNames())
        leaveTypeNames.insert(row.first, languageText(row.second));

    loadBasicRules();
    loadOvertimeRules();
    loadHolidays();
    loadLeaveGroups();

    connect(m_buttons[BasicPage], &YdFaceDevBtn::btnClicked, this, &ydAttendanceWidget::OnBasicPageClick);
    connect(m_buttons[WorkOvertimePage], &YdFaceDevBtn::btnClicked, this, &ydAttendanceWidget::OnWorkOverTimePageClick);
    connect(m_buttons[HolidayPage], &YdFaceDevBtn::btnClicked, this, &ydAttendanceWidget::OnHolidayPageClick);
    connect(m_buttons[LeavePage], &YdFaceDevBtn::btnClicked, this, &ydAttendanceWidget::OnLeavePageClick);
    connect(m_buttons[PersonnelPage], &YdFaceDevBtn::btnClicked, this, &ydAttendanceWidget::OnPersonnelPageClick);
    connect(m_holiday, &Attendance_HolidaySetupWidget::holidaysChanged, this, &ydAttendanceWidget::saveHolidays);
    connect(m_basic, &Attendance_BasicSetupWidget::saveDataReq, this, &ydAttendanceWidget::insertBasicRulesData);
    connect(m_overtime, &Attendance_WorkOvertimeSetupWidget::saveDataReq, this,
            &ydAttendanceWidget::insertWorkOvertimeData);
}

ydAttendanceWidget::~ydAttendanceWidget() = default;

int ydAttendanceWidget::currentPage() const { return stackedWidget->currentIndex(); }

void ydAttendanceWidget::showPage(Page page)
{
    stackedWidget->setCurrentIndex(page);
    for (int i = 0; i < 5; ++i)
        m_buttons[i]->setSelected(i == page);
}

void ydAttendanceWidget::OnBasicPageClick() { showPage(BasicPage); }
void ydAttendanceWidget::OnWorkOverTimePageClick() { showPage(WorkOvertimePage); }
void ydAttendanceWidget::OnHolidayPageClick() { showPage(HolidayPage); }
void ydAttendanceWidget::OnLeavePageClick() { showPage(LeavePage); }

void ydAttendanceWidget::OnPersonnelPageClick()
{
    showPage(PersonnelPage);
    // The corrections of the personnel page choose among the leave types
    // as they are now.
    saveLeaveSettings();
}

// ---- name translation ----

QStringList ydAttendanceWidget::displayToStoredNames(const QStringList &names) const
{
    QStringList out;
    for (const QString &n : names) {
        bool matched = false;
        for (auto it = leaveTypeNames.cbegin(); it != leaveTypeNames.cend(); ++it)
            if (it.value() == n) {
                out.append(it.key());
                matched = true;
            }
        if (!matched)
            out.append(n);
    }
    return out;
}

QStringList ydAttendanceWidget::storedToDisplayNames(const QStringList &names) const
{
    QStringList out;
    for (const QString &n : names)
        out.append(leaveTypeNames.value(n, n));
    return out;
}

QMap<QString, QStringList> ydAttendanceWidget::displayToStoredMap(const QMap<QString, QStringList> &map) const
{
    QMap<QString, QStringList> out;
    for (auto g = map.cbegin(); g != map.cend(); ++g) {
        const QStringList types = displayToStoredNames(g.value());
        bool matched = false;
        for (auto it = leaveTypeNames.cbegin(); it != leaveTypeNames.cend(); ++it)
            if (it.value() == g.key()) {
                out.insert(it.key(), types);
                matched = true;
            }
        if (!matched)
            out.insert(g.key(), types);
    }
    return out;
}

QMap<QString, QStringList> ydAttendanceWidget::storedToDisplayMap(const QMap<QString, QStringList> &map) const
{
    QMap<QString, QStringList> out;
    for (auto g = map.cbegin(); g != map.cend(); ++g)
        out.insert(leaveTypeNames.value(g.key(), g.key()), storedToDisplayNames(g.value()));
    return out;
}

// ---- loading ----

void ydAttendanceWidget::loadBasicRules()
{
    const YdAttendanceBasicRules r = m_table->basicRules();
    // No stored row yet (every time unset): the form keeps its defaults
    // rather than showing zero minutes and no weekend.
    if (!r.onDutyTime.isValid() && !r.offDutyTime.isValid() && !r.inEffectiveStart.isValid()
        && !r.outEffectiveEnd.isValid())
        return;
    m_basic->setWeekendSettings(r.weekendSettings);
    m_basic->setLate(r.late);
    m_basic->setLeaveEarly(r.leaveEarly);
    m_basic->setNoSignIn(r.noSignIn);
    m_basic->setNotSignedOut(r.notSignedOut);
    m_basic->setOnDutyTime(r.onDutyTime);
    m_basic->setOffDutyTime(r.offDutyTime);
    m_basic->setOutEffectiveTime(r.outEffectiveStart, r.outEffectiveEnd);
    m_basic->setInEffectiveTime(r.inEffectiveStart, r.inEffectiveEnd);
    m_basic->setRestTime(r.restTime);
    m_basic->setRestConfig(r.restConfig);
}

void ydAttendanceWidget::loadOvertimeRules()
{
    const ydAttendanceConfigTable::LevelMap levels = m_table->overtimeLevels();
    bool weekendClaimed = false;
    for (auto it = levels.cbegin(); it != levels.cend(); ++it) {
        const int level = it.key();
        const YdOvertimeLevel *rec = it.value();
        if (!rec)
            continue;
        m_overtime->setGradeEnabled(level, rec->levelState);
        const QString *days[7] = {&rec->mon, &rec->tue, &rec->wed, &rec->thu, &rec->fri, &rec->sat, &rec->sun};
        for (int d = 0; d < 7; ++d)
            m_overtime->setGradeDayRange(level, d + 1, *days[d]);
        m_overtime->setGradeRatio(level, rec->hourRatio);
        if (rec->weekendOvertime != 0) {
            m_overtime->setWeekendRule(level);
            weekendClaimed = true;
        } else if (level == 3 && !weekendClaimed) {
            m_overtime->setWeekendRule(0);
        }
    }
}

void ydAttendanceWidget::loadHolidays()
{
    m_holiday->setHolidayList(m_table->holidays());
}

void ydAttendanceWidget::loadLeaveGroups()
{
    QStringList stored;
    m_table->loadLeaveTypes(&stored);
    QMap<QString, QStringList> types;
    m_table->loadAttendanceTypes(&types);
    m_leave->setGroups(storedToDisplayNames(stored), storedToDisplayMap(types));
}

// ---- saving ----

void ydAttendanceWidget::toast(int text, bool success)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(text), success, 0, false, 3000, true);
}

void ydAttendanceWidget::insertBasicRulesData()
{
    YdAttendanceBasicRules r;
    r.weekendSettings = m_basic->weekendSettings();
    r.late = m_basic->late();
    r.leaveEarly = m_basic->leaveEarly();
    r.noSignIn = m_basic->noSignIn();
    r.notSignedOut = m_basic->notSignedOut();
    r.onDutyTime = m_basic->onDutyTime();
    r.offDutyTime = m_basic->offDutyTime();
    m_basic->outEffectiveTime(r.outEffectiveStart, r.outEffectiveEnd);
    m_basic->inEffectiveTime(r.inEffectiveStart, r.inEffectiveEnd);
    QStringList periods;
    for (const auto &p : m_basic->restTimes())
        periods.append(timeText(p.first) + QLatin1Char('-') + timeText(p.second));
    r.restTime = periods.join(QLatin1Char(' '));
    r.restConfig = m_basic->restConfig();
    const bool ok = m_table->setBasicRules(r);
    toast(ok ? kSaved : kSaveFailed, ok);
}

void ydAttendanceWidget::insertWorkOvertimeData()
{
    ydAttendanceConfigTable::LevelMap levels;
    const int weekend = m_overtime->weekendRule();
    for (int level = 1; level <= 3; ++level) {
        auto *rec = new YdOvertimeLevel;
        rec->levelState = m_overtime->isGradeEnabled(level);
        QString *days[7] = {&rec->mon, &rec->tue, &rec->wed, &rec->thu, &rec->fri, &rec->sat, &rec->sun};
        for (int d = 0; d < 7; ++d)
            *days[d] = m_overtime->gradeDayRange(level, d + 1);
        rec->hourRatio = m_overtime->gradeRatio(level);
        rec->weekendOvertime = weekend;
        levels.insert(level, rec);
    }
    const bool ok = m_table->setOvertimeLevels(levels);
    toast(ok ? kSaved : kSaveFailed, ok);
}

bool ydAttendanceWidget::saveLeaveSettings()
{
    const QStringList groups = m_leave->groupNames();
    const QMap<QString, QStringList> types = m_leave->groupTypes();
    // One transaction: a failure leaves both tables as they were.
    if (m_table->replaceTypes(displayToStoredNames(groups), displayToStoredMap(types)))
        return true;
    toast(kSaveFailed, false);
    return false;
}

bool ydAttendanceWidget::saveHolidays()
{
    if (m_table->setHolidays(m_holiday->holidayList()))
        return true;
    toast(kSaveFailed, false);
    return false;
}

void ydAttendanceWidget::saveHolidaysAndLeaveSettings()
{
    saveHolidays();
    saveLeaveSettings();
}

void ydAttendanceWidget::setPersonnelDevice(DeviceIteminfo *device)
{
    m_personnel->openForDevice(device);
}
