#include "attendance_basicsetupwidget.h"

#include "date_text.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "ydcombobox.h"

#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

enum Texts {
    kWorkTitle = 1546,
    kOnWork = 1547,
    kOffWork = 1548,
    kArrive = 1549,
    kLeave = 1550,
    kWeekTitle = 1551,
    kWeekSetup = 1552,
    kMonday = 1553, // to 1559 Sunday
    kAbsenceTitle = 1560,
    kLateL = 1561,
    kMinutes = 1562,
    kLeaveEarlyL = 1563,
    kDisArrive = 1564,
    kDisLeave = 1565,
    kAbsent = 1228,
    kLate = 1226,
    kLeftEarly = 1227,
    kRestTitle = 2767,
    kStart = 264,
    kEnd = 77,
    kSave = 221,
    kBadTimes = 1710,
};

QLabel *title(int text, QWidget *parent)
{
    auto *l = new QLabel(languageText(text), parent);
    l->setObjectName(QStringLiteral("Title"));
    return l;
}

QTimeEdit *timeEdit(const QTime &t, QWidget *parent)
{
    auto *e = new QTimeEdit(parent);
    e->setDisplayFormat(QStringLiteral("h:mm"));
    e->setTime(t);
    e->setMinimumWidth(90);
    return e;
}

// Copies `from` into `to` whenever it changes, without `to` echoing back.
void tie(QTimeEdit *from, QTimeEdit *to)
{
    QObject::connect(from, &QTimeEdit::timeChanged, to, [to](const QTime &t) {
        const bool was = to->blockSignals(true);
        to->setTime(t);
        to->blockSignals(was);
    });
}

} // namespace

Attendance_BasicSetupWidget::Attendance_BasicSetupWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Attendance_BasicSetupWidget"));
    resize(666, 692);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(20, 10, 20, 10);
    root->setSpacing(10);

    // Work times.
    root->addWidget(title(kWorkTitle, this));
    auto *work = new QGridLayout;
    m_tEditOnWork = timeEdit(QTime(8, 30), this);
    m_tEditOnWork->setMaximumTime(QTime(23, 59, 59));
    m_tEditOffWork = timeEdit(QTime(17, 30), this);
    m_tEditArriveL = timeEdit(QTime(8, 0), this);
    m_tEditArriveR = timeEdit(QTime(8, 30), this);
    m_tEditLeaveL = timeEdit(QTime(17, 30), this);
    m_tEditLeaveR = timeEdit(QTime(18, 0), this);
    work->addWidget(new QLabel(languageText(kOnWork), this), 0, 0);
    work->addWidget(m_tEditOnWork, 0, 1);
    work->addWidget(new QLabel(languageText(kOffWork), this), 1, 0);
    work->addWidget(m_tEditOffWork, 1, 1);
    work->addWidget(new QLabel(languageText(kArrive), this), 2, 0);
    work->addWidget(m_tEditArriveL, 2, 1);
    work->addWidget(new QLabel(QStringLiteral("-"), this), 2, 2);
    work->addWidget(m_tEditArriveR, 2, 3);
    work->addWidget(new QLabel(languageText(kLeave), this), 3, 0);
    work->addWidget(m_tEditLeaveL, 3, 1);
    work->addWidget(new QLabel(QStringLiteral("-"), this), 3, 2);
    work->addWidget(m_tEditLeaveR, 3, 3);
    work->setColumnStretch(4, 1);
    root->addLayout(work);

    // Rest times.
    root->addWidget(title(kRestTitle, this));
    auto *rest = new QGridLayout;
    const QTime defaults[3][2] = {{QTime(8, 0), QTime(8, 30)}, {QTime(12, 0), QTime(13, 0)}, {QTime(17, 0), QTime(18, 0)}};
    for (int i = 0; i < 3; ++i) {
        // The period's number: a box the operator can tell apart.
        m_restBox[i] = new QCheckBox(QString::number(i + 1), this);
        m_restBox[i]->setObjectName(i == 0 ? QStringLiteral("checkBoxRest") : QStringLiteral("checkBoxRest%1").arg(i));
        m_restStart[i] = timeEdit(defaults[i][0], this);
        m_restStart[i]->setMaximumTime(QTime(23, 59, 59));
        m_restEnd[i] = timeEdit(defaults[i][1], this);
        m_restStart[i]->setEnabled(false);
        m_restEnd[i]->setEnabled(false);
        rest->addWidget(m_restBox[i], i, 0);
        rest->addWidget(new QLabel(languageText(kStart), this), i, 1);
        rest->addWidget(m_restStart[i], i, 2);
        rest->addWidget(new QLabel(languageText(kEnd), this), i, 3);
        rest->addWidget(m_restEnd[i], i, 4);
        QTimeEdit *s = m_restStart[i];
        QTimeEdit *e = m_restEnd[i];
        connect(m_restBox[i], &QCheckBox::toggled, this, [s, e](bool on) {
            s->setEnabled(on);
            e->setEnabled(on);
        });
    }
    rest->setColumnStretch(5, 1);
    root->addLayout(rest);

    // Weekend.
    root->addWidget(title(kWeekTitle, this));
    auto *week = new QHBoxLayout;
    week->addWidget(new QLabel(languageText(kWeekSetup), this));
    for (int i = 0; i < 7; ++i) {
        // texts: 1553-1559
        m_week[i] = new QCheckBox(languageText(kMonday + i), this);
        m_week[i]->setChecked(i >= 5);
        week->addWidget(m_week[i]);
    }
    week->addStretch();
    root->addLayout(week);

    // Absence.
    root->addWidget(title(kAbsenceTitle, this));
    auto *absence = new QGridLayout;
    m_cBoxDisArrive = new YdXPComboBox(40, this);
    m_cBoxDisArrive->addItems({languageText(kAbsent), languageText(kLate)});
    m_cBoxDisLeave = new YdXPComboBox(40, this);
    m_cBoxDisLeave->addItems({languageText(kAbsent), languageText(kLeftEarly)});
    m_spinBoxLate = new QSpinBox(this);
    m_spinBoxLeaveEarly = new QSpinBox(this);
    for (QSpinBox *s : {m_spinBoxLate, m_spinBoxLeaveEarly}) {
        s->setRange(0, 60);
        s->setValue(30);
    }
    absence->addWidget(new QLabel(languageText(kDisArrive), this), 0, 0);
    absence->addWidget(m_cBoxDisArrive, 0, 1, 1, 2);
    absence->addWidget(new QLabel(languageText(kDisLeave), this), 1, 0);
    absence->addWidget(m_cBoxDisLeave, 1, 1, 1, 2);
    absence->addWidget(new QLabel(languageText(kLateL), this), 2, 0);
    absence->addWidget(m_spinBoxLate, 2, 1);
    absence->addWidget(new QLabel(languageText(kMinutes), this), 2, 2);
    absence->addWidget(new QLabel(languageText(kLeaveEarlyL), this), 3, 0);
    absence->addWidget(m_spinBoxLeaveEarly, 3, 1);
    absence->addWidget(new QLabel(languageText(kMinutes), this), 3, 2);
    absence->setColumnStretch(3, 1);
    root->addLayout(absence);

    m_btnSave = new QPushButton(languageText(kSave), this);
    m_btnSave->setObjectName(QStringLiteral("tablebtn"));
    m_btnSave->setMinimumSize(60, 30);
    auto *save = new QHBoxLayout;
    save->addWidget(m_btnSave);
    save->addStretch();
    root->addLayout(save);
    root->addStretch();

    // The check-in window ends at the on-duty time and the check-out window
    // starts at the off-duty time: the pairs move together.
    tie(m_tEditOnWork, m_tEditArriveR);
    tie(m_tEditArriveR, m_tEditOnWork);
    tie(m_tEditOffWork, m_tEditLeaveL);
    tie(m_tEditLeaveL, m_tEditOffWork);
    connect(m_btnSave, &QPushButton::clicked, this, &Attendance_BasicSetupWidget::onSave);
}

int Attendance_BasicSetupWidget::weekendSettings() const
{
    int bits = 0;
    for (int i = 0; i < 7; ++i)
        if (m_week[i]->isChecked())
            bits |= 1 << i;
    return bits;
}

int Attendance_BasicSetupWidget::late() const { return m_spinBoxLate->value(); }
int Attendance_BasicSetupWidget::leaveEarly() const { return m_spinBoxLeaveEarly->value(); }
int Attendance_BasicSetupWidget::noSignIn() const { return m_cBoxDisArrive->currentIndex(); }
int Attendance_BasicSetupWidget::notSignedOut() const { return m_cBoxDisLeave->currentIndex(); }
QTime Attendance_BasicSetupWidget::onDutyTime() const { return m_tEditOnWork->time(); }
QTime Attendance_BasicSetupWidget::offDutyTime() const { return m_tEditOffWork->time(); }

void Attendance_BasicSetupWidget::outEffectiveTime(QTime &start, QTime &end) const
{
    start = m_tEditLeaveL->time();
    end = m_tEditLeaveR->time();
}

void Attendance_BasicSetupWidget::inEffectiveTime(QTime &start, QTime &end) const
{
    start = m_tEditArriveL->time();
    end = m_tEditArriveR->time();
}

QList<QPair<QTime, QTime>> Attendance_BasicSetupWidget::restTimes() const
{
    QList<QPair<QTime, QTime>> out;
    for (int i = 0; i < 3; ++i)
        out.append(qMakePair(m_restStart[i]->time(), m_restEnd[i]->time()));
    return out;
}

int Attendance_BasicSetupWidget::restConfig() const
{
    int bits = 0;
    for (int i = 0; i < 3; ++i)
        if (m_restBox[i]->isChecked())
            bits |= 1 << i;
    return bits;
}

void Attendance_BasicSetupWidget::setWeekendSettings(int bits)
{
    for (int i = 0; i < 7; ++i)
        m_week[i]->setChecked(bits & (1 << i));
}

void Attendance_BasicSetupWidget::setLate(int minutes) { m_spinBoxLate->setValue(minutes); }
void Attendance_BasicSetupWidget::setLeaveEarly(int minutes) { m_spinBoxLeaveEarly->setValue(minutes); }
void Attendance_BasicSetupWidget::setNoSignIn(int index) { m_cBoxDisArrive->setCurrentIndex(index); }
void Attendance_BasicSetupWidget::setNotSignedOut(int index) { m_cBoxDisLeave->setCurrentIndex(index); }

void Attendance_BasicSetupWidget::setOnDutyTime(const QTime &t)
{
    if (t.isValid())
        m_tEditOnWork->setTime(t);
}

void Attendance_BasicSetupWidget::setOffDutyTime(const QTime &t)
{
    if (t.isValid())
        m_tEditOffWork->setTime(t);
}

void Attendance_BasicSetupWidget::setOutEffectiveTime(const QTime &start, const QTime &end)
{
    if (!start.isValid() || !end.isValid())
        return;
    m_tEditLeaveL->setTime(start);
    m_tEditLeaveR->setTime(end);
}

void Attendance_BasicSetupWidget::setInEffectiveTime(const QTime &start, const QTime &end)
{
    if (!start.isValid() || !end.isValid())
        return;
    m_tEditArriveL->setTime(start);
    m_tEditArriveR->setTime(end);
}

void Attendance_BasicSetupWidget::setRestTime(const QString &text)
{
    const QStringList pieces = text.split(QLatin1Char(' '));
    if (pieces.size() < 3)
        return;
    for (int i = 0; i < 3; ++i) {
        const QStringList parts = pieces[i].split(QLatin1Char('-'));
        if (parts.size() < 2)
            continue;
        const QTime s = parseTime(parts[0], QStringLiteral("hh:mm"));
        const QTime e = parseTime(parts[1], QStringLiteral("hh:mm"));
        if (s.isValid())
            m_restStart[i]->setTime(s);
        if (e.isValid())
            m_restEnd[i]->setTime(e);
    }
}

void Attendance_BasicSetupWidget::setRestConfig(int bits)
{
    for (int i = 0; i < 3; ++i) {
        const bool on = bits & (1 << i);
        m_restBox[i]->setChecked(on);
        m_restStart[i]->setEnabled(on);
        m_restEnd[i]->setEnabled(on);
    }
}

bool Attendance_BasicSetupWidget::checkTimeSet() const
{
    const QTime on = m_tEditOnWork->time();
    const QTime off = m_tEditOffWork->time();
    const QTime arriveStart = m_tEditArriveL->time();
    const QTime leaveEnd = m_tEditLeaveR->time();
    qDebug() << "Attendance_BasicSetupWidget::checkTimeSet" << 399 << on << off << arriveStart << leaveEnd;
    auto secs = [](const QTime &t) { return QTime(0, 0).secsTo(t); };
    if (secs(on) > secs(off) || secs(arriveStart) > secs(on) || secs(off) > secs(leaveEnd))
        return true;
    for (int i = 0; i < 3; ++i)
        if (m_restStart[i]->time() > m_restEnd[i]->time())
            return true;
    for (int i = 0; i < 3; ++i)
        if (m_restBox[i]->isChecked() && m_restStart[i]->time() < on)
            return true;
    return false;
}

void Attendance_BasicSetupWidget::onSave()
{
    if (checkTimeSet()) {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(languageText(kBadTimes), false, 0, false, 3000, true);
        return;
    }
    emit saveDataReq();
}
