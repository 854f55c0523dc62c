// The channel settings panel and the live page's device tree on the real
// parameter pages: the parameter worker reads and writes the simulated
// device's records (its golden OSD and live-view records), the tree takes
// the channel names from the OSD page, and the panel's OSD and light tabs,
// driven by the operator's clicks and keys, show the device's values and
// change its records.
#include "chanset_fixture.h"

#include "language_text.h"
#include "parampageregistry.h"
#include "wrapper_context.h"
#include "previewtree.h"
#include "ydcombobox.h"
#include "ydlineedit.h"
#include "ydpreview.h"
#include "ydpreviewmodeldelege.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <cstring>

using namespace chansettest;
using yd::test::waitUntil;

namespace {

QByteArray sdkBytes(const QJsonValue &hex) { return QByteArray::fromHex(hex.toString().toLatin1()); }

// The device record's view of the tree, as the program's: the channels of a
// device are the tree's.
class TreeRecordEnv : public previewtest::TestRecordEnv {
public:
    ydTreeModel *tree = nullptr;
    QList<ydChannelData *> channelsOfDevice(qint64 deviceId) override
    {
        return tree ? tree->channelsOfDeviceAll(quint64(deviceId)) : QList<ydChannelData *>();
    }
};

class PanelSdkPages : public ChansetSim {
protected:
    void SetUp() override
    {
        ChansetSim::SetUp();
        param_install(); // the real pages, in place of the test table
    }
    void TearDown() override
    {
        page.reset();
        DeviceRecordEnv::install(&recEnv);
        ChansetSim::TearDown();
        ydw::set_param_temp_entry(nullptr);
    }
    // The device holds the golden records of `cases` alone.
    void hold(const QStringList &cases)
    {
        sim.command("sdk", "set",
                    QJsonObject{{"config", QJsonObject{{"param_records", QJsonObject()},
                                                       {"param_golden", QJsonArray::fromStringList(cases)}}}});
    }
    QJsonObject golden(const QString &name)
    {
        return sim.command("sdk", "param_case", QJsonObject{{"name", name}})["case"].toObject();
    }
    // The records the device got in its sets of `paramType`.
    QList<QJsonArray> recordSets(int paramType)
    {
        QList<QJsonArray> out;
        for (const QJsonValue &s : sim.command("sdk", "stats")["record_sets"].toArray())
            if (s["param_type"].toInt() == paramType)
                out << s["records"].toArray();
        return out;
    }
    static void shoot(QWidget *w, const QString &name)
    {
        const QString path = screenshotDir() + "/" + name;
        EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
    }

    TreeRecordEnv treeEnv;
    std::unique_ptr<YdPreview> page;
};

TEST_F(PanelSdkPages, RecorderChannelNamesComeFromTheOsdPageIntoTheDeviceTree)
{
    ASSERT_TRUE(startDevice(2, {}, 3));
    hold({"live_osd"});
    buildTree();
    treeEnv.channels = recEnv.channels;
    treeEnv.tree = tree.get();
    DeviceRecordEnv::install(&treeEnv);
    page = std::make_unique<YdPreview>();
    page->resize(1280, 800);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    auto *view = qobject_cast<PreviewTree *>(page->deviceTreeWidget());
    ASSERT_NE(view, nullptr);
    view->expandAll();
    const auto shown = [&](int n) {
        return view->model()->data(view->proxyIndexOf(channel(n)), Qt::DisplayRole).toString();
    };
    EXPECT_EQ(shown(0), "CH1");
    // The device row's button reads the names again (the OSD page, through
    // the parameter worker); channel 1 keeps its name in the long field.
    const QRect row = view->visualRect(view->proxyIndexOf(tree->findGroup(70)));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, YdPreviewModelDelege::rightButtonRect(row).center());
    ASSERT_TRUE(waitUntil([&] { return shown(0) == "Gate" && shown(1) == "Back yard"; }, 10000))
        << shown(0).toStdString() << " / " << shown(1).toStdString();
    const QJsonArray reads = sim.command("sdk", "stats")["record_queries"].toArray();
    ASSERT_FALSE(reads.isEmpty());
    EXPECT_EQ(reads.last()["param_type"].toInt(), 573);
    shoot(view, "livetree_sdk_osd_names.png");
}

TEST_F(PanelSdkPages, OsdAndLightTabsShowTheDevicesValuesAndChangeItsRecords)
{
    ASSERT_TRUE(startDevice(2, {"Floodlight", "AudioAlarm", "RedBlueLight"}, 4));
    hold({"live_osd", "live_param"});
    const QByteArray osd0 = sdkBytes(golden("live_osd")["elements"].toArray()[0]);
    const QByteArray osd1 = sdkBytes(golden("live_osd")["elements"].toArray()[1]);
    const QByteArray light0 = sdkBytes(golden("live_param")["elements"].toArray()[0]);
    PreviewVideoSetting *p = openPanel();
    ASSERT_EQ(p->road(), PreviewVideoSetting::Road::Param);
    const auto &f = p->form();
    EXPECT_EQ(infoText(p), QString()) << "both reads succeeded";

    // OSD: the name, the show flags and the formats of channel 0's record.
    ASSERT_TRUE(f.groupBox_name->isEnabled());
    EXPECT_EQ(f.lineEdit_name->text(), "Gate");
    EXPECT_TRUE(f.m_pChkShowName->isChecked());
    EXPECT_FALSE(f.m_pChkShowTime->isChecked());
    EXPECT_EQ(f.combox_dateFormat->currentIndex(), 2);
    EXPECT_EQ(f.combox_timeFormat->currentIndex(), 1);
    p->tabs()->setCurrentWidget(f.tab);
    shoot(p, "chanset_sdk_osd.png");

    QTest::keyClick(f.lineEdit_name, Qt::Key_End);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(f.lineEdit_name, Qt::Key_Backspace);
    QTest::keyClicks(f.lineEdit_name, "Front door");
    QTest::mouseClick(f.m_pChkShowTime, Qt::LeftButton, {}, QPoint(6, f.m_pChkShowTime->height() / 2));
    ASSERT_TRUE(f.m_pChkShowTime->isChecked());
    QTest::mouseClick(f.m_pBtnApply, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !recordSets(573).isEmpty(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return infoText(p) == languageText(18); }, 10000));
    const QJsonArray sent = recordSets(573).last();
    ASSERT_EQ(sent.size(), 4) << "every channel's record goes back";
    const QByteArray r0 = sdkBytes(sent[0]);
    QByteArray name(40, '\0');
    std::memcpy(name.data(), "Front door", 10);
    EXPECT_EQ(r0.mid(16, 40), name);
    EXPECT_EQ(int(r0[57]), 1) << "the time is shown";
    // Beside the edited keys and the positions the picture holds, the
    // device's bytes go back as it sent them.
    EXPECT_EQ(r0.mid(58).toHex(), osd0.mid(58).toHex());
    EXPECT_EQ(r0.left(8).toHex(), osd0.left(8).toHex());
    EXPECT_EQ(sdkBytes(sent[1]).toHex(), osd1.toHex());

    // Light: the floodlight, siren and red-blue light of channel 0's record.
    QTabBar *bar = p->tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(p->tabs()->indexOf(f.tab_3)).center());
    ASSERT_EQ(p->tabs()->currentWidget(), f.tab_3);
    ASSERT_TRUE(f.groupBox_light->isEnabled());
    EXPECT_EQ(f.m_pLightControl->currentIndex(), 1);
    EXPECT_EQ(f.m_pSetLightValue->value(), 60);
    EXPECT_EQ(f.m_pSirenControl->currentIndex(), 0);
    EXPECT_EQ(f.m_pSetSirenValue->value(), 4);
    EXPECT_EQ(f.combox_RbLight->currentIndex(), 1);
    shoot(p, "chanset_sdk_light.png");

    // The operator switches the floodlight off; the pump sends it.
    f.m_pLightControl->setFocus();
    QTest::keyClick(f.m_pLightControl, Qt::Key_Up);
    ASSERT_EQ(f.m_pLightControl->currentIndex(), 0);
    pump(p);
    ASSERT_TRUE(waitUntil([&] { return !recordSets(715).isEmpty(); }, 10000));
    const QJsonArray lights = recordSets(715).last();
    ASSERT_EQ(lights.size(), 1);
    QByteArray expected = light0;
    expected[13] = 0; // "FloodLightMode"
    expected[22] = 2; // "OperBtn": the light
    EXPECT_EQ(sdkBytes(lights[0]).toHex(), expected.toHex());

    // Opened again, the panel shows what the device now holds.
    ASSERT_TRUE(waitUntil([&] { return infoText(p) == languageText(18); }, 10000));
    panel.reset();
    p = openPanel();
    EXPECT_EQ(p->form().lineEdit_name->text(), "Front door");
    EXPECT_TRUE(p->form().m_pChkShowTime->isChecked());
    EXPECT_EQ(p->form().m_pLightControl->currentIndex(), 0);
}

// A recorder shows the light's mode and strobe frequency; the page names
// the frequency "FlashFrequency", and a change of it reaches the device.
TEST_F(PanelSdkPages, RecorderStrobeFrequencyTravelsAsTheFlashFrequency)
{
    ASSERT_TRUE(startDevice(2, {"Floodlight"}, 3));
    hold({"live_osd", "live_param"});
    PreviewVideoSetting *p = openPanel();
    const auto &f = p->form();
    ASSERT_FALSE(f.combox_StrobeFrequency->isHidden());
    EXPECT_EQ(f.combox_StrobeFrequency->currentIndex(), 2);
    f.combox_StrobeFrequency->setFocus();
    QTest::keyClick(f.combox_StrobeFrequency, Qt::Key_Up);
    ASSERT_EQ(f.combox_StrobeFrequency->currentIndex(), 1);
    pump(p);
    ASSERT_TRUE(waitUntil([&] { return !recordSets(715).isEmpty(); }, 10000));
    EXPECT_EQ(int(sdkBytes(recordSets(715).last()[0])[18]), 1);
}

} // namespace
