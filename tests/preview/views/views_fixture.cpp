/*
 * Gives a ViewsDb test a database copied from the template, and the means to query it, break it
 * and answer dialogs. SetUp() installs the environment before it opens the copy, and TearDown()
 * undoes this in reverse. The database is reached under one shared name, so one is open at a time.
 * restart() closes and reopens the same file, which keeps saved rows but drops the plans and tree
 * model held in memory.
 */
#include "views_fixture.h"

#include "databasewrap.h"
#include "dialog_base.h"
#include "widget_dialogbase.h"
#include "language_text.h"
#include "ydcruiseplans.h"
#include "ydtreeviewmodel.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QFile>
#include <QWidget>
#include <QSqlQuery>

namespace viewstest {

void ViewsDb::SetUpTestSuite()
{
    // The table is shared by the whole process, so it is loaded only if still missing or empty.
    if (!languageTextTable() || languageTextTable()->count == 0)
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
}

void copyTemplate(const QString &file)
{
    // QFile::copy() does not overwrite, so the target must not exist yet.
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + QStringLiteral("/sqldatabase/base.db"), file));
    // The copy inherits the template's permissions, which may be read-only.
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
    // The result stays false if the callback does not run.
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
    // Temporary triggers end with their connection, so their names are forgotten too.
    m_triggers.clear();
    closeBase();
    openBase(file, false);
}

QVariant ViewsDb::scalar(const QString &sql)
{
    // A failed query or an empty result gives an invalid QVariant.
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
    // The trigger aborts each such statement: table "t" with "INSERT" gives fail_t_INSERT, until
    // healWrites() or a restart.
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

void ViewsDb::whenDialogShows(std::function<void(Dialog_Base *)> drive)
{
    // Call this before the action that opens the dialog; the timer fires inside the dialog's event
    // loop.
    QTimer::singleShot(0, [this, drive] {
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (!dlg) {
            ADD_FAILURE() << "no dialog shown";
            return;
        }
        titles << dlg->titleBar()->titleLabel()->text();
        drive(dlg);
        // A dialog that drive() left open would block the test, so it is closed as cancelled.
        if (dlg->isVisible())
            dlg->done(-1);
    });
}

void ViewsDb::whenConfirmShows(bool yes)
{
    whenDialogShows([yes](Dialog_Base *dlg) {
        auto *box = qobject_cast<Widget_ConfirmBox *>(dlg->content());
        ASSERT_TRUE(box);
        QTest::mouseClick(yes ? box->yesButton() : box->cancelButton(), Qt::LeftButton);
    });
}

} // namespace viewstest
