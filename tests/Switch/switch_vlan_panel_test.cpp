// The drawn switch front panel, the VLAN entry dialog and the advanced page,
// driven by clicks and typing; the Set bodies the page hands to the dialog.
#include "switch_panels_fixture.h"

#include "switchaccent.h"
#include "ydalarmconfigbtn.h"
#include "ydlineedit.h"
#include "ydremoteswitchsettingadvancedconfig.h"
#include "ydremoteswitchsettingvlanitem.h"
#include "ydswitchdevsimulation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <limits>

using namespace switch_panels;

namespace {

// Clicks the middle of VLAN cell `position` of the panel (drawn first).
void clickCell(ydSwitchDevSimulation *panel, int position)
{
    // grab() paints the widget at once, without the event loop, so the click meets a panel that
    // has drawn its current state.
    panel->grab();
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, ydSwitchDevSimulation::vlanCellRect(position).center());
}

// Positions count from 0 and drawn ports from 1, so position 2 looks for port 3. A port that is
// not in the drawn list gives an empty text, the same as a port drawn without one.
QString drawnText(ydSwitchDevSimulation *panel, int position)
{
    // The list is read after a fresh paint; without it a caller that has just typed an id would
    // see the texts of the last drawing.
    panel->grab();
    for (const auto &d : panel->drawnPorts())
        if (d.port == position + 1)
            return d.text;
    return QString();
}

// Types any text, also characters without a key of their own.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        // Key code 0 leaves only the event's text to carry the character, which is what a line
        // edit inserts. Each character is sent on its own, so the field's input rules judge it
        // against what is already there.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
    }
}

// Sets only the id, the slot and the name; the other fields keep what a default VlanEntry holds.
VlanEntry entryOf(int vlan, int group, const QString &alias)
{
    VlanEntry e;
    e.vlanId = vlan;
    e.groupId = group;
    e.alias = alias;
    return e;
}

// Holds an entry dialog outside the page and records how it ended. `result` stays 0 until
// doneRequest arrives, so 0 means the dialog has not ended; the tests expect 1 after an accepted
// Save and -1 after Cancel. The connected lambda writes through `this`, so the object has to stay
// where it was built.
struct VlanDialog {
    ydRemoteSwitchSettingVlanItem item;
    int result = 0;
    VlanDialog(const VlanEntry &entry, const QJsonArray &members, const QJsonArray &pvids)
    {
        item.setVlanEntry(entry);
        item.setVlanData(members, pvids);
        QObject::connect(&item, &Widget_DialogBase::doneRequest, [this](int r, QObject *) { result = r; });
        // QTest clicks in widget coordinates, so the buttons and the panel need real geometry.
        // Showing the dialog makes its layouts place them.
        item.resize(1081, 476);
        item.show();
    }
};

// The advanced page with its Set bodies and a reply loaded.
struct AdvancedPage {
    ydRemoteSwitchSettingAdvancedConfig page;
    QList<QJsonObject> sets;
    // `confirms` counts the delete questions. `answer` is read when a question comes, so a test
    // can change it between two deletes.
    int confirms = 0;
    bool answer = true;
    explicit AdvancedPage(const QJsonObject &reply)
    {
        // Connected before the reply is loaded, so a Set sent while loading would also land in
        // `sets` and break the counts the tests check.
        QObject::connect(&page, &ydRemoteSwitchSettingAdvancedConfig::SaveAdvanceConfigInfo,
                         [this](const QJsonObject &o) { sets << o; });
        // Answers the delete question in place of a user, so deleteVlanID can run to its end
        // inside a test.
        page.setDeleteConfirm([this](QWidget *) {
            ++confirms;
            return answer;
        });
        page.resize(900, 600);
        page.show();
        page.setAdvanceConfig(reply);
    }
    // Unwraps data, then advance_config, of the newest Set. With nothing sent, or with a level
    // missing, the result is an empty object, so a comparison fails instead of reading past the
    // list.
    QJsonObject lastConfig() const
    {
        return sets.isEmpty() ? QJsonObject()
                              : sets.last().value("data").toObject().value("advance_config").toObject();
    }
};

} // namespace

// Port indexes count from 1. In the 16-port layout odd ports sit in the lower row (y 86) and even
// ones in the upper (y 19), with columns 62 apart. Port 5 is two columns after port 1: 112 + 2 *
// 62 = 236. Port 10 is four columns on and also past a gap of 7: 112 + 4 * 62 + 7 = 367. A layout
// number the panel does not know, such as 7, gives a null rectangle.
TEST(SwitchFrontPanel, PortsSitWhereTheirLayoutPutsThem)
{
    using P = ydSwitchDevSimulation;
    const struct {
        int layout;
        const char *category;
        int index;
        QRect rect;
    } cases[] = {
        {P::Layout4, "poe", 1, {233, 22, 62, 52}},     {P::Layout4, "poe", 4, {419, 22, 62, 52}},
        {P::Layout4, "uplink", 5, {487, 22, 62, 52}},  {P::Layout8, "poe", 8, {540, 22, 62, 52}},
        {P::Layout8, "uplink", 9, {610, 22, 62, 52}},  {P::Layout8, "", 3, {610, 22, 62, 52}},
        {P::Layout16, "poe", 5, {236, 86, 62, 50}},    {P::Layout16, "poe", 10, {367, 19, 62, 50}},
        {P::Layout16, "poe", 1, {112, 86, 62, 50}},    {P::Layout16, "poe", 16, {553, 19, 62, 50}},
        {P::Layout16, "uplink", 18, {624, 19, 62, 50}}, {P::Layout16, "uplink", 17, {624, 86, 62, 50}},
        {7, "poe", 1, QRect()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(P::statusPortRect(c.layout, QLatin1String(c.category), c.index), c.rect)
            << c.layout << " " << c.category << " " << c.index;
    // VLAN cells count from 0 and share the places of the 16-port layout: cell 4 is port 5, and
    // cells 16 and 17 are uplinks 17 and 18.
    EXPECT_EQ(P::vlanCellRect(4), QRect(236, 86, 62, 50));
    EXPECT_EQ(P::vlanCellRect(16), QRect(624, 86, 62, 50));
    EXPECT_EQ(P::vlanCellRect(17), QRect(624, 19, 62, 50));
    QRect bg;
    // The rectangle is an optional out parameter; the call with layout 5 below leaves it out and
    // gets an empty name back.
    EXPECT_EQ(P::backgroundPicture(P::Layout16, &bg), "Switch/switchDev16");
    EXPECT_EQ(bg, QRect(60, 0, 643, 160));
    EXPECT_TRUE(P::backgroundPicture(5).isEmpty());
    EXPECT_EQ(P::statusPicture("online"), "Switch/switchGreen");
    EXPECT_EQ(P::statusPicture("alarm"), "Switch/switchRed");
    // "up", and state 9 further down, are expected to give the gray picture, not an empty name.
    EXPECT_EQ(P::statusPicture("up"), "Switch/switchGray");
    EXPECT_EQ(P::statePicture(4), "Switch/switchBlue");
    EXPECT_EQ(P::statePicture(9), "Switch/switchGray");
}

// Ports join a new VLAN under whatever id is in the field at the time of saving, not the id that
// stood there when they were clicked.
TEST_F(PanelTexts, NewEntryFollowsTheTypedIdOnItsUntaggedPorts)
{
    // VLAN 1 holds positions 0 to 3 untagged and all PVIDs are 1. Membership there does not show
    // in the new entry, where position 2 starts as no member.
    VlanDialog d(VlanEntry(), {member(1, 0, "default", flagsAt({0, 1, 2, 3}))}, pvidsOf({}));
    ydSwitchDevSimulation *panel = d.item.frontPanel();
    // A click before an id is typed changes nothing.
    clickCell(panel, 2);
    EXPECT_EQ(lastToast(), languageText(2479));
    EXPECT_EQ(panel->cells()[2].state, ydSwitchDevSimulation::NoMember);

    QTest::keyClicks(d.item.idField(), "20");
    clickCell(panel, 2);
    EXPECT_EQ(drawnText(panel, 2), "20");
    // Selecting the text makes the typed 25 replace the 20. The panel is not clicked again, so the
    // new drawn text can come only from the change of the id.
    d.item.idField()->selectAll();
    QTest::keyClicks(d.item.idField(), "25");
    EXPECT_EQ(drawnText(panel, 2), "25");
    QTest::keyClicks(d.item.nameField(), "cams");
    QTest::mouseClick(d.item.saveButton(), Qt::LeftButton);
    ASSERT_EQ(d.result, 1);
    const QJsonArray members = d.item.vlanMembers();
    // Stops the test here if the new entry is missing, since the next line reads element 1.
    ASSERT_EQ(members.size(), 2);
    const QJsonObject added = members[1].toObject();
    EXPECT_EQ(added.value("vlan_id").toInt(), 25);
    // The dialog does not search for a free slot: the result is 0 although VLAN 1 sits in slot 0
    // too. The page is the one that finds a free slot for an added entry.
    EXPECT_EQ(added.value("group_id").toInt(), 0);
    EXPECT_EQ(added.value("flags").toArray(), flagsAt({2}));
    // The port's PVID follows to the final id 25, and the other ports stay at 1.
    EXPECT_EQ(d.item.portPvids(), pvidsOf({{2, 25}}));
    EXPECT_EQ(d.item.vlanId(), 25);
    EXPECT_EQ(d.item.entryName(), "cams");
}

// A click with the brush that matches the cell's state takes the port out; the other brush changes
// its kind. Becoming untagged sets the PVID to this VLAN, and leaving that state restores the
// earlier one. Position 2 goes 3, 30, 3. Position 0 had PVID 30 from the start, so no earlier
// value is known and it falls back to 1.
TEST_F(PanelTexts, ClicksChangeMembershipAndBringBackThePvidBefore)
{
    // VLAN 30 (slot 3): port 0 untagged from the start, port 1 tagged; port
    // 2 has PVID 3 and is no member.
    const QJsonArray members{member(1, 0, "default", flagsAt({})),
                             member(30, 3, "old", QJsonArray{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})};
    const QJsonArray pvids = pvidsOf({{0, 30}, {2, 3}});
    const struct {
        const char *what;
        int position;
        QList<bool> untaggedBrush; // one click each
        int state;
        int pvid;  // the PVID returned for the port
        int flag;
    } cases[] = {
        {"untagged from the start, made tagged", 0, {false}, ydSwitchDevSimulation::Tagged, 1, 2},
        {"untagged from the start, taken out", 0, {true}, ydSwitchDevSimulation::NoMember, 1, 0},
        {"made untagged, then tagged", 2, {true, false}, ydSwitchDevSimulation::Tagged, 3, 2},
        {"made untagged, then out again", 2, {true, true}, ydSwitchDevSimulation::NoMember, 3, 0},
        {"made untagged", 2, {true}, ydSwitchDevSimulation::Untagged, 30, 1},
        {"tagged port clicked twice with the tagged brush", 1, {false, false}, ydSwitchDevSimulation::Tagged, 1, 2},
        {"tagged port taken out", 1, {false}, ydSwitchDevSimulation::NoMember, 1, 0},
    };
    for (const auto &c : cases) {
        // A new dialog for each row, so that a PVID remembered in one row cannot be brought back
        // in the next.
        VlanDialog d(entryOf(30, 3, "old"), members, pvids);
        for (bool untagged : c.untaggedBrush) {
            // The brush is picked before each click, because a row may change it midway, as in
            // "made untagged, then tagged".
            QTest::mouseClick(untagged ? d.item.untaggedButton() : d.item.taggedButton(), Qt::LeftButton);
            clickCell(d.item.frontPanel(), c.position);
        }
        EXPECT_EQ(d.item.frontPanel()->cells()[c.position].state, c.state) << c.what;
        // Read without pressing Save: the clicks alone already show in the members and the PVIDs.
        const QJsonArray out = d.item.vlanMembers();
        EXPECT_EQ(d.item.portPvids().at(c.position).toInt(), c.pvid) << c.what;
        EXPECT_EQ(out[1].toObject().value("flags").toArray().at(c.position).toInt(), c.flag) << c.what;
        // Other members keep their flags.
        EXPECT_EQ(out[0].toObject().value("flags").toArray(), flagsAt({})) << c.what;
    }
}

// A refused Save shows a toast and leaves the dialog open. Ids are compared as numbers, so "010"
// collides with VLAN 10. Names must be unique among the other entries, but an entry being modified
// may keep its own: "cams" passes for VLAN 10 and is refused for the new VLAN 12.
TEST_F(PanelTexts, EntryDialogChecksIdAndNameBeforeItEnds)
{
    const QJsonArray members{member(1, 0, "default", flagsAt({})), member(10, 1, "cams", flagsAt({})),
                             member(11, 2, "nvr", flagsAt({}))};
    const struct {
        const char *what;
        VlanEntry entry;
        const char *id;   // typed, in add mode
        const char *name; // typed
        int toast;        // 0: accepted
    } cases[] = {
        {"no id", VlanEntry(), "", "x", 2474},
        {"id 1", VlanEntry(), "1", "x", 2475},
        {"leading zeros count as 10, which exists", VlanEntry(), "010", "x", 2477},
        {"no name", VlanEntry(), "12", "", 2476},
        {"name of another entry", VlanEntry(), "12", "cams", 2478},
        {"new", VlanEntry(), "12", "mine", 0},
        {"modify keeping its name", entryOf(10, 1, "cams"), "", "", 0},
        {"modify taking another name", entryOf(10, 1, "cams"), "", "nvr", 2478},
    };
    for (const auto &c : cases) {
        // Removes the toast of the row before, so that an old text cannot pass for this row's
        // message.
        clearLastToast();
        VlanDialog d(c.entry, members, pvidsOf({}));
        QTest::keyClicks(d.item.idField(), QLatin1String(c.id));
        // A row without a name leaves the field as the dialog filled it. For "modify keeping its
        // name" that is the entry's own alias, which Save then checks.
        if (!QByteArray(c.name).isEmpty()) {
            d.item.nameField()->clear();
            QTest::keyClicks(d.item.nameField(), QLatin1String(c.name));
        }
        QTest::mouseClick(d.item.saveButton(), Qt::LeftButton);
        if (c.toast == 0) {
            EXPECT_EQ(d.result, 1) << c.what;
        } else {
            // Still 0, so doneRequest was not emitted and the user can correct the input.
            EXPECT_EQ(d.result, 0) << c.what;
            EXPECT_EQ(lastToast(), languageText(c.toast)) << c.what;
        }
    }
}

TEST_F(PanelTexts, EntryDialogFieldsAndModes)
{
    VlanDialog d(VlanEntry(), {}, pvidsOf({}));
    // 4095 cannot be typed; a name takes letters, digits, "_" and CJK, at most 12.
    QTest::keyClicks(d.item.idField(), "4095");
    // The last digit is refused because 4095 is above the highest id, 4094; the first three stay.
    EXPECT_EQ(d.item.idField()->text(), "409");
    // "-" and the space are dropped. What remains is a, _, 1, b and two CJK characters, six in
    // all, so six of the twelve x fit. The limit counts characters, not UTF-8 bytes.
    typeText(d.item.nameField(), QString::fromUtf8("a_1-b \u4e2d\u6587xxxxxxxxxxxx"));
    EXPECT_EQ(d.item.nameField()->text(), QString::fromUtf8("a_1b\u4e2d\u6587xxxxxx"));
    // No members yet: any valid entry passes.
    d.item.idField()->clear();
    // The largest id that is allowed. The name typed above is still in its field, so Save finds
    // both.
    QTest::keyClicks(d.item.idField(), "4094");
    QTest::mouseClick(d.item.saveButton(), Qt::LeftButton);
    EXPECT_EQ(d.result, 1);

    VlanDialog modify(entryOf(40, 2, "forty"), {member(40, 2, "forty", flagsAt({}))}, pvidsOf({}));
    EXPECT_EQ(modify.item.editMode(), 1);
    // The id of an existing entry is fixed; only its name and ports can be changed.
    EXPECT_FALSE(modify.item.idField()->isEnabled());
    EXPECT_EQ(modify.item.idField()->text(), "40");
    QTest::mouseClick(modify.item.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(modify.result, -1);

    // An entry with an id below 2 opens empty, in add mode.
    VlanDialog low(entryOf(1, 0, "default"), {member(1, 0, "default", flagsAt({}))}, pvidsOf({}));
    // The entry is in the member list, yet its id and name are not taken over, and the untagged
    // brush is the one chosen at the start.
    EXPECT_EQ(low.item.editMode(), 0);
    EXPECT_TRUE(low.item.idField()->text().isEmpty());
    EXPECT_TRUE(low.item.nameField()->text().isEmpty());
    EXPECT_TRUE(low.item.untaggedButton()->isChecked());
}

// An untagged membership of a VLAN other than 1 is shown only if the port's PVID is that VLAN. The
// hidden flag has to survive an edit, or renaming an entry would silently take a port out of it on
// the switch.
TEST_F(PanelTexts, UnbackedUntaggedMembershipsAreHiddenButKept)
{
    // Port 3 (position 2) is an untagged member of VLAN 1 and of VLAN 7, but
    // its PVID is 3.
    AdvancedPage p(advancedReply({member(1, 0, "default", flagsAt({2})), member(7, 1, "seven", flagsAt({2, 4}))},
                                 pvidsOf({{2, 3}, {4, 7}})));
    ASSERT_EQ(p.page.vlanEntries().size(), 2);
    // VLAN 1 is an exception: position 2 still shows there, although its PVID is 3.
    EXPECT_EQ(p.page.vlanEntries()[0].untaggedPorts, flagsAt({2}));
    // Position 4 has PVID 7 and shows; position 2 has PVID 3 and does not. It is not listed as
    // tagged instead, as the next check makes sure.
    EXPECT_EQ(p.page.vlanEntries()[1].untaggedPorts, flagsAt({4}));
    EXPECT_EQ(p.page.vlanEntries()[1].taggedPorts, flagsAt({}));
    // The port column names ports from 1, so position 4 reads 5; the text begins with a space.
    EXPECT_EQ(p.page.vlanModel()->data(p.page.vlanModel()->index(1, 2)).toString(), " 5");
    EXPECT_EQ(p.page.vlanIds(), (QList<int>{1, 7}));

    // Renaming VLAN 7 does not take port 3 out of it on the switch, nor
    // change port 3's PVID.
    p.page.setEntryRunner([](ydRemoteSwitchSettingVlanItem *item, QWidget *) {
        item->nameField()->clear();
        QTest::keyClicks(item->nameField(), "gate");
        return 1;
    });
    p.page.ModifyVlanID(1);
    ASSERT_EQ(p.sets.size(), 1);
    // The flags sent still hold position 2, although the table does not show it. Only the changed
    // entry goes out, not VLAN 1.
    EXPECT_EQ(p.lastConfig().value("vlan_member").toArray(), (QJsonArray{member(7, 1, "gate", flagsAt({2, 4}))}));
    EXPECT_EQ(p.lastConfig().value("portAttrs").toArray(), pvidsOf({{2, 3}, {4, 7}}));
    EXPECT_EQ(p.page.vlanEntries()[1].untaggedPorts, flagsAt({4}));

    // A PVID that comes to back it shows the membership again.
    p.page.pvidModel()->setData(p.page.pvidModel()->index(2, 1), "7", Qt::UserRole + 1);
    // Going to the PVID tab and back makes a real tab change; choosing the tab that is already
    // open would emit none.
    p.page.tabs()->setCurrentIndex(1);
    p.page.tabs()->setCurrentIndex(0);
    EXPECT_EQ(p.page.vlanEntries()[1].untaggedPorts, flagsAt({2, 4}));
}

TEST_F(PanelTexts, DeleteAsksFirstAndPutsItsPortsBackInTheDefaultVlan)
{
    // Positions 1 and 3 belong to VLAN 5 by membership and PVID. Position 6 has PVID 9, which no
    // entry here has, and must come through the delete untouched.
    AdvancedPage p(advancedReply({member(1, 0, "default", flagsAt({})), member(5, 1, "five", flagsAt({1, 3}))},
                                 pvidsOf({{1, 5}, {3, 5}, {6, 9}})));
    // Declined: nothing changes, nothing is sent.
    p.answer = false;
    p.page.deleteVlanID(1);
    EXPECT_EQ(p.confirms, 1);
    EXPECT_TRUE(p.sets.isEmpty());
    EXPECT_EQ(p.page.vlanEntries().size(), 2);
    // A row beyond the table asks nothing.
    p.page.deleteVlanID(2);
    EXPECT_EQ(p.confirms, 1);

    p.answer = true;
    p.page.deleteVlanID(1);
    ASSERT_EQ(p.sets.size(), 1);
    const QJsonObject cfg = p.lastConfig();
    // The tests expect msgType 0 for an add, 1 for a modify or a plain Save, and 2 for a delete.
    EXPECT_EQ(cfg.value("msgType").toInt(), 2);
    // A delete names the entry as it was, flags included. The ports it frees show only in the
    // PVIDs: positions 1 and 3 go back to 1.
    EXPECT_EQ(cfg.value("vlan_member").toArray(), (QJsonArray{member(5, 1, "five", flagsAt({1, 3}))}));
    EXPECT_EQ(cfg.value("portAttrs").toArray(), pvidsOf({{6, 9}}));
    // The states of the four switches travel with a change to a single entry as well.
    EXPECT_TRUE(cfg.contains("storm_switch") && cfg.contains("vlan_switch") && cfg.contains("igmp_switch") &&
                cfg.contains("link_aggregation_switch"));
    EXPECT_EQ(p.page.vlanEntries().size(), 1);
    EXPECT_EQ(p.page.vlanIds(), (QList<int>{1}));

    // Deleting the only member empties the table.
    p.page.deleteVlanID(0);
    EXPECT_EQ(p.page.vlanModel()->rowCount(), 0);
}

// The next slot is the highest taken one plus 1 while that stays below 32, so {0, 30} gives 31
// although 1 is free. Once 31 is taken, the lowest free slot from 1 up is used, then slot 0 as the
// last choice, and -1 if none is left.
TEST_F(PanelTexts, NewEntriesTakeAFreeSlotOfThe32)
{
    // Ids start at 2 and names at "v2", all different, so the rows differ only in which slots are
    // taken.
    const auto membersInSlots = [](const QList<int> &taken) {
        QJsonArray a;
        for (int k = 0; k < taken.size(); ++k)
            a.append(member(k + 2, taken[k], QStringLiteral("v%1").arg(k + 2), flagsAt({})));
        return a;
    };
    // Slots 2 and 17 are left free, to show that the lower one is chosen.
    QList<int> allButTwo;
    for (int g = 0; g < 32; ++g)
        if (g != 2 && g != 17)
            allButTwo << g;
    QList<int> all;
    for (int g = 0; g < 32; ++g)
        all << g;
    QList<int> upTo31ButZero;
    for (int g = 1; g < 32; ++g)
        upTo31ButZero << g;
    const struct {
        const char *what;
        QList<int> taken;
        int next;
    } cases[] = {
        {"none", {}, 0},
        {"0 to 5", {0, 1, 2, 3, 4, 5}, 6},
        {"highest 30", {0, 30}, 31},
        {"31 taken: lowest free from 1", {0, 1, 31}, 2},
        {"31 taken, 2 and 17 free", allButTwo, 2},
        {"only slot 0 free", upTo31ButZero, 0},
        {"every slot taken", all, -1},
    };
    for (const auto &c : cases) {
        AdvancedPage p(advancedReply(membersInSlots(c.taken), pvidsOf({})));
        EXPECT_EQ(p.page.nextGroupId(), c.next) << c.what;
    }
    // With every slot taken the add button says so and opens nothing.
    AdvancedPage full(advancedReply(membersInSlots(all), pvidsOf({})));
    int opened = 0;
    // Counts the call and reports an accepted dialog, so an opening by mistake would show in
    // `opened` and could also send a Set.
    full.page.setEntryRunner([&](ydRemoteSwitchSettingVlanItem *, QWidget *) { return ++opened, 1; });
    QTest::mouseClick(full.page.addButton(), Qt::LeftButton);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(lastToast(), languageText(3436));
    EXPECT_TRUE(full.sets.isEmpty());
}

TEST_F(PanelTexts, AddAndModifySendTheChangedEntryAlone)
{
    AdvancedPage p(advancedReply({member(1, 0, "default", flagsAt({})), member(5, 1, "five", flagsAt({1}))},
                                 pvidsOf({{1, 5}})));
    // Add: the entry dialog gets VLAN 9 on port 4 untagged.
    p.page.setEntryRunner([](ydRemoteSwitchSettingVlanItem *item, QWidget *) {
        QTest::keyClicks(item->idField(), "9");
        QTest::keyClicks(item->nameField(), "nine");
        item->show();
        clickCell(item->frontPanel(), 3);
        return 1;
    });
    QTest::mouseClick(p.page.addButton(), Qt::LeftButton);
    ASSERT_EQ(p.sets.size(), 1);
    QJsonObject cfg = p.lastConfig();
    EXPECT_EQ(cfg.value("msgType").toInt(), 0);
    // Slot 2 is the highest taken slot, 1, plus 1. The PVIDs are sent for all ports, so position 1
    // appears with its unchanged 5.
    EXPECT_EQ(cfg.value("vlan_member").toArray(), (QJsonArray{member(9, 2, "nine", flagsAt({3}))}));
    EXPECT_EQ(cfg.value("portAttrs").toArray(), pvidsOf({{1, 5}, {3, 9}}));
    EXPECT_EQ(p.page.vlanIds(), (QList<int>{1, 5, 9}));
    ASSERT_EQ(p.page.vlanEntries().size(), 3);
    EXPECT_EQ(p.page.vlanEntries()[2].alias, "nine");

    // Modify VLAN 5: renamed, port 2 taken out.
    p.page.setEntryRunner([](ydRemoteSwitchSettingVlanItem *item, QWidget *) {
        item->nameField()->clear();
        QTest::keyClicks(item->nameField(), "cameras");
        item->show();
        // Position 1 is an untagged member and the untagged brush is active at the start, so one
        // click takes it out.
        clickCell(item->frontPanel(), 1);
        return 1;
    });
    p.page.ModifyVlanID(1);
    ASSERT_EQ(p.sets.size(), 2);
    cfg = p.lastConfig();
    EXPECT_EQ(cfg.value("msgType").toInt(), 1);
    EXPECT_EQ(cfg.value("vlan_member").toArray(), (QJsonArray{member(5, 1, "cameras", flagsAt({}))}));
    // Position 1 falls back to PVID 1. The 9 at position 3 comes from the add above: the page
    // keeps its own result and builds on it without a new reply.
    EXPECT_EQ(cfg.value("portAttrs").toArray(), pvidsOf({{3, 9}}));

    // A cancelled dialog changes and sends nothing.
    p.page.setEntryRunner([](ydRemoteSwitchSettingVlanItem *, QWidget *) { return -1; });
    QTest::mouseClick(p.page.addButton(), Qt::LeftButton);
    p.page.ModifyVlanID(2);
    // Row 7 is past the end of the three entries and must not send anything either.
    p.page.ModifyVlanID(7);
    EXPECT_EQ(p.sets.size(), 2);
    EXPECT_EQ(p.page.vlanEntries().size(), 3);
}

// Save sends the four switches and all PVIDs but no vlan_member. The PVID list is one shared
// state: an edit on its tab is sent whichever tab is open when Save is clicked.
TEST_F(PanelTexts, SaveSendsTheSwitchesAndThePvidsOnEitherTab)
{
    AdvancedPage p(advancedReply({member(1, 0, "default", flagsAt({})), member(5, 1, "five", flagsAt({}))},
                                 pvidsOf({{1, 5}, {2, 5}})));
    // The whole object is compared, so a key too many in the body fails as well as a missing one.
    const auto whole = [](bool storm, const QJsonArray &pvids) {
        return QJsonObject{{"storm_switch", storm},          {"vlan_switch", true},
                           {"link_aggregation_switch", false}, {"igmp_switch", false},
                           {"portAttrs", pvids},             {"msgType", 1}};
    };
    QTest::mouseClick(p.page.stormSwitch(), Qt::LeftButton);
    // The status may change only some time after the click. Saving before that could send the old
    // value.
    ASSERT_TRUE(yd::test::waitUntil([&] { return p.page.stormSwitch()->getStatus(); }, 2000));
    QTest::mouseClick(p.page.saveButton(), Qt::LeftButton);
    ASSERT_EQ(p.sets.size(), 1);
    EXPECT_EQ(p.lastConfig(), whole(true, pvidsOf({{1, 5}, {2, 5}})));

    // The PVID tab: a search for 5 shows the two ports with PVID 5; a
    // drop-down choice changes a port; Save still carries the switches
    // shown above the tabs.
    p.page.tabs()->setCurrentIndex(1);
    EXPECT_EQ(p.page.pvidModel()->rowCount(), 18);
    QTest::keyClicks(p.page.searchField(), "5");
    // Typing alone is not relied on; the action runs the search. It matches PVIDs, not port names,
    // or Eth5 and Eth15 would be found too.
    p.page.searchAction()->trigger();
    ASSERT_EQ(p.page.pvidModel()->rowCount(), 2);
    EXPECT_EQ(p.page.pvidModel()->data(p.page.pvidModel()->index(1, 0)).toString(), "Eth3");
    // Row 1 of the filtered list is Eth3, while row 1 of the full list is Eth2. The edit has to
    // reach the port shown, which leaves 5 at position 1 only.
    p.page.pvidModel()->setData(p.page.pvidModel()->index(1, 1), "1", Qt::UserRole + 1);
    EXPECT_EQ(p.page.portPvids(), pvidsOf({{1, 5}}));
    p.page.searchField()->clear();
    p.page.searchAction()->trigger();
    EXPECT_EQ(p.page.pvidModel()->rowCount(), 18);
    QTest::keyClicks(p.page.searchField(), "5");
    p.page.searchAction()->trigger();
    EXPECT_EQ(p.page.pvidModel()->rowCount(), 1);
    // Going back to the PVID tab shows all ports again.
    p.page.tabs()->setCurrentIndex(0);
    p.page.tabs()->setCurrentIndex(1);
    // The search for 5 is dropped on the way back; otherwise one row would remain.
    EXPECT_EQ(p.page.pvidModel()->rowCount(), 18);
    QTest::mouseClick(p.page.saveButton(), Qt::LeftButton);
    ASSERT_EQ(p.sets.size(), 2);
    EXPECT_EQ(p.lastConfig(), whole(true, pvidsOf({{1, 5}})));

    // A PVID edited on its tab and saved from the VLAN tab is sent too.
    EXPECT_EQ(p.page.pvidModel()->data(p.page.pvidModel()->index(1, 0)).toString(), "Eth2");
    p.page.pvidModel()->setData(p.page.pvidModel()->index(1, 1), "1", Qt::UserRole + 1);
    p.page.tabs()->setCurrentIndex(0);
    QTest::mouseClick(p.page.saveButton(), Qt::LeftButton);
    ASSERT_EQ(p.sets.size(), 3);
    EXPECT_EQ(p.lastConfig(), whole(true, pvidsOf({})));
}

TEST_F(PanelTexts, VlanOffDisablesBothTabs)
{
    AdvancedPage on(advancedReply({member(1, 0, "default", flagsAt({}))}, pvidsOf({})));
    EXPECT_TRUE(on.page.tabs()->isEnabled());
    EXPECT_TRUE(on.page.igmpSwitch()->isHidden());
    QTest::mouseClick(on.page.vlanSwitch(), Qt::LeftButton);
    // The tabs follow the switch with a delay, while the direct enableVlan calls below take effect
    // at once.
    ASSERT_TRUE(yd::test::waitUntil([&] { return !on.page.tabs()->isEnabled(); }, 2000));
    on.page.enableVlan(true);
    EXPECT_TRUE(on.page.tabs()->isEnabled());
    on.page.enableVlan(false);
    EXPECT_FALSE(on.page.tabs()->isEnabled());

    AdvancedPage off(advancedReply({member(1, 0, "default", flagsAt({}))}, pvidsOf({}), false));
    EXPECT_FALSE(off.page.tabs()->isEnabled());
    EXPECT_FALSE(off.page.vlanSwitch()->getStatus());
    // An empty reply changes nothing.
    off.page.setAdvanceConfig(QJsonObject());
    // The entry loaded before is still there, so an empty reply is not read as an empty table.
    EXPECT_EQ(off.page.vlanEntries().size(), 1);
}

// The check returns a text that describes the problem, and an empty text means the record is
// accepted. Keys missing inside advance_config are tolerated, but advance_config itself must be
// there, and a key that is present must have the right type, length and range.
TEST(SwitchAdvancedRecord, WrongFormsAreRefused)
{
    const QJsonObject good = advancedReply({member(1, 0, "d", flagsAt({}))}, pvidsOf({}));
    // Copies the good record and replaces one key, so a refusal can come only from that key.
    const auto with = [&](const char *key, const QJsonValue &v) {
        QJsonObject cfg = good.value("data").toObject().value("advance_config").toObject();
        cfg.insert(QLatin1String(key), v);
        return QJsonObject{{"data", QJsonObject{{"advance_config", cfg}}}};
    };
    QJsonArray shortPvids = pvidsOf({});
    // Leaves 17 numbers where the check is told to expect 18 ports.
    shortPvids.removeLast();
    QJsonArray shortFlags = flagsAt({});
    shortFlags.removeLast();
    const struct {
        const char *what;
        QJsonObject reply;
        bool refused;
    } cases[] = {
        {"good", good, false},
        {"no data", QJsonObject{{"htt_status", 200}}, true},
        {"no advance_config", QJsonObject{{"data", QJsonObject{}}}, true},
        {"switch as number", with("vlan_switch", 1), true},
        {"PVIDs not an array", with("portAttrs", "1"), true},
        {"short PVID array", with("portAttrs", shortPvids), true},
        {"PVID 0", with("portAttrs", pvidsOf({{3, 0}})), true},
        {"PVID as text", with("portAttrs", QJsonArray{"1"}), true},
        {"members not an array", with("vlan_member", QJsonObject()), true},
        {"member not an object", with("vlan_member", QJsonArray{3}), true},
        {"VLAN 4095", with("vlan_member", QJsonArray{member(4095, 1, "x", flagsAt({}))}), true},
        {"slot 32", with("vlan_member", QJsonArray{member(5, 32, "x", flagsAt({}))}), true},
        {"short flags", with("vlan_member", QJsonArray{member(5, 1, "x", shortFlags)}), true},
        {"flag 3", with("vlan_member", QJsonArray{member(5, 1, "x", flagsAt({2}, 3))}), true},
        {"alias as number", with("vlan_member", QJsonArray{QJsonObject{{"vlan_id", 5}, {"custom_alias", 5},
                                                                        {"flags", flagsAt({})}}}), true},
        {"arrays missing", QJsonObject{{"data", QJsonObject{{"advance_config", QJsonObject{}}}}}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(!yd::sw::advancedRecordProblem(c.reply, 18).isEmpty(), c.refused) << c.what;

    // Numbers no int holds are refused wherever an id or a flag stands; the
    // check may not convert them to int first.
    const double inf = std::numeric_limits<double>::infinity();
    // 2147483648 is the first whole number above the largest 32-bit int. Converting a double
    // outside the int range, or NaN, to int is undefined in C++, so the range has to be tested on
    // the double.
    for (const double n : {1e10, -1e10, std::numeric_limits<double>::quiet_NaN(), inf, -inf, 2147483648.0}) {
        QJsonArray pvids = pvidsOf({});
        pvids[3] = n;
        QJsonObject vlan = member(5, 1, "x", flagsAt({}));
        vlan.insert("vlan_id", n);
        QJsonObject slot = member(5, 1, "x", flagsAt({}));
        slot.insert("group_id", n);
        QJsonArray flags = flagsAt({});
        flags[2] = n;
        // The number stands in one place per reply: a PVID, a VLAN id, a slot or a flag. Each
        // place thus has to be refused on its own.
        const QJsonObject replies[] = {with("portAttrs", pvids), with("vlan_member", QJsonArray{vlan}),
                                       with("vlan_member", QJsonArray{slot}),
                                       with("vlan_member", QJsonArray{member(5, 1, "x", flags)})};
        for (const QJsonObject &r : replies)
            EXPECT_FALSE(yd::sw::advancedRecordProblem(r, 18).isEmpty()) << n;
    }
}

// If several style flags are set, the order of the checks decides: the row with both lilac and
// teal expects lilac.
TEST(SwitchAdvancedPage, SectionLineTakesThePageOwnColourOfTheStyle)
{
    using Flags = yd::sw::SwitchStyleFlags;
    const struct {
        const char *what;
        Flags flags;
        const char *colour;
    } cases[] = {
        {"no style", Flags{}, "#336ed3"},
        {"graphite", Flags{true, false, false, false, false}, "#16272f"},
        {"tan", Flags{false, true, false, false, false}, "#c99580"},
        {"dark", Flags{false, false, true, false, false}, "#dddddd"},
        {"lilac before teal", Flags{false, false, false, true, true}, "#8f32d2"},
        // The advanced page's teal is a shade apart from the other pages'.
        {"teal", Flags{false, false, false, false, true}, "#23a3a4"},
    };
    // The flags are shared by the whole program, so they are put back after the loop; otherwise
    // later tests would run with the teal style. EXPECT_EQ does not leave the function on a
    // failure, so the restore is still reached.
    const Flags saved = yd::sw::switchStyleFlags();
    for (const auto &c : cases) {
        yd::sw::switchStyleFlags() = c.flags;
        // Built after the flags are set and anew for each row, so the line's style sheet comes
        // from this row's flags.
        ydRemoteSwitchSettingAdvancedConfig page;
        EXPECT_EQ(page.separator()->styleSheet(),
                  QStringLiteral("border-top: 4px solid %1; background-color: %1;").arg(QLatin1String(c.colour)))
            << c.what;
    }
    yd::sw::switchStyleFlags() = saved;
}
