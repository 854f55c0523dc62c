#pragma once
// Pictures in the program's look (Fusion and the widgets' style sheet), saved
// under the build folder's screenshots/; the style sheet is put back after.
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStyleFactory>
#include <gtest/gtest.h>

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldSheet = qApp->styleSheet();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QFile qss(QStringLiteral(":/qss/widgets.qss"));
        ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(qss.readAll()));
        m_dir = yd::test::binDir() + QStringLiteral("/../screenshots");
        QDir().mkpath(m_dir);
    }
    void TearDown() override { qApp->setStyleSheet(m_oldSheet); }

    QString m_oldSheet;
    QString m_dir;
};
