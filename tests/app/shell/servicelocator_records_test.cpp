// The service locator hands the live cells' and the alarms' recordings, snapshots
// and downloads to the local record index, its day marks and the channel table.

#include "servicelocator_fixture.h"

using namespace locatortest;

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

namespace {
// A record file of the program's own format whose key frames are stamped, as
// a device stamps them, with its clock at `clocks`.
bool writeDeviceStampedRecording(const QString &path, const QList<QDateTime> &clocks)
{
    ydplay::RecordWriter writer;
    if (!writer.create(path.toStdString()))
        return false;
    std::uint32_t sequence = 0;
    for (const QDateTime &clock : clocks) {
        ydplay::FrameHeader h;
        h.type = 'I';
        h.sequence = sequence++;
        h.payload_length = 64;
        h.absolute_time = h.time_stamp = std::uint64_t(deviceClockSeconds(clock)) * 1000000;
        h.width = 64;
        h.height = 48;
        std::vector<std::uint8_t> frame(ydplay::kFrameHeaderSize + 64, 0x11);
        ydplay::writeFrameHeader(h, frame.data());
        if (!writer.write(frame.data(), frame.size()))
            return false;
    }
    return writer.close();
}

// StartTime, EndTime, SaveStartTime and SaveTime of the channel's row in the
// alarm recordings' table of `day` (yyyyMMdd); empty without a row.
QStringList alarmRecordingRow(const QString &day, const ydChannelData &channel)
{
    QStringList row;
    yddb::localDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("SELECT StartTime, EndTime, SaveStartTime, SaveTime FROM "
                                 "TLocalAlarmRecordFileInfo_%1 WHERE ChannelId = :id")
                      .arg(day));
        q.bindValue(":id", qint64(channel.id()));
        if (q.exec() && q.next())
            for (int i = 0; i < 4; ++i)
                row << q.value(i).toString();
    });
    return row;
}
} // namespace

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
    QList<QDateTime> frames;
    for (int i = 0; i <= 10; ++i)
        frames << deviceClock(media.date(), media.time().addSecs(i));
    ASSERT_TRUE(writeDeviceStampedRecording(path, frames));
    ydChannelData channel;
    ASSERT_TRUE(addChannelRow(channel, QStringLiteral("dock")));
    const QDateTime start(QDate(2026, 3, 7), QTime(9, 30, 0));
    list->hooks().beginAlarmRecord(&channel, nullptr, path, 3, start);
    list->hooks().endAlarmRecord(&channel);
    const QStringList row = alarmRecordingRow(QStringLiteral("20260307"), channel);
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

// An alarm recording across a summer-time change keeps the device clock's
// times and length: a time in the hour the local clock skips still reaches
// the index, and neither change stretches or shortens the file's length,
// neither in the index (its save end) nor for an alarm-period download.
// Read through the local clock, a skipped-hour time was invalid (the row
// kept the alarm's own times) and 01:30 to 03:30 measured one hour.
TEST_F(ServiceLocator, AlarmRecordingsAcrossSummerTimeChangesKeepTheDeviceClocksTimesAndLength)
{
    ASSERT_TRUE(openLocalCopy());
    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    alarm_tablemodel *list = alarm_tablemodel::instance();
    alarmDownloadRec *rec = alarmDownloadRec::instance();
    ASSERT_TRUE(list && rec && rec->hooks().fileSeconds);
    // St John's: 02:00 becomes 03:00 on 2026-03-08, 02:00 becomes 01:00 on 2026-11-01.
    yd::test::ScopedTimeZone zone("America/St_Johns");
    const struct {
        const char *what;
        QDate day;
        QTime begin, end; // the device clock of the first and the last frame
        QTime indexedBegin, indexedEnd;
    } cases[] = {
        {"spring, over the skipped hour", QDate(2026, 3, 8), QTime(1, 30), QTime(3, 30), QTime(1, 30), QTime(3, 30)},
        {"spring, into the skipped hour", QDate(2026, 3, 8), QTime(1, 59, 50), QTime(2, 0, 10), QTime(1, 59, 50),
         QTime(3, 0, 10)},
        {"spring, inside the skipped hour", QDate(2026, 3, 8), QTime(2, 10), QTime(2, 20), QTime(3, 10), QTime(3, 20)},
        {"autumn, over the hour shown twice", QDate(2026, 11, 1), QTime(0, 30), QTime(2, 30), QTime(0, 30),
         QTime(2, 30)},
        {"autumn, inside the hour shown twice", QDate(2026, 11, 1), QTime(1, 10), QTime(1, 50), QTime(1, 10),
         QTime(1, 50)},
    };
    const QString format = QStringLiteral("yyyyMMdd hh:mm:ss");
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString day = formatDate(c.day, "yyyyMMdd");
        const QString path =
            dir.write(QStringLiteral("Alarm Record/%1/%2_dst.mp4").arg(day).arg(++n), QByteArray());
        const QDateTime first = deviceClock(c.day, c.begin), last = deviceClock(c.day, c.end);
        ASSERT_TRUE(writeDeviceStampedRecording(path, {first, first.addSecs(1), last}));
        const qint64 length = first.secsTo(last);

        ydChannelData channel;
        ASSERT_TRUE(addChannelRow(channel, QStringLiteral("dst%1").arg(n)));
        EXPECT_EQ(rec->hooks().fileSeconds(&channel, path), length) << "an alarm-period download's length";

        YdLocalAlarmRecordFileInfoTable::forgetLastCreatedTable();
        const QDateTime saveStart(c.day, QTime(12, 0));
        list->hooks().beginAlarmRecord(&channel, nullptr, path, 3, saveStart);
        list->hooks().endAlarmRecord(&channel);
        const QStringList row = alarmRecordingRow(day, channel);
        ASSERT_EQ(row.size(), 4) << "the recording has its row";
        EXPECT_EQ(row[0].toStdString(), formatDateTime(QDateTime(c.day, c.indexedBegin), format).toStdString());
        EXPECT_EQ(row[1].toStdString(), formatDateTime(QDateTime(c.day, c.indexedEnd), format).toStdString());
        EXPECT_EQ(row[3].toStdString(), formatDateTime(saveStart.addSecs(length), format).toStdString())
            << "save start plus the media length";
    }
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
        // The period's begin on the device's clock: the row and the day
        // mark follow it, whatever this computer's zone.
        const QDateTime start = deviceClock(QDate(2026, 3, k.day), QTime(23, 59, 20));
        const QString day = QStringLiteral("202603%1").arg(k.day, 2, 10, QLatin1Char('0'));
        rec->hooks().recordDownloaded(&channel, "/tmp/none/" + day + "/p.mp4", start, 60, k.kind);
        const QStringList row = alarmRecordingRow(day, channel);
        ASSERT_EQ(row.size(), 4);
        EXPECT_EQ(row[0], day + " 23:59:20");
        EXPECT_EQ(row[1], QStringLiteral("202603%1 00:00:20").arg(k.day + 1, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(row[2], row[0]);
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
