#include "yd_buffer.h"

#include "frame_sink.h"

#include <boost/asio/post.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

namespace yd_buffer {

// ---------------------------------------------------------------- allocator

struct allocator::block_header {
    uint8_t live;
    uint8_t free;
    uint32_t size;
    data_ref owner;
};

namespace {
constexpr size_t k_min_remainder = block_header_size + 8; // a split-off block needs room for its header
template <class H>
H *header_at(uint8_t *p)
{
    return reinterpret_cast<H *>(p);
}
} // namespace

allocator::allocator()
{
    std::printf("[%s]F:%s, L:%d welcome to use new buffer library !!!\n", "NEW BUFFER",
                "yd_buffer::allocator::allocator", __LINE__);
}

// The blocks' headers live inside the arena; each holds the reference its
// block handed out, whose count lives outside: they are ended before the
// arena goes. The blocks follow one another by their sizes from the start.
allocator::~allocator()
{
    std::lock_guard<std::mutex> g(lock_);
    for (uint8_t *p = base_; p && p < end_;) {
        auto *b = header_at<block_header>(p);
        const uint32_t size = b->size;
        b->~block_header();
        if (size == 0)
            break;
        p += size;
    }
}

allocator &allocator::instance()
{
    static allocator a;
    return a;
}

void allocator::init(size_t size)
{
    static_assert(sizeof(block_header) <= block_header_size, "block header fits its 32 bytes");
    std::lock_guard<std::mutex> g(lock_);
    std::printf("[%s]<%d>,  size = %zu\n", "yd_buffer::allocator::init", __LINE__, size);
    if (base_)
        return;
    size &= ~size_t(7);
    memory_.reset(new uint8_t[size]);
    base_ = memory_.get();
    end_ = base_ + size;
    cursor_ = base_;
    auto *h = new (base_) block_header{0, 1, static_cast<uint32_t>(size), {}};
    (void)h;
}

bool allocator::try_reclaim(block_header *b)
{
    if (b->free)
        return true;
    b->live = 0;
    weak_data weak = b->owner;
    b->owner.reset();
    data_ref strong = weak.lock();
    if (strong && strong.get()) {
        b->owner = std::move(strong);
        return false;
    }
    b->free = 1;
    return true;
}

data_ref allocator::alloc(size_t n)
{
    std::lock_guard<std::mutex> g(lock_);
    if (!base_ || n > size())
        return {};
    const size_t need = ((n + 7) & ~size_t(7)) + block_header_size;
    uint8_t *start = cursor_;
    uint8_t *run = cursor_;
    bool first = true;
    for (;;) {
        if (cursor_ >= end_) {
            cursor_ = base_;
            run = base_;
        }
        if (!first && cursor_ == start)
            return {};
        first = false;
        auto *b = header_at<block_header>(cursor_);
        const uint32_t own_size = b->size;
        if (try_reclaim(b)) {
            auto *r = header_at<block_header>(run);
            if (run != cursor_)
                r->size += own_size;
            if (r->size >= need) {
                const size_t total = r->size;
                cursor_ = run + need;
                uint32_t given = static_cast<uint32_t>(need);
                if (total - need >= k_min_remainder)
                    new (run + need) block_header{0, 1, static_cast<uint32_t>(total - need), {}};
                else
                    given = static_cast<uint32_t>(total); // too small to split: the block keeps it
                cursor_ = run + given;
                r->live = 1;
                r->free = 0;
                r->size = given;
                uint8_t *data = run + block_header_size;
                r->owner = data_ref(data, [](uint8_t *) {});
                return r->owner;
            }
            cursor_ += own_size;
        } else {
            cursor_ += own_size;
            run = cursor_;
        }
        if (cursor_ == start)
            return {};
    }
}

bool allocator::is_live(const uint8_t *data)
{
    auto *b = reinterpret_cast<const block_header *>(data - block_header_size);
    return b->live == 1;
}

// ---------------------------------------------------------------- stream_base

std::function<int64_t()> &stream_base::clock()
{
    static std::function<int64_t()> c = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    return c;
}

stream_base::~stream_base()
{
    pending_.clear();
}

size_t stream_base::frame_count()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    return frames_.size();
}

data_ref stream_base::alloc_and_copy(const hl::buffer_view *pieces, size_t count, uint64_t &total)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += static_cast<uint32_t>(pieces[i].size);
    total = sum;
    data_ref out = allocator::instance().alloc(sum);
    if (!out) {
        std::printf("[%s]F:%s, L:%d buffer no free!!!\n", "NEW BUFFER", "yd_buffer::stream_base::alloc_and_copy",
                    __LINE__);
        return {};
    }
    uint8_t *p = out.get();
    for (size_t i = 0; i < count; ++i) {
        if (pieces[i].size)
            std::memcpy(p, pieces[i].data, static_cast<size_t>(pieces[i].size));
        p += pieces[i].size;
    }
    return out;
}

void stream_base::filde_mjpeg(const hl::buffer_view *pieces, size_t count)
{
    uint64_t total = 0;
    data_ref data = alloc_and_copy(pieces, count, total);
    if (!data)
        return;
    if (total == 0)
        data.reset();
    std::lock_guard<std::recursive_mutex> g(lock_);
    check_expired();
    const int64_t now = clock()();
    last_activity_ = now;
    if (index_clock_ == -1)
        index_clock_ = 0;
    else
        index_clock_ += (now - last_append_) / 1000;
    last_append_ = now;
    last_index_time_ = static_cast<uint64_t>(index_clock_);
    ++seq_counter_;
    frames_.push_back(frame_node{last_index_time_, seq_counter_, data, total});
    on_append(last_index_time_, data, total, std::prev(frames_.end()));
    size_t n = pending_.size();
    for (size_t i = 0; i < n && !pending_.empty(); ++i) {
        auto task = std::move(pending_.front().second);
        pending_.pop_front();
        if (task)
            task();
    }
}

void stream_base::check_expired()
{
    if (frames_.empty())
        return;
    while (!frames_.empty()) {
        data_ref strong = frames_.front().data.lock();
        bool live = false;
        if (strong) {
            std::lock_guard<std::mutex> g(allocator::instance().lock());
            live = allocator::instance().is_live(strong.get());
        }
        if (live) {
            on_expired_before(frames_.front().index_time);
            return;
        }
        if (!strong && frames_.front().size == 0) {
            // A zero-length frame has no block of its own; it leaves with its successor.
            if (frames_.size() > 1) {
                frames_.pop_front();
                continue;
            }
            on_expired_before(frames_.front().index_time);
            return;
        }
        frames_.pop_front();
    }
    on_expired_all();
}

namespace {
std::mutex g_force_lock;
std::map<std::string, std::weak_ptr<void>> g_force_slots;
} // namespace

void stream_base::force_share(asyn_read_mid &reader) { force_share(reader.name, reader.token); }

void stream_base::force_share(const std::string &name, std::shared_ptr<void> &token)
{
    // A token given again lets its old one go after the lock: the old one's
    // end takes the lock itself.
    std::shared_ptr<void> old = std::move(token);
    std::shared_ptr<void> fresh(static_cast<void *>(nullptr), [name](void *) {
        std::lock_guard<std::mutex> g(g_force_lock);
        // A newer token of the same reader keeps its slot.
        auto it = g_force_slots.find(name);
        if (it != g_force_slots.end() && it->second.expired())
            g_force_slots.erase(it);
    });
    {
        std::lock_guard<std::mutex> g(g_force_lock);
        g_force_slots[name] = fresh;
    }
    token = std::move(fresh);
}

void stream_base::latest_frames(const std::string &, std::vector<weak_buffer> &) {}

media_frames stream_base::media_info() { return {}; }

std::shared_ptr<asyn_read_mid> stream_base::create_reader(boost::asio::io_context &io, const std::string &name,
                                                          bool need_seek, int32_t before_time,
                                                          bool is_before_iframe, uint64_t index_time, bool it_next,
                                                          const std::string &excluded_types)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    auto self = shared_from_this();
    auto *raw = new asyn_read_mid;
    raw->stream = self;
    raw->name = name;
    raw->io = &io;
    raw->before_time = before_time;
    raw->is_before_iframe = is_before_iframe;
    raw->index_time = index_time;
    raw->it_next = it_next;
    raw->need_seek = need_seek;
    raw->excluded.insert(excluded_types.begin(), excluded_types.end());
    std::weak_ptr<stream_base> weak = self;
    std::shared_ptr<asyn_read_mid> reader(raw, [weak](asyn_read_mid *r) {
        if (auto s = weak.lock())
            s->release_reader(r);
        else
            delete r;
    });
    init_reader(*reader);
    readers_.emplace(name, reader);
    return reader;
}

void stream_base::release_reader(asyn_read_mid *r)
{
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        for (auto it = pending_.begin(); it != pending_.end(); ++it)
            if (it->first == r->name) {
                pending_.erase(it);
                break;
            }
        readers_.erase(r->name);
    }
    auto stream = std::move(r->stream); // the stream reference goes last
    delete r;
}

void stream_base::read(const std::shared_ptr<asyn_read_mid> &reader, read_callback callback)
{
    if (!reader) {
        std::printf("\n\n!!!!!err err err !!!!!!!!!!!!!!!!!!\n\n");
        return;
    }
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (reader->busy) {
        std::printf("[%s]F:%s, L:%d %s call read again before first callback invoked\n", "NEW BUFFER",
                    "yd_buffer::stream_base::read", __LINE__, reader->name.c_str());
        return;
    }
    reader->busy = true;
    read_nolock(std::move(callback), reader);
}

void stream_base::read_nolock(read_callback callback, const std::shared_ptr<asyn_read_mid> &reader)
{
    std::weak_ptr<asyn_read_mid> weak_reader = reader;
    auto queue = [&] {
        pending_.emplace_back(reader->name, [this, callback, weak_reader] {
            if (auto r = weak_reader.lock())
                read_nolock(callback, r);
        });
    };
    check_expired();
    if (frames_.empty())
        return queue();
    if (reader->wait) {
        reader->wait = false;
        return queue();
    }
    asyn_read_mid &r = *reader;
    weak_data data;
    uint64_t size = 0;
    bool attached = false;
    bool over_at_seek = false;
    for (;;) {
        bool do_seek = false;
        if (r.positioned) {
            if (r.need_seek) {
                do_seek = true;
            } else {
                r.positioned = false;
                if (r.seq < frames_.front().seq) {
                    r.need_seek = r.over = true;
                    std::printf("[%s]F:%s, L:%d get_index_time is over", "NEW BUFFER",
                                "yd_buffer::stream_base::read_nolock", __LINE__);
                    continue;
                }
                break; // take cur
            }
        } else if (r.need_seek) {
            do_seek = true;
        } else {
            const uint64_t next = r.seq + 1;
            if (next < frames_.front().seq) {
                r.need_seek = r.over = true;
                r.hold = false;
                continue;
            }
            if (next == frames_.front().seq) {
                r.cur = frames_.begin();
                r.cur_set = true;
                r.hold = false;
                r.seq = r.cur->seq;
                break;
            }
            if (r.seq == frames_.back().seq) {
                r.hold = false;
                return queue();
            }
            if (r.hold) {
                r.hold = false;
                r.seq = r.cur->seq;
            } else {
                ++r.cur;
                r.seq = r.cur->seq;
            }
            break;
        }
        if (do_seek) {
            over_at_seek = r.over;
            r.hold = false;
            r.cur_set = false;
            int s = seek(r, data, size);
            if (s == 0)
                return queue();
            if (s == 1) {
                r.seq = r.cur->seq - 1;
                r.need_seek = false;
                r.hold = true;
                attached = true;
                goto deliver;
            }
            r.seq = r.cur->seq;
            r.need_seek = false;
            break;
        }
    }
    r.target = r.cur->index_time;
    data = r.cur->data;
    size = r.cur->size;
deliver:
    data_ref strong = size ? data.lock() : data_ref();
    // An excluded frame is passed over; a frame already listed after it is
    // delivered now rather than at the next append.
    if (strong && r.excluded.count(static_cast<char>(strong.get()[4])))
        return read_nolock(std::move(callback), reader);
    auto info = std::make_shared<std::map<std::string, std::string>>();
    if (over_at_seek)
        (*info)["over"] = "true";
    if (attached) {
        (*info)["bHide"] = "true";
        if (auto f = r.cur->data.lock()) {
            uint64_t pts = 0, time = 0;
            std::memcpy(&pts, f.get() + 24, 8);
            std::memcpy(&time, f.get() + 16, 8);
            (*info)["pts"] = std::to_string(pts);
            (*info)["time"] = std::to_string(time);
        }
    }
    weak_buffer buffer{r.token, data, size, info, r.target};
    boost::asio::post(*r.io, [callback, buffer] { callback(buffer); });
    r.busy = false;
    r.over = false;
}

// ---------------------------------------------------------------- stream kinds

void av_stream::on_expired_all() { seek_points_.clear(); }

void av_stream::on_expired_before(uint64_t t)
{
    // Frames appended within one microsecond share an index time, so the
    // time alone can keep a seek point whose frame has just been unlinked;
    // the sequence number tells for sure (frames leave oldest first).
    const uint64_t oldest_seq = frames_.empty() ? UINT64_MAX : frames_.front().seq;
    while (!seek_points_.empty() && (seek_points_.front().index_time < t || seek_points_.front().seq < oldest_seq))
        seek_points_.pop_front();
}

void av_stream::on_append(uint64_t t, const data_ref &data, uint64_t size, frame_list::iterator node)
{
    const char type = data && size > 4 ? static_cast<char>(data.get()[4]) : 0;
    if (type == 'I') {
        seek_points_.push_back(seek_point{t, {}, 0, node, node->seq});
        latest_key_ = data;
        latest_key_size_ = size;
    } else if (type == 'V') {
        seek_points_.push_back(seek_point{t, latest_key_, latest_key_size_, node, node->seq});
    } else if (type == 'A') {
        latest_audio_ = data;
        latest_audio_size_ = size;
    }
}

void av_stream::latest_frames(const std::string &reader_name, std::vector<weak_buffer> &out)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (seek_points_.empty())
        return;
    std::shared_ptr<void> token;
    force_share(reader_name, token);
    const seek_point &newest = seek_points_.back();
    if (newest.key)
        out.push_back(weak_buffer{token, newest.key, newest.key_size, nullptr, newest.index_time});
    out.push_back(weak_buffer{token, newest.frame->data, newest.frame->size, nullptr, newest.frame->index_time});
}

media_frames av_stream::media_info()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    return {latest_key_, latest_key_size_, latest_audio_, latest_audio_size_};
}

void av_stream::init_reader(asyn_read_mid &r)
{
    // Every line of the positioning starts with the reader's name and place.
    auto line = [&r](int at, const char *message) {
        std::printf("[yd_buffer:%s]<%s>(%d) %s\n", r.name.c_str(), "yd_buffer::av_stream::get_index_time", at,
                    message);
    };
    r.target = 0;
    if (seek_points_.empty()) {
        std::printf("[yd_buffer:%s]<%s>(%d) index_time: %llu\n", r.name.c_str(), "yd_buffer::av_stream::get_index_time",
                    __LINE__, static_cast<unsigned long long>(r.index_time));
    } else {
        if (!r.need_seek) {
            r.target = r.index_time;
            auto it = frames_.begin();
            while (it != frames_.end() && it->index_time < r.target)
                ++it;
            if (it == frames_.end() || it->index_time != r.target) {
                line(__LINE__, "!!!!!!!!!!!!!!!!!");
                r.need_seek = true;
                if (it == frames_.end() && r.it_next)
                    r.target = seek_points_.back().index_time;
            } else if (!r.it_next) {
                r.cur = it;
                r.cur_set = true;
                data_ref d = it->data.lock();
                if (!d) {
                    line(__LINE__, "!!!!!!!!!!!!!!!!!");
                    r.need_seek = true;
                } else if (it->size > 4 && d.get()[4] == 'V') {
                    line(__LINE__, "V !!!!!!!!!!!!!!!!!");
                    r.need_seek = true;
                }
            } else if (std::next(it) == frames_.end()) {
                line(__LINE__, "no frame,wait");
                r.wait = true;
                r.cur = it;
                r.cur_set = true;
                r.seq = it->seq;
            } else {
                r.cur = std::next(it);
                r.cur_set = true;
                if (!r.cur->data.lock()) {
                    line(__LINE__, "no frame");
                    r.need_seek = true;
                }
            }
            if (r.cur_set && !r.wait) {
                r.seq = r.cur->seq;
                if (!r.need_seek)
                    r.positioned = true;
            }
        } else {
            const int64_t now = (clock()() - last_activity_) / 1000 + static_cast<int64_t>(last_index_time_);
            const uint32_t back = static_cast<uint32_t>(r.before_time) * 1000000u;
            const uint64_t want = now > int64_t(back) ? uint64_t(now - back) : 0;
            auto it = seek_points_.begin();
            while (it != seek_points_.end() && it->index_time < want)
                ++it;
            if (it != seek_points_.end()) {
                r.target = it->index_time;
                if (it->index_time != want && r.is_before_iframe && it != seek_points_.begin())
                    r.target = std::prev(it)->index_time;
            } else {
                r.target = r.is_before_iframe ? seek_points_.back().index_time : want;
            }
        }
    }
    force_share(r);
}

int av_stream::seek(asyn_read_mid &r, weak_data &out, uint64_t &out_size)
{
    for (auto &sp : seek_points_) {
        if (sp.index_time < r.target)
            continue;
        r.target = sp.index_time;
        r.cur = sp.frame;
        r.cur_set = true;
        if (sp.key) {
            out = sp.key;
            out_size = sp.key_size;
            return 1;
        }
        return 2;
    }
    return 0;
}

void dualtalk_stream::init_reader(asyn_read_mid &r)
{
    r.target = frames_.empty() ? 0 : frames_.back().index_time;
    r.need_seek = true;
    force_share(r);
}

int dualtalk_stream::seek(asyn_read_mid &r, weak_data &, uint64_t &)
{
    for (auto it = frames_.begin(); it != frames_.end(); ++it)
        if (it->index_time >= r.target) {
            r.cur = it;
            r.cur_set = true;
            r.target = it->index_time;
            return 2;
        }
    return 0;
}

// ---------------------------------------------------------------- registry

stream_manager &stream_manager::instance()
{
    static stream_manager m;
    return m;
}

std::string stream_manager::stream_name(const asyn_read_mid::request &req)
{
    std::string name = req.type;
    for (const auto &v : req.id)
        name += "_" + v;
    return name;
}

std::shared_ptr<stream_base> stream_manager::create_stream(const std::string &name)
{
    auto release = [this, name](stream_base *s) {
        {
            std::lock_guard<std::mutex> g(lock_);
            auto it = streams_.find(name);
            if (it != streams_.end() && it->second.expired())
                streams_.erase(it);
        }
        delete s;
    };
    if (name.rfind("av", 0) == 0)
        return std::shared_ptr<stream_base>(new av_stream, release);
    if (name.rfind("dualtalk", 0) == 0)
        return std::shared_ptr<stream_base>(new dualtalk_stream, release);
    return {};
}

std::shared_ptr<stream_base> stream_manager::get_stream(const std::string &name)
{
    std::lock_guard<std::mutex> g(lock_);
    auto it = streams_.find(name);
    if (it != streams_.end())
        if (auto s = it->second.lock())
            return s;
    auto s = create_stream(name);
    if (s)
        streams_[name] = s;
    return s;
}

std::shared_ptr<asyn_read_mid> asyn_read_mid::create_read(boost::asio::io_context &io, const request &req,
                                                          const std::string &excluded_types)
{
    auto stream = stream_manager::instance().get_stream(stream_manager::stream_name(req));
    if (!stream)
        return {};
    if (req.has_index_time) {
        std::printf("[yd_buffer]<%s>(%d) index_time: %llu, it_next: %d\n", "yd_buffer::asyn_read_mid::create_read",
                    __LINE__, static_cast<unsigned long long>(req.index_time), req.it_next ? 1 : 0);
        return stream->create_reader(io, req.reader, false, 0, true, req.index_time, req.it_next, excluded_types);
    }
    return stream->create_reader(io, req.reader, true, req.before_time, req.is_before_iframe, 0, false,
                                 excluded_types);
}

} // namespace yd_buffer

namespace rtsp::rtsp_client {
void append_to_stream(yd_buffer::stream_base &stream, const hl::frame_record &frame)
{
    stream.filde_mjpeg(frame.data(), frame.size());
}
} // namespace rtsp::rtsp_client
