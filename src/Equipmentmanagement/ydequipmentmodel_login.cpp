// When the configured devices log in and out as a group: at start-up in
// batches (at most 30 at once, then 20 per 500 ms of the program clock),
// the operator's batch buttons, the P2P server's restart and the exit.
#include "ydequipmentmodel.h"

#include "deviceiteminfo.h"
#include "model_settings.h"
#include "ydequipmenttable.h"
#include "ydtreeenv.h"
#include "yd_clock.h"

#include <QDebug>
#include <QPointer>
#include <QSettings>

namespace {
bool firstAutoLogin()
{
    QSettings *s = Model_Settings::qsettings();
    return s ? s->value(QStringLiteral("Login/FirstAutoLoginDev"), true).toBool() : true;
}
} // namespace

void YdEquipmentModel::queueLogin(DeviceIteminfo *d)
{
    // One login costs the GUI thread several milliseconds (device object,
    // SDK session set-up): each runs as its own event, so that a batch of
    // them never holds the event loop for the whole batch.
    QPointer<DeviceIteminfo> guard(d);
    QMetaObject::invokeMethod(
        this,
        [guard] {
            if (guard && !guard->connection())
                guard->login(false, true, QString());
        },
        Qt::QueuedConnection);
}

void YdEquipmentModel::autoLoginAtStartup()
{
    if (firstAutoLogin()) {
        if (m_all.size() <= kLoginAtOnce) {
            for (DeviceIteminfo *d : qAsConst(m_all))
                if (d && !d->connection())
                    queueLogin(d);
        } else {
            startBatchLogin();
        }
        return;
    }
    if (!YdTreeEnv::switches().perDeviceAutoLogin)
        return;
    int started = 0;
    for (DeviceIteminfo *d : qAsConst(m_all)) {
        if (!d || d->connection() || !d->m_autoLogin)
            continue;
        if (started < kLoginAtOnce) {
            queueLogin(d);
            ++started;
        } else {
            m_autoLoginQueue << d;
        }
    }
    if (!m_autoLoginQueue.isEmpty() && !m_queueTimer) {
        m_queueTimer = new QTimer(this);
        m_queueTimer->setInterval(kLoginTickMs);
        connect(m_queueTimer, &QTimer::timeout, this, &YdEquipmentModel::loginQueueStep);
        m_nextQueueMs = yd::Clock::instance().monotonicMs() + kLoginTickMs;
        m_queueTimer->start();
    }
}

void YdEquipmentModel::startBatchLogin()
{
    // A run in progress keeps its cursor and its pace; one over chosen
    // devices becomes a run over all of them from the start (the logged-in
    // ones are passed over).
    if (m_batchTimer.isActive()) {
        if (!m_batchIds.isEmpty()) {
            m_batchIds.clear();
            m_devCount = 0;
        }
        return;
    }
    m_batchIds.clear();
    m_devCount = 0;
    m_runStartMs = yd::Clock::instance().monotonicMs();
    m_batchTimer.start();
}

void YdEquipmentModel::startBatchLogin(const QList<quint64> &ids)
{
    if (ids.isEmpty())
        return;
    if (m_batchTimer.isActive()) {
        // A run over every device reaches these too; a run over chosen ones
        // takes them after its own.
        if (!m_batchIds.isEmpty())
            for (quint64 id : qAsConst(ids))
                if (!m_batchIds.contains(id))
                    m_batchIds << id;
        return;
    }
    m_batchIds = ids;
    m_devCount = 0;
    m_runStartMs = yd::Clock::instance().monotonicMs();
    m_batchTimer.start();
}

QList<DeviceIteminfo *> YdEquipmentModel::batchList() const
{
    if (m_batchIds.isEmpty())
        return m_byId.values();
    // A device deleted since leaves a null entry: its position is passed
    // over and no other device moves under the cursor.
    QList<DeviceIteminfo *> out;
    out.reserve(m_batchIds.size());
    for (quint64 id : m_batchIds)
        out << m_byId.value(id);
    return out;
}

qint64 YdEquipmentModel::loginDueMs(int position) const
{
    // Batch k (20 positions) is due by run start + (k + 1) x 500 ms; inside
    // it the positions are 25 ms apart and end on that mark. The pace stays
    // 20 per 500 ms, and each login is an event of its own.
    constexpr int slot = kLoginTickMs / kLoginsPerTick;
    const int batch = position / kLoginsPerTick;
    const int inBatch = position % kLoginsPerTick;
    return m_runStartMs + qint64(batch + 1) * kLoginTickMs - qint64(kLoginsPerTick - 1 - inBatch) * slot;
}

void YdEquipmentModel::loginDevice()
{
    // One position per wake-up, and only once the clock says it is due: a
    // GUI thread that was held up catches up at the same pace instead of
    // starting every overdue login in one go.
    if (!m_batchTimer.isActive())
        return; // a wake-up left over from a finished run
    const qint64 now = yd::Clock::instance().monotonicMs();
    const QList<DeviceIteminfo *> list = batchList();
    if (m_devCount >= list.size()) {
        m_batchTimer.stop();
        m_devCount = 0;
        m_batchIds.clear();
        return;
    }
    if (loginDueMs(m_devCount) > now)
        return;
    if (m_devCount % kLoginsPerTick == 0)
        qDebug() << "YdEquipmentModel::loginDevice" << __LINE__ << "@#$#%#%$#::000" << list.size();
    DeviceIteminfo *d = list[m_devCount];
    if (d) {
        qDebug() << "YdEquipmentModel::loginDevice" << __LINE__ << "@#$#%#%$#::111" << d->m_address
                 << "m_DevCount:" << m_devCount;
        if (!d->connection())
            d->login(false, true, QString());
    }
    if (++m_devCount >= list.size()) {
        m_batchTimer.stop();
        m_devCount = 0;
        m_batchIds.clear();
    } else if (now - loginDueMs(m_devCount) > kLoginTickMs) {
        // Far behind (the thread was held up): the schedule moves on from
        // here rather than owing a burst.
        m_runStartMs += now - loginDueMs(m_devCount);
    }
}

void YdEquipmentModel::loginQueueStep()
{
    const qint64 now = yd::Clock::instance().monotonicMs();
    if (now < m_nextQueueMs)
        return;
    m_nextQueueMs = now + kLoginTickMs;
    int started = 0;
    while (!m_autoLoginQueue.isEmpty() && started < kLoginsPerTick) {
        DeviceIteminfo *d = m_autoLoginQueue.takeFirst();
        if (d && !d->connection() && d->m_autoLogin) {
            queueLogin(d);
            ++started;
        }
    }
    if (m_autoLoginQueue.isEmpty() && m_queueTimer)
        m_queueTimer->stop();
}

void YdEquipmentModel::LoginOrOutDev(bool blogin)
{
    const QList<DeviceIteminfo *> rows = m_rows;
    for (DeviceIteminfo *d : rows) {
        if (!d || !d->m_checked)
            continue;
        if (blogin) {
            acceptChangedCertificate(d);
            d->login(true, true, QString());
        } else
            d->logout(false, true, true, true);
        if (YdTreeEnv::switches().perDeviceAutoLogin) {
            d->m_autoLogin = blogin;
            YdDeviceRecord r = recordOf(d);
            YdEquipmentTable().updateAutoLogin(&r);
        }
    }
}

void YdEquipmentModel::resetP2pDevices()
{
    for (DeviceIteminfo *d : qAsConst(m_byId))
        if (d && d->isP2pLogin())
            d->resetConnection();
}

void YdEquipmentModel::stopLoginTimers()
{
    m_batchTimer.stop();
    m_batchIds.clear();
    if (m_queueTimer)
        m_queueTimer->stop();
}

void YdEquipmentModel::logoutAll()
{
    // Only records with a device object have anything to close.
    for (DeviceIteminfo *d : qAsConst(m_all))
        if (d && d->connection())
            d->logout(false, false, true, true);
}
