#pragma once
// The tour settings page: the plan list with a check-all box and buttons to
// add a plan and delete the checked ones on the left, the selected plan's
// name and task grid on the right.

#include <QFrame>

class QCheckBox;
class QLabel;
class QToolButton;
class YdCruisePlanList;
class YdCruisePlanWidget;

class CruiseSetting : public QFrame {
    Q_OBJECT
public:
    explicit CruiseSetting(QWidget *parent = nullptr);

    YdCruisePlanList *planList() const { return m_list; }
    YdCruisePlanWidget *taskGrid() const { return m_grid; }
    QCheckBox *checkAll() const { return m_chkAll; }
    QToolButton *addButton() const { return m_btnAdd; }
    QToolButton *deleteButton() const { return m_btnDel; }
    QLabel *planName() const { return m_labName; }

private slots:
    void StateChangeRsp(int state);

private:
    void onSelection();
    void onCheckAll(bool checked);
    void onDelete();
    void showCheckState();

    int m_checked = 0;
    YdCruisePlanList *m_list = nullptr;
    YdCruisePlanWidget *m_grid = nullptr;
    QCheckBox *m_chkAll = nullptr;
    QToolButton *m_btnAdd = nullptr;
    QToolButton *m_btnDel = nullptr;
    QLabel *m_labName = nullptr;
};
