#pragma once
// Set-up shared by the shell's tests: the program's English texts and an
// encrypted base database made from the program's template.

#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>

class YdUser;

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
