#pragma once
// The saved CMS-login user names in the main database: removal of one name.
#include "mailsettingsstore.h" // DatabaseJobRunner

#include <QObject>

class YdUserForCMSLoginTable : public QObject {
    Q_OBJECT
public:
    // `runner` hands jobs to the main database's connection thread.
    explicit YdUserForCMSLoginTable(DatabaseJobRunner runner, QObject *parent = nullptr);
    // Returns at once; the deletion runs later on the connection thread.
    void removeUser(const QString &name);
    // What the job runs on a connection.
    static bool removeUserOn(QSqlDatabase &db, const QString &name);

private:
    DatabaseJobRunner m_runner;
};
