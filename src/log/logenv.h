#pragma once
// What the logs take from the subsystems around them: the current user and
// the account list (login), the shared device tree with its log-search check
// marks, and the toast service. The program installs an implementation that
// forwards to its models; the default one reads the login context and has no
// tree. Tests install their own.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

class QAbstractItemModel;
class QObject;
class QModelIndex;
class QWidget;
class DeviceIteminfo;
class ydChannelData;
class YdUser;

// A copy of what a log needs of one channel item of the tree, taken on the
// GUI thread when a search starts or an entry is written.
struct LogChannel {
    qint64 id = -1;       // the TGroupChannel row (GroupChannelID)
    qint64 groupId = -1;  // the device's entry in the tree (GroupID)
    qint64 deviceId = -1; // the device record (GroupDeviceID)
    QString name;
};
LogChannel logChannelOf(const ydChannelData &channel);

// A group (a device's entry) of the tree.
struct LogGroup {
    qint64 id = -1;
    QString name;
};

struct LogUser {
    qint64 id = 0;
    QString name;
    int type = 0; // 0 super user, 1 normal user
};

class LogEnv {
public:
    virtual ~LogEnv() = default;
    static LogEnv *instance();
    // Installs `env` (not owned); null restores the default one.
    static void install(LogEnv *env);

    // The logged-in account; false when there is none.
    virtual bool currentUser(LogUser *user) const;
    // Every account in the account list's order, the super user first.
    virtual QList<LogUser> accounts() const;

    // The shared device tree; false while it does not exist.
    virtual bool hasTree() const { return false; }
    // The group item registered under `groupId`; false when there is none.
    virtual bool findGroup(qint64 groupId, LogGroup *group) const { return false; }
    // Channels checked for a log search, in the order they were checked.
    virtual QList<LogChannel> logSearchChannels() const { return {}; }
    virtual void clearLogSearchChecks() {}

    // Failure (3000 ms) and success toasts.
    virtual void showMessage(const QString &text, bool success, int titleKind, int timeoutMs);
    // A yes/no question over `parent`; true for yes.
    virtual bool confirm(QWidget *parent, const QString &text, const QString &title);
    // The shared busy indicator over `anchor` for at most `seconds`.
    virtual void showWaiting(QWidget *anchor, int seconds) {}
    virtual void hideWaiting() {}

    // Devices whose own log can be searched (online, in the tree, not a
    // switch), in the device list's order. None without a device list.
    struct LogDevice {
        DeviceIteminfo *device = nullptr;
        QString name;
    };
    virtual QList<LogDevice> remoteLogDevices() const { return {}; }
};
