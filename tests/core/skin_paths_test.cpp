/*
 * Checks how skin names become file paths and how two kinds of page button look once the program's
 * style sheet is applied. The path tests compare returned strings, then open some of those paths
 * to show that the resources are really built into the program. A file in a "skin" folder beside
 * the program takes the place of the resource, so one test creates such a file and removes it
 * again. The button tests load the sheet through the same path functions, set it on the whole
 * application, draw into an image and judge single pixels. They clear the sheet at the end,
 * because it is shared by every widget in the process.
 */
#include "skin_paths.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The call is kept as a function so that it runs inside the loop, where a mismatch is reported
// with the text in what.
struct PathCase {
    const char *what;
    std::function<QString()> call;
    const char *expected;
};

TEST(SkinPaths, PathsByKind)
{
    const PathCase cases[] = {
        {"png with ext", [] { return imagePath("common/CustomDialog/info", true); },
         ":/png/res/darkgreen/png/common/CustomDialog/info.png"},
        {"png without ext", [] { return imagePath("common/CustomDialog/info", false); },
         ":/png/res/darkgreen/png/common/CustomDialog/info"},
        {"svg hint ignored", [] { return imagePath("a/b", true, "svg"); }, ":/png/res/darkgreen/png/a/b.png"},
        {"icon kind", [] { return skinResourcePath("x", 1, true); }, ":/icon/res/darkgreen/icon/x.icon"},
        {"qss kind", [] { return skinResourcePath("Trelmark_gray1", 2, true); },
         ":/qss/res/darkgreen/Trelmark_gray1.qss"},
        {"qss no ext", [] { return skinResourcePath("s", 2, false); }, ":/qss/res/darkgreen/s"},
        {"gif", [] { return gifImagePath("load"); }, ":/png/res/darkgreen/png/load.gif"},
        {"bmp", [] { return bmpImagePath("load"); }, ":/png/res/darkgreen/png/load.bmp"},
        {"svg", [] { return svgImagePath("load"); }, ":/png/res/darkgreen/png/load.svg"},
        {"svg no ext", [] { return svgImagePath("load", false); }, ":/png/res/darkgreen/png/load"},
        {"kind 6", [] { return skinResourcePath("x", 6, true); }, ""},
        {"kind -1", [] { return skinResourcePath("x", -1, false); }, ""},
    };
    // An empty expected text stands for a kind that has no folder. QString compares null and empty
    // as equal, so either result passes for kinds 6 and -1.
    for (const PathCase &c : cases)
        EXPECT_EQ(c.call(), QString::fromLatin1(c.expected)) << c.what;
    EXPECT_EQ(skinName, QString("darkgreen"));
}

TEST(SkinPaths, SkinFolderBesideProgramReplacesResource)
{
    // The process id keeps two runs of this program at the same time from writing or deleting each
    // other's picture in the shared folder.
    const QString name = QString("zez-test-%1.png").arg(QCoreApplication::applicationPid());
    const QString local = QCoreApplication::applicationDirPath() + "/skin/" + name;
    EXPECT_EQ(skinFilePath(name), ":/png/res/darkgreen/png/" + name);
    // QImage::save() does not create folders, so the folder has to exist before the picture is
    // saved.
    QDir().mkpath(QCoreApplication::applicationDirPath() + "/skin");
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(local));
    // The same name gave the resource path a moment ago. The lookup must therefore look at the
    // disk again, and an answer remembered from the first call would fail here.
    EXPECT_EQ(skinFilePath(name), local);
    EXPECT_FALSE(skinIcon(name).isNull());
    QFile::remove(local);
    QDir().rmdir(QCoreApplication::applicationDirPath() + "/skin");   // only when empty
    EXPECT_EQ(skinFilePath(name), ":/png/res/darkgreen/png/" + name);
}

TEST(SkinPaths, StyleSheetAndPicturesAreCompiledIn)
{
    QFile qss(skinResourcePath("Trelmark_gray1", SkinQss, true));
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
    EXPECT_TRUE(qss.readAll().contains("QPushButton"));
    const QImage sprite(imagePath("common/titlebar/close"));
    ASSERT_FALSE(sprite.isNull());
    // The picture is a strip three times as wide as it is high, so a strip 20 high must be 60
    // wide.
    EXPECT_EQ(sprite.width(), 3 * sprite.height());
}

// Pages name their buttons "tablebtn" (or "CruisePlanBtn") and leave the look
// to the program's style sheet: without its rules they show the plain button.
TEST(SkinPaths, NamedPageButtonsWithoutTheirStyleSheetRule)
{
    QFile qss(skinResourcePath("Trelmark_gray1", SkinQss, true));
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
    // Set only after the ASSERT above, which leaves the test on failure, so a sheet that can't be
    // opened leaves nothing behind for later tests.
    qApp->setStyleSheet(QString::fromUtf8(qss.readAll()));
    // The buttons' blue is the darker one that reads at 4.5:1 behind their light text.
    const struct {
        const char *name;
        bool enabled, hover;
        QRgb background, text;
    } cases[] = {
        {"tablebtn", true, false, 0x2b5fbb, 0xf6f7f8},
        {"tablebtn", true, true, 0x0f4cb2, 0xf6f7f8},
        {"tablebtn", false, false, 0xd4d7d7, 0xa0a0a0},
        {"CruisePlanBtn", true, false, 0x2b5fbb, 0xf6f7f8},
        {"CruisePlanBtn", true, true, 0x0f4cb2, 0xf6f7f8},
    };
    for (const auto &c : cases) {
        const std::string what = std::string(c.name) + (c.enabled ? "" : " disabled") + (c.hover ? " hovered" : "");
        QPushButton button(QStringLiteral("WWWW"));
        button.setObjectName(QLatin1String(c.name));
        button.setEnabled(c.enabled);
        button.resize(120, 32);
        // The button is never shown, and showing is what normally polishes a widget. This call
        // lets the style prepare it before the drawing.
        button.ensurePolished();
        // Drawn as the button paints itself, with the pointer over it when
        // the case says so.
        QStyleOptionButton option;
        // Takes size, palette and the enabled state from the button. The hover state has to be
        // added by hand, since no pointer is really over it.
        option.initFrom(&button);
        option.text = button.text();
        if (c.hover)
            option.state |= QStyle::State_MouseOver;
        QImage image(button.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&image);
            button.style()->drawControl(QStyle::CE_PushButton, &option, &painter, &button);
        }
        // Column 10 at half height lies near the left edge, away from the centred text, so it
        // shows the background. Both sides go through QColor::name(), which leaves out alpha, so
        // the table's numbers need none.
        EXPECT_EQ(QColor(image.pixel(10, 16)).name().toStdString(), QColor(c.background).name().toStdString()) << what;
        bool textSeen = false;
        // Smoothed glyph edges are blends, so one pixel of the exact text colour is enough. The
        // mask drops the alpha byte that an RGB32 image reports as 0xff.
        for (int y = 0; y < image.height() && !textSeen; ++y)
            for (int x = 0; x < image.width() && !textSeen; ++x)
                textSeen = (image.pixel(x, y) & 0xffffff) == c.text;
        EXPECT_TRUE(textSeen) << what << ": no text in " << QColor(c.text).name().toStdString();
    }
    qApp->setStyleSheet(QString());
}

// The QR-code button of the device rows has no text: its picture comes from
// the program's style sheet, which had no rule for it.
TEST(SkinPaths, QrCodeButtonShowedNoPicture)
{
    QFile qss(skinResourcePath("Trelmark_gray1", SkinQss, true));
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(qss.readAll()));
    // Light grey when idle, green under the pointer (the picture is scaled
    // into the button, so its colours come out blended).
    const struct {
        bool hover;
        const char *picture;
        bool (*looks)(QRgb);
    } cases[] = {{false, "light grey", [](QRgb p) { return qGray(p) > 0x80 && qAbs(qGreen(p) - qRed(p)) < 24; }},
                 {true, "green", [](QRgb p) { return qGreen(p) - qRed(p) > 40; }}};
    for (const auto &c : cases) {
        QPushButton button;
        button.setObjectName(QStringLiteral("TableP2Pbtn"));
        button.resize(25, 25);
        button.ensurePolished();
        QStyleOptionButton option;
        option.initFrom(&button);
        if (c.hover)
            option.state |= QStyle::State_MouseOver;
        QImage image(button.size(), QImage::Format_RGB32);
        // Black serves both checks below: an unpainted edge stays 0, and a black pixel passes
        // neither colour test, having grey value 0 and a green minus red of 0.
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            button.style()->drawControl(QStyle::CE_PushButton, &option, &painter, &button);
        }
        // Transparent: what lies under the button shows at its edge.
        EXPECT_EQ(image.pixel(1, 12) & 0xffffff, 0u) << (c.hover ? "hovered" : "normal");
        // Counts matching pixels among the 625 of the 25 by 25 button. Asking for 8 tolerates the
        // blending while a missing picture gives none.
        int near = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                near += c.looks(image.pixel(x, y)) ? 1 : 0;
        EXPECT_GE(near, 8) << (c.hover ? "hovered" : "normal") << ": no " << c.picture << " QR picture";
    }
    qApp->setStyleSheet(QString());
}

} // namespace
