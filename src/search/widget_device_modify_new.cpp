#include "widget_device_modify_new.h"

#include "dev_info.h"
#include "lan_search_rules.h"
#include "widgets_env.h"
#include "ydlineedit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>


widget_device_modify_new::widget_device_modify_new(QWidget *parent, DEV_INFO_S *record)
    : Widget_DialogBase(parent), m_record(record)
{
    setObjectName(QStringLiteral("Mydialogwidget"));
    resize(330, 280);
    setMinimumSize(330, 280);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("layoutWidget"));
    top->setGeometry(13, 13, 308, 228);
    auto *grid = new QGridLayout(top);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(0, 0, 0, 0);
    m_dhcp = new QCheckBox(wText(723), top);
    m_dhcp->setObjectName(QStringLiteral("checkBox"));
    m_dhcp->setMinimumSize(120, 23);
    grid->addWidget(m_dhcp, 0, 0);
    auto row = [&](int r, const char *label, int text, const char *editName, ydBaseLineEdit *edit) {
        auto *l = new QLabel(wText(text), top);
        l->setObjectName(QLatin1String(label));
        l->setMinimumSize(120, 23);
        edit->setObjectName(QLatin1String(editName));
        edit->setMinimumSize(180, 23);
        grid->addWidget(l, r, 0);
        grid->addWidget(edit, r, 1);
        return edit;
    };
    m_mediaPort = row(1, "ClientPort", 724, "ClientPortEdit", new ydBaseLineEdit(top));
    m_webPort = row(2, "HTTPPort", 726, "HTTPPortEdit", new ydBaseLineEdit(top));
    m_address = row(3, "IPAddress", 727, "IPAddressEdit", new ydBaseLineEdit(top));
    m_mask = row(4, "SubnetMask", 729, "SubnetMaskEdit", new ydBaseLineEdit(top));
    m_gateway = row(5, "GateWay", 725, "GateWayEdit", new ydBaseLineEdit(top));
    m_user = row(6, "UserName", 728, "UserNameEdit", new ydBaseLineEdit(top));
    m_password = new ydLineEdit(top);
    row(7, "PassWord", 174, "PassWordEdit", m_password);
    m_password->setShowPasswordEnabled(true);
    // Whole numbers 0 to 65535 only: a number validator would still let
    // 65536 be typed as an unfinished entry.
    static const QRegularExpression portPattern(
        QStringLiteral("^(6553[0-5]|655[0-2]\\d|65[0-4]\\d{2}|6[0-4]\\d{3}|[1-5]\\d{4}|\\d{1,4})$"));
    for (ydBaseLineEdit *port : {m_mediaPort, m_webPort})
        port->setValidator(new QRegularExpressionValidator(portPattern, port));

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("layoutWidget1"));
    bottom->setGeometry(13, 247, 311, 25);
    auto *buttons = new QHBoxLayout(bottom);
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setSpacing(6);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok = new QPushButton(wText(2112), bottom);
    m_ok->setObjectName(QStringLiteral("tablebtn"));
    m_ok->setMinimumSize(80, 23);
    m_ok->setDefault(true);
    buttons->addWidget(m_ok);

    if (m_record) {
        m_dhcp->setChecked(m_record->networkMode != QLatin1String("static"));
        m_mediaPort->setText(QString::number(m_record->mediaPort));
        m_webPort->setText(QString::number(m_record->webPort));
        m_address->setText(m_record->ipAddress);
        m_mask->setText(m_record->netmask);
        m_gateway->setText(m_record->gateway);
        // The device is told its present address beside the new one.
        m_record->originalIp = m_record->ipAddress;
    }
    m_user->setText(QStringLiteral("admin"));
    OnChechBoxStateChanged(m_dhcp->isChecked() ? Qt::Checked : Qt::Unchecked);

    connect(m_ok, &QPushButton::clicked, this, &widget_device_modify_new::ModifyOnlineDevInfo);
    connect(m_dhcp, &QCheckBox::stateChanged, this, &widget_device_modify_new::OnChechBoxStateChanged);
}

void widget_device_modify_new::OnChechBoxStateChanged(int state)
{
    for (ydBaseLineEdit *e : {m_address, m_mask, m_gateway})
        e->setEnabled(state == 0);
}

void widget_device_modify_new::refuse(int text) { WidgetsEnv::instance().toast(wText(text), false, yd_lansearch::kToastMs); }

void widget_device_modify_new::ModifyOnlineDevInfo()
{
    if (!m_record)
        return;
    const bool dhcp = m_dhcp->isChecked();
    m_record->networkMode = dhcp ? QStringLiteral("dhcp") : QStringLiteral("static");
    // The address is checked even under DHCP: the device is still reached there.
    const QString address = m_address->text();
    if (!yd_lansearch::isIpv4Text(address)) {
        refuse(yd_lansearch::kTextBadAddress);
        return;
    }
    m_record->ipAddress = address;
    if (!dhcp) {
        // A fixed address needs a mask and gateway the device can work with.
        const int wrong = yd_lansearch::checkNetworkSettings(address, m_mask->text(), m_gateway->text());
        if (wrong != 0) {
            refuse(wrong);
            return;
        }
    }
    const uint web = m_webPort->text().toUInt();
    const uint media = m_mediaPort->text().toUInt();
    if (web == media) {
        refuse(2408);
        return;
    }
    if (!yd_lansearch::isUsablePort(m_webPort->text()) || !yd_lansearch::isUsablePort(m_mediaPort->text())) {
        refuse(yd_lansearch::kTextBadPort);
        return;
    }
    m_record->webPort = quint16(web);
    m_record->mediaPort = quint16(media);
    m_record->userName = m_user->text();
    m_record->password = m_password->text();
    m_record->gateway = m_gateway->text();
    m_record->netmask = m_mask->text();
    emit ModifyOnlineDevRequest(m_record);
}
