// Which numbered replies a switch page takes: the answer to each of its own
// requests once, none to a number it never sent or sent with another index,
// none that a later answer shown has overtaken, and every one that overtakes
// nothing (an earlier read's after a later read's refusal or time-out, the
// answers to changes, reads of other indexes).
#include "switchreplytracker.h"

#include "httpobj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using TrackerAnswer = yd::sw::SwitchReplyTracker::Answer;

// The tracker gives indexes no meaning: reads, a change and a reset stand in
// for the pages' indexes.
constexpr int kTrackedRead = 161, kOtherRead = 152, kTrackedChange = 151, kTrackedReset = 168;

// One thing that happens to a page's tracker, and what it must say of it.
struct TrackerStep {
    enum What { Send, Reply, Show } what;
    int index;
    qint64 number;
    bool shows = false;                          // a reply: it carries the switch's state
    TrackerAnswer answer = TrackerAnswer::Taken; // a reply: what the page does with it
};

TrackerStep sent(int index, qint64 number) { return {TrackerStep::Send, index, number}; }
TrackerStep reply(int index, qint64 number, bool shows, TrackerAnswer answer)
{
    return {TrackerStep::Reply, index, number, shows, answer};
}
TrackerStep shown(int index, qint64 number) { return {TrackerStep::Show, index, number}; }

const char *answerName(TrackerAnswer a)
{
    switch (a) {
    case TrackerAnswer::Taken: return "taken";
    case TrackerAnswer::NotOurs: return "not ours";
    case TrackerAnswer::Overtaken: return "overtaken";
    }
    return "?";
}

} // namespace

TEST(SwitchReplyTracker, TakesEachOwnAnswerOnceAndNothingStaleOrForeign)
{
    // A reply with the switch's state, or one without (a refusal, a time-out,
    // the answer to a change, a reply the page shows later with others).
    constexpr bool state = true, noState = false;
    constexpr auto taken = TrackerAnswer::Taken, notOurs = TrackerAnswer::NotOurs,
                   overtaken = TrackerAnswer::Overtaken;
    const struct {
        const char *what;
        std::vector<TrackerStep> steps;
        std::vector<int> awaitedAtEnd; // the indexes with a request still on its way
    } cases[] = {
        {"an own answer, then the same again",
         {sent(kTrackedRead, 1), reply(kTrackedRead, 1, state, taken), reply(kTrackedRead, 1, state, notOurs)},
         {}},
        {"numbers the page never sent, before and after its own",
         {sent(kTrackedRead, 5), reply(kTrackedRead, 4, state, notOurs), reply(kTrackedRead, 6, state, notOurs),
          reply(kTrackedRead, 5, state, taken)},
         {}},
        {"an own number with another index",
         {sent(kTrackedRead, 1), reply(kOtherRead, 1, state, notOurs)},
         {kTrackedRead}},
        {"an earlier read answered after a later one was shown, then once more",
         {sent(kTrackedRead, 1), sent(kTrackedRead, 2), reply(kTrackedRead, 2, state, taken),
          reply(kTrackedRead, 1, state, overtaken), reply(kTrackedRead, 1, state, notOurs)},
         {}},
        {"an earlier read refused after a later one was shown",
         {sent(kTrackedRead, 1), sent(kTrackedRead, 2), reply(kTrackedRead, 2, state, taken),
          reply(kTrackedRead, 1, noState, overtaken)},
         {}},
        {"an earlier read answered after a later one was refused or timed out",
         {sent(kTrackedRead, 1), sent(kTrackedRead, 2), reply(kTrackedRead, 2, noState, taken),
          reply(kTrackedRead, 1, state, taken)},
         {}},
        {"the switch's answer after the time-out of its request",
         {sent(kTrackedRead, 1), reply(kTrackedRead, 1, noState, taken), reply(kTrackedRead, 1, state, notOurs)},
         {}},
        {"reads of two indexes, the later one shown first",
         {sent(kTrackedRead, 1), sent(kOtherRead, 2), reply(kOtherRead, 2, state, taken),
          reply(kTrackedRead, 1, state, taken)},
         {}},
        {"two changes answered the other way round",
         {sent(kTrackedChange, 1), sent(kTrackedChange, 2), reply(kTrackedChange, 2, noState, taken),
          reply(kTrackedChange, 1, noState, taken)},
         {}},
        {"one number sent with two indexes, one of them answered twice",
         {sent(kTrackedRead, 1), sent(kOtherRead, 1), reply(kTrackedRead, 1, noState, taken),
          reply(kTrackedRead, 1, noState, notOurs)},
         {kOtherRead}},
        {"a poll shown whole overtakes the half of an earlier one",
         {sent(kTrackedRead, 1), sent(kOtherRead, 1), sent(kTrackedRead, 2), sent(kOtherRead, 2),
          reply(kTrackedRead, 1, noState, taken), reply(kTrackedRead, 2, noState, taken),
          reply(kOtherRead, 2, noState, taken), shown(kTrackedRead, 2), shown(kOtherRead, 2),
          reply(kOtherRead, 1, noState, overtaken)},
         {}},
        {"an earlier request shown after a later one does not undo it",
         {sent(kTrackedRead, 1), sent(kTrackedRead, 2), sent(kTrackedRead, 3), reply(kTrackedRead, 1, noState, taken),
          reply(kTrackedRead, 3, noState, taken), shown(kTrackedRead, 3), shown(kTrackedRead, 1),
          reply(kTrackedRead, 2, noState, overtaken)},
         {}},
        {"two resets, the later one answered",
         {sent(kTrackedReset, 1), sent(kTrackedReset, 2), reply(kTrackedReset, 2, noState, taken)},
         {kTrackedReset}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        yd::sw::SwitchReplyTracker tracker("test page");
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const TrackerStep &s = c.steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i << ", index " << s.index << ", request " << s.number);
            switch (s.what) {
            case TrackerStep::Send:
                tracker.sent(s.index, s.number);
                EXPECT_TRUE(tracker.awaits(s.index, s.number));
                break;
            case TrackerStep::Reply:
                EXPECT_STREQ(answerName(tracker.take(s.index, s.number, s.shows)), answerName(s.answer));
                // Whatever the page does with it, the request has had its answer.
                EXPECT_FALSE(tracker.awaits(s.index, s.number));
                break;
            case TrackerStep::Show:
                tracker.shown(s.index, s.number);
                break;
            }
        }
        for (int index : {kTrackedRead, kOtherRead, kTrackedChange, kTrackedReset}) {
            const bool awaited = std::find(c.awaitedAtEnd.begin(), c.awaitedAtEnd.end(), index) != c.awaitedAtEnd.end();
            EXPECT_EQ(tracker.awaits(index), awaited) << "index " << index;
        }
    }
}

TEST(SwitchReplyTracker, AReplyShowsTheSwitchsStateOnlyWhenItSaid200WithJson)
{
    const struct {
        const char *what;
        QJsonObject obj;
        int res;
        bool shows;
    } cases[] = {
        {"answered", {{"htt_status", 200}}, httpObj::ResultOk, true},
        {"refused", {{"htt_status", 500}}, httpObj::ResultOk, false},
        {"timed out (no status)", {}, httpObj::ResultFailed, false},
        {"not JSON", {{"htt_status", 200}}, httpObj::ResultNotJson, false},
        {"cut short", {{"htt_status", 200}}, httpObj::ResultFailed, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(yd::sw::replyShowsState(c.obj, c.res), c.shows) << c.what;
}
