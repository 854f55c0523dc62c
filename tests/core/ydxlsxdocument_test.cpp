// The workbook document reads what another writer produces (openpyxl: shared
// strings, numbers, booleans, formulas without cached values, sparse cells)
// and writes sheets that it reads back.
#include "test_support.h"
#include "ydxlsxdocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
int python(const QString &script, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    p.waitForFinished(20000);
    if (out)
        *out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return p.exitCode();
}
} // namespace

TEST(YdXlsxDocument, ReadsCellKindsOfAnotherWriter)
{
    yd::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("in.xlsx"));
    ASSERT_EQ(python(QStringLiteral(
                         "import sys, openpyxl\n"
                         "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'First'\n"
                         "ws['B2'] = 'text'; ws['C2'] = 42; ws['D2'] = 2.5; ws['E2'] = True\n"
                         "ws['B3'] = '=SUM(C2,D2)'\n"
                         "ws['F5'] = '007'\n"
                         "second = wb.create_sheet('Second'); second['A1'] = 'only'\n"
                         "wb.save(sys.argv[1])\n"),
                     {path}),
              0);
    YdXlsxDocument doc(path);
    ASSERT_TRUE(doc.isLoaded());
    EXPECT_EQ(doc.sheetNames(), (QStringList{"First", "Second"}));
    ASSERT_TRUE(doc.selectSheet(QStringLiteral("First")));
    EXPECT_EQ(doc.read(2, 2), QVariant(QStringLiteral("text")));
    EXPECT_EQ(doc.read(2, 3), QVariant(qlonglong(42)));
    EXPECT_EQ(doc.read(2, 4).toDouble(), 2.5);
    EXPECT_EQ(doc.read(2, 5).toLongLong(), 1);
    // A formula without a cached value reads as absent, never as its text.
    EXPECT_FALSE(doc.read(3, 2).isValid());
    EXPECT_EQ(doc.read(5, 6), QVariant(QStringLiteral("007"))); // text stays text
    EXPECT_FALSE(doc.read(4, 4).isValid());
    const YdXlsxDocument::Range r = doc.dimension();
    EXPECT_EQ(r.firstRow, 2);
    EXPECT_EQ(r.lastRow, 5);
    EXPECT_EQ(r.columnCount(), 5);
    EXPECT_FALSE(doc.selectSheet(QStringLiteral("Missing")));
    ASSERT_TRUE(doc.selectSheet(QStringLiteral("Second")));
    EXPECT_EQ(doc.read(1, 1).toString(), QStringLiteral("only"));

    EXPECT_FALSE(YdXlsxDocument(dir.write(QStringLiteral("not.xlsx"), "plain text")).isLoaded());
}

TEST(YdXlsxDocument, WritesNamedSheetsWithNumbersAndTexts)
{
    yd::test::TempDir dir;
    YdXlsxDocument doc;
    ASSERT_TRUE(doc.addSheet(QStringLiteral("Alpha")));
    EXPECT_FALSE(doc.addSheet(QStringLiteral("alpha"))); // names are unique in any case
    EXPECT_FALSE(doc.addSheet(QStringLiteral("bad/name")));
    doc.write(1, 1, 12);
    doc.write(1, 2, QStringLiteral("12"));
    ASSERT_TRUE(doc.addSheet(QStringLiteral("Beta")));
    doc.write(2, 3, QStringLiteral("=1+1")); // a text, never a formula
    const QString path = dir.file(QStringLiteral("out.xlsx"));
    ASSERT_TRUE(doc.saveAs(path));
    QByteArray out;
    ASSERT_EQ(python(QStringLiteral("import sys, json, openpyxl\n"
                                    "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                    "print(json.dumps([wb.sheetnames, wb['Alpha']['A1'].value, wb['Alpha']['B1'].value,"
                                    " wb['Beta']['C2'].value, wb['Beta']['C2'].data_type]))\n"),
                     {path}, &out),
              0);
    EXPECT_EQ(QJsonDocument::fromJson(out).array(), (QJsonArray{QJsonArray{"Alpha", "Beta"}, 12, "12", "=1+1", "s"}));
    YdXlsxDocument back(path);
    ASSERT_TRUE(back.selectSheet(QStringLiteral("Alpha")));
    EXPECT_EQ(back.read(1, 1), QVariant(qlonglong(12)));
    EXPECT_EQ(back.read(1, 2), QVariant(QStringLiteral("12")));
}
