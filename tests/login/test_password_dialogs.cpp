// Administrator password reset, lock screen and device password change.

#include "accountpassword.h"
#include "device_login_mode.h"
#include "language_text.h"
#include "login_fixture.h"
#include "logincontext.h"
#include "loginthrottle.h"
#include "widget_account_lock.h"
#include "widget_changepwd.h"
#include "widget_resetpwd.h"
#include "widget_userlogin.h"
#include "ydaccounttablemodel.h"
#include "ydcombobox.h"
#include "ydlineedit.h"
#include "yduserpwdtable.h"
#include "ydusertable.h"

#include <QCheckBox>
#include <QValidator>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

using namespace logintest;

namespace {

// Gives each test an administrator account and two security answers, which are stored in the same
// hashed form as passwords. The administrator's stored password is read back into oldStored before
// a test can change it, because the reset dialog is handed that form and not the clear text.
class ResetTest : public LoginTest {
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        addAccount(QStringLiteral("admin"), QStringLiteral("Admin123"), 0);
        YdUserPwdTable t;
        t.insertAll({{1, ydlogin::hashAccountPassword(QStringLiteral("Rex"))},
                      {8, ydlogin::hashAccountPassword(QStringLiteral("Paris"))}});
        YdUserTable u;
        // getAdminUser() returns a new object that the caller has to free, hence the unique_ptr.
        std::unique_ptr<YdUser> admin(u.getAdminUser());
        oldStored = admin->Password;
    }
    QString oldStored;
};

} // namespace

TEST_F(ResetTest, QuestionsShownAndAnswersComparedExactly)
{
    struct Case {
        QString a1, a2;
        bool accepted;
    } cases[] = {
        {QStringLiteral("rex"), QStringLiteral("Paris"), false}, // case matters
        {QStringLiteral("Rex"), QStringLiteral("Pari"), false},
        {QStringLiteral("Paris"), QStringLiteral("Rex"), false}, // order matters
        {QString(), QString(), false},
        {QStringLiteral("Rex"), QStringLiteral("Paris"), true},
    };
    for (const Case &c : cases) {
        // The throttle for answers is shared by all dialogs and outlives each of them. Without a
        // fresh one per row, the refusals of the first four rows could add up to a wait, and the
        // right answers in the last row would be turned away.
        ydlogin::LoginThrottle::securityAnswers() = ydlogin::LoginThrottle();
        Widget_ResetPwd w;
        // The stored question ids are 1 and 8, and the label number is the id plus 867: 868 and
        // 875.
        EXPECT_EQ(w.m_pEdtQ1->text(), languageText(868));
        EXPECT_EQ(w.m_pEdtQ2->text(), languageText(875));
        EXPECT_FALSE(w.m_pEdtQ1->isEnabled());
        w.m_pEdtAnswer1->setText(c.a1);
        w.m_pEdtAnswer2->setText(c.a2);
        w.onBtnNextClicked();
        // Page 0 asks the questions and page 1 takes the new password, so the page index tells
        // whether the answers were accepted.
        EXPECT_EQ(w.pages()->currentIndex(), c.accepted ? 1 : 0) << c.a1.toStdString();
        EXPECT_EQ(w.m_Labsta1->text(), c.accepted ? QString() : languageText(877));
    }
}

TEST_F(ResetTest, RepeatedWrongAnswersAreSlowedDown)
{
    Widget_ResetPwd w;
    // The clock does not move during these tries. Three failures are free and the fourth starts a
    // wait, so a wait is surely running when the loop ends.
    for (int i = 0; i < 5; ++i) {
        w.m_pEdtAnswer1->setText(QStringLiteral("guess") + QString::number(i));
        w.m_pEdtAnswer2->setText(QStringLiteral("x"));
        w.onBtnNextClicked();
    }
    // The right answers wait for the delay, then pass.
    w.m_pEdtAnswer1->setText(QStringLiteral("Rex"));
    w.m_pEdtAnswer2->setText(QStringLiteral("Paris"));
    w.onBtnNextClicked();
    EXPECT_EQ(w.pages()->currentIndex(), 0);
    // The test asks the shared throttle for the time left, under the dialog's own key, so it does
    // not depend on the policy's numbers. Nothing is typed again before the next click: a refusal
    // because of the wait must leave both answers in their fields.
    clock.advance(ydlogin::LoginThrottle::securityAnswers().remainingMs(Widget_ResetPwd::throttleKey()));
    w.onBtnNextClicked();
    EXPECT_EQ(w.pages()->currentIndex(), 1);
}

// After repeated failures every door waits before it checks again. The
// rightful operator who comes during that wait is told to wait, and for how
// long, never that the password (or the answers) are wrong: that would send
// them to the password reset. With the default delay (three free failures,
// then 1 s doubling) the fifth failure starts a wait of 2 s.
TEST_F(ResetTest, ARightPasswordDuringTheDelayIsToldToWaitAndHowLong)
{
    YdUserTable users;
    LoginContext::instance().setCurrentUser(users.getAdminUser());
    ydAccountTableModel model;
    // The context is a singleton and gets the address of a local object, so the last statement of
    // the test takes the model out again before it goes out of scope.
    LoginContext::instance().setAccountModel(&model);
    model.reload();

    // Puts one face on three different widgets so that a single loop can drive them: attempt
    // enters a secret and presses the button, tip reads the message shown, and opened tells
    // whether the way in was granted. The closures hold the widget by shared_ptr and so keep it
    // alive as long as they exist.
    struct Door {
        std::shared_ptr<QWidget> widget;
        std::function<void(const QString &)> attempt;
        std::function<QString()> tip;
        std::function<bool()> opened;
    };
    // Keys are added to whatever the field holds, so the text of the previous attempt has to be
    // cleared first.
    const auto typeInto = [](QLineEdit *field, const QString &text) {
        field->clear();
        QTest::keyClicks(field, text);
    };
    // Holds a function that makes the door instead of a finished one, so each widget is built only
    // when its turn comes.
    const struct Case {
        const char *name;
        std::function<Door()> make;
        QString right;
        int wrongText, waitText;
    } cases[] = {
        {"login window",
         [&] {
             auto w = std::make_shared<Widget_UserLogin>(nullptr, 0);
             // The spy sits in a shared_ptr because std::function needs closures that can be
             // copied, and a QSignalSpy can't be.
             auto done = std::make_shared<QSignalSpy>(w.get(), &Widget_DialogBase::doneRequest);
             w->m_EdtAccountName->setEditText(QStringLiteral("admin"));
             w->OnAccountNameChange(QStringLiteral("admin"));
             return Door{w,
                         [w, typeInto](const QString &p) {
                             typeInto(w->m_EdtAccountPwd, p);
                             QTest::mouseClick(w->m_pBtnAccountLogin, Qt::LeftButton);
                         },
                         [w] { return w->m_pLabTips->text(); }, [done] { return done->count() == 1; }};
         },
         QStringLiteral("Admin123"), 890, 3490},
        {"lock bar",
         [&] {
             auto w = std::make_shared<Widget_Account_Lock>();
             auto unlocked = std::make_shared<QSignalSpy>(w.get(), &Widget_Account_Lock::UnlockApp);
             return Door{w,
                         [w, typeInto](const QString &p) {
                             typeInto(w->m_pEdtPassword, p);
                             QTest::mouseClick(w->m_pBtnLogin, Qt::LeftButton);
                         },
                         [w] { return w->lastTip(); }, [unlocked] { return unlocked->count() == 1; }};
         },
         QStringLiteral("Admin123"), 853, 3490},
        {"reset answers",
         [&] {
             auto w = std::make_shared<Widget_ResetPwd>();
             return Door{w,
                         [w, typeInto](const QString &a) {
                             // Only the first answer varies and the second is right each time. One
                             // text per attempt is therefore enough, as at the other two doors.
                             typeInto(w->m_pEdtAnswer1, a);
                             typeInto(w->m_pEdtAnswer2, QStringLiteral("Paris"));
                             QTest::mouseClick(w->m_pBtnNext, Qt::LeftButton);
                         },
                         [w] { return w->m_Labsta1->text(); }, [w] { return w->pages()->currentIndex() == 1; }};
         },
         QStringLiteral("Rex"), 877, 3491},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Door door = c.make();
        door.widget->show();
        // Four attempts fit without moving the clock: three failures are free, and the fourth is
        // still checked because its wait begins only after it. So each of them must report a wrong
        // password or answer and not a wait.
        for (int i = 0; i < 4; ++i) {
            door.attempt(QStringLiteral("guess") + QString::number(i));
            EXPECT_EQ(door.tip(), languageText(c.wrongText)) << "try " << i;
        }
        clock.advance(1000); // the fourth failure's wait has passed
        door.attempt(QStringLiteral("guess4"));
        EXPECT_EQ(door.tip(), languageText(c.wrongText));
        // The fifth failure asks for 2 s: the right password is told so.
        door.attempt(c.right);
        EXPECT_FALSE(door.opened());
        EXPECT_EQ(door.tip(), languageText(c.waitText).arg(2));
        // 0.5 s left is told as a whole second.
        clock.advance(1500);
        // An attempt during the wait must not count as another failure. The time left is 2000 -
        // 1500 = 500 ms, rounded up to 1 s. Had the attempt before been counted as the sixth
        // failure, a new wait of 4000 ms would have 2500 ms left, and the tip would say 3.
        door.attempt(c.right);
        EXPECT_FALSE(door.opened());
        EXPECT_EQ(door.tip(), languageText(c.waitText).arg(1));
        // This brings the time to exactly 2000 ms after the fifth failure. The door opens as soon
        // as nothing is left of the wait, not one tick later.
        clock.advance(500);
        door.attempt(c.right);
        EXPECT_TRUE(door.opened());
    }
    LoginContext::instance().setAccountModel(nullptr);
}

TEST_F(ResetTest, MissingQuestionsAcceptNoAnswer)
{
    // Only question 1 remains. The dialog must not settle for the one answer it could still
    // compare, so even the right "Rex" stays on the first page, and no question text is shown.
    ASSERT_TRUE(exec(QStringLiteral("DELETE FROM TUserPwdSecurity WHERE QuestionID = 8")));
    Widget_ResetPwd w;
    EXPECT_TRUE(w.m_pEdtQ1->text().isEmpty());
    w.m_pEdtAnswer1->setText(QStringLiteral("Rex"));
    w.onBtnNextClicked();
    EXPECT_EQ(w.pages()->currentIndex(), 0);
    // There are two rows again, but one has an id without a text. This shows that counting the
    // rows is not enough and that the ids matter as well. A second dialog is built because the
    // first already took its questions from the earlier rows.
    ASSERT_TRUE(exec(QStringLiteral("UPDATE TUserPwdSecurity SET QuestionID = 12")));
    ASSERT_TRUE(exec(QStringLiteral("INSERT INTO TUserPwdSecurity VALUES(3, 'x')")));
    Widget_ResetPwd bad;
    bad.m_pEdtAnswer1->setText(QStringLiteral("Rex"));
    bad.onBtnNextClicked();
    EXPECT_EQ(bad.pages()->currentIndex(), 0) << "question id outside the ten texts";
}

TEST_F(ResetTest, NewPasswordMessagesAndTheResetItself)
{
    // A label of 0 marks the row that is accepted. It has to come last, because it changes the
    // password that the rows before it rely on.
    struct Case {
        QString pwd, confirm;
        int label;
    } cases[] = {
        {QStringLiteral("Short12"), QStringLiteral("Short12"), 1212},
        {QStringLiteral("Longer123"), QStringLiteral("Longer124"), 852},
        {QStringLiteral("Admin123"), QStringLiteral("Admin123"), 2773},
        {QString(11, QChar(0x4E2D)), QString(11, QChar(0x4E2D)), 2613}, // 33 UTF-8 bytes: the password length text
        {QStringLiteral("Brandnew1"), QStringLiteral("Brandnew1"), 0},
    };
    ydAccountTableModel model;
    LoginContext::instance().setAccountModel(&model);
    // login() returns 0 when the password is accepted and -1 when it is refused, as the two logins
    // at the end of the test show.
    ASSERT_EQ(model.login(QStringLiteral("admin"), QStringLiteral("Admin123"), true, true, false), 0);
    for (const Case &c : cases) {
        Widget_ResetPwd w;
        // The dialog receives the stored form, so it can recognise the unchanged "Admin123" only
        // by verifying the new password against that form, not by comparing texts.
        w.setOldPassword(oldStored);
        w.m_pEdtAnswer1->setText(QStringLiteral("Rex"));
        w.m_pEdtAnswer2->setText(QStringLiteral("Paris"));
        w.onBtnNextClicked();
        // The spy is attached after the answers have passed, so it counts only what the finish
        // button sends.
        QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
        w.m_pEdtPwd->setText(c.pwd);
        w.m_pEdtPwdConfirm->setText(c.confirm);
        w.onBtnFinishClicked();
        EXPECT_EQ(w.m_Labsta2->text(), c.label ? languageText(c.label) : QString()) << c.pwd.toStdString();
        EXPECT_EQ(done.count(), c.label ? 0 : 1);
    }
    YdUserTable t;
    std::unique_ptr<YdUser> admin(t.getAdminUser());
    // The account is read from the database again. The length is kept in a field of its own
    // because the hash does not reveal it: "Brandnew1" has 9 characters.
    EXPECT_EQ(admin->PwdLength, 9);
    EXPECT_FALSE(ydAccountTableModel::isAutoLoginValid(admin.get())) << "auto login ends with the reset";
    EXPECT_EQ(model.login(QStringLiteral("admin"), QStringLiteral("Admin123"), false, false, false), -1);
    EXPECT_EQ(model.login(QStringLiteral("admin"), QStringLiteral("Brandnew1"), false, false, false), 0);
}

// A reset the database refuses says so and keeps the dialog open; the old
// password still logs in.
TEST_F(ResetTest, ARefusedResetWriteIsTold)
{
    // The trigger makes each UPDATE that touches a row of TUser fail, while reading still works.
    // It stays in place until the end, so the login with the old password must also succeed when
    // nothing can be updated in that table.
    ASSERT_TRUE(exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON TUser BEGIN SELECT RAISE(ABORT, 'full'); END")));
    Widget_ResetPwd w;
    w.setOldPassword(oldStored);
    w.m_pEdtAnswer1->setText(QStringLiteral("Rex"));
    w.m_pEdtAnswer2->setText(QStringLiteral("Paris"));
    w.onBtnNextClicked();
    QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
    w.m_pEdtPwd->setText(QStringLiteral("Brandnew1"));
    w.m_pEdtPwdConfirm->setText(QStringLiteral("Brandnew1"));
    w.onBtnFinishClicked();
    // No doneRequest means that the dialog has not reported success. The operator sees the message
    // and still has the page in front of them.
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(w.m_Labsta2->text(), languageText(691));
    ydAccountTableModel model;
    LoginContext::instance().setAccountModel(&model);
    EXPECT_EQ(model.login(QStringLiteral("admin"), QStringLiteral("Admin123"), false, false, false), 0);
    LoginContext::instance().setAccountModel(nullptr);
}

TEST_F(ResetTest, LockScreenUnlocksWithTheCurrentPasswordOnly)
{
    YdUserTable t;
    LoginContext::instance().setCurrentUser(t.getAdminUser());
    int unlockLogs = 0;
    LoginContext::instance().hooks().logUnlockScreen = [&] { ++unlockLogs; };
    Widget_Account_Lock lock;
    QSignalSpy unlocked(&lock, &Widget_Account_Lock::UnlockApp);
    // An empty text, a wrong case and an overlong text must all get the same tip. There are three
    // of them, which is as many as the policy lets pass freely, so the right password that follows
    // is checked without a wait.
    for (const QString &wrong : {QString(), QStringLiteral("admin123"), QString(50, QLatin1Char('A'))}) {
        lock.m_pEdtPassword->setText(wrong);
        lock.login();
        EXPECT_EQ(lock.lastTip(), languageText(853));
    }
    EXPECT_EQ(unlocked.count(), 0);
    lock.m_pEdtPassword->setText(QStringLiteral("Admin123"));
    // The key goes to the bar itself and not to the password field, so the bar has to handle
    // Return on its own.
    QTest::keyClick(&lock, Qt::Key_Return);
    EXPECT_EQ(unlocked.count(), 1);
    EXPECT_EQ(unlockLogs, 1);

    // Device-login mode compares the device password.
    DeviceLoginMode = 1;
    LoginContext::instance().hooks().deviceLoginPassword = [] { return QStringLiteral("dev!pass"); };
    lock.m_pEdtPassword->setText(QStringLiteral("Admin123"));
    lock.login();
    EXPECT_EQ(unlocked.count(), 1);
    lock.m_pEdtPassword->setText(QStringLiteral("dev!pass"));
    lock.login();
    EXPECT_EQ(unlocked.count(), 2);

    // Repeated failures: even the right password waits for the delay.
    for (int i = 0; i < 5; ++i) {
        lock.m_pEdtPassword->setText(QStringLiteral("guess"));
        lock.login();
    }
    lock.m_pEdtPassword->setText(QStringLiteral("dev!pass"));
    lock.login();
    EXPECT_EQ(unlocked.count(), 2);
    clock.advance(ydlogin::LoginThrottle::accounts().remainingMs(Widget_Account_Lock::throttleKey()));
    // The field is not filled again, so the typed password must have survived the refusal during
    // the wait.
    lock.login();
    EXPECT_EQ(unlocked.count(), 3);
}

TEST_F(ResetTest, LockScreenOfADeviceWithoutPasswordUnlocksWithAnEmptyField)
{
    // The device password as the device record holds it: an empty stored
    // credential reads back as a null text.
    struct Case {
        const char *name;
        bool deviceLogin; // a device-login item is there to compare with
        QString devicePassword;
        QString typed;
        bool unlocks;
    } cases[] = {
        {"empty password, empty field", true, QString(), QString(), true},
        {"empty password, typed text", true, QString(), QStringLiteral("x"), false},
        {"password, empty field", true, QStringLiteral("dev!pass"), QString(), false},
        {"password typed with a blank", true, QStringLiteral("dev!pass"), QStringLiteral("dev!pass "), false},
        {"no device-login item", false, QString(), QString(), false},
    };
    DeviceLoginMode = 1;
    for (const Case &c : cases) {
        // Two situations have to be told apart although both lack a password. A hook that returns
        // a null text means a device whose password is empty, so an empty field unlocks. No hook
        // at all means there is nothing to compare with, so the same empty field must not unlock.
        if (c.deviceLogin)
            LoginContext::instance().hooks().deviceLoginPassword = [p = c.devicePassword] { return p; };
        else
            LoginContext::instance().hooks().deviceLoginPassword = nullptr;
        // The refused rows would otherwise add up under the lock's shared key, and a later row
        // could fail because of a wait instead of its password.
        ydlogin::LoginThrottle::accounts().recordSuccess(Widget_Account_Lock::throttleKey());
        Widget_Account_Lock lock;
        QSignalSpy unlocked(&lock, &Widget_Account_Lock::UnlockApp);
        lock.m_pEdtPassword->setText(c.typed);
        QTest::keyClick(&lock, Qt::Key_Return);
        EXPECT_EQ(unlocked.count(), c.unlocks ? 1 : 0) << c.name;
    }
}

TEST_F(ResetTest, LockBarDragReportsEachMove)
{
    // Each signal carries the distance from the previous position, not from where the button went
    // down. From (10, 10) to (15, 12) is (5, 2), and on to (25, 22) is (10, 10); measured from the
    // press, the second would be (15, 12).
    Widget_Account_Lock lock;
    QSignalSpy moved(&lock, &Widget_Account_Lock::moveWindowRequest);
    QTest::mousePress(&lock, Qt::LeftButton, {}, QPoint(10, 10));
    // In a move event no button has changed, so the button is NoButton, while the held left button
    // appears among the buttons. That second value is what marks the move as a drag.
    QMouseEvent m1(QEvent::MouseMove, QPoint(15, 12), lock.mapToGlobal(QPoint(15, 12)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&lock, &m1);
    QMouseEvent m2(QEvent::MouseMove, QPoint(25, 22), lock.mapToGlobal(QPoint(25, 22)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&lock, &m2);
    QTest::mouseRelease(&lock, Qt::LeftButton, {}, QPoint(25, 22));
    ASSERT_EQ(moved.count(), 2);
    EXPECT_EQ(moved[0][0].toPoint(), QPoint(5, 2));
    EXPECT_EQ(moved[1][0].toPoint(), QPoint(10, 10));
    lock.hideHints();
    // The bar is never shown in this test, so isVisible() would be false in any case.
    // isVisibleTo() asks whether the field would appear if its parent did, and so notices that
    // hideHints() hid it.
    EXPECT_FALSE(lock.m_pEdtPassword->isVisibleTo(&lock));
}

namespace {
// A rule with fixed answers. It reports itself as loaded, and the sequence 7 lets the test
// recognise that the dialog passes on the number of this very rule.
class FakeRule : public ydlogin::DevicePasswordRule {
public:
    bool loaded = true;
    bool isLoaded() const override { return loaded; }
    QString hintText() const override { return QStringLiteral("hint"); }
    QString publicKey() const override { return QStringLiteral("pk"); }
    quint32 sequence() const override { return 7; }
};
} // namespace

TEST_F(ResetTest, ChangePasswordLengthsRuleAndActivation)
{
    // Both limits are inclusive, so the table tries each one and its neighbour outside: 7 and 16
    // are refused, 8 and 15 are accepted. The same text goes into both fields, so that length
    // alone decides.
    struct Case {
        int length;
        bool accepted;
    } cases[] = {{7, false}, {8, true}, {15, true}, {16, false}};
    for (const Case &c : cases) {
        widget_ChangePwd w;
        QSignalSpy changed(&w, &widget_ChangePwd::changePwd);
        const QString pwd(c.length, QLatin1Char('a'));
        w.m_pEdtNewPwd->setText(pwd);
        w.m_pEdtConPwd->setText(pwd);
        w.onBtnOKClicked();
        EXPECT_EQ(changed.count(), c.accepted ? 1 : 0) << c.length;
        EXPECT_EQ(w.m_pLabTip->text(), c.accepted ? QString() : languageText(1733).arg(8).arg(15));
    }
    widget_ChangePwd r;
    FakeRule rule;
    r.setPasswordRule(&rule);
    // With a loaded rule the result leaves through encryChangePwd, a different signal from the
    // changePwd of the plain case. Three letters would fail the length check if it still applied.
    QSignalSpy enc(&r, &widget_ChangePwd::encryChangePwd);
    r.m_pEdtNewPwd->setText(QStringLiteral("abc"));
    r.m_pEdtConPwd->setText(QStringLiteral("abc"));
    r.onBtnOKClicked();
    EXPECT_EQ(enc.count(), 1) << "a loaded rule takes any length";
    EXPECT_EQ(r.ruleSequence(), 7u);

    widget_ChangePwd a;
    a.setActivationOptions(true, false, true);
    a.m_pEdtNewPwd->setText(QStringLiteral("abcdefgh"));
    a.m_pEdtConPwd->setText(QStringLiteral("abcdefgh"));
    // The new password is valid and confirmed, so the empty activation password is the only thing
    // left to refuse.
    a.m_pLineActivationPwd->clear();
    a.onBtnOKClicked();
    EXPECT_EQ(a.m_pLabTip->text(), languageText(3206));
    // The hook stands in for the operator who declines the warning. It has to be set before the
    // box is ticked, because ticking asks it at once. On false the box goes back to unticked and
    // the activation field stays usable.
    LoginContext::instance().hooks().confirmSyncWarning = [](QWidget *) { return false; };
    a.m_pChkActivation->setChecked(true);
    EXPECT_FALSE(a.m_pChkActivation->isChecked()) << "warning cancelled";
    EXPECT_TRUE(a.m_pLineActivationPwd->isEnabled());
    // Cancelling also sends changePwd, with an empty password as its first argument. A receiver
    // must take an empty text as a cancel and never as a new password.
    QSignalSpy cancel(&a, &widget_ChangePwd::changePwd);
    a.onBtnCancelClicked();
    ASSERT_EQ(cancel.count(), 1);
    EXPECT_TRUE(cancel[0][0].toString().isEmpty());

    // Printable ASCII only.
    widget_ChangePwd p;
    // A blank and a tilde are accepted, the two ends of the printable range. The accented letter
    // lies above ASCII and the tab is a control character below the blank, so both are refused.
    struct Input {
        QString text;
        bool ok;
    } inputs[] = {{QStringLiteral("abc d~!"), true}, {QString::fromUtf8("ab\xC3\xA9"), false},
                  {QStringLiteral("tab\there"), false}};
    // The row is copied because validate() takes its text by non-const reference and may change
    // it. Only Acceptable counts as a pass, so Intermediate is a refusal here like Invalid.
    for (Input in : inputs) {
        int pos = 0;
        EXPECT_EQ(p.m_pEdtNewPwd->validator()->validate(in.text, pos) == QValidator::Acceptable, in.ok)
            << in.text.toStdString();
    }
}
