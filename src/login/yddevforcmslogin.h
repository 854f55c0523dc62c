#pragma once
// Devices logged into from the login window before (TDevForCMSLogin of
// base.db), offered again with their ports and, when asked, the password.

#include <QList>
#include <QObject>
#include <QSqlQuery>

class YdDevForCMSLogin : public QObject {
    Q_OBJECT
public:
    explicit YdDevForCMSLogin(QObject *parent = nullptr) : QObject(parent) {}
    void copyFrom(const YdDevForCMSLogin &o);

    qint64 m_id = 0;
    QString m_ip;
    QString m_newP2PID;
    QString m_user;
    QString m_password; // clear text in memory; encoded in the table
    int m_port = 0;
    int m_realPort = 0;
    bool m_rememberPwd = false;
    bool m_lastLogin = false;
    int m_loginPortType = 3;
    int m_mediaPort = 0;
    int m_webPort = 0;
};

class YdDevForCMSLoginTable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void loadAll(QList<YdDevForCMSLogin *> *list);
    bool insertLogin(YdDevForCMSLogin *entry);
    bool updateLogin(const YdDevForCMSLogin *entry);
    bool clearLastLogin();
    void deleteLogin(qint64 id);
    static void upgradeSchema(QSqlQuery &query);

    // Password column form: the device credential codec; a password is kept
    // only when the entry asks to remember it. Older clear-text values are
    // read as they stand.
    static QString storedPassword(const YdDevForCMSLogin *entry);
    static QString readPassword(const QString &column);
};

class YdDevForCMSLogins : public QObject {
    Q_OBJECT
public:
    explicit YdDevForCMSLogins(QObject *parent = nullptr);
    ~YdDevForCMSLogins() override;

    YdDevForCMSLogin *findById(qint64 id) const;
    bool findByAddress(const QString &ip, int port, int *realPort, int *loginPortType, int *webPort, int *mediaPort);
    void resetPorts(const QString &ip, int port);
    bool addLogin(YdDevForCMSLogin *entry);
    bool clearLastLogin();
    bool updateLogin(YdDevForCMSLogin *entry);
    void removeLogin(qint64 id);

    const QList<YdDevForCMSLogin *> &entries() const { return m_entries; }
    YdDevForCMSLogin *current() const { return m_current; }

private:
    YdDevForCMSLogin *find(const QString &ip, int port) const;
    QList<YdDevForCMSLogin *> m_entries;
    YdDevForCMSLogin *m_current = nullptr;
};
