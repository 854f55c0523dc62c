#include "ydremoteswitchsettinguser.h"

#include "language_text.h"
#include "switchaccent.h"
#include "switchpagecommon.h"
#include "switchreplycheck.h"
#include "switchtoast.h"
#include "widget_cipherstrength.h"
#include "ydlineedit.h"

#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kAccountRefreshedText = 209, kAccountSaveText = 221, kAccountRefreshText = 1231;
constexpr int kUserSettingsTitleText = 1916, kAccountUserText = 734, kAccountPasswordText = 174, kVerifyPasswordText = 837, kPasswordsNoMatchText = 2005;
constexpr int kUserSet = 149, kAccountBadReplyText = 2384;

// The switch's permission keys and the captions of their boxes, in order.
struct Permission {
    const char *key, *caption, *objectName;
};
constexpr Permission kPermissions[] = {
    {"log_search", "Log permission", "m_pChkLogpermission"},
    {"parameter", "Parameter Setting permission", "m_pChkParameterpermission"},
    {"remote_reboot", "Reboot permission", "m_pChkRebootpermission"},
    {"remote_upgrade", "Upgrade permission", "m_pChkUpgradepermission"},
    {"remote_reset", "Reset permission", "m_pChkResetpermission"},
};

} // namespace

ydRemoteSwitchSettingUser::ydRemoteSwitchSettingUser(QWidget *parent) : QWidget(parent)
{
    resize(583, 508);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(languageText(kUserSettingsTitleText), this), 0, 0, 1, -1);
    grid->addWidget(yd::sw::sectionLine(this), 1, 0, 1, -1);

    auto *userLabel = new QLabel(languageText(kAccountUserText), this);
    userLabel->setObjectName(QStringLiteral("m_pLabUser"));
    m_user = new ydBaseLineEdit(this);
    m_user->setObjectName(QStringLiteral("m_pLineUser"));
    m_user->setReadOnly(true);
    m_user->setFixedHeight(35);
    grid->addWidget(userLabel, 2, 0);
    grid->addWidget(m_user, 2, 1);

    auto *passwordLabel = new QLabel(languageText(kAccountPasswordText), this);
    passwordLabel->setObjectName(QStringLiteral("m_pLabPassword"));
    m_password = new ydLineEdit(this);
    m_password->setObjectName(QStringLiteral("m_pLinePassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMinimumHeight(35);
    auto *confirmLabel = new QLabel(languageText(kVerifyPasswordText), this);
    confirmLabel->setObjectName(QStringLiteral("m_pLabConfirm"));
    m_confirm = new ydBaseLineEdit(this);
    m_confirm->setObjectName(QStringLiteral("m_pLineConfirm"));
    m_confirm->setEchoMode(QLineEdit::Password);
    m_confirm->setMinimumHeight(35);
    grid->addWidget(passwordLabel, 3, 0);
    grid->addWidget(m_password, 3, 1);
    grid->addWidget(confirmLabel, 3, 2);
    grid->addWidget(m_confirm, 3, 3);
    m_strength = new Widget_CipherStrength(this);
    grid->addWidget(m_strength, 4, 1);

    auto *permissionTitle = new QLabel(this);
    QFrame *permissionLine = yd::sw::sectionLine(this);
    grid->addWidget(permissionTitle, 5, 0, 1, -1);
    grid->addWidget(permissionLine, 6, 0, 1, -1);
    int row = 7;
    for (const Permission &p : kPermissions) {
        auto *box = new QCheckBox(QLatin1String(p.caption), this);
        box->setObjectName(QLatin1String(p.objectName));
        box->hide();
        grid->addWidget(box, row++, 0, 1, -1);
        m_permissions << box;
    }
    permissionTitle->hide();
    permissionLine->hide();

    m_save = yd::sw::tableButton(kAccountSaveText, this);
    m_refresh = yd::sw::tableButton(kAccountRefreshText, this);
    m_refresh->hide();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_save);
    buttons->addWidget(m_refresh);
    buttons->addStretch(1);
    grid->addLayout(buttons, row++, 0, 1, -1);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(4, 1);
    // Before the switch has named its account and its permissions a Set
    // would carry an empty name and take every permission away.
    m_save->setEnabled(false);

    m_rules.clearRecoverInfo();
    connect(m_password, &ydLineEdit::pwdChanged, m_strength, &Widget_CipherStrength::onPasswordEditTextChange);
    connect(m_save, &QPushButton::clicked, this, &ydRemoteSwitchSettingUser::onSaveClicked);
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        refreshPending = true;
        emit refreshUser();
    });
}

void ydRemoteSwitchSettingUser::setPassword(const QString &password) { m_loginPassword = password; }

QString ydRemoteSwitchSettingUser::newPassword() const { return m_checkedPassword; }

void ydRemoteSwitchSettingUser::setUserInfo(const QJsonObject &reply)
{
    if (reply.isEmpty())
        return;
    const QString problem = replyProblem(reply);
    if (!problem.isEmpty()) {
        qWarning() << "switch user record refused:" << problem;
        yd::sw::switchToast(languageText(kAccountBadReplyText), false);
        return;
    }
    if (refreshPending) {
        refreshPending = false;
        yd::sw::switchToast(languageText(kAccountRefreshedText), true);
    }
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    m_user->setText(data.value(QLatin1String("user_info")).toObject().value(QLatin1String("username")).toString());
    // The account keeps the permissions the switch gave it: a Set sends
    // them back as they were read. A switch that names none of them (no
    // permission record, or one under other names) says nothing about the
    // account's rights; sending them all off would strip the account of
    // every right it has, so they go as granted.
    const QJsonObject permission = data.value(QLatin1String("permission")).toObject();
    bool named = false;
    for (const Permission &p : kPermissions)
        named = named || permission.contains(QLatin1String(p.key));
    for (int i = 0; i < m_permissions.size(); ++i)
        m_permissions[i]->setChecked(!named || permission.value(QLatin1String(kPermissions[i].key)).toBool());
    m_save->setEnabled(true);
}

QString ydRemoteSwitchSettingUser::replyProblem(const QJsonObject &reply)
{
    using yd::sw::wrongMember;
    QString bad = wrongMember(reply, {{"data", QJsonValue::Object}});
    if (!bad.isEmpty())
        return bad;
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    bad = wrongMember(data, {{"user_info", QJsonValue::Object}, {"permission", QJsonValue::Object}});
    if (!bad.isEmpty())
        return bad;
    bad = wrongMember(data.value(QLatin1String("user_info")).toObject(), {{"username", QJsonValue::String}});
    if (!bad.isEmpty())
        return QStringLiteral("user_info.") + bad;
    const QJsonObject permission = data.value(QLatin1String("permission")).toObject();
    for (const Permission &p : kPermissions)
        if (!wrongMember(permission, {{p.key, QJsonValue::Bool}}).isEmpty())
            return QStringLiteral("permission.") + QLatin1String(p.key);
    return QString();
}

QString ydRemoteSwitchSettingUser::rulesProblem(const QJsonObject &reply)
{
    using yd::sw::wrongMember;
    QString bad = wrongMember(reply, {{"data", QJsonValue::Object}});
    if (!bad.isEmpty())
        return bad;
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    bad = wrongMember(data, {{"password", QJsonValue::Object}});
    if (!bad.isEmpty())
        return bad;
    const QJsonObject rules = data.value(QLatin1String("password")).toObject();
    bad = wrongMember(rules, {{"min_length", QJsonValue::Double},
                              {"max_length", QJsonValue::Double},
                              {"not_same_username", QJsonValue::Bool},
                              {"character_combinations_num", QJsonValue::Double},
                              {"character_combinations", QJsonValue::Array},
                              {"deny_password", QJsonValue::Array},
                              {"special", QJsonValue::String}});
    if (!bad.isEmpty())
        return QStringLiteral("password.") + bad;
    for (const char *list : {"character_combinations", "deny_password"})
        for (const QJsonValue &v : rules.value(QLatin1String(list)).toArray())
            if (!v.isString())
                return QStringLiteral("password.") + QLatin1String(list);
    return QString();
}

void ydRemoteSwitchSettingUser::setPasswordRules(const QJsonObject &reply)
{
    // Rules read from members of the wrong type would come out as no rules
    // at all (lengths 0, nothing denied): the last good ones stay.
    const QString problem = rulesProblem(reply);
    if (!problem.isEmpty()) {
        qWarning() << "switch password rules refused:" << problem;
        yd::sw::switchToast(languageText(kAccountBadReplyText), false);
        return;
    }
    m_rules.setAccountRules(reply.value(QLatin1String("data")).toObject().value(QLatin1String("password")).toObject());
    m_password->setToolTip(m_rules.ruleHintText());
}

void ydRemoteSwitchSettingUser::onSaveClicked()
{
    if (!m_save->isEnabled())
        return;
    if (m_password->text() != m_confirm->text()) {
        yd::sw::switchToast(languageText(kPasswordsNoMatchText), false);
        return;
    }
    m_rules.setPasswordUnderTest(m_password->text());
    // The rule against the user's own name needs the name the switch gave.
    if (!m_user->text().isEmpty())
        m_rules.setUserName(m_user->text());
    QString message;
    if (!m_rules.checkPassword(message)) {
        yd::sw::switchToast(message, false);
        return;
    }
    // What goes out, and what the record keeps once the switch took it, is
    // this password, not what the field holds when the switch answers.
    m_checkedPassword = m_password->text();
    m_checked = true;
    // The dialog has the login password typed again before anything goes
    // out, and derives the proof from what was typed.
    emit UserSettingOperateSig(kUserSet);
}

QJsonObject ydRemoteSwitchSettingUser::buildUserSetRequest(const QJsonObject &transKeyReply,
                                                            const QString &proofPassword) const
{
    const QJsonArray keys =
        transKeyReply.value(QLatin1String("data")).toObject().value(QLatin1String("Key_lists")).toArray();
    if (keys.size() < 2 || proofPassword.isEmpty() || !m_checked)
        return QJsonObject();
    QJsonObject proof, encrypted;
    for (const QJsonValue &v : keys) {
        const QJsonObject k = v.toObject();
        const QString type = k.value(QLatin1String("type")).toString();
        const QByteArray key = k.value(QLatin1String("key")).toString().toLatin1();
        const int seq = k.value(QLatin1String("seq")).toInt(0);
        if (type == QLatin1String("base_salt")) {
            DevAuthContext ctx;
            ctx.setSalt(key, seq, k.value(QLatin1String("iter")).toInt(0), true);
            const QByteArray cipher = ctx.enc_salt(proofPassword.toUtf8(), true);
            if (cipher.isEmpty())
                return QJsonObject();
            proof = QJsonObject{{"cipher", QString::fromLatin1(cipher)}, {"seq", seq}};
        } else if (type == QLatin1String("base_x_public")) {
            DevAuthContext ctx;
            ctx.setPeerKey(key, seq);
            const QByteArray cipher = ctx.encrypt(m_checkedPassword.toUtf8());
            if (cipher.isEmpty())
                return QJsonObject();
            encrypted = QJsonObject{{"peer_key", QString::fromLatin1(ctx.publicKey())},
                                    {"seq", seq},
                                    {"cipher", QString::fromLatin1(cipher)}};
        }
    }
    // Without the proof the switch refuses; without the sealed password the
    // change would have nothing to set.
    if (proof.isEmpty() || encrypted.isEmpty())
        return QJsonObject();
    QJsonObject permission;
    for (int i = 0; i < m_permissions.size(); ++i)
        permission.insert(QLatin1String(kPermissions[i].key), m_permissions[i]->isChecked());
    const QJsonObject data{{"base_secondary_authentication", proof},
                           {"user_info", QJsonObject{{"username", m_user->text()}, {"base_enc_password", encrypted}}},
                           {"permission", permission}};
    return QJsonObject{{"data", data}};
}
