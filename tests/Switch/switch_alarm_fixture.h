#pragma once
// Switch alarm tests: the English text table, an alarm database of the
// program's template in a temporary folder (connection "Alarm"), switch
// records of kind 7, a model that finds them by id, and the switch alarm
// messages in the switches' format.

#include "deviceiteminfo.h"
#include "ydeventhandlingmodel.h"

#include "databasewrap.h"
#include "language_text.h"
#include "test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

namespace swtest {

// One port element of a message; empty texts are left out.
inline QJsonObject portElement(int port, const QString &category, const QString &link, const QString &poe = QString())
{
    QJsonObject e{{"port", port}, {"port_name", QStringLiteral("Port%1").arg(port)}, {"port_category", category}};
    if (!link.isEmpty())
        e["link_state"] = link;
    if (!poe.isEmpty())
        e["poe_state"] = poe;
    return e;
}

inline QJsonObject message(const QJsonArray &ports, const QString &time = "2026-12-19 10:00:00",
                           bool firstFlag = false, const QJsonArray &system = {})
{
    QJsonObject alarm{{"time", time}, {"system_alarm", system}, {"port_alarm", ports}};
    return QJsonObject{{"data", QJsonObject{{"first_flag", firstFlag}, {"alarm_list", QJsonArray{alarm}}}}};
}

inline QJsonObject powerMessage(const QString &power, const QString &time = "2026-12-19 10:00:00")
{
    return message({}, time, false, QJsonArray{QJsonObject{{"device_name", "sw"}, {"poe_power", power}}});
}

// Runs the sqlite3 program on the database file; its output lines. The
// program's own connection is open on the file meanwhile (opening, reading,
// writing its batches on its own thread): the tool waits for a lock that
// connection holds, as the connection waits for the tool's, rather than
// failing at once with "database is locked".
inline QStringList sqlite3Rows(const QString &file, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), yd::test::sqliteArgs(file, sql));
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {QStringLiteral("sqlite3 failed: ") + QString::fromUtf8(p.readAllStandardError())};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline void loadEnglish() { loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml"); }

// The database, the records and the model; `dbDir` empty: a folder of its own.
class AlarmDb {
public:
    void setUpDb(const QString &dbDir = QString())
    {
        dbFile = (dbDir.isEmpty() ? dir.path() : dbDir) + "/Alarm.db";
        if (QFile::exists(dbFile))
            QFile::remove(dbFile);
        ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/Alarm.db", dbFile));
        QFile::setPermissions(dbFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        openDb();
    }
    void tearDownDb()
    {
        model.reset();
        DataBaseWrap::release(QStringLiteral("Alarm"));
    }
    void openDb()
    {
        DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("Alarm"));
        w->setCreateKey(false);
        w->open(dbFile);
    }
    // A logged-in switch record of kind 7.
    DeviceIteminfo *addSwitch(qint64 id, const QString &name, int ports = 8)
    {
        auto d = std::make_unique<DeviceIteminfo>(false);
        d->m_id = id;
        d->m_name = name;
        d->m_channelNum = uint(ports);
        d->m_onlineState = 0;
        d->m_devType = 7;
        switches.push_back(std::move(d));
        return switches.back().get();
    }
    DeviceIteminfo *findSwitch(qint64 id) const
    {
        for (const auto &d : switches)
            if (d->m_id == id)
                return d.get();
        return nullptr;
    }
    // The program's model over these records; the notice goes to `notices`.
    ydEventHandlingModel *makeModel()
    {
        model = std::make_unique<ydEventHandlingModel>();
        model->setDeviceLookup([this](qint64 id) { return findSwitch(id); });
        model->setNoticeCondition([this] { return topologyOpen; });
        model->setNoticeSink([this](const QString &t) { notices << t; });
        return model.get();
    }
    // The stored rows: "DeviceID|Port|PortInfo|EventContent|Status" in ID order.
    QStringList storedRows() const
    {
        return sqlite3Rows(dbFile, "SELECT DeviceID,Port,PortInfo,EventContent,Status FROM TSwitchAlarmEvent ORDER BY ID");
    }
    // Port, kind and answered flag of each stored row, in table order.
    QStringList answeredRows() const
    {
        return sqlite3Rows(dbFile, "SELECT Port,Status,Resolved FROM TSwitchAlarmEvent ORDER BY ID");
    }
    QString rowText(qint64 id, int port, const QString &portText, int textNo, int kind) const
    {
        return QStringLiteral("%1|%2|%3|%4|%5").arg(id).arg(port).arg(portText, languageText(textNo)).arg(kind);
    }

    yd::test::TempDir dir;
    QString dbFile;
    std::vector<std::unique_ptr<DeviceIteminfo>> switches;
    std::unique_ptr<ydEventHandlingModel> model;
    bool topologyOpen = false;
    QStringList notices;
};

class AlarmDbTest : public ::testing::Test, public AlarmDb {
protected:
    static void SetUpTestSuite() { loadEnglish(); }
    void SetUp() override { setUpDb(); }
    void TearDown() override { tearDownDb(); }
};

} // namespace swtest
