// The search tab against three simulated recorders, two over their web API
// and one through the SDK tunnel: replies routed to the tab that asked, the
// tab on screen only, failures, stop requests when a tab closes, and the
// calendar marks of the recorders' days, also in a Persian calendar; a
// screenshot of the page with its devices.
#include "aissite_support.h"

#include "devevents.h"
#include "httpobj.h"
#include "model_settings.h"
#include "ydbasecalendar.h"
#include "ydcalendarbutton.h"
#include "yddatetimeedit.h"
#include "ydfacesearch.h"
#include "ydnetworkserial.h"
#include "yd_clock.h"

#include <QBuffer>
#include <QHBoxLayout>
#include "ydcombobox.h"
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>

using namespace aistest;
using yd::test::waitUntil;

namespace {

QJsonObject compareRequest(QColor colour)
{
    return {{"msgType", "AI_addCompareFaces"},
            {"data", QJsonObject{{"MsgId", "FaceID_Add_ComparePic_ZEZ"},
                                 {"WithImage", 0},
                                 {"FaceInfo", QJsonArray{QJsonObject{{"GrpId", 1}, {"Image1", jpeg(colour)}}}}}}};
}

const char kAdd[] = "/API/AI/CompareFaces/Add";

class SimTab : public SiteSim {
protected:
    void SetUp() override
    {
        SiteSim::SetUp();
        store = Model_Settings::qsettings();
        language = store->value("function-customize/LanguageCurrent");
        for (const QString &id : YdFaceID::routedMsgIds())
            YdFaceIDFeatures::get().replies.insert(id, [this](YdFaceID *tab, const QJsonObject &data, const QString &msgId) {
                replies.append({tab, msgId, data});
            });
    }
    void TearDown() override
    {
        page.reset();
        if (language.isValid())
            store->setValue("function-customize/LanguageCurrent", language);
        else
            store->remove("function-customize/LanguageCurrent");
        SiteSim::TearDown();
    }
    void startSite()
    {
        ASSERT_NO_FATAL_FAILURE(SiteSim::startSite());
        ASSERT_NE(device->m_devType, 10) << "the login tells the kind of device";
    }
    // The search page of its own, on screen.
    void showPage()
    {
        page = std::make_unique<ydFaceSearch>();
        page->resize(1500, 950);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    // The page's face tab (`first`) and a face tab of its own (`second`),
    // every recorder's first channel ticked for a face search.
    void twoFaceTabs(YdFaceID *&first, YdFaceID *&second)
    {
        first = page->faceTab();
        openTab(true);
        second = tab.get();
        tickAll(YdCheckRole::FaceSearch);
        ASSERT_EQ(first->devices().size(), 3);
    }
    void tickAll(int role)
    {
        for (DeviceIteminfo *d : {device.get(), web1(), web2()}) {
            QList<ydChannelData *> ch;
            tree->channelsOfDevice(quint64(d->m_id), ch, -1, 2);
            ASSERT_FALSE(ch.isEmpty());
            tree->setData(tree->modelIndexOf(ch.first()), 2, role);
        }
    }
    void openTab(bool face)
    {
        tab = std::make_unique<YdFaceID>(face, nullptr);
        tab->resize(1280, 900);
        tab->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    }
    QJsonObject tunnelState() { return sim.command("sdk", "ai_state"); }
    int repliesFrom(YdFaceID *t) const
    {
        int n = 0;
        for (const Reply &r : replies)
            n += r.tab == t;
        return n;
    }
    // The operator opens the edit's calendar (a calendar just closed or just
    // made does not open again within its guard time).
    static void openCalendar(YdDateTimeEdit *edit)
    {
        waitUntil([] { return false; }, 350);
        QSignalSpy turned(edit, &YdDateTimeEdit::monthChanged);
        edit->popupShow();
        EXPECT_EQ(turned.count(), 1) << "the calendar opened";
    }
    static QList<int> marked(YdDateTimeEdit *edit)
    {
        QList<int> out;
        YdBaseCalendar *inner = edit->calendar()->inner();
        for (YdCalendarButton *b : inner->dayCells())
            if (b->isMarked() && b->date().month() == inner->currentDate().month())
                out << b->date().day();
        return out;
    }

    struct Reply {
        YdFaceID *tab;
        QString msgId;
        QJsonObject data;
    };
    std::unique_ptr<ydFaceSearch> page;
    QList<Reply> replies;
    QSettings *store = nullptr;
    QVariant language;
};

TEST_F(SimTab, RepliesOfEveryTransportReachTheTabThatAsked)
{
    startSite();
    openTab(true);
    tickAll(YdCheckRole::FaceSearch);
    ASSERT_EQ(buttonNames(*tab), (QStringList{"NVR-Tunnel", "NVR-Web-1", "NVR-Web-2"}));
    for (DeviceIteminfo *d : tab->devices())
        ASSERT_TRUE(tab->sendRequest(d, kAdd, compareRequest(Qt::red))) << d->m_name.toStdString();
    ASSERT_TRUE(waitUntil([&] { return replies.size() == 3; }, 15000)) << replies.size();
    for (const Reply &r : replies) {
        EXPECT_EQ(r.msgId, "FaceID_Add_ComparePic_ZEZ");
        EXPECT_EQ(r.data.value("FaceInfo").toArray().size(), 1) << "the recorder's own answer";
    }
    for (DeviceIteminfo *d : tab->devices())
        EXPECT_EQ(tab->awaitedReplies(d, "FaceID_Add_ComparePic_ZEZ"), 0);
    // What went over the tunnel was dispatched there by its "msgType".
    const QJsonArray asked = tunnelState().value("asked").toArray();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().toObject().value("msgType").toString(), "AI_addCompareFaces");
}

TEST_F(SimTab, FailuresEndTheBusyIndicatorOnEveryTransport)
{
    startSite();
    openTab(true);
    tickAll(YdCheckRole::FaceSearch);
    // Both roads refuse: the web recorder and the tunnel answer "Result" 5.
    sim1.command("http_api", "device", {{"set", QJsonObject{{"ai_result", QJsonObject{{kAdd, 5}}}}}});
    sim.command("sdk", "ai_state", {{"set", QJsonObject{{"ai_result", QJsonObject{{kAdd, 5}}}}}});
    tab->faceRequestCount() = 2;
    ASSERT_TRUE(tab->sendRequest(web1(), kAdd, compareRequest(Qt::green)));
    ASSERT_TRUE(tab->sendRequest(device.get(), kAdd, compareRequest(Qt::green)));
    ASSERT_TRUE(waitUntil([&] { return hooks->busyHidden >= 2; }, 15000)) << hooks->busyHidden;
    EXPECT_TRUE(replies.isEmpty());
    EXPECT_EQ(tab->faceRequestCount(), 1) << "only the web failure carries the tab's index";
    EXPECT_EQ(tab->awaitedReplies(web1(), "FaceID_Add_ComparePic_ZEZ"), 0) << "a refused reply is no longer awaited";
    EXPECT_EQ(tab->awaitedReplies(device.get(), "FaceID_Add_ComparePic_ZEZ"), 0);
    // Bytes that are no JSON over the tunnel reach no tab.
    sim.command("sdk", "ai_state", {{"set", QJsonObject{{"ai_result", QJsonObject()}}}});
    sim.command("sdk", "ai_tunnel", {{"corrupt", QJsonArray{"AI_addCompareFaces"}}});
    ASSERT_TRUE(tab->sendRequest(device.get(), kAdd, compareRequest(Qt::green)));
    waitUntil([] { return false; }, 1000);
    EXPECT_TRUE(replies.isEmpty());
    // A recorder that never answers times out the same way as a refusal.
    sim2.command("http_api", "mode", {{"path", kAdd}, {"mode", "silence"}});
    const int hidden = hooks->busyHidden;
    web2()->httpClient()->postJson(kAdd, compareRequest(Qt::blue), YdFaceID::kRequestIndex, 1, -1);
    EXPECT_TRUE(waitUntil([&] { return hooks->busyHidden > hidden; }, 8000));
}

// Delayed and reordered replies while the operator switches tabs: the
// hidden tab takes none, and the shown tab only what it asked for.
TEST_F(SimTab, LateRepliesNeverLandInTheOtherTab)
{
    startSite();
    ASSERT_NO_FATAL_FAILURE(showPage());
    QTest::mouseClick(page->form().m_pBtnHumanVehicle, Qt::LeftButton);
    QTest::mouseClick(page->form().m_pBtnFace, Qt::LeftButton);
    YdFaceID *face = page->faceTab();
    YdFaceID *hv = page->humanVehicleTab();
    tickAll(YdCheckRole::FaceSearch);
    tickAll(YdCheckRole::ObjectSearch);
    ASSERT_EQ(buttonNames(*hv).size(), 3);
    QTest::mouseClick(page->form().m_pBtnFace, Qt::LeftButton);
    sim1.command("http_api", "mode", {{"path", kAdd}, {"mode", "auto"}, {"delay", 1.5}});
    sim.command("sdk", "ai_tunnel", {{"delay", QJsonObject{{"AI_addCompareFaces", 1.5}}}, {"duplicate", QJsonArray{"AI_addCompareFaces"}}});
    ASSERT_TRUE(face->sendRequest(web1(), kAdd, compareRequest(Qt::red)));
    ASSERT_TRUE(face->sendRequest(device.get(), kAdd, compareRequest(Qt::red)));
    ASSERT_TRUE(face->sendRequest(web2(), kAdd, compareRequest(Qt::red)));
    // The undelayed one overtakes the others.
    ASSERT_TRUE(waitUntil([&] { return replies.size() == 1; }, 8000));
    EXPECT_EQ(replies.first().tab, face);
    // The operator goes to the other tab before the late ones arrive, and
    // that tab asks the same recorder the same thing.
    QTest::mouseClick(page->form().m_pBtnHumanVehicle, Qt::LeftButton);
    ASSERT_TRUE(hv->sendRequest(web2(), kAdd, compareRequest(Qt::yellow)));
    page->grab().save(screenshotDir() + "/aisearch_human_vehicle_tab_devices.png");
    waitUntil([] { return false; }, 3000);
    EXPECT_EQ(repliesFrom(face), 1) << "the hidden tab took nothing late";
    EXPECT_EQ(repliesFrom(hv), 1) << "the shown tab took only its own reply";
    QTest::mouseClick(page->form().m_pBtnFace, Qt::LeftButton);
    EXPECT_TRUE(page->form().m_pBtnFace->property("selected").toBool());
    EXPECT_EQ(repliesFrom(face), 3) << "back on screen, its own late replies, once each";
    EXPECT_EQ(repliesFrom(hv), 1);
    page->grab().save(screenshotDir() + "/aisearch_face_tab_devices.png");
}

// A request the web client gave up on (its time-out) is never answered: the
// tab stops waiting for it, so the same request of the other face tab to the
// same recorder is not taken for its answer.
TEST_F(SimTab, ARequestTheClientGaveUpOnLeavesNoWaitBehind)
{
    startSite();
    ASSERT_NO_FATAL_FAILURE(showPage());
    YdFaceID *first = nullptr;
    YdFaceID *second = nullptr;
    ASSERT_NO_FATAL_FAILURE(twoFaceTabs(first, second));
    ASSERT_EQ(second->devices().size(), 3);
    const QString id = "FaceID_Add_ComparePic_ZEZ";
    yd::ManualClock clock;
    const yd::ScopedClock scoped(clock);
    sim1.command("http_api", "mode", {{"path", kAdd}, {"mode", "silence"}});
    const int hidden = hooks->busyHidden;
    ASSERT_TRUE(first->sendRequest(web1(), kAdd, compareRequest(Qt::red)));
    EXPECT_EQ(first->awaitedReplies(web1(), id), 1);
    clock.advance((YdFaceID::kRequestTimeout + 10) * 1000);
    ASSERT_TRUE(waitUntil([&] { return hooks->busyHidden > hidden; }, 8000)) << "the client gave up";
    EXPECT_EQ(first->awaitedReplies(web1(), id), 0);
    sim1.command("http_api", "mode", {{"path", kAdd}, {"mode", "auto"}});
    ASSERT_TRUE(second->sendRequest(web1(), kAdd, compareRequest(Qt::blue)));
    ASSERT_TRUE(waitUntil([&] { return repliesFrom(second) == 1; }, 8000));
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(repliesFrom(first), 0) << "the other tab's answer is not the one given up on";
}

// A tunnel answer that came as no JSON is the failure of the request it
// answers: the wait ends at once, not at the request's time-out, and the
// same request of the other face tab to the same recorder is not taken for
// it afterwards.
TEST_F(SimTab, ATunnelAnswerThatIsNoJsonEndsTheWaitAtOnce)
{
    startSite();
    ASSERT_NO_FATAL_FAILURE(showPage());
    YdFaceID *first = nullptr;
    YdFaceID *second = nullptr;
    ASSERT_NO_FATAL_FAILURE(twoFaceTabs(first, second));
    const QString id = "FaceID_Add_ComparePic_ZEZ";
    yd::ManualClock clock;
    const yd::ScopedClock scoped(clock);
    sim.command("sdk", "ai_tunnel", {{"corrupt", QJsonArray{"AI_addCompareFaces"}}});
    ASSERT_TRUE(first->sendRequest(device.get(), kAdd, compareRequest(Qt::red)));
    ASSERT_TRUE(waitUntil([&] { return tunnelState().value("asked").toArray().size() == 1; }, 8000));
    EXPECT_TRUE(waitUntil([&] { return first->awaitedReplies(device.get(), id) == 0; }, 8000))
        << "the answer that is no JSON ends the wait, with no time-out passed";
    sim.command("sdk", "ai_tunnel", QJsonObject());
    ASSERT_TRUE(second->sendRequest(device.get(), kAdd, compareRequest(Qt::blue)));
    ASSERT_TRUE(waitUntil([&] { return repliesFrom(second) == 1; }, 8000));
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(repliesFrom(first), 0) << "the tunnel's answer to the other tab";
}

// An answer that comes while the other search tab is on screen is not
// handled while the tab is hidden, nor does the tab go on waiting for it:
// back on screen, it handles that answer (the operator finds what was
// answered meanwhile) and does not take the other face tab's answer to the
// same request.
TEST_F(SimTab, AnAnswerMissedWhileHiddenIsHandledOnReturnAndNoLongerAwaited)
{
    startSite();
    ASSERT_NO_FATAL_FAILURE(showPage());
    QTest::mouseClick(page->form().m_pBtnHumanVehicle, Qt::LeftButton);
    QTest::mouseClick(page->form().m_pBtnFace, Qt::LeftButton);
    YdFaceID *first = nullptr;
    YdFaceID *second = nullptr;
    ASSERT_NO_FATAL_FAILURE(twoFaceTabs(first, second));
    const QString id = "FaceID_Add_ComparePic_ZEZ";
    sim1.command("http_api", "mode", {{"path", kAdd}, {"mode", "auto"}, {"delay", 1.0}});
    sim.command("sdk", "ai_tunnel", {{"delay", QJsonObject{{"AI_addCompareFaces", 1.0}}}});
    for (DeviceIteminfo *d : {web1(), device.get()})
        ASSERT_TRUE(first->sendRequest(d, kAdd, compareRequest(Qt::red)));
    QTest::mouseClick(page->form().m_pBtnHumanVehicle, Qt::LeftButton);
    waitUntil([] { return false; }, 2500);
    EXPECT_EQ(repliesFrom(first), 0) << "nothing is handled while hidden";
    QTest::mouseClick(page->form().m_pBtnFace, Qt::LeftButton);
    EXPECT_EQ(repliesFrom(first), 2) << "back on screen, the answers that came meanwhile";
    sim1.command("http_api", "mode", {{"path", kAdd}, {"mode", "auto"}});
    sim.command("sdk", "ai_tunnel", QJsonObject());
    for (DeviceIteminfo *d : {web1(), device.get()}) {
        EXPECT_EQ(first->awaitedReplies(d, id), 0) << d->m_name.toStdString();
        ASSERT_TRUE(second->sendRequest(d, kAdd, compareRequest(Qt::blue)));
    }
    ASSERT_TRUE(waitUntil([&] { return repliesFrom(second) == 2; }, 8000));
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(repliesFrom(first), 2) << "not the other tab's answers";
}

TEST_F(SimTab, AClosingTabStopsTheSearchesOfEachDeviceOverItsOwnRoad)
{
    startSite();
    for (bool face : {true, false}) {
        openTab(face);
        tickAll(face ? YdCheckRole::FaceSearch : YdCheckRole::ObjectSearch);
        ASSERT_EQ(tab->devices().size(), 3);
        for (DeviceIteminfo *d : tab->devices())
            d->m_faceOperate->m_comparePics = {QJsonObject{{"UIid", 1}}};
        tab.reset();
        const QString path = face ? "/API/AI/SnapedFaces/StopSearch" : "/API/AI/SnapedObjects/StopSearch";
        const QString type = face ? "AI_stopSearchSnapedFaces" : "AI_stopSearchSnapedObjects";
        for (yd::test::DevSimProcess *s : {&sim1, &sim2}) {
            ASSERT_TRUE(waitUntil([&] {
                for (const QJsonValue &v : httpState(*s).value("ai_stops").toArray())
                    if (v.toObject().value("path").toString() == path)
                        return true;
                return false;
            }, 10000)) << path.toStdString();
        }
        ASSERT_TRUE(waitUntil([&] {
            for (const QJsonValue &v : tunnelState().value("asked").toArray())
                if (v.toObject().value("msgType").toString() == type)
                    return true;
            return false;
        }, 10000));
        QJsonObject stop;
        for (const QJsonValue &v : httpState(sim1).value("ai_stops").toArray())
            if (v.toObject().value("path").toString() == path)
                stop = v.toObject().value("data").toObject();
        EXPECT_EQ(stop.value("MsgId").toString(), "ZEZ");
        EXPECT_EQ(stop.value("Engine").toArray(), QJsonArray{0});
        for (DeviceIteminfo *d : {device.get(), web1(), web2()})
            EXPECT_TRUE(d->m_faceOperate->m_comparePics.isEmpty());
    }
    int stops = 0;
    for (yd::test::DevSimProcess *s : {&sim1, &sim2})
        stops += httpState(*s).value("ai_stops").toArray().size();
    EXPECT_EQ(stops, 4) << "one per recorder and tab kind";
}

TEST_F(SimTab, CalendarsMarkTheRecordersDays)
{
    startSite();
    sim1.command("http_api", "device",
                 {{"set", QJsonObject{{"record_days", QJsonObject{{"FD", QJsonArray{"2024-03-02", "2024-03-04"}},
                                                                 {"PVD", QJsonArray{"2024-03-20"}}}}}}});
    sim2.command("http_api", "device",
                 {{"set", QJsonObject{{"record_days", QJsonObject{{"FD", QJsonArray{"2024-02-11", "2024-03-31"}}}}}}});
    ASSERT_NO_FATAL_FAILURE(showPage());
    QTest::mouseClick(page->form().m_pBtnHumanVehicle, Qt::LeftButton);
    QTest::mouseClick(page->form().m_pBtnFace, Qt::LeftButton);
    YdFaceID *face = page->faceTab();
    YdFaceID *hv = page->humanVehicleTab();
    // The face tab of its own page holds the same recorders and hears the
    // same device signal.
    openTab(true);
    tickAll(YdCheckRole::FaceSearch);
    tickAll(YdCheckRole::ObjectSearch);
    ASSERT_EQ(tab->devices().size(), 3);
    YdBaseCalendar *other = tab->form().m_pDateStart->calendar()->inner();
    {
        // It shows March too, without asking for it.
        const QSignalBlocker quiet(other);
        other->setSelectedDate(QDate(2024, 3, 10));
    }
    ASSERT_EQ(other->currentDate().month(), 3);
    YdDateTimeEdit *start = face->form().m_pDateStart;
    YdDateTimeEdit *end = face->form().m_pDateEnd;
    start->setDateTime(QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
    end->setDateTime(QDateTime(QDate(2024, 4, 10), QTime(23, 59, 59)));
    // The operator opens the start calendar on March.
    openCalendar(start);
    ASSERT_TRUE(waitUntil([&] { return marked(start) == QList<int>({2, 4, 31}); }, 10000)) << marked(start).size();
    start->popup()->grab().save(screenshotDir() + "/aisearch_calendar_marks.png");
    start->popup()->hide();
    EXPECT_TRUE(marked(hv->form().m_pDateStart).isEmpty()) << "the face tab's answers are not the other tab's";
    EXPECT_FALSE(other->hasMarkedDays()) << "nor those of the other face tab";
    EXPECT_EQ(tab->pendingMonthRequests(), 0);
    EXPECT_EQ(face->pendingMonthRequests(), 0) << "every record is released";
    // What went out: one request per web recorder, none through the tunnel.
    const QJsonArray months = httpState(sim1).value("fd_months").toArray();
    ASSERT_FALSE(months.isEmpty());
    const QJsonObject first = months.first().toObject();
    EXPECT_EQ(first.value("search_type").toString(), "FD");
    EXPECT_TRUE(QRegExp("03/\\d\\d/2024").exactMatch(first.value("start_date").toString()))
        << "month first: " << first.value("start_date").toString().toStdString();
    EXPECT_EQ(first.value("channel").toArray(), QJsonArray());
    EXPECT_EQ(first.value("stream_type").toString(), "Mainstream");
    EXPECT_TRUE(tunnelState().value("asked").toArray().isEmpty());
    // The end calendar turns to February: its marks go to the end edit.
    openCalendar(end);
    QTest::mouseClick(end->calendar()->inner()->prevButton(), Qt::LeftButton);
    QTest::mouseClick(end->calendar()->inner()->prevButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return marked(end) == QList<int>{11}; }, 10000));
    end->popup()->hide();
    EXPECT_EQ(marked(start), (QList<int>{2, 4, 31})) << "the start edit keeps its marks";
    // The human-vehicle tab asks for its own kind.
    QTest::mouseClick(page->form().m_pBtnHumanVehicle, Qt::LeftButton);
    hv->form().m_pDateStart->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    openCalendar(hv->form().m_pDateStart);
    ASSERT_TRUE(waitUntil([&] { return marked(hv->form().m_pDateStart) == QList<int>{20}; }, 10000));
    hv->form().m_pDateStart->popup()->hide();
    // A reply that is no JSON marks nothing and leaves no record behind.
    sim1.command("http_api", "mode", {{"path", "/API/Playback/SearchMonth/Get"}, {"mode", "nonjson"}});
    sim2.command("http_api", "mode", {{"path", "/API/Playback/SearchMonth/Get"}, {"mode", "nonjson"}});
    QTest::mouseClick(page->form().m_pBtnFace, Qt::LeftButton);
    openCalendar(start);
    ASSERT_TRUE(waitUntil([&] { return face->pendingMonthRequests() == 0; }, 10000));
    start->popup()->hide();
    EXPECT_TRUE(marked(start).isEmpty());
}

// Two face tabs share the recorders' ticks and hear the same device signal.
// A recorder whose client cannot send frees the record at once; the next
// record, of the other tab, may take its address: each tab still marks only
// the answers to its own requests.
TEST_F(SimTab, AMonthRecordTheClientFreedIsNeverTakenForTheOtherTabs)
{
    startSite();
    sim1.command("http_api", "device",
                 {{"set", QJsonObject{{"record_days", QJsonObject{{"FD", QJsonArray{"2024-03-02", "2024-03-04"}}}}}}});
    // A second web recorder whose client has no network: nothing leaves.
    addWebRecorder("NVR-Dead", sim2);
    DeviceIteminfo *dead = web.back().get();
    dead->m_httpObj = new httpObj(dead, dead, nullptr);
    deviceList->addDevice(dead, false);
    ASSERT_NO_FATAL_FAILURE(showPage());
    YdFaceID *first = page->faceTab();
    openTab(true);
    YdFaceID *second = tab.get();
    for (DeviceIteminfo *d : {web1(), dead}) {
        QList<ydChannelData *> ch;
        tree->channelsOfDevice(quint64(d->m_id), ch, -1, 2);
        tree->setData(tree->modelIndexOf(ch.first()), 2, YdCheckRole::FaceSearch);
    }
    ASSERT_EQ(buttonNames(*first), (QStringList{"NVR-Web-1", "NVR-Dead"}));
    ASSERT_EQ(buttonNames(*second), (QStringList{"NVR-Web-1", "NVR-Dead"}));
    const QDate march(2024, 3, 1);
    for (YdFaceID *t : {first, second}) {
        YdBaseCalendar *inner = t->form().m_pDateStart->calendar()->inner();
        const QSignalBlocker quiet(inner);
        inner->setSelectedDate(QDate(2024, 3, 10));
    }
    // Both ask for March, one after the other, as two calendar turns do.
    first->requestMonthRecords(march, 1, nullptr);
    second->requestMonthRecords(march, 1, nullptr);
    ASSERT_TRUE(waitUntil([&] { return httpState(sim1).value("fd_months").toArray().size() == 2; }, 10000));
    for (YdFaceID *t : {first, second})
        EXPECT_TRUE(waitUntil([&] { return marked(t->form().m_pDateStart) == QList<int>({2, 4}); }, 10000))
            << (t == first ? "the page's tab: " : "the own page's tab: ") << marked(t->form().m_pDateStart).size();
}

// A face tab that closes before its month replies came, while the page's
// face tab listens to the same recorders: the tab that stays still gets its
// own replies, and the records of the tab that went are freed whoever hears
// them (under the leak checker a record left behind shows, and one freed
// twice). The replies are held by the recorders until the tab has gone, and
// come good, failing, or in part (one recorder failing).
TEST_F(SimTab, AMonthRecordIsItsAskersWhateverOtherTabsListen)
{
    startSite();
    sim1.command("http_api", "device",
                 {{"set", QJsonObject{{"record_days", QJsonObject{{"FD", QJsonArray{"2024-03-02", "2024-03-04"}}}}}}});
    sim2.command("http_api", "device", {{"set", QJsonObject{{"record_days", QJsonObject{{"FD", QJsonArray{"2024-03-11"}}}}}}});
    ASSERT_NO_FATAL_FAILURE(showPage());
    const QDate march(2024, 3, 1);
    const auto monthRequests = [](yd::test::DevSimProcess &s) {
        int n = 0;
        for (const QJsonValue &r : s.command("http_api", "requests").value("requests").toArray())
            n += r.toObject().value("path").toString() == "/API/Playback/SearchMonth/Get";
        return n;
    };
    struct Case {
        const char *name;
        const char *mode1, *mode2; // of the two web recorders' replies
        QList<int> marks;          // of the tab that stays
    } cases[] = {
        {"replies good", "auto", "auto", {2, 4, 11}},
        {"replies fail", "nonjson", "nonjson", {}},
        {"in part: the second recorder fails", "auto", "nonjson", {2, 4}},
    };
    for (const Case &c : cases) {
        YdFaceID *stays = nullptr, *leaves = nullptr;
        ASSERT_NO_FATAL_FAILURE(twoFaceTabs(stays, leaves));
        for (YdFaceID *t : {stays, leaves}) {
            YdBaseCalendar *inner = t->form().m_pDateStart->calendar()->inner();
            const QSignalBlocker quiet(inner);
            inner->setSelectedDate(QDate(2024, 3, 10));
        }
        int before[2] = {monthRequests(sim1), monthRequests(sim2)};
        sim1.command("http_api", "mode", {{"path", "/API/Playback/SearchMonth/Get"}, {"mode", c.mode1}, {"gate", "month"}});
        sim2.command("http_api", "mode", {{"path", "/API/Playback/SearchMonth/Get"}, {"mode", c.mode2}, {"gate", "month"}});
        stays->requestMonthRecords(march, 1, nullptr);
        leaves->requestMonthRecords(march, 1, nullptr);
        ASSERT_TRUE(waitUntil([&] { return monthRequests(sim1) == before[0] + 2 && monthRequests(sim2) == before[1] + 2; },
                              10000))
            << c.name;
        tab.reset();
        for (yd::test::DevSimProcess *s : {&sim1, &sim2})
            s->command("http_api", "open_gate", {{"gate", "month"}});
        ASSERT_TRUE(waitUntil([&] { return stays->pendingMonthRequests() == 0; }, 10000))
            << c.name << ": the tab that stays takes its own replies";
        ASSERT_TRUE(waitUntil([&] {
            return !web1()->httpClient()->hasPendingRequest(YdFaceID::kMonthIndexFace)
                   && !web2()->httpClient()->hasPendingRequest(YdFaceID::kMonthIndexFace);
        }, 10000))
            << c.name;
        QTest::qWait(50);
        EXPECT_EQ(marked(stays->form().m_pDateStart), c.marks) << c.name;
    }
    for (yd::test::DevSimProcess *s : {&sim1, &sim2})
        s->command("http_api", "mode", {{"path", "/API/Playback/SearchMonth/Get"}, {"mode", "auto"}});
}

TEST_F(SimTab, APersianCalendarAlsoAsksForTheMonthBefore)
{
    store->setValue("function-customize/LanguageCurrent", kPersianLanguage);
    startSite();
    sim1.command("http_api", "device",
                 {{"set", QJsonObject{{"record_days", QJsonObject{{"FD", QJsonArray{"2024-02-25", "2024-03-05"}}}}}}});
    openTab(true);
    ASSERT_TRUE(tab->persianCalendar());
    tickAll(YdCheckRole::FaceSearch);
    YdDateTimeEdit *start = tab->form().m_pDateStart;
    start->setDateTime(QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
    openCalendar(start);
    ASSERT_TRUE(waitUntil([&] { return httpState(sim1).value("fd_months").toArray().size() >= 2; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return tab->pendingMonthRequests() == 0; }, 10000));
    start->popup()->hide();
    QStringList dates;
    for (const QJsonValue &v : httpState(sim1).value("fd_months").toArray())
        dates << v.toObject().value("start_date").toString().left(2);
    EXPECT_EQ(dates, (QStringList{"03", "02"})) << "the shown month, then the one before";
    EXPECT_EQ(httpState(sim2).value("fd_months").toArray().size(), 2);
    // Both months' marks stay: the calendar shows March's here.
    EXPECT_TRUE(marked(start).contains(5));
}

} // namespace
