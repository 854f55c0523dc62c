/*
 * Reads and writes the TDevice rows in jobs queued on a named database connection. Posted jobs
 * return at once and, where a receiver is told, send event 1030 with the operation: 1 update, 2
 * delete, 3 load, 4 add. Sent jobs block until they have run. Rows read pass through readRow,
 * which opens the credentials, and full rows written pass through encodeCredentials, which seals
 * them under the one key in appKey, so that key has to be set first. Adding a device stores group,
 * device and channels in that order, because each step needs the ids of the one before.
 */
#include "ydequipmenttable.h"

#include "databasewrap.h"
#include "dbevents.h"
#include "dbhooks.h"
#include "dbupgrade.h"
#include "storedpassword.h"
#include "ydgroupchtable.h"
#include "ydgrouptable.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlError>
#include <stdexcept>

namespace {

// One key for the whole process, empty until setApplicationKey fills it. Being local to the
// function, it is built at first use and does not depend on the order in which static objects are
// set up.
QByteArray &appKey()
{
    static QByteArray key;
    return key;
}

// readRow picks columns by position, so this order is part of its contract: User is 5, Password 6,
// AnalogNum 18, AllowBasicAuth 27. loadDevices also looks at 5 and 6 itself. A new column goes at
// the end, with a matching line in readRow.
const char *const kSelectFull =
    "SELECT ID, Address, DeviceID, IDType, Port, User, Password, ChannelNum, Name, IsVirtualDevice, FactoryType, encode, "
    "AgreementType, EquipmentType, LoginType, P2PID, GroupID, SupportFaceOP,AnalogNum,WebPort,MediaPort,EnableHttpCheck,"
    "DevType,LoginPortType,CheckSelPortType,Version,AutoLogin,AllowBasicAuth FROM TDevice";
// The first 19 columns of kSelectFull in the same order (positions 0 to 18), for the older
// database. Both lists must stay equal up to AnalogNum, since readRow shares that part of its
// code.
const char *const kSelectLegacy =
    "SELECT ID, Address, DeviceID, IDType, Port, User, Password, ChannelNum, Name, IsVirtualDevice, FactoryType, encode, "
    "AgreementType, EquipmentType, LoginType, P2PID, GroupID, SupportFaceOP,AnalogNum FROM TDevice";

// Builds a heap record that the caller owns. `full` must tell which of the two SELECT texts ran:
// with false, positions from 19 up are not touched, as the row has none.
YdDeviceRecord *readRow(const QSqlQuery &q, bool full)
{
    auto *d = new YdDeviceRecord;
    d->ID = q.value(0).toLongLong();
    d->Address = q.value(1).toString();
    d->IDType = q.value(3).toInt();
    d->Port = quint16(q.value(4).toUInt());
    // From here on the record holds both credentials in plain text; only the columns hold the
    // encoded form.
    d->User = YdEquipmentTable::decryptCredential(q.value(5).toString());
    d->Password = YdEquipmentTable::decryptCredential(q.value(6).toString());
    d->ChannelNum = q.value(7).toUInt();
    d->Name = q.value(8).toString();
    // Flags are kept as integers in the table: any value but 0 reads as true, and a NULL reads as
    // 0 and so as false.
    d->IsVirtualDevice = q.value(9).toInt() != 0;
    d->FactoryType = q.value(10).toInt();
    d->encode = q.value(11).toInt() != 0;
    d->AgreementType = q.value(12).toString();
    d->EquipmentType = q.value(13).toString();
    d->LoginType = q.value(14).toInt();
    d->P2PID = q.value(15).toString();
    d->GroupID = q.value(16).toLongLong();
    d->SupportFaceOP = q.value(17).toInt() != 0;
    d->AnalogNum = q.value(18).toInt();
    if (full) {
        d->WebPort = q.value(19).toInt();
        d->MediaPort = q.value(20).toInt();
        d->EnableHttpCheck = q.value(21).toInt() != 0;
        d->DevType = q.value(22).toInt();
        d->LoginPortType = q.value(23).toInt();
        d->CheckSelPortType = q.value(24).toInt() != 0;
        d->Version = q.value(25).toString();
        d->AutoLogin = q.value(26).toInt() != 0;
        d->AllowBasicAuth = q.value(27).toInt() != 0;
    } else {
        // The older table lacks these columns. The values equal the ones upgradeSchema fills into
        // existing rows, so devices from either source start alike; a change here belongs there
        // too.
        d->WebPort = 80;
        d->MediaPort = 9000;
        d->EnableHttpCheck = true;
        d->DevType = 0;
        d->LoginPortType = 3;
        d->CheckSelPortType = false;
    }
    // Not a column of its own: it follows from the P2P id, so an empty or NULL P2PID means a
    // device reached by address.
    d->isP2P = !d->P2PID.isEmpty();
    // Replaces the text read from column 12, so the name shown follows the language hook of this
    // run and not that of the run which stored the row.
    d->AgreementType = YdEquipmentTable::manufacturerText(d->FactoryType);
    return d;
}

// Encodes both credentials; a credential the column cannot hold is refused
// (an error), never silently stored as NULL.
bool encodeCredentials(const YdDeviceRecord *d, QVariant *user, QVariant *password)
{
    // User first, then password, leaving at the first failure. On false the outputs may be half
    // set, so callers must use neither.
    for (auto [plain, out] : {std::pair{&d->User, user}, std::pair{&d->Password, password}}) {
        // The limit counts UTF-8 bytes, not characters: 32 ASCII letters pass, while 11 characters
        // of three bytes each make 33 and are refused.
        if (plain->toUtf8().size() > YdEquipmentTable::kMaxCredentialBytes) {
            qDebug() << "sql errno:" << "credential longer than" << YdEquipmentTable::kMaxCredentialBytes
                     << "bytes refused, device" << d->ID;
            return false;
        }
        const QString enc = YdEquipmentTable::encryptCredential(*plain);
        // encryptCredential gives null both for an empty credential and for a failure. Only a null
        // from a non-empty text is an error; an empty credential goes on and is stored as NULL.
        if (enc.isNull() && !plain->isEmpty()) {
            qDebug() << "sql errno:" << "credential not encodable (no application key), device" << d->ID;
            return false;
        }
        *out = enc.isNull() ? QVariant(QVariant::String) : QVariant(enc);
    }
    return true;
}

// Rows whose credentials are still in the earlier form (read, never written
// now) get the sealed form as soon as they have been read: a device nobody
// edits would keep the weaker form for ever otherwise. A row that cannot be
// written keeps what it had; its credentials still read.
void resealCredentials(ydDataBase *db, const QList<const YdDeviceRecord *> &rows)
{
    // In the usual case no row is in the earlier form, and no write transaction is opened just for
    // reading the devices.
    if (rows.isEmpty())
        return;
    // One transaction covers all the rows, so many devices cost one commit and not one each.
    SqlTransaction t(db);
    for (const YdDeviceRecord *d : rows) {
        QVariant user, password;
        // One record that cannot be encoded is passed over and does not keep the others from being
        // written.
        if (!encodeCredentials(d, &user, &password))
            continue;
        QSqlQuery q(db->database());
        // Touches the two credential columns only. Both are written even if just one was in the
        // earlier form, since the record carries both in plain text.
        q.prepare(QStringLiteral("UPDATE TDevice SET User = :User, Password = :Password WHERE ID = :ID"));
        q.bindValue(QStringLiteral(":User"), user);
        q.bindValue(QStringLiteral(":Password"), password);
        q.bindValue(QStringLiteral(":ID"), d->ID);
        if (!q.exec())
            qDebug() << "sql errno:" << "credentials of device" << d->ID << "stay in the earlier form:"
                     << q.lastError().text();
    }
    // Without a begun transaction there is nothing here to commit.
    if (t.began() && !t.commit())
        qDebug() << "sql errno:" << "credentials stay in the earlier form:" << db->database().lastError().text();
}

// The columns every form of a device row binds.
void bindIdentity(QSqlQuery &q, const YdDeviceRecord *d, const QVariant &user, const QVariant &password)
{
    // GroupID, P2PID and ID are missing on purpose: the statements differ in them, so each caller
    // binds its own. insertDevicesWithId also binds SupportFaceOP itself, because its statement
    // names none of the other options in bindCommon.
    q.bindValue(QStringLiteral(":Name"), d->Name);
    q.bindValue(QStringLiteral(":Address"), d->Address);
    q.bindValue(QStringLiteral(":IDType"), d->IDType);
    q.bindValue(QStringLiteral(":Port"), d->Port);
    q.bindValue(QStringLiteral(":User"), user);
    q.bindValue(QStringLiteral(":Password"), password);
    q.bindValue(QStringLiteral(":ChannelNum"), d->ChannelNum);
    q.bindValue(QStringLiteral(":IsVirtualDevice"), d->IsVirtualDevice ? 1 : 0);
    q.bindValue(QStringLiteral(":FactoryType"), d->FactoryType);
    q.bindValue(QStringLiteral(":encode"), d->encode ? 1 : 0);
    q.bindValue(QStringLiteral(":AgreementType"), d->AgreementType);
    q.bindValue(QStringLiteral(":EquipmentType"), d->EquipmentType);
    q.bindValue(QStringLiteral(":LoginType"), d->LoginType);
}

// Serves insertDeviceRow and both forms of updateDeviceRow. Each name bound here has to appear in
// all three texts, so a new column means changing those statements together with this function.
void bindCommon(QSqlQuery &q, const YdDeviceRecord *d, const QVariant &user, const QVariant &password)
{
    bindIdentity(q, d, user, password);
    q.bindValue(QStringLiteral(":SupportFaceOP"), d->SupportFaceOP ? 1 : 0);
    q.bindValue(QStringLiteral(":AnalogNum"), d->AnalogNum);
    q.bindValue(QStringLiteral(":WebPort"), d->WebPort);
    q.bindValue(QStringLiteral(":MediaPort"), d->MediaPort);
    q.bindValue(QStringLiteral(":EnableHttpCheck"), d->EnableHttpCheck ? 1 : 0);
    q.bindValue(QStringLiteral(":DevType"), d->DevType);
    q.bindValue(QStringLiteral(":LoginPortType"), d->LoginPortType);
    q.bindValue(QStringLiteral(":CheckSelPortType"), d->CheckSelPortType ? 1 : 0);
    q.bindValue(QStringLiteral(":Version"), d->Version);
    q.bindValue(QStringLiteral(":AutoLogin"), d->AutoLogin ? 1 : 0);
    q.bindValue(QStringLiteral(":AllowBasicAuth"), d->AllowBasicAuth ? 1 : 0);
}

// False means the statement failed. An id that matches no row is no error for SQL and gives true,
// so deleting a device twice succeeds.
bool deleteDeviceRow(ydDataBase *db, qint64 id)
{
    QSqlQuery q(db->database());
    q.prepare(QStringLiteral("DELETE FROM TDevice WHERE ID = :ID"));
    q.bindValue(QStringLiteral(":ID"), id);
    if (!q.exec()) {
        qDebug() << "sql errno:" << q.lastError().text() << "dev:" << id;
        return false;
    }
    return true;
}

// Deletes devices with their channels and groups, then (through the hook)
// their alarm settings; false when any delete failed.
bool deleteDevicesWithChildren(ydDataBase *db, const QList<quint64> &groupIds, const QList<qint64> &deviceIds,
                               const QList<quint64> &channelIds)
{
    bool ok = true;
    // Children go before the device. An empty list skips its step and leaves ok as it was.
    if (!channelIds.isEmpty())
        ok = ydgroupChTable::deleteChannelsIn(channelIds, db);
    if (!groupIds.isEmpty())
        ok = ydgroupTable::deleteGroups(groupIds, db) && ok;
    {
        // In this block and the step above, the delete stands before `&& ok`, so it runs even
        // after an earlier failure. With the operands swapped, one failed id would keep all later
        // ones from being deleted.
        SqlTransaction t(db);
        for (qint64 id : deviceIds)
            ok = deleteDeviceRow(db, id) && ok;
    }
    // Called once the transaction's scope has closed. The 0 goes with device ids; the channel
    // deletions of ydgroupChTable pass 1 to the same hook.
    if (DbHooks::get().deleteAlarmConfigs)
        DbHooks::get().deleteAlarmConfigs(deviceIds, 0);
    return ok;
}

} // namespace

// Call it before any job that loads or writes devices: without the key, a non-empty credential
// cannot be encoded and its row is refused.
void YdEquipmentTable::setApplicationKey(const QByteArray &key16) { appKey() = key16; }

QString YdEquipmentTable::encryptCredential(const QString &plain)
{
    // The limit is tested here as well as in encodeCredentials, because this method is public and
    // can be reached without that function.
    if (plain.toUtf8().size() > kMaxCredentialBytes)
        return QString();
    return yd::storedpw::sealSecret(appKey(), plain);
}

QString YdEquipmentTable::decryptCredential(const QString &stored)
{
    // The text itself shows its form, so rows of both forms can stand side by side in one table.
    // Writing knows the sealed form only.
    return yd::storedpw::isSealedForm(stored) ? yd::storedpw::openSecret(appKey(), stored)
                                              : yd::storedpw::openEarlierForm(appKey(), stored);
}

// An empty or NULL column counts as neither form; otherwise a device without credentials would be
// written again at each load.
bool YdEquipmentTable::isEarlierCredentialForm(const QString &stored)
{
    return !stored.isEmpty() && !yd::storedpw::isSealedForm(stored);
}

// Turns a factory type into the text kept in AgreementType. Types without a case of their own
// share text 567.
QString YdEquipmentTable::manufacturerText(int factoryType)
{
    const DbHooks &h = DbHooks::get();
    // Without a language hook the number itself becomes the text: factory type 2 then gives "569".
    auto text = [&h](int n) { return h.languageText ? h.languageText(n) : QString::number(n); };
    switch (factoryType) {
    case 1:
        return text(568);
    case 2:
        return text(569);
    case 3:
        return text(570);
    case 6:
    case 7:
        // Types 6 and 7 may carry a brand name set through the hooks; without an entry they fall
        // back to the common text.
        if (h.brandManufacturers.contains(factoryType))
            return h.brandManufacturers.value(factoryType);
        return text(567);
    default:
        return text(567);
    }
}

// Stores one new device and writes the new ID, the manufacturer text and isP2P back into the
// record. It opens no transaction, so it can run as one step of a larger job such as addDevices.
bool YdEquipmentTable::insertDeviceRow(YdDeviceRecord *d, ydDataBase *db)
{
    QVariant user, password;
    if (!encodeCredentials(d, &user, &password))
        return false;
    // Has to come before the binding, which takes the text from the record.
    d->AgreementType = manufacturerText(d->FactoryType);
    const bool p2p = !d->P2PID.isEmpty();
    // %1 and %2 put the P2P id into the column list and the value list together. With an id the
    // text reads "LoginType, P2PID, GroupID"; without one both are empty, and the column is left
    // to its default.
    QString sql = QStringLiteral(
        "INSERT INTO TDevice(Name, Address, IDType, Port, User, Password, ChannelNum, IsVirtualDevice, FactoryType, encode, "
        "AgreementType, EquipmentType, LoginType, %1GroupID, SupportFaceOP,AnalogNum, WebPort, MediaPort,EnableHttpCheck,"
        "DevType,LoginPortType,CheckSelPortType,Version,AutoLogin,AllowBasicAuth) values(:Name, :Address, :IDType, :Port, "
        ":User, :Password, "
        ":ChannelNum, :IsVirtualDevice, :FactoryType,:encode, :AgreementType, :EquipmentType, :LoginType, %2:GroupID, "
        ":SupportFaceOP, :AnalogNum, :WebPort, :MediaPort, :EnableHttpCheck,:DevType,:LoginPortType,:CheckSelPortType,"
        ":Version,:AutoLogin,:AllowBasicAuth)")
                      .arg(p2p ? QStringLiteral("P2PID, ") : QString(), p2p ? QStringLiteral(":P2PID,") : QString());
    QSqlQuery q(db->database());
    q.prepare(sql);
    bindCommon(q, d, user, password);
    if (p2p)
        q.bindValue(QStringLiteral(":P2PID"), d->P2PID);
    q.bindValue(QStringLiteral(":GroupID"), d->GroupID);
    if (!q.exec()) {
        qDebug() << "sql errno:" << q.lastError().text();
        return false;
    }
    // Set only after a successful insert, so a failed one leaves the ID the record came with.
    d->ID = q.lastInsertId().toLongLong();
    d->isP2P = p2p;
    return true;
}

// Writes the whole row by ID in one of two forms. The caller's record changes too: it gets the
// manufacturer text, and an ONVIF device loses its P2P id.
bool YdEquipmentTable::updateDeviceRow(YdDeviceRecord *d, ydDataBase *db)
{
    // The form follows the P2P id the record came with; an ONVIF device then
    // has its id cleared (stored as NULL) but keeps its stored GroupID.
    const bool p2pForm = !d->P2PID.isEmpty();
    if (p2pForm && d->FactoryType == 3) {
        d->P2PID.clear();
        d->isP2P = false;
    }
    QVariant user, password;
    // Refuses the whole update if a credential cannot be encoded, so the other columns keep their
    // old values too.
    if (!encodeCredentials(d, &user, &password))
        return false;
    d->AgreementType = manufacturerText(d->FactoryType);
    QSqlQuery q(db->database());
    if (p2pForm) {
        q.prepare(QStringLiteral(
            "UPDATE TDevice SET Name = :Name, Address = :Address, DeviceID = :DeviceID,IDType = :IDType, Port = :Port, "
            "User = :User,Password = :Password, ChannelNum = :ChannelNum, IsVirtualDevice = :IsVirtualDevice, FactoryType = "
            ":FactoryType, encode = :encode, AgreementType = :AgreementType, EquipmentType = :EquipmentType, LoginType = "
            ":LoginType, P2PID = :P2PID, SupportFaceOP = :SupportFaceOP,AnalogNum = :AnalogNum ,WebPort = :WebPort, "
            "MediaPort = :MediaPort, EnableHttpCheck = :EnableHttpCheck, DevType = :DevType,LoginPortType = :LoginPortType,"
            "CheckSelPortType = :CheckSelPortType,Version = :Version, AutoLogin = :AutoLogin, "
            "AllowBasicAuth = :AllowBasicAuth WHERE ID = :ID "));
        bindCommon(q, d, user, password);
        // This form writes DeviceID and leaves GroupID out; the other form does the reverse and
        // sets P2PID to NULL in its text. Each binds just the extra names it uses.
        q.bindValue(QStringLiteral(":DeviceID"), d->DeviceID);
        q.bindValue(QStringLiteral(":P2PID"), d->P2PID.isEmpty() ? QVariant(QVariant::String) : QVariant(d->P2PID));
    } else {
        q.prepare(QStringLiteral(
            "UPDATE TDevice SET Name = :Name, Address = :Address, IDType = :IDType, Port = :Port, User = :User,Password = "
            ":Password, ChannelNum = :ChannelNum, IsVirtualDevice = :IsVirtualDevice, FactoryType = :FactoryType, encode = "
            ":encode, AgreementType = :AgreementType, EquipmentType = :EquipmentType, LoginType = :LoginType,P2PID = NULL, "
            "GroupID = :GroupID, SupportFaceOP = :SupportFaceOP,AnalogNum = :AnalogNum, WebPort = :WebPort, MediaPort = "
            ":MediaPort, EnableHttpCheck = :EnableHttpCheck,DevType = :DevType,LoginPortType = :LoginPortType,"
            "CheckSelPortType = :CheckSelPortType,Version = :Version,AutoLogin = :AutoLogin,"
            "AllowBasicAuth = :AllowBasicAuth WHERE ID = :ID "));
        bindCommon(q, d, user, password);
        q.bindValue(QStringLiteral(":GroupID"), d->GroupID);
    }
    q.bindValue(QStringLiteral(":ID"), d->ID);
    if (!q.exec()) {
        qDebug() << "sql errno:" << q.lastError().text();
        return false;
    }
    // SQLite counts the rows matched, not the values changed: saving an unedited device gives 1.
    // Zero therefore means that the row is gone, and the caller must not take the device as saved.
    if (q.numRowsAffected() == 0) {
        qDebug() << "sql errno:" << "no device row" << d->ID;
        return false;
    }
    qDebug() << "last exec sql:" << q.lastQuery();
    return true;
}

// Returns before anything is read. The list has to stay alive, and the caller should leave it
// alone, until event 1030 with operation 3 arrives. The records appended belong to the list's
// owner.
void YdEquipmentTable::loadDevices(QList<YdDeviceRecord *> *list, QObject *receiver)
{
    DataBaseWrap::instance(QStringLiteral("base"))->postSql([list, receiver](ydDataBase *db) {
        QSqlQuery q(db->database());
        const bool ok = q.exec(QString::fromLatin1(kSelectFull));
        if (!ok)
            qDebug() << "sql errno:" << q.lastError().text();
        // Borrowed pointers to records already in the caller's list; nothing here frees them.
        QList<const YdDeviceRecord *> earlier;
        while (ok && q.next()) {
            list->append(readRow(q, true));
            // Looks at the stored texts again, because the record holds only the opened
            // credentials and no longer shows their form.
            if (isEarlierCredentialForm(q.value(5).toString()) || isEarlierCredentialForm(q.value(6).toString()))
                earlier << list->last();
        }
        // Ends the SELECT before the updates of the same table begin.
        q.finish();
        // Runs before the event, while the receiver does not yet know that the list is filled and
        // so has no cause to change or free the records.
        resealCredentials(db, earlier);
        // Tells only whether the SELECT ran. A failed resealing is logged and does not count,
        // since the credentials were read.
        postDataBaseEvent(1030, 3, ok, receiver);
    });
}

// Stores many devices in one transaction, with a savepoint for each, so that one bad entry does
// not undo the others. The map and its records must live until the event has come.
void YdEquipmentTable::addDevices(NewDeviceMap *entries, QObject *receiver)
{
    DataBaseWrap::instance(QStringLiteral("base"))->postSql([entries, receiver](ydDataBase *db) {
        qDebug() << "start ----" << QDateTime::currentDateTime();
        bool ok = true;
        {
            SqlTransaction t(db);
            QSqlQuery step(db->database());
            for (auto it = entries->begin(); it != entries->end(); ++it) {
                NewDeviceEntry &e = it.value();
                // The receiver takes a device id other than 0 as stored: only
                // the insert gives one, and a refused entry leaves none of its
                // rows (no group without its device, no device without its
                // channels).
                if (e.device)
                    e.device->ID = 0;
                const bool savepoint = step.exec(QStringLiteral("SAVEPOINT add_device"));
                // The group goes first, because its new ID becomes the device's GroupID; the
                // channels then need both ids. An entry without a device or a group is refused.
                bool stored = e.device && e.group && ydgroupTable::insertGroupRow(e.group, db);
                if (stored) {
                    e.device->GroupID = qint64(e.group->ID);
                    stored = insertDeviceRow(e.device, db);
                }
                // Channels and the users' rights to them belong to the entry: if either fails, the
                // group and device are undone as well. Without channels the entry is complete
                // here.
                if (stored && !e.channels.isEmpty())
                    stored = ydgroupChTable::insertChannelsForDevice(quint64(e.device->ID), e.group->ID, db, e.channels)
                             && (!DbHooks::get().insertChannelRightsForAllUsers
                                 || DbHooks::get().insertChannelRightsForAllUsers(db, e.channels));
                if (!stored) {
                    ok = false;
                    if (savepoint)
                        step.exec(QStringLiteral("ROLLBACK TO add_device"));
                    // insertDeviceRow may have set an ID before the channels failed. If the device
                    // got ID 12 and a channel then fails, row 12 is rolled back and the record
                    // returns to 0.
                    if (e.device)
                        e.device->ID = 0;
                }
                // Needed after a rollback too: ROLLBACK TO undoes the rows but leaves the
                // savepoint open.
                if (savepoint)
                    step.exec(QStringLiteral("RELEASE add_device"));
            }
            // If the commit fails, no entry was stored, not even those that went well, so each ID
            // goes back to 0.
            if (t.began() && !t.commit()) {
                ok = false;
                for (NewDeviceEntry &e : *entries)
                    if (e.device)
                        e.device->ID = 0;
            }
        }
        // False means that at least one entry failed, not that all did; the device IDs tell which
        // were stored.
        postDataBaseEvent(1030, 4, ok, receiver);
        qDebug() << "end ----" << QDateTime::currentDateTime();
    });
}

void YdEquipmentTable::deleteDevice(qint64 deviceId, QList<quint64> *groupIds, QList<quint64> *channelIds,
                                    QObject *receiver, QList<QObject *> items)
{
    // The job works on copies: the caller's lists may change or go before it runs.
    const QList<quint64> groups = *groupIds, channels = *channelIds;
    DataBaseWrap::instance(QStringLiteral("base"))->postSql([=](ydDataBase *db) {
        const bool ok = deleteDevicesWithChildren(db, groups, {deviceId}, channels);
        postDataBaseEvent(1030, 2, ok, receiver, nullptr, items);
    });
}

void YdEquipmentTable::deleteDevices(QList<quint64> *groupIds, QList<qint64> *deviceIds, QList<quint64> *channelIds,
                                     QObject *receiver, QList<QObject *> items)
{
    const QList<quint64> groups = *groupIds, channels = *channelIds;
    const QList<qint64> devices = *deviceIds;
    DataBaseWrap::instance(QStringLiteral("base"))->postSql([=](ydDataBase *db) {
        const bool ok = deleteDevicesWithChildren(db, groups, devices, channels);
        postDataBaseEvent(1030, 2, ok, receiver, nullptr, items);
    });
}

// The job uses the record itself and not a copy, and updateDeviceRow writes into it, so it must
// stay alive until the job is done.
void YdEquipmentTable::updateDeviceAsync(YdDeviceRecord *device, QObject *receiver)
{
    // A null receiver only means no event (posting skips it): the row is
    // written all the same.
    DataBaseWrap::instance(QStringLiteral("base"))->postSql([device, receiver](ydDataBase *db) {
        // The event tells whether the row was written.
        const bool ok = updateDeviceRow(device, db);
        postDataBaseEvent(1030, 1, ok, receiver);
    });
}

bool YdEquipmentTable::updateDevice(YdDeviceRecord *device)
{
    bool ok = false;
    // Capturing the local ok by reference works only because sendSql returns after the job has
    // run; a posted job would write to a dead variable.
    DataBaseWrap::instance(QStringLiteral("base"))->sendSql([device, &ok](ydDataBase *db) { ok = updateDeviceRow(device, db); });
    return ok;
}

// Copies the two values it needs, so the record may be freed right after the call. Only one column
// is written, which works without the application key. No event follows.
void YdEquipmentTable::updateAutoLogin(YdDeviceRecord *device)
{
    const qint64 id = device->ID;
    const bool autoLogin = device->AutoLogin;
    DataBaseWrap::instance(QStringLiteral("base"))->postSql([id, autoLogin](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("UPDATE TDevice SET AutoLogin = :AutoLogin WHERE ID = :ID"));
        q.bindValue(QStringLiteral(":AutoLogin"), autoLogin ? 1 : 0);
        q.bindValue(QStringLiteral(":ID"), id);
        if (!q.exec())
            qDebug() << "sql errno:" << q.lastError().text();
    });
}

// Blocks, and appends new records that the list's owner must free. If the query fails, for example
// because a column is missing, the list stays as it was.
void YdEquipmentTable::loadLegacyDevices(QList<YdDeviceRecord *> *list)
{
    DataBaseWrap::instance(QStringLiteral("koral security"))->sendSql([list](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (!q.exec(QString::fromLatin1(kSelectLegacy))) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        while (q.next())
            list->append(readRow(q, false));
    });
}

// Takes over the records: all are freed at the end, stored or not, so the caller must not use them
// afterwards. The list is passed by value, and the caller's own copy then holds dead pointers.
void YdEquipmentTable::insertDevicesWithId(QList<YdDeviceRecord *> list, qint64 groupIdForOld2)
{
    DataBaseWrap::instance(QStringLiteral("base"))->sendSql([&list, groupIdForOld2](ydDataBase *db) {
        bool ok = true;
        {
            SqlTransaction t(db);
            for (YdDeviceRecord *d : qAsConst(list)) {
                // Group 2 gets a new id in this database. With groupIdForOld2 = 7, a device of
                // group 2 is stored under 7, while one of group 5 stays in 5.
                if (d->GroupID == 2)
                    d->GroupID = groupIdForOld2;
                QVariant user, password;
                if (!encodeCredentials(d, &user, &password)) {
                    ok = false;
                    continue;
                }
                const bool p2p = !d->P2PID.isEmpty();
                QSqlQuery q(db->database());
                // The ID is given and not left to the database, because insertChannelsWithId
                // carries the channels' DeviceID over unchanged and the two must still match.
                q.prepare(QStringLiteral("INSERT INTO TDevice(Name, Address, IDType, Port, User, Password, ChannelNum, "
                                         "IsVirtualDevice, FactoryType, encode, AgreementType, EquipmentType, LoginType, "
                                         "%1GroupID, SupportFaceOP, ID) values(:Name, :Address, :IDType, :Port, :User, "
                                         ":Password, :ChannelNum, :IsVirtualDevice, :FactoryType, :encode, :AgreementType, "
                                         ":EquipmentType, :LoginType, %2:GroupID, :SupportFaceOP, :ID)")
                              .arg(p2p ? QStringLiteral("P2PID, ") : QString(), p2p ? QStringLiteral(":P2PID, ") : QString()));
                bindIdentity(q, d, user, password);
                if (p2p)
                    q.bindValue(QStringLiteral(":P2PID"), d->P2PID);
                q.bindValue(QStringLiteral(":GroupID"), d->GroupID);
                q.bindValue(QStringLiteral(":SupportFaceOP"), d->SupportFaceOP ? 1 : 0);
                q.bindValue(QStringLiteral(":ID"), d->ID);
                if (!q.exec()) {
                    qDebug() << "sql errno:" << q.lastError().text();
                    ok = false;
                }
            }
        }
        qDebug() << "adddev result:" << ok;
    });
    // Only after the blocking job has returned, since the job works on these same records.
    qDeleteAll(list);
}

void YdEquipmentTable::upgradeSchema(QSqlQuery &q)
{
    // `add` creates the column and `fill` gives existing rows a value. A null `fill` leaves them
    // NULL, which reads as an empty text for Version.
    struct Step {
        const char *table, *column, *add, *fill;
    };
    // SQLite 3.15 knows no TRUE/FALSE literals: booleans are filled as 1/0.
    static const Step steps[] = {
        {"TDevice", "AnalogNum", "ALTER TABLE TDevice ADD AnalogNum INTEGER", "UPDATE TDevice SET AnalogNum = 0"},
        {"TDevice", "WebPort", "ALTER TABLE TDevice ADD WebPort INTEGER", "UPDATE TDevice SET WebPort = 80"},
        {"TDevice", "DevType", "ALTER TABLE TDevice ADD DevType INTEGER", "UPDATE TDevice SET DevType = 0"},
        {"TDevice", "MediaPort", "ALTER TABLE TDevice ADD MediaPort INTEGER", "UPDATE TDevice SET MediaPort = 9000"},
        {"TDevice", "EnableHttpCheck", "ALTER TABLE TDevice ADD EnableHttpCheck BOLB",
         "UPDATE TDevice SET EnableHttpCheck = 1"},
        {"TGroupChannel", "HasRecord", "ALTER TABLE TGroupChannel ADD HasRecord BOLB",
         "UPDATE TGroupChannel SET HasRecord = 1"},
        {"TDevice", "LoginPortType", "ALTER TABLE TDevice ADD LoginPortType INTEGER",
         "UPDATE TDevice SET LoginPortType = 3"},
        {"TDevice", "CheckSelPortType", "ALTER TABLE TDevice ADD CheckSelPortType BOLB",
         "UPDATE TDevice SET CheckSelPortType = 0"},
        {"TDevice", "Version", "ALTER TABLE TDevice ADD Version TEXT", nullptr},
        {"TDevice", "AutoLogin", "ALTER TABLE TDevice ADD AutoLogin BOOLEAN", "UPDATE TDevice SET AutoLogin = 0"},
        {"TDevice", "AllowBasicAuth", "ALTER TABLE TDevice ADD AllowBasicAuth BOOLEAN DEFAULT 0",
         "UPDATE TDevice SET AllowBasicAuth = 0"},
    };
    for (const Step &s : steps) {
        // The presence of the column decides, not a version number, so running the upgrade again
        // changes nothing and a setting the user has changed is not filled over.
        if (yddb::hasColumn(q, QString::fromLatin1(s.table), QString::fromLatin1(s.column)))
            continue;
        // Without the fill, old rows would hold NULL and read as 0, such as port 0 in place of 80.
        // A column added but not filled would be passed over by the next run, hence the exception.
        if (q.exec(QString::fromLatin1(s.add)) && s.fill && !q.exec(QString::fromLatin1(s.fill)))
            throw std::runtime_error("schema upgrade fill failed");
    }
}
