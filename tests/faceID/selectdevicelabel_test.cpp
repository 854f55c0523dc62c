// The boards' device selector: which devices it lists and in what order, the
// choice it makes after every rebuild (saved device, first listed, none),
// picking from its pop-up, and the pop-up's life.
#include "aiscene_cards_support.h"
#include "deviceiteminfo.h"
#include "ydchanneldata.h"
#include "ydcustomeventwidget.h"
#include "ydequipmentmodel.h"
#include "ydgroupdata.h"
#include "readable_text.h"
#include "ydselectdevicelabel.h"
#include "ydtreemodel.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <functional>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using aiscenetest::LookScope;

namespace {

struct SelectorDevice {
    qint64 id;
    const char *name;
    bool face;
    int channels;
    int status;
    int kind;
};

// A device list and tree of the test's own, and a user-settings store in a
// temporary folder.
class SelectDeviceLabelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        aiscenetest::loadTexts();
        qRegisterMetaType<DeviceIteminfo *>("DeviceIteminfo*");
    }
    void SetUp() override
    {
        m_oldOrg = Model_Settings::organizationName();
        m_oldApp = Model_Settings::applicationName();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.file("config"));
        Model_Settings::setOrganizationName("zeztest");
        Model_Settings::setApplicationName("vmsclient");
        Model_Settings::resetStore();
        m_tree = std::make_unique<ydTreeModel>();
        m_list = std::make_unique<YdEquipmentModel>();
    }
    void TearDown() override
    {
        const QList<DeviceIteminfo *> devices = m_list->allDevices();
        m_list.reset();
        m_tree.reset();
        qDeleteAll(devices);
        Model_Settings::resetStore();
        Model_Settings::setOrganizationName(m_oldOrg);
        Model_Settings::setApplicationName(m_oldApp);
    }

    DeviceIteminfo *add(const SelectorDevice &s)
    {
        auto *d = new DeviceIteminfo(false);
        d->m_id = s.id;
        d->m_groupId = 1000 + s.id;
        d->m_name = QString::fromLatin1(s.name);
        d->m_supportFaceOp = s.face;
        d->m_connStatus = s.status;
        d->m_devType = s.kind;
        for (int i = 0; i < s.channels; ++i)
            d->m_channels << new ydChannelData(d);
        m_list->addDevice(d, false);
        return d;
    }
    void addAll(std::initializer_list<SelectorDevice> devices)
    {
        for (const auto &s : devices)
            add(s);
    }
    static void saveDevice(qlonglong id) { Model_Settings::qsettings()->setValue("deviceid/sceneAttendance", id); }
    static QStringList listed(const ydSelectDeviceLabel &selector)
    {
        QStringList out;
        for (int i = 0; i < selector.deviceList()->count(); ++i)
            out << selector.deviceList()->item(i)->text();
        return out;
    }
    static qint64 idOf(const QVariant &arg)
    {
        auto *d = arg.value<DeviceIteminfo *>();
        return d ? d->m_id : 0;
    }

    yd::test::TempDir m_dir;
    QString m_oldOrg, m_oldApp;
    std::unique_ptr<ydTreeModel> m_tree;
    std::unique_ptr<YdEquipmentModel> m_list;
};

// Recorders that qualify in their way, and devices that each miss one rule.
const std::initializer_list<SelectorDevice> kSite = {
    {10, "Recorder A", true, 4, DevConnStatus::Online, 10},
    {5, "Face IPC", true, 1, DevConnStatus::Online, 4},
    {7, "Offline recorder", true, 8, DevConnStatus::Offline, 10},
    {3, "No face recorder", false, 8, DevConnStatus::Online, 10},
    {4, "No channels", true, 0, DevConnStatus::Online, 10},
    {12, "Connecting", true, 4, DevConnStatus::Connecting, 10},
    {11, "LAN recorder", true, 4, DevConnStatus::LanMode, 10},
    {9, "Relay recorder", true, 4, DevConnStatus::RelayMode, 10},
    {8, "P2P recorder", true, 4, DevConnStatus::P2pMode, 10},
};

TEST_F(SelectDeviceLabelTest, ListsOnlineFaceRecordersWithChannelsInIdOrder)
{
    addAll(kSite);
    // Only the first recorder has its own group in the tree.
    auto *group = new ydGroupData;
    group->setId(1010);
    group->setName("Recorder A");
    ASSERT_TRUE(m_tree->addGroup(group, false));

    ydSelectDeviceLabel selector;
    EXPECT_EQ(listed(selector),
              QStringList({"P2P recorder", "Relay recorder", "Recorder A", "LAN recorder"}));
    EXPECT_FALSE(selector.deviceList()->item(2)->icon().isNull());
    EXPECT_TRUE(selector.deviceList()->item(0)->icon().isNull());
    EXPECT_EQ(selector.deviceList()->parentWidget(), selector.popup());
    EXPECT_TRUE(selector.popup()->windowFlags() & Qt::Popup);
    selector.popup()->resize(280, 170);
    EXPECT_TRUE(aiscenetest::grabbed(*selector.popup()).save(aiscenetest::screenshotPath("aiscene_device_selector.png")));
}

// A logged-in recorder keeps its channels in the device tree; its own record
// holds channels only in the one-off login mode. The selector looked at the
// record alone: it listed no recorder of a real site and left every board on
// "No device".
TEST_F(SelectDeviceLabelTest, ListsRecordersWhoseChannelsAreInTheDeviceTree)
{
    // Recorders (kind 3): the tree leaves out the channels of devices of no
    // known kind.
    add({21, "Tree recorder", true, 0, DevConnStatus::Online, 3});
    add({22, "Recorder without channels", true, 0, DevConnStatus::Online, 3});
    add({23, "Offline tree recorder", true, 0, DevConnStatus::Offline, 3});
    for (qint64 device : {21, 23}) {
        auto *group = new ydGroupData;
        group->setId(1000 + device);
        group->setName(QString::number(device));
        ASSERT_TRUE(m_tree->addGroup(group, false));
        auto *channel = new ydChannelData;
        channel->row.ID = quint64(900 + device);
        channel->row.GroupID = quint64(1000 + device);
        channel->row.DeviceID = quint64(device);
        channel->row.NO = 0;
        channel->row.Name = QStringLiteral("CH1");
        ASSERT_TRUE(m_tree->addChannel(channel, false));
    }
    ydSelectDeviceLabel selector;
    EXPECT_EQ(listed(selector), QStringList({"Tree recorder"}));
}

TEST_F(SelectDeviceLabelTest, ChoiceFallsBackFromTheSavedDeviceToTheFirstListedToNone)
{
    const struct {
        const char *what;
        std::vector<SelectorDevice> site;
        qlonglong saved; // 0: nothing saved
        qint64 chosen;   // 0: none
    } cases[] = {
        {"nothing saved", {{20, "B", true, 1, 1, 10}, {15, "A", true, 1, 1, 10}}, 0, 15},
        {"saved and listed", {{20, "B", true, 1, 1, 10}, {15, "A", true, 1, 1, 10}}, 20, 20},
        {"saved but offline", {{20, "B", true, 1, 2, 10}, {15, "A", true, 1, 1, 10}}, 20, 20},
        {"saved device gone", {{20, "B", true, 1, 1, 10}}, 99, 20},
        {"saved -1", {{20, "B", true, 1, 1, 10}}, -1, 20},
        {"nothing listed", {{20, "B", true, 1, 2, 10}}, 0, 0},
        {"saved device gone, nothing listed", {{20, "IPC", true, 1, 1, 4}}, 99, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        for (const auto &s : c.site)
            add(s);
        Model_Settings::qsettings()->remove("deviceid/sceneAttendance");
        if (c.saved)
            saveDevice(c.saved);
        ydSelectDeviceLabel selector;
        QSignalSpy chosen(&selector, &ydSelectDeviceLabel::setCurDevice);
        selector.selectSavedDevice();
        ASSERT_EQ(chosen.count(), 1);
        EXPECT_EQ(idOf(chosen[0][0]), c.chosen);
        EXPECT_EQ(selector.currentDevice() ? selector.currentDevice()->m_id : 0, c.chosen);
    }
}

TEST_F(SelectDeviceLabelTest, EveryStatusOrConfigurationChangeRebuildsAndChoosesAgain)
{
    addAll({{10, "Recorder A", true, 4, 1, 10}, {11, "Recorder B", true, 4, 1, 10}});
    ydSelectDeviceLabel selector;
    QStringList order;
    QObject::connect(&selector, &ydSelectDeviceLabel::setCurDevice, [&order](DeviceIteminfo *d) {
        order << (d ? d->m_name : QStringLiteral("none"));
    });
    QObject::connect(&selector, &ydSelectDeviceLabel::setCurDevStatus, [&order] { order << "status"; });

    // A change of another device still re-emits the same choice.
    m_list->emitDevConnectStatusChange(11);
    EXPECT_EQ(order, QStringList({"Recorder A", "status"}));

    m_list->findDevice(10)->m_connStatus = DevConnStatus::Offline;
    m_list->emitDevConnectStatusChange(10);
    EXPECT_EQ(listed(selector), QStringList({"Recorder B"}));
    emit m_tree->UpdataConfig();
    EXPECT_EQ(order, QStringList({"Recorder A", "status", "Recorder B", "status", "Recorder B", "status"}));

    m_list->findDevice(11)->m_connStatus = DevConnStatus::Offline;
    selector.updataDevLogin();
    EXPECT_TRUE(listed(selector).isEmpty());
    EXPECT_EQ(order.mid(6), QStringList({"none", "status"}));
}

// The operator picked a device that is not the saved one: a change of
// another device or of the configuration keeps the pick while it is listed;
// once it is no longer listed the saved device is chosen again.
TEST_F(SelectDeviceLabelTest, APickedDeviceStaysChosenThroughOtherDevicesChanges)
{
    addAll({{10, "Saved", true, 4, 1, 10}, {11, "Picked", true, 4, 1, 10}, {12, "Other", true, 4, 1, 10}});
    saveDevice(10);
    ydSelectDeviceLabel selector;
    selector.selectSavedDevice();
    ASSERT_EQ(selector.currentDevice()->m_id, 10);
    selector.selectCurDev(selector.deviceList()->item(1));
    ASSERT_EQ(selector.currentDevice()->m_id, 11);
    QSignalSpy chosen(&selector, &ydSelectDeviceLabel::setCurDevice);
    const struct {
        const char *what;
        std::function<void()> change;
        qint64 chosen;
    } steps[] = {
        {"another device connects", [&] { m_list->emitDevConnectStatusChange(12); }, 11},
        {"the saved device goes off line", [&] {
             m_list->findDevice(10)->m_connStatus = DevConnStatus::Offline;
             m_list->emitDevConnectStatusChange(10);
         }, 11},
        {"the configuration changes", [&] { emit m_tree->UpdataConfig(); }, 11},
        {"the picked device goes off line", [&] {
             m_list->findDevice(11)->m_connStatus = DevConnStatus::Offline;
             m_list->emitDevConnectStatusChange(11);
         }, 10},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        chosen.clear();
        step.change();
        ASSERT_EQ(chosen.count(), 1);
        EXPECT_EQ(idOf(chosen[0][0]), step.chosen);
        EXPECT_EQ(selector.currentDevice()->m_id, step.chosen);
    }
}

// Recorders keep their factory name ("NVR"): an entry chooses its own
// device alone, never another of that name, listed or off line.
TEST_F(SelectDeviceLabelTest, PickingAnEntryChoosesThatDeviceAloneAndHidesThePopup)
{
    addAll({{10, "NVR", true, 4, 1, 10},
            {12, "Yard", true, 4, 1, 10},
            {20, "NVR", true, 4, 0, 10},
            {30, "NVR", true, 2, 1, 10}});
    ydSelectDeviceLabel selector;
    selector.resize(200, 30);
    selector.show();
    QListWidget *list = selector.deviceList();
    ASSERT_EQ(list->count(), 3);
    const struct {
        int row;
        qint64 chosen;
    } picks[] = {{1, 12}, {0, 10}, {2, 30}, {0, 10}};
    for (const auto &p : picks) {
        SCOPED_TRACE(p.row);
        QTest::mouseClick(&selector, Qt::LeftButton);
        ASSERT_TRUE(selector.popup()->isVisible());
        QSignalSpy chosen(&selector, &ydSelectDeviceLabel::setCurDevice);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(p.row)).center());
        ASSERT_EQ(chosen.count(), 1);
        EXPECT_EQ(idOf(chosen[0][0]), p.chosen);
        EXPECT_EQ(selector.currentDevice()->m_id, p.chosen);
        EXPECT_FALSE(selector.popup()->isVisible());
    }
    // A rebuild keeps the pick of the first of the three of that name.
    QSignalSpy chosen(&selector, &ydSelectDeviceLabel::setCurDevice);
    m_list->emitDevConnectStatusChange(12);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(idOf(chosen[0][0]), 10);
}

TEST_F(SelectDeviceLabelTest, DeletedCurrentDeviceLeavesNoDanglingChoice)
{
    DeviceIteminfo *gate = add({10, "Gate", true, 4, 1, 10});
    ydSelectDeviceLabel selector;
    selector.selectSavedDevice();
    ASSERT_EQ(selector.currentDevice(), gate);
    // The list goes (it does not own its records), then the record.
    m_list = std::make_unique<YdEquipmentModel>();
    delete gate;
    EXPECT_EQ(selector.currentDevice(), nullptr);
}

TEST_F(SelectDeviceLabelTest, PopupOpensAtTheTopRightCornerAndClosingOnlyHidesIt)
{
    addAll({{10, "Gate", true, 4, 1, 10}});
    QWidget board;
    board.resize(600, 200);
    auto *selector = new ydSelectDeviceLabel(&board);
    selector->setGeometry(40, 20, 220, 32);
    board.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&board));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QTest::mouseClick(selector, Qt::LeftButton, {}, QPoint(10, 10));
        QPointer<ydCustomEventWidget> popup = selector->popup();
        ASSERT_TRUE(popup->isVisible());
        // The offscreen platform adds its window margins (2 pixels) to a
        // pop-up's position.
        const QPoint corner = selector->mapToGlobal(selector->rect().topRight());
        EXPECT_LE((popup->pos() - corner).manhattanLength(), 4) << popup->x() << "," << popup->y();
        EXPECT_FALSE(popup->close());
        ASSERT_FALSE(popup.isNull());
        EXPECT_TRUE(popup->isHidden());
        EXPECT_EQ(selector->deviceList()->count(), 1);
    }
    // The keyboard's drop-down key opens the device pop-up too, not the
    // combo box's own list.
    selector->setFocus();
    QTest::keyClick(selector, Qt::Key_F4);
    EXPECT_TRUE(selector->popup()->isVisible());
    selector->popup()->hide();
}

TEST_F(SelectDeviceLabelTest, PointerOverTheSelectorIsAPointingHand)
{
    ydSelectDeviceLabel selector;
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&selector, &enter);
    EXPECT_EQ(selector.cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&selector, &leave);
    EXPECT_EQ(selector.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(SelectDeviceLabelTest, ListStyleFollowsTheFirstSetLook)
{
    // Each look's ground and accent; the accent is the text colour where it
    // reads on that ground, else the shade of it that does.
    struct Case {
        std::vector<AISceneLook> looks;
        const char *ground, *accent;
    } cases[] = {
        {{}, "#2b3741", "#336ed3"},
        {{AISceneLook::WhiteGreen}, "#ffffff", "#000000"},
        {{AISceneLook::Maroon}, "#2b3741", "#c99580"},
        {{AISceneLook::Graphite}, "#282828", "#dddddd"},
        {{AISceneLook::Teal}, "#2b3741", "#23a3a4"},
        {{AISceneLook::Navy}, "#2b3741", "#1f439a"},
        // The light-orange look has no list style of its own.
        {{AISceneLook::LightOrange}, "#2b3741", "#336ed3"},
        {{AISceneLook::Teal, AISceneLook::Gold}, "#2b3741", "#d3a166"},
    };
    const QRegularExpression form(
        QStringLiteral("^background-color:(#[0-9A-Fa-f]{6});color:(#[0-9a-f]{6});font-size: 20px;$"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.accent);
        std::vector<std::unique_ptr<LookScope>> scopes;
        for (AISceneLook l : c.looks)
            scopes.push_back(std::make_unique<LookScope>(l));
        ydSelectDeviceLabel selector;
        const QRegularExpressionMatch m = form.match(selector.deviceList()->styleSheet());
        ASSERT_TRUE(m.hasMatch()) << selector.deviceList()->styleSheet().toStdString();
        const QColor ground(m.captured(1)), text(m.captured(2)), accent(c.accent);
        EXPECT_EQ(ground, QColor(c.ground));
        EXPECT_GE(contrastRatio(text, ground), kMinTextContrast) << m.captured(2).toStdString();
        if (contrastRatio(accent, ground) >= kMinTextContrast)
            EXPECT_EQ(text, accent);
        else
            EXPECT_NEAR(text.toHsl().hslHue(), accent.toHsl().hslHue(), 2);
    }
}

} // namespace
