#pragma once
// A fresh encrypted base.db from the template per test, a text table in which
// text n reads "text n", and a clean login context with recording hooks.

#include "databasewrap.h"
#include "test_support.h"
#include "yd_clock.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

class QLineEdit;
class YdUser;

namespace logintest {

// Makes an account row; returns its ID.
qint64 addAccount(const QString &name, const QString &password, int type);
// One value of a query on the "base" thread.
QVariant scalar(const QString &sql);
bool exec(const QString &sql);

// Where an operator may start editing a field that holds a remembered
// password: real key presses and clicks that place the cursor, or delete,
// before the new password is typed.
struct FirstEdit {
    const char *name;
    std::function<void(QLineEdit *)> before;
};
QList<FirstEdit> firstEditsAnywhere();

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    yd::test::TempDir dir;
    yd::ManualClock clock;
    std::unique_ptr<yd::ScopedClock> clockGuard;
    QStringList toasts;  // failure toasts, in order
    QStringList logLines;
};

} // namespace logintest
