// Steps of the program's start-up that write the main database: the one-time
// take-over of the older brand's database, and what the program installs so
// that new channels get their rights rows.

#include "databasewrap.h"
#include "dbevents.h"
#include "dbrecords.h"
#include "model_servicelocator.h"
#include "program_startup.h"
#include "shell_fixture.h"
#include "ydequipmenttable.h"
#include "ydusertable.h"

#include <QProcess>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <memory>

namespace {

class StartupSteps : public ShellDatabaseTest {
protected:
    // Rows of TChannelRight per account: "user:channel" with all eight rights.
    QStringList rightRows()
    {
        QStringList rows;
        DataBaseWrap::instance(QStringLiteral("base"))->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            q.exec(QStringLiteral("SELECT UserID, GroupChannelID, LiveView + PTZControl + Capture + Record + Playback"
                                  " + DownloadRecord + RemoteRecord + LocalPlayBack FROM TChannelRight"
                                  " ORDER BY UserID, GroupChannelID"));
            while (q.next())
                rows << QStringLiteral("%1:%2 %3").arg(q.value(0).toLongLong()).arg(q.value(1).toLongLong())
                            .arg(q.value(2).toInt());
        });
        return rows;
    }
};

// Collects the table events posted to it.
class TableEvents : public QObject {
public:
    QList<int> statuses;

protected:
    void customEvent(QEvent *e) override
    {
        if (auto *db = dynamic_cast<QDataBaseEvent *>(e))
            statuses << int(db->status());
    }
};

TEST_F(StartupSteps, TakenOverAccountsKeepEveryRightOnTheTakenOverChannels)
{
    // The older brand's file: the super user 1 and the normal user 7, the
    // channels 21 and 22 (and a user of a type the program does not have).
    const QString older = dir.file(QStringLiteral("koral security.db"));
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 yd::test::sqliteArgs(older,
                                      QStringLiteral(".read ") + yd::test::sourceDir() +
                                          QStringLiteral("/tests/db/fixtures/koral_security.sql"),
                                      {QStringLiteral("-bail")}));
    ASSERT_TRUE(sqlite.waitForFinished());
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().constData();
    DataBaseWrap::instance(QStringLiteral("koral security"))->open(older);

    yd::shell::migrateOlderBrand();
    DataBaseWrap::release(QStringLiteral("koral security"));

    EXPECT_EQ(rightRows(), (QStringList{"1:21 8", "1:22 8", "7:21 8", "7:22 8"}));
}

TEST_F(StartupSteps, ANewDevicesChannelsGiveEveryListedAccountItsRights)
{
    std::unique_ptr<YdUser> admin(addAccount(QStringLiteral("admin"), 0));
    std::unique_ptr<YdUser> guard(addAccount(QStringLiteral("guard"), 1));
    Model_ServiceLocator locator;
    locator.createCoreServices();
    Model_ServiceLocator::loadAccounts();

    // The device list adds a device with two channels, as its add dialog does.
    YdDeviceRecord device;
    device.Name = QStringLiteral("nvr");
    YdGroupRecord group;
    group.Name = QStringLiteral("nvr");
    group.parentID = 1;
    YdChannelRecord channels[2];
    channels[1].NO = 1;
    YdEquipmentTable::NewDeviceMap entries;
    entries.insert(0, {&device, &group, {&channels[0], &channels[1]}});
    TableEvents events;
    YdEquipmentTable().addDevices(&entries, &events);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !events.statuses.isEmpty(); }));
    ASSERT_NE(channels[0].ID, 0u);

    // Without its rows a normal account could not see the new channels.
    const QString a = QString::number(admin->ID), g = QString::number(guard->ID);
    const QString c0 = QString::number(channels[0].ID), c1 = QString::number(channels[1].ID);
    EXPECT_EQ(rightRows(), (QStringList{a + ":" + c0 + " 8", a + ":" + c1 + " 8", g + ":" + c0 + " 8",
                                        g + ":" + c1 + " 8"}));
}

} // namespace
