#include "ydequipment.h"

#include "widgets_env.h"

#include <QTimer>

QString YdEquipment::deviceTypeText() const
{
    if (deviceTypeCode == 0)
        return wText(648);
    switch ((deviceTypeCode >> 40) & 0xF) {
    case 3: return QStringLiteral("NVR");
    case 4: return QStringLiteral("IPC");
    case 7: return QStringLiteral("SWITCH");
    default: return QStringLiteral("DVR");
    }
}

void YdEquipment::showStatusText(const QString &text)
{
    statusText = text;
    if (!statusTimer) {
        statusTimer = new QTimer(this);
        statusTimer->setInterval(kStatusTextMs);
        connect(statusTimer, &QTimer::timeout, this, [this] {
            statusTimer->stop();
            statusText.clear();
        });
    }
    statusTimer->start(); // a running timer starts over
}
