#pragma once
// The device of device-login mode as the title bar sees it for its firmware
// notices: whether it can be upgraded, the answers of its firmware checks,
// where those answers are kept, and the upgrade prompt. The program installs
// a source that wires one to the device-login record.

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// What the upgrade prompt shows: the lines of new firmware (empty lines
// hidden), or one message.
struct TitleBarUpgradePrompt {
    bool ftp = false;
    bool messageOnly = false;
    QString model, oldVersion, newVersion, notes;
    QString message;
};

class TitleBarDevice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // HTTP or FTP upgrade support reported by the device.
    virtual bool supportsUpgrade() const = 0;
    // The record's upgrade notice state: 1 selects the quiet notice.
    virtual int noticeState() const = 0;
    // The record stops waiting for a check answer (timer, busy indicator).
    virtual void stopUpgradeWait() = 0;
    // Keeps the answer in the record's upgrade object (online or FTP check).
    virtual void storeAnswer(const QJsonObject &answer, bool onlineCheck) = 0;
    // The operator declined new firmware: it is offered again from the button.
    virtual bool upgradePending() const = 0;
    virtual void setUpgradePending(bool pending) = 0;
    // The record handles the upgrade state (asked by the operator or not).
    virtual void handleUpgradeState(bool pending) = 0;
    // Runs the prompt modally over `parent`; its result (-1 declined or closed).
    virtual int runPrompt(const TitleBarUpgradePrompt &prompt, QWidget *parent) = 0;

    // The device of device-login mode, null when there is none.
    static void setSource(std::function<TitleBarDevice *()> source);
    static TitleBarDevice *current();

signals:
    void upgradeAnswer(QJsonObject answer, bool popup);
    void ftpUpgradeAnswer(QJsonObject answer);
};
