/*
 * Decides whether a login window is needed and runs it modally. Start-up first tries the ways in
 * that need no window, an account just created or a remembered password, and falls through to the
 * window when they fail; switching users goes straight to it once a second account exists. Both
 * treat dialog result 1 as a logged-in user and any other result as none.
 */
#include "loginstartup.h"

#include "dialog_base.h"
#include "language_text.h"
#include "logincontext.h"
#include "widget_superuser_register.h"
#include "widget_userlogin.h"
#include "ydaccounttablemodel.h"
#include "ydusertable.h"

namespace ydlogin {

namespace {
int runLoginWindow(int switching, bool devicePage)
{
    auto *content = new Widget_UserLogin(nullptr, switching);
    Dialog_Base dlg(content, QString());
    // At start-up the login window is the program's first face: no frame title.
    if (switching == 0)
        dlg.titleBar()->hide();
    dlg.setWindowModality(Qt::ApplicationModal);
    if (devicePage)
        content->setPage(true);
    const LoginSettings &settings = LoginContext::instance().settings();
    if (switching == 0 && settings.rememberPwdOptional)
        content->setRememberPwdVisible(settings.showRememberPwd);
    // At start-up nothing else of the program is on screen to return to.
    if (switching == 0)
        dlg.setStaysOnTop(true);
    dlg.raise();
    dlg.activateWindow();
    content->focusInput();
    return dlg.exec();
}
} // namespace

bool runStartupLogin(FirstAdminResult setup, bool lastLoginWasDevice)
{
    LoginContext &ctx = LoginContext::instance();
    const bool local = ctx.settings().completeVersion;
    if (setup == FirstAdminResult::Cancelled)
        return false;
    if (local && setup == FirstAdminResult::CreatedAndLoggedIn)
        return true;
    if (local) {
        const YdUser *cur = ctx.currentUser();
        if (cur && cur->AutoLogin) {
            ydAccountTableModel *model = ctx.accountModel();
            if (ydAccountTableModel::isAutoLoginValid(cur) && model
                && model->loginRemembered(cur->Name, true, false, cur->RememberPwd) == ydAccountTableModel::LoginOk)
                return true;
            ctx.showMessage(languageText(888), false);
        }
    }
    // Reached after a refused automatic login too. Without local accounts the device page is not
    // requested here, whatever the last login was.
    return runLoginWindow(0, local && lastLoginWasDevice) == 1;
}

bool runSwitchUser()
{
    YdUserTable t;
    // The user table is counted rather than the account model, whose list for a normal user holds
    // just their own row.
    if (t.countUsers() <= 1) {
        LoginContext::instance().showMessage(languageText(285), false);
        return false;
    }
    return runLoginWindow(1, false) == 1;
}

} // namespace ydlogin
