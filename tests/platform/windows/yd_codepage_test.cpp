#include "yd_codepage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

// A certificate or backup file the operator picked under a name outside
// ASCII opens through the converted path as the same file.
TEST(LocalCodePage, NamesOutsideAsciiOpenTheFileTheOperatorPicked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char *names[] = {"plain.pem", "caméra.pem", "设备证书.pem", "ключ с пробелом.key"};
    for (const char *name : names) {
        const QString path = QDir(dir.path()).filePath(QString::fromUtf8(name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name);
        f.close();
        const std::string local = utf8ToLocalCodePage(path.toUtf8().toStdString());
        FILE *in = std::fopen(local.c_str(), "rb");
        ASSERT_NE(in, nullptr) << name;
        char buf[64] = {};
        const size_t n = std::fread(buf, 1, sizeof buf - 1, in);
        std::fclose(in);
        EXPECT_EQ(std::string(buf, n), name);
    }
}
