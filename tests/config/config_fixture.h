#pragma once
// A settings sandbox (user ini in a temporary folder, the record's folders
// under a temporary home), a text table whose text N reads "tN", the toast
// service, and a configuration environment that records what the pages ask
// of the program.

#include "configenv.h"
#include "test_support.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

class QWidget;

namespace configtest {

// A file's bytes, or a marker no file of the tests holds when it is missing.
inline QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class TestConfigEnv : public ConfigEnv {
public:
    const YdDevParamWrap *deviceLoginAbilities() const override { return device; }
    bool hasLargeGpu() const override { return largeGpu; }
    void refreshRecordFolders(const QString &picture, const QString &video) override
    {
        folders << picture + "|" + video;
        if (programFolders)
            ConfigEnv::refreshRecordFolders(picture, video);
    }
    QString autostartFolder() const override { return autostart; }
    QString programPath() const override { return program; }
    bool confirm(QWidget *, const QString &text, const QString &) override
    {
        questions << text;
        return answer;
    }
    QString chooseFolder(QWidget *, const QString &, const QString &) override { return folder; }
    QString chooseFile(QWidget *, const QString &, const QString &) override { return file; }
    QString chooseFolderOnly(QWidget *parent, const QString &start) override
    {
        return realChooser ? ConfigEnv::chooseFolderOnly(parent, start) : folder;
    }
    QString askPassword(QWidget *, bool import) override { return import ? importPassword : exportPassword; }
    void showWaiting(QWidget *, int seconds) override { waitSeconds = seconds; }

    void playKeptSound(QObject *, const QString &file) override { plays << "kept " + file; }
    void stopKeptSound(QObject *) override { plays << "stop"; }
    void playSoundOnce(const QString &file) override { plays << "once " + file; }

    QStringList plays;
    const YdDevParamWrap *device = nullptr;
    bool realChooser = false;   // the program's own folder chooser instead of `folder`
    bool largeGpu = false;
    bool programFolders = false;   // the program's own refresh of the disk list as well
    bool answer = true;
    QStringList folders, questions;
    QString autostart, program, folder, file, exportPassword, importPassword;
    int waitSeconds = 0;
};

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The stored value as a new start of the program reads it from the file.
    QVariant storedAfterRestart(const QString &key);
    bool storedAtAll(const QString &key);
    // The text of the last toast; empty when none was shown.
    QString lastToast() const;
    void setProfile(int flag, bool on = true);
    // Saves a screenshot of `w` as build/screenshots/<name>.png.
    void screenshot(QWidget *w, const QString &name);

    yd::test::TempDir dir;
    TestConfigEnv env;
};

} // namespace configtest
