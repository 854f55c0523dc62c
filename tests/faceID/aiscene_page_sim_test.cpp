// The AI scene window against a simulated crowd-control recorder logged in
// over its SDK with its web API beside: only qualifying recorders listed,
// the current one handed to the crowd-control pages with its range,
// configuration, channel types, real-time counts and today's figures; the
// poll that waits for its answer; refusals, broken replies and a logout in
// the middle of the chain; the signage images listed, uploaded (read-only
// files, free names, size limits) and deleted; screenshots of each scene.
#include "aiscene_page_support.h"
#include "crowd/crowd_sim_support.h"
#include "date_text.h"

#include "deviceiteminfo.h"
#include "scenetabbutton.h"
#include "yd_clock.h"
#include "ydaisceneface.h"
#include "ydequipmentmodel.h"
#include "ydscenegroupchannel.h"
#include "ydsceneimagewidget.h"
#include "ydscenesearch.h"
#include "ydscenesetup.h"
#include "crowdsetuphooks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTest>

using namespace scenepagetest;
using yd::test::waitUntil;

namespace {

// These strings must match the requested paths exactly, because they key everything the tests do
// with the web API: setMode() changes how one path answers, bodies() gives the request bodies
// recorded for it, and cc_failed in the recorder's state refuses it.
const char kRange[] = "/API/AI/Scenario/CC/Config/Range";
const char kConfig[] = "/API/AI/Scenario/CC/Config/Get";
const char kTypes[] = "/API/AI/Setup/CrossCount/Get";
const char kRealTime[] = "/API/AI/Scenario/CC/RealTime/Get";
const char kStatistics[] = "/API/AI/Scenario/CC/Statistics/Set";
const char kImages[] = "/API/AI/Scenario/CC/Config/ImageManage";

// Each test calls start() first and builds the window afterwards, so that the list it reads is
// made with the simulated recorder and both fakes already in deviceList. clickDevice() then makes
// the simulated recorder the current one, which starts the setup chain and the poll.
class SceneSim : public crowdsimtest::CrowdSceneSim {
protected:
    void TearDown() override
    {
        // The fakes go last: deviceList was given their bare pointers, so deleting them before the
        // base has finished would leave it with freed devices while it tears down.
        CrowdSceneSim::TearDown();
        qDeleteAll(fakes);
    }
    // The simulated recorder, with two recorders beside it that do not
    // qualify: one without the scenario, one reached over the SDK only.
    bool start()
    {
        if (!startRecorder())
            return false;
        // Each row fails exactly one condition. Recorder 3 is on the web API (port type 0) but
        // lacks the scenario; recorder 9 has the scenario but port type 2, which means SDK only.
        const struct {
            qint64 id;
            const char *name;
            bool cc;
            int portType;
        } others[] = {{3, "plain", false, 0}, {9, "sdk-only", true, 2}};
        for (const auto &o : others) {
            auto *d = new DeviceIteminfo(false);
            d->m_id = o.id;
            d->m_name = o.name;
            d->m_supportCcScenario = o.cc;
            d->m_portType = o.portType;
            // Both fakes are online and logged in, so their connection state cannot be what keeps
            // them off the list.
            d->m_connStatus = 1;
            d->m_loggedIn = true;
            d->m_onlineState = 0;
            deviceList->addDevice(d, false);
            fakes << d;
        }
        // The expectations name the condition that does not hold, and the return value repeats
        // them so that the caller's ASSERT_TRUE(start()) ends the test there.
        EXPECT_TRUE(device->m_supportCcScenario);
        EXPECT_TRUE(device->m_httpObj);
        EXPECT_NE(device->m_portType, 2);
        return device->m_supportCcScenario && device->m_httpObj && device->m_portType != 2;
    }
    void makePage() { showPage({1280, 760}); }
    const ydAIScene::Form &form() const { return page->form(); }
    QStringList paths()
    {
        QStringList out;
        // Two patterns are needed because the match is case-sensitive: the channel types path
        // contains "CrossCount" but no "CC". The log's order is kept, and the check of the chain's
        // order depends on that.
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
            if (v.toObject().value("path").toString().contains("CC") || v.toObject().value("path").toString().contains("CrossCount"))
                out << v.toObject().value("path").toString();
        return out;
    }
    void clearRequests() { sim.command("http_api", "clear"); }
    // Waits for both branches that a click starts. The channel types are the last step of the
    // setup chain, and today's figures come only after a real-time reply has led to the statistics
    // request and that has been answered. A test that blocks real-time replies therefore cannot
    // use this wait.
    bool chainDone()
    {
        return waitUntil([&] { return !form().m_pGroupChanelScene->m_channelTypeMap.isEmpty() &&
                                      !form().m_pGroupChanelScene->todayChannels().isEmpty(); },
                         15000);
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.file(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.close();
        return path;
    }
    // Encodes a real picture in memory, so a test can write it to a file and later compare the
    // very same bytes with what the recorder holds.
    static QByteArray jpeg(QColor colour)
    {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "JPG");
        return bytes;
    }

    QList<DeviceIteminfo *> fakes;
};

TEST_F(SceneSim, ListsOnlyTheQualifyingRecorderAndHandsItAndItsRepliesToTheCrowdControlPages)
{
    ASSERT_TRUE(start());
    makePage();
    ASSERT_EQ(form().m_pListGroup->count(), 1);
    EXPECT_EQ(form().m_pListGroup->item(0)->text(), device->m_name);
    EXPECT_FALSE(form().m_pListGroup->item(0)->icon().isNull());
    clickDevice();
    ASSERT_TRUE(chainDone());
    ydSceneGroupChannel *live = form().m_pGroupChanelScene;
    ydSceneSearch *search = form().m_pSearchScene;
    ydSceneSetup *setup = form().m_pSetupScene;
    EXPECT_EQ(live->curDevice(), device.get());
    EXPECT_EQ(search->curDevice(), device.get());
    EXPECT_EQ(setup->curDevice(), device.get());

    // The setup chain runs range, configuration, channel types, in order,
    // beside the first real-time request and today's figures.
    QStringList setupChain;
    // Real-time and statistics requests may fall between the steps of the chain, so they are
    // filtered out before the order is compared. Comparing the whole list also shows that each
    // step was asked just once.
    for (const QString &p : paths())
        if (p == kRange || p == kConfig || p == kTypes)
            setupChain << p;
    EXPECT_EQ(setupChain, QStringList({kRange, kConfig, kTypes}));
    EXPECT_EQ(bodies(kRealTime).value(0).value("data").toObject().value("msgType").toString(), "get_CCScenario_RTData");
    // One indicator covers the whole chain, so the shows are counted exactly. For the hides it is
    // enough that at least one came.
    EXPECT_EQ(busy.shown, 1);
    EXPECT_GE(busy.hidden, 1);

    // What the recorder holds is what the pages show.
    const QJsonObject sim = state();
    // From here on, sim is the local snapshot of the recorder's state and hides the fixture's
    // simulator of the same name. The map orders channels by id, while channelIds keeps the order
    // of the recorder's entries, which is the order the search page must show.
    QMap<int, QJsonObject> channels;
    QList<int> channelIds;
    QList<qint64> groupIds;
    for (const QJsonValue &e : sim.value("cc_rt").toArray()) {
        for (const QJsonValue &c : e.toObject().value("Channels").toArray()) {
            channels.insert(c.toObject().value("ChnId").toInt(), c.toObject());
            channelIds << c.toObject().value("ChnId").toInt();
        }
        for (const QJsonValue &g : e.toObject().value("Groups").toArray())
            groupIds << g.toObject().value("GroupId").toInt();
    }
    EXPECT_EQ(live->channelCounts(), channels);
    EXPECT_EQ(search->channelIds(), channelIds);
    // The group list is the all-entry and a fixed four or eight groups.
    EXPECT_EQ(search->form().m_pListWidgetGroup->count(), 1 + (device->m_channelNum + device->m_analogNum <= 4 ? 4 : 8));
    const QJsonObject range = sim.value("cs_range").toObject(), config = sim.value("cs_config").toObject();
    EXPECT_EQ(setup->channelModel()->rowCount(), range.value("channel_info").toObject().value("items").toObject().size());
    EXPECT_EQ(setup->groupModel()->rowCount(), range.value("group_info").toObject().value("items").toObject().size());
    EXPECT_EQ(live->advertising(), config.value("adSwitch").toBool());
    EXPECT_EQ(live->advertisingSeconds(), config.value("ad_seqTime").toInt());
    // The keys are zero-based channel ids, not the numbers in the recorder's channel names: CH1
    // becomes 0 and CH2 becomes 1.
    EXPECT_EQ(live->m_channelTypeMap, (QMap<int, QString>{{0, "Entrance"}, {1, "Exit"}}));

    // Today's figures are asked for every entry's channels and groups.
    const QJsonObject asked = sim.value("cc_stats_requests").toArray().first().toObject();
    // QJsonArray compares element by element, so the expected ids are appended in the order in
    // which the entries were read.
    QJsonArray expectedChannels, expectedGroups;
    for (int id : channelIds)
        expectedChannels.append(id);
    for (qint64 id : groupIds)
        expectedGroups.append(id);
    EXPECT_EQ(asked.value("Channels").toArray(), expectedChannels);
    EXPECT_EQ(asked.value("Groups").toArray(), expectedGroups);
    EXPECT_EQ(asked.value("Date").toString(), formatDate(yd::Clock::instance().now().date(), "yyyy-MM-dd"));
    // QMap::keys() returns ascending keys, whatever order the recorder listed its channels in, so
    // the ids are sorted before the comparison.
    QList<int> sortedIds = channelIds;
    std::sort(sortedIds.begin(), sortedIds.end());
    EXPECT_EQ(live->todayChannels().keys(), sortedIds);
    EXPECT_EQ(live->todayChannels().value(0).first().toInt(), channels.value(0).value("EnterCnt").toInt());

    // Screenshots of each scene.
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->grab().save(aiscenetest::screenshotPath("aiscene_page_crosscounting.png")));
    QTest::mouseClick(form().m_pBtnFaceScene, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->grab().save(aiscenetest::screenshotPath("aiscene_page_humanvehicle.png")));
    QTest::mouseClick(form().m_pBtnFaceAttendance, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->grab().save(aiscenetest::screenshotPath("aiscene_page_attendance.png")));
    // Switching scenes keeps the device and the poll.
    EXPECT_EQ(page->currentDevice(), device.get());
    EXPECT_TRUE(page->pollTimer()->isActive());
}

TEST_F(SceneSim, ThePollSkipsATickWhileItsRequestIsOut)
{
    ASSERT_TRUE(start());
    // The delay keeps the first request unanswered long enough for the extra ticks below to meet
    // it still pending.
    setMode(kRealTime, {{"mode", "auto"}, {"delay", 1.0}});
    makePage();
    clickDevice();
    ASSERT_TRUE(waitUntil([&] { return page->realTimePending(); }, 5000));
    page->getCCScenario();
    page->getCCScenario();
    // QTimer::timeout is a private signal and cannot be emitted directly, so it is invoked by
    // name. This gives a tick at once instead of after the 5000 ms interval. Together with the two
    // direct calls above, three attempts must add no request.
    QMetaObject::invokeMethod(page->pollTimer(), "timeout");
    ASSERT_TRUE(waitUntil([&] { return form().m_pGroupChanelScene->realTimeReplies() == 1; }, 10000));
    EXPECT_EQ(bodies(kRealTime).size(), 1);
    EXPECT_FALSE(page->realTimePending());
    page->getCCScenario();
    EXPECT_TRUE(waitUntil([&] { return bodies(kRealTime).size() == 2; }, 5000));
}

TEST_F(SceneSim, ASilentRecorderIsAskedAgainOnlyOnceTheClientGivesUp)
{
    ASSERT_TRUE(start());
    // The manual clock is installed before the window sends anything, so the client's time limit
    // is measured on it from the start. Waits such as waitUntil() and qWait() still run in real
    // time.
    yd::ManualClock clock(QDateTime::currentDateTime());
    yd::ScopedClock scoped(clock);
    setMode(kRealTime, {{"mode", "silence"}});
    makePage();
    clickDevice();
    // chainDone() would never succeed here: today's figures follow a real-time reply, and the
    // recorder gives none. The channel types alone show that the setup chain ran to its end beside
    // the silent poll.
    ASSERT_TRUE(waitUntil([&] { return !form().m_pGroupChanelScene->m_channelTypeMap.isEmpty(); }, 10000));
    ASSERT_TRUE(page->realTimePending());
    for (int tick = 0; tick < 3; ++tick)
        QMetaObject::invokeMethod(page->pollTimer(), "timeout");
    // Lets the event loop run for a while, so that a request sent by mistake would reach the
    // recorder before the count is read.
    QTest::qWait(200);
    EXPECT_EQ(bodies(kRealTime).size(), 1);
    // The client's 20 s run out: the window hears of it and asks again at
    // the next tick; the pages hold nothing of the silent answer.
    clock.advance(21000);
    ASSERT_TRUE(waitUntil([&] { return !page->realTimePending(); }, 5000));
    // A request that timed out comes back as the client's own reply, without "data". It ends the
    // pending state but brings no counts, and a failed poll raises no toast.
    EXPECT_TRUE(form().m_pGroupChanelScene->channelCounts().isEmpty());
    EXPECT_TRUE(toastOf(toasts).isEmpty());
    QMetaObject::invokeMethod(page->pollTimer(), "timeout");
    EXPECT_TRUE(waitUntil([&] { return bodies(kRealTime).size() == 2; }, 5000));
}

TEST_F(SceneSim, ClickingTheCurrentRecorderAgainStartsItsChainAndPollAfresh)
{
    ASSERT_TRUE(start());
    makePage();
    clickDevice();
    ASSERT_TRUE(chainDone());
    // The 20 is a marker. The value must be back at 3 right after the second click, with no wait
    // in between, so the reset comes from the click itself and not from a later reply.
    form().m_pSetupScene->spinBox()->setValue(20);
    clearRequests();
    clickDevice();
    EXPECT_EQ(form().m_pSetupScene->spinBox()->value(), 3);
    // The channel types are the last step of the chain, so once they have been requested the new
    // range request is already in the log.
    ASSERT_TRUE(waitUntil([&] { return bodies(kTypes).size() == 1; }, 10000));
    EXPECT_EQ(bodies(kRange).size(), 1);
    EXPECT_EQ(bodies(kRealTime).size(), 1);
    // One connection: each reply is handled once.
    const int replies = form().m_pGroupChanelScene->realTimeReplies();
    page->getCCScenario();
    ASSERT_TRUE(waitUntil([&] { return form().m_pGroupChanelScene->realTimeReplies() > replies; }, 10000));
    QTest::qWait(200);
    // Had the second click connected the device's signal again without dropping the first
    // connection, one reply would be handled twice and the count would be replies + 2.
    EXPECT_EQ(form().m_pGroupChanelScene->realTimeReplies(), replies + 1);
}

TEST_F(SceneSim, RefusedAndBrokenRepliesLeaveClearStates)
{
    ASSERT_TRUE(start());
    makePage();
    // The two branches fail independently. A bad range answer stops the setup chain while the
    // counts still arrive; a bad real-time answer leaves the chain running but gives no counts.
    struct Case {
        const char *name;
        const char *path;
        QJsonObject mode;     // of the web API face; empty: answers
        const char *reason;   // a refusal with this reason; null: none
        QString toast;
        bool chainGoesOn;
        bool countsShown;
    } cases[] = {
        {"range refused", kRange, {}, "Scenario busy", "Scenario busy", false, true},
        {"range no JSON", kRange, {{"mode", "nonjson"}}, nullptr, "", false, true},
        {"real-time refused", kRealTime, {}, "Not enabled", "", true, false},
        {"real-time no JSON", kRealTime, {{"mode", "nonjson"}}, nullptr, "", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous window goes before the log is cleared, otherwise its poll could still add
        // requests to the next case.
        page.reset();
        clearRequests();
        setState({{"cc_failed", c.reason ? QJsonObject{{c.path, c.reason}} : QJsonObject{}}});
        // Modes outlast a case, so both paths return to normal first. Without this, the broken
        // JSON set for "range no JSON" would still be in force in "real-time refused", and that
        // chain would stop too.
        for (const char *path : {kRange, kRealTime})
            setMode(path, {{"mode", "auto"}});
        if (!c.mode.isEmpty())
            setMode(c.path, c.mode);
        makePage();
        // A toast left from the previous case, such as "Scenario busy", could otherwise be taken
        // for this one's.
        hideToast(toasts);
        clickDevice();
        if (c.chainGoesOn) {
            ASSERT_TRUE(waitUntil([&] { return !form().m_pGroupChanelScene->m_channelTypeMap.isEmpty(); }, 10000));
        } else {
            // For an empty expected toast, the toast and busy conditions can hold before anything
            // has happened. The recorded range request shows that the chain really started.
            ASSERT_TRUE(waitUntil([&] { return busy.hidden >= busy.shown && !bodies(kRange).isEmpty() && toastOf(toasts) == c.toast; }, 10000));
        }
        ASSERT_TRUE(waitUntil([&] { return !bodies(kRealTime).isEmpty(); }, 10000));
        // Some checks below expect that no request was made, so a wrong one gets time to arrive
        // first.
        QTest::qWait(300);
        EXPECT_EQ(!bodies(kConfig).isEmpty(), c.chainGoesOn);
        EXPECT_EQ(form().m_pGroupChanelScene->channelCounts().isEmpty(), !c.countsShown);
        // A refused real-time reply asks for no figures of today.
        EXPECT_EQ(bodies(kStatistics).isEmpty(), !c.countsShown);
        if (!c.chainGoesOn) {
            EXPECT_EQ(toastOf(toasts), c.toast);
        }
        EXPECT_EQ(busy.hidden, busy.shown);
    }
}

TEST_F(SceneSim, ALogoutInTheMiddleOfTheChainStopsItAndThePoll)
{
    ASSERT_TRUE(start());
    // The delayed range answer opens a gap between request and reply, and the logout below falls
    // into it.
    setMode(kRange, {{"mode", "auto"}, {"delay", 0.5}});
    makePage();
    clickDevice();
    ASSERT_TRUE(waitUntil([&] { return !bodies(kRange).isEmpty(); }, 5000));
    device->logout(false, false, true, true);
    // Waits beyond the delay, so a late range answer has had its chance to continue the chain.
    QTest::qWait(1200);
    EXPECT_TRUE(bodies(kConfig).isEmpty());
    // The chain is over: its busy indicator is down.
    EXPECT_EQ(busy.hidden, busy.shown);
    const int polls = bodies(kRealTime).size();
    QMetaObject::invokeMethod(page->pollTimer(), "timeout");
    QTest::qWait(300);
    EXPECT_EQ(bodies(kRealTime).size(), polls);
    // The range answer that was still under way at the logout must not fill the setup page.
    EXPECT_TRUE(form().m_pSetupScene->valueStore().isEmpty());
}

TEST_F(SceneSim, SignageImagesAreListedUploadedUnderFreeNamesAndDeleted)
{
    ASSERT_TRUE(start());
    makePage();
    clickDevice();
    ASSERT_TRUE(chainDone());
    // The picture list as the setup page opens it: its requests go to the page.
    auto widget = std::make_unique<ydSceneImageWidget>();
    QObject::connect(widget.get(), &ydSceneImageWidget::addImages, page.get(),
            [this](QStringList files, ydSceneImageWidget *w) { page->addImagesSlot(files, w); });
    QObject::connect(widget.get(), &ydSceneImageWidget::clearWidget, form().m_pSetupScene, &ydSceneSetup::clearWidgetSig);
    QStringList chosen;
    // Takes the place of the file dialog: a click on the add button gets whatever chosen holds at
    // that moment. The hook is global and captures a local by reference, so it is cleared again
    // before the test ends.
    crowdsetup::Hooks::get().choosePictures = [&](QWidget *, const QString &, const QStringList &) { return chosen; };
    page->getImageSlot(widget.get());
    ASSERT_TRUE(waitUntil([&] { return widget->pictures().size() == 3; }, 10000));
    QMap<QString, QByteArray> held;
    const QJsonObject images = state().value("cc_images").toObject();
    // The recorder's state and the widget both hold the pictures as base64 text, so they are
    // compared undecoded here. The upload check further down decodes them to compare with the
    // file's bytes.
    for (auto it = images.begin(); it != images.end(); ++it)
        held.insert(it.key(), it.value().toString().toLatin1());
    EXPECT_EQ(widget->pictures(), held);
    // Each picture decodes into its cell: the cell's centre is not the background.
    widget->show();
    const QImage shot = widget->grab().toImage();
    for (int i = 0; i < held.size(); ++i)
        EXPECT_NE(shot.pixelColor(ydSceneImageWidget::cellRect(i).center()), widget->palette().color(QPalette::Window)) << i;
    EXPECT_TRUE(waitUntil([&] { return toastOf(toasts) == languageText(1642); }, 5000));

    // A read-only file, three times in one batch: three free names.
    const QByteArray bytes = jpeg(QColor(200, 40, 40));
    const QString path = writeFile("a.jpg", bytes);
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    hideToast(toasts);
    chosen = QStringList{path, path, path};
    QTest::mouseClick(widget->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return toastOf(toasts) == languageText(1172); }, 10000));
    const QJsonObject after = state().value("cc_images").toObject();
    // Each upload has to see the names taken earlier in its own batch: the first stays a.jpg, the
    // second finds that taken and becomes a(2).jpg, and the third finds both and becomes a(3).jpg.
    // With the three pictures listed before, that makes six.
    for (const char *name : {"a.jpg", "a(2).jpg", "a(3).jpg"}) {
        EXPECT_EQ(QByteArray::fromBase64(after.value(name).toString().toLatin1()), bytes) << name;
        EXPECT_TRUE(page->imageMap().contains(name)) << name;
    }
    EXPECT_EQ(widget->pictures().size(), 6);

    // Too large: refused before anything is sent.
    const int ops = state().value("cc_image_ops").toArray().size();
    // One byte over the limit is the smallest size that is refused. The content need not be a
    // picture, since the size alone decides.
    const QString big = writeFile("big.jpg", QByteArray(int(ydSceneImageWidget::kMaxImageBytes) + 1, 'x'));
    hideToast(toasts);
    chosen = QStringList{big};
    QTest::mouseClick(widget->addButton(), Qt::LeftButton);
    EXPECT_EQ(toastOf(toasts), languageText(1541));
    page->addImagesSlot({big}, widget.get());
    EXPECT_EQ(toastOf(toasts), languageText(1541));
    QTest::qWait(200);
    EXPECT_EQ(state().value("cc_image_ops").toArray().size(), ops);

    // Two names, one missing on the recorder: both leave, one toast of two lines.
    hideToast(toasts);
    page->deleteImageSlot({"ad1.jpg", "gone.jpg"}, widget.get());
    ASSERT_TRUE(waitUntil([&] { return !toastOf(toasts).isEmpty(); }, 10000));
    EXPECT_EQ(toastOf(toasts), "ad1.jpg:" + languageText(1307) + "!\ngone.jpg:" + languageText(3116));
    EXPECT_FALSE(page->imageMap().contains("ad1.jpg"));
    EXPECT_FALSE(widget->pictures().contains("ad1.jpg"));
    EXPECT_FALSE(state().value("cc_images").toObject().contains("ad1.jpg"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget->grab().save(aiscenetest::screenshotPath("aiscene_page_signage.png")));

    // Once the widget is gone, a new list goes to the live page's signage pane.
    widget.reset();
    crowdsetup::Hooks::get().choosePictures = nullptr;
    // The window must have forgotten the destroyed widget, or the next list would be delivered to
    // freed memory.
    EXPECT_EQ(page->imageWidget(), nullptr);
    emit form().m_pGroupChanelScene->togetImage();
    // Three pictures at the start, three uploaded and one deleted leave five.
    EXPECT_TRUE(waitUntil([&] { return form().m_pGroupChanelScene->advertisingConfig().size() == 5; }, 10000));
}

TEST_F(SceneSim, AnUploadBatchTakesDownEveryBusyIndicatorItPutsUp)
{
    ASSERT_TRUE(start());
    makePage();
    clickDevice();
    ASSERT_TRUE(chainDone());
    auto owned = std::make_unique<ydSceneImageWidget>();
    ydSceneImageWidget *widget = owned.get();
    page->getImageSlot(widget);
    // The toast marks the end of the listing, so its own use of the busy indicator is not mixed
    // into the counts taken for the batches.
    ASSERT_TRUE(waitUntil([&] { return toastOf(toasts) == languageText(1642); }, 10000));
    const QString good = writeFile("good.jpg", jpeg(QColor(40, 200, 40)));
    const QString big = writeFile("huge.jpg", QByteArray(int(ydSceneImageWidget::kMaxImageBytes) + 1, 'x'));
    struct Case {
        const char *what;
        QString second;
        int toast;
    } cases[] = {{"too large", big, 1541}, {"unreadable", dir.file("absent.jpg"), 2507}, {"both sent", good, 1172}};
    // Uploads add up over the cases, one, one and two on top of what the recorder already holds,
    // which stays below the sixteen images at which the window stops uploading.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The counters run on over the whole test, so each case compares only what was added since
        // this point.
        const int shown = busy.shown;
        const int hidden = busy.hidden;
        hideToast(toasts);
        // The first file goes up; the second is refused once its turn comes,
        // or goes up as well. Each indicator taken down (one each per file).
        page->addImagesSlot({good, c.second}, widget);
        ASSERT_TRUE(waitUntil([&] { return toastOf(toasts) == languageText(c.toast); }, 10000));
        // Without this check, a batch that never showed the indicator would pass the next
        // comparison as 0 == 0.
        EXPECT_GT(busy.shown, shown);
        EXPECT_EQ(busy.hidden - hidden, busy.shown - shown);
    }
}

} // namespace
