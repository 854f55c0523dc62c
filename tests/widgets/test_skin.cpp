// Every picture the shared widgets name is in the program's skin, where the
// shell's skin paths look for it.
#include "test_env.h"

#include "text_contrast.h"

#include <QComboBox>
#include <QFile>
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

// Drop-down lists and spin boxes of 20 px, as the settings pages make them,
// show the whole line of their text under the skin's style sheet: "English"
// and "7 days" keep the lower part of their g and y.
TEST(Skin, TwentyPixelFieldsHoldAWholeLineOfText)
{
    yd::test::SkinStyleSheetScope sheet;
    ASSERT_TRUE(sheet.loaded());
    QWidget host;
    auto *combo = new QComboBox(&host);
    combo->addItem(QStringLiteral("English"));
    combo->setFixedSize(322, 20);
    auto *spin = new QSpinBox(&host);
    spin->setFixedSize(120, 20);
    spin->move(0, 30);
    host.show();
    QCoreApplication::processEvents();
    QStyleOptionComboBox comboOption;
    comboOption.initFrom(combo);
    comboOption.editable = false;
    comboOption.currentText = combo->currentText();
    const QRect comboText =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &comboOption, QStyle::SC_ComboBoxEditField, combo);
    EXPECT_GE(comboText.height(), combo->fontMetrics().height()) << "drop-down list";
    QStyleOptionSpinBox spinOption;
    spinOption.initFrom(spin);
    spinOption.subControls = QStyle::SC_SpinBoxEditField;
    const QRect spinText =
        spin->style()->subControlRect(QStyle::CC_SpinBox, &spinOption, QStyle::SC_SpinBoxEditField, spin);
    EXPECT_GE(spinText.height(), spin->fontMetrics().height()) << "spin box";
}

} // namespace
