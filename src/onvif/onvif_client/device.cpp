/*
 * Keeps a session with one ONVIF camera or recorder, turns its events into alarms and hands its
 * live and recorded streams to the caller. A login thread opens the device context, reads
 * services, profiles and stream addresses, then checks the device once per login period; a failed
 * check tears the session down and the loop logs in again. While online, a second thread pulls
 * events or renews a subscription on the same context, so it is joined before the context is
 * closed. Where both locks are taken here, m_lock comes before m_context_lock. Stream bridges read
 * address and credentials back through stream_owner, which takes m_lock, so they are stopped with
 * that lock released.
 */
#include "device.h"

#include "nvc_call.h"
#include "param_adapters.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace yd_onvifs {

namespace {

// Atomic, so sessions constructed on different threads still get different serials; the first one
// gets 1.
std::atomic<int32_t> g_serial{1};

// A topic has to equal an entry in full, prefix included. Two topics may share a code, but no
// entry may use code 0, because parse_notification returns 0 for "no alarm".
struct topic_code {
    const char *topic;
    int code;
};
// Checked in this order; the first equal entry gives the code.
const topic_code kTopicTable[] = {
    {"tns1:RuleEngine/CellMotionDetector/Motion", 191},
    {"tns1:VideoSource/SignalLoss", 189},
    {"tns1:Monitoring/ProcessorUsage", 287},
    {"tns1:VideoSource/MotionAlarm", 191},
    {"tns1:IntelligentAnalysis/FDAlarm", 249},
    {"tns1:Device/HardwareFailure/StorageFull", 202},
    {"tns1:IntelligentAnalysis/CCAlarm", 250},
    {"tns1:IntelligentAnalysis/PDAlarm", 194},
    {"tns1:IntelligentAnalysis/PerimeterAlarm", 215},
    {"tns1:IntelligentAnalysis/OSCAlarm", 194},
    {"tns1:Bright/ImagingService", 207},
};

// The termination a notification subscription starts with, in seconds.
constexpr int kSubscribeTerminationSeconds = 1000;
// Failed pulls or renewals in a row after which the event subscription is
// made anew.
constexpr int kResubscribeAfterFailures = 3;

// Gives the port written between the first colon after the scheme and the slash that follows it: a
// host part of "cam:8554/live" gives 8554. Without a scheme, a colon or a slash after the colon
// the result is 554, the default RTSP port.
int uri_port(const char *uri) {
    const char *p = std::strstr(uri, "://");
    if (!p)
        return 554;
    p += 3;
    const char *colon = std::strchr(p, ':');
    const char *slash = colon ? std::strchr(colon, '/') : nullptr;
    if (!colon || !slash)
        return 554;
    return std::atoi(std::string(colon + 1, slash).c_str());
}

} // namespace

// Returns the alarm code for a known topic and fills out, or returns 0 and leaves out untouched.
// The topic is checked first, so messages with an unknown topic cost no parsing. Neither input
// needs a terminating null, since both are copied by length.
int parse_notification(const char *topic_p, size_t topic_len, const char *message_p, size_t message_len,
                       onvif_alarm *out) {
    if (!topic_p || !message_p || topic_len == 0 || message_len == 0)
        return 0;
    const std::string topic(topic_p, topic_len);
    const std::string msg(message_p, message_len);
    int code = 0;
    for (const topic_code &t : kTopicTable)
        if (topic == t.topic) {
            code = t.code;
            break;
        }
    if (!code)
        return 0;
    std::string time;
    size_t p = msg.find("UtcTime=\"");
    // The 9 is the length of the searched text with its opening quote, so the substring runs from
    // just behind that quote up to the closing one. If it isn't found, time stays empty and the
    // date check below rejects the message.
    if (p != std::string::npos) {
        size_t e = msg.find('"', p + 9);
        if (e != std::string::npos)
            time = msg.substr(p + 9, e - p - 9);
    }
    std::string value;
    p = msg.find("<tt:Data>");
    if (p != std::string::npos) {
        size_t n = msg.find("Name=\"", p);
        // Each step passes npos on when the one before it failed, so a single test of ve at the
        // end covers the whole chain. It reads the first Name after the data element and then the
        // Value that follows that name; 6 and 7 are the lengths of the searched texts.
        size_t ne = n == std::string::npos ? n : msg.find('"', n + 6);
        size_t v = ne == std::string::npos ? ne : msg.find("Value=\"", ne);
        size_t ve = v == std::string::npos ? v : msg.find('"', v + 7);
        if (ve != std::string::npos)
            value = msg.substr(v + 7, ve - v - 7);
    }
    int channel = 0;
    p = msg.find("VideoSourceToken");
    if (p != std::string::npos && p + 16 <= msg.size()) {
        size_t q = msg.find("\"/", p + 16);
        if (q != std::string::npos && q != p + 16 && q > p + 17)
            channel = std::atoi(msg.substr(p + 17, q - p - 17).c_str());
    }
    int y, mo, d, h, mi, s;
    // All six numbers are required, so a message without a usable time gives no alarm. Seconds
    // with a fraction such as "12.5Z" still pass: the sixth number is already stored as 12 when
    // the match stops at the dot.
    if (std::sscanf(time.c_str(), "%04d-%02d-%02dT%02d:%02d:%02dZ", &y, &mo, &d, &h, &mi, &s) != 6)
        return 0;
    // Cleared only now that nothing can fail any more, which keeps out unchanged on the return
    // paths above.
    std::memset(out, 0, sizeof *out);
    out->channel = channel;
    // Only the exact text "true" gives state 1; a missing or different value gives 0.
    out->state = value == "true" ? 1 : 0;
    out->year = static_cast<uint16_t>(y);
    out->month = static_cast<uint8_t>(mo);
    out->day = static_cast<uint8_t>(d);
    out->hour = static_cast<uint8_t>(h);
    out->minute = static_cast<uint8_t>(mi);
    out->second = static_cast<uint8_t>(s);
    return code;
}

// Returns the token of the video source a message names, or an empty string. on_notification looks
// the token up in the channel table and, if it is found there, puts that channel in place of the
// one parse_notification gave.
std::string notification_source(const char *message_p, size_t message_len) {
    if (!message_p || message_len == 0)
        return {};
    const std::string msg(message_p, message_len);
    // The text without its opening bracket and namespace prefix matches both the opening and the
    // closing tag, whatever the prefix is. The first hit is the opening tag and the second,
    // searched 8 characters further on, the closing one, so the names below are looked for inside
    // the source part only and not in the data part.
    const size_t begin = msg.find(":Source>");
    const size_t end = begin == std::string::npos ? begin : msg.find(":Source>", begin + 8);
    if (end == std::string::npos)
        return {};
    const std::string source = msg.substr(begin, end - begin);
    // The names devices give the video source an event comes from.
    for (const char *name : {"\"VideoSourceToken\"", "\"VideoSourceConfigurationToken\"", "\"Source\""}) {
        const size_t n = source.find(std::string("Name=") + name);
        if (n == std::string::npos)
            continue;
        const size_t close = source.find('>', n);
        const size_t v = source.find("Value=\"", n);
        // The value has to stand in the same tag as the name. If the tag closes before the next
        // Value, that value belongs to another item, so the next name is tried instead.
        if (v == std::string::npos || (close != std::string::npos && v > close))
            continue;
        const size_t ve = source.find('"', v + 7);
        // An empty value counts as not given, and the loop goes on to the next name.
        if (ve != std::string::npos && ve > v + 7)
            return source.substr(v + 7, ve - v - 7);
    }
    return {};
}

// Puts the wanted times into a recorder's replay address. Returns an empty string if the address
// has no start time followed by an end time in the expected form; channel_recording relies on that
// to test whether an address can be played by time at all.
std::string rewrite_replay_uri(const std::string &uri, const playback_time &start, const playback_time &end) {
    const size_t s = uri.find("&starttime");
    if (s == std::string::npos)
        return {};
    const size_t e = uri.find("&endtime", s);
    // The 11 covers "&starttime" and its equals sign, and the 9 below does the same for
    // "&endtime". The comparison keeps the length e - s - 11 from going below zero, which would
    // wrap round as an unsigned number.
    if (e == std::string::npos || s + 11 > e)
        return {};
    // The parsed numbers are only proof that both times have the expected form; their values are
    // not used.
    int v[6];
    const std::string start_text = uri.substr(s + 11, e - s - 11);
    const std::string end_text = uri.substr(e + 9);
    if (std::sscanf(start_text.c_str(), "%d-%d-%dT%d:%d:%dZ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6 ||
        std::sscanf(end_text.c_str(), "%d-%d-%dT%d:%d:%dZ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
        return {};
    char times[128];
    // The numbers are written without leading zeros, so month 3 comes out as "3" and not as "03".
    std::snprintf(times, sizeof times, "&starttime=%d-%d-%dT%d:%d:%dZ&endtime=%d-%d-%dT%d:%d:%dZ", start.year,
                  start.month, start.day, start.hour, start.minute, start.second, end.year, end.month, end.day, end.hour,
                  end.minute, end.second);
    // Everything from the start time on is replaced, so parameters that followed the end time in
    // the device's address are dropped.
    return uri.substr(0, s) + times;
}

// Writes one entry per channel, with status 2 for a filled one and 0 otherwise. The count may be
// larger than the table, as channel_count_locked can fall back to the number of profiles: with
// count 3, two sources and only the first filled, the statuses are 2, 0, 0. A count of 0 gives an
// empty list.
std::string channel_status_json(const nvc_dev *dev, int count) {
    const nvc_channel_entry *table =
        dev && dev->capabilities && dev->capabilities->device ? dev->capabilities->device->current_channels : nullptr;
    const int sources = dev && dev->capabilities ? dev->capabilities->device->video_source_count : 0;
    std::string out = "{\"data\":[";
    for (int n = 1; n <= count; ++n) {
        const bool filled = table && n - 1 < sources && table[n - 1].filled;
        if (n > 1)
            out += ',';
        out += filled ? "{\"ChnStatus\":2}" : "{\"ChnStatus\":0}";
    }
    out += "]}";
    return out;
}

device::device(session_timing timing) : m_timing(timing), m_serial(g_serial++) {}

// Destroying a std::thread that is still joinable ends the program, and a running thread would go
// on using members that are being destroyed, so stop joins both first.
device::~device() {
    if (m_login_thread.joinable() || m_event_thread.joinable())
        stop();
    nvc_dev_close(m_nvc);
}

// Null text pointers become empty strings, which lets later code use them without a test. The
// fields have to be in place before the thread starts, because its first step is a login with
// them.
void device::start(const onvif_connect_param &param) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_address = param.address ? param.address : "";
        m_port = param.port;
        m_user = param.user ? param.user : "";
        m_password = param.password ? param.password : "";
        m_basic_allowed = param.basic_allowed != 0;
        m_user_value = param.user_value;
        m_on_data = param.on_data;
        m_on_status = param.on_status;
    }
    m_running = 1;
    if (m_login_thread.joinable())
        m_login_thread.join();
    m_login_thread = std::thread([this] { login_thread(); });
}

// Logs in again with the address and credentials already stored. The stop has joined the old login
// thread, which the assignment below needs: assigning to a std::thread that is still joinable ends
// the program.
void device::reconnect() {
    stop();
    m_running = 1;
    m_login_thread = std::thread([this] { login_thread(); });
}

void device::stop() {
    // At once, before any lock: the login thread may hold the session lock
    // through a slow answer, and whatever it learns after the stop must not
    // be reported.
    m_running = 0;
    stop_streams();
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_online = 0;
        // Wakes an event pull that is blocked on its socket, so the join below need not wait for
        // the camera to answer. The socket is only shut down here, because the event thread still
        // owns the soap context and frees it itself.
        if (m_pull_soap && soap_valid_socket(m_pull_soap->socket))
            ::shutdown(m_pull_soap->socket, SHUT_RDWR);
    }
    {
        // The flag was cleared before this lock is taken, so a waiter either sees it in its
        // predicate or is already waiting and gets the wake-up. Without the lock the notification
        // could fall between the two and be lost for a whole period.
        std::lock_guard<std::mutex> g(m_login_wait_lock);
        m_login_wait.notify_all();
    }
    {
        std::lock_guard<std::mutex> g(m_event_wait_lock);
        m_event_wait.notify_all();
    }
    // Both threads work on m_nvc, so both have to be gone before the context is closed below. No
    // lock is held during the joins, since the threads need m_lock and the context lock to finish.
    join_event_thread();
    if (m_login_thread.joinable())
        m_login_thread.join();
    {
        std::unique_lock<std::shared_mutex> g(m_context_lock);
        nvc_dev_close(m_nvc);
        m_nvc = nullptr;
    }
    std::lock_guard<std::mutex> g(m_lock);
    std::memset(&m_date_time, 0, sizeof m_date_time);
}

// Once m_running is cleared nothing is reported. No lock is taken here, so the caller's callback
// may call back into the session.
void device::report_status(int code) {
    if (m_on_status && running())
        m_on_status(code, m_user_value);
}

// Sleeps for one login period and returns early only when the session is stopped. It sets the pace
// of the keep-alive checks as well as the delay between failed logins, since disconnect ends with
// it.
void device::wait_login() {
    std::unique_lock<std::mutex> g(m_login_wait_lock);
    m_login_wait.wait_for(g, m_timing.login_period, [this] { return !running(); });
}

// Also ends when the session goes offline, because disconnect has to join the event thread while
// m_running is still set.
void device::wait_event() {
    std::unique_lock<std::mutex> g(m_event_wait_lock);
    m_event_wait.wait_for(g, m_timing.event_period, [this] { return !running() || !online(); });
}

// The caller holds m_lock. Without a video source count each profile counts as a channel, so 0
// sources and 3 profiles give 3. The result can therefore be larger than the channel table, and
// code that indexes the table has to check against video_source_count too.
int device::channel_count_locked() const {
    if (!m_nvc || !m_nvc->capabilities)
        return 0;
    const int c = m_nvc->capabilities->device->video_source_count;
    return c ? c : m_nvc->profile_count;
}

int device::read_profiles(nvc_dev *dev) {
    return dev->media2 && m_prefer_media2 ? NVC_Get_Profiles2(dev) : NVC_Get_profiles(dev);
}

// Fills the profile and channel tables of the context, so the caller holds the context lock
// exclusively. On the Media2 path the result of the capability call is not looked at and the
// profiles alone decide; on the other path a failed capability call ends the read.
int device::read_media(nvc_dev *dev) {
    if (dev->media2 && m_prefer_media2)
        NVC_Get_Media2ServiceCapbility(dev, m_media_caps);
    else if (int r = NVC_Get_ServiceCapbility(dev, m_media_caps); r != 0)
        return r;
    if (int r = read_profiles(dev); r != 0)
        return r;
    // A device that names no video source count (no DeviceIO, no inputs)
    // still streams its profiles: its channels are the video sources the
    // profiles name, and the profiles are read again into the new tables.
    if (dev->capabilities->device->video_source_count < 1 && dev->profile_count > 0 &&
        nvc_channels_from_profiles(dev) > 0) {
        nvc_free_profiles(dev);
        return read_profiles(dev);
    }
    return 0;
}

// The caller holds m_lock and the context lock exclusively, as entries of the channel table are
// changed here. Example: if the device's answer is an error but one of four channels has an
// address, the other three are marked empty and the result is 0.
int device::fetch_stream_uris(nvc_dev *dev) {
    const int r = dev->media2 && m_prefer_media2 ? NVC_Get_tr2_StreamUriNew(dev) : NVC_GetStreamUriNew(dev);
    if (r == 0 || !dev->capabilities || !dev->capabilities->device->current_channels)
        return r;
    // A recorder that cannot name the stream of one camera (it is offline)
    // still serves the others: that channel is reported empty, which also
    // makes the keep-alive see it change and ask again; the session fails
    // only when no channel has a stream at all.
    nvc_cap_device *d = dev->capabilities->device;
    bool any = false;
    for (int ch = 0; ch < d->video_source_count; ++ch) {
        nvc_channel_entry &e = d->current_channels[ch];
        bool has_uri = false;
        for (int k = 0; k < e.count && !has_uri; ++k)
            has_uri = e.streams[k].stream_uri[0] != '\0';
        if (!has_uri)
            e.filled = 0;
        any = any || has_uri;
    }
    // With no usable channel the device's own error goes back unchanged.
    return any ? 0 : r;
}

// Each round either logs in, when there is no context, or checks the one it has. Every failure
// goes through disconnect, which closes the context and waits, so the next round starts a new
// login. After a successful login the first check follows at once, without a wait.
void device::login_thread() {
    while (running()) {
        if (!m_nvc) {
            report_status(0);
            int error = 0;
            if (!login(&error)) {
                // A 401 is reported as 104 and then 2; any other login error, such as 155, shows
                // up as 2 alone.
                disconnect(error == 401 ? 104 : 0);
                continue;
            }
            uint8_t policy = 0, pull = 0;
            int ev = NVC_Event_GetCap(m_nvc, &policy, &pull);
            // The second call is another way to ask for the same event capabilities; the login
            // fails only if both do.
            if (ev != 0)
                ev = NVC_Event_GetCap_tds(m_nvc, &policy, &pull);
            if (NVC_Get_Service(m_nvc) != 0 || ev != 0) {
                disconnect(0);
                continue;
            }
            // The clock is only kept to be shown: a device that refuses to
            // tell it (it asks for HTTP digest there too, or answers with a
            // fault) still logs in, with no clock known.
            nvc_date_time dt{};
            if (NVC_Get_SystemDateAndTime(m_nvc, &dt) != 0)
                dt = nvc_date_time{};
            {
                std::lock_guard<std::mutex> g(m_lock);
                m_date_time = dt;
            }
            bool media_ok;
            {
                std::unique_lock<std::shared_mutex> g(m_context_lock);
                media_ok = read_media(m_nvc) == 0;
            }
            if (!media_ok) {
                disconnect(0);
                continue;
            }
            // Kept so that the checks below can tell a device that had no profiles at login; a
            // value of 0 makes the next multi-channel check ask for the stream addresses whether
            // or not a channel changed.
            m_profile_snapshot = m_nvc->profile_count;
            int uris;
            {
                std::lock_guard<std::mutex> g(m_lock);
                std::unique_lock<std::shared_mutex> c(m_context_lock);
                uris = fetch_stream_uris(m_nvc);
            }
            if (uris == 0) {
                // Comes before the reports because it sets m_online, and report_channel_status
                // sends nothing for a session that isn't online.
                start_event_thread(true, policy, pull);
                report_status(101);
                report_channel_status();
            } else {
                disconnect(0);
            }
            continue;
        }

        int count;
        {
            std::lock_guard<std::mutex> g(m_lock);
            count = channel_count_locked();
        }
        // A refusal of the credentials while online (the password was
        // changed or the account removed on the camera) is reported as the
        // refused login it is, not as a lost device.
        if (count <= 1) {
            // With at most one channel there is no table of cameras to compare, so the check only
            // asks whether the device answers and still accepts the login; profiles and stream
            // addresses stay as the login read them.
            int r;
            {
                std::unique_lock<std::shared_mutex> c(m_context_lock);
                r = NVC_Get_Service(m_nvc);
                // A camera answers GetServices to anyone, before a login, so
                // it alone would keep a session whose credentials the camera
                // now refuses online for good, showing nothing. The device's
                // information needs the login; only its refusal counts here,
                // as GetServices has just shown the camera is reachable.
                nvc_device_info info{};
                if (r == 0 && NVC_Get_DeviceInfo(m_nvc, &info) == 401)
                    r = 401;
            }
            if (r != 0) {
                disconnect(r == 401 ? 104 : 0);
                continue;
            }
            wait_login();
            continue;
        }
        uint8_t policy = 0, pull = 0;
        int r;
        {
            std::unique_lock<std::shared_mutex> c(m_context_lock);
            r = NVC_Get_Service(m_nvc);
            if (r == 0)
                r = NVC_Event_GetCap(m_nvc, &policy, &pull);
            if (r == 0) {
                // Callers that read the profile table hold the context lock
                // shared, so it is never released under them.
                nvc_free_profiles(m_nvc);
                reset_fresh_channels();
                r = read_media(m_nvc);
            }
        }
        if (r != 0) {
            disconnect(r == 401 ? 104 : 0);
            continue;
        }
        // Stream addresses are asked for again only when a channel was filled or emptied since the
        // last round, which spares the device one request per stream in every period.
        if (m_profile_snapshot == 0 || channels_changed()) {
            m_profile_snapshot = m_nvc->profile_count;
            std::lock_guard<std::mutex> g(m_lock);
            std::unique_lock<std::shared_mutex> c(m_context_lock);
            fetch_stream_uris(m_nvc);
        }
        report_channel_status();
        wait_login();
    }
    // Reached only after a stop; an event thread that is still running sees the session offline
    // and ends.
    m_online = 0;
}

namespace {
// This PC's address on the route to `address`, from the kernel's routing
// alone: a datagram socket connected there sends nothing.
bool route_local_address(const std::string &address, std::string *out) {
    // A colon can't occur in a dotted IPv4 address, so it is enough to tell the two families
    // apart.
    const bool v6 = address.find(':') != std::string::npos;
    int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    sockaddr_storage ss{};
    socklen_t len;
    bool parsed;
    if (v6) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(9);
        parsed = inet_pton(AF_INET6, address.c_str(), &a->sin6_addr) == 1;
        len = sizeof *a;
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&ss);
        a->sin_family = AF_INET;
        a->sin_port = htons(9);
        parsed = inet_pton(AF_INET, address.c_str(), &a->sin_addr) == 1;
        len = sizeof *a;
    }
    bool ok = false;
    sockaddr_storage local{};
    socklen_t ll = sizeof local;
    // An address that isn't numeric fails to parse and gives false; the event thread then treats
    // this PC's address as not moved.
    if (parsed && ::connect(fd, reinterpret_cast<sockaddr *>(&ss), len) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&local), &ll) == 0) {
        char text[INET6_ADDRSTRLEN] = {0};
        if (local.ss_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(&local)->sin_addr, text, sizeof text);
        else
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 *>(&local)->sin6_addr, text, sizeof text);
        *out = text;
        ok = true;
    }
    ::close(fd);
    return ok;
}
} // namespace

// Finds this PC's address as the camera's network sees it by starting a TCP connection to the
// camera's own port and reading the local end. The connection carries no data and is closed again.
bool device::probe_local_address(std::string *out) {
    const bool v6 = m_address.find(':') != std::string::npos;
    int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    bool ok = false;
    sockaddr_storage ss{};
    socklen_t len;
    if (v6) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(static_cast<uint16_t>(m_port));
        inet_pton(AF_INET6, m_address.c_str(), &a->sin6_addr);
        len = sizeof *a;
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&ss);
        a->sin_family = AF_INET;
        a->sin_port = htons(static_cast<uint16_t>(m_port));
        inet_pton(AF_INET, m_address.c_str(), &a->sin_addr);
        len = sizeof *a;
    }
    // Made non-blocking so that an unreachable camera costs at most probe_timeout instead of the
    // system's much longer connect timeout.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    int rc = ::connect(fd, reinterpret_cast<sockaddr *>(&ss), len);
    if (rc == 0 || errno == EINPROGRESS || errno == EWOULDBLOCK) {
        fd_set wr, ex;
        FD_ZERO(&wr);
        FD_ZERO(&ex);
        FD_SET(fd, &wr);
        FD_SET(fd, &ex);
        const long ms = static_cast<long>(m_timing.probe_timeout.count());
        // Splits the timeout into whole seconds and microseconds: 2500 ms becomes 2 s and 500000
        // µs.
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        int sel = ::select(fd + 1, nullptr, &wr, &ex, &tv);
        int soerr = 0;
        socklen_t sl = sizeof soerr;
        // A socket that becomes writable may also have failed to connect, so SO_ERROR has to be
        // read to tell the two apart.
        if (sel >= 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &sl) == 0 && soerr == 0) {
            sockaddr_storage local{};
            socklen_t ll = sizeof local;
            if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &ll) == 0) {
                char text[INET6_ADDRSTRLEN] = {0};
                if (local.ss_family == AF_INET)
                    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(&local)->sin_addr, text, sizeof text);
                else
                    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 *>(&local)->sin6_addr, text, sizeof text);
                *out = text;
                ok = true;
            }
        }
    }
    ::close(fd);
    return ok;
}

// Opens the context in two steps: over plain HTTP first, then over HTTPS if the device names an
// enabled HTTPS port or the plain way failed. The HTTPS context replaces the plain one only once
// it is open, so a device whose HTTPS can't be used keeps its plain session. On failure error
// holds the code and m_nvc stays null.
bool device::login(int *error) {
    // Found once and then kept for the life of the session object. The event thread follows later
    // changes of the address in its own copy.
    if (m_local_address.empty()) {
        int a, b, c, d;
        if (std::sscanf(m_address.c_str(), "%d.%d.%d.%d", &a, &b, &c, &d) != 4) {
            *error = 155;
            return false;
        }
        std::string local;
        if (!probe_local_address(&local)) {
            *error = 155;
            return false;
        }
        m_local_address = local;
    }
    nvc_dev_open_param p{};
    p.port = m_port;
    // Rounds milliseconds up to whole seconds with a minimum of 1, as a plain division would turn
    // 500 ms into 0: 500 gives 1 and 1500 gives 2.
    p.timeout = std::max<int>(1, int((m_timing.call_timeout.count() + 999) / 1000));
    // A stop cuts the calls of this login short, whatever the camera does.
    p.running = &m_running;
    nvc_copy(p.address, m_address.c_str());
    nvc_copy(p.user, m_user.c_str());
    nvc_copy(p.password, m_password.c_str());
    int e1 = 0, e2 = 0;
    nvc_dev *plain = nvc_dev_open(&p, &e1);
    bool try_https = false;
    int https_port = m_port;
    if (plain) {
        nvc_network_protocols np{};
        if (NVC_Get_NetworkProtocolRequest(plain, &np) == 0) {
            plain->media2 = 0;
            if (np.https_present && np.https_flag && np.https_port != 0) {
                try_https = true;
                https_port = np.https_port;
            }
        } else {
            // A context that opened but can't list its protocols is given up, and HTTPS is tried
            // on the port the caller gave, since the device named no other.
            nvc_dev_close(plain);
            plain = nullptr;
            try_https = true;
        }
    } else {
        try_https = true;
    }
    nvc_dev *kept = plain;
    if (try_https) {
        // The same parameters are used again, with the plain port cleared and HTTPS switched on;
        // address, credentials and the running flag carry over.
        p.port = 0;
        p.https = 1;
        p.https_port = https_port;
        nvc_dev *secure = nvc_dev_open(&p, &e2);
        if (secure) {
            secure->media2 = 0;
            nvc_dev_close(plain);
            *error = e2;
            kept = secure;
        } else if (plain) {
            *error = e1;
        } else {
            // Refused credentials say more than the failed TLS attempt on a
            // device that has no HTTPS at all.
            *error = e1 == 401 ? e1 : (e2 != 0 ? e2 : (e1 != 0 ? e1 : *error));
            return false;
        }
    }
    // The network calls above worked on local contexts with no lock held. Both locks are needed
    // only here, where the new context becomes visible to other threads.
    std::lock_guard<std::mutex> g(m_lock);
    std::unique_lock<std::shared_mutex> c(m_context_lock);
    m_nvc = kept;
    return true;
}

// The caller clears m_online first. Otherwise the woken thread would find its predicate still
// false, go back to waiting, and the join would not return.
void device::stop_event_thread() {
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_pull_soap && soap_valid_socket(m_pull_soap->socket))
            ::shutdown(m_pull_soap->socket, SHUT_RDWR);
    }
    {
        std::lock_guard<std::mutex> g(m_event_wait_lock);
        m_event_wait.notify_all();
    }
    join_event_thread();
}

// m_event_thread is only touched under its own lock, so a stop and the login thread can't both
// join it or join it while it is being replaced. m_lock must not be held here, because the event
// thread takes it.
void device::join_event_thread() {
    std::lock_guard<std::mutex> g(m_event_thread_lock);
    if (m_event_thread.joinable())
        m_event_thread.join();
}

// Tears the session down but leaves the login loop running. A code other than 0 is reported first,
// then status 2; a stopped session reports neither. The wait at the end is what keeps a failing
// device from being asked again without pause.
void device::disconnect(int code) {
    m_online = 0;
    // The event thread works on the context too: it ends before the context goes.
    stop_event_thread();
    std::vector<std::shared_ptr<rtsp_base>> streams;
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Copies the pointers under the lock and stops the bridges after releasing it, since a
        // bridge that asks stream_owner for its data would lock m_lock a second time.
        for (auto &s : m_stream_map)
            streams.push_back(s.second);
        std::memset(&m_date_time, 0, sizeof m_date_time);
    }
    {
        std::unique_lock<std::shared_mutex> c(m_context_lock);
        nvc_dev_close(m_nvc);
        m_nvc = nullptr;
    }
    for (auto &s : streams) {
        // Live bridges stay in m_stream_map and are not closed, so their callbacks still reach the
        // caller. Only stop_stream or stop_streams removes them.
        if (auto bridge = std::dynamic_pointer_cast<rtsp_live>(s))
            bridge->stop_for_lost_session();
        else
            s->stop();
    }
    if (running()) {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_online = 0;
        }
        if (code != 0)
            report_status(code);
        report_status(2);
    }
    wait_login();
}

void device::start_event_thread(bool start, uint8_t policy, uint8_t pull) {
    // Checked under the lock: a stop that cleared `running` first either finds
    // the new thread to join or keeps it from starting.
    std::lock_guard<std::mutex> g(m_event_thread_lock);
    if (start && running()) {
        // An earlier event thread is told to end and joined first, as assigning to a joinable
        // std::thread ends the program.
        if (m_event_thread.joinable()) {
            m_online = 0;
            m_event_thread.join();
        }
        // Set before the thread exists, because its loop ends as soon as it finds the session
        // offline.
        m_online = 1;
        m_event_thread = std::thread([this, policy, pull] { event_thread(policy, pull); });
    } else {
        m_online = 0;
    }
}

void device::event_thread(uint8_t policy, uint8_t pull) {
    // A plain pointer is enough here: disconnect and stop join this thread before they close the
    // context.
    nvc_dev *dev = m_nvc;
    if (!dev)
        return;
    const bool notify_possible = policy && !m_local_address.empty();
    const char *events = dev->capabilities->events->xaddr;
    bool pull_mode = false, notify_mode = false;
    int sub = -1;
    // Where the camera posts its notifications: this PC's address as the
    // camera reaches it, which may change while the session lives.
    std::string consumer = m_local_address;
    // Built anew for each subscription, so a changed consumer address is picked up simply by
    // calling it again.
    const auto subscribe = [&] {
        const auto &l = m_library->listener();
        subscribe_request rq{};
        rq.termination = kSubscribeTerminationSeconds;
        nvc_copy(rq.consumer_host, consumer.c_str());
        rq.consumer_port = l->local_port();
        return NVC_Event_SubscribeProcess(dev, &rq);
    };
    // Pulling is preferred, as it needs no connection from the camera back to this PC.
    // Notifications are used when the device can't be pulled from, or gives no HTTP event address,
    // and this PC's address is known.
    if (pull && std::strstr(events, "http")) {
        pull_mode = true;
        sub = NVC_Event_PullPointSubscription(dev);
    } else if (notify_possible) {
        // Registered before subscribing, since the camera may post its first notification as soon
        // as it accepts. The listener gets a weak pointer, so it doesn't keep the session alive.
        m_library->listener()->register_target(m_address, std::weak_ptr<notification_target>(shared_from_this()));
        if (subscribe() != 0)
            return;
        notify_mode = true;
        sub = NVC_Event_SetSynchronizationPoint(dev);
    } else {
        return;
    }
    bool looped = false;
    // A camera may drop its subscription while it stays reachable (a
    // restart of its event service, a termination it counted otherwise):
    // its pulls or renewals then fail for good, and the session, still
    // online, would get no alarm again. After a few failures in a row the
    // subscription is made anew.
    int failures = 0;
    if (sub == 0) {
        while (online() && running()) {
            looped = true;
            if (pull_mode) {
                wait_event();
                if (!online() || !running())
                    break;
                // Three failed pulls bring the count to 3, and the fourth wake-up subscribes
                // instead of pulling. If that fails too, the count stays at 3 and the next period
                // tries again; if it succeeds, pulling goes on in the next period.
                if (failures >= kResubscribeAfterFailures) {
                    if (NVC_Event_PullPointSubscription(dev) == 0)
                        failures = 0;
                    continue;
                }
                char endpoint[256];
                nvc_make_endpoint(dev->event_area.subscription_address, endpoint, dev);
                soap *ctx = creat_soap(dev, 0);
                if (!ctx)
                    continue;
                {
                    std::lock_guard<std::mutex> g(m_lock);
                    // Published so that a stop or disconnect can shut down the socket while the
                    // pull below is blocked on it.
                    m_pull_soap = ctx;
                }
                // Tested again after publishing: a stop that came earlier found no context to shut
                // down, so the pull must not begin.
                if (online() && running())
                    failures = NVC_Event_PullMsg_Method(dev, ctx, endpoint, this) == 0 ? 0 : failures + 1;
                {
                    std::lock_guard<std::mutex> g(m_lock);
                    // Withdrawn under the lock before the context is freed, so no other thread can
                    // reach for a freed socket.
                    m_pull_soap = nullptr;
                }
                nvc_free_soap(ctx);
            } else {
                wait_event();
                if (!online() || !running())
                    break;
                // This PC's address moved (a new lease, another network):
                // the camera would go on posting to the old one.
                std::string now;
                const bool moved = route_local_address(m_address, &now) && !now.empty() && now != consumer;
                if (moved || failures >= kResubscribeAfterFailures) {
                    if (moved)
                        consumer = now;
                    // The old subscription is ended first, whether the address moved or renewals
                    // failed. If subscribing then fails after a move, consumer already holds the
                    // new address, so the next attempts come from the failure count: renewals have
                    // to fail three times.
                    NVC_Event_UnSubscribe(dev);
                    if (subscribe() == 0) {
                        failures = 0;
                        NVC_Event_SetSynchronizationPoint(dev);
                    }
                    continue;
                }
                failures = NVC_Event_Renew(dev) == 0 ? 0 : failures + 1;
            }
        }
    }
    // A stopped session skips this last request, so stop need not wait for another exchange with
    // the camera.
    if (running())
        NVC_Event_UnSubscribe(dev);
    if (notify_mode && looped)
        m_library->listener()->unregister_target(m_address);
}

void device::on_notification(const char *topic, size_t topic_len, const char *message, size_t message_len) {
    // Left uninitialised on purpose: parse_notification clears and fills it whenever it returns a
    // code other than 0.
    onvif_alarm alarm;
    const int code = parse_notification(topic, topic_len, message, message_len, &alarm);
    if (!code)
        return;
    const std::string source = notification_source(message, message_len);
    if (!source.empty()) {
        std::lock_guard<std::mutex> g(m_lock);
        std::shared_lock<std::shared_mutex> c(m_context_lock);
        const int channel = channel_of_source_locked(source);
        // The channel found by token wins over the one parsed from the text. An unknown token
        // gives -1 and leaves the parsed channel in place.
        if (channel >= 0)
            alarm.channel = channel;
    }
    // The caller's callback runs without the session's lock: it takes its
    // own, under which a login answer asks this session for its record.
    if (m_on_data && running())
        m_on_data(code, &alarm, sizeof alarm, m_user_value);
}

// The caller holds m_lock and the context lock. Devices name either the video source or its
// configuration as an event's origin, so both tokens are compared with each stream. Returns the
// channel counted from 0, or -1.
int device::channel_of_source_locked(const std::string &token) const {
    if (!m_nvc || !m_nvc->capabilities)
        return -1;
    const nvc_cap_device *d = m_nvc->capabilities->device;
    for (int ch = 0; d->current_channels && ch < d->video_source_count; ++ch)
        for (int k = 0; k < d->current_channels[ch].count; ++k) {
            const nvc_channel_stream &s = d->current_channels[ch].streams[k];
            if (token == s.video_source_token || token == s.video_source_config_token)
                return ch;
        }
    return -1;
}

// Gives the coming read an empty table, so that channels_changed can compare it with the current
// one. The caller holds the context lock exclusively. If the allocation fails the pointer stays
// null, which channels_changed takes as no change.
void device::reset_fresh_channels() {
    nvc_cap_device *d = m_nvc->capabilities->device;
    nvc_free_channel_table(d->fresh_channels, d->video_source_count);
    d->fresh_channels = nullptr;
    if (d->video_source_count > 0)
        d->fresh_channels = static_cast<nvc_channel_entry *>(std::calloc(d->video_source_count, sizeof(nvc_channel_entry)));
}

// Compares only whether each channel is filled, not its streams. At the first difference the fresh
// table becomes the current one and a new empty table takes its place; the new one is allocated
// before anything is freed, so running out of memory leaves both tables as they were.
bool device::channels_changed() {
    std::lock_guard<std::mutex> g(m_lock);
    std::unique_lock<std::shared_mutex> c(m_context_lock);
    nvc_cap_device *d = m_nvc->capabilities->device;
    if (!d->current_channels || !d->fresh_channels)
        return false;
    for (int i = 0; i < d->video_source_count; ++i) {
        if (d->current_channels[i].filled != d->fresh_channels[i].filled) {
            auto *fresh = static_cast<nvc_channel_entry *>(std::calloc(d->video_source_count, sizeof(nvc_channel_entry)));
            if (!fresh)
                return false;
            nvc_free_channel_table(d->current_channels, d->video_source_count);
            d->current_channels = d->fresh_channels;
            d->fresh_channels = fresh;
            return true;
        }
    }
    return false;
}

// The text is built under the locks and sent after they are released, so the callback may use the
// session. Running and online are tested again before sending, because either may have changed
// while the text was built.
bool device::report_channel_status() {
    if (!running() || !online())
        return false;
    std::string text;
    {
        std::lock_guard<std::mutex> g(m_lock);
        std::shared_lock<std::shared_mutex> c(m_context_lock);
        text = channel_status_json(m_nvc, channel_count_locked());
    }
    if (running() && online() && m_on_data) {
        m_on_data(611, text.c_str(), static_cast<unsigned>(text.size()), m_user_value);
        return !text.empty();
    }
    return false;
}

// Returns a copy, since the table may be replaced once the locks are released. The channel is
// checked twice because the count may come from the profiles: with 0 sources and 2 profiles,
// channel 1 passes the first test and is stopped by the second.
std::string device::stream_uri(int channel, int stream) {
    std::lock_guard<std::mutex> g(m_lock);
    std::shared_lock<std::shared_mutex> c(m_context_lock);
    if (!m_nvc || channel < 0 || stream < 0 || channel >= channel_count_locked())
        return {};
    const nvc_cap_device *d = m_nvc->capabilities->device;
    if (!d->current_channels || channel >= d->video_source_count || stream >= d->current_channels[channel].count)
        return {};
    return d->current_channels[channel].streams[stream].stream_uri;
}

int device::rtsp_port() {
    std::lock_guard<std::mutex> g(m_lock);
    std::shared_lock<std::shared_mutex> c(m_context_lock);
    return rtsp_port_unlocked(m_nvc);
}

// Dispatches one parameter request to the adapter for the record's type: 0 queries, 1 queries in
// the extended form and any other number sets. An unknown type gives no adapter and false. The
// local shared pointer keeps the session alive for the length of the call.
bool device::param_call(int which, void *record) {
    if (!record)
        return false;
    auto self = shared_from_this();
    auto *p = static_cast<param_record *>(record);
    std::unique_ptr<param_base> adapter = param_base::create(p->type, self);
    if (!adapter || !online())
        return false;
    switch (which) {
    case 0: return adapter->query(p);
    case 1: return adapter->query_ex(p);
    default: return adapter->set(p);
    }
}

// Reads the context without locking, so the caller has to hold the context lock. If several
// streams have an address, the last one decides; with no address at all the result is 0.
int device::rtsp_port_unlocked(const nvc_dev *ctx) const {
    if (!ctx)
        return 0;
    const nvc_cap_device *d = ctx->capabilities->device;
    int port = 0;
    for (int ch = 0; d->current_channels && ch < d->video_source_count; ++ch)
        for (int k = 0; k < d->current_channels[ch].count; ++k)
            if (d->current_channels[ch].streams[k].stream_uri[0])
                port = uri_port(d->current_channels[ch].streams[k].stream_uri);
    return port;
}

int device::stop_search_record(int id) { return id < 1 ? 0 : 1; }

// Translates the caller's command into device operations and returns 1 on success, 0 otherwise. In
// the plain cases a value of 0 picks the operation itself and any other value picks its
// counterpart, 18 or 32. p must not be null.
int device::ptz_control(int command, onvif_ptz_param *p) {
    nvc_ptz_cmd c{};
    c.channel = p->channel;
    c.speed = p->speed;
    const int value = p->value;
    auto run = [&](int op) {
        c.enPtzCmd = op;
        return with_context([&](nvc_dev *dev) { return NVC_Control_PTZ_Operation(dev, &c); }, -1);
    };
    // Writes the preset number as text, so 5 becomes "5". When asked to, it leaves the token empty
    // for numbers from 10000 up, which stand for "no number yet".
    auto with_token = [&](bool keep_empty_for_none) {
        nvc_copy(c.name, p->name);
        if (keep_empty_for_none && value >= 10000)
            c.token[0] = '\0';
        else
            std::snprintf(c.token, sizeof c.token, "%d", value);
    };
    int r = 0;
    switch (command) {
    case 11: r = run(value == 0 ? 12 : 18); break;
    case 12: r = run(value == 0 ? 13 : 18); break;
    case 13: r = run(value == 0 ? 15 : 32); break;
    case 14: r = run(value == 0 ? 14 : 32); break;
    case 15: r = run(value == 0 ? 16 : 18); break;
    case 16: r = run(value == 0 ? 17 : 18); break;
    case 21: r = run(value == 0 ? 22 : 18); break;
    case 100: r = run(value == 0 ? 20 : 18); break;
    case 105: r = run(value == 0 ? 19 : 18); break;
    case 107: r = run(value == 0 ? 21 : 18); break;
    case 51:
        if (value == 0 || value == 1) {
            c.mode = static_cast<uint8_t>(value);
            r = run(25);
        } else {
            with_token(false);
            r = run(27);
        }
        break;
    case 90:
        with_token(false);
        r = run(30);
        break;
    case 91:
        with_token(true);
        c.speed = p->preset_speed;
        c.stay = static_cast<int8_t>(p->dwell);
        r = run(9);
        // The device's own number for the new preset goes back to the caller,
        // and the preset joins the channel's tour.
        if (r == 0) {
            // The token now holds what the first operation wrote back. The second one reuses the
            // same record, so it acts on the new preset; if it fails the result is 0, though
            // p->value already carries the new number.
            p->value = std::atoi(c.token);
            r = run(29);
        }
        break;
    case 92:
        with_token(false);
        r = run(11);
        if (r == 0)
            r = run(31); // and leaves the tour
        break;
    case 93:
        with_token(false);
        r = run(10);
        break;
    // Commands not listed above go to the device under their own number.
    default: r = run(value == 0 ? command : 18); break;
    }
    return r == 0 ? 1 : 0;
}

// Fills the buffer from whatever the device told, even if one of the two requests failed; the
// return value is true only if both succeeded.
bool device::get_info(void *buffer, int size) {
    if (!online())
        return false;
    nvc_device_info dinfo{};
    nvc_network_info net{};
    int r1 = -1, r2 = -1;
    uint8_t ptz_present = 0;
    {
        std::shared_lock<std::shared_mutex> c(m_context_lock);
        if (!m_nvc)
            return false;
        r1 = NVC_Get_DeviceInfo(m_nvc, &dinfo);
        r2 = NVC_Get_NetworkInterfacesInfo(m_nvc, &net);
        ptz_present = m_nvc->capabilities->ptz->present;
    }
    onvif_device_info info{};
    info.kind = dinfo.channel_count <= 1 ? 2 : 1;
    // The field is one byte, so the count is held within 1 to 255: 0 becomes 1 and 300 becomes
    // 255.
    info.channels = static_cast<uint8_t>(dinfo.channel_count == 0 ? 1 : (dinfo.channel_count > 255 ? 255 : dinfo.channel_count));
    nvc_copy(info.firmware, dinfo.firmware_version);
    nvc_copy(info.hardware_id, dinfo.hardware_id);
    nvc_copy(info.mac, net.mac);
    nvc_copy(info.model, dinfo.model);
    nvc_copy(info.serial, dinfo.serial_number);
    if (!ptz_present)
        info.flags |= 0x02;
    info.flags2 &= static_cast<uint8_t>(~0x02);
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_info = info;
    }
    // Copies no more than the caller's buffer or the record holds, whichever is smaller, so a
    // caller with a shorter record gets its leading part.
    if (buffer && size > 0)
        std::memcpy(buffer, &info, std::min<size_t>(static_cast<size_t>(size), sizeof info));
    // The channel report goes out on the library's io thread; the work item
    // keeps the session alive until it has run.
    std::weak_ptr<device> weak = weak_from_this();
    if (auto self = weak.lock())
        boost::asio::post(m_library->io(), [self] { self->report_channel_status(); });
    return r1 == 0 && r2 == 0;
}

bool device::get_services(onvif_services *out) {
    if (!online() || !out)
        return false;
    std::lock_guard<std::mutex> g(m_lock);
    std::shared_lock<std::shared_mutex> c(m_context_lock);
    if (m_nvc) {
        out->http_firmware_upgrade = m_nvc->capabilities->device->http_firmware_upgrade;
        out->osd = static_cast<uint8_t>(m_nvc->media2 && m_prefer_media2 ? m_media_caps[1] : m_media_caps[0]);
    }
    return true;
}

// On a failed call the first 8 bytes of out are zero and the result is false, so a caller never
// takes old values there for the device's time.
bool device::get_date_time(nvc_date_time *out) {
    if (!out)
        return false;
    std::memset(out, 0, 8);
    nvc_date_time dt{};
    int r = with_context([&](nvc_dev *dev) { return NVC_Get_SystemDateAndTime(dev, &dt); }, -1);
    if (r != 0)
        return false;
    std::memcpy(out, &dt, sizeof dt);
    return true;
}

// Turns a channel into an index into the profile table, or -1. Without a video source count the
// channels are the profiles themselves and the number is used as it is. Otherwise the first
// stream's token is looked up among the Media and Media2 tokens; an empty token matches nothing.
int device::capture_profile_locked(int channel) const {
    if (!m_nvc || !m_nvc->capabilities || channel < 0 || channel >= channel_count_locked())
        return -1;
    const nvc_cap_device *d = m_nvc->capabilities->device;
    if (d->video_source_count < 1)
        return channel < m_nvc->profile_count ? channel : -1;
    // The channel's first stream names its profile.
    if (!d->current_channels || channel >= d->video_source_count || d->current_channels[channel].count < 1)
        return -1;
    const char *token = d->current_channels[channel].streams[0].token;
    for (int i = 0; token[0] && m_nvc->profile_tn && i < m_nvc->profile_count; ++i)
        if (std::strcmp(m_nvc->profile_tn[i].media_token, token) == 0 ||
            std::strcmp(m_nvc->profile_tn[i].media2_token, token) == 0)
            return i;
    return -1;
}

// Takes a picture and writes it to path. With a null or empty path it only tells whether the
// device delivers a picture.
bool device::capture(int channel, const char *path) {
    nvc_capture_request req{};
    req.timeout = 3;
    const int r = with_context(
        [&](nvc_dev *dev) {
            const int index = capture_profile_locked(channel);
            // The request carries the index as a signed byte.
            if (index < 0 || index > 127)
                return -1;
            req.profile_index = static_cast<uint8_t>(index);
            return NVC_GetSnapShot(dev, &req);
        },
        -1);
    if (r != 0 || !req.result || req.result->empty())
        return false;
    if (!path || !*path)
        return true;
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(req.result->data(), 1, req.result->size(), f) == req.result->size();
    // The file is closed in either case, as fclose is called first. Its result counts too, because
    // buffered data may fail to reach the disk only at that point.
    if (std::fclose(f) == 0 && ok)
        return true;
    std::remove(path); // a cut picture is no picture
    return false;
}

} // namespace yd_onvifs

namespace yd_onvifs {

namespace {

// A stream bridge that carries the caller's callbacks itself: the bridge
// hands its own address as the user value, so the callbacks live exactly as
// long as the bridge and its queued handlers. `close` waits for a callback
// in progress and turns every later one into nothing, so the caller's
// callbacks never run after the stream was stopped.
class session_stream : public rtsp_live {
public:
    // The owner is held weakly, so a stream doesn't keep its session alive.
    session_stream(std::weak_ptr<rtsp_owner> owner, ::frame_callback on_frame, ::stream_status_callback on_status,
                   void *user)
        : rtsp_live(std::move(owner)), m_on_frame(on_frame), m_on_status(on_status), m_user(user) {}

    bridge_live_param live_param(int32_t channel, int32_t stream) {
        bridge_live_param p;
        p.channel = channel;
        p.stream = stream;
        // A callback the caller didn't give is passed on as null, so frame and state can call
        // theirs without testing it.
        p.on_frame = m_on_frame ? &session_stream::frame : nullptr;
        p.on_state = m_on_status ? &session_stream::state : nullptr;
        p.user = this;
        return p;
    }
    bridge_playback_param playback_param() {
        bridge_playback_param p;
        p.on_frame = m_on_frame ? &session_stream::frame : nullptr;
        p.on_state = m_on_status ? &session_stream::state : nullptr;
        p.user = this;
        return p;
    }
    // The lock is taken after stop, and waiting for it lets a callback on another thread finish.
    // From inside the caller's own callback the same thread already holds it and passes straight
    // through.
    void close() {
        stop();
        std::lock_guard<std::recursive_mutex> g(m_callback_lock);
        m_closed = true;
    }

private:
    static void frame(const uint8_t *data, uint32_t length, void *user) {
        auto *self = static_cast<session_stream *>(user);
        // Held during the caller's callback, which is what makes close wait. It also means that a
        // stream's frame and status callbacks never run at the same time on two threads.
        std::lock_guard<std::recursive_mutex> g(self->m_callback_lock);
        if (!self->m_closed)
            self->m_on_frame(data, length, self->m_user);
    }
    static void state(int code, void *user) {
        auto *self = static_cast<session_stream *>(user);
        std::lock_guard<std::recursive_mutex> g(self->m_callback_lock);
        if (!self->m_closed)
            self->m_on_status(code, self->m_user);
    }

    ::frame_callback m_on_frame;
    ::stream_status_callback m_on_status;
    void *m_user;
    // Recursive: a caller may stop its stream from inside its own callback.
    std::recursive_mutex m_callback_lock;
    // Guarded by m_callback_lock and never reset, so a closed bridge can't be used for another
    // stream.
    bool m_closed = false;
};

// Plain stop would not shut off later callbacks, so a session_stream has to go through close. A
// null bridge is ignored.
void close_bridge(const std::shared_ptr<rtsp_base> &bridge) {
    if (auto s = std::dynamic_pointer_cast<session_stream>(bridge))
        s->close();
    else if (bridge)
        bridge->stop();
}

} // namespace

// Each owner call locks m_lock for itself and returns a copy, so a bridge must not be asked to do
// anything that needs its owner while the session holds that lock.
std::string device::stream_owner::address() const {
    std::lock_guard<std::mutex> g(m_device.m_lock);
    return m_device.m_address;
}
int device::stream_owner::port() const {
    std::lock_guard<std::mutex> g(m_device.m_lock);
    return m_device.m_port;
}
std::string device::stream_owner::user() const {
    std::lock_guard<std::mutex> g(m_device.m_lock);
    return m_device.m_user;
}
std::string device::stream_owner::password() const {
    std::lock_guard<std::mutex> g(m_device.m_lock);
    return m_device.m_password;
}
std::string device::stream_owner::stream_uri(int channel, int stream) const {
    return m_device.stream_uri(channel, stream);
}
bool device::stream_owner::basic_allowed() const {
    std::lock_guard<std::mutex> g(m_device.m_lock);
    return m_device.m_basic_allowed;
}

std::weak_ptr<rtsp_owner> device::owner_ref() {
    // Shares the session's own count: a bridge that reaches its owner keeps
    // the whole session alive for that long.
    std::shared_ptr<device> self = shared_from_this();
    // The temporary shared pointer ends with the return, but the weak one shares the session's
    // control block and stays usable for as long as the session lives.
    return std::shared_ptr<rtsp_owner>(self, &m_stream_owner);
}

void device::add_stream(int32_t id, std::shared_ptr<rtsp_base> bridge) {
    std::lock_guard<std::mutex> g(m_lock);
    m_stream_map[id] = std::move(bridge);
}

int32_t device::start_preview(const onvif_preview_param &param) {
    const int32_t id = ++m_next_stream_id;
    auto bridge = std::make_shared<session_stream>(owner_ref(), param.on_frame, param.on_status, param.user_value);
    bridge->start_live(bridge->live_param(param.channel, param.stream));
    add_stream(id, bridge);
    return id;
}

// Finds which recording belongs to a channel, or -1. If any recording names a known video source,
// names decide: with recordings "B", "A" and channel 0 having token "A", the result is 1. If none
// does, recordings are taken in channel order, so of two recordings channel 1 gets index 1 and
// channel 2 gets -1.
int recording_of_channel(int channel, const char *token, const char (*sources)[64], int count,
                         const char (*device_sources)[64], int source_count) {
    if (channel < 0 || count < 1)
        return -1;
    bool named = false;
    for (int i = 0; sources && i < count && !named; ++i)
        for (int k = 0; device_sources && k < source_count && !named; ++k)
            named = sources[i][0] && std::strcmp(sources[i], device_sources[k]) == 0;
    if (!named)
        return channel < count ? channel : -1;
    for (int i = 0; token && token[0] && i < count; ++i)
        if (std::strcmp(sources[i], token) == 0)
            return i;
    return -1;
}

// Searches the device's recordings and gives the replay address and time span for a channel; a
// negative channel takes the first recording. The span stays 0, 0 if the device gave none, and uri
// is changed only on success.
bool device::find_recording(int channel, std::string &uri, int64_t span[2]) {
    span[0] = span[1] = 0;
    return with_context(
        [&](nvc_dev *dev) {
            // The search replaces the context's recording and replay lists:
            // one search at a time, and its URI is copied before the next
            // one starts.
            std::lock_guard<std::mutex> search(m_search_lock);
            char area[8] = {};
            if (NVC_FindRecordings(dev) != 0)
                return false;
            // The search is ended once its results are in: a recorder keeps
            // only a few open, and each would stay for its keep-alive time.
            const int results = NVC_GetRecordResults(dev);
            NVC_EndSearch(dev);
            if (results != 0)
                return false;
            // A recording whose replay address the device did not give takes
            // nothing from the one played.
            NVC_QueryRemotePlayback(dev, area);
            const nvc_cap_recording_search *rs = dev->capabilities->recording_search;
            if (!rs || rs->replay_uri_count < 1 || !rs->replay_uris || rs->recording_count < 1)
                return false;
            int index = 0;
            if (channel >= 0) {
                // The channel's video source and every source of the device,
                // as the channel table names them.
                const nvc_cap_device *d = dev->capabilities->device;
                const int n = d && d->current_channels ? d->video_source_count : 0;
                // One fixed-size token per source, all starting as empty strings. The array has
                // the same layout as char[64], which lets the list be passed on as plain rows
                // below.
                std::vector<std::array<char, 64>> known(size_t(n > 0 ? n : 0));
                for (int k = 0; k < n; ++k)
                    nvc_video_source_token(dev, k, known[size_t(k)].data());
                char token[64] = {};
                if (channel < n)
                    nvc_copy(token, 64, known[size_t(channel)].data());
                index = recording_of_channel(channel, token, rs->recording_sources, rs->recording_count,
                                             reinterpret_cast<const char(*)[64]>(known.data()), n);
                if (index < 0)
                    return false;
            }
            // An address of two characters or fewer is treated as none given.
            if (std::strlen(rs->replay_uris[index]) <= 2)
                return false;
            uri = rs->replay_uris[index];
            if (rs->recording_spans) {
                span[0] = rs->recording_spans[index][0];
                span[1] = rs->recording_spans[index][1];
            }
            return true;
        },
        false);
}

// Returns 0 if the channel can't be played by time, 1 if it can but its span is unknown or runs
// backwards, and 2 with the span filled in. In the first two cases both times are 0.
int device::channel_recording(int channel, int64_t &earliest, int64_t &latest) {
    std::string uri;
    int64_t span[2];
    const bool found = find_recording(channel, uri, span);
    earliest = latest = 0;
    // The times passed here don't matter: an empty result shows that the address lacks the start
    // and end times play_by_time would have to replace.
    if (!found || rewrite_replay_uri(uri, playback_time{}, playback_time{}).empty())
        return 0;
    if (span[0] <= 0 || span[1] < span[0])
        return 1;
    earliest = span[0];
    latest = span[1];
    return 2;
}

// Returns the id to stop the stream with, or 0 if there is no recording or its address can't take
// the wanted times. No id is used up in that case.
int32_t device::play_by_time(const onvif_playback_param &param, int channel) {
    std::string uri;
    int64_t span[2];
    if (!find_recording(channel, uri, span))
        return 0;
    const std::string replay = rewrite_replay_uri(uri, param.start, param.end);
    if (replay.empty())
        return 0;
    const int32_t id = ++m_next_stream_id;
    auto bridge = std::make_shared<session_stream>(owner_ref(), param.on_frame, param.on_status, param.user_value);
    bridge->start_playback(bridge->playback_param(), replay);
    add_stream(id, bridge);
    return id;
}

// Plays an address the caller gives, without needing a login. The credentials replace those of the
// session, as the bridge reads them through stream_owner, so they are stored before it starts;
// port 0 keeps the port already set.
bool device::start_rtsp_live(const onvif_rtsp_live_param &param) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_user = param.user ? param.user : "";
        m_password = param.password ? param.password : "";
        m_basic_allowed = param.basic_allowed != 0;
        if (param.port != 0)
            m_port = param.port;
    }
    auto bridge = std::make_shared<session_stream>(owner_ref(), param.on_frame, param.on_status, param.user_value);
    bridge->start_url_live(bridge->live_param(param.channel, param.stream), param.url ? param.url : "");
    bool taken = false;
    {
        std::lock_guard<std::mutex> g(m_lock);
        // emplace doesn't replace an existing entry, and its second result is false if id 1 is in
        // use. The close waits until the lock is released, because it waits for callbacks, which
        // may themselves need m_lock.
        taken = !m_stream_map.emplace(1, bridge).second;
    }
    if (taken)
        bridge->close(); // the stream already under id 1 stays
    return true;
}

void device::stop_stream(int32_t id) {
    if (id < 1)
        return;
    std::shared_ptr<rtsp_base> bridge;
    {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_stream_map.find(id);
        if (it == m_stream_map.end())
            return;
        // Taken out of the map before it is closed, so a second stop with the same id finds
        // nothing and returns.
        bridge = std::move(it->second);
        m_stream_map.erase(it);
    }
    // Closed outside the lock: the bridge asks the session for its owner data.
    close_bridge(bridge);
}

// Passes the command to every stream while holding m_lock, so set_command must not ask the owner
// for anything: the mutex isn't recursive.
void device::stream_command(const void *command) {
    std::lock_guard<std::mutex> g(m_lock);
    for (auto &s : m_stream_map)
        s.second->set_command(command);
}

// Empties the map in one step under the lock and closes the bridges outside it, so each one is
// closed by a single caller even if two stops overlap.
void device::stop_streams() {
    std::map<int32_t, std::shared_ptr<rtsp_base>> streams;
    {
        std::lock_guard<std::mutex> g(m_lock);
        streams.swap(m_stream_map);
    }
    for (auto &s : streams)
        close_bridge(s.second);
}

} // namespace yd_onvifs
