#pragma once
// The dialog content in which the operator renames a map and moves it under
// another map. It writes the new name into the map record; the page stores
// the change through the map tree (with the parent chosen here).

#include "widget_dialogbase.h"

#include <QModelIndex>

class QLabel;
class QPushButton;
class YdEmap;
class YdEMapsModel;
class YdEmapTreeModel;
class YdEmapTreeView;
class ydBaseComboBox;
class ydBaseLineEdit;

class YdModifyEmapWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit YdModifyEmapWidget(YdEMapsModel *maps, QWidget *parent = nullptr);

    void setEmap(YdEmap *map);
    // The map chosen as new parent after OK; null when the parent stays.
    YdEmap *newParentEmap() const { return m_newParent; }

    ydBaseLineEdit *nameEdit() const { return m_editMapName; }
    ydBaseComboBox *parentBox() const { return m_boxParMap; }
    YdEmapTreeView *parentTree() const { return m_view; }
    QPushButton *okButton() const { return m_btnOK; }
    QPushButton *cancelButton() const { return m_btnCancel; }

private:
    void onOk();

    QLabel *m_labMapName = nullptr;
    ydBaseLineEdit *m_editMapName = nullptr;
    QLabel *m_labParMap = nullptr;
    ydBaseComboBox *m_boxParMap = nullptr;
    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnCancel = nullptr;
    YdEmapTreeModel *m_model = nullptr;
    YdEmapTreeView *m_view = nullptr;
    YdEmap *m_map = nullptr;
    QModelIndex m_initialParent;
    YdEmap *m_newParent = nullptr;
};
