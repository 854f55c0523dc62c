#pragma once
// The firmware-upgrade state a device record keeps between its upgrade
// checks: the check mode, whether a check is pending, the upgrade JSON the
// last check stored and the SDK session of a running check.

#include "json_document.h"

#include <QByteArray>
#include <QJsonDocument>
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
    // The last answer of the FTP road's check in its common form.
    QJsonObject answer;

    void setMode(bool automatic) { mode = automatic ? 1 : 2; }
    void setUpgradeInfo(const QJsonObject &json, bool pending)
    {
        upgradeInfo = json;
        checkPending = pending;
    }
    // The device's reply text of the FTP road's check (remote test 626) in
    // the common form {"msgType": "getFtpUpgradeInfo", "data":
    // {"NewFtpUpgradeFile": n}}, n being the reply's "status" (0 without
    // one); non-zero means the server holds a new firmware file. A text that
    // is no JSON gives an empty object and leaves the last answer.
    QJsonObject toFtpUpgradeInfo(const QByteArray &text)
    {
        QJsonParseError error{};
        const QJsonDocument doc = yd::json::parse(text, &error);
        if (error.error != QJsonParseError::NoError)
            return QJsonObject();
        qint64 file = 0;
        if (doc.isObject()) {
            const QJsonValue status = doc.object().value(QLatin1String("status"));
            if (!status.isNull() && !status.isUndefined())
                file = qint64(quint32(status.toVariant().toLongLong()));
        }
        answer = QJsonObject{{"msgType", "getFtpUpgradeInfo"}, {"data", QJsonObject{{"NewFtpUpgradeFile", file}}}};
        return answer;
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
