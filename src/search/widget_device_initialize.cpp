#include "widget_device_initialize.h"

#include "dev_info.h"
#include "lan_search_rules.h"
#include "widget_cipherstrength.h"
#include "widgets_env.h"
#include "ydlineedit.h"
#include "widget_syncipc_password.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

const QString widget_Device_Initialize::kPlaceholder = QStringLiteral("****************");

widget_Device_Initialize::widget_Device_Initialize(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Mydialogwidget"));
    resize(360, 300);
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    int row = 0;
    auto add = [&](int text, QWidget *edit, const char *name) {
        auto *l = new QLabel(wText(text), this);
        l->setMinimumSize(120, 23);
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumSize(180, 23);
        grid->addWidget(l, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
        return l;
    };
    m_user = new ydBaseLineEdit(this);
    m_user->setText(QStringLiteral("admin"));
    m_user->setReadOnly(true);
    add(734, m_user, "m_pLineUser");
    m_password = new ydLineEdit(this);
    m_password->setShowPasswordEnabled(true);
    add(174, m_password, "m_pLinePassword");
    m_strength = new Widget_CipherStrength(this);
    m_strength->setObjectName(QStringLiteral("m_pWidStrength"));
    grid->addWidget(m_strength, row++, 1);
    connect(m_password, &QLineEdit::textChanged, m_strength, &Widget_CipherStrength::onPasswordEditTextChange);
    m_confirm = new ydLineEdit(this);
    m_confirm->setShowPasswordEnabled(true);
    m_confirmLabel = add(2347, m_confirm, "m_pLineConfirm");
    m_dhcp = new QCheckBox(wText(723), this);
    m_dhcp->setObjectName(QStringLiteral("m_pCheckDhcp"));
    grid->addWidget(m_dhcp, row++, 0, 1, 2);
    m_address = new ydBaseLineEdit(this);
    m_mask = new ydBaseLineEdit(this);
    m_gateway = new ydBaseLineEdit(this);
    m_networkLabels << add(727, m_address, "m_pLineIp") << add(729, m_mask, "m_pLineMask")
                    << add(725, m_gateway, "m_pLineGateway");
    m_networkWidgets << m_dhcp << m_networkLabels[0] << m_address << m_networkLabels[1] << m_mask
                     << m_networkLabels[2] << m_gateway;
    // "Same as the device password": the cameras take the device's new one.
    m_sync = new QCheckBox(wText(2825), this);
    m_sync->setObjectName(QStringLiteral("m_pCheckSyncIpc"));
    grid->addWidget(m_sync, row++, 0, 1, 2);
    m_ipcPassword = new ydLineEdit(this);
    m_ipcPassword->setShowPasswordEnabled(true);
    m_ipcPasswordLabel = add(2824, m_ipcPassword, "m_pLineIpcPassword");
    m_ipcPasswordLabel->setObjectName(QStringLiteral("m_pLabActivationPwd"));
    m_sync->hide();
    m_ipcPasswordLabel->hide();
    m_ipcPassword->hide();
    // Ticked, the cameras take the device's new password: the cameras' own
    // password is cleared, and the operator confirms the choice first.
    connect(m_sync, &QCheckBox::stateChanged, this, [this](int state) {
        widget_syncIpc_password::applySyncState(m_sync, m_ipcPasswordLabel, m_ipcPassword, state, this);
    });
    connect(m_ipcPassword, &QLineEdit::textEdited, this, [this] { m_ipcEdited = true; });
    m_ipcPassword->installEventFilter(this);
    outer->addLayout(grid);
    outer->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(wText(2112), this);
    m_ok->setObjectName(QStringLiteral("tablebtn"));
    m_ok->setMinimumSize(80, 25);
    m_ok->setDefault(true);
    buttons->addWidget(m_ok);
    outer->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &widget_Device_Initialize::onOkClicked);
    connect(m_dhcp, &QCheckBox::stateChanged, this, &widget_Device_Initialize::updateNetworkEnabled);
}

void widget_Device_Initialize::setDevice(DEV_INFO_S *record)
{
    m_record = record;
    if (!record)
        return;
    m_dhcp->setChecked(record->networkMode == QLatin1String("dhcp"));
    m_address->setText(record->ipAddress);
    m_mask->setText(record->netmask);
    m_gateway->setText(record->gateway);
    updateNetworkEnabled();
    const QString hint = yd_lansearch::deviceRuleHint(*record);
    for (QWidget *w : {static_cast<QWidget *>(m_password), static_cast<QWidget *>(m_confirm),
                       static_cast<QWidget *>(m_ipcPassword)})
        w->setToolTip(hint);
    // Older firmware of the small switches (a build date after "-" before
    // 2023-06-25) cannot switch DHCP: the box is not offered.
    if (record->deviceTypeCode == 0x59640700012F0501ull || record->deviceTypeCode == 0x59640700012F0901ull) {
        const QStringList parts = record->deviceVersion.split(QLatin1Char('-'));
        if (parts.size() == 2 && parts.last().toLongLong() < 20230625)
            m_dhcp->hide();
    }
    m_offerSync = !record->activated && yd_lansearch::canSyncIpcPassword(record->deviceTypeCode, record->deviceVersion);
    m_sync->setVisible(m_offerSync);
    m_ipcPasswordLabel->setVisible(m_offerSync);
    m_ipcPassword->setVisible(m_offerSync);
    // The recorder's search answer says whether its cameras' password is
    // set already (the record keeps that answer in flag34).
    m_ipcPasswordSet = m_offerSync && record->flag34;
    if (m_ipcPasswordSet)
        m_ipcPassword->setText(kPlaceholder);
    m_ipcEdited = false;
}

bool widget_Device_Initialize::placeholderUntouched() const
{
    return m_ipcPasswordSet && !m_ipcEdited && m_ipcPassword->text() == kPlaceholder;
}

bool widget_Device_Initialize::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ipcPassword && m_ipcPasswordSet) {
        if (event->type() == QEvent::FocusIn && m_ipcPassword->text() == kPlaceholder && !m_ipcEdited) {
            m_ipcPassword->clear();
        } else if (event->type() == QEvent::Leave && m_ipcPassword->text().isEmpty() && m_ipcPassword->isEnabled()) {
            // Nothing typed: the recorder keeps the password it has.
            m_ipcPassword->setText(kPlaceholder);
            if (m_ipcPassword->echoMode() == QLineEdit::Normal)
                m_ipcPassword->ShowpassWord();
            m_ok->setFocus();
            m_ipcEdited = false;
        }
    }
    return Widget_DialogBase::eventFilter(watched, event);
}

void widget_Device_Initialize::hideNetworkFields()
{
    m_networkHidden = true;
    for (QWidget *w : qAsConst(m_networkWidgets))
        w->hide();
}

void widget_Device_Initialize::setModifyMode()
{
    m_modify = true;
    m_confirm->hide();
    m_confirmLabel->hide();
    m_strength->hide();
}

void widget_Device_Initialize::updateNetworkEnabled()
{
    for (QWidget *w : {static_cast<QWidget *>(m_address), static_cast<QWidget *>(m_mask),
                       static_cast<QWidget *>(m_gateway)})
        w->setEnabled(!m_dhcp->isChecked());
    for (QLabel *l : qAsConst(m_networkLabels))
        l->setEnabled(!m_dhcp->isChecked());
}

void widget_Device_Initialize::refuse(int text) { WidgetsEnv::instance().toast(wText(text), false, yd_lansearch::kToastMs); }

void widget_Device_Initialize::onOkClicked()
{
    if (!m_record)
        return;
    const QString password = m_password->text();
    if (password.isEmpty()) {
        refuse(2349);
        return;
    }
    if (!m_modify) {
        if (m_confirm->text().isEmpty()) {
            refuse(2350);
            return;
        }
        if (m_confirm->text() != password) {
            refuse(2351);
            return;
        }
        // Cameras that do not take the device's own password need one of
        // their own.
        const bool ipcPasswordNeeded = m_offerSync && !m_sync->isChecked();
        if (ipcPasswordNeeded && m_ipcPassword->text().isEmpty()) {
            refuse(2349);
            return;
        }
        // The device's own rule, so that it does not refuse the password;
        // the cameras' password obeys the same rule. The placeholder left
        // as it is keeps the recorder's password: nothing to check.
        QString message;
        if (!yd_lansearch::meetsDeviceRule(*m_record, m_user->text(), password, message)
            || (ipcPasswordNeeded && !placeholderUntouched()
                && !yd_lansearch::meetsDeviceRule(*m_record, m_user->text(), m_ipcPassword->text(), message))) {
            WidgetsEnv::instance().toast(message, false, yd_lansearch::kToastMs);
            return;
        }
    }
    if (!m_networkHidden && !m_dhcp->isChecked()) {
        const int wrong = yd_lansearch::checkNetworkSettings(m_address->text().trimmed(), m_mask->text().trimmed(),
                                                             m_gateway->text().trimmed());
        if (wrong != 0) {
            refuse(wrong);
            return;
        }
    }
    m_accepted = true;
    emit doneRequest(1, nullptr);
}

void widget_Device_Initialize::takeResult(QString &user, QString &password, DEV_INFO_S *&record, bool &changed)
{
    user = m_user->text();
    password = m_password->text();
    record = m_record;
    changed = false;
    if (!m_record)
        return;
    m_record->syncIpcPassword = m_offerSync && m_sync->isChecked();
    // Empty keeps the recorder's present password.
    m_record->ipcPassword = m_offerSync && !m_record->syncIpcPassword && !placeholderUntouched()
                                ? m_ipcPassword->text()
                                : QString("");
    if (m_networkHidden)
        return;
    // Under DHCP the address fields cannot be edited but still hold what
    // the operator left there: they are compared and written back too.
    const QString mode = m_dhcp->isChecked() ? QStringLiteral("dhcp") : QStringLiteral("static");
    const bool wasDhcp = m_record->networkMode == QLatin1String("dhcp");
    const QString ip = m_address->text().trimmed(), mask = m_mask->text().trimmed(), gw = m_gateway->text().trimmed();
    changed = m_dhcp->isChecked() != wasDhcp || ip != m_record->ipAddress || mask != m_record->netmask
              || gw != m_record->gateway;
    m_record->ipAddress = ip;
    m_record->netmask = mask;
    m_record->gateway = gw;
    m_record->networkMode = mode;
}
