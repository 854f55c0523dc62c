// The picture export's files: pictures in the format of their extension at
// their size (read by Qt and by ImageMagick), safe names from device data,
// and the plate lists as CSV and xlsx read back by a spreadsheet library.

#include "date_text.h"
#include "exportfiles.h"

#include "crafted_png.h"
#include "language_text.h"
#include "test_support.h"
#include "ydxlsxdocument.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

using namespace faceexport;

namespace {

void loadTexts()
{
    static const bool loaded = [] {
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        return true;
    }();
    (void)loaded;
}

QByteArray picture(int w, int h, const char *format = "PNG")
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QPainter(&image).fillRect(0, 0, w / 2, h / 2, Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QString run(const QString &program, const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() + QString::fromUtf8(p.readAllStandardError()).trimmed();
}

// The workbook as openpyxl reads it: rows of cell values, then one line per
// picture "row,column,width,height", the widths of columns A and F and the
// height of row 2.
QJsonObject readXlsx(const QString &path)
{
    const char *script = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
rows = [[("" if c is None else str(c)) for c in r] for r in ws.iter_rows(values_only=True)]
pics = [[p.anchor._from.row + 1, p.anchor._from.col + 1, p.width, p.height] for p in ws._images]
print(json.dumps({"rows": rows, "pictures": pics,
                  "widthA": ws.column_dimensions["A"].width, "widthF": ws.column_dimensions["F"].width,
                  "height2": ws.row_dimensions[2].height,
                  "align": [ws["A2"].alignment.horizontal, ws["A2"].alignment.vertical]}))
)";
    const QString out = run("/usr/bin/python3", {"-c", script, path});
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

QList<QStringList> readCsv(const QString &path)
{
    // As a spreadsheet reads it: the byte-order mark names the encoding.
    const char *script =
        "import csv,sys,json\nprint(json.dumps(list(csv.reader(open(sys.argv[1], encoding='utf-8-sig')))))";
    QList<QStringList> out;
    for (const QJsonValue &row : QJsonDocument::fromJson(run("/usr/bin/python3", {"-c", script, path}).toUtf8()).array()) {
        QStringList line;
        for (const QJsonValue &v : row.toArray())
            line << v.toString();
        out << line;
    }
    return out;
}

PlateSnapshotRecord snapshot(const QString &plate, const QString &matched, int direction, quint32 start, int h)
{
    PlateSnapshotRecord s;
    s.plate = plate;
    s.matchedPlate = matched;
    s.direction = direction;
    s.startTime = start;
    s.endTime = start + 5;
    s.groupId = 3;
    s.channelName = "Gate 1";
    s.picture = h > 0 ? picture(80, h, "JPG") : QByteArray("not a picture");
    return s;
}

} // namespace

TEST(ExportPictures, EachExtensionGetsItsFormatAtTheRightSize)
{
    QTemporaryDir dir;
    struct Case {
        const char *extension;
        const char *qtFormat;
        const char *magick;
    };
    const Case cases[] = {{"png", "png", "PNG"}, {"jpg", "jpeg", "JPEG"}, {"bmp", "bmp", "BMP3"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension);
        // The source is a JPEG for every target: the bytes are converted.
        const QString path = freePath(dir.path(), "1700000000000", c.extension);
        ASSERT_TRUE(savePicture(picture(64, 48, "JPG"), path));
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), QByteArray(c.qtFormat));
        EXPECT_EQ(reader.size(), QSize(64, 48));
        EXPECT_EQ(run("identify", {"-format", "%m %w %h", path}), QString("%1 64 48").arg(c.magick));
        // Copied files take the chosen extension's format as well.
        const QString copied = freePath(dir.path(), "copied", c.extension);
        const QString source = dir.filePath("source.png");
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(picture(30, 20));
        f.close();
        ASSERT_TRUE(copyPicture(source, copied));
        EXPECT_EQ(run("identify", {"-format", "%m %w %h", copied}), QString("%1 30 20").arg(c.magick));
        // A file already in that format is copied unchanged.
        const QByteArray original = picture(30, 20, QByteArray(c.extension).toUpper().constData());
        const QString same = dir.filePath(QString("same_source.%1").arg(c.extension));
        QFile g(same);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(original);
        g.close();
        const QString kept = freePath(dir.path(), "kept", c.extension);
        ASSERT_TRUE(copyPicture(same, kept));
        QFile k(kept);
        ASSERT_TRUE(k.open(QIODevice::ReadOnly));
        EXPECT_EQ(k.readAll(), original);
    }
    EXPECT_FALSE(savePicture("not a picture", dir.filePath("broken.png")));
    EXPECT_FALSE(QFile::exists(dir.filePath("broken.png"))) << "a failed picture leaves no file";
    // A picture past the outside picture bound is neither converted nor
    // copied as it is.
    const QByteArray huge = craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff));
    ASSERT_FALSE(QImage::fromData(huge).isNull());
    EXPECT_FALSE(savePicture(huge, dir.filePath("huge.jpg")));
    EXPECT_FALSE(QFile::exists(dir.filePath("huge.jpg")));
    const QString hugeSource = dir.filePath("huge_source.png");
    QFile h(hugeSource);
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    h.write(huge);
    h.close();
    for (const char *name : {"huge_copy.png", "huge_copy.bmp"}) {
        EXPECT_FALSE(copyPicture(hugeSource, dir.filePath(name))) << name;
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name;
    }
    EXPECT_FALSE(savePicture(picture(4, 4), dir.filePath("no/such/folder/x.png")));
}

// Names from device data name files only inside the chosen folder, and a
// second equal name never overwrites the first file.
TEST(ExportPictures, DeviceNamesBecomeSafeNamesAndNothingIsOverwritten)
{
    const struct {
        const char *name;
        const char *base;
    } cases[] = {{"Anna!@30!@1!@", "Anna!@30!@1!@"}, {"../../etc/passwd", "___.._etc_passwd"}, {".hidden", "_hidden"},
                 {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"}, {"..", "picture"}, {"", "picture"},
                 {"  ", "picture"}, {"line\nbreak", "line_break"}};
    for (const auto &c : cases)
        EXPECT_EQ(safeBaseName(QString::fromUtf8(c.name)), QString::fromUtf8(c.base)) << c.name;
    EXPECT_LE(safeBaseName(QString(500, 'x')).size(), 120);

    QTemporaryDir dir;
    const QString base = safeBaseName("Anna!@30!@1!@");
    const QString first = freePath(dir.path(), base, "png");
    ASSERT_TRUE(savePicture(picture(10, 10), first));
    const QString second = freePath(dir.path(), base, "png");
    EXPECT_EQ(second, dir.filePath(base + "(2).png"));
    ASSERT_TRUE(savePicture(picture(20, 20), second));
    EXPECT_EQ(QImage(first).size(), QSize(10, 10)) << "the first member's picture is kept";
    EXPECT_EQ(freePath(dir.path(), base, "png"), dir.filePath(base + "(3).png"));
}

TEST(ExportPictures, PictureKeysFollowTheExportKind)
{
    EXPECT_EQ(pictureKey(0, {}), "FaceImage");
    EXPECT_EQ(pictureKey(1, {}), "ObjectImage");
    EXPECT_EQ(pictureKey(2, QJsonObject{{"Image", "x"}}), "Image");
    EXPECT_EQ(pictureKey(2, QJsonObject{{"Image", QJsonValue::Null}}), "image");
    EXPECT_EQ(pictureKey(2, {}), "image");
    EXPECT_EQ(pictureKey(3, {}), "Image1");
    EXPECT_TRUE(pictureKey(4, {}).isEmpty());
    EXPECT_TRUE(pictureKey(-1, {}).isEmpty());
}

TEST(PlateLists, ASnapshotRecordReadsItsKeys)
{
    const QJsonObject o{{"Chn", 2},         {"GrpId", 7},        {"Type", 1},           {"Direct", 2},
                        {"EndTime", 4000000000.0}, {"SnapId", 3000000000.0}, {"StartTime", 1714999510},
                        {"MatchedPlate", "AB123"}, {"Plate", "AB123"}, {"StrChn", "Gate"}, {"UUId", "u-1"},
                        {"ObjectImage", QString::fromLatin1(picture(5, 5).toBase64())}};
    const PlateSnapshotRecord r = PlateSnapshotRecord::fromJson(o);
    EXPECT_EQ(r.channel, 2);
    EXPECT_EQ(r.groupId, 7);
    EXPECT_EQ(r.direction, 2);
    EXPECT_EQ(r.endTime, 4000000000u);
    EXPECT_EQ(r.snapshotId, 3000000000u);
    EXPECT_EQ(r.startTime, 1714999510u);
    EXPECT_EQ(r.channelName, "Gate");
    EXPECT_EQ(QImage::fromData(r.picture).size(), QSize(5, 5));
    const PlateSnapshotRecord empty = PlateSnapshotRecord::fromJson({});
    EXPECT_EQ(empty.startTime, 0u);
    EXPECT_TRUE(empty.plate.isEmpty());
    EXPECT_TRUE(empty.picture.isEmpty());
}

// Fields are quoted, and a value a spreadsheet would run as a formula is
// written as text.
TEST(PlateLists, CsvFieldsAreQuotedAndFormulasNeutralised)
{
    const struct {
        const char *value;
        const char *field;
    } cases[] = {{"AB123", "\"AB123\""},          {"a,b", "\"a,b\""},
                 {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
                 {"+1", "\"'+1\""},               {"-2", "\"'-2\""},
                 {"@SUM(A1)", "\"'@SUM(A1)\""},   {"", "\"\""},
                 {"a=b", "\"a=b\""}};
    for (const auto &c : cases)
        EXPECT_EQ(csvField(QString::fromUtf8(c.value)), QString::fromUtf8(c.field)) << c.value;
}

TEST(PlateLists, ShortListsAsCsvAndXlsxInTheDevicesTime)
{
    loadTexts();
    QTemporaryDir dir;
    PlateListInput in;
    // The device's wall clock, as the plate pages show it, in any zone of
    // the computer.
    const quint32 start = 1714999510; // 2024-05-06 12:45:10 on the device
    const QString onDevice = "2024-05-06T12:45:10";
    in.snapshots << snapshot("AB,123", "", 1, start, 40) << snapshot("=cmd|' /C calc'!A0", "", 2, start + 60, 40);
    const QString csv = dir.filePath("list.csv");
    {
        // A longer file under that name: its tail must not survive.
        QFile old(csv);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'Z'));
    }
    ASSERT_EQ(writePlateCsv(in, csv), ListResult::Written);
    const QList<QStringList> rows = readCsv(csv);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{languageText(154), languageText(1375), languageText(2020), ""}));
    EXPECT_EQ(rows[1], (QStringList{"1", onDevice, "AB,123", ""}));
    EXPECT_EQ(rows[2][2], "'=cmd|' /C calc'!A0");
    QFile raw(csv);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains('Z'));

    const QString xlsx = dir.filePath("list.xlsx");
    ASSERT_EQ(writePlateXlsx(in, xlsx), ListResult::Written);
    const QJsonObject book = readXlsx(xlsx);
    const QJsonArray bookRows = book.value("rows").toArray();
    ASSERT_EQ(bookRows.size(), 3) << QJsonDocument(book).toJson().toStdString();
    EXPECT_EQ(bookRows[0].toArray()[2].toString(), languageText(2020));
    EXPECT_EQ(bookRows[1].toArray()[0].toString(), "1");
    EXPECT_EQ(bookRows[1].toArray()[1].toString(), onDevice);
    EXPECT_EQ(bookRows[2].toArray()[2].toString(), "=cmd|' /C calc'!A0") << "a text cell, not a formula";

    EXPECT_EQ(writePlateCsv(in, dir.filePath("no/folder/list.csv")), ListResult::Failed);
    EXPECT_EQ(writePlateXlsx(in, dir.filePath("no/folder/list.xlsx")), ListResult::Failed);
    // A stop before the first row leaves no short workbook.
    std::atomic<bool> stop{true};
    in.stop = &stop;
    EXPECT_EQ(writePlateXlsx(in, dir.filePath("stopped.xlsx")), ListResult::Stopped);
    EXPECT_FALSE(stop.load()) << "the writer that honours the stop clears it";
    EXPECT_FALSE(QFile::exists(dir.filePath("stopped.xlsx")));
}

// Library details come from the entry of the matched plate; an unmatched
// snapshot keeps group, direction, times, plates and picture.
TEST(PlateLists, DetailedListsCarryTheLibraryAndThePictures)
{
    QTemporaryDir dir;
    PlateListInput in;
    in.groups = groupNames({QJsonObject{{"Id", 3}, {"Name", "Staff"}}});
    LPInfo known;
    known.Id = "AB123";
    known.PlateColor = 7;
    known.Sex = 2;
    known.CarBrand = "Volvo";
    known.Owner = "@owner";
    known.Job = "Driver";
    in.infos.insert(known.Id, known);
    const quint32 start = 1715003110; // 2024-05-06 13:45:10 UTC
    in.snapshots << snapshot("AB123", "AB123", 0, start, 60) << snapshot("ZZ9", "", 1, start + 1, 10)
                 << snapshot("XX1", "NOPE", 2, start + 2, 0);
    const QString csv = dir.filePath("detail.csv");
    ASSERT_EQ(writePlateDetailCsv(in, csv), ListResult::Written);
    const QList<QStringList> rows = readCsv(csv);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].join(','), "Channel,Start Time,End Time,Snaped License Plate,Matched License Plate,Group,Color,"
                                 "Direction,Car Brand,Car Type,Owner,Gender,Id Code,Occupation,Phone,Residence,Remark,");
    EXPECT_EQ(rows[1], (QStringList{"Gate 1", "2024-05-06 13:45:10", "2024-05-06 13:45:15", "AB123", "AB123", "Staff",
                                    "Other", "NA", "Volvo", "", "'@owner", "female", "", "Driver", "", "", "", ""}));
    EXPECT_EQ(rows[2].mid(5, 4), (QStringList{"Staff", "", "IN", ""}));
    EXPECT_EQ(rows[3].mid(7, 2), (QStringList{"OUT", ""})) << "a matched plate without entry: no library values";

    const QString xlsx = dir.filePath("detail.xlsx");
    QList<int> progress;
    in.rowWritten = [&](int done) { progress << done; };
    // The third snapshot has no loadable picture: the list is written, but
    // reported failed.
    EXPECT_EQ(writePlateDetailXlsx(in, xlsx), ListResult::Failed);
    EXPECT_EQ(progress, (QList<int>{1, 2, 3}));
    const QJsonObject book = readXlsx(xlsx);
    const QJsonArray bookRows = book.value("rows").toArray();
    ASSERT_EQ(bookRows.size(), 4) << QJsonDocument(book).toJson().toStdString();
    EXPECT_EQ(bookRows[0].toArray().size(), 18);
    EXPECT_EQ(bookRows[0].toArray()[5].toString(), "License Plate Image");
    EXPECT_EQ(bookRows[1].toArray()[7].toString(), "Other");
    EXPECT_EQ(bookRows[1].toArray()[12].toString(), "female");
    EXPECT_EQ(bookRows[2].toArray()[6].toString(), "Staff");
    EXPECT_EQ(bookRows[2].toArray()[8].toString(), "IN");
    EXPECT_EQ(bookRows[2].toArray()[12].toString(), "");
    const QJsonArray pics = book.value("pictures").toArray();
    ASSERT_EQ(pics.size(), 2);
    EXPECT_EQ(pics[0].toArray()[0].toInt(), 2);
    EXPECT_EQ(pics[0].toArray()[1].toInt(), 6);
    EXPECT_EQ(pics[1].toArray()[0].toInt(), 3);
    // The writer stores the width with its cell padding.
    EXPECT_NEAR(book.value("widthA").toDouble(), 25, 1);
    EXPECT_NEAR(book.value("widthF").toDouble(), 40, 1);
    EXPECT_EQ(book.value("height2").toDouble(), 60);
    EXPECT_EQ(book.value("align").toArray()[0].toString(), "center");
    EXPECT_EQ(book.value("align").toArray()[1].toString(), "top");

    // Stopped after the first row: the rows saved so far stay readable.
    std::atomic<bool> stop{false};
    in.stop = &stop;
    in.rowWritten = [&](int done) {
        if (done == 1)
            stop = true;
    };
    const QString stopped = dir.filePath("stopped.xlsx");
    EXPECT_EQ(writePlateDetailXlsx(in, stopped), ListResult::Stopped);
    EXPECT_EQ(readXlsx(stopped).value("rows").toArray().size(), 2);
    EXPECT_EQ(writePlateDetailXlsx(in, dir.filePath("no/folder/x.xlsx")), ListResult::Stopped);
    in.snapshots.clear();
    EXPECT_EQ(writePlateDetailXlsx(in, dir.filePath("empty.xlsx")), ListResult::Written);
    EXPECT_EQ(readXlsx(dir.filePath("empty.xlsx")).value("rows").toArray().size(), 1);
}

// Plate numbers in Chinese read back as they are in a spreadsheet: every CSV
// list starts with the UTF-8 byte-order mark (once), so the spreadsheet does
// not take the file for the computer's own code page.
TEST(PlateLists, CsvListsCarryTheUtf8MarkSoChinesePlatesReadBack)
{
    loadTexts();
    QTemporaryDir dir;
    PlateListInput in;
    const QString plate = QString::fromUtf8("\xe4\xba\xac" "A12345"); // Beijing
    in.snapshots << snapshot(plate, plate, 1, 1714999510, 20);
    const struct {
        const char *name;
        ListResult (*write)(const PlateListInput &, const QString &);
        int plateColumn;
    } lists[] = {{"short", writePlateCsv, 2}, {"detailed", writePlateDetailCsv, 3}};
    for (const auto &l : lists) {
        SCOPED_TRACE(l.name);
        const QString path = dir.filePath(QString::fromLatin1(l.name) + ".csv");
        ASSERT_EQ(l.write(in, path), ListResult::Written);
        QFile raw(path);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        EXPECT_FALSE(bytes.mid(3).contains("\xEF\xBB\xBF")) << "one mark, at the start";
        EXPECT_TRUE(bytes.contains(plate.toUtf8()));
        const QList<QStringList> rows = readCsv(path);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[1][l.plateColumn], plate);
        EXPECT_FALSE(rows[0][0].startsWith(QChar(0xFEFF))) << "the mark is no part of the first field";
    }
}

// The detailed workbook carries every picture: saved after every row, a long
// list would be written again and again. Its saves are few and spread out,
// yet a list cut off half-way leaves a readable workbook of its rows so far.
TEST(PlateLists, TheDetailedWorkbookIsNotSavedAfterEveryRow)
{
    QTemporaryDir dir;
    PlateListInput in;
    const int rows = 100;
    for (int i = 0; i < rows; ++i)
        in.snapshots << snapshot(QString("P%1").arg(i), "", 1, 1715003110 + i, 12);
    const QString xlsx = dir.filePath("many.xlsx");
    // The rows on disk after each row written: a change is a save.
    QList<int> onDisk;
    in.rowWritten = [&](int) {
        const YdXlsxDocument book(xlsx);
        onDisk << (book.isLoaded() ? book.dimension().lastRow : 0);
    };
    ASSERT_EQ(writePlateDetailXlsx(in, xlsx), ListResult::Written);
    ASSERT_EQ(onDisk.size(), rows);
    int saves = 0;
    for (int i = 0; i < onDisk.size(); ++i)
        saves += onDisk[i] != (i ? onDisk[i - 1] : 0);
    EXPECT_LE(saves, int(std::ceil(std::log2(rows))) + 2) << "about one save per doubling of the rows, not " << rows;
    for (int i = 0; i < onDisk.size(); ++i)
        EXPECT_GE(onDisk[i] - 1, (i + 1) / 2) << "at least half the rows written are on disk, row " << i + 1;
    EXPECT_EQ(onDisk.last(), rows + 1) << "all rows and the header at the end";
    const QJsonObject book = readXlsx(xlsx);
    EXPECT_EQ(book.value("rows").toArray().size(), rows + 1);
    EXPECT_EQ(book.value("pictures").toArray().size(), rows);

    // Stopped after row 37, between two saves: the rows written so far are
    // in the file, with their pictures.
    std::atomic<bool> stop{false};
    in.stop = &stop;
    in.rowWritten = [&](int done) {
        if (done == 37)
            stop = true;
    };
    const QString stopped = dir.filePath("stopped.xlsx");
    EXPECT_EQ(writePlateDetailXlsx(in, stopped), ListResult::Stopped);
    const QJsonObject cut = readXlsx(stopped);
    EXPECT_EQ(cut.value("rows").toArray().size(), 38);
    EXPECT_EQ(cut.value("pictures").toArray().size(), 37);
}
