// Every picture the shared widgets name is in the program's skin, where the
// shell's skin paths look for it.
#include "test_env.h"

#include <QFile>
#include <QImage>
#include <QMovie>
#include <QSvgRenderer>
#include <gtest/gtest.h>

WidgetsEnv &applicationWidgetsEnv();

namespace {

TEST(Skin, PicturesOfTheWidgetsAreInTheProgramsSkin)
{
    WidgetsEnv::instance(); // registers the widgets' pictures
    const struct {
        const char *name;
        const char *ext;
    } pictures[] = {
        {"common/CustomDialog/dialog-closebutton", "png"}, {"common/CustomDialog/info", "png"},
        {"common/CustomDialog/urgentAlarm", "png"},        {"common/CustomDialog/loading", "gif"},
        {"common/datetime-drop-down", "svg"},              {"common/tab_close", "png"},
        {"faceID/close", "png"},                           {"home/Header/max", "png"},
        {"home/Header/restore", "png"},                    {"login/Invisible", "png"},
        {"login/Visible", "png"},                          {"playback/left", "png"},
        {"playback/right", "png"},                         {"preview/Zoom", "png"},
    };
    for (const auto &p : pictures) {
        const QString path = applicationWidgetsEnv().image(QLatin1String(p.name), QLatin1String(p.ext));
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        if (QLatin1String(p.ext) == QLatin1String("svg")) {
            EXPECT_TRUE(QSvgRenderer(path).isValid()) << path.toStdString();
        } else if (QLatin1String(p.ext) == QLatin1String("gif")) {
            QMovie movie(path);
            EXPECT_TRUE(movie.isValid());
            EXPECT_GT(movie.frameCount(), 1);
        } else {
            EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
        }
    }
    // The four-state strips hold four square slices.
    EXPECT_EQ(QImage(applicationWidgetsEnv().image(QStringLiteral("home/Header/max"), QStringLiteral("png"))).size(),
              QSize(96, 24));
}

TEST(Skin, StyleSheetOfTheWidgetsIsCompiledIn)
{
    WidgetsEnv::instance();
    QFile qss(QStringLiteral(":/qss/widgets.qss"));
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
    const QByteArray text = qss.readAll();
    for (const char *hook : {"dialog_base", "dialog_titlebar", "tablebtn", "toolbutton", "YdDateTimeEditPopup"})
        EXPECT_TRUE(text.contains(hook)) << hook;
}

} // namespace
