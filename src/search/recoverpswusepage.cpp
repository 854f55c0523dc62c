#include "recoverpswusepage.h"

#include "lan_search_rules.h"
#include "widgets_env.h"
#include "ydlineedit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lansearch {

namespace {
const QLatin1String kAnswer("Answer"), kSuperPwd("SuperPwd");
} // namespace

recoverPswUsePage::recoverPswUsePage(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Mydialogwidget"));
    resize(380, 300);
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("m_pComMode"));
    form->addRow(wText(1759), m_mode);
    outer->addLayout(form);
    m_answerBox = new QVBoxLayout;
    outer->addLayout(m_answerBox);
    auto *form2 = new QFormLayout;
    auto edit = [this](const char *name) {
        auto *e = new ydLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setShowPasswordEnabled(true);
        return e;
    };
    m_super = edit("m_pLineSuper");
    m_password = edit("m_pLinePassword");
    m_confirm = edit("m_pLineConfirm");
    form2->addRow(wText(2536), m_super);
    form2->addRow(wText(174), m_password);
    form2->addRow(wText(2347), m_confirm);
    outer->addLayout(form2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(wText(2112), this);
    m_ok->setObjectName(QStringLiteral("tablebtn"));
    buttons->addWidget(m_ok);
    outer->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &recoverPswUsePage::onOkClicked);
    connect(m_mode, qOverload<int>(&QComboBox::currentIndexChanged), this, &recoverPswUsePage::showMode);
}

void recoverPswUsePage::setAuthContext(const DevAuthContext &ctx)
{
    m_ctx = ctx;
    refreshModes();
}

void recoverPswUsePage::setPasswordLength(int max, int min)
{
    m_maxLength = max;
    m_minLength = min;
}

void recoverPswUsePage::refreshModes()
{
    m_mode->clear();
    for (const QString &mode : m_ctx.recoverModes())
        if (mode == kAnswer || mode == kSuperPwd)
            m_mode->addItem(mode, mode);
    qDeleteAll(m_answers);
    qDeleteAll(m_questionLabels);
    m_answers.clear();
    m_questionLabels.clear();
    for (int id : m_ctx.questionIds()) {
        auto *label = new QLabel(QString::number(id), this);
        auto *e = new ydLineEdit(this);
        e->setObjectName(QStringLiteral("m_pLineAnswer%1").arg(m_answers.size()));
        m_answerBox->addWidget(label);
        m_answerBox->addWidget(e);
        m_questionLabels << label;
        m_answers << e;
    }
    showMode();
}

void recoverPswUsePage::showMode()
{
    const bool answers = m_mode->currentData().toString() == kAnswer;
    for (QWidget *w : m_answers)
        w->setVisible(answers);
    for (QWidget *w : m_questionLabels)
        w->setVisible(answers);
    m_super->setVisible(!answers);
}

void recoverPswUsePage::onOkClicked()
{
    auto refuse = [](int text) { WidgetsEnv::instance().toast(wText(text), false, yd_lansearch::kToastMs); };
    const QString mode = m_mode->currentData().toString();
    if (mode.isEmpty()) {
        refuse(1822);
        return;
    }
    const QString password = m_password->text();
    if (password.isEmpty()) {
        refuse(2349);
        return;
    }
    if (m_confirm->text() != password) {
        refuse(2351);
        return;
    }
    if (m_maxLength > 0 && (password.size() < m_minLength || password.size() > m_maxLength)) {
        WidgetsEnv::instance().toast(wText(1733).arg(m_minLength).arg(m_maxLength), false, yd_lansearch::kToastMs);
        return;
    }
    QJsonObject data{{QStringLiteral("mode"), mode}, {QStringLiteral("password"), password}};
    if (mode == kAnswer) {
        QJsonArray answers;
        for (const ydLineEdit *e : qAsConst(m_answers))
            answers.append(e->text());
        data.insert(QStringLiteral("answers"), answers);
    } else {
        data.insert(QStringLiteral("super_pwd"), m_super->text());
    }
    m_body = QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")}, {QStringLiteral("data"), data}};
    emit doneRequest(1, nullptr);
}

} // namespace lansearch
