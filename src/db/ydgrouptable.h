#pragma once
// TGroup of base.db: the group tree of devices and custom channel groups.

#include "dbrecords.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSqlQuery>

class ydDataBase;

class ydgroupTable : public QObject {
    Q_OBJECT
public:
    using GroupMap = QMap<quint64, YdGroupRecord *>;

    // Posted: fills `map` (all groups for 0, else the group and its subtree),
    // then event 1031 status 3.
    void loadGroups(GroupMap *map, QObject *receiver, quint64 groupId = 0);
    bool addGroup(YdGroupRecord *item);
    bool updateGroup(YdGroupRecord *item);
    bool deleteGroup(quint64 id);
    static bool insertGroupRow(YdGroupRecord *item, ydDataBase *db);
    static bool deleteGroups(const QList<quint64> &ids, ydDataBase *db);
    // Older-generation file ("koral security"), blocking.
    void loadLegacyGroups(QList<YdGroupRecord *> *list, quint64 *nextFreeId);
    void addOldGroups(QList<YdGroupRecord *> list, quint64 nextFreeId);
    static void repairGrpObjTable(QSqlQuery &query);

    // Names the start-up code uses for the same operations.
    static void upgradeSchema(QSqlQuery &query) { repairGrpObjTable(query); }
    void loadOldGroups(QList<YdGroupRecord *> *list, quint64 *nextFreeId) { loadLegacyGroups(list, nextFreeId); }
};
