#pragma once
// Local recording tests: the user ini under a temporary folder, picture and
// video roots in it, a text table whose text N reads "tN", and the toast
// service whose last text the tests read.

#include "model_settings.h"
#include "test_support.h"

#include <QString>
#include <gtest/gtest.h>

namespace lrtest {

class LocalRecordTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores a user setting at once.
    void set(const SettingEntry &entry, const QVariant &value);
    Model_Settings *settings() const;
    void setProfile(int position, bool on);
    // The text of the last toast; empty when none was shown since SetUp.
    QString lastToast() const;

    yd::test::TempDir dir;
    QString pictureRoot, videoRoot;
};

} // namespace lrtest
