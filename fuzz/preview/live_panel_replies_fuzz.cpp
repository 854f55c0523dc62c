// The live page's panels fill their controls from what a device answers:
// alarm outputs, the device information pop-up, the PTZ window (range,
// state, lens options, vendor preset lists) and the channel settings panel
// (OSD, colour, lights). Each input goes to the real panel, built once and
// kept across inputs as the program keeps it across answers:
//   byte 0  which panel reads the answer
//   byte 1  which answer of that panel (request index) where it has several
//   rest    the answer's body, through the device layer's reply handling
// The channel settings panel here has no channel, so its channel key is
// empty: the channel "CH1" of the answers (the simulator's first channel) is
// renamed to that key before the panel reads them.
#include "httpobj.h"
#include "previewptz.h"
#include "previewvideosetting.h"
#include "ptzcontrolwidget.h"
#include "ydmanualalarmwidget.h"
#include "yddevbaseinfowidget.h"
#include "ydptzwindow.h"

#include <QApplication>
#include <QJsonDocument>
#include <QMetaObject>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Panels {
    ydmanualAlarmWidget *alarms = nullptr;
    ydDevBaseInfoWidget *info = nullptr;
    YdPtzWindow *ptz = nullptr;
    PreviewVideoSetting *settings = nullptr;
};

Panels &panels()
{
    static Panels p = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(quiet);
        static int argc = 1;
        static char name[] = "fuzz_live_panel_replies";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv); // kept for the life of the process
        Panels r;
        r.alarms = new ydmanualAlarmWidget(nullptr);
        r.info = new ydDevBaseInfoWidget(nullptr);
        r.ptz = new YdPtzWindow(nullptr);
        r.settings = new PreviewVideoSetting(nullptr);
        return r;
    }();
    return p;
}

QJsonObject replyOf(int index, const QByteArray &body)
{
    return buildDeviceReply(index, body, "application/json;charset=UTF-8", "", 200, false, "", 1 << 20).obj;
}

void invoke(QObject *o, const char *slot, int index, const QJsonObject &reply)
{
    if (!QMetaObject::invokeMethod(o, slot, Qt::DirectConnection, Q_ARG(int, index), Q_ARG(QJsonObject, reply),
                                   Q_ARG(int, 0)))
        std::abort(); // the panel's slot was renamed: the target reads nothing
}

} // namespace

// The panels make Qt fill its style, font and JSON caches as inputs reach
// new paths; Qt is built without frame pointers, so with the fast unwinder
// the leak checker sees those allocations without the frames that the
// suppressions of fuzz/lsan.supp name and stops the run. The full unwinder
// lets the suppressions match (a leak of ours still stops it).
extern "C" const char *__asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Panels &p = panels();
    if (size < 2)
        return 0;
    const int sub = data[1];
    QByteArray body(reinterpret_cast<const char *>(data + 2), int(size - 2));
    switch (data[0] % 8) {
    case 0:
        p.alarms->fillOutputs(replyOf(184, body));
        break;
    case 1: {
        const int index = 230 + sub % 4;
        p.info->RecvHttpDevInfo(index, replyOf(index, body), 0);
        break;
    }
    case 2: {
        const QJsonObject reply = replyOf(PtzIndex::Range, body);
        p.ptz->analyseRange(reply, 0);
        p.ptz->apply3DExtents(reply);
        break;
    }
    case 3: {
        static const int indexes[] = {PtzIndex::PanelState, PtzIndex::LensState, PtzIndex::LensButton,
                                      PtzIndex::LensProgress, PtzIndex::Command, PtzIndex::ResetAndPresets};
        const int index = indexes[sub % 6];
        p.ptz->recHttpResp(index, replyOf(index, body), 0);
        break;
    }
    case 4: {
        // The lens options message of the device SDK, as the control bar
        // hands it to both PTZ pages.
        const QJsonObject state = QJsonDocument::fromJson(body).object();
        if (!state.isEmpty()) {
            p.ptz->ptzPage()->setLensState(state);
            p.ptz->lensPage()->applyAfState(state);
        }
        break;
    }
    case 5:
        if (sub % 2 == 0) {
            QList<PtzPresetEntry> entries;
            int maxPresets = 0;
            if (YdPtzWindow::readOnvifPresets(body, entries, maxPresets))
                p.ptz->ptzPage()->setVendorPresets(entries, maxPresets);
        } else {
            p.ptz->ptzPage()->setVendorPresets(YdPtzWindow::readHikPresets(body), 300);
        }
        break;
    case 6:
        body.replace("\"CH1\"", "\"\"");
        if (!QMetaObject::invokeMethod(p.settings, "analyzeLiveChannelInfo", Qt::DirectConnection,
                                       Q_ARG(QJsonObject, replyOf(0, body)), Q_ARG(int, 0)))
            std::abort();
        break;
    default: {
        static const int indexes[] = {PreviewVideoSetting::kReqColourRange, PreviewVideoSetting::kReqColourGet,
                                      PreviewVideoSetting::kReqLightGet};
        const int index = indexes[sub % 3];
        body.replace("\"CH1\"", "\"\"");
        invoke(p.settings, "RevHttpRes", index, replyOf(index, body));
        break;
    }
    }
    return 0;
}
