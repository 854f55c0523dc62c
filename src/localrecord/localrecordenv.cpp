/*
 * Supplies the environment through which the recorder reaches devices, and translates between a
 * channel item's raw fields and LocalRecordMarks. Reader and setters share one encoding, so marks
 * that are written read back alike, except that a strategy id above INT_MAX comes back as none.
 * Nothing here takes a lock.
 */
#include "localrecordenv.h"

#include "localsession.h"
#include "ydchanneldata.h"

#include <climits>

namespace recenv_impl {

// Not owned, so an installed environment has to outlive its use or be replaced with null first.
LocalRecordEnv *s_installed = nullptr;

} // namespace recenv_impl
using namespace recenv_impl;

LocalRecordEnv *LocalRecordEnv::instance()
{
    static LocalRecordEnv fallback;
    return s_installed ? s_installed : &fallback;
}

void LocalRecordEnv::install(LocalRecordEnv *env) { s_installed = env; }

int LocalRecordEnv::fileInfo(int loginType, const QString &path, QByteArray *json)
{
    char buffer[512] = {0};
    const int r = record_file_get_info(loginType, path.toUtf8().constData(), buffer, int(sizeof buffer), "");
    // On failure *json keeps its old content; on success the forced last zero bounds the text at
    // 511 bytes.
    if (r == 0 && json) {
        buffer[sizeof buffer - 1] = 0;
        *json = QByteArray(buffer);
    }
    return r;
}

LocalRecordMarks localRecordMarksOf(const ydChannelData *channel)
{
    LocalRecordMarks m;
    if (!channel)
        return m;
    // The sign is tested before the cast because only -1 would turn into kNoStrategy by itself; -2
    // would become a different huge id.
    m.strategyId = channel->recordScheduleId < 0 ? kNoStrategy : quint64(channel->recordScheduleId);
    m.checkState = channel->recordingState;
    m.isStart = channel->scheduleOption != 0;
    return m;
}

void setLocalRecordMarks(ydChannelData *channel, const LocalRecordMarks &marks)
{
    if (!channel)
        return;
    setLocalRecordStrategy(channel, marks.strategyId);
    channel->recordingState = marks.checkState;
    channel->scheduleOption = marks.isStart ? 1 : 0;
}

void setLocalRecordStarted(ydChannelData *channel, bool started)
{
    if (channel)
        channel->scheduleOption = started ? 1 : 0;
}

void setLocalRecordCheckState(ydChannelData *channel, int state)
{
    if (channel)
        channel->recordingState = state;
}

void setLocalRecordStrategy(ydChannelData *channel, quint64 strategyId)
{
    if (!channel)
        return;
    // Strategy ids are row ids of the strategy table: far below INT_MAX.
    channel->recordScheduleId = strategyId == kNoStrategy || strategyId > quint64(INT_MAX) ? -1 : int(strategyId);
}
