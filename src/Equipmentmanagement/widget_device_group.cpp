/*
 * Shows a searchable device tree on the left and a channel table on the right, linked by signals.
 * The tree displays the shared ydTreeModel through a proxy owned by this page, so the search
 * expression is set on that proxy and not on the shared model. Each change of the search text
 * refilters the proxy, collapses the tree and opens the rows that match. What the tree reports
 * through showAllchannel goes straight to the table.
 */
#include "widget_device_group.h"

#include "language_text.h"
#include "skin_paths.h"
#include "ydchanneltable.h"
#include "yddevtreeview.h"
#include "ydlineedit.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>

namespace {
// The device branch: device-tree groups and devices.
constexpr int kDeviceBranchMode = 2;
} // namespace

widget_device_group::widget_device_group(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("widget_device_group"));
    resize(980, 485);
    auto *outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    outer->addLayout(grid, 0, 0);
    m_SearchOrg = new ydBaseLineEdit(this);
    m_SearchOrg->setObjectName(QStringLiteral("m_SearchOrg"));
    m_SearchOrg->setMinimumSize(200, 35);
    m_SearchOrg->setMaximumWidth(200);
    m_pTreeView = new ydDevTreeView(this);
    m_pTreeView->setObjectName(QStringLiteral("m_pTreeView"));
    m_pTreeView->setMinimumSize(200, 391);
    m_pTreeView->setMaximumWidth(200);
    m_pTreeView->setFrameShadow(QFrame::Sunken);
    m_chTableView = new CheckBoxTableView(this);
    m_chTableView->setObjectName(QStringLiteral("m_chTableView"));
    grid->addWidget(m_SearchOrg, 0, 0);
    grid->addWidget(m_pTreeView, 1, 0);
    // The table spans both grid rows, beside the search box and the tree.
    grid->addWidget(m_chTableView, 0, 1, 2, 1);

    m_SearchOrg->setPlaceholderText(languageText(475));
    m_SearchOrg->setClearButtonEnabled(true);
    auto *search = new QAction(QIcon(imagePath(QStringLiteral("preview/Zoom"))), QString(), m_SearchOrg);
    m_SearchOrg->addAction(search, QLineEdit::TrailingPosition);
    connect(search, &QAction::triggered, this, &widget_device_group::SearchOrg);
    // The search runs on every edit as well as on the icon, so clearing the box also refreshes the
    // tree.
    connect(m_SearchOrg, &QLineEdit::textChanged, this, &widget_device_group::SearchOrg);

    m_proxy = new ydTreeModelProxy(false, this);
    // The mode is set before the source model, so the first filtering already uses it.
    m_proxy->setFilterMode(kDeviceBranchMode);
    m_proxy->setSourceModel(ydTreeModel::instance());
    m_proxy->setDynamicSortFilter(true);
    m_pTreeView->setProxy(m_proxy);
    m_pTreeView->setItemDelegate(new TreeViewLineDelegate(m_pTreeView));
    m_pTreeView->header()->hide();
    m_pTreeView->header()->setStretchLastSection(true);
    m_pTreeView->setTextElideMode(Qt::ElideRight);
    m_pTreeView->setSortingEnabled(true);
    m_pTreeView->setIndentation(20);
    m_pTreeView->setAnimated(true);
    m_pTreeView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pTreeView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pTreeView->setDragEnabled(false);
    m_pTreeView->setAcceptDrops(false);
    m_pTreeView->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_pTreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTreeView->setMouseTracking(true);
    m_pTreeView->resizeColumnToContents(0);
    m_pTreeView->expandAll();

    ydDevTableModel *table = ydDevTableModel::instance();
    setupChannelTable(m_chTableView, table->createProxy(), 7, true, -1);
    m_chTableView->setColumnWidth(0, 60);
    m_chTableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_chTableView->setColumnWidth(1, 120);
    m_chTableView->setColumnWidth(2, 120);
    m_chTableView->setColumnWidth(3, 180);
    m_chTableView->horizontalHeader()->setSortIndicatorShown(false);

    connect(m_pTreeView, &ydDevTreeView::showAllchannel, m_chTableView, &CheckBoxTableView::ShowCurrentChannel);
    // Emitting updatachnTable with an index has the tree handle it in clickTreeitem, so code
    // outside can drive the page without reaching into the tree.
    connect(this, &widget_device_group::updatachnTable, m_pTreeView, &ydDevTreeView::clickTreeitem);
}

void widget_device_group::SearchOrg()
{
    const QString text = m_SearchOrg->text();
    // FixedString takes the text literally: a typed "." or "*" stands for itself and is no
    // wildcard.
    m_proxy->setSearchExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    m_proxy->update();
    // Collapsing first removes what an earlier search opened, so the rows opened below belong to
    // this search.
    m_pTreeView->collapseAll();
    ydTreeModel *tree = ydTreeModel::instance();
    if (!tree)
        return;
    // The keys are indexes of the source model, while the view works with the proxy's, so each one
    // is mapped before its row is opened. Entries with a value other than 1 or 3 are left closed.
    const QMap<QModelIndex, int> found = tree->findChannelsByName(text);
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        if (it.value() == 1 || it.value() == 3)
            openTreeRows(m_pTreeView, m_proxy->mapFromSource(it.key()), 1);
}
