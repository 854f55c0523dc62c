#pragma once
// The views and tours over a real main database: the template copied into a
// test folder and opened through the program's own "base" connection, with
// a restart that drops the registries and the connection and opens the same
// file again. Writes can be made to fail with a temporary trigger.

#include "../preview_fixture.h"
#include "test_support.h"

#include <QStringList>
#include <QVariant>

#include <functional>

class Dialog_Base;
#include <gtest/gtest.h>

namespace viewstest {

// The main database made from the template at `file` and opened (first:
// encrypted on the way), or opened again after closeBase().
void openBase(const QString &file, bool first);
// Drops the registries and closes the connection.
void closeBase();
void copyTemplate(const QString &file);
// One statement on the open main database.
bool execBase(const QString &sql);
// `w` as the operator sees it, into build/screenshots/.
void saveScreenshot(QWidget *w, const QString &name);

class ViewsDb : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // As the program starts again: registries and connection gone, the
    // same database file opened anew.
    void restart();
    QVariant scalar(const QString &sql);
    int count(const QString &table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }
    bool exec(const QString &sql);
    // Makes every `op` ("INSERT", "UPDATE", "DELETE") on `table` fail on
    // this connection until healWrites().
    void failWrites(const QString &table, const QString &op);
    void healWrites();
    // Runs `drive` on the next modal frame that shows (its title goes to
    // `titles`); a frame left open is closed.
    void whenDialogShows(std::function<void(Dialog_Base *)> drive);
    // Clicks the confirmation box's yes (true) or cancel button.
    void whenConfirmShows(bool yes);
    QStringList titles;

    previewtest::TestPreviewEnv env;
    yd::test::TempDir dir;
    QString file;

private:
    QStringList m_triggers;
};

} // namespace viewstest
