/*
 * Shows a small password form whose rules depend on the mode given at construction. OK, or Return
 * in the field, checks the text and either shows a short message and leaves the form open, or
 * emits doneRequest with 1; Cancel emits it with -1. The caller then reads password() and
 * databaseMask() from the form, so it has to outlive the signal.
 */
#include "widget_config_database.h"

#include "language_text.h"
#include "model_msghelper.h"
#include "ydlineedit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {
// The upper limit is enforced while typing, the lower one only when OK is pressed, since a
// password being typed is short at first.
constexpr int kMinExportLength = 5, kMaxExportLength = 8;
constexpr int kDigitsHintText = 2716, kEmptyPasswordText = 1671;

// Does nothing when there is no message helper, so a refused OK then leaves the form open without
// a message.
void toast(int text)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(text), false, 0, false, 3000, true);
}
} // namespace

Widget_config_database::Widget_config_database(Mode mode, QWidget *parent) : Widget_DialogBase(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("Widget_config_database"));
    resize(400, 147);
    setMinimumWidth(400);
    auto *grid = new QGridLayout(this);
    m_pChkBasic = new QCheckBox(languageText(2882), this);
    m_pChkAlarm = new QCheckBox(languageText(2883), this);
    m_pChkLocal = new QCheckBox(languageText(2884), this);
    // The three boxes are ticked and never shown, so databaseMask() gives 1 + 2 + 4 = 7 unless a
    // caller changes them through the public pointers.
    for (QCheckBox *c : {m_pChkBasic, m_pChkAlarm, m_pChkLocal}) {
        c->setChecked(true);
        c->hide();
    }
    m_pChkBasic->setEnabled(false);
    m_pLabPassword = new QLabel(languageText(174), this);
    m_pLinePassword = new ydLineEdit(this);
    m_pLinePassword->setObjectName(QStringLiteral("m_pLinePassword"));
    m_pLinePassword->setMinimumHeight(30);
    m_pLinePassword->setShowPasswordEnabled(true);
    // These limits are for a new password only. An import takes whatever text is typed, so that
    // the bundle itself decides whether it fits.
    if (mode == Export) {
        m_pLinePassword->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), m_pLinePassword));
        m_pLinePassword->setLimitLength(kMaxExportLength);
        m_pLinePassword->limitOn = true;
        m_pLinePassword->setMaxLength(kMaxExportLength);
        m_pLinePassword->setPlaceholderText(languageText(kDigitsHintText));
    }
    m_pBtnOK = new QPushButton(languageText(715), this);
    m_pBtnCancel = new QPushButton(languageText(28), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_pBtnOK, m_pBtnCancel}) {
        b->setMinimumSize(80, 30);
        b->setObjectName(QStringLiteral("tablebtn"));
        buttons->addWidget(b);
    }
    grid->addWidget(m_pLabPassword, 0, 0);
    grid->addWidget(m_pLinePassword, 0, 1);
    grid->addLayout(buttons, 1, 0, 1, 2);
    connect(m_pBtnOK, &QPushButton::clicked, this, &Widget_config_database::onOKClicked);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &Widget_config_database::onCancelClicked);
    connect(m_pLinePassword, &QLineEdit::returnPressed, this, &Widget_config_database::onOKClicked);
}

QString Widget_config_database::password() const { return m_pLinePassword->text(); }

// One bit for each ticked box: basic 1, alarm 2, local 4. Basic and local without alarm would give
// 5.
int Widget_config_database::databaseMask() const
{
    return (m_pChkBasic->isChecked() ? 1 : 0) | (m_pChkAlarm->isChecked() ? 2 : 0) | (m_pChkLocal->isChecked() ? 4 : 0);
}

// In export mode "1234" is refused with the digits hint and "12345" passes; in import mode just an
// empty field is refused.
void Widget_config_database::onOKClicked()
{
    const QString p = password();
    if (m_mode == Export && p.size() < kMinExportLength) {
        toast(kDigitsHintText);
        return;
    }
    if (m_mode == Import && p.isEmpty()) {
        toast(kEmptyPasswordText);
        return;
    }
    emit doneRequest(1, nullptr);
}

void Widget_config_database::onCancelClicked() { emit doneRequest(-1, nullptr); }
