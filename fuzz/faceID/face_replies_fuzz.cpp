// What recorders send the AI request hub: pushed alarm reports (a header and
// a JSON body of faces, objects and plates) and the replies of the face
// session's tunnel, routed by their MsgId to the pages' families (the face
// and plate group replies update the device's alarm groups). Any bytes are
// read without fault; the live alarm queue stays within its bound.
// Input: one byte (even: an alarm push, its header up to the first newline
// and the body after it; odd: a tunnel reply), then the bytes.
#include "deviceiteminfo.h"
#include "faceoperateobj.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static QApplication *app = [] {
        static int argc = 1;
        static char name[] = "fuzz_face_replies";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    static FaceOperateObj hub;
    DeviceIteminfo device{false};
    device.m_id = 7;
    device.m_faceOperate = FaceOperateObj::createForDevice(&device);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    if (data[0] % 2 == 0) {
        const int nl = bytes.indexOf('\n');
        const QString header = QString::fromLatin1(nl < 0 ? bytes : bytes.left(nl));
        hub.parseAlarmPush(nl < 0 ? QByteArray() : bytes.mid(nl + 1), header, &device);
    } else {
        device.m_faceOperate->routeTunnelReply(bytes, &device);
    }
    if (hub.queuedAlarmCount() > 200)
        std::abort();
    while (hub.queuedAlarmCount() > 0)
        hub.onFacePicShow();
    device.setAiReplyReceiver(nullptr);
    delete device.m_faceOperate;
    device.m_faceOperate = nullptr;
    return 0;
}
