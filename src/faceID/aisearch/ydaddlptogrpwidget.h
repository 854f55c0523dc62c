#pragma once
// The content of the small dialog in which the operator chooses the plate
// group that plates move to: a combo box of the device's groups (without
// the fixed group 3), Ok and Cancel. The caller gives the groups and the
// dialog's title and reads the choice after the dialog ended with 1.

#include "widget_dialogbase.h"

#include <QMap>
#include <QString>

class QGridLayout;
class QHBoxLayout;
class QPushButton;
class YdXPComboBox;

class ydAddLPtoGrpWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    // The group that no plate is moved to by hand.
    static constexpr int kFixedGroupId = 3;

    explicit ydAddLPtoGrpWidget(const QMap<int, QString> &groups, QWidget *parent = nullptr);

    // The group chosen with Ok; -1 before, and after Ok on an empty box.
    int selectedGroupId() const { return m_selectedGroupId; }

    YdXPComboBox *groupBox() const { return m_pComGroups; }
    QPushButton *okButton() const { return m_pBtnOk; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

private:
    void setupUi();

    QGridLayout *m_gridLayout = nullptr;
    YdXPComboBox *m_pComGroups = nullptr;
    QHBoxLayout *m_horizontalLayout = nullptr;
    QPushButton *m_pBtnOk = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
    QMap<int, QString> m_groups;
    int m_selectedGroupId = -1;
};
