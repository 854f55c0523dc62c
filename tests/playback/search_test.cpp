// The basic tab's search road against the simulated recorder: month marks
// of the chosen channels, a day search whose answers land on the windows'
// rows, the messages of partial, empty and refused searches, the refusals
// before a search starts, and a search ended by its time-out whose late
// answers are ignored.

#include "playback_fixture.h"

#include "basicplaybacksearch.h"
#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydchanneldata.h"
#include "yddevparamwrap.h"
#include "wrapper_api.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <malloc.h>

#include <cstdlib>
#include <vector>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

QJsonObject rec(int channel, const char *begin, const char *end)
{
    return QJsonObject{{"channel", channel}, {"begin", begin}, {"end", end}, {"type", 1}};
}

class BasicSearchSim : public PlaybackSim {
protected:
    // Windows 0 .. count-1 with one row store, and the search road over them.
    void makeWindows(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto w = std::make_unique<Widget_Playback_Video>(nullptr, &current);
            w->setWindowIndex(i);
            w->setTimeCtrl(&rows);
            list << w.get();
            windows.push_back(std::move(w));
        }
        search.setWindows(list);
        search.setTimeRows(&rows);
        search.setSelectedDate(QDate(2026, 12, 1));
        search.setCurrentMonth(QDate(2026, 12, 1));
    }
    bool waitStopped(QSignalSpy &stops) { return waitUntil([&] { return stops.count() > 0; }, 20000); }

    Widget_Playback_Video *current = nullptr;
    PlaybackTimeRows rows;
    std::vector<std::unique_ptr<Widget_Playback_Video>> windows;
    QList<Widget_Playback_Video *> list;
    BasicPlaybackSearch search;
};

TEST_F(BasicSearchSim, SegmentsLandOnTheRowsOfTheChannelsThatRecorded)
{
    // Channel 1 recorded nothing that day.
    ASSERT_TRUE(startRecorder(3, QJsonArray{rec(2, "2026-12-01 13:00:00", "2026-12-01 13:30:00"),
                                            rec(2, "2026-12-01 15:00:00", "2026-12-01 15:05:00"),
                                            rec(1, "2026-12-02 09:00:00", "2026-12-02 10:00:00")}));
    makeWindows(16);
    search.setChosenChannels({channel(0), channel(1), channel(2)});
    QSignalSpy starts(&search, &BasicPlaybackSearch::basicStartDialog);
    QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
    QSignalSpy button(&search, &BasicPlaybackSearch::searchButtonEnabled);
    ASSERT_TRUE(search.searchRecFilesByDay());
    EXPECT_EQ(starts.count(), 1);
    EXPECT_TRUE(search.timeoutActive());
    EXPECT_GT(search.timeoutRemaining(), 29000);
    ASSERT_TRUE(waitStopped(stops));
    EXPECT_FALSE(search.timeoutActive());
    ASSERT_EQ(rows.recordCount(0), 1);
    EXPECT_EQ(rows.recordList(0).first().begin, "2026-12-01 10:00:00");
    EXPECT_EQ(rows.recordList(0).first().end, "2026-12-01 10:10:00");
    EXPECT_EQ(rows.recordCount(1), 0);
    ASSERT_EQ(rows.recordCount(2), 2);
    EXPECT_EQ(rows.recordList(2).at(1).begin, "2026-12-01 15:00:00");
    EXPECT_TRUE(list[0]->hasRecords());
    EXPECT_FALSE(list[1]->hasRecords());
    EXPECT_TRUE(list[2]->hasRecords());
    EXPECT_EQ(list[2]->getChannel(), channel(2));
    ASSERT_EQ(pbEnv.toasts.size(), 1);
    EXPECT_EQ(pbEnv.toasts.first().text, languageText(153));
    ASSERT_GE(button.count(), 2);
    EXPECT_FALSE(button.first().first().toBool());
    EXPECT_TRUE(button.last().first().toBool());
    EXPECT_EQ(search.openRequests(), 0);
    // The rows play: the first window opens its session on what was found.
    list[0]->show();
    ASSERT_TRUE(list[0]->play());
    list[0]->stop();
}

// The type tokens of the search options reach a device of the HTTP-API
// generation together with the fused request, whose rows come back in the
// third detail layout; an SDK-protocol device gets neither.
TEST_F(BasicSearchSim, TypeTokensGoOnlyToHttpApiDevicesWithTheFusedRows)
{
    ASSERT_TRUE(startRecorder());
    makeWindows(4);
    BasicPlaybackSearch::Options options;
    options.recordTypeArr = QJsonArray{"nor", "md"};
    search.setOptions(options);
    search.setChosenChannels({channel(0)});
    ASSERT_NE(device->paramWrap(), nullptr);
    for (const bool httpApi : {false, true}) {
        SCOPED_TRACE(httpApi);
        device->paramWrap()->isHttpApi = httpApi;
        QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
        ASSERT_TRUE(search.searchRecFilesByDay());
        ASSERT_TRUE(waitStopped(stops));
        ASSERT_EQ(rows.recordCount(0), 1);
        const PlaybackRecordSegment s = rows.recordList(0).first();
        EXPECT_EQ(s.unionFlag == 3, httpApi) << "the fused rows, and only them, use the third layout";
        EXPECT_EQ(s.detail.size(), playbackrecords::detailBlockSize(s.unionFlag));
        EXPECT_EQ(s.recordTypeArr, R"(["nor","md"])");
    }
}

// A camera numbers the record types otherwise than a recorder: the day
// search asks each device in its own numbering, and the rows and the window
// keep what was asked.
TEST_F(BasicSearchSim, TheTypesAreAskedInTheNumberingOfTheDevicesKind)
{
    ASSERT_TRUE(startRecorder());
    makeWindows(1);
    BasicPlaybackSearch::Options options;
    options.recordType = 0x4;       // motion, as a recorder numbers it
    options.cameraRecordType = 0x2; // and as a camera does
    search.setOptions(options);
    search.setChosenChannels({channel(0)});
    const int kind = device->m_devType;
    for (const bool camera : {false, true}) {
        SCOPED_TRACE(camera ? "camera" : "recorder");
        device->m_devType = camera ? 4 : 3;
        ASSERT_EQ(device->isIpc(), camera);
        QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
        ASSERT_TRUE(search.searchRecFilesByDay());
        ASSERT_TRUE(waitStopped(stops));
        ASSERT_EQ(rows.recordCount(0), 1);
        EXPECT_EQ(rows.recordList(0).first().recordType, camera ? 0x2u : 0x4u);
    }
    device->m_devType = kind;
}

TEST_F(BasicSearchSim, MonthMarksFollowTheCheckedChannels)
{
    ASSERT_TRUE(startRecorder(3, QJsonArray{rec(2, "2026-12-15 13:00:00", "2026-12-15 13:30:00"),
                                            rec(2, "2026-11-20 13:00:00", "2026-11-20 13:30:00")}));
    makeWindows(16);
    search.setChosenChannels({channel(0), channel(2)});
    search.searchCalendarRecFilesByMonth();
    EXPECT_EQ(search.startedCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return search.markedDays().size() == 2; }, 20000));
    EXPECT_EQ(search.markedDays(), (QSet<QDate>{QDate(2026, 12, 1), QDate(2026, 12, 15)}));
    // Unchecking channel 2 takes its day away, the day of channel 0 stays.
    search.searchRecFilesByMonth(channel(2), true, false);
    EXPECT_EQ(search.markedDays(), (QSet<QDate>{QDate(2026, 12, 1)}));
    // The Persian calendar's month spans the month before as well: asked
    // once a month request of this search was accepted.
    search.setPersianCalendar(true);
    search.setChosenChannels({channel(2)});
    search.searchCalendarRecFilesByMonth();
    EXPECT_EQ(search.startedCount(), 2) << "this month, then the month before";
    ASSERT_TRUE(waitUntil([&] { return search.markedDays().size() == 2; }, 20000));
    EXPECT_EQ(search.markedDays(), (QSet<QDate>{QDate(2026, 11, 20), QDate(2026, 12, 15)}));
}

// Two channels checked one after the other: the first one's month answer
// does not end the second one's search, whose days are marked too. A month
// turned while its search is open drops the old month's requests.
TEST_F(BasicSearchSim, AMonthSearchStartedWhileAnotherIsOpenKeepsBothAnswers)
{
    ASSERT_TRUE(startRecorder(3, QJsonArray{rec(2, "2026-12-15 13:00:00", "2026-12-15 13:30:00"),
                                            rec(2, "2027-01-04 13:00:00", "2027-01-04 13:30:00")}));
    makeWindows(4);
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"search_late_ms", QJsonObject{{"2", 1500}}}}}});
    search.setChosenChannels({channel(0), channel(2)});
    search.searchRecFilesByMonth(channel(0), true, true);
    search.searchRecFilesByMonth(channel(2), true, true);
    EXPECT_EQ(search.startedCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return search.openRequests() == 0; }, 20000));
    EXPECT_EQ(search.markedDays(), (QSet<QDate>{QDate(2026, 12, 1), QDate(2026, 12, 15)}));

    // December is still being asked for when January is shown.
    search.setChosenChannels({channel(2)});
    search.searchCalendarRecFilesByMonth();
    search.setCurrentMonth(QDate(2027, 1, 1));
    search.searchCalendarRecFilesByMonth();
    EXPECT_EQ(search.startedCount(), 1);
    EXPECT_EQ(search.openRequests(), 1);
    ASSERT_TRUE(waitUntil([&] { return search.openRequests() == 0; }, 20000));
    EXPECT_EQ(search.markedDays(), (QSet<QDate>{QDate(2027, 1, 4)}));
}

// A recorder that refuses day searches: the refusal ends its search at once
// (not the page's time-out) and the refused channels are named. Fails:
// every channel refused. In part: the channels not refused draw their rows.
// Late: a refusal that comes after the operator searched another channel
// lands nowhere and names nothing.
TEST_F(BasicSearchSim, RefusedChannelsAreNamedAsSoonAsTheRecorderRefuses)
{
    struct Case {
        const char *name;
        QJsonObject config;
        QList<int> first;   // searched, then left at once for `second` (late)
        QList<int> second;
        QList<int> drawn;   // windows with rows
        QString toast;
    } cases[] = {
        {"every channel refused", {{"no_authority", true}}, {}, {0, 2}, {}, "CH1,CH3," + languageText(180)},
        {"one channel refused", {{"no_authority_channels", QJsonArray{2}}}, {}, {0, 2}, {0}, "CH3," + languageText(180)},
        {"a late refusal of a channel left", {{"no_authority_channels", QJsonArray{1}}, {"search_late_ms", QJsonObject{{"1", 800}}}},
         {1}, {0}, {0}, QString()},
    };
    ASSERT_TRUE(startRecorder(3));
    makeWindows(16);
    for (const Case &c : cases) {
        QJsonObject config{{"no_authority", false}, {"no_authority_channels", QJsonArray{}}, {"search_late_ms", QJsonObject{}}};
        for (auto it = c.config.begin(); it != c.config.end(); ++it)
            config[it.key()] = it.value();
        sim.command("sdk", "set", QJsonObject{{"config", config}});
        for (int i = 0; i < 3; ++i)
            rows.clearRecords(i);
        pbEnv.toasts.clear();
        auto chosen = [&](const QList<int> &numbers) {
            QList<ydChannelData *> out;
            for (int n : numbers)
                out << channel(n);
            return out;
        };
        if (!c.first.isEmpty()) {
            search.setChosenChannels(chosen(c.first));
            ASSERT_TRUE(search.searchRecFilesByDay()) << c.name;
        }
        search.setChosenChannels(chosen(c.second));
        QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
        ASSERT_TRUE(search.searchRecFilesByDay()) << c.name;
        // Far less than the page's 30 s: the refusal itself ends the search.
        ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 5000)) << c.name;
        EXPECT_EQ(search.openRequests(), 0) << c.name;
        if (!c.first.isEmpty()) { // past the late refusal
            ASSERT_TRUE(waitUntil([&] { return sim.command("sdk", "stats").value("late_searches").toArray().size() > 0; })) << c.name;
        }
        QTest::qWait(c.first.isEmpty() ? 100 : 1200);
        EXPECT_EQ(stops.count(), 1) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rows.recordCount(i) > 0, c.drawn.contains(i)) << c.name << " window " << i;
        if (c.toast.isEmpty()) {
            EXPECT_TRUE(pbEnv.toasts.isEmpty()) << c.name << ": every channel searched recorded";
            continue;
        }
        ASSERT_EQ(pbEnv.toasts.size(), 1) << c.name;
        EXPECT_EQ(pbEnv.toasts.last().text, c.toast) << c.name;
        EXPECT_FALSE(pbEnv.toasts.last().success) << c.name;
    }
}

// A recorder that answers late or in part. Late: channel 0's answer comes
// after the operator searched channel 1 instead; it lands on no row and says
// nothing. In part: of two channels that recorded, one answers with no rows;
// the other's row is drawn and the toast says that only some were found.
TEST_F(BasicSearchSim, ALateOrPartialRecorderDrawsWhatCameAndNothingElse)
{
    ASSERT_TRUE(startRecorder(2, QJsonArray{rec(1, "2026-12-01 11:00:00", "2026-12-01 11:05:00")}));
    makeWindows(4);
    // Late.
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"search_late_ms", QJsonObject{{"0", 1500}}}}}});
    search.setChosenChannels({channel(0)});
    QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
    ASSERT_TRUE(search.searchRecFilesByDay());
    search.setChosenChannels({channel(1)});
    ASSERT_TRUE(search.searchRecFilesByDay());
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0 && search.openRequests() == 0; }, 20000));
    ASSERT_EQ(rows.recordCount(0), 1);
    EXPECT_EQ(rows.recordList(0).first().begin, "2026-12-01 11:00:00");
    EXPECT_EQ(list[0]->getChannel(), channel(1));
    const int toasts = pbEnv.toasts.size();
    ASSERT_TRUE(waitUntil([&] { return sim.command("sdk", "stats").value("late_searches").toArray().size() == 1; }));
    QTest::qWait(2000); // the late answer is sent 1.5 s after the request
    EXPECT_EQ(rows.recordCount(0), 1) << "the late answer lands nowhere";
    EXPECT_EQ(rows.recordList(0).first().begin, "2026-12-01 11:00:00");
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(rows.recordCount(i), 0) << i;
    EXPECT_EQ(pbEnv.toasts.size(), toasts);
    EXPECT_EQ(search.openRequests(), 0);

    // In part.
    sim.command("sdk", "set",
                QJsonObject{{"config", QJsonObject{{"search_late_ms", QJsonObject{}},
                                                   {"search_empty_channels", QJsonArray{1}}}}});
    pbEnv.toasts.clear();
    stops.clear();
    search.setChosenChannels({channel(0), channel(1)});
    ASSERT_TRUE(search.searchRecFilesByDay());
    ASSERT_TRUE(waitStopped(stops));
    EXPECT_EQ(rows.recordCount(0), 1);
    EXPECT_EQ(rows.recordCount(1), 0);
    EXPECT_TRUE(list[0]->hasRecords());
    EXPECT_FALSE(list[1]->hasRecords());
    ASSERT_EQ(pbEnv.toasts.size(), 1);
    EXPECT_EQ(pbEnv.toasts.first().text, languageText(153));
    EXPECT_FALSE(pbEnv.toasts.first().success);
}

TEST_F(BasicSearchSim, ASearchEndedByItsTimeOutIgnoresLateAnswers)
{
    ASSERT_TRUE(startRecorder(1));
    makeWindows(4);
    search.setChosenChannels({channel(0)});
    QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
    ASSERT_TRUE(search.searchRecFilesByDay());
    // The page's time-out comes before any answer was handled.
    search.searchTimeOut();
    EXPECT_EQ(stops.count(), 1);
    EXPECT_FALSE(search.timeoutActive());
    EXPECT_EQ(search.openRequests(), 0);
    ASSERT_EQ(pbEnv.toasts.size(), 1);
    EXPECT_EQ(pbEnv.toasts.first().text, languageText(152));
    QTest::qWait(1500);
    EXPECT_EQ(rows.recordCount(0), 0) << "answers of the ended search land nowhere";
    EXPECT_FALSE(list[0]->hasRecords());
    EXPECT_EQ(stops.count(), 1);
    EXPECT_EQ(pbEnv.toasts.size(), 1);
    // The next search finds the recording.
    ASSERT_TRUE(search.searchRecFilesByDay());
    ASSERT_TRUE(waitUntil([&] { return stops.count() == 2; }, 20000));
    EXPECT_EQ(rows.recordCount(0), 1);
}

TEST_F(BasicSearchSim, SearchesThatCannotStartSayWhy)
{
    ASSERT_TRUE(startRecorder(4));
    makeWindows(2);
    struct Case {
        const char *name;
        QList<int> channels;
        bool playing;
        int toast;
    };
    const Case cases[] = {
        {"no channel", {}, false, 1115},
        {"more channels than windows", {0, 1, 2}, false, 282},
        {"a window plays", {0}, true, 768},
    };
    for (const Case &c : cases) {
        QList<ydChannelData *> chosen;
        for (int n : c.channels)
            chosen << channel(n);
        search.setChosenChannels(chosen);
        list[1]->m_open = c.playing;
        pbEnv.toasts.clear();
        QSignalSpy button(&search, &BasicPlaybackSearch::searchButtonEnabled);
        EXPECT_FALSE(search.searchRecFilesByDay()) << c.name;
        list[1]->m_open = false;
        ASSERT_EQ(pbEnv.toasts.size(), 1) << c.name;
        EXPECT_EQ(pbEnv.toasts.first().text, languageText(c.toast)) << c.name;
        ASSERT_FALSE(button.isEmpty());
        EXPECT_TRUE(button.last().first().toBool()) << c.name << ": the button comes back";
        EXPECT_FALSE(search.timeoutActive());
    }
    // A search window that ends before it begins searches nothing.
    BasicPlaybackSearch::Options o;
    o.beginTime = QTime(12, 0, 0);
    o.endTime = QTime(11, 0, 0);
    search.setOptions(o);
    search.setChosenChannels({channel(0)});
    pbEnv.toasts.clear();
    EXPECT_FALSE(search.searchRecFilesByDay());
    EXPECT_EQ(pbEnv.toasts.first().text, languageText(473));
}

// A search that a device answers only in part: the channels that answered
// show their rows and mark their windows, and the page's time-out ends the
// search with the message of what was found; a search every channel answers
// ends by itself.
TEST_F(BasicSearchSim, ASearchSomeChannelsNeverAnswerEndsByItsTimeOutWithTheRowsThatCame)
{
    struct Case {
        const char *name;
        QList<int> silent;
        QList<int> withRows; // windows whose rows come
        int toast;           // 0: none
    };
    const Case cases[] = {
        {"every channel answers", {}, {0, 1}, 0},
        {"the second channel never answers", {1}, {0}, 153},
        {"the first channel never answers", {0}, {1}, 153},
        {"no channel answers", {0, 1}, {}, 152},
    };
    ASSERT_TRUE(startRecorder(2, QJsonArray{rec(1, "2026-12-01 13:00:00", "2026-12-01 13:30:00")}));
    makeWindows(2);
    const auto silentAsked = [&] { return sim.command("sdk", "stats").value("silent_searches").toArray().size(); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonArray silent;
        for (int n : c.silent)
            silent.append(n);
        sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"search_silent_channels", silent}}}});
        const int asked = silentAsked();
        search.setChosenChannels({channel(0), channel(1)});
        pbEnv.toasts.clear();
        QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
        QSignalSpy button(&search, &BasicPlaybackSearch::searchButtonEnabled);
        ASSERT_TRUE(search.searchRecFilesByDay());
        // What the device answered lands, and the silent channels were asked.
        ASSERT_TRUE(waitUntil([&] {
            for (int w : c.withRows)
                if (rows.recordCount(w) == 0)
                    return false;
            return silentAsked() == asked + c.silent.size();
        }, 20000));
        if (c.silent.isEmpty()) {
            ASSERT_TRUE(waitStopped(stops)) << "a search every channel closed ends by itself";
        } else {
            QCoreApplication::processEvents();
            EXPECT_EQ(stops.count(), 0) << "the search waits for the silent channels";
            EXPECT_TRUE(search.timeoutActive());
            search.searchTimeOut();
        }
        EXPECT_EQ(stops.count(), 1);
        EXPECT_FALSE(search.timeoutActive());
        EXPECT_EQ(search.openRequests(), 0);
        ASSERT_FALSE(button.isEmpty());
        EXPECT_TRUE(button.last().first().toBool()) << "the Search button comes back";
        for (int w = 0; w < 2; ++w) {
            const bool found = c.withRows.contains(w);
            EXPECT_EQ(rows.recordCount(w), found ? 1 : 0) << w;
            EXPECT_EQ(list[w]->hasRecords(), found) << w;
        }
        if (c.toast) {
            ASSERT_EQ(pbEnv.toasts.size(), 1);
            EXPECT_EQ(pbEnv.toasts.first().text, languageText(c.toast));
        } else {
            EXPECT_TRUE(pbEnv.toasts.isEmpty());
        }
        // The silent searches were stopped: nothing of them follows.
        QTest::qWait(500);
        EXPECT_EQ(stops.count(), 1);
        for (int w = 0; w < 2; ++w)
            EXPECT_EQ(rows.recordCount(w), c.withRows.contains(w) ? 1 : 0) << w;
    }
}

// Rewrites the "union flag" of the first recording row a day search brings,
// as a device layer of another generation might send it, and hands the
// row on with its real record copy; the copy's number is kept.
class UnionFlagRewriter : public QObject {
public:
    explicit UnionFlagRewriter(const QJsonValue &flag) : m_flag(flag) {}
    bool eventFilter(QObject *target, QEvent *e) override
    {
        if (m_done || int(e->type()) != DevEventType::RecordSearchByDay)
            return false;
        auto *d = static_cast<QDevDataEvent *>(e);
        QJsonObject row = QJsonDocument::fromJson(d->payload()).object();
        if (!row.contains("rsp"))
            return false;
        m_done = true;
        copyNumber = quint64(row.value("rsp").toVariant().toULongLong());
        row["union flag"] = m_flag;
        const QByteArray text = QJsonDocument(row).toJson(QJsonDocument::Compact);
        QDevDataEvent rewritten(DevEventType::RecordSearchByDay, text.constData(), d->user);
        QCoreApplication::sendEvent(target, &rewritten);
        return true;
    }
    quint64 copyNumber = 0;

private:
    QJsonValue m_flag;
    bool m_done = false;
};

// A row whose "union flag" names no detail layout this program knows is
// dropped, and its record copy goes back to the device layer; the other rows
// of the same search land and keep theirs.
TEST_F(BasicSearchSim, ARowOfAnUnknownUnionFlagIsDroppedAndGivesItsCopyBack)
{
    ASSERT_TRUE(startRecorder(1, QJsonArray{rec(0, "2026-12-01 13:00:00", "2026-12-01 13:30:00"),
                                            rec(0, "2026-12-01 15:00:00", "2026-12-01 15:05:00")}));
    makeWindows(1);
    search.setChosenChannels({channel(0)});
    const QJsonValue flags[] = {4, 9, -1, "1"};
    for (const QJsonValue &flag : flags) {
        SCOPED_TRACE(QJsonDocument(QJsonArray{flag}).toJson(QJsonDocument::Compact).toStdString());
        rows.clearRecords(0);
        const size_t copies = wrapper_record_copy_count();
        UnionFlagRewriter rewriter(flag);
        search.installEventFilter(&rewriter);
        QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
        ASSERT_TRUE(search.searchRecFilesByDay());
        ASSERT_TRUE(waitStopped(stops));
        search.removeEventFilter(&rewriter);
        ASSERT_NE(rewriter.copyNumber, 0u) << "the device layer numbered the row's copy";
        ASSERT_EQ(rows.recordCount(0), 2) << "the other rows land";
        for (const PlaybackRecordSegment &s : rows.recordList(0)) {
            EXPECT_NE(s.begin, "2026-12-01 10:00:00") << "the rewritten row is dropped";
            EXPECT_NE(s.copyNumber, rewriter.copyNumber);
        }
        char probe[8];
        size_t length = 0;
        EXPECT_FALSE(wrapper_take_record_copy(rewriter.copyNumber, probe, sizeof probe, &length))
            << "the dropped row's copy is released";
        EXPECT_EQ(wrapper_record_copy_count(), copies + 2) << "only the kept rows hold copies";
        for (const PlaybackRecordSegment &s : rows.recordList(0))
            wrapper_release_record_copy(s.copyNumber);
    }
}

// The device list deletes a device while a day search on it is open: the
// search's end does not reach the deleted record to stop its session.
TEST_F(BasicSearchSim, ADeviceDeletedWhileItsSearchIsOpenIsNotReachedWhenTheSearchEnds)
{
    ASSERT_TRUE(startRecorder(1));
    makeWindows(1);
    search.setChosenChannels({channel(0)});
    QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
    ASSERT_TRUE(search.searchRecFilesByDay());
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
    EXPECT_EQ(stops.count(), 1);
    EXPECT_FALSE(search.timeoutActive());
    EXPECT_EQ(rows.recordCount(0), 0);
}

} // namespace
