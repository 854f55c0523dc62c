#pragma once
// The one holder of every map and map object: loads them once the channel
// list is known, builds the map tree, keeps the lookups the views and the
// alarm path need, and makes every change through the tables so that the
// database and the lookups stay in step. GUI thread only.

#include "ydemaptable.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

class YdEmap;
class YdEmapObject;
class ydTreeModel;

class YdEMapsModel : public QObject {
    Q_OBJECT
public:
    enum UPDATEOBJ { ObjectAdded = 0, ObjectModified = 1, ObjectDeleted = 2 };
    Q_ENUM(UPDATEOBJ)

    explicit YdEMapsModel(QObject *parent = nullptr);
    ~YdEMapsModel() override;

    // The channel tree whose on-map marks follow the hot spots and whose
    // removed channels take their hot spots off every map, whichever page
    // is open.
    void setTreeModel(ydTreeModel *tree);
    ydTreeModel *treeModel() const { return tree(); }
    // Takes the hot spots of channels that go off every map, as the channel
    // tree announces them: `type` 0 the one channel `chid`, 1 the channels
    // of the devices the program's device list is deleting, any other the
    // channels being removed together. Each goes with one type-2 change and
    // is freed after it.
    void dropChannelObjects(int type, quint64 chid);
    // The model the map views use when their host names none: the first one
    // made that is still alive (the service locator's).
    static YdEMapsModel *instance();

    void load(QObject *receiver);
    void onEmapsLoaded();
    void onEmapObjectsLoaded();

    QMap<qint64, YdEmap *> emaps() const { return emapsById; }
    YdEmap *rootEmap();
    bool hasEmapNamed(const QString &name) const;
    // Whether `map` is one of the maps on file (compared by address only).
    bool isFiledEmap(const YdEmap *map) const;
    bool addEmap(YdEmap *map);
    bool modifyEmap(YdEmap *map);
    bool deleteEmap(YdEmap *map);

    bool addEmapObject(YdEmapObject *object);
    bool modifyEmapObject(YdEmapObject *object);
    bool deleteEmapObject(YdEmapObject *object);
    // The view of a map and the positions of its objects, stored together in
    // one transaction; nothing is stored when one row fails.
    bool saveEmapView(YdEmap *map, const QList<YdEmapObject *> &objects);
    void updateEmapobj(YdEmap *map, YdEmapObject *object, UPDATEOBJ type);
    QList<YdEmapObject *> objectsOfEmap(qint64 emapId) const { return objectsByEmap.value(emapId); }
    YdEmapObject *objectOfChannel(quint64 channelId) const { return objectByChannel.value(channelId); }
    YdEmap *emapOfChannel(quint64 channelId) const;
    bool isChannelOnEmap(quint64 channelId) const { return objectByChannel.contains(channelId); }
    bool hasLink(qint64 linkedMapId, qint64 emapId) const;
    void setChannelObject(quint64 channelId, YdEmapObject *object) { objectByChannel.insert(channelId, object); }
    void addLink(qint64 emapId, YdEmapObject *object);
    void removeLink(YdEmapObject *object);

signals:
    // Around the maps' arrival from the table (onEmapsLoaded): the tree
    // models made before it take them in.
    void emapsAboutToLoad();
    void emapsLoaded();
    void updateEmapobjSig(YdEmap *pEmap, YdEmapObject *emapobject, YdEMapsModel::UPDATEOBJ type);
    void savePicEmapToDB();

private:
    ydTreeModel *tree() const;
    // The filed record of a stored copy takes the copy's values.
    void takeStoredObject(const YdEmapObject *object);
    // The view of a map (its place, zoom and visible size).
    static void copyView(YdEmap *filed, const YdEmap *map);
    void unmarkChannel(quint64 channelId);

    QMap<qint64, YdEmap *> emapsById;
    QMap<qint64, QList<YdEmapObject *>> objectsByEmap;
    QMap<quint64, YdEmapObject *> objectByChannel;
    QMap<qint64, QMap<qint64, YdEmapObject *>> linksByEmap;
    YdEmap *rootItem = nullptr;

    // Filled by the loading jobs on the database worker and taken over when
    // their events arrive, so nothing touches the lookups meanwhile.
    YdEmapTable::EmapMap m_loadedMaps;
    YdEmapObjectTable::ObjectMap m_loadedObjects;
    bool m_loadPending = false;
    QPointer<ydTreeModel> m_tree;
};
