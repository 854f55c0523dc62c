/*
 * Answers the NET_DVR_* C calls from tables in memory that the scenario functions fill, such as
 * add_device() and set_online(). A login turns an address and port into a user ID, later calls go
 * from that ID back to the device, and streams and finds get handles from one shared counter. The
 * tables sit in st() behind one mutex that is not recursive. Work that waits for a thread or calls
 * the user back is done after the mutex is released, on a shared_ptr or copy taken under it.
 * Playback and download handles are only prepared when opened and begin with HIK_PLAY_START.
 */
#include "hiksdk_state.h"
#include "media_clip.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace hiksdk {

namespace {
// One value per thread, so a failure on one thread is not seen by NET_DVR_GetLastError on another.
thread_local uint32_t last_error = 0;
// Atomic because stream and download threads read it without the state lock.
std::atomic<int> interval_ms{10};

// Goes from user ID to device key to device, and gives null when either step finds nothing. Call
// under the lock and use the pointer only while holding it: it points into the device table, which
// reset() clears.
const device *device_of_user(int32_t user_id, std::string *key = nullptr)
{
    auto u = st().users.find(user_id);
    if (u == st().users.end())
        return nullptr;
    auto d = st().devices.find(u->second);
    if (d == st().devices.end())
        return nullptr;
    if (key)
        *key = u->second;
    return &d->second;
}

// Users logged in to the device of `key`; call under the lock.
std::vector<int32_t> users_of(const std::string &key)
{
    std::vector<int32_t> out;
    for (const auto &u : st().users)
        if (u.second == key)
            out.push_back(u.first);
    return out;
}

// Calls the registered callback once per user, one after another on the calling thread. The
// callback is copied under the lock but called without it, because it may itself call NET_DVR
// functions that take the same mutex.
void deliver(const std::vector<int32_t> &users, int32_t command, const std::vector<uint8_t> &buffer)
{
    hik_message_callback cb;
    void *user;
    {
        std::lock_guard<std::mutex> g(st().mu);
        cb = st().message;
        user = st().message_user;
    }
    if (!cb)
        return;
    for (int32_t id : users) {
        hik_alarmer a{};
        a.user_id_valid = 1;
        a.user_id = id;
        cb(command, &a, reinterpret_cast<const char *>(buffer.data()), uint32_t(buffer.size()), user);
    }
}

bool in_range(const record &r, int64_t begin, int64_t end)
{
    // Two ranges overlap, both ends included: a recording from 10:00:00 to 10:10:00 still matches
    // a request that begins at 10:10:00.
    return to_seconds(r.begin) <= end && to_seconds(r.end) >= begin;
}

// Call under the lock. The entry is in the table when this returns, so the caller must fill in the
// rest before letting the lock go, or other calls could find it half made.
std::shared_ptr<stream_entry> new_stream(const std::string &kind, int32_t user_id, const std::string &key,
                                         int32_t *handle)
{
    auto e = std::make_shared<stream_entry>();
    e->info.handle = st().next_handle++;
    e->info.kind = kind;
    e->info.user_id = user_id;
    e->device_key = key;
    st().streams[e->info.handle] = e;
    *handle = e->info.handle;
    return e;
}

// The key is captured by value because the gate outlives the call that made it. The gate takes the
// state lock on the stream's thread, so nobody may stop and join a stream while holding that lock.
// A key without an entry counts as online.
std::function<bool()> online_gate(const std::string &key)
{
    return [key] {
        std::lock_guard<std::mutex> g(st().mu);
        auto o = st().online.find(key);
        return o == st().online.end() || o->second;
    };
}


void copy_text(char *out, size_t width, const std::string &text)
{
    std::snprintf(out, width, "%s", text.c_str());
}

// The worker looks at the flag once per chunk, so the join lasts at most about one chunk and one
// sleep. Without a worker only the flag is set.
void stop_worker(stream_entry &e)
{
    e.stop_worker = true;
    if (e.worker.joinable())
        e.worker.join();
}

// Copies the recording in chunks and reports through position: a percentage below 100 while
// copying, 100 when done, 200 when it failed. The shared_ptr is taken by value so that the entry
// outlives its removal from the table while the thread still runs.
void run_download(std::shared_ptr<stream_entry> e, bool fail)
{
    FILE *in = std::fopen(e->rec.media.c_str(), "rb");
    FILE *out = std::fopen(e->local_file.c_str(), "wb");
    if (!in || !out) {
        if (in)
            std::fclose(in);
        if (out)
            std::fclose(out);
        e->position = 200;
        return;
    }
    std::fseek(in, 0, SEEK_END);
    // At least 1, so the percentage does not divide by zero; an empty recording reads nothing and
    // ends at 100.
    long size = std::max(1L, std::ftell(in));
    long from = 0;
    // A time range sends the recording's pictures of that range only.
    if (e->range_to_s >= 0) {
        if (auto clip = vendorsim::MediaClip::load(e->rec.media)) {
            // The bounds are seconds from the recording's start, turned into microseconds. A
            // request from 10 seconds before the start to 20 seconds after it gives -10 and 20,
            // which become 0 and 20,000,000. The pair that comes back is used as byte offset and
            // length.
            const auto span = clip->byte_span(uint64_t(std::max<int64_t>(e->range_from_s, 0)) * 1000000u,
                                              uint64_t(e->range_to_s) * 1000000u);
            from = long(span.first);
            size = std::max(1L, long(span.second));
        }
    }
    std::fseek(in, from, SEEK_SET);
    // About an eighth of the data per turn, so that a caller can watch the position move: 1000
    // bytes go in chunks of 126 and take eight turns, with positions 12, 25, 37 and so on.
    std::vector<char> chunk(size_t(size / 8 + 1));
    long done = 0;
    while (!e->stop_worker) {
        // The last read is cut to what is left, so a time range does not run on into the bytes
        // behind it.
        const size_t n = std::fread(chunk.data(), 1, std::min<size_t>(chunk.size(), size_t(size - done)), in);
        if (n > 0)
            std::fwrite(chunk.data(), 1, n, out);
        done += long(n);
        // A failure asked for by the scenario strikes once half is copied: with 1000 bytes in
        // chunks of 126, at the fourth chunk (504). It is tested before the normal end, so data
        // that fits in one chunk fails too.
        if (fail && done * 2 >= size) {
            e->position = 200;
            break;
        }
        if (n == 0 || done >= size) {
            // Flushed before 100 is reported, so whoever polls the position and then opens the
            // file finds all bytes written, although the file is closed a little later.
            std::fflush(out);
            e->position = 100;
            break;
        }
        e->position = int32_t(done * 100 / size);
        std::this_thread::sleep_for(std::chrono::milliseconds(frame_interval_ms()));
    }
    std::fclose(in);
    std::fclose(out);
}

// Stops a live or playback stream of that kind: 1, or 0 for another handle.
int stop_stream(int32_t handle, const char *kind)
{
    // The entry stays in the table after the stop, so streams() still lists it with its counts.
    // The stopping itself happens without the lock, since the stream's thread may be waiting for
    // that lock in its online gate and could then not be joined.
    std::shared_ptr<stream_entry> e;
    {
        std::lock_guard<std::mutex> g(st().mu);
        e = find_stream(handle);
        if (!e || e->info.kind != kind) {
            set_error(HIK_ERR_PARAMETER);
            return 0;
        }
        if (st().sound_stream == handle)
            st().sound_stream = -1; // its sound ends with it
    }
    e->media->save_to({});
    e->media->stop();
    if (e->picture)
        e->picture->stop();
    return 1;
}

} // namespace

state &st()
{
    static state s;
    return s;
}

int frame_interval_ms()
{
    return interval_ms;
}

std::string key_of(const std::string &address, uint16_t port)
{
    // The same text keys the device and online tables and is the value stored for each user.
    return address + ":" + std::to_string(port);
}

void set_error(uint32_t code)
{
    last_error = code;
}

// Reads the fields as UTC, as from_seconds() does in reverse, so no time zone or daylight saving
// shifts a recording. timegm carries fields that are out of range: 32 January counts as 1
// February.
int64_t to_seconds(const hik_time &t)
{
    std::tm tm{};
    tm.tm_year = int(t.year) - 1900;
    tm.tm_mon = int(t.month) - 1;
    tm.tm_mday = int(t.day);
    tm.tm_hour = int(t.hour);
    tm.tm_min = int(t.minute);
    tm.tm_sec = int(t.second);
    return int64_t(timegm(&tm));
}

hik_time from_seconds(int64_t s)
{
    const time_t t = time_t(s);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return hik_time{uint32_t(tm.tm_year + 1900), uint32_t(tm.tm_mon + 1), uint32_t(tm.tm_mday),
                    uint32_t(tm.tm_hour), uint32_t(tm.tm_min), uint32_t(tm.tm_sec)};
}

// Call under the lock. Streams are searched before ports, so a number found in both gives the
// stream; null when neither has it.
std::shared_ptr<stream_entry> find_stream(int32_t handle)
{
    auto s = st().streams.find(handle);
    if (s != st().streams.end())
        return s->second;
    auto p = st().ports.find(handle);
    return p == st().ports.end() ? nullptr : p->second;
}

// ---- scenario -----------------------------------------------------------------------

void reset()
{
    std::vector<std::thread> logins;
    std::vector<std::shared_ptr<stream_entry>> all;
    {
        std::lock_guard<std::mutex> g(st().mu);
        // The login threads are taken out under the lock but joined without it, because each
        // attempt needs the lock to finish. Joining them before the tables are cleared keeps a
        // late login from adding a user to the emptied state.
        logins.swap(st().login_threads);
    }
    for (auto &t : logins)
        t.join();
    {
        std::lock_guard<std::mutex> g(st().mu);
        for (auto &s : st().streams)
            all.push_back(s.second);
        for (auto &s : st().ports)
            all.push_back(s.second);
        // The entries live on in the local list until their threads are stopped. The counters for
        // handles and users are left alone, so numbers given out before the reset do not come back
        // for new objects.
        st().streams.clear();
        st().ports.clear();
        st().devices.clear();
        st().online.clear();
        st().users.clear();
        st().ptz.clear();
        st().file_times.clear();
        st().logins = 0;
        st().fail_downloads = false;
        st().sound_stream = -1;
        st().finds.clear();
    }
    // Without the lock, as the online gates of these streams take it.
    for (auto &e : all) {
        stop_worker(*e);
        if (e->media)
            e->media->stop();
    }
    interval_ms = 10;
}

void add_device(const device &d)
{
    std::lock_guard<std::mutex> g(st().mu);
    // Adding the same address and port again replaces the whole device, presets included, and puts
    // it back online.
    st().devices[key_of(d.address, d.port)] = d;
    st().online[key_of(d.address, d.port)] = true;
}

void set_online(const std::string &address, uint16_t port, bool online)
{
    std::vector<int32_t> users;
    {
        std::lock_guard<std::mutex> g(st().mu);
        st().online[key_of(address, port)] = online;
        // The users are gathered in the same locked block as the change, and the block ends before
        // deliver(), which locks again. The exception message goes out for a return to the network
        // as well as for a loss; streams notice the change through their gate.
        users = users_of(key_of(address, port));
    }
    deliver(users, HIK_MSG_EXCEPTION, {});
}

void send_message(const std::string &address, uint16_t port, int32_t command, const std::vector<uint8_t> &buffer)
{
    std::vector<int32_t> users;
    {
        std::lock_guard<std::mutex> g(st().mu);
        users = users_of(key_of(address, port));
    }
    deliver(users, command, buffer);
}

void set_frame_interval_ms(int ms)
{
    interval_ms = ms;
}

void fail_downloads(bool fail)
{
    std::lock_guard<std::mutex> g(st().mu);
    st().fail_downloads = fail;
}

std::vector<ptz_call> ptz_calls()
{
    std::lock_guard<std::mutex> g(st().mu);
    return st().ptz;
}

namespace {
// Call under the lock. The running state, count and size are read from the stream at this moment;
// an entry without media, such as a download, keeps the values stored in its info.
stream_info snapshot(const stream_entry &e)
{
    stream_info i = e.info;
    if (e.media) {
        i.running = e.media->running();
        i.pictures = e.media->pictures();
        i.width = e.media->width();
        i.height = e.media->height();
    }
    return i;
}
} // namespace

std::vector<stream_info> streams()
{
    std::lock_guard<std::mutex> g(st().mu);
    std::vector<stream_info> out;
    for (const auto &s : st().streams)
        out.push_back(snapshot(*s.second));
    for (const auto &s : st().ports)
        out.push_back(snapshot(*s.second));
    return out;
}

stream_info stream(int32_t handle)
{
    std::lock_guard<std::mutex> g(st().mu);
    auto e = find_stream(handle);
    // An unknown handle gives a default stream_info, not an error.
    return e ? snapshot(*e) : stream_info{};
}

bool wait_pictures(int32_t handle, int pictures, int ms)
{
    std::shared_ptr<stream_entry> e;
    {
        std::lock_guard<std::mutex> g(st().mu);
        e = find_stream(handle);
    }
    // Waits without the state lock: the stream's gate needs it before each picture, so holding it
    // here would hold back the very pictures waited for.
    return e && e->media && e->media->wait_pictures(pictures, ms);
}

int32_t sound_stream()
{
    std::lock_guard<std::mutex> g(st().mu);
    return st().sound_stream;
}

// Counts attempts, refused ones included, while open_logins() counts the users logged in now.
int login_count()
{
    std::lock_guard<std::mutex> g(st().mu);
    return st().logins;
}

int open_logins()
{
    std::lock_guard<std::mutex> g(st().mu);
    return int(st().users.size());
}

int open_finds()
{
    std::lock_guard<std::mutex> g(st().mu);
    return int(st().finds.size());
}

void set_file_time(const std::string &path, const hik_time &begin)
{
    std::lock_guard<std::mutex> g(st().mu);
    st().file_times[path] = begin;
}

} // namespace hiksdk

using namespace hiksdk;

extern "C" {

int NET_DVR_Init(void)
{
    // The state is made before the caller registers the release at exit, so
    // that it is still there when the release runs.
    st();
    PlayM4_GetSdkVersion();
    return 1;
}

int NET_DVR_Cleanup(void)
{
    // This empties the scenario as well: devices, recordings and presets have to be added again
    // before the next login.
    reset();
    return 1;
}

uint32_t NET_DVR_GetSDKVersion(void)
{
    return 0x06010900;
}

uint32_t NET_DVR_GetLastError(void)
{
    return last_error;
}

int NET_DVR_SetDVRMessageCallBack_V30(hik_message_callback callback, void *user)
{
    std::lock_guard<std::mutex> g(st().mu);
    st().message = callback;
    st().message_user = user;
    return 1;
}

int32_t NET_DVR_Login_V40(const hik_login_record *login, hik_device_info_ex *info)
{
    if (!login) {
        set_error(HIK_ERR_PARAMETER);
        return -1;
    }
    // strnlen keeps the read inside the field when the text fills it to the last byte and no
    // terminator follows.
    const std::string address(login->address, strnlen(login->address, sizeof login->address));
    const std::string user(login->user, strnlen(login->user, sizeof login->user));
    const std::string password(login->password, strnlen(login->password, sizeof login->password));
    // Read now: an asynchronous attempt runs after the caller may have
    // reused or freed its login record.
    const uint16_t port = login->port;
    // The login itself: a user ID and the device's information, or the error.
    auto attempt = [=](hik_device_info_ex *out, uint32_t *error) -> int32_t {
        // Held for the whole attempt, so the device cannot be removed or go offline between the
        // checks and the entry of the new user.
        std::lock_guard<std::mutex> g(st().mu);
        ++st().logins;
        const std::string key = key_of(address, port);
        auto d = st().devices.find(key);
        // The order of the checks decides which error is seen: a device that is offline or unknown
        // comes first, then one not yet activated, then wrong credentials. A wrong password on a
        // device that is not activated therefore reports the activation.
        if (d == st().devices.end() || !st().online[key]) {
            *error = HIK_ERR_CONNECT;
            return -1;
        }
        const device &dev = d->second;
        if (!dev.activated) {
            *error = HIK_ERR_NEED_ACTIVATION;
            return -1;
        }
        if (dev.user != user || dev.password != password) {
            *error = HIK_ERR_PASSWORD;
            return -1;
        }
        std::memset(out, 0, sizeof *out);
        hik_device_info &i = out->info;
        std::snprintf(i.serial, sizeof i.serial, "%s", dev.serial.c_str());
        i.alarm_in_count = dev.alarm_in;
        i.alarm_out_count = dev.alarm_out;
        i.device_type = dev.device_type;
        i.analog_count = dev.analog;
        i.first_analog = dev.first_analog;
        i.audio_count = dev.audio;
        i.ip_count = dev.ip_count;
        i.first_digital = dev.first_digital;
        const int32_t id = st().next_user++;
        st().users[id] = key;
        return id;
    };
    if (!login->async) {
        uint32_t error = 0;
        hik_device_info_ex out{};
        // Runs on the caller's thread; the information reaches the caller only on success, so a
        // refused login leaves the caller's record as it was.
        const int32_t id = attempt(&out, &error);
        if (id < 0)
            set_error(error);
        else if (info)
            *info = out;
        return id;
    }
    const hik_login_callback cb = login->callback;
    void *value = login->user_value;
    // The new thread has to wait for this lock in its attempt, so it is listed before it can
    // finish and reset() can join it. The lambda copies the attempt with its strings and does not
    // touch the login record.
    std::lock_guard<std::mutex> g(st().mu);
    st().login_threads.emplace_back([=] {
        uint32_t error = 0;
        hik_device_info_ex out{};
        const int32_t id = attempt(&out, &error);
        set_error(error); // the callback reads the reason on this thread
        if (cb)
            cb(id, id >= 0 ? 1 : 0, &out, value);
    });
    // Says only that the attempt was begun; the user ID, or -1, goes to the callback.
    return 0;
}

int NET_DVR_Logout(int32_t user_id)
{
    std::vector<std::shared_ptr<stream_entry>> ended;
    {
        std::lock_guard<std::mutex> g(st().mu);
        // The user is removed first, so a second logout with the same ID fails with the order
        // error.
        if (!st().users.erase(user_id)) {
            set_error(HIK_ERR_ORDER);
            return 0;
        }
        for (auto &s : st().streams)
            if (s.second->info.user_id == user_id)
                ended.push_back(s.second);
    }
    // Stopped after the lock is released, for the gates' sake. The entries stay in the table and
    // can still be looked up by handle.
    for (auto &e : ended) {
        stop_worker(*e);
        if (e->media)
            e->media->stop();
    }
    return 1;
}

int32_t NET_DVR_SetupAlarmChan_V41(int32_t user_id, const void *setup)
{
    std::lock_guard<std::mutex> g(st().mu);
    uint32_t size = 0;
    // The first four bytes carry the record's size. They are copied out because the void pointer
    // need not be aligned; a null setup leaves 0 and is refused below.
    if (setup)
        std::memcpy(&size, setup, 4);
    if (!device_of_user(user_id) || size != 20) {
        set_error(HIK_ERR_PARAMETER);
        return -1;
    }
    return user_id; // one alarm channel per login
}

int NET_DVR_CloseAlarmChan_V30(int32_t alarm_handle)
{
    return alarm_handle >= 0 ? 1 : 0;
}

int NET_DVR_GetDeviceConfig(int32_t user_id, uint32_t command, uint32_t count, const void *condition,
                            uint32_t condition_size, uint32_t *status, void *result, uint32_t result_size)
{
    std::lock_guard<std::mutex> g(st().mu);
    std::string key;
    const device *d = device_of_user(user_id, &key);
    if (!d || count != 1 || !condition || !result) {
        set_error(HIK_ERR_PARAMETER);
        return 0;
    }
    auto *out = static_cast<uint8_t *>(result);
    uint32_t word = 0;
    std::memcpy(&word, condition, 4);
    if (command == HIK_GET_WORK_STATE) {
        // The caller has to write the size into the first word of the result before the call, just
        // as in the condition. Both words and both length arguments must agree before anything is
        // written.
        uint32_t size = 0;
        std::memcpy(&size, result, 4);
        if (condition_size != kHikWorkStateConditionSize || word != kHikWorkStateConditionSize ||
            result_size != kHikWorkStateSize || size != kHikWorkStateSize) {
            set_error(HIK_ERR_PARAMETER);
            return 0;
        }
        // A device off the network shows every channel without signal.
        const bool online = st().online[key];
        const int channels = d->analog + d->ip_count;
        for (int i = 0; i < channels; ++i) {
            uint8_t *entry = out + kHikWorkStateChannelsAt + size_t(i) * kHikWorkStateEntrySize;
            // Analog channels come first, then the digital ones: with 2 analog from 1 and 2
            // digital from 33, the entries carry 1, 2, 33 and 34.
            const uint32_t number = i < d->analog ? uint32_t(d->first_analog + i) : uint32_t(d->first_digital + i - d->analog);
            // Byte 1 set means no signal. It is 0 only while the device is online and has a clip
            // for that channel.
            entry[1] = online && d->media.count(int(number)) ? 0 : 1;
            std::memcpy(entry + 888, &number, 4);
        }
        if (status)
            *status = 0;
        return 1;
    }
    if (command == HIK_GET_MONTH_RECORDS) {
        hik_month_condition c{};
        // Copies no more than the smaller of the two sizes; a condition of another size is then
        // refused by the check below.
        std::memcpy(&c, condition, std::min<size_t>(condition_size, sizeof c));
        hik_month_result r{};
        if (condition_size != sizeof c || c.size != sizeof c || c.id_size != 72 || result_size != sizeof r) {
            set_error(HIK_ERR_PARAMETER);
            return 0;
        }
        r.size = sizeof r;
        // Only the day a recording begins on is marked: one that runs from the 3rd past midnight
        // marks the 3rd and not the 4th.
        for (const record &rec : d->records)
            if (rec.channel == int(c.channel) && rec.begin.year == c.year && rec.begin.month == c.month &&
                rec.begin.day >= 1 && rec.begin.day <= 31)
                r.days[rec.begin.day - 1] = 1; // day d at byte 3 + d of the record
        std::memcpy(result, &r, sizeof r);
        if (status)
            *status = 0;
        return 1;
    }
    set_error(HIK_ERR_PARAMETER);
    return 0;
}

int NET_DVR_GetDeviceAbility(int32_t user_id, uint32_t type, const char *request, uint32_t request_size,
                             char *answer, uint32_t answer_size)
{
    std::lock_guard<std::mutex> g(st().mu);
    const device *d = device_of_user(user_id);
    const char *at = request ? std::strstr(request, "<channelNO>") : nullptr;
    if (!d || type != HIK_CHANNEL_INPUT_ABILITY || !at || request_size == 0 || !answer) {
        set_error(HIK_ERR_PARAMETER);
        return 0;
    }
    // 11 is the length of the channelNO tag with its brackets. atoi stops at the next tag and
    // gives 0 when no number follows.
    const int channel = std::atoi(at + 11);
    // The recordPlanAbility element stands in the answer only for channels listed in the device's
    // substream set; for others it is left out, not set to another value.
    std::snprintf(answer, answer_size,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ChannelInputAbility><channelNO>%d</channelNO>%s"
                  "</ChannelInputAbility>",
                  channel, d->substream.count(channel) ? "<recordPlanAbility opt=\"substream\"/>" : "");
    return 1;
}

int NET_DVR_GetDVRConfig(int32_t user_id, uint32_t command, int32_t channel, void *buffer, uint32_t size,
                         uint32_t *returned)
{
    std::lock_guard<std::mutex> g(st().mu);
    std::string key;
    const device *d = device_of_user(user_id, &key);
    if (!d || command != HIK_GET_PRESETS || !buffer || size < kHikPresetRecordSize) {
        set_error(HIK_ERR_PARAMETER);
        return 0;
    }
    // A channel without stored presets answers with a record of zeros, not an error.
    std::vector<uint8_t> preset(kHikPresetRecordSize, 0);
    auto p = d->presets.find(channel);
    if (p != d->presets.end())
        preset = p->second;
    std::memcpy(buffer, preset.data(), kHikPresetRecordSize);
    if (returned)
        *returned = kHikPresetRecordSize;
    return 1;
}

int NET_DVR_SetDVRConfig(int32_t user_id, uint32_t command, int32_t channel, const void *buffer, uint32_t size)
{
    std::lock_guard<std::mutex> g(st().mu);
    std::string key;
    if (!device_of_user(user_id, &key) || command != HIK_SET_PRESETS || !buffer || size != kHikPresetRecordSize) {
        set_error(HIK_ERR_PARAMETER);
        return 0;
    }
    const auto *b = static_cast<const uint8_t *>(buffer);
    // device_of_user() gives a const device, so the write goes through the table by key. The key
    // is known to exist here, so the lookup adds no device; the channel's record is made or
    // replaced as a whole.
    st().devices[key].presets[channel].assign(b, b + size);
    return 1;
}

int NET_DVR_SetCapturePictureMode(uint32_t mode)
{
    // The mode is checked but not kept; NET_DVR_CapturePicture writes a JPEG either way.
    return mode <= 1 ? 1 : 0;
}

int32_t NET_DVR_RealPlay_V40(int32_t user_id, const hik_preview_record *preview, void *, void *)
{
    std::shared_ptr<stream_entry> e;
    std::string key;
    {
        std::lock_guard<std::mutex> g(st().mu);
        const device *d = device_of_user(user_id, &key);
        if (!d || !preview) {
            set_error(HIK_ERR_PARAMETER);
            return -1;
        }
        auto m = d->media.find(preview->channel);
        // The channel needs a main clip even when the substream is asked for.
        if (m == d->media.end() || preview->stream_type > 2) {
            set_error(HIK_ERR_NOT_FOUND);
            return -1;
        }
        int32_t handle;
        e = new_stream("live", user_id, key, &handle);
        e->info.channel = preview->channel;
        e->info.stream_type = preview->stream_type;
        auto sub = d->sub_media.find(preview->channel);
        // Type 1 plays the channel's own substream clip if there is one. Types 0 and 2, and type 1
        // without such a clip, play the main clip.
        const bool own_sub = preview->stream_type == 1 && sub != d->sub_media.end();
        e->media.reset(new media_stream(own_sub ? sub->second : m->second, true));
    }
    // No end callback is given, since a live stream loops its clip.
    e->media->start(online_gate(key), nullptr);
    return e->info.handle;
}

int NET_DVR_StopRealPlay(int32_t handle)
{
    return stop_stream(handle, "live");
}

int NET_DVR_CapturePicture(int32_t handle, const char *file)
{
    std::shared_ptr<stream_entry> e;
    {
        std::lock_guard<std::mutex> g(st().mu);
        e = find_stream(handle);
    }
    if (!e || !e->media || !e->media->running() || !file) {
        set_error(HIK_ERR_PARAMETER);
        return 0;
    }
    // Encoded without the state lock, so other calls and the gates of other streams are not held
    // up meanwhile.
    const std::vector<uint8_t> jpeg = e->media->jpeg();
    // The file is opened only once there is a picture, so a capture before the first one fails
    // without leaving an empty file.
    FILE *f = jpeg.empty() ? nullptr : std::fopen(file, "wb");
    if (!f) {
        set_error(HIK_ERR_PARAMETER);
        return 0;
    }
    std::fwrite(jpeg.data(), 1, jpeg.size(), f);
    std::fclose(f);
    return 1;
}

int NET_DVR_SaveRealData(int32_t handle, const char *file)
{
    std::lock_guard<std::mutex> g(st().mu);
    auto e = find_stream(handle);
    // save_to() comes last in the chain because it opens the file, and it must not do so for a
    // request that is refused anyway. It takes the stream's mutex inside the state lock; run()
    // lets that mutex go before its gate asks for the state lock, so the order holds.
    if (!e || !e->media || !e->media->running() || !file || !e->media->save_to(file)) {
        set_error(HIK_ERR_PARAMETER);
        return 0;
    }
    e->info.saving = file;
    return 1;
}

int NET_DVR_StopSaveRealData(int32_t handle)
{
    std::lock_guard<std::mutex> g(st().mu);
    auto e = find_stream(handle);
    // The stored file name doubles as the mark that saving is on, so a stop without a save gives
    // the order error.
    if (!e || !e->media || e->info.saving.empty()) {
        set_error(HIK_ERR_ORDER);
        return 0;
    }
    e->media->save_to({});
    e->info.saving.clear();
    return 1;
}

int NET_DVR_OpenSound(int32_t handle)
{
    std::lock_guard<std::mutex> g(st().mu);
    auto e = find_stream(handle);
    if (!e || !e->media || !e->media->running()) {
        set_error(HIK_ERR_PARAMETER);
        return 0;
    }
    // One stream has the sound at a time; opening it on another handle moves it there without a
    // close in between.
    st().sound_stream = handle;
    return 1;
}

int NET_DVR_CloseSound(void)
{
    std::lock_guard<std::mutex> g(st().mu);
    if (st().sound_stream < 0) {
        set_error(HIK_ERR_ORDER);
        return 0;
    }
    st().sound_stream = -1;
    return 1;
}

namespace {
// Notes the call for ptz_calls() and moves nothing. The kind is tested before the media pointer is
// used, because downloads are entered without media. What a, b and c hold depends on the call: for
// a cruise they are route, point and value.
int ptz(int32_t handle, const char *call, uint32_t command, uint32_t a, uint32_t b, uint32_t c)
{
    std::lock_guard<std::mutex> g(st().mu);
    auto e = find_stream(handle);
    if (!e || e->info.kind != "live" || !e->media->running()) {
        set_error(HIK_ERR_PARAMETER);
        return 0;
    }
    st().ptz.push_back({handle, call, command, a, b, c});
    return 1;
}
} // namespace

int NET_DVR_PTZControl(int32_t handle, uint32_t command, uint32_t stop)
{
    return ptz(handle, "control", command, stop, 0, 0);
}

int NET_DVR_PTZControlWithSpeed(int32_t handle, uint32_t command, uint32_t stop, uint32_t speed)
{
    return ptz(handle, "speed", command, stop, speed, 0);
}

int NET_DVR_PTZPreset(int32_t handle, uint32_t command, uint32_t preset)
{
    // Presets count from 1 to 255; a refused number is not noted.
    if (preset == 0 || preset > 255) {
        set_error(HIK_ERR_PARAMETER);
        return 0;
    }
    return ptz(handle, "preset", command, preset, 0, 0);
}

int NET_DVR_PTZCruise(int32_t handle, uint32_t command, uint8_t route, uint8_t point, uint16_t value)
{
    return ptz(handle, "cruise", command, route, point, value);
}

// ---- recordings -------------------------------------------------------------------------

namespace {
// Opens a find over the records of `channel` in the time range.
int32_t open_find(int32_t user_id, bool ok, int channel, uint32_t file_type, const hik_time &from, const hik_time &to,
                  bool ex)
{
    std::lock_guard<std::mutex> g(st().mu);
    const device *d = device_of_user(user_id);
    // The ok flag carries the caller's own check, so a bad condition takes the same error path as
    // an unknown user.
    if (!d || !ok) {
        set_error(HIK_ERR_PARAMETER);
        return -1;
    }
    find_entry f;
    f.ex = ex;
    const int64_t begin = to_seconds(from), end = to_seconds(to);
    // Type 255 takes every type. The matches are copied into the find, so it keeps its results
    // whatever happens to the device afterwards.
    for (const record &r : d->records)
        if (r.channel == channel && in_range(r, begin, end) && (file_type == 255 || file_type == r.type))
            f.found.push_back(r);
    const int32_t handle = st().next_handle++;
    st().finds[handle] = f;
    return handle;
}

// The next record of a find into `fill`; the find result code.
int32_t next_found(int32_t find, bool ex, const std::function<void(const record &)> &fill)
{
    std::lock_guard<std::mutex> g(st().mu);
    auto f = st().finds.find(find);
    // A find can be read only through the form that opened it: a V40 handle given to the V50 call
    // is refused, and the other way round.
    if (f == st().finds.end() || f->second.ex != ex) {
        set_error(HIK_ERR_PARAMETER);
        return -1;
    }
    // A find without matches answers HIK_FIND_NONE from the first call on, while one with matches
    // answers HIK_FIND_END once all were read, and again on each further call.
    if (f->second.found.empty())
        return HIK_FIND_NONE;
    if (f->second.next >= f->second.found.size())
        return HIK_FIND_END;
    fill(f->second.found[f->second.next++]);
    return HIK_FIND_FILE;
}
} // namespace

int32_t NET_DVR_FindFile_V40(int32_t user_id, const hik_find_condition *c)
{
    return c ? open_find(user_id, true, c->channel, c->file_type, c->begin, c->end, false)
             : open_find(user_id, false, 0, 0, {}, {}, false);
}

int32_t NET_DVR_FindNextFile_V40(int32_t find, hik_find_data *data)
{
    if (!data) {
        set_error(HIK_ERR_PARAMETER);
        return -1;
    }
    return next_found(find, false, [&](const record &r) {
        std::memset(data, 0, sizeof *data);
        copy_text(data->file_name, sizeof data->file_name, r.name);
        data->start = r.begin;
        data->stop = r.end;
        data->file_size = r.size;
        data->file_type = r.type;
    });
}

// The camera form counts its channel from 1 over the SDK channel.
int32_t NET_DVR_FindFile_V50(int32_t user_id, const hik_find_condition_ex *c)
{
    // Channel 34 here is SDK channel 33. 0 would become -1, so it is refused through the ok flag.
    return c ? open_find(user_id, c->channel != 0, int(c->channel) - 1, c->file_type, c->begin, c->end, true)
             : open_find(user_id, false, 0, 0, {}, {}, true);
}

int32_t NET_DVR_FindNextFile_V50(int32_t find, hik_find_data_ex *data)
{
    if (!data) {
        set_error(HIK_ERR_PARAMETER);
        return -1;
    }
    // This form returns name and times; size and type are not filled in.
    return next_found(find, true, [&](const record &r) {
        std::memset(data, 0, sizeof *data);
        copy_text(data->file_name, sizeof data->file_name, r.name);
        data->start = r.begin;
        data->stop = r.end;
    });
}

int NET_DVR_FindClose_V30(int32_t find)
{
    std::lock_guard<std::mutex> g(st().mu);
    return st().finds.erase(find) ? 1 : 0;
}

namespace {
// Prepares a playback and returns its handle; the stream's thread begins with HIK_PLAY_START. The
// match runs under the state lock, so it must not take that lock itself.
int32_t open_playback(int32_t user_id, const std::function<bool(const record &)> &match, int channel,
                      int64_t begin, uint32_t stream_type, void *window)
{
    std::lock_guard<std::mutex> g(st().mu);
    std::string key;
    const device *d = device_of_user(user_id, &key);
    if (!d) {
        set_error(HIK_ERR_PARAMETER);
        return -1;
    }
    // The earliest recording the request takes in: a time range from before
    // the first recording plays from that recording's start, as a recorder does.
    const record *found = nullptr;
    for (const record &r : d->records)
        if (match(r) && (!found || to_seconds(r.begin) < to_seconds(found->begin)))
            found = &r;
    if (found) {
        const record &r = *found;
        int32_t handle;
        auto e = new_stream("playback", user_id, key, &handle);
        e->rec = r;
        // Playback by name passes 0 and gets the recording's own channel.
        e->info.channel = channel ? channel : r.channel;
        e->info.stream_type = stream_type;
        // A request from 10:00:30 into a recording that began at 10:00:00 gives 30000 ms; one from
        // before the recording gives 0.
        e->start_offset_ms = begin > to_seconds(r.begin) ? uint32_t((begin - to_seconds(r.begin)) * 1000) : 0;
        e->media.reset(new media_stream(r.media, false));
        e->window = window;
        return handle;
    }
    set_error(HIK_ERR_NOT_FOUND);
    return -1;
}
} // namespace

int32_t NET_DVR_PlayBackByName(int32_t user_id, const char *name, void *window)
{
    // A null name becomes an empty one, which the match refuses, so it ends as not found.
    const std::string n = name ? name : "";
    return open_playback(user_id, [&](const record &r) { return !n.empty() && r.name == n; }, 0, 0, 0, window);
}

int32_t NET_DVR_PlayBackByTime_V40(int32_t user_id, const hik_playback_record *record)
{
    if (!record || record->size != sizeof *record || record->id_size != 72) {
        set_error(HIK_ERR_PARAMETER);
        return -1;
    }
    const int64_t begin = to_seconds(record->begin), end = to_seconds(record->end);
    if (end < begin) {
        set_error(HIK_ERR_PARAMETER);
        return -1;
    }
    const int channel = int(record->channel);
    // The parameter named record hides the type of that name, hence the qualified hiksdk::record
    // in the match.
    return open_playback(user_id,
                         [&](const hiksdk::record &r) {
                             return r.channel == channel && to_seconds(r.begin) <= end && begin <= to_seconds(r.end);
                         },
                         channel, begin, record->stream_type, record->window);
}

int NET_DVR_PlayBackControl_V40(int32_t handle, uint32_t code, const void *in, uint32_t in_length, void *,
                                uint32_t *)
{
    std::shared_ptr<stream_entry> e;
    bool fail = false;
    {
        std::lock_guard<std::mutex> g(st().mu);
        e = find_stream(handle);
        if (!e || (e->info.kind != "playback" && e->info.kind != "download")) {
            set_error(HIK_ERR_PARAMETER);
            return 0;
        }
        // Noted before the code is judged, so refused codes show up in the list as well.
        e->info.controls.push_back(code);
        // Read here and handed to the worker by value; a later fail_downloads() does not change a
        // download that has begun.
        fail = st().fail_downloads;
        if (code == HIK_PLAY_SET_SPEED) {
            if (!in || in_length != 4) {
                set_error(HIK_ERR_PARAMETER);
                return 0;
            }
            // The speed is kept for the scenario to read; the picture interval stays as it is.
            std::memcpy(&e->info.speed_value, in, 4);
            return 1;
        }
    }
    if (e->info.kind == "download") {
        if (code != HIK_PLAY_START)
            return 1;
        // A finished worker stays joinable until it is joined, so a second start does not copy the
        // file again. Other codes are accepted for a download without effect.
        if (!e->worker.joinable())
            e->worker = std::thread(run_download, e, fail);
        return 1;
    }
    switch (code) {
    case HIK_PLAY_START:
        if (!e->media->running()) {
            // Set before the thread starts, so the worker seeks before it reads its first packet.
            if (e->start_offset_ms)
                e->media->seek_ms(e->start_offset_ms);
            e->media->start(online_gate(e->device_key), nullptr);
        }
        // With a window, a second player shows the same clip there from the same offset: 30000 ms
        // become 30,000,000 microseconds. It is made once per handle. If the clip cannot be loaded
        // or the player does not start, the call still succeeds without it.
        if (e->window && e->info.kind == "playback" && !e->picture) {
            if (auto clip = vendorsim::MediaClip::load(e->rec.media)) {
                vendorsim::MediaPump::Options o;
                o.window = e->window;
                o.start_us = uint64_t(e->start_offset_ms) * 1000u;
                o.tag = uint64_t(uint32_t(handle));
                o.absolute_us = uint64_t(to_seconds(e->rec.begin)) * 1000000u;
                e->picture.reset(new vendorsim::MediaPump(clip, std::move(o)));
                if (!e->picture->start())
                    e->picture.reset();
            }
        }
        return 1;
    case HIK_PLAY_PAUSE:
        e->media->pause(true);
        if (e->picture)
            e->picture->set_paused(true);
        return 1;
    case HIK_PLAY_NORMAL:
    case HIK_PLAY_FAST:
    case HIK_PLAY_SLOW:
    case HIK_PLAY_FRAME:
        // These four codes do the same here: both players go on, at an unchanged rate. The result
        // is 0 if the playback was not started.
        e->media->pause(false);
        if (e->picture)
            e->picture->set_paused(false);
        return e->media->running() ? 1 : 0;
    case HIK_PLAY_SOUND_ON:
    case HIK_PLAY_SOUND_OFF:
        e->sound = code == HIK_PLAY_SOUND_ON;
        return e->media->running() ? 1 : 0;
    default:
        set_error(HIK_ERR_PARAMETER);
        return 0;
    }
}

int NET_DVR_PlayBackControl(int32_t handle, uint32_t code, uint32_t in_value, uint32_t *)
{
    std::lock_guard<std::mutex> g(st().mu);
    auto e = find_stream(handle);
    // The volume is taken only after HIK_PLAY_SOUND_ON on the same handle, and only up to 65535.
    if (!e || e->info.kind != "playback" || code != HIK_PLAY_VOLUME || !e->sound || in_value > 0xFFFF) {
        set_error(HIK_ERR_PARAMETER);
        return 0;
    }
    e->info.controls.push_back(code);
    e->info.volume = in_value;
    return 1;
}

int NET_DVR_StopPlayBack(int32_t handle)
{
    return stop_stream(handle, "playback");
}

int NET_DVR_GetPlayBackOsdTime(int32_t handle, hik_time *time)
{
    std::lock_guard<std::mutex> g(st().mu);
    auto e = find_stream(handle);
    // The time returned is the recording's start plus the whole seconds played, so 1999 ms still
    // count as 1 second.
    if (!e || e->info.kind != "playback" || !time || !e->media->running()) {
        set_error(HIK_ERR_PARAMETER);
        return 0;
    }
    *time = from_seconds(to_seconds(e->rec.begin) + e->media->played_ms() / 1000);
    return 1;
}

namespace {
// Prepares a download that HIK_PLAY_START sets going. It takes the first match in the device's own
// order, where playback looks for the earliest start. The default range of -1 means the whole
// recording.
int32_t open_download(int32_t user_id, const char *local, const std::function<bool(const record &)> &match,
                      int64_t range_begin = -1, int64_t range_end = -1)
{
    std::lock_guard<std::mutex> g(st().mu);
    std::string key;
    const device *d = device_of_user(user_id, &key);
    if (!d || !local || !*local) {
        set_error(HIK_ERR_PARAMETER);
        return -1;
    }
    for (const record &r : d->records) {
        if (!match(r))
            continue;
        int32_t handle;
        auto e = new_stream("download", user_id, key, &handle);
        e->rec = r;
        e->local_file = local;
        e->info.channel = r.channel;
        // The range is kept relative to the recording: for one that began at 10:00:00, a request
        // from 10:00:10 to 10:00:40 gives 10 and 40. A request that begins earlier gives a
        // negative start, which run_download() raises to 0.
        if (range_end >= 0) {
            e->range_from_s = range_begin - to_seconds(r.begin);
            e->range_to_s = range_end - to_seconds(r.begin);
        }
        return handle;
    }
    set_error(HIK_ERR_NOT_FOUND);
    return -1;
}
} // namespace

int32_t NET_DVR_GetFileByName(int32_t user_id, const char *name, const char *local_file)
{
    const std::string n = name ? name : "";
    return open_download(user_id, local_file, [&](const record &r) { return !n.empty() && r.name == n; });
}

int32_t NET_DVR_GetFileByTime_V40(int32_t user_id, const char *local_file, const hik_play_condition *c)
{
    if (!c || c->download != 1) {
        set_error(HIK_ERR_PARAMETER);
        return -1;
    }
    const int64_t begin = to_seconds(c->begin), end = to_seconds(c->end);
    return open_download(
        user_id, local_file, [&](const record &r) { return r.channel == int(c->channel) && in_range(r, begin, end); },
        begin, end);
}

int32_t NET_DVR_GetDownloadPos(int32_t handle)
{
    std::lock_guard<std::mutex> g(st().mu);
    auto e = find_stream(handle);
    if (!e || e->info.kind != "download") {
        set_error(HIK_ERR_PARAMETER);
        return -1;
    }
    // 100 means done and 200 failed; -1 is returned only for a handle that is not a download.
    return e->position;
}

int NET_DVR_StopGetFile(int32_t handle)
{
    std::shared_ptr<stream_entry> e;
    {
        std::lock_guard<std::mutex> g(st().mu);
        e = find_stream(handle);
        if (!e || e->info.kind != "download") {
            set_error(HIK_ERR_PARAMETER);
            return 0;
        }
        // Unlike a stopped live or playback stream, the handle is gone at once, and asking for its
        // position fails from here on. The local reference keeps the entry for the join, and a
        // partly written file stays on disk.
        st().streams.erase(handle);
    }
    stop_worker(*e);
    return 1;
}

} // extern "C"
