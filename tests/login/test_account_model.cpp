// The in-memory account list: rows, roles, check states, sorting, deletion
// and the account login with its growing delay.

#include "accountpassword.h"
#include "language_text.h"
#include "login_fixture.h"
#include "logincontext.h"
#include "ydaccounttablemodel.h"
#include "ydchannelright.h"
#include "ydcuruserright.h"
#include "ydusertable.h"
#include "storedpassword.h"
#include "window_status.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace logintest;

namespace {

class AccountModelTest : public LoginTest {
protected:
    void SetUp() override
    {
        qRegisterMetaType<Qt::CheckState>("Qt::CheckState");
        LoginTest::SetUp();
        model = std::make_unique<ydAccountTableModel>();
        LoginContext::instance().setAccountModel(model.get());
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override
    {
        tester.reset();
        model.reset();
        LoginTest::TearDown();
    }
    int headerStateAfter(const std::function<void()> &action)
    {
        QSignalSpy spy(model.get(), &ydAccountTableModel::dataChangeToheader);
        action();
        if (spy.isEmpty())
            return -1;
        return spy.last().at(0).value<Qt::CheckState>();
    }
    void check(const QString &name, bool on)
    {
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 1).data().toString() == name) {
                ASSERT_TRUE(model->setData(model->index(r, 4), on ? 2 : 0, Qt::CheckStateRole));
            }
    }

    std::unique_ptr<ydAccountTableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST_F(AccountModelTest, ReloadListsSuperUserFirstAndChoosesTheLastLogin)
{
    addAccount(QStringLiteral("zed"), QStringLiteral("Password1"), 1);
    addAccount(QStringLiteral("admin"), QStringLiteral("Password1"), 0);
    addAccount(QStringLiteral("bob"), QStringLiteral("Password1"), 1);
    model->reload();
    ASSERT_EQ(model->rowCount(), 3);
    QStringList names;
    model->userNames(&names);
    EXPECT_EQ(names, (QStringList{"admin", "bob", "zed"})) << "sorted by name, ascending";
    EXPECT_NE(LoginContext::instance().currentUser(), nullptr);

    ASSERT_EQ(model->login(QStringLiteral("zed"), QStringLiteral("Password1"), false, false, false), 0);
    model->reload();
    EXPECT_EQ(LoginContext::instance().currentUser()->Name, QStringLiteral("zed"));
    EXPECT_EQ(model->rowCount(), 3) << "reload lists every account";
}

TEST_F(AccountModelTest, DisplayRolesAndProtections)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Password1"), 0);
    addAccount(QStringLiteral("bob"), QStringLiteral("Password1"), 1);
    model->reload();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toInt(), 1);
    EXPECT_EQ(model->index(0, 2).data().toString(), languageText(647));
    EXPECT_EQ(model->index(1, 2).data().toString(), languageText(688));
    EXPECT_EQ(model->index(1, 3).data(Qt::TextAlignmentRole).toInt(), 132);
    EXPECT_FALSE(model->index(0, 1).data(ydAccountTableModel::deletableRole).toBool()) << "super user";
    EXPECT_FALSE(model->index(0, 1).data(ydAccountTableModel::editableRole).toBool());
    EXPECT_TRUE(model->index(1, 1).data(ydAccountTableModel::deletableRole).toBool());
    EXPECT_TRUE(model->index(1, 1).data(ydAccountTableModel::editableRole).toBool());
    EXPECT_EQ(int(model->flags(model->index(1, 4))), 49);
    EXPECT_EQ(int(model->flags(model->index(1, 1))), 33);
    EXPECT_EQ(model->columnCount(), 5);
    EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral(" "));
}

TEST_F(AccountModelTest, NormalUserSeesOnlyThemselvesWithoutCheckColumn)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Password1"), 0);
    addAccount(QStringLiteral("bob"), QStringLiteral("Password1"), 1);
    addAccount(QStringLiteral("carl"), QStringLiteral("Password1"), 1);
    model->reload();
    ASSERT_EQ(model->login(QStringLiteral("bob"), QStringLiteral("Password1"), false, false, false), 0);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->columnCount(), 4);
    EXPECT_FALSE(model->headerData(4, Qt::Horizontal).isValid());
    EXPECT_FALSE(model->index(0, 1).data(ydAccountTableModel::deletableRole).toBool()) << "own row";
    EXPECT_EQ(LoginContext::instance().listedAccountIds().size(), 1);
}

// A login derives the password once, whether the name is known or not, so
// that neither the wait nor the time tells which names exist.
TEST_F(AccountModelTest, EveryLoginDerivesThePasswordOnce)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Password1"), 0);
    model->reload();
    struct Case {
        QString name, password;
        int result;
    } cases[] = {
        {QStringLiteral("admin"), QStringLiteral("Password1"), ydAccountTableModel::LoginOk},
        {QStringLiteral("nobody"), QStringLiteral("Password1"), ydAccountTableModel::LoginWrong},
        {QStringLiteral("admin"), QStringLiteral("Password2"), ydAccountTableModel::LoginWrong},
        {QStringLiteral("admin"), QStringLiteral("Password1"), ydAccountTableModel::LoginOk},
    };
    for (const Case &c : cases) {
        const quint64 before = ydlogin::accountPasswordDerivations();
        EXPECT_EQ(model->login(c.name, c.password, false, false, false), c.result) << c.name.toStdString();
        EXPECT_EQ(ydlogin::accountPasswordDerivations() - before, 1u) << c.name.toStdString();
        clock.advance(600000); // no throttling across cases
    }
}

TEST_F(AccountModelTest, LoginMessagesForWrongInput)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Password1"), 0);
    model->reload();
    struct Case {
        QString name, password;
        int result;
    } cases[] = {
        {QStringLiteral("admin"), QStringLiteral("password1"), ydAccountTableModel::LoginWrong},
        {QStringLiteral("Admin"), QStringLiteral("Password1"), ydAccountTableModel::LoginWrong},
        {QString(), QStringLiteral("Password1"), ydAccountTableModel::LoginWrong},
        {QStringLiteral("admin"), QString(), ydAccountTableModel::LoginWrong},
        {QStringLiteral("admin"), QString(40, QLatin1Char('P')), ydAccountTableModel::LoginWrong},
        {QStringLiteral("admin"), QStringLiteral("Password1"), ydAccountTableModel::LoginOk},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(model->login(c.name, c.password, false, false, false), c.result) << c.name.toStdString();
        clock.advance(600000); // no throttling across cases
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT LoginTimes FROM TUser WHERE Name = 'admin'")).toInt(), 1);
}

TEST_F(AccountModelTest, RepeatedWrongPasswordsAreSlowedDownButTheAdminGetsBackIn)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Password1"), 0);
    model->reload();
    int throttled = 0;
    for (int i = 0; i < 6; ++i)
        if (model->login(QStringLiteral("admin"), QStringLiteral("guess") + QString::number(i), false, false, false)
            == ydAccountTableModel::LoginThrottled)
            ++throttled;
    EXPECT_GT(throttled, 0);
    EXPECT_GT(model->loginWaitMs(QStringLiteral("admin")), 0);
    // Even the right password waits for the delay ...
    EXPECT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("Password1"), false, false, false),
              ydAccountTableModel::LoginThrottled);
    // ... and then gets in.
    clock.advance(model->loginWaitMs(QStringLiteral("admin")));
    EXPECT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("Password1"), false, false, false),
              ydAccountTableModel::LoginOk);
    EXPECT_EQ(model->loginWaitMs(QStringLiteral("admin")), 0);
}

TEST_F(AccountModelTest, RememberedPasswordAndAutoLoginLastOnlyWhileThePasswordStands)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Password1"), 0);
    model->reload();
    ASSERT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("Password1"), true, true, false), 0);
    EXPECT_TRUE(ydAccountTableModel::isAutoLoginValid(LoginContext::instance().currentUser()));
    EXPECT_EQ(model->loginRemembered(QStringLiteral("admin"), false, false), 0);

    // The password changes: the remembered one no longer opens the account.
    YdUserTable t;
    YdUser *u = t.getUserByName(QStringLiteral("admin"));
    u->Password = ydlogin::hashAccountPassword(QStringLiteral("Another12"));
    ASSERT_TRUE(t.updateUser(u));
    EXPECT_FALSE(ydAccountTableModel::isAutoLoginValid(u));
    delete u;
    EXPECT_EQ(model->loginRemembered(QStringLiteral("admin"), false, false), ydAccountTableModel::LoginWrong);
    EXPECT_FALSE(ydAccountTableModel::isAutoLoginValid(nullptr));
}

TEST_F(AccountModelTest, SwitchingAsksOnlyWhenLiveViewsAreOpenAndARefusedSwitchWritesNoLogin)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Password1"), 0);
    addAccount(QStringLiteral("bob"), QStringLiteral("Password1"), 1);
    model->reload();
    ASSERT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("Password1"), false, false, true), 0);
    int previewing = 0, asked = 0, stopped = 0;
    bool answer = false;
    LoginHooks &h = LoginContext::instance().hooks();
    h.previewingChannelCount = [&] { return previewing; };
    h.confirm = [&](const QString &text, const QString &title) {
        ++asked;
        EXPECT_EQ(text, languageText(1026));
        EXPECT_EQ(title, languageText(274));
        return answer;
    };
    h.stopPreviewsForSwitch = [&] { ++stopped; };
    QSignalSpy changed(model.get(), &ydAccountTableModel::curUserChangeSingal);

    // Own name: never asks.
    previewing = 3;
    EXPECT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("Password1"), false, false, true), 0);
    EXPECT_EQ(asked, 0);
    // Cancelled switch, bob having ticked auto login: current user and rows
    // stay, and nothing of bob's login is written, so the next start is
    // not bob's.
    EXPECT_EQ(model->login(QStringLiteral("bob"), QStringLiteral("Password1"), true, true, true), 1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(LoginContext::instance().currentUser()->Name, QStringLiteral("admin"));
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT LoginTimes FROM TUser WHERE Name = 'bob'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT AutoLogin FROM TUser WHERE Name = 'bob'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT RememberPwd FROM TUser WHERE Name = 'bob'")).toInt(), 0);
    EXPECT_EQ(model->loginRemembered(QStringLiteral("bob"), true, true), ydAccountTableModel::LoginWrong)
        << "no remembered password of bob's";
    {
        ydAccountTableModel nextStart;
        nextStart.reload();
        EXPECT_EQ(LoginContext::instance().currentUser()->Name, QStringLiteral("admin"));
    }
    // Accepted switch: live views stop, logout then login are logged.
    answer = true;
    logLines.clear();
    EXPECT_EQ(model->login(QStringLiteral("bob"), QStringLiteral("Password1"), false, false, true), 0);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(logLines, (QStringList{"logout admin", "login bob"}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(LoginContext::instance().currentUser()->Name, QStringLiteral("bob"));
    // No live view: switches without asking.
    previewing = 0;
    EXPECT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("Password1"), false, false, true), 0);
    EXPECT_EQ(asked, 2);
}

TEST_F(AccountModelTest, HeaderCheckStateLeavesTheSuperUserOut)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Password1"), 0);
    model->reload();
    EXPECT_EQ(headerStateAfter([&] { check(QStringLiteral("admin"), true); }), 0) << "only the super user";
    addAccount(QStringLiteral("bob"), QStringLiteral("Password1"), 1);
    model->reload();
    EXPECT_EQ(headerStateAfter([&] { check(QStringLiteral("bob"), true); }), 2);
    addAccount(QStringLiteral("carl"), QStringLiteral("Password1"), 1);
    model->reload();
    EXPECT_EQ(headerStateAfter([&] { check(QStringLiteral("bob"), true); }), 1);
    EXPECT_EQ(headerStateAfter([&] { check(QStringLiteral("carl"), true); }), 2);
    EXPECT_EQ(headerStateAfter([&] { check(QStringLiteral("bob"), false); }), 1);
    EXPECT_EQ(model->checkedUsers().size(), 1);
    model->setAllChecked(2);
    EXPECT_EQ(model->checkedUsers().size(), 3);
    EXPECT_FALSE(model->setData(model->index(1, 4), 2, Qt::EditRole));
}

TEST_F(AccountModelTest, SortOnlyByNameOrType)
{
    addAccount(QStringLiteral("bob"), QStringLiteral("Password1"), 1);
    addAccount(QStringLiteral("admin"), QStringLiteral("Password1"), 0);
    addAccount(QStringLiteral("Zoe"), QStringLiteral("Password1"), 1);
    model->reload();
    AccountSortProxy *proxy = model->createSortProxy();
    auto names = [&] {
        QStringList n;
        model->userNames(&n);
        return n;
    };
    const QStringList before = names();
    for (int col : {0, 3, 4}) {
        proxy->sort(col, Qt::DescendingOrder);
        EXPECT_EQ(names(), before) << col;
    }
    proxy->sort(1, Qt::DescendingOrder);
    EXPECT_EQ(names(), (QStringList{"bob", "admin", "Zoe"})) << "case-sensitive compare";
    proxy->sort(2, Qt::AscendingOrder);
    EXPECT_EQ(names().first(), QStringLiteral("admin"));
    model->setSortEnabled(false);
    proxy->sort(1, Qt::AscendingOrder);
    EXPECT_EQ(model->sortColumn(), 2);
}

TEST_F(AccountModelTest, DeletingAccountsKeepsTheSuperUserTheCurrentUserAndTheLogs)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Password1"), 0);
    const qint64 bob = addAccount(QStringLiteral("bob"), QStringLiteral("Password1"), 1);
    const qint64 carl = addAccount(QStringLiteral("carl"), QStringLiteral("Password1"), 1);
    ASSERT_TRUE(exec(QStringLiteral("INSERT INTO TChannelRight(UserID, GroupChannelID) VALUES(%1, 1), (%2, 1)").arg(bob).arg(carl)));
    model->reload();
    ASSERT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("Password1"), false, false, false), 0);

    // The accounts kept window arrangements of their own.
    for (qint64 id : {bob, carl})
        saveUserWindowStatus(id, WindowStatusList());

    model->deleteRow(0); // the super user's row: refused
    EXPECT_EQ(model->rowCount(), 3);
    check(QStringLiteral("admin"), true);
    check(QStringLiteral("bob"), true);
    logLines.clear();
    EXPECT_TRUE(model->deleteCheckedUsers());
    yddb::baseDb()->sendSql([](ydDataBase *) {}); // the posted TUser delete ran
    QStringList names;
    model->userNames(&names);
    EXPECT_EQ(names, (QStringList{"admin", "carl"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TUser WHERE Name = 'bob'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TChannelRight WHERE UserID = %1").arg(bob)).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TChannelRight WHERE UserID = %1").arg(carl)).toInt(), 1);
    EXPECT_EQ(logLines, QStringList{"change bob"});
    EXPECT_FALSE(userWindowStatusKept(bob)) << "a later account with bob's id would find it";
    EXPECT_TRUE(userWindowStatusKept(carl));
    EXPECT_FALSE(model->deleteCheckedUsers()) << "nothing left to delete";

    model->deleteRow(1);
    yddb::baseDb()->sendSql([](ydDataBase *) {});
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_FALSE(userWindowStatusKept(carl));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TUser")).toInt(), 1);
}

TEST_F(AccountModelTest, AddUserAppendsOnlyWhenStored)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Password1"), 0);
    model->reload();
    auto *u = new YdUser;
    u->Name = QStringLiteral("dave");
    u->Password = ydlogin::hashAccountPassword(QStringLiteral("Password2"));
    EXPECT_TRUE(model->addUser(u));
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_TRUE(model->nameExists(QStringLiteral("dave")));
    EXPECT_FALSE(model->nameExists(QStringLiteral("Dave")));
    EXPECT_EQ(model->userById(u->ID), u);
    const QList<YdUser *> normal = model->normalUsersFromTable();
    EXPECT_EQ(normal.size(), 1);
    qDeleteAll(normal);
    ASSERT_TRUE(exec(QStringLiteral("DROP TABLE TUser")));
    auto *v = new YdUser;
    v->Name = QStringLiteral("eve");
    EXPECT_FALSE(model->addUser(v));
    delete v;
    EXPECT_EQ(model->rowCount(), 2);
}

TEST_F(AccountModelTest, LoginWithTheCurrentUsersOwnNameRecordSurvivesTheSwap)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Password1"), 0);
    model->reload();
    ASSERT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("Password1"), true, true, false), 0);
    // The name passed is a member of the record that the login replaces.
    const YdUser *cur = LoginContext::instance().currentUser();
    logLines.clear();
    EXPECT_EQ(model->loginRemembered(cur->Name, true, false), 0);
    EXPECT_EQ(logLines, QStringList{"login admin"});
    cur = LoginContext::instance().currentUser();
    EXPECT_EQ(model->login(cur->Name, QStringLiteral("Password1"), false, false, true), 0);
    EXPECT_EQ(LoginContext::instance().currentUser()->Name, QStringLiteral("admin"));
}

TEST_F(AccountModelTest, LoginWithTheRememberedPasswordClearsEarlierFailures)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Password1"), 0);
    model->reload();
    ASSERT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("Password1"), false, true, false), 0);
    // Someone else tries three wrong passwords (the free ones) ...
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("guess") + QString::number(i), false, false,
                               false),
                  ydAccountTableModel::LoginWrong);
    // ... then the administrator comes in with the remembered password, as
    // with a typed one: a later typing mistake costs no wait.
    ASSERT_EQ(model->loginRemembered(QStringLiteral("admin"), false, false), 0);
    EXPECT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("Pasword1"), false, false, false),
              ydAccountTableModel::LoginWrong);
    EXPECT_EQ(model->loginWaitMs(QStringLiteral("admin")), 0);
}

// An account taken over from an older database keeps the older reversible
// password form: its right password logs in once that way and is stored as
// a digest from then on; a wrong one is refused.
TEST_F(AccountModelTest, AnOlderStoredPasswordLogsInOnceAndIsConvertedToADigest)
{
    ASSERT_TRUE(yd::storedpw::setAppKey(QByteArray(16, '\x42')));
    addAccount(QStringLiteral("admin"), QStringLiteral("Password1"), 0);
    addAccount(QStringLiteral("olduser"), QStringLiteral("unused12"), 1);
    // "abcdefgh" as the earlier stored-password cipher wrote it under this key.
    const QString older = QStringLiteral("cn7i3XlT23/i9Hoog1LjmXNEa7pKWmDJQQzz2IBbkQo=");
    ASSERT_TRUE(exec(QStringLiteral("UPDATE TUser SET Password = '%1', LastLoginPwd = '%1' WHERE Name = 'olduser'")
                         .arg(older)));
    model->reload();
    struct Case {
        QString password;
        int result;
    } cases[] = {
        {QStringLiteral("abcdefgX"), ydAccountTableModel::LoginWrong},
        {QStringLiteral("abcdefg"), ydAccountTableModel::LoginWrong},
        {QStringLiteral("abcdefgh"), ydAccountTableModel::LoginOk},
        {QStringLiteral("abcdefgh"), ydAccountTableModel::LoginOk}, // now through the digest
    };
    for (const Case &c : cases) {
        EXPECT_EQ(model->login(QStringLiteral("olduser"), c.password, false, false, false), c.result)
            << c.password.toStdString();
        clock.advance(600000);
    }
    const QString now = scalar(QStringLiteral("SELECT Password FROM TUser WHERE Name = 'olduser'")).toString();
    EXPECT_TRUE(ydlogin::isAccountPasswordHash(now));
    EXPECT_TRUE(ydlogin::verifyAccountPassword(QStringLiteral("abcdefgh"), now));
    // The older form itself is no password.
    EXPECT_EQ(model->login(QStringLiteral("olduser"), older, false, false, false), ydAccountTableModel::LoginWrong);
}
