#include "ydeventhandling.h"

#include "language_text.h"
#include "ydequipmentheadview.h"
#include "ydeventhandlingmodel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>

namespace {
constexpr int kClearText = 969;
constexpr int kNarrowColumn = 20;
constexpr int kWideColumn = 170;
} // namespace

ydEventHandling::ydEventHandling(DeviceIteminfo *device, const QString &switchName, ydEventHandlingModel *model,
                                 QWidget *parent)
    : Widget_DialogBase(parent), m_device(device), m_switchName(switchName)
{
    setObjectName(QStringLiteral("ydEventHandling"));
    resize(800, 618);
    setMinimumSize(800, 600);
    auto *grid = new QGridLayout(this);
    auto *top = new QHBoxLayout;
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pBtnClear = new QPushButton(this);
    m_pBtnClear->setObjectName(QStringLiteral("m_pBtnClear"));
    m_pBtnClear->setMinimumSize(80, 25);
    top->addWidget(m_pBtnClear);
    grid->addLayout(top, 0, 0);
    m_pTableViewEvent = new QTableView(this);
    m_pTableViewEvent->setObjectName(QStringLiteral("m_pTableViewEvent"));
    grid->addWidget(m_pTableViewEvent, 1, 0);

    m_pBtnClear->setText(languageText(kClearText));
    // The style sheet's look of buttons beside tables.
    m_pBtnClear->setObjectName(QStringLiteral("tablebtn"));

    m_header = new YdEquipmentHeadView(0, Qt::Horizontal, m_pTableViewEvent);
    m_pTableViewEvent->setHorizontalHeader(m_header);
    m_header->setStretchLastSection(true);
    m_pTableViewEvent->setModel(model);
    m_pTableViewEvent->verticalHeader()->hide();
    m_header->setMouseTracking(true);
    m_pTableViewEvent->setMouseTracking(true);
    m_pTableViewEvent->setFocusPolicy(Qt::NoFocus);
    m_pTableViewEvent->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTableViewEvent->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTableViewEvent->setAlternatingRowColors(true);
    m_pTableViewEvent->setShowGrid(false);
    // The check box and number columns are narrower than the style's least.
    m_header->setMinimumSectionSize(kNarrowColumn);
    m_pTableViewEvent->resizeColumnsToContents();
    m_pTableViewEvent->setColumnWidth(0, kNarrowColumn);
    m_pTableViewEvent->setColumnWidth(1, kNarrowColumn);
    for (int c = 2; c < model->columnCount(); ++c)
        m_pTableViewEvent->setColumnWidth(c, kWideColumn);

    model->setCurrentDevice({}, device);

    connect(model, &ydEventHandlingModel::checkstatetoheadview, m_header, &YdEquipmentHeadView::onCheckStateChangeToTable);
    connect(m_header, &YdEquipmentHeadView::checkStateChange, model, &ydEventHandlingModel::oncheckstatechange);
    connect(m_pBtnClear, &QPushButton::clicked, model, &ydEventHandlingModel::clearSelectData);
}
