// Start-up of the wrapper from the start-up JSON: P2P server information for
// the network SDK, and the call log named by the ini file beside the program.

#include "wrapper_context.h"

#include "ydnet.h"
#include "ydplay.h"

#include <climits>
#include <cstring>
#include <unistd.h>
#include "ydjson.h"

namespace ydw {

namespace {

// Texts longer than their field are refused (left empty) rather than cut.
bool copy_field(unsigned char *dst, size_t width, const std::string &text)
{
    if (text.size() >= width)
        return false;
    std::memcpy(dst, text.data(), text.size());
    return true;
}

std::string program_folder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string p(path, size_t(n));
    const size_t cut = p.rfind('/');
    return cut == std::string::npos ? std::string() : p.substr(0, cut);
}

// The two OEM identifiers that switch the P2P servers to OEM mode.
bool is_p2p_oem(const std::string &text)
{
    return text == "ZEZYD" || text == "Z01";
}

// Kept for the life of the program: the network SDK keeps the pointers.
std::string g_iotRouter, g_cacheDir, g_libPath;

} // namespace

int startup(const char *json, const std::string &iniPath)
{
    unsigned char p2p[YDNET_P2P_SERVER_INFO_SIZE] = {0};
    bool send = false;
    if (json) {
        Json::Value v;
        if (!parse_object(json, v))
            return -3;
        // Values of the wrong type or range are refused (logged) before any
        // SDK call, like a text that is not JSON.
        const char *what = "start-up configuration";
        int hwDecode = 0, mainPort = 0, subPort = 0;
        const Json::Value *hwRender = ydjson::present(v, "enable hw render");
        if (ydjson::get_int(v, "max hardware decode num", hwDecode, -3, what) ||
            ydjson::get_int(v, "vv main server port", mainPort, -3, what) ||
            ydjson::get_int(v, "vv sub server port", subPort, -3, what))
            return -3;
        if (hwRender && !hwRender->isBool() && !hwRender->isNumeric())
            return ydjson::refuse(what, "enable hw render", "is " + ydjson::describe(*hwRender) + ", not a boolean",
                                  -3);
        g_libPath = ydjson::string_or(ydjson::at(v, "windows dll path"));
        if (ydjson::present(v, "max hardware decode num"))
            YdPlaySetMaxHardwareDecodeNumber(hwDecode);
        if (hwRender) {
            YdPlayPlayInfo info;
            std::memset(&info, 0, sizeof info);
            info.hardware_render = ydjson::flag_or(*hwRender) ? 1 : 0;
            YdPlayRegisterPlayInfo(&info);
        }
        const std::string mainAddr = ydjson::string_or(ydjson::at(v, "vv main server addr"));
        const std::string oem = ydjson::string_or(ydjson::at(v, "oem type"));
        const std::string region = ydjson::string_or(ydjson::at(v, "region"));
        const bool noTutk = v["disable_tutk_p2p_mode"].isBool() && v["disable_tutk_p2p_mode"].asBool();
        g_iotRouter = ydjson::string_or(ydjson::at(v, "yd iot router"));
        g_cacheDir = ydjson::string_or(ydjson::at(v, "cache_directory"));
        if (!mainAddr.empty() && mainPort != 0 && copy_field(p2p, 128, mainAddr)) {
            std::memcpy(p2p + 128, &mainPort, 4);
            send = true;
            const std::string subAddr = ydjson::string_or(ydjson::at(v, "vv sub server addr"));
            if (!subAddr.empty() && subPort != 0 && copy_field(p2p + 132, 128, subAddr))
                std::memcpy(p2p + 260, &subPort, 4);
        }
        if (is_p2p_oem(oem)) {
            p2p[264] = 9;
            send = true;
        }
        if (region == "region_us") {
            p2p[265] = 1;
            send = true;
        }
        if (noTutk) {
            p2p[266] = 1;
            send = true;
        }
        auto putPtr = [&](size_t off, const std::string &s) {
            if (s.empty())
                return;
            const char *ptr = s.c_str();
            std::memcpy(p2p + off, &ptr, sizeof ptr);
            send = true;
        };
        putPtr(296, g_iotRouter);
        putPtr(304, g_cacheDir);
        putPtr(312, g_libPath);
        if (send)
            YdNetInitP2PServerInfo(p2p);
        if (!g_cacheDir.empty()) {
            YdPlayMoreInfo more;
            std::memset(&more, 0, sizeof more);
            more.cache_directory = g_cacheDir.c_str();
            YdPlayInitMoreInfo(&more);
        }
    }
    open_call_log_from_ini(iniPath);
    return 0;
}

} // namespace ydw

extern "C" int wrapper_init(const char *json)
{
    return ydw::startup(json, ydw::program_folder() + "/YdNet.ini");
}
