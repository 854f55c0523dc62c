#pragma once
// The content of the dialog in which the operator adds or changes one
// attendance holiday: a fixed first day, or the n-th weekday of a month of
// a year (in the Persian calendar while the interface is Persian).

#include "widget_dialogbase.h"
#include "ydattendanceconfigtable.h"

#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class YdDateTimeEdit;
class YdXPComboBox;
class ydBaseLineEdit;

class ydHolidayAddWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    // The controls, built in code; public for the page and the tests.
    struct Form {
        QWidget *widget = nullptr;
        QGridLayout *gridLayout = nullptr;
        QLabel *m_labType = nullptr, *m_labName = nullptr, *m_labStartTime = nullptr, *m_labStartTime1 = nullptr,
               *m_labDay = nullptr, *m_labDays = nullptr, *m_labLevel = nullptr;
        QRadioButton *m_rBtnRegular = nullptr, *m_rBtnIrregular = nullptr;
        ydBaseLineEdit *m_lineName = nullptr;
        YdDateTimeEdit *m_editStartTime = nullptr;
        YdXPComboBox *m_comBoxYear = nullptr, *m_comBoxMon = nullptr, *m_comBoxWeekNum = nullptr,
                     *m_comBoxWeek = nullptr, *m_comBoxLevel = nullptr;
        QSpinBox *m_sBoxDays = nullptr;
        QCheckBox *m_chkLoop = nullptr;
        QPushButton *m_btnOK = nullptr, *m_btnCancel = nullptr;
    };

    explicit ydHolidayAddWidget(const QStringList &existingNames, QWidget *parent = nullptr);
    ~ydHolidayAddWidget() override;

    void setHoliday(YdAttendanceHoliday holiday);
    YdAttendanceHoliday getHoliday() const;
    // The day of the month of the n-th `weekday` (1 Monday .. 7 Sunday, in
    // Persian mode 1 Saturday .. 7 Friday), or -1 when the month lacks it.
    int dayOfNthWeekday(int year, int month, int weekday, int n) const;

    const Form &form() const { return *m_form; }

public slots:
    void changeType(int id);
    void cancelBtnClicked();
    void okBtnClicked();

private:
    void buildForm();
    void fillLists();
    // Selects `year` in the year list, adding it in order when missing.
    void selectYear(int year);
    // Year, month, weekday and n chosen for a weekday rule.
    void weekdayRule(int *year, int *month, int *weekday, int *n) const;

    Form *m_form;
    QString m_startingName;
    QButtonGroup *m_typeGroup = nullptr;
    QStringList m_existingNames;
};
