/*
 * Lets tests drive Model_ServiceLocator and then look at what reached the databases. Load events
 * go in through post(), which has them handled before it returns, and a fake provider keeps note
 * of the calls made to it. The static readers fetch flags and day marks with SQL of their own, so
 * a test sees the stored row and not what an object holds in memory. openLocalCopy() has to come
 * before marchDayMarks() and before any step that writes to the "Local" database.
 */
#pragma once
// The service locator under test: its database copy, a device-models provider
// that records what it is asked, and the fixture with its helpers.

#include "localrecordenv.h"
#include "localrecordhooks.h"
#include "app_utils.h"
#include <QSettings>
#include "ydcombobox.h"
#include "devmsgdistributor.h"
#include "alarmcustomerflags.h"
#include "localrecordschedulemodelmng.h"
#include "ydlocalrecordstrategy.h"
#include "device_login_mode.h"
#include "deviceiteminfo.h"
#include "deviceloginitems.h"
#include "httpobj.h"
#include "logincontext.h"
#include "model_msghelper.h"
#include "model_servicelocator.h"
#include "model_settings.h"
#include "program_device_models.h"
#include "program_startup.h"
#include "shell_fixture.h"
#include "ydaccounttablemodel.h"
#include "yddevforcmslogin.h"
#include "databasewrap.h"
#include "dbrecords.h"
#include "ydcuruserright.h"
#include "crowdsetuphooks.h"
#include "program_crowdsetup.h"
#include "ydequipmentmodel.h"
#include "sdk_facade.h"
#include "yddevwrap.h"
#include "ydequipmenttable.h"
#include "ydtreemodel.h"
#include "ydusertable.h"
#include "widget_account_lock.h"
#include "widget_changepwd.h"
#include "widget_syncipc_password.h"
#include "dialog_base.h"
#include "widget_dialogbase.h"
#include "ydchanneldata.h"
#include "openpreviewregistry.h"
#include "previewvideoframe.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenlayout.h"
#include "ydlineedit.h"
#include "ydemailmanager.h"
#include "ydlogtimer.h"
#include "program_localrecord.h"
#include "program_logs.h"
#include "program_preview.h"
#include "previewenv.h"
#include "previewvideosettingenv.h"
#include "ydlocalrecordfileinfotable.h"
#include "ydlocalalarmtable.h"
#include "devevents.h"
#include "devicerecordenv.h"
#include "program_alarms.h"
#include "ydpicoperateobj.h"
#include "alarm_tablemodel.h"
#include "alarmdownloadrec.h"
#include "ydgroupchtable.h"
#include "ydchannelalarmconfig.h"
#include "ydchanneldata.h"
#include "ydtreeenv.h"
#include "ydipcrelationmodel.h"
#include "alarmconfigpage.h"
#include "page_table.h"
#include "ydalarmspktableview.h"
#include <QTableView>
#include <QComboBox>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include "ydalarmlinkdelegate.h"
#include "ydschedulemodel.h"
#include <QTabWidget>
#include "ydspeakercaches.h"
#include "ydspeakertables.h"
#include <QSqlQuery>
#include <QTemporaryDir>
#include "yd_clock.h"
#include "record_file.h"
#include "date_text.h"
#include "test_support.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

#include <QCoreApplication>
#include <QEvent>
#include <QApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "simpplayback.h"
#include "dbevents.h"

namespace locatortest {


// Records the custom events it receives.
class EventLog : public QObject {
public:
    QList<int> types;

protected:
    // QObject::event() passes events of type QEvent::User and above here. Only the type is kept,
    // as a posted event is deleted after its delivery.
    void customEvent(QEvent *e) override { types << int(e->type()); }
};

// Device models that load three tables and report which arrived.
class FakeDeviceModels : public DeviceModelsProvider {
public:
    void create(QObject *) override { ++created; }
    // A non-null marker to compare with; no model lies behind it, so it must never be
    // dereferenced.
    YdEquipmentModel *equipmentModel() const override { return reinterpret_cast<YdEquipmentModel *>(0x1); }
    ydTreeModel *treeModel() const override { return nullptr; }
    ydTreeViewModel *treeViewModel() const override { return nullptr; }
    bool startLoading(QObject *r) override
    {
        // Kept so that a test can see which object was named to get the load events.
        receiver = r;
        return true;
    }
    bool onLoaded(int type) override
    {
        loaded << type;
        // True once all three types have come, in whatever order and however often: 1030, 1032,
        // 1032 still gives false, and 1031 after them gives true, as does each later call.
        return loaded.contains(1030) && loaded.contains(1031) && loaded.contains(1032);
    }
    void destroy() override { ++destroyed; }
    int created = 0, destroyed = 0;
    QObject *receiver = nullptr;
    QList<int> loaded;
};

// Base of the locator's tests. It creates no locator itself: each test builds its own, so that a
// test can prepare database rows first and can also check what is left once the locator is gone.
class ServiceLocator : public ShellDatabaseTest {
protected:
    void TearDown() override
    {
        // The provider is installed through a static call and not on a test's own locator, so it
        // is taken out here, which gtest runs even after a failed ASSERT.
        Model_ServiceLocator::installDeviceModels(nullptr);
        ShellDatabaseTest::TearDown();
    }
    void post(QObject *to, int type, int status)
    {
        // The event must come from new, because postEvent takes ownership and deletes it after
        // delivery. sendPostedEvents() then delivers all events pending in this thread, not just
        // this one, so the caller can check results at once.
        QCoreApplication::postEvent(to, new QDataBaseEvent(type, status, true, nullptr));
        QCoreApplication::sendPostedEvents();
    }
    // The "Local" database from a copy of the shipped template.
    ::testing::AssertionResult openLocalCopy()
    {
        const QString local = dir.file("Local.db");
        // QFile::copy never overwrites, so a second call within the same folder fails here.
        if (!QFile::copy(yd::test::binDir() + "/sqldatabase/Local.db", local))
            return ::testing::AssertionFailure() << "no template to copy";
        // The copy takes on the template's permissions; without this a read-only template would
        // give a database that cannot be written. It has to come before the open. Tests that open
        // this copy release "Local" as their last step.
        QFile::setPermissions(local, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        yddb::localDb()->open(local);
        return ::testing::AssertionSuccess();
    }
    // A channel row of the base database, as the tree would have it.
    static ::testing::AssertionResult addChannelRow(ydChannelData &channel, const QString &name)
    {
        channel.row.Name = name;
        channel.row.GroupID = 1;
        channel.row.DeviceID = 5;
        // The row goes in by address: tests look it up afterwards by channel.row.ID, which they do
        // not set themselves.
        if (!ydgroupChTable().addChannel(&channel.row))
            return ::testing::AssertionFailure() << "channel row not added";
        return ::testing::AssertionSuccess();
    }
    // The stored record flag of a channel row (-1 when there is none).
    static int storedHasRecord(const ydChannelData &channel)
    {
        // Stays -1 when the query fails or finds no row, while a NULL flag reads as 0. The lambda
        // writes to this local by reference, so the result relies on sendSql having run it before
        // returning.
        int stored = -1;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            q.prepare("SELECT HasRecord FROM TGroupChannel WHERE ID = :id");
            q.bindValue(":id", qint64(channel.row.ID));
            if (q.exec() && q.next())
                stored = q.value(0).toInt();
        });
        return stored;
    }
    // The day marks of a channel on a day of March 2026.
    static localflag marchDayMarks(quint64 channelId, int day)
    {
        QByteArray blob;
        yddb::localDb()->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            // A column name cannot be a bound value, so the day is put into the text, without a
            // leading zero: day 4 reads column day4. The month is fixed in the table name, so
            // dates outside March 2026 cannot be read here.
            q.prepare(QStringLiteral("SELECT day%1 FROM TLocalAlarm202603 WHERE ChannelID = :id").arg(day));
            q.bindValue(":id", qint64(channelId));
            if (q.exec() && q.next())
                blob = q.value(0).toByteArray();
        });
        // Tests ask the result by half and kind: testBit(0, kind) for pictures, testBit(1, kind)
        // for recordings, such as testBit(1, 41) for a record alarm.
        return localflag::fromBlob(blob);
    }
};

} // namespace locatortest
