// The device information panel against the simulated recorder: what each
// tab shows of the device's replies, how channel keys sort, how network
// values are formatted, the IPC's single tab, and the refresh message.

#include "devctl_fixture.h"

#include "dialog_base.h"
#include "language_text.h"
#include "qbarcode.h"
#include "text_contrast.h"
#include <QLineEdit>
#include "previewtree.h"
#include "previewvideoframe.h"
#include "ydmanualalarmwidget.h"
#include "ydtreemodel.h"
#include "yddevbaseinfowidget.h"
#include "ydpreview.h"
#include "ydvideoscreen.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace devctltest;

namespace {

// The number in a key is compared as a number, so CH2 comes before CH10, which plain text order
// would reverse. The prefix outranks the number: IP_CH1 still follows CH10.
TEST(ChannelKeyOrder, LocalChannelsNumericallyThenIpChannels)
{
    QList<QJsonObject> rows;
    for (const char *k : {"IP_CH2", "CH10", "IP_CH1", "CH2", "IP_CH10"})
        rows << QJsonObject{{"keych", k}};
    std::stable_sort(rows.begin(), rows.end(), channelKeyLess);
    QStringList keys;
    for (const QJsonObject &r : rows)
        keys << r.value("keych").toString();
    EXPECT_EQ(keys, (QStringList{"CH2", "CH10", "IP_CH1", "IP_CH2", "IP_CH10"}));
}

class DevInfo : public DevCtlSim {
protected:
    void SetUp() override
    {
        DevCtlSim::SetUp();
        // A fatal failure here makes the test framework skip the test body, so the tests can rely
        // on a logged-in device. The page is made afterwards and both channels are opened, which
        // gives the panel live cells to hide.
        ASSERT_TRUE(startDevice(2));
        makePage();
        page->wall()->openChannels(channels);
    }
    // Goes through the same slot for every open, and returns the panel without waiting for the
    // device. Its lines fill when the replies arrive, so callers wait for a line before they read
    // it.
    ydDevBaseInfoWidget *open()
    {
        ctl->onBtnDevInfoClicked(device.get());
        return ctl->devInfoWidget();
    }
    // A line with a value label is judged by the text on screen, which may be translated or
    // reformatted; one without a label has only its stored value.
    QString shown(ydDevInfoItem *line) { return line->valueLabel ? line->valueLabel->text() : line->value; }
    QStringList column(QTableWidget *t, int c)
    {
        QStringList out;
        // A cell without an item counts as an empty text, so the list has one entry per row and a
        // gap shows up in the comparison.
        for (int r = 0; r < t->rowCount(); ++r)
            out << (t->item(r, c) ? t->item(r, c)->text() : QString());
        return out;
    }
};

TEST_F(DevInfo, EachTabShowsWhatTheDeviceReports)
{
    // Set before the panel opens, because opening it sends the read that returns these values. The
    // empty hardware version and the 50-character id are there for the hidden line and the QR
    // button checked below.
    setDeviceState({{"base", QJsonObject{{"device_name", "SimNVR"}, {"network_state", "Online"},
                                         {"software_version", "V1.0.0"}, {"p2p_id", QString(50, 'P')},
                                         {"hardware_version", ""}, {"qrcode_str", "QR-SIM-1"}}}});
    ydDevBaseInfoWidget *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(ctl->devInfoPopup()->isVisible());
    for (PreviewVideoFrame *c : page->wall()->cells())
        EXPECT_FALSE(c->isVisible()) << "cells would paint over the panel";
    ASSERT_TRUE(waitFor([&] { return w->lineShown(w->deviceLine("device_name")); }));
    EXPECT_EQ(shown(w->deviceLine("device_name")), "SimNVR");
    EXPECT_EQ(shown(w->deviceLine("network_state")), languageText(1688)) << "translated";
    EXPECT_FALSE(w->lineShown(w->deviceLine("hardware_version"))) << "empty values stay hidden";
    ydDevInfoItem *p2p = w->deviceLine("p2p_id");
    EXPECT_TRUE(w->lineShown(p2p));
    EXPECT_TRUE(p2p->qrButton->isVisibleTo(p2p));
    // The QR text arrives as its own member, "qrcode_str", and is kept on the id's line rather
    // than on a line of its own.
    EXPECT_EQ(p2p->qrText, "QR-SIM-1");
    QTest::qWait(350); // the panel has slid in
    page->grab().save(screenshotPath("device_information.png"));

    w->tabs()->setCurrentIndex(1);
    // Changing the tab is what asks the device for that tab's data, so each tab is followed by a
    // wait for its rows or lines.
    ASSERT_TRUE(waitFor([&] { return w->channelTable()->rowCount() == 2; }));
    EXPECT_EQ(column(w->channelTable(), 0), (QStringList{"CH1", "CH2"}));
    EXPECT_EQ(column(w->channelTable(), 1), (QStringList{"Front door", "Yard"}));
    EXPECT_EQ(column(w->channelTable(), 2), (QStringList{languageText(1688), languageText(1006)}));

    w->tabs()->setCurrentIndex(2);
    ASSERT_TRUE(waitFor([&] { return w->recordTable()->rowCount() == 2; }));
    // A stream name with a translation is shown as that text, here "T3099", and one without is
    // shown as it came.
    EXPECT_EQ(column(w->recordTable(), 3), (QStringList{languageText(3099), "Mainstream"}));

    w->tabs()->setCurrentIndex(3);
    ASSERT_TRUE(waitFor([&] { return w->lineShown(w->networkLine("ip_address1")); }));
    EXPECT_EQ(shown(w->networkLine("ip_address1")), "192.168.1.64") << "a single LAN fills the first LAN's lines";
    // The first LAN has two possible header lines: "lan" when it is the only one, and "lan1",
    // which must stay hidden here.
    EXPECT_TRUE(w->lineShown(w->networkLine("lan")));
    EXPECT_FALSE(w->lineShown(w->networkLine("lan1")));
    EXPECT_EQ(shown(w->networkLine("dhcp1")), languageText(75));
    EXPECT_EQ(shown(w->networkLine("total_bandwidth")), "2Mbps");
    // This is what 1500 Kbps gives: 1500 / 1024 = 1.46484375, printed with six significant digits.
    EXPECT_EQ(shown(w->networkLine("used_bandwidth")), "1.46484Mbps");
    EXPECT_EQ(shown(w->networkLine("client")), "9000");

    // The refresh message comes once, for the reply that follows the click.
    QTest::mouseClick(w->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return toastCount(209) == 1; }));
    // The same read as the refresh button's, but without a click. Its reply must add no second
    // message, and the wait gives a wrong one time to appear.
    w->GetCurrentPageInfo(3);
    QTest::qWait(300);
    EXPECT_EQ(toastCount(209), 1);

    // Closing shows the cells again; so does leaving the page.
    QTest::mouseClick(ctl->devInfoPopup()->closeButton(), Qt::LeftButton);
    for (PreviewVideoFrame *c : page->wall()->cells())
        EXPECT_TRUE(c->isVisible());
    // Opened again so that the cells are hidden when the page goes. Hiding the page must close the
    // panel and also undo the hiding of the cells, or they would be missing when the page returns.
    ctl->onBtnDevInfoClicked(device.get());
    ASSERT_TRUE(ctl->devInfoPopup()->isVisible());
    page->hide();
    EXPECT_FALSE(ctl->devInfoPopup()->isVisible());
    page->show();
    for (PreviewVideoFrame *c : page->wall()->cells())
        EXPECT_TRUE(c->isVisible());
}

// The lines are widgets of their own inside the list, so the item colours of
// the list's delegate do not reach them: in the program's skin both the name
// and the value of a line must stay readable on the panel.
TEST_F(DevInfo, LineNamesAndValuesAreReadableInTheProgramsSkin)
{
    yd::test::SkinStyleSheetScope sheet;
    ASSERT_TRUE(sheet.loaded());
    setDeviceState({{"base", QJsonObject{{"device_name", "SimNVR"}, {"software_version", "V1.0.0"}}}});
    ydDevBaseInfoWidget *w = open();
    ASSERT_NE(w, nullptr);
    // The line exists before any reply and only its visibility changes, so the pointer can be
    // taken now and waited on.
    ydDevInfoItem *line = w->deviceLine("device_name");
    ASSERT_TRUE(waitFor([&] { return w->lineShown(line); }));
    QWidget *top = w->window();
    top->resize(900, 700);
    // The panel takes its place in the resized window a moment later: the
    // picture is taken once it lies inside the window.
    ASSERT_TRUE(waitFor([&] { return top->rect().contains(QRect(w->mapTo(top, QPoint(0, 0)), w->size())); }))
        << "the panel stays outside the window";
    // The whole window is grabbed, not the label alone, so the text is measured against the
    // background really painted behind it. The conversion gives the measurement one fixed pixel
    // format.
    const QImage shot = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const struct {
        const char *what;
        QLabel *label;
    } parts[] = {{"line name", line->label}, {"line value", line->valueLabel}};
    for (const auto &part : parts) {
        ASSERT_NE(part.label, nullptr) << part.what;
        ASSERT_TRUE(part.label->isVisible()) << part.what;
        // Labels are placed relative to their own parents, so the area is mapped into the window's
        // coordinates to match the picture.
        const QRect area(part.label->mapTo(top, QPoint(0, 0)), part.label->size());
        const yd::test::MeasuredText m = yd::test::measureText(shot, area);
        // A flat area has a ratio close to 1, so this low bound tells a label that drew nothing
        // from one drawn with too little contrast, which the next check reports.
        EXPECT_GT(m.ratio, 1.5) << part.what << ": no text drawn";
        EXPECT_GE(m.ratio, kMinTextContrast) << m.describe(QLatin1String(part.what));
    }
}

TEST_F(DevInfo, QrCodeOfALongP2pIdShowsItsFirstFortyCharacters)
{
    ydDevBaseInfoWidget *w = open();
    ydDevInfoItem *p2p = w->deviceLine("p2p_id");
    struct Case {
        const char *name;
        QString qrText;
        QString encoded;
    };
    const QString id(50, 'P');
    // A QR text from the device is encoded unchanged. Without one the id itself is encoded, cut
    // from 50 to 40 characters like the id shown beside it.
    const Case cases[] = {{"own QR text", "QR-SIM-1", "QR-SIM-1"}, {"id only", QString(), id.left(40)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set again in each round, because a click leaves the line with the 40-character id and
        // the next case has to start from 50.
        p2p->setValue(id);
        p2p->qrText = c.qrText;
        QString shownId, code;
        // The script reads both texts while the dialog is open and then closes it. The dialog runs
        // inside the click, so the captured variables are filled by the time the click returns.
        scriptDialogs([&](Dialog_Base *d) {
            auto *qr = d->findChild<Widget_QBarcode *>();
            shownId = qr->idEdit()->text();
            code = qr->barcode()->text();
            d->close();
        });
        QTest::mouseClick(p2p->qrButton, Qt::LeftButton);
        EXPECT_EQ(shownId, id.left(40));
        EXPECT_EQ(code, c.encoded);
        EXPECT_EQ(p2p->value, id.left(40)) << "the line keeps the shortened id";
    }
}

TEST_F(DevInfo, NetworkValuesAreFormattedLineByLine)
{
    ydDevBaseInfoWidget *w = open();
    struct Case {
        const char *key;
        const char *value;
        QString shown;
    };
    // Kbps are divided by 1024, so 1024Kbps becomes 1Mbps, while a value already in Mbps is left
    // alone. A list with commas is translated part by part, and an address passes through
    // unchanged.
    const Case cases[] = {
        {"used_bandwidth", "1024Kbps", "1Mbps"},
        {"used_bandwidth", "30Mbps", "30Mbps"},
        {"dhcp1", "Enable,disable", languageText(75) + "," + languageText(70)},
        {"dns1", "8.8.4.4", "8.8.4.4"},
    };
    for (const Case &c : cases) {
        w->setNetworkValue(c.key, c.value);
        EXPECT_EQ(shown(w->networkLine(c.key)), c.shown) << c.key << " " << c.value;
    }
    // A "lan2" section's own "lan2" member sets the header line unchanged.
    w->RecvHttpDevInfo(233, QJsonObject{{"result", "success"},
                                        {"data", QJsonObject{{"lan2", QJsonObject{{"lan2", "x"}, {"gateway", "g"}}}}}},
                       0);
    EXPECT_EQ(w->networkLine("lan2")->value, "x");
    // Other members of a numbered section take its number: "gateway" inside "lan2" fills the line
    // "gateway2".
    EXPECT_EQ(shown(w->networkLine("gateway2")), "g");
}

TEST_F(DevInfo, IpcShowsOnlyItsDeviceTabAndSdkOnlyDevicesNone)
{
    ydDevBaseInfoWidget *w = open();
    // Leaves the panel on a tab that the IPC does not have, so the next open has to move it back
    // to the first one.
    w->tabs()->setCurrentIndex(2);
    device->m_devType = 4;
    ctl->onBtnDevInfoClicked(device.get());
    EXPECT_EQ(w->tabs()->currentIndex(), 0);
    for (int t : {1, 2, 3})
        EXPECT_FALSE(w->tabs()->isTabVisible(t));
    // Opening is now refused with a message instead of changing the tabs. The device check comes
    // first in the same slot, so a null device gets its own message and is never read.
    device->m_portType = devctl::kSdkOnlyProtocol;
    ctl->onBtnDevInfoClicked(device.get());
    EXPECT_EQ(toastCount(2031), 1);
    ctl->onBtnDevInfoClicked(nullptr);
    EXPECT_EQ(toastCount(474), 1) << "no device chosen in the tree";
}

} // namespace

namespace {

TEST_F(DevInfo, AReadTheDeviceFailsIsShownAndTheLinesStay)
{
    setDeviceState({{"base", QJsonObject{{"device_name", "SimNVR"}}}});
    ydDevBaseInfoWidget *w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(waitFor([&] { return w->lineShown(w->deviceLine("device_name")); }));
    const QString basePath = QStringLiteral("/API/SystemInfo/Base/Get");
    // Two ways for a read to fail: an HTTP error status, and a normal answer whose result is
    // "failed". Both must end in the same single message.
    struct Case {
        const char *name;
        QJsonObject mode;
    } cases[] = {
        {"server error", {{"mode", "error"}, {"status", 500}, {"body", QJsonObject{{"result", "error"}}}}},
        {"refused", {{"mode", "reply"}, {"body", QJsonObject{{"result", "failed"}, {"reason", "busy"}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject m = c.mode;
        // The mode is tied to this one path, so only the base information read fails and the
        // simulator's other answers stay as they are.
        m.insert("path", basePath);
        sim.command("http_api", "mode", m);
        // Emptied in each round, so the count of 1 below belongs to this case and not to the one
        // before.
        env.toasts.clear();
        w->GetCurrentPageInfo(0);
        ASSERT_TRUE(waitFor([&] { return toastCount(2769) == 1; })) << "the failure is shown";
        for (const auto &t : env.toasts)
            EXPECT_FALSE(t.success) << t.text.toStdString();
        // A failed read must not also report a successful refresh.
        EXPECT_EQ(toastCount(209), 0);
    }
    sim.command("http_api", "mode", {{"path", basePath}, {"mode", "auto"}});
}

} // namespace

namespace {

// The live page's own way in: the operator picks the device in the page's
// tree, then clicks the bar's device information or manual alarm button.
class DevicePopupsFromTheBar : public DevCtlTreeSim {
protected:
    // Makes a real click on the device's row. The view shows a proxy of the tree model, so the
    // group is first mapped to the view's own index, and everything is expanded because a row
    // under a collapsed parent has no valid rectangle.
    void pickDeviceInTheTree()
    {
        auto *pageTree = qobject_cast<PreviewTree *>(page->deviceTreeWidget());
        ASSERT_NE(pageTree, nullptr);
        pageTree->expandAll();
        const QRect row = pageTree->visualRect(pageTree->proxyIndexOf(tree->findGroup(70)));
        ASSERT_TRUE(row.isValid());
        QTest::mouseClick(pageTree->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 40, row.center().y()));
    }
};

TEST_F(DevicePopupsFromTheBar, TheBarButtonsOpenThePopupsOfTheDevicePickedInTheTree)
{
    ASSERT_TRUE(startDevice(2));
    device->m_supportManualAlarm = true;
    setDeviceState({{"base", QJsonObject{{"device_name", "SimNVR"}}},
                    {"manual_alarm", QJsonObject{{"Local->1", false}}}});
    // The tree is made before the page, so that the page's own view has the device's row to click.
    tree = previewtest::makeSimTree(channels, true);
    makePage();
    // A fatal failure inside the helper ends only the helper, so this wrapper is needed to end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(pickDeviceInTheTree());

    QToolButton *info = page->barButton(QStringLiteral("m_pBtnDevInfo"));
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->isVisible());
    QTest::mouseClick(info, Qt::LeftButton);
    ASSERT_NE(ctl->devInfoPopup(), nullptr) << "the button opens nothing";
    EXPECT_TRUE(ctl->devInfoPopup()->isVisible());
    ydDevBaseInfoWidget *w = ctl->devInfoWidget();
    ASSERT_TRUE(waitFor([&] { return w->lineShown(w->deviceLine("device_name")); }));
    EXPECT_EQ(w->deviceLine("device_name")->value, "SimNVR");
    QTest::mouseClick(ctl->devInfoPopup()->closeButton(), Qt::LeftButton);

    QToolButton *manual = page->barButton(QStringLiteral("m_pBtnManual"));
    ASSERT_NE(manual, nullptr);
    ASSERT_TRUE(manual->isVisible());
    // Starts at -1 to keep two failures apart: a dialog without the alarm widget leaves -1, and a
    // widget without rows gives 0. The single "Local->1" output set above should give 1.
    int outputs = -1;
    scriptDialogs([&](Dialog_Base *d) {
        if (auto *m = d->findChild<ydmanualAlarmWidget *>())
            outputs = m->rows().size();
        d->close();
    });
    QTest::mouseClick(manual, Qt::LeftButton);
    // The dialog need not be open when the click returns, so the test waits for the runner's count
    // to rise.
    ASSERT_TRUE(waitFor([&] { return dialogsRun == 1; })) << "the button opens nothing";
    EXPECT_EQ(outputs, 1);
}

// The device report reads the same device's base and channel information
// on the same signal; its failed reads are none of the closed panel's
// business.
TEST_F(DevInfo, AClosedPanelIsSilentAboutReadsItDidNotAsk)
{
    setDeviceState({{"base", QJsonObject{{"device_name", "SimNVR"}}}});
    ydDevBaseInfoWidget *w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(waitFor([&] { return w->lineShown(w->deviceLine("device_name")); }));
    QTest::mouseClick(ctl->devInfoPopup()->closeButton(), Qt::LeftButton);
    ASSERT_FALSE(ctl->devInfoPopup()->isVisible());
    const QString basePath = QStringLiteral("/API/SystemInfo/Base/Get");
    sim.command("http_api", "mode",
                {{"path", basePath}, {"mode", "reply"}, {"body", QJsonObject{{"result", "failed"}}}});
    env.toasts.clear();
    // The panel has already read this path, so the test compares with the count so far instead of
    // expecting exactly one request.
    const int before = httpPaths(basePath).size();
    // Asked on the record directly, past the panel. The reply still reaches the panel through the
    // shared signal, and the panel has to recognise that the read was not its own.
    device->queryHttpSystemInfo(230);
    ASSERT_TRUE(waitFor([&] { return httpPaths(basePath).size() == before + 1; }));
    QTest::qWait(300); // the answer has arrived
    EXPECT_EQ(toastCount(2769), 0) << "a stray failure message from the closed panel";
    // Its own reads are still told.
    w->GetCurrentPageInfo(0);
    // The panel is still closed here, so the message depends on who asked for the read, not on
    // whether the panel is visible.
    ASSERT_TRUE(waitFor([&] { return toastCount(2769) == 1; }));
    sim.command("http_api", "mode", {{"path", basePath}, {"mode", "auto"}});
}

} // namespace
