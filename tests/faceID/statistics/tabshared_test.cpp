// What the four statistics tabs do alike, tab by tab: a failed or empty
// reply to one of the tab's own requests ends the wait with its toast, while
// the other tabs' replies on the same device signal leave it alone; and the
// channel marked in the cross-counting and heat-map tabs is forgotten when
// its device leaves the tree.
#include "statistics_support.h"

#include "crossreport.h"
#include "facestatisticsreport.h"
#include "httpobj.h"
#include "humanvehiclereport.h"
#include "model_msghelper.h"
#include "statisticsexchange.h"
#include "widget_popup.h"
#include "ydchanneldata.h"
#include "yddataanalysiscross.h"
#include "yddataanalysisface.h"
#include "yddataanalysisheatmap.h"
#include "yddataanalysishumanvehicle.h"
#include "ydtreemodel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace statisticstest;

namespace {

using Reply = std::function<void(int index, const QJsonObject &obj, int res)>;

struct TabUnderTest {
    const char *name;
    std::function<QWidget *(ydTreeModel *, Reply &)> make;
    QList<int> ownIndices;
};

// A tab on `tree`, with its reply slot.
template <class Tab>
TabUnderTest tabOf(const char *name, QList<int> ownIndices)
{
    return {name,
            [](ydTreeModel *tree, Reply &reply) {
                auto *tab = new Tab(tree);
                reply = [tab](int i, const QJsonObject &o, int r) { tab->recHttpResp(i, o, r); };
                return tab;
            },
            ownIndices};
}

// Each tab, with the request indices it sends.
QList<TabUnderTest> tabs()
{
    return {
        tabOf<ydDataAnalysisCross>("cross", {crossreport::kStatisticsIndex, crossreport::kConfigIndex}),
        tabOf<ydDataAnalysisHeatMap>("heat map",
                                     {ydDataAnalysisHeatMap::kStatisticsIndex, ydDataAnalysisHeatMap::kConfigIndex}),
        tabOf<ydDataAnalysisFace>("face", {facestatistics::kSearchIndex, facestatistics::kPageIndex}),
        tabOf<ydDataAnalysisHumanVehicle>("human and vehicle", {humanvehicle::kStatisticsIndex}),
    };
}

class StatisticsTabs : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadTexts();
        Model_MsgHelper::setInstance(&toasts);
        statistics::installBusyIndicator(&busy);
    }
    void TearDown() override
    {
        statistics::installBusyIndicator(nullptr);
        Model_MsgHelper::setInstance(nullptr);
    }
    QString toast() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    void hideToast()
    {
        if (toasts.popup())
            toasts.popup()->hide();
    }

    Model_MsgHelper toasts;
    CountingBusy busy;
    ydTreeModel tree;
};

TEST_F(StatisticsTabs, AFailedOrEmptyReplyToTheTabsOwnRequestEndsTheWaitWithItsToast)
{
    // The web client's own keys alone make an empty reply.
    const QJsonObject empty{{"currentIndex", 3}, {"htt_status", 200}};
    const QJsonObject some{{"result", "success"}};
    const struct {
        const char *what;
        QJsonObject obj;
        int res;
        int text;
    } cases[] = {
        {"request failed", some, httpObj::ResultFailed, 1387},
        {"not JSON", some, httpObj::ResultNotJson, 1385},
        {"empty", empty, httpObj::ResultOk, 1385},
    };
    QList<int> every;
    for (const TabUnderTest &t : tabs())
        every << t.ownIndices;
    for (const TabUnderTest &t : tabs()) {
        Reply reply;
        std::unique_ptr<QWidget> tab(t.make(&tree, reply));
        for (int index : every) {
            for (const auto &c : cases) {
                SCOPED_TRACE(QStringLiteral("%1 tab, index %2, %3").arg(t.name).arg(index).arg(c.what).toStdString());
                hideToast();
                const int hiddenBefore = busy.hidden;
                reply(index, c.obj, c.res);
                if (t.ownIndices.contains(index)) {
                    EXPECT_EQ(toast(), languageText(c.text));
                    EXPECT_EQ(busy.hidden, hiddenBefore + 1);
                } else {
                    EXPECT_TRUE(toast().isEmpty());
                    EXPECT_EQ(busy.hidden, hiddenBefore);
                }
            }
        }
    }
}

TEST_F(StatisticsTabs, TheMarkedChannelIsForgottenWhenItsDeviceLeavesTheTree)
{
    const struct {
        const char *name;
        std::function<QWidget *(ydTreeModel *)> make;
        std::function<void(ydTreeModel *, ydChannelData *)> mark;
        std::function<ydChannelData *(QWidget *)> current;
    } cases[] = {
        {"cross", [](ydTreeModel *t) { return new ydDataAnalysisCross(t); },
         [](ydTreeModel *t, ydChannelData *c) { emit t->updataCross(c, true); },
         [](QWidget *w) { return static_cast<ydDataAnalysisCross *>(w)->currentChannel(); }},
        {"heat map", [](ydTreeModel *t) { return new ydDataAnalysisHeatMap(t); },
         [](ydTreeModel *t, ydChannelData *c) { emit t->updataHeatMap(c, true); },
         [](QWidget *w) { return static_cast<ydDataAnalysisHeatMap *>(w)->currentChannel(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> tab(c.make(&tree));
        auto channel = std::make_unique<ydChannelData>();
        channel->row.DeviceID = 7;
        c.mark(&tree, channel.get());
        ASSERT_EQ(c.current(tab.get()), channel.get());
        // Another device's removal keeps the mark.
        emit tree.delDevByIDSig(8);
        EXPECT_EQ(c.current(tab.get()), channel.get());
        emit tree.delDevByIDSig(7);
        EXPECT_EQ(c.current(tab.get()), nullptr);
        // The channel goes with its device; closing the tab must not reach it.
        channel.reset();
        tab.reset();
    }
}

} // namespace
