// The About box of the title bar names the product version of the settings
// record: the program sets no application version of Qt's, so the box read
// "Version :  (x64)" whatever the installation's version was.
#include "dialog_base.h"
#include "model_settings.h"
#include "titlebar.h"
#include "widget_about.h"
#include "window_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>

using namespace wintest;

namespace {

TEST(TitleBarAbout, TheBoxShowsTheSettingsProductVersion)
{
    prepareProcess();
    Model_Settings *settings = Model_Settings::instance();
    const QString before = settings->productVersion;
    settings->productVersion = QStringLiteral("3.2.1");
    TitleBar bar;
    QString shown;
    QTimer::singleShot(0, [&] {
        auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        ASSERT_TRUE(frame);
        if (auto *about = qobject_cast<Widget_About *>(frame->content()))
            shown = about->m_LabVersion->text();
        frame->done(-1);
    });
    bar.openAbout();
    settings->productVersion = before;
    EXPECT_TRUE(shown.contains(QStringLiteral("3.2.1"))) << shown.toStdString();
}

// A build with the support row (customer profile flag 6) shows the address
// its default.ini gives, which start-up keeps in the settings record.
TEST(TitleBarAbout, TheSupportRowShowsTheCustomersAddress)
{
    prepareProcess();
    FlagScope flag6({6});
    Model_Settings *settings = Model_Settings::instance();
    const QString before = settings->supportEmail;
    settings->supportEmail = QStringLiteral("help@vendor.test");
    TitleBar bar;
    QString shown;
    bool visible = false;
    QTimer::singleShot(0, [&] {
        auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        ASSERT_TRUE(frame);
        if (auto *about = qobject_cast<Widget_About *>(frame->content())) {
            shown = about->m_LabEmail->text();
            visible = !about->m_LabEmail->isHidden();
        }
        frame->done(-1);
    });
    bar.openAbout();
    settings->supportEmail = before;
    EXPECT_TRUE(visible);
    EXPECT_EQ(shown.toStdString(), ":  help@vendor.test");
}

} // namespace
