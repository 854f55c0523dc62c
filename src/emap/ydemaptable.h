#pragma once
// TEmap and TEmapObject of the "base" database: the maps and the objects
// placed on them. Every statement runs on the base connection's worker; the
// blocking calls return once it ran, the queued ones at once.

#include <QList>
#include <QMap>
#include <QObject>

class QSqlQuery;
class YdEmap;
class YdEmapObject;

class YdEmapTable : public QObject {
    Q_OBJECT
public:
    using EmapMap = QMap<qint64, YdEmap *>;

    // Blocking; on success the map's ID is the new row's.
    bool insert(YdEmap *map);
    bool update(YdEmap *map);
    // Blocking: the map and every given object row in one transaction.
    bool updateWithObjects(YdEmap *map, const QList<YdEmapObject *> &objects);
    // Queued.
    void remove(YdEmap *map);
    // Queued: fills `out` by ID (records made on the worker thread), then
    // posts event 1049 status 3 to `receiver`. `out` and `receiver` must
    // outlive the job.
    void selectAll(EmapMap *out, QObject *receiver);
    // Queued: every map but `emapId` and those it already links to.
    void selectLinkable(qint64 emapId, QList<YdEmap *> *out, QObject *receiver);
};

class YdEmapObjectTable : public QObject {
    Q_OBJECT
public:
    using ObjectMap = QMap<qint64, QList<YdEmapObject *>>;

    // Blocking; a type that is neither a hot spot nor a link fails.
    bool insert(YdEmapObject *object);
    bool update(YdEmapObject *object);
    bool remove(YdEmapObject *object);
    void removeByEmap(qint64 emapId);
    // Queued: fills `out` by map ID, then posts event 1050 status 3.
    void selectAll(ObjectMap *out, QObject *receiver);
    // Blocking; no event.
    void selectByEmap(qint64 emapId, QList<YdEmapObject *> *out);
    // Part of the start-up schema upgrade, on the connection's query.
    static void upgradeSchema(QSqlQuery &query);
};
