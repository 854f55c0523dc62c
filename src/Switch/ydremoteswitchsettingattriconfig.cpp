#include "ydremoteswitchsettingattriconfig.h"

#include "switchpagecommon.h"
#include "switchtoast.h"
#include "language_text.h"
#include "ydportdelegates.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

const QString kAttriUplink = QStringLiteral("uplink");
constexpr int kRefreshedText = 209, kSaveText = 221, kRefreshText = 1231;
// Up to this many ports the switch has no gigabit electric port, and the
// rate menu leaves "1000M" out.
constexpr int kSmallSwitchPorts = 5;

} // namespace

ydRemoteSwitchSettingAttriConfig::ydRemoteSwitchSettingAttriConfig(QWidget *parent) : QWidget(parent)
{
    resize(684, 643);
    auto *grid = new QGridLayout(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("m_pTableViewAttri"));
    m_model = new ydPropertyConfigModel(this);
    m_delegate = new ydPropertyConfigDelegate(this);
    m_header = new YdPortSwControlHeaderView(0, Qt::Horizontal, m_table);
    m_table->setHorizontalHeader(m_header);
    m_table->setModel(m_model);
    m_table->setItemDelegate(m_delegate);
    yd::sw::setUpPortTable(m_table);
    m_header->setStretchLastSection(true);
    grid->addWidget(m_table, 0, 0);
    grid->setRowStretch(0, 1);
    m_save = yd::sw::tableButton(kSaveText, this);
    m_refresh = yd::sw::tableButton(kRefreshText, this);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("m_pLabInfo"));
    yd::sw::addButtonRow(grid, 1, m_save, m_refresh, m_info);

    connect(m_save, &QPushButton::clicked, this, &ydRemoteSwitchSettingAttriConfig::SaveAttriConfigInfo);
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        m_refreshFlag = true;
        emit refreshAttriConfig();
    });
    connect(m_delegate, &ydPropertyConfigDelegate::changeSetdata, this,
            [this](const QModelIndex &index, int res) { m_model->setData(index, res, ydPropertyConfigModel::ValueRole); });
    connect(m_header, SIGNAL(ChangeSwStateSig(int, QString)), m_model, SLOT(setBatchdropdown(int, QString)));
}

void ydRemoteSwitchSettingAttriConfig::setPortInfo(const QJsonObject &reply)
{
    if (m_refreshFlag) {
        m_refreshFlag = false;
        yd::sw::switchToast(languageText(kRefreshedText), true);
    }
    m_rows.clear();
    const QJsonArray ports = reply.value(QLatin1String("data")).toObject().value(QLatin1String("port")).toArray();
    for (const QJsonValue &v : ports) {
        const QJsonObject p = v.toObject();
        PortPropertyInfo row;
        row.index = p.value(QLatin1String("index")).toInt();
        row.portName = p.value(QLatin1String("port_name")).toString();
        row.duplexIndex = p.value(QLatin1String("port_duplex")).toInt();
        row.flowCtrl = p.value(QLatin1String("flow_ctrl")).toBool();
        row.portSwitch = p.value(QLatin1String("port_switch")).toBool();
        row.bandwidth = p.value(QLatin1String("bandwidth")).toInt();
        row.portCategory = p.value(QLatin1String("port_category")).toString();
        const int rate = p.value(QLatin1String("port_rate")).toInt();
        row.rateIndex = row.portCategory == kAttriUplink ? uplinkRatePosition(rate) : rate;
        m_rows << row;
    }
    if (m_rows.size() <= kSmallSwitchPorts && !m_gigabitHidden) {
        m_gigabitHidden = true;
        m_header->setGigabitHidden(true);
    }
    m_model->updateData(m_rows);
    for (int r = 0; r < m_model->rowCount(); ++r)
        for (int c = 1; c <= 4; ++c)
            m_table->openPersistentEditor(m_model->index(r, c));
}

// An uplink port has no 10M entry: its entries after auto start one rate
// higher. An uplink the switch reports at 10M gets position -1, which no
// entry has, so it shows no entry and goes back at 10M unless the operator
// picks one; other rates outside the list keep a position of their own too.
int ydRemoteSwitchSettingAttriConfig::uplinkRatePosition(int rate)
{
    if (rate == 0)
        return 0;
    return rate == 1 ? -1 : rate - 1;
}

int ydRemoteSwitchSettingAttriConfig::uplinkRate(int position)
{
    if (position == 0)
        return 0;
    return position == -1 ? 1 : position + 1;
}

QJsonObject ydRemoteSwitchSettingAttriConfig::portInfoJson() const
{
    QJsonArray ports;
    for (const PortPropertyInfo &row : m_model->rows()) {
        const bool uplink = row.portCategory == kAttriUplink;
        ports.append(QJsonObject{{"index", row.index},
                                 {"port_rate", uplink ? uplinkRate(row.rateIndex) : row.rateIndex},
                                 {"port_duplex", row.duplexIndex},
                                 {"flow_ctrl", row.flowCtrl},
                                 {"port_switch", row.portSwitch}});
    }
    return QJsonObject{{"data", QJsonObject{{"port", ports}}}};
}

void ydRemoteSwitchSettingAttriConfig::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = m_model->columnCount();
    if (columns <= 0)
        return;
    m_table->setColumnWidth(0, 100);
    for (int c = 1; c < columns; ++c)
        m_table->setColumnWidth(c, c <= 2 ? 200 : (m_table->width() - 100) / columns);
    m_header->setStretchLastSection(true);
}
