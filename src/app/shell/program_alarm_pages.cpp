// The alarm configuration page (page 7) over the program's device list,
// channel tree, linkage records and schedule templates.

#include "program_alarms.h"
#include "alarmcustomerflags.h"

#include "alarmconfigpage.h"
#include "deviceiteminfo.h"
#include "device_login_mode.h"
#include "model_msghelper.h"
#include "model_servicelocator.h"
#include "model_settings.h"
#include "page_table.h"
#include "ipspeakermanager.h"
#include "texttoaudiofilemanager.h"
#include "ydchannelalarmconfig.h"
#include "ydspeakercaches.h"
#include "ydalarmlinkdelegate.h"
#include "ydchanneldata.h"
#include "ydcuruserright.h"
#include "ydequipmentmodel.h"
#include "ydschedulemodel.h"
#include "ydtreemodel.h"
#include "ydwaitingdialog.h"

#include <QApplication>

namespace yd::shell {

namespace {

QList<DeviceIteminfo *> allDevices()
{
    YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
    return list ? list->allDevices() : QList<DeviceIteminfo *>();
}

AlarmConfigHooks programAlarmConfigHooks()
{
    AlarmConfigHooks h;
    AlarmLinkHooks &l = h.link;
    l.devices = allDevices;
    l.findDevice = [](quint64 id) -> DeviceIteminfo * {
        YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
        return list ? list->findDevice(id) : nullptr;
    };
    l.deviceOfChannel = [](ydChannelData *c) { return device_of_channel(c); };
    l.channelName = [](ydChannelData *c) { return c ? c->name() : QString(); };
    l.channelsOfDevice = [](quint64 deviceId) {
        QList<quint64> ids;
        if (ydTreeModel *tree = Model_ServiceLocator::treeModel())
            for (ydChannelData *c : tree->channelsOfDeviceAll(deviceId))
                ids << c->id();
        return ids;
    };
    l.scheduleName = [](quint64 id) {
        YdScheduleModel *m = Model_ServiceLocator::scheduleModel();
        const AlarmScheduleInfo *s = m ? m->find(id) : nullptr;
        return s ? s->Name : QString();
    };
    l.toast = [](const QString &text, bool success) {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(text, success, 0, false, 3000, true);
    };
    l.busy = [](int seconds) {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->showWaiting(QApplication::activeWindow(), seconds);
    };
    l.saveModified = [] {
        if (ydChannelAlarm *c = Model_ServiceLocator::channelAlarm())
            c->saveModified();
    };
    l.saveWithNew = [](const QList<YdChannelAlarmConfig *> &records) {
        if (ydChannelAlarm *c = Model_ServiceLocator::channelAlarm())
            c->saveModified(records);
        else
            qDeleteAll(records);
    };
    l.deviceLoginMode = [] { return DeviceLoginMode != 0; };

    // The device records answer for themselves (the page's defaults).
    h.devices = allDevices;
    ArmingHooks &a = h.arming;
    a.canConfigureAlarms = [] {
        YdCurUserRight *r = Model_ServiceLocator::curUserRight();
        return r && r->canConfigureAlarms();
    };
    a.refused = [](const QString &text) {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(text, false, 0, false, 3000, true);
    };
    h.tree = Model_ServiceLocator::treeModel();
    h.equipment = Model_ServiceLocator::equipmentModel();
    h.schedules = Model_ServiceLocator::scheduleModel();
    h.channelAlarm = Model_ServiceLocator::channelAlarm();
    h.speakerManager = IPSpeakerManager::instance();
    h.ipcRelation = Model_ServiceLocator::ipcRelationModel();
    h.speakerRelation = ydSpeakerRelation::instance();
    h.speakerAlarms = ydSpeakerAlarmConfig::instance();
    h.textToSpeech = textToAudioFileManager::instance();
    return h;
}

} // namespace

void installAlarmPages()
{
    // The linkage table's schedule column and header menu offer the
    // schedule templates, in the schedule list's order.
    alarmlink::setScheduleSource([] {
        alarmlink::ScheduleList out;
        if (YdScheduleModel *m = Model_ServiceLocator::scheduleModel())
            for (const AlarmScheduleInfo *s : m->rows())
                out.append({s->Name, s->ID});
        return out;
    });
    // "Alarm_Config" of the page table.
    registerPageMaker(7, [](QWidget *parent) {
        // The IP speakers' alarm pages are a tab of customer builds that
        // have them.
        AlarmConfigOptions options;
        static_cast<AlarmCustomerFlags &>(options) = alarmCustomerFlags();
        options.ipSpeakerFeature = Model_Settings::instance()->ipSpeakerFeature;
        return new AlarmConfigPage(parent, programAlarmConfigHooks(), options);
    });
}

} // namespace yd::shell
