#pragma once
// The attendance tests' ground: the UI texts, a user ini file of the test's
// own, a copy of the template base database with the program's own
// connection, the computer's time zone switched for a scope, and records as
// the recorders send them.

#include "databasewrap.h"
#include "language_text.h"
#include "model_settings.h"
#include "test_support.h"
#include "ydattendanceconfigtable.h"

#include <QDateTime>
#include <QFile>
#include <QJsonObject>
#include <QSettings>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace atttest {

inline void loadTexts()
{
    static const bool loaded = [] {
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        return true;
    }();
    (void)loaded;
}

// The computer's zone for the scope; the previous one comes back after.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

// Seconds since 1970 of a device wall-clock time (the device sends its
// local time as if it were UTC).
inline qint64 deviceSeconds(const QDate &d, const QTime &t) { return QDateTime(d, t, Qt::UTC).toSecsSinceEpoch(); }

// A face match of `faceId` from `start` lasting `minutes`.
inline QJsonObject capture(int faceId, const QDate &d, const QTime &start, int minutes = 1, int channel = 0)
{
    const qint64 s = deviceSeconds(d, start);
    return QJsonObject{{"MatchedFaceId", faceId},
                       {"StartTime", double(s)},
                       {"EndTime", double(s + minutes * 60)},
                       {"Chn", channel}};
}

// Sign-in window 07:00-09:00, sign-out window 17:30-23:00, ten minutes of
// tolerance each way, Saturday and Sunday off, three rest periods written
// but none on.
inline YdAttendanceBasicRules officeRules()
{
    YdAttendanceBasicRules r;
    r.weekendSettings = 32 | 64;
    r.late = 10;
    r.leaveEarly = 10;
    r.inEffectiveStart = QTime(7, 0);
    r.inEffectiveEnd = QTime(9, 0);
    r.outEffectiveStart = QTime(17, 30);
    r.outEffectiveEnd = QTime(23, 0);
    r.onDutyTime = QTime(8, 30);
    r.offDutyTime = QTime(17, 30);
    r.restTime = "08:00-08:30 12:00-13:00 17:00-18:00";
    r.restConfig = 0;
    return r;
}

// The user ini file under `folder` and a copy of the template base database
// beside it, opened with the program's own connection ("base").
inline void openTestBase(const QString &folder)
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder + "/config");
    Model_Settings::setOrganizationName("zeztest");
    Model_Settings::setApplicationName("vmsclient");
    Model_Settings::resetStore();
    DataBaseWrap::setDatabaseKey("TestKey0123456789abc");
    const QString target = folder + "/base.db";
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/base.db", target));
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap *w = DataBaseWrap::instance("base");
    w->setCreateKey(true);
    w->open(target);
}

class AttendanceDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadTexts();
        m_oldOrg = Model_Settings::organizationName();
        m_oldApp = Model_Settings::applicationName();
        ASSERT_NO_FATAL_FAILURE(openTestBase(dbDir.path()));
        config = std::make_unique<ydAttendanceConfigTable>();
    }
    void TearDown() override
    {
        config.reset();
        DataBaseWrap::release("base");
        setPersian(false);
        Model_Settings::resetStore();
        Model_Settings::setOrganizationName(m_oldOrg);
        Model_Settings::setApplicationName(m_oldApp);
    }
    static void setPersian(bool on)
    {
        Model_Settings::qsettings()->setValue("function-customize/LanguageCurrent", on ? 0x200000 : 1);
    }
    bool execBase(const QString &sql)
    {
        bool ok = false;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) { ok = QSqlQuery(db->database()).exec(sql); });
        return ok;
    }
    QVariant scalarBase(const QString &sql)
    {
        QVariant v;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            if (q.exec(sql) && q.next())
                v = q.value(0);
        });
        return v;
    }

    yd::test::TempDir dbDir;
    std::unique_ptr<ydAttendanceConfigTable> config;

private:
    QString m_oldOrg, m_oldApp;
};

} // namespace atttest
