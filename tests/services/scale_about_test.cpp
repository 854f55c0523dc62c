/*
 * Checks the scale chosen for a screen, the command that relaunches the program at another scale,
 * the large GPU test, and the About box with its logo. The scale and GPU checks feed plain values
 * or a temporary folder to free functions. The About tests share a fixture with numbered texts and
 * a replaceable customer flag lookup, and set the flags before they build a widget, because its
 * labels are checked straight after construction. The last test runs the box modally and works it
 * from inside the dialog's own event loop.
 */
#include "scalewidget.h"
#include "services_env.h"
#include "test_support.h"
#include "texts_fixture.h"
#include "widget_about.h"
#include "logopicture.h"
#include "bounded_picture.h"
#include "crafted_png.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <QDir>
#include <QLabel>
#include <QSet>
#include <QTest>

#include <functional>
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
    // Of these sizes only the two 1024 wide ones shrink. 1366 x 768 stays at 1 although it is no
    // higher than 1024 x 768, a portrait 800 x 1280 counts like its landscape twin, and 120 dpi
    // changes nothing at 1280 x 800.
    const Case cases[] = {
        {{1280, 800}, false, 96, 1},  {{1280, 800}, false, 120, 1}, {{1366, 768}, false, 96, 1},
        {{1024, 600}, false, 96, 0.75}, {{800, 1280}, true, 96, 1},   {{1024, 768}, false, 96, 0.75},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(screenScaleFor(c.geometry, c.portrait, c.dpi), c.scale)
            << c.geometry.width() << "x" << c.geometry.height() << " at " << c.dpi;
    // From 0.75 up, the tested values come out lower than they went in: 1.6 as 1.5, 1.8 as 1.75,
    // 2.5 as 2. A tiny value such as 0.05 gives 1, not a scale near zero.
    EXPECT_DOUBLE_EQ(relaunchFactor(0.75), 0.5);
    EXPECT_DOUBLE_EQ(relaunchFactor(1.6), 1.5);
    EXPECT_DOUBLE_EQ(relaunchFactor(1.8), 1.75);
    EXPECT_DOUBLE_EQ(relaunchFactor(2.5), 2);
    EXPECT_DOUBLE_EQ(relaunchFactor(0.05), 1);
    const auto cmd = relaunchCommand("/opt/zez", "vmsclient", 0.5);
    EXPECT_EQ(cmd.first, "/opt/zez/vmsclient");
    EXPECT_EQ(cmd.second, QStringList{"scale:0.5"});
    // A program that is not there does not start, and says so (start-up
    // then goes on at the current scale rather than ending).
    EXPECT_FALSE(startRelaunch(relaunchCommand("/nonexistent/zez", "vmsclient", 0.5)));
    // This program exits at once whatever its arguments, so a successful start leaves nothing
    // running.
    EXPECT_TRUE(startRelaunch({"/bin/true", {"scale:0.5"}}));
}

TEST(ScreenScale, LargeGpu)
{
    // 64 bits are needed: 6001 MiB is over six thousand million bytes, more than 32 bits hold.
    const qint64 MiB = 1048576;
    // 6000 MiB itself is not yet large, the limit has to be passed. One large adapter among
    // several is enough. The second argument tells whether there was an adapter list at all, which
    // separates an empty list from a missing one.
    EXPECT_FALSE(hasLargeGpuFrom({6000 * MiB}, true));
    EXPECT_TRUE(hasLargeGpuFrom({6001 * MiB}, true));
    EXPECT_TRUE(hasLargeGpuFrom({512 * MiB, 8000 * MiB}, true));
    EXPECT_FALSE(hasLargeGpuFrom({}, true));
    EXPECT_TRUE(hasLargeGpuFrom({}, false)) << "no adapter list: leave it to the setting";

    yd::test::TempDir drm;
    // A file without any card folder makes the list exist but stay empty, which counts as no large
    // GPU.
    drm.write("version", "drm 1.1.0 20060810");
    EXPECT_FALSE(hasLargeGpu(drm.path())) << "an adapter list without an adapter";
    drm.write("card0/device/mem_info_vram_total", QByteArray::number(8192 * MiB));
    // Connector folders also begin with card0 but hold no memory size; they must not disturb the
    // reading.
    QDir().mkpath(drm.file("card0-HDMI-A-1"));
    EXPECT_TRUE(hasLargeGpu(drm.path()));
    // The same folder now gives the other answer, so the size has to be read afresh at each call.
    drm.write("card0/device/mem_info_vram_total", QByteArray::number(4096 * MiB));
    EXPECT_FALSE(hasLargeGpu(drm.path()));
}

class About : public ::testing::Test {
protected:
    void SetUp() override { loadNumberedTexts(); }
    // The lookup is shared by the whole process, so it is taken away before another test runs.
    void TearDown() override { yd::services::setCustomerFlagLookup(nullptr); }
    void flags(QSet<int> set)
    {
        // The set is captured by value, because the lambda is called long after this function has
        // returned.
        yd::services::setCustomerFlagLookup([set](int n) { return set.contains(n); });
    }
};

TEST_F(About, NameVersionAndOptionalEmail)
{
    flags({});
    // The name shown is the file name without its folder and without .exe.
    Widget_About plain("/opt/zez/vmsclient.exe", "3.2.1", "help@vendor.test");
    EXPECT_EQ(plain.objectName(), "Mydialogwidget");
    EXPECT_EQ(plain.m_LabName->text(), ":  vmsclient");
    EXPECT_EQ(plain.m_LabVersion->text(), ":  3.2.1(x64)");
    EXPECT_EQ(plain.m_NameLab->text(), "text 717");
    // isHidden() is used because the widget is never shown: isVisible() would be false for every
    // label, hidden on purpose or not.
    EXPECT_TRUE(plain.m_EmailLab->isHidden());
    EXPECT_TRUE(plain.m_LabEmail->isHidden());
    EXPECT_EQ(plain.m_LabIcon->size(), QSize(48, 48));

    // With both flags set the support row appears and the name takes markup. The test does not
    // separate what each flag adds.
    flags({6, 118});
    Widget_About branded("/opt/zez/vmsclient", "3.2.1", "help@vendor.test");
    EXPECT_FALSE(branded.m_LabEmail->isHidden());
    EXPECT_EQ(branded.m_LabEmail->text(), ":  help@vendor.test");
    EXPECT_TRUE(branded.m_LabName->text().contains("<em>vmsclient</em>&trade;"));
    // A build given no address has no support row to show.
    Widget_About noAddress("/opt/zez/vmsclient", "3.2.1", "");
    EXPECT_TRUE(noAddress.m_LabEmail->isHidden());
    EXPECT_TRUE(noAddress.m_EmailLab->isHidden());
}

TEST_F(About, SkinFolderLogoReplacesTheBuiltInOne)
{
    const QString skinDir = yd::test::binDir() + "/skin";
    // A skin folder that was already there must survive the clean-up; only one made here is
    // removed.
    const bool existed = QDir(skinDir).exists();
    QDir().mkpath(skinDir);
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(skinDir + "/app.png"));
    flags({});
    Widget_About about(yd::test::binDir() + "/vmsclient", "1", "");
    EXPECT_EQ(about.logoPath(), skinDir + "/app.png");
    EXPECT_FALSE(about.logoBytes().isEmpty());
    EXPECT_EQ(about.m_LabIcon->pictureBytes(), about.logoBytes());
    // The 4 x 4 picture covers the whole 48 x 48 logo.
    const QImage shot = about.m_LabIcon->grab().toImage();
    // A grab is measured in device pixels, so this also expects a pixel ratio of 1.
    ASSERT_EQ(shot.size(), QSize(48, 48));
    // The corners are checked as well as the centre, since a margin or blended edges would show
    // there first.
    for (const QPoint &p : {QPoint(0, 0), QPoint(47, 0), QPoint(24, 24), QPoint(0, 47), QPoint(47, 47)})
        EXPECT_EQ(QColor(shot.pixel(p)), QColor(Qt::red)) << p.x() << "," << p.y();
    QFile::remove(skinDir + "/app.png");
    if (!existed)
        QDir().rmdir(skinDir);
}

// The logo is decoded once per picture given, not at each repaint; a
// picture past the outside picture bound draws nothing.
TEST(LogoPicture, IsDecodedOnceAndOnePastTheBoundDrawsNothing)
{
    yd::test::TempDir dir;
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString redFile = dir.file("red.png");
    ASSERT_TRUE(red.save(redFile));
    // Only 2 pixels high, so it is the width that passes the bound and not the amount of data.
    const QString hugeFile = dir.write("huge.png", craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff)));
    // Qt itself must be able to read the file, or an empty logo would prove only that the file is
    // broken.
    ASSERT_FALSE(QImage(hugeFile).isNull());

    LogoPicture logo;
    logo.resize(48, 48);
    logo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&logo));
    // The colour of the logo area with no picture. It must not be white, because the huge picture
    // is white and drawing it would then go unnoticed.
    const QColor nothing = logo.grab().toImage().pixelColor(24, 24);
    ASSERT_NE(nothing, QColor(Qt::white));
    const struct { const char *name; std::function<void()> give; QColor shown; } steps[] = {
        {"a file", [&] { logo.setPicturePath(redFile); }, Qt::red},
        {"a file past the bound", [&] { logo.setPicturePath(hugeFile); }, nothing},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        // The count runs on through the whole process, so only its growth is compared.
        const quint64 before = boundedpicture::decodeCount();
        s.give();
        // Each round paints the logo again, yet the count may grow by one in total. For the
        // picture past the bound it may not grow at all, and the red one before it must be gone.
        for (int i = 0; i < 3; ++i) {
            logo.repaint();
            EXPECT_EQ(logo.grab().toImage().pixelColor(24, 24), s.shown);
        }
        EXPECT_EQ(boundedpicture::decodeCount(), before + (s.shown == nothing ? 0 : 1));
    }
}

// The About box runs as a dialog content in the program's dialog frame: the
// frame is titled with UI text 322, keys never end it, its close button ends
// it with -1, and frame and content are gone when the call returns.
TEST_F(About, RunsInADialogFrameThatReturnsMinusOneWhenClosed)
{
    flags({});
    struct Case {
        const char *name;
        QList<int> keysFirst;
    };
    const Case cases[] = {
        {"close button", {}},
        {"keys, then close button", {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<Dialog_Base> frame;
        QPointer<QWidget> content;
        QString title;
        QSize frameSize, contentSize;
        bool isAbout = false, openAfterKeys = false;
        int closeSignals = 0;
        // Ends a frame left open by a failing check, so the test cannot hang.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (frame)
                frame->done(-99);
        });
        // Queued before the blocking call below, so it runs inside the dialog's event loop, once
        // the frame is the active modal widget.
        QTimer::singleShot(0, [&] {
            frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            if (!frame)
                return;
            guard.start(10000);
            QObject::connect(frame.data(), &Dialog_Base::sendCloseReq, [&] { ++closeSignals; });
            content = frame->content();
            isAbout = qobject_cast<Widget_About *>(content.data()) != nullptr;
            title = frame->titleBar()->titleLabel()->text();
            // Sizes and title are copied now, because frame and content no longer exist when the
            // call returns.
            frameSize = frame->size();
            contentSize = content ? content->size() : QSize();
            for (int key : c.keysFirst) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                // Delivered directly, so each key has been handled before the state is read, and
                // that must happen before the click closes the frame.
                QCoreApplication::sendEvent(frame, &press);
            }
            openAfterKeys = frame->isVisible() && closeSignals == 0;
            frame->titleBar()->closeButton()->click();
        });
        const int result = runAboutDialog(nullptr, "/opt/zez/vmsclient", "3.2.1", "");
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(isAbout);
        EXPECT_EQ(title, "text 322");
        // The form's size is the least the box takes; its texts may widen it.
        EXPECT_GE(contentSize.width(), 327);
        EXPECT_GE(contentSize.height(), 142);
        // The frame adds 30 pixels of height for its title bar and no width.
        EXPECT_EQ(frameSize, QSize(contentSize.width(), 30 + contentSize.height()));
        EXPECT_TRUE(openAfterKeys);
        EXPECT_EQ(closeSignals, 1);
        EXPECT_TRUE(frame.isNull()) << "the frame is destroyed before the call returns";
        EXPECT_TRUE(content.isNull()) << "and the content with it";
    }
}

} // namespace
