#include "ydemapsmodel.h"

#include "databasewrap.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "ydchanneldata.h"
#include "ydemap.h"
#include "ydequipmentmodel.h"
#include "ydtreemodel.h"

#include <QSet>

namespace {
YdEMapsModel *g_instance = nullptr;
}

YdEMapsModel::YdEMapsModel(QObject *parent) : QObject(parent)
{
    // The views take the change signal queued too.
    qRegisterMetaType<YdEmap *>();
    qRegisterMetaType<YdEmapObject *>();
    qRegisterMetaType<YdEMapsModel::UPDATEOBJ>();
    if (!g_instance)
        g_instance = this;
}

YdEMapsModel *YdEMapsModel::instance()
{
    return g_instance;
}

bool YdEMapsModel::saveEmapView(YdEmap *map, const QList<YdEmapObject *> &objects)
{
    if (!map || !YdEmapTable().updateWithObjects(map, objects))
        return false;
    if (YdEmap *filed = emapsById.value(map->ID); filed && filed != map)
        copyView(filed, map);
    for (YdEmapObject *o : objects)
        takeStoredObject(o);
    return true;
}

YdEMapsModel::~YdEMapsModel()
{
    if (g_instance == this)
        g_instance = nullptr;
    // A load still queued writes into the containers below: let it run first.
    if (m_loadPending) {
        if (DataBaseWrap *db = DataBaseWrap::instance(QStringLiteral("base")))
            db->sendSql([](ydDataBase *) {});
    }
    qDeleteAll(m_loadedMaps);
    for (const auto &list : qAsConst(m_loadedObjects))
        qDeleteAll(list);
    // Maps left outside the tree (a parent that is gone) have no QObject
    // parent; the attached ones go with the root. They are picked before any
    // is deleted: a branch below such a map goes with it.
    QList<YdEmap *> detached;
    for (YdEmap *m : qAsConst(emapsById)) {
        if (!m->QObject::parent())
            detached.append(m);
    }
    qDeleteAll(detached);
    emapsById.clear();
    delete rootItem;
    rootItem = nullptr;
    // The filed objects are the model's: loaded or handed over by
    // addEmapObject, they go with it (left, they were never freed). One taken
    // out with its map or by deleteEmapObject is the caller's.
    QSet<YdEmapObject *> filed;
    for (const auto &list : qAsConst(objectsByEmap))
        for (YdEmapObject *o : list)
            filed.insert(o);
    objectsByEmap.clear();
    objectByChannel.clear();
    linksByEmap.clear();
    qDeleteAll(filed);
}

ydTreeModel *YdEMapsModel::tree() const
{
    return m_tree.data();
}

void YdEMapsModel::setTreeModel(ydTreeModel *tree)
{
    if (m_tree == tree)
        return;
    if (m_tree)
        disconnect(m_tree, &ydTreeModel::deleteItemForhotSpotDeleted, this, &YdEMapsModel::dropChannelObjects);
    m_tree = tree;
    // Heard here rather than by a page: a hot spot of a channel that is gone
    // would otherwise stay in the table, and its channel id in the lookups,
    // until the map page happened to be open at the next removal.
    if (tree)
        connect(tree, &ydTreeModel::deleteItemForhotSpotDeleted, this, &YdEMapsModel::dropChannelObjects);
}

void YdEMapsModel::dropChannelObjects(int type, quint64 chid)
{
    QList<quint64> ids;
    if (type == 0) {
        ids = {chid};
    } else if (type == 1) {
        if (YdEquipmentModel *devices = YdEquipmentModel::instance())
            ids = devices->removedChannelIds();
    } else if (ydTreeModel *t = tree()) {
        ids = t->channelsBeingRemoved();
    }
    if (ids.isEmpty())
        return;
    const QSet<quint64> going(ids.begin(), ids.end());
    // Every hot spot of such a channel, on every map: a channel placed on
    // two maps has a hot spot on each, though the lookup holds only one.
    const QMap<qint64, YdEmap *> all = emapsById;
    for (YdEmap *map : all) {
        const QList<YdEmapObject *> objects = objectsByEmap.value(map->ID);
        for (YdEmapObject *o : objects) {
            if (o->Type != YdEmapObject::HotSpot || !going.contains(o->ChannelID))
                continue;
            if (!deleteEmapObject(o))
                continue;
            emit updateEmapobjSig(map, o, ObjectDeleted);
            delete o;
        }
    }
}

void YdEMapsModel::load(QObject *receiver)
{
    m_loadPending = true;
    YdEmapTable().selectAll(&m_loadedMaps, receiver);
    YdEmapObjectTable().selectAll(&m_loadedObjects, receiver);
}

void YdEMapsModel::onEmapsLoaded()
{
    // Records read on the worker are re-made here: maps become QObject
    // children of one another on this thread.
    emit emapsAboutToLoad();
    const QList<YdEmap *> loaded = m_loadedMaps.values();
    m_loadedMaps.clear();
    for (YdEmap *m : loaded) {
        auto *copy = new YdEmap(*m);
        copy->children.clear();
        copy->parent = nullptr;
        delete m;
        delete emapsById.value(copy->ID);
        emapsById.insert(copy->ID, copy);
    }
    YdEmap *root = rootEmap();
    for (YdEmap *m : qAsConst(emapsById)) {
        if (m->Reserve1 == 0) {
            root->addChild(m);
            continue;
        }
        if (m->Reserve1 == quint64(m->ID))
            continue;
        if (YdEmap *parent = emapsById.value(qint64(m->Reserve1)))
            parent->addChild(m);
    }
    emit emapsLoaded();
}

void YdEMapsModel::onEmapObjectsLoaded()
{
    m_loadPending = false;
    objectsByEmap = m_loadedObjects;
    m_loadedObjects.clear();
    QList<quint64> channels;
    for (auto it = objectsByEmap.cbegin(); it != objectsByEmap.cend(); ++it) {
        for (YdEmapObject *o : it.value()) {
            if (o->Type == YdEmapObject::HotSpot) {
                objectByChannel.insert(o->ChannelID, o);
                channels.append(o->ChannelID);
            } else if (o->Type == YdEmapObject::MapLink) {
                linksByEmap[o->EmapID].insert(o->LinkMapID, o);
            }
        }
    }
    if (ydTreeModel *t = tree())
        t->markChannelsOnEmap(channels);
}

YdEmap *YdEMapsModel::rootEmap()
{
    if (!rootItem)
        rootItem = new YdEmap(QString(), QString());
    return rootItem;
}

bool YdEMapsModel::hasEmapNamed(const QString &name) const
{
    for (const YdEmap *m : emapsById) {
        if (m->Name == name)
            return true;
    }
    return false;
}

bool YdEMapsModel::isFiledEmap(const YdEmap *map) const
{
    for (const YdEmap *m : emapsById)
        if (m == map)
            return true;
    return false;
}

bool YdEMapsModel::addEmap(YdEmap *map)
{
    if (!map || !YdEmapTable().insert(map))
        return false;
    emapsById.insert(map->ID, map);
    return true;
}

bool YdEMapsModel::modifyEmap(YdEmap *map)
{
    if (!map)
        return false;
    YdEmap *filed = emapsById.value(map->ID);
    if (!filed || !YdEmapTable().update(map))
        return false;
    if (filed != map) {
        // Only the stored fields: the filed record keeps its place in the tree.
        filed->Reserve1 = map->Reserve1;
        filed->Reserve2 = map->Reserve2;
        filed->Name = map->Name;
        filed->Path = map->Path;
        copyView(filed, map);
    }
    return true;
}

void YdEMapsModel::unmarkChannel(quint64 channelId)
{
    ydTreeModel *t = tree();
    if (!t)
        return;
    if (ydChannelData *c = t->findChannelById(channelId, 3)) {
        c->mapMark = 0;
        t->refreshChannel(c);
    }
}

bool YdEMapsModel::deleteEmap(YdEmap *map)
{
    if (!map || !emapsById.contains(map->ID))
        return false;
    const qint64 id = map->ID;
    YdEmapObjectTable().removeByEmap(id);
    const QList<YdEmapObject *> objects = objectsByEmap.value(id);
    for (YdEmapObject *o : objects) {
        if (o->Type == YdEmapObject::HotSpot)
            unmarkChannel(o->ChannelID);
        emit updateEmapobjSig(map, o, ObjectDeleted);
    }
    emapsById.remove(id);
    objectsByEmap.remove(id);
    for (auto it = objectByChannel.begin(); it != objectByChannel.end();) {
        if (it.value()->EmapID == id)
            it = objectByChannel.erase(it);
        else
            ++it;
    }
    linksByEmap.remove(id);
    YdEmapTable().remove(map);
    return true;
}

bool YdEMapsModel::addEmapObject(YdEmapObject *object)
{
    if (!object)
        return false;
    if (!YdEmapObjectTable().insert(object)) {
        if (Model_MsgHelper *h = Model_MsgHelper::instance())
            h->showMessage(languageText(1073), false, 0, false, 3000);
        return false;
    }
    if (object->Type == YdEmapObject::HotSpot)
        objectByChannel.insert(object->ChannelID, object);
    else if (object->Type == YdEmapObject::MapLink)
        addLink(object->EmapID, object);
    objectsByEmap[object->EmapID].append(object);
    return true;
}

bool YdEMapsModel::modifyEmapObject(YdEmapObject *object)
{
    if (!object || !YdEmapObjectTable().update(object))
        return false;
    takeStoredObject(object);
    return true;
}

void YdEMapsModel::takeStoredObject(const YdEmapObject *object)
{
    // The views may store a copy of the filed record: the filed one takes
    // what was stored, so that the map shows it the next time it opens.
    if (!object)
        return;
    for (YdEmapObject *filed : objectsByEmap.value(object->EmapID)) {
        if (filed != object && filed->ID == object->ID)
            filed->assign(*object);
    }
}

void YdEMapsModel::copyView(YdEmap *filed, const YdEmap *map)
{
    filed->ZoomRate = map->ZoomRate;
    filed->CoordinateX = map->CoordinateX;
    filed->CoordinateY = map->CoordinateY;
    filed->Width = map->Width;
    filed->Height = map->Height;
}

bool YdEMapsModel::deleteEmapObject(YdEmapObject *object)
{
    if (!object)
        return true;
    if (!YdEmapObjectTable().remove(object))
        return false;
    auto it = objectsByEmap.find(object->EmapID);
    if (it != objectsByEmap.end()) {
        if (object->Type == YdEmapObject::HotSpot) {
            // A later hot spot of the same channel may hold its lookup: the
            // channel then stays on the map through that one.
            YdEmapObject *holder = objectByChannel.value(object->ChannelID);
            if (!holder || holder == object) {
                objectByChannel.remove(object->ChannelID);
                unmarkChannel(object->ChannelID);
            }
        } else if (object->Type == YdEmapObject::MapLink) {
            removeLink(object);
        }
        QList<YdEmapObject *> &list = it.value();
        for (int i = list.size() - 1; i >= 0; --i) {
            if (list.at(i)->ID == object->ID)
                list.removeAt(i);
        }
    }
    return true;
}

void YdEMapsModel::updateEmapobj(YdEmap *map, YdEmapObject *object, UPDATEOBJ type)
{
    emit updateEmapobjSig(map, object, type);
}

YdEmap *YdEMapsModel::emapOfChannel(quint64 channelId) const
{
    const YdEmapObject *o = objectByChannel.value(channelId);
    return o ? emapsById.value(o->EmapID) : nullptr;
}

bool YdEMapsModel::hasLink(qint64 linkedMapId, qint64 emapId) const
{
    auto it = linksByEmap.constFind(emapId);
    return it != linksByEmap.cend() && it.value().contains(linkedMapId);
}

void YdEMapsModel::addLink(qint64 emapId, YdEmapObject *object)
{
    if (object)
        linksByEmap[emapId].insert(object->LinkMapID, object);
}

void YdEMapsModel::removeLink(YdEmapObject *object)
{
    if (!object)
        return;
    auto it = linksByEmap.find(object->EmapID);
    if (it != linksByEmap.end())
        it.value().remove(object->LinkMapID);
}
