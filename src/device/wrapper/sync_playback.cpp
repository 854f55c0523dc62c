// Several playback sessions started with "sync play", played in step: one
// synchronisation player paces the members' players, the group starts the
// remote members' device streams, and stopping the group ends its members.

#include "playback.h"

#include <algorithm>

namespace ydw {

const char *group_player_text(int code)
{
    switch (code) {
    case 11: return "file play end";
    case 21: return "create decoder failed";
    case 31: return "file create failed";
    case 32: return "file write failed";
    default: return "unknown error";
    }
}

namespace {
// A member the group gives back (its start failed) becomes an ordinary
// session of its caller again, so that the caller's stop ends and frees it.
void hand_back(base_instance *member)
{
    if (auto *r = dynamic_cast<remote_playback *>(member))
        r->sync_member = false;
    else if (auto *l = dynamic_cast<local_playback *>(member))
        l->sync_member = false;
}
} // namespace

sync_playback::sync_playback() : base_instance(nullptr, "sync_playback") {}

sync_playback::~sync_playback()
{
    stop_group(false);
    // Members kept by a group that stopped when its last synchronised member
    // left are still the group's: they go with it instead of being lost.
    for (base_instance *m : members)
        delete m;
    members.clear();
}

void sync_playback::on_group_message(int code, void *self, int64_t, int64_t)
{
    auto *g = static_cast<sync_playback *>(self);
    if (!g->running || !g->status_cb)
        return;
    Json::Value v(Json::objectValue);
    v["channel"] = Json::UInt(0xFFFFFFFFu);
    v["status"] = group_player_text(code);
    g->status_cb(write_styled(v).c_str(), g->user);
}

int sync_playback::start(const sync_playback_request &r)
{
    stop_group(false);
    player = YdPlayCreatePlayInstance(YDPLAY_KIND_SYNC);
    player_port = player;
    if (!player || !r.members || r.count <= 0) {
        print_message("[:] call <sync_playback start> result:fail\n");
        return -1;
    }
    status_cb = r.status;
    user = r.user;
    for (int i = 0; i < r.count; ++i) {
        auto *member = static_cast<base_instance *>(r.members[i]);
        bool ok = member && member->player_port;
        if (ok) {
            YdPlayAddSyncPlayInstance(player, member->player_port);
            if (member->context && member->start_network_stream() != 0) {
                YdPlayDelSyncPlayInstance(player, member->player_port);
                ok = false;
            }
        }
        if (!ok) {
            // The members taken so far go back to the caller, their device
            // streams stopped, still reachable through the caller's handles.
            for (base_instance *m : members) {
                YdPlayDelSyncPlayInstance(player, m->player_port);
                if (m->context)
                    m->stop_network_stream();
                hand_back(m);
            }
            members.clear();
            synchronised.clear();
            print_message("[:] call <sync_playback start> result:fail\n");
            return -1;
        }
        {
            std::lock_guard<std::mutex> g(members_mu);
            members.push_back(member);
        }
        synchronised.insert(member);
    }
    YdPlaySetCallbackMessageEx(player, &sync_playback::on_group_message, this);
    running = 1;
    YdPlayStartPlay(player);
    print_message("[:] call <sync_playback start> result:success\n");
    return 0;
}

int sync_playback::stop_group(bool keepMembers)
{
    end_seeks();
    if (!running && !player)
        return 0;
    running = 0;
    for (base_instance *m : members)
        if (m->context)
            m->stop_network_stream();
    if (player) {
        YdPlayStopPlay(player);
        for (base_instance *m : members) {
            m->stop();
            m->leave_registry();
            if (!keepMembers)
                delete m;
        }
        YdPlayDestroyPlayInstance(player);
        player = 0;
        player_port = 0;
    }
    if (!keepMembers)
        members.clear();
    synchronised.clear();
    print_message("[:] call <sync_playback stop> result:success\n");
    return 0;
}

int sync_playback::seek(const char *text)
{
    if (!player || !text)
        return -1;
    {
        std::lock_guard<std::mutex> g(seek_mu);
        seek_text = text;
        seek_wanted = true;
        seek_quit = false;
        if (!seek_thread.joinable())
            seek_thread = std::thread([this] { seek_loop(); });
    }
    seek_cv.notify_all();
    return 0;
}

std::vector<base_instance *> sync_playback::members_now()
{
    std::lock_guard<std::mutex> g(members_mu);
    return members;
}

void sync_playback::seek_loop()
{
    std::unique_lock<std::mutex> g(seek_mu);
    for (;;) {
        seek_cv.wait(g, [this] { return seek_quit || seek_wanted; });
        if (seek_quit)
            return;
        const std::string text = std::move(seek_text);
        seek_wanted = false;
        g.unlock();
        // All members at once: each waits for its own link's thread to end,
        // and one after another the last window's picture came that many
        // waits late.
        std::vector<std::thread> each;
        for (base_instance *m : members_now())
            each.emplace_back([m, &text] { m->seek(text.c_str()); });
        for (std::thread &t : each)
            t.join();
        g.lock();
    }
}

void sync_playback::end_seeks()
{
    {
        std::lock_guard<std::mutex> g(seek_mu);
        seek_quit = true;
        seek_wanted = false;
        seek_cv.notify_all();
    }
    if (seek_thread.joinable())
        seek_thread.join();
}

int sync_playback::play_control(const char *json)
{
    if (!player)
        return -1;
    int code = 0;
    if (const int bad = read_play_code(json, false, code))
        return bad;
    YdPlaySetPlayMode(player, code, 0);
    return 0;
}

int sync_playback::add_sync_member(base_instance *member)
{
    if (!member || !member->context)
        return -1;
    if (!player) {
        void *one[1] = {member};
        sync_playback_request r{};
        r.members = one;
        r.count = 1;
        return start(r);
    }
    YdPlayAddSyncPlayInstance(player, member->player_port);
    member->start_network_stream();
    {
        std::lock_guard<std::mutex> g(members_mu);
        members.push_back(member);
    }
    synchronised.insert(member);
    return 0;
}

int sync_playback::remove_sync_member(base_instance *member)
{
    if (!member || !member->context)
        return -1;
    if (synchronised.size() < 2) {
        stop_group(true);
        return 0;
    }
    YdPlayDelSyncPlayInstance(player, member->player_port);
    synchronised.erase(member);
    return 0;
}

} // namespace ydw

extern "C" void *wrapper_start_sync_playback(const sync_playback_request *request)
{
    auto *g = new ydw::sync_playback();
    if (!request || g->start(*request) != 0) {
        if (!request)
            ydw::print_message("[:] call <sync_playback start> result:fail\n");
        delete g;
        return nullptr;
    }
    return g;
}
