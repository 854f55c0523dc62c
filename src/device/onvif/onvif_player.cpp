// Player operations shared by the ONVIF adapter's live and recorded sessions.

#include "onvif_player.h"

#include <cstdio>
#include <cstring>

namespace ydo {

void onvif_player_session::report(const char *text)
{
    if (!running || !text)
        return;
    const sdk_status_callback cb = status;
    void *u = user;
    if (cb && u)
        cb(status_json(text).c_str(), u);
}

void onvif_player_session::release_player()
{
    if (const YdPlayPort port = player.exchange(0)) {
        YdPlayStopPlay(port);
        YdPlayDestroyPlayInstance(port);
    }
    status = nullptr;
    user = nullptr;
}

int onvif_player_session::start_local_record(const char *json)
{
    if (recording || !player)
        return -1;
    Json::Value v;
    if (!parse_object(json, v))
        return -3;
    const std::string file = as_text(v["file name"]);
    const std::string picture = as_text(v["picture name"]);
    const int size = as_int(v["max single file size"]);
    std::fprintf(stderr, "onvif rec file:%s pic:%s size:%d\n", file.c_str(), picture.c_str(), size);
    YdPlayLocalRecordInfo info;
    std::memset(&info, 0, sizeof info);
    info.file_name = file.c_str();
    info.picture_name = picture.c_str();
    info.max_file_size = size;
    if (YdPlayStartlocalrecordFileEx(player, &info) != 0)
        return -1;
    recording = true;
    return 0;
}

int onvif_player_session::stop_local_record(uint64_t *result)
{
    if (!recording || !player)
        return -1;
    recording = false;
    uint64_t begin = 0, end = 0;
    if (YdPlayStoplocalrecord(player, &begin, &end) != 0)
        return -1;
    if (result) {
        result[0] = begin;
        result[1] = end;
    }
    return 0;
}

int onvif_player_session::capture_picture(const char *json)
{
    if (!player)
        return -1;
    Json::Value v;
    if (!parse_object(json, v))
        return -3;
    return YdPlayCapturePicture(player, as_text(v["picture name"]).c_str()) == 0 ? 0 : -1;
}

int onvif_player_session::open_sound()
{
    if (!running || !player)
        return -1;
    if (sound)
        return 0;
    if (YdPlayOpenSound(player, 0, 0, 0) != 0)
        return -1;
    sound = true;
    return 0;
}

int onvif_player_session::close_sound()
{
    if (!running || !player)
        return -1;
    if (!sound)
        return 0;
    if (YdPlayCloseSound(player, 0, 0, 0) != 0)
        return -1;
    sound = false;
    return 0;
}

int stop_session_front(void *instance)
{
    if (!instance)
        return -5;
    if (!onvif_base_instance::live(instance))
        return 0; // already stopped and deleted with its device's logout
    if (!inst(instance)->device())
        return -5;
    return inst(instance)->device()->stop_session(inst(instance));
}

} // namespace ydo
