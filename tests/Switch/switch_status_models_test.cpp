// The switch status texts and tables: rates, counts, run times, the port
// status reply check, and the rows of the status dialog's three tables.
#include "switch_panels_fixture.h"

#include "switchportstatus.h"
#include "ydevicedetails.h"
#include "ydevicestatuspage.h"

#include <QAbstractItemModelTester>

using namespace switch_panels;

namespace {

SwitchPortStatus statusRecord(int port, const QString &category, const QString &link = "online")
{
    SwitchPortStatus s;
    s.port = port;
    s.portName = QStringLiteral("P%1").arg(port);
    s.portCategory = category;
    s.linkState = link;
    return s;
}

QStringList columnTexts(const ydDevStatusModel &m, int column)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.data(m.index(r, column)).toString();
    return out;
}

// Ports 1 to n, each with its index only.
QJsonArray manyPorts(int n)
{
    QJsonArray a;
    for (int i = 1; i <= n; ++i)
        a.append(QJsonObject{{"index", i}});
    return a;
}

QJsonObject statusReplyWith(const QJsonArray &ports, const QJsonObject &extra = {})
{
    QJsonObject data{{"poe_max", "120W"}, {"port_info", ports}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        data.insert(it.key(), it.value());
    return {{"htt_status", 200}, {"data", data}};
}

} // namespace

TEST(SwitchStatusTexts, RatesCountsAndTypes)
{
    const struct {
        quint64 bytesPerSecond;
        const char *text;
    } rates[] = {{0, "--"},          {128, "1024"},         {129, "1.01Kbps"},         {131072, "1024.00Kbps"},
                 {131073, "1.00Mbps"}, {134217728, "1024.00Mbps"}, {134217729, "1.00Gbps"},
                 // A rate beyond what bits per second can hold does not wrap round.
                 {~quint64(0), "17179869184.00Gbps"}};
    for (const auto &r : rates)
        EXPECT_EQ(yd::sw::rateText(r.bytesPerSecond), QLatin1String(r.text)) << r.bytesPerSecond;

    const struct {
        quint64 n;
        const char *text;
    } counts[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {100000, "100,000"}};
    for (const auto &c : counts)
        EXPECT_EQ(yd::sw::groupedCount(c.n), QLatin1String(c.text)) << c.n;

    const struct {
        quint64 type;
        const char *text;
    } types[] = {{0, "Unknown"},          {quint64(7) << 40 | 0x110, "SWITCH"}, {quint64(4) << 40, "IPC"},
                 {quint64(3) << 40 | 1, "NVR"}, {quint64(1) << 40, "DVR"},     {quint64(0x17) << 40, "SWITCH"}};
    for (const auto &t : types)
        EXPECT_EQ(yd::sw::portDeviceTypeText(t.type), QLatin1String(t.text)) << t.type;
}

TEST_F(PanelTexts, RunTimeFillsWeeksDaysHoursMinutesSeconds)
{
    const struct {
        qint64 s;
        QList<qint64> parts;
    } cases[] = {{0, {0, 0, 0, 0, 0}},        {59, {0, 0, 0, 0, 59}},       {60, {0, 0, 0, 1, 0}},
                 {3599, {0, 0, 0, 59, 59}},   {3600, {0, 0, 1, 0, 0}},      {86399, {0, 0, 23, 59, 59}},
                 {86400, {0, 1, 0, 0, 0}},    {604799, {0, 6, 23, 59, 59}}, {604800, {1, 0, 0, 0, 0}},
                 {1300000, {2, 1, 1, 6, 40}}};
    for (const auto &c : cases) {
        EXPECT_EQ(yd::sw::runTimeParts(c.s), c.parts) << c.s;
        const QList<qint64> &p = c.parts;
        EXPECT_EQ(ydDevicedetails::runTimeText(c.s),
                  languageText(2566).arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]).arg(p[4]));
    }
    EXPECT_EQ(ydDevicedetails::powerValue("5.9W"), 5.9);
    EXPECT_EQ(ydDevicedetails::powerValue("W"), 0.0);
    EXPECT_EQ(ydDevicedetails::powerValue("lots"), 0.0);
}

TEST(SwitchStatusReply, WrongFormsAreRefusedAndGoodOnesRead)
{
    const QJsonObject port{{"index", 1}, {"alias", "cam"}, {"device_type", "4398046511105"}, {"ip", "10.0.0.2"},
                           {"multi_channel", 1}, {"output_power", "3W"}, {"send_bytes", 12}, {"receive_rate", "7"}};
    const struct {
        const char *what;
        QJsonObject reply;
        bool refused;
    } cases[] = {
        {"good", statusReplyWith({port}), false},
        // However few ports a switch lists, the form is right.
        {"no ports at all", statusReplyWith({}), false},
        {"no data", QJsonObject{{"htt_status", 200}}, true},
        {"port_info not an array", statusReplyWith({}, {{"port_info", "x"}}), true},
        {"element not an object", statusReplyWith({1}), true},
        {"power as number", statusReplyWith({port}, {{"poe_power", 12}}), true},
        {"index as text", statusReplyWith({QJsonObject{{"index", "1"}}}), true},
        {"counter not a number", statusReplyWith({QJsonObject{{"index", 1}, {"send_bytes", "many"}}}), true},
        {"negative counter", statusReplyWith({QJsonObject{{"index", 1}, {"send_rate", -3}}}), true},
        {"alias as number", statusReplyWith({QJsonObject{{"index", 1}, {"alias", 5}}}), true},
        {"type as bool", statusReplyWith({QJsonObject{{"index", 1}, {"device_type", true}}}), true},
        // The tables are keyed by the index the switch sends.
        {"index past the most ports", statusReplyWith({QJsonObject{{"index", 100000}}}), true},
        {"negative index", statusReplyWith({QJsonObject{{"index", -1}}}), true},
        {"more ports than any switch", statusReplyWith(manyPorts(200)), true},
        {"the most ports", statusReplyWith(manyPorts(yd::sw::kMaxSwitchPorts)), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(!yd::sw::statusReplyProblem(c.reply).isEmpty(), c.refused) << c.what;

    const yd::sw::SwitchStatusReply r = yd::sw::parseStatusReply(statusReplyWith({port}));
    ASSERT_EQ(r.ports.size(), 1);
    EXPECT_EQ(r.poeMax, "120W");
    EXPECT_TRUE(r.sysTime.isEmpty());
    EXPECT_EQ(r.ports[0].deviceType, (quint64(4) << 40) | 1); // a decimal text reads as the number
    EXPECT_EQ(r.ports[0].sendBytes, 12u);
    EXPECT_EQ(r.ports[0].receiveRate, 7u);
    EXPECT_EQ(r.ports[0].sendRatePeak, 0u);
}

TEST_F(PanelTexts, StatusTablesShowEachPortsOwnRecord)
{
    // Ports 1, 2 and 4 (no port 3), an offline port and an uplink.
    SwitchPortStatusMap map;
    map[1] = statusRecord(1, "poe");
    map[1].rateCode = 1;
    map[1].flowControl = true;
    map[1].poeOn = true;
    map[1].outputPower = "3.5W";
    map[1].sendMessages = 1234567;
    map[1].sendRate = 129;
    map[2] = statusRecord(2, "poe", "offline");
    map[2].rateCode = 3;
    map[4] = statusRecord(4, "uplink");
    map[4].rateCode = 1;
    map[4].receiveMessages = 999;

    ydDevStatusModel ports(ydDevStatusModel::PortStatus);
    ydDevStatusModel stats(ydDevStatusModel::Statistics);
    ydDevStatusModel reduced(ydDevStatusModel::ReducedStatistics);
    ydDevStatusModel poe(ydDevStatusModel::PoeStatus);
    QAbstractItemModelTester t1(&ports, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t2(&stats, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t3(&poe, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (ydDevStatusModel *m : {&ports, &stats, &reduced, &poe})
        m->setStatus(map);

    EXPECT_EQ(ports.columnCount(), 4);
    EXPECT_EQ(stats.columnCount(), 9);
    EXPECT_EQ(reduced.columnCount(), 3);
    EXPECT_EQ(poe.columnCount(), 3);
    EXPECT_EQ(ports.headerData(0, Qt::Horizontal).toString(), languageText(1924));
    // Port 4 is on the third row, not hidden behind an empty row of port 3.
    EXPECT_EQ(columnTexts(ports, 0), (QStringList{"P1", "P2", "P4"}));
    EXPECT_EQ(columnTexts(ports, 1), (QStringList{"10M", "--", languageText(1943)}));
    EXPECT_EQ(columnTexts(ports, 2), (QStringList{languageText(1943), "--", languageText(1943)}));
    EXPECT_EQ(columnTexts(ports, 3), (QStringList{languageText(75), "--", languageText(70)}));
    EXPECT_EQ(columnTexts(stats, 2), (QStringList{"1,234,567", "0", "0"}));
    EXPECT_EQ(columnTexts(stats, 5), (QStringList{"1.01Kbps", "--", "--"}));
    EXPECT_EQ(columnTexts(reduced, 2), (QStringList{"0", "0", "999"}));
    // Only the PoE ports have PoE rows.
    EXPECT_EQ(columnTexts(poe, 0), (QStringList{"P1", "P2"}));
    EXPECT_EQ(columnTexts(poe, 1), (QStringList{languageText(75), languageText(70)}));
    EXPECT_EQ(columnTexts(poe, 2), (QStringList{"3.5W", ""}));
    EXPECT_EQ(ports.data(ports.index(0, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_FALSE(ports.data(ports.index(0, 9)).isValid());
}
