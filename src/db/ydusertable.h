/*
 * Declares the account record YdUser and YdUserTable, which loads and saves it. Besides their
 * return values, the query methods leave results in the table's public members, so a later call on
 * the same object can replace what an earlier one left there.
 */
#pragma once
// TUser of base.db: the program's own operator accounts.

#include <QList>
#include <QObject>
#include <QSqlQuery>
#include <QStringList>

class YdUser : public QObject {
    Q_OBJECT
public:
    explicit YdUser(QObject *parent = nullptr) : QObject(parent) {}
    // Copies every field; the copy starts unchecked in the account list.
    explicit YdUser(const YdUser &other);

    qint64 ID = 0;
    // 0 is the administrator, 1 a normal account; the queries of YdUserTable filter on these
    // values.
    quint8 Type = 1;
    qint64 LoginTimes = 0;
    QString Name, Password, LastLoginTime;
    bool AutoLogin = false, RememberPwd = false;
    qint32 PwdLength = 0;
    QString LastLoginPwd;
    // The defaults matter: accounts read from the old database have no columns for the last eight
    // flags and keep true.
    bool VehicleOP = true, FaceOP = true, GroupOP = true, LogOP = true, EmapOP = true, DeviceOP = true,
         LocalRecScheOP = true, AlarmConfig = true, GetReportOP = true, AISearchOP = true, DataAnalyzeOP = true,
         TopologyOP = true, AttendanceOP = true, AISceneOP = true, AIConfigOP = true, ChangePwdOP = true,
         UploadCloudOP = true;
    qint32 checkState = 0;
};

// Sort column of the account list (1 name, 2 type) and its orderings.
extern int userSortColumn;
bool userLessOrEqual(const YdUser *a, const YdUser *b);
bool userGreaterOrEqual(const YdUser *a, const YdUser *b);

class YdUserTable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QList<YdUser *> getAllUsers();
    QList<YdUser *> getNormalUsers();
    YdUser *getAdminUser();
    YdUser *getUserByName(const QString &name);
    YdUser *getUserByNameAndPassword(const QString &name, const QString &storedPassword);
    QStringList getUserNamesByLastLogin();
    int countUsers();
    bool insertUser(YdUser *user);
    bool updateUser(YdUser *user);
    bool updateAutoLogin(YdUser *user);
    bool deleteUserByName(const QString &name);
    YdUser *recordLogin(const QString &name, const QString &storedPassword, bool autoLogin, bool rememberPwd);
    // Static because it works entirely on the caller's query and touches no member.
    static void upgradeSchema(QSqlQuery &query);
    void getAllOldUsers(QList<YdUser *> *list);
    void loadOldUsers(QList<YdUser *> *list) { getAllOldUsers(list); }
    void addAllOldUsers(QList<YdUser *> *list);

    // Set by a successful insertUser.
    qint64 lastInsertId = 0;
    // Tells whether the last statement that recorded its outcome here ran; it does not say that a
    // row was changed.
    bool ok = false;
    // Shares its users with the list returned by the last successful list query and does not own
    // them.
    QList<YdUser *> rows;
    QStringList names;
    YdUser *user = nullptr;

private:
    QList<YdUser *> listQuery(const QString &where);
    YdUser *singleQuery(const QString &where, const QVariantList &values);
};
