#pragma once
// The P2P layer's process-wide pieces: the punching and relay settings the
// platform hands out, the time of the last complex punch grant (kept across
// runs in the cache directory), and the registry `p2p_util` of every
// signed-in account's devices with their keys, ciphers and online state,
// owning one task manager per device.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <json/json.h>

#include "clock.h"
#include "iot_observer.h"
#include "p2p_types.h"
#include "session_p2p.h"
#include "stream_net_info.h"

namespace yd_cloud {

class client_mng_iot;

struct p2p_server_entry {
    std::string ip;
    uint32_t port = 0;
    uint32_t time = 0; // relay list only
};

// One address of a batch list: dotted text, port and the IPv4 value as the
// sessions read it off the wire (passed on unchanged).
struct p2p_batch_addr {
    std::string ip;
    uint16_t port = 0;
    uint32_t ipv4 = 0;
};

// Bounds on what the platform may ask of one punching attempt: every batch
// port must be distinct within 1024..65535, and every batch socket is a
// descriptor of this process.
constexpr uint32_t k_max_times_per_ip = 65535 - 1024 + 1;
constexpr uint32_t k_max_socket_number = 4096;

// How long one punching or relay attempt may take to pair, when the platform
// names no sane value: an absent, 0 or negative "create_time" would end every
// attempt before its first answer, one beyond a couple of minutes would keep a
// stream waiting on a path that is not coming.
constexpr uint32_t k_default_create_time_ms = 5000;
constexpr uint32_t k_max_create_time_ms = 120000;

struct p2p_stun_config {
    std::vector<p2p_server_entry> server_list;
    std::vector<uint32_t> retransmit;
    uint32_t mtu_size = 1400;
    uint32_t create_time = k_default_create_time_ms;
    uint32_t pair_timeout = 5000;
    uint32_t heartbeat_time = 1000;
    uint32_t dev_heartbeat_timeout = 60000;
    uint32_t client_heartbeat_timeout = 5000;
    uint32_t work_heartbeat_timeout = 5000;
    uint32_t send_packet_us = 200;
    uint32_t times_per_ip = 2000;
    uint32_t socket_number = 2000;
    bool report_log = false;
    uint32_t max_punch_same = 2;
    uint32_t max_stream_per_stun = 4294967295u;
    uint32_t easy_punch_count_same_time = 32;
    uint32_t batch_punch_interval_time = 60;
    uint32_t recv_buf_per_stream = 0x80000;
    std::string uuid;
    uint64_t random = 0;

    // Filled by the punching sessions from what the punch servers report,
    // walked by the manager's batch timer.
    std::vector<p2p_batch_addr> batch_port_list;
    std::vector<p2p_batch_addr> batch_fd_list;
    size_t batch_port_list_index = 0;
    size_t batch_fd_list_index = 0;
    bool batch_port_started = false;
    bool batch_fd_started = false;
    // What each punch server (same order as server_list) answered.
    struct server_marks {
        bool ok = false;
        bool candidate = false;
        std::string first_ip, second_ip;
        uint16_t first_port = 0, second_port = 0;
    };
    std::vector<server_marks> marks;
    bool all_ok = false;
    bool all_candidates = false;

    // Fills the record from the platform's settings reply; false (with an
    // error line) when the reply names no usable server.
    bool init_iot_config(const std::string &log_prefix, const Json::Value &reply);
};

struct p2p_turn_config {
    std::vector<p2p_server_entry> server_list;
    uint32_t create_time = k_default_create_time_ms;
    uint32_t free_heartbeat_time = 40000;
    uint32_t free_heartbeat_timeout = 60000;
    uint32_t work_heartbeat_time = 1000;
    uint32_t work_heartbeat_timeout = 5000;
    bool report_log = false;
    std::string uuid;
    uint64_t random = 0;
    std::string id;

    bool init_iot_config(const std::string &log_prefix, const Json::Value &reply);
};

// The time of the last complex punch grant, 100-nanosecond units since
// 1970 (0 when none is known).
class complex_stun_time_holder {
public:
    static complex_stun_time_holder &instance();
    int64_t get() const;
    void set(int64_t t);
    // Records a grant now and rewrites "cache_config.txt" in the cache
    // directory (skipped silently when it cannot be written).
    void save_now();

private:
    mutable std::mutex m_mutex;
    int64_t m_time = 0;
};

struct p2p_device_entry {
    std::string name;
    std::string cloud_id;
    std::string did;
    std::string uid;
    std::string stream_key;
    std::map<int32_t, int32_t> speed_playback;
    std::vector<int32_t> stream_encryption;
    std::map<uint32_t, std::vector<int32_t>> channel_ciphers;
    void *iot_context = nullptr;
    std::weak_ptr<client_mng_iot> iot;
    int32_t online = 0;
    std::vector<int32_t> content_encoding;

    // Overwrites the key bytes before the entry goes.
    void wipe();
};

// A queued start of one STUN manager: `start` returns 0 when it took its
// slot.
struct punch_start {
    std::function<int32_t()> start;
    std::weak_ptr<void> manager;
    uint32_t serial = 0;
};

// The play-mode classes of a device from its "speed_playback" groups.
std::map<int32_t, int32_t> build_speed_playback(const Json::Value &groups);
// The index a channel text stands for: its trailing digits less one
// (wrapping: "0" gives 4294967295); false when the digits do not fit.
bool channel_index(const std::string &text, uint32_t *out);
// Standard Base64, stopping at the first "=" or foreign character.
std::string decode_key_base64(const std::string &text);

class p2p_util {
public:
    static p2p_util &instance();

    using session_factory = std::function<std::shared_ptr<session_p2p>(io_context &, const std::string &did)>;
    // Tests and the punching layer choose what a device's task manager is.
    void set_session_factory(session_factory f);

    void start(io_context &ctx);
    void stop();
    // Library end: stops, wipes every key and forgets devices, task managers
    // and queues; the next start begins afresh.
    void clear();
    bool running() const;

    int32_t handle_iot_status(const std::shared_ptr<client_mng_iot> &iot, const iot_push *result,
                              const std::string &uid);
    int32_t handle_iot_closed(const std::shared_ptr<client_mng_iot> &iot, const std::string &msg);
    int32_t handle_iot_offline(const std::shared_ptr<client_mng_iot> &iot, const std::string &msg);
    int32_t add_task(const std::string &msg, const p2p_task &task);
    int32_t remove_task(const std::string &msg, const p2p_task &task);
    int32_t handle_port_map_status(const port_map_status &status);
    void before_enter_background();
    void after_return_foreground();
    void network_status_changed();
    p2p_device_info get_device_info(const std::string &did, int32_t channel);
    void add_punch_start(punch_start entry, bool easy);
    void release_punch_slot(uint32_t serial, bool easy);
    // Called by task managers, which run under the registry mutex already.
    void add_complex_stun(uint32_t serial, const std::shared_ptr<session_p2p> &session);
    std::vector<int> device_encodings(const std::string &did);

    // Settings reply: new easy slot count and complex punch interval.
    void apply_punch_limits(uint32_t easy_slots, uint32_t complex_interval_s);

    // Read-only views for tests and log lines.
    uint32_t tick() const;
    int32_t easy_free_slots() const;
    int32_t complex_free_slots() const;
    uint32_t complex_stun_interval() const;
    size_t device_count() const;
    int32_t device_online(const std::string &did) const;
    std::shared_ptr<session_p2p> session(const std::string &did) const;
    size_t iot_client_count() const;
    const std::string &log_prefix() const { return m_log_prefix; }

private:
    p2p_util();
    void arm_timer();
    void on_timer(const boost::system::error_code &ec, std::weak_ptr<timer> armed);
    std::shared_ptr<session_p2p> make_session(const std::string &did);
    void add_iot_client(const std::shared_ptr<client_mng_iot> &iot);
    int32_t handle_dev_state(const std::shared_ptr<client_mng_iot> &iot, const Json::Value &body);
    int32_t handle_usr_info(const std::shared_ptr<client_mng_iot> &iot, const Json::Value &body,
                            const std::string &uid);

    // Free slots are what the limit leaves over the running punches, never
    // fewer than none: a limit lowered below the running count lets no punch
    // start until enough of them have ended.
    struct pool {
        int32_t limit;
        int32_t free_slots;
        std::set<uint32_t> running_ids;
        std::deque<punch_start> waiting;
        void recount();
    };
    void dispatch(pool &p);
    void free_slot(uint32_t serial, bool easy);

    // Holds m_mutex and records the holding thread, so that a slot given back
    // from a destructor that runs under the lock waits for the unlock instead
    // of deadlocking; the slots are freed (and waiting punches started) before
    // the mutex is let go.
    class registry_lock {
    public:
        explicit registry_lock(p2p_util &r);
        ~registry_lock();
        registry_lock(const registry_lock &) = delete;
        registry_lock &operator=(const registry_lock &) = delete;

    private:
        p2p_util &m_r;
    };

    std::string m_log_prefix;
    mutable std::mutex m_mutex;
    std::atomic<std::thread::id> m_holder{};
    std::deque<std::pair<uint32_t, bool>> m_deferred_slots;
    bool m_running = false;
    io_context *m_ctx = nullptr;
    std::shared_ptr<timer> m_timer;
    uint32_t m_tick = 0;
    std::vector<std::weak_ptr<client_mng_iot>> m_iot_clients;
    std::map<std::string, p2p_device_entry> m_devices;
    std::map<std::string, std::shared_ptr<session_p2p>> m_sessions;
    pool m_easy{32, 32, {}, {}};
    pool m_complex{1, 1, {}, {}};
    uint32_t m_complex_stun_interval = 60;
    std::deque<std::pair<uint32_t, std::weak_ptr<session_p2p>>> m_complex_stun_queue;
    std::set<uint32_t> m_complex_stun_queued_ids;
    session_factory m_factory;
};

} // namespace yd_cloud
