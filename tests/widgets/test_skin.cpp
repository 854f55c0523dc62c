// Every picture the shared widgets name is in the program's skin, where the
// shell's skin paths look for it.
#include "test_env.h"

#include "text_contrast.h"
#include "ydcombobox.h"

#include <QComboBox>
#include <QFile>
#include <QPair>
#include <QVBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QStyleOption>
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

// Rows of `area` that hold ink: a pixel that stands out from the area's
// commonest colour (its background).
QPair<int, int> inkRows(const QImage &image, const QRect &area)
{
    const yd::test::MeasuredText m = yd::test::measureText(image, area);
    int top = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (contrastRatio(QColor(image.pixel(x, y)), m.background) > 2.0) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    return {top, bottom};
}

// Drop-down lists and spin boxes at the height they ask for, as the settings
// pages make them, show the whole of a "g" under the skin's style sheet: the
// lower part was cut off ("Enalish", "7 davs").
TEST(Skin, FieldsShowTheWholeLineOfTheirText)
{
    yd::test::SkinStyleSheetScope sheet;
    ASSERT_TRUE(sheet.loaded());
    QWidget host;
    auto *label = new QLabel(QStringLiteral("g"), &host);
    auto *combo = new YdXPComboBox(&host);
    combo->addItem(QStringLiteral("g"));
    combo->setFixedWidth(165);
    auto *spin = new QSpinBox(&host);
    spin->setPrefix(QStringLiteral("g"));
    spin->setFixedWidth(120);
    auto *layout = new QVBoxLayout(&host);
    for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(combo), static_cast<QWidget *>(spin)})
        layout->addWidget(w);
    host.show();
    QCoreApplication::processEvents();
    const QImage shot = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The whole letter, as a label draws it.
    const QRect labelArea = label->geometry();
    const QPair<int, int> whole = inkRows(shot, labelArea);
    ASSERT_GE(whole.first, 0);
    const int letter = whole.second - whole.first + 1;
    for (QWidget *w : {static_cast<QWidget *>(combo), static_cast<QWidget *>(spin)}) {
        // The text part of the field: inside its frame, left of any arrow.
        const QRect inner = w->geometry().adjusted(2, 2, -w->width() / 2, -2);
        const QPair<int, int> ink = inkRows(shot, inner);
        ASSERT_GE(ink.first, 0) << w->metaObject()->className();
        EXPECT_GE(ink.second - ink.first + 1, letter) << w->metaObject()->className() << " cuts its text";
    }
}

} // namespace
