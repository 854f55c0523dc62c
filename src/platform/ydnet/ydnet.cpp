// The network SDK stand-in: connections, reports, parameters, live streams
// and record searches over the simulated SDK protocol.

#include "connection_endpoint.h"
#include "connection_request.h"
#include "handle_table.h"
#include "ydnet.h"
#include "ydnet_session.h"
#include "ydnet_link.h"
#include "ydnet_wire.h"
#include "ydnet_messages.h"

#include <json/json.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include "ydjson.h"

namespace ydnet {
namespace {

std::atomic<int> g_retryMs{1000};

// Named fields of the device information record a device may report.
struct FieldDef {
    const char *name;
    char kind; // b u8, h u16, w u32, q u64, t text, a array of u32 (width bytes)
    size_t offset;
    size_t width;
};
const FieldDef kDeviceInfoFields[] = {
    {"dev_type", 'q', 0, 8},          {"DevVer", 't', 8, 36},
    {"DeviceName", 't', 44, 36},      {"MacAddr", 't', 80, 36},
    {"DeviceID", 'w', 116, 4},        {"UserSetRight", 'w', 120, 4},
    {"UserKey", 'w', 160, 4},         {"VideoFormat", 'b', 167, 1},
    // The logged-in account's own rights on the device: a channel mask per
    // operation (channels 0-31, then eight more words each) and a flag.
    {"PreviewChannel", 'w', 124, 4},  {"PlayBackChannel", 'w', 128, 4},
    {"BackupChannel", 'w', 132, 4},   {"PtzControlChannel", 'w', 136, 4},
    {"UserPreview", 'b', 140, 1},     {"UserPlayBack", 'b', 141, 1},
    {"UserBackup", 'b', 142, 1},      {"UserPtzControl", 'b', 143, 1},
    {"PreviewChannel_EX", 'a', 288, 32}, {"PlayBackChannel_EX", 'a', 320, 32},
    {"BackupChannel_EX", 'a', 352, 32},  {"PtzControlChannel_Ex", 'a', 384, 32},
    {"TotalFPS", 'h', 164, 2},        {"AlarmInNum", 'b', 168, 1},
    {"AlarmOutNum", 'b', 169, 1},     {"AudioNum", 'b', 174, 1},
    {"DualtalkShowTag", 'b', 185, 1}, {"ProductName", 't', 192, 24},
    {"UiType", 'b', 234, 1},          {"AnalogChNum", 'b', 245, 1},
    {"p2pId", 't', 248, 35},          {"PageControl", 'w', 416, 4},
    {"isFishEye", 'b', 420, 1},       {"PreviewNum", 'b', 430, 1},
    {"PageControl2", 'w', 432, 4},    {"PTZVersion", 'b', 452, 1},
    {"TalkMode", 'b', 462, 1},        {"ControlBit", 'w', 464, 4},
    {"ControlBit2", 'w', 500, 4},     {"ControlBitArray0", 'w', 552, 4},
    {"device_type", 't', 588, 36},    {"SerialNumber", 't', 624, 96},
    {"sys_channel_num", 'w', 724, 4}, {"DeviceName2", 't', 736, 128},
    {"https_port", 'w', 872, 4},      {"http_api_version", 't', 876, 16},
};
const FieldDef kHttpInfoFields[] = {
    {"real_ip_or_id", 't', 0, 64}, {"ip", 't', 64, 32},        {"port", 'w', 96, 4},
    {"is_https", 'b', 100, 1},     {"password_enc", 'b', 101, 1}, {"token", 't', 104, 128},
    {"cookie", 't', 232, 256},     {"username", 't', 488, 32}, {"real_port", 'w', 520, 4},
    {"protocol", 't', 524, 24},
};

template <size_t N>
void fillRecord(unsigned char *rec, size_t size, const Json::Value &src, const FieldDef (&defs)[N])
{
    if (!src.isObject())
        return;
    for (const FieldDef &d : defs) {
        const Json::Value &v = src[d.name];
        if (v.isNull())
            continue;
        switch (d.kind) {
        case 'b': putU8(rec, size, d.offset, ydjson::int_or<uint64_t>(v, 0u)); break;
        case 'h': putU16(rec, size, d.offset, ydjson::int_or<uint64_t>(v, 0u)); break;
        case 'w': putU32(rec, size, d.offset, ydjson::int_or<uint64_t>(v, 0u)); break;
        case 'q': putU64(rec, size, d.offset, ydjson::int_or<uint64_t>(v, 0u)); break;
        case 't': putText(rec, size, d.offset, d.width, ydjson::string_or(v)); break;
        case 'a':
            // Words past the field's width are dropped; missing ones stay 0.
            if (v.isArray())
                for (Json::ArrayIndex i = 0; i < v.size() && (i + 1) * 4 <= d.width; ++i)
                    putU32(rec, size, d.offset + i * 4, ydjson::int_or<uint64_t>(v[i], 0u));
            break;
        }
    }
    // Any other field: {"u8": {"offset": value}, "u32": {...}}.
    static const struct { const char *key; int width; } raw[] = {{"u8", 1}, {"u16", 2}, {"u32", 4}};
    for (const auto &r : raw) {
        const Json::Value &m = src[r.key];
        if (!m.isObject())
            continue;
        for (const auto &name : m.getMemberNames()) {
            const size_t off = size_t(std::strtoul(name.c_str(), nullptr, 10));
            const uint64_t v = ydjson::int_or<uint64_t>(m[name], 0u);
            if (r.width == 1) putU8(rec, size, off, v);
            else if (r.width == 2) putU16(rec, size, off, v);
            else putU32(rec, size, off, v);
        }
    }
}

void setChannelCount(unsigned char *rec, int count)
{
    putU8(rec, YDNET_DEVICE_INFO_SIZE, 166, count >= 256 ? 255 : std::max(0, count));
}

// Runs callbacks of keyed sessions on one thread and lets a stop wait until
// the callback of its session has returned.
class CallbackGate {
public:
    // Called by the worker thread before a callback; false when `key` is gone.
    template <class Alive>
    bool enter(uint64_t key, Alive alive)
    {
        std::unique_lock<std::mutex> g(m_mu);
        if (!alive())
            return false;
        m_running = key;
        m_runner = std::this_thread::get_id();
        return true;
    }
    void leave()
    {
        std::lock_guard<std::mutex> g(m_mu);
        m_running = 0;
        m_runner = std::thread::id();
        m_cv.notify_all();
    }
    // Waits until no callback of `key` runs, unless it is the caller's own
    // (a stop from inside the callback returns at once). The worker is known
    // by the callback it runs, not by its thread object, which the session's
    // stop may be joining meanwhile.
    void waitIdle(uint64_t key)
    {
        std::unique_lock<std::mutex> g(m_mu);
        if (m_running == key && m_runner == std::this_thread::get_id())
            return;
        m_cv.wait(g, [&] { return m_running != key; });
    }
    std::mutex &mutex() { return m_mu; }

private:
    std::mutex m_mu;
    std::condition_variable m_cv;
    uint64_t m_running = 0;
    std::thread::id m_runner;
};

struct PendingAsync {
    enum Kind { Param, Month, Day, Whole } kind = Param; // Whole: the reply's JSON text
    YdNetAsyncParamCallback paramCb = nullptr;
    YdNetRecordListCallback listCb = nullptr;
    YdNetNoAuthorityCallback noAuthCb = nullptr;
    void *user = nullptr;
    uint32_t format = 3;
};

// The control link of one device login: logs in, keeps the device's reports
// coming and logs in again after a loss.
class Connection : public LinkSession, public std::enable_shared_from_this<Connection> {
public:
    explicit Connection(const YdNetLoginRecord &r)
    {
        m_ip = r.ipOrId ? r.ipOrId : "";
        m_port = r.port;
        m_user = r.user ? r.user : "";
        m_password = r.password ? r.password : "";
        m_userData = r.userData;
        m_report = r.report;
        m_status = r.status;
        m_loginInfo = r.loginInfo;
    }

    void start()
    {
        auto self = shared_from_this();
        m_thread = std::thread([self] { self->run(); });
    }

    void reset()
    {
        std::shared_ptr<SocketLink> link = currentLink();
        if (link)
            link->closeNow(); // the loop reconnects
    }

    bool deviceInfo(void *out, int size, bool http)
    {
        std::lock_guard<std::mutex> g(m_mu);
        if ((!m_loggedIn && !(http && m_firstLoginInfo)) || !out || size <= 0)
            return false;
        const auto &src = http ? m_httpInfo : m_devInfo;
        std::memcpy(out, src.data(), std::min<size_t>(size_t(size), src.size()));
        return true;
    }

    bool sendRequest(const Json::Value &req, uint32_t id)
    {
        std::shared_ptr<SocketLink> link = loggedInLink();
        return link && link->send(uint16_t(MsgType::Request), id, compactJson(req));
    }

    uint32_t startAsync(const PendingAsync &p, Json::Value req)
    {
        uint32_t id;
        {
            std::lock_guard<std::mutex> g(m_gate.mutex());
            id = m_nextId++;
            if (m_nextId == 0)
                m_nextId = 1;
            m_pending[id] = p;
        }
        if (!sendRequest(req, id)) {
            std::lock_guard<std::mutex> g(m_gate.mutex());
            m_pending.erase(id);
            return 0;
        }
        return id;
    }

    void stopAsync(uint32_t id)
    {
        {
            std::lock_guard<std::mutex> g(m_gate.mutex());
            m_pending.erase(id);
        }
        m_gate.waitIdle(id);
    }

    // Synchronous request: waits for the reply (bounded).
    bool call(Json::Value req, Json::Value &reply, int timeoutMs = 5000)
    {
        uint32_t id;
        {
            std::lock_guard<std::mutex> g(m_gate.mutex());
            id = m_nextId++;
            if (m_nextId == 0)
                m_nextId = 1;
        }
        {
            std::lock_guard<std::mutex> g(m_mu);
            m_syncWaiting[id] = true;
        }
        bool sent = sendRequest(req, id);
        std::unique_lock<std::mutex> g(m_mu);
        bool ok = sent && m_cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] {
            return m_stopping || m_syncReplies.count(id) != 0;
        });
        ok = ok && m_syncReplies.count(id) != 0;
        if (ok)
            reply = m_syncReplies[id];
        m_syncReplies.erase(id);
        m_syncWaiting.erase(id);
        return ok;
    }

    std::string ip() const { return m_ip; }
    int port() const { return m_port; }
    std::string user() const { return m_user; }
    std::string password() const { return m_password; }
    bool loggedIn()
    {
        std::lock_guard<std::mutex> g(m_mu);
        return m_loggedIn;
    }

private:
    std::shared_ptr<SocketLink> currentLink()
    {
        std::lock_guard<std::mutex> g(m_mu);
        return m_link;
    }
    std::shared_ptr<SocketLink> loggedInLink()
    {
        std::lock_guard<std::mutex> g(m_mu);
        return m_loggedIn ? m_link : nullptr;
    }
    void status(int code, const void *extra = nullptr)
    {
        if (!stopping() && m_status)
            m_status(code, extra, m_userData);
    }
    void waitRetry()
    {
        std::unique_lock<std::mutex> g(m_mu);
        m_cv.wait_for(g, std::chrono::milliseconds(g_retryMs.load()), [&] { return m_stopping; });
    }

    void run()
    {
        while (!stopping()) {
            status(0);
            sockaddr_in sa;
            auto link = std::make_shared<SocketLink>();
            {
                std::lock_guard<std::mutex> g(m_mu);
                if (m_stopping)
                    break;
                m_link = link;
            }
            // The login names the user and proves the password; the
            // password itself never goes on the link.
            Message msg;
            const bool ok = makeAddress(m_ip, m_port, sa, false) && link->connectTo(sa, 3000) &&
                            openProved(*link, uint16_t(MsgType::Login), Json::Value(Json::objectValue),
                                       Endpoint{m_ip, m_port, m_user, m_password}, msg);
            int code = 2;
            if (ok && msg.type == uint16_t(MsgType::LoginReply)) {
                Json::Value reply;
                code = readLoginReplyCode(msg.body, reply);
                if (code == 154) {
                    // A device without a password yet: its HTTP record says
                    // how to reach its API for the first password.
                    std::vector<unsigned char> http(YDNET_HTTP_DEVICE_INFO_SIZE, 0);
                    fillRecord(http.data(), http.size(), reply["http_info"], kHttpInfoFields);
                    std::lock_guard<std::mutex> g(m_mu);
                    m_httpInfo = http;
                    m_firstLoginInfo = true;
                }
                if (code == 101 || code == 151 || code == 152) {
                    std::vector<unsigned char> dev(YDNET_DEVICE_INFO_SIZE, 0), http(YDNET_HTTP_DEVICE_INFO_SIZE, 0);
                    fillRecord(dev.data(), dev.size(), reply["device_info"], kDeviceInfoFields);
                    if (reply["device_info"].isObject() && reply["device_info"].isMember("ChannelNum"))
                        setChannelCount(dev.data(), ydjson::int_or<int>(ydjson::at(ydjson::at(reply, "device_info"), "ChannelNum"), 0));
                    fillRecord(http.data(), http.size(), reply["http_info"], kHttpInfoFields);
                    {
                        std::lock_guard<std::mutex> g(m_mu);
                        m_devInfo = dev;
                        m_httpInfo = http;
                        m_loggedIn = true;
                        m_firstLoginInfo = false;
                    }
                    {
                        const std::string di = ydjson::text_or(ydjson::at(reply, "device_info_text"));
                        const std::string ci = ydjson::text_or(ydjson::at(reply, "channel_info_text"));
                        if (m_loginInfo && !stopping() && (!di.empty() || !ci.empty()))
                            m_loginInfo(code, di.empty() ? nullptr : di.c_str(), ci.empty() ? nullptr : ci.c_str(),
                                        m_userData);
                        else
                            status(code);
                    }
                    // The session lasts as long as the device stays online:
                    // its login reply, text and tree, read into the records
                    // above, is not kept for it.
                    Json::Value().swap(reply);
                    std::string().swap(msg.body);
                    readLoop(*link);
                    {
                        std::lock_guard<std::mutex> g(m_mu);
                        m_loggedIn = false;
                    }
                    failPending();
                    code = 2;
                }
            }
            link->closeNow();
            if (stopping())
                break;
            status(code);
            if (code != 2)
                status(2);
            waitRetry();
        }
        std::lock_guard<std::mutex> g(m_mu);
        m_link.reset();
        m_loggedIn = false;
    }

    void readLoop(SocketLink &link)
    {
        Message msg;
        while (!stopping() && link.receive(msg)) {
            switch (MsgType(msg.type)) {
            case MsgType::Report: onReport(msg.body); break;
            case MsgType::Reply: onReply(msg.id, msg.body); break;
            case MsgType::Status: onStatus(msg.body); break;
            default: break;
            }
        }
    }

    void onStatus(const std::string &body)
    {
        StatusMessage m;
        if (!readStatusMessage(body, m))
            return;
        if (m.kind == StatusMessage::Mode)
            status(m.code, &m.mode);
        else if (m.kind == StatusMessage::Text)
            status(m.code, m.text.c_str());
        else
            status(m.code);
    }

    void report(int kind, const std::string &data)
    {
        if (!stopping() && m_report)
            m_report(kind, data.data(), unsigned(data.size()), m_userData);
    }

    // The device's own record tells how its reports are laid out.
    ReportLayout reportLayout()
    {
        std::lock_guard<std::mutex> g(m_mu);
        ReportLayout layout;
        layout.longStatus = (m_devInfo[247] & 0x04) != 0;
        layout.channels = m_devInfo[166] == 255 ? 256 : m_devInfo[166];
        return layout;
    }

    void onReport(const std::string &body)
    {
        int kind = 0;
        std::string data;
        if (readReport(body, reportLayout(), kind, data))
            report(kind, data);
    }

    void deliver(uint32_t id, const std::function<void(const PendingAsync &)> &fn)
    {
        PendingAsync p;
        bool alive = m_gate.enter(id, [&] {
            auto it = m_pending.find(id);
            if (it == m_pending.end())
                return false;
            p = it->second;
            return true;
        });
        if (!alive)
            return;
        fn(p);
        m_gate.leave();
    }

    void onReply(uint32_t id, const std::string &body)
    {
        Json::Value v;
        if (!parseJsonObject(body, v))
            v = Json::Value(Json::objectValue);
        {
            std::lock_guard<std::mutex> g(m_mu);
            if (m_syncWaiting.count(id)) {
                m_syncReplies[id] = v;
                m_cv.notify_all();
                return;
            }
        }
        deliver(id, [&](const PendingAsync &p) {
            if (v.isMember("no_authority")) {
                if (p.noAuthCb)
                    p.noAuthCb(ydjson::string_or(v["no_authority"]).c_str(), p.user);
                return;
            }
            if (p.kind == PendingAsync::Whole) {
                const std::string text = compactJson(v);
                if (p.paramCb)
                    p.paramCb(text.c_str(), unsigned(text.size()), p.user);
            } else if (p.kind == PendingAsync::Param) {
                const std::string text = ydjson::text_or(ydjson::at(v, "json"));
                if (p.paramCb)
                    p.paramCb(text.c_str(), unsigned(text.size()), p.user);
            } else if (p.kind == PendingAsync::Month) {
                const std::vector<YdNetMonthRecord> recs = ydnet::monthRecords(v["days"]);
                if (p.listCb)
                    p.listCb(recs.empty() ? nullptr : recs.data(), int(recs.size()), p.user);
            } else {
                deliverDay(p, v["records"]);
            }
        });
    }

    // The records' JSON texts are valid only during the callback, as with
    // the maker's SDK: afterwards they are written over (and kept until the
    // connection's next list), so that a caller still holding one of their
    // addresses reads no record types, not freed memory.
    void deliverDay(const PendingAsync &p, const Json::Value &list)
    {
        if (!p.listCb)
            return;
        std::vector<std::string> texts;
        int n = 0;
        const std::vector<unsigned char> block = ydnet::dayRecordBlock(list, p.format, texts, &n);
        p.listCb(n ? block.data() : nullptr, n, p.user);
        for (std::string &t : texts)
            std::fill(t.begin(), t.end(), '#');
        m_spentDayTexts = std::move(texts);
    }

    void failPending()
    {
        std::lock_guard<std::mutex> g(m_mu);
        m_cv.notify_all();
    }

    std::string m_ip, m_user, m_password;
    int m_port = 0;
    void *m_userData = nullptr;
    YdNetReportCallback m_report = nullptr;
    YdNetStatusCallback m_status = nullptr;
    YdNetLoginInfoCallback m_loginInfo = nullptr;

    // The session's m_mu guards these, as it guards m_stopping and m_link.
    bool m_loggedIn = false;
    bool m_firstLoginInfo = false; // the last answer was "no password yet"
    std::vector<unsigned char> m_devInfo = std::vector<unsigned char>(YDNET_DEVICE_INFO_SIZE, 0);
    std::vector<unsigned char> m_httpInfo = std::vector<unsigned char>(YDNET_HTTP_DEVICE_INFO_SIZE, 0);
    std::map<uint32_t, bool> m_syncWaiting;
    std::map<uint32_t, Json::Value> m_syncReplies;

    std::vector<std::string> m_spentDayTexts; // the reader thread's alone
    CallbackGate m_gate; // its mutex guards m_pending and m_nextId
    std::map<uint32_t, PendingAsync> m_pending;
    uint32_t m_nextId = 1;
};

// One live stream on a media link of its own; it opens the link again after
// a loss while the caller asked for that.
class Stream : public LinkSession, public std::enable_shared_from_this<Stream> {
public:
    Stream(const Connection &c, const YdNetPreviewRecord &r)
        : m_ep{c.ip(), c.port(), c.user(), c.password()}, m_rec(r)
    {
    }
    void start()
    {
        auto self = shared_from_this();
        m_thread = std::thread([self] { self->run(); });
    }

private:
    void status(int code)
    {
        if (!stopping() && m_rec.status)
            m_rec.status(code, m_rec.user);
    }
    void run()
    {
        bool firstFrame = true;
        while (!stopping()) {
            status(YDNET_STREAM_OPENING);
            Json::Value open;
            open["channel"] = m_rec.channel;
            open["stream"] = m_rec.stream;
            Message msg;
            std::shared_ptr<SocketLink> link = openLink(m_ep, uint16_t(MsgType::StreamOpen), open, msg);
            int code = YDNET_STREAM_OPEN_FAILED;
            if (link && msg.type == uint16_t(MsgType::StreamReply)) {
                Json::Value v;
                if (parseJsonObject(msg.body, v))
                    code = ydjson::int_or<int>(ydjson::at(v, "code"), YDNET_STREAM_OPEN_FAILED);
            }
            status(code);
            if (code == YDNET_STREAM_OPEN) {
                while (!stopping() && link->receive(msg)) {
                    if (msg.type == uint16_t(MsgType::Media)) {
                        if (firstFrame) {
                            firstFrame = false;
                            status(YDNET_STREAM_FIRST_FRAME);
                        }
                        if (!stopping() && m_rec.frame)
                            m_rec.frame(msg.body.data(), unsigned(msg.body.size()), m_rec.user, 0);
                    } else if (msg.type == uint16_t(MsgType::StreamStatus)) {
                        Json::Value v;
                        if (parseJsonObject(msg.body, v))
                            status(ydjson::int_or<int>(ydjson::at(v, "code"), 0));
                    }
                }
                status(YDNET_STREAM_CLOSED);
            }
            {
                // Also a link that opened but could not be asked.
                std::lock_guard<std::mutex> g(m_mu);
                if (m_link)
                    m_link->closeNow();
            }
            if (!m_rec.autoConnect)
                break;
            std::unique_lock<std::mutex> g(m_mu);
            m_cv.wait_for(g, std::chrono::milliseconds(g_retryMs.load()), [&] { return m_stopping; });
        }
    }

    Endpoint m_ep;
    YdNetPreviewRecord m_rec;
};

// A firmware upgrade sent over the control link.
class Upgrade : public std::enable_shared_from_this<Upgrade> {
public:
    Upgrade(std::shared_ptr<Connection> c, const YdNetUpgradeRecord &r)
        : m_conn(std::move(c)), m_file(r.fileName ? r.fileName : ""), m_cb(r.callback), m_user(r.user), m_kind(r.kind)
    {
        for (int ch = 0; ch < 544; ++ch) {
            const uint32_t word = ch < 32 ? r.channels0 : r.channelsHigh[ch / 32];
            if (word & (1u << (ch % 32)))
                m_channels.append(ch);
        }
    }
    // An upgrade nobody stopped (its handle is kept until the next start or
    // stop) still ends its thread when the table lets go of it, at the
    // latest when the process exits.
    ~Upgrade()
    {
        m_stopping = true;
        endThread(m_thread);
    }
    void start()
    {
        auto self = shared_from_this();
        m_thread = std::thread([self] { self->run(); });
    }
    void stop()
    {
        m_stopping = true;
        endThread(m_thread);
    }

private:
    void report(int code, int64_t value = 0)
    {
        if (!m_stopping && m_cb)
            m_cb(code, value, m_user);
    }
    void run()
    {
        FILE *f = std::fopen(m_file.c_str(), "rb");
        std::string data;
        if (f) {
            char buf[65536];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && data.size() < (64u << 20))
                data.append(buf, n);
            std::fclose(f);
        }
        if (!f || data.empty())
            return report(392);
        Json::Value req, reply;
        req["op"] = "upgrade_begin";
        req["kind"] = m_kind;
        req["size"] = Json::UInt64(data.size());
        req["channels"] = m_channels;
        if (!m_conn->call(req, reply) || reply.isMember("code"))
            return report(reply.isMember("code") ? ydjson::int_or<int>(ydjson::at(reply, "code"), 0) : 390);
        const size_t chunk = 32768;
        for (size_t off = 0; off < data.size() && !m_stopping; off += chunk) {
            const size_t n = std::min(chunk, data.size() - off);
            Json::Value part;
            part["op"] = "upgrade_data";
            part["offset"] = Json::UInt64(off);
            part["hex"] = ydnet::hexText(data.data() + off, n);
            if (!m_conn->call(part, reply))
                return report(390);
            report(394, int64_t((off + n) * 100 / data.size()));
        }
        if (m_stopping)
            return;
        Json::Value end;
        end["op"] = "upgrade_end";
        if (!m_conn->call(end, reply))
            return report(390);
        for (const auto &cam : reply["ipc"]) {
            unsigned char rec[16] = {0};
            const int32_t ch = ydjson::int_or<int>(ydjson::at(cam, "channel"), 0);
            std::memcpy(rec + 4, &ch, 4);
            rec[8] = uint8_t(ydjson::int_or<unsigned>(ydjson::at(cam, "state"), 0u));
            rec[9] = uint8_t(int8_t(ydjson::int_or<int>(ydjson::at(cam, "percent"), 0)));
            report(402, int64_t(reinterpret_cast<intptr_t>(rec)));
        }
        report(ydjson::int_or<int>(ydjson::at(reply, "code"), 391));
    }

    std::shared_ptr<Connection> m_conn;
    std::string m_file;
    YdNetUpgradeCallback m_cb;
    void *m_user;
    int32_t m_kind;
    Json::Value m_channels{Json::arrayValue};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// Handles are numbers into these tables, never addresses.
std::mutex g_tableMu;
std::map<uint64_t, std::shared_ptr<Connection>> g_connections;
std::map<uint64_t, std::shared_ptr<Stream>> g_streams;
std::map<uint64_t, std::pair<uint64_t, uint32_t>> g_searches; // search -> (connection, request)
std::map<uint64_t, std::shared_ptr<Upgrade>> g_upgrades;
uint64_t g_nextHandle = 1;

// Connections whose stop is under way: out of the table (no new request
// reaches them) while their thread may still be inside a request's callback.
std::map<uint64_t, std::shared_ptr<Connection>> g_closingConnections;

std::shared_ptr<Connection> findConnection(uint64_t h)
{
    std::lock_guard<std::mutex> g(g_tableMu);
    auto it = g_connections.find(h);
    return it == g_connections.end() ? nullptr : it->second;
}

// The connection a request's stop must wait on: also one still stopping, so
// that the stop of a request returns only after its callback, even when the
// connection's own stop runs at the same time on another thread.
std::shared_ptr<Connection> connectionOfRequest(uint64_t h)
{
    std::lock_guard<std::mutex> g(g_tableMu);
    auto it = g_connections.find(h);
    if (it != g_connections.end())
        return it->second;
    it = g_closingConnections.find(h);
    return it == g_closingConnections.end() ? nullptr : it->second;
}

uint64_t startSearch(uint64_t handle, const PendingAsync &p, const Json::Value &req)
{
    auto c = findConnection(handle);
    if (!c)
        return 0;
    const uint32_t id = c->startAsync(p, req);
    if (id == 0)
        return 0;
    std::lock_guard<std::mutex> g(g_tableMu);
    const uint64_t h = g_nextHandle++;
    g_searches[h] = {handle, id};
    return h;
}

} // namespace

namespace {

bool endpointOf(uint64_t handle, Endpoint &out, bool loggedInOnly)
{
    auto c = findConnection(handle);
    if (!c || (loggedInOnly && !c->loggedIn()))
        return false;
    out = Endpoint{c->ip(), c->port(), c->user(), c->password()};
    return true;
}

} // namespace

bool connectionLogin(uint64_t handle, ConnectionLogin &out) { return endpointOf(handle, out, true); }

bool connectionEndpoint(uint64_t handle, Endpoint &out) { return endpointOf(handle, out, false); }

uint32_t connectionSendRequest(uint64_t handle, const Json::Value &req, YdNetAsyncParamCallback callback, void *user)
{
    auto c = findConnection(handle);
    if (!c)
        return 0;
    if (!callback)
        return c->sendRequest(req, 0) ? 1 : 0;
    PendingAsync p;
    p.kind = PendingAsync::Whole;
    p.paramCb = callback;
    p.user = user;
    return c->startAsync(p, req);
}

bool connectionCall(uint64_t handle, const Json::Value &req, Json::Value &reply, int timeoutMs)
{
    auto c = findConnection(handle);
    return c && c->call(req, reply, timeoutMs);
}

} // namespace ydnet

using namespace ydnet;

extern "C" {

void YdNetStandInSetRetryInterval(int milliseconds)
{
    g_retryMs = std::max(1, milliseconds);
}

int YdNetInitP2PServerInfo(const void *record528)
{
    ydnet::rememberP2PServer(record528); // the tunnels ask its main server
    return 1;
}

uint64_t YdNetConnectionStartV1(const YdNetLoginRecord *record)
{
    if (!record || !record->ipOrId)
        return 0;
    return ydnet::startByHandle(g_tableMu, g_connections, g_nextHandle, std::make_shared<Connection>(*record));
}

int YdNetConnectionStop(uint64_t *handle)
{
    if (!handle || *handle == 0)
        return 0;
    const uint64_t h = *handle;
    std::shared_ptr<Connection> c;
    {
        std::lock_guard<std::mutex> g(g_tableMu);
        auto it = g_connections.find(h);
        if (it != g_connections.end()) {
            c = it->second;
            g_connections.erase(it);
            g_closingConnections[h] = c;
        }
    }
    // The caller's handle is zeroed once the connection's thread has ended:
    // its callbacks, still running until then, read that very variable (a
    // login result fetching the device's record), and after the join the
    // write is ordered after their reads.
    if (!c) {
        *handle = 0;
        return 1;
    }
    c->stop();
    *handle = 0;
    std::lock_guard<std::mutex> g(g_tableMu);
    g_closingConnections.erase(h);
    return 1;
}

int YdNetResetConnection(uint64_t handle, uint64_t, uint64_t)
{
    auto c = findConnection(handle);
    if (!c)
        return 0;
    c->reset();
    return 1;
}

int YdNetGetDevInfo(uint64_t handle, void *record, int size)
{
    auto c = findConnection(handle);
    return c && c->deviceInfo(record, size, false) ? 1 : 0;
}

int YdNetGetHttpDevInfo(uint64_t handle, void *record, int size)
{
    auto c = findConnection(handle);
    return c && c->deviceInfo(record, size, true) ? 1 : 0;
}

int YdNetSimpleCmd(uint64_t handle, const YdNetSimpleCmdRecord *record, void *data)
{
    auto c = findConnection(handle);
    if (!c || !record)
        return 0;
    Json::Value req;
    req["op"] = "simple_cmd";
    req["main"] = record->mainCmd;
    req["sub"] = record->subCmd;
    const char *bytes = static_cast<const char *>(data ? data : record->data);
    if (bytes && record->dataLength > 0) {
        req["data"] = std::string(bytes, size_t(record->dataLength));
        // Binary records (bytes above 127 are not text) travel as hex too.
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        hex.reserve(size_t(record->dataLength) * 2);
        for (int i = 0; i < record->dataLength; ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        req["data_hex"] = hex;
    }
    return c->sendRequest(req, 0) ? 1 : 0;
}

static uint32_t startParam(uint64_t handle, const YdNetAsyncParamRecord *r, const char *op)
{
    auto c = findConnection(handle);
    if (!c || !r)
        return 0;
    PendingAsync p;
    p.kind = PendingAsync::Param;
    p.paramCb = r->callback;
    p.user = r->user;
    Json::Value req;
    req["op"] = op;
    req["command"] = r->command;
    req["json"] = (r->json && r->jsonLength > 0) ? std::string(r->json, size_t(r->jsonLength)) : std::string();
    return c->startAsync(p, req);
}

uint32_t YdNetAsyncStartQueryParamJson(uint64_t handle, const YdNetAsyncParamRecord *record)
{
    return startParam(handle, record, "param_query");
}

uint32_t YdNetAsyncStartSetParamJson(uint64_t handle, const void *record288)
{
    if (!record288)
        return 0;
    YdNetAsyncParamRecord r{};
    std::memcpy(&r, record288, YDNET_ASYNC_SET_RECORD_SIZE);
    return startParam(handle, &r, "param_set");
}

int YdNetAsyncStopQueryParamJson(uint64_t handle, uint32_t request)
{
    auto c = connectionOfRequest(handle);
    if (!c || request == 0)
        return 0;
    c->stopAsync(request);
    return 1;
}

uint64_t YdNetStartRemoteUpgradeEx(uint64_t handle, const YdNetUpgradeRecord *record)
{
    auto c = findConnection(handle);
    if (!c || !record || !record->fileName)
        return 0;
    Json::Value probe, reply;
    probe["op"] = "ping";
    if (!c->call(probe, reply))
        return 0; // not logged in
    return ydnet::startByHandle(g_tableMu, g_upgrades, g_nextHandle, std::make_shared<Upgrade>(c, *record));
}

int YdNetStopRemoteUpgrade(uint64_t *handle)
{
    return ydnet::stopByHandle(g_tableMu, g_upgrades, handle);
}

int YdNetPTZControl(uint64_t handle, int code, const void *record44)
{
    auto c = findConnection(handle);
    if (!c || !record44)
        return 0;
    Json::Value req, reply;
    req["op"] = "ptz";
    req["code"] = code;
    Json::Value words(Json::arrayValue);
    const auto *bytes = static_cast<const unsigned char *>(record44);
    for (int i = 0; i < 11; ++i) {
        uint32_t w;
        std::memcpy(&w, bytes + 4 * i, 4);
        words.append(w);
    }
    req["record"] = words;
    if (!c->call(req, reply))
        return 0;
    return ydjson::int_or<int>(ydjson::at(reply, "result"), 0);
}

int YdNetCapture(uint64_t handle, const YdNetCaptureRecord *record)
{
    auto c = findConnection(handle);
    if (!c || !record)
        return 0;
    char name[sizeof record->pictureName + 1] = {0};
    std::memcpy(name, record->pictureName, sizeof record->pictureName);
    if (!name[0])
        return 0;
    Json::Value req, reply;
    req["op"] = "capture";
    req["channel"] = record->channel;
    if (!c->call(req, reply) || !reply["jpeg_hex"].isString())
        return 0;
    std::string jpeg;
    if (!ydnet::hexBytes(ydjson::text_or(ydjson::at(reply, "jpeg_hex")), jpeg))
        return 0;
    FILE *f = std::fopen(name, "wb");
    if (!f)
        return 0;
    const bool ok = std::fwrite(jpeg.data(), 1, jpeg.size(), f) == jpeg.size();
    return (std::fclose(f) == 0 && ok) ? 1 : 0;
}

void *YdNetStartPreviewV1(uint64_t handle, const YdNetPreviewRecord *record)
{
    auto c = findConnection(handle);
    if (!c || !record)
        return nullptr;
    const uint64_t h = ydnet::startByHandle(g_tableMu, g_streams, g_nextHandle, std::make_shared<Stream>(*c, *record));
    return reinterpret_cast<void *>(static_cast<uintptr_t>(h));
}

int YdNetStopPreview(uint64_t, void **preview)
{
    if (!preview || !*preview)
        return 0;
    const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(*preview));
    *preview = nullptr;
    std::shared_ptr<Stream> s;
    {
        std::lock_guard<std::mutex> g(g_tableMu);
        auto it = g_streams.find(h);
        if (it == g_streams.end())
            return 0;
        s = it->second;
        g_streams.erase(it);
    }
    s->stop();
    return 1;
}

uint64_t YdNetAsyncQueryRecordFileByMonthV1(uint64_t handle, const YdNetMonthQuery *q)
{
    if (!q)
        return 0;
    PendingAsync p;
    p.kind = PendingAsync::Month;
    p.listCb = q->result;
    p.noAuthCb = q->noAuthority;
    p.user = q->user;
    Json::Value req;
    req["op"] = "record_month";
    Json::Value chans(Json::arrayValue);
    for (int ch = 0; ch < 256; ++ch)
        if (q->channelBits[ch / 32] & (1u << (ch % 32)))
            chans.append(ch);
    req["channels"] = chans;
    req["record type"] = q->recordType;
    req["stream"] = q->stream;
    req["begin"] = dateTimeText(q->begin);
    req["end"] = dateTimeText(q->end);
    return startSearch(handle, p, req);
}

uint64_t YdNetAsyncQueryRecordFileByDayV1(uint64_t handle, const YdNetDayQuery *q)
{
    if (!q || q->resultRequest < 3 || q->resultRequest > 5)
        return 0;
    PendingAsync p;
    p.kind = PendingAsync::Day;
    p.listCb = q->result;
    p.noAuthCb = q->noAuthority;
    p.user = q->user;
    p.format = q->resultRequest;
    Json::Value req;
    req["op"] = "record_day";
    req["channel"] = q->channel;
    req["record type"] = q->recordType;
    req["stream"] = q->stream;
    req["begin"] = dateTimeText(q->begin);
    req["end"] = dateTimeText(q->end);
    req["count"] = q->count;
    req["smart"] = q->smartSearch != 0;
    if (q->smartSearch) {
        Json::Value region(Json::arrayValue);
        for (uint32_t w : q->smartRegion)
            region.append(w);
        req["smart_region"] = region;
    }
    return startSearch(handle, p, req);
}

int YdNetAsyncQueryRecordFileStopV1(uint64_t handle, uint64_t query)
{
    std::pair<uint64_t, uint32_t> s;
    {
        std::lock_guard<std::mutex> g(g_tableMu);
        auto it = g_searches.find(query);
        if (it == g_searches.end())
            return 0;
        s = it->second;
        g_searches.erase(it);
    }
    auto c = connectionOfRequest(s.first);
    if (c)
        c->stopAsync(s.second);
    return 1;
}

} // extern "C"
