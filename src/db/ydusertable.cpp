/*
 * Keeps the operator accounts in TUser: queries, inserts, updates, login bookkeeping, the column
 * upgrade and the takeover of accounts from an older database. Reads build a YdUser from a row by
 * column position, so the SELECT lists and readUser must agree; writes bind by name through two
 * shared flag helpers. The query methods also leave their outcome in the table object's public
 * members, such as ok, rows and user. Users returned or appended to a list have no parent and are
 * left to the caller to delete.
 */
#include "ydusertable.h"

#include "databasewrap.h"
#include "date_text.h"
#include "dbhooks.h"
#include "dbupgrade.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlError>

// Any value other than 2 makes both comparison functions sort by name.
int userSortColumn = 1;

namespace {

// The order is a contract with readUser, which counts through these 27 columns. The text stops
// before "from", and the closing space is needed because callers append their own "from TUser ..."
// directly.
const char *const kColumns =
    "select ID, Name, Password, Type,LoginTimes, LastLoginTime, DeviceOP, GroupOP, LogOP, EmapOP, LocalRecScheOP, "
    "AlarmConfig, GetReportOP,AutoLogin, RememberPwd, PwdLength, LastLoginPwd, VehicleOP, FaceOP ,AISearchOP ,"
    "DataAnalyzeOP,TopologyOP,AttendanceOP ,AISceneOP ,AIConfigOP,ChangePwdOP,UploadCloudOP ";

// Walks the row with a running index, so every read must stay in SELECT order; one skipped or
// moved line shifts all the fields after it. Without the upgrade flags it reads columns 0 to 18
// and the last eight flags keep their default, true.
YdUser *readUser(const QSqlQuery &q, bool withUpgradeFlags)
{
    auto *u = new YdUser;
    int i = 0;
    // Each call consumes one column. NULL converts to 0 and therefore reads as false.
    auto b = [&q, &i]() { return q.value(i++).toInt() != 0; };
    u->ID = q.value(i++).toLongLong();
    u->Name = q.value(i++).toString();
    u->Password = q.value(i++).toString();
    u->Type = quint8(q.value(i++).toInt());
    u->LoginTimes = q.value(i++).toLongLong();
    u->LastLoginTime = q.value(i++).toString();
    u->DeviceOP = b();
    u->GroupOP = b();
    u->LogOP = b();
    u->EmapOP = b();
    u->LocalRecScheOP = b();
    u->AlarmConfig = b();
    u->GetReportOP = b();
    u->AutoLogin = b();
    u->RememberPwd = b();
    u->PwdLength = q.value(i++).toInt();
    u->LastLoginPwd = q.value(i++).toString();
    u->VehicleOP = b();
    u->FaceOP = b();
    if (withUpgradeFlags) {
        u->AISearchOP = b();
        u->DataAnalyzeOP = b();
        u->TopologyOP = b();
        u->AttendanceOP = b();
        u->AISceneOP = b();
        u->AIConfigOP = b();
        u->ChangePwdOP = b();
        u->UploadCloudOP = b();
    }
    return u;
}

// Covers the flags that both INSERT statements and the UPDATE have in common. RememberPwd is left
// out because the INSERTs have no placeholder for it; updateUser binds it separately.
void bindFlags(QSqlQuery &q, const YdUser *u)
{
    auto b = [&q](const char *n, bool v) { q.bindValue(QLatin1Char(':') + QLatin1String(n), v ? 1 : 0); };
    b("DeviceOP", u->DeviceOP);
    b("GroupOP", u->GroupOP);
    b("LogOP", u->LogOP);
    b("EmapOP", u->EmapOP);
    b("LocalRecScheOP", u->LocalRecScheOP);
    b("AlarmConfig", u->AlarmConfig);
    b("GetReportOP", u->GetReportOP);
    b("AutoLogin", u->AutoLogin);
    b("VehicleOP", u->VehicleOP);
    b("FaceOP", u->FaceOP);
}

// Kept apart from bindFlags because the INSERT in addAllOldUsers has no placeholders for these
// eight columns.
void bindUpgradeFlags(QSqlQuery &q, const YdUser *u)
{
    auto b = [&q](const char *n, bool v) { q.bindValue(QLatin1Char(':') + QLatin1String(n), v ? 1 : 0); };
    b("AISearchOP", u->AISearchOP);
    b("DataAnalyzeOP", u->DataAnalyzeOP);
    b("TopologyOP", u->TopologyOP);
    b("AttendanceOP", u->AttendanceOP);
    b("AISceneOP", u->AISceneOP);
    b("AIConfigOP", u->AIConfigOP);
    b("ChangePwdOP", u->ChangePwdOP);
    b("UploadCloudOP", u->UploadCloudOP);
}

} // namespace

// QObject can't be copied, so the fields are listed by hand and the copy gets no parent. A field
// added to the class must be added here too, or copies silently hold its default.
YdUser::YdUser(const YdUser &o)
    : QObject(nullptr), ID(o.ID), Type(o.Type), LoginTimes(o.LoginTimes), Name(o.Name), Password(o.Password),
      LastLoginTime(o.LastLoginTime), AutoLogin(o.AutoLogin), RememberPwd(o.RememberPwd), PwdLength(o.PwdLength),
      LastLoginPwd(o.LastLoginPwd), VehicleOP(o.VehicleOP), FaceOP(o.FaceOP), GroupOP(o.GroupOP), LogOP(o.LogOP),
      EmapOP(o.EmapOP), DeviceOP(o.DeviceOP), LocalRecScheOP(o.LocalRecScheOP), AlarmConfig(o.AlarmConfig),
      GetReportOP(o.GetReportOP), AISearchOP(o.AISearchOP), DataAnalyzeOP(o.DataAnalyzeOP), TopologyOP(o.TopologyOP),
      AttendanceOP(o.AttendanceOP), AISceneOP(o.AISceneOP), AIConfigOP(o.AIConfigOP), ChangePwdOP(o.ChangePwdOP),
      UploadCloudOP(o.UploadCloudOP), checkState(0)
{
}

// Equal keys give true here and in the reverse ordering, so neither is the strict less-than that
// std::sort requires. Names compare by character code: "Zoe" comes before "adam".
bool userLessOrEqual(const YdUser *a, const YdUser *b)
{
    if (userSortColumn == 2)
        return a->Type <= b->Type;
    return QString::compare(a->Name, b->Name, Qt::CaseSensitive) <= 0;
}

bool userGreaterOrEqual(const YdUser *a, const YdUser *b)
{
    if (userSortColumn == 2)
        return a->Type >= b->Type;
    return QString::compare(a->Name, b->Name, Qt::CaseSensitive) >= 0;
}

// Runs kColumns plus the given clause. The member rows ends up with the same pointers as the
// returned list, and clearing it does not delete the users of an earlier call. A failed query
// returns an empty list and leaves rows alone; ok tells this apart from a query without matches.
QList<YdUser *> YdUserTable::listQuery(const QString &where)
{
    QList<YdUser *> out;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        ok = q.exec(QString::fromLatin1(kColumns) + where);
        if (!ok) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        rows.clear();
        while (q.next())
            rows.append(readUser(q, true));
        out = rows;
    });
    return out;
}

// Values are bound by position, so they must follow the order of the placeholders in the clause.
// If several rows match, the first one is returned. Null stands for no match as well as for a
// failed query.
YdUser *YdUserTable::singleQuery(const QString &where, const QVariantList &values)
{
    YdUser *found = nullptr;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QString::fromLatin1(kColumns) + where);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (!q.exec()) {
            ok = false;
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        if (q.next()) {
            ok = true;
            // The member and the return value are one object, so it must be deleted once, and the
            // member must not be used after that.
            user = found = readUser(q, true);
        }
    });
    return found;
}

// Type 0 is the administrator and type 1 a normal account; rows of another type are left out,
// whereas getUserNamesByLastLogin returns them as well.
QList<YdUser *> YdUserTable::getAllUsers() { return listQuery(QStringLiteral("from TUser where Type = 0 or Type = 1;")); }

QList<YdUser *> YdUserTable::getNormalUsers() { return listQuery(QStringLiteral("from TUser where Type = 1 ")); }

YdUser *YdUserTable::getAdminUser() { return singleQuery(QStringLiteral("from TUser where Type=0;"), {}); }

YdUser *YdUserTable::getUserByName(const QString &name)
{
    return singleQuery(QStringLiteral("from TUser where Name = :Name"), {name});
}

// The password is compared as it stands in the column, with no conversion here, so the caller must
// pass it in its stored form.
YdUser *YdUserTable::getUserByNameAndPassword(const QString &name, const QString &storedPassword)
{
    return singleQuery(QStringLiteral("from TUser where Name = :Name and Password = :Password"), {name, storedPassword});
}

// Sorting the times as text works because recordLogin writes them year first with padded fields:
// "2024-01-10 08:00:00" sorts above "2024-01-09 23:00:00". Accounts with an empty time come last.
QStringList YdUserTable::getUserNamesByLastLogin()
{
    QStringList out;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        ok = q.exec(QStringLiteral("select Name from TUser order by LastLoginTime desc;"));
        if (!ok) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        names.clear();
        while (q.next())
            names << q.value(0).toString();
        out = names;
    });
    return out;
}

// Counts by loading the names, so it also refreshes names and ok. A failed query gives 0, the same
// as an empty table.
int YdUserTable::countUsers() { return getUserNamesByLastLogin().size(); }

// On success the new row id goes into both the user and lastInsertId; on failure the user's ID is
// set to 0 and lastInsertId keeps its value. RememberPwd is not among the inserted columns, so it
// takes an updateUser to store it.
bool YdUserTable::insertUser(YdUser *u)
{
    bool done = false;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral(
            "INSERT INTO TUser(Name, Password, Type, LoginTimes, LastLoginTime, DeviceOP, GroupOP, LogOP, EmapOP, "
            "LocalRecScheOP, AlarmConfig, GetReportOP, AutoLogin, PwdLength, LastLoginPwd, VehicleOP, FaceOP, AISearchOP, "
            "DataAnalyzeOP, TopologyOP, AttendanceOP, AISceneOP, AIConfigOP, ChangePwdOP, UploadCloudOP) values(:Name, "
            ":Password, :Type, :LoginTimes, :LastLoginTime, :DeviceOP, :GroupOP, :LogOP, :EmapOP, :LocalRecScheOP, "
            ":AlarmConfig, :GetReportOP, :AutoLogin, :PwdLength, :LastLoginPwd, :VehicleOP, :FaceOP, :AISearchOP, "
            ":DataAnalyzeOP, :TopologyOP, :AttendanceOP, :AISceneOP, :AIConfigOP, :ChangePwdOP, :UploadCloudOP)"));
        q.bindValue(QStringLiteral(":Name"), u->Name);
        q.bindValue(QStringLiteral(":Password"), u->Password);
        q.bindValue(QStringLiteral(":Type"), int(u->Type));
        q.bindValue(QStringLiteral(":LoginTimes"), u->LoginTimes);
        q.bindValue(QStringLiteral(":LastLoginTime"), u->LastLoginTime);
        q.bindValue(QStringLiteral(":PwdLength"), u->PwdLength);
        q.bindValue(QStringLiteral(":LastLoginPwd"), u->LastLoginPwd);
        bindFlags(q, u);
        bindUpgradeFlags(q, u);
        ok = done = q.exec();
        if (!ok) {
            qDebug() << "sql errno:" << q.lastError().text();
            u->ID = 0;
            return;
        }
        lastInsertId = q.lastInsertId().toLongLong();
        u->ID = lastInsertId;
    });
    return done;
}

// Finds the row by ID, which is why the name can be changed as well. Type is not in the SET list,
// so a changed Type is not saved.
bool YdUserTable::updateUser(YdUser *u)
{
    bool done = false;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral(
            "UPDATE TUser SET Password = :Password, LoginTimes = :LoginTimes, LastLoginTime = :LastLoginTime, DeviceOP = "
            ":DeviceOP, GroupOP = :GroupOP, LogOP = :LogOP, EmapOP = :EmapOP, LocalRecScheOP = :LocalRecScheOP, "
            "AlarmConfig = :AlarmConfig, GetReportOP = :GetReportOP, AutoLogin = :AutoLogin, RememberPwd = :RememberPwd, "
            "PwdLength = :PwdLength, LastLoginPwd = :LastLoginPwd, VehicleOP = :VehicleOP, FaceOP = :FaceOP, AISearchOP = "
            ":AISearchOP, DataAnalyzeOP = :DataAnalyzeOP, TopologyOP = :TopologyOP, AttendanceOP = :AttendanceOP, "
            "AISceneOP = :AISceneOP, AIConfigOP = :AIConfigOP, ChangePwdOP = :ChangePwdOP, UploadCloudOP = :UploadCloudOP, "
            "Name = :Name WHERE ID = :ID"));
        q.bindValue(QStringLiteral(":Password"), u->Password);
        q.bindValue(QStringLiteral(":LoginTimes"), u->LoginTimes);
        q.bindValue(QStringLiteral(":LastLoginTime"), u->LastLoginTime);
        bindFlags(q, u);
        q.bindValue(QStringLiteral(":RememberPwd"), u->RememberPwd ? 1 : 0);
        q.bindValue(QStringLiteral(":PwdLength"), u->PwdLength);
        q.bindValue(QStringLiteral(":LastLoginPwd"), u->LastLoginPwd);
        bindUpgradeFlags(q, u);
        q.bindValue(QStringLiteral(":Name"), u->Name);
        q.bindValue(QStringLiteral(":ID"), u->ID);
        // The member ok says that the statement ran; the return value also demands a matched row.
        // For a deleted account ok is true and the result false.
        ok = q.exec();
        if (!ok)
            qDebug() << "sql errno:" << q.lastError().text();
        // An account deleted meanwhile matches no row: nothing was saved.
        done = ok && q.numRowsAffected() > 0;
        if (ok && !done)
            qDebug() << "update of user" << u->ID << "matched no row";
    });
    return done;
}

// Writes this one column, so other unsaved changes in the user object stay out of the table.
bool YdUserTable::updateAutoLogin(YdUser *u)
{
    bool done = false;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("UPDATE TUser SET AutoLogin = :AutoLogin WHERE ID = :ID"));
        q.bindValue(QStringLiteral(":AutoLogin"), u->AutoLogin ? 1 : 0);
        q.bindValue(QStringLiteral(":ID"), u->ID);
        ok = done = q.exec();
        if (!ok)
            qDebug() << "sql errno:" << q.lastError().text();
    });
    return done;
}

// The delete is posted, so true means that it was queued; a later failure shows up in the log. The
// name is captured by value because the caller's string may be gone when the job runs.
bool YdUserTable::deleteUserByName(const QString &name)
{
    yddb::baseDb()->postSql([name](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("DELETE FROM TUser WHERE Name = :Name"));
        q.bindValue(QStringLiteral(":Name"), name);
        if (!q.exec())
            qDebug() << "sql errno:" << q.lastError().text();
    });
    return true;
}

// Looks the account up, then stamps and saves a copy of it. It works on a table object of its own,
// so the members of the object it is called on don't change. Null means that no row with this name
// and password was read; otherwise the caller owns the returned user.
YdUser *YdUserTable::recordLogin(const QString &name, const QString &storedPassword, bool autoLogin, bool rememberPwd)
{
    YdUserTable t;
    YdUser *found = t.getUserByNameAndPassword(name, storedPassword);
    if (!found)
        return nullptr;
    auto *u = new YdUser(*found);
    delete found;
    // This format is what getUserNamesByLastLogin relies on for its order.
    u->LastLoginTime = formatDateTime(DbHooks::get().currentTime(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    u->LoginTimes += 1;
    u->AutoLogin = autoLogin;
    u->RememberPwd = rememberPwd;
    u->LastLoginPwd = u->Password;
    t.updateUser(u);
    return u;
}

// Tests each column by itself, so a table that has some of them gets just the missing ones, and a
// repeated run does not reset flags that were edited since.
void YdUserTable::upgradeSchema(QSqlQuery &q)
{
    static const char *const cols[] = {"AISearchOP", "DataAnalyzeOP", "TopologyOP", "AttendanceOP",
                                       "AISceneOP",  "AIConfigOP",    "ChangePwdOP", "UploadCloudOP"};
    for (const char *c : cols) {
        const QString col = QString::fromLatin1(c);
        if (yddb::hasColumn(q, QStringLiteral("TUser"), col))
            continue;
        // ALTER TABLE leaves NULL in existing rows, which readUser would take as false. Setting 1
        // gives existing accounts the new rights; it runs after the column was added, since it
        // would fail without it.
        if (q.exec(QStringLiteral("ALTER TABLE TUser ADD %1 INTEGER").arg(col)))
            q.exec(QStringLiteral("UPDATE TUser SET %1 = 1").arg(col));
    }
}

// Reads from the "koral security" database instead of base.db. Its SELECT stops at FaceOP, the
// 19th column, in the order readUser expects. Users are appended, so entries already in the list
// remain.
void YdUserTable::getAllOldUsers(QList<YdUser *> *list)
{
    DataBaseWrap::instance(QStringLiteral("koral security"))->sendSql([list](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (!q.exec(QStringLiteral("select ID, Name, Password, Type,LoginTimes, LastLoginTime, DeviceOP, GroupOP, LogOP, "
                                   "EmapOP, LocalRecScheOP, AlarmConfig, GetReportOP,AutoLogin, RememberPwd, PwdLength, "
                                   "LastLoginPwd, VehicleOP, FaceOP from TUser where Type = 0 or Type = 1;"))) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        while (q.next())
            list->append(readUser(q, false)); // the upgrade flags stay true
    });
}

// Copies the users in one transaction and goes on after a failed row. A user whose insert fails is
// deleted and taken off the list, so no other pointer to it may be in use; what remains are the
// users whose insert ran. The old ID is inserted explicitly, so accounts keep their numbers.
void YdUserTable::addAllOldUsers(QList<YdUser *> *list)
{
    yddb::baseDb()->sendSql([list](ydDataBase *db) {
        SqlTransaction t(db);
        bool all = true;
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral(
            "INSERT INTO TUser(Name, Password, Type, LoginTimes, LastLoginTime, DeviceOP, GroupOP, LogOP, EmapOP, "
            "LocalRecScheOP, AlarmConfig, GetReportOP, AutoLogin, PwdLength, LastLoginPwd,VehicleOP,FaceOP,ID) "
            "values(:Name, :Password, :Type, :LoginTimes, :LastLoginTime, :DeviceOP, :GroupOP, :LogOP, :EmapOP,"
            ":LocalRecScheOP, :AlarmConfig, :GetReportOP, :AutoLogin, :PwdLength, :LastLoginPwd, :VehicleOP, :FaceOP,:ID)"));
        // The loop header has no increment because erase already returns the next element. If the
        // second of three users fails, the iterator moves to the third and the list ends with two.
        for (auto it = list->begin(); it != list->end();) {
            YdUser *u = *it;
            q.bindValue(QStringLiteral(":Name"), u->Name);
            q.bindValue(QStringLiteral(":Password"), u->Password);
            q.bindValue(QStringLiteral(":Type"), int(u->Type));
            q.bindValue(QStringLiteral(":LoginTimes"), u->LoginTimes);
            q.bindValue(QStringLiteral(":LastLoginTime"), u->LastLoginTime);
            bindFlags(q, u);
            q.bindValue(QStringLiteral(":PwdLength"), u->PwdLength);
            q.bindValue(QStringLiteral(":LastLoginPwd"), u->LastLoginPwd);
            q.bindValue(QStringLiteral(":ID"), u->ID);
            if (!q.exec()) {
                qDebug() << "sql errno:" << q.lastError().text();
                all = false;
                delete u;
                it = list->erase(it);
            } else {
                ++it;
            }
        }
        qDebug() << "addAllOldUsers Result:" << all;
    });
}
