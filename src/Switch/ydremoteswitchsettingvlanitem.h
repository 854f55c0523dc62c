#pragma once
// The content of the dialog in which the advanced settings add a VLAN entry
// or change one: the VLAN id, the entry name, untagged or tagged membership,
// and the drawn front panel on which the operator clicks the member ports.
// The id and the name are checked before the dialog may end accepted.
#include "widget_dialogbase.h"
#include "ydremotevlanmodel.h"

#include <QJsonArray>

class QLabel;
class QPushButton;
class QRadioButton;
class ydBaseLineEdit;
class ydSwitchDevSimulation;

class ydRemoteSwitchSettingVlanItem : public Widget_DialogBase {
    Q_OBJECT
public:
    enum Mode { AddMode = 0, ModifyMode = 1 };
    static constexpr int kLowestId = 2, kHighestId = 4094;

    explicit ydRemoteSwitchSettingVlanItem(QWidget *parent = nullptr);

    void setVlanEntry(const VlanEntry &entry);
    void setVlanData(const QJsonArray &members, const QJsonArray &portPvids);

    // Results, read after the dialog was accepted.
    int vlanId() const;
    QString entryName() const;
    QJsonArray vlanMembers();
    QJsonArray portPvids() const;

    int editMode() const { return m_editMode; }
    ydBaseLineEdit *idField() const { return m_pLinePVID; }
    ydBaseLineEdit *nameField() const { return m_pLineEntryName; }
    QRadioButton *untaggedButton() const { return m_pRadUntagged; }
    QRadioButton *taggedButton() const { return m_pRadTagged; }
    QPushButton *saveButton() const { return m_pBtnSave; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }
    ydSwitchDevSimulation *frontPanel() const { return m_panel; }

    // The patterns of the two fields.
    static const char *idPattern();
    static QString namePattern();

signals:
    void unTagClicked(bool clicked);

public slots:
    void onUntaggedClicked();
    void onTaggedClicked();
    void onSaveClicked();
    void onCancelClicked();
    void onPVIDchange(const QString &pvid);

private:
    QJsonArray m_existingMembers;
    int m_editMode = AddMode;
    QLabel *m_pLabPVIDN = nullptr;
    QLabel *m_pLabEntryNameN = nullptr;
    ydBaseLineEdit *m_pLinePVID = nullptr;
    ydBaseLineEdit *m_pLineEntryName = nullptr;
    QRadioButton *m_pRadUntagged = nullptr;
    QRadioButton *m_pRadTagged = nullptr;
    ydSwitchDevSimulation *m_panel = nullptr;
    QLabel *m_pLabUntaggedLab = nullptr;
    QLabel *m_pLabTaggedLab = nullptr;
    QPushButton *m_pBtnSave = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
