// The QR code widget: the symbol is drawn module by module into its 90 x 90
// area, and the picture decodes back to the text with zbarimg.
#include "test_env.h"

#include "dialog_base.h"
#include "qbarcode.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// The widget's picture with more white around its square, enlarged so that
// a reader sees whole pixels per module.
QImage symbolPicture(QBarcode &code)
{
    code.resize(170, 150);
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

// At its size hint, and at its minimum size hint, the widget shows the
// whole of its white square: a hint below it cut the square off in the
// dialog.
void expectHintsHoldTheSquare(QBarcode &code)
{
    for (const QSize &size : {code.sizeHint(), code.minimumSizeHint()}) {
        code.resize(size);
        code.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(code.rect().contains(code.drawingArea()->geometry()))
            << size.width() << "x" << size.height() << " holds " << code.drawingArea()->width();
    }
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
        EXPECT_GE(code.sizeHint().width(), 4 * n);
        EXPECT_GE(code.minimumSizeHint().width(), n);
        expectHintsHoldTheSquare(code);

        code.resize(170, 150);
        code.show();
        QCoreApplication::processEvents();
        const QImage shot = code.grab().toImage();
        const QRectF area = code.symbolRect().translated(code.drawingArea()->pos());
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
    EXPECT_GE(code.sizeHint().width(), 100);
    expectHintsHoldTheSquare(code);
    // The modules keep about 3.6 pixels, with four of them of white margin
    // on every side of the symbol.
    const QRectF symbol = code.symbolRect();
    EXPECT_NEAR(symbol.width() / 25, 3.6, 0.05);
    EXPECT_DOUBLE_EQ(symbol.x(), 4 * symbol.width() / 25);
    EXPECT_DOUBLE_EQ(symbol.y(), symbol.x());
    EXPECT_DOUBLE_EQ(code.drawingArea()->width() - symbol.right(), symbol.x());
    EXPECT_EQ(code.drawingArea()->width(), code.drawingArea()->height());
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
    EXPECT_GE(code.sizeHint().width(), 50);
    expectHintsHoldTheSquare(code);
    code.resize(170, 150);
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

// The dialog as the operator sees it, on the program's dark skin: the
// grab of the whole frame decodes as it is, without any margin or scaling
// added here. The skin gives every plain widget its dark background, and
// the symbol needs its own light margin against it.
TEST(QrCode, DialogOnTheDarkSkinDecodesAsShown)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg is not installed";
    TestWidgetsEnv env;
    yd::test::TempDir dir;
    QFile qss(yd::test::sourceDir() + QStringLiteral("/src/core/res/darkgreen/Trelmark_gray1.qss"));
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
    struct SheetBack {
        QString sheet = qApp->styleSheet();
        ~SheetBack() { qApp->setStyleSheet(sheet); }
    } back;
    qApp->setStyleSheet(QString::fromUtf8(qss.readAll()));
    const QStringList ids = {QStringLiteral("YD1234567890ABCD"), QStringLiteral("https://example.invalid/bind?id=DEV-2")};
    for (const QString &id : ids) {
        auto *content = new Widget_QBarcode;
        content->setCode(id, QString());
        Dialog_Base frame(content, env.text(589));
        frame.show();
        QCoreApplication::processEvents();
        const QImage shot = frame.grab().toImage();
        EXPECT_EQ(decodeWithZbar(shot, dir.path()), id);
        // The square is white where no module is: a module-sized corner of
        // the margin, well inside it.
        const QPoint corner = content->barcode()->drawingArea()->mapTo(&frame, QPoint(2, 2));
        EXPECT_EQ(shot.pixel(corner), qRgb(255, 255, 255));
    }
}

} // namespace
