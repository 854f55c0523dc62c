#include "switchreplytracker.h"

#include "httpobj.h"

#include <QDebug>
#include <QtGlobal>

#include <limits>

namespace yd::sw {

void SwitchReplyTracker::sent(int index, qint64 number)
{
    m_awaited.insert({index, number});
    m_indexes.insert(index);
}

SwitchReplyTracker::Answer SwitchReplyTracker::take(int index, qint64 number, bool shows)
{
    if (m_awaited.erase({index, number}) == 0) {
        if (m_indexes.contains(index))
            qDebug() << m_page << "reply" << index << "of request" << number
                     << "answers no request of this page on its way: dropped";
        return Answer::NotOurs;
    }
    // Requests of one index run side by side: an answer that comes after a
    // later one was shown would put an older state of the switch back.
    const qint64 newest = m_shown.value(index);
    if (number < newest) {
        qDebug() << m_page << "reply" << index << "of request" << number << "overtaken by request" << newest
                 << ": dropped";
        return Answer::Overtaken;
    }
    if (shows)
        m_shown[index] = number;
    return Answer::Taken;
}

void SwitchReplyTracker::shown(int index, qint64 number)
{
    qint64 &newest = m_shown[index];
    newest = qMax(newest, number);
}

bool SwitchReplyTracker::awaits(int index, qint64 number) const { return m_awaited.count({index, number}) != 0; }

bool SwitchReplyTracker::awaits(int index) const
{
    const auto it = m_awaited.lower_bound({index, std::numeric_limits<qint64>::min()});
    return it != m_awaited.end() && it->first == index;
}

bool replyShowsState(const QJsonObject &obj, int res)
{
    constexpr int kSwitchOk = 200;
    return obj.value(QLatin1String("htt_status")).toInt() == kSwitchOk && res == httpObj::ResultOk;
}

} // namespace yd::sw
