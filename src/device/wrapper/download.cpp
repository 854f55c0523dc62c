// Record download to local files, with progress, and conversion of a record
// file into another container by the player.

#include "download.h"
#include "search_record.h"
#include "session_helpers.h"

#include <cstdio>
#include <cstring>
#include "ydjson.h"

namespace ydw {

const char *download_status_text(int code)
{
    switch (code) {
    case 290: return "download close";
    case 291: return "download ok";
    case 292: return "no file";
    case 294: return "storage record file err";
    case 295: return "download percent";
    case 306: return "device playback";
    case 307: return "hdd format";
    case 308: return "not enough bandwidth";
    case 310: return "no authority";
    case 311: return "modify hdd";
    default: return "unknown error";
    }
}

size_t download_block_size(int layout)
{
    switch (layout) {
    case 1: return 64;
    case 2: return 84;
    case 3: return 92;
    default: return 0;
    }
}

// ---- download ----------------------------------------------------------------------

download_record::download_record(wrapper_device_context *ctx) : base_instance(ctx, "download_record")
{
    if (ctx)
        login_handle = ctx->connection.handle;
}

download_record::~download_record()
{
    stop();
}

void download_record::on_download_status(int code, uint32_t value, int64_t, void *self)
{
    auto *d = static_cast<download_record *>(self);
    std::lock_guard<std::recursive_mutex> g(d->lock);
    if (!d->running || !d->status_cb)
        return;
    Json::Value v(Json::objectValue);
    v["percent"] = Json::UInt(value);
    v["status"] = download_status_text(code);
    d->status_cb(write_styled(v).c_str(), d->user);
}

void download_record::on_download_text(const char *text, void *self, int64_t, int64_t)
{
    auto *d = static_cast<download_record *>(self);
    if (!d || !text)
        return;
    std::lock_guard<std::recursive_mutex> g(d->lock);
    if (d->running && d->status_cb)
        d->status_cb(text, d->user);
}

int download_record::on_download_data(const void *, int64_t, void *, int64_t)
{
    return 1;
}

namespace {

uint32_t read_u32(const unsigned char *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void write_time(sdk_date_time &out, const std::string &text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    out = sdk_date_time{};
    out.year = uint16_t(y);
    out.month = uint8_t(mo);
    out.day = uint8_t(d);
    out.hour = uint8_t(h);
    out.minute = uint8_t(mi);
    out.second = uint8_t(s);
}

} // namespace

int download_record::start(const download_source_block &block, const char *json, sdk_status_callback status,
                           void *u, bool byFile, int64_t size, const std::string &text)
{
    stop();
    Json::Value v;
    if (!parse_object(json, v)) {
        print_message("[%s] call <download_record start> error:yd_parse_json_error\n", device_log_name.c_str());
        return -3;
    }
    const std::string fileName = ydjson::string_or(ydjson::at(v, "file name"));
    const std::string password = ydjson::string_or(ydjson::at(v, "password"));
    const int maxSingle = ydjson::int_or<int>(ydjson::at(v, "max single file size"), 0);
    set_caller(*this, status_cb, user, status, u);
    int32_t ch;
    std::memcpy(&ch, block.bytes, 4);
    channel = ch;
    const size_t typesAt = block.layout == 1 ? 36 : 56;
    // The fields both kinds of download request share.
    auto fillShared = [&](auto &r) {
        r.channel = ch;
        r.stream = block.bytes[4];
        r.one = 1;
        r.status = &download_record::on_download_status;
        r.user = this;
        r.maxSingleFileSize = maxSingle;
        r.text = &download_record::on_download_text;
        r.data = &download_record::on_download_data;
        r.password = password.empty() ? nullptr : password.c_str();
        std::memcpy(r.newType, block.bytes + typesAt, sizeof r.newType);
    };
    // The texts the SDK is pointed at live with the download: by time the
    // record type list, by file a format-3 row's own JSON text (in the
    // row's record at its offset 76, and as the record's extra value).
    record_text = text;
    download_source_block record = block;
    if (byFile && block.layout == 3) {
        const char *text = record_text.empty() ? nullptr : record_text.c_str();
        std::memcpy(record.bytes + 84, &text, sizeof text);
    }
    // Running goes up first: the SDK may report before its start returns.
    running = 1;
    if (byFile) {
        char name[512] = {0};
        std::snprintf(name, sizeof name, "%.255s", fileName.c_str());
        YdNetDownloadFileRecord r;
        std::memset(&r, 0, sizeof r);
        fillShared(r);
        r.layout = block.layout;
        r.record = record.bytes + 8;
        r.fileName = name;
        if (block.layout == 3)
            std::memcpy(&r.extra, record.bytes + 84, 8);
        download = YdNetStartDownloadByFile(login_handle, &r);
    } else {
        YdNetDownloadTimeRecord r;
        std::memset(&r, 0, sizeof r);
        fillShared(r);
        r.recordType = read_u32(block.bytes + 28);
        write_time(r.begin, ydjson::string_or(ydjson::at(v, "begin time")));
        write_time(r.end, ydjson::string_or(ydjson::at(v, "end time")));
        std::snprintf(r.fileName, sizeof r.fileName, "%s", fileName.c_str());
        r.size = size;
        if (block.layout == 3 && !record_text.empty())
            r.recordTypeArr = record_text.c_str();
        download = YdNetStartDownloadByTime(login_handle, &r);
    }
    if (!download)
        mark_stopped(*this);
    print_message("[%s ch:%d] call <download_record start> result:%s\n", device_log_name.c_str(), channel,
                  download ? "success" : "fail");
    return download ? 0 : -1;
}

int download_record::stop()
{
    if (!running && !download)
        return 0;
    mark_stopped(*this);
    if (download)
        YdNetStopDownloadFile(&download);
    download = 0;
    set_caller(*this, status_cb, user, sdk_status_callback(nullptr), nullptr);
    print_message("[%s ch:%d] call <download_record stop> result:success\n", device_log_name.c_str(), channel);
    return 0;
}

// ---- conversion ----------------------------------------------------------------------

convert_file_type::convert_file_type() : base_instance(nullptr, "convert_file_type") {}

convert_file_type::~convert_file_type()
{
    stop();
}

int convert_file_type::on_conversion_progress(int progress, void *self)
{
    auto *c = static_cast<convert_file_type *>(self);
    std::lock_guard<std::recursive_mutex> g(c->lock);
    if (!c->running || !c->progress_cb)
        return 0;
    Json::Value v(Json::objectValue);
    v["progress"] = progress;
    c->progress_cb(write_styled(v).c_str(), c->user);
    return 0;
}

int convert_file_type::start(const char *json, sdk_status_callback progress, void *u)
{
    stop();
    Json::Value v;
    if (!parse_object(json, v)) {
        print_message("[:] call <convert_file_type start> error:yd_parse_json_error\n");
        return -3;
    }
    const std::string source = ydjson::string_or(ydjson::at(v, "source file"));
    const std::string target = ydjson::string_or(ydjson::at(v, "target file"));
    set_caller(*this, progress_cb, user, progress, u);
    player = YdPlayCreatePlayInstance(YDPLAY_KIND_FILE);
    player_port = player;
    // Running goes up first: the first progress may come before the start returns.
    running = 1;
    const bool ok = player && YdPlayConvertFileStart(player, source.c_str(), target.c_str(), this,
                                                     &convert_file_type::on_conversion_progress) == 0;
    if (!ok)
        mark_stopped(*this);
    print_message("[:] call <convert_file_type start> result:%s\n", ok ? "success" : "fail");
    return ok ? 0 : -1;
}

int convert_file_type::stop()
{
    if (!running && !player)
        return 0;
    mark_stopped(*this);
    if (player) {
        YdPlayConvertFileStop(player);
        YdPlayDestroyPlayInstance(player);
        player = 0;
        player_port = 0;
    }
    set_caller(*this, progress_cb, user, sdk_status_callback(nullptr), nullptr);
    print_message("[:] call <convert_file_type stop> result:success\n");
    return 0;
}

} // namespace ydw

using namespace ydw;

namespace {

void *open_download(void *context, download_source_block &block, const char *json, sdk_status_callback status,
                    void *user, bool byFile, int64_t size, const std::string &text)
{
    auto *c = static_cast<wrapper_device_context *>(context);
    auto *d = new download_record(c);
    return keep_if_started(c, d, d->start(block, json, status, user, byFile, size, text));
}

} // namespace

extern "C" {

void *wrapper_download_record_file(void *context, const char *json, sdk_status_callback status, void *user)
{
    if (!context)
        return nullptr;
    Json::Value v;
    if (!parse_object(json, v) || !v["rsp"].isUInt64() || !v["union flag"].isInt())
        return nullptr;
    const uint64_t rsp = ydjson::int_or<uint64_t>(ydjson::at(v, "rsp"), 0u);
    download_source_block block{};
    block.layout = ydjson::int_or<int>(ydjson::at(v, "union flag"), 0);
    const size_t size = download_block_size(block.layout);
    if (rsp == 0 || size == 0)
        return nullptr;
    // "rsp" names a record copy the search handed out; the download reads it
    // (a number that names no copy, or a copy of another size, is refused).
    size_t length = 0;
    if (!wrapper_take_record_copy(rsp, block.bytes, sizeof block.bytes, &length))
        return nullptr;
    if (length != size)
        return nullptr;
    // A format-3 row's JSON text comes from the copy, never from the search.
    std::string recordText;
    if (block.layout == 3)
        take_record_text(rsp, recordText);
    return open_download(context, block, json, status, user, true, 0, recordText);
}

void *wrapper_download_record_by_time(void *context, const char *json, sdk_status_callback status, void *user)
{
    if (!context)
        return nullptr;
    Json::Value v;
    if (!parse_object(json, v))
        return nullptr;
    download_source_block block{};
    block.layout = ydjson::int_or<int>(ydjson::at(v, "union flag"), 0);
    if (download_block_size(block.layout) == 0)
        return nullptr;
    auto u32 = [](const Json::Value &x) { return x.isUInt() ? ydjson::int_or<unsigned>(x, 0u) : 0u; };
    const int32_t ch = ydjson::int_or<int>(ydjson::at(v, "channel"), 0);
    const uint32_t stream = u32(v["streamtype"]);
    const uint32_t type = u32(v["type"]);
    std::memcpy(block.bytes, &ch, 4);
    std::memcpy(block.bytes + 4, &stream, 4);
    std::memcpy(block.bytes + 28, &type, 4);
    const size_t typesAt = block.layout == 1 ? 36 : 56;
    const Json::Value &nt = v["New Type"];
    for (Json::ArrayIndex i = 0; i < 4 && nt.isArray() && i < nt.size(); ++i) {
        const uint32_t t = u32(nt[i]);
        std::memcpy(block.bytes + typesAt + 4 * i, &t, 4);
    }
    std::string recordTypeArr;
    if (block.layout == 3 && v.isMember("record type arr") && !v["record type arr"].isNull())
        recordTypeArr = write_compact(v["record type arr"]);
    const int64_t size = ydjson::int_or<int64_t>(ydjson::at(v, "Size"), 0);
    return open_download(context, block, json, status, user, false, size, recordTypeArr);
}

void *wrapper_convert_file(const char *json, sdk_status_callback progress, void *user)
{
    auto *c = new convert_file_type();
    if (c->start(json, progress, user) != 0) {
        delete c;
        return nullptr;
    }
    return c;
}

} // extern "C"
