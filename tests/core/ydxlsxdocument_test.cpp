// The workbook document reads what another writer produces (openpyxl: shared
// strings, numbers, booleans, formulas without cached values, sparse cells)
// and writes sheets that it reads back.
#include "test_support.h"
#include "ydxlsxdocument.h"

#include "crafted_png.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <thread>
#include <gtest/gtest.h>

namespace {
// Runs `script` with -c, so the first entry of `args` is sys.argv[1] in the script. A non-zero
// exit fails the running test without ending it and prints the script's error output; callers that
// need the result wrap the call in ASSERT_EQ.
int python(const QString &script, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    p.waitForFinished(20000);
    // Standard output is read apart from the error channel, so a Python warning can't get into the
    // JSON that a caller parses.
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
    // Cells are addressed row first and counted from 1: B2 is read(2, 2), C2 is read(2, 3) and F5
    // is read(5, 6).
    EXPECT_EQ(doc.read(2, 2), QVariant(QStringLiteral("text")));
    EXPECT_EQ(doc.read(2, 3), QVariant(qlonglong(42)));
    EXPECT_EQ(doc.read(2, 4).toDouble(), 2.5);
    // A boolean cell is checked through its number: True reads as 1.
    EXPECT_EQ(doc.read(2, 5).toLongLong(), 1);
    // A formula without a cached value reads as absent, never as its text.
    EXPECT_FALSE(doc.read(3, 2).isValid());
    EXPECT_EQ(doc.read(5, 6), QVariant(QStringLiteral("007"))); // text stays text
    // D4 lies inside the used range but was never written, so it reads as an invalid QVariant and
    // not as an empty text.
    EXPECT_FALSE(doc.read(4, 4).isValid());
    // The used range runs from B2 to F5. It starts at the first filled cell and not at A1, so the
    // columns 2 to 6 count as 5.
    const YdXlsxDocument::Range r = doc.dimension();
    EXPECT_EQ(r.firstRow, 2);
    EXPECT_EQ(r.lastRow, 5);
    EXPECT_EQ(r.columnCount(), 5);
    EXPECT_FALSE(doc.selectSheet(QStringLiteral("Missing")));
    ASSERT_TRUE(doc.selectSheet(QStringLiteral("Second")));
    EXPECT_EQ(doc.read(1, 1).toString(), QStringLiteral("only"));

    // A file that is no zip archive must leave the document unloaded, whatever its extension says.
    EXPECT_FALSE(YdXlsxDocument(dir.write(QStringLiteral("not.xlsx"), "plain text")).isLoaded());
}

TEST(YdXlsxDocument, WritesNamedSheetsWithNumbersAndTexts)
{
    yd::test::TempDir dir;
    YdXlsxDocument doc;
    ASSERT_TRUE(doc.addSheet(QStringLiteral("Alpha")));
    EXPECT_FALSE(doc.addSheet(QStringLiteral("alpha"))); // names are unique in any case
    EXPECT_FALSE(doc.addSheet(QStringLiteral("bad/name")));
    // Writes go to the sheet added last. The two refused names above must leave Alpha current, or
    // these values would not be found there when the file is read back.
    doc.write(1, 1, 12);
    // The same digits as a number and as a text must stay apart: openpyxl has to see 12 and "12",
    // and the reader has to return a qlonglong and a QString.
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
    // The last element is the cell's data type in openpyxl: "s" is a string, while a formula would
    // give "f". The value alone would not show the difference, since openpyxl returns a formula as
    // its text too.
    EXPECT_EQ(QJsonDocument::fromJson(out).array(), (QJsonArray{QJsonArray{"Alpha", "Beta"}, 12, "12", "=1+1", "s"}));
    YdXlsxDocument back(path);
    ASSERT_TRUE(back.selectSheet(QStringLiteral("Alpha")));
    EXPECT_EQ(back.read(1, 1), QVariant(qlonglong(12)));
    EXPECT_EQ(back.read(1, 2), QVariant(QStringLiteral("12")));
}

namespace {
// A workbook of ours with one part replaced by `script`'s output: the script
// gets the members as `parts` (name -> bytes) and writes them back itself.
QString craftedWorkbook(const yd::test::TempDir &dir, const QString &name, const QString &script)
{
    // Starts from a small valid workbook, so that a refusal comes from what the script changed and
    // not from a file that was incomplete anyway.
    YdXlsxDocument doc;
    doc.addSheet(QStringLiteral("Sheet1"));
    doc.write(1, 1, QStringLiteral("text"));
    doc.write(2, 1, 7);
    const QString base = dir.file(name + QStringLiteral(".base.xlsx"));
    EXPECT_TRUE(doc.saveAs(base));
    const QString path = dir.file(name);
    // The shared prologue leaves `parts` and `out` ready and imports the modules the scripts use.
    // The script is appended to it and runs in the same namespace. The base file is only read; the
    // result goes to a second path.
    python(QStringLiteral("import sys, zipfile, zlib, struct\n"
                          "src = zipfile.ZipFile(sys.argv[1])\n"
                          "parts = {n: src.read(n) for n in src.namelist()}\n"
                          "out = sys.argv[2]\n") + script,
           {base, path});
    return path;
}
} // namespace

// Workbooks made to take the reader down: each is refused as a whole, with a
// reason, and the reading neither aborts nor grows without bound.
TEST(YdXlsxDocument, PicturesGoInOnlyWhenTheyDecodeWithinThePictureBound)
{
    QImage red(6, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "PNG"));
    const QByteArray huge = craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff));
    // Qt itself can decode the 16385 pixel wide picture, so its refusal below must come from the
    // document's own bound and not from a broken PNG.
    ASSERT_FALSE(QImage::fromData(huge).isNull());
    const struct { const char *name; QByteArray bytes; bool inserted; } cases[] = {
        {"a picture", png, true},
        {"past the bound", huge, false},
        {"no picture", QByteArray("not a picture"), false},
    };
    YdXlsxDocument doc;
    int column = 0;
    // Each picture goes to its own column of row 1, so an earlier insertion can't influence the
    // result of a later one.
    for (const auto &c : cases)
        EXPECT_EQ(doc.insertImage(1, ++column, c.bytes), c.inserted) << c.name;
    // The overload for a QImage must turn down a null image as well.
    EXPECT_FALSE(doc.insertImage(1, 1, QImage()));
}

// The first three cases attack the size check from different sides. One patches the size in the
// central directory to 0x80000000, 2 GiB, over a small sheet. One really holds 70 MiB of blanks
// and says so. The last holds the same 70 MiB but gives 1000 bytes in its headers, so it can be
// stopped only by counting the bytes while they are inflated.
TEST(YdXlsxDocument, CraftedWorkbooksAreRefusedWithoutInflatingPastTheLimits)
{
    yd::test::TempDir dir;
    // Defines save(), which writes all parts back under their names. The two cases with the 70 MiB
    // part build the archive themselves, because they stream that part or need headers with a
    // false size.
    const QString writeAll = QStringLiteral(
        "def save(parts, method=zipfile.ZIP_DEFLATED):\n"
        "    with zipfile.ZipFile(out, 'w', method) as z:\n"
        "        for n, b in parts.items(): z.writestr(n, b)\n");
    // The last two cases are small as files and grow in the parser. In the entity case `a` is 64
    // characters and `b` is 64 times `a`, 4096; a string holds `b` four times, 16384 characters,
    // and there are 1000 strings, over 16 million characters. The other case has 1000001 strings
    // of one character, so it is the count that must be limited and not the length.
    struct Case {
        const char *name;
        QString script;
        // Ties a case to the check it is meant for; a refusal for another reason fails the test.
        const char *reason; // part of loadError()
    } cases[] = {
        {"declares_2gib.xlsx",
         writeAll + QStringLiteral(
             "save(parts)\n"
             "data = bytearray(open(out, 'rb').read())\n"
             "at = data.find(b'PK\\x01\\x02')\n"
             "while at >= 0:\n"
             "    n = struct.unpack_from('<H', data, at + 28)[0]\n"
             "    if data[at + 46:at + 46 + n] == b'xl/worksheets/sheet1.xml':\n"
             "        struct.pack_into('<I', data, at + 24, 0x80000000)\n"
             "    at = data.find(b'PK\\x01\\x02', at + 1)\n"
             "open(out, 'wb').write(bytes(data))\n"),
         "declares"},
        {"bomb_honest.xlsx",
         QStringLiteral("import shutil\n"
                        "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                        "    for n, b in parts.items():\n"
                        "        if n != 'xl/sharedStrings.xml': z.writestr(n, b)\n"
                        "    with z.open('xl/sharedStrings.xml', 'w', force_zip64=False) as f:\n"
                        "        f.write(b'<sst>')\n"
                        "        for i in range(70): f.write(b' ' * (1 << 20))\n"
                        "        f.write(b'</sst>')\n"),
         "declares"},
        {"bomb_lying.xlsx",
         QStringLiteral("body = b'<sst>' + b' ' * (70 << 20) + b'</sst>'\n"
                        "c = zlib.compressobj(9, zlib.DEFLATED, -15)\n"
                        "packed = c.compress(body) + c.flush()\n"
                        "del body\n"
                        "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                        "    for n, b in parts.items():\n"
                        "        if n != 'xl/sharedStrings.xml': z.writestr(n, b)\n"
                        "data = bytearray(open(out, 'rb').read())\n"
                        "end = data.rfind(b'PK\\x05\\x06')\n"
                        "count, size, offset = struct.unpack_from('<HIl', data, end + 10)\n"
                        "name = b'xl/sharedStrings.xml'\n"
                        "local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 8, 0, 0, 0, len(packed), 1000, len(name), 0) + name\n"
                        "central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 8, 0, 0, 0, len(packed), 1000,"
                        " len(name), 0, 0, 0, 0, 0, offset) + name\n"
                        "newdir = bytes(data[offset:offset + size]) + central\n"
                        "body = bytes(data[:offset]) + local + packed\n"
                        "tail = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count + 1, count + 1, len(newdir), len(body), 0)\n"
                        "open(out, 'wb').write(body + newdir + tail)\n"),
         "inflates past"},
        {"entities.xlsx",
         writeAll + QStringLiteral(
             "ent = b'<!DOCTYPE sst [<!ENTITY a \"' + b'a' * 64 + b'\"><!ENTITY b \"' + b'&a;' * 64 + b'\">]>'\n"
             "parts['xl/sharedStrings.xml'] = ent + b'<sst>' + b'<si><t>&b;&b;&b;&b;</t></si>' * 1000 + b'</sst>'\n"
             "save(parts)\n"),
         "entities"},
        {"many_strings.xlsx",
         writeAll + QStringLiteral("parts['xl/sharedStrings.xml'] = b'<sst>' + b'<si><t>x</t></si>' * 1000001 + b'</sst>'\n"
                                   "save(parts)\n"),
         "shared strings"},
    };
    for (const Case &c : cases) {
        const QString path = craftedWorkbook(dir, QString::fromLatin1(c.name), c.script);
        // Guards against a script that wrote nothing: a missing file could be refused too, and the
        // case would prove nothing about its content.
        ASSERT_TRUE(QFileInfo::exists(path)) << c.name;
        YdXlsxDocument doc;
        EXPECT_FALSE(doc.loadFile(path)) << c.name;
        EXPECT_FALSE(doc.isLoaded()) << c.name;
        // A refused workbook must leave no half-read sheets behind.
        EXPECT_TRUE(doc.sheetNames().isEmpty()) << c.name;
        EXPECT_TRUE(doc.loadError().contains(QLatin1String(c.reason))) << c.name << ": " << doc.loadError().toStdString();
        // Only the entity case may set this flag; the other four must be refused with it unset.
        EXPECT_EQ(doc.refusedForEntities(), QLatin1String(c.reason) == QLatin1String("entities")) << c.name;
    }
}

TEST(YdXlsxDocument, ReadsOnAWorkerThreadAndReportsRisingProgressToTheEnd)
{
    yd::test::TempDir dir;
    YdXlsxDocument written;
    written.addSheet(QStringLiteral("Big"));
    // The row number makes each text different, so the texts can't collapse into one shared
    // string. Row 3000 gives 9 characters repeated 20 times, 180 in all.
    for (int r = 1; r <= 3000; ++r)
        written.write(r, 1, QStringLiteral("row %1 ").arg(r).repeated(20));
    const QString path = dir.file(QStringLiteral("big.xlsx"));
    ASSERT_TRUE(written.saveAs(path));

    QVector<int> seen;
    YdXlsxDocument doc;
    bool ok = false;
    Qt::HANDLE reader = nullptr;
    std::thread worker([&] {
        reader = QThread::currentThreadId();
        ok = doc.loadFile(path, [&seen](int percent) { seen << percent; });
    });
    // The worker writes `reader`, `ok` and `seen` without a lock. They may be read only after the
    // join, which also makes the writes visible here.
    worker.join();
    EXPECT_NE(reader, QThread::currentThreadId());
    ASSERT_TRUE(ok) << doc.loadError().toStdString();
    // At least two reports are needed, so a single 100 at the end does not pass as progress.
    ASSERT_GE(seen.size(), 2);
    // Equal neighbours are allowed, a step back is not. With the checks on the first and last
    // value this keeps all reports within 0 to 100.
    EXPECT_TRUE(std::is_sorted(seen.cbegin(), seen.cend()));
    EXPECT_GE(seen.first(), 0);
    EXPECT_EQ(seen.last(), 100);
    // The document was loaded on a thread that has ended and must still be usable from this one.
    ASSERT_TRUE(doc.selectSheet(QStringLiteral("Big")));
    EXPECT_EQ(doc.read(3000, 1).toString(), QStringLiteral("row 3000 ").repeated(20));
}
