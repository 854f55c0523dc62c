#include "attendance_workovertimesetupwidget.h"

#include "language_text.h"
#include "ydattendancescheduleframe.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

enum OvertimeTexts {
    kTitle = 1599,
    kGrades = 2217,
    kLevel1 = 1575, // to 1577
    kNormal = 1578,
    kMagnification = 1600,
    kOvertimeWeekTitle = 1601,
    kCalculation = 1602,
    kOvertimeSave = 221,
};

QIcon levelIcon(int level)
{
    static const QColor colours[3] = {QColor(255, 211, 76), QColor(59, 237, 139), QColor(114, 195, 252)};
    QPixmap p(20, 20);
    p.fill(colours[level - 1]);
    return QIcon(p);
}

bool validLevel(int level) { return level >= 1 && level <= 3; }

} // namespace

Attendance_WorkOvertimeSetupWidget::Attendance_WorkOvertimeSetupWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Attendance_WorkOvertimeSetupWidget"));
    setAutoFillBackground(true);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(20, 10, 20, 10);
    root->setSpacing(12);

    auto *title = new QLabel(languageText(kTitle), this);
    title->setObjectName(QStringLiteral("Title"));
    root->addWidget(title);

    auto *grades = new QHBoxLayout;
    grades->addWidget(new QLabel(languageText(kGrades), this));
    for (int i = 0; i < 3; ++i) {
        // texts: 1575-1577
        m_chk[i] = new QCheckBox(languageText(kLevel1 + i), this);
        m_chk[i]->setIcon(levelIcon(i + 1));
        m_chk[i]->setIconSize(QSize(20, 20));
        grades->addWidget(m_chk[i]);
    }
    grades->addStretch();
    root->addLayout(grades);

    m_frame = new ydAttendanceScheduleFrame(this);
    m_frame->setObjectName(QStringLiteral("scheduleFrame"));
    m_frame->setMinimumSize(600, 310);
    m_frame->setMaximumSize(800, 310);
    root->addWidget(m_frame);

    auto *ratios = new QHBoxLayout;
    ratios->addWidget(new QLabel(languageText(kMagnification), this));
    for (int i = 0; i < 3; ++i) {
        // texts: 1575-1577
        ratios->addWidget(new QLabel(languageText(kLevel1 + i), this));
        m_ratio[i] = new QDoubleSpinBox(this);
        m_ratio[i]->setDecimals(1);
        m_ratio[i]->setRange(1.0, 99999999.9);
        m_ratio[i]->setSingleStep(0.1);
        m_ratio[i]->setValue(1.0);
        m_ratio[i]->setMinimumHeight(30);
        ratios->addWidget(m_ratio[i]);
    }
    ratios->addStretch();
    root->addLayout(ratios);

    auto *weekTitle = new QLabel(languageText(kOvertimeWeekTitle), this);
    weekTitle->setObjectName(QStringLiteral("Title"));
    root->addWidget(weekTitle);
    auto *week = new QHBoxLayout;
    week->addWidget(new QLabel(languageText(kCalculation), this));
    m_weekendGroup = new QButtonGroup(this);
    m_weekendGroup->setExclusive(true);
    for (int id = 0; id < 4; ++id) {
        // texts: 1575-1578
        m_weekend[id] = new QRadioButton(languageText(id == 0 ? kNormal : kLevel1 + id - 1), this);
        m_weekendGroup->addButton(m_weekend[id], id);
        week->addWidget(m_weekend[id]);
    }
    m_weekend[0]->setChecked(true);
    week->addStretch();
    root->addLayout(week);

    m_btnSave = new QPushButton(languageText(kOvertimeSave), this);
    m_btnSave->setObjectName(QStringLiteral("tablebtn"));
    m_btnSave->setMinimumSize(60, 30);
    auto *save = new QHBoxLayout;
    save->addWidget(m_btnSave);
    save->addStretch();
    root->addLayout(save);
    root->addStretch();

    for (int i = 0; i < 3; ++i) {
        const int level = i + 1;
        connect(m_chk[i], &QCheckBox::stateChanged, this,
                [this, level](int state) { m_frame->applyRule(level, state == Qt::Checked); });
    }
    connect(m_btnSave, &QPushButton::clicked, this, &Attendance_WorkOvertimeSetupWidget::saveDataReq);
}

bool Attendance_WorkOvertimeSetupWidget::isGradeEnabled(int level) const
{
    if (level == 2)
        return m_chk[1]->isChecked();
    if (level == 3)
        return m_chk[2]->isChecked();
    return m_chk[0]->isChecked();
}

QString Attendance_WorkOvertimeSetupWidget::gradeDayRange(int level, int day) const
{
    double start = 0, end = 0;
    m_frame->period(level, day, start, end);
    return QStringLiteral("%1-%2").arg(QString::number(start, 'g', 6), QString::number(end, 'g', 6));
}

double Attendance_WorkOvertimeSetupWidget::gradeRatio(int level) const
{
    return validLevel(level) ? m_ratio[level - 1]->value() : 1.0;
}

int Attendance_WorkOvertimeSetupWidget::weekendRule() const { return qMax(0, m_weekendGroup->checkedId()); }

void Attendance_WorkOvertimeSetupWidget::setGradeEnabled(int level, bool on)
{
    if (!validLevel(level))
        return;
    QCheckBox *box = m_chk[level - 1];
    const bool was = box->blockSignals(true);
    box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    box->blockSignals(was);
    m_frame->setGradeEnabled(level, on);
}

void Attendance_WorkOvertimeSetupWidget::setGradeDayRange(int level, int day, const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 2)
        return;
    // A part that is not a number counts as 0.
    m_frame->setPeriod(level, day, parts[0].toDouble(), parts[1].toDouble());
}

void Attendance_WorkOvertimeSetupWidget::setGradeRatio(int level, double value)
{
    if (validLevel(level))
        m_ratio[level - 1]->setValue(value);
}

void Attendance_WorkOvertimeSetupWidget::setWeekendRule(int id)
{
    if (id >= 0 && id <= 3)
        m_weekend[id]->setChecked(true);
}

void Attendance_WorkOvertimeSetupWidget::passToChart(QMouseEvent *e)
{
    QMouseEvent copy(e->type(), e->pos() - m_frame->pos(), e->button(), e->buttons(), e->modifiers());
    QApplication::sendEvent(m_frame, &copy);
}

void Attendance_WorkOvertimeSetupWidget::mousePressEvent(QMouseEvent *e) { passToChart(e); }
void Attendance_WorkOvertimeSetupWidget::mouseMoveEvent(QMouseEvent *e) { passToChart(e); }
void Attendance_WorkOvertimeSetupWidget::mouseReleaseEvent(QMouseEvent *e) { passToChart(e); }
