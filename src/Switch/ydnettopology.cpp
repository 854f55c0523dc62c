#include "ydnettopology.h"

#include "deviceiteminfo.h"
#include "switchbroadcastrelay.h"
#include "ydequipmentmodel.h"
#include "ydgraphicsview.h"
#include "ydlineitem.h"
#include "ydrectitem.h"

#include <QGridLayout>
#include <QTimer>

namespace {
constexpr int kMaxDrawnPerJunction = 4;
const QRectF kSceneRect(-100000, -100000, 200000, 200000);
} // namespace

YdNetTopology::YdNetTopology(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdNetTopology"));
    resize(534, 471);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(0, 0, 0, 0);
    m_view = new ydGraphicsView(this);
    m_view->setObjectName(QStringLiteral("m_pGraphicsView"));
    grid->addWidget(m_view, 0, 0);
    setWindowTitle(QStringLiteral("Form"));

    m_scene = new ydGraphicsScene(this);
    // A fixed scene far larger than any drawing: the drawing pans by moving
    // its top node, and a scene that grew with it would scroll the view.
    m_scene->setSceneRect(kSceneRect);
    m_topNode = new ydRectItem(SwitchNodeTop, QString(), QString(), QString());
    m_topNode->hide();
    m_view->otherNodes().append(m_topNode);
    m_topNode->setPos(0, 0);
    m_scene->addItem(m_topNode);
    m_view->setScene(m_scene);
    m_view->setTopItem(m_topNode);
    m_view->show();

    connect(m_view, &ydGraphicsView::setzoom, this, &YdNetTopology::slotZoom);
    connect(m_view, &ydGraphicsView::sendShowPath, this, &YdNetTopology::setShowPath);
    connect(m_view, &ydGraphicsView::sendRestoreView, this, &YdNetTopology::setRestoreView);
    connect(m_view, &ydGraphicsView::clearScene, this, &YdNetTopology::OnclearSceneRes);
    connect(m_view, &ydGraphicsView::setRootNodeSig, this, &YdNetTopology::ResettoMap);
    connect(SwitchBroadcastRelay::instance(), &SwitchBroadcastRelay::SwitchBroadcastInfo_Req, this,
            &YdNetTopology::OnAnalyseSwitchRes);
    connect(m_view, &ydGraphicsView::updataLevelNum, this, &YdNetTopology::setLevelNum);
    if (YdEquipmentModel *list = YdEquipmentModel::instance())
        connect(list, &QAbstractItemModel::dataChanged, this, &YdNetTopology::takeListedNames);

    auto *first = new QTimer(this);
    first->setSingleShot(true);
    first->setInterval(kFirstRequestMs);
    connect(first, &QTimer::timeout, m_view, &ydGraphicsView::reGetTopology);
    first->start();
}

YdNetTopology::~YdNetTopology()
{
    // The scenes go with the page; the nodes that were never drawn and the
    // records are the page's own.
    delete m_rootLink.data();
    releaseModel();
}

ydRectItem *YdNetTopology::newNode(int kind, const QString &name, const QString &text, const QString &key)
{
    auto *node = new ydRectItem(kind, name, text, key);
    m_nodes << node;
    return node;
}

YdTopoPortDevice *YdNetTopology::ownPort(const YdTopoPortDevice &record)
{
    auto *r = new YdTopoPortDevice(record);
    m_portRecords << r;
    return r;
}

YdTopoOtherDevice *YdNetTopology::ownOther(const YdTopoOtherDevice &record)
{
    auto *r = new YdTopoOtherDevice(record);
    m_otherRecords << r;
    return r;
}

void YdNetTopology::releaseModel()
{
    for (const QPointer<ydRectItem> &n : qAsConst(m_nodes))
        if (n && !n->parentItem() && !n->scene())
            delete n.data();
    m_nodes.clear();
    qDeleteAll(m_portRecords);
    m_portRecords.clear();
    qDeleteAll(m_otherRecords);
    m_otherRecords.clear();
}

QMap<int, YdTopoPortDevice> YdNetTopology::portDevices(const QString &mac, int count) const
{
    QMap<int, YdTopoPortDevice> out;
    for (int p = 1; p <= count; ++p)
        if (const YdTopoPortDevice *r = m_links.value({mac, p}))
            out.insert(p, *r);
    return out;
}

int YdNetTopology::broadcastFailure(const QJsonObject &reply, int res)
{
    if (!reply.contains(QLatin1String("htt_status")))
        return kTextNoAnswer;
    if (reply.value(QLatin1String("htt_status")).toInt() != 200)
        return kTextReadFailed;
    const QJsonValue data = reply.value(QLatin1String("data"));
    bool wrongForm = res != 0 || !data.isObject();
    for (const char *list : {"other_dev", "port_dev"}) {
        const QJsonValue v = data.toObject().value(QLatin1String(list));
        wrongForm = wrongForm || (!v.isUndefined() && !v.isArray());
    }
    return wrongForm || topoParseBroadcast(reply).dropped > 0 ? kTextBadReply : 0;
}

void YdNetTopology::OnAnalyseSwitchRes(QJsonObject obj, DeviceIteminfo *pdev, int res)
{
    // Only the replies this refresh waits for are drawn.
    if (!m_view->takeReply(pdev))
        return;
    const int failure = broadcastFailure(obj, res);
    const QString mac = topoMacKey(pdev->m_mac);
    ydRectItem *node = newNode(SwitchNodeSwitch, pdev->m_name, pdev->m_address, mac);
    node->setDevice(pdev);
    YdTopoBroadcastReport report = topoParseBroadcast(obj);
    for (YdTopoOtherDevice &o : report.others) {
        o.name = listedName(o.mac, o.name);
        node->deviceList().append(ownOther(o));
    }
    YdTopoSwitchEntry entry{mac, node, {}};
    for (YdTopoPortDevice &p : report.ports) {
        p.name = listedName(p.mac, p.name);
        YdTopoPortDevice *r = ownPort(p);
        m_portDevices[{mac, p.index}].append(r);
        entry.ports[p.index].append(r);
        node->addPortDevice(p.index, ownPort(p));
    }
    if (m_awaitingFirst) {
        m_root = node;
        m_topNode->show();
        m_awaitingFirst = false;
    }
    m_switches.insert(mac, entry);
    // The switch the operator chose as root wins, whatever the order of
    // the replies.
    if (!m_rootKey.isEmpty() && m_rootKey == node->key())
        m_root = node;
    if (m_view->countReply(failure)) {
        if (const auto &hide = TopologyHooks::get().hideBusy)
            hide();
        if (!m_awaitingFirst && m_root)
            ResetGetTop();
    }
}

QString YdNetTopology::listedName(const QString &mac, const QString &reported)
{
    const YdEquipmentModel *list = YdEquipmentModel::instance();
    if (!list || mac.isEmpty())
        return reported;
    for (const DeviceIteminfo *d : list->allDevices())
        if (d && !d->m_name.isEmpty() && topoMacKey(d->m_mac).compare(mac, Qt::CaseInsensitive) == 0)
            return d->m_name;
    return reported;
}

void YdNetTopology::takeListedNames()
{
    bool changed = false;
    const auto take = [&changed](QString &name, const QString &mac) {
        const QString listed = listedName(mac, name);
        if (listed != name) {
            name = listed;
            changed = true;
        }
    };
    for (YdTopoPortDevice *r : qAsConst(m_portRecords))
        take(r->name, r->mac);
    for (YdTopoOtherDevice *r : qAsConst(m_otherRecords))
        take(r->name, r->mac);
    for (const QPointer<ydRectItem> &n : qAsConst(m_nodes)) {
        if (!n || n->kind() == SwitchNodeJunction)
            continue;
        QString name = n->device() ? n->device()->m_name : n->name();
        take(name, n->key());
        if (name != n->name()) {
            n->setName(name);
            changed = true;
        }
    }
    if (changed)
        m_view->repaintAll();
}

void YdNetTopology::OnclearSceneRes()
{
    m_switches.clear();
    m_portDevices.clear();
    m_links.clear();
    m_levels.clear();
    m_placed.clear();
    delete m_rootLink.data();
    m_rootLink = nullptr;
    releaseModel();
    m_root = nullptr;
    m_view->otherNodes().clear();
    m_view->cameraNodes().clear();
    m_awaitingFirst = true;
    m_topNode->hide();
}

// ---- tree derivation ----

void YdNetTopology::LevelRelation(ydRectItem *n, int level, int parentPort, const QString &parentKey)
{
    if (!n || !n->device())
        return;
    const QString key = n->key();
    if (!m_placed.contains(key)) {
        n->setParentInfo(parentKey, parentPort);
        m_levels[level].append(n);
        m_placed.insert(key, n);
    }
    const int count = int(n->device()->m_channelNum);
    for (int m = 1; m <= count; ++m) {
        const QList<YdTopoPortDevice *> j = m_portDevices.value({key, m});
        if (j.isEmpty())
            continue;
        if (j.size() == 1 && j.first()->kind != SwitchNodeSwitch) {
            addDeviceNode(*j.first(), level + 1, key, m);
            m_links.insert({key, m}, j.first());
            continue;
        }
        if (hasPolledSwitch(j)) {
            const QList<YdTopoPortDevice *> g = getApproachingSw(j, key);
            QList<YdTopoPortDevice *> f;
            if (!g.isEmpty()) {
                const QStringList t = devicesTowards(key, g.first()->mac);
                if (t.size() > 1)
                    for (YdTopoPortDevice *r : j)
                        if (t.contains(r->mac))
                            f << r;
            }
            if (g.size() > 1 || !f.isEmpty()) {
                junctionWithSwitches(n, level, m, g, f);
            } else if (g.size() == 1) {
                YdTopoPortDevice *c = g.first();
                m_links.insert({key, m}, c);
                YdTopoPortDevice back;
                back.index = -1;
                back.ip = n->text();
                back.mac = key;
                back.name = n->name();
                back.kind = SwitchNodeSwitch;
                back.port = 0;
                back.activation = kActivationUnknown;
                m_links.insert({c->mac, uplinkPort(c->mac, key)}, ownPort(back));
                LevelRelation(m_switches.value(c->mac).node, level + 1, m, key);
            }
            continue;
        }
        junctionWithoutSwitches(n, level, m, j);
    }
}

ydRectItem *YdNetTopology::newJunction(ydRectItem *n, int level, int port)
{
    const QString d = QStringLiteral("%1_%2_UNKNOWN").arg(n->key()).arg(port);
    if (m_placed.contains(d))
        return nullptr;
    ydRectItem *junction = newNode(SwitchNodeJunction, QString(), QString(), d);
    junction->setParentInfo(n->key(), port);
    m_levels[level + 1].append(junction);
    m_placed.insert(d, junction);
    return junction;
}

void YdNetTopology::collectDevices(ydRectItem *junction, int level, const QList<YdTopoPortDevice *> &devices,
                                   bool skipSwitches, QList<YdTopoOtherDevice *> &collected)
{
    int drawn = 0;
    for (YdTopoPortDevice *r : devices) {
        if (skipSwitches && r->kind == SwitchNodeSwitch)
            continue;
        bool created = false;
        if (drawn < kMaxDrawnPerJunction) {
            created = addDeviceNode(*r, level + 2, junction->key(), -1);
            drawn += created;
        }
        if (!created && m_placed.contains(r->mac))
            continue;
        collected << ownOther({r->ip, r->mac, r->name, r->version, r->kind, r->port, r->activation});
    }
}

void YdNetTopology::junctionWithSwitches(ydRectItem *n, int level, int port, const QList<YdTopoPortDevice *> &g,
                                         const QList<YdTopoPortDevice *> &f)
{
    ydRectItem *junction = newJunction(n, level, port);
    if (!junction)
        return;
    QList<YdTopoOtherDevice *> collected;
    QList<ydRectItem *> switches;
    for (YdTopoPortDevice *s : g) {
        if (m_placed.contains(s->mac))
            continue;
        ydRectItem *node = m_switches.value(s->mac).node;
        if (!node)
            continue;
        node->setParentInfo(junction->key(), -1);
        m_levels[level + 2].append(node);
        m_placed.insert(s->mac, node);
        collected << ownOther({s->ip, s->mac, s->name, s->version, s->kind, s->port, s->activation});
        switches << node;
    }
    for (ydRectItem *node : qAsConst(switches))
        LevelRelation(node, level + 2, port, junction->key());
    collectDevices(junction, level, f, true, collected);
    junction->setDeviceList(collected);
}

void YdNetTopology::junctionWithoutSwitches(ydRectItem *n, int level, int port, const QList<YdTopoPortDevice *> &j)
{
    ydRectItem *junction = newJunction(n, level, port);
    if (!junction)
        return;
    QList<YdTopoOtherDevice *> collected;
    collectDevices(junction, level, j, false, collected);
    junction->setDeviceList(collected);
}

bool YdNetTopology::addDeviceNode(const YdTopoPortDevice &r, int level, const QString &parentKey, int parentPort)
{
    if (m_placed.contains(r.mac))
        return false;
    ydRectItem *node = newNode(r.kind, r.name, r.ip, r.mac);
    node->setParentInfo(parentKey, parentPort);
    m_levels[level].append(node);
    m_placed.insert(r.mac, node);
    return true;
}

bool YdNetTopology::hasPolledSwitch(const QList<YdTopoPortDevice *> &list) const
{
    for (const YdTopoPortDevice *r : list) {
        if (r->kind != SwitchNodeSwitch)
            continue;
        for (const DeviceIteminfo *d : m_view->askedSwitches())
            if (d && topoMacKey(d->m_mac) == r->mac)
                return true;
    }
    return false;
}

QList<YdTopoPortDevice *> YdNetTopology::getApproachingSw(const QList<YdTopoPortDevice *> &list,
                                                           const QString &source) const
{
    QStringList candidates;
    for (const YdTopoPortDevice *r : list)
        if (r->kind == SwitchNodeSwitch && m_switches.contains(r->mac))
            candidates << r->mac;
    const QStringList copy = candidates;
    for (const QString &c : copy)
        if (candidates.contains(c))
            dropFartherSwitches(c, source, candidates);
    QList<YdTopoPortDevice *> out;
    for (YdTopoPortDevice *r : list)
        if (candidates.contains(r->mac) && !m_placed.contains(r->mac))
            out << r;
    return out;
}

void YdNetTopology::dropFartherSwitches(const QString &c, const QString &source, QStringList &candidates) const
{
    for (auto it = m_portDevices.constBegin(); it != m_portDevices.constEnd(); ++it) {
        if (it.key().first != c)
            continue;
        bool leadsBack = false;
        for (const YdTopoPortDevice *r : it.value())
            leadsBack = leadsBack || r->mac == source;
        if (leadsBack)
            continue;
        // What the candidate sees away from the source lies further away.
        for (const YdTopoPortDevice *r : it.value())
            candidates.removeOne(r->mac);
    }
}

QStringList YdNetTopology::devicesTowards(const QString &source, const QString &switchMac) const
{
    for (auto it = m_portDevices.constBegin(); it != m_portDevices.constEnd(); ++it) {
        if (it.key().first != switchMac)
            continue;
        QStringList macs;
        bool seesSource = false;
        for (const YdTopoPortDevice *r : it.value()) {
            if (r->kind != SwitchNodeSwitch)
                macs << r->mac;
            seesSource = seesSource || r->mac == source;
        }
        if (seesSource)
            return macs;
    }
    return QStringList();
}

int YdNetTopology::uplinkPort(const QString &switchMac, const QString &other) const
{
    const auto entry = m_switches.constFind(switchMac);
    if (entry == m_switches.constEnd())
        return -1;
    for (auto it = entry->ports.constBegin(); it != entry->ports.constEnd(); ++it)
        for (const YdTopoPortDevice *r : it.value())
            if (r->mac == other)
                return it.key();
    return -1;
}
