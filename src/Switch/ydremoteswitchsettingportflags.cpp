#include "ydremoteswitchsettingportflags.h"

#include "language_text.h"
#include "switchpagecommon.h"
#include "switchtoast.h"
#include "ydalarmconfigbtn.h"
#include "ydcombobox.h"
#include "ydportdelegates.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>

namespace {

const QString kPortFlagsUplink = QStringLiteral("uplink");
constexpr int kPortFlagsRefreshedText = 209, kPortFlagsSaveText = 221, kPortFlagsRefreshText = 1231;
constexpr int kIsolationNote = 2549, kMirroringText = 2438, kMonitorText = 2440, kDirectionText = 2441;
// The three mirror directions and their "mirror_mode" values.
constexpr struct {
    int text, mode;
} kDirections[] = {{2442, 1}, {2443, 2}, {2444, 3}};

} // namespace

ydSwitchPortFlagPage::ydSwitchPortFlagPage(QWidget *parent, int kind, const char *key, const char *tableName,
                                           QSize form)
    : QWidget(parent), m_key(QLatin1String(key))
{
    resize(form);
    m_grid = new QGridLayout(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QLatin1String(tableName));
    m_model = new ydPOEorLongDistanceConfigModel(this, kind);
    m_delegate = new ydPOEorLongConfigDelegate(this);
    // The header's kinds name the long-distance and PoE pages the other way
    // round from the model's.
    const int headerKind = kind == ydPOEorLongDistanceConfigModel::PoeKind ? 2
                           : kind == ydPOEorLongDistanceConfigModel::LongDistanceKind ? 1 : kind;
    m_header = new YdPortSwControlHeaderView(headerKind, Qt::Horizontal, m_table);
    m_table->setHorizontalHeader(m_header);
    m_table->setModel(m_model);
    m_table->setItemDelegate(m_delegate);
    yd::sw::setUpPortTable(m_table);
    m_header->setStretchLastSection(true);
    m_save = yd::sw::tableButton(kPortFlagsSaveText, this);
    m_refresh = yd::sw::tableButton(kPortFlagsRefreshText, this);
    connect(m_header, SIGNAL(ChangeSwStateSig(int, QString)), m_model, SLOT(setBatchdropdown(int, QString)));
}

void ydSwitchPortFlagPage::connectButtons()
{
    connect(m_save, &QPushButton::clicked, this, [this] { emitSave(); });
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        m_refreshFlag = true;
        emitRefresh();
    });
}

void ydSwitchPortFlagPage::setPortInfo(const QJsonObject &reply)
{
    if (m_refreshFlag) {
        m_refreshFlag = false;
        yd::sw::switchToast(languageText(kPortFlagsRefreshedText), true);
    }
    m_rows.clear();
    beforeFill();
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    const QJsonArray ports = data.value(QLatin1String("port")).toArray();
    for (int i = 0; i < ports.size(); ++i) {
        const QJsonObject p = ports.at(i).toObject();
        if (!keeps(p))
            continue;
        portSeen(p, i);
        PortFlagInfo row;
        row.index = p.value(QLatin1String("index")).toInt();
        row.portName = p.value(QLatin1String("port_name")).toString();
        row.switchOn = p.value(m_key).toBool();
        m_rows << row;
    }
    m_model->updateData(m_rows);
    for (int r = 0; r < m_model->rowCount(); ++r) {
        m_table->setRowHidden(r, false);
        m_table->openPersistentEditor(m_model->index(r, 1));
    }
    afterFill(data);
}

void ydSwitchPortFlagPage::commitEditors() const
{
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QModelIndex index = m_model->index(r, 1);
        if (QWidget *editor = m_table->indexWidget(index))
            m_delegate->setModelData(editor, m_model, index);
    }
}

QJsonObject ydSwitchPortFlagPage::portInfoJson() const
{
    commitEditors();
    QJsonArray ports;
    for (const PortFlagInfo &row : m_model->rows())
        ports.append(QJsonObject{{"index", row.index}, {m_key, row.switchOn}});
    return QJsonObject{{"data", QJsonObject{{"port", ports}}}};
}

namespace {

void addTable(QGridLayout *grid, QTableView *table, int row)
{
    grid->addWidget(table, row, 0, 1, 2);
    grid->setRowStretch(row, 1);
}

QLabel *emptyInfo(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("m_pLabInfo"));
    return l;
}

} // namespace

ydRemoteSwitchSettingPOEportConfig::ydRemoteSwitchSettingPOEportConfig(QWidget *parent)
    : ydSwitchPortFlagPage(parent, ydPOEorLongDistanceConfigModel::PoeKind, "poe_switch", "m_pTableViewPOE",
                           QSize(634, 587))
{
    addTable(m_grid, m_table, 0);
    yd::sw::addButtonRow(m_grid, 1, m_save, m_refresh, emptyInfo(this));
    connectButtons();
}

bool ydRemoteSwitchSettingPOEportConfig::keeps(const QJsonObject &port) const
{
    return port.value(QLatin1String("port_category")).toString() != kPortFlagsUplink;
}

ydRemoteSwitchSettingLongDistance::ydRemoteSwitchSettingLongDistance(QWidget *parent)
    : ydSwitchPortFlagPage(parent, ydPOEorLongDistanceConfigModel::LongDistanceKind, "far_switch",
                           "m_pTableViewLongDist", QSize(626, 599))
{
    addTable(m_grid, m_table, 0);
    yd::sw::addButtonRow(m_grid, 1, m_save, m_refresh, emptyInfo(this));
    connectButtons();
}

bool ydRemoteSwitchSettingLongDistance::keeps(const QJsonObject &port) const
{
    return port.value(QLatin1String("port_category")).toString() != kPortFlagsUplink;
}

ydRemoteSwitchSettingPortIsolation::ydRemoteSwitchSettingPortIsolation(QWidget *parent)
    : ydSwitchPortFlagPage(parent, ydPOEorLongDistanceConfigModel::IsolationKind, "port_isolate_switch",
                           "m_pTabPortIsolation", QSize(608, 508))
{
    auto *note = new QLabel(languageText(kIsolationNote), this);
    note->setObjectName(QStringLiteral("m_pLabInformation"));
    note->setWordWrap(true);
    m_grid->addWidget(note, 0, 0, 1, 2);
    addTable(m_grid, m_table, 1);
    yd::sw::addButtonRow(m_grid, 2, m_save, m_refresh, emptyInfo(this));
    connectButtons();
}

bool ydRemoteSwitchSettingPortIsolation::keeps(const QJsonObject &port) const
{
    // The uplinks ("G1", "G2") are never isolated; a lower-case g is an
    // ordinary port name.
    return !port.value(QLatin1String("port_name")).toString().contains(QLatin1Char('G'), Qt::CaseSensitive);
}

ydRemoteSwitchSettingPortMirroring::ydRemoteSwitchSettingPortMirroring(QWidget *parent)
    : ydSwitchPortFlagPage(parent, ydPOEorLongDistanceConfigModel::MirroringKind, "mirror_port_switch",
                           "m_pTabPortMirroring", QSize(593, 516))
{
    auto *labMirror = new QLabel(languageText(kMirroringText), this);
    labMirror->setObjectName(QStringLiteral("m_pLabPortMirroring"));
    labMirror->setMinimumSize(80, 23);
    m_toggle = new YdAlarmConfigBtn(this);
    m_toggle->setObjectName(QStringLiteral("m_pWidMirroring"));
    auto *labPort = new QLabel(languageText(kMonitorText), this);
    labPort->setObjectName(QStringLiteral("m_pLabSwitchPort"));
    m_monitor = new YdXPComboBox(this);
    m_monitor->setObjectName(QStringLiteral("m_pComPortMirroring"));
    m_monitor->setMinimumHeight(35);
    auto *labDir = new QLabel(languageText(kDirectionText), this);
    labDir->setObjectName(QStringLiteral("m_pLabMirrorDirection"));
    m_direction = new YdXPComboBox(this);
    m_direction->setObjectName(QStringLiteral("m_pComMirrorDirection"));
    m_direction->setMinimumHeight(35);
    m_grid->addWidget(labMirror, 0, 0);
    m_grid->addWidget(m_toggle, 0, 1, Qt::AlignLeft);
    m_grid->addWidget(labPort, 1, 0);
    m_grid->addWidget(m_monitor, 1, 1);
    m_grid->addWidget(labDir, 2, 0);
    m_grid->addWidget(m_direction, 2, 1);
    addTable(m_grid, m_table, 3);
    yd::sw::addButtonRow(m_grid, 4, m_save, m_refresh, emptyInfo(this));
    connectButtons();
    connect(m_toggle, &YdAlarmConfigBtn::statusChange, this, &ydRemoteSwitchSettingPortMirroring::MirroringstatusChange);
    connect(m_monitor, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ydRemoteSwitchSettingPortMirroring::setChangeTable);
    enableMirrorControls(false);
}

void ydRemoteSwitchSettingPortMirroring::beforeFill()
{
    const QSignalBlocker block(m_monitor);
    m_monitor->clear();
}

void ydRemoteSwitchSettingPortMirroring::portSeen(const QJsonObject &port, int position)
{
    const QSignalBlocker block(m_monitor);
    m_monitor->addItem(port.value(QLatin1String("port_name")).toString(), position);
}

void ydRemoteSwitchSettingPortMirroring::fillDirections()
{
    for (const auto &d : kDirections)
        m_direction->addItem(languageText(d.text), d.mode);
}

void ydRemoteSwitchSettingPortMirroring::enableMirrorControls(bool on)
{
    m_direction->setEnabled(on);
    m_monitor->setEnabled(on);
    m_table->setEnabled(on);
}

void ydRemoteSwitchSettingPortMirroring::afterFill(const QJsonObject &data)
{
    const QJsonObject mirror = data.value(QLatin1String("port_mirror")).toObject();
    const int mode = mirror.value(QLatin1String("mirror_mode")).toInt();
    if (mode != 0) {
        m_direction->clear();
        fillDirections();
        m_direction->setCurrentIndex(mode - 1);
        {
            const QSignalBlocker block(m_toggle);
            m_toggle->setStatus(true);
        }
        enableMirrorControls(true);
        const int monitor = mirror.value(QLatin1String("mirror_port_monitor")).toInt();
        // The list was refilled with its signals blocked: hide the monitor's
        // row for the entry that ends up selected.
        if (monitor > 0 && monitor < m_monitor->count())
            m_monitor->setCurrentIndex(monitor);
        setChangeTable(m_monitor->currentIndex());
        return;
    }
    m_toggle->setStatus(false);
    m_monitor->setCurrentIndex(0);
    setChangeTable(m_monitor->currentIndex());
}

void ydRemoteSwitchSettingPortMirroring::MirroringstatusChange(bool b)
{
    if (b) {
        fillDirections();
        enableMirrorControls(true);
        return;
    }
    m_direction->clear();
    enableMirrorControls(false);
    m_monitor->setCurrentIndex(0);
}

void ydRemoteSwitchSettingPortMirroring::setChangeTable(int index)
{
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (m_table->isRowHidden(r)) {
            m_table->setRowHidden(r, false);
            break;
        }
    }
    if (index >= 0)
        m_table->setRowHidden(index, true);
    m_table->viewport()->update();
}

QJsonObject ydRemoteSwitchSettingPortMirroring::portInfoJson() const
{
    commitEditors();
    const int mode = m_direction->count() > 0 ? m_direction->currentData().toInt() : 0;
    const int monitor = m_monitor->currentIndex() >= 0 ? m_monitor->currentData().toInt() : 0;
    QJsonArray ports;
    for (const PortFlagInfo &row : m_model->rows())
        ports.append(QJsonObject{{"index", row.index}, {"mirror_port_switch", row.index == monitor + 1 ? false : row.switchOn}});
    return QJsonObject{{"data", QJsonObject{{"port_mirror", QJsonObject{{"mirror_mode", mode}, {"mirror_port_monitor", monitor}}},
                                            {"port", ports}}}};
}
