#include "yddevbaseinfowidget.h"

#include "devctlcommon.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "outside_text.h"
#include "qbarcode.h"

#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// The P2P id shown in the QR dialog is cut to this many characters.
constexpr int kQrIdLength = 40;

QString text(int id) { return languageText(id); }

// A value read as a string; values of another JSON type count as empty.
QString stringOf(const QJsonValue &v) { return v.isString() ? v.toString() : QString(); }

const QStringList &channelKeys()
{
    static const QStringList k{QString(), "alias", "state", "mainstream", "substream", "mobile_stream",
                               "motion_detection", "privacy_zone"};
    return k;
}

const QStringList &recordKeys()
{
    static const QStringList k{QString(), "record_state", "record_switch", "stream_type", "resolution", "fps", "bitrate"};
    return k;
}

} // namespace

// ---- one line --------------------------------------------------------------------

ydDevInfoItem::ydDevInfoItem(const QString &labelText, QWidget *parent, int headerWidth, bool withQr)
    : QWidget(parent), headerLineWidth(headerWidth)
{
    auto *lay = new QHBoxLayout(this);
    label = new QLabel(labelText, this);
    if (headerLineWidth != 0) {
        lay->setSpacing(9);
        auto *lead = new QFrame(this);
        lead->setFixedSize(headerLineWidth, 1);
        lead->setStyleSheet(QStringLiteral("QFrame{background: #8f8f8f;}"));
        label->setStyleSheet(QStringLiteral("QLabel{font-size: 13px;color: #8f8f8f;}"));
        auto *tail = new QFrame(this);
        tail->setFixedHeight(1);
        tail->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tail->setStyleSheet(QStringLiteral("QFrame{background: #8f8f8f;}"));
        lay->addWidget(lead);
        lay->addWidget(label);
        lay->addWidget(tail);
        return;
    }
    lay->setSpacing(0);
    lay->addWidget(label, 1);
    if (withQr) {
        qrButton = new QPushButton(this);
        qrButton->setObjectName(QStringLiteral("TableP2Pbtn"));
        qrButton->setFixedHeight(height());
        qrButton->hide();
        connect(qrButton, &QPushButton::clicked, this, &ydDevInfoItem::showQrCode);
        lay->addWidget(qrButton, 1, Qt::AlignLeft);
        return;
    }
    valueLabel = new QLabel(this);
    valueLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lay->addWidget(valueLabel, 1, Qt::AlignLeft);
}

void ydDevInfoItem::setValue(const QString &text)
{
    value = text;
    if (valueLabel)
        setPlainLabelText(valueLabel, text);
    else if (qrButton)
        qrButton->setVisible(!text.isEmpty());
}

void ydDevInfoItem::showQrCode()
{
    if (value.isEmpty())
        return;
    value = value.left(kQrIdLength);
    auto *code = new Widget_QBarcode(this);
    code->setCode(value, qrText);
    auto *dialog = new Dialog_Base(code, languageText(589), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    devctl::runDialog(dialog);
}

bool channelKeyLess(const QJsonObject &a, const QJsonObject &b)
{
    const QString ka = a.value(QLatin1String("keych")).toString(), kb = b.value(QLatin1String("keych")).toString();
    if (ka.isEmpty() || kb.isEmpty())
        return ka < kb;
    const bool ipA = ka.contains(QLatin1String("IP_CH")), ipB = kb.contains(QLatin1String("IP_CH"));
    if (!ipA && !ipB) {
        if (ka.contains(QLatin1String("CH")) && kb.contains(QLatin1String("CH")))
            return QString(ka).remove(QLatin1String("CH")).toInt() < QString(kb).remove(QLatin1String("CH")).toInt();
        return ka < kb;
    }
    if (ipA != ipB)
        return !ipA;
    return QString(ka).remove(QLatin1String("IP_CH")).toInt() < QString(kb).remove(QLatin1String("IP_CH")).toInt();
}

// ---- the panel -------------------------------------------------------------------

ydDevBaseInfoWidget::ydDevBaseInfoWidget(DeviceIteminfo *device, QWidget *parent) : ydpopupwidget(parent)
{
    setPopupWidth(850);
    buildPages();
    setDevice(device);
    connect(m_tabs, &QTabWidget::currentChanged, this, &ydDevBaseInfoWidget::GetCurrentPageInfo);
}

QTableWidget *ydDevBaseInfoWidget::makeTable(const QStringList &headers)
{
    auto *t = new QTableWidget(this);
    t->setColumnCount(headers.size());
    t->setHorizontalHeaderLabels(headers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setFocusPolicy(Qt::NoFocus);
    t->setShowGrid(false);
    t->setAlternatingRowColors(true);
    t->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(60);
    t->setStyleSheet(QStringLiteral("QTableWidget{outline: 0px;}"));
    return t;
}

void ydDevBaseInfoWidget::buildPages()
{
    auto *grid = new QGridLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->tabBar()->setObjectName(QStringLiteral("tabbar"));
    m_deviceList = new QListWidget(this);
    m_networkList = new QListWidget(this);
    for (QListWidget *l : {m_deviceList, m_networkList}) {
        l->setAlternatingRowColors(true);
        l->setStyleSheet(devctl::listStyleSheet());
    }
    m_channelTable = makeTable({text(751), text(2590), text(265), text(130), text(272), text(2076), text(2059), text(2591)});
    m_recordTable = makeTable({text(751), text(2593), text(2594), text(779), text(1068), "FPS", text(2595)});
    m_tabs->addTab(m_deviceList, text(107));
    m_tabs->addTab(m_channelTable, text(2592));
    m_tabs->addTab(m_recordTable, text(2596));
    m_tabs->addTab(m_networkList, text(2589));
    grid->addWidget(m_tabs, 0, 0);
    auto *row = new QHBoxLayout;
    m_refresh = new QPushButton(text(1231), this);
    m_refresh->setObjectName(QStringLiteral("tablebtn"));
    connect(m_refresh, &QPushButton::clicked, this, &ydDevBaseInfoWidget::refresh);
    row->addWidget(m_refresh);
    row->addStretch();
    grid->addLayout(row, 1, 0);

    const QList<QPair<QString, QString>> deviceLines{
        {"device_id", text(1319) + "ID"},
        {"device_name", text(480)},
        {"device_type", text(695)},
        {"wifi_version", text(3238)},
        {"hardware_version", text(1651)},
        {"software_version", text(1652)},
        {"ie_client_version", text(2586)},
        {"video_format", text(2587)},
        {"hdd_volume", text(2588)},
        {"ip_address", text(727)},
        {"ipv6_address", text(2000)},
        {"web", "Http/Https/RTSP " + text(708)},
        {"client", text(40)},
        {"mac_address", text(710)},
        {"wireless_mac", text(3239)},
        {"network_state", text(2589)},
        {"p2p_id", "P2P ID"},
        {"site_number", "Site NO."},
        {"service_url", "Service URL"},
        {"serialNum", "SN"}};
    for (const auto &l : deviceLines) {
        auto *item = new QListWidgetItem(m_deviceList);
        item->setSizeHint(QSize(100, 50));
        auto *line = new ydDevInfoItem(l.second, this, 0, l.first == QLatin1String("p2p_id"));
        m_deviceList->setItemWidget(item, line);
        m_deviceLines.insert(l.first, line);
        item->setHidden(true);
    }

    struct NetLine {
        const char *key;
        QString label;
        bool header;
    };
    const QList<NetLine> netLines{
        {"wan", "WAN", true},           {"dhcp_wan", "DHCP", false},          {"ip_address_wan", text(727), false},
        {"subnet_mask_wan", text(729), false}, {"gateway_wan", text(725), false}, {"ipv6_address_wan", text(2000), false},
        {"ipv6_gateway_wan", text(2002), false}, {"mac_address_wan", text(710), false}, {"lan", "Lan", true},
        {"lan1", "Lan1", true},         {"dhcp1", "DHCP", false},             {"ip_address1", text(727), false},
        {"subnet_mask1", text(729), false}, {"gateway1", text(725), false},   {"ipv6_address1", text(2000), false},
        {"ipv6_gateway1", text(2002), false}, {"mac_address1", text(710), false}, {"lan2", "Lan2", true},
        {"dhcp2", "DHCP", false},       {"ip_address2", text(727), false},    {"subnet_mask2", text(729), false},
        {"gateway2", text(725), false}, {"ipv6_address2", text(2000), false}, {"ipv6_gateway2", text(2002), false},
        {"mac_address2", text(710), false}, {"dns1", "DNS 1", false},         {"dns2", "DNS 2", false},
        {"poe", "POE", true},           {"dhcp_poe", "POE DHCP", false},      {"ip_address_poe", "POE " + text(727), false},
        {"subnet_mask_poe", "POE " + text(729), false}, {"pppoe", "PPPoE", true}, {"PPPoE", "PPPoE", false},
        {"port", text(708), true},      {"web", "Http/Https/RTSP " + text(708), false}, {"client", text(40), false},
        {"bandwidth", text(1977), true}, {"total_bandwidth", text(2597), false}, {"used_bandwidth", text(2598), false}};
    for (const NetLine &l : netLines) {
        auto *item = new QListWidgetItem(m_networkList);
        item->setSizeHint(QSize(100, 50));
        auto *line = new ydDevInfoItem(l.label, this, l.header ? 80 : 0, false);
        m_networkList->setItemWidget(item, line);
        m_networkLines.insert(QLatin1String(l.key), line);
        m_networkLabels.insert(QLatin1String(l.key), l.label);
        item->setHidden(true);
    }

    const QList<QPair<const char *, int>> translations{
        {"Online", 1688},    {"Offline", 1006},  {"Nonsupport", 2514}, {"Support", 3098},  {"Enable", 75},
        {"Disable", 70},     {"On", 2455},       {"Off", 2456},        {"DualStream", 3099}, {"Connected", 1841},
        {"Disconnected", 3107}, {"Inactive", 3108}, {"Activate", 2353}};
    for (const auto &t : translations)
        m_translations.insert(QLatin1String(t.first), text(t.second));
}

QString ydDevBaseInfoWidget::translated(const QString &value) const { return m_translations.value(value, value); }

void ydDevBaseInfoWidget::setRowHidden(QListWidget *list, ydDevInfoItem *line, bool hidden)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->itemWidget(list->item(i)) == line) {
            list->item(i)->setHidden(hidden);
            return;
        }
}

bool ydDevBaseInfoWidget::lineShown(ydDevInfoItem *line) const
{
    for (QListWidget *list : {m_deviceList, m_networkList})
        for (int i = 0; i < list->count(); ++i)
            if (list->itemWidget(list->item(i)) == line)
                return !list->item(i)->isHidden();
    return false;
}

void ydDevBaseInfoWidget::showDeviceRow(ydDevInfoItem *item) { setRowHidden(m_deviceList, item, false); }

void ydDevBaseInfoWidget::setDevice(DeviceIteminfo *device)
{
    for (ydDevInfoItem *line : qAsConst(m_deviceLines)) {
        line->setValue(QString());
        line->qrText.clear();
    }
    m_channelTable->clearContents();
    m_recordTable->clearContents();
    if (m_device)
        disconnect(m_device, &DeviceIteminfo::SendHttpDevInfo, this, &ydDevBaseInfoWidget::RecvHttpDevInfo);
    m_device = device;
    m_asked.clear();
    if (device)
        connect(device, &DeviceIteminfo::SendHttpDevInfo, this, &ydDevBaseInfoWidget::RecvHttpDevInfo,
                Qt::UniqueConnection);
    const bool ipc = device && device->isIpc();
    for (int tab : {3, 2, 1})
        m_tabs->setTabVisible(tab, !ipc);
    if (ipc)
        m_tabs->setCurrentIndex(0);
    GetCurrentPageInfo(m_tabs->currentIndex());
}

void ydDevBaseInfoWidget::GetCurrentPageInfo(int pageindex)
{
    if (!m_device)
        return;
    int code = 230;
    switch (pageindex) {
    case 0:
        for (int i = 0; i < m_deviceList->count(); ++i)
            m_deviceList->item(i)->setHidden(true);
        break;
    case 1:
        code = 231;
        break;
    case 2:
        code = 232;
        break;
    case 3:
        for (int i = 0; i < m_networkList->count(); ++i)
            m_networkList->item(i)->setHidden(true);
        code = 233;
        break;
    default:
        break;
    }
    ++m_asked[code];
    m_device->queryHttpSystemInfo(code);
}

void ydDevBaseInfoWidget::changeInfoByIndex() { GetCurrentPageInfo(m_tabs->currentIndex()); }

void ydDevBaseInfoWidget::refresh()
{
    m_refreshMark = true;
    GetCurrentPageInfo(m_tabs->currentIndex());
}

void ydDevBaseInfoWidget::RecvHttpDevInfo(int index, QJsonObject obj, int res)
{
    qDebug() << "ydDevBaseInfoWidget::RecvHttpDevInfo" << index;
    if (index < 230 || index > 233)
        return;
    const bool ok = res == 0 && obj.value(QLatin1String("result")).toString() == QLatin1String("success");
    // Only an answer to this panel's own read speaks to the operator; the
    // device report's reads of the same device come here too.
    const bool asked = m_asked.value(index) > 0;
    if (asked && --m_asked[index] == 0)
        m_asked.remove(index);
    if (asked) {
        if (ok && m_refreshMark)
            devctl::toast(209, true);
        m_refreshMark = false;
    }
    if (!ok) {
        // A read the device failed or refused: the operator is told, and the
        // page keeps what it shows.
        if (asked)
            devctl::toast(2769, false);
        return;
    }
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    if (index == 230) {
        for (auto it = data.begin(); it != data.end(); ++it) {
            QString value = stringOf(it.value());
            if (ydDevInfoItem *line = m_deviceLines.value(it.key())) {
                if (value.isEmpty())
                    continue;
                line->setValue(translated(value));
                showDeviceRow(line);
            } else if (it.key() == QLatin1String("qrcode_str") && !value.isEmpty()) {
                ydDevInfoItem *p2p = m_deviceLines.value(QStringLiteral("p2p_id"));
                p2p->qrText = value;
                showDeviceRow(p2p);
            }
        }
        return;
    }
    if (index == 231 || index == 232) {
        QList<QJsonObject> rows;
        const QJsonObject info = data.value(QLatin1String("channel_info")).toObject();
        if (info.isEmpty())
            return;
        for (auto it = info.begin(); it != info.end(); ++it) {
            QJsonObject copy = it.value().toObject();
            copy.insert(QStringLiteral("keych"), it.key());
            rows << copy;
        }
        std::stable_sort(rows.begin(), rows.end(), channelKeyLess);
        QTableWidget *table = index == 231 ? m_channelTable : m_recordTable;
        const QStringList &keys = index == 231 ? channelKeys() : recordKeys();
        table->setRowCount(rows.size());
        for (int i = 0; i < rows.size(); ++i)
            for (int j = 0; j < keys.size() && j < table->columnCount(); ++j) {
                const QString v = j == 0 ? rows[i].value(QLatin1String("keych")).toString()
                                         : translated(stringOf(rows[i].value(keys[j])));
                auto *cell = new QTableWidgetItem(v);
                cell->setTextAlignment(Qt::AlignCenter);
                table->setItem(i, j, cell);
            }
        return;
    }
    if (index != 233)
        return;
    for (auto it = data.begin(); it != data.end(); ++it) {
        const QString key = it.key();
        setNetworkValue(key, stringOf(it.value()));
        if (!it.value().isObject())
            continue;
        const QJsonObject section = it.value().toObject();
        for (auto s = section.begin(); s != section.end(); ++s) {
            QString line = s.key();
            if (key == QLatin1String("pppoe"))
                line = QStringLiteral("PPPoE");
            else if (key == QLatin1String("lan2"))
                line = line == QLatin1String("lan2") ? line : line + "2";
            else if (key == QLatin1String("lan1") || key == QLatin1String("lan"))
                line = line == QLatin1String("lan1") ? line : line + "1";
            else if (key == QLatin1String("poe"))
                line += QLatin1String("_poe");
            else if (key == QLatin1String("wan"))
                line += QLatin1String("_wan");
            setNetworkValue(line, stringOf(s.value()));
        }
    }
}

void ydDevBaseInfoWidget::setNetworkValue(const QString &key, QString value)
{
    if ((key == QLatin1String("total_bandwidth") || key == QLatin1String("used_bandwidth")) &&
        value.contains(QLatin1String("Kbps"))) {
        bool ok = false;
        const qlonglong n = QString(value).remove(QLatin1String("Kbps")).trimmed().toLongLong(&ok, 10);
        value = QString::number(double(ok ? n : 0) / 1024.0, 'g', 6) + QStringLiteral("Mbps");
    }
    ydDevInfoItem *line = m_networkLines.value(key);
    if (!line)
        return;
    // Devices write "disable" in lower case, also inside lists.
    auto one = [this](QString v) { return translated(v == QLatin1String("disable") ? QStringLiteral("Disable") : v); };
    if (!value.contains(QLatin1Char(','))) {
        value = one(value);
    } else {
        QStringList parts = value.split(QLatin1Char(','));
        for (QString &p : parts)
            p = one(p);
        value = parts.join(QLatin1Char(','));
    }
    line->setValue(value);
    if (!value.isEmpty() || line->headerLineWidth != 0)
        setRowHidden(m_networkList, line, false);
}

void ydDevBaseInfoWidget::closeEvent(QCloseEvent *event)
{
    emit pagehide();
    ydpopupwidget::closeEvent(event);
}
