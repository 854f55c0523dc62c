// The record searches of the backup page against the simulated recorder:
// rows keyed by the channel's place among the searched ones, recordings cut
// to the searched range with their sizes scaled, the days they touch, the
// refusals before a search starts (the download right among them), channels
// that refuse at the device, month marks per device with that device's own
// channels, and answers of an earlier search that land nowhere.

#include "date_text.h"
#include "playback_fixture.h"
#include "record_times.h"

#include "backuprecordsearch.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydchanneldata.h"

#include <QSignalSpy>
#include <QTest>

#include <malloc.h>

#include <cstdlib>
#include <vector>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

// Declared in the file's own namespace, so that another test file's at()
// overloads in the same unity batch do not hide it.
using playbacktest::at;

QJsonObject rec(int channel, const char *begin, const char *end, qint64 size = 0)
{
    return QJsonObject{{"channel", channel}, {"begin", begin}, {"end", end}, {"type", 1}, {"size", size}};
}

class BackupSearchSim : public PlaybackSim {
protected:
    void SetUp() override
    {
        PlaybackSim::SetUp();
        search.setRange(at("2026-12-01 00:00:00"), at("2026-12-01 23:59:59"));
    }
    bool waitEnded(QSignalSpy &ends, int count = 1)
    {
        return waitUntil([&] { return ends.count() >= count; }, 20000);
    }
    BackupRecordSearch search;
};

TEST_F(BackupSearchSim, RowsFollowTheSearchedChannelsAndRecordingsAreCutToTheRange)
{
    // Channel 3 recorded from the evening before into the searched day, and
    // once wholly outside it; channel 1 recorded nothing.
    ASSERT_TRUE(startRecorder(4, QJsonArray{rec(3, "2026-11-30 23:00:00", "2026-12-01 01:00:00", 7200000),
                                            rec(3, "2026-12-03 09:00:00", "2026-12-03 10:00:00", 1000),
                                            rec(3, "2026-12-01 05:00:00", "2026-12-01 05:00:00", 5000)}));
    search.setChosenChannels({channel(3), channel(1), channel(0)});
    QSignalSpy starts(&search, &BackupRecordSearch::BackupStartDialog);
    QSignalSpy ends(&search, &BackupRecordSearch::BackupEndDialog);
    QSignalSpy rows(&search, &BackupRecordSearch::rowsReady);
    QSignalSpy days(&search, &BackupRecordSearch::recordDaysReady);
    QSignalSpy button(&search, &BackupRecordSearch::searchButtonEnabled);
    ASSERT_TRUE(search.searchRecFilesByDay());
    EXPECT_EQ(starts.count(), 1);
    EXPECT_EQ(search.openSessions(), 3);
    ASSERT_TRUE(waitEnded(ends));
    EXPECT_EQ(search.openSessions(), 0);
    EXPECT_TRUE(pbEnv.toasts.isEmpty());
    ASSERT_EQ(button.count(), 2);
    EXPECT_FALSE(button.first().first().toBool());
    EXPECT_TRUE(button.last().first().toBool());

    ASSERT_EQ(rows.count(), 1);
    const auto shown = rows.first().first().value<QList<BackupChannelRecord>>();
    ASSERT_EQ(shown.size(), 2) << "the channel without recordings has no row";
    EXPECT_EQ(shown.at(0).channel, channel(3)) << "row 0 is the first searched channel";
    EXPECT_EQ(shown.at(1).channel, channel(0));
    EXPECT_EQ(search.rows().keys(), (QList<qint64>{0, 2}));
    const QList<BackupTimeSegment> &segs = shown.at(0).segments;
    ASSERT_EQ(segs.size(), 2) << "the recording outside the range adds nothing";
    EXPECT_EQ(segs.at(0).begin, at("2026-12-01 00:00:00"));
    EXPECT_EQ(segs.at(0).end, at("2026-12-01 01:00:00"));
    EXPECT_EQ(segs.at(0).size, 3600000u);
    EXPECT_EQ(segs.at(1).size, 0u) << "a recording of no length has no size";
    EXPECT_NE(shown.at(0).session, 0u);
    EXPECT_EQ(search.searchBegin(), at("2026-12-01 00:00:00"));
    EXPECT_EQ(search.searchEnd(), at("2026-12-01 23:59:59"));
    ASSERT_EQ(days.count(), 1);
    EXPECT_EQ(days.first().first().value<QList<QDate>>(), (QList<QDate>{QDate(2026, 12, 1)}))
        << "only days inside the range are marked";
}

TEST_F(BackupSearchSim, SearchesThatCannotStartSayWhy)
{
    ASSERT_TRUE(startRecorder(3));
    struct Case {
        const char *name;
        QList<int> channels;
        QList<PlaybackRight> denied;
        bool offline;
        const char *begin, *end;
        int toast;
    };
    const Case cases[] = {
        {"no channel", {}, {}, false, "2026-12-01 00:00:00", "2026-12-01 23:59:59", 1115},
        {"device offline", {0}, {}, true, "2026-12-01 00:00:00", "2026-12-01 23:59:59", 1720},
        {"no playback right", {0, 1}, {PlaybackRight::Playback}, false, "2026-12-01 00:00:00", "2026-12-01 23:59:59",
         180},
        {"no download right", {0, 1}, {PlaybackRight::Download}, false, "2026-12-01 00:00:00",
         "2026-12-01 23:59:59", 180},
        {"reversed range", {0}, {}, false, "2026-12-01 10:00:00", "2026-12-01 09:00:00", 473},
        {"empty range", {0}, {}, false, "2026-12-01 10:00:00", "2026-12-01 10:00:00", 473},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<ydChannelData *> chosen;
        for (int n : c.channels)
            chosen << channel(n);
        search.setChosenChannels(chosen);
        search.setRange(at(c.begin), at(c.end));
        pbEnv.denied = c.denied;
        const int status = device->m_connStatus;
        if (c.offline)
            device->m_connStatus = 0;
        pbEnv.toasts.clear();
        QSignalSpy starts(&search, &BackupRecordSearch::BackupStartDialog);
        QSignalSpy button(&search, &BackupRecordSearch::searchButtonEnabled);
        EXPECT_FALSE(search.searchRecFilesByDay());
        device->m_connStatus = status;
        EXPECT_EQ(starts.count(), 0);
        EXPECT_EQ(search.openSessions(), 0);
        ASSERT_FALSE(pbEnv.toasts.isEmpty());
        EXPECT_EQ(pbEnv.toasts.first().text, languageText(c.toast));
        if (!button.isEmpty()) {
            EXPECT_TRUE(button.last().first().toBool()) << "the search button comes back";
        }
    }
}

TEST_F(BackupSearchSim, ChannelsRefusedByTheDeviceAreNamedAndNoRowsShown)
{
    ASSERT_TRUE(startDevice(3, QJsonObject{{"no_authority", true}}));
    search.setChosenChannels({channel(0), channel(2)});
    QSignalSpy ends(&search, &BackupRecordSearch::BackupEndDialog);
    QSignalSpy rows(&search, &BackupRecordSearch::rowsReady);
    ASSERT_TRUE(search.searchRecFilesByDay());
    // The refusals end their sessions: the search ends with them, long
    // before the page's time-out.
    ASSERT_TRUE(waitUntil([&] { return ends.count() > 0; }, 5000));
    EXPECT_TRUE(search.noAuthorityText().startsWith("CH1,CH3,"));
    QTest::qWait(50);
    EXPECT_EQ(ends.count(), 1);
    ASSERT_EQ(pbEnv.toasts.size(), 1);
    EXPECT_EQ(pbEnv.toasts.first().text, "CH1,CH3," + languageText(180));
    ASSERT_EQ(rows.count(), 1);
    EXPECT_TRUE(rows.first().first().value<QList<BackupChannelRecord>>().isEmpty());
    EXPECT_EQ(search.openSessions(), 0);
}

// One of the searched channels fails at the device: it refuses, which ends
// its session at once, or it never answers, and the search ends by its
// time-out. The channels that answered are shown, the failure is told, and
// the ones that failed get no row.
TEST_F(BackupSearchSim, AChannelThatFailsLeavesTheOthersShownAndIsTold)
{
    ASSERT_TRUE(startRecorder(2, QJsonArray{rec(0, "2026-12-01 08:00:00", "2026-12-01 08:30:00", 9000),
                                            rec(1, "2026-12-01 12:00:00", "2026-12-01 12:10:00", 3000)}));
    struct Case {
        const char *name;
        const char *key;
        QJsonArray channels;
        bool silent;
        QList<ydChannelData *> shown;
        QString toast;
    };
    const Case cases[] = {
        {"the second channel refuses", "no_authority_channels", {1}, false, {channel(0)}, "CH2," + languageText(180)},
        {"the second channel never answers", "search_silent_channels", {1}, true, {channel(0)}, languageText(153)},
        {"no channel answers", "search_silent_channels", {0, 1}, true, {}, languageText(152)},
    };
    const auto silentAsked = [&] { return sim.command("sdk", "stats").value("silent_searches").toArray().size(); };
    search.setChosenChannels({channel(0), channel(1)});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.command("sdk", "set",
                    QJsonObject{{"config", QJsonObject{{"no_authority_channels", QJsonArray{}},
                                                       {"search_silent_channels", QJsonArray{}},
                                                       {c.key, c.channels}}}});
        const int asked = silentAsked();
        pbEnv.toasts.clear();
        QSignalSpy ends(&search, &BackupRecordSearch::BackupEndDialog);
        QSignalSpy rows(&search, &BackupRecordSearch::rowsReady);
        ASSERT_TRUE(search.searchRecFilesByDay());
        if (c.silent) {
            // What the device answers lands; a session that never answered
            // does not end, so the page's time-out ends the search.
            ASSERT_TRUE(waitUntil([&] {
                return silentAsked() == asked + c.channels.size() && search.rows().size() == c.shown.size();
            }, 20000));
            QCoreApplication::processEvents();
            EXPECT_EQ(rows.count(), 0) << "the search waits for the failed channel";
            search.searchTimeOut();
            ASSERT_TRUE(waitEnded(ends));
        } else {
            // A refusal ends its session: the search ends without the time-out.
            ASSERT_TRUE(waitUntil([&] { return ends.count() > 0; }, 5000));
            EXPECT_TRUE(search.noAuthorityText().startsWith("CH2,"));
        }
        ASSERT_EQ(rows.count(), 1);
        QList<ydChannelData *> shown;
        for (const BackupChannelRecord &r : rows.first().first().value<QList<BackupChannelRecord>>())
            shown << r.channel;
        EXPECT_EQ(shown, c.shown);
        ASSERT_EQ(pbEnv.toasts.size(), 1);
        EXPECT_EQ(pbEnv.toasts.first().text, c.toast);
        EXPECT_FALSE(pbEnv.toasts.first().success);
        EXPECT_EQ(search.openSessions(), 0);
    }
}

// A chosen channel of another device is asked of its own device, never of
// the device of the first channel: its number there names another camera.
TEST_F(BackupSearchSim, MonthMarksComeFromEachChannelsOwnDevice)
{
    ASSERT_TRUE(startRecorder(3, QJsonArray{rec(2, "2026-12-15 13:00:00", "2026-12-15 13:30:00"),
                                            rec(2, "2026-11-20 13:00:00", "2026-11-20 13:30:00")}));
    DeviceIteminfo other(false);
    ydChannelData foreign;
    foreign.row.NO = 2;
    pbEnv.deviceFor[&foreign] = &other;
    QSignalSpy marks(&search, &BackupRecordSearch::monthMarksReady);
    struct Case {
        const char *name;
        QList<ydChannelData *> chosen;
        bool persian;
        bool fromStart;
        QList<QDate> days;
    };
    const Case cases[] = {
        {"own channels", {channel(0), channel(2)}, false, true, {QDate(2026, 12, 1), QDate(2026, 12, 15)}},
        {"a channel of another device", {channel(0), &foreign}, false, false, {QDate(2026, 12, 1)}},
        {"Persian month spans the month before", {channel(2)}, true, true, {QDate(2026, 12, 15), QDate(2026, 11, 20)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        marks.clear();
        search.setChosenChannels(c.chosen);
        search.setPersianCalendar(c.persian);
        search.searchRecFilesByMonth(QDate(2026, 12, 10), c.fromStart);
        EXPECT_EQ(search.searchKind(), 0);
        EXPECT_EQ(search.monthSearchesStarted(), c.persian ? 2 : 1);
        ASSERT_TRUE(waitUntil([&] { return marks.count() == 1; }, 20000));
        QList<QDate> days = marks.first().first().value<QList<QDate>>();
        QList<QDate> expected = c.days;
        std::sort(days.begin(), days.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(days, expected);
        EXPECT_EQ(marks.first().at(1).toBool(), c.fromStart);
        EXPECT_EQ(search.openSessions(), 0);
    }
    // Without the download right nothing is asked at all.
    pbEnv.denied = {PlaybackRight::Download};
    search.setChosenChannels({channel(0)});
    search.searchRecFilesByMonth(QDate(2026, 12, 10), true);
    EXPECT_EQ(search.monthSearchesStarted(), 0);
}

TEST_F(BackupSearchSim, AnswersOfAnEarlierSearchLandNowhere)
{
    ASSERT_TRUE(startRecorder(1, QJsonArray{rec(0, "2026-12-20 13:00:00", "2026-12-20 13:30:00")}));
    search.setChosenChannels({channel(0)});
    QSignalSpy marks(&search, &BackupRecordSearch::monthMarksReady);
    QSignalSpy ends(&search, &BackupRecordSearch::BackupEndDialog);
    QSignalSpy rows(&search, &BackupRecordSearch::rowsReady);
    // A month search, overtaken at once by a day search that stops it.
    search.searchRecFilesByMonth(QDate(2026, 12, 1), true);
    ASSERT_TRUE(search.searchRecFilesByDay());
    // The day search ends by the time-out before its answers were handled.
    search.searchTimeOut();
    ASSERT_EQ(rows.count(), 1);
    EXPECT_TRUE(rows.first().first().value<QList<BackupChannelRecord>>().isEmpty());
    QTest::qWait(1500);
    EXPECT_TRUE(search.rows().isEmpty()) << "late day answers add no row";
    EXPECT_TRUE(search.recordDays().isEmpty());
    EXPECT_TRUE(search.monthMarks().isEmpty()) << "late month answers mark no day";
    EXPECT_EQ(marks.count(), 0);
    EXPECT_EQ(ends.count(), 1);
    // The next search finds the recording.
    ASSERT_TRUE(search.searchRecFilesByDay());
    ASSERT_TRUE(waitEnded(ends, 2));
    ASSERT_EQ(search.rows().size(), 1);
    EXPECT_EQ(search.rows().first().segments.size(), 1);
}

// The operator opens a date edit's calendar while a day search runs: both
// searches end on their own sessions' ends, without the time-out, the rows
// and record days going to the time line and the month's days to the edit
// that asked. A second month search replaces the first, not the day search.
TEST_F(BackupSearchSim, AMonthSearchDuringADaySearchLetsBothEndWhereTheyBelong)
{
    ASSERT_TRUE(startRecorder(2, QJsonArray{rec(0, "2026-12-01 08:00:00", "2026-12-01 08:30:00", 9000),
                                            rec(1, "2026-12-01 12:00:00", "2026-12-01 12:10:00", 3000),
                                            rec(1, "2026-12-20 09:00:00", "2026-12-20 09:10:00")}));
    search.setChosenChannels({channel(0), channel(1)});
    QSignalSpy ends(&search, &BackupRecordSearch::BackupEndDialog);
    QSignalSpy rows(&search, &BackupRecordSearch::rowsReady);
    QSignalSpy days(&search, &BackupRecordSearch::recordDaysReady);
    QSignalSpy marks(&search, &BackupRecordSearch::monthMarksReady);
    QSignalSpy button(&search, &BackupRecordSearch::searchButtonEnabled);
    ASSERT_TRUE(search.searchRecFilesByDay());
    // Before any answer was handled: one month search, overtaken by another
    // of the other edit.
    search.searchRecFilesByMonth(QDate(2026, 11, 1), true);
    search.searchRecFilesByMonth(QDate(2026, 12, 1), false);
    EXPECT_EQ(search.openSessions(), 3) << "two day sessions and the last month session";
    ASSERT_TRUE(waitUntil([&] { return rows.count() == 1 && marks.count() == 1; }, 20000));
    EXPECT_EQ(search.openSessions(), 0);
    const auto shown = rows.first().first().value<QList<BackupChannelRecord>>();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(0).channel, channel(0));
    EXPECT_EQ(shown.at(1).channel, channel(1));
    EXPECT_EQ(shown.at(1).segments.size(), 1) << "only the searched day";
    ASSERT_EQ(days.count(), 1);
    EXPECT_EQ(days.first().first().value<QList<QDate>>(), QList<QDate>{QDate(2026, 12, 1)});
    QList<QDate> month = marks.first().first().value<QList<QDate>>();
    std::sort(month.begin(), month.end());
    EXPECT_EQ(month, (QList<QDate>{QDate(2026, 12, 1), QDate(2026, 12, 20)}));
    EXPECT_FALSE(marks.first().at(1).toBool()) << "the marks go to the edit that asked last";
    ASSERT_GE(ends.count(), 1);
    ASSERT_FALSE(button.isEmpty());
    EXPECT_TRUE(button.last().first().toBool());
}

// The device list deletes a device and its channels while a search on them
// is open: the search neither reaches the deleted record when it stops its
// sessions nor lists the deleted channel.
TEST_F(BackupSearchSim, ADeviceDeletedWhileItsSearchIsOpenIsNotReachedWhenTheSearchStops)
{
    ASSERT_TRUE(startRecorder(1));
    search.setChosenChannels({channel(0)});
    QSignalSpy ends(&search, &BackupRecordSearch::BackupEndDialog);
    QSignalSpy rows(&search, &BackupRecordSearch::rowsReady);
    ASSERT_TRUE(search.searchRecFilesByDay());
    ASSERT_EQ(search.openSessions(), 1);
    // Freed memory is filled, so that a read through the deleted record
    // finds no stale null but a wild pointer (records of its size skip the
    // per-thread cache of freed blocks once that is full).
    std::vector<void *> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.push_back(std::malloc(sizeof(DeviceIteminfo)));
    for (void *b : blocks)
        std::free(b);
    mallopt(M_PERTURB, 0xA5);
    env.removeDevice(device.get());
    device.reset();
    search.searchTimeOut();
    mallopt(M_PERTURB, 0);
    EXPECT_EQ(search.openSessions(), 0);
    EXPECT_EQ(ends.count(), 1);
    ASSERT_EQ(rows.count(), 1);
    EXPECT_TRUE(rows.first().first().value<QList<BackupChannelRecord>>().isEmpty());
}

TEST_F(BackupSearchSim, AChannelDeletedWhileItsSearchIsOpenGetsNoRow)
{
    ASSERT_TRUE(startRecorder(2, QJsonArray{rec(1, "2026-12-01 12:00:00", "2026-12-01 12:30:00")}));
    // A second record of channel 0, as the device list holds it.
    auto *gone = new ydChannelData;
    gone->row.ID = 1100;
    gone->row.DeviceID = 7;
    gone->row.NO = 0;
    pbEnv.deviceFor[gone] = device.get();
    search.setChosenChannels({gone, channel(1)});
    QSignalSpy ends(&search, &BackupRecordSearch::BackupEndDialog);
    QSignalSpy rows(&search, &BackupRecordSearch::rowsReady);
    QSignalSpy days(&search, &BackupRecordSearch::recordDaysReady);
    ASSERT_TRUE(search.searchRecFilesByDay());
    ASSERT_EQ(search.openSessions(), 2);
    // Deleted before any of its answers was handled.
    pbEnv.deviceFor.remove(gone);
    delete gone;
    ASSERT_TRUE(waitEnded(ends));
    ASSERT_EQ(rows.count(), 1);
    const auto shown = rows.first().first().value<QList<BackupChannelRecord>>();
    ASSERT_EQ(shown.size(), 1) << "only the channel that is still there";
    EXPECT_EQ(shown.first().channel, channel(1));
    EXPECT_EQ(search.rows().keys(), (QList<qint64>{1}));
    ASSERT_EQ(shown.first().segments.size(), 1);
    EXPECT_EQ(shown.first().segments.first().begin, at("2026-12-01 12:00:00"));
    ASSERT_EQ(days.count(), 1);
    EXPECT_EQ(days.first().first().value<QList<QDate>>(), (QList<QDate>{QDate(2026, 12, 1)}));
}

TEST(BackupSearchRecords, RecordingsAreCutToTheSearchedRange)
{
    const QDateTime b = at("2026-12-01 00:00:00"), e = at("2026-12-01 23:59:59");
    struct Case {
        const char *begin, *end;
        quint32 size;
        bool kept;
        const char *clippedBegin, *clippedEnd;
        quint32 clippedSize;
    };
    const Case cases[] = {
        {"2026-11-30 23:00:00", "2026-12-01 01:00:00", 7200000, true, "2026-12-01 00:00:00", "2026-12-01 01:00:00",
         3600000},
        {"2026-12-01 23:00:00", "2026-12-02 01:00:00", 7200, true, "2026-12-01 23:00:00", "2026-12-01 23:59:59",
         3599},
        {"2026-12-01 10:00:00", "2026-12-01 10:00:03", 10, true, "2026-12-01 10:00:00", "2026-12-01 10:00:03", 10},
        {"2026-12-01 10:00:00", "2026-12-01 10:00:00", 500, true, "2026-12-01 10:00:00", "2026-12-01 10:00:00", 0},
        {"2026-11-30 10:00:00", "2026-11-30 11:00:00", 500, false, "", "", 0},
        {"2026-12-01 23:59:59", "2026-12-02 01:00:00", 500, false, "", "", 0},
        {"2026-12-01 11:00:00", "2026-12-01 10:00:00", 500, false, "", "", 0},
        // The whole range inside one long recording: every byte counted
        // without overflow of the 32-bit size.
        {"2026-11-30 00:00:00", "2026-12-03 00:00:00", 4294967295u, true, "2026-12-01 00:00:00",
         "2026-12-01 23:59:59", quint32(4294967295.0 * 86399 / 259200)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.begin) + " " + c.end);
        QDateTime cb = at(c.begin), ce = at(c.end);
        quint32 size = c.size;
        ASSERT_EQ(BackupRecordSearch::clipToSearchWindow(cb, ce, size, b, e), c.kept);
        if (!c.kept)
            continue;
        EXPECT_EQ(cb, at(c.clippedBegin));
        EXPECT_EQ(ce, at(c.clippedEnd));
        EXPECT_EQ(size, c.clippedSize);
    }
}

TEST(BackupSearchRecords, SegmentColoursOfTheBackupPage)
{
    const QString md = R"(["md"])", unknown = R"(["xyz"])", mdIo = R"(["md","io"])";
    struct Case {
        const char *name;
        quint32 type;
        quint32 firstNewType;
        const QString *names;
        QColor colour;
    };
    const Case cases[] = {
        {"type without a colour", 3, 0, nullptr, QColor(0, 255, 0)},
        {"normal", 1, 0, nullptr, QColor(0, 128, 0)},
        {"thermal by new type 1", 1, 1, nullptr, QColor(0xFC, 0x69, 0x89)},
        {"thermal by new type 2", 1, 2, nullptr, QColor(0xFC, 0x69, 0x89)},
        {"smart by new type 8", 1, 8, nullptr, QColor(0, 180, 255)},
        {"smart by new type 16", 1, 16, nullptr, QColor(0, 180, 255)},
        {"motion name replaces the type", 1, 2, &md, QColor(255, 255, 0)},
        {"every name is tested", 1, 0, &mdIo, QColor(255, 55, 55)},
        {"no known name leaves no colour", 1, 0, &unknown, QColor()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QColor got = BackupRecordSearch::segmentColour(c.type, {{c.firstNewType, 0, 0, 0}}, c.names, false);
        EXPECT_EQ(got.isValid(), c.colour.isValid());
        if (c.colour.isValid()) {
            EXPECT_EQ(got.name(), c.colour.name());
        }
    }
}

} // namespace
