// Login success processing of a device record: what the device reported,
// its abilities, its channel records and the follow-up requests.
#include "date_text.h"
#include "deviceiteminfo.h"

#include "databasewrap.h"
#include "device_login_mode.h"
#include "devicerecordenv.h"
#include "json_document.h"
#include "model_settings.h"
#include "yd_clock.h"
#include "ydchanneldata.h"
#include "ydchannelright.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "ydgroupchtable.h"
#include "dbevents.h"

#include <QMutexLocker>
#include <memory>

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>

namespace {

bool successFlag(const QJsonValue &v)
{
    return v.isBool() ? v.toBool() : v.toInt() != 0;
}

bool arrayContains(const QJsonValue &v, const QString &text)
{
    const QJsonArray a = v.toArray();
    for (const QJsonValue &x : a)
        if (x.toString() == text)
            return true;
    return false;
}

QJsonObject parseText(const QJsonValue &v)
{
    return yd::json::parse(v.toString().toUtf8()).object();
}

void readWords(const QJsonValue &v, quint32 (&out)[8])
{
    const QJsonArray a = v.toArray();
    for (int i = 0; i < a.size() && i < 8; ++i)
        out[i] = quint32(a.at(i).toVariant().toULongLong());
}

const QJsonObject kVersionBody{{QStringLiteral("version"), QStringLiteral("1.0")},
                               {QStringLiteral("data"), QJsonObject()}};

} // namespace

void DeviceIteminfo::updateInfoBySuccess(const QJsonObject &info, DeviceIteminfo *owner)
{
    if (!owner)
        owner = this;
    DeviceRecordEnv *env = DeviceRecordEnv::instance();
    const DeviceRecordConfig &cfg = DeviceRecordEnv::config();

    m_needQueryInfo = true;
    env->connectP2pWatchdog(this);
    emit upgradeOnline();
    emit loginSuccess();
    m_closeCount = 0;
    if (!m_faceOperate)
        m_faceOperate = env->createFaceOperate(this);

    int channels = 0;
    int analog = 0;
    m_loginInfo = QJsonObject();
    if (m_conn) {
        m_conn->getDeviceInfo(m_loginInfo);
        m_conn->getChannelCounts(&channels, &analog);
    }
    channels = qMax(channels, 0);
    analog = qMax(analog, 0);

    m_sysChannelNum = uint(m_loginInfo.value(QStringLiteral("sys_channel_num")).toInt());
    m_magicChannelNum = m_loginInfo.value(QStringLiteral("magic_channel_num")).toInt();
    m_equipmentType = m_loginInfo.value(QStringLiteral("device_type")).toString();
    int kind = m_conn ? m_conn->getDeviceType() : m_devType;
    const bool kindChanged = kind != m_devType;
    if (m_name.isEmpty())
        m_name = m_address.isEmpty() ? m_p2pId : m_address;
    if (m_paramWrap)
        m_paramWrap->deviceText = m_loginInfo.value(QStringLiteral("DevVer")).toString();
    const bool isApiDev = successFlag(info.value(QStringLiteral("isApiDev")));

    if (kind == 0) {
        if (channels == 1)
            kind = 4;
        else if (channels > 1 && m_magicChannelNum + analog == 0)
            kind = 3;
    } else if (m_equipmentType == QLatin1String("IP Speaker")) {
        kind = 1000;
    }
    m_devType = kind;

    m_supportManualAlarm = false;
    m_acceptGzip = false;
    m_devTypeCode = 0;
    m_supportAiCc = m_supportHeatMap = m_supportHumanVehicleSearch = m_supportFaceAttribute = false;
    m_supportAiPidlcd = m_supportFaceAttendance = m_supportCcScenario = m_supportRecordTag = false;
    m_supportLicensePlate = m_supportSetMobiledev = m_supportEventchkSnap = false;
    m_supportDisarming = m_supportDisarmNewApi = false;
    m_aiPlaybackStreamType = 0;
    m_ftpUpgradeState = 0;

    bool autoOpen = true;
    bool zeroChannel = false;
    if (isApiDev) {
        const QJsonObject data = parseText(info.value(QStringLiteral("device_info")))
                                     .value(QStringLiteral("data")).toObject();
        m_supportManualAlarm = arrayContains(data.value(QStringLiteral("device_preview_ability")),
                                             QStringLiteral("manual_alarm"));
        m_acceptGzip = arrayContains(data.value(QStringLiteral("accepted_compress_encoding")), QStringLiteral("gzip"));
        m_devTypeCode = data.value(QStringLiteral("dev_type")).toVariant().toLongLong();
        m_supportLicensePlate = successFlag(data.value(QStringLiteral("support_license_plate")));
        qDebug() << "DeviceIteminfo::updateInfoBySuccess" << "support_license_plate:" << m_supportLicensePlate;
        m_mac = m_loginInfo.value(QStringLiteral("mac_addr")).toString().replace(QLatin1Char(':'), QLatin1Char('-'));
        qDebug() << "DeviceIteminfo::updateInfoBySuccess" << "Dev ip@@@:" << m_address << "MAC addr@@@:" << m_mac;
        const auto f = [this](const char *key) { return successFlag(m_loginInfo.value(QLatin1String(key))); };
        m_supportAiCc = f("support_ai_cc");
        m_supportHeatMap = f("support_heat_map");
        m_supportHumanVehicleSearch = f("support_human_vehicle_search");
        m_supportFaceAttribute = f("support_face_attribute");
        m_supportAiPidlcd = f("support_ai_pidlcd");
        m_supportFaceAttendance = f("support_face_attendance");
        m_supportCcScenario = f("support_cc_scenario");
        m_supportRecordTag = f("support_record_tag");
        m_supportSetMobiledev = f("support_set_mobiledev");
        m_supportEventchkSnap = f("support_eventchk_snap");
        m_supportDisarming = f("support_disarming");
        m_supportDisarmNewApi = f("support_disarm_new_api");
        m_aiPlaybackStreamType = m_loginInfo.value(QStringLiteral("client_ai_playback_streamtype")).toInt();
        if (m_loginInfo.contains(QStringLiteral("autoOpenPreview")))
            autoOpen = f("autoOpenPreview");
        if (f("support_ftp_upgrade")) {
            m_ftpUpgradeState = 2;
            env->refreshDevice(this, 12);
        }
        zeroChannel = f("ZeroChFlag");
        qDebug() << "DeviceIteminfo::updateInfoBySuccess" << m_equipmentType
                 << m_loginInfo.value(QStringLiteral("ProductName")).toString();
    } else {
        m_devTypeCode = m_loginInfo.value(QStringLiteral("dev_type")).toVariant().toLongLong();
        m_mac = m_loginInfo.value(QStringLiteral("MacAddr")).toString().replace(QLatin1Char(':'), QLatin1Char('-'));
        zeroChannel = m_loginInfo.value(QStringLiteral("ZeroChFlag")).toInt() == 1;
        if (zeroChannel) {
            ++channels;
            m_loginInfo[QStringLiteral("ChannelNum")] = channels;
        }
        autoOpen = true;
    }
    m_autoOpenPreview = autoOpen;
    if (m_paramWrap)
        m_paramWrap->hasZeroChannel = zeroChannel;

    startFollowUpRequests(kind);

    if ((kind == 4 || channels == 1) && (m_loginType == 0 || m_loginType == 6 || m_loginType == 7))
        env->markChannelServedBy(m_groupId, DeviceRecordEnv::ServedBySdk);

    if (m_paramWrap) {
        m_paramWrap->init(kind, m_loginInfo, sdkType(), isApiDev);
        const QJsonObject channelInfo = parseText(info.value(QStringLiteral("channel_info")));
        if (!channelInfo.isEmpty())
            m_paramWrap->applyChannelParams(channelInfo);
    }

    if (DeviceLoginMode == 1 && m_loginInfo.value(QStringLiteral("ISAdmin")).toInt() != 0) {
        const bool factoryPassword = cfg.relayMode && !cfg.factoryDefaultPassword.isEmpty() &&
                                     m_password == cfg.factoryDefaultPassword;
        const bool emptyPassword = m_password.isEmpty() && (cfg.emptyPasswordCancelA || cfg.emptyPasswordCancelB);
        if (factoryPassword || emptyPassword) {
            emit devLoginCancel(m_conn);
            m_loggedIn = false;
            m_firstLoginPending = false;
            return;
        }
    }

    m_offlineAlarmArmed = true;
    m_firstLoginPending = false;
    setConnStatus(1);
    m_loggedIn = true;
    emit sendSwitchStatus(0);
    m_secondLogin = true;
    m_offlineAnnounced = false;
    owner->m_onlineState = 0;
    int previewNum = 0;
    m_hasPreviewNum = m_paramWrap && m_paramWrap->previewChannelCount(&previewNum);
    m_previewNum = previewNum;

    bool update = kindChanged;
    if (channels == int(m_channelNum) && analog == m_analogNum) {
        queryDevInfoNow(update);
    } else {
        update = true;
        if (updateChannels(channels, analog))
            queryDevInfoNow(update);
    }
    emit updateChannelNumAndDevType(this, update);

    if (DeviceLoginMode == 1) {
        updateDevLoginChannels(-1, 0, true);
    } else {
        if (m_paramWrap) {
            m_supportFaceOp = m_paramWrap->supportFaceConfig();
            m_supportHumanVehicleSearch = m_paramWrap->supportHumanVehicleSearch();
        }
        if (m_supportEventchkSnap) {
            g_faceAlarmSupported = true;
            emit supportFaceAlarm();
        } else if (m_paramWrap && (m_paramWrap->supportFaceConfig() || m_paramWrap->supportHumanVehicleSearch() ||
                                   m_supportLicensePlate)) {
            if (!m_faceAlarmSession && m_conn)
                m_faceAlarmSession = env->openFaceAlarmReport(this);
            g_faceAlarmSupported = true;
            emit supportFaceAlarm();
        }
        env->updateDeviceChannelState(this, -1, true, 0);
        env->updateDeviceChannels(this);
        env->emitDevConnectStatusChange(m_id);
        env->reopenDeviceVideos(this);
    }

    m_loginTime = formatDateTime(yd::Clock::instance().now(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    emit sendConnectStatus(m_connStatus, false, m_p2pType);
    emit webConnectstatus(m_connStatus);

    if (m_portType == 2) {
        if (cfg.relayMode)
            m_customerId = 0;
        else
            askCustomerNumber();
    }
}

void DeviceIteminfo::startFollowUpRequests(int kind)
{
    if (DeviceRecordEnv::quitting() || !m_enabled)
        return;
    DeviceRecordEnv *env = DeviceRecordEnv::instance();
    if (kind == 7) {
        if (m_portType == 1) {
            postRequest(QStringLiteral("/API/switch/SystemConfig/General/Get"), QJsonObject(), 240);
            if (m_httpObj)
                postRequest(QStringLiteral("/API/switch/SystemConfig/DateTime/Get"), QJsonObject(), 164);
        }
        return;
    }
    if (kind == 1000)
        return;
    if (m_httpObj)
        postRequest(QStringLiteral("/API/Login/DevicePage/Get"), kVersionBody, 189);
    if (m_portType != 2)
        postRequest(QStringLiteral("/API/ChannelConfig/OSD/Range"),
                    QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")}}, 237);
    env->requestFaceGroupConfig(this, QStringLiteral("FDGroup_getInitGroupConfig_ZEZ"), 123);
    env->requestPlateGroupConfig(this, QStringLiteral("PlateGroup_getInitGroupConfig_ZEZ"), 223);
    if (m_httpObj && m_portType != 2) {
        postRequest(QStringLiteral("/API/SystemInfo/Base/Get"), QJsonObject(), 0);
        postRequest(QStringLiteral("/API/SystemConfig/User/Get"), QJsonObject(), 238);
    }
    if (m_supportDisarming)
        postRequest(m_supportDisarmNewApi ? QStringLiteral("/API/AlarmConfig/IPCDisarming/Get")
                                          : QStringLiteral("/API/AlarmConfig/Disarming/Get"),
                    kVersionBody, 266);
    if (m_loginType == 3 && kind == 4)
        askOnvifAbilities();
}

void DeviceIteminfo::firstLogin(const QJsonObject &info)
{
    m_activationPwd = successFlag(info.value(QStringLiteral("activation_pwd")));
    m_synActivationPwdEnable = successFlag(info.value(QStringLiteral("syn_activation_pwd_enable")));
    m_hasDefaultConnectPwd = successFlag(info.value(QStringLiteral("bHas_default_connect_pwd")));
    m_hasSystemDefaultPwd = successFlag(info.value(QStringLiteral("bHas_system_default_pwd")));
    if (DeviceLoginMode == 1)
        emit encInitPasswordApi(m_passwordEnc);
    m_firstLoginPending = true;
    setConnStatus(15);
    m_loggedIn = false;
    emit sendConnectStatus(15, false, m_p2pType);
}

int DeviceIteminfo::newChannelStreamType() const
{
    const Model_Settings *s = Model_Settings::instance();
    const int v = s ? settingIntValue(s->genLiveDefaultStream) : 1;
    return v == 1 ? 1 : (v == 2 ? 2 : 0);
}

bool DeviceIteminfo::newChannelRelayFlag(int index) const
{
    bool relay = false;
    if (m_paramWrap && m_paramWrap->channelAbilityFlag52(index))
        relay = false;
    if (DeviceRecordEnv::config().relayMode) {
        if (m_paramWrap && m_paramWrap->extraAbilityFlag)
            relay = true;
        if (isRelayExemptModel(DeviceLoginMode == 1))
            relay = false;
        if (m_relayMode == 1)
            relay = true;
    }
    return relay;
}

bool DeviceIteminfo::updateChannels(int channelNum, int analogNum)
{
    DeviceRecordEnv *env = DeviceRecordEnv::instance();
    const int streamType = newChannelStreamType();
    if (DeviceLoginMode == 1) {
        m_channelNum = uint(qMax(channelNum, 0));
        m_analogNum = analogNum;
        qDeleteAll(m_channels);
        m_channels.clear();
        for (int i = 0; i < channelNum; ++i) {
            auto *c = new ydChannelData();
            c->row.DeviceID = quint64(m_id);
            c->row.NO = quint64(i);
            c->row.Name = env->channelShortName(c, m_paramWrap && m_paramWrap->isZeroChannel(i));
            c->row.StreamType = quint64(streamType);
            c->relay = newChannelRelayFlag(i);
            m_channels << c;
        }
        return true;
    }

    qDeleteAll(m_newChannels);
    m_newChannels.clear();
    // No channel count at all is a device whose information could not be
    // read, not one without channels: its count stays, and with it every
    // channel shown as reported.
    if (channelNum <= 0 && m_channelNum > 0) {
        qDebug() << "DeviceIteminfo::updateChannels" << "no channel count reported, channels kept";
        return true;
    }
    const QSet<int> existing = env->existingChannelIndexes(m_id, qMax(channelNum, 0));
    // Fewer channels than before removes none of them: one low report (a
    // partial read, a licence change, a recorder answering with fewer
    // sources) must not take the channels' names, rights, alarm settings,
    // recording plans and map spots with it. The channels above the count
    // stay, shown as not reported (channelState), and are the same channels
    // when the device reports them again; the operator removes channels
    // that are really gone.
    if (channelNum < int(m_channelNum)) {
        m_channelNum = uint(qMax(channelNum, 0));
        return true;
    }
    if (analogNum != m_analogNum) {
        QList<YdChannelRecord *> rows;
        for (ydChannelData *c : env->channelsOfDevice(m_id)) {
            c->row.Name = env->channelShortName(c, m_paramWrap && m_paramWrap->isZeroChannel(c->channelIndex()));
            rows << &c->row;
        }
        if (!rows.isEmpty())
            ydgroupChTable().updateChannels(rows);
        m_analogNum = analogNum;
    }
    m_channelNum = uint(channelNum);
    for (int i = 0; i < channelNum; ++i) {
        if (existing.contains(i))
            continue;
        auto *c = new ydChannelData();
        c->row.DeviceID = quint64(m_id);
        c->row.GroupID = quint64(m_groupId);
        c->row.NO = quint64(i);
        c->row.Name = env->channelShortName(c, m_paramWrap && m_paramWrap->isZeroChannel(i));
        c->row.StreamType = quint64(streamType);
        c->relay = newChannelRelayFlag(i);
        m_newChannels << c;
    }
    if (m_newChannels.isEmpty())
        return true;
    insertNewChannelRows();
    return false;
}

void DeviceIteminfo::insertNewChannelRows()
{
    // The database thread works on copies of the rows, owned by the job: the
    // record may log in again or be destroyed before the rows are stored.
    // The answer reaches the record only while it is alive, and an answer
    // of an older login (other generation) is ignored.
    auto job = std::make_shared<ChannelRowsJob>();
    for (ydChannelData *c : qAsConst(m_newChannels))
        job->rows << c->row;
    m_channelRowsJob = job;
    const QByteArray generation = QByteArray::number(++m_channelRowsGeneration);
    std::shared_ptr<RecordLife> life = m_life;
    DataBaseWrap::instance(QStringLiteral("base"))->postSql([job, life, generation](ydDataBase *db) {
        {
            SqlTransaction t(db);
            for (YdChannelRecord &r : job->rows)
                job->ok = ydgroupChTable::insertChannelRow(&r, db) && job->ok;
        }
        QMutexLocker g(&life->mu);
        postDataBaseEvent(1032, 4, job->ok, life->record, generation.constData());
    });
}

void DeviceIteminfo::channelRowsStored(const QString &generation, bool ok)
{
    if (generation != QString::number(m_channelRowsGeneration) || !m_channelRowsJob)
        return;
    const QList<YdChannelRecord> &rows = m_channelRowsJob->rows;
    for (int i = 0; i < rows.size() && i < m_newChannels.size(); ++i)
        m_newChannels[i]->row.ID = rows[i].ID;
    m_channelRowsJob.reset();
    DeviceRecordEnv *env = DeviceRecordEnv::instance();
    QList<YdChannelRecord *> stored;
    QList<YdChannelRecord> storedCopies;
    for (ydChannelData *c : m_newChannels) {
        if (c->row.ID == 0)
            continue;
        env->insertChannel(c);
        stored << &c->row;
        storedCopies << c->row;
    }
    bool update = true;
    queryDevInfoNow(update);
    if (!stored.isEmpty()) {
        YdChannelRightTable().insertForAllUsers(stored);
        // The default alarm linkage of the new channels, in one transaction
        // of the "Alarm" connection; COMMIT only after a BEGIN that worked.
        DataBaseWrap::instance(QStringLiteral("Alarm"))->postSql([storedCopies](ydDataBase *db) {
            QSqlQuery q(db->database());
            if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                qDebug() << "DeviceIteminfo::channelRowsStored" << "sql errno:" << q.lastError().text();
                return;
            }
            DeviceRecordEnv::instance()->addDefaultAlarmConfigs(db, storedCopies);
            if (!q.exec(QStringLiteral("COMMIT")))
                qDebug() << "DeviceIteminfo::channelRowsStored" << "sql errno:" << q.lastError().text();
        });
    }
    if (!ok)
        qDebug() << "DeviceIteminfo::channelRowsStored" << "channel rows not all stored";
    if (DeviceLoginMode == 1) {
        updateDevLoginChannels(-1, 0, true);
    } else {
        env->updateDeviceChannelState(this, -1, true, 0);
        env->emitDevConnectStatusChange(m_id);
        env->updateDeviceChannels(this);
        env->reopenDeviceVideos(this);
    }
}

void DeviceIteminfo::updateDevLoginChannels(int chNo, int type, bool fromAbility)
{
    for (ydChannelData *c : m_channels) {
        if (chNo != -1 && c->channelIndex() != chNo)
            continue;
        const int status = m_paramWrap ? m_paramWrap->channelStatus(c->channelIndex()) : 0;
        int video = 2;
        bool online = false;
        if (fromAbility) {
            const int state = channelState(c->channelIndex());
            if (state == 2 || state == 3) {
                video = 0;
                online = true;
            } else if (state == 6) {
                video = 3;
                online = true;
            }
        } else {
            video = m_onlineState;
            online = m_onlineState == 0;
        }
        if (type == 0)
            c->setVideoState(video);
        c->setOnline(!online, status);
    }
    if (m_onlineState == 0 && DeviceLoginMode == 1) {
        qDebug() << "DeviceIteminfo::updateDevLoginChannels" << "open all video begin";
        emit openPreviewForDevLogin(chNo);
    }
}

DeviceUserRights DeviceIteminfo::deviceUserRights() const
{
    DeviceUserRights r;
    const auto u = [this](const char *key) {
        return quint32(m_loginInfo.value(QLatin1String(key)).toVariant().toULongLong());
    };
    r.previewChannel = u("PreviewChannel");
    r.playBackChannel = u("PlayBackChannel");
    r.backupChannel = u("BackupChannel");
    r.ptzControlChannel = u("PtzControlChannel");
    r.userPreview = successFlag(m_loginInfo.value(QStringLiteral("UserPreview")));
    r.userPlayBack = successFlag(m_loginInfo.value(QStringLiteral("UserPlayBack")));
    r.userBackup = successFlag(m_loginInfo.value(QStringLiteral("UserBackup")));
    r.userPtzControl = successFlag(m_loginInfo.value(QStringLiteral("UserPtzControl")));
    readWords(m_loginInfo.value(QStringLiteral("PreviewChannel_EX")), r.previewChannelEx);
    readWords(m_loginInfo.value(QStringLiteral("PlayBackChannel_EX")), r.playBackChannelEx);
    readWords(m_loginInfo.value(QStringLiteral("BackupChannel_EX")), r.backupChannelEx);
    readWords(m_loginInfo.value(QStringLiteral("PtzControlChannel_Ex")), r.ptzControlChannelEx);
    return r;
}
