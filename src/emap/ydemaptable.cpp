/*
 * Writes and reads the rows of TEmap and TEmapObject by handing lambdas to the "base"
 * DataBaseWrap. Calls made through sendSql capture locals such as the result flag by reference,
 * which holds because they return after the lambda ran; calls made through postSql capture copies
 * or pointers that must still be valid later. The read helpers take columns by position and so
 * depend on the column lists, while the bind helpers go by placeholder name and depend on each
 * statement's text. An object's kind, hot spot or link, decides which columns its row is written
 * with.
 */
#include "ydemaptable.h"

#include "databasewrap.h"
#include "dbevents.h"
#include "dbupgrade.h"
#include "ydemap.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

DataBaseWrap *base()
{
    return DataBaseWrap::instance(QStringLiteral("base"));
}

void logError(const QSqlQuery &q)
{
    qDebug() << "sql errno:" << q.lastError().text();
}

// Values 0 to 7 follow kMapColumns, and 8 and 9 are the two Reserve columns that both map selects
// append. Changing either order without the other puts values into the wrong fields with no error.
// The record is allocated here and passes to whoever receives the list.
YdEmap *readEmap(const QSqlQuery &q)
{
    auto *m = new YdEmap;
    m->ID = q.value(0).toLongLong();
    m->Name = q.value(1).toString();
    m->Path = q.value(2).toString();
    m->ZoomRate = q.value(3).toDouble();
    m->CoordinateX = q.value(4).toDouble();
    m->CoordinateY = q.value(5).toDouble();
    m->Width = q.value(6).toDouble();
    m->Height = q.value(7).toDouble();
    m->Reserve1 = q.value(8).toULongLong();
    // Reserve2 carries the map's kind: the tracking page compares it with PictureMap and the two
    // online kinds to choose the view.
    m->Reserve2 = q.value(9).toInt();
    return m;
}

// The positions follow kObjectSelect and must change together with it. The caller takes over the
// new record.
YdEmapObject *readObject(const QSqlQuery &q)
{
    auto *o = new YdEmapObject;
    o->ID = q.value(0).toLongLong();
    o->CoordinateX = q.value(1).toDouble();
    o->CoordinateY = q.value(2).toDouble();
    // Type has to be read before the channel and the link, because both of those lines test it.
    o->Type = quint8(q.value(3).toUInt());
    o->EmapID = q.value(4).toLongLong();
    // Only the column of the object's own kind means anything.
    o->ChannelID = o->Type == YdEmapObject::HotSpot ? q.value(5).toULongLong() : 0;
    o->LinkMapID = o->Type == YdEmapObject::MapLink ? q.value(6).toLongLong() : 0;
    o->Name = q.value(7).toString();
    o->ColorName = q.value(8).toString();
    o->picType = qint8(q.value(9).toInt());
    o->backGroundColor = q.value(10).toString();
    // The angle is kept as text in Reserve5. A NULL, as in a link's row that was inserted without
    // this column, or text that is no number gives 0.
    o->angle = q.value(11).toString().toInt();
    return o;
}

// Binds the values a map row is written from; the size only for updates
// (an insert leaves it to the table's defaults).
void bindMap(QSqlQuery &q, const YdEmap *map, bool withSize)
{
    q.bindValue(QStringLiteral(":Name"), map->Name);
    q.bindValue(QStringLiteral(":Path"), map->Path);
    q.bindValue(QStringLiteral(":ZoomRate"), map->ZoomRate);
    q.bindValue(QStringLiteral(":CoordinateX"), map->CoordinateX);
    q.bindValue(QStringLiteral(":CoordinateY"), map->CoordinateY);
    // The flag has to agree with the prepared text: the INSERT has no :Width and :Height
    // placeholders, while the UPDATE in updateEmapRow has both.
    if (withSize) {
        q.bindValue(QStringLiteral(":Width"), map->Width);
        q.bindValue(QStringLiteral(":Height"), map->Height);
    }
    q.bindValue(QStringLiteral(":Reserve1"), map->Reserve1);
    q.bindValue(QStringLiteral(":Reserve2"), map->Reserve2);
}

// Binds the values an object row is written from: a hot spot's channel, icon
// and angle, or a link's map, beside what both kinds carry.
void bindObject(QSqlQuery &q, const YdEmapObject *o)
{
    // This branch has to choose as the statement's author did: a link's statement has no
    // :ChannelID, :picType or :Reserve5, and a hot spot's has no :LinkMapID.
    if (o->Type == YdEmapObject::HotSpot) {
        q.bindValue(QStringLiteral(":ChannelID"), o->ChannelID);
        q.bindValue(QStringLiteral(":picType"), int(o->picType));
        // Reserve5 is a TEXT column, so an angle of 90 is stored as "90", which readObject turns
        // back into 90.
        q.bindValue(QStringLiteral(":Reserve5"), QString::number(o->angle));
    } else {
        q.bindValue(QStringLiteral(":LinkMapID"), o->LinkMapID);
    }
    q.bindValue(QStringLiteral(":CoordinateX"), o->CoordinateX);
    q.bindValue(QStringLiteral(":CoordinateY"), o->CoordinateY);
    q.bindValue(QStringLiteral(":Type"), int(o->Type));
    q.bindValue(QStringLiteral(":EmapID"), o->EmapID);
    q.bindValue(QStringLiteral(":Name"), o->Name);
    q.bindValue(QStringLiteral(":ColorName"), o->ColorName);
    q.bindValue(QStringLiteral(":Reserve4"), o->backGroundColor);
}

// One map row rewritten; the caller runs it on the base worker.
bool updateEmapRow(const QSqlDatabase &d, YdEmap *map)
{
    QSqlQuery q(d);
    q.prepare(QStringLiteral("UPDATE TEmap SET Name = :Name,Path = :Path, ZoomRate = :ZoomRate, CoordinateX = "
                             ":CoordinateX, CoordinateY = :CoordinateY,Width = :Width,Height = :Height,Reserve1 = "
                             ":Reserve1,Reserve2 = :Reserve2 WHERE ID = :ID"));
    bindMap(q, map, true);
    q.bindValue(QStringLiteral(":ID"), map->ID);
    // Success means that the statement ran. An UPDATE whose ID matches no row also succeeds and
    // changes nothing.
    const bool ok = q.exec();
    if (!ok)
        logError(q);
    return ok;
}

// One object row rewritten, by its kind's columns.
bool updateObjectRow(const QSqlDatabase &d, YdEmapObject *o)
{
    // A null object or an unknown kind fails before any statement is made. Inside
    // updateWithObjects that one failure fails the whole save.
    if (!o || (o->Type != YdEmapObject::HotSpot && o->Type != YdEmapObject::MapLink))
        return false;
    QSqlQuery q(d);
    // Each kind's UPDATE leaves the other kind's column as the row had it. That does no harm on
    // reading, since readObject sets the field of the other kind to 0.
    if (o->Type == YdEmapObject::MapLink) {
        q.prepare(QStringLiteral("UPDATE TEmapObject SET CoordinateX = :CoordinateX,CoordinateY = :CoordinateY, "
                                 "Type = :Type, EmapID = :EmapID,  LinkMapID = :LinkMapID , Name = :Name , "
                                 "ColorName = :ColorName , Reserve4 = :Reserve4 WHERE ID = :ID"));
    } else {
        q.prepare(QStringLiteral("UPDATE TEmapObject SET CoordinateX = :CoordinateX,CoordinateY = :CoordinateY, "
                                 "Type = :Type, EmapID = :EmapID, ChannelID = :ChannelID,  Name = :Name , "
                                 "ColorName = :ColorName, picType = :picType, Reserve4 = :Reserve4, Reserve5 = "
                                 ":Reserve5 WHERE ID = :ID"));
    }
    bindObject(q, o);
    q.bindValue(QStringLiteral(":ID"), o->ID);
    const bool ok = q.exec();
    if (!ok)
        logError(q);
    return ok;
}

// Reserve1 and Reserve2 are not in this list; a select using it must append them in that order for
// readEmap.
const char kMapColumns[] = "ID, Name, Path, ZoomRate,CoordinateX, CoordinateY ,Width, Height";
// The text ends right after the table name because selectByEmap appends its where clause to it.
const char kObjectSelect[] = "Select ID, CoordinateX, CoordinateY, Type, EmapID, ChannelID, LinkMapID, Name ,ColorName "
                             ",picType, Reserve4, Reserve5 FROM TEmapObject";

} // namespace

bool YdEmapTable::insert(YdEmap *map)
{
    if (!map)
        return false;
    bool ok = false;
    base()->sendSql([map, &ok](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("INSERT INTO TEmap(Name, Path, ZoomRate, CoordinateX, CoordinateY,Reserve1,Reserve2)"
                                 "VALUES(:Name, :Path, :ZoomRate, :CoordinateX, :CoordinateY, :Reserve1, :Reserve2)"));
        // Without the size the new row takes the column defaults, so Width and Height start at 0
        // whatever the map record holds.
        bindMap(q, map, false);
        // The new ID is taken on the worker right after the INSERT, on the same query. When the
        // INSERT fails, the map keeps the ID it had.
        if (!(ok = q.exec()))
            logError(q);
        else
            map->ID = q.lastInsertId().toLongLong();
    });
    return ok;
}

bool YdEmapTable::update(YdEmap *map)
{
    if (!map)
        return false;
    bool ok = false;
    base()->sendSql([map, &ok](ydDataBase *db) { ok = updateEmapRow(db->database(), map); });
    return ok;
}

bool YdEmapTable::updateWithObjects(YdEmap *map, const QList<YdEmapObject *> &objects)
{
    if (!map || !base())
        return false;
    bool ok = false;
    base()->sendSql([map, &objects, &ok](ydDataBase *db) {
        QSqlDatabase d = db->database();
        // Remembers whether a transaction was begun, because commit and rollback below apply only
        // to one that was.
        const bool inTransaction = d.transaction();
        ok = updateEmapRow(d, map);
        // Stops at the first row that fails. With three objects and a failure at the second, the
        // third is not tried, and the rollback takes back the map's row and the first object.
        for (int i = 0; ok && i < objects.size(); ++i)
            ok = updateObjectRow(d, objects.at(i));
        if (inTransaction) {
            // The commit has the last word: if it fails, the caller is told that the save failed
            // although each row was accepted.
            if (ok)
                ok = d.commit();
            else
                d.rollback();
        }
    });
    return ok;
}

void YdEmapTable::remove(YdEmap *map)
{
    if (!map)
        return;
    // The ID is copied because the lambda runs later, when the map record may already have been
    // freed. Only the TEmap row goes here; the objects on the map are the business of
    // removeByEmap.
    const qint64 id = map->ID;
    base()->postSql([id](ydDataBase *db) {
        qDebug() << "delete map" << id;
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("DELETE FROM TEmap WHERE ID = :ID"));
        q.bindValue(QStringLiteral(":ID"), id);
        if (!q.exec())
            logError(q);
    });
}

void YdEmapTable::selectAll(EmapMap *out, QObject *receiver)
{
    base()->postSql([out, receiver](ydDataBase *db) {
        QSqlQuery q(db->database());
        const bool ok = q.exec(QStringLiteral("SELECT %1, Reserve1, Reserve2 FROM TEmap").arg(QLatin1String(kMapColumns)));
        if (!ok)
            logError(q);
        while (ok && q.next()) {
            YdEmap *m = readEmap(q);
            // A repeated ID replaces the record read before it.
            delete out->value(m->ID);
            out->insert(m->ID, m);
        }
        // Posted after the loop, so `out` is complete when the event arrives, and posted on
        // failure too, with `ok` false, so that the receiver is not left waiting.
        postDataBaseEvent(1049, 3, ok, receiver);
    });
}

void YdEmapTable::selectLinkable(qint64 emapId, QList<YdEmap *> *out, QObject *receiver)
{
    base()->postSql([emapId, out, receiver](ydDataBase *db) {
        QSqlQuery q(db->database());
        const QString id = QString::number(emapId);
        // The inner select collects the targets of the links on this map, and the last condition
        // leaves out the map itself. For map 5 with links to 7 and 9, all maps but 5, 7 and 9 are
        // listed.
        const bool ok = q.exec(QStringLiteral("select %1,Reserve1,Reserve2  from  TEmap a WHERE a.ID not in (SELECT "
                                              "b.LinkMapID FROM TEmapObject b WHERE b.EmapID = %2 and b.type = 1) and "
                                              "a.ID <> %3")
                                   .arg(QLatin1String(kMapColumns), id, id));
        if (!ok)
            logError(q);
        while (ok && q.next())
            out->append(readEmap(q));
        // This is the same event and status that selectAll posts, so the numbers alone do not tell
        // the receiver which list was filled.
        postDataBaseEvent(1049, 3, ok, receiver);
    });
}

bool YdEmapObjectTable::insert(YdEmapObject *o)
{
    if (!o || (o->Type != YdEmapObject::HotSpot && o->Type != YdEmapObject::MapLink))
        return false;
    bool ok = false;
    base()->sendSql([o, &ok](ydDataBase *db) {
        QSqlQuery q(db->database());
        // The columns of the other kind are left out, so a link's row gets a NULL ChannelID and
        // the default picType, and a hot spot's row a NULL LinkMapID.
        if (o->Type == YdEmapObject::HotSpot) {
            q.prepare(QStringLiteral("INSERT INTO TEmapObject(CoordinateX, CoordinateY, Type, EmapID, "
                                     "ChannelID,Name,ColorName,picType,Reserve4,Reserve5) VALUES(:CoordinateX, "
                                     ":CoordinateY, :Type, :EmapID, :ChannelID, "
                                     ":Name,:ColorName,:picType,:Reserve4,:Reserve5)"));
        } else {
            q.prepare(QStringLiteral("INSERT INTO TEmapObject(CoordinateX, CoordinateY, Type, EmapID,  "
                                     "LinkMapID,Name,ColorName,Reserve4) VALUES(:CoordinateX, :CoordinateY, :Type, "
                                     ":EmapID, :LinkMapID,:Name,:ColorName,:Reserve4)"));
        }
        bindObject(q, o);
        if (!(ok = q.exec()))
            logError(q);
        else
            o->ID = q.lastInsertId().toLongLong();
    });
    return ok;
}

bool YdEmapObjectTable::update(YdEmapObject *o)
{
    if (!o || (o->Type != YdEmapObject::HotSpot && o->Type != YdEmapObject::MapLink))
        return false;
    bool ok = false;
    base()->sendSql([o, &ok](ydDataBase *db) { ok = updateObjectRow(db->database(), o); });
    return ok;
}

bool YdEmapObjectTable::remove(YdEmapObject *o)
{
    // With no object there is nothing left to delete, which counts as done.
    if (!o)
        return true;
    const qint64 id = o->ID;
    // A row the statement could not delete is still there: saying it went
    // would let the views drop an object that comes back at the next start.
    bool ok = false;
    // A DELETE that matches no row succeeds as well, so an object whose ID is not on file is also
    // reported as removed.
    base()->sendSql([id, &ok](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("DELETE FROM TEmapObject WHERE ID = :ID"));
        q.bindValue(QStringLiteral(":ID"), id);
        if (!(ok = q.exec()))
            logError(q);
    });
    return ok;
}

// Deletes what stands on the map. Links on other maps that lead to it carry another EmapID and
// stay in the table.
void YdEmapObjectTable::removeByEmap(qint64 emapId)
{
    base()->sendSql([emapId](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("DELETE FROM TEmapObject WHERE EmapID = :EmapID"));
        q.bindValue(QStringLiteral(":EmapID"), emapId);
        if (!q.exec())
            logError(q);
    });
}

void YdEmapObjectTable::selectAll(ObjectMap *out, QObject *receiver)
{
    base()->postSql([out, receiver](ydDataBase *db) {
        QSqlQuery q(db->database());
        const bool ok = q.exec(QString::fromLatin1(kObjectSelect));
        if (!ok)
            logError(q);
        // The first object of a map creates that map's list, so a map without objects has no key
        // in `out`.
        while (ok && q.next()) {
            YdEmapObject *o = readObject(q);
            (*out)[o->EmapID].append(o);
        }
        postDataBaseEvent(1050, 3, ok, receiver);
    });
}

void YdEmapObjectTable::selectByEmap(qint64 emapId, QList<YdEmapObject *> *out)
{
    base()->sendSql([emapId, out](ydDataBase *db) {
        QSqlQuery q(db->database());
        // Rows are added behind whatever `out` already holds, and a failed select leaves it
        // unchanged.
        if (!q.exec(QStringLiteral("%1 where EmapID = %2").arg(QLatin1String(kObjectSelect)).arg(emapId))) {
            logError(q);
            return;
        }
        while (q.next())
            out->append(readObject(q));
    });
}

void YdEmapObjectTable::upgradeSchema(QSqlQuery &q)
{
    // Databases made before the maps existed get both tables, empty.
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS TEmap(ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, Path "
                          "TEXT, ZoomRate REAL DEFAULT 0, CoordinateX REAL DEFAULT 0, CoordinateY REAL DEFAULT 0, "
                          "Width REAL DEFAULT 0, Height REAL DEFAULT 0, Reserve1 INTEGER DEFAULT 0, Reserve2 INTEGER "
                          "DEFAULT 1)"));
    // ChannelID and LinkMapID have no default, so the one that does not apply to a row stays NULL
    // and reads as 0. Reserve4 holds the background colour and Reserve5 the angle, both as text.
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS TEmapObject(ID INTEGER PRIMARY KEY AUTOINCREMENT, CoordinateX "
                          "REAL DEFAULT 0, CoordinateY REAL DEFAULT 0, Type INTEGER DEFAULT 0, EmapID INTEGER, "
                          "ChannelID INTEGER, LinkMapID INTEGER, Name TEXT, ColorName TEXT, picType INTEGER DEFAULT "
                          "0, Reserve4 TEXT, Reserve5 TEXT)"));
    // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so a TEmapObject made without
    // picType has to be given the column here.
    if (!yddb::hasColumn(q, QStringLiteral("TEmapObject"), QStringLiteral("picType"))) {
        // The added column has no default, so the rows already there hold NULL until the UPDATE
        // sets them to 0. On the next start hasColumn finds the column and this step is skipped.
        if (q.exec(QStringLiteral("ALTER TABLE TEmapObject ADD picType INTEGER")))
            q.exec(QStringLiteral("UPDATE TEmapObject SET picType = 0"));
    }
}
