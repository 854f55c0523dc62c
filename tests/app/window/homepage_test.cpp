// The home page: which tiles each user sees under each customer profile, the
// description line, opening pages through the main window, lock, and sizes.
#include "databasewrap.h"
#include "logincontext.h"
#include "skin_paths.h"
#include "sspushbutton.h"
#include "titlebar.h"
#include "window_fixture.h"
#include "ydaccounttablemodel.h"
#include "ydhomepage.h"
#include "ydtab.h"
#include "ydusertable.h"

#include <QAction>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QDialog>
#include <QTimer>
#include <QToolButton>

using namespace wintest;

namespace {

// In the order of the page's form().buttons: visibleButtons() returns names in that order and the
// tests compare whole lists, so a new tile has to go in at its own place here. The list of page
// indices in the tile-opening test runs parallel to this one and needs an entry at the same
// position.
const QStringList kAllButtons = {
    "m_pBtnPreview", "m_pBtnRemotePlayBack", "m_pBtnLocalPlayBack", "m_pBtnLocalLog", "m_pBtnFileManege",
    "m_pBtnFaceID", "m_pBtnTopology", "m_pFaceAttendance", "m_pBtnAISearch", "m_pDataAnalysis", "m_pBtnScene",
    "m_pBtnDeviceManege", "m_pBtnAlarmConfig", "m_pBtnCruiseSetting", "m_pBtnAccountManege", "m_pBtnLocalRecord",
    "m_pBtnSystemConfig", "m_pBtnIntelligentSearch", "m_pBtnFaceConfig", "m_pBtnEmap", "m_pBtnEmapView"};

// Local playback and file management are the only roads to the recordings
// and pictures saved on this computer: every account has their tiles.
const QStringList kAlwaysForEveryone = {"m_pBtnPreview",       "m_pBtnRemotePlayBack", "m_pBtnLocalPlayBack",
                                        "m_pBtnFileManege",    "m_pBtnCruiseSetting",  "m_pBtnAccountManege",
                                        "m_pBtnLocalRecord",   "m_pBtnSystemConfig"};

// Keeps the order of kAllButtons, so the result can be compared directly with visibleButtons(). A
// name in `hidden` that matches no tile is ignored without notice, and the expected list then
// still holds the tile that was meant.
QStringList allBut(const QStringList &hidden)
{
    QStringList out;
    for (const QString &b : kAllButtons)
        if (!hidden.contains(b))
            out << b;
    return out;
}

// Gives each test its own copy of the account database, a reset login context and an account
// model. Tests choose the user with setCurrentUser() before they build a page, and emit the
// model's curUserChangeSingal themselves to announce a later change.
class HomePageTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        DataBaseWrap::setDatabaseKey("TestKey0123456789abc");
        // Work on a copy, because tests here add accounts and must not alter the database that
        // other tests start from.
        const QString target = dir.file("base.db");
        ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/base.db", target));
        // QFile::copy carries the source's permissions over, so a read-only base.db would give a
        // read-only copy and inserting users would fail.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The key and the create-key setting are given before open(), and the assertion stops the
        // test here if the database did not come up, rather than letting later account checks fail
        // for an unclear reason.
        DataBaseWrap *w = yddb::baseDb();
        w->setCreateKey(true);
        w->open(target);
        ASSERT_TRUE(w->isRunning());
        LoginContext::instance().reset();
        accounts = std::make_unique<ydAccountTableModel>();
        LoginContext::instance().setAccountModel(accounts.get());
    }
    void TearDown() override
    {
        // The order matters: the base tear-down comes first, while the account model and database
        // still exist for whatever it closes. The login context then lets go of its plain pointer
        // to the model before the model is deleted, and the database is released before `dir` goes
        // with the fixture.
        WindowTest::TearDown();
        LoginContext::instance().reset();
        LoginContext::instance().setAccountModel(nullptr);
        accounts.reset();
        DataBaseWrap::release("base");
    }

    // A user of that type (0 super user, 1 normal) holding only `rights`.
    YdUser *makeUser(int type, const QList<bool YdUser::*> &rights)
    {
        // Writes each right in the list below, true or false, so the result does not depend on
        // YdUser's defaults. With {&YdUser::DeviceOP}, DeviceOP becomes true and the other
        // fourteen false. A right missing from this list keeps its default even when the caller
        // asks for it, so a new right must be added here too.
        auto *u = new YdUser;
        u->Type = quint8(type);
        u->Name = type == 0 ? "admin" : "operator";
        for (bool YdUser::*f : {&YdUser::VehicleOP, &YdUser::FaceOP, &YdUser::GroupOP, &YdUser::LogOP,
                                &YdUser::EmapOP, &YdUser::DeviceOP, &YdUser::LocalRecScheOP, &YdUser::AlarmConfig,
                                &YdUser::GetReportOP, &YdUser::AISearchOP, &YdUser::DataAnalyzeOP,
                                &YdUser::TopologyOP, &YdUser::AttendanceOP, &YdUser::AISceneOP, &YdUser::AIConfigOP})
            u->*f = rights.contains(f);
        return u;
    }

    static QStringList visibleButtons(const YdHomepage &page)
    {
        // Asks isHidden(), not isVisible(): several tests never show the page, and isVisible() is
        // false for any child of a window that is not shown.
        QStringList out;
        for (HomeToolButton *b : page.form().buttons)
            if (!b->isHidden())
                out << b->objectName();
        return out;
    }

    yd::test::TempDir dir;
    // The login context holds a plain pointer to this model, so it has to outlive that
    // registration.
    std::unique_ptr<ydAccountTableModel> accounts;
};

} // namespace

// Each row builds a fresh page for one user and one set of customer flags and compares the
// complete list of visible tiles, so a tile that wrongly appears fails the row just as a missing
// one does.
TEST_F(HomePageTest, TilesFollowRightsAndCustomerProfile)
{
    struct Case {
        const char *what;
        int userType;
        QList<bool YdUser::*> rights;
        std::initializer_list<int> flags;
        QStringList visible;
        // Flags forced off for the row. The last row needs this: it repeats the AI search row with
        // flag 137 cleared, so the missing tile is due to the flag and not to the right.
        std::initializer_list<int> clearedFlags = {};
    };
    // A super user made with no rights at all still sees 17 of the 21 tiles: the user type opens
    // them, while these four stay hidden without further flags.
    const QStringList superDefault = allBut({"m_pBtnFaceID",
                                             "m_pBtnIntelligentSearch", "m_pBtnTopology", "m_pFaceAttendance"});
    // The eight tiles of kAlwaysForEveryone hold for the default profile. Flag 82 takes the cruise
    // tile away, leaving seven, and adds the attendance tile just for a user with that right.
    const Case cases[] = {
        {"normal user without rights", 1, {}, {}, kAlwaysForEveryone},
        {"super user", 0, {}, {}, superDefault},
        {"super user of a topology customer", 0, {}, {7}, allBut({"m_pBtnFaceID", "m_pBtnIntelligentSearch",
                                                                  "m_pFaceAttendance"})},
        {"maps hidden by the customer", 0, {}, {68}, allBut({"m_pBtnFaceID",
                                                             "m_pBtnIntelligentSearch", "m_pBtnTopology",
                                                             "m_pFaceAttendance", "m_pBtnEmap", "m_pBtnEmapView"})},
        {"attendance customer, user with attendance", 1, {&YdUser::AttendanceOP}, {82},
         {"m_pBtnPreview", "m_pBtnRemotePlayBack", "m_pBtnLocalPlayBack", "m_pBtnFileManege", "m_pFaceAttendance",
          "m_pBtnAccountManege", "m_pBtnLocalRecord", "m_pBtnSystemConfig"}},
        {"attendance customer, user without it", 1, {}, {82},
         {"m_pBtnPreview", "m_pBtnRemotePlayBack", "m_pBtnLocalPlayBack", "m_pBtnFileManege", "m_pBtnAccountManege",
          "m_pBtnLocalRecord", "m_pBtnSystemConfig"}},
        {"customer 5 hides scene, attendance and maps", 0, {}, {5},
         allBut({"m_pBtnFaceID", "m_pBtnIntelligentSearch",
                 "m_pBtnTopology", "m_pFaceAttendance", "m_pBtnScene", "m_pBtnEmap", "m_pBtnEmapView"})},
        {"AI search with its customer flag", 1, {&YdUser::AISearchOP, &YdUser::LogOP}, {137},
         {"m_pBtnPreview", "m_pBtnRemotePlayBack", "m_pBtnLocalPlayBack", "m_pBtnLocalLog", "m_pBtnFileManege",
          "m_pBtnAISearch", "m_pBtnCruiseSetting", "m_pBtnAccountManege", "m_pBtnLocalRecord", "m_pBtnSystemConfig"}},
        {"AI search right without its customer flag", 1, {&YdUser::AISearchOP, &YdUser::LogOP}, {},
         {"m_pBtnPreview", "m_pBtnRemotePlayBack", "m_pBtnLocalPlayBack", "m_pBtnLocalLog", "m_pBtnFileManege",
          "m_pBtnCruiseSetting", "m_pBtnAccountManege", "m_pBtnLocalRecord", "m_pBtnSystemConfig"},
         {137}},
    };
    for (const Case &c : cases) {
        // Flags and user must be in place before the page is built, as nothing announces a change
        // to it afterwards. Being declared first, the scope also outlives the page.
        FlagScope flags(c.flags, c.clearedFlags);
        LoginContext::instance().setCurrentUser(makeUser(c.userType, c.rights));
        YdHomepage page;
        EXPECT_EQ(visibleButtons(page), c.visible) << c.what;
    }
}

// Each group's tiles share one colour, and the two groups differ: a tile in
// the operation group coloured like the configuration group's read as one
// of those.
TEST_F(HomePageTest, EachGroupsTilesShareTheirGroupsColour)
{
    FlagScope flags({7}, {});   // a topology customer: its tile shows
    LoginContext::instance().setCurrentUser(makeUser(0, {}));
    YdHomepage page;
    // Size, show and process events first, so that the tiles have their final layout when they are
    // grabbed.
    page.resize(1600, 900);
    page.show();
    QCoreApplication::processEvents();
    // The panel as painted, left of the icon, halfway down the tile.
    const auto panel = [](HomeToolButton *b) {
        // The point is taken from the image's size, not the widget's, so it stays on the same spot
        // when the screen scales pixels. A 140 pixel square image is sampled at (11, 70).
        const QImage shot = b->grab().toImage();
        return shot.pixelColor(shot.width() / 12, shot.height() / 2);
    };
    const QColor operation = panel(page.button("m_pBtnPreview"));
    const QColor configuration = panel(page.button("m_pBtnDeviceManege"));
    // Without this check the loop below would also pass if both groups were painted alike.
    EXPECT_NE(operation, configuration);
    // The loop skips hidden tiles, so make sure the topology tile, hidden without flag 7, is
    // really among those compared.
    ASSERT_FALSE(page.button("m_pBtnTopology")->isHidden());
    for (HomeToolButton *b : page.form().buttons) {
        if (b->isHidden())
            continue;
        const bool inOperation = page.form().m_pFrameOperation->isAncestorOf(b);
        EXPECT_EQ(panel(b), inOperation ? operation : configuration) << b->objectName().toStdString();
    }
}

// The same page must follow a change of user: the button pointer taken before the change has to be
// the one found after it, so code holding a tile pointer stays valid.
TEST_F(HomePageTest, SwitchingUserReappliesTheRulesWithoutRebuilding)
{
    LoginContext::instance().setCurrentUser(makeUser(0, {}));
    YdHomepage page;
    HomeToolButton *devices = page.button("m_pBtnDeviceManege");
    EXPECT_FALSE(devices->isHidden());
    LoginContext::instance().setCurrentUser(makeUser(1, {&YdUser::DeviceOP}));
    // Setting the current user is followed by this signal, which is what tells the open page to
    // apply its rules again.
    emit accounts->curUserChangeSingal();
    EXPECT_EQ(page.button("m_pBtnDeviceManege"), devices);
    EXPECT_FALSE(devices->isHidden());
    EXPECT_TRUE(page.button("m_pBtnAlarmConfig")->isHidden());
    EXPECT_TRUE(page.button("m_pBtnEmap")->isHidden());
}

// Before any tile is under the mouse the information bar has nothing to
// describe: an info icon beside an empty text would say nothing.
TEST_F(HomePageTest, InformationBarStaysHiddenUntilATileIsHovered)
{
    LoginContext::instance().setCurrentUser(makeUser(0, {}));
    YdHomepage page;
    page.show();
    EXPECT_TRUE(page.form().m_pBtnMenuInfo->isHidden());
    EXPECT_TRUE(page.form().m_pInfoBottomLab->isHidden());
    // Nor an empty frame where the description will be; its room is kept,
    // so that the tiles stay where they are when it shows.
    EXPECT_FALSE(page.form().m_pInfoBottom->isVisible());
    // Remembered before the hover, to show afterwards that the appearing bar did not push the
    // tiles.
    const QPoint tile = page.button("m_pBtnDeviceManege")->pos();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(page.button("m_pBtnDeviceManege"), &enter);
    EXPECT_FALSE(page.form().m_pBtnMenuInfo->isHidden());
    EXPECT_TRUE(page.form().m_pInfoBottom->isVisible());
    EXPECT_EQ(page.form().m_pInfoBottomLab->text(), "text 639");
    // Lets any pending layout run; without it the position could look unchanged merely because the
    // move had not happened yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(page.button("m_pBtnDeviceManege")->pos(), tile);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(page.button("m_pBtnDeviceManege"), &leave);
    EXPECT_FALSE(page.form().m_pInfoBottom->isVisible());
}

// One long scenario on a single page: the steps build on each other, so the order of hover, lock
// and unlock matters.
TEST_F(HomePageTest, TilesOpenTheirPagesThroughTheMainWindowAndLockStopsThem)
{
    LoginContext::instance().setCurrentUser(makeUser(0, {}));
    auto *main = new FakeMainWindow;
    auto *home = new YdHomepage(main);
    main->addPage(home, imagePath("home/Header/HomeTab"), imagePath("home/Header/HomeTab_on"), "text 1041");
    // The page only emits a request with a page index; this connection carries it to the fake main
    // window, which records it in `opened`.
    QObject::connect(home, &YdHomepage::openPageRequest, main, [main](int i) { main->openSubWindow(i, true); });
    main->show();

    QList<int> expected;
    for (HomeToolButton *b : home->form().buttons) {
        if (b->isHidden())
            continue;
        QTest::mouseClick(b, Qt::LeftButton);
        // Exactly one new record is expected per click. The failure does not end the test, so each
        // tile that opens nothing is named.
        if (main->opened.size() != expected.size() + 1)
            ADD_FAILURE() << "no page for " << b->objectName().toStdString();
        const int index = kAllButtons.indexOf(b->objectName());
        // indexOf() gives -1 for a tile missing from kAllButtons, which must not be used as an
        // index below.
        ASSERT_GE(index, 0);
        // Translates a tile's position in kAllButtons to its page index. The device tile is at
        // position 11, which gives page 6, the number checked again after unlocking.
        expected << QList<int>{0, 1, 2, 3, 4, 5, 21, 16, 15, 19, 20, 6, 7, 8, 9, 10, 11, 12, 18, 13, 22}[index];
    }
    QList<int> opened;
    for (const auto &o : main->opened)
        opened << o.first;
    EXPECT_EQ(opened, expected);
    // 21 tiles less the four a super user does not see by default. A fixed count keeps the
    // comparison above from passing with too few tiles shown.
    EXPECT_EQ(opened.size(), 17) << visibleButtons(*home).join(",").toStdString();

    // Hover shows the page's description; leaving hides it.
    HomeToolButton *devices = home->button("m_pBtnDeviceManege");
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(devices, &enter);
    EXPECT_EQ(home->form().m_pInfoBottomLab->text(), "text 639");
    EXPECT_FALSE(home->form().m_pInfoBottomLab->isHidden());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(devices, &leave);
    EXPECT_TRUE(home->form().m_pInfoBottomLab->isHidden());
    EXPECT_TRUE(home->form().m_pBtnMenuInfo->isHidden());
    // The attendance page has no description.
    home->showInfo(16);
    // An empty description still leaves the icon showing, unlike the state after the mouse has
    // left.
    EXPECT_EQ(home->form().m_pInfoBottomLab->text(), QString());
    EXPECT_FALSE(home->form().m_pBtnMenuInfo->isHidden());

    // Locked: neither hover text nor opening.
    home->setButtonsLocked(true);
    main->opened.clear();
    // showInfo(16) left the information bar on, so clear it first; the label check below then
    // tells what the hover did while locked.
    home->clearInfo(0);
    QApplication::sendEvent(devices, &enter);
    QTest::mouseClick(devices, Qt::LeftButton);
    EXPECT_TRUE(main->opened.isEmpty());
    EXPECT_TRUE(home->form().m_pInfoBottomLab->isHidden());
    home->setButtonsLocked(false);
    QTest::mouseClick(devices, Qt::LeftButton);
    ASSERT_EQ(main->opened.size(), 1);
    EXPECT_EQ(main->opened.first().first, 6);

    // Its tab, titled with the home text, never closes.
    main->titleBar()->tab(0)->closeBtnClicked();
    EXPECT_EQ(main->titleBar()->count(), 1);

    // What the operator sees.
    main->setGeometry(0, 0, 1280, 800);
    home->resizeBtnsRsp(600);
    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    EXPECT_TRUE(main->grab().save(yd::test::binDir() + "/../screenshots/home_page.png"));
}

// The expected sides fit height * 140 / 768 with the fraction dropped: 1080 gives 196.875, so 196,
// and 500 gives 91. Hidden tiles are resized too, so one shown later already fits.
TEST_F(HomePageTest, TileSizeFollowsTheWindowHeight)
{
    LoginContext::instance().setCurrentUser(makeUser(0, {}));
    YdHomepage page;
    // The first element has to spell out std::pair, because the list's type is deduced from it;
    // the bare braces after it offer nothing to deduce from.
    for (auto [height, side] : {std::pair{768, 140}, {500, 91}, {1080, 196}}) {
        page.resizeBtnsRsp(height);
        for (HomeToolButton *b : page.form().buttons)
            EXPECT_EQ(b->size(), QSize(side, side)) << height;
    }
}

TEST_F(HomePageTest, SwitchingUserNeedsASecondAccount)
{
    LoginContext::instance().setCurrentUser(makeUser(0, {}));
    auto *main = new FakeMainWindow;
    main->show();
    ToastScope toasts;
    YdUserTable users;
    // The notice is expected only while there is no second account, so check that the copied
    // database starts that way.
    ASSERT_LE(users.countUsers(), 1);
    main->titleBar()->switchUserAction()->trigger();
    EXPECT_EQ(toasts.lastText(), "text 285");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(HomePageTest, AnotherUserClosesEveryPageButTheHomePage)
{
    LoginContext::instance().setCurrentUser(makeUser(0, {}));
    auto *main = new FakeMainWindow;
    main->addPage(new YdHomepage(main), QString(), QString(), "text 1041");
    // A guarded pointer, which turns null when the page is deleted; that is how the test sees that
    // the page was destroyed and not just taken off the tab bar.
    QPointer<QWidget> log = new TestPage("Local_Log");
    main->addPage(log, QString(), QString(), "text 369");
    main->addPage(new TestPage("Emap_Config"), QString(), QString(), "text 1126");
    // Only this page is listed, so the test covers closing both a listed and an unlisted page, and
    // the listed one must leave pageList as well.
    pageList << log;
    main->show();
    LoginContext::instance().setCurrentUser(makeUser(1, {}));
    emit accounts->curUserChangeSingal();
    ASSERT_EQ(main->titleBar()->count(), 1);
    EXPECT_EQ(main->titleBar()->tabTitle(0), "text 1041");
    EXPECT_TRUE(log.isNull());
    EXPECT_TRUE(pageList.isEmpty());
}

TEST_F(HomePageTest, UserMenuOpensTheSwitchUserLoginAndTheAboutBox)
{
    LoginContext::instance().setCurrentUser(makeUser(0, {}));
    // With fewer than two accounts the switch entry shows a notice instead of the login, so add
    // two before triggering it.
    YdUserTable users;
    for (const char *name : {"first", "second"}) {
        YdUser u;
        u.Name = name;
        u.Type = 1;
        ASSERT_TRUE(users.insertUser(&u));
    }
    auto *main = new FakeMainWindow;
    main->show();
    struct Case {
        QAction *entry;
        const char *content;
    } cases[] = {{main->titleBar()->switchUserAction(), "Widget_UserLogin"},
                 {main->titleBar()->aboutAction(), "Widget_About"}};
    for (const Case &c : cases) {
        QString seen;
        // Queued before the entry is triggered, because trigger() does not return while the modal
        // dialog is open. The dialog's own event loop runs this, notes the content and rejects the
        // dialog, which lets trigger() return with `seen` filled.
        QTimer::singleShot(0, [&seen] {
            QWidget *modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            auto *dialog = qobject_cast<QDialog *>(modal);
            ASSERT_NE(dialog, nullptr);
            // The content is recognised by its class name among the dialog's descendants, at any
            // depth, so renaming a Widget_ class means changing the table above.
            for (QWidget *w : dialog->findChildren<QWidget *>())
                if (QString(w->metaObject()->className()).startsWith("Widget_"))
                    seen = w->metaObject()->className();
            dialog->reject();
        });
        c.entry->trigger();
        EXPECT_EQ(seen, c.content);
    }
}
