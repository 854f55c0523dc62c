/*
 * Builds the controls of the statistics tabs and wires up their channel tree. The small make
 * functions create named, sized widgets, which the row and pane functions stack into a column
 * layout. setupChannelTree puts a filtering proxy between the tree model and the view; from then
 * on the view deals in proxy indexes while item types and search results belong to source indexes,
 * so filterChannelTree and toggleGroup map between the two. Widgets belong to the parent passed
 * in, the proxy to its owner.
 */
#include "statisticsform.h"

#include "language_text.h"
#include "skin_paths.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydequipmentmodel.h"
#include "ydlineedit.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <QAction>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include <qwt_plot.h>

namespace statistics {

namespace {

// Item types of the tree: those that fold, and those a double click leaves.
constexpr int kDefaultGroupItem = 1;
constexpr int kGroupItem = 3;
constexpr int kChannelItem = 4;
constexpr int kInvalidItem = 9;

} // namespace

ydBaseLineEdit *makeFilterEdit(QWidget *parent, const char *name)
{
    auto *e = new ydBaseLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMinimumHeight(35);
    return e;
}

YdTreeView *makeTreeView(QWidget *parent, const char *name)
{
    auto *v = new YdTreeView(parent);
    v->setObjectName(QLatin1String(name));
    return v;
}

QLabel *makeLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

YdXPComboBox *makeCombo(QWidget *parent, const char *name, bool fixedWidth)
{
    auto *c = new YdXPComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setMaximumWidth(180);
    c->setMinimumHeight(35);
    // The maximum is 180 either way; adding the same minimum pins the width to exactly 180,
    // otherwise the combo may shrink.
    if (fixedWidth)
        c->setMinimumWidth(180);
    return c;
}

QPushButton *makeTableButton(QWidget *parent, int minHeight)
{
    auto *b = new QPushButton(parent);
    // All table buttons share this object name, so one style sheet selector reaches them all, but
    // a lookup by name cannot tell them apart.
    b->setObjectName(QStringLiteral("tablebtn"));
    b->setMinimumHeight(minHeight);
    return b;
}

QwtPlot *makePlot(QWidget *parent, const char *name, bool framed)
{
    auto *p = new QwtPlot(parent);
    p->setObjectName(QLatin1String(name));
    if (framed) {
        p->setFrameShape(QFrame::StyledPanel);
        p->setFrameShadow(QFrame::Raised);
    }
    return p;
}

YdDateTimeEdit *makeDayEdit(QWidget *parent, const char *name, int maxWidth)
{
    auto *e = new YdDateTimeEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaximumWidth(maxWidth);
    e->setMinimumHeight(35);
    e->setDateOnly(true);
    e->setDate(QDate::currentDate());
    return e;
}

void addReportTypes(YdXPComboBox *combo)
{
    for (int i = 0; i < 4; ++i) {
        // texts: 1362-1365
        combo->addItem(languageText(1362 + i), i);
    }
}

void addPeriods(YdXPComboBox *combo)
{
    // These text numbers are not consecutive, hence the table; its length must match the loop's 5.
    // The item data 0 to 4 are the same numbers as the ReportType values Day to Year.
    const int texts[] = {909, 911, 912, 1358, 1359};
    for (int i = 0; i < 5; ++i)
        combo->addItem(languageText(texts[i]), i);
}

void placeBeside(QWidget *popup, const QWidget *button)
{
    // Puts the popup's left edge at the button's right edge and lines up their bottoms: a button
    // at y 300, 30 high, with a popup 200 high gives y = 130. The popup must already have its
    // final height, and the position is in screen coordinates, as a top-level window needs.
    const QPoint topLeft = button->mapToGlobal(QPoint(0, 0));
    popup->move(topLeft.x() + button->width(), topLeft.y() + button->height() - popup->height());
}

void addLabelledRow(QBoxLayout *column, QLabel *label, QWidget *control)
{
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(control);
    // The row was created without a parent; addLayout hands it over to the column.
    column->addLayout(row);
}

std::pair<QLabel *, YdXPComboBox *> addComboRow(QBoxLayout *column, QWidget *parent, const char *labelName,
                                                const char *comboName, bool fixedWidth)
{
    QLabel *label = makeLabel(parent, labelName);
    YdXPComboBox *combo = makeCombo(parent, comboName, fixedWidth);
    addLabelledRow(column, label, combo);
    return {label, combo};
}

std::pair<ydBaseLineEdit *, YdTreeView *> addChannelPane(QBoxLayout *column, QWidget *parent,
                                                         const char *filterName, const char *treeName)
{
    ydBaseLineEdit *filter = makeFilterEdit(parent, filterName);
    column->addWidget(filter);
    YdTreeView *tree = makeTreeView(parent, treeName);
    column->addWidget(tree);
    return {filter, tree};
}

ydTreeModelProxy *setupChannelTree(YdTreeView *view, ydTreeModel *tree, int filterMode,
                                   QAbstractItemDelegate *delegate, bool channelDrag, QObject *owner)
{
    auto *proxy = new ydTreeModelProxy(true, owner);
    // Without a tree the proxy stays without a source model, a state toggleGroup checks for.
    if (tree)
        proxy->setSourceModel(tree);
    proxy->setFilterMode(filterMode);
    proxy->setDynamicSortFilter(true);
    proxy->update();
    view->setModel(proxy);
    view->setProxyModel(proxy);
    view->setFocusPolicy(Qt::NoFocus);
    view->header()->hide();
    view->header()->setStretchLastSection(true);
    if (channelDrag)
        view->setChannelDragEnabled(true);
    // The view does not take ownership of the delegate, so the caller must keep it alive as long
    // as the view uses it.
    view->setItemDelegate(delegate);
    if (YdEquipmentModel *devices = YdEquipmentModel::instance())
        QObject::connect(devices, &YdEquipmentModel::devConnectStatusChange, proxy, &ydTreeModelProxy::update);
    return proxy;
}

QAction *addFilterAction(QLineEdit *edit, QObject *owner)
{
    auto *action = new QAction(QIcon(imagePath(QStringLiteral("preview/Zoom"))), QString(), owner);
    edit->addAction(action, QLineEdit::TrailingPosition);
    return action;
}

void filterChannelTree(YdTreeView *view, ydTreeModelProxy *proxy, ydTreeModel *tree, const QString &text,
                       int depth)
{
    // FixedString takes the typed text literally, so a "." or "*" in a channel name needs no
    // escaping.
    proxy->setSearchExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    proxy->update();
    // Closes what an earlier search opened, so that only rows on the way to the present matches
    // are opened below.
    view->collapseAll();
    if (!tree)
        return;
    const QMap<QModelIndex, int> found = tree->findChannelsByName(text);
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        // The map's value is the item type; only the two group types are opened, other hits are
        // passed over.
        if (it.value() != kDefaultGroupItem && it.value() != kGroupItem)
            continue;
        // The search returns source indexes, while the view knows proxy ones. The proxy has to be
        // updated before this, because a row it filters out maps to an invalid index.
        const QModelIndex shown = proxy->mapFromSource(it.key());
        openTreeRows(view, shown, depth);
    }
}

void toggleGroup(YdTreeView *view, ydTreeModelProxy *proxy, const QModelIndex &index)
{
    if (!index.isValid() || !proxy->sourceModel())
        return;
    // The item type is read from the source index, whereas expanding below needs the proxy index
    // as the view gave it. Channels and invalid items are left alone.
    const int type = ydTreeModel::itemTypeOf(proxy->mapToSource(index));
    if (type == kChannelItem || type == kInvalidItem)
        return;
    view->setExpanded(index, !view->isExpanded(index));
}

void forgetChannelOfRemovedDevice(ydTreeModel *tree, QObject *context, ydChannelData *&channel)
{
    // The lambda holds a reference to the caller's pointer, so that variable must live at least as
    // long as `context`, whose destruction ends the connection. It also reads the channel's device
    // id, so the channel must still exist when the signal arrives.
    QObject::connect(tree, &ydTreeModel::delDevByIDSig, context, [&channel](quint64 id) {
        if (channel && quint64(channel->deviceId()) == id)
            channel = nullptr;
    });
}

// The first flag that is set wins: with both partnerVariant and lavenderScheme on, the bars are
// (248, 48, 0). With none set they are blue.
QColor schemeBarColour(const StatisticsLook &look)
{
    if (look.partnerVariant)
        return QColor(248, 48, 0);
    if (look.lavenderScheme)
        return QColor(143, 0, 245);
    if (look.sandScheme)
        return QColor(243, 108, 33);
    return QColor(0, 155, 255);
}

} // namespace statistics
