// How the live page picks streams beyond the all-channels button: layouts
// that drive main or sub stream, the per-channel choice, the stream row of
// device-login mode with its main-stream limit and relay rule, and the
// start-up opening of the first logged-in device.
#include "preview_fixture.h"

#include "language_text.h"
#include "openpreviewregistry.h"
#include "previewdevlist.h"
#include "yddevparamwrap.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydpreview.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenlayoutmenu.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace previewtest;
using yd::test::waitUntil;

namespace {

// The fixture owns the page, but each test builds it itself, so settings, plans and device fields
// can be in place before the page first reads them.
class StreamRules : public LiveSim {
protected:
    void TearDown() override
    {
        // The page goes before the base fixture is torn down, because its cells still hold
        // channels of the simulated device.
        page.reset();
        // The login stream type is static and outlives the page. The device-login tests leave it
        // at 0, so it goes back to 1 for the next test.
        YdVideoScreen::loginStreamType = 1;
        LiveSim::TearDown();
    }
    void makePage(bool show = true)
    {
        page = std::make_unique<YdPreview>();
        page->resize(1024, 700);
        if (show) {
            page->show();
            // A failed ASSERT here leaves only makePage, not the calling test.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        }
    }
    bool allOpened()
    {
        // Polls until each cell with a channel plays. Cells without a channel are passed over, and
        // the count n keeps an empty wall from passing as opened.
        return waitUntil([&] {
            int n = 0;
            for (PreviewVideoFrame *c : page->wall()->cells()) {
                if (c->channel() && !c->video()->isPlaying())
                    return false;
                n += c->channel() != nullptr;
            }
            return n > 0;
        });
    }
    QList<int> playingStreams() const
    {
        // The result follows cell order but leaves out cells that do not play, so a stopped cell
        // shortens the list instead of leaving a gap.
        QList<int> out;
        for (PreviewVideoFrame *c : page->wall()->cells())
            if (c->channel() && c->video()->isPlaying())
                out << c->video()->streamType();
        return out;
    }
    void pickLayout(const char *button)
    {
        // The choice goes through the two clicks an operator makes, so the page's own handlers run
        // and not just the wall's layout call.
        QTest::mouseClick(page->barButton(QStringLiteral("m_pBtnLayout")), Qt::LeftButton);
        QTest::mouseClick(page->layoutMenu()->button(QLatin1String(button)), Qt::LeftButton);
    }
    std::unique_ptr<YdPreview> page;
};

TEST_F(StreamRules, WithLayoutDrivenStreamsOneWindowPlaysMainAndMoreWindowsSub)
{
    env.settings["build/layoutDrivenStream"] = true;
    ASSERT_TRUE(startDevice(4));
    makePage();
    page->wall()->openChannels({channel(0)});
    // Read without a wait: the button must follow the number of channels as soon as they are asked
    // for, before any session exists.
    EXPECT_EQ(page->currentAllStreamType(), 0) << "one channel: the button shows the main stream";
    page->wall()->openChannels(channels());
    EXPECT_EQ(page->currentAllStreamType(), 1) << "four channels: sub stream";
    ASSERT_TRUE(allOpened());
    ASSERT_EQ(playingStreams(), QList<int>({1, 1, 1, 1}));

    pickLayout("m_pBtn1");
    // The one-window layout still expects four entries. The cells that no longer show keep their
    // channels, keep playing and switch stream with the visible one.
    EXPECT_EQ(playingStreams(), QList<int>({0, 0, 0, 0}));
    // The cells report the new stream at once, but the device hears of it later, hence the wait.
    // Only requests for stream 0 are counted, so the sub-stream opens made earlier do not add to
    // the four.
    ASSERT_TRUE(waitUntil([&] {
        int main = 0;
        for (const QJsonValue &r : sim.command("sdk", "stats").value("stream_requests").toArray())
            main += r.toObject().value("stream").toInt() == 0;
        return main == 4;
    })) << "the device serves the main streams"
         << QJsonDocument(sim.command("sdk", "stats").value("stream_requests").toArray()).toJson().toStdString();
    pickLayout("m_pBtn4");
    EXPECT_EQ(playingStreams(), QList<int>({1, 1, 1, 1}));

    // Without the option a layout change leaves the streams alone.
    env.settings["build/layoutDrivenStream"] = false;
    pickLayout("m_pBtn1");
    EXPECT_EQ(playingStreams(), QList<int>({1, 1, 1, 1}));
}

TEST_F(StreamRules, AStreamSwitchAskedWhileTheOpenIsOnItsWayReachesTheDevice)
{
    ASSERT_TRUE(startDevice(1));
    makePage();
    page->wall()->openChannels({channel(0)});
    PreviewVideo *v = page->wall()->cells().at(0)->video();
    // The case exists only while the open is pending. If the session were already there,
    // switchStream would be tested on a running stream instead.
    ASSERT_TRUE(v->isOpenPending());
    ASSERT_EQ(v->streamType(), 1);
    v->switchStream(0);
    ASSERT_TRUE(waitUntil([&] { return v->session() != nullptr; }));
    EXPECT_EQ(v->streamType(), 0);
    // Exactly one request, for stream 0, is expected: the pending open itself has to carry the new
    // stream. An open on sub followed by a second request for main would fail the size check.
    ASSERT_TRUE(waitUntil([&] {
        const QJsonArray reqs = sim.command("sdk", "stats").value("stream_requests").toArray();
        return reqs.size() == 1 && reqs.at(0).toObject().value("stream").toInt() == 0;
    })) << "the device serves what the cell says it plays";
}

TEST_F(StreamRules, APerChannelChoiceIsStoredAndSwitchesEveryCellOfTheChannel)
{
    ASSERT_TRUE(startDevice(2));
    makePage();
    page->wall()->openChannels({channel(0), channel(1)});
    ASSERT_TRUE(allOpened());
    ASSERT_EQ(ydpreview::streamType(channel(0)), 1);

    page->mainStream(channel(0));
    // The stored choice is keyed by the channel's row ID, 1000 for channel 0. The fallback -1
    // tells a missing row from a stored main stream, which is 0.
    EXPECT_EQ(env.storedStreams.value(1000, -1), 0);
    EXPECT_EQ(ydpreview::streamType(channel(0)), 0);
    EXPECT_EQ(playingStreams(), QList<int>({0, 1})) << "only the cells of that channel";

    // A row that cannot be written keeps the old choice and says so.
    env.storeFails = true;
    page->mobileStream(channel(1));
    EXPECT_TRUE(env.sawToast(languageText(236)));
    EXPECT_EQ(ydpreview::streamType(channel(1)), 1);
    EXPECT_EQ(playingStreams(), QList<int>({0, 1}));
    env.toasts.clear();
    // Channel 0 is on main by now, so a choice of sub that took effect despite the failed write
    // would show as 1 here. This stream has its own failure text, 239 instead of 236.
    page->subStream(channel(0));
    EXPECT_TRUE(env.sawToast(languageText(239)));
    EXPECT_EQ(ydpreview::streamType(channel(0)), 0);
    // Without a channel, outside device-login mode, nothing is chosen.
    env.storeFails = false;
    page->subStream();
    EXPECT_EQ(ydpreview::streamType(channel(0)), 0);
}

TEST_F(StreamRules, DeviceLoginMainStreamLimitFollowsTheLayoutAndTheRelay)
{
    env.loginMode = true;
    ASSERT_TRUE(startDevice(4));
    // The limit counts only with its flag set, and both are in place before the page is built.
    // With a limit of 1, four windows are too many for main and one window is allowed.
    device->m_hasPreviewNum = true;
    device->m_previewNum = 1;
    makePage();
    QToolButton *mainBtn = page->streamButton(0);
    QToolButton *subBtn = page->streamButton(1);
    EXPECT_TRUE(subBtn->isChecked()) << "a recorder starts on the sub stream";
    EXPECT_EQ(YdVideoScreen::loginStreamType, 1);
    EXPECT_EQ(mainBtn->text(), languageText(130));

    pickLayout("m_pBtn4");
    EXPECT_FALSE(mainBtn->isEnabled()) << "one main stream cannot fill four windows";
    pickLayout("m_pBtn1");
    EXPECT_TRUE(mainBtn->isEnabled());

    // The device's channels fill the wall once the window shows.
    ASSERT_TRUE(allOpened());
    // The main-stream limit of the channel list: one main stream open.
    auto *list = qobject_cast<PreviewDevList *>(page->deviceTreeWidget());
    ASSERT_NE(list, nullptr);
    // Called without a channel, mainStream takes the current row of this list, so the row has to
    // be set before each call.
    list->setCurrentRow(0);
    page->mainStream();
    EXPECT_EQ(ydpreview::streamType(channel(0)), 0);
    EXPECT_TRUE(env.storedStreams.isEmpty()) << "device-login mode writes no channel row";
    // Channel 0 already uses the single main stream the device allows. The request for channel 1
    // is therefore refused with a toast and its choice stays at 1.
    list->setCurrentRow(1);
    page->mainStream();
    EXPECT_TRUE(env.sawToast(languageText(281)));
    EXPECT_EQ(ydpreview::streamType(channel(1)), 1);

    // The connection turns to relay: no main stream, every cell to sub.
    emit device->setRelayModeStream(true);
    EXPECT_FALSE(mainBtn->isEnabled());
    for (int type : playingStreams())
        EXPECT_EQ(type, 1);
    emit device->setRelayModeStream(false);
    // Main comes back only because the one-window layout picked above still fits the limit of 1.
    EXPECT_TRUE(mainBtn->isEnabled());

    // The stream row switches the current page and the login stream type.
    page->streamButton(0)->click();
    EXPECT_TRUE(mainBtn->isChecked());
    EXPECT_EQ(YdVideoScreen::loginStreamType, 0);
}

TEST_F(StreamRules, ACameraLoginStartsOnTheMainStreamAndSingleStreamModelsHideTheRow)
{
    env.loginMode = true;
    env.settings["build/modelStreamRules"] = true;
    ASSERT_TRUE(startDevice(1, QJsonObject{{"kind", "ipc"}, {"device_info", QJsonObject{{"ProductName", "SIM-C1"}}}}));
    ASSERT_TRUE(device->isIpc());
    // The page stays hidden in this test. isHidden() reports whether a widget itself was hidden,
    // so it can be asked without showing the window.
    makePage(false);
    EXPECT_TRUE(page->streamButton(0)->isChecked());
    EXPECT_EQ(YdVideoScreen::loginStreamType, 0);
    EXPECT_FALSE(page->streamButton(0)->isHidden());
    for (const char *paging : {"m_pBtnNext", "m_pBtnPrve", "m_pBtnFirst", "m_pBtnLast"})
        EXPECT_TRUE(page->barButton(QLatin1String(paging))->isHidden()) << "one camera, one page: " << paging;
    page.reset();

    ASSERT_NE(device->paramWrap(), nullptr);
    ASSERT_EQ(device->paramWrap()->modelName, QStringLiteral("SIM-C1"));
    // The model stands second, behind a comma and a blank, so comparing the whole setting with the
    // model name would not find it.
    env.settings["build/singleStreamModels"] = QStringLiteral("X1, SIM-C1");
    makePage(false);
    for (int type = 0; type < 3; ++type)
        EXPECT_TRUE(page->streamButton(type)->isHidden()) << type;
    // Hiding the row does not clear the choice: main stays checked and still tells which stream is
    // used.
    EXPECT_TRUE(page->streamButton(0)->isChecked());
}

TEST_F(StreamRules, TheTourSelectorListsThePlansAndLoginModeBoundsTheLayouts)
{
    ASSERT_TRUE(startDevice(8));
    makePage(false);
    auto *tours = page->findChild<QComboBox *>("m_pComSwitch");
    ASSERT_NE(tours, nullptr);
    ASSERT_EQ(tours->count(), 1) << "no plan: one placeholder";
    EXPECT_EQ(tours->itemText(0), languageText(155));
    // The placeholder carries -1 as its data, so code that reads the selected plan ID gets a value
    // no plan in this test has.
    EXPECT_EQ(tours->itemData(0).toLongLong(), -1);
    EXPECT_FALSE(tours->isHidden());
    page.reset();

    env.plans = {{5, "Day"}, {9, "Night"}};
    makePage(false);
    tours = page->findChild<QComboBox *>("m_pComSwitch");
    ASSERT_EQ(tours->count(), 2);
    EXPECT_EQ(tours->itemText(1), "Night");
    EXPECT_EQ(tours->itemData(1).toLongLong(), 9);
    // The fallback -1 proves that building the page entered each plan with a count of 0. A plan
    // without an entry would give -1.
    EXPECT_EQ(cruisePlanRunCounts().value(5, -1), 0);
    EXPECT_EQ(cruisePlanRunCounts().value(9, -1), 0);
    page.reset();

    // Device-login mode: no tours; an 8-channel device offers layouts up to
    // nine windows.
    env.loginMode = true;
    makePage(false);
    // The two plans are still set, so the selector is hidden by the mode and not for want of
    // plans.
    EXPECT_TRUE(page->findChild<QComboBox *>("m_pComSwitch")->isHidden());
    YdVideoScreenLayoutMenu *menu = page->layoutMenu();
    EXPECT_FALSE(menu->button("m_pBtn9")->isHidden());
    EXPECT_TRUE(menu->button("m_pBtn10")->isHidden());
    EXPECT_FALSE(page->barButton("m_pBtnNext")->isHidden()) << "a recorder pages its channels";
}

TEST_F(StreamRules, TheFirstLoggedInDeviceFillsTheWallOnceThePageShows)
{
    // The retry interval is static and shared by pages built later, so it is put back to 600 at
    // the end of the test.
    YdPreview::setFirstOpenRetryMs(5);
    ASSERT_TRUE(startDevice(3));
    ASSERT_TRUE(waitUntil([&] { return env.deviceInfoLoaded(device.get()); }));
    makePage(false);
    // The first argument true resets the done mark. The request made while the page is hidden is
    // kept and carried out after show().
    page->openFirstLoggedInDevice(true);
    EXPECT_EQ(page->wall()->usedCellCount(), 0) << "a hidden page opens nothing";
    page->show();
    ASSERT_TRUE(waitUntil([&] { return page->wall()->usedCellCount() == 3; }, 5000));
    EXPECT_TRUE(allOpened());

    // Done once: a later call without a reset changes nothing.
    page->wall()->stopAllPreview();
    page->openFirstLoggedInDevice(false);
    EXPECT_EQ(page->wall()->usedCellCount(), 0);
    // A reset with a device (one was added) opens it at once.
    page->openFirstLoggedInDevice(true, device.get());
    // No wait here: with a device given, visible page and information loaded, the three channels
    // are placed within the call.
    EXPECT_EQ(page->wall()->usedCellCount(), 3);
    YdPreview::setFirstOpenRetryMs(600);
}

// A device just added is online a moment before its information has come:
// asked to open it, the page keeps trying and opens it once it has.
TEST_F(StreamRules, AnAddedDeviceOpensOnceItsInformationHasCome)
{
    YdPreview::setFirstOpenRetryMs(5);
    ASSERT_TRUE(startDevice(3));
    ASSERT_TRUE(waitUntil([&] { return env.deviceInfoLoaded(device.get()); }));
    makePage(true);
    // The information had already come, so the flag is raised again by hand to recreate the short
    // time in which the device is online without it.
    device->m_needQueryInfo = true; // online, its information still being asked
    page->openFirstLoggedInDevice(true, device.get());
    // At 5 ms per retry, 20 ms leaves room for several attempts, and none of them may open a
    // channel.
    QTest::qWait(20);
    EXPECT_EQ(page->wall()->usedCellCount(), 0);
    // Nothing calls the page again after this; its own retry has to notice the change.
    device->m_needQueryInfo = false;
    EXPECT_TRUE(waitUntil([&] { return page->wall()->usedCellCount() == 3; }, 5000));
    YdPreview::setFirstOpenRetryMs(600);
}

TEST_F(StreamRules, TheStreamRulesBuildPutsEveryLoginChannelInItsCell)
{
    env.loginMode = true;
    env.settings["build/modelStreamRules"] = true;
    QJsonArray status;
    // Channel 2 gets state 0 and the others state 2, which makes it the one offline channel, in
    // the middle of the row where a shift would show.
    for (int i = 0; i < 8; ++i)
        status.append(QJsonObject{{"state", i == 2 ? 0 : 2}, {"name", QString("CH%1").arg(i + 1)}});
    ASSERT_TRUE(startDevice(8, QJsonObject{{"channel_status", status}}));
    // makePage is not used because it shows the page at once. The spy must be connected before
    // show(), or the first layout request would be missed.
    page = std::make_unique<YdPreview>();
    page->resize(1024, 700);
    QSignalSpy layouts(page->wall(), &YdVideoScreen::ChangeScreenLayoutRequest);
    page->show();
    // Waiting for seven and then expecting eight makes a build that skips the offline channel fail
    // on the count, instead of running into the timeout.
    ASSERT_TRUE(waitUntil([&] { return page->wall()->usedCellCount() >= 7; }, 5000));
    EXPECT_EQ(page->wall()->usedCellCount(), 8);
    // If the channels were packed without the offline one, channel 3 would sit in this cell and
    // the last cell would be empty.
    EXPECT_EQ(page->wall()->cells().at(2)->channel(), channel(2)) << "the offline channel keeps its cell";
    EXPECT_EQ(page->wall()->cells().at(7)->channel(), channel(7));
    ASSERT_FALSE(layouts.isEmpty());
    EXPECT_EQ(layouts.first().at(0).toInt(), 9) << "eight channels in the nine-window layout; " << layouts.size();
}

} // namespace
