// The Event tab on a real local database: local rows found, locked in both
// stores and deleted only inside the video folder, month marks, late
// answers dropped; a local row played and converted into a backup read back
// by ffprobe.

#include "event_tab_fixture.h"

namespace {

class EventLocalSim : public EventTabSim {
protected:
    void SetUp() override
    {
        EventTabSim::SetUp();
        // The tables that the day's first inserts created belong to this database only.
        YdLocalRecordFileInfoTable::forgetLastCreatedTable();
        YdLocalAlarmRecordFileInfoTable::forgetLastCreatedTable();
        ASSERT_TRUE(openLocalCopy());
        Model_Settings *settings = Model_Settings::instance();
        ASSERT_NE(settings, nullptr);
        QSettings *store = Model_Settings::qsettings();
        videoKey = settings->fileVideo.key;
        pictureKey = settings->filePicture.key;
        before = {store->value(videoKey), store->value(pictureKey)};
        store->setValue(videoKey, dir.file("vid"));
        store->setValue(pictureKey, dir.file("pic"));
    }
    void TearDown() override
    {
        QSettings *store = Model_Settings::qsettings();
        store->setValue(videoKey, before.value(0));
        store->setValue(pictureKey, before.value(1));
        EventTabSim::TearDown();
        DataBaseWrap::release(QStringLiteral("Local"));
        YdLocalRecordFileInfoTable::forgetLastCreatedTable();
        YdLocalAlarmRecordFileInfoTable::forgetLastCreatedTable();
    }
    // A scheduled recording in the record-file index.
    qint64 indexFile(const QString &path, const QDateTime &begin, int minutes)
    {
        YdLocalRecordFileInfo r;
        r.channelId = channel(0)->id();
        r.groupDevId = 7;
        r.filePath = path;
        r.saveStartTime = r.startTime = begin;
        r.endTime = r.saveTime = begin.addSecs(minutes * 60);
        EXPECT_TRUE(YdLocalRecordFileInfoTable().insertFileRecord(&r));
        return qint64(r.id);
    }
    // An alarm recording of type 7 in the alarm record table of its day.
    void alarmFile(const QString &path, const QDateTime &begin, int minutes)
    {
        YdLocalRecordFileRecord r;
        r.ChannelId = qint64(channel(0)->id());
        r.GroupDevId = 7;
        r.filePath = path;
        r.SaveStartTime = r.StartTime = begin;
        r.SaveTime = r.EndTime = begin.addSecs(minutes * 60);
        r.timesValid = true;
        r.AlarmType = 7;
        EXPECT_TRUE(YdLocalAlarmRecordFileInfoTable().insertRecord(&r));
    }
    QString videoKey, pictureKey;
    QList<QVariant> before;
};

TEST_F(EventLocalSim, LocalRecordingsAreFoundLockedAndDeletedInsideTheVideoFolder)
{
    ASSERT_TRUE(start(kThreeRows));
    const QString inside = dir.write("vid/rec/20261201/ch0_1000.mp4", "not a recording");
    const QString alarm = dir.write("vid/rec/20261201/ch0_1100.mp4", "not a recording either");
    const QString outside = dir.write("elsewhere/20261201/ch0_1200.mp4", "kept");
    indexFile(inside, evTime("2026-12-01 10:00:00"), 5);
    indexFile(outside, evTime("2026-12-01 12:00:00"), 5);
    alarmFile(alarm, evTime("2026-12-01 11:00:00"), 5);

    QTest::mouseClick(tab->modeButton(), Qt::LeftButton);
    ASSERT_FALSE(tab->remoteMode());
    check(0, true);
    ASSERT_TRUE(search());
    ASSERT_EQ(tab->model()->rowCount(), 3);
    EXPECT_EQ(shown(5), (QStringList{"10:00:00", "11:00:00", "12:00:00"}));
    EXPECT_EQ(shown(3), (QStringList{"N", "S", "N"}));
    EXPECT_EQ(tab->model()->record(0).key, inside);
    EXPECT_TRUE(tab->deleteButton()->isVisible());
    EXPECT_FALSE(tab->table()->isColumnHidden(10));

    // Lock every row: both stores keep it, and the next search reads it back.
    pbEnv.toasts.clear();
    tab->model()->changeSubCheckBox(Qt::Checked);
    QTest::mouseClick(tab->lockButton(), Qt::LeftButton);
    EXPECT_TRUE(lastToastIs(2502));
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(locked(r)) << r;
    ASSERT_TRUE(search());
    ASSERT_EQ(tab->model()->rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(locked(r)) << "stored " << r;

    // Without the local playback right the locks stay as they are.
    pbEnv.denied = {PlaybackRight::LocalPlayback};
    pbEnv.toasts.clear();
    tab->model()->changeSubCheckBox(Qt::Checked);
    QTest::mouseClick(tab->unlockButton(), Qt::LeftButton);
    EXPECT_TRUE(lastToastIs(180));
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(locked(r)) << "kept " << r;
    pbEnv.denied.clear();
    ASSERT_TRUE(search());
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(locked(r)) << "still stored " << r;

    // Delete every row: only the files in the video folder go.
    tab->model()->changeSubCheckBox(Qt::Checked);
    int asked = 0;
    pbEnv.answer = [&](QDialog *d) {
        auto *frame = qobject_cast<Dialog_Base *>(d);
        asked += frame && qobject_cast<Widget_ConfirmBox *>(frame->content()) ? 1 : 0;
        return 0;
    };
    pbEnv.toasts.clear();
    ASSERT_TRUE(awaitStop([&] { QTest::mouseClick(tab->deleteButton(), Qt::LeftButton); }));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFile::exists(inside));
    EXPECT_FALSE(QFile::exists(alarm));
    EXPECT_TRUE(QFile::exists(outside)) << "outside the picture and video folders";
    ASSERT_EQ(tab->results().size(), 1);
    EXPECT_EQ(tab->results().first().localFilePath, outside);
    EXPECT_EQ(tab->model()->rowCount(), 1);
    EXPECT_EQ(tab->currentPage(), 1);
    EXPECT_TRUE(std::any_of(pbEnv.toasts.cbegin(), pbEnv.toasts.cend(), [](const TestPlaybackEnv::Toast &t) {
        return t.text == languageText(615) && t.success;
    }));

    // Without the local playback right nothing is deleted.
    tab->model()->changeSubCheckBox(Qt::Checked);
    pbEnv.denied = {PlaybackRight::LocalPlayback};
    asked = 0;
    pbEnv.toasts.clear();
    QTest::mouseClick(tab->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(lastToastIs(180));
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(EventLocalSim, ALockOneStoreCannotKeepSaysSo)
{
    ASSERT_TRUE(start(kThreeRows));
    const QDateTime day = evTime("2026-12-01 10:00:00");
    indexFile(dir.write("vid/rec/20261201/ch0_1000.mp4", "a"), day, 5);
    alarmFile(dir.write("vid/rec/20261201/ch0_1100.mp4", "b"), day.addSecs(3600), 5);
    YdLocalRecordFileRecord manual;
    manual.ChannelId = qint64(channel(0)->id());
    manual.GroupDevId = 7;
    manual.filePath = dir.write("vid/rec/20261201/ch0_1200.mp4", "c");
    manual.SaveStartTime = manual.StartTime = day.addSecs(7200);
    manual.SaveTime = manual.EndTime = day.addSecs(7500);
    manual.timesValid = true;
    manual.AlarmType = 40;
    ASSERT_TRUE(YdLocalManualRecordFileInfoTable().insertRecord(&manual));
    QTest::mouseClick(tab->modeButton(), Qt::LeftButton);
    check(0, true);
    ASSERT_TRUE(search());
    ASSERT_EQ(shown(3), (QStringList{"N", "S", "C"}));
    // The alarm recordings' table of the day goes away under the tab.
    DataBaseWrap::instance(QStringLiteral("Local"))->sendSql([](ydDataBase *db) {
        QSqlQuery(db->database()).exec(QStringLiteral("DROP TABLE TLocalAlarmRecordFileInfo_20261201"));
    });
    struct Case {
        const char *name;
        QList<int> rows;               // checked
        int failures;                  // toasts 2501
        bool done, whole;              // toast 2502, toast 2500
        std::array<bool, 3> locked;    // afterwards
    } cases[] = {
        // The manual row has no lock to store: it is refused as well.
        {"all three: the alarm and manual rows keep their state", {0, 1, 2}, 1, false, false, {true, false, false}},
        {"the alarm row alone: nothing changes", {1}, 0, false, true, {true, false, false}},
        {"the manual row alone: nothing changes", {2}, 0, false, true, {true, false, false}},
    };
    for (const Case &c : cases) {
        tab->model()->changeSubCheckBox(Qt::Unchecked);
        for (int r : c.rows)
            tab->model()->setData(tab->model()->index(r, 0), true, YdEventPlayBackModel::CheckRole);
        pbEnv.toasts.clear();
        QTest::mouseClick(tab->lockButton(), Qt::LeftButton);
        int failures = 0, done = 0, whole = 0;
        for (const TestPlaybackEnv::Toast &t : pbEnv.toasts) {
            failures += t.text == languageText(2501) ? 1 : 0;
            done += t.text == languageText(2502) ? 1 : 0;
            whole += t.text == languageText(2500) ? 1 : 0;
        }
        EXPECT_EQ(failures, c.failures) << c.name;
        EXPECT_EQ(done, c.done ? 1 : 0) << c.name;
        EXPECT_EQ(whole, c.whole ? 1 : 0) << c.name;
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(locked(r), c.locked[size_t(r)]) << c.name << " row " << r;
    }
}

TEST_F(EventLocalSim, AMonthShownMarksTheDaysThisClientRecorded)
{
    ASSERT_TRUE(start(kThreeRows));
    // Scheduled recordings of channel 0 on the 3rd, of channel 1 on the 5th.
    YdLocalAlarmTable().markDay(QDate(2026, 12, 3), qint64(channel(0)->id()), 41, 1);
    YdLocalAlarmTable().markDay(QDate(2026, 12, 5), qint64(channel(1)->id()), 41, 1);
    QTest::mouseClick(tab->modeButton(), Qt::LeftButton);
    check(0, true);
    struct Case {
        const char *day;
        bool marked;
    } cases[] = {{"2026-12-03 00:00:00", true}, {"2026-12-05 00:00:00", false}, {"2026-12-04 00:00:00", false}};
    for (const Case &c : cases) {
        ASSERT_TRUE(awaitStop([&] { showMonthOf(tab->startEdit(), c.day); })) << c.day;
        EXPECT_EQ(tab->startEdit()->isSelectedDayMarked(), c.marked) << c.day;
    }

    // The calendar turned on to the next month, while the edit keeps its day,
    // marks what was recorded in the month it shows.
    YdLocalAlarmTable().markDay(QDate(2027, 1, 7), qint64(channel(0)->id()), 41, 1);
    YdCalendar *calendar = tab->startEdit()->calendar();
    tab->startEdit()->setDateTime(evTime("2026-12-03 00:00:00"));
    calendar->setSelectedDate(QDate(2026, 12, 3));
    QSignalSpy stops(tab.get(), &Widget_Event_Playback::EventStopDialog);
    calendar->inner()->nextButton()->click();
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    ASSERT_EQ(calendar->currentDate(), QDate(2027, 1, 1));
    EXPECT_EQ(tab->startEdit()->dateTime().date(), QDate(2026, 12, 3));
    QList<QDate> marked;
    for (const YdCalendarButton *cell : calendar->inner()->dayCells())
        if (cell->isMarked())
            marked << cell->date();
    EXPECT_EQ(marked, QList<QDate>{QDate(2027, 1, 7)});
}

// Two turns of the calendar before the database answered: the first
// month's answer does not end the second month's search.
TEST_F(EventLocalSim, AQuickSecondMonthTurnIsNotEndedByTheFirst)
{
    ASSERT_TRUE(start(kThreeRows));
    YdLocalAlarmTable().markDay(QDate(2026, 12, 3), qint64(channel(0)->id()), 41, 1);
    QTest::mouseClick(tab->modeButton(), Qt::LeftButton);
    check(0, true);
    QSignalSpy stops(tab.get(), &Widget_Event_Playback::EventStopDialog);
    for (const char *day : {"2026-11-03 00:00:00", "2026-12-03 00:00:00"})
        showMonthOf(tab->startEdit(), day);
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    EXPECT_TRUE(tab->startEdit()->isSelectedDayMarked());
    EXPECT_EQ(stops.count(), 1);
}

// A local search that finds nothing takes a day's mark away only when it
// covered that whole day: a few minutes of one say nothing of the rest. Over
// several days every day covered whole loses its mark, not only the first.
TEST_F(EventLocalSim, ADayFoundEmptyLosesItsMarkOnlyWhenSearchedWhole)
{
    ASSERT_TRUE(start(kThreeRows));
    QTest::mouseClick(tab->modeButton(), Qt::LeftButton);
    check(0, true);
    const QList<QDate> recorded{QDate(2026, 12, 3), QDate(2026, 12, 4)};
    auto showMonth = [&] {
        tab->startEdit()->calendar()->setSelectedDate(QDate(2026, 12, 3));
        return awaitStop([&] { emit tab->startEdit()->monthChanged(QDate(2026, 12, 3)); });
    };
    auto markedDays = [&] {
        QList<QDate> out;
        for (const YdCalendarButton *cell : tab->startEdit()->calendar()->inner()->dayCells())
            if (cell->isMarked() && cell->date().month() == 12)
                out << cell->date();
        return out;
    };
    struct Case {
        const char *name, *from, *to;
        QList<QDate> markedAfter;
    } cases[] = {
        {"ten minutes", "2026-12-03 10:00:00", "2026-12-03 10:10:00", recorded},
        {"the whole day", "2026-12-03 00:00:00", "2026-12-03 23:59:59", {QDate(2026, 12, 4)}},
        {"two whole days", "2026-12-03 00:00:00", "2026-12-04 23:59:59", {}},
        {"a day and a half", "2026-12-03 00:00:00", "2026-12-04 12:00:00", {QDate(2026, 12, 4)}},
        {"from the day before's noon", "2026-12-02 12:00:00", "2026-12-04 23:59:59", {}},
    };
    for (const Case &c : cases) {
        for (const QDate &d : recorded)
            YdLocalAlarmTable().markDay(d, qint64(channel(0)->id()), 41, 1);
        tab->startEdit()->setDateTime(evTime(c.from));
        tab->endEdit()->setDateTime(evTime(c.to));
        ASSERT_TRUE(showMonth()) << c.name;
        ASSERT_EQ(markedDays(), recorded) << c.name;
        pbEnv.toasts.clear();
        ASSERT_TRUE(search()) << c.name;
        EXPECT_TRUE(lastToastIs(152)) << c.name;
        EXPECT_EQ(markedDays(), c.markedAfter) << c.name;
        // The index keeps the days as well, for the next month shown.
        ASSERT_TRUE(showMonth()) << c.name;
        EXPECT_EQ(markedDays(), c.markedAfter) << c.name;
    }
}

// A local search of several days reads the dated tables of every day, and a
// lock goes to the table its row came from: the row numbers of each day's
// table start again at one.
TEST_F(EventLocalSim, ASearchOfSeveralDaysReadsEveryDaysTables)
{
    ASSERT_TRUE(start(kThreeRows));
    struct File {
        const char *path, *begin;
        bool alarm;
    } files[] = {
        {"vid/rec/20261201/ch0_1000.mp4", "2026-12-01 10:00:00", false},
        {"vid/rec/20261202/ch0_1000.mp4", "2026-12-02 10:00:00", false},
        {"vid/rec/20261202/ch0_1100.mp4", "2026-12-02 11:00:00", true},
        {"vid/rec/20261203/ch0_0900.mp4", "2026-12-03 09:00:00", true},
        {"vid/rec/20261203/ch0_1000.mp4", "2026-12-03 10:00:00", false},
        {"vid/rec/20261204/ch0_1000.mp4", "2026-12-04 10:00:00", false}, // after the range
    };
    for (const File &f : files) {
        if (f.alarm)
            alarmFile(dir.write(f.path, "x"), evTime(f.begin), 5);
        else
            indexFile(dir.write(f.path, "x"), evTime(f.begin), 5);
    }
    QTest::mouseClick(tab->modeButton(), Qt::LeftButton);
    check(0, true);
    tab->startEdit()->setDateTime(evTime("2026-12-01 00:00:00"));
    tab->endEdit()->setDateTime(evTime("2026-12-03 23:59:59"));
    ASSERT_TRUE(search());
    ASSERT_EQ(tab->model()->rowCount(), 5);
    QStringList when;
    for (int r = 0; r < 5; ++r)
        when << shown(4).value(r) + QLatin1Char(' ') + shown(5).value(r);
    EXPECT_EQ(when, (QStringList{"01/12/2026 10:00:00", "02/12/2026 10:00:00", "02/12/2026 11:00:00",
                                 "03/12/2026 09:00:00", "03/12/2026 10:00:00"}));
    EXPECT_EQ(shown(3), (QStringList{"N", "N", "S", "S", "N"}));

    // Lock a row of each store on a later day: those rows, and only they, stay locked.
    tab->model()->changeSubCheckBox(Qt::Unchecked);
    for (int r : {1, 3})
        tab->model()->setData(tab->model()->index(r, 0), true, YdEventPlayBackModel::CheckRole);
    pbEnv.toasts.clear();
    QTest::mouseClick(tab->lockButton(), Qt::LeftButton);
    EXPECT_TRUE(lastToastIs(2502));
    ASSERT_TRUE(search());
    ASSERT_EQ(tab->model()->rowCount(), 5);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(locked(r), r == 1 || r == 3) << "stored " << r;
}

TEST_F(EventLocalSim, AnswersAfterTheTimeOutAreDropped)
{
    ASSERT_TRUE(start(kThreeRows));
    indexFile(dir.write("vid/rec/20261201/ch0_1000.mp4", "a"), evTime("2026-12-01 10:00:00"), 5);
    QTest::mouseClick(tab->modeButton(), Qt::LeftButton);
    check(0, true);
    QSignalSpy stops(tab.get(), &Widget_Event_Playback::EventStopDialog);
    QTest::mouseClick(tab->searchButton(), Qt::LeftButton);
    // The page's time-out comes before the database answered.
    tab->tabSearchTimeOut();
    ASSERT_EQ(stops.count(), 1);
    EXPECT_TRUE(tab->searchButton()->isEnabled());
    // Every query has answered by the time this job runs.
    DataBaseWrap::instance(QStringLiteral("Local"))->sendSql([](ydDataBase *) {});
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(stops.count(), 1) << "the ended search does not end again";
    EXPECT_EQ(tab->model()->rowCount(), 0);
    EXPECT_TRUE(tab->results().isEmpty());
    // The next search finds the file.
    ASSERT_TRUE(search());
    EXPECT_EQ(tab->model()->rowCount(), 1);
}

TEST_F(EventLocalSim, ALocalRowPlaysAndIsBackedUpFromItsFile)
{
    ASSERT_TRUE(start(kThreeRows));
    const QString path = dir.file("vid/rec/20261201/ch0_1000.mp4");
    QDir().mkpath(QFileInfo(path).path());
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=160x120:rate=25", "-t", "4", "-c:v", "libx264", "-g", "25",
                            "-pix_fmt", "yuv420p", path});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    // The index row of the file's four seconds.
    YdLocalRecordFileInfo r;
    r.channelId = channel(0)->id();
    r.groupDevId = 7;
    r.filePath = path;
    r.saveStartTime = r.startTime = evTime("2026-12-01 10:00:00");
    r.endTime = r.saveTime = evTime("2026-12-01 10:00:04");
    ASSERT_TRUE(YdLocalRecordFileInfoTable().insertFileRecord(&r));
    QTest::mouseClick(tab->modeButton(), Qt::LeftButton);
    check(0, true);
    ASSERT_TRUE(search());
    ASSERT_EQ(tab->model()->rowCount(), 1);
    int drawn = -1;
    pbEnv.answer = [&](QDialog *d) {
        auto *frame = qobject_cast<Dialog_Base *>(d);
        auto *w = frame ? qobject_cast<Widget_Playback_Fisheye *>(frame->content()) : nullptr;
        if (!w)
            return -1;
        EXPECT_EQ(w->playMode(), 2);
        EXPECT_FALSE(w->window()->isRemote()) << "the window plays the local file";
        waitUntil([&] { return w->window()->drawnFrames() > 2; }, 20000);
        drawn = int(w->window()->drawnFrames());
        return -1;
    };
    // The file is on this computer: the camera being offline does not matter.
    device->m_connStatus = 0;
    pbEnv.toasts.clear();
    clickButton(0, YdEventPlayBackModel::PlayColumn);
    ASSERT_TRUE(waitUntil([&] { return drawn >= 0; }, 30000)) << "the window reported that it plays";
    EXPECT_GT(drawn, 2);
    EXPECT_FALSE(lastToastIs(1720));

    // Its backup converts the file through the channel's device.
    PlaybackBackupQueue queue;
    QObject::connect(tab.get(), &Widget_Event_Playback::SendBackupRecordSig, &queue,
                     [&](EventRecordMap records, bool remote, bool encrypt) {
                         EXPECT_FALSE(remote);
                         EXPECT_FALSE(encrypt);
                         queue.addEventRecords(records, remote);
                     });
    pbEnv.deviceFor[channel(0)] = device.get();
    answerBackup();
    clickButton(0, YdEventPlayBackModel::BackupColumn);
    device->m_connStatus = 1;
    expectOneFinishedBackup(queue.model(), 4.0);
}

} // namespace
