#include "program_localrecord.h"

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "localrecordenv.h"
#include "localrecordhooks.h"
#include "localrecoperatmodel.h"
#include "localrecordschedulemodelmng.h"
#include "localrecordschedulewidget.h"
#include "model_msghelper.h"
#include "model_servicelocator.h"
#include "page_table.h"
#include "ydchanneldata.h"
#include "yddevparamwrap.h"
#include "yddev.h"
#include "ydequipmentmodel.h"
#include "ydgroupchtable.h"
#include "ydlocalalarmtable.h"
#include "ydlocalrecdiskmodel.h"
#include "yddiskworkthread.h"
#include "ydlocaldiskmng.h"
#include "ydlocalrecmanger.h"
#include "ydlocalsetrecpath.h"
#include "ydlocalrecordoperator.h"
#include "ydlocalrecordstrategy.h"
#include "ydmodifylocalrecconfigwidget.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPointer>

namespace yd::shell {

namespace {

constexpr int kDiskRowDialogTitle = 2019, kRecordPathDialogTitle = 1071;

class ProgramLocalRecordEnv : public LocalRecordEnv {
public:
    LocalRecordDeviceState deviceOf(const ydChannelData *channel) override
    {
        LocalRecordDeviceState s;
        DeviceIteminfo *d = channel ? device_of_channel(channel) : nullptr;
        if (!d)
            return s;
        s.found = true;
        s.relayMode = d->m_relayMode != 0;
        s.productGroup = d->paramWrap() && d->paramWrap()->lowTypeGroupFlag;
        s.hasObject = d->connection() != nullptr;
        s.videoState = d->m_onlineState;
        s.channelState = d->channelState(channel->channelIndex());
        s.loginType = d->m_loginType;
        s.autoReconnect = d->paramWrap() && d->paramWrap()->autoReconnect(channel->channelIndex()) != 0;
        s.device = d;
        return s;
    }
    void *openSession(const ydChannelData *channel, QObject *receiver, void *user, const QByteArray &json) override
    {
        ydDev *dev = objectOf(channel);
        if (!dev)
            return nullptr;
        ydSessionParam p;
        p.receiver = receiver;
        p.user = user;
        p.json = json;
        return dev->openPreview(p);
    }
    void closeSession(const ydChannelData *channel, void *session) override
    {
        if (ydDev *dev = objectOf(channel))
            dev->closePreview(session);
    }
    int startRecord(const ydChannelData *channel, void *session, const QByteArray &json) override
    {
        ydDev *dev = objectOf(channel);
        return dev ? dev->startLocalRecord(session, json) : -1;
    }
    int stopRecord(const ydChannelData *channel, void *session, quint64 *begin, quint64 *end) override
    {
        ydDev *dev = objectOf(channel);
        if (!dev)
            return -1;
        std::pair<quint64, quint64> times{0, 0};
        const int r = dev->stopLocalRecordWithInfo(session, times);
        *begin = times.first;
        *end = times.second;
        return r;
    }
    void storeChannel(ydChannelData *channel) override { ydgroupChTable().updateChannel(&channel->row); }
    void beginRecordMark(const QDate &day, quint64 channelId, int kind) override
    {
        if (YdLocalAlarmTable *t = Model_ServiceLocator::localAlarmTable())
            QMetaObject::invokeMethod(t, [t, day, channelId, kind] { t->beginRecordMark(day, qint64(channelId), kind); },
                                      Qt::QueuedConnection);
    }
    void endRecordMark(quint64 channelId, int kind) override
    {
        if (YdLocalAlarmTable *t = Model_ServiceLocator::localAlarmTable())
            QMetaObject::invokeMethod(t, [t, channelId, kind] { t->endRecordMark(qint64(channelId), kind); },
                                      Qt::QueuedConnection);
    }
    ydChannelData *findChannel(quint64 id) override
    {
        ydTreeModel *tree = Model_ServiceLocator::treeModel();
        return tree ? tree->findChannelById(id, 3) : nullptr;
    }
    QList<ydChannelData *> allChannels() override
    {
        ydTreeModel *tree = Model_ServiceLocator::treeModel();
        return tree ? tree->allChannels(2) : QList<ydChannelData *>();
    }
    bool canRemoteRecord(const ydChannelData *channel) override
    {
        return YdTreeEnv::instance()->canRemoteRecord(channel);
    }
    QString deviceName(const ydChannelData *channel) override { return ydTreeModel::deviceNameOfChannel(channel); }
    void toast(const QString &text) override
    {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(text, false, 0, false, 3000);
    }

private:
    static ydDev *objectOf(const ydChannelData *channel)
    {
        DeviceIteminfo *d = channel ? device_of_channel(channel) : nullptr;
        return d ? d->connection() : nullptr;
    }
};

} // namespace

void installProgramLocalRecord()
{
    static ProgramLocalRecordEnv env;
    LocalRecordEnv::install(&env);
    localRecordDiskRowEditor() = [](SavePathRow *row, ydLocalRecDiskModel *disks, QWidget *parent) {
        auto *content = new ydModifyLocalRecConfigWidget(row);
        QObject::connect(disks, &ydLocalRecDiskModel::SendRecordStatus, content,
                         &ydModifyLocalRecConfigWidget::setdisenable);
        Dialog_Base dialog(content, languageText(kDiskRowDialogTitle), parent);
        dialog.raise();
        dialog.activateWindow();
        return dialog.exec();
    };
    // Made here, on the GUI thread: the disk job asks the recorder from its
    // own thread and must never be the one that creates it.
    YdLocalRecordOperator::instance();
    LocalRecordHooks::get().isRecording = [] { return YdLocalRecordOperator::instance()->isRecording(); };
    LocalRecordHooks::get().recordingCount = [] { return LocalRecOperatModel::instance()->startedCount(); };
    registerPageMaker(10, [](QWidget *parent) -> QWidget * {
        auto *schedule = new localrecordscheduleWidget(nullptr, Model_ServiceLocator::treeModel(),
                                                       Model_ServiceLocator::recordScheduleManager());
        return new ydLocalRecordSchedule(parent, nullptr, schedule);
    });
}

void applyLocalRecordBindings()
{
    localrecordscheduleModelMng *schedules = Model_ServiceLocator::recordScheduleManager();
    if (!schedules)
        return;
    LocalRecOperatModel *model = LocalRecOperatModel::instance();
    model->setScheduleManager(schedules);
    LocalRecShowModel::instance()->setScheduleManager(schedules);
    YdLocalRecordOperator *op = YdLocalRecordOperator::instance();
    op->setScheduleManager(schedules);
    LocalRecordEnv *env = LocalRecordEnv::instance();
    {
        QMutexLocker lock(&model->recordLock());
        for (const YdLocalRecordPlan *p : schedules->schedulePlanList()) {
            ydChannelData *c = p ? env->findChannel(p->ChannelID) : nullptr;
            if (!c)
                continue;
            const bool right = env->canRemoteRecord(c);
            setLocalRecordMarks(c, LocalRecordMarks{p->StrategyID, p->IsChecked && right ? 2 : 0, p->IsStart && right});
        }
    }
    for (ydChannelData *c : env->allChannels())
        if (c && localRecordMarksOf(c).strategyId != kNoStrategy && env->canRemoteRecord(c))
            op->addChannel(c, LocalRecStatus::Enrolled);
    model->reloadRows();
    LocalRecShowModel::instance()->reloadRows();
}

void startLocalRecorder()
{
    YdLocalRecordOperator *op = YdLocalRecordOperator::instance();
    QObject::connect(op, &YdLocalRecordOperator::InsertChannelInfo, LocalRecShowModel::instance(),
                     &LocalRecShowModel::InsertRecChnInfo, Qt::UniqueConnection);
    QObject::connect(op, &YdLocalRecordOperator::localRecordStatusChanegeReq, LocalRecOperatModel::instance(),
                     &LocalRecOperatModel::localRecordStatusChanegeRes, Qt::UniqueConnection);
    if (YdEquipmentModel *list = Model_ServiceLocator::equipmentModel()) {
        QObject::connect(list, &YdEquipmentModel::addDev, op, [op](DeviceIteminfo *d) {
            if (d)
                QObject::connect(d, &DeviceIteminfo::DevLogout, op, &YdLocalRecordOperator::recvDevLogout,
                                 Qt::UniqueConnection);
        });
        for (DeviceIteminfo *d : list->allDevices())
            if (d)
                QObject::connect(d, &DeviceIteminfo::DevLogout, op, &YdLocalRecordOperator::recvDevLogout,
                                 Qt::UniqueConnection);
    }
    op->startScheduler(nullptr, ydLocalRecDiskModel::instance());
}

void stopLocalRecorder(bool storeFlags)
{
    YdLocalRecordOperator *op = YdLocalRecordOperator::instance();
    if (storeFlags && op->worker() && op->worker()->isRunning())
        LocalRecOperatModel::instance()->stopCheckedJob(true);
    if (op->worker())
        op->worker()->exitThread();
}

bool localRecordPathChosen(QWidget *parent)
{
    {
        QMutexLocker lock(&diskListMutex);
        if (!ydLocalDiskMng::instance()->currentRecordPath().isEmpty())
            return true;
    }
    auto *content = new ydLocalSetRecPath;
    Dialog_Base dialog(content, languageText(kRecordPathDialogTitle), parent);
    return dialog.exec() == 1;
}

} // namespace yd::shell
