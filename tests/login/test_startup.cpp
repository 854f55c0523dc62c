// Start-up and switch-user runs of the login dialogs.

#include "dialog_base.h"
#include "language_text.h"
#include "login_fixture.h"
#include "loginstartup.h"
#include "logincontext.h"
#include "widget_superuser_register.h"
#include "widget_userlogin.h"
#include "ydaccounttablemodel.h"
#include "ydcombobox.h"
#include "ydlineedit.h"
#include "ydusertable.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QPushButton>
#include <QTimer>

using namespace logintest;
using ydlogin::FirstAdminResult;

namespace {

class StartupTest : public LoginTest {
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        model = std::make_unique<ydAccountTableModel>();
        LoginContext::instance().setAccountModel(model.get());
        // Settings writes are swallowed, so a login in these tests leaves no setting behind
        // through this hook.
        LoginContext::instance().hooks().writeSetting = [](const QString &, const QVariant &) {};
        // The only account at the start. Tests that need the switch-user window have to add a
        // second one.
        addAccount(QStringLiteral("admin"), QStringLiteral("Admin123"), 0);
    }
    void TearDown() override
    {
        model.reset();
        LoginTest::TearDown();
    }
    // When the login window shows: records it and runs `drive` on it.
    void whenLoginShows(std::function<void(Widget_UserLogin *)> drive)
    {
        // The login window runs its own event loop and blocks the caller, so this must be armed
        // before the window is opened. The zero timer then fires inside that loop, when the dialog
        // is the active modal widget.
        QTimer::singleShot(0, [this, drive] {
            auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            // A failed ASSERT leaves only this lambda, not the test that armed it.
            ASSERT_NE(dlg, nullptr);
            auto *w = qobject_cast<Widget_UserLogin *>(dlg->content());
            ASSERT_NE(w, nullptr);
            ++shown;
            drive(w);
            // A successful login has already closed the dialog. Otherwise it is closed here with
            // -1, so that the blocked run call returns and reports false.
            if (dlg->isVisible())
                dlg->done(-1);
        });
    }
    std::unique_ptr<ydAccountTableModel> model;
    int shown = 0;
};

} // namespace

TEST_F(StartupTest, AutomaticLoginSkipsTheWindowWhileThePasswordStands)
{
    // The first true ticks automatic login, the second the remembered password; 0 means that the
    // login succeeded.
    ASSERT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("Admin123"), true, true, false), 0);
    // The model has to read the accounts again before the start-up can see the flags that the
    // login saved.
    model->reload();
    EXPECT_TRUE(ydlogin::runStartupLogin(FirstAdminResult::NotNeeded, false));
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(toasts.isEmpty());

    // The password changed since: toast 888, then the window.
    YdUserTable t;
    std::unique_ptr<YdUser> u(t.getUserByName(QStringLiteral("admin")));
    // Puts a different stored password in place, so the automatic login that worked above must now
    // be refused.
    u->Password = QStringLiteral("$pbkdf2-sha256$1000$AAAAAAAAAAAAAAAAAAAAAA==$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    ASSERT_TRUE(t.updateUser(u.get()));
    model->reload();
    // Nothing is done in the window; the helper only counts it and closes it.
    whenLoginShows([](Widget_UserLogin *) {});
    EXPECT_FALSE(ydlogin::runStartupLogin(FirstAdminResult::NotNeeded, false)) << "window closed";
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(toasts, QStringList{languageText(888)});
}

TEST_F(StartupTest, LoginWindowResultDecidesAndDevicePageFollowsTheLastLoginType)
{
    whenLoginShows([](Widget_UserLogin *w) {
        // The second argument of runStartupLogin is true here, and the window opens on page 1.
        // OnLoginTypeChange then moves it to the account login.
        EXPECT_EQ(w->loginStackedWidget->currentIndex(), 1);
        w->OnLoginTypeChange();
        w->m_EdtAccountName->setEditText(QStringLiteral("admin"));
        // The slot is called directly, so the test does not depend on setEditText triggering it.
        w->OnAccountNameChange(QStringLiteral("admin"));
        w->m_EdtAccountPwd->setText(QStringLiteral("Admin123"));
        w->loginResponse();
    });
    EXPECT_TRUE(ydlogin::runStartupLogin(FirstAdminResult::NotNeeded, true));
    EXPECT_EQ(shown, 1);
    // The two other set-up results decide without a window: Cancelled gives false,
    // CreatedAndLoggedIn gives true, and the counter stays at 1.
    EXPECT_FALSE(ydlogin::runStartupLogin(FirstAdminResult::Cancelled, false)) << "set-up closed: the program ends";
    EXPECT_TRUE(ydlogin::runStartupLogin(FirstAdminResult::CreatedAndLoggedIn, false));
    EXPECT_EQ(shown, 1);
}

// A customer build hides the remember-password box unless the user ini
// shows it; the standard build always shows it.
TEST_F(StartupTest, TheRememberPasswordBoxFollowsTheCustomerSetting)
{
    struct Case {
        bool optional, show, visible;
    } cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
    LoginSettings &settings = LoginContext::instance().settings();
    for (const Case &c : cases) {
        settings.rememberPwdOptional = c.optional;
        settings.showRememberPwd = c.show;
        // Starts as the opposite of the expected value, so the check also fails when the window
        // never showed.
        bool visible = !c.visible;
        whenLoginShows([&](Widget_UserLogin *w) { visible = w->m_pChkRememberPwd->isVisibleTo(w); });
        EXPECT_FALSE(ydlogin::runStartupLogin(FirstAdminResult::NotNeeded, false));
        EXPECT_EQ(visible, c.visible) << c.optional << c.show;
    }
    // The settings belong to the shared LoginContext instance, so they are put back for later
    // tests.
    settings.rememberPwdOptional = false;
    settings.showRememberPwd = true;
}

TEST_F(StartupTest, TheStartUpLoginWindowHasNoFrameTitleAndTheSwitchWindowHasOne)
{
    // Both start with the wrong answer, so each check needs its window to have been seen.
    bool startUpTitle = true, switchTitle = false;
    whenLoginShows([&](Widget_UserLogin *w) {
        auto *dlg = qobject_cast<Dialog_Base *>(w->window());
        ASSERT_NE(dlg, nullptr);
        startUpTitle = dlg->titleBar()->isVisible();
    });
    EXPECT_FALSE(ydlogin::runStartupLogin(FirstAdminResult::NotNeeded, false));
    EXPECT_FALSE(startUpTitle);
    // Without a second account runSwitchUser shows a toast and no window.
    addAccount(QStringLiteral("bob"), QStringLiteral("Bobby123"), 1);
    whenLoginShows([&](Widget_UserLogin *w) { switchTitle = w->window()->findChild<Dialog_TitleBar *>()->isVisible(); });
    EXPECT_FALSE(ydlogin::runSwitchUser());
    EXPECT_TRUE(switchTitle);
}

TEST_F(StartupTest, SwitchUserNeedsASecondAccount)
{
    EXPECT_FALSE(ydlogin::runSwitchUser());
    EXPECT_EQ(toasts, QStringList{languageText(285)});
    EXPECT_EQ(shown, 0);
    addAccount(QStringLiteral("bob"), QStringLiteral("Bobby123"), 1);
    whenLoginShows([](Widget_UserLogin *w) {
        // Switching users offers account login only, so the button for device login must be
        // hidden.
        EXPECT_FALSE(w->m_LBtnDeviceLogin->isVisibleTo(w));
    });
    EXPECT_FALSE(ydlogin::runSwitchUser());
    EXPECT_EQ(shown, 1);
}

// The program's first face stays above every other window until it is
// answered, whether it opens at once or after a refused automatic login.
TEST_F(StartupTest, TheStartUpLoginWindowStaysOnTop)
{
    bool onTop = false;
    // The flag belongs to the top-level dialog, so it is read from window() and not from the login
    // widget.
    whenLoginShows([&](Widget_UserLogin *w) { onTop = w->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint); });
    EXPECT_FALSE(ydlogin::runStartupLogin(FirstAdminResult::NotNeeded, false));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(onTop);
}

// Auto Login ticked and Remember Password unticked afterwards: the start-up
// still logs in by itself, and the account keeps its unticked box.
TEST_F(StartupTest, AutomaticLoginDoesNotNeedTheRememberedPasswordBox)
{
    // Automatic login is ticked and the remembered password is not: the arguments are true, then
    // false.
    ASSERT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("Admin123"), true, false, false), 0);
    model->reload();
    // Should the window show after all, it is counted and closed.
    QTimer::singleShot(0, [this] {
        // whenLoginShows cannot be used here, because it fails the test when no window is active,
        // which is the expected outcome.
        if (auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget())) {
            ++shown;
            dlg->done(-1);
        }
    });
    EXPECT_TRUE(ydlogin::runStartupLogin(FirstAdminResult::NotNeeded, false));
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(toasts.isEmpty());
    // Logging in automatically must not tick the box again in the stored account.
    EXPECT_EQ(scalar(QStringLiteral("SELECT RememberPwd FROM TUser WHERE Name = 'admin'")).toInt(), 0);
}
