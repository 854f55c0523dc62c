// The capability model over device JSON: the first line of the input is the
// login reply, the rest an ability or status report. Every query runs over
// every record afterwards.
#include "yddevparamwrap.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const int nl = bytes.indexOf('\n');
    const QJsonObject login = QJsonDocument::fromJson(nl < 0 ? bytes : bytes.left(nl)).object();
    const QJsonDocument report = QJsonDocument::fromJson(nl < 0 ? QByteArray() : bytes.mid(nl + 1));
    const int kind = size > 0 ? data[0] % 8 : 0;
    for (bool httpApi : {false, true}) {
        YdDevParamWrap w;
        w.hasZeroChannel = size > 1 && (data[1] & 1);
        w.init(kind, login, size > 2 ? data[2] % 8 : 0, httpApi);
        w.applyChannelParams(report.object());
        w.applyChannelStatus(report.object());
        w.applyChannelAbilities(report.isArray() ? report.array()
                                                 : report.object().value(QLatin1String("channel ability")).toArray());
        w.init(kind, login, 0, httpApi);
        int n = 0;
        w.previewChannelCount(&n);
        w.passwordScheme();
        w.hasAlarmInput();
        w.supportAiFlag();
        w.supportPirRecord();
        w.ptzVersion();
        for (int i = -1; i <= w.abilities.size(); ++i) {
            w.channelState(i);
            w.autoReconnect(i);
            w.supportTalk(i);
            w.isFishEye(i);
            w.supportMobileStream(i);
            w.supportRecordTag(i);
            w.supportPtz(i);
            w.reportBit(i, 187);
        }
        for (int word = 0; word <= 4; ++word)
            w.testControlBit(word, n & 0xff);
    }
    return 0;
}
