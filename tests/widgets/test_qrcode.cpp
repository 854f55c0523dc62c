// The QR code widget: the symbol is drawn module by module into its 90 x 90
// area, and the picture decodes back to the text with zbarimg.
#include "test_env.h"

#include "qbarcode.h"

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// The widget's picture with a white quiet zone around the symbol, enlarged so
// that a reader sees whole pixels per module.
QImage symbolPicture(QBarcode &code)
{
    code.resize(150, 110);
    code.show();
    QCoreApplication::processEvents();
    const QImage shot = code.grab().toImage();
    const QRect area = code.drawingArea()->geometry();
    QImage out(area.width() + 40, area.height() + 40, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(20, 20, shot.copy(area));
    p.end();
    return out.scaled(out.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QString decodeWithZbar(const QImage &img, const QString &dir)
{
    const QString path = dir + QStringLiteral("/qr.png");
    if (!img.save(path))
        return QStringLiteral("<not saved>");
    QProcess zbar;
    // Binary output: the symbol's bytes as they are, without a guess at their
    // character set.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), path});
    if (!zbar.waitForFinished(10000))
        return QStringLiteral("<timeout>");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

TEST(QrCode, SymbolIsPaintedModuleByModuleAndDecodesBack)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg is not installed";
    TestWidgetsEnv env;
    yd::test::TempDir dir;
    const QStringList texts = {QStringLiteral("YD1234567890ABCD"), QStringLiteral("P2P id: Überwachung-42"),
                               QString(120, QLatin1Char('x'))};
    for (const QString &text : texts) {
        QBarcode code;
        code.setText(text);
        const int n = code.symbolWidth();
        ASSERT_GE(n, 25) << text.toStdString();
        EXPECT_EQ(code.sizeHint(), QSize(4 * n, 4 * n));
        EXPECT_EQ(code.minimumSizeHint(), QSize(n, n));

        code.resize(150, 110);
        code.show();
        QCoreApplication::processEvents();
        const QImage shot = code.grab().toImage();
        const QRectF area = code.drawingArea()->geometry();
        const double m = area.width() / n;
        int wrong = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const QPoint centre((area.x() + (j + 0.5) * m), (area.y() + (i + 0.5) * m));
                const bool dark = qGray(shot.pixel(centre)) < 128;
                wrong += dark != code.isDark(i, j);
            }
        EXPECT_EQ(wrong, 0) << text.toStdString();
        EXPECT_EQ(decodeWithZbar(symbolPicture(code), dir.path()), text);
    }
}

TEST(QrCode, SmallestSymbolIsVersionTwoWithFractionalModules)
{
    TestWidgetsEnv env;
    QBarcode code;
    code.setText(QStringLiteral("a"));
    EXPECT_EQ(code.symbolWidth(), 25);
    EXPECT_EQ(code.sizeHint(), QSize(100, 100));
    EXPECT_EQ(code.drawingArea()->size(), QSize(90, 90));
    // A second text replaces the first symbol.
    code.setText(QString(60, QLatin1Char('z')));
    EXPECT_GT(code.symbolWidth(), 25);
}

TEST(QrCode, TextTooLongForAnySymbolShowsAnEmptyWhiteSquare)
{
    TestWidgetsEnv env;
    QBarcode code;
    code.setText(QStringLiteral("x"));
    code.setText(QString(4000, QLatin1Char('q'))); // beyond version 40 at level H
    EXPECT_EQ(code.symbolWidth(), 0);
    EXPECT_EQ(code.sizeHint(), QSize(50, 50));
    EXPECT_EQ(code.minimumSizeHint(), QSize(50, 50));
    code.resize(150, 110);
    code.show();
    const QImage shot = code.grab().toImage().copy(code.drawingArea()->geometry());
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            ASSERT_EQ(shot.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST(QrCode, DialogShowsTheIdAndEncodesTheTextOrElseTheId)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg is not installed";
    TestWidgetsEnv env;
    yd::test::TempDir dir;
    Widget_QBarcode w;
    EXPECT_EQ(w.objectName(), QStringLiteral("Mydialogwidget"));
    EXPECT_TRUE(w.idEdit()->isReadOnly());
    w.setCode(QStringLiteral("DEV-1"), QString());
    EXPECT_EQ(w.idEdit()->text(), QStringLiteral("DEV-1"));
    EXPECT_EQ(decodeWithZbar(symbolPicture(*w.barcode()), dir.path()), QStringLiteral("DEV-1"));
    w.setCode(QStringLiteral("DEV-2"), QStringLiteral("https://example.invalid/bind?id=DEV-2"));
    EXPECT_EQ(w.idEdit()->text(), QStringLiteral("DEV-2"));
    EXPECT_EQ(w.barcode()->text(), QStringLiteral("https://example.invalid/bind?id=DEV-2"));
    EXPECT_EQ(decodeWithZbar(symbolPicture(*w.barcode()), dir.path()), QStringLiteral("https://example.invalid/bind?id=DEV-2"));
}

} // namespace
