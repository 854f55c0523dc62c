#pragma once
// The advanced page of the switch settings: storm control, link aggregation,
// IGMP (kept but not shown) and 802.1Q VLAN switches, the VLAN table with its
// entry dialog, and the PVID of every port. The page never talks to the
// switch: it hands complete Set bodies to the dialog (SaveAdvanceConfigInfo)
// and asks it for a reload (refreshAdvanceConfig). A VLAN entry change goes
// out at once; switch and PVID changes go out with Save.
#include "widget_dialogbase.h"
#include "ydremotevlanmodel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <functional>

class QLabel;
class QLineEdit;
class QAction;
class QPushButton;
class QTabWidget;
class QTableView;
class YdAlarmConfigBtn;
class ydRemoteSwitchSettingVlanItem;
class ydRemoteVlanDelegate;
class ydRemoteVlanPortDelegate;

namespace yd::sw {
// Empty when `reply` is an advanced record whose per-port arrays cover at
// least `minPorts` positions; else the reason it is refused.
QString advancedRecordProblem(const QJsonObject &reply, int minPorts);
} // namespace yd::sw

class ydRemoteSwitchSettingAdvancedConfig : public Widget_DialogBase {
    Q_OBJECT
public:
    // Change types of a VLAN entry Set ("msgType").
    enum ChangeType { AddChange = 0, ModifyChange = 1, DeleteChange = 2 };
    // The switch keeps its entries in slots 0 to 31.
    static constexpr int kSlotCount = 32;
    static constexpr int kVlanTab = 0, kPvidTab = 1;

    explicit ydRemoteSwitchSettingAdvancedConfig(QWidget *parent = nullptr);

    void setAdvanceConfig(const QJsonObject &reply);
    void refreshVlanTable();
    // The slot for a new entry; -1 when all 32 are taken.
    int nextGroupId() const;
    // The dialog's members with the untagged memberships it was not shown
    // (no PVID backs them) put back where it left them non-members.
    QJsonArray keepHiddenMemberships(QJsonArray edited) const;

    // Runs the entry dialog (default: modal in a dialog frame); the result
    // the frame ended with (1 accepted).
    using EntryRunner = std::function<int(ydRemoteSwitchSettingVlanItem *content, QWidget *parent)>;
    void setEntryRunner(EntryRunner run) { m_runEntry = std::move(run); }
    // Asks whether a VLAN entry goes (default: a yes/no question).
    void setDeleteConfirm(std::function<bool(QWidget *)> ask) { m_confirmDelete = std::move(ask); }

    const QJsonArray &vlanMembers() const { return m_vlanMembers; }
    const QJsonArray &portPvids() const { return m_portPvids; }
    const QList<VlanEntry> &vlanEntries() const { return m_vlanEntries; }
    const QList<int> &vlanIds() const { return m_vlanIds; }
    const QList<PVIDstruct> &pvidList() const { return m_pvidList; }

    QPushButton *saveButton() const { return m_pBtnSave; }
    QPushButton *refreshButton() const { return m_pBtnRefresh; }
    QPushButton *addButton() const { return m_pBtnAddVlan; }
    YdAlarmConfigBtn *stormSwitch() const { return m_pWidStrom; }
    YdAlarmConfigBtn *aggregationSwitch() const { return m_pWidAggregation; }
    YdAlarmConfigBtn *igmpSwitch() const { return m_pWidIgmp; }
    YdAlarmConfigBtn *vlanSwitch() const { return m_pWidVlan; }
    QTabWidget *tabs() const { return tabWidget; }
    QTableView *vlanTable() const { return m_tableViewVlan; }
    QTableView *pvidTable() const { return m_tableViewPort; }
    QLineEdit *searchField() const { return m_pLineSearch; }
    QAction *searchAction() const { return m_search; }
    ydRemoteVlanModel *vlanModel() const { return m_vlanModel; }
    ydRemoteVlanPortModel *pvidModel() const { return m_pvidModel; }
    ydRemoteVlanDelegate *vlanDelegate() const { return m_vlanDelegate; }
    ydRemoteVlanPortDelegate *pvidDelegate() const { return m_pvidDelegate; }
    QWidget *separator() const { return m_line; }

signals:
    void SaveAdvanceConfigInfo(QJsonObject obj);
    void refreshAdvanceConfig();

public slots:
    void saveAdvanceConfig(int changeType, const QJsonArray &arrayobj);
    void saveAdvanceConfig();
    void deleteVlanID(int row);
    void ModifyVlanID(int row);
    void AddVlanID();
    void searchPVID();
    void changePVIDSLOT(PVIDstruct pvid);
    void ydRefreshPVID(int index);
    void enableVlan(bool vlan);
    void setDisableVlan(bool b);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildPvidList();
    void halveColumns();
    int runEntry(ydRemoteSwitchSettingVlanItem *content);
    void editEntry(const VlanEntry &entry, const std::function<void(ydRemoteSwitchSettingVlanItem *)> &accepted);
    void emitSet(const QJsonObject &advanceConfig);

    QJsonArray m_vlanMembers;
    // m_vlanMembers as shown: untagged memberships no PVID backs left out.
    QJsonArray m_shownMembers;
    QJsonArray m_portPvids;
    QList<VlanEntry> m_vlanEntries;
    QList<int> m_vlanIds;
    QList<PVIDstruct> m_pvidList;
    EntryRunner m_runEntry;
    std::function<bool(QWidget *)> m_confirmDelete;

    QPushButton *m_pBtnSave = nullptr;
    QPushButton *m_pBtnRefresh = nullptr;
    QLabel *m_pLabInfo = nullptr;
    QLabel *m_pLabStromSwitch = nullptr, *m_pLabAggregation = nullptr, *m_pLabIgmpSwitch = nullptr,
           *m_pLabVlan = nullptr;
    YdAlarmConfigBtn *m_pWidStrom = nullptr, *m_pWidAggregation = nullptr, *m_pWidIgmp = nullptr,
                     *m_pWidVlan = nullptr;
    QWidget *m_line = nullptr;
    QTabWidget *tabWidget = nullptr;
    QPushButton *m_pBtnAddVlan = nullptr;
    QTableView *m_tableViewVlan = nullptr;
    QLabel *m_pLabSearch = nullptr;
    QLineEdit *m_pLineSearch = nullptr;
    QAction *m_search = nullptr;
    QTableView *m_tableViewPort = nullptr;
    ydRemoteVlanModel *m_vlanModel = nullptr;
    ydRemoteVlanPortModel *m_pvidModel = nullptr;
    ydRemoteVlanDelegate *m_vlanDelegate = nullptr;
    ydRemoteVlanPortDelegate *m_pvidDelegate = nullptr;
};
