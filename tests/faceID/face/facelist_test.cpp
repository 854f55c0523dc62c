// The live face list: which fed alarms become cards, newest first and at
// most 200 (the current card survives), the user's place kept while
// scrolled, the menu entries by card kind with the feed held back and
// resumed, the actions through the dialog seam, the plate request and its
// reply, the event video's search window and the removal by device.

#include "crafted_png.h"
#include "facelist_support.h"

#include "device_login_mode.h"
#include "faceoperateobj.h"
#include "lpinfo.h"
#include "previewfacelist.h"
#include "previewfacelistitem.h"
#include "widget_playback_fisheye.h"
#include "ydpopupdialog.h"
#include "ydfacepicwidget.h"
#include "ydwidgetaction.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QContextMenuEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace facelisttest;

namespace {

// Gives each test two devices, 42 "Gate" and 43 "Yard", and a card list tied to a hub of its own.
// Tests hand alarms to the list directly, through the hub's signal, or as a raw report to the hub,
// depending on how much of the path they check.
class FaceListTest : public DeviceListTest {
protected:
    void SetUp() override
    {
        DeviceListTest::SetUp();
        DeviceLoginMode = 0;
        gate = addDevice(42, "Gate");
        yard = addDevice(43, "Yard");
        gate->m_faceGroups = {{2, QJsonObject{{"Name", "Staff"}}}};
        list = std::make_unique<PreViewFaceList>(nullptr, &hub);
        list->resize(300, 700);
    }
    void TearDown() override
    {
        // The cards point at devices that the base TearDown deletes, so the list has to go first.
        list.reset();
        DeviceLoginMode = 0;
        DeviceListTest::TearDown();
    }
    QList<QString> snapIds() const
    {
        QList<QString> out;
        // Rows are read from the top, so the newest card comes first. Going through QVariant turns
        // numeric and textual "SnapId" values alike into text.
        for (int r = 0; r < list->count(); ++r)
            out << list->cardAt(r)->alarmJson().value("SnapId").toVariant().toString();
        return out;
    }
    void feed(QJsonObject alarm, int snap)
    {
        // This overwrites a "SnapId" the alarm already has, also the number that plateAlarm put
        // there. The alarm is passed by value, so the caller's object stays as it was.
        alarm["SnapId"] = snap;
        list->receiveFaceAlarm(alarm);
    }
    // The rectangle is in viewport coordinates, which is why the mouse events go to the viewport
    // and not to the list. The row must be scrolled into view for the point to hit it.
    QPoint rowCentre(int row) const { return list->visualItemRect(list->item(row)).center(); }
    void press(int row, Qt::MouseButton button = Qt::RightButton)
    {
        QTest::mousePress(list->viewport(), button, Qt::NoModifier, rowCentre(row));
        QTest::mouseRelease(list->viewport(), button, Qt::NoModifier, rowCentre(row));
    }
    // Opens the context menu at `row` and closes it without a choice; the
    // entries it offered, in order.
    QList<YdWidgetAction *> menuAt(int row)
    {
        // The right press comes first, as with a real click: it makes the row's card the current
        // one before the context menu event arrives.
        press(row);
        QList<YdWidgetAction *> offered;
        // Sending the context menu event does not return while the menu is open. The zero timer is
        // queued beforehand, so it fires inside the menu's own event loop, reads the entries and
        // closes the menu, which lets sendEvent return.
        QTimer::singleShot(0, [&] {
            offered = list->menuActions();
            if (list->menu())
                list->menu()->hide();
        });
        QContextMenuEvent ev(QContextMenuEvent::Mouse, rowCentre(row), list->viewport()->mapToGlobal(rowCentre(row)));
        QApplication::sendEvent(list->viewport(), &ev);
        return offered;
    }

    FaceOperateObj hub;
    DeviceIteminfo *gate = nullptr;
    DeviceIteminfo *yard = nullptr;
    std::unique_ptr<PreViewFaceList> list;
};

TEST_F(FaceListTest, OnlyAlarmsWithPictureAndKnownDeviceBecomeCards)
{
    QJsonObject noKeys = faceAlarm(42, 2, 5);
    noKeys.remove("GrpId");
    noKeys.remove("Id");
    QJsonObject objectNoKeys = objectAlarm(42, 1);
    QJsonObject noPicture = faceAlarm(42, 2, 5);
    noPicture.remove("Image2");
    // A snapshot picture and a background picture each suffice on their own: this alarm has only
    // the background and still becomes a card.
    QJsonObject backgroundOnly = objectAlarm(42, 1, {{"Background", picture(Qt::red)}});
    backgroundOnly.remove("ObjectImage");
    QJsonObject noDevice = faceAlarm(42, 2, 5);
    noDevice.remove("devId");
    struct Case {
        const char *what;
        QJsonObject alarm;
        bool shown;
    };
    const Case cases[] = {
        {"face without GrpId and Id", noKeys, false},
        {"object without them", objectNoKeys, true},
        {"no picture key", noPicture, false},
        {"background only", backgroundOnly, true},
        {"no devId", noDevice, false},
        {"unknown device", faceAlarm(99, 2, 5), false},
        {"plate", plateAlarm(43, 1, "AB1"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cards of earlier cases stay in the list, so each case is judged by the difference it
        // makes and not by the total.
        const int before = list->count();
        list->receiveFaceAlarm(c.alarm);
        EXPECT_EQ(list->count() - before, c.shown ? 1 : 0);
    }
    // The mode is changed while the list already exists, so it has to be read when an alarm
    // arrives. The plate sent here is one that got a card in the table above.
    DeviceLoginMode = 1;
    const int before = list->count();
    list->receiveFaceAlarm(faceAlarm(42, 2, 5));
    list->receiveFaceAlarm(plateAlarm(43, 1, "AB1"));
    EXPECT_EQ(list->count(), before) << "device-login mode shows no cards";
}

TEST_F(FaceListTest, TheHubsFeedInsertsNewestFirstAndKeepsTheCurrentCardAtTheLimit)
{
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    // Through the hub's signal, as the program connects it.
    for (int i = 1; i <= 3; ++i) {
        QJsonObject a = faceAlarm(42, 2, 5);
        a["SnapId"] = i;
        emit hub.previewFaceAlarm(LiveFaceAlarm(a));
    }
    EXPECT_EQ(snapIds(), (QList<QString>{"3", "2", "1"}));
    // Starts at 4 because the hub's signal has already delivered three cards; the loop fills the
    // list exactly to its limit without pushing any out.
    for (int i = 4; i <= PreViewFaceList::kMaxCards; ++i)
        feed(faceAlarm(42, -1, -1), i);
    ASSERT_EQ(list->count(), PreViewFaceList::kMaxCards);
    feed(faceAlarm(42, -1, -1), 201);
    EXPECT_EQ(list->count(), PreViewFaceList::kMaxCards);
    EXPECT_EQ(snapIds().front(), "201");
    EXPECT_EQ(snapIds().back(), "2") << "the 201st pushed out the oldest";

    // The bottom card is the current one: the card above it goes instead.
    list->scrollToBottom();
    QTest::qWait(20);
    const int last = list->count() - 1;
    press(last, Qt::LeftButton);
    ASSERT_EQ(list->currentCard(), list->cardAt(last));
    // A QPointer becomes null when its object is deleted, so the two pointers tell the card that
    // was kept from the card that was freed, which row numbers alone could not show.
    QPointer<PreViewFaceListItem> current = list->currentCard();
    QPointer<PreViewFaceListItem> above = list->cardAt(last - 1);
    // Before this feed the bottom rows are 3 and 2, and 2 is current. The limit then costs card 3,
    // so 2 stays last although it is the oldest.
    feed(faceAlarm(42, -1, -1), 202);
    EXPECT_EQ(list->count(), PreViewFaceList::kMaxCards);
    EXPECT_TRUE(current);
    EXPECT_FALSE(above) << "the removed card is deleted";
    EXPECT_EQ(snapIds().back(), "2");
    // Every card is fitted to the list's width.
    const int width = list->cardAt(0)->width();
    // The list is 300 wide, so a card may take at most 284. The lower bound catches a card that
    // was never stretched to the list.
    EXPECT_LE(width, list->width() - 16);
    EXPECT_GT(width, 200);
}

TEST_F(FaceListTest, ScrolledDownTheCardsInViewStayAtTheTopTheNewOneShows)
{
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    for (int i = 1; i <= 30; ++i)
        feed(faceAlarm(42, -1, -1), i);
    QScrollBar *bar = list->verticalScrollBar();
    // A precondition: the list must be long enough that position 5 is neither the top nor the
    // bottom, which the steps below treat separately.
    ASSERT_GT(bar->maximum(), 10);
    EXPECT_EQ(bar->value(), 0);
    feed(faceAlarm(42, -1, -1), 31);
    EXPECT_EQ(bar->value(), 0) << "at the top the newest card is in view";
    EXPECT_EQ(list->itemAt(QPoint(20, 20)), list->item(0));

    bar->setValue(5);
    // The item under a fixed point is remembered by pointer. Rows shift by one with each
    // insertion, but the item object stays the same, so an equal pointer means the picture on
    // screen did not move.
    QListWidgetItem *inView = list->itemAt(QPoint(20, 20));
    feed(faceAlarm(42, -1, -1), 32);
    // The scroll bar counts cards, not pixels: one card inserted above the view is made up for by
    // one step, from 5 to 6.
    EXPECT_EQ(bar->value(), 6);
    EXPECT_EQ(list->itemAt(QPoint(20, 20)), inView) << "the cards in view do not move";

    // Scrolled to the very bottom: the new card makes room below, so the
    // place is kept there too.
    bar->setValue(bar->maximum());
    // The old maximum. The new card raises the maximum by one, so the kept place can be one step
    // further than was possible before the feed.
    const int bottom = bar->value();
    inView = list->itemAt(QPoint(20, 20));
    feed(faceAlarm(42, -1, -1), 33);
    EXPECT_EQ(bar->value(), bottom + 1);
    EXPECT_EQ(list->itemAt(QPoint(20, 20)), inView) << "the cards in view do not move";
}

TEST_F(FaceListTest, MenuEntriesFollowTheCardKindAndTheFeedIsHeldBack)
{
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    yard->m_portType = 2; // reached only over the media protocol
    struct Case {
        const char *what;
        QJsonObject alarm;
        QList<int> first; // 0 add, 1 modify
    };
    // Details and the event video are offered in every case, so the table lists only what stands
    // before them. A face needs an id other than 0 to be modified. A plate in group 3 or without a
    // group is offered for adding and one in group 1 for modifying, while an empty number or a
    // device with port type 2 takes both away.
    const Case cases[] = {
        {"stranger", faceAlarm(42, -1, -1), {0}},
        {"matched", faceAlarm(42, 2, 5), {1}},
        {"matched with id 0", faceAlarm(42, 2, 0), {}},
        {"object", objectAlarm(42, 3), {}},
        {"plate of group 3", plateAlarm(42, 3, "AB1"), {0}},
        {"plate without group", plateAlarm(42, -1, "AB1"), {0}},
        {"plate of group 1", plateAlarm(42, 1, "AB1"), {1}},
        {"plate without number", plateAlarm(42, 1, ""), {}},
        {"plate of a media-protocol device", plateAlarm(43, 1, "AB1"), {}},
    };
    QSignalSpy in(list.get(), &PreViewFaceList::mouseMoveinList);
    QSignalSpy out(list.get(), &PreViewFaceList::mouseMoveoutList);
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        list->clear();
        list->receiveFaceAlarm(c.alarm);
        // The spies are emptied after the alarm is fed, so the counts cover only the press and the
        // menu round of this case.
        in.clear();
        out.clear();
        const QList<YdWidgetAction *> offered = menuAt(0);
        QList<YdWidgetAction *> expected;
        for (int f : c.first)
            expected << (f == 0 ? list->addAction() : list->modifyAction());
        expected << list->detailsAction() << list->videoAction();
        EXPECT_EQ(offered, expected);
        // A right press holds the feed back only when a card is already current at that moment. In
        // the first case the press itself makes the first card current, so nothing is sent yet.
        EXPECT_EQ(in.size(), first ? 0 : 1) << "the first press finds no current card to hold back for";
        EXPECT_EQ(out.size(), 1) << "closing the menu without a choice resumes the feed";
        first = false;
    }
    const int texts[] = {919, 720, 920, 2173};
    const YdWidgetAction *actions[] = {list->modifyAction(), list->addAction(), list->detailsAction(),
                                       list->videoAction()};
    for (int i = 0; i < 4; ++i) {
        // An unknown text id could give an empty text on both sides, and the comparison below
        // would then pass without proving anything.
        EXPECT_FALSE(languageText(texts[i]).isEmpty());
        EXPECT_EQ(actions[i]->row()->textLabel()->text(), languageText(texts[i]));
    }
}

TEST_F(FaceListTest, AChosenEntryResumesTheFeedOnceWhenItsActionEnds)
{
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    int shown = 0;
    // The hook replaces the record dialog and returns at once, so the action ends without a window
    // that would wait for the operator.
    FaceListHooks::get().showRecord = [&](int, bool, DeviceIteminfo *, const QJsonObject &, QWidget *) { ++shown; };
    feed(faceAlarm(42, 2, 5), 1);
    // The first press only makes the card current. The spies are created after it, so the second
    // press is the one that must hold the feed back.
    press(0);
    QSignalSpy in(list.get(), &PreViewFaceList::mouseMoveinList);
    QSignalSpy out(list.get(), &PreViewFaceList::mouseMoveoutList);
    press(0);
    EXPECT_EQ(in.size(), 1) << "a right press on a current card holds the feed back";
    // The operator picks Details: the menu hides with an active entry, then
    // the entry's action runs.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(list->menu(), nullptr);
        // Marking the entry active before hiding reproduces the state in which a real choice
        // closes the menu. Hiding alone does not run the action, so the test triggers it itself
        // and can check the moment in between.
        list->menu()->setActiveAction(list->detailsAction());
        list->menu()->hide();
    });
    QContextMenuEvent ev(QContextMenuEvent::Mouse, rowCentre(0), list->viewport()->mapToGlobal(rowCentre(0)));
    QApplication::sendEvent(list->viewport(), &ev);
    EXPECT_EQ(out.size(), 0) << "hiding with a chosen entry leaves the resume to the action";
    list->detailsAction()->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(out.size(), 1);
    // The menu is deleted later from the event loop, so the loop has to run once before the
    // pointer can be expected to be null.
    QTest::qWait(10);
    EXPECT_EQ(list->menu(), nullptr) << "each menu is deleted after use";
}

TEST_F(FaceListTest, HoldBackStopsTheHubsFeedAndResumesIt)
{
    // The feed has to be running first, or the stop below would prove nothing.
    hub.RestartFaceTimer();
    ASSERT_TRUE(hub.faceFeedRunning());
    emit list->mouseMoveinList();
    EXPECT_FALSE(hub.faceFeedRunning());
    emit list->mouseMoveoutList();
    EXPECT_TRUE(hub.faceFeedRunning());
}

TEST_F(FaceListTest, ARightPressBesideTheCardsThatOpensNoMenuLeavesTheFeedRunning)
{
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    feed(faceAlarm(42, 2, 5), 1);
    hub.RestartFaceTimer();
    // Only a left press so far, then a right press beside the cards.
    press(0, Qt::LeftButton);
    ASSERT_NE(list->currentCard(), nullptr);
    // One card fills only the upper part of the 700 pixel high list, so a point just above the
    // lower edge lies beside the cards. The assertion below confirms it.
    const QPoint below(20, list->viewport()->height() - 5);
    ASSERT_EQ(list->itemAt(below), nullptr);
    QSignalSpy in(list.get(), &PreViewFaceList::mouseMoveinList);
    QSignalSpy out(list.get(), &PreViewFaceList::mouseMoveoutList);
    QTest::mousePress(list->viewport(), Qt::RightButton, Qt::NoModifier, below);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, Qt::NoModifier, below);
    // The press holds the feed back before it is known whether a menu will open. When none opens,
    // no closing menu can resume the feed, so the context menu event itself has to.
    EXPECT_EQ(in.size(), 1);
    QContextMenuEvent ev(QContextMenuEvent::Mouse, below, list->viewport()->mapToGlobal(below));
    QApplication::sendEvent(list->viewport(), &ev);
    EXPECT_EQ(list->menu(), nullptr) << "no menu beside the cards";
    EXPECT_EQ(out.size(), 1);
    EXPECT_TRUE(hub.faceFeedRunning()) << "cards keep coming";

    // A menu key without a press holds nothing back: the current card's
    // menu opens and closes without a choice.
    in.clear();
    out.clear();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = list->menu() != nullptr;
        if (list->menu())
            list->menu()->hide();
    });
    // A keyboard event opens the menu for the current card whatever its position says, so the same
    // point that gave no menu with the mouse gives one here.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, below, list->viewport()->mapToGlobal(below));
    QApplication::sendEvent(list->viewport(), &key);
    EXPECT_TRUE(shown);
    EXPECT_EQ(in.size(), 0);
    EXPECT_TRUE(hub.faceFeedRunning());
}

// The menu and its actions belong to one card: a left press on another card
// takes that card's alarm with it, and a right click beside the cards opens
// no menu at all, so no action sends one card's facts as another device's.
TEST_F(FaceListTest, TheMenuAndItsActionsReadTheCardLastPressed)
{
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    feed(faceAlarm(42, 2, 5), 1);        // row 1: the gate's matched face
    feed(plateAlarm(43, 1, "YD77"), 2);  // row 0: the yard's stored plate
    // Keeps all the hook was given, so that the device and the alarm can be checked as a pair: the
    // mistake to catch is one card's alarm sent with another card's device.
    struct Shown {
        int mode;
        DeviceIteminfo *dev;
        QJsonObject alarm;
    };
    QList<Shown> shown;
    FaceListHooks::get().showRecord = [&](int mode, bool, DeviceIteminfo *d, const QJsonObject &a, QWidget *) {
        shown << Shown{mode, d, a};
    };
    // Sends a context menu event at `at` for `reason`; the entries the menu
    // offered (none when no menu opened), closed without a choice.
    auto menuBy = [&](QContextMenuEvent::Reason reason, QPoint at) {
        QList<YdWidgetAction *> offered;
        // The timer runs inside the menu's event loop when a menu opens.
        QTimer::singleShot(0, [&] {
            if (list->menu()) {
                offered = list->menuActions();
                list->menu()->hide();
            }
        });
        QContextMenuEvent ev(reason, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &ev);
        // With no menu there is no inner event loop, and the timer is still queued when sendEvent
        // returns. This wait lets it run while the local list it writes to exists.
        QTest::qWait(1);
        return offered;
    };
    const QPoint below(20, list->viewport()->height() - 5);
    ASSERT_EQ(list->itemAt(below), nullptr);

    // The gate's face is right-clicked, its menu closed; the yard's plate
    // is clicked with the left button.
    ASSERT_FALSE(menuAt(1).isEmpty());
    press(0, Qt::LeftButton);
    ASSERT_EQ(list->currentCard(), list->cardAt(0));
    EXPECT_EQ(list->currentAlarm().value("Id").toVariant().toString(), "YD77");

    QTest::mousePress(list->viewport(), Qt::RightButton, Qt::NoModifier, below);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, Qt::NoModifier, below);
    EXPECT_TRUE(menuBy(QContextMenuEvent::Mouse, below).isEmpty()) << "no menu beside the cards";

    // The menu key offers the plate's own entries, and Details shows the
    // plate as the yard's record.
    const QList<YdWidgetAction *> offered = menuBy(QContextMenuEvent::Keyboard, below);
    EXPECT_EQ(offered, (QList<YdWidgetAction *>{list->modifyAction(), list->detailsAction(), list->videoAction()}));
    list->detailsAction()->trigger();
    ASSERT_EQ(shown.size(), 1);
    // Mode 3 is the one objects get as well; a matched face opens with mode 2.
    EXPECT_EQ(shown[0].mode, 3);
    EXPECT_EQ(shown[0].dev, yard);
    EXPECT_EQ(shown[0].alarm.value("Id").toVariant().toString(), "YD77") << "not the gate's face";
    EXPECT_EQ(shown[0].alarm.value("alarmType").toString(), "PlateInfo");
}

TEST_F(FaceListTest, AddNeedsAGroupThenOpensThePersonDialogForTheChosenGroup)
{
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    struct Chosen {
        int mode;
        qint64 group;
        QJsonObject alarm;
    };
    QList<Chosen> opened;
    bool accept = true;
    FaceListHooks &h = FaceListHooks::get();
    // The hook stands in for the group dialog: it writes the choice through the pointer and
    // returns true for an accepted dialog. The chosen id does not fit in 32 bits, so a narrowing
    // on the way to the person dialog would show.
    h.chooseGroup = [&](DeviceIteminfo *d, bool plate, QWidget *, qint64 *g) {
        EXPECT_EQ(d, gate);
        EXPECT_FALSE(plate);
        *g = 5000000000LL;
        return true;
    };
    h.editPerson = [&](int mode, DeviceIteminfo *, const QJsonObject &a, qint64 g, QWidget *) {
        opened << Chosen{mode, g, a};
        return accept;
    };
    QSignalSpy out(list.get(), &PreViewFaceList::mouseMoveoutList);

    // Only the stranger and the blocked-stranger groups: nothing to add to.
    gate->m_faceGroups = {{4, QJsonObject{{"Name", "Blocked strangers"}}}, {1, QJsonObject{{"Name", "Stranger"}}}};
    feed(faceAlarm(42, -1, -1), 9);
    press(0);
    list->slotAdd();
    EXPECT_EQ(toast(), languageText(2238));
    EXPECT_TRUE(opened.isEmpty());
    // The action ends early here, with a toast and no dialog, and must still resume the feed. An
    // early return that skipped this would leave the list without new cards.
    EXPECT_EQ(out.size(), 1);

    // Group 2 is the first one a person can be added to; groups 1 and 4 do not count. The card
    // pressed above is still current, so the action can simply be repeated.
    gate->m_faceGroups.insert(2, QJsonObject{{"Name", "Staff"}});
    list->slotAdd();
    ASSERT_EQ(opened.size(), 1);
    // The person dialog gets mode 1 for adding and mode 0 for modifying.
    EXPECT_EQ(opened[0].mode, 1);
    EXPECT_EQ(opened[0].group, 5000000000LL) << "64-bit group ids";
    EXPECT_EQ(opened[0].alarm.value("SnapId").toInt(), 9);
    EXPECT_EQ(toast(), languageText(923));
    EXPECT_EQ(out.size(), 2);

    // Modify and Details of a matched face; a cancelled dialog shows nothing.
    accept = false;
    feed(faceAlarm(42, 2, 5), 10);
    press(0);
    QList<int> recordModes;
    h.showRecord = [&](int mode, bool matched, DeviceIteminfo *, const QJsonObject &, QWidget *) {
        // Each call appends two numbers, the mode and the matched flag. The matched face gives 2,
        // 1, and mid(2) below skips that pair to read the one for the object.
        recordModes << mode << int(matched);
    };
    list->slotModifyInfo();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].mode, 0);
    list->slotShowInfo();
    EXPECT_EQ(recordModes, (QList<int>{2, 1}));
    // Two adds, one modify and one details make four, so the cancelled dialog counts like an
    // accepted one.
    EXPECT_EQ(out.size(), 4) << "every action ends with the feed resumed";
    feed(objectAlarm(42, 4), 11);
    press(0);
    list->slotShowInfo();
    EXPECT_EQ(recordModes.mid(2), (QList<int>{3, 0}));
}

// The hub keeps a report's pictures as bytes: the cards it feeds show the
// pictures they showed when they decoded the texts themselves, and the
// dialogs of their menus get the same pictures, bad ones included.
TEST_F(FaceListTest, HubFedCardsShowAndHandOnTheReportsPicturesAsTheirTextsGave)
{
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    QList<QJsonObject> dialogs;
    FaceListHooks &h = FaceListHooks::get();
    // Returns false like a cancelled dialog, so the action goes no further and only the alarm it
    // was given is kept.
    h.editPerson = [&](int, DeviceIteminfo *, const QJsonObject &a, qint64, QWidget *) {
        dialogs << a;
        return false;
    };
    h.showRecord = [&](int, bool, DeviceIteminfo *, const QJsonObject &a, QWidget *) { dialogs << a; };

    auto quoted = [](const QString &text) { return '"' + text.toLatin1() + '"'; };
    // As a device's writer may send it: "\/" for slashes, line breaks.
    auto escaped = [](const QString &text) {
        QByteArray out = "\"";
        const QByteArray t = text.toLatin1();
        for (int i = 0; i < t.size(); ++i) {
            if (i > 0 && i % 76 == 0)
                out += "\\r\\n";
            out += t[i] == '/' ? QByteArray("\\/") : QByteArray(1, t[i]);
        }
        return out + '"';
    };
    // One pixel wider than a card accepts but only 8 high, so the limit on a side is what refuses
    // it, not the amount of data.
    const QByteArray png = craftedpng::completePng(PreViewFaceListItem::kMaxPictureSide + 1, 8, craftedpng::Grey);
    // A picture whose text holds slashes.
    QString slashed;
    // Whether base64 text contains a slash depends on the picture, so colour and width are varied
    // until one does. Without a slash the \/ escape would go untested.
    for (int i = 0; slashed.isEmpty() || !slashed.contains('/'); ++i)
        slashed = picture(QColor(10 * i, 90, 120), QSize(96 + i, 120));
    struct Case {
        const char *what;
        // Kept as raw JSON and not as strings, so a case can also send null or the number 17 where
        // a picture is expected.
        QByteArray image2, image1; // JSON texts of the values
        bool snapshotShown;
    };
    const Case cases[] = {
        {"a snapshot and a library picture", quoted(picture(Qt::darkCyan)), quoted(picture(Qt::gray)), true},
        {"texts with escapes", escaped(slashed), escaped(picture(Qt::darkRed, QSize(200, 240))), true},
        {"bytes that are no picture", quoted("bm90IGEgcGljdHVyZQ=="), quoted("%%%"), false},
        {"a picture larger than a card takes", quoted(QString::fromLatin1(png.toBase64())), "null", false},
        // A good picture, but spaces (which decoding skips) make its text
        // longer than a card takes.
        {"a text longer than a card takes",
         quoted(picture(Qt::gray) + QString(PreViewFaceListItem::kMaxPictureText, QLatin1Char(' '))), "17", false},
        {"an empty snapshot", R"("")", quoted(picture(Qt::gray)), false},
    };
    int snap = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The report is put together as bytes because a JSON writer would choose its own escapes,
        // and the ones under test would be lost.
        const QByteArray body = R"({"FaceInfo":[{"SnapId":)" + QByteArray::number(++snap) +
                                R"(,"GrpId":2,"Id":5,"Chn":0,"Image2":)" + c.image2 + R"(,"Image1":)" + c.image1 +
                                "}]}";
        // The same bytes read by Qt's parser are the reference: what the cards and the dialogs get
        // is compared with these values.
        const QJsonObject sent =
            QJsonDocument::fromJson(body).object().value("FaceInfo").toArray().first().toObject();
        ASSERT_FALSE(sent.isEmpty());
        hub.parseAlarmPush(body, "{}", gate);
        // Releases the waiting alarm at once instead of waiting for the hub's timer, so the card
        // exists on the next line.
        hub.onFacePicShow();
        PreViewFaceListItem *card = list->cardAt(0);
        ASSERT_NE(card, nullptr);
        ASSERT_EQ(card->alarm().value(QLatin1String("SnapId")).toInt(), snap);
        EXPECT_EQ(card->form().m_pFaceCapture->picData(),
                  PreViewFaceListItem::pictureBytes(sent.value("Image2").toString()));
        EXPECT_EQ(!card->form().m_pFaceCapture->picData().isEmpty(), c.snapshotShown);
        EXPECT_EQ(card->form().m_pFaceMatch->picData(),
                  PreViewFaceListItem::pictureBytes(sent.value("Image1").toString()));

        dialogs.clear();
        press(0);
        list->slotModifyInfo();
        // The matched face takes both actions, so the person dialog and the record dialog each add
        // one alarm, and both are compared below.
        list->slotShowInfo();
        ASSERT_EQ(dialogs.size(), 2);
        for (const QJsonObject &d : dialogs) {
            for (const char *key : {"Image2", "Image1"}) {
                const QJsonValue was = sent.value(QLatin1String(key));
                const QJsonValue now = d.value(QLatin1String(key));
                // Values that are not strings must arrive as they were sent: null stays null and
                // 17 stays 17, rather than becoming an empty text.
                if (!was.isString()) {
                    EXPECT_EQ(now, was) << key;
                    continue;
                }
                ASSERT_TRUE(now.isString()) << key;
                // Compared after decoding. The hub keeps bytes, so a text encoded anew need not
                // have the line breaks of the original although it holds the same picture.
                EXPECT_EQ(QByteArray::fromBase64(now.toString().toLatin1()),
                          QByteArray::fromBase64(was.toString().toLatin1()))
                    << key;
            }
            EXPECT_EQ(d.value("SnapId").toInt(), snap);
            EXPECT_EQ(d.value("devId").toString(), "42");
        }
    }
}

TEST_F(FaceListTest, PlateModifyCarriesTheAlarmsFactsAndTheOneChannelArray)
{
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    const QJsonArray channels{3, 0};
    // Gives three different channel arrays. The record must take [3, 0] from "Enablechannelarray"
    // and not the 255 that the alarm carries under the record's own key.
    feed(plateAlarm(42, 1, "AB123",
                    {{"Owner", "Bo"}, {"Phone", "555"}, {"PlateColor", 4}, {"Sex", 1}, {"Enablechannelarray", channels},
                     {"EnableChnAlarm", QJsonArray{255}}, {"VoicePromptsChn", QJsonArray{255, 255}}}),
         1);
    press(0);
    LPInfo edited;
    qint64 editedGroup = 0;
    // Starts with the value that is not expected, so the check for modify fails if the hook is
    // never called.
    bool editedAdd = true;
    FaceListHooks::get().editPlate = [&](LPInfo *r, DeviceIteminfo *d, bool add, qint64 g, QWidget *) {
        EXPECT_EQ(d, gate);
        edited = *r;
        editedGroup = g;
        editedAdd = add;
        return true;
    };
    QSignalSpy out(list.get(), &PreViewFaceList::mouseMoveoutList);
    list->slotModifyInfo();
    EXPECT_FALSE(editedAdd);
    EXPECT_EQ(editedGroup, 1);
    EXPECT_EQ(edited.Id, "AB123");
    EXPECT_EQ(edited.Owner, "Bo");
    EXPECT_EQ(edited.Phone, "555");
    EXPECT_EQ(edited.PlateColor, 4);
    EXPECT_EQ(edited.Sex, 1);
    EXPECT_EQ(edited.EnableChnAlarm, channels) << "\"Enablechannelarray\" supersedes the alarm's own";
    EXPECT_EQ(out.size(), 1);

    // The group comes from the argument: the alarm is in group 1, yet 7 must be in the request.
    // The channel array goes out under both key names.
    const QJsonObject body = PreViewFaceList::plateRequestBody(edited, 7);
    const QJsonArray plates = body.value("data").toObject().value("PlateInfo").toArray();
    ASSERT_EQ(plates.size(), 1);
    const QJsonObject p = plates[0].toObject();
    EXPECT_EQ(p.value("Id").toString(), "AB123");
    EXPECT_EQ(p.value("GrpId").toInt(), 7);
    EXPECT_EQ(p.value("EnableChnAlarm").toArray(), channels);
    EXPECT_EQ(p.value("Enablechannelarray").toArray(), channels);
    EXPECT_FALSE(body.contains("msgType"));

    // A plate add from a stranger plate names the snapped number.
    FaceListHooks::get().chooseGroup = [](DeviceIteminfo *, bool plate, QWidget *, qint64 *g) {
        EXPECT_TRUE(plate);
        *g = 1;
        return true;
    };
    gate->m_plateGroups = {{3, QJsonObject{{"Name", "Visitors"}}}};
    // feed() writes 2 over the "SnapId", while "Id" stays "ZZ9". The two differ now, so the check
    // at the end shows which of them names the plate to add.
    feed(plateAlarm(42, 3, "ZZ9"), 2);
    press(0);
    // Both results of the modify above are reset, so the checks below can only pass through a new
    // call of the hook.
    editedAdd = false;
    edited = LPInfo();
    list->slotAdd();
    EXPECT_EQ(toast(), languageText(2238)) << "group 3 is no group to add a plate to";
    gate->m_plateGroups.insert(1, QJsonObject{{"Name", "Residents"}});
    list->slotAdd();
    EXPECT_TRUE(editedAdd);
    EXPECT_EQ(edited.Id, "2") << "the number is the alarm's \"SnapId\"";
}

TEST_F(FaceListTest, PlateRepliesShowSavedOrFailed)
{
    struct Case {
        int index;
        int count;
        QJsonArray result;
        int text; // 0: none
        bool success;
    };
    // In these cases 224 and 228 report a result and 100 does not. Result 0 with count 1 is a
    // success; a first result of -12 or 2 is a failure. A count of 0, or a count of 2 with a
    // single 0, shows nothing.
    const Case cases[] = {
        {224, 1, {0}, 1017, true},  {228, 1, {0}, 1017, true},  {224, 2, {0}, 0, false},
        {224, 1, {-12}, 1061, false}, {228, 3, {2, 0}, 1061, false}, {100, 1, {1}, 0, false},
        {224, 0, {}, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index * 100 + c.count);
        if (m_toasts->popup())
            m_toasts->popup()->setMessage(QString(), 0);
        // Taken after the popup was emptied, so a case that expects no toast must find the text
        // unchanged and not one left by the case before.
        const QString before = toast();
        list->analysisDataInfo(c.index, QJsonObject{{"data", QJsonObject{{"Count", c.count}, {"Result", c.result}}}}, 0);
        EXPECT_EQ(toast(), c.text ? languageText(c.text) : before);
    }
}

TEST_F(FaceListTest, EventVideoIsSearchedOverAtLeastTenSeconds)
{
    struct Case {
        quint32 start, end;
        qint64 from, to;
    };
    // A span under ten seconds is widened equally on both sides, with half the shortfall rounded
    // up. 1000 to 1007 lacks 3, so each side gets 2 and the window is 998 to 1009. Ten seconds or
    // more stay as they are.
    const Case cases[] = {{1000, 1000, 995, 1005}, {1000, 1009, 999, 1010}, {1000, 1007, 998, 1009},
                          {1000, 1015, 1000, 1015}, {1000, 1010, 1000, 1010}};
    for (const Case &c : cases) {
        QDateTime from, to;
        PreViewFaceList::eventVideoWindow(c.start, c.end, from, to);
        EXPECT_EQ(from.toSecsSinceEpoch(), c.from) << c.start << "-" << c.end;
        EXPECT_EQ(to.toSecsSinceEpoch(), c.to);
        EXPECT_EQ(from.timeSpec(), Qt::UTC);
    }
    // A channel the device does not have starts no search; the feed resumes.
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    // The test adds no channels to the tree, so channel 6 cannot be found and the action has to
    // end before any dialog is made.
    feed(faceAlarm(42, -1, -1, {{"Chn", 6}}), 1);
    press(0);
    QSignalSpy out(list.get(), &PreViewFaceList::mouseMoveoutList);
    list->openEventVideo();
    EXPECT_EQ(out.size(), 1);
    EXPECT_TRUE(list->findChildren<Widget_Playback_Fisheye *>().isEmpty());
    EXPECT_EQ(PreViewFaceList::eventVideoDialog(), nullptr);
}

TEST_F(FaceListTest, RemovingADevicesCardsKeepsTheOthersInOrder)
{
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    feed(faceAlarm(42, -1, -1), 1);
    feed(faceAlarm(43, -1, -1), 2);
    feed(plateAlarm(42, 1, "P"), 3);
    feed(objectAlarm(43, 1), 4);
    feed(faceAlarm(42, 2, 5), 5);
    // The rows from the top are 5, 4, 3, 2, 1, so row 1 is card 4 of the yard. The current card is
    // thus one of those about to be removed.
    press(1); // yard's object card
    ASSERT_EQ(list->currentCard()->device(), yard);
    QSignalSpy in(list.get(), &PreViewFaceList::mouseMoveinList);
    QSignalSpy out(list.get(), &PreViewFaceList::mouseMoveoutList);
    // No device means nothing to do: the feed is not even held back.
    list->removeFaceListByDev(nullptr);
    EXPECT_EQ(in.size(), 0);
    // As the device list announces a device's removal.
    emit m_tree->removeFaceList(yard);
    EXPECT_EQ(snapIds(), (QList<QString>{"5", "3", "1"}));
    // The current card was deleted with its device's cards, so the list must forget it; later
    // actions would otherwise use a freed card.
    EXPECT_EQ(list->currentCard(), nullptr);
    // The feed is held back once for the whole removal, not once per card, and resumed once after
    // it.
    EXPECT_EQ(in.size(), 1);
    EXPECT_EQ(out.size(), 1) << "the feed runs again afterwards";
}

} // namespace
