#pragma once
// The page of the three overtime levels: which levels are used, the hours
// each covers per weekday (dragged on the schedule chart), the pay
// multiplier of each, and how weekend work counts. It stores nothing: its
// Save button asks the settings page to read it and write the levels.

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class QRadioButton;
class ydAttendanceScheduleFrame;

class Attendance_WorkOvertimeSetupWidget : public QWidget {
    Q_OBJECT
public:
    explicit Attendance_WorkOvertimeSetupWidget(QWidget *parent = nullptr);

    bool isGradeEnabled(int level) const;
    // "start-end" in hours, as QString::number(value, 'g', 6) each.
    QString gradeDayRange(int level, int day) const;
    double gradeRatio(int level) const;
    // 0 normal work, 1 to 3 the level weekend work counts as.
    int weekendRule() const;

    void setGradeEnabled(int level, bool on);
    void setGradeDayRange(int level, int day, const QString &text);
    void setGradeRatio(int level, double value);
    void setWeekendRule(int id);

    ydAttendanceScheduleFrame *scheduleFrame() const { return m_frame; }
    QCheckBox *gradeBox(int level) const { return m_chk[level - 1]; }
    QDoubleSpinBox *ratioBox(int level) const { return m_ratio[level - 1]; }
    QRadioButton *weekendButton(int id) const { return m_weekend[id]; }
    QPushButton *saveButton() const { return m_btnSave; }

signals:
    void saveDataReq();

protected:
    // Drags that start or run just outside the chart still move its bars.
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void passToChart(QMouseEvent *e);

    QCheckBox *m_chk[3] = {};
    QDoubleSpinBox *m_ratio[3] = {};
    QRadioButton *m_weekend[4] = {};
    QButtonGroup *m_weekendGroup = nullptr;
    ydAttendanceScheduleFrame *m_frame = nullptr;
    QPushButton *m_btnSave = nullptr;
};
