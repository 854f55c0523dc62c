#pragma once
// The firmware-upgrade state a device record keeps between its upgrade
// checks: the check mode, whether a check is pending, the upgrade JSON the
// last check stored and the SDK session of a running check.

#include <QJsonObject>

class ydUpgrade {
public:
    // 1 automatic check, 2 a check the user started.
    int mode = 1;
    bool checkPending = false;
    // A check the user started waits for its answer: a second one is not sent.
    bool userCheckPending = false;
    // 2 while an upgrade dialog waits for the device, 0 after a failure or logout.
    int upgradeState = 0;
    QJsonObject upgradeInfo;
    void *session = nullptr;

    void setMode(bool automatic) { mode = automatic ? 1 : 2; }
    void setUpgradeInfo(const QJsonObject &json, bool pending)
    {
        upgradeInfo = json;
        checkPending = pending;
    }
    // What a connection loss or logout leaves: no dialog waits and no
    // upgrade JSON is kept.
    void reset()
    {
        upgradeState = 0;
        userCheckPending = false;
        setUpgradeInfo(QJsonObject(), false);
    }
};
