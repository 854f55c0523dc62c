/*
 * Sets up the first administrator: a two-page form takes a password and two security answers, and
 * runFirstAdministratorSetup decides whether it is needed, shows it and saves the account.
 * onBtnNextClicked keeps the hashed password and its length in the form, and onBtnFinishClicked
 * writes the answers and ends the dialog with 1. The set-up function then reads the password back
 * from the form, so the answers are stored before the account is. A hand-painted strip at the top
 * of each page shows the progress from a step number.
 */
#include "widget_superuser_register.h"

#include "accountpassword.h"
#include "language_text.h"
#include "logincontext.h"
#include "skin_paths.h"
#include "widget_cipherstrength.h"
#include "ydaccounttablemodel.h"
#include "ydcombobox.h"
#include "ydlineedit.h"
#include "yduserpwdtable.h"
#include "ydusertable.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace {
// The steps' names: the current one blue, a later one grey, each dark
// enough to read on the band (the lighter blue and grey stood out from it by
// 2.7:1 and 1.5:1).
const QColor kBackground(213, 230, 239), kPen(94, 165, 210), kPale(243, 246, 247), kCaption(26, 95, 148),
    kCaptionLater(80, 95, 106);

// Draws with the painter's current pen, so the caller sets the colour first. Dots are 6 pixels
// apart: three from x0 = 100 fall at 100, 106 and 112. A count of zero draws nothing.
void drawDots(QPainter &p, int x0, int count, int y)
{
    for (int i = 0; i < count; ++i)
        p.drawPoint(x0 + 6 * i, y);
}
} // namespace

Widget_Register_Wizard::Widget_Register_Wizard(QWidget *parent) : QWidget(parent) {}

void Widget_Register_Wizard::setStep(int step)
{
    m_step = step;
    // Schedules a repaint instead of painting at once, so several calls in a row can end in a
    // single paint.
    update();
}

void Widget_Register_Wizard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int W = width(), H = height();
    p.fillRect(rect(), kBackground);
    QPen pen(kPen, 2);
    p.setPen(pen);
    // Multiplied before dividing, because 44 / 100 alone is 0 in integers. At a height of 100 the
    // dots lie at 44, the icons start at 28 and the captions at 60.
    const int dotY = H * 44 / 100;
    // 88 is the width of two 44-pixel icons, and 3312 is 552 * 6, the width left at 640 times the
    // dot spacing. At 640 this gives 23 dots before the first icon and 45 between the two: 188 + 6
    // * 44 = 452, just short of the second icon at 460.
    const int lead = (W - 88) * 140 / 3312, middle = (W - 88) * 272 / 3312;
    for (int i = 0; i < lead; ++i)
        p.drawPoint(4 + 6 * i, dotY);
    const int iconY = H * 28 / 100, x1 = W * 140 / 640, x2 = W * 460 / 640;
    // The dots after an icon start at x + 48, 4 pixels past its right edge; a change of the width
    // 44 has to be carried over there and to the 88 above.
    auto icon = [&](int x, const char *name) {
        p.drawPixmap(QRect(x, iconY, 44, 32), QPixmap(imagePath(QLatin1String(name), true, QStringLiteral("png"))));
    };
    // Sets the pen on every call, because finished and coming stretches differ in colour and the
    // painter keeps the last pen.
    auto dotsIn = [&](const QColor &c, int x0, int n) {
        p.setPen(QPen(c, 2));
        drawDots(p, x0, n, dotY);
    };
    if (m_step == 0) {
        icon(x1, "login/ongoing");
        dotsIn(kPale, x1 + 48, middle);
        dotsIn(kPale, x2 + 48, lead);
        icon(x2, "login/ongoing");
    } else if (m_step == 1) {
        icon(x1, "login/finished");
        dotsIn(kPen, x1 + 48, middle);
        icon(x2, "login/ongoing");
        dotsIn(kPale, x2 + 48, lead);
    } else {
        dotsIn(kPen, x2 + 48, lead);
    }
    QFont f = font();
    f.setWeight(75);
    p.setFont(f);
    const int bandY = H * 60 / 100, bandH = H * 40 / 100;
    p.setPen(kCaption);
    p.drawText(QRect(0, bandY, W / 2, bandH), Qt::AlignCenter, languageText(858));
    p.setPen(m_step == 0 ? kCaptionLater : kCaption);
    p.drawText(QRect(W / 2 + 1, bandY, W / 2, bandH), Qt::AlignCenter, languageText(859));
}

Widget_SuperUser_register::Widget_SuperUser_register(QWidget *parent, bool alternative) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Mydialogwidget"));
    resize(640, 520);
    setMinimumSize(640, 520);
    if (alternative)
        setMaximumHeight(530);
    auto *outer = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    // Page 1: the password.
    auto *p1 = new QWidget;
    auto *v1 = new QVBoxLayout(p1);
    m_pWidgetWizard = new Widget_Register_Wizard(p1);
    m_pWidgetWizard->setMinimumSize(640, 100);
    m_pWidgetWizard->setStep(0);
    v1->addWidget(m_pWidgetWizard);
    auto *png1 = new QLabel(p1);
    png1->setPixmap(QPixmap(imagePath(QStringLiteral("home/controlPanel/MenuInfo"), true, QStringLiteral("png"))));
    auto *info1 = new QLabel(languageText(878), p1);
    // The information icon introduces the text beside it.
    auto *infoRow1 = new QHBoxLayout;
    infoRow1->addWidget(png1);
    infoRow1->addWidget(info1, 1);
    v1->addLayout(infoRow1);
    auto *g1 = new QGridLayout;
    g1->setVerticalSpacing(32);
    m_pEdtPwd = new ydLineEdit(p1);
    m_pEdtPwdConfirm = new ydLineEdit(p1);
    for (ydLineEdit *e : {m_pEdtPwd, m_pEdtPwdConfirm}) {
        e->setMinimumSize(272, 38);
        e->setEchoMode(QLineEdit::Password);
        e->setShowPasswordEnabled(true);
    }
    // The label stays in row 1 of the grid even when hidden, so the rows below have the same
    // numbers in both variants.
    m_pLabPwdInfo = new QLabel(languageText(2613), p1);
    m_pLabPwdInfo->setMinimumSize(273, 15);
    m_pLabPwdInfo->setVisible(alternative);
    widget = new Widget_CipherStrength(p1);
    widget->setMinimumSize(272, 38);
    g1->addWidget(new QLabel(languageText(174), p1), 0, 0);
    g1->addWidget(m_pEdtPwd, 0, 1);
    g1->addWidget(m_pLabPwdInfo, 1, 1);
    g1->addWidget(new QLabel(languageText(866), p1), 2, 0);
    g1->addWidget(widget, 2, 1);
    g1->addWidget(new QLabel(languageText(837), p1), 3, 0);
    g1->addWidget(m_pEdtPwdConfirm, 3, 1);
    v1->addLayout(g1);
    m_pChkLoginLater = new QCheckBox(languageText(879), p1);
    m_pLabSta1 = new QLabel(p1);
    m_pLabSta1->setObjectName(QStringLiteral("LabelRedTip"));
    m_pBtnNext = new QPushButton(languageText(860), p1);
    m_pBtnNext->setObjectName(QStringLiteral("tablebtn"));
    m_pBtnNext->setMinimumSize(96, 24);
    v1->addWidget(m_pChkLoginLater);
    v1->addWidget(m_pLabSta1);
    v1->addWidget(m_pBtnNext, 0, Qt::AlignRight);
    m_stack->addWidget(p1);

    // Page 2: the security questions.
    auto *p2 = new QWidget;
    auto *v2 = new QVBoxLayout(p2);
    m_pWidgetWizard2 = new Widget_Register_Wizard(p2);
    m_pWidgetWizard2->setMinimumSize(640, 100);
    m_pWidgetWizard2->setStep(1);
    v2->addWidget(m_pWidgetWizard2);
    auto *png2 = new QLabel(p2);
    png2->setPixmap(QPixmap(imagePath(QStringLiteral("home/controlPanel/MenuInfo"), true, QStringLiteral("png"))));
    auto *infoRow2 = new QHBoxLayout;
    infoRow2->addWidget(png2);
    infoRow2->addWidget(new QLabel(languageText(880), p2), 1);
    v2->addLayout(infoRow2);
    auto *g2 = new QGridLayout;
    g2->setVerticalSpacing(20);
    m_pComQ1 = new YdXPComboBox(p2);
    m_pComQ2 = new YdXPComboBox(p2);
    // The two lists share no question, so the same one cannot be chosen twice. Both starts must
    // stay five apart: the reset dialog finds a text by adding the stored id to the first number
    // alone.
    const int firstText1 = alternative ? 2614 : 867, firstText2 = alternative ? 2619 : 872;
    // The item data is the question id, 0 to 4 in the first box and 5 to 9 in the second. For i =
    // 2 the second box shows text 874 with id 7, and the reset dialog computes the same 867 + 7.
    for (int i = 0; i < 5; ++i) {
        // texts: 867-876 2614-2623
        m_pComQ1->addItem(languageText(firstText1 + i), i);
        // texts: 867-876 2614-2623
        m_pComQ2->addItem(languageText(firstText2 + i), 5 + i);
    }
    m_pComQ1->setMinimumSize(450, 38);
    m_pComQ2->setMinimumSize(450, 38);
    m_pEdtAnswer1 = new ydLineEdit(p2);
    m_pEdtAnswer2 = new ydLineEdit(p2);
    // An answer has to be typed again in the reset dialog, whose fields apply these same patterns.
    const QRegularExpression answerRule(alternative ? QStringLiteral("^[A-Za-z0-9 ]+$")
                                                    : QStringLiteral("^[A-Za-z0-9]+$"));
    for (ydLineEdit *e : {m_pEdtAnswer1, m_pEdtAnswer2}) {
        e->setMinimumSize(350, 38);
        e->setValidator(new QRegularExpressionValidator(answerRule, e));
    }
    g2->addWidget(new QLabel(languageText(863) + QStringLiteral(" 1"), p2), 0, 0);
    g2->addWidget(m_pComQ1, 0, 1);
    g2->addWidget(new QLabel(languageText(864), p2), 1, 0);
    g2->addWidget(m_pEdtAnswer1, 1, 1);
    g2->addWidget(new QLabel(languageText(863) + QStringLiteral(" 2"), p2), 2, 0);
    g2->addWidget(m_pComQ2, 2, 1);
    g2->addWidget(new QLabel(languageText(864), p2), 3, 0);
    g2->addWidget(m_pEdtAnswer2, 3, 1);
    v2->addLayout(g2);
    m_pLabSta2 = new QLabel(p2);
    m_pLabSta2->setObjectName(QStringLiteral("LabelRedTip"));
    m_pBtnFinish = new QPushButton(languageText(861), p2);
    m_pBtnFinish->setObjectName(QStringLiteral("tablebtn"));
    m_pBtnFinish->setMinimumSize(96, 24);
    v2->addWidget(m_pLabSta2);
    v2->addWidget(m_pBtnFinish, 0, Qt::AlignRight);
    m_stack->addWidget(p2);

    connect(m_pEdtPwd, &ydLineEdit::pwdChanged, widget, &Widget_CipherStrength::onPasswordEditTextChange);
    connect(m_pBtnNext, &QPushButton::clicked, this, [this](bool) { onBtnNextClicked(); });
    connect(m_pBtnFinish, &QPushButton::clicked, this, [this](bool) { onBtnFinishClicked(); });
}

bool Widget_SuperUser_register::isLoginLaterChecked() const { return m_pChkLoginLater->isChecked(); }

void Widget_SuperUser_register::onBtnNextClicked()
{
    const QString pwd = m_pEdtPwd->text();
    const QString confirm = m_pEdtPwdConfirm->text();
    // Length is tested before equality, so two short entries that differ get the length message,
    // in a message box and not in the red label.
    if (pwd.size() <= 7) {
        LoginContext::instance().showMessage(languageText(1212), false);
        return;
    }
    if (pwd.isEmpty() || pwd != confirm) {
        m_pLabSta1->setText(languageText(852));
        return;
    }
    const QString stored = ydlogin::hashAccountPassword(pwd);
    if (stored.isEmpty()) {
        // Longer than the stored form allows (32 UTF-8 bytes): "The
        // password must be 8 to 32 characters long."
        m_pLabSta1->setText(languageText(2613));
        return;
    }
    m_pLabSta1->clear();
    // Kept for runFirstAdministratorSetup, which reads both values after the dialog has closed;
    // nothing is written to the user table here.
    m_storedPassword = stored;
    m_passwordLength = pwd.size();
    m_stack->setCurrentIndex(1);
}

void Widget_SuperUser_register::onBtnFinishClicked()
{
    const QString a1 = m_pEdtAnswer1->text(), a2 = m_pEdtAnswer2->text();
    if (a1.isEmpty()) {
        LoginContext::instance().showMessage(languageText(1691), false);
        return;
    }
    YdUserPwdTable table;
    table.deleteAll();
    const QString s1 = ydlogin::hashAccountPassword(a1), s2 = ydlogin::hashAccountPassword(a2);
    if (s1.isEmpty() || s2.isEmpty()) {
        m_pLabSta2->setText(languageText(881));
        return;
    }
    // The order matters: the reset dialog checks its first answer against row 0 and its second
    // against row 1, and takes each question from the id stored beside the answer.
    table.insertAll({{m_pComQ1->currentData().toInt(), s1}, {m_pComQ2->currentData().toInt(), s2}});
    emit doneRequest(1, nullptr);
}

namespace ydlogin {

FirstAdminResult runFirstAdministratorSetup(bool localAccounts, bool alternative)
{
    ydAccountTableModel *model = LoginContext::instance().accountModel();
    // Without local accounts or a model there is nothing to set up, and no dialog appears.
    if (!localAccounts || !model)
        return FirstAdminResult::NotNeeded;
    // Owns the record that was found, so every return below frees it.
    std::unique_ptr<YdUser> existing(model->findSuperUser());
    // A super user whose stored password this program cannot check (one taken
    // over from an older installation) could never log in again, nor reset
    // it: the set-up gives that same account a password instead.
    if (existing && isAccountPasswordHash(existing->Password))
        return FirstAdminResult::NotNeeded;
    // Working on a copy keeps the other fields of an existing account. The raw pointer has to be
    // freed or handed over on each path: deleted on cancel or a failed add, held by updated for an
    // existing account, kept by the model after a successful add.
    auto *user = existing ? new YdUser(*existing) : new YdUser;
    if (!existing) {
        user->Name = QStringLiteral("admin");
        user->Type = 0;
    }
    auto *content = new Widget_SuperUser_register(nullptr, alternative);
    Dialog_Base dlg(content, languageText(alternative ? 2612 : 1719));
    dlg.hideTitleIcon();
    // The program's first face: nothing else of it is on screen yet, so
    // nothing may hide it.
    dlg.setStaysOnTop(true);
    dlg.raise();
    dlg.activateWindow();
    const int result = dlg.exec();
    // Any result but 1 ends here, with no account written.
    if (result != 1) {
        delete user;
        return FirstAdminResult::Cancelled;
    }
    // The form is read after exec() has returned, so it must still exist; dlg stays in scope until
    // the end of the function.
    user->Password = content->storedPassword();
    user->PwdLength = content->passwordLength();
    // A ticked box leads to the immediate login below; an unticked one ends with Created.
    const bool loginNow = content->isLoginLaterChecked();
    // Declared outside the branch because user is still read after it; inside, the record would be
    // freed before it is copied for the login context.
    std::unique_ptr<YdUser> updated;
    if (existing) {
        // The model lists its own copy; this record stays here.
        updated.reset(user);
        YdUserTable t;
        // A failed write is reported as Cancelled too, and updated frees the record.
        if (!t.updateUser(user))
            return FirstAdminResult::Cancelled;
        model->reload(); // the listed copy still holds the old password
    } else if (!model->addUser(user)) {
        // The model did not take the record, so it is still this function's to free.
        delete user;
        return FirstAdminResult::Cancelled;
    }
    // The context gets a copy of its own, since user belongs either to updated, which frees it on
    // return, or to the model.
    LoginContext::instance().setCurrentUser(new YdUser(*user));
    if (loginNow) {
        // The password was just typed; log in with its stored form. A record
        // the model added is the model's, and its reload below frees it: the
        // log line takes the name kept here.
        const QString name = user->Name;
        YdUserTable t;
        // Passes the stored form, not the typed text. A null result is no error for the caller:
        // the account exists by now, and the function falls through to Created.
        YdUser *fresh = t.recordLogin(name, user->Password, false, false);
        if (fresh) {
            // Replaces the copy set above with the record that came back from the login, before
            // the model reloads for the current user.
            LoginContext::instance().setCurrentUser(fresh);
            model->reloadForCurrentUser();
            if (LoginContext::instance().hooks().logLogin)
                LoginContext::instance().hooks().logLogin(name);
            return FirstAdminResult::CreatedAndLoggedIn;
        }
    }
    return FirstAdminResult::Created;
}

} // namespace ydlogin
