#include "ydmodifyemapwidget.h"

#include "language_text.h"
#include "ydcombobox.h"
#include "ydemap.h"
#include "ydemaptreemodel.h"
#include "ydlineedit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

YdModifyEmapWidget::YdModifyEmapWidget(YdEMapsModel *maps, QWidget *parent) : Widget_DialogBase(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdModifyEmapWidget"));
    resize(355, 154);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(12);
    auto *gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setVerticalSpacing(10);
    m_labMapName = new QLabel(languageText(2326), this);
    m_labMapName->setObjectName(QStringLiteral("m_labMapName"));
    m_labMapName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout->addWidget(m_labMapName, 0, 0);
    m_editMapName = new ydBaseLineEdit(this);
    m_editMapName->setObjectName(QStringLiteral("m_editMapName"));
    m_editMapName->setMinimumSize(230, 35);
    gridLayout->addWidget(m_editMapName, 0, 1);
    m_labParMap = new QLabel(languageText(2327), this);
    m_labParMap->setObjectName(QStringLiteral("m_labParMap"));
    m_labParMap->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout->addWidget(m_labParMap, 1, 0);
    m_boxParMap = new ydBaseComboBox(this);
    m_boxParMap->setObjectName(QStringLiteral("m_boxParMap"));
    m_boxParMap->setMinimumSize(230, 35);
    m_boxParMap->setEditable(false);
    gridLayout->addWidget(m_boxParMap, 1, 1);
    verticalLayout->addLayout(gridLayout);

    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_btnOK = new QPushButton(languageText(715), this);
    m_btnOK->setObjectName(QStringLiteral("tablebtn"));
    m_btnOK->setMinimumSize(70, 35);
    horizontalLayout->addWidget(m_btnOK);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_btnCancel = new QPushButton(languageText(28), this);
    m_btnCancel->setObjectName(QStringLiteral("tablebtn"));
    m_btnCancel->setMinimumSize(70, 35);
    horizontalLayout->addWidget(m_btnCancel);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);

    // The root is shown, so that a map can be made a top-level map.
    m_model = new YdEmapTreeModel(maps, this, true);
    m_view = new YdEmapTreeView;
    m_view->setDragAllowed(false);
    m_boxParMap->setModel(m_model);
    m_boxParMap->setView(m_view);
    m_view->expandAll();

    connect(m_btnOK, &QPushButton::clicked, this, &YdModifyEmapWidget::onOk);
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { emit doneRequest(-1, nullptr); });
}

void YdModifyEmapWidget::setEmap(YdEmap *map)
{
    if (!map)
        return;
    m_map = map;
    m_editMapName->setText(map->name());
    const QModelIndex self = m_model->indexForItem(map);
    if (!self.isValid())
        return;
    m_initialParent = self.parent();
    if (!m_initialParent.isValid())
        return;
    // Neither the map nor anything below it may become its parent.
    m_view->setRowHidden(map->row(), m_initialParent, true);
    m_boxParMap->setRootModelIndex(m_initialParent.parent());
    m_boxParMap->setModelColumn(m_initialParent.column());
    m_boxParMap->setCurrentIndex(m_initialParent.row());
    m_boxParMap->setRootModelIndex(QModelIndex());
    m_view->setCurrentIndex(m_initialParent);
}

void YdModifyEmapWidget::onOk()
{
    if (m_editMapName->text().isEmpty()) {
        m_editMapName->setFocus(Qt::OtherFocusReason);
        QToolTip::showText(m_editMapName->mapToGlobal(QPoint(0, 0)), languageText(1085), m_editMapName);
        return;
    }
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid() || !m_map)
        return;
    m_map->setName(m_editMapName->text());
    m_newParent = current == m_initialParent ? nullptr : m_model->itemFromIndex(current);
    emit doneRequest(1, nullptr);
}
