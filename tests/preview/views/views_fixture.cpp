#include "views_fixture.h"

#include "databasewrap.h"
#include "language_text.h"
#include "ydcruiseplans.h"
#include "ydtreeviewmodel.h"

#include <QDir>
#include <QFile>
#include <QWidget>
#include <QSqlQuery>

namespace viewstest {

void ViewsDb::SetUpTestSuite()
{
    if (!languageTextTable() || languageTextTable()->count == 0)
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
}

void copyTemplate(const QString &file)
{
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + QStringLiteral("/sqldatabase/base.db"), file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void openBase(const QString &file, bool first)
{
    DataBaseWrap::setDatabaseKey("ViewsTestKey0123456789");
    DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("base"));
    w->setCreateKey(first);
    w->open(file);
}

void closeBase()
{
    YdCruisePlans::reset();
    ydTreeViewModel::install(nullptr);
    DataBaseWrap::release(QStringLiteral("base"));
}

bool execBase(const QString &sql)
{
    bool ok = false;
    DataBaseWrap::instance(QStringLiteral("base"))->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        ok = q.exec(sql);
    });
    return ok;
}

void saveScreenshot(QWidget *w, const QString &name)
{
    const QString folder = yd::test::binDir() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QLatin1Char('/') + name));
}

void ViewsDb::SetUp()
{
    YdPreviewEnv::install(&env);
    cruisePlanRunCounts().clear();
    file = dir.file(QStringLiteral("base.db"));
    copyTemplate(file);
    openBase(file, true);
}

void ViewsDb::TearDown()
{
    closeBase();
    YdPreviewEnv::install(nullptr);
    cruisePlanRunCounts().clear();
}

void ViewsDb::restart()
{
    m_triggers.clear();
    closeBase();
    openBase(file, false);
}

QVariant ViewsDb::scalar(const QString &sql)
{
    QVariant out;
    DataBaseWrap::instance(QStringLiteral("base"))->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (q.exec(sql) && q.next())
            out = q.value(0);
    });
    return out;
}

bool ViewsDb::exec(const QString &sql) { return execBase(sql); }

void ViewsDb::failWrites(const QString &table, const QString &op)
{
    const QString name = QStringLiteral("fail_%1_%2").arg(table, op);
    ASSERT_TRUE(exec(QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                         .arg(name, op, table)));
    m_triggers << name;
}

void ViewsDb::healWrites()
{
    for (const QString &t : qAsConst(m_triggers))
        exec(QStringLiteral("DROP TRIGGER ") + t);
    m_triggers.clear();
}

} // namespace viewstest
