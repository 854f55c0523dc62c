#include "ydremoteswitchsettingnetwork.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "switchmodels.h"
#include "switchpagecommon.h"
#include "switchreplycheck.h"
#include "switchtoast.h"
#include "ydalarmconfigbtn.h"
#include "ydlineedit.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kNetworkRefreshedText = 209, kNetworkSaveText = 221, kNetworkRefreshText = 1231;
constexpr int kIpv4Text = 1998, kMaskText = 1999, kGatewayText = 725, kPortText = 708, kIpv6Text = 2000,
              kPrefixText = 2001, kGateway6Text = 2002;
constexpr int kBadAddressText = 2410, kBadMaskText = 3414, kBadGatewayText = 3415, kNetworkBadReplyText = 2384;
// 4- and 8-port switches take DHCP only from the firmware of this date on.
constexpr int kFirstDhcpFirmwareDate = 20230625;

bool ipv4(const QString &text, quint32 *value = nullptr)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 v = 0;
    for (const QString &p : parts) {
        // Digits only: the number conversion alone would also take a sign
        // or blanks around the digits, which then went to the switch. No
        // leading zero either: many stacks read "030" as octal 24.
        if (p.isEmpty() || p.size() > 3 || (p.size() > 1 && p.at(0) == QLatin1Char('0')))
            return false;
        for (const QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        const int n = p.toInt();
        if (n > 255)
            return false;
        v = (v << 8) | quint32(n);
    }
    if (value)
        *value = v;
    return true;
}

bool maskValue(const QString &text, quint32 *value)
{
    quint32 v = 0;
    if (!ipv4(text, &v) || v == 0 || v == 0xffffffffu)
        return false;
    // Ones, then zeros.
    if (((~v) & ((~v) + 1)) != 0)
        return false;
    *value = v;
    return true;
}

QString refusalText(int text)
{
    switch (text) {
    case kBadMaskText: return languageText(kBadMaskText);
    case kBadGatewayText: return languageText(kBadGatewayText);
    default: return languageText(kBadAddressText);
    }
}

} // namespace

ydRemoteSwitchSettingNetWork::ydRemoteSwitchSettingNetWork(QWidget *parent) : QWidget(parent)
{
    resize(487, 489);
    auto *grid = new QGridLayout(this);
    m_labDhcp = new QLabel(QStringLiteral("DHCP"), this);
    m_labDhcp->setObjectName(QStringLiteral("m_pLabDHCP"));
    m_dhcp = new YdAlarmConfigBtn(this);
    m_dhcp->setObjectName(QStringLiteral("m_pWidDHCP"));
    grid->addWidget(m_labDhcp, 0, 0);
    grid->addWidget(m_dhcp, 0, 2, Qt::AlignLeft);
    m_ip = addRow(1, "m_pLabIPv4Address", languageText(kIpv4Text), "m_pLineIPv4Address");
    m_mask = addRow(2, "m_pLabMaskAddress", languageText(kMaskText), "m_pLineMaskAddress");
    m_gateway = addRow(3, "m_pLabGateway", languageText(kGatewayText), "m_pLineGateway");
    m_dns1 = addRow(4, "m_pLabDns1", QStringLiteral("DNS1"), "m_pLineDns1");
    m_dns2 = addRow(5, "m_pLabDns2", QStringLiteral("DNS2"), "m_pLineDns2");
    m_port = addRow(6, "m_pLabPort", languageText(kPortText), "m_pLinePort");
    m_port->setReadOnly(true);
    m_ip6 = addRow(7, "m_pLabIpv6Address", languageText(kIpv6Text), "m_pLineIpv6Address");
    m_prefix = addRow(8, "m_pLabIpv6Prefix", languageText(kPrefixText), "m_pLineIpv6Prefix");
    m_gateway6 = addRow(9, "m_pLabIpv6Gateway", languageText(kGateway6Text), "m_pLineIpv6Gateway");
    for (int i = 0; i < m_fields.size(); ++i) {
        const bool hidden = i >= 6;
        m_fields[i]->setMinimumSize(hidden ? 0 : 300, 35);
        m_fields[i]->setVisible(!hidden);
        m_labels[i]->setVisible(!hidden);
    }
    m_save = yd::sw::tableButton(kNetworkSaveText, this);
    m_refresh = yd::sw::tableButton(kNetworkRefreshText, this);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("m_pLabInfo"));
    yd::sw::addButtonRow(grid, 10, m_save, m_refresh, m_info);
    grid->setRowStretch(11, 1);
    grid->setColumnStretch(3, 1);
    // Nothing to send back before the switch has said what it has: a Save
    // then would write empty addresses and drop its port list.
    m_save->setEnabled(false);

    connect(m_save, &QPushButton::clicked, this, &ydRemoteSwitchSettingNetWork::onSaveClicked);
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        m_refreshFlag = true;
        emit refreshNetwork();
    });
    connect(m_dhcp, &YdAlarmConfigBtn::statusChange, this, &ydRemoteSwitchSettingNetWork::setDisableDHCP);
}

ydBaseLineEdit *ydRemoteSwitchSettingNetWork::addRow(int row, const char *labelName, const QString &label,
                                                      const char *fieldName)
{
    auto *grid = static_cast<QGridLayout *>(layout());
    auto *l = new QLabel(label, this);
    l->setObjectName(QLatin1String(labelName));
    auto *f = new ydBaseLineEdit(this);
    f->setObjectName(QLatin1String(fieldName));
    grid->addWidget(l, row, 0);
    grid->addWidget(f, row, 2);
    m_labels << l;
    m_fields << f;
    return f;
}

ydBaseLineEdit *ydRemoteSwitchSettingNetWork::field(const char *objectName) const
{
    for (ydBaseLineEdit *f : m_fields)
        if (f->objectName() == QLatin1String(objectName))
            return f;
    return nullptr;
}

void ydRemoteSwitchSettingNetWork::setDisableDHCP(bool b)
{
    for (ydBaseLineEdit *f : m_fields)
        f->setEnabled(!b);
}

void ydRemoteSwitchSettingNetWork::setNetworkInfo(const QJsonObject &reply)
{
    if (reply.isEmpty())
        return;
    const QString problem = replyProblem(reply);
    if (!problem.isEmpty()) {
        qWarning() << "switch network record refused:" << problem;
        yd::sw::switchToast(languageText(kNetworkBadReplyText), false);
        return;
    }
    if (m_refreshFlag) {
        m_refreshFlag = false;
        yd::sw::switchToast(languageText(kNetworkRefreshedText), true);
    }
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    m_ports = data.value(QLatin1String("port")).toArray();
    const QJsonObject wan = data.value(QLatin1String("wan")).toObject();
    const bool dhcp = wan.value(QLatin1String("dhcp")).toBool();
    m_dhcp->setStatus(dhcp);
    setDisableDHCP(dhcp);
    m_ip->setText(wan.value(QLatin1String("ip_address")).toString());
    m_mask->setText(wan.value(QLatin1String("subnet_mask")).toString());
    m_gateway->setText(wan.value(QLatin1String("gateway")).toString());
    m_dns1->setText(wan.value(QLatin1String("dns1")).toString());
    m_dns2->setText(wan.value(QLatin1String("dns2")).toString());
    m_ip6->setText(wan.value(QLatin1String("ipv6_address")).toString());
    m_prefix->setText(QString::number(wan.value(QLatin1String("ipv6_prefixlen")).toInt()));
    m_gateway6->setText(wan.value(QLatin1String("ipv6_gateway")).toString());
    const int port = m_ports.isEmpty() ? 0 : m_ports.last().toObject().value(QLatin1String("internal_port")).toInt();
    m_port->setText(QString::number(port));
    m_save->setEnabled(true);
}

int ydRemoteSwitchSettingNetWork::problem() const
{
    // Only what is not an address at all is held back: where an address
    // fits its network, and whether there is a gateway (a switch on a
    // management LAN of its own has none, empty or 0.0.0.0), is the
    // switch's to judge.
    if (m_dhcp->getStatus())
        return 0;
    quint32 mask = 0;
    if (!ipv4(m_ip->text()))
        return kBadAddressText;
    if (!maskValue(m_mask->text(), &mask))
        return kBadMaskText;
    if (!m_gateway->text().isEmpty() && !ipv4(m_gateway->text()))
        return kBadGatewayText;
    for (const ydBaseLineEdit *dns : {m_dns1, m_dns2})
        if (!dns->text().isEmpty() && !ipv4(dns->text()))
            return kBadAddressText;
    return 0;
}

void ydRemoteSwitchSettingNetWork::onSaveClicked()
{
    if (!m_save->isEnabled())
        return;
    if (const int text = problem()) {
        yd::sw::switchToast(refusalText(text), false);
        return;
    }
    bool ok = false;
    const int prefix = m_prefix->text().toInt(&ok, 10);
    QJsonObject wan{{"dhcp", m_dhcp->getStatus()},
                    {"ip_address", m_ip->text()},
                    {"subnet_mask", m_mask->text()},
                    {"gateway", m_gateway->text()},
                    {"dns1", m_dns1->text()},
                    {"dns2", m_dns2->text()},
                    {"ipv6_address", m_ip6->text()},
                    {"ipv6_prefixlen", ok ? prefix : 0},
                    {"ipv6_gateway", m_gateway6->text()}};
    m_lastWan = wan;
    emit SaveNetworkInfo(QJsonObject{{"data", QJsonObject{{"wan", wan}, {"port", m_ports}}}});
}

bool ydRemoteSwitchSettingNetWork::dhcpHidden(quint64 typeCode, const QString &firmware)
{
    const yd::sw::SwitchModel model = yd::sw::switchModelOf(typeCode);
    if (model != yd::sw::SwitchModel::Ports4 && model != yd::sw::SwitchModel::Ports8)
        return false;
    const QStringList parts = firmware.split(QLatin1Char('-'));
    if (parts.size() != 2)
        return false;
    bool ok = false;
    const qint64 date = parts.at(1).toLongLong(&ok, 10);
    return (ok ? date : 0) < kFirstDhcpFirmwareDate;
}

void ydRemoteSwitchSettingNetWork::setDevice(DeviceIteminfo *device)
{
    m_device = device;
    if (!device)
        return;
    const quint64 code = quint64(device->m_devTypeCode);
    if (dhcpHidden(code, device->m_version)) {
        m_labDhcp->hide();
        m_dhcp->hide();
    } else if (yd::sw::switchModelOf(code) == yd::sw::SwitchModel::Ports16) {
        m_labDhcp->show();
        m_dhcp->show();
    }
}

QString ydRemoteSwitchSettingNetWork::replyProblem(const QJsonObject &reply)
{
    using yd::sw::wrongMember;
    QString bad = wrongMember(reply, {{"data", QJsonValue::Object}});
    if (!bad.isEmpty())
        return bad;
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    bad = wrongMember(data, {{"wan", QJsonValue::Object}, {"port", QJsonValue::Array}});
    if (!bad.isEmpty())
        return bad;
    if (!yd::sw::objectsOnly(data.value(QLatin1String("port")).toArray()))
        return QStringLiteral("port");
    const QJsonObject wan = data.value(QLatin1String("wan")).toObject();
    bad = wrongMember(wan, {{"dhcp", QJsonValue::Bool},
                            {"ip_address", QJsonValue::String},
                            {"subnet_mask", QJsonValue::String},
                            {"gateway", QJsonValue::String},
                            {"dns1", QJsonValue::String},
                            {"dns2", QJsonValue::String},
                            {"ipv6_address", QJsonValue::String},
                            {"ipv6_prefixlen", QJsonValue::Double},
                            {"ipv6_gateway", QJsonValue::String}});
    if (!bad.isEmpty())
        return QStringLiteral("wan.") + bad;
    const QJsonArray ports = data.value(QLatin1String("port")).toArray();
    if (!ports.isEmpty() && !wrongMember(ports.last().toObject(), {{"internal_port", QJsonValue::Double}}).isEmpty())
        return QStringLiteral("internal_port");
    return QString();
}
