#include "widget_device_online.h"

#include "devevents.h"
#include "dialog_base.h"
#include "httparam.h"
#include "lan_search_result.h"
#include "sdk_facade.h"
#include "widget_device_online_netfilter.h"
#include "widgets_env.h"
#include "x25519.h"
#include "yd_discovery_datagram.h"
#include "ydcombobox.h"
#include "yddevsearch.h"
#include "ydequipment.h"
#include "ydequipmentheadview.h"
#include "ydmulticastsearch.h"
#include "ydonlinedevicesdelegate.h"
#include "ydonlinedevicesmodel.h"
#include "ydviews.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace {

Widget_Device_Online::Timing g_timing;
std::function<void()> g_stopOnlineCheck;
// Names given to devices that report none, counted for the whole program.
int g_unnamedCounter = 0;

// A P2P id shorter than this is not one the P2P service hands out.
constexpr int kMinP2pIdLength = 8;

using M = YdOnlineDevicesModel;

// Ports arrive as 32-bit fields; the low 16 bits are the port.
quint16 low16(quint32 v) { return quint16(v & 0xFFFF); }

} // namespace

void Widget_Device_Online::setTiming(const Timing &t) { g_timing = t; }
Widget_Device_Online::Timing Widget_Device_Online::timing() { return g_timing; }
void Widget_Device_Online::setStopOnlineCheck(std::function<void()> stop) { g_stopOnlineCheck = std::move(stop); }

Widget_Device_Online::Widget_Device_Online(QWidget *parent) : QWidget(parent)
{
    m_oemTypes << QStringLiteral("default");
    buildForm();

    m_transport = new ydMulticastSearch(this);
    connect(m_transport, &ydMulticastSearch::resvData, this, &Widget_Device_Online::recv_search);
    m_dotsTimer = new QTimer(this);
    m_windowTimer = new QTimer(this);
    m_sdkSearchTimer = new QTimer(this);
    m_researchTimer = new QTimer(this);
    m_researchTimer->setSingleShot(true);
    m_requestTimer = new QTimer(this);
    m_requestTimer->setInterval(g_timing.requestMs);
    m_activationTimer = new QTimer(this);
    m_modifyResultTimer = new QTimer(this);
    m_modifyResultTimer->setSingleShot(true);
    m_http = new Httparam(this);
    // A challenge is answered only for a record of the current table.
    m_http->setCredentialsOf([this](void *context, QString *user, QString *password) {
        if (!ownsRecord(context))
            return false;
        const auto *record = static_cast<const DEV_INFO_S *>(context);
        *user = record->userName;
        *password = record->password;
        return true;
    });
    connect(m_activationTimer, &QTimer::timeout, this, &Widget_Device_Online::onActivationTimeout);
    connect(m_modifyResultTimer, &QTimer::timeout, this, [] {
        WidgetsEnv::instance().toast(wText(929), false, 3000);
    });
    connect(this, &Widget_Device_Online::modifyDevInfoFinish, this, &Widget_Device_Online::onModifyFinished,
            Qt::QueuedConnection);
    connect(m_http, &Httparam::HttpResp, this, &Widget_Device_Online::dispatchHttpResp);
    connect(m_dotsTimer, &QTimer::timeout, this, &Widget_Device_Online::onDotsTimeout);
    connect(m_windowTimer, &QTimer::timeout, this, &Widget_Device_Online::onWindowTimeout);
    connect(m_sdkSearchTimer, &QTimer::timeout, this, &Widget_Device_Online::SearchTimeout);
    connect(m_researchTimer, &QTimer::timeout, this, &Widget_Device_Online::SearchOnlineDev);
    connect(m_requestTimer, &QTimer::timeout, this, &Widget_Device_Online::timeOut);

    m_x25519 = createX25519();
    m_publicKey = QByteArray::fromStdString(getPublicKey(m_x25519, true));
}

Widget_Device_Online::~Widget_Device_Online()
{
    destroyX25519(m_x25519);
    clearFoundDevices();
    yd_dev_search_destroy(&m_sdkSearch);
    if (m_modifyThread) {
        m_modifyThread->quit();
        m_modifyThread->wait();
    }
    m_pendingIds.clear();
}

void Widget_Device_Online::buildForm()
{
    resize(1035, 347);
    auto *grid = new QGridLayout(this);
    auto *top = new QHBoxLayout;
    m_pLabProtocol = new QLabel(wText(730), this);
    m_pComDevType = new YdXPComboBox(this);
    m_pComDevType->setObjectName(QStringLiteral("m_pComDevType"));
    m_pComDevType->setFixedSize(125, 35);
    // The login types each entry searches with.
    m_pComDevType->addItem(wText(567), 0);
    // The customer build searches no other maker's SDK.
    if (!M::build().koral) {
        m_pComDevType->addItem(wText(568), 1);
        m_pComDevType->addItem(wText(569), 2);
    }
    m_pComDevType->addItem(wText(570), 3);
    m_pComDevType->setCurrentIndex(0);
    auto button = [this](int text, const char *name) {
        auto *b = new QPushButton(wText(text), this);
        b->setObjectName(QStringLiteral("tablebtn"));
        b->setAccessibleName(QLatin1String(name));
        b->setMinimumSize(75, 25);
        return b;
    };
    m_pBtnRefresh = button(475, "m_pBtnRefresh");
    m_pBtnFlilterSearch = button(731, "m_pBtnFlilterSearch");
    m_pBtnBatchActivate = button(2355, "m_pBtnBatchActivate");
    m_pTotalLab = new QLabel(wText(732), this);
    m_pTotalNumLab = new QLabel(QStringLiteral("0"), this);
    m_pTotalNumLab->setMinimumWidth(20);
    m_pSelectLab = new QLabel(wText(733), this);
    m_pSelectNumLab = new QLabel(QStringLiteral("0"), this);
    for (QWidget *w : std::initializer_list<QWidget *>{m_pLabProtocol, m_pComDevType, m_pBtnRefresh,
                                                       m_pBtnFlilterSearch, m_pBtnBatchActivate})
        top->addWidget(w);
    top->addStretch();
    for (QWidget *w : std::initializer_list<QWidget *>{m_pTotalLab, m_pTotalNumLab, m_pSelectLab, m_pSelectNumLab})
        top->addWidget(w);

    m_table = new YdTableView(this);
    m_table->setObjectName(QStringLiteral("OnlineTableView"));
    m_header = new YdEquipmentHeadView(M::ColCheck, Qt::Horizontal, m_table);
    m_table->setHorizontalHeader(m_header);
    m_header->setStretchLastSection(true);
    m_header->setDefaultAlignment(Qt::AlignCenter);
    m_header->setSectionsClickable(true);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setMouseTracking(true);
    m_table->verticalHeader()->setVisible(false);
    M *model = M::instance();
    m_table->setModel(model);
    m_delegate = new YdOnlineDevicesDelegate(this);
    m_table->setItemDelegate(m_delegate);
    const int widths[M::ColumnCount] = {40, 100, 100, 100, 70, 100, 85, 140, 200, 120, 90, 40, 100, 0};
    for (int c = 0; c < M::ColumnCount; ++c)
        m_table->setColumnWidth(c, widths[c]);
    if (M::build().koral) {
        for (int c : {int(M::ColManufacture), int(M::ColStatus), int(M::ColCheck)})
            m_table->setColumnHidden(c, true);
    } else {
        m_table->setColumnHidden(M::ColName, true);
    }

    auto *bottom = new QHBoxLayout;
    m_searchingLabel = new QLabel(this);
    m_searchingLabel->setObjectName(QStringLiteral("SearchingLabel"));
    bottom->addWidget(m_searchingLabel);
    bottom->addStretch();
    m_pBtnAddDevice = button(720, "m_pBtnAddDevice");
    m_pBtnCancel = button(28, "m_pBtnCancel");
    m_pBtnCancel->hide();
    buildActivationBar(bottom);
    bottom->addWidget(m_pBtnAddDevice);
    bottom->addWidget(m_pBtnCancel);
    if (M::build().koral) {
        m_pBtnBatchActivate->hide();
        m_pBtnAddDevice->hide();
    }

    auto *column = new QVBoxLayout;
    column->addLayout(top);
    column->addWidget(m_table);
    grid->addLayout(column, 0, 0);
    grid->addLayout(bottom, 1, 0);

    connect(m_pBtnRefresh, &QPushButton::clicked, this, qOverload<>(&Widget_Device_Online::refresh));
    connect(m_pBtnFlilterSearch, &QPushButton::clicked, this, &Widget_Device_Online::OnBtnFilterSearchClicked);
    connect(m_pBtnAddDevice, &QPushButton::clicked, this, &Widget_Device_Online::OnBtnAddDeviceClicked);
    connect(m_pBtnBatchActivate, &QPushButton::clicked, this, &Widget_Device_Online::OnBtnBatchActivateClicked);
    connect(m_pComDevType, qOverload<int>(&QComboBox::currentIndexChanged), this, &Widget_Device_Online::DevTypeChange);
    connect(m_delegate, &YdOnlineDevicesDelegate::GetP2PIDInfoRequest, this, &Widget_Device_Online::GetP2PIDInfoRespone);
    connect(m_delegate, &YdOnlineDevicesDelegate::AddDeviceRequest, this, &Widget_Device_Online::AddDeviceRespone);
    connect(m_delegate, &YdOnlineDevicesDelegate::EidtedDevInfoRequest, this, &Widget_Device_Online::EidtedDevInfoRespone);
    connect(m_delegate, &YdOnlineDevicesDelegate::RecoverPwd, this, &Widget_Device_Online::onRecoverPwdClicked);
    connect(model, &M::checkStateToHeaderView, m_header, &YdEquipmentHeadView::onCheckStateChangeToTable);
    connect(m_header, &YdEquipmentHeadView::checkStateChange, model, &M::onCheckStateChange);
    connect(model, &M::selectedCount, m_pSelectNumLab, [this](int n) { m_pSelectNumLab->setText(QString::number(n)); });
    connect(m_header, &QHeaderView::sectionClicked, this, &Widget_Device_Online::sortByColumnRes, Qt::UniqueConnection);

    // Activation state first: devices without a password stand out.
    model->sortEnabled = true;
    m_table->setSortingEnabled(true);
    m_header->setSortIndicatorShown(true);
    m_table->sortByColumn(M::ColStatus, Qt::DescendingOrder);
}

QString Widget_Device_Online::normalizeIp(const QString &ip)
{
    QStringList parts = ip.split(QLatin1Char('.'));
    for (QString &p : parts)
        p = QString::number(p.toInt());
    return parts.join(QLatin1Char('.'));
}

quint64 Widget_Device_Online::deviceTypeCode(int category, quint32 channels, quint32 analog)
{
    switch (category) {
    case 0: return 0x5964040000000000ull;
    case 1:
        if (analog == 0)
            return 0x5964030000000000ull;
        if (analog == channels)
            return 0x5964000000000000ull;
        return 0x5964060000000000ull;
    case 2:
        // Switches: the port count gives the model.
        if (channels >= 4 && channels <= 6)
            return 0x59640700012F0501ull;
        if (channels >= 8 && channels <= 10)
            return 0x59640700012F0901ull;
        if (channels >= 16 && channels <= 18)
            return 0x5964070001331802ull;
        return 0;
    default: return 0;
    }
}

bool Widget_Device_Online::passesIpFilter(const QString &ip) const
{
    if (!m_ipFilterOn)
        return true;
    const QStringList a = ip.split(QLatin1Char('.'));
    if (a.size() != 4 || m_filterStart.size() != 4 || m_filterEnd.size() != 4)
        return false;
    for (int i = 0; i < 3; ++i)
        if (a[i].toInt() != m_filterStart[i].toInt())
            return false;
    const int last = a[3].toInt();
    return last >= m_filterStart[3].toInt() && last <= m_filterEnd[3].toInt();
}

void Widget_Device_Online::SearchOnlineDev()
{
    if (g_stopOnlineCheck)
        g_stopOnlineCheck();
    yd_dev_search_destroy(&m_sdkSearch);
    // Results the old search posted before it ended are not this search's:
    // an end marker among them would end it at once. It posts none later.
    QCoreApplication::removePostedEvents(this, QEvent::Type(DevEventType::LanSearchResult));
    m_protocolType = m_pComDevType->isHidden() ? 0 : m_pComDevType->currentData().toInt();
    const QByteArray request =
        QJsonDocument(QJsonObject{{QStringLiteral("oem type"), m_oemTypes.value(m_oemTypeIndex)}}).toJson(QJsonDocument::Compact);
    m_searching = true;
    m_dotsTimer->start(g_timing.dotsMs);
    m_pBtnRefresh->setEnabled(false);
    m_pBtnFlilterSearch->setEnabled(false);
    m_pBtnBatchActivate->setEnabled(false);
    // Only the maker's devices answer the multicast search.
    if (map_login_type(m_protocolType) != family_maker)
        m_multicastDone = true;
    else
        sendSearchRequest();
    m_sdkDone = false;
    m_sdkSearch = yd_dev_search_create({m_protocolType, this, this, request.constData()});
    m_sdkSearchTimer->start(m_protocolType == family_onvif ? g_timing.onvifSdkMs : g_timing.sdkMs);
}

void Widget_Device_Online::sendSearchRequest()
{
    m_windowDevices.clear();
    const QByteArray datagram = yd_discovery::buildSearchRequest(m_publicKey);
    if (datagram.isEmpty() || !m_transport)
        return;
    m_multicastDone = false;
    m_windowTimer->start(g_timing.windowMs);
    m_transport->send(datagram);
}

void Widget_Device_Online::recv_search(QByteArray data)
{
    const yd_discovery::OpenedReply r = yd_discovery::openReply(m_x25519, data);
    if (r.status != yd_discovery::OpenedReply::Opened)
        return;
    const QByteArray multiId = QByteArray::fromStdString(r.reply.multi_id());
    if (r.reply.has_search_device()) {
        if (r.reply.search_device().has_dev_info())
            analysis_devInfo(multiId, r.reply.search_device(), r.devicePublicKey);
    } else if (r.reply.has_set_password() || r.reply.has_update_info()) {
        // Only the first answer to a request of ours counts; copies from other
        // interfaces and answers meant for other clients find no id. The id
        // travels in the clear: an answer sealed with another key than the
        // one the request was sealed for comes from another host echoing it.
        const auto pending = m_pendingIds.constFind(multiId);
        if (pending == m_pendingIds.cend())
            return;
        if (pending.value() != r.devicePublicKey) {
            qWarning().noquote() << "LAN search: an answer to request" << multiId
                                 << "came with another key than the device's; it is ignored";
            return;
        }
        m_pendingIds.erase(pending);
        if (r.reply.has_set_password())
            hasSetPwd(r.reply.set_password(), multiId);
        else
            hasUdpInfo(r.reply.update_info(), multiId);
    }
}

namespace {
// Two answers come from one device when they carry the same MAC. An answer
// without one (a WS-Discovery endpoint that names none) matches nothing.
bool sameMac(const QString &a, const QString &b) { return !a.isEmpty() && a == b; }
} // namespace

void Widget_Device_Online::analysis_devInfo(const QByteArray &multiId, const multicast::DecReply_SearchDevice &body,
                                            const QByteArray &devicePublicKey)
{
    const multicast::DeviceInfo &info = body.dev_info();
    const QString ip = normalizeIp(QString::fromStdString(info.wired_ip()));
    if (!passesIpFilter(ip))
        return;
    auto *d = new DEV_INFO_S;
    d->ipAddress = ip;
    d->macAddress = yd_discovery::normalizedMac(QString::fromStdString(info.mac()));
    d->p2pId = QString::fromStdString(info.p2pid());
    d->deviceName = QString::fromStdString(info.dev_name());
    d->deviceVersion = QString::fromStdString(info.software_version());
    d->deviceTypeName = QString::fromStdString(info.dev_type());
    d->manufacture = QString::fromStdString(info.manufacture());
    d->netmask = QString::fromStdString(info.wired_mask());
    d->gateway = QString::fromStdString(info.wired_gw());
    d->networkMode = info.dhcp() ? QStringLiteral("dhcp") : QStringLiteral("static");
    d->mediaPort = low16(info.media_port());
    d->webPort = low16(info.web_port());
    d->channelNumber = yd_discovery::clampedChannelCount(qint64(info.channel_num()), ip);
    d->analogChannelNumber = yd_discovery::clampedChannelCount(qint64(info.analog_num()), ip);
    d->sysChannelNumber = yd_discovery::clampedChannelCount(qint64(info.sys_channel_num()), ip);
    d->deviceTypeCode = deviceTypeCode(int(info.category()), info.channel_num(), info.analog_num());
    d->protocolType = quint16(m_protocolType);
    d->activated = info.activated();
    d->wiredConnected = info.wired_connected();
    d->deviceId = multiId;
    d->devicePublicKey = devicePublicKey;
    d->flag34 = info.flag_34();
    const auto &rule = body.dev_limit().password_rule();
    d->pwdMinLength = qint32(rule.min_length());
    d->pwdMaxLength = qint32(rule.max_length());
    d->pwdMinCombinations = qint32(rule.character_combinations_num());
    d->pwdCharTypes = yd_discovery::characterRuleTexts(rule);
    d->pwdSpecialChars = QString::fromStdString(rule.special_character_set());

    for (const DEV_INFO_S *seen : qAsConst(m_windowDevices)) {
        if (sameMac(seen->macAddress, d->macAddress)) {
            // Already answered in this window, on another interface; with
            // another key it is not known which answer is the device.
            if (seen->devicePublicKey != d->devicePublicKey)
                markKeyConflict(d->macAddress);
            delete d;
            return;
        }
    }
    if (createDevInfoList(d, true)) {
        M::instance()->addDevice(*d);
        m_windowDevices.append(d);
    } else {
        delete d;
    }
}

void Widget_Device_Online::customEvent(QEvent *event)
{
    if (event->type() != QEvent::Type(DevEventType::LanSearchResult))
        return;
    auto *e = static_cast<QDevDataEvent *>(event);
    auto *d = new DEV_INFO_S;
    if (!yd_discovery::readSdkSearchResult(e->payload(), d)) {
        delete d;
        m_sdkDone = true;
        searchFinish();
        return;
    }
    if (!passesIpFilter(d->ipAddress)) {
        delete d;
        return;
    }
    d->protocolType = quint16(m_protocolType);
    if (createDevInfoList(d, false))
        M::instance()->addDevice(*d);
    else
        delete d;
}

bool Widget_Device_Online::createDevInfoList(DEV_INFO_S *record, bool fromMulticast)
{
    static const QRegularExpression p2pPattern(QStringLiteral("^[A-Za-z0-9]+$"));
    if (record->p2pId.size() < kMinP2pIdLength || !p2pPattern.match(record->p2pId).hasMatch())
        record->p2pId.clear();
    // The first sealing key a MAC answered with in this search is the one
    // a password is sealed for: a later answer with another key (another
    // host echoing the request, or a device that changed) does not replace
    // it, and flags the device instead.
    const bool changedKey = fromMulticast && knownKeyDiffers(record->macAddress, record->devicePublicKey);
    if (changedKey)
        markKeyConflict(record->macAddress);
    if (fromMulticast) {
        for (DEV_INFO_S *f : m_foundDevices) {
            if (!sameMac(f->macAddress, record->macAddress))
                continue;
            if (!changedKey) {
                f->deviceId = record->deviceId;
                f->devicePublicKey = record->devicePublicKey;
            }
            f->activated = record->activated;
            f->wiredConnected = record->wiredConnected;
        }
    }
    for (YdEquipment *row : M::instance()->devices()) {
        if (!sameMac(row->macAddress, record->macAddress))
            continue;
        if (fromMulticast) {
            if (!changedKey) {
                row->deviceId = record->deviceId;
                row->devicePublicKey = record->devicePublicKey;
            }
            row->activated = record->activated;
            row->wiredConnected = record->wiredConnected;
        }
        if (row->mediaPort == 0)
            row->mediaPort = record->mediaPort;
        if (row->channelNumber == 0)
            row->channelNumber = quint32(record->channelNumber);
        if (row->analogChannelNumber == 0)
            row->analogChannelNumber = quint32(record->analogChannelNumber);
        if (row->webPort == 0)
            row->webPort = record->webPort;
        if (row->deviceTypeName.isEmpty())
            row->deviceTypeName = record->deviceTypeName;
        if (row->p2pId.isEmpty())
            row->p2pId = record->p2pId;
        if (row->deviceVersion.isEmpty())
            row->deviceVersion = record->deviceVersion;
        if (row->manufacture.isEmpty())
            row->manufacture = record->manufacture;
        if (row->sysChannelNumber == 0)
            row->sysChannelNumber = quint32(record->sysChannelNumber);
        // A name the device gave wins over one made up here; an answer that
        // names nothing renames nothing.
        if (!record->deviceName.isEmpty() && (!fromMulticast || m_generatedNames.contains(row->macAddress))) {
            row->deviceName = record->deviceName;
            m_generatedNames.remove(row->macAddress);
        }
        return false;
    }
    if (!record->p2pId.isEmpty()) {
        for (const DEV_INFO_S *f : m_foundDevices) {
            if (f->p2pId == record->p2pId) {
                qDebug() << "device p2p conflict dest ip:" << f->ipAddress << record->ipAddress << record->p2pId;
                return false;
            }
        }
    }
    // A listed device switched to DHCP shows with the address it took: its
    // entry in the device list goes there.
    const auto dhcp = m_dhcpMoves.find(record->macAddress);
    if (dhcp != m_dhcpMoves.end()) {
        if (deviceList() && !record->ipAddress.isEmpty())
            deviceList()->moveDevice(record->macAddress, record->ipAddress, dhcp.value());
        m_dhcpMoves.erase(dhcp);
    }
    if (record->deviceName.isEmpty()) {
        record->deviceName = wText(587).arg(++g_unnamedCounter);
        if (!record->macAddress.isEmpty())
            m_generatedNames.insert(record->macAddress);
    }
    m_foundDevices.push_back(record);
    return true;
}

bool Widget_Device_Online::knownKeyDiffers(const QString &mac, const QByteArray &key) const
{
    for (const DEV_INFO_S *f : m_foundDevices)
        if (sameMac(f->macAddress, mac) && !f->devicePublicKey.isEmpty() && f->devicePublicKey != key)
            return true;
    for (const YdEquipment *row : M::instance()->devices())
        if (sameMac(row->macAddress, mac) && !row->devicePublicKey.isEmpty() && row->devicePublicKey != key)
            return true;
    return false;
}

void Widget_Device_Online::markKeyConflict(const QString &mac)
{
    qWarning().noquote() << "LAN search: device" << mac << "answered with two keys; no password is sent to it";
    for (DEV_INFO_S *f : m_foundDevices)
        if (sameMac(f->macAddress, mac))
            f->keyConflict = true;
    for (YdEquipment *row : M::instance()->devices())
        if (sameMac(row->macAddress, mac)) {
            row->keyConflict = true;
            row->showStatusText(wText(kTextKeyConflict));
        }
}

void Widget_Device_Online::onWindowTimeout()
{
    m_windowTimer->stop();
    m_transport->stop();
    m_multicastDone = true;
    searchFinish();
}

void Widget_Device_Online::searchFinish()
{
    if (!m_multicastDone || !m_sdkDone) {
        qDebug() << (m_multicastDone ? "broadcast not finished" : "Multicast not finished");
        return;
    }
    m_ipFilterOn = false;
    m_sdkSearchTimer->stop();
    m_requestTimer->stop();
    M::instance()->resort();
    m_transport->stop();
    showSearchEnd();
}

void Widget_Device_Online::SearchTimeout()
{
    m_multicastDone = m_sdkDone = true;
    m_ipFilterOn = false;
    m_sdkSearchTimer->stop();
    m_requestTimer->stop();
    M::instance()->resort();
    m_transport->stop();
    if (M::instance()->rowCount() == 0)
        qDebug() << "Search timed out";
    showSearchEnd();
}

void Widget_Device_Online::showSearchEnd()
{
    if (M::build().koral)
        m_table->setColumnHidden(M::ColMediaPort, map_login_type(m_protocolType) == family_onvif);
    m_dotsTimer->stop();
    m_pBtnRefresh->setEnabled(true);
    m_pBtnFlilterSearch->setEnabled(true);
    m_pBtnBatchActivate->setEnabled(m_pComDevType->currentData().toInt() == 0);
    m_dots = 0;
    m_searchingLabel->setText(wText(1715));
    m_pTotalNumLab->setText(QString::number(m_foundDevices.size()));
    m_searching = false;
    // The start-up wizard's LAN search: offer the first new device at once.
    if (M::build().koral && property("wizardFlag").toBool()) {
        setProperty("wizardFlag", false);
        const QList<YdEquipment *> rows = M::instance()->devices();
        for (int i = 0; i < rows.size(); ++i) {
            if (!rows.at(i)->inDeviceList) {
                QTimer::singleShot(0, this, [this, i] { AddDeviceRespone(i); });
                break;
            }
        }
    }
    emit searchEnded();
}

void Widget_Device_Online::onDotsTimeout()
{
    m_searchingLabel->setText(wText(1716) + QString(m_dots % 4, QLatin1Char('.')));
    ++m_dots;
}

void Widget_Device_Online::resetTable()
{
    M::instance()->clearDevices();
    m_pSelectNumLab->setText(QStringLiteral("0"));
    clearFoundDevices();
}

void Widget_Device_Online::refresh(bool bdelay)
{
    resetTable();
    if (bdelay) {
        m_dotsTimer->start(g_timing.dotsMs);
        m_researchTimer->start(g_timing.researchMs);
    } else {
        SearchOnlineDev();
    }
}

void Widget_Device_Online::refresh() { refresh(false); }

void Widget_Device_Online::clearFoundDevices()
{
    ++m_tableGeneration;
    m_http->abortAll();
    // The rows and records these point into are freed with the table.
    m_editedRow = nullptr;
    m_editedRecord = nullptr;
    m_targetRecord = nullptr;
    m_netChange = NetChange();
    m_pendingActivations.clear();
    m_devicesToAddList.clear();
    for (DEV_INFO_S *d : m_foundDevices)
        delete d;
    m_foundDevices.clear();
    m_generatedNames.clear();
    m_windowDevices.clear(); // they were among the found devices
}

void Widget_Device_Online::timeOut()
{
    m_requestTimer->stop();
    m_awaitingNonce = false;
    m_netChangePending = false;
    // The requests are given up: a late answer must change nothing.
    m_pendingIds.clear();
    m_transport->stop();
    resetTable();
    SearchOnlineDev();
}

void Widget_Device_Online::OnBtnFilterSearchClicked()
{
    auto *content = new Widget_Device_Online_NetFilter;
    if (m_filterStart.size() == 4 && m_filterEnd.size() == 4) {
        QStringList a, b;
        for (int i = 0; i < 4; ++i) {
            a << QString::number(m_filterStart[i].toInt());
            b << QString::number(m_filterEnd[i].toInt());
        }
        content->setRange(a.join(QLatin1Char('.')), b.join(QLatin1Char('.')));
    }
    Dialog_Base frame(content, wText(588), this);
    const int result = frame.exec();
    auto *range = qobject_cast<YdIpRange *>(frame.resultObject);
    if (result == 1 && range) {
        m_filterStart = range->start.split(QLatin1Char('.'));
        m_filterEnd = range->end.split(QLatin1Char('.'));
        m_ipFilterOn = true;
        resetTable();
        SearchOnlineDev();
    }
    delete frame.resultObject;
}

void Widget_Device_Online::sortByColumnRes(int column)
{
    M *model = M::instance();
    if (column == M::ColName || column == M::ColType || column == M::ColIp || column == M::ColStatus ||
        column == M::ColButtons) {
        model->sortEnabled = true;
        model->sort(column, m_header->sortIndicatorOrder());
        return;
    }
    // Not a sorting column: the rows stay as they are until the next wanted sort.
    model->sortEnabled = false;
    m_header->setSortIndicator(model->sortColumn(), Qt::SortOrder(model->sortOrder()));
    model->sort(model->sortColumn(), Qt::SortOrder(model->sortOrder()));
}
