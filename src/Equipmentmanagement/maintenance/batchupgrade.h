#pragma once
// The firmware-upgrade job of one device: keeps the transport that matches
// the device's protocol, hands it the task, starts and stops it and passes
// its progress and status on unchanged.

#include "upgradebase.h"

#include <QObject>
#include <QPointer>

class batchUpgrade : public QObject {
    Q_OBJECT
public:
    explicit batchUpgrade(QObject *parent = nullptr);

    void setTask(const UpgradeTask &task);
    // Bytes per chunk of the raw HTTP transport; nothing for the others.
    void setChunkSize(int bytes);
    static bool loadFile(const QString &path);
    void start();
    void stop();

    UpgradeBase *upgrader() const { return m_upgrader; }
    const UpgradeTask &task() const { return m_task; }

signals:
    void currentProgress(int number, int value);
    void upgradeStatus(int number, int code);

private:
    void ensureUpgrader();

    QPointer<UpgradeBase> m_upgrader;
    UpgradeTask m_task;
    int m_protocol = 0;
};
