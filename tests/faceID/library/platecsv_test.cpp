// The plate record's words and the plate CSV file: what the writer makes
// (read back by Python's csv module, as a spreadsheet or script would) and
// what the reader takes, refuses and skips.

#include "lpinfo.h"
#include "platecsv.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Brand, owner and id code are built from the plate number, so a field that ends up in another
// plate's row is noticed. Commas, quotes and formula leads in the number also reach those fields.
QJsonObject csvPlate(const QString &id, int colour = 0, int sex = 0, const QString &remark = QString())
{
    return QJsonObject{{"Id", id},        {"PlateColor", colour}, {"CarBrand", "Brand " + id},
                       {"CarType", "SUV"}, {"Owner", "Owner " + id}, {"Sex", sex},
                       {"IdCode", "ID-" + id}, {"Phone", "555"},  {"Domicile", "Town"},
                       {"Job", "Driver"},  {"Remark", remark}};
}

// The order is the order of the fields in a row: the checks below read the colour at index 1 and
// the remark at index 10.
const QStringList kCsvTitles{"Plate", "Colour", "Brand", "Type", "Owner", "Sex",
                             "ID", "Phone", "Domicile", "Job", "Remark"};

// The rows Python's csv module reads from a file (UTF-8).
QList<QStringList> pythonRows(const QString &path)
{
    // The path is passed as an argument of its own, with no shell in between. With newline=''
    // Python leaves line ends to the csv module, so line feeds inside quoted fields survive.
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c", "import csv, json, sys\n"
                   "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                   "    print(json.dumps(list(csv.reader(f))))",
             path});
    // These checks do not stop the test. If Python fails, its output parses to no rows, and the
    // caller's check of the row count ends the test.
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &f : row.toArray())
            fields << f.toString();
        rows << fields;
    }
    return rows;
}

TEST(PlateWords, ColourAndSexWordsBothWays)
{
    // readBack is kept apart from code because the words are fewer than the possible codes: 7 and
    // -1 both become "Other", which reads back as 5.
    struct Case {
        int code;
        const char *word;
        int readBack;
    };
    const Case colours[] = {{0, "Blue", 0},  {1, "Green", 1}, {2, "Yellow", 2}, {3, "Black", 3},
                            {4, "White", 4}, {5, "Other", 5}, {7, "Other", 5},  {-1, "Other", 5}};
    for (const Case &c : colours) {
        EXPECT_EQ(plateColorWord(c.code), QString(c.word)) << c.code;
        EXPECT_EQ(plateColorCode(plateColorWord(c.code)), c.readBack) << c.code;
    }
    // Words are matched without regard to case, and an unknown colour falls to 5, "Other".
    EXPECT_EQ(plateColorCode("bLuE"), 0);
    EXPECT_EQ(plateColorCode("Purple"), 5);
    EXPECT_EQ(plateSexWord(0), "Male");
    // The way back is not exact here either: 2 is written as "Female" and that word reads as 1. An
    // unknown word reads as 0, unlike an unknown colour.
    EXPECT_EQ(plateSexWord(2), "Female");
    EXPECT_EQ(plateSexCode("FEMALE"), 1);
    EXPECT_EQ(plateSexCode("male"), 0);
    EXPECT_EQ(plateSexCode("unknown"), 0);
}

TEST(PlateRecordJson, ARequestCarriesTheChannelsUnderBothKeys)
{
    PlateRecord r;
    r.Id = "AB123";
    r.PlateColor = 2;
    r.EnableChnAlarm = QJsonArray{3};
    const QJsonObject o = lpInfoToJson(r, 17);
    EXPECT_EQ(o.value("GrpId").toInt(), 17);
    EXPECT_EQ(o.value("EnableChnAlarm"), o.value("Enablechannelarray"));
    // "Sex" comes as a text and "Remark" as a number, both the wrong type. Neither is converted;
    // each field keeps its default.
    const PlateRecord back = lpInfoFromJson(QJsonObject{{"Id", "X"}, {"Sex", "1"}, {"Remark", 5}});
    EXPECT_EQ(back.Sex, 0) << "a number only";
    EXPECT_TRUE(back.Remark.isEmpty()) << "a text only";
    EXPECT_EQ(back.checkState, 0);
    EXPECT_EQ(back.importStatus, 0);
}

// Values with commas, quotes, line feeds, carriage returns, non-ASCII
// text and formula leads come back exactly (carriage returns dropped), and
// Python sees eleven fields per plate with the formulas made inert.
TEST(PlateCsvFile, AWrittenFileReadsBackAndIsPlainCsv)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plates.csv");
    // Each plate carries its own difficulty: a comma with quotes, non-ASCII text with a CRLF and
    // an unknown colour 9, formula leads, and a value that already starts with an apostrophe.
    const QList<QJsonObject> plates{csvPlate("A1", 0, 0, "plain"),
                                    csvPlate("B,2", 3, 1, "say \"hi\", then go"),
                                    csvPlate("京A12345", 9, 2, "line one\r\nline two"),
                                    csvPlate("=HYPERLINK(\"x\")", 1, 0, "+1 -2 @3"),
                                    csvPlate("'quoted", 4, 1, "-minus")};
    QJsonArray array;
    for (const QJsonObject &p : plates)
        array << p;
    {
        // Fills the file with far more bytes than the plates need. Writing over it without
        // truncation would leave a tail of z, a letter that none of the plates contains. The inner
        // scope closes the file before the writer opens it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'z'));
    }
    ASSERT_TRUE(platecsv::writeFile(path, kCsvTitles, array));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains('z')) << "the file is truncated on open";
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_TRUE(bytes.startsWith(kCsvTitles.join(',').toUtf8() + ",\n"));

    // The reader takes the guarding apostrophe off again, so "=HYPERLINK" and "'quoted" are
    // compared below with their original values.
    const platecsv::ReadResult read = platecsv::parse(bytes);
    EXPECT_TRUE(read.badLines.isEmpty());
    ASSERT_EQ(read.records.size(), plates.size());
    for (int i = 0; i < plates.size(); ++i) {
        const QJsonObject &p = plates[i];
        const PlateRecord &r = read.records[i];
        SCOPED_TRACE(p.value("Id").toString().toStdString());
        EXPECT_EQ(r.Id, p.value("Id").toString());
        // Compared through the words, as the file holds no codes: colour 9 is written as "Other"
        // and comes back as 5.
        EXPECT_EQ(r.PlateColor, plateColorCode(plateColorWord(p.value("PlateColor").toInt())));
        // Sex 2 comes back as 1, since both are written as "Female".
        EXPECT_EQ(r.Sex, p.value("Sex").toInt() == 0 ? 0 : 1);
        EXPECT_EQ(r.Owner, p.value("Owner").toString());
        EXPECT_EQ(r.Remark, p.value("Remark").toString().remove('\r'));
        EXPECT_TRUE(r.EnableChnAlarm.isEmpty() && r.VoicePromptsTm.isEmpty()) << "not part of the file";
    }

    const QList<QStringList> rows = pythonRows(path);
    ASSERT_EQ(rows.size(), plates.size() + 1);
    EXPECT_EQ(rows.first(), kCsvTitles + QStringList{QString()}) << "the header ends with a comma";
    // What a spreadsheet shows: no carriage return, and a value that would
    // start a formula (or starts with the apostrophe that guards one) behind
    // an apostrophe.
    auto inert = [](QString v) {
        v.remove('\r');
        if (!v.isEmpty() && QString("=+-@'\t").contains(v.at(0)))
            v.prepend('\'');
        return v;
    };
    for (int i = 0; i < plates.size(); ++i) {
        // Row 0 is the header, so plate i is in row i + 1. Plate rows have no trailing comma and
        // therefore one field fewer than the header.
        ASSERT_EQ(rows[i + 1].size(), platecsv::kFields);
        EXPECT_EQ(rows[i + 1].first(), inert(plates[i].value("Id").toString()));
        EXPECT_EQ(rows[i + 1].at(1), plateColorWord(plates[i].value("PlateColor").toInt()));
        EXPECT_EQ(rows[i + 1].at(10), inert(plates[i].value("Remark").toString()));
    }
    // Two results are also written out in full, so that they do not depend on the helper above.
    // Rows 4 and 5 are plates 3 and 4.
    EXPECT_EQ(rows[4].at(10), "'+1 -2 @3");
    EXPECT_EQ(rows[5].at(10), "'-minus");
}

// Covers a missing parent folder, which the writer does not create, and a path that is itself a
// folder. Both must be reported through the return value.
TEST(PlateCsvFile, AFileThatCannotBeOpenedIsNotWritten)
{
    QTemporaryDir dir;
    EXPECT_FALSE(platecsv::writeFile(dir.filePath("no/such/folder/p.csv"), kCsvTitles, QJsonArray{csvPlate("A")}));
    EXPECT_FALSE(platecsv::writeFile(dir.path(), kCsvTitles, QJsonArray{csvPlate("A")})) << "a folder";
}

TEST(PlateCsvFile, TheReaderRefusesBrokenLinesByNumber)
{
    struct Case {
        const char *name;
        QByteArray body;  // after the header line
        QStringList ids;  // the plates read
        QList<int> bad;   // lines refused
    };
    // The byte order mark stands before the header in each case here, and the plates must read the
    // same with it.
    const QByteArray bom = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"good", "A1,Blue\nB2,green,x\n", {"A1", "B2"}, {}},
        {"blank lines skipped", "\n\nA1\n\r\n\nB2\n", {"A1", "B2"}, {}},
        {"windows line ends", "A1,White\r\nB2,Black\r\n", {"A1", "B2"}, {}},
        {"empty plate number", "A1\n,Blue,x\n  ,Green\nB2\n", {"A1", "B2"}, {3, 4}},
        {"open quote to the end", "A1\n\"B2,Blue\nC3\n", {"A1"}, {3}},
        {"text after a closing quote", "\"A1\"x,Blue\nB2\n", {"B2"}, {2}},
        {"not UTF-8", "A1,\xff\xfe\nB2\n", {"B2"}, {2}},
        {"quoted line feed keeps line numbers", "\"A\n1\",Blue\nB2,Blue\n,x\n", {"A\n1", "B2"}, {5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const platecsv::ReadResult r = platecsv::parse(bom + "Plate,Colour,\n" + c.body);
        QStringList ids;
        for (const PlateRecord &p : r.records)
            ids << p.Id;
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(r.badLines, c.bad);
    }
}

TEST(PlateCsvFile, FieldsDefaultAndExtraFieldsAreIgnored)
{
    // The three lines have one field, thirteen fields, and an empty second field. A missing colour
    // gives 0, whereas one that is present but empty is looked up as a word and gives 5.
    const platecsv::ReadResult r = platecsv::parse(
        "header\nONLY\nFULL,YELLOW,b,t,o,female,i,p,d,j,r,twelfth,more\nEMPTYCOLOUR,,b\n");
    ASSERT_EQ(r.records.size(), 3);
    const PlateRecord &only = r.records[0];
    EXPECT_EQ(only.PlateColor, 0);
    EXPECT_EQ(only.Sex, 0);
    EXPECT_TRUE(only.Owner.isEmpty() && only.Remark.isEmpty());
    const PlateRecord &full = r.records[1];
    EXPECT_EQ(full.PlateColor, 2);
    EXPECT_EQ(full.Sex, 1);
    EXPECT_EQ(full.Remark, "r") << "the twelfth field is ignored";
    EXPECT_EQ(r.records[2].PlateColor, 5) << "a colour field that is there but empty is no known word";
    // A header with no line end and an empty input both yield no records.
    EXPECT_TRUE(platecsv::parse("only the header,\n").records.isEmpty());
    EXPECT_TRUE(platecsv::parse(QByteArray()).records.isEmpty());
}

} // namespace

namespace {

// The first line with anything on it is the header and goes whatever it
// holds: a stray quote there must not swallow the plates below it, and the
// lines after it keep their numbers.
TEST(PlateCsvFile, TheHeaderLineIsSkippedWhateverItHolds)
{
    struct Case {
        const char *name;
        QByteArray file;
        QStringList ids;
        QList<int> bad;
    };
    const Case cases[] = {
        {"open quote in the header", "\"Plate,Colour\nA1,Blue\nB2\n", {"A1", "B2"}, {}},
        {"quoted line end in the header", "Plate,\"Col\nour\"\nA1\n", {"A1"}, {}},
        {"blank lines before the header", "\n\r\n\"Plate\nA1\n,x\n", {"A1"}, {5}},
        {"header only, with an open quote", "\"Plate,Colour\n", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const platecsv::ReadResult r = platecsv::parse(c.file);
        QStringList ids;
        for (const PlateRecord &p : r.records)
            ids << p.Id;
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(r.badLines, c.bad);
    }
}

} // namespace
