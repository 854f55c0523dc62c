#pragma once
// The plate group chooser of a move: the device's other plate groups in a
// combo box (never group 3), confirm and cancel.

#include "widget_dialogbase.h"

#include <QMap>
#include <QString>

class QPushButton;
class YdXPComboBox;

class ydAddLPtoGrpWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    // The group the device keeps for unknown plates, never a target.
    static constexpr int kUnknownPlatesGroup = 3;

    explicit ydAddLPtoGrpWidget(const QMap<int, QString> &groups, QWidget *parent = nullptr);

    // The chosen group's id after a confirmed run; -1 before.
    int groupId() const { return m_groupId; }
    YdXPComboBox *comboBox() const { return m_combo; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void confirm();
    void cancel();

private:
    YdXPComboBox *m_combo = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    int m_groupId = -1;
};
