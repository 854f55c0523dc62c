#include "skin_paths.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <functional>

namespace {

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
    for (const PathCase &c : cases)
        EXPECT_EQ(c.call(), QString::fromLatin1(c.expected)) << c.what;
    EXPECT_EQ(skinName, QString("darkgreen"));
}

TEST(SkinPaths, SkinFolderBesideProgramReplacesResource)
{
    const QString name = QString("zez-test-%1.png").arg(QCoreApplication::applicationPid());
    const QString local = QCoreApplication::applicationDirPath() + "/skin/" + name;
    EXPECT_EQ(skinFilePath(name), ":/png/res/darkgreen/png/" + name);
    QDir().mkpath(QCoreApplication::applicationDirPath() + "/skin");
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(local));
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
    EXPECT_EQ(sprite.width(), 3 * sprite.height());
}

} // namespace
