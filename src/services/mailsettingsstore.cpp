#include "mailsettingsstore.h"

#include "storedpassword.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>

namespace {
// Marks a Password value of the earlier cipher (AES-128 block by block, no
// nonce); still read, never written. Older rows than that hold the password
// in clear.
const QString kEarlierMarker = QStringLiteral("enc1:");
} // namespace

SqlMailSettingsStore::SqlMailSettingsStore(DatabaseJobRunner runner)
    : m_runner(std::move(runner))
{
}

QString SqlMailSettingsStore::passwordToColumn(const QString &password)
{
    if (password.isEmpty())
        return QString("");
    if (!yd::storedpw::hasAppKey())
        return QString(); // no key: the password cannot be kept, the save is refused
    // The sealed form takes SMTP app passwords and tokens past 32 bytes too.
    return yd::storedpw::encodeStoredPassword(password);
}

QString SqlMailSettingsStore::passwordFromColumn(const QString &column)
{
    // A sealed value that does not open (another key, a changed text) gives
    // no password rather than garbage.
    if (yd::storedpw::isSealedForm(column))
        return yd::storedpw::decodeStoredPassword(column);
    if (!column.startsWith(kEarlierMarker))
        return column; // written by an older installation: clear text
    const auto decoded = QByteArray::fromBase64Encoding(column.mid(kEarlierMarker.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    QByteArray buf = decoded.decoded;
    if (!decoded || buf.isEmpty() || buf.size() % 16 != 0 || !yd::storedpw::hasAppKey())
        return QString();
    aesDecryptWithAppKey(reinterpret_cast<unsigned char *>(buf.data()), buf.size());
    const int zero = buf.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? buf : buf.left(zero));
}

bool SqlMailSettingsStore::loadFrom(QSqlDatabase &db, MailInfo &info)
{
    QSqlQuery q(db);
    if (q.exec("SELECT count(*) from sqlite_master WHERE type='table' AND name='EMailTable'") && q.next()
        && q.value(0).toInt() == 0) {
        QSqlQuery c(db);
        c.exec("CREATE TABLE EMailTable(ID INTEGER,Switch INTEGER,Encryption INTEGER,Port INTEGER,Server TEXT,"
               "UserName TEXT,Password TEXT,Sender TEXT,Receiver1 TEXT,Receiver2 TEXT,Receiver3 TEXT,Interval INTEGER);");
        c.exec("INSERT INTO EMailTable VALUES(1,0,0,25,'','','','','','','',0);");
    }
    QSqlQuery s(db);
    if (!s.exec("SELECT * FROM EMailTable LIMIT 1;") || !s.next())
        return false;
    info.enabled = s.value(1).toInt() != 0;
    info.encryption = quint8(s.value(2).toUInt());
    info.port = quint16(s.value(3).toUInt());
    info.server = s.value(4).toString();
    info.userName = s.value(5).toString();
    const QString column = s.value(6).toString();
    info.password = passwordFromColumn(column);
    info.sender = s.value(7).toString();
    info.receivers = QStringList{s.value(8).toString(), s.value(9).toString(), s.value(10).toString()};
    info.interval = quint8(s.value(11).toUInt());
    // A password of an earlier form (clear text, or the cipher without a
    // nonce) is sealed anew as soon as it has been read, not only when the
    // operator next saves the tab.
    if (!info.password.isEmpty() && !yd::storedpw::isSealedForm(column)) {
        const QString sealed = passwordToColumn(info.password);
        QSqlQuery u(db);
        u.prepare("UPDATE EMailTable SET Password=:pw WHERE Password=:old");
        u.bindValue(":pw", sealed);
        u.bindValue(":old", column);
        if (sealed.isNull() || !u.exec())
            qWarning() << "mail settings: the password stays in its earlier form:" << u.lastError().text();
    }
    return true;
}

bool SqlMailSettingsStore::saveTo(QSqlDatabase &db, const MailInfo &info)
{
    const QString password = passwordToColumn(info.password);
    if (password.isNull())
        return false;
    auto bindAll = [&](QSqlQuery &q) {
        q.bindValue(":sw", info.enabled ? 1 : 0);
        q.bindValue(":enc", int(info.encryption));
        q.bindValue(":port", int(info.port));
        q.bindValue(":server", info.server);
        q.bindValue(":user", info.userName);
        q.bindValue(":pw", password);
        q.bindValue(":sender", info.sender);
        q.bindValue(":r1", info.receivers.value(0));
        q.bindValue(":r2", info.receivers.value(1));
        q.bindValue(":r3", info.receivers.value(2));
        q.bindValue(":iv", int(info.interval));
    };
    QSqlQuery q(db);
    q.prepare("UPDATE EMailTable SET Switch=:sw,Encryption=:enc,Port=:port,Server=:server,UserName=:user,"
              "Password=:pw,Sender=:sender,Receiver1=:r1,Receiver2=:r2,Receiver3=:r3,Interval=:iv");
    bindAll(q);
    if (!q.exec())
        return false;
    if (q.numRowsAffected() > 0)
        return true;
    // The table lost (or never got) its one row, for instance when a start
    // ended between making the table and inserting it: the settings go into
    // a new row instead of nowhere.
    QSqlQuery insert(db);
    insert.prepare("INSERT INTO EMailTable(ID,Switch,Encryption,Port,Server,UserName,Password,Sender,Receiver1,"
                   "Receiver2,Receiver3,Interval) VALUES(1,:sw,:enc,:port,:server,:user,:pw,:sender,:r1,:r2,:r3,:iv)");
    bindAll(insert);
    return insert.exec();
}

void SqlMailSettingsStore::load(std::function<void(bool, MailInfo)> done)
{
    m_runner(
        [done](QSqlDatabase &db) {
            MailInfo info;
            const bool ok = loadFrom(db, info);
            done(ok, ok ? info : MailInfo{});
        },
        false);
}

bool SqlMailSettingsStore::save(const MailInfo &info)
{
    bool ok = false;
    m_runner([&](QSqlDatabase &db) { ok = saveTo(db, info); }, true);
    return ok;
}
