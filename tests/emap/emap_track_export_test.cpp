// The export of a person track over a loaded channel tree: rows in track
// order, the device column by login kind, quoting and inert formulas in the
// comma-separated file (read back by Python's csv module), the workbook read
// back by openpyxl, and the suffix rule.

#include "emap_fixture.h"

#include "deviceiteminfo.h"
#include "emaptrackexport.h"

#include <QFile>
#include <QProcess>

namespace {

class EmapTrackExport : public emaptest::EmapTest {
protected:
    void SetUp() override
    {
        EmapTest::SetUp();
        lanId = addDeviceRows("Lobby, east", 1, 1, 4);
        p2pId = addDeviceRows("=HYPERLINK(\"x\")", 1, 1, 4);
        loadAll(false);
        DeviceIteminfo *p2p = list->findDevice(quint64(p2pId));
        ASSERT_TRUE(p2p);
        p2p->m_p2pType = 1;
        p2p->m_p2pId = QStringLiteral("P2P-0042");
        lan = tree->channelsOfDeviceAll(quint64(lanId)).at(0);
        remote = tree->channelsOfDeviceAll(quint64(p2pId)).at(0);
        const QDateTime t0(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
        // Two hits in the same second: the later stored comes first.
        hits.insert(t0.toSecsSinceEpoch(), {lan->id(), t0, t0.addSecs(3)});
        hits.insert(t0.toSecsSinceEpoch(), {remote->id(), t0, t0.addSecs(9)});
        hits.insert(t0.toSecsSinceEpoch() - 60, {lan->id(), t0.addSecs(-60), t0.addSecs(-50)});
    }
    // Rows as Python reads them back.
    QList<QStringList> readBack(const QString &script, const QString &path)
    {
        QProcess p;
        // Debian's own Python has the packages the tests install.
        p.start("/usr/bin/python3", {"-c", script, path});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QList<QStringList> rows;
        for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            rows << line.split(QChar(0x1f));
        return rows;
    }

    qint64 lanId = 0, p2pId = 0;
    ydChannelData *lan = nullptr, *remote = nullptr;
    EmapTrackHits hits;
    QStringList toasts;
    emaptrack::Toast toast = [this](const QString &t, bool ok, int) { toasts << (ok ? "ok:" : "fail:") + t; };
};

TEST_F(EmapTrackExport, CsvRowsInTrackOrderQuotedAndInert)
{
    const QString path = dir.file("track.csv");
    ASSERT_TRUE(emaptrack::exportTrack(hits, path, toast));
    EXPECT_EQ(toasts, QStringList{"ok:" + path});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.peek(3) == QByteArray("\xEF\xBB\xBF"));
    const QList<QStringList> rows = readBack(
        "import csv,sys\nfor r in csv.reader(open(sys.argv[1],encoding='utf-8',newline='')): print('\\x1f'.join(r))",
        path);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], emaptrack::headerCells());
    struct Row { const char *no, *start, *end, *where, *device; };
    const Row want[] = {
        {"1", "03/04/2026 05:05:07", "03/04/2026 05:05:17", "127.0.0.1", "Lobby, east"},
        {"2", "03/04/2026 05:06:07", "03/04/2026 05:06:16", "P2P-0042", "'=HYPERLINK(\"x\")"},
        {"3", "03/04/2026 05:06:07", "03/04/2026 05:06:10", "127.0.0.1", "Lobby, east"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(rows[i + 1].size(), 6);
        EXPECT_EQ(rows[i + 1][0], want[i].no);
        EXPECT_EQ(rows[i + 1][1], want[i].start);
        EXPECT_EQ(rows[i + 1][2], want[i].end);
        EXPECT_EQ(rows[i + 1][3], want[i].where);
        EXPECT_EQ(rows[i + 1][4], QString::fromUtf8(want[i].device));
    }
    EXPECT_EQ(rows[1][5], lan->name());
}

TEST_F(EmapTrackExport, WorkbookReadsBackWithTheSameRows)
{
    const QString path = dir.file("track.xlsx");
    ASSERT_TRUE(emaptrack::exportTrack(hits, path, toast));
    const QList<QStringList> rows = readBack(
        "import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
        "for r in ws.iter_rows(values_only=True): print('\\x1f'.join('' if v is None else str(v) for v in r))",
        path);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], emaptrack::headerCells());
    EXPECT_EQ(rows[1][0], "1");
    EXPECT_EQ(rows[2][1], "20260304 05:06:07");
    EXPECT_EQ(rows[2][3], "P2P-0042");
    EXPECT_EQ(rows[2][4], "=HYPERLINK(\"x\")");
    EXPECT_EQ(rows[3][0], "3");
}

TEST_F(EmapTrackExport, SuffixEmptyHitsAndUnwritablePaths)
{
    // The suffix in any case chooses the writer; a name neither writer
    // takes writes nothing and says so.
    struct Case {
        const char *name;
        bool written;
    } cases[] = {{"track.CSV", true}, {"track.Xlsx", true}, {"track", false}, {"track.txt", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        const QString path = dir.file(c.name);
        EXPECT_EQ(emaptrack::exportTrack(hits, path, toast), c.written);
        EXPECT_EQ(QFile::exists(path), c.written);
        EXPECT_EQ(toasts, QStringList{c.written ? "ok:" + path : "fail:" + languageText(470)});
    }
    toasts.clear();
    // Nothing to write, or no name: the page has said so already.
    EXPECT_FALSE(emaptrack::exportTrack(EmapTrackHits(), dir.file("none.csv"), toast));
    EXPECT_FALSE(emaptrack::exportTrack(hits, QString(), toast));
    EXPECT_TRUE(toasts.isEmpty());
    // A folder that does not exist: either file fails aloud.
    EXPECT_FALSE(emaptrack::exportCsv(hits, dir.file("no/such/track.csv"), toast));
    EXPECT_EQ(toasts, QStringList{"fail:" + languageText(470)});
    toasts.clear();
    EXPECT_FALSE(emaptrack::exportXlsx(hits, dir.file("no/such/track.xlsx"), toast));
    EXPECT_EQ(toasts, QStringList{"fail:" + languageText(470)});
    // A file the device cannot take whole (a full disk) is no success.
    if (QFile::exists("/dev/full")) {
        toasts.clear();
        EXPECT_FALSE(emaptrack::exportCsv(hits, "/dev/full", toast));
        EXPECT_EQ(toasts, QStringList{"fail:" + languageText(470)});
    }
}

TEST(EmapTrackCsvField, QuotesAndNeutralisesFormulas)
{
    struct Case { const char *in, *out; };
    const Case cases[] = {
        {"plain", "\"plain\""}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"=1+1", "\"'=1+1\""}, {"+1", "\"'+1\""}, {"-1", "\"'-1\""}, {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"", "\"\""}, {"a=b", "\"a=b\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(emaptrack::csvField(c.in), QString(c.out)) << c.in;
}

} // namespace

namespace {

// A hit keeps its camera by id and the export looks it up: a camera the
// lookup no longer knows (deleted since the search) leaves its place and
// names empty and keeps the times; a given lookup is the one asked.
TEST_F(EmapTrackExport, ACameraGoneSinceTheSearchLeavesItsCellsEmpty)
{
    const QDateTime t0(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    const EmapTrackInfo gone{lan->id() + remote->id() + 1000, t0, t0.addSecs(4)};
    struct Case {
        const char *what;
        emaptrack::ChannelLookup lookup;
        EmapTrackInfo hit;
        QStringList place; // where, device, camera
    };
    const Case cases[] = {
        {"the program's tree, a gone camera", {}, gone, {"", "", ""}},
        {"the program's tree, a camera it holds", {}, {lan->id(), t0, t0.addSecs(4)},
         {"127.0.0.1", "Lobby, east", lan->name()}},
        {"a lookup that lost the camera", [](quint64) { return static_cast<ydChannelData *>(nullptr); },
         {lan->id(), t0, t0.addSecs(4)}, {"", "", ""}},
        {"a lookup that finds another id", [this](quint64) { return remote; }, gone,
         {"P2P-0042", "=HYPERLINK(\"x\")", remote->name()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList cells = emaptrack::rowCells(7, c.hit, QStringLiteral("MM/dd/yyyy hh:mm:ss"), c.lookup);
        ASSERT_EQ(cells.size(), 6);
        EXPECT_EQ(cells.mid(0, 3), (QStringList{"7", "03/04/2026 05:06:07", "03/04/2026 05:06:11"}));
        EXPECT_EQ(cells.mid(3), c.place);
    }
}

} // namespace
