#include "ydaddlptogrpwidget.h"

#include "ydcombobox.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>

ydAddLPtoGrpWidget::ydAddLPtoGrpWidget(const QMap<int, QString> &groups, QWidget *parent)
    : Widget_DialogBase(parent), m_groups(groups)
{
    setupUi();
    // The map's order is ascending id order.
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it)
        if (it.key() != kFixedGroupId)
            m_pComGroups->addItem(it.value(), it.key());
    m_pBtnOk->setObjectName(QStringLiteral("tablebtn"));
    m_pBtnCancel->setObjectName(QStringLiteral("tablebtn"));
    connect(m_pBtnOk, &QPushButton::clicked, this, [this] {
        // An empty box names no group: the choice stays -1 rather than
        // the 0 of no item's data, which is no group of the device.
        if (m_pComGroups->currentIndex() >= 0)
            m_selectedGroupId = m_pComGroups->currentData().toInt();
        emit doneRequest(ResultType(1), nullptr);
    });
    connect(m_pBtnCancel, &QPushButton::clicked, this, [this] { emit doneRequest(ResultType(-1), nullptr); });
}

void ydAddLPtoGrpWidget::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ydAddLPtoGrpWidget"));
    resize(280, 138);
    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_gridLayout->setVerticalSpacing(20);
    QMargins margins = m_gridLayout->contentsMargins();
    margins.setTop(12);
    m_gridLayout->setContentsMargins(margins);
    m_pComGroups = new YdXPComboBox(this);
    m_pComGroups->setObjectName(QStringLiteral("m_pComGroups"));
    m_pComGroups->setMinimumHeight(35);
    m_gridLayout->addWidget(m_pComGroups, 0, 0);
    m_horizontalLayout = new QHBoxLayout;
    m_horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_pBtnOk = new QPushButton(this);
    m_pBtnOk->setMinimumSize(95, 40);
    m_pBtnCancel = new QPushButton(this);
    m_pBtnCancel->setMinimumSize(95, 40);
    m_horizontalLayout->addWidget(m_pBtnOk);
    m_horizontalLayout->addWidget(m_pBtnCancel);
    m_gridLayout->addLayout(m_horizontalLayout, 1, 0);
    m_gridLayout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    setWindowTitle(QCoreApplication::translate("ydAddLPtoGrpWidget", "Form"));
    m_pBtnOk->setText(QCoreApplication::translate("ydAddLPtoGrpWidget", "Ok"));
    m_pBtnCancel->setText(QCoreApplication::translate("ydAddLPtoGrpWidget", "Cancel"));
}
