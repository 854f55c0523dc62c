// The service locator: its two batches, the first load of the models and the
// end of everything it made.

#include "servicelocator_fixture.h"

#include <QPointer>

using namespace locatortest;

namespace {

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

// Logged in straight to one device, every channel the pages ask about is
// that device's: the tree finds it through the locator.
TEST_F(ServiceLocator, InDeviceLoginModeEveryChannelIsTheLoggedInDevices)
{
    struct Restore {
        ~Restore()
        {
            DeviceLoginMode = 0;
            YdTreeEnv::install(nullptr);
        }
    } restore;
    Model_ServiceLocator locator;
    locator.createCoreServices();
    DeviceIteminfo *item = Model_ServiceLocator::deviceLoginItem();
    ASSERT_NE(item, nullptr);
    yd::shell::installProgramTreeHooks();
    ydChannelData channel;
    channel.row.DeviceID = 12;
    DeviceLoginMode = 1;
    EXPECT_EQ(device_of_channel(&channel), item);
    EXPECT_EQ(device_of_channel(nullptr), item);
    DeviceLoginMode = 0;
    EXPECT_EQ(device_of_channel(&channel), nullptr) << "no device list, no device";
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
// nobody is logged in and nothing is told the load ended. The device records
// go with the locator, as at the program's exit.
TEST_F(ServiceLocator, TheProgramsDeviceModelsLoadListAndTreeFromTheDatabase)
{
    addListedDevice(QStringLiteral("Gate"), 2);
    addListedDevice(QStringLiteral("Hall"), 3);
    ProgramDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    QList<QPointer<DeviceIteminfo>> records;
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
            records << d;
        }
        shown.sort();
        EXPECT_EQ(shown, (QStringList{"Gate 2", "Hall 3"}));
        EXPECT_FALSE(list->batchLoginActive());
    }
    EXPECT_EQ(Model_ServiceLocator::equipmentModel(), nullptr);
    EXPECT_EQ(Model_ServiceLocator::treeModel(), nullptr);
    ASSERT_EQ(records.size(), 2);
    for (const QPointer<DeviceIteminfo> &r : records)
        EXPECT_TRUE(r.isNull());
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
        // The worker finishes a request (and tells the list) after posting
        // its answer: the context goes once both requests have finished.
        EXPECT_TRUE(yd::test::waitUntil([&] { return !wrap->hasContext(context); }, 10000));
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

// An alarm audio row of `speaker`: a file for alarm kind 3.
SpeakerAlarmConfig sirenRow(qint64 speaker, int plays)
{
    SpeakerAlarmConfig row;
    row.DeviceID = speaker;
    row.number = 1;
    row.AlarmType = 3;
    row.Type = SpeakerAlarmConfig::File;
    row.Path = QStringLiteral("/srv/audio/siren.wav");
    row.PlayCount = plays;
    return row;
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
    const SpeakerAlarmConfig row = sirenRow(hall, 2);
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

// The alarm audio load deletes the rows of speakers the device list does
// not hold; a device list whose read failed holds none, and must not count
// every speaker's rows as orphans. A good load still prunes real orphans.
TEST_F(ServiceLocator, AFailedDeviceLoadDeletesNoSpeakerAlarmAudio)
{
    const QString alarm = dir.file("Alarm.db");
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/Alarm.db", alarm));
    QFile::setPermissions(alarm, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap::instance("Alarm")->open(alarm);
    const qint64 hall = qint64(addListedDevice(QStringLiteral("Hall speaker"), 0, 1000));
    const qint64 gone = hall + 1000;
    ASSERT_TRUE(ydSpeakerAlarmConfigTable().insertConfigs({sirenRow(hall, 1), sirenRow(gone, 1)}));
    const auto storedIds = [] {
        QList<qint64> ids;
        DataBaseWrap::instance("Alarm")->sendSql([&ids](ydDataBase *db) {
            QSqlQuery q(db->database());
            q.exec(QStringLiteral("SELECT DeviceID FROM TSpeakerAlarmConfig ORDER BY DeviceID"));
            while (q.next())
                ids << q.value(0).toLongLong();
        });
        return ids;
    };

    ProgramDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    {
        Model_ServiceLocator locator;
        locator.createModels();
        ASSERT_NE(ydSpeakerAlarmConfig::instance(), nullptr);
        QCoreApplication::postEvent(&locator, new QDataBaseEvent(1030, 3, false, nullptr));
        QTest::qWait(500);
        EXPECT_EQ(storedIds(), (QList<qint64>{hall, gone})) << "a failed device read deleted alarm audio";

        YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
        Model_ServiceLocator::startLoading(&locator);
        ASSERT_TRUE(yd::test::waitUntil([&] { return list->rowCount() == 1; }, 10000));
        EXPECT_TRUE(yd::test::waitUntil([&] { return storedIds() == QList<qint64>{hall}; }, 10000))
            << "after a good read only the unlisted speaker's rows go";
    }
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
