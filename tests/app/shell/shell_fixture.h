#pragma once
// Set-up shared by the shell's tests: the program's English texts and an
// encrypted base database made from the program's template.

#include "test_support.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

class YdUser;

// Start-up step lists read as one line in a failed expectation.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << l.join(" | ").toStdString(); }
QT_END_NAMESPACE

// Loads the program's English text table (once per process).
void useProgramTexts();

class ShellDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Adds an account and returns it as stored (the caller owns it).
    // `edit` may change the page flags before the row is written.
    YdUser *addAccount(const QString &name, int type, const std::function<void(YdUser &)> &edit = {});

    yd::test::TempDir dir;
};
