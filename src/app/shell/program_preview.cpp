#include "program_preview.h"
#include "program_facelist.h"
#include "program_startup.h"

#include "device_login_mode.h"
#include "deviceiteminfo.h"
#include "logenv.h"
#include "model_servicelocator.h"
#include "model_settings.h"
#include "previewenv.h"
#include "ydlocalalarmtable.h"
#include "ydlocalrecordfileinfotable.h"
#include "previewvideosettingdialog.h"
#include "previewvideosettingenv.h"
#include "ydptzcontrolbarhooks.h"
#include "simpplayback.h"
#include "widget_playback.h"
#include "ydpreviewdevctl.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "httpobj.h"
#include "ydlightwidget.h"
#include "ydlog.h"
#include "ydtreemodel.h"

#include <QSettings>

namespace yd::shell {

namespace {

class ProgramVideoSettingEnv : public PreviewVideoSettingEnv {
public:
    void logImageSetting(const ydChannelData *channel) override
    {
        if (channel)
            if (YdLog *log = YdLog::instance())
                log->logImageSetting(logChannelOf(*channel));
    }
    void refreshChannelItem(ydChannelData *channel) override
    {
        if (ydTreeModel *tree = Model_ServiceLocator::treeModel(); tree && channel)
            tree->refreshItem(channel);
    }
};

// The cell tools of the device controls, with the cell menu's image
// settings opening the channel settings panel, the cells' instant playback
// from remote playback, and the device tree's playback entry opening the
// remote playback page on the device.
class ProgramCellTools : public YdDevCtlTools {
public:
    PreviewInstantPlayback *createInstantPlayback(QWidget *parent) override { return new simpPlayback(parent); }
    void openRemotePlayback(quint64 groupId) override
    {
        ydTreeModel *tree = Model_ServiceLocator::treeModel();
        ydGroupData *group = tree ? tree->findGroup(groupId) : nullptr;
        if (!group)
            return;
        // As if the device had been dropped on the page's basic tab.
        if (auto *page = qobject_cast<Widget_Playback *>(openRemotePlaybackPage()))
            page->openDeviceInBasicTab(group);
    }
    void openImageSettings(PreviewVideo *video) override
    {
        if (video)
            openChannelSettings(video);
    }
};

// The cells' manual recordings go into the local record index and the
// day marks, their snapshots into the day marks, and live view starts and stops into the operation log.
class ProgramPreviewEnv : public YdPreviewEnv {
public:
    // The mark kind of manual recordings and snapshots in the local day marks.
    static constexpr int kManualRecordMark = 40;

    void recordingStarted(const ydChannelData *channel, const QString &path, const QDateTime &begin) override
    {
        if (!channel)
            return;
        const qint64 id = qint64(ydpreview::channelId(channel));
        if (YdLocalManualRecordFileInfoTable *index = Model_ServiceLocator::manualRecordFileTable()) {
            auto *record = new YdLocalRecordFileRecord;
            const DeviceIteminfo *device = deviceOfChannel(channel);
            record->GroupDevId = device ? device->m_id : 0;
            record->Factory = device ? device->m_loginType : 0;
            record->ChannelId = id;
            record->filePath = path;
            record->StartTime = begin;
            record->SaveStartTime = QDateTime::currentDateTime();
            index->addRecordingFile(record);
        }
        if (YdLocalAlarmTable *marks = Model_ServiceLocator::localAlarmTable())
            marks->beginRecordMark(begin.date(), id, kManualRecordMark);
    }
    void snapshotSaved(const ydChannelData *channel, const QDate &day) override
    {
        if (channel)
            if (YdLocalAlarmTable *marks = Model_ServiceLocator::localAlarmTable())
                marks->markDay(day, qint64(ydpreview::channelId(channel)), kManualRecordMark, 0);
    }
    void recordingFinished(const ydChannelData *channel, const QDateTime &end) override
    {
        if (!channel)
            return;
        // A stop the device refused leaves a deleted file: its open record
        // is dropped unwritten (no end time) and no day is marked.
        const qint64 id = qint64(ydpreview::channelId(channel));
        if (YdLocalManualRecordFileInfoTable *index = Model_ServiceLocator::manualRecordFileTable())
            index->finishRecordingFile(id, end);
        if (end.isValid())
            if (YdLocalAlarmTable *marks = Model_ServiceLocator::localAlarmTable())
                marks->endRecordMark(id, kManualRecordMark);
    }
    // The login device in device-login mode, else the device list's
    // devices; then any the page registered itself.
    QList<DeviceIteminfo *> devices() const override
    {
        QList<DeviceIteminfo *> out;
        if (DeviceLoginMode == 1) {
            if (DeviceIteminfo *login = Model_ServiceLocator::deviceLoginItem())
                out << login;
        } else if (YdEquipmentModel *list = Model_ServiceLocator::equipmentModel()) {
            out = list->allDevices();
        }
        for (DeviceIteminfo *d : YdPreviewEnv::devices())
            if (!out.contains(d))
                out << d;
        return out;
    }
    void logPreviewStart(const ydChannelData *channel) override
    {
        if (channel)
            if (YdLog *log = YdLog::instance())
                log->logPreviewStart(logChannelOf(*channel));
    }
    void logPreviewStop(const ydChannelData *channel) override
    {
        if (channel)
            if (YdLog *log = YdLog::instance())
                log->logPreviewStop(logChannelOf(*channel));
    }
};

// The light pop-ups read and write a channel's light durations through
// the web API client of the device record they are attached to.
bool postLightRequest(QObject *device, const QString &path, const QJsonObject &body, int index, int timeoutSeconds)
{
    auto *record = qobject_cast<DeviceIteminfo *>(device);
    httpObj *http = record ? record->httpClient() : nullptr;
    return http && http->postJson(path, body, index, timeoutSeconds, -1);
}

} // namespace

void installProgramPreview()
{
    YdLightWidget::setRequestPoster(postLightRequest);
    static ProgramPreviewEnv previewEnv;
    YdPreviewEnv::install(&previewEnv);
    static ProgramVideoSettingEnv settingEnv;
    // The channel settings panel follows the same customer switch as the
    // device search and the alarm pages of that customer's build.
    QSettings *store = Model_Settings::qsettings();
    settingEnv.koralBuild = store && store->value(QStringLiteral("build/customerKoral"), false).toBool();
    PreviewVideoSettingEnv::install(&settingEnv);
    static ProgramCellTools cellTools;
    YdPreviewCellTools::install(&cellTools);
    // The control bar's PTZ button opens one PTZ window per wall.
    static YdPtzControlBarHooks barHooks;
    YdControlBarHooks::install(&barHooks);
    installProgramFaceList();
}

} // namespace yd::shell
