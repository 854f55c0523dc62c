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
#include <QSettings>

namespace {
bool firstAutoLogin()
{
    QSettings *s = Model_Settings::qsettings();
    return s ? s->value(QStringLiteral("Login/FirstAutoLoginDev"), true).toBool() : true;
}
} // namespace

void YdEquipmentModel::autoLoginAtStartup()
{
    if (firstAutoLogin()) {
        if (m_all.size() <= kLoginAtOnce) {
            for (DeviceIteminfo *d : qAsConst(m_all))
                if (d && !d->connection())
                    d->login(false, true, QString());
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
            d->login(false, true, QString());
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
    // A run in progress keeps its cursor and its pace.
    if (m_batchTimer.isActive())
        return;
    m_nextBatchMs = yd::Clock::instance().monotonicMs() + kLoginTickMs;
    m_batchTimer.start();
}

void YdEquipmentModel::loginDevice()
{
    // The timer only wakes the run; the pace comes from the clock, so a
    // late or early wake-up never logs in more than 20 per 500 ms.
    const qint64 now = yd::Clock::instance().monotonicMs();
    if (now < m_nextBatchMs)
        return;
    m_nextBatchMs = now + kLoginTickMs;
    const QList<DeviceIteminfo *> list = m_byId.values();
    qDebug() << "YdEquipmentModel::loginDevice" << __LINE__ << "@#$#%#%$#::000" << list.size();
    for (int i = 0; i < kLoginsPerTick; ++i) {
        if (m_devCount >= list.size()) {
            m_batchTimer.stop();
            m_devCount = 0;
            return;
        }
        DeviceIteminfo *d = list[m_devCount];
        if (d) {
            qDebug() << "YdEquipmentModel::loginDevice" << __LINE__ << "@#$#%#%$#::111" << d->m_address
                     << "m_DevCount:" << m_devCount;
            if (!d->connection())
                d->login(false, true, QString());
        }
        ++m_devCount;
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
            d->login(false, true, QString());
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
        if (blogin)
            d->login(true, true, QString());
        else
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

void YdEquipmentModel::logoutAll()
{
    // Only records with a device object have anything to close.
    for (DeviceIteminfo *d : qAsConst(m_all))
        if (d && d->connection())
            d->logout(false, false, true, true);
}
