#include "yddevforcmslogin.h"

#include "databasewrap.h"
#include "dbupgrade.h"
#include "ydequipmenttable.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSqlError>
#include <QVariant>

void YdDevForCMSLogin::copyFrom(const YdDevForCMSLogin &o)
{
    m_id = o.m_id;
    m_ip = o.m_ip;
    m_newP2PID = o.m_newP2PID;
    m_user = o.m_user;
    m_password = o.m_password;
    m_port = o.m_port;
    m_realPort = o.m_realPort;
    m_rememberPwd = o.m_rememberPwd;
    m_lastLogin = o.m_lastLogin;
    m_loginPortType = o.m_loginPortType;
    m_mediaPort = o.m_mediaPort;
    m_webPort = o.m_webPort;
}

QString YdDevForCMSLoginTable::storedPassword(const YdDevForCMSLogin *e)
{
    if (!e->m_rememberPwd || e->m_password.isEmpty())
        return QString();
    // Never clear text: a password the codec cannot encode is not kept.
    return YdEquipmentTable::encryptCredential(e->m_password);
}

QString YdDevForCMSLoginTable::readPassword(const QString &column)
{
    static const QRegularExpression encoded(QStringLiteral("^[A-Za-z0-9+/]{43}=$"));
    if (column.isEmpty())
        return QString();
    // The sealed form, or the earlier cipher's 44 characters; the next save
    // writes either in the sealed form.
    if (!YdEquipmentTable::isEarlierCredentialForm(column) || encoded.match(column).hasMatch())
        return YdEquipmentTable::decryptCredential(column);
    return column; // written in clear by an older version
}

namespace {
void bindEntry(QSqlQuery &q, const YdDevForCMSLogin *e)
{
    q.bindValue(QStringLiteral(":IP"), e->m_ip);
    q.bindValue(QStringLiteral(":Port"), e->m_port);
    q.bindValue(QStringLiteral(":User"), e->m_user);
    q.bindValue(QStringLiteral(":Password"), YdDevForCMSLoginTable::storedPassword(e));
    q.bindValue(QStringLiteral(":RemeberPwd"), int(e->m_rememberPwd));
    q.bindValue(QStringLiteral(":LastLogin"), int(e->m_lastLogin));
    q.bindValue(QStringLiteral(":newP2PID"), e->m_newP2PID);
    q.bindValue(QStringLiteral(":realport"), e->m_realPort);
    q.bindValue(QStringLiteral(":WebPort"), e->m_webPort);
    q.bindValue(QStringLiteral(":MediaPort"), e->m_mediaPort);
    q.bindValue(QStringLiteral(":LoginPortType"), e->m_loginPortType);
}
} // namespace

void YdDevForCMSLoginTable::loadAll(QList<YdDevForCMSLogin *> *list)
{
    yddb::baseDb()->sendSql([list](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (!q.exec(QStringLiteral("SELECT ID, IP, Port, User, Password, RemeberPwd, LastLogin, newP2PID ,realport,WebPort,"
                                   "MediaPort,LoginPortType FROM TDevForCMSLogin ORDER BY ID"))) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        while (q.next()) {
            auto *e = new YdDevForCMSLogin;
            e->m_id = q.value(0).toLongLong();
            e->m_ip = q.value(1).toString();
            e->m_port = q.value(2).toInt();
            e->m_user = q.value(3).toString();
            e->m_password = q.value(4).toString(); // decoded by the list
            e->m_rememberPwd = q.value(5).toInt() != 0;
            e->m_lastLogin = q.value(6).toInt() != 0;
            e->m_newP2PID = q.value(7).toString();
            e->m_realPort = q.value(8).toInt();
            e->m_webPort = q.value(9).toInt();
            e->m_mediaPort = q.value(10).toInt();
            e->m_loginPortType = q.value(11).toInt();
            list->append(e);
        }
    });
}

bool YdDevForCMSLoginTable::insertLogin(YdDevForCMSLogin *e)
{
    yddb::baseDb()->sendSql([e](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("INSERT INTO TDevForCMSLogin(IP, Port, User, Password, RemeberPwd, LastLogin,newP2PID,"
                                 "realport,WebPort,MediaPort,LoginPortType) VALUES(:IP,:Port, :User, :Password, "
                                 ":RemeberPwd, :LastLogin,:newP2PID,:realport,:WebPort,:MediaPort,:LoginPortType)"));
        bindEntry(q, e);
        if (!q.exec()) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        e->m_id = q.lastInsertId().toLongLong();
    });
    return e->m_id > 0;
}

bool YdDevForCMSLoginTable::updateLogin(const YdDevForCMSLogin *e)
{
    bool ok = false;
    yddb::baseDb()->sendSql([e, &ok](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("UPDATE TDevForCMSLogin SET IP = :IP, Port = :Port, User = :User, Password = :Password, "
                                 "RemeberPwd = :RemeberPwd, LastLogin = :LastLogin, newP2PID = :newP2PID, realport "
                                 "=:realport,WebPort =:WebPort,MediaPort =:MediaPort,LoginPortType =:LoginPortType "
                                 "WHERE ID = :ID"));
        bindEntry(q, e);
        q.bindValue(QStringLiteral(":ID"), e->m_id);
        ok = q.exec();
        if (!ok)
            qDebug() << "sql errno:" << q.lastError().text();
    });
    return ok;
}

bool YdDevForCMSLoginTable::clearLastLogin()
{
    bool ok = false;
    yddb::baseDb()->sendSql(
        [&ok](ydDataBase *db) { ok = db->exec(QStringLiteral("UPDATE TDevForCMSLogin SET LastLogin = 0")); });
    return ok;
}

void YdDevForCMSLoginTable::deleteLogin(qint64 id)
{
    yddb::baseDb()->postSql([id](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("DELETE FROM TDevForCMSLogin WHERE ID = :ID"));
        q.bindValue(QStringLiteral(":ID"), id);
        if (!q.exec())
            qDebug() << "sql errno:" << q.lastError().text();
    });
}

void YdDevForCMSLoginTable::upgradeSchema(QSqlQuery &q)
{
    static const char *const cols[][2] = {{"newP2PID", "TEXT"},
                                          {"realport", "INTEGER"},
                                          {"WebPort", "INTEGER"},
                                          {"MediaPort", "INTEGER"},
                                          {"LoginPortType", "INTEGER"}};
    for (const auto &c : cols) {
        if (yddb::hasColumn(q, QStringLiteral("TDevForCMSLogin"), QLatin1String(c[0])))
            continue;
        q.exec(QStringLiteral("ALTER TABLE TDevForCMSLogin ADD %1 %2").arg(QLatin1String(c[0]), QLatin1String(c[1])));
    }
}

YdDevForCMSLogins::YdDevForCMSLogins(QObject *parent) : QObject(parent)
{
    QList<YdDevForCMSLogin *> loaded;
    YdDevForCMSLoginTable t;
    t.loadAll(&loaded);
    for (YdDevForCMSLogin *l : qAsConst(loaded)) {
        auto *e = new YdDevForCMSLogin;
        e->copyFrom(*l);
        e->m_password = YdDevForCMSLoginTable::readPassword(l->m_password);
        m_entries << e;
        delete l;
    }
}

YdDevForCMSLogins::~YdDevForCMSLogins() { qDeleteAll(m_entries); }

YdDevForCMSLogin *YdDevForCMSLogins::findById(qint64 id) const
{
    for (YdDevForCMSLogin *e : m_entries)
        if (e->m_id == id)
            return e;
    return nullptr;
}

YdDevForCMSLogin *YdDevForCMSLogins::find(const QString &ip, int port) const
{
    for (YdDevForCMSLogin *e : m_entries)
        if (e->m_ip == ip && e->m_port == port)
            return e;
    return nullptr;
}

bool YdDevForCMSLogins::findByAddress(const QString &ip, int port, int *realPort, int *loginPortType, int *webPort,
                                      int *mediaPort)
{
    YdDevForCMSLogin *e = find(ip, port);
    if (!e)
        return false;
    m_current = e;
    *realPort = e->m_realPort;
    *loginPortType = e->m_loginPortType;
    *webPort = e->m_webPort;
    *mediaPort = e->m_mediaPort;
    return true;
}

void YdDevForCMSLogins::resetPorts(const QString &ip, int port)
{
    YdDevForCMSLogin *e = find(ip, port);
    if (!e)
        return;
    m_current = e;
    e->m_realPort = -1;
    e->m_webPort = 0;
    e->m_mediaPort = 0;
    e->m_loginPortType = 3;
    updateLogin(e);
}

bool YdDevForCMSLogins::addLogin(YdDevForCMSLogin *entry)
{
    YdDevForCMSLoginTable t;
    if (!t.insertLogin(entry))
        return false;
    m_entries << entry;
    return true;
}

bool YdDevForCMSLogins::clearLastLogin()
{
    YdDevForCMSLoginTable t;
    return t.clearLastLogin();
}

bool YdDevForCMSLogins::updateLogin(YdDevForCMSLogin *entry)
{
    YdDevForCMSLoginTable t;
    return t.updateLogin(entry);
}

void YdDevForCMSLogins::removeLogin(qint64 id)
{
    YdDevForCMSLoginTable t;
    t.deleteLogin(id);
    for (int i = m_entries.size() - 1; i >= 0; --i)
        if (m_entries[i]->m_id == id) {
            if (m_current == m_entries[i])
                m_current = nullptr;
            delete m_entries.takeAt(i);
        }
}
