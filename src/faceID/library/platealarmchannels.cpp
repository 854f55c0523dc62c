#include "platealarmchannels.h"

#include "deviceiteminfo.h"
#include "facegroups.h"
#include "language_text.h"
#include "libraryhooks.h"
#include "ydalarmoutwidget.h"
#include "ydmodifylpinfowidget.h"

namespace platealarm {

namespace {
constexpr int kTextAlarmChannels = 1425;
} // namespace

QJsonArray groupAlarmChannels(const DeviceIteminfo *device, qint64 groupId)
{
    if (!device || groupId == -1 || !device->m_plateGroups.contains(groupId))
        return {};
    return device->m_plateGroups.value(groupId).value(QLatin1String("EnableChnAlarm")).toArray();
}

QList<int> channelsOf(const QJsonArray &bytes)
{
    QList<int> out;
    for (int i = 0; i < bytes.size(); ++i) {
        const int byte = bytes.at(i).toInt();
        for (int b = 0; b < 8; ++b)
            if (byte & (1 << b))
                out << i * 8 + b;
    }
    return out;
}

QJsonArray mergeChoice(const QJsonArray &current, const QList<quint8> &chosen, int channelCount,
                       const QJsonArray &group)
{
    QJsonArray out = current;
    const int bytes = (qMax(0, channelCount) + 7) / 8;
    for (int i = 0; i < bytes; ++i) {
        const int value = i < chosen.size() ? chosen.at(i) : 0;
        if (i < out.size())
            out[i] = value;
        else
            out.append(value);
    }
    for (int i = 0; i < out.size(); ++i)
        if (i >= group.size() || group.at(i).toInt() != out.at(i).toInt())
            return out;
    return {};
}

void installChannelStep(ydModifyLPInfoWidget *form)
{
    if (!form)
        return;
    form->setChannelListStep([form] {
        LPInfo *record = form->record();
        DeviceIteminfo *device = form->device();
        if (!record || !device)
            return; // every opener gives both; without a device there are no channels
        const QStringList names = device->defaultChannelNames();
        const QJsonArray group = groupAlarmChannels(device, form->groupId());
        const QJsonArray start = record->EnableChnAlarm.isEmpty() ? group : record->EnableChnAlarm;
        QStringList checked;
        for (int c : channelsOf(start))
            checked << device->channelName(uint(c));
        auto *chooser = new ydAlarmOutWidget(names, checked, false);
        QList<quint8> bits;
        QObject::connect(chooser, &Widget_DialogBase::doneRequest, chooser, [chooser, &bits](ResultType result, QObject *) {
            if (int(result) == 0)
                bits = chooser->getAlarmOutBits();
        });
        if (LibraryHooks::run(chooser, languageText(kTextAlarmChannels), form) != 0)
            return;
        record->EnableChnAlarm = mergeChoice(record->EnableChnAlarm, bits, names.size(), group);
    });
}

} // namespace platealarm
