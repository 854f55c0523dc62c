#pragma once
// Where the e-mail settings live: the one row of "EMailTable" in the main
// database. The manager talks to this interface; SqlMailSettingsStore is the
// database form, tests may hand in their own.
#include "ydsmtpclient.h"

#include <QSqlDatabase>
#include <functional>

class MailSettingsStore {
public:
    virtual ~MailSettingsStore() = default;
    // Reads the settings without blocking the caller; `done` runs later (on
    // any thread) with ok=false and defaults when reading failed.
    virtual void load(std::function<void(bool ok, MailInfo info)> done) = 0;
    // Writes the settings and waits for the result.
    virtual bool save(const MailInfo &info) = 0;
};

// Runs a job with the connection of the main database, on the thread that
// owns it; `wait` says whether the caller blocks until it ran.
using DatabaseJobRunner = std::function<void(std::function<void(QSqlDatabase &)> job, bool wait)>;

class SqlMailSettingsStore : public MailSettingsStore {
public:
    explicit SqlMailSettingsStore(DatabaseJobRunner runner);
    void load(std::function<void(bool ok, MailInfo info)> done) override;
    bool save(const MailInfo &info) override;

    // The load and save statements on one connection (what the jobs run).
    static bool loadFrom(QSqlDatabase &db, MailInfo &info);
    static bool saveTo(QSqlDatabase &db, const MailInfo &info);

    // The Password column: the password in the sealed stored form, whose
    // marker tells it from the earlier cipher's "enc1:" values and from the
    // clear text of older installations (both still read; loadFrom seals
    // them anew). A null column means the password cannot be stored (no
    // application key).
    static QString passwordToColumn(const QString &password);
    static QString passwordFromColumn(const QString &column);

private:
    DatabaseJobRunner m_runner;
};
