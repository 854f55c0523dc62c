#pragma once
// The dialog content in which the operator picks the alarm kinds the map
// monitor shows: one row per kind a map can animate, a text filter over the
// rows, and select-all, invert and clear-all. It stores nothing itself.

#include "widget_dialogbase.h"

#include <QList>
#include <QMap>
#include <QPair>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class YdAlarmListItem : public QWidget {
    Q_OBJECT
public:
    YdAlarmListItem(QListWidgetItem *item, int kind, const QString &text, QWidget *parent = nullptr);

    QListWidgetItem *listItem() const { return m_item; }
    int alarmKind() const { return m_kind; }
    QCheckBox *checkBox() const { return m_check; }
    QLabel *label() const { return m_label; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QListWidgetItem *m_item;
    int m_kind;
    QLabel *m_label = nullptr;
    QCheckBox *m_check = nullptr;
};

class Dialog_emap_FilterAlarm : public Widget_DialogBase {
    Q_OBJECT
public:
    // The kinds with their name texts, in row order.
    static const QList<QPair<int, int>> &alarmKinds();
    // Whether the dialog has a row for `kind`.
    static bool isListedKind(int kind);

    explicit Dialog_emap_FilterAlarm(const QMap<int, bool> &states, QWidget *parent = nullptr);

    QList<int> checkedAlarmTypes() const;
    QMap<int, bool> alarmTypeStates() const;

    QListWidget *list() const { return m_listWidget; }
    QLineEdit *filterEdit() const { return m_FilterEdit; }
    QList<YdAlarmListItem *> rows() const { return m_rows; }

private slots:
    void onBtnSelectRsp();
    void onBtnReverseRsp();
    void onBtnClearRsp();
    void onBtnCancelRsp();
    void onBtnOKRsp();
    void SearchFilter();

private:
    QListWidget *m_listWidget = nullptr;
    QPushButton *m_btnSelect = nullptr;
    QPushButton *m_btnReverse = nullptr;
    QPushButton *m_btnClear = nullptr;
    QLineEdit *m_FilterEdit = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QPushButton *m_btnOK = nullptr;
    QList<YdAlarmListItem *> m_rows;
};
