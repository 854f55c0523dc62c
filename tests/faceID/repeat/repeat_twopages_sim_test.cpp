// Two repeat-visitor pages on one recorder (the page of its own and the AI
// search page's tab) share the recorder's hub and the chain's message ids:
// one searches at a time, and each ends with the recorder's visitors
// counted once, over HTTP and over the SDK tunnel.
#include "repeat_support.h"

#include <gtest/gtest.h>

#include <QTest>

namespace repeattwopages {

using repeattest::RepeatTest;
using repeattest::visitor;

struct Recorder {
    const char *name;
    bool tunnel;
};

class RepeatTwoPagesTest : public RepeatTest, public ::testing::WithParamInterface<Recorder> {};

QList<int> countsOf(const YdRepeatVisitors &page)
{
    QList<int> out;
    for (const RepeatVisitorInfo &v : page.shownVisitors())
        out << v.occurrences();
    return out;
}

TEST_P(RepeatTwoPagesTest, ASecondSearchWaitsForTheFirstAndEachCountsTheVisitorsOnce)
{
    DeviceIteminfo *d = GetParam().tunnel ? gate : hall;
    // Strangers seen 2, 4 and 3 times and one seen once, below the threshold.
    setState(d, {{"repeat_visitors", QJsonArray{visitor(0, 2), visitor(1, 4), visitor(2, 3), visitor(3, 1)}}});
    YdRepeatVisitors first, second;
    mark(d, 0);
    ASSERT_EQ(first.selectedDevice(), d);
    ASSERT_EQ(second.selectedDevice(), d);
    for (YdRepeatVisitors *page : {&first, &second}) {
        day(*page);
        page->m_pLineOccurrences->setText("2");
    }
    // The chain's message ids are the same on both pages: while the first
    // runs, the second is told the recorder is busy and sends nothing.
    first.OnSearchClick();
    const int sentBefore = GetParam().tunnel ? tunnel.sent.size() : 0;
    second.OnSearchClick();
    EXPECT_TRUE(toasted(2380)) << toasts.join("; ").toStdString();
    EXPECT_FALSE(second.searching());
    if (GetParam().tunnel) {
        EXPECT_EQ(tunnel.sent.size(), sentBefore) << "nothing of the second search went out";
    }
    ASSERT_TRUE(done(first));
    QTest::qWait(200); // any reply still on its way lands now
    EXPECT_EQ(countsOf(first), (QList<int>{4, 3, 2}));
    EXPECT_EQ(first.visitors().size(), 4);
    EXPECT_TRUE(second.visitors().isEmpty());

    // Once the first ended, the second searches; the first's result stands.
    toasts.clear();
    second.OnSearchClick();
    ASSERT_TRUE(done(second));
    QTest::qWait(200);
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join("; ").toStdString();
    for (YdRepeatVisitors *page : {&first, &second}) {
        SCOPED_TRACE(page == &first ? "first" : "second");
        EXPECT_EQ(countsOf(*page), (QList<int>{4, 3, 2}));
        EXPECT_EQ(page->visitors().size(), 4) << "each visitor once, none taken from the other page";
        EXPECT_TRUE(page->m_pBtnSearch->isEnabled());
    }
    // A page that is gone holds no recorder.
    {
        YdRepeatVisitors third;
        day(third);
        third.OnSearchClick();
    }
    toasts.clear();
    first.OnSearchClick();
    EXPECT_FALSE(toasted(2380)) << "the destroyed page's search does not keep the recorder busy";
    ASSERT_TRUE(done(first));
}

INSTANTIATE_TEST_SUITE_P(Recorders, RepeatTwoPagesTest,
                         ::testing::Values(Recorder{"Http", false}, Recorder{"Tunnel", true}),
                         [](const ::testing::TestParamInfo<Recorder> &i) { return std::string(i.param.name); });

} // namespace repeattwopages
