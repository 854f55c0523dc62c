#include "platealarmchannels.h"

#include "deviceiteminfo.h"
#include "facegroups.h"
#include "language_text.h"
#include "libraryhooks.h"
#include "lpinforecord.h"
#include "widget_voiceprompts.h"
#include "ydalarmoutwidget.h"
#include "ydmodifylpinfowidget.h"

namespace platealarm {

namespace {
constexpr int kTextAlarmChannels = 1425;
constexpr int kTextVoicePrompts = 2233;
constexpr int kPlateKind = 2;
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
    form->setVoicePromptsStep([form] {
        LPInfo *record = form->record();
        if (!record)
            return;
        // The editor writes the schedule as soon as it is confirmed, whatever
        // ends the form afterwards.
        LPInfoRecord edited;
        edited.device = record->device ? record->device : form->device();
        edited.plate = record->Id;
        edited.VoicePromptsChn = record->VoicePromptsChn;
        edited.VoicePromptsSel = record->VoicePromptsSel;
        edited.VoicePromptsTm = record->VoicePromptsTm;
        auto *dialog = new Widget_VoicePrompts(&edited, kPlateKind);
        QObject::connect(form, &ydModifyLPInfoWidget::sendwidgetPromptsRes, dialog, &Widget_VoicePrompts::ParseSendJson);
        if (LibraryHooks::run(dialog, languageText(kTextVoicePrompts), form) != 1)
            return;
        record->VoicePromptsChn = edited.VoicePromptsChn;
        record->VoicePromptsSel = edited.VoicePromptsSel;
        record->VoicePromptsTm = edited.VoicePromptsTm;
    });
}

} // namespace platealarm
