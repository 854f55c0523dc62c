/*
 * Shows and edits a switch's advanced record: four feature switches, the VLAN entries and each
 * port's PVID. setAdvanceConfig fills the page from a reply without checking it, so
 * advancedRecordProblem should have accepted that reply first. Two arrays hold the working record,
 * the VLAN members and the port PVIDs; the tables are rebuilt from them, with untagged memberships
 * that no PVID backs hidden, and keepHiddenMemberships puts those back after an edit. Adding,
 * changing or deleting a VLAN entry emits a Set at once, while switch and PVID edits wait in the
 * page for Save or for the next entry change, which carries them too.
 */
#include "ydremoteswitchsettingadvancedconfig.h"

#include "dialog_base.h"
#include "language_text.h"
#include "skin_paths.h"
#include "switchaccent.h"
#include "switchtoast.h"
#include "ydalarmconfigbtn.h"
#include "ydlineedit.h"
#include "ydportdelegates.h"
#include "ydremoteswitchsettingvlanitem.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegExpValidator>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kAdvancedSaveText = 221, kAdvancedRefreshText = 1231, kStormText = 2433, kAggregationText = 2434, kIgmpText = 2435,
              kVlanText = 2436, kVlanTabText = 2461, kPvidTabText = 2462, kAddText = 720, kSearchText = 2460,
              kDeleteQuestion = 21, kNoSlotText = 3436;
// The 802.1Q VLAN id is a 12-bit field whose values 0 and 4095 are reserved, which leaves 1 to
// 4094 for real VLANs and PVIDs.
constexpr int kLowestVlan = 1, kHighestVlan = 4094;
const char *const kPagesTeal = "#23a4a4";
const char *const kAdvancedTeal = "#23a3a4";

// A key missing from the reply passes the check below and is later shown as off; only a value of
// another type is refused.
const char *const kBoolKeys[] = {"storm_switch", "link_aggregation_switch", "igmp_switch", "vlan_switch"};

QPushButton *pageButton(int text, QWidget *parent)
{
    auto *b = new QPushButton(languageText(text), parent);
    b->setObjectName(QStringLiteral("tablebtn"));
    b->setMinimumSize(80, 25);
    return b;
}

QLabel *switchLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setMinimumSize(80, 23);
    return l;
}

bool isWhole(const QJsonValue &v, int low, int high)
{
    if (!v.isDouble())
        return false;
    // The range first: converting a double outside int's range (or NaN) to
    // int is undefined, and a device may send any number.
    const double d = v.toDouble();
    return d >= low && d <= high && d == double(int(d));
}

// A missing level, or one that is not an object, yields an empty object instead of an error, so a
// caller can't tell a broken reply from one without settings.
QJsonObject advanceConfigOf(const QJsonObject &reply)
{
    return reply.value(QLatin1String("data")).toObject().value(QLatin1String("advance_config")).toObject();
}

} // namespace

namespace yd::sw {

// Returns an empty string for a usable record, otherwise a description of the first problem found.
// The page indexes PVIDs and flags by port, so both arrays must cover at least minPorts ports;
// longer arrays are accepted.
QString advancedRecordProblem(const QJsonObject &reply, int minPorts)
{
    const QJsonValue data = reply.value(QLatin1String("data"));
    if (!data.isObject())
        return QStringLiteral("no \"data\" object");
    const QJsonValue cfgValue = data.toObject().value(QLatin1String("advance_config"));
    if (!cfgValue.isObject())
        return QStringLiteral("no \"advance_config\" object");
    const QJsonObject cfg = cfgValue.toObject();
    for (const char *key : kBoolKeys) {
        const QJsonValue v = cfg.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isBool())
            return QStringLiteral("\"%1\" is not a bool").arg(QLatin1String(key));
    }
    const QJsonValue pvids = cfg.value(QLatin1String("portAttrs"));
    if (!pvids.isUndefined()) {
        if (!pvids.isArray())
            return QStringLiteral("\"portAttrs\" is not an array");
        const QJsonArray a = pvids.toArray();
        // With minPorts 8, a reply of 6 PVIDs is refused as "6 PVIDs reported, the switch has 8
        // ports". An absent array was already let through above.
        if (a.size() < minPorts)
            return QStringLiteral("%1 PVIDs reported, the switch has %2 ports").arg(a.size()).arg(minPorts);
        for (int i = 0; i < a.size(); ++i)
            if (!isWhole(a.at(i), kLowestVlan, kHighestVlan))
                return QStringLiteral("PVID %1 is not a VLAN id").arg(i);
    }
    // The member list is optional as well, and its absence ends the check as a success. A check
    // added for another key therefore has to stand before this return.
    const QJsonValue members = cfg.value(QLatin1String("vlan_member"));
    if (members.isUndefined())
        return QString();
    if (!members.isArray())
        return QStringLiteral("\"vlan_member\" is not an array");
    const QJsonArray list = members.toArray();
    for (int i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject())
            return QStringLiteral("member %1 is not an object").arg(i);
        const QJsonObject m = list.at(i).toObject();
        if (!isWhole(m.value(QLatin1String("vlan_id")), kLowestVlan, kHighestVlan))
            return QStringLiteral("member %1: \"vlan_id\" is not a VLAN id").arg(i);
        // Slot and alias may be absent and then read as 0 and empty text. The flags further down
        // may not: without them an entry has no port membership to show.
        const QJsonValue g = m.value(QLatin1String("group_id"));
        if (!g.isUndefined() && !isWhole(g, 0, ydRemoteSwitchSettingAdvancedConfig::kSlotCount - 1))
            return QStringLiteral("member %1: \"group_id\" is not a slot").arg(i);
        const QJsonValue alias = m.value(QLatin1String("custom_alias"));
        if (!alias.isUndefined() && !alias.isString())
            return QStringLiteral("member %1: \"custom_alias\" is not a string").arg(i);
        const QJsonValue flags = m.value(QLatin1String("flags"));
        if (!flags.isArray())
            return QStringLiteral("member %1: \"flags\" is not an array").arg(i);
        const QJsonArray f = flags.toArray();
        if (f.size() < minPorts)
            return QStringLiteral("member %1: %2 flags, the switch has %3 ports").arg(i).arg(f.size()).arg(minPorts);
        // A flag is one port's membership in this VLAN: 0 not a member, 1 untagged, 2 tagged, as
        // refreshVlanTable reads them.
        for (const QJsonValue &x : f)
            if (!isWhole(x, 0, 2))
                return QStringLiteral("member %1: a flag is not 0, 1 or 2").arg(i);
    }
    return QString();
}

} // namespace yd::sw

// Builds the widgets first, then the models and delegates, and connects signals last, so that no
// slot runs on a half-built page. The entry dialog and the delete question are held as replaceable
// functions, set to their defaults at the end.
ydRemoteSwitchSettingAdvancedConfig::ydRemoteSwitchSettingAdvancedConfig(QWidget *parent)
    : Widget_DialogBase(parent)
{
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_pBtnSave = pageButton(kAdvancedSaveText, this);
    m_pBtnRefresh = pageButton(kAdvancedRefreshText, this);
    m_pLabInfo = new QLabel(this);
    m_pLabInfo->setObjectName(QStringLiteral("m_pLabInfo"));
    top->addWidget(m_pBtnSave);
    top->addWidget(m_pBtnRefresh);
    top->addWidget(m_pLabInfo);
    top->addStretch(1);
    v->addLayout(top);

    auto *grid = new QGridLayout;
    m_pLabStromSwitch = switchLabel(languageText(kStormText), this);
    m_pLabAggregation = switchLabel(languageText(kAggregationText), this);
    m_pLabIgmpSwitch = switchLabel(languageText(kIgmpText), this);
    m_pLabVlan = switchLabel(QStringLiteral("802.1Q ") + languageText(kVlanText), this);
    m_pWidStrom = new YdAlarmConfigBtn(this);
    m_pWidAggregation = new YdAlarmConfigBtn(this);
    m_pWidIgmp = new YdAlarmConfigBtn(this);
    m_pWidVlan = new YdAlarmConfigBtn(this);
    const QList<QPair<QLabel *, YdAlarmConfigBtn *>> rows = {
        {m_pLabStromSwitch, m_pWidStrom}, {m_pLabAggregation, m_pWidAggregation},
        {m_pLabIgmpSwitch, m_pWidIgmp}, {m_pLabVlan, m_pWidVlan}};
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(rows[r].first, r, 0);
        grid->addWidget(rows[r].second, r, 1);
    }
    grid->setColumnStretch(2, 1);
    v->addLayout(grid);

    m_line = yd::sw::sectionLine(this);
    // This page's teal is a shade apart from the other switch pages' one.
    if (yd::sw::accentColour() == QLatin1String(kPagesTeal))
        m_line->setStyleSheet(QStringLiteral("border-top: 4px solid %1; background-color: %1;")
                                  .arg(QLatin1String(kAdvancedTeal)));
    v->addWidget(m_line);

    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    // Created without a parent because addTab below hands the page to the tab widget, which then
    // owns it.
    auto *vlanTab = new QWidget;
    auto *vlanLayout = new QVBoxLayout(vlanTab);
    m_pBtnAddVlan = pageButton(kAddText, vlanTab);
    auto *addRow = new QHBoxLayout;
    addRow->addWidget(m_pBtnAddVlan);
    addRow->addStretch(1);
    vlanLayout->addLayout(addRow);
    m_tableViewVlan = new QTableView(vlanTab);
    vlanLayout->addWidget(m_tableViewVlan);
    tabWidget->addTab(vlanTab, languageText(kVlanTabText));

    auto *pvidTab = new QWidget;
    auto *pvidLayout = new QVBoxLayout(pvidTab);
    auto *searchRow = new QHBoxLayout;
    m_pLabSearch = new QLabel(languageText(kSearchText), pvidTab);
    m_pLineSearch = new ydBaseLineEdit(pvidTab);
    m_pLineSearch->setObjectName(QStringLiteral("m_pLineSearch"));
    m_pLineSearch->setFixedSize(200, 30);
    searchRow->addWidget(m_pLabSearch);
    searchRow->addWidget(m_pLineSearch);
    searchRow->addStretch(1);
    pvidLayout->addLayout(searchRow);
    m_tableViewPort = new QTableView(pvidTab);
    pvidLayout->addWidget(m_tableViewPort);
    tabWidget->addTab(pvidTab, languageText(kPvidTabText));
    // Selected before currentChanged is connected, since ydRefreshPVID uses models and delegates
    // that don't exist yet at this point.
    tabWidget->setCurrentIndex(kVlanTab);
    v->addWidget(tabWidget, 1);

    // IGMP is kept in the record but not offered.
    m_pLabIgmpSwitch->hide();
    m_pWidIgmp->hide();

    // The search accepts the same text as the id field of the entry dialog, because both take
    // their pattern from one place.
    m_pLineSearch->setValidator(new QRegExpValidator(
        QRegExp(QLatin1String(ydRemoteSwitchSettingVlanItem::idPattern())), m_pLineSearch));
    m_search = m_pLineSearch->addAction(QIcon(imagePath(QStringLiteral("preview/Zoom"))), QLineEdit::TrailingPosition);

    m_vlanModel = new ydRemoteVlanModel(this);
    m_vlanDelegate = new ydRemoteVlanDelegate(this);
    // This pointer serves both tables: it is set to the PVID table further down, so a line moved
    // across that assignment would configure the other table.
    QTableView *t = m_tableViewVlan;
    t->verticalHeader()->hide();
    t->setFocusPolicy(Qt::NoFocus);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setAlternatingRowColors(true);
    t->setShowGrid(false);
    t->setMouseTracking(true);
    t->horizontalHeader()->setMouseTracking(true);
    t->setModel(m_vlanModel);
    t->setItemDelegate(m_vlanDelegate);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->setDefaultSectionSize(40);

    m_pvidModel = new ydRemoteVlanPortModel(this);
    m_pvidDelegate = new ydRemoteVlanPortDelegate(m_tableViewPort);
    t = m_tableViewPort;
    t->setFocusPolicy(Qt::NoFocus);
    t->horizontalHeader()->setFixedHeight(30);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    t->setMouseTracking(true);
    t->horizontalHeader()->setMouseTracking(true);
    t->setAlternatingRowColors(true);
    t->setShowGrid(false);
    // PVIDs are edited in place in the table, and every trigger, a single click included, opens
    // the editor. The VLAN table has no such line, as its entries are edited in a dialog.
    t->setEditTriggers(QAbstractItemView::AllEditTriggers);
    t->setModel(m_pvidModel);
    t->setItemDelegate(m_pvidDelegate);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->setDefaultSectionSize(40);

    connect(m_pWidVlan, &YdAlarmConfigBtn::statusChange, this, &ydRemoteSwitchSettingAdvancedConfig::setDisableVlan);
    // The empty qOverload picks the Save without arguments; the other overload sends a single
    // entry change and needs its type and members.
    connect(m_pBtnSave, &QPushButton::clicked, this, qOverload<>(&ydRemoteSwitchSettingAdvancedConfig::saveAdvanceConfig));
    connect(m_pBtnRefresh, &QPushButton::clicked, this, &ydRemoteSwitchSettingAdvancedConfig::refreshAdvanceConfig);
    connect(m_vlanDelegate, &ydRemoteVlanDelegate::ModifyInfo, this, &ydRemoteSwitchSettingAdvancedConfig::ModifyVlanID);
    connect(m_vlanDelegate, &ydRemoteVlanDelegate::deleteInfo, this, &ydRemoteSwitchSettingAdvancedConfig::deleteVlanID);
    connect(m_pBtnAddVlan, &QPushButton::clicked, this, &ydRemoteSwitchSettingAdvancedConfig::AddVlanID);
    connect(m_search, &QAction::triggered, this, &ydRemoteSwitchSettingAdvancedConfig::searchPVID);
    // An edited cell comes back through this signal and is only stored in the page; nothing is
    // sent to the switch here.
    connect(m_pvidModel, &ydRemoteVlanPortModel::changepvid, this, &ydRemoteSwitchSettingAdvancedConfig::changePVIDSLOT);
    connect(tabWidget, &QTabWidget::currentChanged, this, &ydRemoteSwitchSettingAdvancedConfig::ydRefreshPVID);

    // Runs the entry form in a modal frame and returns the frame's result, of which editEntry
    // takes 1 as confirmed. The frame lives on the stack, so it is gone when this returns, while
    // the content must outlive it.
    m_runEntry = [](ydRemoteSwitchSettingVlanItem *content, QWidget *parent) {
        Dialog_Base frame(content, QStringLiteral("VLAN"), parent);
        frame.setWindowModality(Qt::ApplicationModal);
        frame.show();
        frame.activateWindow();
        frame.raise();
        const int result = frame.exec();
        // The frame took the content over; the page reads its results after
        // the frame has gone, and deletes it then.
        content->hide();
        content->setParent(nullptr);
        return result;
    };
    m_confirmDelete = [](QWidget *parent) {
        return askConfirm(languageText(kDeleteQuestion), QStringLiteral("VLAN"), parent, Qt::ApplicationModal);
    };
}

// Replaces everything the page holds with the reply's record, including edits not yet saved. An
// empty reply changes nothing, but a reply lacking a key resets that part to off or empty.
void ydRemoteSwitchSettingAdvancedConfig::setAdvanceConfig(const QJsonObject &reply)
{
    if (reply.isEmpty())
        return;
    const QJsonObject cfg = advanceConfigOf(reply);
    const bool storm = cfg.value(QLatin1String("storm_switch")).toBool();
    const bool aggregation = cfg.value(QLatin1String("link_aggregation_switch")).toBool();
    const bool igmp = cfg.value(QLatin1String("igmp_switch")).toBool();
    const bool vlan = cfg.value(QLatin1String("vlan_switch")).toBool();
    // Members and PVIDs both have to be in place before the table is rebuilt, as refreshVlanTable
    // compares the two to decide which untagged memberships to show.
    m_vlanMembers = cfg.value(QLatin1String("vlan_member")).toArray();
    m_portPvids = cfg.value(QLatin1String("portAttrs")).toArray();
    refreshVlanTable();
    m_pWidStrom->setStatus(storm);
    m_pWidAggregation->setStatus(aggregation);
    m_pWidIgmp->setStatus(igmp);
    m_pWidVlan->setStatus(vlan);
    rebuildPvidList();
    m_pvidModel->setPvidList(m_pvidList);
    // Set directly, so the tabs match the VLAN switch whether or not setStatus above reports a
    // change.
    tabWidget->setEnabled(vlan);
}

// The position in the PVID array is the port, counted from 0, and it is stored in each row so that
// a row still knows its port after a search has filtered the list.
void ydRemoteSwitchSettingAdvancedConfig::rebuildPvidList()
{
    m_pvidList.clear();
    for (int i = 0; i < m_portPvids.size(); ++i)
        m_pvidList << PVIDstruct{i, m_portPvids.at(i).toInt()};
}

// Derives the table rows, the id list and the shown members from the working record, which it
// leaves untouched. Example: VLAN 10 with flags 2,1,1,0 and port PVIDs 1,10,1,1 gives tagged
// 1,0,0,0 and untagged 0,1,0,0. The third port's PVID is 1, not 10, so its membership is hidden
// and the shown flags become 2,1,0,0.
void ydRemoteSwitchSettingAdvancedConfig::refreshVlanTable()
{
    m_vlanEntries.clear();
    m_vlanIds.clear();
    m_shownMembers = QJsonArray();
    for (int k = 0; k < m_vlanMembers.size(); ++k) {
        QJsonObject m = m_vlanMembers.at(k).toObject();
        const int v = m.value(QLatin1String("vlan_id")).toInt();
        QJsonArray flags = m.value(QLatin1String("flags")).toArray();
        QJsonArray tagged, untagged;
        for (int j = 0; j < flags.size(); ++j) {
            const int f = flags.at(j).toInt();
            if (f == 0) {
                tagged.append(0);
                untagged.append(0);
            } else if (f == 2) {
                tagged.append(1);
                untagged.append(0);
            } else {
                tagged.append(0);
                // An untagged membership counts only where the port's PVID
                // backs it (the default VLAN always does). One that does not
                // is hidden, not dropped: the switch keeps it, and an edit
                // of something else must not remove it (see
                // keepHiddenMemberships).
                const bool backed = v == 1 || (j < m_portPvids.size() && m_portPvids.at(j).toInt() == v);
                untagged.append(backed ? 1 : 0);
                if (!backed)
                    flags[j] = 0;
            }
        }
        m.insert(QStringLiteral("flags"), flags);
        m_shownMembers.append(m);
        // Rows are added in member order, and the row number a delegate reports is used as an
        // index into this list.
        VlanEntry e;
        e.taggedPorts = tagged;
        e.untaggedPorts = untagged;
        e.groupId = m.value(QLatin1String("group_id")).toInt();
        e.alias = m.value(QLatin1String("custom_alias")).toString();
        e.vlanId = v;
        m_vlanEntries << e;
        m_vlanIds << v;
    }
    m_vlanModel->setVlanList(m_vlanEntries);
    // Despite its name, setPortList is given VLAN ids here, not ports.
    m_pvidDelegate->setPortList(m_vlanIds);
}

// Returns the dialog's members with the hidden untagged memberships restored. With stored flags
// 2,1,1,0 and shown flags 2,1,0,0, an edit that leaves the third port at 0 gets its 1 back, while
// an edit that set it to 2 keeps the 2. It compares against the stored and shown members from
// before the edit, so callers must run it before they overwrite m_vlanMembers or refresh the
// table.
QJsonArray ydRemoteSwitchSettingAdvancedConfig::keepHiddenMemberships(QJsonArray edited) const
{
    // Looks a VLAN up by id, not by position, as the edited list may differ in length. A VLAN just
    // added is found in neither list, gets empty flags, and so passes through the loop below
    // unchanged.
    const auto flagsOf = [](const QJsonArray &members, int v) {
        for (const QJsonValue &mv : members)
            if (mv.toObject().value(QLatin1String("vlan_id")).toInt() == v)
                return mv.toObject().value(QLatin1String("flags")).toArray();
        return QJsonArray();
    };
    for (int k = 0; k < edited.size(); ++k) {
        QJsonObject m = edited.at(k).toObject();
        const int v = m.value(QLatin1String("vlan_id")).toInt();
        const QJsonArray own = flagsOf(m_vlanMembers, v), shown = flagsOf(m_shownMembers, v);
        QJsonArray flags = m.value(QLatin1String("flags")).toArray();
        bool changed = false;
        for (int j = 0; j < flags.size() && j < own.size() && j < shown.size(); ++j) {
            // Hidden from the dialog and left a non-member there: the
            // operator never saw it, so the switch's membership stays.
            if (own.at(j).toInt() == 1 && shown.at(j).toInt() == 0 && flags.at(j).toInt() == 0) {
                flags[j] = 1;
                changed = true;
            }
        }
        if (changed) {
            m.insert(QStringLiteral("flags"), flags);
            edited[k] = m;
        }
    }
    return edited;
}

// Picks a slot for a new entry: one above the highest in use, then the lowest free one from 1 to
// 30, then 0 and the last slot, and -1 when all are taken. Slots 0, 1 and 5 in use give 6; slots
// 0, 1 and 31 give 2, because 32 is past the end. A member without a group id counts as slot 0.
int ydRemoteSwitchSettingAdvancedConfig::nextGroupId() const
{
    if (m_vlanMembers.isEmpty())
        return 0;
    QSet<int> used;
    int highest = -1;
    for (const QJsonValue &v : m_vlanMembers) {
        const int g = v.toObject().value(QLatin1String("group_id")).toInt();
        used << g;
        highest = qMax(highest, g);
    }
    const int r = highest + 1;
    if (r < kSlotCount)
        return r;
    for (int g = 1; g <= 30; ++g)
        if (!used.contains(g))
            return g;
    // Slots 0 and 31 are the last ones the switch has.
    for (int g : {0, kSlotCount - 1})
        if (!used.contains(g))
            return g;
    return -1;
}

// Without a runner the result is -1, which editEntry treats like a cancelled dialog.
int ydRemoteSwitchSettingAdvancedConfig::runEntry(ydRemoteSwitchSettingVlanItem *content)
{
    return m_runEntry ? m_runEntry(content, this) : -1;
}

// Runs the entry dialog on `entry`; `accepted` takes its values when the
// operator confirmed and both the dialog and this page are still there.
void ydRemoteSwitchSettingAdvancedConfig::editEntry(const VlanEntry &entry,
                                                    const std::function<void(ydRemoteSwitchSettingVlanItem *)> &accepted)
{
    // The form has no parent, so this method owns it and deletes it on each way out. It receives
    // the shown members, not the stored ones, so the operator edits just what the table displays.
    auto *content = new ydRemoteSwitchSettingVlanItem;
    // The dialog runs its own event loop, during which the form or this page may be destroyed. The
    // guarded pointers tell afterwards; no member may be used before that test.
    const QPointer<ydRemoteSwitchSettingVlanItem> alive(content);
    content->setVlanEntry(entry);
    content->setVlanData(m_shownMembers, m_portPvids);
    const QPointer<ydRemoteSwitchSettingAdvancedConfig> self(this);
    const int result = runEntry(content);
    if (!self || !alive) {
        // Frees the form if only the page has gone; if the form itself has gone the pointer is
        // null and delete does nothing.
        delete alive.data();
        return;
    }
    if (result == 1)
        accepted(content);
    delete content;
}

void ydRemoteSwitchSettingAdvancedConfig::AddVlanID()
{
    // Every slot taken: the switch could not keep another entry.
    const int slotBefore = nextGroupId();
    if (slotBefore < 0) {
        yd::sw::switchToast(languageText(kNoSlotText), false);
        return;
    }
    // Capturing by reference works because editEntry calls this function before it returns, while
    // slotBefore still exists.
    editEntry(VlanEntry(), [&](ydRemoteSwitchSettingVlanItem *content) {
        // Has to come before the slot search below, which reads the updated list with the new
        // entry in it.
        m_vlanMembers = keepHiddenMemberships(content->vlanMembers());
        const int id = content->vlanId();
        const QString name = content->entryName();
        // The new entry came back in slot 0; where that was the last free
        // slot, it keeps the one found before.
        int g = nextGroupId();
        if (g < 0)
            g = slotBefore;
        // Only the new entry goes into the message, marked as an addition, not the whole member
        // list.
        QJsonArray change;
        for (int k = 0; k < m_vlanMembers.size(); ++k) {
            QJsonObject m = m_vlanMembers.at(k).toObject();
            if (m.value(QLatin1String("vlan_id")).toInt() != id)
                continue;
            m.insert(QStringLiteral("group_id"), g);
            m.insert(QStringLiteral("custom_alias"), name);
            m_vlanMembers[k] = m;
            change.append(m);
            m_vlanIds << id;
            break;
        }
        m_pvidDelegate->setPortList(m_vlanIds);
        // Taken over before the Set and the refresh, since the Set sends these PVIDs and the
        // refresh uses them to decide which untagged ports are backed.
        m_portPvids = content->portPvids();
        saveAdvanceConfig(AddChange, change);
        refreshVlanTable();
    });
}

void ydRemoteSwitchSettingAdvancedConfig::ModifyVlanID(int row)
{
    if (row < 0 || row >= m_vlanEntries.size())
        return;
    // A copy, not a reference: a reply that arrives while the dialog is open may rebuild the list
    // and leave a reference dangling.
    const VlanEntry entry = m_vlanEntries.at(row);
    editEntry(entry, [&](ydRemoteSwitchSettingVlanItem *content) {
        m_vlanMembers = keepHiddenMemberships(content->vlanMembers());
        const QString name = content->entryName();
        QJsonArray change;
        for (int k = 0; k < m_vlanMembers.size(); ++k) {
            QJsonObject m = m_vlanMembers.at(k).toObject();
            // The entry is found again by its VLAN id, because row numbers belong to the table as
            // it was before the dialog opened.
            if (m.value(QLatin1String("vlan_id")).toInt() != entry.vlanId)
                continue;
            m.insert(QStringLiteral("custom_alias"), name);
            m_vlanMembers[k] = m;
            change.append(m);
        }
        m_portPvids = content->portPvids();
        saveAdvanceConfig(ModifyChange, change);
        refreshVlanTable();
    });
}

// Removes the VLAN from the working record, moves its ports back to VLAN 1 and sends the removed
// members marked as a deletion.
void ydRemoteSwitchSettingAdvancedConfig::deleteVlanID(int row)
{
    if (row < 0 || row >= m_vlanEntries.size())
        return;
    const QPointer<ydRemoteSwitchSettingAdvancedConfig> self(this);
    // An entry removed goes from the switch at once: the operator says so first.
    if (m_confirmDelete && !m_confirmDelete(this))
        return;
    // The page may have been destroyed, or its list shortened by a new reply, while the question
    // was open.
    if (!self || row >= m_vlanEntries.size())
        return;
    const int v = m_vlanEntries.at(row).vlanId;
    QJsonArray change;
    // Walking backwards keeps the positions still to be visited valid after removeAt, and prepend
    // leaves the removed members in their original order.
    for (int k = m_vlanMembers.size() - 1; k >= 0; --k) {
        if (m_vlanMembers.at(k).toObject().value(QLatin1String("vlan_id")).toInt() == v) {
            change.prepend(m_vlanMembers.at(k));
            m_vlanMembers.removeAt(k);
        }
    }
    m_vlanIds.removeOne(v);
    // A port may not keep a PVID whose VLAN no longer exists. Deleting VLAN 20 turns PVIDs
    // 1,20,20,5 into 1,1,1,5, and this must happen before the Set, which carries them.
    for (int i = 0; i < m_portPvids.size(); ++i)
        if (m_portPvids.at(i).toInt() == v)
            m_portPvids[i] = 1;
    m_pvidDelegate->setPortList(m_vlanIds);
    saveAdvanceConfig(DeleteChange, change);
    refreshVlanTable();
}

// Wraps the settings in the same data and advance_config nesting that advanceConfigOf unwraps from
// a reply.
void ydRemoteSwitchSettingAdvancedConfig::emitSet(const QJsonObject &advanceConfig)
{
    emit SaveAdvanceConfigInfo(QJsonObject{{"data", QJsonObject{{"advance_config", advanceConfig}}}});
}

// Sends one entry change together with the switches as they stand on the page and all PVIDs, so
// edits not yet saved go out with it.
void ydRemoteSwitchSettingAdvancedConfig::saveAdvanceConfig(int changeType, const QJsonArray &arrayobj)
{
    emitSet(QJsonObject{{"storm_switch", m_pWidStrom->getStatus()},
                        {"vlan_switch", m_pWidVlan->getStatus()},
                        {"link_aggregation_switch", m_pWidAggregation->getStatus()},
                        {"igmp_switch", m_pWidIgmp->getStatus()},
                        {"msgType", changeType},
                        {"vlan_member", arrayobj},
                        {"portAttrs", m_portPvids}});
}

// Carries no vlan_member key: entry changes were already sent when they were made.
void ydRemoteSwitchSettingAdvancedConfig::saveAdvanceConfig()
{
    // The four switches sit above both tabs and the PVIDs can be edited on
    // one tab and left for the other: Save sends both, whatever tab is
    // current, so the success toast covers everything shown.
    emitSet(QJsonObject{{"storm_switch", m_pWidStrom->getStatus()},
                        {"vlan_switch", m_pWidVlan->getStatus()},
                        {"link_aggregation_switch", m_pWidAggregation->getStatus()},
                        {"igmp_switch", m_pWidIgmp->getStatus()},
                        {"portAttrs", m_portPvids},
                        {"msgType", int(ModifyChange)}});
}

// Filters the PVID table to exact matches. Empty text converts to 0, which is no VLAN id, and so
// brings all ports back. Only the model's rows are filtered; m_pvidList stays complete.
void ydRemoteSwitchSettingAdvancedConfig::searchPVID()
{
    const int wanted = m_pLineSearch->text().toInt();
    if (wanted == 0) {
        m_pvidModel->setPvidList(m_pvidList);
        return;
    }
    QList<PVIDstruct> rows;
    for (const PVIDstruct &p : qAsConst(m_pvidList))
        if (p.pvid == wanted)
            rows << p;
    m_pvidModel->setPvidList(rows);
}

// Matches by port and not by row, since a search may have filtered the table: if it shows ports 3
// and 7, an edit in the second row must reach port 7. In the full list the position equals the
// port, so the same index serves the array that is sent.
void ydRemoteSwitchSettingAdvancedConfig::changePVIDSLOT(PVIDstruct pvid)
{
    for (int k = 0; k < m_pvidList.size(); ++k) {
        if (m_pvidList[k].port != pvid.port)
            continue;
        m_pvidList[k].pvid = pvid.pvid;
        if (k < m_portPvids.size())
            m_portPvids[k] = pvid.pvid;
    }
}

// Going back to the VLAN tab rebuilds its table because a PVID edited on the other tab can show or
// hide an untagged membership. Entering the PVID tab lists all ports again, without an earlier
// search filter.
void ydRemoteSwitchSettingAdvancedConfig::ydRefreshPVID(int index)
{
    if (index == kVlanTab) {
        refreshVlanTable();
        return;
    }
    rebuildPvidList();
    m_pvidModel->setPvidList(m_pvidList);
    halveColumns();
}

void ydRemoteSwitchSettingAdvancedConfig::enableVlan(bool vlan) { m_pWidVlan->setStatus(vlan); }

// Despite the name, true enables the tabs and false disables them; it follows the VLAN switch as
// the operator turns it.
void ydRemoteSwitchSettingAdvancedConfig::setDisableVlan(bool b) { tabWidget->setEnabled(b); }

// Divides the table's current width, so it has to run again once that width is known or has
// changed.
void ydRemoteSwitchSettingAdvancedConfig::halveColumns()
{
    const int half = m_tableViewPort->width() / 2;
    m_tableViewPort->setColumnWidth(0, half);
    m_tableViewPort->setColumnWidth(1, half);
}

// Before the first show the table has not yet received its final width from the layout, so the
// columns are set here and not in the constructor.
void ydRemoteSwitchSettingAdvancedConfig::showEvent(QShowEvent *event)
{
    Widget_DialogBase::showEvent(event);
    halveColumns();
}
