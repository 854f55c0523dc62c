// The service locator: its two batches, the first load of the models and the
// end of everything it made.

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

namespace {

// Records the custom events it receives.
class EventLog : public QObject {
public:
    QList<int> types;

protected:
    void customEvent(QEvent *e) override { types << int(e->type()); }
};

// Device models that load three tables and report which arrived.
class FakeDeviceModels : public DeviceModelsProvider {
public:
    void create(QObject *) override { ++created; }
    YdEquipmentModel *equipmentModel() const override { return reinterpret_cast<YdEquipmentModel *>(0x1); }
    ydTreeModel *treeModel() const override { return nullptr; }
    ydTreeViewModel *treeViewModel() const override { return nullptr; }
    bool startLoading(QObject *r) override
    {
        receiver = r;
        return true;
    }
    bool onLoaded(int type) override
    {
        loaded << type;
        return loaded.contains(1030) && loaded.contains(1031) && loaded.contains(1032);
    }
    void destroy() override { ++destroyed; }
    int created = 0, destroyed = 0;
    QObject *receiver = nullptr;
    QList<int> loaded;
};

class ServiceLocator : public ShellDatabaseTest {
protected:
    void TearDown() override
    {
        Model_ServiceLocator::installDeviceModels(nullptr);
        ShellDatabaseTest::TearDown();
    }
    void post(QObject *to, int type, int status)
    {
        QCoreApplication::postEvent(to, new QDataBaseEvent(type, status, true, nullptr));
        QCoreApplication::sendPostedEvents();
    }
    // The "Local" database from a copy of the shipped template.
    ::testing::AssertionResult openLocalCopy()
    {
        const QString local = dir.file("Local.db");
        if (!QFile::copy(yd::test::binDir() + "/sqldatabase/Local.db", local))
            return ::testing::AssertionFailure() << "no template to copy";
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
        if (!ydgroupChTable().addChannel(&channel.row))
            return ::testing::AssertionFailure() << "channel row not added";
        return ::testing::AssertionSuccess();
    }
    // The stored record flag of a channel row (-1 when there is none).
    static int storedHasRecord(const ydChannelData &channel)
    {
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
            q.prepare(QStringLiteral("SELECT day%1 FROM TLocalAlarm202603 WHERE ChannelID = :id").arg(day));
            q.bindValue(":id", qint64(channelId));
            if (q.exec() && q.next())
                blob = q.value(0).toByteArray();
        });
        return localflag::fromBlob(blob);
    }
};

TEST_F(ServiceLocator, BatchesCreateOnceAndTheEndClearsEveryAccessor)
{
    {
        Model_ServiceLocator locator;
        EXPECT_EQ(Model_ServiceLocator::accountModel(), nullptr);
        locator.createCoreServices();
        ydAccountTableModel *accounts = Model_ServiceLocator::accountModel();
        ASSERT_NE(accounts, nullptr);
        EXPECT_EQ(LoginContext::instance().accountModel(), accounts);
        EXPECT_EQ(Model_MsgHelper::instance(), Model_ServiceLocator::msgHelper());
        ASSERT_NE(Model_ServiceLocator::deviceLoginItems(), nullptr);
        EXPECT_EQ(LoginContext::instance().deviceLoginTarget(), Model_ServiceLocator::deviceLoginItems());
        DeviceIteminfo *item = Model_ServiceLocator::deviceLoginItem();
        EXPECT_NE(item, nullptr);

        // A network manager asked for before the second batch is the one it keeps.
        QNetworkAccessManager *early = Model_ServiceLocator::networkManager();
        EXPECT_EQ(httpObj::sharedNetworkManager(), early);

        locator.createCoreServices();
        locator.createModels();
        locator.createModels();
        EXPECT_EQ(Model_ServiceLocator::accountModel(), accounts);
        EXPECT_EQ(Model_ServiceLocator::deviceLoginItem(), item);
        EXPECT_EQ(Model_ServiceLocator::networkManager(), early);
        EXPECT_NE(Model_ServiceLocator::splashScreen(), nullptr);
        EXPECT_NE(Model_ServiceLocator::manualRecordFileTable(), nullptr);
        // The picture search of SDK-road devices is made once; the program's
        // record environment hands it the picture answers at once.
        YdPicOperateObj *pictures = Model_ServiceLocator::picOperateObj();
        ASSERT_NE(pictures, nullptr);
        EXPECT_EQ(YdPicOperateObj::programObject(), pictures);
        QSignalSpy told(pictures, &YdPicOperateObj::updatePlayBackPicForPageReq);
        QDevDataEvent answer(1034, R"({"msgType":"PIC_getPicture","data":{"MsgId":"PicPlayBack","Result":0,"Count":7}})",
                             nullptr);
        yd::shell::programRecordEnv()->picPlaybackReply(&answer);
        ASSERT_EQ(told.count(), 1);
        EXPECT_EQ(told.first().at(0).toInt(), 7);
        // The device list is not in this build: its accessors say so.
        EXPECT_EQ(Model_ServiceLocator::equipmentModel(), nullptr);
        EXPECT_EQ(Model_ServiceLocator::treeModel(), nullptr);
    }
    EXPECT_EQ(Model_ServiceLocator::accountModel(), nullptr);
    EXPECT_EQ(Model_ServiceLocator::deviceLoginItem(), nullptr);
    EXPECT_EQ(Model_ServiceLocator::msgHelper(), nullptr);
    EXPECT_EQ(Model_MsgHelper::instance(), nullptr);
    EXPECT_EQ(Model_ServiceLocator::splashScreen(), nullptr);
    EXPECT_EQ(Model_ServiceLocator::picOperateObj(), nullptr);
    EXPECT_EQ(httpObj::sharedNetworkManager(), nullptr);
    EXPECT_EQ(LoginContext::instance().accountModel(), nullptr);
    EXPECT_EQ(LoginContext::instance().deviceLoginTarget(), nullptr);
}

TEST_F(ServiceLocator, CurrentUserAndItsRightsAreReplacedTogether)
{
    Model_ServiceLocator locator;
    Model_ServiceLocator::setCurrentUser(addAccount("first", 0));
    Model_ServiceLocator::setCurrentUser(addAccount("second", 1));
    ASSERT_NE(Model_ServiceLocator::currentUser(), nullptr);
    EXPECT_EQ(Model_ServiceLocator::currentUser()->Name, "second");
    ASSERT_NE(Model_ServiceLocator::curUserRight(), nullptr);
    EXPECT_EQ(Model_ServiceLocator::curUserRight()->user(), Model_ServiceLocator::currentUser());
}

// The crowd-control set-up asks the current user's right to change AI
// settings: nobody logged in, or a user without it, may not.
TEST_F(ServiceLocator, TheCrowdSetupFollowsTheCurrentUsersAIRight)
{
    Model_ServiceLocator locator;
    yd::shell::installProgramCrowdSetup();
    const struct {
        const char *who;
        YdUser *user;
        bool allowed;
    } cases[] = {
        {"nobody", nullptr, false},
        {"an administrator", addAccount("admin", 0), true},
        {"a user without the right", addAccount("bob", 1, [](YdUser &u) { u.AIConfigOP = false; }), false},
        {"a user with it", addAccount("carol", 1, [](YdUser &u) { u.AIConfigOP = true; }), true},
    };
    for (const auto &c : cases) {
        Model_ServiceLocator::setCurrentUser(c.user);
        EXPECT_EQ(crowdsetup::aiConfigAllowed(), c.allowed) << c.who;
    }
    Model_ServiceLocator::setCurrentUser(nullptr);
    crowdsetup::Hooks::get() = crowdsetup::Hooks();
}

TEST_F(ServiceLocator, WithoutDeviceModelsTheFirstLoadEndsAtOnce)
{
    Model_ServiceLocator locator;
    EventLog first, second;
    Model_ServiceLocator::setMainWindow(&first);
    Model_ServiceLocator::setMainWindow(&second);   // the first registration stays
    EXPECT_EQ(Model_ServiceLocator::mainWindow(), &first);
    Model_ServiceLocator::startLoading(&locator);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(first.types, QList<int>{Model_ServiceLocator::kModelsLoadedEvent});
    EXPECT_TRUE(second.types.isEmpty());
}

TEST_F(ServiceLocator, TheLoadChainWaitsForEveryTableLoad)
{
    FakeDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    {
        Model_ServiceLocator locator;
        EventLog window;
        Model_ServiceLocator::setMainWindow(&window);
        locator.createModels();
        locator.createModels();
        EXPECT_EQ(models.created, 1);
        EXPECT_NE(Model_ServiceLocator::equipmentModel(), nullptr);

        Model_ServiceLocator::startLoading(&locator);
        EXPECT_EQ(models.receiver, &locator);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(window.types.isEmpty());

        post(&locator, 1030, 3);
        post(&locator, 1032, 1);   // an update, not a load: ignored
        post(&locator, 1031, 3);
        EXPECT_TRUE(window.types.isEmpty());
        EXPECT_EQ(models.loaded, (QList<int>{1030, 1031}));
        post(&locator, 1032, 3);
        post(&locator, 1032, 3);   // a later reload ends nothing twice
        EXPECT_EQ(window.types, QList<int>{Model_ServiceLocator::kModelsLoadedEvent});
    }
    EXPECT_EQ(models.destroyed, 1);
}

// Writes a device with its own group and `channels` channels through the
// program's device table, as the device-management page stores one.
quint64 addListedDevice(const QString &name, int channels, int devType = 0)
{
    YdEquipmentTable::NewDeviceMap entries;
    auto *dev = new YdDeviceRecord;
    dev->Name = name;
    dev->DevType = devType;
    dev->Address = QStringLiteral("127.0.0.1");
    dev->Port = 1;
    dev->ChannelNum = uint(channels);
    auto *group = new YdGroupRecord;
    group->Name = name;
    group->parentID = 1;
    group->GroupType = 1;
    QList<YdChannelRecord *> list;
    for (int c = 0; c < channels; ++c) {
        auto *ch = new YdChannelRecord;
        ch->Name = QStringLiteral("%1 CH%2").arg(name).arg(c + 1);
        ch->NO = quint64(c);
        list << ch;
    }
    entries.insert(0, {dev, group, list});
    YdEquipmentTable().addDevices(&entries, nullptr);
    DataBaseWrap::instance(QStringLiteral("base"))->sendSql({});
    EXPECT_GT(dev->ID, 0);
    const quint64 id = quint64(dev->ID);
    delete dev;
    delete group;
    qDeleteAll(list);
    return id;
}

// The stored id of a channel row, by its name.
qint64 channelRowId(const QString &name)
{
    qint64 id = 0;
    DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare("SELECT ID FROM TGroupChannel WHERE Name = :n");
        q.bindValue(":n", name);
        if (q.exec() && q.next())
            id = q.value(0).toLongLong();
    });
    return id;
}

// The program's device models behind the locator: the listed devices reach
// the list, their groups and channels the built tree; with no main window
// nobody is logged in and nothing is told the load ended.
TEST_F(ServiceLocator, TheProgramsDeviceModelsLoadListAndTreeFromTheDatabase)
{
    addListedDevice(QStringLiteral("Gate"), 2);
    addListedDevice(QStringLiteral("Hall"), 3);
    ProgramDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    {
        Model_ServiceLocator locator;
        locator.createModels();
        YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
        ydTreeModel *tree = Model_ServiceLocator::treeModel();
        ASSERT_TRUE(list && tree);
        EXPECT_EQ(Model_ServiceLocator::treeViewModel(), nullptr);
        Model_ServiceLocator::startLoading(&locator);
        ASSERT_TRUE(yd::test::waitUntil([&] { return !tree->buildPending(); }, 10000));
        ASSERT_EQ(list->rowCount(), 2);
        ydItemData *top = tree->rootItem()->childAt(0);
        ASSERT_TRUE(top);
        QStringList shown;
        for (DeviceIteminfo *d : list->allDevices()) {
            ydGroupData *g = tree->findGroup(quint64(d->m_groupId));
            ASSERT_TRUE(g) << d->m_name.toStdString();
            EXPECT_EQ(g->parentItem(), top);
            shown << QString("%1 %2").arg(d->m_name).arg(g->childCount());
            EXPECT_EQ(d->connection(), nullptr);
        }
        shown.sort();
        EXPECT_EQ(shown, (QStringList{"Gate 2", "Hall 3"}));
        EXPECT_FALSE(list->batchLoginActive());
    }
    EXPECT_EQ(Model_ServiceLocator::equipmentModel(), nullptr);
    EXPECT_EQ(Model_ServiceLocator::treeModel(), nullptr);
}

// Each finished parameter request reaches the program's device list (which
// holds a deletion back while a request of that device runs), through the
// locator's own set-up; none in device-login mode, none once the locator went.
TEST_F(ServiceLocator, FinishedParameterRequestsReachTheDeviceList)
{
    struct Receiver : QObject {
        int answers = 0;
        void customEvent(QEvent *) override { ++answers; }
    } receiver;
    ydDevWrap *wrap = ydDevWrap::instance();
    ASSERT_TRUE(wrap);
    void *context = sdk_create_device_context(0);
    // One request to its end: its answer, then a second answer that shows
    // the first request finished; what it posted meanwhile is delivered.
    const auto runRequest = [&] {
        receiver.answers = 0;
        wrap->queryParam(0, context, 5, QStringLiteral("{\"message\": 5}"), &receiver);
        wrap->queryParam(0, context, 6, QStringLiteral("{\"message\": 6}"), &receiver);
        EXPECT_TRUE(yd::test::waitUntil([&] { return receiver.answers == 2; }, 10000));
        QCoreApplication::processEvents();
    };
    ProgramDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    {
        Model_ServiceLocator locator;
        locator.createModels();
        YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
        ASSERT_TRUE(list);
        QSignalSpy done(list, &YdEquipmentModel::CompleteQueryDevInfo);
        const struct {
            int mode;
            int told;
        } cases[] = {{0, 2}, {1, 0}, {0, 2}};
        for (const auto &c : cases) {
            DeviceLoginMode = c.mode;
            done.clear();
            runRequest();
            EXPECT_EQ(done.count(), c.told) << "device-login mode " << c.mode;
        }
        DeviceLoginMode = 0;
    }
    runRequest(); // nobody to tell: nothing happens
    EXPECT_EQ(Model_ServiceLocator::equipmentModel(), nullptr);
    wrap->removeReceiver(&receiver);
    wrap->removeContext(context);
    sdk_destroy_device_context(0, context);
}

// The speaker caches follow the device list: once the devices are in, the
// relation cache names the speaker of its stored camera channel and the
// alarm audio cache holds the speaker's stored row (kept, since its speaker
// is listed). The camera rows the speaker pages edit belong to the locator;
// all of them go with it.
TEST_F(ServiceLocator, TheSpeakerCachesReloadOnceTheDevicesAreInAndGoWithTheLocator)
{
    const QString alarm = dir.file("Alarm.db");
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/Alarm.db", alarm));
    QFile::setPermissions(alarm, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap::instance("Alarm")->open(alarm);
    addListedDevice(QStringLiteral("Gate"), 2);
    const qint64 hall = qint64(addListedDevice(QStringLiteral("Hall speaker"), 0, 1000));
    const qint64 served = channelRowId(QStringLiteral("Gate CH2"));
    ASSERT_GT(served, 0);
    ASSERT_TRUE(ydSpeakerChannelTable().insertRelations({{hall, {served}}}));
    SpeakerAlarmConfig row;
    row.DeviceID = hall;
    row.number = 1;
    row.AlarmType = 3;
    row.Type = SpeakerAlarmConfig::File;
    row.Path = QStringLiteral("/srv/audio/siren.wav");
    row.PlayCount = 2;
    ASSERT_TRUE(ydSpeakerAlarmConfigTable().insertConfigs({row}));

    ProgramDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    {
        Model_ServiceLocator locator;
        locator.createModels();
        YdIpcRelationModel *cameras = Model_ServiceLocator::ipcRelationModel();
        ASSERT_NE(cameras, nullptr);
        EXPECT_EQ(cameras->parent(), &locator);
        ydSpeakerRelation *relation = ydSpeakerRelation::instance();
        ydSpeakerAlarmConfig *configs = ydSpeakerAlarmConfig::instance();
        ASSERT_TRUE(relation && configs);
        ydTreeModel *tree = Model_ServiceLocator::treeModel();
        YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
        Model_ServiceLocator::startLoading(&locator);
        ASSERT_TRUE(yd::test::waitUntil([&] { return !tree->buildPending() && list->rowCount() == 2; }, 10000));
        DeviceIteminfo *speaker = list->findDevice(quint64(hall));
        ASSERT_NE(speaker, nullptr);
        ydChannelData *channel = tree->findChannelById(quint64(served), 3);
        ASSERT_NE(channel, nullptr);
        ASSERT_TRUE(yd::test::waitUntil([&] { return relation->speakerForChannel(channel) != nullptr; }, 10000))
            << "the relation is read once the devices and channels are in";
        EXPECT_EQ(relation->speakerForChannel(channel), speaker);
        // The tree marks the served channel with its speaker's name.
        yd::shell::installProgramTreeHooks();
        EXPECT_EQ(YdTreeEnv::instance()->speakerForChannel(channel), "Hall speaker");
        ydChannelData *other = tree->findChannelById(quint64(channelRowId(QStringLiteral("Gate CH1"))), 3);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(YdTreeEnv::instance()->speakerForChannel(other), "");
        YdTreeEnv::install(nullptr);
        ASSERT_TRUE(yd::test::waitUntil([&] { return configs->configsOfSpeaker(speaker).size() == 1; }, 10000));
        EXPECT_EQ(configs->configsOfSpeaker(speaker).first(), row);
        QString file;
        int count = 0;
        ASSERT_TRUE(configs->alarmAudio(speaker, 3, &file, &count));
        EXPECT_EQ(file, row.Path);
        EXPECT_EQ(count, 2);
    }
    EXPECT_EQ(Model_ServiceLocator::ipcRelationModel(), nullptr);
    EXPECT_EQ(ydSpeakerRelation::instance(), nullptr);
    EXPECT_EQ(ydSpeakerAlarmConfig::instance(), nullptr);
    DataBaseWrap::release("Alarm");
}

// Page 7 of the program is the alarm configuration page, not the plain page
// of an unbuilt subsystem: three tabs in the standard build, four where the
// build has the IP speaker feature; its speaker camera list edits the
// locator's camera rows, so the rows outlive the page.
TEST_F(ServiceLocator, TheProgramsAlarmConfigurationPageEditsTheLocatorsCameraRows)
{
    useProgramTexts();
    ProgramDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    Model_ServiceLocator locator;
    locator.createModels();
    ASSERT_NE(Model_ServiceLocator::ipcRelationModel(), nullptr);
    yd::shell::installAlarmPages();
    ASSERT_TRUE(pageIsBuilt(7));
    Model_Settings *settings = Model_Settings::instance();
    // The flag goes back to the standard build's even when a check fails.
    struct Restore {
        Model_Settings *s;
        bool value;
        ~Restore() { s->ipSpeakerFeature = value; }
    } restore{settings, settings->ipSpeakerFeature};
    {
        settings->ipSpeakerFeature = false;
        QWidget parent;
        auto *page = qobject_cast<AlarmConfigPage *>(makePage(7, &parent));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->tabs()->count(), 3) << "the standard build has no speaker tab";
    }
    settings->ipSpeakerFeature = true;
    for (int round = 0; round < 2; ++round) {
        QWidget parent;
        auto *page = qobject_cast<AlarmConfigPage *>(makePage(7, &parent));
        ASSERT_NE(page, nullptr) << "round " << round;
        EXPECT_EQ(page->objectName(), "Alarm_Config");
        EXPECT_EQ(page->tabs()->count(), 4);
        ASSERT_NE(page->speakerList(), nullptr);
        EXPECT_EQ(page->speakerList()->table()->model(), Model_ServiceLocator::ipcRelationModel());
    }
    EXPECT_NE(Model_ServiceLocator::ipcRelationModel(), nullptr) << "the rows stay with the locator";
}

// The linkage table's schedule column offers the program's schedule
// templates in the list's order, as they are when the editor opens.
TEST_F(ServiceLocator, TheAlarmLinkageScheduleColumnOffersTheProgramsTemplates)
{
    useProgramTexts();
    ProgramDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    Model_ServiceLocator locator;
    locator.createModels();
    YdScheduleModel *templates = Model_ServiceLocator::scheduleModel();
    ASSERT_NE(templates, nullptr);
    yd::shell::installAlarmPages();
    auto make = [](quint64 id, const QString &name) {
        auto *s = new AlarmScheduleInfo;
        s->ID = id;
        s->Name = name;
        return s;
    };
    templates->adoptLoaded({make(901, QStringLiteral("Nights")), make(902, QStringLiteral("Weekdays"))});
    const int before = templates->rowCount() - 2;

    QTableView table;
    QStandardItemModel cells(1, 12);
    table.setModel(&cells);
    YdAlarmLinkDelegate delegate(&table);
    std::unique_ptr<QWidget> editor(
        delegate.createEditor(table.viewport(), QStyleOptionViewItem(), cells.index(0, alarmlink::ScheduleColumn)));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), before + 2);
    EXPECT_EQ(combo->itemText(before), QStringLiteral("Nights"));
    EXPECT_EQ(combo->itemData(before).toULongLong(), 901u);
    EXPECT_EQ(combo->itemText(before + 1), QStringLiteral("Weekdays"));
    EXPECT_EQ(combo->itemData(before + 1).toULongLong(), 902u);
    alarmlink::setScheduleSource({});
}

// A customer build's alarm flags come from its settings ("build/<name>"):
// the configuration page offers that build's kinds, and the alarm list, the
// distributor and the speakers follow its flags. The standard build has none.
TEST_F(ServiceLocator, TheCustomerBuildsAlarmFlagsReachThePagesTheListAndTheDistributor)
{
    useProgramTexts();
    ProgramDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    QSettings *store = Model_Settings::qsettings();
    ASSERT_NE(store, nullptr);
    const QStringList names = {"customerKoral", "alarmKindCheckFlag", "longPopupHoldFlag", "speakerAlarmFlag",
                               "customerEdition", "sensorAlarmProfile"};
    struct Restore {
        QSettings *store;
        QStringList names;
        ~Restore()
        {
            for (const QString &n : names)
                store->remove(alarmCustomerKey(n.toLatin1().constData()));
        }
    } restore{store, names};
    int standardKinds = -1;
    for (bool customer : {false, true}) {
        SCOPED_TRACE(customer ? "customer build" : "standard build");
        for (const QString &n : names)
            store->setValue(alarmCustomerKey(n.toLatin1().constData()), customer);
        Model_ServiceLocator locator;
        locator.createCoreServices();
        locator.createModels();
        yd::shell::installAlarmPages();
        QWidget parent;
        auto *page = qobject_cast<AlarmConfigPage *>(makePage(7, &parent));
        ASSERT_NE(page, nullptr);
        const int kinds = page->kindSelector()->count();
        if (!customer)
            standardKinds = kinds;
        else
            EXPECT_EQ(standardKinds - kinds, 44 - 19) << "the short kind list";
        alarm_tablemodel *list = alarm_tablemodel::instance();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->hooks().alarmKindCheckFlag, customer);
        EXPECT_EQ(list->hooks().longPopupHoldFlag, customer);
        EXPECT_EQ(list->kindFilter().contains(42), customer) << "sensor alarms listed from the start";
        EXPECT_EQ(bool(list->hooks().speakerAlarm), customer) << "the speakers sound only with speaker alarm audio";
        if (DevMsgDistributor *d = Model_ServiceLocator::devMsgDistributor()) {
            ASSERT_TRUE(bool(d->hooks().customerEdition));
            EXPECT_EQ(d->hooks().customerEdition(), customer);
        }
    }
    const AlarmCustomerFlags none;
    AlarmCustomerFlags f;
    EXPECT_EQ(alarmClipOpenStrategy(none), 0);
    f.playStrategyTwo = true;
    EXPECT_EQ(alarmClipOpenStrategy(f), 2);
    f.customerDorvel = true;
    EXPECT_EQ(alarmClipOpenStrategy(f), 1);
}

// Models that never finish loading end the start-up without its main
// window: the devices of the mode it runs in are logged out first, and the
// others are left as they are.
TEST_F(ServiceLocator, AnUnfinishedLoadLogsOutTheDevicesOfItsMode)
{
    addListedDevice(QStringLiteral("Gate"), 1);
    addListedDevice(QStringLiteral("Hall"), 1);
    ProgramDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    for (const int mode : {0, 1}) {
        DeviceLoginMode = 0;
        Model_ServiceLocator locator;
        locator.createCoreServices();
        locator.createModels();
        YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
        ydTreeModel *tree = Model_ServiceLocator::treeModel();
        ASSERT_TRUE(list && tree);
        Model_ServiceLocator::startLoading(&locator);
        ASSERT_TRUE(yd::test::waitUntil([&] { return !tree->buildPending(); }, 10000));
        ASSERT_EQ(list->allDevices().size(), 2);
        Model_ServiceLocator::setDeviceLoginInfo(QStringLiteral("127.0.0.1"), 1, QStringLiteral("admin"),
                                                 QStringLiteral("Dev12345"), 3, 0, 0);
        DeviceIteminfo *login = Model_ServiceLocator::deviceLoginItem();
        ASSERT_TRUE(login);
        for (DeviceIteminfo *d : list->allDevices())
            d->login(false, true, QString());
        login->login(false, true, QString());
        QCoreApplication::processEvents();
        auto listedConnected = [&] {
            int n = 0;
            for (DeviceIteminfo *d : list->allDevices())
                n += d->connection() != nullptr;
            return n;
        };
        ASSERT_EQ(listedConnected(), 2) << mode;
        ASSERT_NE(login->connection(), nullptr) << mode;

        DeviceLoginMode = mode;
        yd::shell::logoutAfterUnfinishedLoad();
        EXPECT_EQ(listedConnected(), mode == 0 ? 0 : 2) << mode;
        EXPECT_EQ(login->connection() != nullptr, mode == 0) << mode;

        list->logoutAll();
        if (login->connection())
            login->logout(false, false, true, true);
        DeviceLoginMode = 0;
    }
}

TEST_F(ServiceLocator, DeviceLoginModeMakesNoDeviceModels)
{
    FakeDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    DeviceLoginMode = 1;
    {
        Model_ServiceLocator locator;
        EventLog window;
        Model_ServiceLocator::setMainWindow(&window);
        locator.createModels();
        EXPECT_EQ(models.created, 0);
        EXPECT_EQ(Model_ServiceLocator::equipmentModel(), nullptr);
        Model_ServiceLocator::startLoading(&locator);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(window.types.isEmpty());   // start-up marks the window loaded itself
    }
    EXPECT_EQ(models.destroyed, 0);
}

TEST_F(ServiceLocator, DeviceLoginLockBarUnlocksWithTheDevicePasswordOnly)
{
    Model_ServiceLocator locator;
    locator.createCoreServices();
    yd::shell::installLoginHooks();
    Model_ServiceLocator::setDeviceLoginInfo(QStringLiteral("127.0.0.1"), 6000, QStringLiteral("admin"),
                                             QStringLiteral("Dev12345"), 3, 0, 0);
    DeviceLoginMode = 1;
    Widget_Account_Lock lock;
    lock.show();
    QSignalSpy unlocked(&lock, &Widget_Account_Lock::UnlockApp);
    QTest::keyClicks(lock.m_pEdtPassword, QStringLiteral("Dev1234"));
    QTest::mouseClick(lock.m_pBtnLogin, Qt::LeftButton);
    EXPECT_EQ(unlocked.count(), 0) << "a wrong password keeps the program locked";
    lock.clearPassword();
    QTest::keyClicks(lock.m_pEdtPassword, QStringLiteral("Dev12345"));
    QTest::mouseClick(lock.m_pBtnLogin, Qt::LeftButton);
    EXPECT_EQ(unlocked.count(), 1) << "the device's own password unlocks";
    DeviceLoginMode = 0;
}

// Switching the account while live views run: the operator is asked first,
// and a refusal keeps the account that is logged in.
TEST_F(ServiceLocator, SwitchingAccountsWhileChannelsAreLiveAsksFirst)
{
    delete addAccount(QStringLiteral("admin"), 0);
    delete addAccount(QStringLiteral("bob"), 1);
    addListedDevice(QStringLiteral("Gate"), 2);
    ProgramDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    {
        Model_ServiceLocator locator;
        locator.createCoreServices();
        yd::shell::installLoginHooks();
        Model_ServiceLocator::loadAccounts();
        ydAccountTableModel *accounts = Model_ServiceLocator::accountModel();
        ASSERT_EQ(accounts->login(QStringLiteral("admin"), QStringLiteral("Passw0rd!"), false, false, false), 0);
        locator.createModels();
        ydTreeModel *tree = Model_ServiceLocator::treeModel();
        ASSERT_TRUE(tree);
        Model_ServiceLocator::startLoading(&locator);
        ASSERT_TRUE(yd::test::waitUntil([&] { return !tree->buildPending(); }, 10000));
        ASSERT_FALSE(tree->channelMap().isEmpty());
        ydChannelData *live = tree->channelMap().first();
        // A cell of the live wall shows the channel.
        YdVideoScreen wall;
        wall.setScreenLayout(YdVideoScreenLayoutManager::instance()->layoutAt(1));
        PreviewVideoFrame *cell = wall.cells().at(0);
        cell->setChannel(live, false, true);
        ASSERT_EQ(openPreviewsOfChannel(live).size(), 1);
        live->setPreviewStatus(2);

        for (const bool answerOk : {false, true}) {
            bool asked = false;
            QTimer::singleShot(0, [&] {
                auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
                asked = dlg && qobject_cast<Widget_ConfirmBox *>(dlg->content());
                if (dlg)
                    dlg->done(answerOk ? 0 : -1);
            });
            const int r = accounts->login(QStringLiteral("bob"), QStringLiteral("Passw0rd!"), false, false, true);
            QCoreApplication::processEvents();
            EXPECT_TRUE(asked) << answerOk;
            EXPECT_EQ(r, answerOk ? ydAccountTableModel::LoginOk : ydAccountTableModel::LoginRefusedSwitch);
            EXPECT_EQ(Model_ServiceLocator::currentUser()->Name,
                      answerOk ? QStringLiteral("bob") : QStringLiteral("admin"));
            EXPECT_EQ(cell->channel(), answerOk ? nullptr : live) << "the cell is stopped only after OK";
        }
        EXPECT_TRUE(openPreviewsOfChannel(live).isEmpty());
    }
    Model_ServiceLocator::installDeviceModels(nullptr);
}

// The alarm e-mail manager exists in the full program once the models are
// made, and goes with the locator; device-login mode has none.
TEST_F(ServiceLocator, TheFullProgramMakesTheMailManagerAndDeviceLoginModeDoesNot)
{
    class NullStore : public MailSettingsStore {
    public:
        void load(std::function<void(bool, MailInfo)> done) override { done(true, MailInfo()); }
        bool save(const MailInfo &) override { return true; }
    };
    YdEMailManager::setStoreFactory([] { return new NullStore; });
    for (int mode : {0, 1}) {
        YdEMailManager::setEnabled(false);
        DeviceLoginMode = mode;
        QPointer<YdEMailManager> made;
        {
            Model_ServiceLocator locator;
            locator.createModels();
            EXPECT_EQ(YdEMailManager::isEnabled(), mode == 0) << mode;
            made = YdEMailManager::instance();
            EXPECT_EQ(made != nullptr, mode == 0) << mode;
        }
        EXPECT_EQ(made, nullptr) << "a manager outlived the locator, mode " << mode;
    }
    DeviceLoginMode = 0;
    YdEMailManager::setEnabled(false);
    YdEMailManager::setStoreFactory(nullptr);
}

} // namespace

namespace {

// The midnight log purge belongs to the locator: made with the first batch,
// armed by the start-up purge for the next midnight of the program's clock,
// and gone with the locator.
TEST_F(ServiceLocator, TheLogTimerIsMadeFirstArmedByThePurgeAndEndsWithTheLocator)
{
    const QString alarm = dir.file("Alarm.db");
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/Alarm.db", alarm));
    QFile::setPermissions(alarm, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap::instance("Alarm")->open(alarm);
    yd::ManualClock clock(QDateTime(QDate(2024, 5, 1), QTime(23, 0, 0)));
    yd::ScopedClock guard(clock);
    {
        Model_ServiceLocator locator;
        EXPECT_EQ(Model_ServiceLocator::logTimer(), nullptr);
        locator.createCoreServices();
        YdLogTimer *timer = Model_ServiceLocator::logTimer();
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(YdLogTimer::current(), timer);
        EXPECT_EQ(timer->parent(), &locator);
        EXPECT_FALSE(timer->timer()->isActive());
        purgeOldLogs();
        EXPECT_TRUE(timer->timer()->isActive());
        EXPECT_EQ(timer->timer()->interval(), 3600 * 1000);
    }
    EXPECT_EQ(Model_ServiceLocator::logTimer(), nullptr);
    EXPECT_EQ(YdLogTimer::current(), nullptr);
    DataBaseWrap::release("Alarm");
}

} // namespace

namespace {

// What the device list and the tree report becomes operation log rows of
// the right kind: added, modified (the list's code 1) and deleted (code 2)
// devices, and renamed channels.
TEST_F(ServiceLocator, TreeAndListOperationsAreWrittenToTheOperationLog)
{
    const QString alarm = dir.file("Alarm.db");
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/Alarm.db", alarm));
    QFile::setPermissions(alarm, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap::instance("Alarm")->open(alarm);
    yd::shell::installProgramTreeHooks();
    DeviceIteminfo device(true);
    device.m_name = "Gate NVR";
    device.m_groupId = 41;
    ydChannelData channel;
    channel.row.ID = 9;
    channel.row.GroupID = 41;
    channel.row.Name = "Gate 1";
    YdTreeEnv *env = YdTreeEnv::instance();
    env->logDevice(&device, YdOpLog::Added);
    env->logDevice(&device, YdOpLog::Modified);
    env->logDevice(&device, YdOpLog::Deleted);
    env->logItem(YdOpLog::ChannelType, YdOpLog::ItemRenamed, &channel);
    QStringList rows;
    DataBaseWrap::instance("Alarm")->sendSql({});   // the batch is written now
    DataBaseWrap::instance("Alarm")->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.exec("SELECT LogType, Content, GroupID, DeviceName, ChannelName FROM TOperationLog ORDER BY ID");
        while (q.next())
            rows << QString("%1/%2 %3 %4 %5").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt())
                        .arg(q.value(3).toString(), q.value(4).toString());
    });
    // Main type 1 device, 3 channel; sub type 0 add, 1 delete, 2 modify.
    EXPECT_EQ(rows, (QStringList{"1/0 41 Gate NVR ", "1/2 41 Gate NVR ", "1/1 41 Gate NVR ", "3/2 41  Gate 1"}));
    YdTreeEnv::install(nullptr);
    DataBaseWrap::release("Alarm");
}

} // namespace

TEST_F(ServiceLocator, ManualRecordingsOfTheLiveCellsReachTheLocalRecordIndex)
{
    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    YdLocalManualRecordFileInfoTable *index = Model_ServiceLocator::manualRecordFileTable();
    ASSERT_NE(index, nullptr);
    yd::shell::installProgramPreview();
    YdPreviewEnv *env = YdPreviewEnv::instance();
    ydChannelData channel;
    channel.row.ID = 77;
    const QDateTime begin(QDate(2026, 3, 4), QTime(10, 0, 0));

    // A started recording is an open record of its channel until it ends.
    env->recordingStarted(&channel, QStringLiteral("/tmp/none/77.mp4"), begin);
    EXPECT_EQ(index->openCount(), 1);
    env->recordingFinished(&channel, begin.addSecs(60));
    EXPECT_EQ(index->openCount(), 0);

    // A stop the device refused (no end time) drops the record as well, so
    // that the close of the program does not write it for a deleted file.
    env->recordingStarted(&channel, QStringLiteral("/tmp/none/77b.mp4"), begin);
    ASSERT_EQ(index->openCount(), 1);
    env->recordingFinished(&channel, QDateTime());
    EXPECT_EQ(index->openCount(), 0);
    YdPreviewEnv::install(nullptr);
}

// An ended alarm recording (the alarm list) and an ended manual recording (a
// live cell) put their channel into the list of channels with alarm and
// manual recordings, which the tree reads to mark them. Nothing registered
// them: the indexes asked a hook the program never set.
TEST_F(ServiceLocator, EndedAlarmAndManualRecordingsListTheirChannels)
{
    ASSERT_TRUE(openLocalCopy());
    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    localrecordscheduleModelMng *plans = Model_ServiceLocator::recordScheduleManager();
    ASSERT_NE(plans, nullptr);
    alarm_tablemodel *list = alarm_tablemodel::instance();
    ASSERT_NE(list, nullptr);
    yd::shell::installProgramPreview();
    const auto listed = [plans](quint64 id) {
        for (const YdLocalRecordPlan *p : plans->alarmManualPlanList())
            if (p && p->ChannelID == id)
                return p->IsChecked;
        return false;
    };
    const QDateTime begin(QDate(2026, 3, 4), QTime(10, 0, 0));
    ydChannelData alarmed;
    ASSERT_TRUE(addChannelRow(alarmed, QStringLiteral("dock")));
    list->hooks().beginAlarmRecord(&alarmed, nullptr, QStringLiteral("/tmp/none/a.mp4"), 0, begin);
    list->hooks().endAlarmRecord(&alarmed);
    EXPECT_TRUE(listed(alarmed.id())) << "alarm recording";
    ydChannelData manual;
    manual.row.ID = 77;
    YdPreviewEnv::instance()->recordingStarted(&manual, QStringLiteral("/tmp/none/77.mp4"), begin);
    YdPreviewEnv::instance()->recordingFinished(&manual, begin.addSecs(60));
    EXPECT_TRUE(listed(77)) << "manual recording";
    YdPreviewEnv::install(nullptr);
    DataBaseWrap::release("Local");
}

// An ended alarm recording of the program's own format is indexed with the
// media times its file holds (the device's clock), its save end following
// from its save start and the media length. The index asked hooks the
// program never set, and stored the alarm's begin and the PC's "now".
TEST_F(ServiceLocator, AnEndedAlarmRecordingIsIndexedWithItsFilesMediaTimes)
{
    ASSERT_TRUE(openLocalCopy());
    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    alarm_tablemodel *list = alarm_tablemodel::instance();
    ASSERT_NE(list, nullptr);
    YdLocalAlarmRecordFileInfoTable::forgetLastCreatedTable();
    // Ten seconds of key frames, on a device clock ninety minutes behind.
    const QDateTime media(QDate(2026, 3, 7), QTime(8, 0, 0));
    const QString path = dir.write(QStringLiteral("Alarm Record/20260307/1_dock_20260307093000.mp4"), QByteArray());
    {
        ydplay::RecordWriter writer;
        ASSERT_TRUE(writer.create(path.toStdString()));
        for (int i = 0; i <= 10; ++i) {
            ydplay::FrameHeader h;
            h.type = 'I';
            h.sequence = std::uint32_t(i);
            h.payload_length = 64;
            h.absolute_time = h.time_stamp = std::uint64_t(media.addSecs(i).toMSecsSinceEpoch()) * 1000;
            h.width = 64;
            h.height = 48;
            std::vector<std::uint8_t> frame(ydplay::kFrameHeaderSize + 64, 0x11);
            ydplay::writeFrameHeader(h, frame.data());
            ASSERT_TRUE(writer.write(frame.data(), frame.size()));
        }
        ASSERT_TRUE(writer.close());
    }
    ydChannelData channel;
    ASSERT_TRUE(addChannelRow(channel, QStringLiteral("dock")));
    const QDateTime start(QDate(2026, 3, 7), QTime(9, 30, 0));
    list->hooks().beginAlarmRecord(&channel, nullptr, path, 3, start);
    list->hooks().endAlarmRecord(&channel);
    QStringList row;
    yddb::localDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("SELECT StartTime, EndTime, SaveStartTime, SaveTime FROM "
                                 "TLocalAlarmRecordFileInfo_20260307 WHERE ChannelId = :id"));
        q.bindValue(":id", qint64(channel.id()));
        if (q.exec() && q.next())
            for (int i = 0; i < 4; ++i)
                row << q.value(i).toString();
    });
    ASSERT_EQ(row.size(), 4) << "the recording has its row";
    const QString format = QStringLiteral("yyyyMMdd hh:mm:ss");
    const QDateTime begin = parseDateTime(row[0], format), end = parseDateTime(row[1], format);
    EXPECT_EQ(row[0].toStdString(), formatDateTime(media, format).toStdString()) << "the file's begin";
    EXPECT_EQ(begin.secsTo(end), 10) << row[1].toStdString();
    EXPECT_EQ(row[2].toStdString(), formatDateTime(start, format).toStdString());
    EXPECT_EQ(row[3].toStdString(), formatDateTime(start.addSecs(10), format).toStdString())
        << "save start plus the media length";
    DataBaseWrap::release("Local");
}

// A deleted channel takes its channel-level alarm-linkage rows with it, a
// deleted device its device-level ones; the other rows stay. They all
// stayed: the tables asked a hook the program never set.
TEST_F(ServiceLocator, DeletedChannelsAndDevicesTakeTheirAlarmLinkageRows)
{
    const QString alarm = dir.file("Alarm.db");
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/Alarm.db", alarm));
    QFile::setPermissions(alarm, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap::instance("Alarm")->open(alarm);
    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    ASSERT_NE(Model_ServiceLocator::channelAlarm(), nullptr);
    const auto rows = [](qint64 id, int isChannel) {
        int n = -1;
        yddb::alarmDb()->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            q.prepare("SELECT count(*) FROM TChannelAlarmConfig WHERE ChannelID = :id AND isChannel = :c");
            q.bindValue(":id", id);
            q.bindValue(":c", isChannel);
            if (q.exec() && q.next())
                n = q.value(0).toInt();
        });
        return n;
    };
    // Channel 501 and device 601; a device row numbered like the channel.
    yddb::alarmDb()->sendSql([](ydDataBase *db) {
        YdChannelAlarmConfigTable::upgradeSchema(db); // as the start-up does
        QSqlQuery q(db->database());
        for (const char *values : {"(501, 1)", "(601, 0)", "(501, 0)"})
            q.exec(QStringLiteral("INSERT INTO TChannelAlarmConfig(ChannelID, isChannel) VALUES %1").arg(values));
    });
    ASSERT_EQ(rows(501, 1), 1);
    ydgroupChTable().deleteChannel(501);
    QList<quint64> none;
    YdEquipmentTable().deleteDevice(601, &none, &none, nullptr, {});
    EXPECT_TRUE(yd::test::waitUntil([&] { return rows(501, 1) == 0 && rows(601, 0) == 0; }, 5000))
        << "channel rows " << rows(501, 1) << ", device rows " << rows(601, 0);
    EXPECT_EQ(rows(501, 0), 1) << "the device row of another device stays";
    DataBaseWrap::release("Alarm");
}

TEST_F(ServiceLocator, SnapshotsOfTheLiveCellsMarkTheirDayAsPictures)
{
    ASSERT_TRUE(openLocalCopy());
    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    ASSERT_NE(Model_ServiceLocator::localAlarmTable(), nullptr);
    yd::shell::installProgramPreview();
    ydChannelData channel;
    channel.row.ID = 78;
    YdPreviewEnv::instance()->snapshotSaved(&channel, QDate(2026, 3, 4));
    const localflag marks = marchDayMarks(78, 4);
    // Manual kind 40 in the pictures' half; no recording mark.
    EXPECT_TRUE(marks.testBit(0, YdLocalAlarmTable::ManualType));
    EXPECT_FALSE(marks.testBit(1, YdLocalAlarmTable::ManualType));
    YdPreviewEnv::install(nullptr);
    DataBaseWrap::release("Local");
}

// The playback tree reads a channel's record flag from the channel table
// after a restart: the end of an alarm recording must store it there.
TEST_F(ServiceLocator, TheEndOfAnAlarmRecordingStoresTheChannelsRecordFlag)
{
    ASSERT_TRUE(openLocalCopy());
    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    alarm_tablemodel *list = alarm_tablemodel::instance();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(bool(list->hooks().endAlarmRecord));
    ydChannelData channel;
    ASSERT_TRUE(addChannelRow(channel, QStringLiteral("gate")));
    list->hooks().endAlarmRecord(&channel);
    EXPECT_EQ(storedHasRecord(channel), 1);
    DataBaseWrap::release("Local");
}

// An alarm recording of the live list marks its start day in the recording
// half under the alarm's kind. The end used to pass kind 0: the mark of a
// record alarm (kind 41, begun among the scheduled recordings' marks) was
// never written.
TEST_F(ServiceLocator, AnAlarmRecordingMarksItsDayUnderTheAlarmsKind)
{
    ASSERT_TRUE(openLocalCopy());
    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    alarm_tablemodel *list = alarm_tablemodel::instance();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(bool(list->hooks().beginAlarmRecord));
    ASSERT_TRUE(bool(list->hooks().endAlarmRecord));
    struct Case {
        int kind;
        int day;
    };
    for (const Case &k : {Case{0, 9}, Case{41, 10}}) {
        SCOPED_TRACE(k.kind);
        ydChannelData channel;
        ASSERT_TRUE(addChannelRow(channel, QStringLiteral("dock")));
        const QDateTime start(QDate(2026, 3, k.day), QTime(9, 0, 0));
        list->hooks().beginAlarmRecord(&channel, nullptr, QStringLiteral("/tmp/none/a.mp4"), k.kind, start);
        list->hooks().endAlarmRecord(&channel);
        EXPECT_TRUE(marchDayMarks(channel.row.ID, k.day).testBit(1, k.kind)) << "the recording half of the day";
    }
    DataBaseWrap::release("Local");
}

// A finished alarm-period download marks its day under the alarm's own kind
// and stores the channel's record flag. A record alarm (kind 41) shares its
// open-mark family with scheduled recordings: ending the mark under another
// kind left the day unmarked.
TEST_F(ServiceLocator, AnAlarmPeriodDownloadMarksItsDayUnderTheAlarmsKindAndStoresTheRecordFlag)
{
    ASSERT_TRUE(openLocalCopy());
    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    alarmDownloadRec *rec = alarmDownloadRec::instance();
    ASSERT_NE(rec, nullptr);
    ASSERT_TRUE(bool(rec->hooks().recordDownloaded));
    struct Case {
        int kind;
        int day;
    };
    for (const Case &k : {Case{0, 5}, Case{41, 6}}) {
        SCOPED_TRACE(k.kind);
        ydChannelData channel;
        ASSERT_TRUE(addChannelRow(channel, QStringLiteral("yard")));
        const QDateTime start(QDate(2026, 3, k.day), QTime(14, 0, 0));
        rec->hooks().recordDownloaded(&channel, QStringLiteral("/tmp/none/p.mp4"), start, 60, k.kind);
        EXPECT_TRUE(marchDayMarks(channel.row.ID, k.day).testBit(1, k.kind)) << "the recording half of the day";
        EXPECT_EQ(storedHasRecord(channel), 1);
    }
    DataBaseWrap::release("Local");
}

// The folder an operator picked for a clip backup stays that backup's: an
// alarm-period download still lands in a day folder of "Download Record",
// the only place its index row can name.
TEST_F(ServiceLocator, AnAlarmPeriodDownloadLandsInItsDayFolderWhateverBackupFolderWasPicked)
{
    ASSERT_TRUE(openLocalCopy());
    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    alarmDownloadRec *rec = alarmDownloadRec::instance();
    ASSERT_NE(rec, nullptr);
    ydChannelData channel;
    ASSERT_TRUE(addChannelRow(channel, QStringLiteral("yard")));
    const QDateTime begin(QDate(2026, 3, 5), QTime(14, 0, 0));
    const QString picked = QDir::cleanPath(yd::test::binDir() + QStringLiteral("/../picked-backups"));
    for (const QString &target : {QString(), picked}) {
        SCOPED_TRACE(target.toStdString());
        setDownloadTargetDir(target);
        const QString path = QDir::fromNativeSeparators(rec->hooks().recordFilePath(begin, &channel));
        EXPECT_EQ(QFileInfo(path).dir().dirName(), QStringLiteral("20260305")) << path.toStdString();
        EXPECT_TRUE(path.contains(QStringLiteral("/Download Record/"))) << path.toStdString();
        EXPECT_EQ(downloadTargetDir(), target) << "the backup keeps its folder";
    }
    setDownloadTargetDir(QString());
    DataBaseWrap::release("Local");
}

// The disk clean-up takes the last alarm file of a day out of the index (on
// an index object of its own): the calendars' day marks, the locator's
// table, lose that day's alarm marks. Nothing told that table before, so the
// calendar went on marking a day whose recordings were deleted.
TEST_F(ServiceLocator, RemovingADaysLastAlarmFileClearsItsMarkInTheCalendars)
{
    ASSERT_TRUE(openLocalCopy());
    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    YdLocalAlarmTable *marks = Model_ServiceLocator::localAlarmTable();
    ASSERT_NE(marks, nullptr);
    const QDate day(2026, 3, 6);
    marks->markDay(day, 78, 9, 1);
    ASSERT_TRUE(marchDayMarks(78, 6).testBit(1, 9));
    YdLocalAlarmRecordFileInfoTable::forgetLastCreatedTable();
    YdLocalRecordFileRecord r;
    r.ChannelId = 78;
    r.AlarmType = 9;
    r.filePath = dir.write(QStringLiteral("disk/20260306/a.mp4"), "video");
    r.StartTime = r.SaveStartTime = QDateTime(day, QTime(9, 0));
    r.EndTime = r.SaveTime = QDateTime(day, QTime(9, 1));
    YdLocalAlarmRecordFileInfoTable index;
    ASSERT_TRUE(index.insertRecord(&r));
    EXPECT_EQ(index.removeOldestFiles(0, dir.file(QStringLiteral("disk")), 4).size(), 1);
    EXPECT_FALSE(marchDayMarks(78, 6).testBit(1, 9));
    DataBaseWrap::release("Local");
}

TEST_F(ServiceLocator, ChannelTreeLoadReloadsTheLocalRecordSchedules)
{
    ASSERT_TRUE(openLocalCopy());
    yddb::localDb()->sendSql([](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.exec("INSERT INTO TLocalRecordStrategy(Name, switchFileTime, MonStr) VALUES('Plan-2', 20, '08:00~09:00')");
        q.exec("INSERT INTO TLocalRecordSchedule VALUES(41, 1, 1, 0)");
        q.exec("INSERT INTO TAlarmAndManualSchedule VALUES(42, 1, 0)");
    });
    {
        Model_ServiceLocator locator;
        locator.createModels();
        localrecordscheduleModelMng *mng = Model_ServiceLocator::recordScheduleManager();
        ASSERT_NE(mng, nullptr);
        EXPECT_TRUE(mng->strategyList().isEmpty());
        post(&locator, 1032, 3);
        ASSERT_EQ(mng->strategyList().size(), 1);
        EXPECT_EQ(mng->strategyList().first()->switchFileTime, 20);
        ASSERT_EQ(mng->schedulePlanList().size(), 1);
        EXPECT_EQ(mng->schedulePlanList().first()->ChannelID, 41u);
        ASSERT_EQ(mng->alarmManualPlanList().size(), 1);
        const auto snap = mng->snapshot();
        ASSERT_EQ(snap->size(), 1);
        EXPECT_TRUE(snap->first().recordsAt(QDateTime(QDate(2026, 3, 2), QTime(8, 30)))); // a Monday
    }
    EXPECT_EQ(Model_ServiceLocator::recordScheduleManager(), nullptr);
    DataBaseWrap::release("Local");
}

// The customer build's "build/" keys colour the local recording pages; the
// standard build keeps the plain looks.
TEST(LocalRecordLooksFromSettings, TheBuildKeysTurnTheLooksOn)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("user.ini"), QSettings::IniFormat);
    struct Case {
        const char *key;
        bool LocalRecordLooks::*look;
    } cases[] = {
        {"deviceAlarmRecordFlag", &LocalRecordLooks::deviceAlarmRecord},
        {"aiPopupDetailsFlag", &LocalRecordLooks::aiPopupDetails},
        {"themeDark", &LocalRecordLooks::darkTheme},
        {"themeSlate", &LocalRecordLooks::slateTheme},
        {"customRecordPath", &LocalRecordLooks::customPath},
        {"brandAlarmRed", &LocalRecordLooks::brandAlarmRed},
    };
    yd::shell::applyLocalRecordLooks(store);
    for (const Case &c : cases)
        EXPECT_FALSE(LocalRecordLooks::get().*c.look) << c.key << " in the standard build";
    for (const Case &c : cases) {
        store.clear();
        store.setValue(QStringLiteral("build/") + c.key, true);
        yd::shell::applyLocalRecordLooks(store);
        for (const Case &other : cases)
            EXPECT_EQ(LocalRecordLooks::get().*other.look, other.look == c.look) << c.key << " set, " << other.key;
    }
    store.clear();
    yd::shell::applyLocalRecordLooks(store);
}

// After a restart the stored plans are bound to the channels the tree loaded:
// the bindings ran before the tree took in its channels, found none, and
// scheduled recording did not resume until a plan was edited; the alarm and
// manual plans were never applied.
TEST_F(ServiceLocator, AfterTheTreeLoadsItsChannelsEachStoredPlanIsBoundToItsChannel)
{
    ASSERT_TRUE(openLocalCopy());
    addListedDevice(QStringLiteral("Gate"), 2);
    const qint64 channel = channelRowId(QStringLiteral("Gate CH2"));
    const qint64 manual = channelRowId(QStringLiteral("Gate CH1"));
    ASSERT_GT(channel, 0);
    ASSERT_GT(manual, 0);
    qint64 strategy = -1;
    yddb::localDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.exec("INSERT INTO TLocalRecordStrategy(Name, switchFileTime, MonStr) VALUES('Night', 20, '00:00~06:00')");
        strategy = q.lastInsertId().toLongLong();
        q.prepare("INSERT INTO TLocalRecordSchedule VALUES(:channel, :strategy, 1, 1)");
        q.bindValue(":channel", channel);
        q.bindValue(":strategy", strategy);
        q.exec();
        q.prepare("INSERT INTO TAlarmAndManualSchedule VALUES(:channel, 1, 0)");
        q.bindValue(":channel", manual);
        q.exec();
    });
    ASSERT_GT(strategy, 0);
    ProgramDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    yd::shell::installProgramLocalRecord();
    {
        Model_ServiceLocator locator;
        locator.createModels();
        ydTreeModel *tree = Model_ServiceLocator::treeModel();
        ASSERT_TRUE(tree);
        Model_ServiceLocator::startLoading(&locator);
        ASSERT_TRUE(yd::test::waitUntil([&] {
            return !tree->buildPending() && !Model_ServiceLocator::recordScheduleManager()->schedulePlanList().isEmpty();
        }, 10000));
        ydChannelData *loaded = tree->findChannelById(quint64(channel), 2);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(localRecordMarksOf(loaded).strategyId, quint64(strategy));
        ydChannelData *manualChannel = tree->findChannelById(quint64(manual), 2);
        ASSERT_TRUE(manualChannel);
        EXPECT_EQ(manualChannel->recordingState, 2) << "the alarm and manual plan's check";
        EXPECT_TRUE(manualChannel->row.HasRecord);
        EXPECT_EQ(storedHasRecord(*manualChannel), 1);
    }
    LocalRecordEnv::install(nullptr);
}

TEST_F(ServiceLocator, TheLivePageOfDeviceLoginModeKnowsItsLoginDevice)
{
    // The live page takes the login device from its environment (its
    // channel list, stream rules, first opening and talk events need it).
    DeviceLoginMode = 1;
    {
        Model_ServiceLocator locator;
        locator.createCoreServices();
        DeviceIteminfo *login = Model_ServiceLocator::deviceLoginItem();
        ASSERT_NE(login, nullptr);
        yd::shell::installProgramPreview();
        const QList<DeviceIteminfo *> devices = YdPreviewEnv::instance()->devices();
        ASSERT_FALSE(devices.isEmpty());
        EXPECT_EQ(devices.first(), login);
        YdPreviewEnv::install(nullptr);
    }
    DeviceLoginMode = 0;
}

// A main database from before the recent device logins kept their ports and
// new P2P ids: the start-up upgrade adds those columns, so the login window's
// list of recent devices loads and stores its rows again.
TEST_F(ServiceLocator, TheUpgradeAddsTheRecentDeviceLoginColumnsOfAnOlderDatabase)
{
    auto columns = [] {
        QStringList names;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            q.exec("PRAGMA table_info(TDevForCMSLogin)");
            while (q.next())
                names << q.value(1).toString();
        });
        return names;
    };
    DataBaseWrap::instance("base")->sendSql([](ydDataBase *db) {
        QSqlQuery q(db->database());
        ASSERT_TRUE(q.exec("DROP TABLE TDevForCMSLogin"));
        ASSERT_TRUE(q.exec("CREATE TABLE TDevForCMSLogin(ID INTEGER PRIMARY KEY AUTOINCREMENT, IP TEXT, "
                           "Port INTEGER, User TEXT, Password TEXT, RemeberPwd INTEGER DEFAULT 0, "
                           "LastLogin INTEGER DEFAULT 0)"));
        ASSERT_TRUE(q.exec("INSERT INTO TDevForCMSLogin(IP, Port, User, Password, LastLogin) "
                           "VALUES('10.0.0.9', 6000, 'admin', '', 1)"));
    });
    ASSERT_FALSE(columns().contains("LoginPortType"));
    Model_ServiceLocator::upgradeDatabases();
    const QStringList after = columns();
    for (const char *c : {"newP2PID", "realport", "WebPort", "MediaPort", "LoginPortType"})
        EXPECT_TRUE(after.contains(c)) << c;
    // The old row is still there and the list reads it.
    Model_ServiceLocator locator;
    locator.createCoreServices();
    ASSERT_TRUE(Model_ServiceLocator::devForCmsLogins());
    EXPECT_EQ(Model_ServiceLocator::devForCmsLogins()->entries().size(), 1);
}

// The live cells' instant playback is remote playback's widget once the
// program has installed its services; before, a cell stays live.
TEST(ProgramCellTools, TheLiveCellsGetRemotePlaybacksInstantPlayback)
{
    YdPreviewCellTools::install(nullptr);
    QWidget cell;
    EXPECT_EQ(YdPreviewCellTools::instance()->createInstantPlayback(&cell), nullptr);
    yd::shell::installProgramPreview();
    PreviewInstantPlayback *player = YdPreviewCellTools::instance()->createInstantPlayback(&cell);
    ASSERT_NE(qobject_cast<simpPlayback *>(player), nullptr);
    EXPECT_EQ(player->parentWidget(), &cell);
    delete player;
    YdPreviewCellTools::install(nullptr);
    YdPreviewEnv::install(nullptr);
}

// The channel settings panel reads the customer switch that the program's
// other pages of that customer's build read.
TEST(ProgramCellTools, TheChannelSettingsPanelFollowsTheCustomersBuildSwitch)
{
    QSettings *store = Model_Settings::qsettings();
    ASSERT_NE(store, nullptr);
    const QVariant before = store->value("build/customerKoral");
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        store->setValue("build/customerKoral", on);
        yd::shell::installProgramPreview();
        EXPECT_EQ(PreviewVideoSettingEnv::instance()->koralBuild, on);
    }
    if (before.isValid())
        store->setValue("build/customerKoral", before);
    else
        store->remove("build/customerKoral");
    PreviewVideoSettingEnv::install(nullptr);
    YdPreviewCellTools::install(nullptr);
    YdPreviewEnv::install(nullptr);
}

namespace {

// The tree as the program's login hooks reach it: scheduled recordings
// recorded instead of started.
class RecordingTreeEnv : public YdTreeEnv {
public:
    QList<ydChannelData *> added, removed;
    void addChannelRecording(ydChannelData *c, int) override { added << c; }
    void removeChannelRecording(ydChannelData *c) override { removed << c; }
};

// An account switch re-reads the new account's channel rights: a channel
// with a recording plan that the new account may not record stops its
// scheduled recording, and switching back starts it again.
TEST_F(ServiceLocator, AccountSwitchStartsAndStopsScheduledRecordingsByTheNewAccountsRights)
{
    delete addAccount(QStringLiteral("admin"), 0);
    delete addAccount(QStringLiteral("bob"), 1);
    addListedDevice(QStringLiteral("Gate"), 2);
    ProgramDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    RecordingTreeEnv env;
    YdTreeEnv *previous = YdTreeEnv::instance();
    {
        Model_ServiceLocator locator;
        locator.createCoreServices();
        yd::shell::installLoginHooks();
        ASSERT_TRUE(bool(LoginContext::instance().hooks().reapplyTreeForUser));
        Model_ServiceLocator::loadAccounts();
        ydAccountTableModel *accounts = Model_ServiceLocator::accountModel();
        ASSERT_EQ(accounts->login(QStringLiteral("admin"), QStringLiteral("Passw0rd!"), false, false, false), 0);
        locator.createModels();
        ydTreeModel *tree = Model_ServiceLocator::treeModel();
        ASSERT_TRUE(tree);
        Model_ServiceLocator::startLoading(&locator);
        ASSERT_TRUE(yd::test::waitUntil([&] { return !tree->buildPending(); }, 10000));
        ASSERT_FALSE(tree->channelMap().isEmpty());
        ydChannelData *planned = tree->channelMap().first();
        planned->recordScheduleId = 1;
        YdTreeEnv::install(&env);

        // bob has no channel rights.
        ASSERT_EQ(accounts->login(QStringLiteral("bob"), QStringLiteral("Passw0rd!"), false, false, true), 0);
        EXPECT_TRUE(env.removed.contains(planned));
        EXPECT_FALSE(env.added.contains(planned));

        env.added.clear();
        env.removed.clear();
        ASSERT_EQ(accounts->login(QStringLiteral("admin"), QStringLiteral("Passw0rd!"), false, false, true), 0);
        EXPECT_TRUE(env.added.contains(planned));
        EXPECT_FALSE(env.removed.contains(planned));
        YdTreeEnv::install(previous);
    }
    Model_ServiceLocator::installDeviceModels(nullptr);
}

// The program asks before a recorder's new password goes to its cameras:
// confirming keeps the box ticked, cancelling unticks it.
TEST_F(ServiceLocator, TheCameraSyncBoxOfANewPasswordStaysTickedOnceConfirmed)
{
    Model_ServiceLocator locator;
    locator.createCoreServices();
    yd::shell::installLoginHooks();
    for (const bool confirm : {true, false}) {
        widget_ChangePwd w;
        w.setActivationOptions(true, false, true);
        w.show();
        bool warned = false;
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            warned = dlg && qobject_cast<widget_syncipc_warning *>(dlg->content());
            if (dlg)
                dlg->done(confirm ? 1 : -1);
        });
        w.m_pChkActivation->click();
        EXPECT_TRUE(warned) << confirm;
        EXPECT_EQ(w.m_pChkActivation->isChecked(), confirm);
        EXPECT_EQ(w.m_pLineActivationPwd->isEnabled(), !confirm);
    }
}

} // namespace
