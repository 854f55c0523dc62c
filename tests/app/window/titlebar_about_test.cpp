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

} // namespace
