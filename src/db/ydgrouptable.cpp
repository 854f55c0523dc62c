/*
 * Reads, writes and upgrades the group tree in TGroup, and carries groups over from the older
 * database. Work runs as jobs on a named DataBaseWrap: postSql for jobs whose result comes later
 * or is not reported, sendSql where the method reads the result right after the call. Each group's
 * Path column spells out its ancestors, and two triggers keep it current, so a subtree can be
 * loaded by comparing prefixes. The schema upgrade has to run before a subtree load, because it
 * adds that column and its triggers. For the carry-over, loadLegacyGroups supplies both the list
 * and the free id that addOldGroups needs.
 */
#include "ydgrouptable.h"

#include "databasewrap.h"
#include "dbevents.h"
#include "dbquery.h"
#include "dbupgrade.h"

#include <QDebug>
#include <QSqlError>

namespace {
const char *const kGroupInsert = "INSERT INTO TGroup(Name,parentID,GroupType)values(:Name,:parentID,:GroupType)";
}

// The map is filled by a posted job after this method has returned, so map and receiver must stay
// alive until the event arrives. The event is sent after a failed query too, with ok false.
void ydgroupTable::loadGroups(GroupMap *map, QObject *receiver, quint64 groupId)
{
    DataBaseWrap::instance(QStringLiteral("base"))->postSql([map, receiver, groupId](ydDataBase *db) {
        QSqlQuery q(db->database());
        bool ok;
        if (groupId == 0) {
            ok = q.exec(QStringLiteral("SELECT ID,Name,parentID,GroupType FROM TGroup"));
        } else {
            // With Path "/1/5/" for group 5, its child 9 has "/1/5/9/" and matches on the first 5
            // characters. The closing slash keeps out group 51, whose "/1/51/" starts with
            // "/1/51". An unknown id makes the subquery NULL, which matches no row.
            q.prepare(QStringLiteral("SELECT ID,Name,parentID,GroupType FROM TGroup WHERE substr(Path, 1, "
                                     "length((SELECT Path FROM TGroup WHERE ID = :ID))) = "
                                     "(SELECT Path FROM TGroup WHERE ID = :ID2)"));
            q.bindValue(QStringLiteral(":ID"), groupId);
            q.bindValue(QStringLiteral(":ID2"), groupId);
            ok = q.exec();
        }
        if (!ok)
            qDebug() << "sql errno:" << q.lastError().text();
        while (ok && q.next()) {
            auto *g = new YdGroupRecord;
            g->ID = q.value(0).toULongLong();
            g->Name = q.value(1).toString();
            g->parentID = q.value(2).toULongLong();
            g->GroupType = q.value(3).toInt();
            map->insert(g->ID, g);
        }
        postDataBaseEvent(1031, 3, ok, receiver);
    });
}

// Runs inside the caller's database job. A null db counts as success and leaves item->ID as it
// was.
bool ydgroupTable::insertGroupRow(YdGroupRecord *item, ydDataBase *db)
{
    if (!db)
        return true;
    QSqlQuery q(db->database());
    q.prepare(QString::fromLatin1(kGroupInsert));
    q.bindValue(QStringLiteral(":Name"), item->Name);
    q.bindValue(QStringLiteral(":parentID"), item->parentID);
    q.bindValue(QStringLiteral(":GroupType"), item->GroupType);
    if (!q.exec()) {
        qDebug() << "sql errno:" << q.lastError().text();
        return false;
    }
    item->ID = q.lastInsertId().toULongLong();
    return true;
}

bool ydgroupTable::addGroup(YdGroupRecord *item)
{
    DataBaseWrap::instance(QStringLiteral("base"))->sendSql([item](ydDataBase *db) { insertGroupRow(item, db); });
    // The new row id doubles as the result, so the item must come in with ID 0.
    return item->ID != 0;
}

bool ydgroupTable::updateGroup(YdGroupRecord *item)
{
    bool ok = false;
    DataBaseWrap::instance(QStringLiteral("base"))->sendSql([item, &ok](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("UPDATE TGroup SET Name = :Name, parentID = :parentID ,GroupType = :GroupType WHERE ID = :ID"));
        q.bindValue(QStringLiteral(":Name"), item->Name);
        q.bindValue(QStringLiteral(":parentID"), item->parentID);
        q.bindValue(QStringLiteral(":GroupType"), item->GroupType);
        q.bindValue(QStringLiteral(":ID"), item->ID);
        if (!q.exec())
            qDebug() << "sql errno:" << q.lastError().text();
        // A group removed meanwhile matches no row: nothing was saved.
        else if (!(ok = q.numRowsAffected() > 0))
            qDebug() << "update of group" << item->ID << "matched no row";
    });
    return ok;
}

bool ydgroupTable::deleteGroup(quint64 id)
{
    // The job is only queued here, so the returned true does not tell whether a row was deleted.
    DataBaseWrap::instance(QStringLiteral("base"))->postSql(
        [id](ydDataBase *db) { yddb::deleteRowsById(db, QStringLiteral("TGroup"), QList<quint64>{id}); });
    return true;
}

bool ydgroupTable::deleteGroups(const QList<quint64> &ids, ydDataBase *db)
{
    if (!db)
        return true;
    SqlTransaction t(db);
    return yddb::deleteRowsById(db, QStringLiteral("TGroup"), ids);
}

// Leaves *nextFreeId one above the highest id read: ids 1, 2 and 7 with a start value of 0 give 8.
// The start value takes part in the comparison, so the caller must set it. After a failed query
// both outputs are unchanged.
void ydgroupTable::loadLegacyGroups(QList<YdGroupRecord *> *list, quint64 *nextFreeId)
{
    DataBaseWrap::instance(QStringLiteral("koral security"))->sendSql([list, nextFreeId](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (!q.exec(QStringLiteral("SELECT ID,Name,parentID FROM TGroup"))) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        while (q.next()) {
            auto *g = new YdGroupRecord;
            g->ID = q.value(0).toULongLong();
            g->Name = q.value(1).toString();
            g->parentID = q.value(2).toULongLong();
            g->GroupType = 10;
            list->append(g);
            if (g->ID > *nextFreeId)
                *nextFreeId = g->ID;
        }
        *nextFreeId += 1;
    });
}

// Takes over the records and frees them at the end, so the caller's own copy of the list holds
// dangling pointers afterwards.
void ydgroupTable::addOldGroups(QList<YdGroupRecord *> list, quint64 nextFreeId)
{
    DataBaseWrap::instance(QStringLiteral("base"))->sendSql([&list, nextFreeId](ydDataBase *db) {
        bool ok = true;
        {
            SqlTransaction t(db);
            QSqlQuery q(db->database());
            q.prepare(QStringLiteral("INSERT INTO TGroup(Name,parentID,ID)values(:Name,:parentID,:ID)"));
            for (YdGroupRecord *g : qAsConst(list)) {
                // Group 1 is not copied, yet its sub-groups keep parentID 1 and so hang under
                // group 1 of this database.
                if (g->ID == 1)
                    continue;
                // Group 2 is this installation's custom-group root: the old
                // group 2 moves to a free id, and its sub-groups go with it
                // rather than under that root.
                const quint64 id = g->ID == 2 ? nextFreeId : g->ID;
                // With nextFreeId 8, old group 2 is stored as 8, and a group 5 that had parent 2
                // is stored with parent 8.
                const quint64 parent = g->parentID == 2 ? nextFreeId : g->parentID;
                q.bindValue(QStringLiteral(":Name"), g->Name);
                q.bindValue(QStringLiteral(":parentID"), parent);
                q.bindValue(QStringLiteral(":ID"), id);
                if (!q.exec()) {
                    qDebug() << "sql errno:" << q.lastError().text();
                    // One failed row does not stop the loop; the remaining groups are still tried.
                    ok = false;
                }
            }
        }
        qDebug() << "addOldGroup result:" << ok;
    });
    qDeleteAll(list);
}

namespace {
// The subtree load needs every group's Path to begin with its ancestors'
// Path. Databases of older releases may lack the column or the triggers that
// keep it; both are added and Path is rebuilt from the parent links.
void ensureGroupPaths(QSqlQuery &q)
{
    // Without the column the triggers below would have nothing to maintain, so a failed ALTER ends
    // the step.
    if (!yddb::hasColumn(q, QStringLiteral("TGroup"), QStringLiteral("Path")) && !q.exec(QStringLiteral("ALTER TABLE TGroup ADD Path TEXT")))
        return;
    // Rows may arrive child first. Group 9 under a missing group 5 gets "/9/"; when 5 is inserted
    // below 1 as "/1/5/", the second UPDATE touches parentID of 9 without changing it, which fires
    // the move trigger and yields "/1/5/9/".
    q.exec(QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS TGroupPathInsert AFTER INSERT ON TGroup BEGIN UPDATE TGroup SET Path = "
        "COALESCE((SELECT p.Path FROM TGroup p WHERE p.ID = NEW.parentID AND p.ID <> NEW.ID), '/') || NEW.ID || '/' "
        "WHERE ID = NEW.ID; UPDATE TGroup SET parentID = parentID WHERE parentID = NEW.ID AND ID <> NEW.ID; END"));
    // Swaps the old prefix for the new one in the moved group and its whole subtree. Moving 5 from
    // "/1/5/" to below "/3/" turns "/1/5/9/" into "/3/5/" plus the rest "9/". Only Path is
    // written, so the trigger does not fire itself again.
    q.exec(QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS TGroupPathMove AFTER UPDATE OF parentID ON TGroup BEGIN UPDATE TGroup SET Path = "
        "COALESCE((SELECT p.Path FROM TGroup p WHERE p.ID = NEW.parentID AND p.ID <> NEW.ID), '/') || NEW.ID || '/' || "
        "substr(Path, length(OLD.Path) + 1) WHERE OLD.Path IS NOT NULL AND substr(Path, 1, length(OLD.Path)) = OLD.Path; END"));
    // The rebuild runs only while some Path is NULL, as after the column was just added.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM TGroup WHERE Path IS NULL")) || !q.next() || q.value(0).toInt() == 0)
        return;
    // Roots are groups whose parent does not exist; depth is bounded so a
    // cycle in old data cannot run away.
    q.exec(QStringLiteral(
        "WITH RECURSIVE tree(id, path, depth) AS ("
        " SELECT ID, '/' || ID || '/', 0 FROM TGroup WHERE parentID NOT IN (SELECT ID FROM TGroup) OR parentID = ID"
        " UNION ALL SELECT g.ID, tree.path || g.ID || '/', tree.depth + 1 FROM TGroup g JOIN tree ON g.parentID = tree.id"
        " WHERE g.ID <> tree.id AND tree.depth < 64)"
        " UPDATE TGroup SET Path = (SELECT path FROM tree WHERE tree.id = TGroup.ID)"));
}
} // namespace

void ydgroupTable::repairGrpObjTable(QSqlQuery &query)
{
    // Comes first so that the row inserted below already gets its Path from the insert trigger.
    ensureGroupPaths(query);
    if (!yddb::hasColumn(query, QStringLiteral("TGroup"), QStringLiteral("GroupType"))) {
        // The fill with 1 has to precede the insert of "customgroup", or it would overwrite that
        // row's type 10.
        if (query.exec(QStringLiteral("ALTER TABLE TGroup ADD GroupType INTEGER")))
            query.exec(QStringLiteral("UPDATE TGroup SET GroupType = 1"));
        query.prepare(QStringLiteral("INSERT INTO TGroup(Name,GroupType)values(:Name,:GroupType)"));
        query.bindValue(QStringLiteral(":Name"), QStringLiteral("customgroup"));
        query.bindValue(QStringLiteral(":GroupType"), 10);
        if (query.exec())
            qDebug() << "ydgroupTable::repairGrpObjTable" << "mid:" << query.lastInsertId().toLongLong();
        else
            qDebug() << "sql errno:" << query.lastError().text();
        return;
    }
    // A NULL GroupType reads as 0 here and is therefore set to 10 as well.
    if (query.exec(QStringLiteral("SELECT GroupType FROM TGroup WHERE ID = 2")) && query.next()
        && query.value(0).toInt() != 10) {
        if (!query.exec(QStringLiteral("UPDATE TGroup SET GroupType = 10 WHERE ID = 2")))
            qDebug() << "sql errno:" << query.lastError().text();
    }
}
