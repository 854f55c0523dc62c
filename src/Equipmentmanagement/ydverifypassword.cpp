#include "ydverifypassword.h"

#include "language_text.h"
#include "ydtreeenv.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
constexpr int kPinMinDigits = 5;
constexpr int kPinMaxDigits = 8;
constexpr int kTextEmpty = 1671, kTextTooShort = 2716, kTextWrong = 853, kTextOk = 715;
} // namespace

ydVerifyPassWord::ydVerifyPassWord(QWidget *parent, int)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("ydVerifyPassWord"));
    auto *layout = new QVBoxLayout(this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("m_pwdEdit"));
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setMinimumWidth(260);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("m_hint"));
    m_ok = new QPushButton(languageText(kTextOk), this);
    m_ok->setObjectName(QStringLiteral("m_okBtn"));
    layout->addWidget(m_edit);
    layout->addWidget(m_hint);
    layout->addWidget(m_ok, 0, Qt::AlignRight);
    connect(m_ok, &QPushButton::clicked, this, &ydVerifyPassWord::onOk);
    connect(m_edit, &QLineEdit::returnPressed, this, &ydVerifyPassWord::onOk);
}

void ydVerifyPassWord::setNumericMode()
{
    m_numeric = true;
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), m_edit));
    m_edit->setMaxLength(kPinMaxDigits);
    m_edit->setToolTip(languageText(kTextTooShort));
}

void ydVerifyPassWord::setPassword(const QString &expected)
{
    if (!expected.isEmpty())
        m_expected = expected;
}

QString ydVerifyPassWord::text() const
{
    return m_edit->text();
}

QString ydVerifyPassWord::refusal() const
{
    return m_hint->text();
}

void ydVerifyPassWord::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        onOk();
        return;
    }
    Widget_DialogBase::keyPressEvent(e);
}

void ydVerifyPassWord::onOk()
{
    const QString t = m_edit->text();
    int refusal = 0;
    if (t.isEmpty())
        refusal = kTextEmpty;
    else if (m_numeric && t.size() < kPinMinDigits)
        refusal = kTextTooShort;
    else if (!m_expected.isEmpty() && t != m_expected)
        refusal = kTextWrong;
    if (refusal) {
        m_hint->setText(languageText(refusal));
        YdTreeEnv::instance()->showToast(languageText(refusal), false);
        return;
    }
    m_confirmed = true;
    emit doneRequest(1, nullptr);
}
