#include "ydaisceneattendancestore.h"

#include "ydattentdancescenetable.h"
#include "ydchanneldata.h"

#include <QStringList>

#include <memory>

namespace attendancestore {

QString channelNumbers(const QList<ydChannelData *> &channels)
{
    QStringList numbers;
    for (ydChannelData *ch : channels)
        numbers << QString::number(ch->channelIndex());
    return numbers.join(QLatin1Char('-'));
}

QList<QPointer<ydChannelData>> channelsOfNumbers(const QString &numbers, const QList<ydChannelData *> &all)
{
    QList<QPointer<ydChannelData>> channels;
    for (const QString &part : numbers.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = part.toInt(&ok);
        if (!ok)
            continue;
        for (ydChannelData *ch : all)
            if (ch->channelIndex() == number)
                channels << QPointer<ydChannelData>(ch);
    }
    return channels;
}

void saveScene(YdAttendanceScene *row)
{
    ydAttentdanceSceneTable *table = ydAttentdanceSceneTable::instance();
    std::unique_ptr<YdAttendanceScene> old(table->getScene(row->deviceId, row->type));
    // Found by its id: a device without a name stores an empty theme name,
    // and a new row per save would never be read back (the read takes the
    // first row).
    if (old->id > 0) {
        row->id = old->id;
        table->updateScene(row);
    } else {
        table->insertScene(row);
    }
}

} // namespace attendancestore
