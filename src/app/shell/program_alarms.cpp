#include "program_alarms.h"

#include "alarmenv.h"
#include "dbrecords.h"
#include "model_servicelocator.h"
#include "ydalarmhandling.h"
#include "ydchannelalarmconfig.h"
#include "ydmodelrecordenv.h"
#include "deviceiteminfo.h"
#include "devicelogtexts.h"
#include "logenv.h"
#include "ydchanneldata.h"
#include "ydlog.h"

namespace yd::shell {
namespace {

class ProgramAlarmEnv : public AlarmEnv {
public:
    QString deviceName(const DeviceIteminfo *d) const override { return d ? d->m_name : QString(); }
    QString channelDisplayName(const ydChannelData *c) const override { return c ? c->name() : QString(); }
    void writeDeviceAlarmLog(DeviceIteminfo *d, int type, const QDateTime &time, const QString &text) override
    {
        YdLog::writeDeviceAlarmLog(d, type, time, text);
    }
    AlarmLogStatement alarmLogStatement(int kind, const ydChannelData *c, const QDateTime &time) override
    {
        YdLog *log = YdLog::instance();
        if (!log)
            return {};
        const LogStatement s = log->buildAlarmLog(kind, c ? logChannelOf(*c) : LogChannel(), time);
        return {s.sql, s.values};
    }
    QString deviceLogOperationText(int operation) const override { return deviceLogText(operation); }
};

class ProgramRecordEnv final : public YdModelRecordEnv {
public:
    void startAlarmWorker() override
    {
        if (YdAlarmHandling *h = YdAlarmHandling::instance())
            h->startWorker();
    }
    bool addDefaultAlarmConfigs(ydDataBase *db, const QList<YdChannelRecord> &channels) override
    {
        yd::shell::addDefaultAlarmConfigs(db, channels);
        return true;
    }
};

} // namespace

void installProgramAlarms()
{
    static ProgramAlarmEnv env;
    AlarmEnv::install(&env);
    installAlarmHandling();
}

DeviceRecordEnv *programRecordEnv()
{
    static ProgramRecordEnv env;
    return &env;
}

void addDefaultAlarmConfigs(ydDataBase *db, const QList<YdChannelRecord> &channels)
{
    ydChannelAlarm *cache = Model_ServiceLocator::channelAlarm();
    if (!cache || channels.isEmpty())
        return;
    QList<AlarmChannelRef> refs;
    for (const YdChannelRecord &c : channels)
        refs.append({c.ID, c.DeviceID});
    cache->table()->addDefaultConfigs(db, refs);
}

} // namespace yd::shell
