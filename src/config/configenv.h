#pragma once
// What the configuration pages take from the program around them: the
// device of device-login mode, the graphics check, the local recording
// folders, the autostart entry's folder, and the operator's answer to a
// question. The program installs its own; the default covers the rest.

#include <QString>

class YdDevParamWrap;
class QObject;
class QWidget;

class ConfigEnv {
public:
    virtual ~ConfigEnv() = default;
    static ConfigEnv *instance();
    // Installs `env` (not owned); null restores the default.
    static void install(ConfigEnv *env);

    // The ability model of the device-login device; null when none.
    virtual const YdDevParamWrap *deviceLoginAbilities() const { return nullptr; }
    // A graphics adapter with more than 6000 MiB of its own memory.
    virtual bool hasLargeGpu() const;
    // The local recorder takes the configured picture and video folders
    // (just stored): the disk list's folder watches, which raise the low-disk
    // alarm, are replaced by the new ones.
    virtual void refreshRecordFolders(const QString &picture, const QString &video);
    // Where the desktop's autostart entries live ("$XDG_CONFIG_HOME/autostart").
    virtual QString autostartFolder() const;
    // The program started by the autostart entry.
    virtual QString programPath() const;
    // The folder chooser (export) and the file chooser (import), starting in
    // `start` with `filter`; empty when cancelled.
    virtual QString chooseFolder(QWidget *parent, const QString &start, const QString &filter);
    virtual QString chooseFile(QWidget *parent, const QString &start, const QString &filter);
    // The folder chooser that offers folders alone (recording folders).
    virtual QString chooseFolderOnly(QWidget *parent, const QString &start);
    // The bundle password: `import` false asks for a new one (5 to 8 digits).
    virtual QString askPassword(QWidget *parent, bool import);
    // The shared busy indicator over `anchor` for at most `seconds`.
    virtual void showWaiting(QWidget *anchor, int seconds) {}
    virtual void hideWaiting() {}
    // Test plays of alarm sounds: a sound kept for `owner` (made on first
    // use), a stop of it, and a one-shot play beside it.
    virtual void playKeptSound(QObject *owner, const QString &file);
    virtual void stopKeptSound(QObject *owner);
    virtual void playSoundOnce(const QString &file);
    // A confirmation box with `text` titled `title`; true on Yes/OK.
    virtual bool confirm(QWidget *parent, const QString &text, const QString &title);
};
