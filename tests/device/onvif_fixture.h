#pragma once
// The device of login type 3 that the ONVIF road's tests log in: the
// simulator's ONVIF face (media from the GStreamer RTSP server), a caller of
// the facade that records what comes back, and a viewer of decoded pictures.

#include "device_fixture.h"
#include "session_fixture.h"
#include "rtsp_server_fixture.h"

#include "yd_onvifs.h"
#include "ydplay.h"

namespace onviftest {

using namespace devtest;
using yd::test::waitUntil;

constexpr int kOnvif = 3;

struct Pictures {
    std::atomic<int> count{0};
    std::atomic<int> width{0};
    std::atomic<int> height{0};
};

// A preview's caller: its states and the pictures the player decoded.
struct Viewer : StatusCaller<Viewer> {
    Pictures pics;
    static void onPicture(const YdPlayPicture *p, void *user)
    {
        auto *v = static_cast<Viewer *>(user);
        if (v->stopped)
            v->late++;
        v->pics.width = p->width;
        v->pics.height = p->height;
        v->pics.count++;
    }
};

inline QJsonArray profiles(int channels)
{
    QJsonArray out;
    for (int i = 1; i <= channels; ++i)
        out.append(QJsonObject{{"token", QString("Profile_%1").arg(i)}, {"source", QString("VS%1").arg(i)}, {"ptz", "Node1"}});
    return out;
}

class OnvifRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Keep-alive and retry every 300 ms instead of 8 s, so that a lost
        // device is noticed and logged in again within a test.
        ::setenv("ZEZ_ONVIF_LOGIN_PERIOD_MS", "300", 1);
        ::setenv("ZEZ_ONVIF_EVENT_PERIOD_MS", "100", 1);
    }

    void TearDown() override
    {
        if (context) {
            EXPECT_EQ(sdk_destroy_device_context(kOnvif, context), 0);
        }
        context = nullptr;
    }

    bool startSim(QJsonObject config = {})
    {
        if (!config.contains("video_sources"))
            config.insert("video_sources", 1);
        if (!config.contains("profiles"))
            config.insert("profiles", profiles(config.value("video_sources").toInt()));
        return sim.start({"onvif"}, {{"onvif", config}});
    }
    QJsonObject onvifCmd(const QString &cmd, const QJsonObject &args = {}) { return sim.command("onvif", cmd, args); }
    // The operation names the device received since the last clear.
    QStringList ops()
    {
        QStringList out;
        for (const auto &r : onvifCmd("requests").value("requests").toArray())
            out << r.toObject().value("op").toString();
        return out;
    }
    // The PTZ commands among them: the library reads presets and tours around them.
    QStringList ptzCommands()
    {
        static const QStringList commands{"ContinuousMove", "Stop", "SetPreset", "GotoPreset", "RemovePreset"};
        QStringList out;
        for (const QString &op : ops())
            if (commands.contains(op))
                out << op;
        return out;
    }
    QString lastBody(const QString &op)
    {
        QString body;
        for (const auto &r : onvifCmd("requests").value("requests").toArray())
            if (r.toObject().value("op").toString() == op)
                body = r.toObject().value("body").toString();
        return body;
    }

    // `extra`: more members of the login text, each after a comma.
    int login(const char *password = "admin", const std::string &extra = "")
    {
        context = sdk_create_device_context(kOnvif);
        const std::string json = "{\"ip or id\": \"127.0.0.1\", \"media port\": " + std::to_string(sim.port("onvif")) +
                                 ", \"user\": \"admin\", \"password\": \"" + password + "\"" + extra + "}";
        return sdk_start_connection(kOnvif, context, json.c_str(), &Recorder::onStatus, &Recorder::onMessage, nullptr, &rec);
    }
    bool loggedIn() { return waitUntil([&] { return rec.sawStatus("success"); }, 10000); }
    // A preview of the logged-in device for `viewer`, as `json` asks for it.
    void *startPreview(Viewer &viewer,
                       const char *json = "{\"channel\": 0, \"stream type\": \"main stream\", \"auto connect\": true}")
    {
        preview_request r{};
        r.context = context;
        r.json = json;
        r.status = &Viewer::onStatus;
        r.user = &viewer;
        r.picture = reinterpret_cast<void *>(&Viewer::onPicture);
        return sdk_start_preview(kOnvif, &r);
    }

    // Ends one case of a table of previews: the preview stops, nothing
    // reaches the viewer after, and the next case gets a new camera and login.
    void endPreviewCase(Viewer &viewer, void *preview)
    {
        EXPECT_EQ(sdk_stop_preview(kOnvif, preview), 0);
        viewer.stopped = true;
        EXPECT_EQ(sdk_destroy_device_context(kOnvif, context), 0);
        context = nullptr;
        sim.stop();
        rec.clear();
    }

    std::string query(const std::string &request, int size = 65536, int *result = nullptr)
    {
        std::string buffer(size_t(size), '\0');
        const int r = sdk_query_param(kOnvif, context, request.c_str(), &buffer[0], size);
        if (result)
            *result = r;
        return r == 0 ? std::string(buffer.c_str()) : std::string();
    }

    yd::test::DevSimProcess sim;
    Recorder rec;
    void *context = nullptr;
};

} // namespace onviftest
