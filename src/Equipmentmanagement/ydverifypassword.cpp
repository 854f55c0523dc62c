#include "ydverifypassword.h"

#include "language_text.h"
#include "ydlineedit.h"
#include "widgets_env.h"
#include "ydtreeenv.h"

#include <QAction>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>

namespace {
constexpr int kPinMinDigits = 5;
constexpr int kPinMaxDigits = 8;
constexpr int kTextEmpty = 1671, kTextEnterDigits = 2716, kTextWrong = 853, kTextOk = 715;
constexpr int kTextAtLeast = 3482, kTextPhraseTooShort = 3483;
} // namespace

ydVerifyPassWord::ydVerifyPassWord(QWidget *parent, int)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("ydVerifyPassWord"));
    resize(399, 122);
    auto *grid = new QGridLayout(this);
    m_pLabPassword = new QLabel(languageText(kTextEmpty), this);
    m_pLabPassword->setObjectName(QStringLiteral("m_pLabPassword"));
    m_pLabPassword->setMinimumSize(176, 24);
    m_pLinePassword = new ydLineEdit(this);
    m_pLinePassword->setObjectName(QStringLiteral("m_pLinePassword"));
    m_pLinePassword->setMinimumHeight(30);
    m_pLinePassword->setMinimumWidth(200);
    // The field's own eye action is the show-password action at its end.
    m_pLinePassword->setShowPasswordEnabled(true);
    m_pLinePassword->setEchoMode(QLineEdit::Password);
    disconnect(m_pLinePassword->eyeAction(), nullptr, m_pLinePassword, nullptr);
    connect(m_pLinePassword->eyeAction(), &QAction::triggered, this, &ydVerifyPassWord::ShowpassWord);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("LabelRedTip"));
    m_pBtnOK = new QPushButton(languageText(kTextOk), this);
    m_pBtnOK->setObjectName(QStringLiteral("tablebtn"));
    m_pBtnOK->setMinimumSize(80, 30);
    grid->addWidget(m_pLabPassword, 0, 0);
    grid->addWidget(m_pLinePassword, 0, 1);
    grid->addWidget(m_hint, 1, 0, 1, 2);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding), 2, 0);
    grid->addWidget(m_pBtnOK, 2, 1, Qt::AlignRight);
    connect(m_pBtnOK, &QPushButton::clicked, this, &ydVerifyPassWord::onOKClicked);
}

QLineEdit *ydVerifyPassWord::entry() const { return m_pLinePassword; }

void ydVerifyPassWord::setDigitsOnly()
{
    m_digitsOnly = true;
    m_pLinePassword->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), m_pLinePassword));
    m_pLinePassword->setLimitLength(kPinMaxDigits);
    m_pLinePassword->limitOn = true;
    m_pLinePassword->setMaxLength(kPinMaxDigits);
    m_pLinePassword->setToolTip(languageText(kTextEnterDigits));
}

void ydVerifyPassWord::setPassPhrase(int minChars, int maxChars)
{
    m_minChars = minChars;
    m_pLinePassword->setMaxLength(maxChars);
    if (minChars > 0) {
        m_pLinePassword->setPlaceholderText(languageText(kTextAtLeast).arg(minChars));
        m_pLinePassword->setToolTip(languageText(kTextAtLeast).arg(minChars));
    }
}

void ydVerifyPassWord::setPassword(const QString &expected)
{
    m_checking = true;
    if (!expected.isEmpty())
        m_expected = expected;
}

QString ydVerifyPassWord::password() const
{
    return m_verified ? m_expected : QString();
}

QString ydVerifyPassWord::refusal() const
{
    return m_hint->text();
}

void ydVerifyPassWord::ShowpassWord()
{
    QAction *eye = m_pLinePassword->eyeAction();
    if (m_pLinePassword->echoMode() == QLineEdit::Password) {
        m_pLinePassword->setEchoMode(QLineEdit::Normal);
        eye->setIcon(QIcon(wImage(QStringLiteral("login/Visible"))));
    } else if (m_pLinePassword->echoMode() == QLineEdit::Normal) {
        m_pLinePassword->setEchoMode(QLineEdit::Password);
        eye->setIcon(QIcon(wImage(QStringLiteral("login/Invisible"))));
    }
}

void ydVerifyPassWord::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        onOKClicked();
        // Left unaccepted: the frame sees the key too.
        e->ignore();
        return;
    }
    Widget_DialogBase::keyPressEvent(e);
}

void ydVerifyPassWord::onOKClicked()
{
    if (m_verified)
        return;
    const QString t = m_pLinePassword->text();
    int refusal = 0;
    if (t.isEmpty())
        refusal = kTextEmpty;
    else if (m_digitsOnly && t.size() < kPinMinDigits)
        refusal = kTextEnterDigits;
    else if (t.toUcs4().size() < m_minChars)
        refusal = kTextPhraseTooShort;
    // A check without a stored password to compare with refuses: an empty
    // stored password must not let any entry through.
    else if (m_checking && (m_expected.isEmpty() || t != m_expected))
        refusal = kTextWrong;
    if (refusal) {
        // Only the floor's text has an argument; the others have none to fill.
        const QString message =
            refusal == kTextPhraseTooShort ? languageText(kTextPhraseTooShort).arg(m_minChars) : languageText(refusal);
        m_hint->setText(message);
        YdTreeEnv::instance()->showToast(message, false);
        if (refusal == kTextWrong && ++m_misses >= kMaxMisses)
            emit doneRequest(0, nullptr);
        return;
    }
    m_expected = t;
    m_verified = true;
    emit doneRequest(1, nullptr);
}
