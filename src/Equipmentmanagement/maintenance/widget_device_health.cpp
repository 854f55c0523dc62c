#include "widget_device_health.h"

#include "language_text.h"
#include "ydevicehealthmodel.h"
#include "ydtreeenv.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kTextRefresh = 1231, kTextRefreshed = 209;
} // namespace

Widget_Device_Health::Widget_Device_Health(QWidget *parent, YdEquipmentModel *devices) : QWidget(parent)
{
    setObjectName(QStringLiteral("Widget_Device_Health"));
    resize(471, 314);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addStretch();
    m_btnRfresh = new QPushButton(languageText(kTextRefresh), this);
    m_btnRfresh->setFixedSize(70, 25);
    m_btnRfresh->setObjectName(QStringLiteral("tablebtn"));
    row->addWidget(m_btnRfresh);
    layout->addLayout(row);
    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("m_tableView"));
    m_tableView->verticalHeader()->hide();
    m_tableView->setMouseTracking(true);
    m_tableView->horizontalHeader()->setMouseTracking(true);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setAlternatingRowColors(true);
    m_tableView->setShowGrid(false);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    // The number column is narrower than the style's smallest section.
    m_tableView->horizontalHeader()->setMinimumSectionSize(20);
    m_model = new YdDeviceHealthModel(this, devices);
    m_tableView->setModel(m_model);
    m_tableView->resizeColumnsToContents();
    layout->addWidget(m_tableView);
    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &Widget_Device_Health::onRefreshed);
    connect(m_btnRfresh, &QPushButton::clicked, this, &Widget_Device_Health::onRefresh);
    // A reset of the rows gives the header its default widths back.
    connect(m_model, &QAbstractItemModel::modelReset, this, &Widget_Device_Health::applyColumnWidths);
}

void Widget_Device_Health::setRefreshDelay(int ms) { m_timer->setInterval(ms); }

void Widget_Device_Health::onRefresh()
{
    m_btnRfresh->setEnabled(false);
    if (!m_timer->isActive())
        m_timer->start();
    m_model->queryDevices();
}

void Widget_Device_Health::onRefreshed()
{
    m_btnRfresh->setEnabled(true);
    m_timer->stop();
    m_model->updateDevice();
    YdTreeEnv::instance()->showToast(languageText(kTextRefreshed), true);
}

void Widget_Device_Health::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    applyColumnWidths();
}

void Widget_Device_Health::applyColumnWidths()
{
    const int columns = m_model->columnCount();
    const int other = columns > 2 ? (m_tableView->width() - 100) / (columns - 2) : 0;
    for (int c = 0; c < columns; ++c)
        m_tableView->setColumnWidth(c, c == 0 ? 20 : c == 2 ? 80 : other);
}
