// The drawing side of the topology page: placing the derived tree as node
// and link items, re-rooting, level expansion, the path view, zoom and the
// scene background.
#include "ydnettopology.h"

#include "language_text.h"
#include "model_msghelper.h"
#include "skin_paths.h"
#include "ydgraphicsview.h"
#include "ydlineitem.h"
#include "ydrectitem.h"

#include <QPixmap>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kBoxWidth = 240;
constexpr int kGap = 100;
const QPoint kLinkStart(0, 70);
constexpr int kLinkEndY = 170, kChildY = 230;
constexpr int kCompactChildren = 4;
constexpr int kShiftCompact = 120, kShiftFirstChild = 100, kShiftNormal = 170;
constexpr double kZoomFactor = 1.1;
// Room the first view leaves around the drawing, in view pixels: the search
// field and the legend above it, the tool buttons at its sides, the mouse hint
// below it.
constexpr int kFitTop = 60, kFitSide = 56, kFitBottom = 44;
constexpr int kTextZoomLargest = 1965, kTextZoomSmallest = 1966;

ydRectItem *nodeOnLink(QGraphicsItem *link)
{
    if (!link)
        return nullptr;
    const QList<QGraphicsItem *> children = link->childItems();
    return children.isEmpty() || children.first()->type() != ydRectItem::Type
               ? nullptr
               : static_cast<ydRectItem *>(children.first());
}

void moveLink(QGraphicsItem *item, int dx)
{
    if (item->type() != ydLineItem::Type)
        return;
    auto *link = static_cast<ydLineItem *>(item);
    link->setPoints(link->startPoint(), link->endPoint() + QPoint(dx, 0));
    if (ydRectItem *node = nodeOnLink(link))
        node->moveBy(dx, 0);
}

void layoutToast(int text)
{
    if (const auto &t = TopologyHooks::get().toast)
        t(languageText(text), false);
    else if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(text), false, 0, false, 3000, true);
}

} // namespace

void YdNetTopology::ResetGetTop()
{
    m_levels.clear();
    m_placed.clear();
    m_links.clear();
    m_view->otherNodes().clear();
    m_view->cameraNodes().clear();
    m_view->otherNodes().append(m_root);
    LevelRelation(m_root, 1, -1, QString());
    placeChild(m_root, nullptr, false, false);
    m_childCounts.clear();
    layoutLevel(1);
    setLevelNum();
    m_view->findCurrentAgain(m_placed);
    if (const auto &resend = TopologyHooks::get().resendSwitchStatus)
        resend();
    fitFirstDrawing();
}

void YdNetTopology::fitFirstDrawing()
{
    if (!m_fitPending || !m_rootLink || !isVisible() || m_view->scene() != m_scene)
        return;
    QRectF drawn;
    QList<QGraphicsItem *> items{m_topNode};
    while (!items.isEmpty()) {
        QGraphicsItem *item = items.takeLast();
        if (!item->isVisible())
            continue;
        if (item->type() == ydRectItem::Type)
            drawn |= item->sceneBoundingRect();
        items << item->childItems();
    }
    const QRect room = m_view->viewport()->rect().adjusted(kFitSide, kFitTop, -kFitSide, -kFitBottom);
    if (drawn.isEmpty() || room.width() <= 0 || room.height() <= 0)
        return;
    m_fitPending = false;
    const qreal scale = qMin(1.0, qMin(room.width() / drawn.width(), room.height() / drawn.height()));
    // The zoom steps count from this first view.
    m_view->setTransform(QTransform::fromScale(scale, scale));
    m_zoomSteps = kZoomStart;
    const QPointF delta = m_view->mapToScene(room.center()) - drawn.center();
    m_topNode->moveBy(delta.x(), delta.y());
    m_view->repaintAll();
}

void YdNetTopology::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A drawing made while the page was hidden is fitted once the page has
    // its size.
    if (m_fitPending)
        QTimer::singleShot(0, this, &YdNetTopology::fitFirstDrawing);
}

void YdNetTopology::layoutLevel(int level)
{
    QMap<QString, ydRectItem *> parents;
    for (ydRectItem *p : m_levels.value(level))
        if (!p->key().isEmpty())
            parents.insert(p->key(), p);
    QList<ydRectItem *> children = m_levels.value(level + 1);
    if (children.isEmpty())
        return;
    std::sort(children.begin(), children.end(),
              [](const ydRectItem *a, const ydRectItem *b) { return a->parentPort() < b->parentPort(); });
    for (ydRectItem *c : qAsConst(children))
        if (ydRectItem *p = parents.value(c->parentKey()))
            ++m_childCounts[p];
    for (ydRectItem *c : qAsConst(children)) {
        ydRectItem *p = parents.value(c->parentKey());
        if (!p)
            continue;
        if (c->kind() == SwitchNodeCamera)
            m_view->cameraNodes().append(c);
        else
            m_view->otherNodes().append(c);
        placeChild(c, p, m_childCounts.value(p) >= kCompactChildren, false);
    }
    layoutLevel(level + 1);
}

void YdNetTopology::placeChild(ydRectItem *c, ydRectItem *p, bool compact, bool animate)
{
    if (!p) {
        m_rootLink = new ydLineItem(kLinkStart, QPoint(0, kLinkEndY), m_topNode);
        c->setParentItem(m_rootLink);
        c->setPos(0, kChildY);
        m_topNode->addChild();
        return;
    }
    const QList<QGraphicsItem *> links = p->childItems();
    const int n = links.size();
    const int gap = compact && c->kind() != SwitchNodeSwitch ? 0 : kGap;
    const int step = kBoxWidth + gap, half = step / 2;
    for (int i = 0; i < n; ++i) {
        if (links[i]->type() != ydLineItem::Type)
            continue;
        auto *link = static_cast<ydLineItem *>(links[i]);
        const int x = i * step - n * half;
        if (animate)
            link->startAnimation();
        link->setPoints(kLinkStart, QPoint(x, kLinkEndY));
        if (ydRectItem *node = nodeOnLink(link))
            node->setPos(x, kChildY);
    }
    const int x = (n * gap + (n + 1) * kBoxWidth) / 2 - kBoxWidth / 2;
    auto *link = new ydLineItem(kLinkStart, QPoint(x, kLinkEndY), p);
    if (animate)
        link->startAnimation();
    c->setParentItem(link);
    c->setPos(x, kChildY);
    p->addChild();
    c->setOrdinal(p->childCount());
    if (p->childCount() == 1) {
        QGraphicsItem *upLink = p->parentItem();
        if (upLink && upLink->parentItem() && upLink->parentItem()->childItems().size() > 3)
            spreadSiblings(p, 2);
    } else {
        spreadSiblings(p, compact ? 1 : 0);
    }
}

void YdNetTopology::spreadSiblings(ydRectItem *x, int type)
{
    const int shift = type == 1 ? kShiftCompact : type == 2 ? kShiftFirstChild : kShiftNormal;
    auto hasChildren = [this](ydRectItem *node) { return node && m_childCounts.value(node) > 0; };
    while (x) {
        QGraphicsItem *link = x->parentItem();
        if (!link || !link->parentItem() || link->parentItem()->type() != ydRectItem::Type)
            return;
        auto *p = static_cast<ydRectItem *>(link->parentItem());
        // The root has no siblings: the top node's child count grows with
        // every rebuild, and taken as siblings it would push the whole
        // drawing sideways after each refresh.
        if (p == m_topNode)
            return;
        if (p->childCount() < 2) {
            x = p;
            continue;
        }
        const QList<QGraphicsItem *> links = p->childItems();
        const int o = x->ordinal(), c = p->childCount(), last = links.size() - 1;
        auto anyWithChildren = [&](int from, int to) {
            for (int i = from; i <= to; ++i)
                if (hasChildren(nodeOnLink(links[i])))
                    return true;
            return false;
        };
        auto move = [&](int from, int to, int d) {
            for (int i = from; i <= to; ++i)
                moveLink(links[i], d);
        };
        if (o == 1) {
            if (links.size() > 1 && anyWithChildren(1, last))
                move(1, last, shift);
        } else if (o == c) {
            if (links.size() >= 2 && anyWithChildren(0, last - 1))
                move(0, last - 1, -shift);
        } else {
            const int self = o - 1;
            if (anyWithChildren(0, self - 1))
                move(0, self - 1, -shift);
            if (anyWithChildren(self + 1, last))
                move(self + 1, last, shift);
        }
        x = p;
    }
}

void YdNetTopology::ResettoMap(ydRectItem *setitem)
{
    if (!setitem || setitem == m_root)
        return;
    m_root = nullptr;
    for (auto it = m_switches.begin(); it != m_switches.end(); ++it) {
        ydRectItem *old = it->node;
        ydRectItem *node = newNode(SwitchNodeSwitch, old->name(), old->text(), old->key());
        node->setDeviceList(old->deviceList());
        node->setPortMap(old->portMap());
        node->setDevice(old->device());
        if (it.key() == setitem->key()) {
            m_root = node;
            m_rootKey = it.key();
        }
        it->node = node;
    }
    delete m_rootLink.data();
    m_rootLink = nullptr;
    m_view->otherNodes().clear();
    m_view->cameraNodes().clear();
    if (m_root)
        ResetGetTop();
}

void YdNetTopology::setLevelNum()
{
    const int n = m_view->levelCount();
    if (n <= 1) {
        m_topNode->setExpanded(false);
        return;
    }
    m_topNode->setExpanded(true);
    for (int i = 1; i <= n - 1; ++i)
        for (ydRectItem *node : m_levels.value(i))
            node->setExpanded(i < n - 1);
}

void YdNetTopology::setShowPath(ydRectItem *nvr, ydRectItem *ipc, bool flag)
{
    if (m_pathScene)
        m_pathScene->clear();
    else {
        m_pathScene = new ydGraphicsScene(this);
        m_pathScene->setSceneRect(m_scene->sceneRect());
    }
    m_view->setScene(m_pathScene);
    if (!nvr || !ipc)
        return;
    auto copyOf = [](const ydRectItem *n) { return new ydRectItem(n->kind(), n->name(), n->text(), n->key()); };
    auto parentNode = [](const ydRectItem *n) -> ydRectItem * {
        QGraphicsItem *link = n->parentItem();
        QGraphicsItem *p = link ? link->parentItem() : nullptr;
        return p && p->type() == ydRectItem::Type ? static_cast<ydRectItem *>(p) : nullptr;
    };
    QList<ydRectItem *> a{copyOf(ipc)}, b{copyOf(nvr)}, chain;
    bool reached = false;
    for (const ydRectItem *x = ipc; ydRectItem *q = parentNode(x);) {
        if (q->kind() == SwitchNodeTop)
            break;
        if (q->text() == nvr->text()) {
            a << copyOf(nvr);
            reached = true;
            break;
        }
        a << copyOf(q);
        x = q;
    }
    if (!reached) {
        for (const ydRectItem *y = nvr; ydRectItem *q = parentNode(y);) {
            if (q->kind() == SwitchNodeTop)
                break;
            y = q;
            int meet = -1;
            for (int i = 0; i < a.size() && meet < 0; ++i)
                if (a[i]->text() == q->text())
                    meet = i;
            if (meet >= 0) {
                chain = a.mid(0, meet + 1);
                for (int i = b.size() - 1; i >= 0; --i)
                    chain << b[i];
                for (int i = meet + 1; i < a.size(); ++i)
                    delete a[i];
                break;
            }
            b << copyOf(q);
        }
    }
    if (chain.isEmpty()) {
        chain = a;
        qDeleteAll(b);
    }
    ydRectItem *top = chain.last();
    top->setPos(0, 0);
    m_pathScene->addItem(top);
    m_view->setTopItem(top);
    for (int k = chain.size() - 2; k >= 0; --k)
        placeChild(chain[k], chain[k + 1], false, flag);
}

void YdNetTopology::setRestoreView()
{
    m_view->setScene(m_scene);
    m_view->setTopItem(m_topNode);
    m_view->show();
}

bool YdNetTopology::zoomBy(int step)
{
    if (step > 0) {
        if (m_zoomSteps + 1 > kZoomMax) {
            layoutToast(kTextZoomLargest);
            return false;
        }
        m_view->scale(kZoomFactor, kZoomFactor);
    } else {
        if (m_zoomSteps - 1 < kZoomMin) {
            layoutToast(kTextZoomSmallest);
            return false;
        }
        m_view->scale(1 / kZoomFactor, 1 / kZoomFactor);
    }
    m_zoomSteps += step > 0 ? 1 : -1;
    return true;
}

void YdNetTopology::slotZoom(int value)
{
    if (value != 0)
        zoomBy(value);
}

void YdNetTopology::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta != 0)
        zoomBy(delta > 0 ? 1 : -1);
    update();
}

void YdNetTopology::paintEvent(QPaintEvent *event)
{
    // Setting a brush repaints the scene, so it is set only when the skin
    // picture changed.
    const QPixmap tile(imagePath(QStringLiteral("Switch/background")));
    if (tile.cacheKey() != m_backgroundKey || m_scene->backgroundBrush().style() == Qt::NoBrush) {
        m_backgroundKey = tile.cacheKey();
        m_scene->setBackgroundBrush(QBrush(tile));
    }
    if (m_pathScene && m_pathScene->backgroundBrush().style() == Qt::NoBrush)
        m_pathScene->setBackgroundBrush(QBrush(tile));
    QWidget::paintEvent(event);
}
