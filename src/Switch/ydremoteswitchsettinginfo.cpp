#include "ydremoteswitchsettinginfo.h"

#include "language_text.h"
#include "switchaccent.h"
#include "switchpagecommon.h"
#include "switchreplycheck.h"
#include "switchtoast.h"
#include "ydlineedit.h"

#include <QDebug>
#include <QGridLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kInfoRefreshedText = 209, kInfoSaveText = 221, kInfoRefreshText = 1231;
constexpr int kTitleText = 1979, kModelText = 1918, kPortCountText = 1980, kSerialText = 1981, kVersionText = 832,
              kMacText = 710, kDeviceNameText = 480, kPortsTitleText = 1849;
constexpr int kIndexColumnText = 106, kPortNameColumnText = 1924, kBandwidthColumnText = 1977, kTypeColumnText = 1978;
constexpr int kInfoElectricText = 3109, kOpticalText = 3110, kInfoBadReplyText = 2384;
constexpr int kInfoColumnWidths[] = {60, 100, 100};

QString portTypeText(int type)
{
    switch (type) {
    case 0:
    case 1: return languageText(kInfoElectricText);
    case 2: return languageText(kOpticalText);
    default: return QString();
    }
}

QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

ydRemoteSwitchSettingInfo::ydRemoteSwitchSettingInfo(QWidget *parent) : QWidget(parent)
{
    resize(910, 665);
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(languageText(kTitleText), this));
    v->addWidget(yd::sw::sectionLine(this));
    auto *grid = new QGridLayout;
    const auto pair = [&](int row, int text, const char *name) {
        auto *caption = new QLabel(languageText(text), this);
        caption->setObjectName(QLatin1String(name) + QStringLiteral("Title"));
        auto *value = new QLabel(this);
        value->setObjectName(QLatin1String(name));
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row, 1);
        return std::make_pair(caption, value);
    };
    m_model = pair(1, kModelText, "m_pLabModel").second;
    m_portCount = pair(2, kPortCountText, "m_pLabPortNum").second;
    const auto serial = pair(3, kSerialText, "m_pLabSerNum");
    m_serial = serial.second;
    m_version = pair(4, kVersionText, "m_pLabVersion").second;
    m_mac = pair(5, kMacText, "m_pLabMac").second;
    auto *nameCaption = new QLabel(languageText(kDeviceNameText), this);
    m_name = new ydBaseLineEdit(this);
    m_name->setObjectName(QStringLiteral("m_pLineName"));
    m_name->setMinimumSize(300, 35);
    grid->addWidget(nameCaption, 6, 0);
    grid->addWidget(m_name, 6, 1);
    grid->setColumnStretch(2, 1);
    v->addLayout(grid);
    v->addWidget(new QLabel(languageText(kPortsTitleText), this));
    v->addWidget(yd::sw::sectionLine(this));

    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels({languageText(kIndexColumnText), languageText(kPortNameColumnText),
                                        languageText(kBandwidthColumnText), languageText(kTypeColumnText)});
    for (int c = 0; c < 3; ++c)
        m_table->setColumnWidth(c, kInfoColumnWidths[c]);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_table->verticalHeader()->setVisible(false);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    v->addWidget(m_table, 1);

    auto *buttons = new QGridLayout;
    m_save = yd::sw::tableButton(kInfoSaveText, this);
    m_refresh = yd::sw::tableButton(kInfoRefreshText, this);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("m_pLabInfo"));
    yd::sw::addButtonRow(buttons, 0, m_save, m_refresh, m_info);
    v->addLayout(buttons);

    serial.first->hide();
    m_serial->hide();
    nameCaption->hide();
    m_name->hide();
    m_save->hide();

    connect(m_save, &QPushButton::clicked, this, &ydRemoteSwitchSettingInfo::SaveDevInfoSig);
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        refreshPending = true;
        emit refreshDeviceInfo();
    });
}

QLabel *ydRemoteSwitchSettingInfo::label(const char *objectName) const
{
    return findChild<QLabel *>(QLatin1String(objectName));
}

QString ydRemoteSwitchSettingInfo::replyProblem(const QJsonObject &reply)
{
    using yd::sw::wrongMember;
    const QString bad = wrongMember(reply, {{"data", QJsonValue::Object}});
    if (!bad.isEmpty())
        return bad;
    return wrongMember(reply.value(QLatin1String("data")).toObject(), {{"device_name", QJsonValue::String},
                                                                       {"device_id", QJsonValue::Double},
                                                                       {"device_type", QJsonValue::String},
                                                                       {"firmware_version", QJsonValue::String},
                                                                       {"port_num", QJsonValue::Double},
                                                                       {"mac", QJsonValue::String}});
}

void ydRemoteSwitchSettingInfo::setDeviceBasInfo(const QJsonObject &reply)
{
    const QString problem = replyProblem(reply);
    if (!problem.isEmpty()) {
        qWarning() << "switch general record refused:" << problem;
        yd::sw::switchToast(languageText(kInfoBadReplyText), false);
        return;
    }
    if (refreshPending) {
        refreshPending = false;
        yd::sw::switchToast(languageText(kInfoRefreshedText), true);
    }
    qDebug() << "ydRemoteSwitchSettingInfo::setDeviceBasInfo" << "deviceBasInfo:" << reply;
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    m_deviceName = data.value(QLatin1String("device_name")).toString();
    m_deviceId = data.value(QLatin1String("device_id")).toInt(0);
    m_deviceType = data.value(QLatin1String("device_type")).toString();
    m_firmwareVersion = data.value(QLatin1String("firmware_version")).toString();
    m_portNum = data.value(QLatin1String("port_num")).toInt(0);
    m_macAddress = data.value(QLatin1String("mac")).toString();
    m_name->setText(m_deviceName);
    m_serial->setText(QString::number(m_deviceId));
    m_model->setText(m_deviceType);
    m_version->setText(m_firmwareVersion);
    m_portCount->setText(QString::number(m_portNum));
    m_mac->setText(m_macAddress);
}

void ydRemoteSwitchSettingInfo::setPortInfo(const QJsonObject &reply)
{
    for (int c = 0; c < 3; ++c)
        m_table->setColumnWidth(c, kInfoColumnWidths[c]);
    qDebug() << "ydRemoteSwitchSettingInfo::setPortInfo" << "PortInfo:" << reply;
    const QJsonArray ports = reply.value(QLatin1String("data")).toObject().value(QLatin1String("port")).toArray();
    m_ports.clear();
    m_table->setRowCount(ports.size());
    for (int i = 0; i < ports.size(); ++i) {
        const QJsonObject p = ports.at(i).toObject();
        PortBaseInfo info;
        info.index = p.value(QLatin1String("index")).toInt(0);
        info.portName = p.value(QLatin1String("port_name")).toString();
        info.portType = p.value(QLatin1String("port_type")).toInt(0);
        info.bandwidth = p.value(QLatin1String("bandwidth")).toInt(0);
        m_table->setItem(i, 0, centred(QString::number(info.index)));
        m_table->setItem(i, 1, centred(info.portName));
        m_table->setItem(i, 2, centred(QStringLiteral("%1M").arg(info.bandwidth)));
        m_table->setItem(i, 3, centred(portTypeText(info.portType)));
        m_ports << info;
    }
}

QJsonObject ydRemoteSwitchSettingInfo::deviceInfoJson() const
{
    bool ok = false;
    const int id = m_serial->text().toInt(&ok, 10);
    return QJsonObject{{"data", QJsonObject{{"device_name", m_name->text()},
                                            {"device_type", m_model->text()},
                                            {"port_num", m_portCount->text().toInt()},
                                            {"device_id", ok ? id : 0},
                                            {"firmware_version", m_version->text()},
                                            {"mac", m_mac->text()}}}};
}
