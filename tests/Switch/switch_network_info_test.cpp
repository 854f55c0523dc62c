// The network and information pages of the switch settings: what they show
// of the switch's records, what they send back, the checks before a network
// Save, and the dialog following the switch to a new fixed address.
#include "switch_pages_fixture.h"

#include "ydalarmconfigbtn.h"
#include "ydlineedit.h"
#include "ydremoteswitchsettinginfo.h"
#include "ydremoteswitchsettingnetwork.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>

#include <functional>

using namespace switch_pages;
using switch_settings::kType16;
using switch_settings::kType4;

namespace {

const QString kNetGet = "/API/switch/NetworkConfig/NetBase/Get", kNetSet = "/API/switch/NetworkConfig/NetBase/Set",
              kGeneralGet = "/API/switch/SystemConfig/General/Get", kGeneralSet = "/API/switch/SystemConfig/General/Set";
// The cast comes before the shift because moving a plain 32-bit int by 40 bits is undefined.
constexpr qint64 kType8 = (qint64(7) << 40) | 0x0108;

// Looks an item up by its type and not by row or text, so the tests do not depend on the order or
// the language of the page list. FAIL() returns only from this helper: the test is marked as
// failed, but the caller carries on.
void pressItem(QListWidget *list, int type)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->type() == type) {
            QListWidgetItem *item = list->item(i);
            // The click goes to the viewport because visualItemRect() is given in viewport
            // coordinates and item views take their mouse events there.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
            return;
        }
    FAIL() << "no page item of type " << type;
}

// Sends real key presses, so the field reacts as it does to an operator. The Delete key is needed
// for an empty text: keyClicks() would then type nothing and the old content would stay.
void typeInto(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

QJsonObject netReply(const QJsonObject &wan, const QJsonArray &ports)
{
    return QJsonObject{{"data", QJsonObject{{"wan", wan}, {"port", ports}}}};
}

} // namespace

TEST_F(SwitchPageUnit, NetworkDhcpRowHiddenOnlyForOldFirmwareOfSmallModels)
{
    // The two small types hide the row when the part after a single dash is too low a number: the
    // one ending in 0624 hides it, the one ending in 0625 shows it. A part that is no number, or
    // is empty, hides it too. Without a dash or with two of them the row stays visible, and other
    // types ignore the firmware.
    const struct {
        qint64 type;
        const char *firmware;
        bool hidden;
    } cases[] = {
        {kType4, "V1.0-20230624", true},   {kType8, "V1.0-20230624", true},  {kType4, "V1.0-20230625", false},
        {kType8, "V2.1-20240101", false},  {kType4, "V1.0", false},          {kType4, "V1-2-20230101", false},
        {kType4, "V1.0-build", true},      {kType4, "-", true},              {kType16, "V1.0-20200101", false},
        {(qint64(7) << 40) | 0x0999, "V1.0-20200101", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.firmware);
        EXPECT_EQ(ydRemoteSwitchSettingNetWork::dhcpHidden(quint64(c.type), c.firmware), c.hidden);
        ydRemoteSwitchSettingNetWork page;
        // isVisible() is true only for a widget whose window is shown, so without this call the
        // checks below would see both widgets as hidden in each case.
        page.show();
        DeviceIteminfo d(true);
        d.m_devTypeCode = c.type;
        d.m_version = c.firmware;
        page.setDevice(&d);
        EXPECT_EQ(page.dhcpToggle()->isVisible(), !c.hidden);
        EXPECT_EQ(page.dhcpLabel()->isVisible(), !c.hidden);
    }
}

TEST_F(SwitchPageUnit, NetworkSaveWaitsForAReplyAndChecksTheTypedValues)
{
    ydRemoteSwitchSettingNetWork page;
    page.show();
    QSignalSpy saved(&page, &ydRemoteSwitchSettingNetWork::SaveNetworkInfo);
    // Before the switch has answered there is nothing to send back.
    EXPECT_FALSE(page.saveButton()->isEnabled());
    // The slot is called directly because a disabled button takes no click. This checks that the
    // slot itself refuses while no record has been read.
    page.onSaveClicked();
    EXPECT_TRUE(saved.isEmpty());

    // The elements differ in shape on purpose. The page shows only the last port, yet the first
    // two and the extra "protocol" key must all come back in a Save.
    const QJsonArray ports{QJsonObject{{"internal_port", 80}}, QJsonObject{{"internal_port", 81}},
                           QJsonObject{{"internal_port", 8443}, {"protocol", "https"}}};
    const QJsonObject wan{{"dhcp", false},         {"ip_address", "192.168.1.20"}, {"subnet_mask", "255.255.255.0"},
                          {"gateway", "192.168.1.1"}, {"dns1", "8.8.8.8"},          {"dns2", ""},
                          {"ipv6_address", "fe80::5"}, {"ipv6_prefixlen", 64},      {"ipv6_gateway", "fe80::1"}};
    page.setNetworkInfo(netReply(wan, ports));
    ASSERT_TRUE(page.saveButton()->isEnabled());
    // The last element's port is shown.
    EXPECT_EQ(page.field("m_pLinePort")->text(), "8443");

    struct Case {
        const char *name;
        bool dhcp;
        const char *ip, *mask, *gateway, *dns1;
        int refusal; // text of the toast, 0 when sent
    };
    // A bad address or DNS server gives 2410, a bad mask 3414 and a bad gateway 3415. An empty DNS
    // server or gateway passes, an empty mask does not. Each refused row holds just one wrong
    // value, so the table does not fix which text wins when several are wrong.
    const Case cases[] = {
        {"valid", false, "192.168.1.30", "255.255.255.0", "192.168.1.1", "8.8.4.4", 0},
        {"address out of range", false, "192.168.1.300", "255.255.255.0", "192.168.1.1", "", 2410},
        {"address with three parts", false, "192.168.1", "255.255.255.0", "192.168.1.1", "", 2410},
        // Where an address sits in its network is the switch's to judge.
        {"network address itself", false, "192.168.1.0", "255.255.255.0", "192.168.1.1", "", 0},
        {"broadcast address", false, "192.168.1.255", "255.255.255.0", "192.168.1.1", "", 0},
        {"multicast address", false, "224.0.0.5", "255.255.255.0", "224.0.0.1", "", 0},
        {"mask with a hole", false, "192.168.1.30", "255.0.255.0", "192.168.1.1", "", 3414},
        {"empty mask", false, "192.168.1.30", "", "192.168.1.1", "", 3414},
        {"gateway in another network", false, "192.168.1.30", "255.255.255.0", "192.168.2.1", "", 0},
        {"gateway equal to the address", false, "192.168.1.30", "255.255.255.0", "192.168.1.30", "", 0},
        // A switch without a gateway reports it empty or as 0.0.0.0, and
        // must still take a change of its other fields.
        {"no gateway", false, "192.168.1.30", "255.255.255.0", "", "8.8.4.4", 0},
        {"gateway 0.0.0.0", false, "192.168.1.30", "255.255.255.0", "0.0.0.0", "", 0},
        {"gateway that is no address", false, "192.168.1.30", "255.255.255.0", "gw", "", 3415},
        {"bad DNS", false, "192.168.1.30", "255.255.255.0", "192.168.1.1", "8.8.8", 2410},
        // A part is digits only: no sign, no blanks around it.
        {"address part with a sign", false, "192.168.+1.30", "255.255.255.0", "192.168.1.1", "", 2410},
        {"address with a blank", false, " 192.168.1.30", "255.255.255.0", "192.168.1.1", "", 2410},
        {"mask part with a blank", false, "192.168.1.30", "255.255.255. 0", "192.168.1.1", "", 3414},
        {"gateway part with a sign", false, "192.168.1.30", "255.255.255.0", "192.168.1.+1", "", 3415},
        {"DNS part with a blank", false, "192.168.1.30", "255.255.255.0", "192.168.1.1", "8.8.8.8 ", 2410},
        // A leading zero reads as octal to many stacks: "030" would put the
        // switch at .24 while the client looks for it at .30.
        {"address part with a leading zero", false, "192.168.1.030", "255.255.255.0", "192.168.1.1", "", 2410},
        {"gateway part with a leading zero", false, "192.168.1.30", "255.255.255.0", "192.168.1.01", "", 3415},
        {"zero parts are fine", false, "10.0.0.30", "255.0.0.0", "10.0.0.1", "", 0},
        {"DHCP takes anything", true, "", "", "", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both are emptied per case: a signal or a toast left from the row before could otherwise
        // satisfy the checks, since neighbouring rows often expect the same text.
        saved.clear();
        clearToastText();
        // A click flips the toggle, so it is sent only when the state differs from the one the
        // case needs.
        if (page.dhcpToggle()->getStatus() != c.dhcp)
            QTest::mouseClick(page.dhcpToggle(), Qt::LeftButton);
        ASSERT_EQ(page.dhcpToggle()->getStatus(), c.dhcp);
        // Under DHCP the address fields are not the operator's to fill (the
        // toggle says so once its knob has slid over).
        EXPECT_TRUE(yd::test::waitUntil([&] { return page.field("m_pLineIPv4Address")->isEnabled() == !c.dhcp; }));
        // setText() also works on a disabled field, which the DHCP row needs, and it puts blanks
        // and signs in exactly as the table has them.
        page.field("m_pLineIPv4Address")->setText(c.ip);
        page.field("m_pLineMaskAddress")->setText(c.mask);
        page.field("m_pLineGateway")->setText(c.gateway);
        page.field("m_pLineDns1")->setText(c.dns1);
        QTest::mouseClick(page.saveButton(), Qt::LeftButton);
        if (c.refusal) {
            EXPECT_TRUE(saved.isEmpty());
            EXPECT_EQ(toastText(), languageText(c.refusal));
            continue;
        }
        // One click must give exactly one signal. Its argument is the complete request, with the
        // address record under "wan" and the port list beside it.
        ASSERT_EQ(saved.size(), 1);
        const QJsonObject data = saved.first().at(0).toJsonObject().value("data").toObject();
        const QJsonObject sent = data.value("wan").toObject();
        EXPECT_EQ(sent.value("dhcp").toBool(), c.dhcp);
        EXPECT_EQ(sent.value("ip_address").toString(), c.ip);
        EXPECT_EQ(sent.value("gateway").toString(), c.gateway);
        // The hidden IPv6 values and the port list go back as read.
        EXPECT_EQ(sent.value("ipv6_address").toString(), "fe80::5");
        // The prefix length must stay a JSON number. Sent as the text "64" it would be a different
        // type for the switch, and toInt() would read it as 0.
        EXPECT_TRUE(sent.value("ipv6_prefixlen").isDouble());
        EXPECT_EQ(sent.value("ipv6_prefixlen").toInt(), 64);
        EXPECT_EQ(data.value("port").toArray(), ports);
        // No reply arrives in this test, so the page itself must take over the record it has just
        // sent.
        EXPECT_EQ(page.lastWan(), sent);
    }
}

TEST_F(SwitchPageUnit, InformationShowsTheGeneralRecordAndThePortTable)
{
    ydRemoteSwitchSettingInfo page;
    // A reply without "data" shows empty labels and zeros.
    page.setDeviceBasInfo(QJsonObject{});
    EXPECT_EQ(page.label("m_pLabModel")->text(), "");
    EXPECT_EQ(page.label("m_pLabPortNum")->text(), "0");
    EXPECT_EQ(page.label("m_pLabSerNum")->text(), "0");

    // The four ports cover the type texts: 0 and 1 share one, 2 has its own, and 3 has none and
    // leaves the cell empty. Eth2 lacks "bandwidth", which is shown as 0M.
    const QJsonArray ports{
        QJsonObject{{"index", 1}, {"port_name", "Eth1"}, {"port_type", 0}, {"bandwidth", 100}},
        QJsonObject{{"index", 2}, {"port_name", "Eth2"}, {"port_type", 1}},
        QJsonObject{{"index", 3}, {"port_name", "G1"}, {"port_type", 2}, {"bandwidth", 1000}},
        QJsonObject{{"index", 4}, {"port_name", "X"}, {"port_type", 3}, {"bandwidth", 10}},
    };
    page.setPortInfo(QJsonObject{{"data", QJsonObject{{"port", ports}}}});
    const struct {
        const char *index, *name, *bandwidth;
        QString type;
    } rows[] = {{"1", "Eth1", "100M", languageText(3109)},
                {"2", "Eth2", "0M", languageText(3109)},
                {"3", "G1", "1000M", languageText(3110)},
                {"4", "X", "10M", QString()}};
    // The same pointer is used again after the second setPortInfo() call, so the page has to
    // refill its table and not replace it.
    QTableWidget *t = page.tableWidget();
    ASSERT_EQ(t->rowCount(), 4);
    // The page keeps the ports in a list beside the table; both must grow and empty together.
    ASSERT_EQ(page.ports().size(), 4);
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(t->item(r, 0)->text(), rows[r].index);
        EXPECT_EQ(t->item(r, 1)->text(), rows[r].name);
        EXPECT_EQ(t->item(r, 2)->text(), rows[r].bandwidth);
        EXPECT_EQ(t->item(r, 3)->text(), rows[r].type);
        EXPECT_EQ(t->item(r, 3)->textAlignment(), int(Qt::AlignCenter));
    }
    // An empty array empties the table.
    page.setPortInfo(QJsonObject{{"data", QJsonObject{{"port", QJsonArray{}}}}});
    EXPECT_EQ(t->rowCount(), 0);
    EXPECT_TRUE(page.ports().isEmpty());
}

TEST_F(SwitchPages, InformationPageReadsTheSwitchAndSavesItsNameWithNumbers)
{
    openPagesDialog("big");
    ydRemoteSwitchSettingInfo *info = dialog->infoPage();
    const QJsonObject general = system().value("general").toObject();
    // The replies arrive through the event loop, so the test waits until a label holds the
    // switch's own value. The labels below belong to the same record and need no wait of their
    // own.
    ASSERT_TRUE(yd::test::waitUntil([&] { return info->label("m_pLabMac")->text() == general.value("mac").toString(); },
                                    30000));
    EXPECT_EQ(info->label("m_pLabModel")->text(), general.value("device_type").toString());
    EXPECT_EQ(info->label("m_pLabPortNum")->text(), QString::number(general.value("port_num").toInt()));
    // The port reply fills the information page's table too.
    ASSERT_EQ(info->tableWidget()->rowCount(), 18);
    EXPECT_EQ(info->tableWidget()->item(0, 1)->text(), "Eth1");
    EXPECT_EQ(info->tableWidget()->item(17, 3)->text(), languageText(3110));
    // isHidden() asks whether the widget itself was hidden, so the answer does not depend on which
    // page of the dialog is in front.
    EXPECT_TRUE(info->nameEdit()->isHidden());
    EXPECT_TRUE(info->saveButton()->isHidden());
    screenshot("information");

    // Refresh twice before the reply: a read each, the flag cleared by the
    // first general reply.
    const int reads = count(kGeneralGet);
    // The clicks follow each other without a return to the event loop, so no reply can come
    // between them.
    QTest::mouseClick(info->refreshButton(), Qt::LeftButton);
    QTest::mouseClick(info->refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(info->refreshPending);
    ASSERT_TRUE(waitToast(209));
    EXPECT_FALSE(info->refreshPending);
    // The count is taken from the value before the clicks, because opening the dialog has already
    // caused reads of its own.
    ASSERT_TRUE(waitCount(kGeneralGet, reads + 2));

    // A read from the page list shows no toast; one from the information
    // tab does.
    clearToast();
    // The switch's record is changed first, so the new model text on the label proves that the
    // reply to this read has been handled. Only then does the missing toast in the check below
    // mean something.
    system({{"general", QJsonObject{{"device_type", "PoE-16port-rev2"}}}});
    pressItem(dialog->pageList(), ydRemoteSwitchSetting::DeviceItem);
    ASSERT_TRUE(yd::test::waitUntil([&] { return info->label("m_pLabModel")->text() == "PoE-16port-rev2"; }, 30000));
    EXPECT_NE(toast(), languageText(209));
    QTest::mouseClick(dialog->tab("tabInformation"), Qt::LeftButton);
    ASSERT_TRUE(waitToast(209));

    // The hidden save road still sends the numbers as numbers.
    info->nameEdit()->setText("renamed");
    // click() works on a hidden button, where a simulated mouse click would find nothing to hit.
    info->saveButton()->click();
    ASSERT_TRUE(waitCount(kGeneralSet, 1));
    const QJsonObject sent = requests(kGeneralSet).last().value("data").toObject();
    EXPECT_EQ(sent.value("device_name").toString(), "renamed");
    // The labels show these values as text. A Save that copied them from there would send strings,
    // which isDouble() catches.
    EXPECT_TRUE(sent.value("port_num").isDouble());
    EXPECT_TRUE(sent.value("device_id").isDouble());
    EXPECT_EQ(sent.value("device_id").toInt(), general.value("device_id").toInt());
    ASSERT_TRUE(waitToast(222));
    // The last check reads the switch's own record, so it covers what was stored and not only what
    // was sent.
    EXPECT_EQ(system().value("general").toObject().value("device_name").toString(), "renamed");
}

TEST_F(SwitchPages, NetworkPageReadsSetsAndFollowsTheSwitchToItsNewAddress)
{
    openPagesDialog("big");
    ydRemoteSwitchSettingNetWork *net = dialog->networkPage();
    pressItem(dialog->pageList(), ydRemoteSwitchSetting::NetworkItem);
    EXPECT_EQ(dialog->mainStack()->currentIndex(), 1);
    ASSERT_TRUE(waitCount(kNetGet, 1));
    // Save opens only once a reply has been read, so an enabled button also means that the fields
    // below are filled.
    ASSERT_TRUE(yd::test::waitUntil([&] { return net->saveButton()->isEnabled(); }, 30000));
    const QJsonObject wan = system().value("wan").toObject();
    EXPECT_EQ(net->field("m_pLineIPv4Address")->text(), wan.value("ip_address").toString());
    EXPECT_EQ(net->field("m_pLineDns1")->text(), wan.value("dns1").toString());
    EXPECT_EQ(net->field("m_pLinePort")->text(), QString::number(device("big")->m_webPort));
    // The IPv6 field is out of sight on this page, although its values still travel back with a
    // Save.
    EXPECT_TRUE(net->field("m_pLineIpv6Address")->isHidden());
    screenshot("network");

    // A value the page refuses (no address at all) never reaches the switch.
    typeInto(net->field("m_pLineGateway"), "10.9.9");
    QTest::mouseClick(net->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(waitToast(3415));
    // The count is read after the toast, when the page has already decided about this click.
    EXPECT_EQ(count(kNetSet), 0);

    struct Step {
        const char *name;
        bool dhcp;
        const char *ip;
        const char *answer;   // face mode for the Set: "auto" or an error code
        const char *address;  // the device's address afterwards
        int toastText;
        bool loginAgain;
    };
    // The order matters, because each step starts where the one before left the switch. It moves
    // from .1 to .2 in the second step and stays at .2 in the last two: under DHCP the typed .9
    // does not count, and the refused .3 is never taken.
    const Step steps[] = {
        {"same address, new DNS", false, "127.0.0.1", "auto", "127.0.0.1", 222, true},
        {"new fixed address", false, "127.0.0.2", "auto", "127.0.0.2", 222, true},
        {"DHCP: the typed address is not the switch's", true, "127.0.0.9", "auto", "127.0.0.2", 222, true},
        {"switch refuses: network_changed", false, "127.0.0.3", "network_changed", "127.0.0.2", 1976, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        clearToast();
        // The address is noted before the Save, since a successful Set changes the device's record
        // and the request itself must still have gone to the old place.
        const QString before = device("big")->m_address;
        const int sets = count(kNetSet), gets = count(kNetGet), logouts = logoutsAt(s.address);
        if (QLatin1String(s.answer) != QLatin1String("auto"))
            mode(kNetSet, "error",
                 {{"status", 400}, {"body", QJsonObject{{"result", "error"}, {"error_code", s.answer}}}});
        if (net->dhcpToggle()->getStatus() != s.dhcp)
            QTest::mouseClick(net->dhcpToggle(), Qt::LeftButton);
        // Under DHCP the address field is disabled and takes no keys, so the text has to be put in
        // directly.
        if (!s.dhcp) {
            typeInto(net->field("m_pLineIPv4Address"), s.ip);
            typeInto(net->field("m_pLineGateway"), "127.0.0.254");
            typeInto(net->field("m_pLineDns2"), "127.0.0.54");
        } else {
            net->field("m_pLineIPv4Address")->setText(s.ip);
        }
        QTest::mouseClick(net->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitCount(kNetSet, sets + 1));
        // The Set goes to where the switch was.
        EXPECT_EQ(records(kNetSet).last().value("local").toString(), before);
        const QJsonObject sent = requests(kNetSet).last().value("data").toObject();
        EXPECT_EQ(sent.value("wan").toObject().value("dhcp").toBool(), s.dhcp);
        ASSERT_TRUE(waitToast(s.toastText));
        // Read straight after the toast without another wait, so the device must already carry its
        // new address when the operator sees the result.
        EXPECT_EQ(device("big")->m_address, s.address);
        if (s.loginAgain) {
            // The re-login reaches the switch at its address.
            ASSERT_TRUE(yd::test::waitUntil([&] { return logoutsAt(s.address) > logouts; }, 30000));
            ASSERT_FALSE(stored.isEmpty());
            // The blank after the address keeps the prefix from matching a longer one: without it
            // an entry for .20 would pass as .2.
            EXPECT_TRUE(stored.last().startsWith(QLatin1String(s.address) + " "));
            reachAgain();
        } else {
            // Refused: the switch's own state is read back where it is.
            ASSERT_TRUE(waitCount(kNetGet, gets + 1));
            EXPECT_EQ(records(kNetGet).last().value("local").toString(), before);
            // Takes the error answer away again; otherwise the saves further down would be refused
            // too.
            mode(kNetSet, "auto");
        }
    }
    const QJsonObject after = system();
    EXPECT_TRUE(after.value("wan").toObject().value("dhcp").toBool());
    // One entry is expected although four sets were sent: only the second step gave the switch
    // another fixed address. DHCP is still on because the last step, which would have turned it
    // off, was refused.
    EXPECT_EQ(after.value("moved").toArray(), QJsonArray{"127.0.0.2"});
    // Later reads go to the new address.
    clearToast();
    QTest::mouseClick(net->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitToast(209));
    EXPECT_EQ(records(kNetGet).last().value("local").toString(), "127.0.0.2");
    // The last step had turned the toggle off on the page. The read must bring back the switch's
    // own state, DHCP on with the address field closed.
    EXPECT_TRUE(net->dhcpToggle()->getStatus());
    EXPECT_FALSE(net->field("m_pLineIPv4Address")->isEnabled());

    // A switch without a gateway: the page sends it empty or as 0.0.0.0,
    // the switch takes either as none and reports none its own way, and
    // what the page read back saves again.
    QTest::mouseClick(net->dhcpToggle(), Qt::LeftButton);
    ASSERT_FALSE(net->dhcpToggle()->getStatus());
    // The fields open once the toggle has moved. A read of the switch's
    // re-login at its new address may still come and show DHCP on again:
    // the operator then turns it off once more.
    ASSERT_TRUE(yd::test::waitUntil([&] {
        // The check runs again and again until it holds, so the click is guarded by the state: an
        // unguarded one would turn DHCP on again at the next round.
        if (net->dhcpToggle()->getStatus())
            QTest::mouseClick(net->dhcpToggle(), Qt::LeftButton);
        return net->field("m_pLineGateway")->isEnabled();
    }, 30000));
    // Both spellings of no gateway are crossed: what the page sends and what the switch reports.
    // With two saves per row this makes eight saves.
    const struct {
        const char *name;
        const char *typed;
        const char *reported; // how the switch reports no gateway
    } noGateway[] = {
        {"empty, reported empty", "", ""},
        {"0.0.0.0, reported empty", "0.0.0.0", ""},
        {"empty, reported as 0.0.0.0", "", "0.0.0.0"},
        {"0.0.0.0, reported as 0.0.0.0", "0.0.0.0", "0.0.0.0"},
    };
    // Raised before each use, so the second DNS server runs from .61 to .68. A value not used
    // before proves that the record read back comes from this very Save.
    int dns = 60;
    for (const auto &c : noGateway) {
        system({{"no_gateway", c.reported}});
        // The typed gateway, then the one the page read back.
        for (const QString &gateway : {QString(c.typed), QString(c.reported)}) {
            SCOPED_TRACE(std::string(c.name) + ", sent \"" + gateway.toStdString() + "\"");
            clearToast();
            const QString dns2 = "127.0.0." + QString::number(++dns);
            const int sets = count(kNetSet), logouts = logoutsAt("127.0.0.2");
            // The address stays the one the switch already has, so the re-login is expected at the
            // same place and can be counted there.
            typeInto(net->field("m_pLineIPv4Address"), "127.0.0.2");
            typeInto(net->field("m_pLineGateway"), gateway);
            typeInto(net->field("m_pLineDns2"), dns2);
            QTest::mouseClick(net->saveButton(), Qt::LeftButton);
            ASSERT_TRUE(waitCount(kNetSet, sets + 1));

            // The page must send the gateway just as it was typed and not turn one spelling into
            // the other.
            EXPECT_EQ(requests(kNetSet).last().value("data").toObject().value("wan").toObject().value("gateway").toString(),
                      gateway);
            ASSERT_TRUE(waitToast(222));
            const QJsonObject held = system().value("wan").toObject();
            EXPECT_EQ(held.value("gateway").toString(), c.reported);
            EXPECT_EQ(held.value("dns2").toString(), dns2);
            ASSERT_TRUE(yd::test::waitUntil([&] { return logoutsAt("127.0.0.2") > logouts; }, 30000));
            reachAgain();
            // Read back: the switch's own report of no gateway.
            net->field("m_pLineGateway")->setText("10.0.0.1");
            clearToast();
            QTest::mouseClick(net->refreshButton(), Qt::LeftButton);
            ASSERT_TRUE(waitToast(209));
            EXPECT_EQ(net->field("m_pLineGateway")->text(), c.reported);
            EXPECT_EQ(net->field("m_pLineDns2")->text(), dns2);
            EXPECT_FALSE(net->dhcpToggle()->getStatus());
        }
    }
}

TEST_F(SwitchPages, RepliesOfTheWrongFormShowAnErrorAndChangeNothing)
{
    openPagesDialog("big");
    ydRemoteSwitchSettingNetWork *net = dialog->networkPage();
    ydRemoteSwitchSettingInfo *info = dialog->infoPage();
    pressItem(dialog->pageList(), ydRemoteSwitchSetting::NetworkItem);
    // Both pages must hold good values before the first bad reply. Otherwise the texts compared
    // below could be empty before and after, and a page that wiped its fields would pass.
    ASSERT_TRUE(yd::test::waitUntil([&] { return net->saveButton()->isEnabled(); }, 30000));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !info->label("m_pLabModel")->text().isEmpty(); }, 30000));
    const QString userGet = "/API/switch/SystemConfig/User/Get";

    // The address differs from the switch's own, so a page that accepts the sound half of a bad
    // record gives itself away in its field.
    const QJsonObject goodWan{{"dhcp", false}, {"ip_address", "10.1.1.1"}};
    struct Case {
        const char *name;
        // Held as a reference, so each path must outlive the table. The file's constants and the
        // local userGet declared above do.
        const QString &path;
        const char *how;
        QJsonObject data;
        std::function<void()> ask;
        std::function<QString()> shown;
    };
    const auto askNetwork = [&] { QTest::mouseClick(net->refreshButton(), Qt::LeftButton); };
    // Address and port are joined into one text, so a single comparison notices a change in either
    // of them.
    const auto netShown = [&] { return net->field("m_pLineIPv4Address")->text() + "|" + net->field("m_pLinePort")->text(); };
    const auto askGeneral = [&] { QTest::mouseClick(info->refreshButton(), Qt::LeftButton); };
    const auto infoShown = [&] { return info->label("m_pLabModel")->text() + "|" + info->label("m_pLabPortNum")->text(); };
    const auto askUser = [&] { QTest::mouseClick(dialog->tab("tabUser"), Qt::LeftButton); };
    const auto userShown = [&] {
        return dialog->findChild<QLineEdit *>("m_pLineUser")->text();
    };
    // Some replies are wrong in one place only. With a good "wan" and a bad "port" the whole reply
    // must be dropped: taking the address and skipping the port list would leave the page with a
    // mixed record.
    const Case cases[] = {
        {"network: dhcp as text", kNetGet, "reply", QJsonObject{{"wan", QJsonObject{{"dhcp", "yes"}, {"ip_address", "10.1.1.1"}}}},
         askNetwork, netShown},
        {"network: wan an array", kNetGet, "reply", QJsonObject{{"wan", QJsonArray{goodWan}}}, askNetwork, netShown},
        {"network: ports not objects", kNetGet, "reply", QJsonObject{{"wan", goodWan}, {"port", QJsonArray{1, 2}}},
         askNetwork, netShown},
        {"network: port number as text", kNetGet, "reply",
         QJsonObject{{"wan", goodWan}, {"port", QJsonArray{QJsonObject{{"internal_port", "443"}}}}}, askNetwork, netShown},
        {"network: not JSON", kNetGet, "nonjson", {}, askNetwork, netShown},
        {"general: port count as text", kGeneralGet, "reply",
         QJsonObject{{"device_type", "other"}, {"port_num", "18"}}, askGeneral, infoShown},
        {"general: data an array", kGeneralGet, "reply", QJsonObject(), askGeneral, infoShown},
        {"user: permission not a flag", userGet, "reply",
         QJsonObject{{"user_info", QJsonObject{{"username", "intruder"}}}, {"permission", QJsonObject{{"parameter", 1}}}},
         askUser, userShown},
        {"user: name a number", userGet, "reply", QJsonObject{{"user_info", QJsonObject{{"username", 7}}}}, askUser,
         userShown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = c.shown();
        const int asked = count(c.path);
        QJsonObject body{{"result", "success"}, {"data", c.data}};
        // The table's data member is a QJsonObject and cannot hold an array, so this one case gets
        // its body here.
        if (QLatin1String(c.name) == QLatin1String("general: data an array"))
            body.insert("data", QJsonArray{QJsonObject{{"device_type", "other"}}});
        mode(c.path, c.how, {{"body", body}});
        // All cases expect the same error text, so a toast left from the case before would let the
        // next one pass at once.
        clearToast();
        c.ask();
        ASSERT_TRUE(waitCount(c.path, asked + 1));
        ASSERT_TRUE(waitToast(2384));
        // The error toast has been shown by now, so the reply has been handled and the fields
        // would already have changed if the page had taken it.
        EXPECT_EQ(c.shown(), before);
        // The path answers normally again, so a bad reply is tied to its own case and does not
        // meet reads caused by a later one.
        mode(c.path, "auto");
    }
    // The network page still sends back what the switch gave last.
    EXPECT_TRUE(net->saveButton()->isEnabled());
}
