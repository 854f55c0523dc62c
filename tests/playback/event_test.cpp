// The Event tab: the search and play windows of a row kept in the row's day,
// the clipping of found recordings, the local type letters and the copy of
// a row through the table model; against the simulated recorder: rows
// found, sorted and paged, played, locked (the recorder's web API keeps the
// lock and its next search shows it), backed up through the backup queue
// (the file read back by ffprobe), the refusals of the search and of the
// row actions, lock replies that fail. The local rows: event_local_test.cpp.

#include "event_tab_fixture.h"

namespace {

// Ten minutes are added on either side and cut at the limits of the day. A row from 00:05 to 00:08
// would begin its search at 23:55 of the day before, so it begins at 00:00:00 and ends at
// 00:18:00. The last case is cut at its end: 23:50 plus ten minutes is midnight, which becomes
// 23:59:59.
TEST(EventRows, APlayedRowIsSearchedTenMinutesEitherSideInsideItsDay)
{
    struct Case {
        const char *begin, *end, *from, *to;
    } cases[] = {
        {"2026-12-01 00:05:00", "2026-12-01 00:08:00", "2026-12-01 00:00:00", "2026-12-01 00:18:00"},
        {"2026-12-01 23:55:00", "2026-12-01 23:58:00", "2026-12-01 23:45:00", "2026-12-01 23:59:59"},
        {"2026-12-01 12:00:00", "2026-12-01 12:30:00", "2026-12-01 11:50:00", "2026-12-01 12:40:00"},
        {"2026-12-01 00:10:00", "2026-12-01 23:50:00", "2026-12-01 00:00:00", "2026-12-01 23:59:59"},
    };
    for (const Case &c : cases) {
        QDateTime from, to;
        Widget_Event_Playback::playSearchWindow(evTime(c.begin), evTime(c.end), from, to);
        EXPECT_EQ(from, evTime(c.from)) << c.begin;
        EXPECT_EQ(to, evTime(c.to)) << c.begin;
    }
}

// clipRecord() answers whether a recording overlaps the search and, if so, moves its begin, end
// and size to the part inside. The cases cut at the begin, at the end, at both outer days of a
// longer search, and not at all.
TEST(EventRows, FoundRecordingsAreClippedToTheSearch)
{
    Widget_Event_Playback::SearchSpan oneDay{QDate(2026, 12, 1), QDate(2026, 12, 1), QTime(10, 0, 0),
                                             QTime(12, 0, 0)};
    Widget_Event_Playback::SearchSpan wholeDays{QDate(2026, 12, 1), QDate(2026, 12, 2), QTime(0, 0, 0),
                                                QTime(23, 59, 59)};
    struct Case {
        const char *name;
        Widget_Event_Playback::SearchSpan span;
        const char *begin, *end;
        quint32 size;
        bool kept;
        const char *shownBegin, *shownEnd;
        // The size shrinks with the time kept. 1200 bytes over the 1200 seconds from 23:50:00 to
        // 00:10:00 leave 599 for the 599 seconds up to 23:59:59; 1200 bytes over two hours leave
        // 600 when one hour is kept.
        quint32 shownSize;
    } cases[] = {
        {"starts before the search begin", oneDay, "2026-12-01 09:50:00", "2026-12-01 10:20:00", 0, true,
         "2026-12-01 10:00:00", "2026-12-01 10:20:00", 0},
        {"ends after the search end", oneDay, "2026-12-01 11:50:00", "2026-12-01 12:10:00", 0, true,
         "2026-12-01 11:50:00", "2026-12-01 12:00:00", 0},
        {"from the day before", wholeDays, "2026-11-30 23:50:00", "2026-12-01 00:10:00", 0, true,
         "2026-12-01 00:00:00", "2026-12-01 00:10:00", 0},
        {"runs past the last day", wholeDays, "2026-12-02 23:50:00", "2026-12-03 00:10:00", 1200, true,
         "2026-12-02 23:50:00", "2026-12-02 23:59:59", 599},
        {"ends before the first day", wholeDays, "2026-11-30 10:00:00", "2026-11-30 11:00:00", 0, false, "", "", 0},
        {"begins after the last day", wholeDays, "2026-12-03 10:00:00", "2026-12-03 11:00:00", 0, false, "", "", 0},
        {"a size is scaled by the share kept", oneDay, "2026-12-01 09:00:00", "2026-12-01 11:00:00", 1200, true,
         "2026-12-01 10:00:00", "2026-12-01 11:00:00", 600},
        {"inside: unchanged", oneDay, "2026-12-01 10:30:00", "2026-12-01 10:40:00", 77, true, "2026-12-01 10:30:00",
         "2026-12-01 10:40:00", 77},
    };
    for (const Case &c : cases) {
        // Fresh copies for each case, because the call writes its results into these variables.
        QDateTime b = evTime(c.begin), e = evTime(c.end);
        quint32 size = c.size;
        ASSERT_EQ(Widget_Event_Playback::clipRecord(c.span, b, e, size), c.kept) << c.name;
        // For a recording outside the search only the answer counts; its times and size are not
        // looked at.
        if (!c.kept)
            continue;
        EXPECT_EQ(b, evTime(c.shownBegin)) << c.name;
        EXPECT_EQ(e, evTime(c.shownEnd)) << c.name;
        EXPECT_EQ(size, c.shownSize) << c.name;
    }
}

// Maps the local record type numbers to the short texts of the type column. Numbers without a text
// of their own, such as 99, read "N" like type 41. The cases 13 and 24 stand right beside 12, 14
// and 23, which read "S", so widening a number to a range by mistake would show.
TEST(EventRows, LocalTypesShowTheirLetters)
{
    const struct {
        int type;
        const char *text;
    } cases[] = {{0, "M"},  {1, "I"},  {5, "S"},  {7, "S"},  {12, "S"},  {14, "S"},  {23, "S"},  {46, "S"},
                 {47, "S"}, {8, "P"},  {36, "TF"}, {37, "TP"}, {38, "TL"}, {39, "TM"}, {40, "C"}, {41, "N"},
                 {2, "N"},  {13, "N"}, {24, "N"}, {99, "N"}};
    for (const auto &c : cases)
        EXPECT_EQ(Widget_Event_Playback::localTypeText(c.type), c.text) << c.type;
}

// localRows() joins the files of the local index with the channels it is given. Of the four files
// two remain: the one of channel 1001 has no channel in the list and the last has no end.
TEST(EventRows, LocalFilesOfChannelsTheDeviceDoesNotListAreSkipped)
{
    // row.ID is matched with a file's channelId, while row.NO becomes the row's channel number.
    // The second channel in the list has number 2, so a row that took its place in the list
    // instead would show 1.
    ydChannelData first, third;
    first.row.ID = 1000;
    first.row.NO = 0;
    third.row.ID = 1002;
    third.row.NO = 2;
    struct File {
        quint64 channel;
        const char *begin, *end;
        int type;
    } files[] = {
        {1000, "2026-12-01 10:00:00", "2026-12-01 10:05:00", 41},
        {1001, "2026-12-01 10:10:00", "2026-12-01 10:15:00", 7},  // not among the channels
        {1002, "2026-12-01 10:20:00", "2026-12-01 10:25:00", 8},
        {1000, "2026-12-01 10:30:00", "", 41},                    // unfinished
    };
    QList<YdLocalRecordFileInfo *> infos;
    for (const File &f : files) {
        auto *i = new YdLocalRecordFileInfo;
        i->channelId = f.channel;
        i->startTime = evTime(f.begin);
        i->endTime = evTime(f.end);
        i->recordType = f.type;
        i->filePath = QStringLiteral("/v/%1").arg(f.begin);
        // Counted before the file is added, so the ids run from 10 to 13 and the first row has to
        // carry 10.
        i->id = 10 + infos.size();
        infos << i;
    }
    // The last argument is the device key that the rows are expected to carry.
    const QList<recordInfo> rows = Widget_Event_Playback::localRows(infos, {&first, &third}, 7);
    // The files are deleted before the rows are looked at, so the rows may not point into them.
    qDeleteAll(infos);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).beginText, "10:00:00");
    EXPECT_EQ(rows.at(0).typeText, "N");
    EXPECT_EQ(rows.at(0).fileRowId, 10u);
    EXPECT_EQ(rows.at(1).beginText, "10:20:00");
    EXPECT_EQ(rows.at(1).channelNumber, 2);
    EXPECT_EQ(rows.at(1).typeText, "P");
    EXPECT_EQ(rows.at(1).deviceKey, 7u);
}

// parseEventRow() turns one answer of the recorder into a row. The kind says whether it is a
// recording, a refusal or the end of a channel's rows, and the other fields stay at empty, false
// or 0 when the text does not give them.
TEST(EventRows, ARecordersRowIsReadWithItsLockBesideATypeName)
{
    struct Case {
        const char *name;
        bool hasPayload;
        const char *text;
        // Closed ends the rows of a channel. Both a missing payload and a payload that is not JSON
        // lead to it, so a garbled answer cannot keep a search waiting.
        playbackrecords::DayResult::Kind kind;
        const char *typeText;
        // True needs a type name beside it and a real JSON true. The text "yes" in the last case
        // reads as false although that row has the type name "N".
        bool locked;
        quint32 recordId;
        // Signed, unlike the record id: -4 comes through as it was sent.
        qint32 diskEventId;
    } cases[] = {
        {"a locked alarm row", true,
         R"({"type":8,"size":600,"record id":11,"disk event id":101,"lock":true,"new str record type":"Alarm",)"
         R"("time":"2026-12-01 12:00:00 - 2026-12-01 12:00:12"})",
         playbackrecords::DayResult::Record, "Alarm", true, 11, 101},
        {"a lock without a type name is not read", true,
         R"({"record id":12,"lock":true,"new str record type":"","time":"2026-12-01 12:00:00 - 2026-12-01 12:00:12"})",
         playbackrecords::DayResult::Record, "", false, 12, 0},
        {"a refusal", true, R"({"status":"no authority"})", playbackrecords::DayResult::NoAuthority, "", false, 0, 0},
        {"the end of the channel's rows", false, "", playbackrecords::DayResult::Closed, "", false, 0, 0},
        {"not JSON ends the rows too", true, "<html>", playbackrecords::DayResult::Closed, "", false, 0, 0},
        {"a number of the wrong kind reads as 0", true,
         R"({"record id":"eleven","disk event id":-4,"new str record type":"N","lock":"yes"})",
         playbackrecords::DayResult::Record, "N", false, 0, -4},
    };
    for (const Case &c : cases) {
        const eventrows::EventRow r = eventrows::parseEventRow(c.hasPayload, QByteArray(c.text));
        EXPECT_EQ(r.day.kind, c.kind) << c.name;
        EXPECT_EQ(r.typeText, c.typeText) << c.name;
        EXPECT_EQ(r.locked, c.locked) << c.name;
        EXPECT_EQ(r.recordId, c.recordId) << c.name;
        EXPECT_EQ(r.diskEventId, c.diskEventId) << c.name;
    }
}

// lockReplyChanges() gives two answers. The flag says whether the reply as a whole is good, and
// the list names the records whose own "res" is true. A good reply may therefore have an empty
// list, which is how a recorder that kept every lock looks.
TEST(EventRows, OnlyAGoodLockReplyNamesTheRecordsItChanged)
{
    const auto reply = [](const char *text) { return QJsonDocument::fromJson(QByteArray(text)).object(); };
    struct Case {
        const char *name;
        const char *text;
        // The result of the request itself, apart from the text. With anything but 0 the reply is
        // not used: the timed-out case carries a fully good text and still yields nothing.
        int res;
        bool good;
        // Record id first, then disk event id: {11, 101}. The constructor of recordInfo takes the
        // two the other way round.
        QList<eventrows::LockChange> changes;
    } cases[] = {
        {"one changed, one kept",
         R"({"result":"success","data":{"result":[{"res":true,"record_id":11,"disk_event_id":101},)"
         R"({"res":false,"record_id":12,"disk_event_id":102}]}})",
         0, true, {{11, 101}}},
        {"timed out", R"({"result":"success","data":{"result":[{"res":true,"record_id":11,"disk_event_id":101}]}})", 2,
         false, {}},
        {"not success", R"({"result":"error","data":{"result":[{"res":true,"record_id":11,"disk_event_id":101}]}})", 0,
         false, {}},
        {"a change without its numbers names nothing", R"({"result":"success","data":{"result":[{"res":true}]}})", 0,
         true, {}},
        {"no list", R"({"result":"success"})", 0, true, {}},
    };
    for (const Case &c : cases) {
        // Starts as the opposite of what is expected, so a call that leaves the flag unwritten
        // fails the check below.
        bool good = !c.good;
        EXPECT_EQ(eventrows::lockReplyChanges(reply(c.text), c.res, &good), c.changes) << c.name;
        EXPECT_EQ(good, c.good) << c.name;
    }
}

// Sends a record through rowOf(), the model and recordOf() and compares it field by field. Backup
// and lock work from what comes back out of the table, so a new field of recordInfo that they need
// has to be carried in both conversions and added here.
TEST(EventRows, ARowCopiedThroughTheTableKeepsWhatBackupAndLockNeed)
{
    // The disk event id comes first and the record id second, as the checks on 101 and 11 below
    // show.
    recordInfo r(101, 11, QStringLiteral("/v/20261201/a.mp4"));
    r.typeText = "Alarm";
    r.size = 4096;
    r.index = 77;
    r.unionFlag = 2;
    // 84 bytes and 8 zero bytes make 92, the size that the rows of a device search have as well.
    // The zero bytes at the end show that the block is carried by length and not cut at a
    // terminator.
    r.descriptor = QByteArray(84, 'x') + QByteArray(8, '\0');
    r.copyNumber = 9001;
    r.recordTypeEx = QJsonArray{3, 4};
    r.recordTypeNames = "[\"md\"]";
    r.dateText = "01/12/2026";
    r.beginText = "10:00:00";
    r.endText = "10:10:00";
    r.channelNumber = 3;
    r.subTypes[2] = 5;
    r.deviceKey = 7;
    r.recordTypeFull = 8;
    r.recordType = 8;
    // One minute before beginText on purpose: the full time and the shown text are separate
    // fields, and neither may be made from the other.
    r.begin = evTime("2026-12-01 09:59:00");
    r.fileRowId = 55;
    // The largest unsigned 32-bit number, the edge of the range for a value that travels through
    // another structure and back.
    r.searchRecordType = 4294967295u;
    r.setLocked(true);
    YdEventPlayBackModel model;
    // Attached before the rows are set, so it also watches the signals that setRecords() sends,
    // and it aborts the test at the first breach of the model rules.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The 2 is the page, counted from one. With 20 rows a page the first row shown gets the number
    // (2 - 1) * 20 + 1 = 21.
    model.setRecords({Widget_Event_Playback::rowOf(r)}, 2);
    const recordInfo back = Widget_Event_Playback::recordOf(model.record(0));
    EXPECT_EQ(back.diskEventId(), 101);
    EXPECT_EQ(back.recordId(), 11);
    EXPECT_EQ(back.localFilePath, r.localFilePath);
    EXPECT_EQ(back.typeText, r.typeText);
    EXPECT_EQ(back.size, r.size);
    EXPECT_EQ(back.index, r.index);
    EXPECT_EQ(back.unionFlag, r.unionFlag);
    EXPECT_EQ(back.descriptor, r.descriptor);
    EXPECT_EQ(back.copyNumber, r.copyNumber);
    EXPECT_EQ(back.recordTypeEx, r.recordTypeEx);
    EXPECT_EQ(back.recordTypeNames, r.recordTypeNames);
    EXPECT_EQ(back.dateText, r.dateText);
    EXPECT_EQ(back.beginText, r.beginText);
    EXPECT_EQ(back.endText, r.endText);
    EXPECT_EQ(back.channelNumber, r.channelNumber);
    EXPECT_EQ(back.subTypes[2], 5u);
    EXPECT_EQ(back.deviceKey, r.deviceKey);
    EXPECT_EQ(back.recordTypeFull, r.recordTypeFull);
    EXPECT_EQ(back.begin, r.begin);
    EXPECT_EQ(back.fileRowId, r.fileRowId);
    EXPECT_EQ(back.searchRecordType, r.searchRecordType);
    EXPECT_TRUE(back.locked());
    // What the table shows of it: the number counts across pages.
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toInt(), 21);
    // Channel numbers count from zero and the table shows them from one, so 3 becomes CH4.
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), "CH4");
    EXPECT_EQ(model.data(model.index(0, 3), Qt::DisplayRole).toString(), "Alarm");
    // 4096 bytes are about 0.004 of a megabyte of 1048576 bytes, which two decimals show as zero.
    EXPECT_EQ(model.data(model.index(0, 7), Qt::DisplayRole).toString(), "0.00MB");
}

// What the page's backup list was handed by the event tab.
class EventBackupList : public QWidget, public PlaybackBackupList {
public:
    // Filled together with the two lists below: the entries at one position belong to one call.
    QList<EventRecordMap> records;
    QList<bool> remote, encrypt;
    // The interface asks for these three, but the event tab's signal does not lead to them, so
    // they do nothing.
    void addClips(const ClipMap &, bool) override {}
    void addLocalFiles(ydChannelData *, const LocalFileMap &) override {}
    void addRecordFiles(ydChannelData *, const RecordFileMap &, session_id, bool) override {}
    void addEventPlaybackBackup(const EventRecordMap &r, bool rem, bool enc) override
    {
        records << r;
        remote << rem;
        encrypt << enc;
    }
};

TEST(EventPage, TheEventTabIsThePagesOwnAndItsBackupsReachTheBackupList)
{
    // The page's tabs are found by their texts, so the language table has to be loaded before the
    // page is built. It is loaded only when an earlier test has not done so.
    if (!languageTextTable() || languageTextTable()->count == 0)
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    TestPlaybackEnv env;
    EventBackupList *backup = nullptr;
    // The maker outlives the page and captures a local variable by reference. It has to be set
    // before the page is built and taken back before this test returns.
    Widget_Playback::setTabMaker(Widget_Playback::kTextBackup, [&](QWidget *) {
        backup = new EventBackupList;
        return backup;
    });
    {
        // The page lives in a block of its own, so it is gone before the maker is reset. The
        // backup pointer is used only inside the block too.
        Widget_Playback page;
        auto *tab = qobject_cast<Widget_Event_Playback *>(page.tabOfText(Widget_Playback::kTextEvent));
        ASSERT_NE(tab, nullptr);
        ASSERT_NE(backup, nullptr);
        ydChannelData channel;
        // Disk event id 5 and record id 6. The different numbers let the check below notice an
        // exchange of the two.
        recordInfo r(5, 6);
        r.dateText = "01/12/2026";
        EventRecordMap map;
        map.insert(&channel, r);
        // Both flags are true, so neither can pass as a default that the page filled in itself.
        emit tab->SendBackupRecordSig(map, true, true);
        ASSERT_EQ(backup->records.size(), 1);
        EXPECT_EQ(backup->records.first().value(&channel).recordId(), 6);
        EXPECT_TRUE(backup->remote.first());
        EXPECT_TRUE(backup->encrypt.first());
        // The page's time-out with the Event tab current ends the tab's search.
        for (int i = 0; i < page.tabWidget()->count(); ++i)
            if (page.tabWidget()->tabText(i) == languageText(Widget_Playback::kTextEvent))
                page.tabWidget()->setCurrentIndex(i);
        // No search was started here. The stop signal has to come all the same, because it is what
        // tells the listener that the waiting is over.
        QSignalSpy stops(tab, &Widget_Event_Playback::EventStopDialog);
        page.searchTimeOut();
        EXPECT_EQ(stops.count(), 1);
        EXPECT_TRUE(tab->searchButton()->isEnabled());
    }
    // From here on pages are made without the lambda above, whose captured variable ends with this
    // test.
    Widget_Playback::setTabMaker(Widget_Playback::kTextBackup, nullptr);
}

// ---- against the simulated recorder -------------------------------------------------


const QJsonArray kThreeRows{
    eventRow(0, "2026-12-01 10:00:00", "2026-12-01 10:10:00", 1, 11, 101, "Normal", false, 600 * 50000),
    eventRow(0, "2026-12-01 12:00:00", "2026-12-01 12:00:12", 8, 12, 102, "Alarm", true, 12 * 50000),
    eventRow(1, "2026-12-01 09:50:00", "2026-12-01 10:20:00", 1, 13, 103, "Normal", false, 30 * 50000),
};

// Follows one result list through the whole tab: search, lock, search again, backup and play. The
// steps build on each other, since the lock has to survive the second search and the play step
// uses the queue and the dialog answer of the backup step.
TEST_F(EventTabSim, RecordingsAreFoundPlayedLockedAndBackedUp)
{
    ASSERT_TRUE(start(kThreeRows));
    check(0, true);
    check(1, true);
    QSignalSpy starts(tab.get(), &Widget_Event_Playback::EventStartDialog);
    ASSERT_TRUE(search());
    EXPECT_EQ(starts.count(), 1);
    EXPECT_EQ(tab->currentDevice(), device.get());
    // Earliest first, over both channels.
    EXPECT_EQ(shown(2), (QStringList{"CH2", "CH1", "CH1"}));
    // The recorder lists the 09:50 row last and on the other channel. It comes first here, so the
    // tab sorts the rows of all channels together by their begin.
    EXPECT_EQ(shown(5), (QStringList{"09:50:00", "10:00:00", "12:00:00"}));
    EXPECT_EQ(shown(6), (QStringList{"10:20:00", "10:10:00", "12:00:12"}));
    EXPECT_EQ(shown(3), (QStringList{"Normal", "Normal", "Alarm"}));
    // Bytes divided by 1048576: 30 * 50000 gives 1.43, 600 * 50000 gives 28.61 and 12 * 50000
    // gives 0.57.
    EXPECT_EQ(shown(7), (QStringList{"1.43MB", "28.61MB", "0.57MB"}));
    EXPECT_EQ(shown(1), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(tab->model()->record(0).dateText, "01/12/2026");
    EXPECT_FALSE(locked(1));
    EXPECT_TRUE(locked(2));
    // Row 1 of the sorted table is the 10:00 recording with the ids 11 and 101. The lock step
    // below relies on these two.
    EXPECT_EQ(tab->model()->record(1).recordId, 11);
    EXPECT_EQ(tab->model()->record(1).diskEventId, 101);
    // Rows with type names show the type and lock columns and the lock buttons.
    EXPECT_FALSE(tab->table()->isColumnHidden(3));
    EXPECT_FALSE(tab->table()->isColumnHidden(10));
    EXPECT_TRUE(tab->lockButton()->isVisible());
    EXPECT_TRUE(tab->backupButton()->isVisible());
    EXPECT_FALSE(tab->deleteButton()->isVisible()) << "device rows are not deleted";
    EXPECT_EQ(tab->pendingSearches(), 0) << "the searches are stopped at the end";
    // As the operator sees it: under the program's style sheet, the tree open.
    {
        QFile qss(QStringLiteral(":/qss/res/darkgreen/Trelmark_gray1.qss"));
        // The style sheet belongs to the whole application, so it is put back after the picture;
        // later tests would otherwise run with other sizes and colours.
        const QString previous = qApp->styleSheet();
        if (qss.open(QIODevice::ReadOnly))
            qApp->setStyleSheet(QString::fromUtf8(qss.readAll()));
        tab->treeView()->expandAll();
        // Lets the new style and the opened tree be laid out before the picture is taken.
        QApplication::processEvents();
        tab->grab().save(screenshotDir() + "/event_tab.png");
        qApp->setStyleSheet(previous);
    }

    // Lock the 10:00 row with its cell: the recorder keeps the lock.
    pbEnv.toasts.clear();
    ASSERT_TRUE(lockReplied([&] { clickButton(1, YdEventPlayBackModel::LockColumn); }));
    // lockReplied() returns as soon as the device has reported; what the tab still has queued is
    // handled here before its row is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(locked(1));
    EXPECT_TRUE(lastToastIs(2502));
    EXPECT_TRUE(pbEnv.toasts.last().success);
    // The recorder keeps a list of the lock requests it received, and the last one is the click
    // above. Comparing its whole record array also shows that no other row was sent along.
    const QJsonObject sent = state().value("record_lock_sets").toArray().last().toObject();
    EXPECT_EQ(sent.value("record").toArray(),
              (QJsonArray{QJsonObject{{"disk_event_id", 101}, {"record_id", 11}, {"lock", true}}}));
    // The recorder's own lock table, keyed by disk event id and record id joined with a colon.
    EXPECT_TRUE(state().value("record_locks").toObject().value("101:11").toBool());
    // The next search lists the row locked by the recorder itself.
    ASSERT_TRUE(search());
    ASSERT_EQ(tab->model()->rowCount(), 3);
    // The rows were replaced by the search, so this lock can only have come from the recorder's
    // answer.
    EXPECT_TRUE(locked(1));

    // Back the 12:00 row up: the queue downloads it and ffprobe reads it back.
    PlaybackBackupQueue queue;
    // The queue is also the context object of the connection. It is destroyed at the end of the
    // test, before the tab, and the connection ends with it.
    QObject::connect(tab.get(), &Widget_Event_Playback::SendBackupRecordSig, &queue,
                     [&](EventRecordMap records, bool remote, bool) { queue.addEventRecords(records, remote); });
    answerBackup();
    QSignalSpy backups(tab.get(), &Widget_Event_Playback::SendBackupRecordSig);
    clickButton(2, YdEventPlayBackModel::BackupColumn);
    // Checked without waiting: the backup dialog is answered during the click, so the signal has
    // already been sent when clickButton() returns.
    ASSERT_EQ(backups.count(), 1);
    EXPECT_TRUE(backups.first().at(1).toBool()) << "device records";
    ydPBBackupRecordModel *m = queue.model();
    expectOneFinishedBackup(m, 12.0);
    // The fatal checks in the helper only leave the helper. Without this return the play step
    // would go on with a queue that may hold no task.
    if (HasFatalFailure())
        return;

    // Play the 12:00 row: the one-window playback in event mode plays it in
    // the frame of the row's channel, after searching ten minutes either
    // side; its download button backs the row up, after the window's own
    // search of the same channel.
    int drawn = 0;
    QString title;
    qint64 mode = -1;
    bool downloadShown = false;
    QDateTime searchFrom, searchTo, playFrom, playTo;
    // A copy, because the next statement replaces pbEnv.answer. The new answer hands the backup
    // dialog on to this one; if it called pbEnv.answer instead, it would call itself without end.
    const auto backupAnswer = pbEnv.answer;
    pbEnv.answer = [&](QDialog *d) {
        auto *frame = qobject_cast<Dialog_Base *>(d);
        auto *w = frame ? qobject_cast<Widget_Playback_Fisheye *>(frame->content()) : nullptr;
        if (!w)
            return backupAnswer(d);
        title = w->channelName();
        mode = w->playMode();
        searchFrom = w->searchWindowBegin();
        searchTo = w->searchWindowEnd();
        playFrom = w->playWindowBegin();
        playTo = w->playWindowEnd();
        // isHidden() asks for the button's own flag, so the answer does not depend on whether the
        // windows around it are on the screen at this moment.
        downloadShown = !w->button("downloadBtn")->isHidden();
        // Waits inside the dialog's answer, while the window is still there to draw. More than two
        // frames show that it plays and has not just put up a first picture.
        waitUntil([&] { return w->window()->drawnFrames() > 2; }, 20000);
        drawn = int(w->window()->drawnFrames());
        w->grab().save(screenshotDir() + "/event_play_window.png");
        // Opens the backup dialog while this answer is still running. The same lambda is entered a
        // second time, finds no playback window in that dialog and passes it to backupAnswer.
        QTest::mouseClick(w->button("downloadBtn"), Qt::LeftButton);
        return -1;
    };
    clickButton(2, YdEventPlayBackModel::PlayColumn);
    // The frame opens only after the window's own search has answered, so the click alone does not
    // bring the numbers below.
    ASSERT_TRUE(waitUntil([&] { return drawn > 0; }, 30000));
    EXPECT_EQ(title, channel(0)->name());
    EXPECT_EQ(mode, 2);
    EXPECT_TRUE(downloadShown);
    EXPECT_EQ(searchFrom, evTime("2026-12-01 11:50:00"));
    // The row ends at 12:00:12, and ten minutes later is 12:10:12. The play range below stays that
    // of the row itself.
    EXPECT_EQ(searchTo, evTime("2026-12-01 12:10:12"));
    EXPECT_EQ(playFrom, evTime("2026-12-01 12:00:00"));
    EXPECT_EQ(playTo, evTime("2026-12-01 12:00:12"));
    // The first backup came from the row's cell and the second from the window's download button.
    // Both reach the queue through the same signal of the tab.
    ASSERT_EQ(backups.count(), 2);
    ASSERT_EQ(m->rowCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return DownloadState::isEnd(m->task(1)->state); }, 60000));
    EXPECT_EQ(m->task(1)->state, DownloadState::Finished);
    EXPECT_NEAR(probeVideo(m->task(1)->targetPath).duration, 12.0, 1.0);
}

// A search of several days finds a recording that runs through one of its
// midnights: the row keeps its own two days, so that its play and backup
// ranges run forward into the next day.
TEST_F(EventTabSim, ARowThroughAMidnightOfTheSearchEndsOnTheNextDay)
{
    // One recording of 20 minutes, ten on either side of the midnight between the second and the
    // third of December.
    ASSERT_TRUE(start(QJsonArray{eventRow(0, "2026-12-02 23:50:00", "2026-12-03 00:10:00", 1, 10, 100, "Normal",
                                          false, 1200000)}));
    check(0, true);
    // Only the end moves. The search now runs from the first to the third, so this midnight lies
    // inside it and the recording is not cut there.
    tab->endEdit()->setDateTime(evTime("2026-12-03 23:59:59"));
    ASSERT_TRUE(search());
    ASSERT_EQ(tab->model()->rowCount(), 1);
    EXPECT_EQ(shown(5), QStringList{"23:50:00"});
    // The column shows a time without a date, so the end looks earlier than the begin. A range
    // made with the begin's date alone would run backwards; the checks below look at the full
    // dates.
    EXPECT_EQ(shown(6), QStringList{"00:10:00"});

    pbEnv.answer = [](QDialog *) { return -1; };
    clickButton(0, YdEventPlayBackModel::PlayColumn);
    // The window is made during the click as a child of the tab, before its search has answered,
    // so its ranges can be read at once.
    const QList<Widget_Playback_Fisheye *> players = tab->findChildren<Widget_Playback_Fisheye *>();
    ASSERT_EQ(players.size(), 1);
    EXPECT_EQ(players.first()->playWindowBegin(), evTime("2026-12-02 23:50:00"));
    EXPECT_EQ(players.first()->playWindowEnd(), evTime("2026-12-03 00:10:00"));
    EXPECT_EQ(players.first()->searchWindowBegin(), evTime("2026-12-02 23:40:00"));
    // The end is kept inside the day of the row's end and not of its begin: 00:10 plus ten minutes
    // is 00:20 on the third, where a cut at the begin's day would give 23:59:59 on the second.
    EXPECT_EQ(players.first()->searchWindowEnd(), evTime("2026-12-03 00:20:00"));

    PlaybackBackupQueue queue;
    QObject::connect(tab.get(), &Widget_Event_Playback::SendBackupRecordSig, &queue,
                     [&](EventRecordMap records, bool remote, bool) { queue.addEventRecords(records, remote); });
    answerBackup();
    clickButton(0, YdEventPlayBackModel::BackupColumn);
    ASSERT_EQ(queue.model()->rowCount(), 1);
    // The task carries the dates as well, so the download asks for the 20 minutes across the
    // midnight.
    EXPECT_EQ(queue.model()->task(0)->beginText, "2026-12-02 23:50:00");
    EXPECT_EQ(queue.model()->task(0)->endText, "2026-12-03 00:10:00");
}

// The recorder no longer holds the row's recording when it is played: the
// window says so itself, no play frame opens, and the window goes.
TEST_F(EventTabSim, APlayThatFindsNothingOpensNoWindow)
{
    ASSERT_TRUE(start(kThreeRows));
    check(0, true);
    ASSERT_TRUE(search());
    ASSERT_EQ(tab->model()->rowCount(), 2);
    // Emptied after the search, so the table still offers a row that the recorder no longer has.
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"records", QJsonArray{}}}}});
    int frames = 0;
    pbEnv.answer = [&](QDialog *) {
        ++frames;
        return -1;
    };
    pbEnv.toasts.clear();
    clickButton(1, YdEventPlayBackModel::PlayColumn);
    ASSERT_EQ(tab->findChildren<Widget_Playback_Fisheye *>().size(), 1);
    // 151 comes from the play window's search. The tab's own search reports an empty result with
    // 152, so the two cannot be confused.
    ASSERT_TRUE(waitUntil([&] { return lastToastIs(151); }, 20000));
    ASSERT_TRUE(waitUntil([&] {
        // Qt does not carry out deleteLater() in a plain processEvents(), so the deferred deletes
        // are sent by hand on each round. Without this line the window could stay a child of the
        // tab until the wait runs out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return tab->findChildren<Widget_Playback_Fisheye *>().isEmpty();
    }, 5000));
    // pbEnv.answer is asked once for each dialog that opens, so zero means that no play frame came
    // up, not even for a moment.
    EXPECT_EQ(frames, 0);
}

// A row keeps the device layer's copy of its recording whatever else
// searches the channel; the rows that a search lets go of release theirs,
// and a queued backup holds a share of its own.
TEST_F(EventTabSim, ARowBacksUpByFileAfterOtherSearchesOfItsChannel)
{
    ASSERT_TRUE(start(kThreeRows));
    check(0, true);
    ASSERT_TRUE(search());
    ASSERT_EQ(tab->model()->rowCount(), 2);
    // Finds a row's copy number by its begin among the current results. It returns 0 when there is
    // no such row, which is why the callers check for 0 before they use the number.
    auto copyOf = [&](const char *begin) {
        for (const recordInfo &r : tab->results())
            if (r.beginText == QLatin1String(begin))
                return r.copyNumber;
        return quint64(0);
    };
    ASSERT_EQ(shown(5), (QStringList{"10:00:00", "12:00:00"}));
    // Kept as a number now, because the tab's next search replaces the results and with them the
    // way to look it up.
    const quint64 eventCopy = copyOf("12:00:00");
    ASSERT_NE(eventCopy, 0u);
    // Asks the device layer for the block behind a number. It succeeds as long as somebody holds
    // the copy, so it serves here as the test of whether a copy has been released.
    auto readable = [](quint64 number) {
        unsigned char block[128];
        size_t length = 0;
        return wrapper_take_record_copy(number, block, sizeof block, &length);
    };
    // The count with the event tab's rows in place, the base for the checks in the loop.
    const size_t copies = wrapper_record_copy_count();

    // The basic tab searches the same channel twice: its second search lets
    // the rows of its first go, and neither touches the event tab's rows.
    OneWindowDaySearch day(channel(0), QDate(2026, 12, 1));
    BasicPlaybackSearch &basic = day.search;
    PlaybackTimeRows &rows = day.rows;
    QList<quint64> basicCopies;
    // Each round finds two recordings. After the second the count is still two above the base and
    // not four, so the copies of the first round were released when the second took theirs.
    for (int round = 0; round < 2; ++round) {
        QSignalSpy stops(&basic, &BasicPlaybackSearch::basicStopDialog);
        ASSERT_TRUE(basic.searchRecFilesByDay()) << round;
        ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000)) << round;
        ASSERT_EQ(rows.recordCount(0), 2) << round;
        EXPECT_EQ(wrapper_record_copy_count(), copies + 2) << round;
        for (const PlaybackRecordSegment &seg : rows.recordList(0))
            basicCopies << seg.copyNumber;
    }
    // Two numbers from each round: 0 and 1 belong to the first search, 2 and 3 to the second.
    ASSERT_EQ(basicCopies.size(), 4);
    EXPECT_FALSE(readable(basicCopies[0])) << "released by the basic tab's next search";
    EXPECT_TRUE(readable(basicCopies[2]));
    EXPECT_TRUE(readable(eventCopy));

    // The event row backs up by file, from its own copy.
    PlaybackBackupQueue queue;
    QObject::connect(tab.get(), &Widget_Event_Playback::SendBackupRecordSig, &queue,
                     [&](EventRecordMap records, bool remote, bool) { queue.addEventRecords(records, remote); });
    answerBackup();
    clickButton(1, YdEventPlayBackModel::BackupColumn);
    ydPBBackupRecordModel *m = queue.model();
    ASSERT_EQ(m->rowCount(), 1);
    // The task has the number of the row itself. It holds a further share of the same copy, and
    // the copy lasts until the last share is given back.
    EXPECT_EQ(m->task(0)->recordCopy, eventCopy);
    ASSERT_TRUE(waitUntil([&] { return DownloadState::isEnd(m->task(0)->state); }, 60000));
    EXPECT_EQ(m->task(0)->state, DownloadState::Finished);
    // The recorder notes how each download was asked for. "file" shows that the row's own copy was
    // still good enough to name the recording.
    EXPECT_EQ(sim.command("sdk", "stats").value("downloads").toArray().last().toObject().value("by").toString(),
              "file");
    EXPECT_NEAR(probeVideo(m->task(0)->targetPath).duration, 12.0, 1.0);

    // The event tab's next search lets its rows go; the task keeps its share
    // until it is deleted.
    const quint64 otherRow = copyOf("10:00:00");
    // With a 0 here the check that the copy is no longer readable would pass without proving
    // anything.
    ASSERT_NE(otherRow, 0u);
    // The new search lists the same two recordings under copies of its own. The old copy of the
    // 10:00 row had the tab as its only holder and goes; that of the 12:00 row is still held by
    // the task.
    ASSERT_TRUE(search());
    EXPECT_FALSE(readable(otherRow));
    EXPECT_TRUE(readable(eventCopy));
    // Gives back the last share. The tab let go of its own with the search above, so the copy is
    // gone right after this.
    m->DeleteSingleRecord(0);
    EXPECT_FALSE(readable(eventCopy));
}

// Four ways in which a lock can fail, by a recorder that keeps its state, by an unreadable reply,
// by an error reply and by no reply. In each the row has to stay unlocked and the operator has to
// get exactly one failure message.
TEST_F(EventTabSim, LockRepliesThatFailChangeNothing)
{
    ASSERT_TRUE(start(kThreeRows));
    check(0, true);
    ASSERT_TRUE(search());
    ASSERT_EQ(tab->model()->rowCount(), 2);
    // The silent case ends only by this time-out, so one second keeps it short. TearDown() puts
    // the usual value back.
    Widget_Event_Playback::lockTimeoutSeconds() = 1;
    struct Case {
        const char *name;
        QJsonObject mode;      // the path's answer
        QJsonArray refused;    // record ids the recorder keeps as they are
    } cases[] = {
        // Each says the lock failed: the operator pressed Lock and waits to hear.
        {"the recorder changes nothing", QJsonObject{{"mode", "auto"}}, QJsonArray{11}},
        {"not JSON", QJsonObject{{"mode", "nonjson"}}, QJsonArray{}},
        {"no success", QJsonObject{{"mode", "reply"}, {"body", QJsonObject{{"result", "error"}}}}, QJsonArray{}},
        {"silence", QJsonObject{{"mode", "silence"}}, QJsonArray{}},
    };
    for (const Case &c : cases) {
        setMode(c.mode);
        // Set anew for each case: the refusal of record 11 belongs to the first one and would
        // otherwise hide the reason why the later ones fail.
        setState({{"record_lock_refuse", c.refused}});
        pbEnv.toasts.clear();
        // Row 0 is the 10:00 recording, which the recorder lists as unlocked, so the click asks
        // for a lock. The device reports in the silent case too, once its time is up.
        ASSERT_TRUE(lockReplied([&] { clickButton(0, YdEventPlayBackModel::LockColumn); })) << c.name;
        QCoreApplication::processEvents();
        EXPECT_FALSE(locked(0)) << c.name;
        // The lock is held in the page's model and in the full result list. Both are checked,
        // since a page change shows the rows from the list again.
        EXPECT_FALSE(tab->results().first().locked()) << c.name;
        ASSERT_EQ(pbEnv.toasts.size(), 1) << c.name;
        EXPECT_TRUE(lastToastIs(2500)) << c.name;
        EXPECT_FALSE(pbEnv.toasts.last().success) << c.name;
    }
}

// Each case spoils one condition of an otherwise good search. A refusal has to come before
// EventStartDialog is sent and leave the search button usable.
TEST_F(EventTabSim, TheSearchRefusesWhatCannotBeSearched)
{
    ASSERT_TRUE(start(kThreeRows));
    struct Case {
        const char *name;
        std::function<void()> set;
        // The text id of the message expected last, or -1 when no message may appear.
        int toast;
        bool sent;
    };
    const Case cases[] = {
        {"no checked channel", [&] { check(0, false); }, 1115, false},
        {"no playback right", [&] { pbEnv.denied = {PlaybackRight::Playback}; }, 180, false},
        {"start equals end", [&] { tab->endEdit()->setDateTime(tab->startEdit()->dateTime()); }, 473, false},
        {"device offline", [&] { device->m_connStatus = 0; }, 1720, false},
        {"the download right is not needed to search", [&] { pbEnv.denied = {PlaybackRight::Download}; }, -1, true},
    };
    for (const Case &c : cases) {
        // Everything that a case may change is put right first, so its refusal can come only from
        // the one thing that c.set() spoils next.
        check(0, true);
        pbEnv.denied.clear();
        device->m_connStatus = 1;
        tab->startEdit()->setDateTime(evTime("2026-12-01 00:00:00"));
        tab->endEdit()->setDateTime(evTime("2026-12-01 23:59:59"));
        c.set();
        pbEnv.toasts.clear();
        QSignalSpy starts(tab.get(), &Widget_Event_Playback::EventStartDialog);
        // The good case has to wait for the end of its search. A refused one is decided during the
        // click and sends no stop, so there is nothing to wait for.
        if (c.sent)
            ASSERT_TRUE(search()) << c.name;
        else
            QTest::mouseClick(tab->searchButton(), Qt::LeftButton);
        EXPECT_EQ(starts.count(), c.sent ? 1 : 0) << c.name;
        EXPECT_TRUE(tab->searchButton()->isEnabled()) << c.name;
        if (c.toast >= 0)
            EXPECT_TRUE(lastToastIs(c.toast)) << c.name;
        else
            EXPECT_TRUE(pbEnv.toasts.isEmpty()) << c.name;
    }
    device->m_connStatus = 1;
}

// Each case starts an action that has to be refused with its own message, before a dialog opens
// and before a lock request reaches the recorder. The rights are taken away only after the search,
// so the rows are there to act on.
TEST_F(EventTabSim, RowActionsNeedTheirRightsAndCheckedRows)
{
    ASSERT_TRUE(start(kThreeRows));
    check(0, true);
    ASSERT_TRUE(search());
    ASSERT_EQ(tab->model()->rowCount(), 2);
    // The text has a place for the channel's name. Both rows belong to channel 0, so one text
    // serves the three backup refusals.
    const QString noBackup = languageText(2426).arg(channel(0)->name());
    struct Case {
        const char *name;
        QList<PlaybackRight> denied;
        std::function<void()> act;
        QString toast;
        bool offline;
    };
    const Case cases[] = {
        {"backup cell without the download right", {PlaybackRight::Download},
         [&] { clickButton(0, YdEventPlayBackModel::BackupColumn); }, noBackup, false},
        {"backup cell without the playback right", {PlaybackRight::Playback},
         [&] { clickButton(0, YdEventPlayBackModel::BackupColumn); }, noBackup, false},
        {"play cell without the playback right", {PlaybackRight::Playback},
         [&] { clickButton(0, YdEventPlayBackModel::PlayColumn); }, languageText(180), false},
        {"backup button, nothing checked", {}, [&] { QTest::mouseClick(tab->backupButton(), Qt::LeftButton); },
         languageText(1712), false},
        {"lock button, nothing checked", {}, [&] { QTest::mouseClick(tab->lockButton(), Qt::LeftButton); },
         languageText(1712), false},
        {"backup button, checked row without the download right", {PlaybackRight::Download},
         [&] {
             // Checks the row through the model and not by a click. The box stays checked after
             // the action, which is why the loop clears the boxes after each case.
             tab->model()->setData(tab->model()->index(1, 0), true, YdEventPlayBackModel::CheckRole);
             QTest::mouseClick(tab->backupButton(), Qt::LeftButton);
         },
         noBackup, false},
        {"lock cell without the playback right", {PlaybackRight::Playback},
         [&] { clickButton(0, YdEventPlayBackModel::LockColumn); }, languageText(180), false},
        {"unlock button, checked row without the playback right", {PlaybackRight::Playback},
         [&] {
             tab->model()->setData(tab->model()->index(1, 0), true, YdEventPlayBackModel::CheckRole);
             QTest::mouseClick(tab->unlockButton(), Qt::LeftButton);
         },
         languageText(180), false},
        {"a row while the device is offline", {}, [&] { clickButton(0, YdEventPlayBackModel::BackupColumn); },
         languageText(1720), true},
    };
    int dialogs = 0;
    pbEnv.answer = [&](QDialog *) {
        ++dialogs;
        return -1;
    };
    for (const Case &c : cases) {
        pbEnv.denied = c.denied;
        pbEnv.toasts.clear();
        dialogs = 0;
        device->m_connStatus = c.offline ? 0 : 1;
        // The recorder's list of lock requests grows over the test, so each case compares it with
        // its own starting length.
        const int lockSets = state().value("record_lock_sets").toArray().size();
        c.act();
        // Back online at once, before the events are handled and the recorder is asked again.
        device->m_connStatus = 1;
        QCoreApplication::processEvents();
        ASSERT_FALSE(pbEnv.toasts.isEmpty()) << c.name;
        EXPECT_EQ(pbEnv.toasts.last().text, c.toast) << c.name;
        EXPECT_EQ(dialogs, 0) << c.name;
        EXPECT_EQ(state().value("record_lock_sets").toArray().size(), lockSets) << c.name;
        tab->model()->changeSubCheckBox(Qt::Unchecked);
    }
}

// With 20 rows a page, 41 rows make two full pages and a third with a single row, the smallest
// list that has a page with neighbours on both sides and a short last one.
TEST_F(EventTabSim, FortyOneRowsMakeThreePages)
{
    QJsonArray rows;
    for (int i = 0; i < 41; ++i) {
        const QDateTime b = evTime("2026-12-01 08:00:00").addSecs(i * 120);
        // A minute long and two minutes apart, so the order by begin is fixed and the ids run
        // along with it. The last row begins 80 minutes after the first, at 09:20, well inside the
        // day.
        rows.append(eventRow(0, formatDateTime(b, "yyyy-MM-dd hh:mm:ss").toLatin1().constData(),
                             formatDateTime(b.addSecs(60), "yyyy-MM-dd hh:mm:ss").toLatin1().constData(), 1, 100 + i,
                             1000 + i, "Normal", false, 1048576));
    }
    ASSERT_TRUE(start(rows, 1));
    check(0, true);
    ASSERT_TRUE(search());
    // The results hold the whole list; the model gets one page of it at a time.
    ASSERT_EQ(tab->results().size(), 41);
    EXPECT_EQ(tab->pageCount(), 3);
    EXPECT_EQ(tab->pageLabel()->text(), "/3");
    // The buttons are numbered in the order first, previous, next, last.
    SSPushButton *first = tab->pageButton(0), *prev = tab->pageButton(1), *next = tab->pageButton(2),
                 *last = tab->pageButton(3);
    struct Step {
        const char *name;
        std::function<void()> act;
        // The page and the number of rows expected after the step, and the number shown in the
        // first row: on page 3 it is 2 * 20 + 1 = 41.
        int page, rows, firstNumber;
        bool firstOn, prevOn, nextOn, lastOn;
    } steps[] = {
        {"after the search", [] {}, 1, 20, 1, false, false, true, true},
        {"next", [&] { QTest::mouseClick(next, Qt::LeftButton); }, 2, 20, 21, true, true, true, true},
        {"last", [&] { QTest::mouseClick(last, Qt::LeftButton); }, 3, 1, 41, true, true, false, false},
        {"previous", [&] { QTest::mouseClick(prev, Qt::LeftButton); }, 2, 20, 21, true, true, true, true},
        {"first", [&] { QTest::mouseClick(first, Qt::LeftButton); }, 1, 20, 1, false, false, true, true},
        {"7 typed becomes 3; Enter shows it",
         [&] {
             tab->pageEdit()->setText("7");
             // The edit corrects the number as soon as the text is set. The page itself changes
             // only with the key that follows.
             EXPECT_EQ(tab->pageEdit()->text(), "3");
             QTest::keyClick(tab.get(), Qt::Key_Return);
         },
         3, 1, 41, true, true, false, false},
        {"0 typed becomes 1",
         [&] {
             tab->pageEdit()->setText("0");
             EXPECT_EQ(tab->pageEdit()->text(), "1");
             QTest::keyClick(tab.get(), Qt::Key_Enter);
         },
         1, 20, 1, false, false, true, true},
    };
    // The steps run on from one another: "previous" expects page 2 because "last" left the tab on
    // page 3. A new step has to fit the page that the one before it leaves.
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(tab->currentPage(), s.page) << s.name;
        EXPECT_EQ(tab->model()->rowCount(), s.rows) << s.name;
        EXPECT_EQ(tab->model()->data(tab->model()->index(0, 1), Qt::DisplayRole).toInt(), s.firstNumber) << s.name;
        EXPECT_EQ(first->isEnabled(), s.firstOn) << s.name;
        EXPECT_EQ(prev->isEnabled(), s.prevOn) << s.name;
        EXPECT_EQ(next->isEnabled(), s.nextOn) << s.name;
        EXPECT_EQ(last->isEnabled(), s.lastOn) << s.name;
    }
    // The mode switch empties the list and the pages.
    QTest::mouseClick(tab->modeButton(), Qt::LeftButton);
    EXPECT_FALSE(tab->remoteMode());
    EXPECT_TRUE(tab->results().isEmpty());
    EXPECT_EQ(tab->model()->rowCount(), 0);
    // An empty list still counts as one page.
    EXPECT_EQ(tab->pageLabel()->text(), "/1");
}

// The recorder lists this row with an empty type name and a lock. Type and lock columns appear
// only when the rows have type names, so here both stay hidden together with the lock button.
TEST_F(EventTabSim, RowsWithoutTypeNamesKeepTheLockHidden)
{
    ASSERT_TRUE(start(QJsonArray{eventRow(0, "2026-12-01 10:00:00", "2026-12-01 10:10:00", 1, 11, 101, "", true,
                                          1048576)},
                      1));
    check(0, true);
    ASSERT_TRUE(search());
    ASSERT_EQ(tab->model()->rowCount(), 1);
    EXPECT_FALSE(locked(0)) << "the lock is read only beside a type name";
    EXPECT_TRUE(tab->table()->isColumnHidden(3));
    EXPECT_TRUE(tab->table()->isColumnHidden(10));
    EXPECT_FALSE(tab->lockButton()->isVisible());
    // A day without recordings says so and empties the list.
    tab->startEdit()->setDateTime(evTime("2026-12-02 00:00:00"));
    // The start was moved first, so for a moment it lies after the end. That does no harm, because
    // the range is read when the search begins.
    tab->endEdit()->setDateTime(evTime("2026-12-02 23:59:59"));
    pbEnv.toasts.clear();
    ASSERT_TRUE(search());
    EXPECT_EQ(tab->model()->rowCount(), 0);
    EXPECT_TRUE(lastToastIs(152));
}

// Rows whose detail block has a layout of its own beside the recorder's:
// the tab keeps only the layouts it can back up by file, and every row's
// copy goes back once whether kept or not.
TEST_F(EventTabSim, RowsOfAnUnknownDetailLayoutAreDroppedWithTheirCopy)
{
    // Made before the device starts and kept to the end, so it notes the number of each copy that
    // is given back while the searches run.
    NotedRecordCopies copies;
    ASSERT_TRUE(start(QJsonArray{eventRow(0, "2026-12-01 10:00:00", "2026-12-01 10:10:00", 1, 11, 101, "Normal",
                                          false, 600 * 50000)},
                      1));
    struct Case {
        const char *name;
        const char *extra; // the crafted row's detail fields
        bool kept;
    };
    const Case cases[] = {
        {"an unknown layout", "\"union flag\": 4, \"rsp\": 987654301", false},
        {"a layout given as text", "\"union flag\": \"2\", \"rsp\": 987654302", false},
        {"no detail block at all", "\"rsp\": 987654303", true},
    };
    for (const Case &c : cases) {
        // The copy number is the last word of the crafted fields, so a new case has to keep "rsp"
        // at the end. For the first case this gives 987654301.
        const quint64 number = QByteArray(c.extra).split(' ').last().toULongLong();
        // The crafted row travels with the search's own first answer.
        const QByteArray row = QByteArray("{\"time\": \"2026-12-01 15:00:00 - 2026-12-01 15:01:00\", \"type\": 1, "
                                          "\"size\": 100, \"index\": 5, ") +
                               c.extra + "}";
        CraftedDayRow inject(row);
        // The filter adds the crafted row while the tab's answers arrive. It is a local object of
        // this round and is removed again right after the search.
        tab->installEventFilter(&inject);
        copies.released.clear();
        check(0, true);
        ASSERT_TRUE(search()) << c.name;
        tab->removeEventFilter(&inject);
        // Without this check a row that was never sent would look just like one that the tab
        // dropped.
        ASSERT_TRUE(inject.sent()) << c.name;
        QStringList begins;
        for (const recordInfo &r : tab->results())
            begins << r.beginText;
        EXPECT_EQ(begins.contains("15:00:00"), c.kept) << c.name << " " << begins.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(begins.contains("10:00:00")) << c.name;
        // Exactly one: none would leave the copy held for good, and a second release could hit a
        // copy that somebody else still uses. The count is cleared before each search, and the row
        // that is kept without a detail block has to show its one release as well.
        EXPECT_EQ(copies.released.count(number), 1) << c.name;
    }
}

// A recorder that answers late or in part. Late: channel 0's rows come
// after the page's time-out ended the search (the operator was told that
// nothing was found); they land nowhere and the next search of channel 1
// lists its row alone. In part: channel 1 answers with no rows; channel 0's
// rows are listed and nothing says the search failed.
TEST_F(EventTabSim, ALateOrPartialRecorderListsWhatCameAndNothingElse)
{
    ASSERT_TRUE(start(kThreeRows));
    // The delay is given by channel number, here 1500 ms for channel 0.
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"search_late_ms", QJsonObject{{"0", 1500}}}}}});
    check(0, true);
    QSignalSpy stops(tab.get(), &Widget_Event_Playback::EventStopDialog);
    QTest::mouseClick(tab->searchButton(), Qt::LeftButton);
    // Called directly after the click, with no event handled in between, so the answer cannot have
    // come first.
    tab->tabSearchTimeOut();
    EXPECT_EQ(stops.count(), 1);
    EXPECT_TRUE(lastToastIs(152));
    EXPECT_EQ(tab->pendingSearches(), 0);
    // Makes sure that the recorder really has the delayed search on its list. Otherwise the quiet
    // time below would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return sim.command("sdk", "stats").value("late_searches").toArray().size() == 1; }));
    // The base for the check after the wait: the "nothing found" message is already in the list,
    // and the late answer may not add another.
    const int toasts = pbEnv.toasts.size();
    QTest::qWait(2000); // the late answer is sent 1.5 s after the request
    EXPECT_EQ(tab->model()->rowCount(), 0) << "the late rows land nowhere";
    EXPECT_EQ(pbEnv.toasts.size(), toasts);
    EXPECT_EQ(stops.count(), 1);
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"search_late_ms", QJsonObject{}}}}});
    check(0, false);
    check(1, true);
    ASSERT_TRUE(search());
    // Channel 0 had two rows on their way. Had the tab kept them, CH1 would turn up here beside
    // the row of channel 1.
    EXPECT_EQ(shown(2), QStringList{"CH2"});

    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"search_empty_channels", QJsonArray{1}}}}});
    check(0, true);
    pbEnv.toasts.clear();
    ASSERT_TRUE(search());
    // Both channels were asked and one had nothing to give. The two rows of the other are listed
    // as in a full answer.
    EXPECT_EQ(shown(2), (QStringList{"CH1", "CH1"}));
    for (const auto &t : pbEnv.toasts)
        EXPECT_FALSE(t.success) << t.text.toStdString();
    EXPECT_FALSE(lastToastIs(152)) << "rows were found";
}

TEST_F(EventTabSim, RefusedChannelsAreNamedWhenNothingWasFound)
{
    ASSERT_TRUE(start(kThreeRows));
    check(0, true);
    check(1, true);
    // The recorder now refuses each channel with this text instead of sending rows.
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"no_authority", "no right"}}}});
    pbEnv.toasts.clear();
    QSignalSpy stops(tab.get(), &Widget_Event_Playback::EventStopDialog);
    QTest::mouseClick(tab->searchButton(), Qt::LeftButton);
    // The device closes a refused search at once: the tab ends without the
    // page's time-out.
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 5000));
    EXPECT_EQ(tab->refusedChannels().size(), 2);
    // Two channels were refused, and each refusal could end the search. The short wait gives a
    // second stop the time to show up.
    QTest::qWait(50);
    EXPECT_EQ(stops.count(), 1);
    EXPECT_EQ(tab->model()->rowCount(), 0);
    ASSERT_FALSE(pbEnv.toasts.isEmpty());
    // Each refused channel is named and followed by a comma, then comes the text for a missing
    // right. The usual message for an empty result would hide the reason, so it may not be the
    // last one.
    EXPECT_EQ(pbEnv.toasts.last().text, "CH1,CH2," + languageText(180));
    EXPECT_FALSE(lastToastIs(152));
}

// Turning a calendar to a month starts a search for the days with recordings in it. The test
// follows the marks on the end edit, then takes the download and the playback right away in turn.
TEST_F(EventTabSim, AMonthShownMarksTheDaysWithRecordings)
{
    ASSERT_TRUE(start(kThreeRows));
    check(0, true);
    struct Case {
        const char *day;
        bool marked;
    } cases[] = {{"2026-12-01 23:59:59", true}, {"2026-12-02 23:59:59", false}};
    for (const Case &c : cases) {
        // The end edit's calendar shows its day's month and asks for it.
        ASSERT_TRUE(awaitStop([&] { showMonthOf(tab->endEdit(), c.day); })) << c.day;
        // The recordings all lie on 1 December, so the second is the same month without a mark.
        EXPECT_EQ(tab->endEdit()->isSelectedDayMarked(), c.marked) << c.day;
        EXPECT_FALSE(tab->startEdit()->isSelectedDayMarked()) << "only the calendar that asked " << c.day;
        EXPECT_EQ(tab->pendingSearches(), 0) << c.day;
    }
    // The marks follow the right the day search asks for: without the
    // download right the days still show; without the playback right the
    // recorder is not asked.
    {
        // Replaces the whole set of denied rights, so the playback right is granted here.
        pbEnv.denied = {PlaybackRight::Download};
        ASSERT_TRUE(awaitStop([&] { showMonthOf(tab->endEdit(), cases[0].day); }));
        EXPECT_TRUE(tab->endEdit()->isSelectedDayMarked()) << "marked without the download right";
    }
    pbEnv.denied = {PlaybackRight::Playback};
    QSignalSpy stops(tab.get(), &Widget_Event_Playback::EventStopDialog);
    showMonthOf(tab->endEdit(), cases[0].day);
    EXPECT_EQ(tab->pendingSearches(), 0);
    // A stop that was queued rather than sent directly would be delivered here and counted by the
    // next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(stops.count(), 0);
    // The same day was marked a moment ago. A month that may not be asked for therefore also loses
    // the marks it had.
    EXPECT_FALSE(tab->endEdit()->isSelectedDayMarked());
    pbEnv.denied.clear();
}

// Two quick turns of the calendar: the first month's answer, still on its
// way, neither ends the second month's search nor marks its days.
TEST_F(EventTabSim, AQuickSecondMonthTurnIsNotEndedByTheFirst)
{
    ASSERT_TRUE(start(kThreeRows));
    check(0, true);
    // The delay holds for both months, so the November answer is still out when December is asked
    // for.
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"search_late_ms", QJsonObject{{"0", 1500}}}}}});
    QSignalSpy stops(tab.get(), &Widget_Event_Playback::EventStopDialog);
    for (const char *day : {"2026-11-15 23:59:59", "2026-12-01 23:59:59"})
        showMonthOf(tab->endEdit(), day);
    // November has no recordings. If its answer ended the wait, the December day would still be
    // unmarked at this point and the next check would fail.
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    EXPECT_TRUE(tab->endEdit()->isSelectedDayMarked()) << "the second month's answer marked its day";
    // Leaves time for a second stop, which would come if the answer of the first month were
    // counted too.
    QTest::qWait(300);
    EXPECT_EQ(stops.count(), 1);
    EXPECT_EQ(tab->pendingSearches(), 0);
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"search_late_ms", QJsonObject{}}}}});
}

// In the login mode the tab has no tree. The channels are chosen by check boxes, at most four at a
// time, and the search works on the checked boxes.
TEST_F(EventTabSim, DeviceLoginModeChoosesChannelsByTheirBoxes)
{
    pbEnv.loginMode = true;
    ASSERT_TRUE(start(kThreeRows, 5));
    // The channels exist only once the device has started, so the tab that start() made could not
    // have boxes for them.
    pbEnv.loginChannels = channels();
    // The boxes are made with the tab: make it again now that the channels are known.
    tab = std::make_unique<Widget_Event_Playback>(nullptr);
    tab->show();
    tab->startEdit()->setDateTime(evTime("2026-12-01 00:00:00"));
    tab->endEdit()->setDateTime(evTime("2026-12-01 23:59:59"));
    const QList<QCheckBox *> boxes = tab->loginChannelBoxes();
    ASSERT_EQ(boxes.size(), 5);
    EXPECT_EQ(boxes.at(2)->text(), channel(2)->name());
    EXPECT_FALSE(tab->modeButton()->isVisible()) << "device recordings only";
    EXPECT_EQ(tab->treeView(), nullptr);
    // Clicks near the left edge, where the box is drawn, and not in the middle of a wide widget.
    // Four checked boxes are the limit that the next click runs into.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(boxes.at(i), Qt::LeftButton, {}, QPoint(5, boxes.at(i)->height() / 2));
    pbEnv.toasts.clear();
    QTest::mouseClick(boxes.at(4), Qt::LeftButton, {}, QPoint(5, boxes.at(4)->height() / 2));
    EXPECT_FALSE(boxes.at(4)->isChecked()) << "a fifth channel";
    EXPECT_TRUE(lastToastIs(282));
    // Unchecks three of the four, so only channel 0 is searched and its two rows are the whole
    // result.
    for (int i = 1; i < 4; ++i)
        QTest::mouseClick(boxes.at(i), Qt::LeftButton, {}, QPoint(5, boxes.at(i)->height() / 2));
    ASSERT_TRUE(boxes.at(0)->isChecked());
    ASSERT_TRUE(search());
    EXPECT_EQ(shown(2), (QStringList{"CH1", "CH1"}));
    EXPECT_EQ(shown(5), (QStringList{"10:00:00", "12:00:00"}));
}

// The request asks for type names only when the device's port type allows it, and the recorder
// answers in the matching layout. Port type 0 brings layout 3 and port type 2 brings layout 2; the
// detail block kept with a row has to fit the layout.
TEST_F(EventTabSim, TheTypeNamesGoOnlyToADeviceWhoseWebApiIsReachable)
{
    ASSERT_TRUE(start(kThreeRows));
    check(0, true);
    // The rows come back in the layout the request asked for: with the type
    // names the richer one (union flag 3).
    const struct {
        int portType;
        int unionFlag;
    } cases[] = {{0, 3}, {2, 2}};
    for (const auto &c : cases) {
        device->m_portType = c.portType;
        ASSERT_TRUE(search()) << c.portType;
        ASSERT_FALSE(tab->results().isEmpty()) << c.portType;
        EXPECT_EQ(tab->results().first().unionFlag, c.unionFlag) << c.portType;
        const QByteArray detail = tab->results().first().descriptor;
        // The stored block has the same length for both layouts, whatever part of it is filled.
        ASSERT_EQ(detail.size(), 92) << c.portType;
        // The number of bytes that this layout really uses; the two checks below split the block
        // there.
        const int kept = playbackrecords::detailBlockSize(c.unionFlag);
        EXPECT_NE(detail.left(kept), QByteArray(kept, '\0')) << "the device layer's block " << c.portType;
        // The rest has to be zero, so nothing left over from memory or from a longer layout
        // travels on with the row.
        EXPECT_EQ(detail.mid(kept), QByteArray(92 - kept, '\0')) << "zero past the layout " << c.portType;
    }
    device->m_portType = 0;
}

// Two separate checks on one result list: first the drawn buttons in the table that light up under
// the pointer, then the text filter above the channel tree.
TEST_F(EventTabSim, ThePointerLightsOneButtonAndTheFilterNarrowsTheTree)
{
    ASSERT_TRUE(start(kThreeRows));
    check(0, true);
    ASSERT_TRUE(search());
    ASSERT_EQ(tab->model()->rowCount(), 2);
    QWidget *viewport = tab->table()->viewport();
    // The button's look is read from the model: 0 is the lit one, 255 the usual one.
    const auto state = [&](int row, int column) {
        return tab->model()->data(tab->model()->index(row, column), Qt::UserRole).toInt();
    };
    const auto centre = [&](int row, int column) {
        return tab->table()->visualRect(tab->model()->index(row, column)).center();
    };
    QTest::mouseMove(viewport, centre(0, YdEventPlayBackModel::PlayColumn));
    EXPECT_EQ(state(0, YdEventPlayBackModel::PlayColumn), 0);
    QTest::mouseMove(viewport, centre(1, YdEventPlayBackModel::BackupColumn));
    EXPECT_EQ(state(1, YdEventPlayBackModel::BackupColumn), 0);
    EXPECT_EQ(state(0, YdEventPlayBackModel::PlayColumn), 255) << "one button at a time";
    // The real pointer is moved along with the event, so code that asks for the cursor's position
    // gets the same answer as code that reads the event. The point is just above the lower edge,
    // below the two rows.
    QCursor::setPos(viewport->mapToGlobal(QPoint(viewport->width() / 2, viewport->height() - 5)));
    QTest::mouseMove(viewport, QPoint(viewport->width() / 2, viewport->height() - 5));
    EXPECT_EQ(state(1, YdEventPlayBackModel::BackupColumn), 255) << "off the rows every button goes back";

    // The filter keeps the channels whose names hold the text, in any case.
    YdTreeView *view = tab->treeView();
    const auto visibleChannels = [&] {
        QStringList out;
        // A std::function, because the lambda has to call itself. It goes through the view's
        // model, so what the filter hides is not counted, and it takes the items without children
        // as the channels.
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int r = 0; r < view->model()->rowCount(parent); ++r) {
                const QModelIndex i = view->model()->index(r, 0, parent);
                if (view->model()->rowCount(i) == 0)
                    out << i.data().toString();
                walk(i);
            }
        };
        walk(QModelIndex());
        return out;
    };
    EXPECT_EQ(visibleChannels(), (QStringList{channel(0)->name(), channel(1)->name()}));
    auto *filter = tab->findChild<ydBaseLineEdit *>("m_fiterChannel");
    ASSERT_NE(filter, nullptr);
    // In lower case, so the match has to ignore the case of the name.
    filter->setText(channel(1)->name().toLower());
    EXPECT_EQ(visibleChannels(), QStringList{channel(1)->name()});
    filter->clear();
    EXPECT_EQ(visibleChannels().size(), 2);
}

// The slot is told which device changed, but what counts is the state of the device whose rows are
// shown. Both calls pass the same foreign key 99; the list goes only in the second, when the
// current device is offline.
TEST_F(EventTabSim, TheCurrentDeviceGoingOfflineClearsTheList)
{
    ASSERT_TRUE(start(kThreeRows));
    check(0, true);
    ASSERT_TRUE(search());
    ASSERT_EQ(tab->model()->rowCount(), 2);
    // Another device's change while this one stays online changes nothing.
    tab->devConnectStatusChangedSlot(99);
    EXPECT_EQ(tab->model()->rowCount(), 2);
    QSignalSpy stops(tab.get(), &Widget_Event_Playback::EventStopDialog);
    pbEnv.toasts.clear();
    device->m_connStatus = 0;
    tab->devConnectStatusChangedSlot(99);
    // The slot has done its work during the call, so the device can go back online at once for the
    // checks and the clean-up.
    device->m_connStatus = 1;
    EXPECT_EQ(tab->model()->rowCount(), 0);
    EXPECT_TRUE(tab->results().isEmpty());
    EXPECT_EQ(tab->currentDevice(), nullptr);
    EXPECT_TRUE(lastToastIs(1720));
    // No search is running, yet the stop is sent, so a waiting dialog could not stay open after
    // the device has gone.
    EXPECT_EQ(stops.count(), 1);
}

} // namespace
