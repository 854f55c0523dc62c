#include "ydcustomtreewidget.h"

#include "widgets_env.h"
#include "ydlineedit.h"
#include "ydproxies.h"

#include <QAction>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
YdTreePanelServices *g_panelServices = nullptr;

QMap<int, YdTreePanelServices *> &kindServices()
{
    static QMap<int, YdTreePanelServices *> services;
    return services;
}
} // namespace

YdTreePanelServices *YdTreePanelServices::instance()
{
    return g_panelServices;
}

void YdTreePanelServices::install(YdTreePanelServices *services)
{
    g_panelServices = services;
}

void YdTreePanelServices::installFor(int viewKind, YdTreePanelServices *services)
{
    if (services)
        kindServices().insert(viewKind, services);
    else
        kindServices().remove(viewKind);
}

YdTreePanelServices *YdTreePanelServices::instanceFor(int viewKind)
{
    YdTreePanelServices *own = kindServices().value(viewKind);
    return own ? own : g_panelServices;
}

namespace {
// The device tree filter mode of the panels that open the whole tree when
// devices are added and opened.
constexpr int kExpandOnAddFilterMode = 14;
// The item type of a channel row.
constexpr int kChannelItemType = 4;
} // namespace

ydCustomTreeWidget::ydCustomTreeWidget(int filterMode, int viewKind, QWidget *parent)
    : QWidget(parent)
{
    m_search = new ydBaseLineEdit(this);
    m_search->setPlaceholderText(wText(475));
    m_search->setClearButtonEnabled(true);
    m_searchAction = new QAction(QIcon(wImage(QStringLiteral("preview/Zoom"))), QString(), m_search);
    m_search->addAction(m_searchAction, QLineEdit::TrailingPosition);

    YdTreePanelServices *services = YdTreePanelServices::instanceFor(viewKind);
    m_services = services;
    if (services) {
        m_filter = services->createDeviceTreeFilter(this);
        m_filter->setFilterMode(filterMode);
        m_filter->setDynamicSortFilter(true);
        if (viewKind == 2) {
            m_emapProxy = new YdEmapTreeProxy(this);
            m_emapProxy->setSourceModel(services->emapTreeModel());
            m_emapProxy->setFilterMode(0);
            m_view = services->createView(2, this, m_emapProxy);
        } else {
            m_view = services->createView(viewKind, this, m_filter);
        }
    }
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(1, 1, 1, 1);
    l->setSpacing(1);
    l->addWidget(m_search);
    if (m_view)
        l->addWidget(m_view);

    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, wTheme().darkTheme ? QColor(83, 83, 83) : QColor(245, 247, 248));
    setPalette(pal);
    setAutoFillBackground(true);

    if (m_view && viewKind == 0) {
        // The preview tree's signals pass through as the panel's own.
        if (m_view->metaObject()->indexOfSignal("clickGroup(ydGroupData*,int)") >= 0)
            connect(m_view, SIGNAL(clickGroup(ydGroupData*,int)), this, SIGNAL(clickGroup(ydGroupData*,int)));
        if (m_view->metaObject()->indexOfSignal("clickChannel(ydChannelData*,int)") >= 0)
            connect(m_view, SIGNAL(clickChannel(ydChannelData*,int)), this, SIGNAL(clickChannel(ydChannelData*,int)));
        m_filter->update();
        // A panel that filters for the devices just added opens its whole
        // tree when the tree model says "add and open".
        if (filterMode == kExpandOnAddFilterMode)
            if (QAbstractItemModel *tree = m_filter->sourceModel();
                tree && tree->metaObject()->indexOfSignal("SendExpandPreviewSig()") >= 0)
                connect(tree, SIGNAL(SendExpandPreviewSig()), m_view, SLOT(expandAll()), Qt::UniqueConnection);
    }
    connect(m_searchAction, &QAction::triggered, this, qOverload<>(&ydCustomTreeWidget::SearchFilter));
    connect(m_search, &QLineEdit::textChanged, this, qOverload<>(&ydCustomTreeWidget::SearchFilter));
    if (m_view)
        SearchFilter(wTheme().fixedSmartTypes);
}

void ydCustomTreeWidget::SearchFilter(bool bexpand)
{
    if (!m_filter)
        return;
    const bool opening = bexpand && m_view;
    // The view is shut before the filter runs, as it is shut after anyway:
    // the rows the filter takes out or puts back then land in no open row,
    // so neither the view nor the marks of the open rows follow each of them.
    if (opening)
        m_view->collapseAll();
    const QRegExp exp(m_search->text(), Qt::CaseInsensitive, QRegExp::FixedString);
    if (m_emapProxy) {
        m_emapProxy->setSearchExp(exp);
        m_emapProxy->updateCompare();
    } else {
        m_filter->setSearchExp(exp);
        m_filter->update();
    }
    if (!opening)
        return;
    const QMap<QModelIndex, int> hits = m_filter->findChannelsByName(m_search->text());
    QAbstractItemModel *tree = m_filter->sourceModel();
    // Each entry opens with its rows (one level down). A channel row has no
    // rows of its own to show, so it is not marked open: on a site that
    // would be tens of thousands of marks made and dropped per keystroke.
    // The entry's rows are read from the tree, so that its channel rows are
    // passed over without being mapped through the filter. Each
    // expandRecursively(…, 0) only marks the row and leaves the view to lay
    // itself out once, after all of them.
    for (auto it = hits.constBegin(); it != hits.constEnd(); ++it) {
        if (it.value() != 1 && it.value() != 3)
            continue;
        // The tree's root entry comes as the invisible root's index: it is
        // always open, and its rows (the top groups) open as any entry's do.
        if (it.key().isValid()) {
            const QModelIndex proxied = m_filter->mapFromSource(it.key());
            if (!proxied.isValid())
                continue;
            m_view->expandRecursively(proxied, 0);
        }
        if (!tree)
            continue;
        for (int r = 0, n = tree->rowCount(it.key()); r < n; ++r) {
            const QModelIndex row = tree->index(r, 0, it.key());
            if (m_filter->itemTypeOf(row) == kChannelItemType)
                continue;
            const QModelIndex shown = m_filter->mapFromSource(row);
            if (shown.isValid())
                m_view->expandRecursively(shown, 0);
        }
    }
}

void ydCustomTreeWidget::RefreshView(QModelIndex index)
{
    if (!m_view)
        return;
    if (!index.isValid()) {
        m_view->clearSelection();
        return;
    }
    const QModelIndex proxied = m_filter->mapFromSource(index);
    m_view->setCurrentIndex(proxied);
    m_view->scrollTo(proxied, QAbstractItemView::EnsureVisible);
}

QObject *ydCustomTreeWidget::currentDevice() const
{
    if (!m_view || !m_filter)
        return nullptr;
    const QModelIndex cur = m_view->currentIndex();
    if (!cur.isValid() || cur.model() != m_filter)
        return nullptr;
    const QModelIndex source = m_filter->mapToSource(cur);
    if (!source.isValid())
        return nullptr;
    const int type = m_filter->itemTypeOf(source);
    if (type != 3 && type != 4)
        return nullptr;
    return m_services ? m_services->deviceOf(source, type) : nullptr;
}

void ydCustomTreeWidget::updateFilter()
{
    if (m_filter)
        m_filter->update();
}
