// Record playback and record download of the network SDK stand-in: each
// session opens a media link of its own to the device (tools/devsim/PROTOCOL.md,
// "Media link: recordings") and runs on a thread of its own.

#include "connection_endpoint.h"
#include "handle_table.h"
#include "ydnet.h"
#include "ydnet_link.h"
#include "ydnet_wire.h"

#include <json/json.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include "ydjson.h"

namespace ydnet {
namespace {

// Message types of the recording links (the range 40.. is theirs).
enum : uint16_t {
    kPlaybackOpen = 40,
    kDownloadOpen = 41,
    kDownloadData = 42,
    kDownloadEnd = 43,
};

// A frame the player refused is offered again when the player asks for data
// (YdNetReqRecordData, once it has room); this wait only covers a request
// that never comes. Not a short poll: sixteen sessions retrying every few
// tens of milliseconds woke as often as pictures were shown.
constexpr auto kRefusedFrameRetry = std::chrono::milliseconds(500);
// Length of a "YDFm" media frame header.
constexpr size_t kMediaFrameHeaderSize = 40;

class RecordPlay : public LinkSession, public std::enable_shared_from_this<RecordPlay> {
public:
    RecordPlay(Endpoint ep, const YdNetRecordPlayRecord &r) : m_ep(std::move(ep)), m_rec(r)
    {
        m_recordTypeArr = r.recordTypeArr ? r.recordTypeArr : "";
        m_rec.recordTypeArr = nullptr; // the caller's text lives only during the start
    }

    void start()
    {
        auto self = shared_from_this();
        m_thread = std::thread([self] { self->run(); });
    }

    void requestData()
    {
        std::lock_guard<std::mutex> g(m_mu);
        m_dataAsked = true;
        m_cv.notify_all();
    }

private:
    void status(int code)
    {
        if (!stopping() && m_rec.status)
            m_rec.status(code, m_rec.user);
    }

    // Offers one frame until the caller takes it or the session stops.
    void offer(const std::string &frame)
    {
        while (!stopping()) {
            if (!m_rec.frame || m_rec.frame(frame.data(), unsigned(frame.size()), m_rec.user, 0) != 0)
                return;
            std::unique_lock<std::mutex> g(m_mu);
            m_cv.wait_for(g, kRefusedFrameRetry, [&] { return m_stopping || m_dataAsked; });
            m_dataAsked = false;
        }
    }

    // The "YDFm" end mark that follows the last frame of the range: a header
    // of type 'E' without payload, so that the player can tell the end of
    // the recording from a link that only stalls.
    std::string endMark() const
    {
        std::string f(kMediaFrameHeaderSize, '\0');
        std::memcpy(&f[0], "YDFm", 4);
        f[4] = 'E';
        f[6] = char(m_rec.channel & 0xff);
        return f;
    }

    void run()
    {
        status(YDNET_PLAY_OPENING);
        Json::Value open;
        open["channel"] = m_rec.channel;
        open["stream"] = m_rec.stream;
        open["speed"] = m_rec.speed;
        open["record type"] = m_rec.recordType;
        open["begin"] = dateTimeText(m_rec.begin);
        open["end"] = dateTimeText(m_rec.end);
        if (!m_recordTypeArr.empty())
            open["record type arr"] = m_recordTypeArr;
        Message msg;
        std::shared_ptr<SocketLink> link = openLink(m_ep, kPlaybackOpen, open, msg);
        int code = YDNET_PLAY_OPEN_FAILED;
        if (link && msg.type == uint16_t(MsgType::StreamReply)) {
            Json::Value v;
            if (parseJsonObject(msg.body, v))
                code = ydjson::int_or<int>(ydjson::at(v, "code"), YDNET_PLAY_OPEN_FAILED);
        }
        if (stopping())
            return;
        status(code);
        if (code != YDNET_PLAY_OPEN)
            return;
        bool first = true, ended = false;
        while (!stopping() && link->receive(msg)) {
            if (msg.type == uint16_t(MsgType::Media)) {
                if (first) {
                    first = false;
                    status(YDNET_PLAY_FIRST_FRAME);
                }
                offer(msg.body);
            } else if (msg.type == uint16_t(MsgType::StreamStatus)) {
                Json::Value v;
                if (!parseJsonObject(msg.body, v))
                    continue;
                const int c = ydjson::int_or<int>(ydjson::at(v, "code"), 0);
                if (c == YDNET_PLAY_END && !ended)
                    offer(endMark());
                ended = ended || c == YDNET_PLAY_END;
                status(c);
                if (v["text"].isString() && m_rec.message && !stopping())
                    m_rec.message(v["text"].asCString(), m_rec.user);
            }
        }
        if (!ended)
            status(YDNET_PLAY_CLOSED);
    }

    Endpoint m_ep;
    YdNetRecordPlayRecord m_rec;
    std::string m_recordTypeArr;
    bool m_dataAsked = false;
};

class Download : public LinkSession, public std::enable_shared_from_this<Download> {
public:
    struct Request {
        Json::Value open;
        std::string fileName;
        int maxSingleMiB = 0;
        YdNetDownloadStatusCallback status = nullptr;
        YdNetDownloadTextCallback text = nullptr;
        YdNetDownloadDataCallback data = nullptr;
        void *user = nullptr;
    };

    Download(Endpoint ep, Request r) : m_ep(std::move(ep)), m_req(std::move(r)) {}

    void start()
    {
        auto self = shared_from_this();
        m_thread = std::thread([self] { self->run(); });
    }

private:
    void status(int code, uint32_t value)
    {
        if (!stopping() && m_req.status)
            m_req.status(code, value, 0, m_req.user);
    }

    static std::string partName(const std::string &path, int part)
    {
        if (part == 0)
            return path;
        const size_t slash = path.find_last_of("/\\");
        const size_t dot = path.find_last_of('.');
        const std::string suffix = "_" + std::to_string(part);
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            return path + suffix;
        return path.substr(0, dot) + suffix + path.substr(dot);
    }

    void run()
    {
        Message msg;
        std::shared_ptr<SocketLink> link = openLink(m_ep, kDownloadOpen, m_req.open, msg);
        Json::Value reply;
        const bool answered = link && msg.type == uint16_t(MsgType::StreamReply) && parseJsonObject(msg.body, reply);
        if (stopping())
            return;
        if (!answered)
            return status(YDNET_DOWNLOAD_CLOSED, 0);
        const int code = ydjson::int_or<int>(ydjson::at(reply, "code"), YDNET_DOWNLOAD_CLOSED);
        if (code != 0)
            return status(code, 0);
        const uint64_t total = ydjson::int_or<uint64_t>(ydjson::at(reply, "size"), 0u);
        const uint64_t limit = m_req.maxSingleMiB > 0 ? uint64_t(m_req.maxSingleMiB) << 20 : 0;
        int part = 0;
        FILE *file = std::fopen(m_req.fileName.c_str(), "wb");
        if (!file)
            return status(YDNET_DOWNLOAD_STORAGE_ERROR, 0);
        uint64_t received = 0, inPart = 0;
        uint32_t lastPercent = 0;
        status(YDNET_DOWNLOAD_PERCENT, 0);
        bool done = false, failed = false;
        while (!stopping() && !failed && link->receive(msg)) {
            if (msg.type == kDownloadEnd) {
                done = true;
                break;
            }
            if (msg.type != kDownloadData)
                continue;
            if (limit && inPart > 0 && inPart + msg.body.size() > limit) {
                std::fclose(file);
                file = std::fopen(partName(m_req.fileName, ++part).c_str(), "wb");
                inPart = 0;
                if (!file) {
                    failed = true;
                    break;
                }
            }
            if (std::fwrite(msg.body.data(), 1, msg.body.size(), file) != msg.body.size()) {
                failed = true;
                break;
            }
            inPart += msg.body.size();
            received += msg.body.size();
            if (m_req.data && !stopping())
                m_req.data(msg.body.data(), int64_t(msg.body.size()), m_req.user, 0);
            const uint32_t percent = total ? uint32_t(std::min<uint64_t>(99, received * 100 / total)) : 0;
            if (percent != lastPercent) {
                lastPercent = percent;
                status(YDNET_DOWNLOAD_PERCENT, percent);
            }
        }
        const bool closedOk = !file || std::fclose(file) == 0;
        if (stopping())
            return;
        if (failed || !closedOk)
            return status(YDNET_DOWNLOAD_STORAGE_ERROR, lastPercent);
        if (!done)
            return status(YDNET_DOWNLOAD_CLOSED, lastPercent);
        status(YDNET_DOWNLOAD_PERCENT, 100);
        status(YDNET_DOWNLOAD_OK, 100);
    }

    Endpoint m_ep;
    Request m_req;
};

std::mutex g_playMu;
std::map<uint64_t, std::shared_ptr<RecordPlay>> g_plays;
std::map<uint64_t, std::shared_ptr<Download>> g_downloads;
uint64_t g_nextPlay = 1;

// Handles of this file start at 2^48, apart from the numbers of the other
// sessions, so that a handle given to the wrong stop names nothing.
constexpr uint64_t kHandleBase = uint64_t(1) << 48;

template <class Session>
uint64_t keep(std::map<uint64_t, std::shared_ptr<Session>> &table, std::shared_ptr<Session> s)
{
    return startByHandle(g_playMu, table, g_nextPlay, std::move(s), kHandleBase);
}

std::string boundedText(const char *p, size_t max)
{
    return p ? std::string(p, strnlen(p, max)) : std::string();
}

uint64_t startDownload(uint64_t handle, Json::Value open, const char *fileName, size_t nameMax, int maxSingle,
                       YdNetDownloadStatusCallback status, YdNetDownloadTextCallback text,
                       YdNetDownloadDataCallback data, void *user, const char *password)
{
    Endpoint ep;
    if (!connectionEndpoint(handle, ep))
        return 0;
    Download::Request r;
    r.fileName = boundedText(fileName, nameMax);
    if (r.fileName.empty())
        return 0;
    if (password && *password)
        open["file password set"] = true; // the device is told; the file itself is written as sent
    r.open = std::move(open);
    r.maxSingleMiB = maxSingle;
    r.status = status;
    r.text = text;
    r.data = data;
    r.user = user;
    return keep(g_downloads, std::make_shared<Download>(ep, std::move(r)));
}

} // namespace
} // namespace ydnet

using namespace ydnet;

extern "C" {

uint64_t YdNetStartRecordPlayV2(uint64_t handle, const YdNetRecordPlayRecord *record)
{
    Endpoint ep;
    if (!record || !connectionEndpoint(handle, ep))
        return 0;
    return keep(g_plays, std::make_shared<RecordPlay>(ep, *record));
}

int YdNetStopRecordPlay(uint64_t *recordPlay)
{
    return stopByHandle(g_playMu, g_plays, recordPlay);
}

int YdNetReqRecordData(uint64_t recordPlay, const void *, int64_t, int64_t)
{
    std::shared_ptr<RecordPlay> p;
    {
        std::lock_guard<std::mutex> g(g_playMu);
        auto it = g_plays.find(recordPlay);
        if (it == g_plays.end())
            return 0;
        p = it->second;
    }
    p->requestData();
    return 1;
}

uint64_t YdNetStartDownloadByFile(uint64_t handle, const YdNetDownloadFileRecord *r)
{
    if (!r || !r->record || r->layout < 1 || r->layout > 3)
        return 0;
    // Every found-record format carries the file's begin at 4 and end at 12.
    sdk_date_time begin, end;
    std::memcpy(&begin, static_cast<const unsigned char *>(r->record) + 4, sizeof begin);
    std::memcpy(&end, static_cast<const unsigned char *>(r->record) + 12, sizeof end);
    Json::Value open;
    open["by"] = "file";
    open["channel"] = r->channel;
    open["stream"] = r->stream;
    open["begin"] = dateTimeText(begin);
    open["end"] = dateTimeText(end);
    Json::Value types(Json::arrayValue);
    for (uint32_t t : r->newType)
        types.append(t);
    open["new type"] = types;
    // A format-3 record names its record types in its JSON text, given as
    // `extra`: the device is told them as for a download by time.
    if (r->layout == 3 && r->extra) {
        Json::Value doc;
        const std::string text = boundedText(reinterpret_cast<const char *>(uintptr_t(r->extra)), 1 << 16);
        if (parseJsonObject(text, doc) && doc.isMember("record_type_arr"))
            open["record type arr"] = compactJson(doc["record_type_arr"]);
    }
    return startDownload(handle, open, r->fileName, 511, r->maxSingleFileSize, r->status, r->text, r->data, r->user,
                         r->password);
}

uint64_t YdNetStartDownloadByTime(uint64_t handle, const YdNetDownloadTimeRecord *r)
{
    if (!r)
        return 0;
    Json::Value open;
    open["by"] = "time";
    open["channel"] = r->channel;
    open["stream"] = r->stream;
    open["record type"] = r->recordType;
    open["begin"] = dateTimeText(r->begin);
    open["end"] = dateTimeText(r->end);
    open["size"] = Json::Int64(r->size);
    Json::Value types(Json::arrayValue);
    for (uint32_t t : r->newType)
        types.append(t);
    open["new type"] = types;
    if (r->recordTypeArr)
        open["record type arr"] = boundedText(r->recordTypeArr, 1 << 16);
    return startDownload(handle, open, r->fileName, sizeof r->fileName, r->maxSingleFileSize, r->status, r->text,
                         r->data, r->user, r->password);
}

int YdNetStopDownloadFile(uint64_t *download)
{
    return stopByHandle(g_playMu, g_downloads, download);
}

} // extern "C"
