/*
 * Runs a form that takes a new password twice and, if the caller asks for it, an activation
 * password with a check box. The caller configures it first through setLengthRange,
 * setPasswordRule and setActivationOptions; OK then tests the fields in order and stops at the
 * first failure with a tip. An accepted password leaves in a signal followed by doneRequest(1),
 * while the activation choices are read back through the getters. m_defaultMode and
 * m_activationEdited together tell whether the activation field still stands for the default
 * password.
 */
#include "widget_changepwd.h"

#include "language_text.h"
#include "logincontext.h"
#include "skin_paths.h"
#include "ydlineedit.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

widget_ChangePwd::widget_ChangePwd(QWidget *parent) : Widget_DialogBase(parent)
{
    resize(470, 430);
    setMaximumSize(470, 430);
    auto *v = new QVBoxLayout(this);
    auto *title = new QLabel(languageText(903), this);
    title->setObjectName(QStringLiteral("LabLogin"));
    v->addWidget(title);
    m_pLabWizard = new QLabel(languageText(904), this);
    m_pLabWizard->setWordWrap(true);
    v->addWidget(m_pLabWizard);
    auto *g = new QGridLayout;
    g->setVerticalSpacing(20);
    m_pEdtNewPwd = new ydLineEdit(this);
    m_pEdtConPwd = new ydLineEdit(this);
    // Space to tilde is the printable ASCII range, so a letter such as é cannot be typed. An empty
    // field is still possible, which is why OK tests for it.
    const QRegularExpression printable(QStringLiteral("^[ -~]+$"));
    for (ydLineEdit *e : {m_pEdtNewPwd, m_pEdtConPwd}) {
        e->setMinimumSize(200, 42);
        e->setEchoMode(QLineEdit::Password);
        e->setValidator(new QRegularExpressionValidator(printable, e));
        QAction *eye = e->addAction(QIcon(imagePath(QStringLiteral("login/Invisible"), true, QStringLiteral("svg"))),
                                    QLineEdit::TrailingPosition);
        // One slot serves both fields: addAction makes the line edit the parent of the action, and
        // the slot finds its field through that parent.
        connect(eye, &QAction::triggered, this, &widget_ChangePwd::ShowOrHidepassWord);
    }
    g->addWidget(new QLabel(languageText(836), this), 0, 0);
    g->addWidget(m_pEdtNewPwd, 0, 1);
    g->addWidget(new QLabel(languageText(837), this), 1, 0);
    g->addWidget(m_pEdtConPwd, 1, 1);
    v->addLayout(g);
    m_pLabTip = new QLabel(this);
    m_pLabTip->setObjectName(QStringLiteral("LabelRedTip"));
    m_pLabTip->setWordWrap(true);
    v->addWidget(m_pLabTip);
    m_pChkActivation = new QCheckBox(languageText(2825), this);
    m_pChkActivation->hide();
    v->addWidget(m_pChkActivation);
    m_pLabActivationPwd = new QLabel(languageText(2824), this);
    m_pLabActivationPwd->hide();
    m_pLineActivationPwd = new ydLineEdit(this);
    m_pLineActivationPwd->setMinimumHeight(42);
    m_pLineActivationPwd->setEchoMode(QLineEdit::Password);
    m_pLineActivationPwd->setShowPasswordEnabled(true);
    m_pLineActivationPwd->hide();
    v->addWidget(m_pLabActivationPwd);
    v->addWidget(m_pLineActivationPwd);
    auto *buttons = new QHBoxLayout;
    m_pBtnOK = new QPushButton(languageText(715), this);
    m_pBtnCancel = new QPushButton(languageText(28), this);
    for (QPushButton *b : {m_pBtnOK, m_pBtnCancel}) {
        b->setObjectName(QStringLiteral("tablebtn"));
        b->setMinimumWidth(96);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);

    connect(m_pChkActivation, &QCheckBox::stateChanged, this, &widget_ChangePwd::setStateChanged);
    // textEdited fires for typing but not for setText or clear, so a placeholder written by the
    // code does not count as an edit.
    connect(m_pLineActivationPwd, &QLineEdit::textEdited, this, [this] { m_activationEdited = true; });
    connect(m_pBtnOK, &QPushButton::clicked, this, [this] { onBtnOKClicked(); });
    connect(m_pBtnCancel, &QPushButton::clicked, this, [this] { onBtnCancelClicked(); });
    m_pLineActivationPwd->installEventFilter(this);
}

// The maximum comes first. Swapped values, such as a maximum of 8 and a minimum of 15, would
// refuse every length in onBtnOKClicked.
void widget_ChangePwd::setLengthRange(int maximum, int minimum)
{
    m_maxLength = maximum;
    m_minLength = minimum;
}

// The rule is borrowed, not owned: it has to outlive the form or be replaced with null. Null also
// empties the tool tips.
void widget_ChangePwd::setPasswordRule(ydlogin::DevicePasswordRule *rule)
{
    m_rule = rule;
    const QString hint = rule ? rule->hintText() : QString();
    m_pEdtNewPwd->setToolTip(hint);
    m_pEdtConPwd->setToolTip(hint);
}

void widget_ChangePwd::setActivationOptions(bool show, bool ticked, bool defaultPassword)
{
    m_pChkActivation->setVisible(show);
    m_pLabActivationPwd->setVisible(show);
    m_pLineActivationPwd->setVisible(show);
    // Signals are blocked so that a tick set by the caller does not run setStateChanged, which
    // would clear the field and ask for confirmation.
    if (show && ticked) {
        m_pChkActivation->blockSignals(true);
        m_pChkActivation->setChecked(true);
        m_pChkActivation->blockSignals(false);
    }
    m_defaultMode = defaultPassword;
    if (defaultPassword)
        m_pLineActivationPwd->setText(defaultPlaceholder());
}

void widget_ChangePwd::resetHint()
{
    QPalette p = m_pLabWizard->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    m_pLabWizard->setPalette(p);
    m_pLabWizard->setText(languageText(904));
}

void widget_ChangePwd::showHint(const QString &text)
{
    QPalette p = m_pLabWizard->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    m_pLabWizard->setPalette(p);
    m_pLabWizard->setText(text);
}

bool widget_ChangePwd::isActivationChecked() const { return m_pChkActivation->isChecked(); }

// In default mode this can be the sixteen-asterisk placeholder, so ask useDefaultConnectPassword()
// before using the text as a password.
QString widget_ChangePwd::activationPassword() const { return m_pLineActivationPwd->text(); }

void widget_ChangePwd::onBtnOKClicked()
{
    const QString pwd = m_pEdtNewPwd->text(), confirm = m_pEdtConPwd->text();
    // Kept before the checks, so newPassword() can hold a refused entry; it is meaningful once
    // doneRequest(1) has been sent.
    m_newPassword = pwd;
    if (pwd.isEmpty() || confirm.isEmpty() || pwd != confirm) {
        m_pLabTip->setText(languageText(852));
        return;
    }
    // isVisibleTo asks whether the field is hidden within the form, whatever the window's own
    // state. A hidden field or a ticked box waives the activation password.
    if (m_pLineActivationPwd->isVisibleTo(this) && !m_pChkActivation->isChecked()
        && m_pLineActivationPwd->text().isEmpty()) {
        m_pLabTip->setText(languageText(3206));
        return;
    }
    if (m_rule && m_rule->isLoaded()) {
        emit encryChangePwd(pwd, pwd);
        emit doneRequest(1, nullptr);
        return;
    }
    // Both ends are allowed: with the defaults 8 and 15, lengths 7 and 16 are refused while 8 and
    // 15 pass.
    if (pwd.size() > m_maxLength || pwd.size() < m_minLength) {
        m_pLabTip->setText(languageText(1733).arg(m_minLength).arg(m_maxLength));
        return;
    }
    m_pLabTip->clear();
    emit changePwd(pwd);
    emit doneRequest(1, nullptr);
}

void widget_ChangePwd::onBtnCancelClicked()
{
    // OK refuses an empty password, so an empty string in this signal can be told apart from a
    // real one.
    emit changePwd(QString());
    emit doneRequest(-1, nullptr);
}

void widget_ChangePwd::ShowOrHidepassWord()
{
    // sender() is null when the slot is called directly rather than by a signal; nothing is
    // toggled then.
    auto *a = qobject_cast<QAction *>(sender());
    auto *field = a ? qobject_cast<QLineEdit *>(a->parent()) : nullptr;
    if (!field)
        return;
    const bool show = field->echoMode() == QLineEdit::Password;
    field->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    a->setIcon(QIcon(imagePath(show ? QStringLiteral("login/Visible") : QStringLiteral("login/Invisible"), true,
                               QStringLiteral("svg"))));
}

void widget_ChangePwd::setStateChanged(int state)
{
    if (state != Qt::Checked) {
        m_pLineActivationPwd->setEnabled(true);
        m_pLabActivationPwd->setEnabled(true);
        return;
    }
    m_pLineActivationPwd->clear();
    m_pLineActivationPwd->setEnabled(false);
    m_pLabActivationPwd->setEnabled(false);
    // The tick stands only if the hook exists and returns true. Otherwise it is taken back below,
    // but the text already cleared is not restored.
    const auto &warn = LoginContext::instance().hooks().confirmSyncWarning;
    if (warn && warn(this))
        return;
    // With signals blocked, the unticked branch above does not run, so the field and its label are
    // enabled again by hand.
    m_pChkActivation->blockSignals(true);
    m_pChkActivation->setChecked(false);
    m_pChkActivation->blockSignals(false);
    m_pLineActivationPwd->setEnabled(true);
    m_pLabActivationPwd->setEnabled(true);
}

bool widget_ChangePwd::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_pLineActivationPwd && m_defaultMode) {
        // The placeholder goes away on focus so that typing starts from an empty field. Leave is
        // the mouse pointer leaving the field, not the loss of focus.
        if (e->type() == QEvent::FocusIn && m_pLineActivationPwd->text() == defaultPlaceholder())
            m_pLineActivationPwd->clear();
        else if (e->type() == QEvent::Leave && m_pLineActivationPwd->text().isEmpty()) {
            m_pLineActivationPwd->setText(defaultPlaceholder());
            m_pLineActivationPwd->setEchoMode(QLineEdit::Password);
            // An emptied field falls back to the default password, so the earlier edit must be
            // forgotten or useDefaultConnectPassword() would stay false.
            m_activationEdited = false;
        }
    }
    return Widget_DialogBase::eventFilter(watched, e);
}
