/*
 * Checks the screen scale and relaunch arithmetic, the graphics memory test and the about window.
 * The scale and memory checks pass plain values in, apart from one that reads a made-up device
 * tree in a temporary folder. The about tests share a fixture that loads numbered texts and
 * replaces the customer flag lookup, which has to be set before a window is built.
 */
#include "scalewidget.h"
#include "services_env.h"
#include "test_support.h"
#include "texts_fixture.h"
#include "widget_about.h"

#include <QDir>
#include <QLabel>
#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(ScreenScale, SmallScreensShrink)
{
    struct Case {
        QSize geometry;
        bool portrait;
        double dpi;
        double scale;
    };
    // Height alone does not decide: 1366x768 keeps scale 1 while 1024x768 drops to 0.75. The
    // portrait 800x1280 counts like 1280x800.
    const Case cases[] = {
        {{1280, 800}, false, 96, 1},  {{1280, 800}, false, 120, 1}, {{1366, 768}, false, 96, 1},
        {{1024, 600}, false, 96, 0.75}, {{800, 1280}, true, 96, 1},   {{1024, 768}, false, 96, 0.75},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(screenScaleFor(c.geometry, c.portrait, c.dpi), c.scale)
            << c.geometry.width() << "x" << c.geometry.height() << " at " << c.dpi;
    // The factor moves down to a lower step, 1.6 to 1.5 and 1.8 to 1.75, and even 0.75 becomes
    // 0.5. The tiny 0.05 falls back to 1.
    EXPECT_DOUBLE_EQ(relaunchFactor(0.75), 0.5);
    EXPECT_DOUBLE_EQ(relaunchFactor(1.6), 1.5);
    EXPECT_DOUBLE_EQ(relaunchFactor(1.8), 1.75);
    EXPECT_DOUBLE_EQ(relaunchFactor(2.5), 2);
    EXPECT_DOUBLE_EQ(relaunchFactor(0.05), 1);
    const auto cmd = relaunchCommand("/opt/zez", "vmsclient", 0.5);
    EXPECT_EQ(cmd.first, "/opt/zez/vmsclient");
    EXPECT_EQ(cmd.second, QStringList{"scale:0.5"});
}

TEST(ScreenScale, LargeGpu)
{
    const qint64 MiB = 1048576;
    // The limit is exclusive, and one large adapter among several is enough. For an empty list the
    // second argument decides.
    EXPECT_FALSE(hasLargeGpuFrom({6000 * MiB}, true));
    EXPECT_TRUE(hasLargeGpuFrom({6001 * MiB}, true));
    EXPECT_TRUE(hasLargeGpuFrom({512 * MiB, 8000 * MiB}, true));
    EXPECT_FALSE(hasLargeGpuFrom({}, true));
    EXPECT_TRUE(hasLargeGpuFrom({}, false)) << "no adapter list: leave it to the setting";

    yd::test::TempDir drm;
    drm.write("card0/device/mem_info_vram_total", QByteArray::number(8192 * MiB));
    // A connector's folder sits beside the card's and has no memory file; it must not disturb the
    // search.
    QDir().mkpath(drm.file("card0-HDMI-A-1"));
    EXPECT_TRUE(hasLargeGpu(drm.path()));
    drm.write("card0/device/mem_info_vram_total", QByteArray::number(4096 * MiB));
    EXPECT_FALSE(hasLargeGpu(drm.path()));
}

class About : public ::testing::Test {
protected:
    void SetUp() override { loadNumberedTexts(); }
    void TearDown() override { yd::services::setCustomerFlagLookup(nullptr); }
    void flags(QSet<int> set)
    {
        // The set is captured by value, since the lookup is called after this function has
        // returned.
        yd::services::setCustomerFlagLookup([set](int n) { return set.contains(n); });
    }
};

TEST_F(About, NameVersionAndOptionalEmail)
{
    flags({});
    Widget_About plain("/opt/zez/vmsclient.exe", "3.2.1", "help@vendor.test");
    EXPECT_EQ(plain.objectName(), "Mydialogwidget");
    EXPECT_EQ(plain.m_LabName->text(), ":  vmsclient");
    EXPECT_EQ(plain.m_LabVersion->text(), ":  3.2.1(x64)");
    EXPECT_EQ(plain.m_NameLab->text(), "text 717");
    // The window is never shown, so isVisible() would be false in both cases; isHidden() tells
    // whether the row itself was hidden.
    EXPECT_TRUE(plain.m_EmailLab->isHidden());
    EXPECT_TRUE(plain.m_LabEmail->isHidden());
    EXPECT_EQ(plain.m_LabIcon->size(), QSize(48, 48));

    flags({6, 118});
    Widget_About branded("/opt/zez/vmsclient", "3.2.1", "help@vendor.test");
    EXPECT_FALSE(branded.m_LabEmail->isHidden());
    EXPECT_EQ(branded.m_LabEmail->text(), ":  help@vendor.test");
    EXPECT_TRUE(branded.m_LabName->text().contains("<em>vmsclient</em>&trade;"));
}

TEST_F(About, SkinFolderLogoReplacesTheBuiltInOne)
{
    // The skin folder is looked for beside the program path given to the window, hence the real
    // binary folder here. The picture is removed afterwards, and the folder too if this test made
    // it.
    const QString skinDir = yd::test::binDir() + "/skin";
    const bool existed = QDir(skinDir).exists();
    QDir().mkpath(skinDir);
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(skinDir + "/app.png"));
    flags({});
    Widget_About about(yd::test::binDir() + "/vmsclient", "1", "");
    EXPECT_EQ(about.logoPath(), skinDir + "/app.png");
    EXPECT_FALSE(about.logoBytes().isEmpty());
    QFile::remove(skinDir + "/app.png");
    if (!existed)
        QDir().rmdir(skinDir);
}

} // namespace
