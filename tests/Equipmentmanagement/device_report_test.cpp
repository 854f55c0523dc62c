// The device information report against the simulated device's web API: its
// CSV read back by Python's csv module, devices skipped without the API, the
// overall limit keeping whole sections only.
#include "deviceapi_test_support.h"
#include "devreport.h"
#include "language_text.h"

#include <QProcess>

using apitest::DeviceApiTest;

namespace {

// The report's rows as Python's csv module reads them.
QJsonArray csvRows(const QByteArray &report)
{
    yd::test::TempDir dir;
    const QString path = dir.write(QStringLiteral("report.csv"), report);
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv, json, sys\n"
                            "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                            "    print(json.dumps(list(csv.reader(f))))\n"),
             path});
    p.waitForFinished(20000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

QJsonArray rowStarting(const QJsonArray &rows, const QString &first)
{
    for (const QJsonValue &r : rows)
        if (r.toArray().first().toString() == first)
            return r.toArray();
    return {};
}

} // namespace

TEST(DevReportCsv, FieldsAreQuotedAndFormulaStartsNeutralised)
{
    const struct {
        QString in;
        QByteArray out;
    } cases[] = {
        {QStringLiteral("plain"), "\"plain\""},
        {QStringLiteral("say \"hi\""), "\"say \"\"hi\"\"\""},
        {QStringLiteral("=SUM(A1)"), "\"'=SUM(A1)\""},
        {QStringLiteral("+1"), "\"'+1\""},
        {QStringLiteral("-1"), "\"'-1\""},
        {QStringLiteral("@cmd"), "\"'@cmd\""},
        {QStringLiteral("a=b"), "\"a=b\""},
        {QString(), "\"\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DevReport::csvField(c.in), c.out) << c.in.toStdString();
}

TEST_F(DeviceApiTest, ReportSectionsReadBackWithPythonsCsvModule)
{
    const QString hostile = QStringLiteral("=Gate \"x\", y\nz");
    setDevice({{"base", QJsonObject{{"device_name", hostile}, {"software_version", 5}, {"p2p_id", "P2P9"},
                                    {"mac_address", "+00:11"}, {"hdd_volume", "2"}}},
               {"disks", QJsonArray{QJsonObject{{"id", 1}, {"serial_no", "S1"}, {"model", "M1"}, {"free_size", 1023},
                                                {"total_size", 4096}, {"free_time", 7199}, {"total_time", 36000}},
                                    QJsonObject()}},
               {"channel_info", QJsonObject{{"CH2", QJsonObject{{"alias", "Two"}, {"mainstream", "H.264,1080P,25fps"}}},
                                            {"CH10", QJsonObject{{"alias", "Ten"}, {"state", "Online"}}},
                                            {"CH1", QJsonObject{{"alias", "One, first"}}}}}});
    DeviceIteminfo sdkOnly(true);
    sdkOnly.m_portType = 2; // reached through the SDK protocol only: skipped
    DevReport report;
    report.setIntervals(0, 30000);
    QSignalSpy done(&report, &DevReport::getInfoFinish);
    ASSERT_TRUE(report.start({&sdkOnly, dev}));
    EXPECT_FALSE(report.start({dev})); // one at a time
    ASSERT_TRUE(yd::test::waitUntil([&] { return done.count() == 1; }));
    EXPECT_FALSE(report.running());
    EXPECT_EQ(paths(), (QStringList{"/API/SystemInfo/Base/Get", "/API/StorageConfig/Disk/Get",
                                    "/API/SystemInfo/Channel/Get"}));

    const QByteArray text = report.report();
    EXPECT_TRUE(text.contains("\r\n"));
    const QJsonArray rows = csvRows(text);
    EXPECT_EQ(rows.first().toArray(), QJsonArray{"Information: "});
    EXPECT_EQ(rowStarting(rows, "Device Name"), (QJsonArray{"Device Name", "'" + hostile}));
    EXPECT_EQ(rowStarting(rows, "Software Version"), (QJsonArray{"Software Version", ""}));
    EXPECT_EQ(rowStarting(rows, "IP Address"), (QJsonArray{"IP Address", "127.0.0.1"})); // the stored address
    EXPECT_EQ(rowStarting(rows, "MAC"), (QJsonArray{"MAC", "'+00:11"}));
    EXPECT_EQ(rowStarting(rows, "1"), (QJsonArray{"1", "S1", "M1", "0G/4G", "1Hour/10Hour"}));
    // Channel keys in text order, commas gone from the streams only.
    QStringList keys;
    for (const QJsonValue &r : rows)
        if (r.toArray().first().toString().startsWith("CH"))
            keys << r.toArray().first().toString();
    EXPECT_EQ(keys, (QStringList{"CH1", "CH10", "CH2"}));
    EXPECT_EQ(rowStarting(rows, "CH1")[1].toString(), "One, first");
    EXPECT_EQ(rowStarting(rows, "CH2")[3].toString(), "H.2641080P25fps");
    int sections = 0;
    for (const QJsonValue &r : rows)
        sections += r.toArray() == QJsonArray{"Information: "};
    EXPECT_EQ(sections, 1);
}

TEST_F(DeviceApiTest, ReportTimeLimitKeepsWholeSectionsAndIgnoresLateReplies)
{
    DeviceIteminfo silent(true); // never connected over HTTP: no request goes out
    silent.m_portType = 0;
    DevReport report;
    report.setIntervals(0, 30000);
    QSignalSpy done(&report, &DevReport::getInfoFinish);
    ASSERT_TRUE(report.start({dev, &silent}));
    ASSERT_TRUE(yd::test::waitUntil([&] { return report.report().contains("Channel Information: "); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(done.count(), 0); // waiting for the silent device
    report.timeLimitExpired();
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(report.running());
    const QByteArray kept = report.report();
    // A reply that comes after the limit changes nothing.
    emit dev->SendHttpDevInfo(230, QJsonObject{{"data", QJsonObject{{"device_name", "late"}}}}, 0);
    EXPECT_EQ(report.report(), kept);
    EXPECT_EQ(kept.count("\"Information: \""), 1);
    EXPECT_TRUE(kept.endsWith("\r\n\r\n"));
}

TEST_F(DeviceApiTest, ReportSkipsADeviceWhoseBaseReplyIsEmpty)
{
    setDevice({{"base", QJsonObject()}});
    DevReport report;
    report.setIntervals(0, 30000);
    QSignalSpy done(&report, &DevReport::getInfoFinish);
    ASSERT_TRUE(report.start({dev}));
    ASSERT_TRUE(yd::test::waitUntil([&] { return done.count() == 1; }));
    EXPECT_TRUE(report.report().isEmpty());
    EXPECT_EQ(paths(), QStringList{"/API/SystemInfo/Base/Get"});
}

// A device that fails one of its requests, or answers one after the report
// ended: the report keeps what did arrive, goes on to its end, and a late
// answer changes nothing.
TEST_F(DeviceApiTest, ReportOfAFailingOrLateDeviceKeepsWhatArrived)
{
    yd::test::TempDir dir;
    const QString base = "/API/SystemInfo/Base/Get", disk = "/API/StorageConfig/Disk/Get",
                  channels = "/API/SystemInfo/Channel/Get";
    setDevice({{"base", QJsonObject{{"device_name", "Gate"}}},
               {"disks", QJsonArray{QJsonObject{{"id", 1}, {"serial_no", "S1"}, {"total_size", 4096}}}},
               {"channel_info", QJsonObject{{"CH1", QJsonObject{{"alias", "Door"}}}}}});
    const struct {
        const char *what;
        QString path;
        QString mode;
        QJsonObject extra;
        bool section, disks, chans; // what the report holds
        bool endsByLimit;
    } cases[] = {
        {"every request answered", base, "auto", {}, true, true, true, false},
        {"base answers 500", base, "error", {{"status", 500}}, false, false, false, false},
        {"base not JSON", base, "nonjson", {}, false, false, false, false},
        {"disks answer 500", disk, "error", {{"status", 500}}, true, false, true, false},
        {"channels cut short", channels, "cut", {}, true, true, false, false},
        {"base after the limit", base, "auto", {{"hold", 0.6}}, false, false, false, true},
        {"channels after the limit", channels, "auto", {{"hold", 0.6}}, false, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sim.command("http_api", "clear");
        for (const QString &p : {base, disk, channels})
            mode(p, "auto");
        mode(c.path, c.mode, c.extra);
        DevReport report;
        report.setIntervals(0, c.endsByLimit ? 300 : 30000);
        report.setFileName(dir.file("report.csv"));
        QSignalSpy done(&report, &DevReport::getInfoFinish);
        ASSERT_TRUE(report.start({dev}));
        ASSERT_TRUE(yd::test::waitUntil([&] { return done.count() == 1; }));
        ASSERT_TRUE(settle());
        QCoreApplication::processEvents();
        EXPECT_EQ(done.count(), 1);
        EXPECT_FALSE(report.running());
        const QByteArray text = report.report();
        // A section is whole or absent: a late part never completes one.
        EXPECT_EQ(text.contains("Gate"), c.section) << text.toStdString();
        EXPECT_EQ(text.contains("S1"), c.disks) << text.toStdString();
        EXPECT_EQ(text.contains("Door"), c.chans) << text.toStdString();
        // Any missing part is told, not shown as a success.
        const bool whole = c.section && c.disks && c.chans;
        EXPECT_EQ(report.incompleteDevices(), whole ? 0 : 1);
        recEnv.calls.clear();
        report.writeFile();
        QFile f(dir.file("report.csv"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), text);
        QStringList failures;
        for (const auto &call : recEnv.calls)
            if (call.what == "toast" && call.a == 0)
                failures << call.obj.value("text").toString();
        if (whole)
            EXPECT_TRUE(failures.isEmpty());
        else
            EXPECT_EQ(failures, QStringList{languageText(3473).arg(dir.file("report.csv")).arg(1)});
    }
}
