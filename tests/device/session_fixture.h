#pragma once
// What the device object layer's tests receive: a receiver on the GUI thread
// that keeps copies of the device events it gets, and an alarm handling that
// records what reaches it.

#include "devevents.h"
#include "yddevregistry.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace devtest {

struct GotEvent {
    int type = 0;
    int msgId = 0;
    int result = 0;
    void *user = nullptr;
    QString name;
    QByteArray payload;
    bool hasData = false;
    int alarmType = 0;
    devBase *device = nullptr;
};

class EventSink : public QObject {
public:
    std::vector<GotEvent> got;

    bool event(QEvent *e) override
    {
        const int t = int(e->type());
        if (t == DevEventType::DeviceReport) {
            auto *a = static_cast<QAlaramEvent *>(e);
            GotEvent g;
            g.type = t;
            g.alarmType = a->alarmType;
            g.payload = QByteArray(a->data, a->length);
            g.hasData = a->data != nullptr;
            g.device = a->device;
            got.push_back(g);
            return true;
        }
        // Every other device event, and the callers' own kinds (P2P tunnels).
        if (t >= 1000 && t != DevEventType::PictureFrame) {
            auto *d = static_cast<QDevDataEvent *>(e);
            got.push_back({t, d->msgId, d->result, d->user, d->name, d->payload(), d->data != nullptr, 0, nullptr});
            return true;
        }
        return QObject::event(e);
    }
    std::vector<GotEvent> ofType(int type) const
    {
        std::vector<GotEvent> out;
        for (const auto &g : got)
            if (g.type == type)
                out.push_back(g);
        return out;
    }
    size_t count(int type, void *user) const
    {
        size_t n = 0;
        for (const auto &g : got)
            n += g.type == type && g.user == user;
        return n;
    }
};

// Records the alarm handling calls; can hold the device registration until released.
class AlarmRecorder : public ydDevAlarmHandling {
public:
    struct Registration {
        quint64 key;
        int channels, analog, alarmChannels, magic, deviceType;
    };
    std::mutex mu;
    std::condition_variable cv;
    std::vector<Registration> registrations;
    std::vector<std::pair<int, QByteArray>> alarms;
    bool hold = false;     // postRegisterDevice waits while set
    bool holding = false;  // a registration is waiting

    void postRegisterDevice(quint64 key, int channels, int analog, int alarmChannels, int magic, int type) override
    {
        std::unique_lock<std::mutex> g(mu);
        registrations.push_back({key, channels, analog, alarmChannels, magic, type});
        holding = true;
        cv.notify_all();
        cv.wait(g, [this] { return !hold; });
        holding = false;
    }
    void pushAlarmMsg(quint64, int code, const QByteArray &bytes) override
    {
        std::lock_guard<std::mutex> g(mu);
        alarms.emplace_back(code, QByteArray(bytes.constData(), bytes.size())); // a copy of its own, not shared across threads
    }
    void release()
    {
        std::lock_guard<std::mutex> g(mu);
        hold = false;
        cv.notify_all();
    }
    size_t registrationCount()
    {
        std::lock_guard<std::mutex> g(mu);
        return registrations.size();
    }
    std::vector<int> alarmCodes()
    {
        std::lock_guard<std::mutex> g(mu);
        std::vector<int> out;
        for (const auto &a : alarms)
            out.push_back(a.first);
        return out;
    }
};

} // namespace devtest
