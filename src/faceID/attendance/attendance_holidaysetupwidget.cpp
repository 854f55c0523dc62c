#include "attendance_holidaysetupwidget.h"

#include "attendancehooks.h"
#include "date_text.h"
#include "dialog_base.h"
#include "holiday_span.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "skin_paths.h"
#include "widget_dialogbase.h"
#include "ydattendancedelegates.h"
#include "ydcheckallheaderview.h"
#include "ydholidayaddwidget.h"
#include "ydholidaycalendar.h"
#include "ydholidaysetupmodel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

enum HolidayTexts {
    kHolidayAdd = 720,
    kHolidayDelete = 54,
    kModifyTitle = 919,
    kHint = 1572,
    kHintMore = 1268,
    kHintMoreTip = 1573,
    kNoHoliday = 1574,
    kIsHoliday = 1579,
    kConflict = 1592,
    kAskDelete = 21,
    kGradeNone = 1578,
    kGrade1 = 1575,
    kGrade2 = 1576,
    kGrade3 = 1577,
};

QString gradeText(int grade)
{
    return languageText(grade == 0 ? kGradeNone : grade == 1 ? kGrade1 : grade == 2 ? kGrade2 : kGrade3);
}

QToolButton *holidayToolButton(int text, const char *picture, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("tablebtn"));
    b->setText(languageText(text));
    b->setIcon(QIcon(imagePath(QLatin1String(picture))));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setMinimumSize(60, 25);
    return b;
}

QList<HolidayRecord> calendarRecords(const QList<YdAttendanceHoliday> &list)
{
    QList<HolidayRecord> out;
    for (const YdAttendanceHoliday &h : list) {
        HolidayRecord r;
        r.name = h.holiday;
        r.days = h.days;
        r.type = h.holidayType;
        r.grade = h.grade;
        r.firstDate = h.date;
        r.yearly = h.annualCycle;
        // The calendar marks the days by the calculation's own rule.
        r.persian = ydAttendanceConfigTable::holidayRule(h).persian;
        out.append(r);
    }
    return out;
}

} // namespace

QDate Attendance_HolidaySetupWidget::moveToYear(const QDate &date, int year)
{
    return ydAttendanceConfigTable::moveToYear(date, year);
}

QList<YdAttendanceHoliday> Attendance_HolidaySetupWidget::holidaysOfYear(const QList<YdAttendanceHoliday> &list, int year)
{
    QList<YdAttendanceHoliday> out;
    for (const YdAttendanceHoliday &h : list) {
        if (!h.date.isValid())
            continue;
        // A yearly holiday shows in every year one of its days falls in,
        // the days its December span runs into included.
        if (!h.annualCycle ? h.date.year() == year
                           : holidayspan::touchesYear(ydAttendanceConfigTable::holidayRule(h), year))
            out.append(h);
    }
    return out;
}

QList<YdAttendanceHoliday> Attendance_HolidaySetupWidget::holidaysOnDate(const QList<YdAttendanceHoliday> &list,
                                                                        const QDate &date)
{
    QList<YdAttendanceHoliday> out;
    // The calculation's own rule, so that the marked days are the counted ones.
    for (const YdAttendanceHoliday &h : list)
        if (ydAttendanceConfigTable::holidayCovers(h, date))
            out.append(h);
    return out;
}

bool Attendance_HolidaySetupWidget::hasHolidayConflict(const YdAttendanceHoliday &h, const QList<YdAttendanceHoliday> &list)
{
    if (!h.annualCycle) {
        for (int i = 0; i < h.days; ++i)
            if (holidaysOnDate(list, h.date.addDays(i)).size() >= 2)
                return true;
        return false;
    }
    for (const YdAttendanceHoliday &o : list) {
        if (o.holiday == h.holiday)
            continue;
        const QList<YdAttendanceHoliday> pair{o, h};
        if (!o.annualCycle) {
            for (int i = 0; i < o.days; ++i)
                if (holidaysOnDate(pair, o.date.addDays(i)).size() == 2)
                    return true;
            continue;
        }
        // Two yearly holidays: a few years from the later start show every
        // overlap, leap days included.
        const int y = qMax(o.date.year(), h.date.year());
        const holidayspan::Rule rule = ydAttendanceConfigTable::holidayRule(h);
        for (int year = y; year < y + 4; ++year) {
            const QDate first = holidayspan::startInYear(rule, year);
            if (!first.isValid())
                continue;
            for (int i = 0; i < h.days; ++i)
                if (holidaysOnDate(pair, first.addDays(i)).size() == 2)
                    return true;
        }
    }
    return false;
}

Attendance_HolidaySetupWidget::Attendance_HolidaySetupWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Attendance_HolidaySetupWidget"));
    resize(831, 623);
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(10, 10, 10, 10);

    auto *left = new QVBoxLayout;
    auto *tools = new QHBoxLayout;
    m_btnAdd = holidayToolButton(kHolidayAdd, "Equipmentmanagement/AddDevice", this);
    m_btnDelete = holidayToolButton(kHolidayDelete, "Equipmentmanagement/DeleteDevice", this);
    m_btnDelete->setEnabled(false);
    tools->addWidget(m_btnAdd);
    tools->addWidget(m_btnDelete);
    tools->addStretch();
    m_spinBoxYear = new QSpinBox(this);
    m_spinBoxYear->setRange(2000, 2050);
    m_spinBoxYear->setValue(2000);
    m_spinBoxYear->hide();
    tools->addWidget(m_spinBoxYear);
    left->addLayout(tools);
    tableView = new QTableView(this);
    m_model = new YdHolidaySetupModel(this);
    m_header = new YdHolidaySetupHeaderView(Qt::Horizontal, tableView);
    m_delegate = new YdHolidaySetupDelegate(this);
    tableView->setModel(m_model);
    tableView->setHorizontalHeader(m_header);
    tableView->setItemDelegate(m_delegate);
    tableView->verticalHeader()->hide();
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setAlternatingRowColors(true);
    tableView->setShowGrid(false);
    tableView->setFocusPolicy(Qt::NoFocus);
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setMouseTracking(true);
    m_header->setMouseTracking(true);
    m_header->setStretchLastSection(true);
    m_header->setSortIndicatorShown(true);
    m_header->setSectionResizeMode(QHeaderView::Stretch);
    m_header->setSectionResizeMode(0, QHeaderView::Fixed);
    m_header->resizeSection(0, 15);
    left->addWidget(tableView);
    root->addLayout(left, 3);

    m_btnShow = new QToolButton(this);
    m_btnShow->setObjectName(QStringLiteral("showorhide"));
    m_btnShow->setMaximumWidth(10);
    m_btnShow->setIcon(QIcon(imagePath(QStringLiteral("preview/show"))));
    m_btnShow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    root->addWidget(m_btnShow);

    auto *right = new QVBoxLayout;
    m_calendar = new YdHolidayCalendar(QDate::currentDate(), this);
    right->addWidget(m_calendar);
    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("widget_Msg"));
    auto *grid = new QGridLayout(panel);
    m_labTime = new QLabel(panel);
    m_labHint = new QLabel(languageText(kHint), panel);
    grid->addWidget(m_labTime, 0, 0, 1, 3);
    grid->addWidget(m_labHint, 1, 0, 1, 3);
    m_labHint2 = new QToolButton(panel);
    m_labHint2->setObjectName(QStringLiteral("HolidayToolBtn"));
    m_labHint2->setIcon(QIcon(imagePath(QStringLiteral("common/CustomDialog/holiday_info"))));
    m_labHint2->setText(languageText(kHintMore));
    m_labHint2->setToolTip(languageText(kHintMoreTip));
    m_labHint2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_labHint2->setEnabled(false);
    for (int i = 0; i < 4; ++i) {
        m_labDetails[i] = new QLabel(i == 3 ? QStringLiteral("...") : QString(), panel);
        m_labHoliday[i] = new QLabel(i == 3 ? QStringLiteral("...") : QString(), panel);
        grid->addWidget(m_labDetails[i], 2 + i, 0);
        grid->addWidget(m_labHoliday[i], 2 + i, 2);
    }
    grid->addWidget(m_labHint2, 2, 1);
    grid->setRowStretch(6, 1);
    scrollArea->setWidget(panel);
    scrollArea->setMinimumHeight(180);
    right->addWidget(scrollArea);
    root->addLayout(right, 2);

    connect(m_calendar, &YdHolidayCalendar::dateChanged, this, &Attendance_HolidaySetupWidget::calendarDateChange);
    connect(m_btnShow, &QToolButton::clicked, this, &Attendance_HolidaySetupWidget::OnBtnShowOrHide);
    connect(m_spinBoxYear, QOverload<int>::of(&QSpinBox::valueChanged), this, &Attendance_HolidaySetupWidget::curYearChange);
    connect(m_model, &YdHolidaySetupModel::changeCheckBox, m_header, &YdCheckAllHeaderView::onCheckStateChangeToTable);
    connect(m_header, &YdCheckAllHeaderView::checkStateChange, m_model, &YdHolidaySetupModel::changeSubCheckBox);
    connect(tableView, &QTableView::clicked, this, &Attendance_HolidaySetupWidget::clickTableItem);
    connect(m_header, &QHeaderView::sectionClicked, m_model, &YdHolidaySetupModel::sortByColumnRes);
    connect(m_btnAdd, &QToolButton::clicked, this, &Attendance_HolidaySetupWidget::addHoliday);
    connect(m_btnDelete, &QToolButton::clicked, this, &Attendance_HolidaySetupWidget::deleteHoliday);
    connect(m_delegate, &YdHolidaySetupDelegate::modifyHoliday, this, &Attendance_HolidaySetupWidget::modifyHoliday);
    connect(m_model, &YdHolidaySetupModel::deleteBtnEnableSig, m_btnDelete, &QToolButton::setEnabled);
    connect(tableView, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() >= 1 && index.column() <= 5)
            modifyHoliday(m_model->index(index.row(), 1).data().toString());
    });

    calendarDateChange(QDate::currentDate());
}

int Attendance_HolidaySetupWidget::shownYear() const { return m_spinBoxYear->value(); }

void Attendance_HolidaySetupWidget::setHolidayList(const QList<YdAttendanceHoliday> &list)
{
    if (list.isEmpty())
        return;
    m_holidays = list;
    giveCalendarTheList();
    // The calendar's refresh may not announce its date: make sure the
    // shown year follows it.
    calendarDateChange(m_calendar->currentDate());
    showYearRows();
    selectFirstRow();
}

void Attendance_HolidaySetupWidget::giveCalendarTheList() { m_calendar->setHolidays(calendarRecords(m_holidays)); }

void Attendance_HolidaySetupWidget::showYearRows() { m_model->setHolidayList(holidaysOfYear(m_holidays, shownYear())); }

void Attendance_HolidaySetupWidget::selectFirstRow()
{
    if (m_model->rowCount() == 0)
        return;
    const QModelIndex first = m_model->index(0, 0);
    tableView->setCurrentIndex(first);
    clickTableItem(first);
}

void Attendance_HolidaySetupWidget::calendarDateChange(const QDate &date)
{
    if (shownYear() != date.year()) {
        m_spinBoxYear->setValue(date.year());
        return;
    }
    m_labTime->setText(formatDateForLanguage(date, QStringLiteral("yyyy/MM/dd")));
    const QList<YdAttendanceHoliday> on = holidaysOnDate(m_holidays, date);
    for (int i = 0; i < 4; ++i) {
        m_labHoliday[i]->hide();
        m_labDetails[i]->hide();
    }
    m_labHint2->hide();
    if (on.isEmpty()) {
        m_labDetails[0]->setText(languageText(kNoHoliday));
        m_labDetails[0]->show();
        return;
    }
    for (int i = 0; i < on.size() && i < 4; ++i) {
        if (i < 3) {
            const YdAttendanceHoliday &h = on.at(i);
            m_labHoliday[i]->setText(h.holiday);
            m_labDetails[i]->setText(QStringLiteral("%1 %2 %3").arg(h.holiday, languageText(kIsHoliday), gradeText(h.grade)));
        }
        m_labHoliday[i]->show();
        m_labDetails[i]->show();
        if (i == 1)
            m_labHint2->show();
    }
}

void Attendance_HolidaySetupWidget::curYearChange(int year)
{
    QDate d = m_calendar->currentDate();
    QDate moved = moveToYear(d, year);
    if (!moved.isValid())
        moved = QDate(year, d.month(), 28);
    m_calendar->setCurrentDate(moved);
    m_model->setHolidayList(holidaysOfYear(m_holidays, year));
    selectFirstRow();
}

void Attendance_HolidaySetupWidget::clickTableItem(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QDate first = m_model->index(index.row(), YdHolidaySetupModel::SpanColumn).data(YdHolidaySetupModel::CheckRole).toDate();
    // The row's holiday's own first day in the shown year (a weekday rule
    // or a Persian date falls on another month day each year).
    const QString name = m_model->index(index.row(), 1).data().toString();
    QDate moved;
    for (const YdAttendanceHoliday &h : qAsConst(m_holidays))
        if (h.holiday == name && h.date == first) {
            moved = holidayspan::startInYear(ydAttendanceConfigTable::holidayRule(h), shownYear());
            break;
        }
    if (!moved.isValid())
        moved = moveToYear(first, shownYear());
    if (moved.isValid())
        m_calendar->setCurrentDate(moved);
}

void Attendance_HolidaySetupWidget::OnBtnShowOrHide()
{
    const bool show = scrollArea->isHidden();
    scrollArea->setVisible(show);
    m_calendar->setVisible(show);
    m_btnShow->setIcon(QIcon(imagePath(show ? QStringLiteral("preview/show") : QStringLiteral("preview/hide"))));
}

int Attendance_HolidaySetupWidget::runHolidayDialog(const YdAttendanceHoliday *current, int title, YdAttendanceHoliday *out)
{
    QStringList names;
    for (const YdAttendanceHoliday &h : qAsConst(m_holidays))
        names.append(h.holiday);
    auto *content = new ydHolidayAddWidget(names);
    if (current)
        content->setHoliday(*current);
    // The content dies with its frame: take the holiday as OK is pressed.
    bool ok = false;
    connect(content, &Widget_DialogBase::doneRequest, this, [&ok, out, content](int r, QObject *) {
        if (r == 0) {
            ok = true;
            *out = content->getHoliday();
        }
    });
    const AttendanceHooks &hooks = AttendanceHooks::get();
    if (hooks.runDialog) {
        hooks.runDialog(content, languageText(title), this);
    } else {
        Dialog_Base dialog(content, languageText(title), this);
        dialog.exec();
    }
    return ok ? 0 : -1;
}

void Attendance_HolidaySetupWidget::placeHoliday(const YdAttendanceHoliday &h)
{
    if (hasHolidayConflict(h, m_holidays))
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(languageText(kConflict), false, 0, false, 3000, true);
    giveCalendarTheList();
    if (h.date.isValid() && shownYear() != h.date.year()) {
        const bool was = m_spinBoxYear->blockSignals(true);
        m_spinBoxYear->setValue(h.date.year());
        m_spinBoxYear->blockSignals(was);
    }
    showYearRows();
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->index(r, 1).data().toString() == h.holiday) {
            const QModelIndex i = m_model->index(r, 0);
            tableView->setCurrentIndex(i);
            clickTableItem(i);
        }
}

void Attendance_HolidaySetupWidget::addHoliday()
{
    YdAttendanceHoliday h;
    if (runHolidayDialog(nullptr, kHolidayAdd, &h) != 0)
        return;
    m_holidays.append(h);
    placeHoliday(h);
    emit holidaysChanged();
}

void Attendance_HolidaySetupWidget::modifyHoliday(QString name)
{
    int at = -1;
    for (int i = 0; i < m_holidays.size() && at < 0; ++i)
        if (m_holidays.at(i).holiday == name)
            at = i;
    if (at < 0)
        return;
    const YdAttendanceHoliday current = m_holidays.at(at);
    YdAttendanceHoliday h;
    if (runHolidayDialog(&current, kModifyTitle, &h) != 0)
        return;
    m_holidays[at] = h;
    placeHoliday(h);
    emit holidaysChanged();
}

void Attendance_HolidaySetupWidget::deleteHoliday()
{
    const QStringList checked = m_model->checkedHolidayNames();
    if (checked.isEmpty())
        return;
    // Holidays go only when the operator says so.
    const AttendanceHooks &hooks = AttendanceHooks::get();
    bool yes;
    if (hooks.runDialog)
        yes = hooks.runDialog(new Widget_ConfirmBox(languageText(kAskDelete)), languageText(kHolidayDelete), this) == 0;
    else
        yes = askConfirm(languageText(kAskDelete), languageText(kHolidayDelete), this, Qt::ApplicationModal);
    if (!yes)
        return;
    for (const QString &name : checked)
        for (int i = 0; i < m_holidays.size(); ++i)
            if (m_holidays.at(i).holiday == name) {
                m_holidays.removeAt(i);
                break;
            }
    giveCalendarTheList();
    showYearRows();
    selectFirstRow();
    emit holidaysChanged();
}
