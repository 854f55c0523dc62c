#pragma once
// The page of the basic attendance rules: working hours, the check-in and
// check-out windows, three rest periods, the weekend days and how missing or
// late punches count. Its controls are its only state: the settings page
// fills them through the setters and reads them back when saveDataReq comes.

#include <QList>
#include <QPair>
#include <QTime>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class YdXPComboBox;

class Attendance_BasicSetupWidget : public QWidget {
    Q_OBJECT
public:
    explicit Attendance_BasicSetupWidget(QWidget *parent = nullptr);

    int weekendSettings() const;
    int late() const;
    int leaveEarly() const;
    int noSignIn() const;
    int notSignedOut() const;
    QTime onDutyTime() const;
    QTime offDutyTime() const;
    void outEffectiveTime(QTime &start, QTime &end) const;
    void inEffectiveTime(QTime &start, QTime &end) const;
    QList<QPair<QTime, QTime>> restTimes() const;
    int restConfig() const;

    void setWeekendSettings(int bits);
    void setLate(int minutes);
    void setLeaveEarly(int minutes);
    void setNoSignIn(int index);
    void setNotSignedOut(int index);
    void setOnDutyTime(const QTime &t);
    void setOffDutyTime(const QTime &t);
    void setOutEffectiveTime(const QTime &start, const QTime &end);
    void setInEffectiveTime(const QTime &start, const QTime &end);
    void setRestTime(const QString &text);
    void setRestConfig(int bits);

    // True when the times do not fit together (the save is then refused).
    bool checkTimeSet() const;

    QPushButton *saveButton() const { return m_btnSave; }
    QTimeEdit *onWorkEdit() const { return m_tEditOnWork; }
    QTimeEdit *arriveEndEdit() const { return m_tEditArriveR; }
    QTimeEdit *offWorkEdit() const { return m_tEditOffWork; }
    QTimeEdit *leaveStartEdit() const { return m_tEditLeaveL; }
    QTimeEdit *restStartEdit(int period) const { return m_restStart[period]; }
    QTimeEdit *restEndEdit(int period) const { return m_restEnd[period]; }
    QCheckBox *restBox(int period) const { return m_restBox[period]; }
    QCheckBox *weekdayBox(int day) const { return m_week[day]; }

signals:
    void saveDataReq();

private:
    void onSave();

    QTimeEdit *m_tEditOnWork = nullptr;
    QTimeEdit *m_tEditOffWork = nullptr;
    QTimeEdit *m_tEditArriveL = nullptr;
    QTimeEdit *m_tEditArriveR = nullptr;
    QTimeEdit *m_tEditLeaveL = nullptr;
    QTimeEdit *m_tEditLeaveR = nullptr;
    QTimeEdit *m_restStart[3] = {};
    QTimeEdit *m_restEnd[3] = {};
    QCheckBox *m_restBox[3] = {};
    QCheckBox *m_week[7] = {};
    YdXPComboBox *m_cBoxDisArrive = nullptr;
    YdXPComboBox *m_cBoxDisLeave = nullptr;
    QSpinBox *m_spinBoxLate = nullptr;
    QSpinBox *m_spinBoxLeaveEarly = nullptr;
    QPushButton *m_btnSave = nullptr;
};
