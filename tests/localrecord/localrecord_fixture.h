#pragma once
// Local recording tests: the user ini under a temporary folder, picture and
// video roots in it, a text table whose text N reads "tN", and the toast
// service whose last text the tests read.

#include "model_settings.h"
#include "test_support.h"

#include <QEvent>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

namespace lrtest {

// The environment of the local recording tests, for fixtures built on other
// bases: the user ini under `dir`, the picture and video roots in it, the
// numbered text table and the toast service.
void installLocalEnvironment(const yd::test::TempDir &dir, QString *pictureRoot, QString *videoRoot);
void leaveLocalEnvironment();
QString lastToastText();
// Forgets the last toast (the pop-up exists only once something toasted).
void clearLastToast();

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

// Local recording tests on a real "Local" database copied from the template.
class LocalDbTest : public LocalRecordTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // One value of a query run on the "Local" thread; invalid when it failed.
    QVariant scalar(const QString &sql);
    bool execLocal(const QString &sql);
    QString dbPath;
};

// Collects the local playback events posted to it.
class EventSink : public QObject {
public:
    struct Got {
        int type;
        qint64 id;
        int value;
    };
    QList<Got> got;

protected:
    void customEvent(QEvent *e) override;
};

} // namespace lrtest
