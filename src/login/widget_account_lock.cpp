/*
 * Checks the password that unlocks the program and turns drags on the bar into window moves. The
 * button and the Return and Enter keys all end in login(), which asks the shared throttle first,
 * then compares the text with the device login password or the current account's stored one, and
 * emits UnlockApp on a match. A refusal shows a tooltip whose text stays in m_lastTip. The window
 * itself is moved by whoever receives moveWindowRequest.
 */
#include "widget_account_lock.h"

#include "accountpassword.h"
#include "device_login_mode.h"
#include "language_text.h"
#include "logincontext.h"
#include "loginthrottle.h"
#include "skin_paths.h"
#include "ydlineedit.h"
#include "ydusertable.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>
#include <openssl/crypto.h>

namespace {
// Sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both buffers;
// its run time does not depend on where they differ. Two empty texts count as equal.
bool sameText(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return x.size() == y.size() && CRYPTO_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}
} // namespace

Widget_Account_Lock::Widget_Account_Lock(QWidget *parent) : Widget_DialogBase(parent)
{
    setAutoFillBackground(true);
    resize(316, 43);
    auto *row = new QHBoxLayout(this);
    row->addStretch();
    auto *pic = new QLabel(this);
    pic->setPixmap(QPixmap(imagePath(QStringLiteral("login/Password"), true, QStringLiteral("png"))));
    row->addWidget(pic);
    label_2 = new QLabel(languageText(174), this);
    row->addWidget(label_2);
    m_pEdtPassword = new ydBaseLineEdit(this);
    m_pEdtPassword->setObjectName(QStringLiteral("lineedit"));
    m_pEdtPassword->setEchoMode(QLineEdit::Password);
    m_pEdtPassword->setMinimumSize(120, 35);
    m_pEdtPassword->setMaximumHeight(35);
    row->addWidget(m_pEdtPassword);
    m_pBtnLogin = new QPushButton(languageText(2166), this);
    m_pBtnLogin->setObjectName(QStringLiteral("tablebtn"));
    m_pBtnLogin->setMinimumWidth(70);
    row->addWidget(m_pBtnLogin);
    row->addStretch();
    connect(m_pBtnLogin, &QPushButton::clicked, this, [this] { login(); });
}

void Widget_Account_Lock::login()
{
    LoginContext &ctx = LoginContext::instance();
    ydlogin::LoginThrottle &throttle = ydlogin::LoginThrottle::accounts();
    const QString text = m_pEdtPassword->text();
    bool ok = false;
    // While the delay after repeated failures runs, nothing is compared.
    const qint64 waitMs = throttle.remainingMs(throttleKey());
    // A try during the delay leaves ok false and is not recorded as a further failure.
    if (waitMs == 0) {
        if (DeviceLoginMode == 1) {
            // Compared unchanged: a device without password unlocks with an
            // empty field.
            if (ctx.hooks().deviceLoginPassword)
                ok = sameText(text, ctx.hooks().deviceLoginPassword());
        } else if (const YdUser *u = ctx.currentUser()) {
            // With no current user this branch is skipped, ok stays false and the try is recorded
            // as a failure.
            ok = ydlogin::verifyAccountPassword(text, u->Password);
        }
        if (ok)
            throttle.recordSuccess(throttleKey());
        else
            throttle.recordFailure(throttleKey());
    }
    if (ok) {
        m_lastTip.clear();
        emit UnlockApp();
        if (ctx.hooks().logUnlockScreen)
            ctx.hooks().logUnlockScreen();
        return;
    }
    // During the delay the operator is told to wait, and how long: "wrong
    // password" would be untrue for the right one.
    m_lastTip = waitMs > 0 ? languageText(ydlogin::kTextWaitAfterWrongPasswords).arg(ydlogin::LoginThrottle::waitSeconds(waitMs))
                           : languageText(853);
    // waitMs was read before the comparison, so a failure that starts a delay still shows the
    // wrong-password text; the next try shows the wait.
    QToolTip::showText(m_pEdtPassword->mapToGlobal(QPoint(0, 0)), m_lastTip, m_pEdtPassword);
}

void Widget_Account_Lock::clearPassword() { m_pEdtPassword->clear(); }

void Widget_Account_Lock::hideHints()
{
    label_2->hide();
    m_pEdtPassword->hide();
    m_pBtnLogin->hide();
}

void Widget_Account_Lock::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        login();
    e->ignore();
}

void Widget_Account_Lock::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_dragStart = e->globalPos();
        m_dragging = true;
    }
    e->ignore();
}

void Widget_Account_Lock::mouseMoveEvent(QMouseEvent *e)
{
    if (m_dragging) {
        // Each signal carries the step since the last one, in screen coordinates because the bar
        // moves along with the window. Pressed at (100,50), moves to (110,55) and (112,55) emit
        // (10,5) and (2,0).
        emit moveWindowRequest(e->globalPos() - m_dragStart);
        m_dragStart = e->globalPos();
    }
    e->ignore();
}

void Widget_Account_Lock::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_dragging = false;
    e->ignore();
}
