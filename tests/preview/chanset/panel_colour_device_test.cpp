// The channel settings panel's colour tab on the real parameter pages: the
// simulated device's colour records (page 508) and the local player's
// volume, shown and changed by the operator's keys and clicks.
#include "chanset_fixture.h"

#include "parampageregistry.h"
#include "wrapper_context.h"
#include "ydplay.h"

#include <QDir>
#include <QGroupBox>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace chansettest;
using yd::test::waitUntil;

namespace {

constexpr int kColourPage = 508;

class PanelColourDevice : public ChansetSim {
protected:
    void SetUp() override
    {
        ChansetSim::SetUp();
        // The registry's pages in place of the fixture's table.
        param_install();
    }
    QJsonArray colourSets()
    {
        QJsonArray out;
        for (const QJsonValue &s : sim.command("sdk", "stats")["record_sets"].toArray())
            if (s.toObject()["param_type"].toInt() == kColourPage)
                out << s;
        return out;
    }
    QByteArray lastColourRecord()
    {
        const QJsonArray sets = colourSets();
        return sets.isEmpty() ? QByteArray()
                              : QByteArray::fromHex(
                                    sets.last().toObject()["records"].toArray()[0].toString().toLatin1());
    }
    // Opens the colour tab with a click on its tab.
    void openColourTab(PreviewVideoSetting *p)
    {
        QTabBar *bar = p->tabs()->tabBar();
        const int index = p->tabs()->indexOf(p->form().tab_2);
        ASSERT_GE(index, 0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        ASSERT_EQ(p->tabs()->currentWidget(), p->form().tab_2);
    }
    // Presses `key` `n` times on `w`, then runs the send pump.
    void press(PreviewVideoSetting *p, QWidget *w, Qt::Key key, int n)
    {
        w->setFocus();
        for (int i = 0; i < n; ++i)
            QTest::keyClick(w, key);
        pump(p);
    }
};

TEST_F(PanelColourDevice, TheColourTabShowsAndChangesTheDevicesRecordsAndThePlayersVolume)
{
    ASSERT_TRUE(startDevice(2, {"Color"}, 4));
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"param_golden", QJsonArray{"video_colour"}}}}});
    YdPlaySetPlayVolume(35);
    PreviewVideoSetting *p = openPanel();
    ASSERT_EQ(p->road(), PreviewVideoSetting::Road::Param);
    openColourTab(p);
    const auto &f = p->form();
    ASSERT_TRUE(waitUntil([&] { return f.groupBox_rgb->isEnabled(); }, 10000));

    // Channel 0's record as the device holds it, and the player's volume.
    EXPECT_EQ(f.mColorSlider->value(), 50);
    EXPECT_EQ(f.mBrightnessSlider->value(), 40);
    EXPECT_EQ(f.mContrastSpinBox->value(), 41);
    EXPECT_EQ(f.mSaturationSlider->value(), 42);
    EXPECT_TRUE(f.mVolumeSlider->isVisible());
    EXPECT_FALSE(f.toolButton_volume->icon().isNull());
    EXPECT_FALSE(f.toolButton_volume->toolTip().isEmpty());
    EXPECT_EQ(f.mVolumeSlider->value(), 35);
    EXPECT_EQ(f.mVolumeSpinBox->value(), 35);
    const QJsonArray asked = sim.command("sdk", "stats")["record_queries"].toArray();
    QJsonObject colourQuery;
    for (const QJsonValue &q : asked)
        if (q.toObject()["param_type"].toInt() == kColourPage)
            colourQuery = q.toObject();
    const QByteArray mask = QByteArray::fromHex(colourQuery["input"].toString().toLatin1());
    ASSERT_EQ(mask.size(), 36);
    EXPECT_EQ(uint8_t(mask[4]), 1) << "channel 0 alone";

    // Brightness up by three: the device gets channel 0's record with byte 9
    // changed and everything else as it sent it.
    const QByteArray device =
        QByteArray::fromHex(sim.command("sdk", "param_case", QJsonObject{{"name", "video_colour"}})["case"]
                                .toObject()["elements"]
                                .toArray()[0]
                                .toString()
                                .toLatin1());
    press(p, f.mBrightnessSlider, Qt::Key_Right, 3);
    ASSERT_TRUE(waitUntil([&] { return !colourSets().isEmpty(); }, 10000));
    QByteArray want = device;
    want[9] = 43;
    EXPECT_EQ(lastColourRecord().toHex(), want.toHex());

    // The volume down by five: the player plays at 30, and the record still goes out.
    const int before = colourSets().size();
    press(p, f.mVolumeSlider, Qt::Key_Left, 5);
    ASSERT_TRUE(waitUntil([&] { return colourSets().size() > before; }, 10000));
    EXPECT_EQ(YdPlayGetPlayVolume(), 30);
    EXPECT_EQ(lastColourRecord().toHex(), want.toHex()) << "the volume is no record byte";
    EXPECT_EQ(f.mVolumeSpinBox->value(), 30);

    QDir().mkpath(screenshotDir());
    EXPECT_TRUE(p->grab().save(screenshotDir() + "/chanset_colour_tab_device.png"));

    // A new panel reads what the device now holds.
    panel.reset();
    p = openPanel();
    openColourTab(p);
    ASSERT_TRUE(waitUntil([&] { return p->form().groupBox_rgb->isEnabled(); }, 10000));
    EXPECT_EQ(p->form().mBrightnessSlider->value(), 43);
    EXPECT_EQ(p->form().mVolumeSlider->value(), 30);
}

} // namespace
