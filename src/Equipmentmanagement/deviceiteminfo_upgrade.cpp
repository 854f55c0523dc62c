// Firmware: the check for newer firmware (device web API or the maker's
// SDK), the notice in the device list, the upgrade dialog, the online
// upgrade with its key exchange and progress poll, and the upgrade from a
// local file with its result after the device came back.
#include "deviceiteminfo.h"

#include "devauthcontext.h"
#include "device_login_mode.h"
#include "deviceapienv.h"
#include "deviceduetimers.h"
#include "devicerecordenv.h"
#include "language_text.h"
#include "yd_clock.h"
#include "yddevparamwrap.h"

#include <QDebug>
#include <QTimer>

namespace {
// The value of m_portType for a device reached through the SDK. Such a device gets no web API
// request from this code: the check and the start are handed to the device object, and the key and
// progress requests return at once.
constexpr int kUpgradeTransportSdk = 2;
// Request index of a check the operator started.
constexpr int kOperatorUpgradeCheck = 235;

// Results of an upgrade from a local file, kept in m_fileUpgradeCode. upgradeStatusRsp stores the
// job's own codes in the same field, so a new value here must not collide with a code the job
// reports.
enum UpgradeCode {
    CodeUpgraded = 1,
    CodeFileNotOpened = 2,
    CodeStarted = 4,
    CodeSameVersion = 5,
    CodeNotBack = 8,
    CodeTransferComplete = 19,
};

// A missing key or a value that is not a string reads as empty text, which the version tests below
// take as "version not known".
QString summaryText(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toString(); }

// data.NewFtpUpgradeFile of an SDK "getFtpUpgradeInfo" message; -1 for any
// other message.
int parseFtpUpgradeInfo(const QJsonObject &json)
{
    if (json.value(QLatin1String("msgType")).toString() != QLatin1String("getFtpUpgradeInfo")) {
        qDebug() << "DeviceIteminfo::recvFtpUpgradeInfo" << "reason:" << json.value(QLatin1String("reason")).toString();
        return -1;
    }
    // toInt gives 0 when the field is missing, so a message of the right type without it counts as
    // "no new file". The callers treat 0 and -1 alike.
    return json.value(QLatin1String("data")).toObject().value(QLatin1String("NewFtpUpgradeFile")).toInt();
}
} // namespace

// Picks the request path, notes who is waiting for the answer and posts the request under the
// given index, by which upgradeReply later recognises the answer. False means that no check was
// started and the web branch left the pending flags alone.
bool DeviceIteminfo::requestUpgradeCheck(bool automatic, int index)
{
    // A device on the SDK port has no web API to ask: its check goes through
    // the device object (the row's upgrade button and its new-firmware
    // notice land here once the automatic check has answered).
    if (m_portType == kUpgradeTransportSdk)
        return DeviceApiEnv::instance()->startSdkUpgradeCheck(this, automatic);
    // The customer flags come before the device's own ability: with customerFlagA set,
    // supportFtpUpgrade() is not asked at all. A device that matches none of the three gets no
    // request.
    const DeviceApiSettings &s = DeviceApiEnv::settings();
    QString path;
    if (s.customerFlagA)
        path = QStringLiteral("/API/Maintenance/AutoUpgrade/Check");
    else if (s.customerFlagB)
        path = QStringLiteral("/API10/Maintenance/FtpUpgrade/Check");
    else if (m_paramWrap && m_paramWrap->supportFtpUpgrade())
        path = QStringLiteral("/API/Maintenance/FtpUpgrade/Check");
    else
        return false;
    if (!m_httpObj)
        return false;
    // The user's check already asked the device: a further click waits for
    // the same answer instead of opening a second dialog later.
    // Only the check answers this record reads (171, 235) are waited for.
    const bool answered = index == 171 || index == 235;
    if (!automatic && answered && m_upgrade.userCheckPending)
        return false;
    m_upgrade.setMode(automatic);
    // Whose check the answer belongs to decides whether a failure is told:
    // the record's own check after a login fails silently, the operator's
    // is told. An automatic check sent while the operator still waits for
    // an answer leaves the failure to be told.
    m_autoUpgradeCheck = automatic && !m_upgrade.userCheckPending;
    // An operator's check under another index sets neither flag. upgradeReply clears
    // userCheckPending for 171 and 235 alone, so for any other index the flag would stay set and
    // turn away later clicks.
    if (automatic)
        m_upgrade.checkPending = true;
    else if (answered)
        m_upgrade.userCheckPending = true;
    postHttpRequest(path, QJsonObject(), index, 20);
    return true;
}

// Joins an automatic check that is still running, if there is one, and sends a request of its own
// otherwise. The short circuit keeps a joined check from being asked twice.
bool DeviceIteminfo::startOperatorUpgradeCheck()
{
    // Its answer must come back as a check answer (the routes of 171 and
    // 235): under any other index it would be read as something else.
    return checkFirmwareUpgrade(false) == 1 || requestUpgradeCheck(false, kOperatorUpgradeCheck);
}

// Takes the answers of the web requests, told apart by index. An online upgrade runs 236 (key),
// then 172 (start), then the progress timer; 171 and 235 are answers of a check. Indexes 234 and
// 243 are passed on by the signal and need nothing more here. The signal goes out before the
// record acts, so listeners also see refused answers.
void DeviceIteminfo::upgradeReply(int index, QJsonObject obj, int res)
{
    if (index == 172 || index == 234 || index == 236 || index == 243)
        emit sendftpUpgradeInfo(index, obj, res);

    if (index == 236) {
        if (res != 0)
            return;
        const QJsonArray keys = obj.value(QLatin1String("data")).toObject().value(QLatin1String("Key_lists")).toArray();
        QJsonObject auth;
        if (!keys.isEmpty()) {
            const QJsonObject key = keys.first().toObject();
            const int seq = key.value(QLatin1String("seq")).toInt();
            // The salt, seq and iteration count come from the device's first key and have to be
            // set before enc_salt is called. The same seq goes back beside the cipher, so that the
            // two stay matched.
            DevAuthContext ctx;
            ctx.setSalt(key.value(QLatin1String("key")).toString().toLatin1(), seq,
                        key.value(QLatin1String("iter")).toInt(), true);
            const QString cipher = QString::fromLatin1(ctx.enc_salt(m_password.toUtf8(), true));
            auth = QJsonObject{{"base_secondary_authentication", QJsonObject{{"seq", seq}, {"cipher", cipher}}}};
        } else {
            auth = QJsonObject{{"secondary_authentication", m_password}};
        }
        if (m_portType != kUpgradeTransportSdk)
            postHttpRequest(QStringLiteral("/API/Maintenance/FtpUpgrade/Upgrade"),
                            QJsonObject{{"version", "1.0"}, {"data", auth}}, 172, 20);
        return;
    }
    // ftpProgressTimer() stands last in the condition: it is called for an accepted answer alone,
    // and its result is tested before m_ftpProgressTimer is used.
    if (index == 172) {
        // A refused upgrade (wrong password, no firmware) is answered with
        // HTTP 200 too: only an accepted one starts the progress poll.
        if (res == 0 && obj.value(QLatin1String("htt_status")).toInt() == 200
            && obj.value(QLatin1String("result")).toString() == QLatin1String("success") && ftpProgressTimer())
            m_ftpProgressTimer->start();
        return;
    }
    if (index != 171 && index != 235)
        return;
    // The answer of a check that a logout forgot (the operator moved on)
    // lands nowhere.
    if (!m_upgrade.checkPending && !m_upgrade.userCheckPending) {
        qDebug() << "DeviceIteminfo::upgradeReply" << "answer of a check no longer waited for";
        return;
    }
    // Cleared before the result is looked at, so that after a failure as well as a success the
    // operator can ask again.
    m_upgrade.userCheckPending = false;

    if (res != 0 || obj.value(QLatin1String("result")).toString() != QLatin1String("success")) {
        // The text is chosen in order: a reason, translated where it is known; then the error
        // code; then the general failure text. An answer with neither reason nor code, such as a
        // timeout, therefore still shows text 2343 instead of an empty toast.
        if (!m_autoUpgradeCheck) {
            const QString reason = obj.value(QLatin1String("reason")).toString();
            if (!reason.isEmpty()) {
                showCheckVersionError(reason);
            } else {
                QString code = obj.value(QLatin1String("error_code")).toString();
                if (DeviceApiEnv::settings().customerFlagB && code == QLatin1String("pack_download_fialed"))
                    code = languageText(2757);
                // A device that failed without saying why (no answer, an
                // HTTP error): "Failed to check for a new version."
                if (code.isEmpty())
                    code = languageText(2343);
                DeviceRecordEnv::instance()->showToast(code, false);
            }
        }
        // m_ftpUpgradeState is left as it was: a failed check neither raises nor removes the
        // new-firmware notice.
        m_upgrade.setUpgradeInfo(QJsonObject(), false);
        // Tells which shape the stored answer has: 1 is the summary built from a web API answer, 0
        // the raw SDK message. checkFirmwareUpgrade picks its parser by it, so it must change
        // together with the stored answer.
        m_upgradeInfoKind = 1;
        DeviceDueTimers::instance().cancel(this, DeviceDueTimers::FirmwareCheckTurn);
        if (m_upgrade.mode == 2)
            DeviceApiEnv::instance()->hideWaiting();
        return;
    }
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    QString oldVersion = data.value(QLatin1String("cur_version")).toString();
    // The running version may come under either name. With firm_version "1.0", new_version "1.1"
    // and no has_new_firmware flag, leaving out this step would make showUpgradeInfo stop for want
    // of an old version.
    if (oldVersion.isEmpty())
        oldVersion = data.value(QLatin1String("firm_version")).toString();
    // These keys are the form that is stored: showUpgradeInfo reads them now and
    // checkFirmwareUpgrade reads them again later, so a renamed key must change in all three
    // places.
    const QJsonObject summary{{"OldVersion", oldVersion},
                              {"NewVersion", data.value(QLatin1String("new_version")).toString()},
                              {"model", data.value(QLatin1String("device_type")).toString()},
                              {"message", data.value(QLatin1String("new_version_tips")).toString()},
                              {"has_new_firmware", data.value(QLatin1String("has_new_firmware")).toBool()},
                              {"lang_strs", data.value(QLatin1String("lang_strs")).toObject()}};
    showUpgradeInfo(summary, false, index, false);
}

// Known reasons are replaced by a translated text, for example CHK_VER_RES_TIMEOUT by text 2345.
// An unknown reason is shown as the device sent it.
void DeviceIteminfo::showCheckVersionError(const QString &reason)
{
    static const struct {
        const char *reason;
        int text;
    } texts[] = {{"CHK_VER_RES_VERINFOERROR", 2342},
                 {"CHK_VER_RES_NETWORKERROR", 373},
                 {"CHK_VER_RES_CHECKERROR", 2343},
                 {"CHK_VER_RES_NO_NEWVER", 2344},
                 {"CHK_VER_RES_TIMEOUT", 2345}};
    QString text = reason;
    for (const auto &t : texts)
        if (reason == QLatin1String(t.reason))
            text = languageText(t.text);
    DeviceRecordEnv::instance()->showToast(text, false);
}

// Serves a fresh web API answer (fromPreview false) and a stored one reopened by
// checkFirmwareUpgrade (fromPreview true). It stores the summary, sets the notice state and then
// decides whether a dialog opens. In m_ftpUpgradeState, 1 means that the notice is shown and 2
// that the check was answered without one.
void DeviceIteminfo::showUpgradeInfo(const QJsonObject &summary, bool popup, int index, bool fromPreview)
{
    // In any login mode but 0 the summary is handed on by signal, and the record's state, its
    // timer and the waiting window stay untouched.
    if (DeviceLoginMode != 0) {
        emit upgradeByDevLogin(summary, popup);
        return;
    }
    DeviceApiEnv *env = DeviceApiEnv::instance();
    DeviceRecordEnv *rec = DeviceRecordEnv::instance();
    DeviceDueTimers::instance().cancel(this, DeviceDueTimers::FirmwareCheckTurn);
    if (m_upgrade.mode == 2)
        env->hideWaiting();
    // Starts from "no notice"; the code below raises it to 1 when the answer supports that. A
    // notice from an earlier check thus disappears once an answer no longer bears it out.
    m_ftpUpgradeState = 2;
    rec->refreshDevice(this, 12);

    const QString oldVersion = summaryText(summary, "OldVersion");
    const QString newVersion = summaryText(summary, "NewVersion");
    const bool has = summary.value(QLatin1String("has_new_firmware")).toBool();
    m_upgrade.setUpgradeInfo(summary, false);
    m_upgradeInfoKind = 1;
    // Two known versions or the flag are needed to go on. Old "1.0" with an empty new version
    // stops here; with has_new_firmware set it continues, and the dialog shows text 2470 in place
    // of the version.
    if (!((!oldVersion.isEmpty() && !newVersion.isEmpty()) || has))
        return;
    if (fromPreview && oldVersion == newVersion)
        return;

    bool noticeOnly = false;
    // An answer nobody is waiting for: mode 1 with "1.0" against "1.1" raises the notice and,
    // without popup, opens no dialog.
    if (!fromPreview && m_upgrade.mode <= 1) {
        if (oldVersion != newVersion || has) {
            m_ftpUpgradeState = 1;
            rec->refreshDevice(this, 12);
        }
        noticeOnly = true;
    }
    // Two conditions must hold: the caller wants a popup or the answer is more than a notice, and
    // either the mode is 2 or the index is not 235. The preview passes popup true and index 171,
    // so it gets through in any mode.
    if (!(popup || !noticeOnly) || !(m_upgrade.mode == 2 || index != 235))
        return;

    UpgradeDialogSpec spec;
    spec.layout = 0;
    spec.followsHttpUpgrade = true;
    // Equal versions open the page with a plain text instead of an offer, even when
    // has_new_firmware is set.
    if (!oldVersion.isEmpty() && oldVersion == newVersion) {
        spec.progressPage = true;
        spec.progressText = languageText(DeviceApiEnv::settings().customerFlagB ? 2681 : 553);
    } else {
        const QJsonObject langs = summary.value(QLatin1String("lang_strs")).toObject();
        if (langs.isEmpty()) {
            const QString model = summaryText(summary, "model").trimmed();
            spec.model = model.isEmpty() ? QString() : languageText(554) + model;
            spec.oldVersion = oldVersion.isEmpty() ? QString() : languageText(555) + oldVersion;
            spec.newVersion = languageText(556) + (newVersion.isEmpty() ? languageText(2470) : newVersion);
            spec.message = summaryText(summary, "message");
        } else {
            // The device's own text in the set language, or else in English, takes the place of
            // the separate fields. It goes into newVersion whole; model, old version and message
            // stay empty.
            QString text = langs.value(DeviceApiEnv::settings().languageCode).toString();
            if (text.isEmpty())
                text = langs.value(QLatin1String("ENU")).toString();
            spec.newVersion = text;
        }
    }
    const int result = env->runUpgradeDialog(this, spec);
    // While the dialog was open the state could be 2. A result of -1 brings the notice back,
    // provided there is something to offer.
    if (result == -1 && (oldVersion != newVersion || has)) {
        m_ftpUpgradeState = 1;
        rec->refreshDevice(this, 12);
    }
}

// The SDK counterpart of showUpgradeInfo. With bPreview the message is a stored one, so there is
// no running check to close.
void DeviceIteminfo::recvFtpUpgradeInfo(QJsonObject json, bool bPreview)
{
    DeviceApiEnv *env = DeviceApiEnv::instance();
    if (!bPreview)
        env->closeSdkUpgradeCheck(this); // the answer of the check is in
    DeviceDueTimers::instance().cancel(this, DeviceDueTimers::FirmwareCheckTurn);
    if (m_upgrade.mode == 2)
        env->hideWaiting();
    // Placed after the waiting window is hidden and before the record is refreshed or a dialog
    // opened, neither of which is to happen while the program quits.
    if (DeviceRecordEnv::quitting())
        return;
    DeviceRecordEnv *rec = DeviceRecordEnv::instance();
    m_ftpUpgradeState = 2;
    rec->refreshDevice(this, 12);
    const int available = parseFtpUpgradeInfo(json);
    m_upgrade.setUpgradeInfo(json, false);
    m_upgradeInfoKind = 0;
    // Without a preview or a waiting operator, new firmware raises just the notice, and "nothing
    // new" stays silent. With one of them both outcomes open a dialog: the offer, or the page with
    // text 533.
    const bool dialog = bPreview || m_upgrade.mode == 2;
    UpgradeDialogSpec spec;
    if (available != 0 && available != -1) {
        if (!dialog) {
            m_ftpUpgradeState = 1;
            rec->refreshDevice(this, 12);
            return;
        }
        spec.layout = 1;
        spec.model = languageText(557);
    } else {
        if (!dialog)
            return;
        spec.layout = 0;
        spec.progressPage = true;
        spec.progressText = languageText(533);
    }
    env->runUpgradeDialog(this, spec);
}

// Does two jobs. With bPreview it reopens the dialog from the stored answer: 2 means that no
// notice is set or that the answer was passed on for display, 0 that the stored answer offers
// nothing. Without bPreview it joins a running automatic check: 1 when there was one, 0 when the
// caller has to send its own.
int DeviceIteminfo::checkFirmwareUpgrade(bool bPreview)
{
    if (bPreview) {
        if (m_ftpUpgradeState != 1)
            return 2;
        const QJsonObject stored = m_upgrade.upgradeInfo;
        if (stored.isEmpty())
            return 0;
        if (m_upgradeInfoKind == 0) {
            const int a = parseFtpUpgradeInfo(stored);
            if (a != 0 && a != -1) {
                recvFtpUpgradeInfo(stored, true);
                return 2;
            }
            return 0;
        }
        const QString oldVersion = summaryText(stored, "OldVersion");
        const QString newVersion = summaryText(stored, "NewVersion");
        if ((!oldVersion.isEmpty() && !newVersion.isEmpty() && oldVersion != newVersion)
            || stored.value(QLatin1String("has_new_firmware")).toBool()) {
            showUpgradeInfo(stored, true, 171, true);
            return 2;
        }
        return 0;
    }
    if (!m_upgrade.checkPending)
        return 0;
    // Turns the running automatic check into the operator's: mode 2 lets its answer open a dialog,
    // and the cleared m_autoUpgradeCheck lets a failure be told. Both are needed, as the request
    // itself was sent as a silent one.
    m_upgrade.mode = 2;
    m_autoUpgradeCheck = false;
    return 1;
}

// On the SDK port one query starts the upgrade, and flag chooses which. For other devices flag has
// no effect and the web exchange begins with the key request.
void DeviceIteminfo::startUpgrade(bool flag)
{
    if (m_portType == kUpgradeTransportSdk)
        DeviceApiEnv::instance()->sdkSimpleQuery(this, flag ? 320 : 361);
    else
        requestUpgradeKey();
}

void DeviceIteminfo::requestUpgradeKey()
{
    if (m_portType == kUpgradeTransportSdk)
        return;
    // With customerFlagA a single request starts the upgrade, with no key exchange. Otherwise the
    // answer under 236 makes upgradeReply encode the password and send the actual upgrade request.
    if (DeviceApiEnv::settings().customerFlagA)
        postHttpRequest(QStringLiteral("/API/Maintenance/AutoUpgrade/Set"),
                        QJsonObject{{"version", "1.0"}, {"data", QJsonObject()}}, 243, 20);
    else
        postHttpRequest(QStringLiteral("/API/Maintenance/TransKey/Get"),
                        QJsonObject{{"version", "1.0"}, {"data", QJsonObject{{"type", QJsonArray{"base_salt"}}}}},
                        236, 20);
}

// Asks once. The answer comes back under 234 and is passed on by sendftpUpgradeInfo; upgradeReply
// does not stop the poll on it, stopftpTimer does.
void DeviceIteminfo::getftpUpgradeProgress()
{
    if (m_portType == kUpgradeTransportSdk)
        return;
    postHttpRequest(QStringLiteral("/API/Maintenance/FtpUpgrade/Progress"),
                    QJsonObject{{"version", "1.0"}, {"data", QJsonObject()}}, 234, 20);
}

void DeviceIteminfo::stopftpTimer()
{
    if (m_ftpProgressTimer)
        m_ftpProgressTimer->stop();
}

// Starts an upgrade from a local file. In m_batchUpgradeState 1 means running, 2 finished with a
// result and 0 no result. The timers of an earlier run are stopped first, so that a late tick
// cannot end the new one.
void DeviceIteminfo::startFileUpgrade(const QString &filePath)
{
    if (m_upgradeTimeoutTimer)
        m_upgradeTimeoutTimer->stop();
    if (m_upgradeRefreshTimer)
        m_upgradeRefreshTimer->stop();
    // All state is set before the job starts: upgradeStatusRsp ends an upgrade in state 1 alone,
    // so an early failure reported before this would be lost.
    m_batchUpgradeState = 1;
    m_fileUpgradeCode = CodeStarted;
    m_fileUpgradeProgress = 0;
    // compareVersion judges the upgrade by this copy, as m_version may hold the new version by
    // then.
    m_versionBeforeUpgrade = m_version;
    if (DeviceApiEnv::instance()->startUpgradeJob(this, filePath)) {
        qDebug() << "openFile:" << true;
        return;
    }
    m_batchUpgradeState = 2;
    m_fileUpgradeSuccess = false;
    m_fileUpgradeCode = CodeFileNotOpened;
    if (QTimer *t = upgradeRefreshTimer())
        t->start();
    emit upgradeOver(qulonglong(m_id));
}

void DeviceIteminfo::stopFileUpgrade(const QString &text)
{
    // Just a running upgrade becomes a failed one; a result that is already there is kept. The job
    // is told to stop in either case.
    if (m_batchUpgradeState == 1) {
        m_batchUpgradeState = 2;
        m_fileUpgradeProgress = 0;
        m_fileUpgradeSuccess = false;
    }
    DeviceApiEnv::instance()->stopUpgradeJob(this, text);
    if (m_upgradeTimeoutTimer)
        m_upgradeTimeoutTimer->stop();
    if (QTimer *t = upgradeRefreshTimer())
        t->start();
}

void DeviceIteminfo::upgradeProgress(int, int value)
{
    m_fileUpgradeProgress = value;
    DeviceRecordEnv::instance()->refreshDevice(this, 7);
    // 100 means that the file has arrived, not that the device runs it. The timer started here
    // marks the wait for the device's return, and compareVersion does nothing unless it is active.
    if (value == 100) {
        qDebug() << "Upgrade Complete1:" << m_id << yd::Clock::instance().now();
        m_fileUpgradeCode = CodeTransferComplete;
        if (QTimer *t = upgradeTimeoutTimer())
            t->start();
    }
}

// Each code is stored, but 1 and 12 end nothing, nor does a code that arrives when no upgrade is
// running. Any other code in state 1 ends the upgrade as failed, so upgradeOver goes out once even
// if more codes follow.
void DeviceIteminfo::upgradeStatusRsp(int, int code)
{
    m_fileUpgradeCode = code;
    if (code == 1 || code == 12 || m_batchUpgradeState != 1)
        return;
    m_batchUpgradeState = 2;
    m_fileUpgradeSuccess = false;
    m_fileUpgradeProgress = 0;
    DeviceRecordEnv::instance()->refreshDevice(this, 7);
    if (m_upgradeTimeoutTimer)
        m_upgradeTimeoutTimer->stop();
    if (QTimer *t = upgradeRefreshTimer())
        t->start();
    emit upgradeOver(qulonglong(m_id));
}

void DeviceIteminfo::compareVersion()
{
    qDebug() << "Upgrade Complete2:" << m_id << yd::Clock::instance().now();
    // An active timer means that the transfer reached 100 and no result is in yet. Calls at other
    // times have nothing to judge and change nothing.
    if (!m_upgradeTimeoutTimer || !m_upgradeTimeoutTimer->isActive())
        return;
    m_upgradeTimeoutTimer->stop();
    m_fileUpgradeProgress = 0;
    emit upgradeOver(qulonglong(m_id));
    // With either version unknown there is nothing to compare, so the upgrade ends without a
    // result instead of counting as failed.
    if (m_version.isEmpty() || m_versionBeforeUpgrade.isEmpty()) {
        m_batchUpgradeState = 0;
        return;
    }
    m_batchUpgradeState = 2;
    if (QTimer *t = upgradeRefreshTimer())
        t->start();
    // "1.0" before and "1.1" now is a success with CodeUpgraded; "1.0" both times is a failure
    // with CodeSameVersion. Any difference counts, a lower version too.
    m_fileUpgradeSuccess = m_version != m_versionBeforeUpgrade;
    m_fileUpgradeCode = m_fileUpgradeSuccess ? CodeUpgraded : CodeSameVersion;
    DeviceRecordEnv *rec = DeviceRecordEnv::instance();
    rec->refreshDevice(this, 6);
    rec->refreshDevice(this, 7);
    rec->refreshDevice(this, 4);
}
