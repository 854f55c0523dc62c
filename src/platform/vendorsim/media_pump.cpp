#include "media_pump.h"

#include "media_frame.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <cmath>

namespace vendorsim {

namespace {
std::atomic<PictureObserver> g_observer{nullptr};
std::atomic<void *> g_observerUser{nullptr};


constexpr std::uint8_t kCodecH264 = 2;
constexpr std::uint8_t kCodecH265 = 8;
} // namespace

void MediaPump::on_picture(const YdPlayPicture *p, void *self)
{
    auto *pump = static_cast<MediaPump *>(self);
    if (!p)
        return;
    if (p->format == 0 && p->width > 0 && p->height > 0) {
        std::lock_guard<std::mutex> g(pump->picture_lock_);
        const int w = p->width, h = p->height, cw = (w + 1) / 2, ch = (h + 1) / 2;
        pump->picture_.resize(size_t(w * h + 2 * cw * ch));
        std::uint8_t *out = pump->picture_.data();
        for (int y = 0; y < h; ++y, out += w)
            std::memcpy(out, p->plane[0] + y * p->stride[0], size_t(w));
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < ch; ++y, out += cw)
                std::memcpy(out, p->plane[plane] + y * p->stride[plane], size_t(cw));
        pump->picture_w_ = w;
        pump->picture_h_ = h;
    }
    const PictureObserver observer = g_observer.load();
    if (observer)
        observer(pump->options_.tag, p->width, p->height, g_observerUser.load());
}

void set_picture_observer(PictureObserver observer, void *user)
{
    g_observerUser = user;
    g_observer = observer;
}

MediaPump::MediaPump(std::shared_ptr<const MediaClip> clip, Options options)
    : clip_(std::move(clip)), options_(std::move(options))
{
}

MediaPump::~MediaPump()
{
    stop();
}

bool MediaPump::start()
{
    if (!clip_ || port_)
        return false;
    port_ = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
    if (!port_)
        return false;
    if (options_.window)
        YdPlaySetPlayWnd(port_, options_.window);
    YdPlayPictureInfo info{};
    info.callback = &on_picture;
    info.user = this;
    YdPlayRegisterPictureCallback(port_, &info);
    YdPlayStartPlay(port_);
    next_ = clip_->key_index_at(options_.start_us);
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void MediaPump::stop()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        running_ = false;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    stop_saving();
    if (port_) {
        YdPlayStopPlay(port_);
        YdPlayDestroyPlayInstance(port_);
        port_ = 0;
    }
}

void MediaPump::set_paused(bool paused)
{
    {
        std::lock_guard<std::mutex> g(lock_);
        paused_ = paused;
        rebase_ = true;
    }
    wake_.notify_all();
}

bool MediaPump::paused() const
{
    std::lock_guard<std::mutex> g(lock_);
    return paused_;
}

void MediaPump::set_speed(int steps)
{
    {
        std::lock_guard<std::mutex> g(lock_);
        speed_ = steps;
        rebase_ = true;
    }
    wake_.notify_all();
}

int MediaPump::speed() const
{
    std::lock_guard<std::mutex> g(lock_);
    return speed_;
}

void MediaPump::step()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        paused_ = true;
        ++steps_wanted_;
    }
    wake_.notify_all();
}

void MediaPump::seek(std::uint64_t clip_us)
{
    {
        std::lock_guard<std::mutex> g(lock_);
        next_ = clip_->key_index_at(clip_us);
        played_ = clip_->units[next_].time_us;
        rebase_ = true;
    }
    wake_.notify_all();
}

std::uint64_t MediaPump::played_us() const
{
    std::lock_guard<std::mutex> g(lock_);
    return played_;
}

bool MediaPump::sound(bool on)
{
    if (!port_)
        return false;
    return (on ? YdPlayOpenSound(port_, 0, 0, 0) : YdPlayCloseSound(port_, 0, 0, 0)) == 0;
}

bool MediaPump::set_volume(unsigned volume)
{
    return port_ && YdPlaySetPlayVolume_s(port_, volume) == 0;
}

bool MediaPump::capture(const std::string &path, bool bmp)
{
    std::lock_guard<std::mutex> g(picture_lock_);
    const int w = picture_w_, h = picture_h_, cw = (w + 1) / 2, ch = (h + 1) / 2;
    if (picture_.empty() || path.empty())
        return false;
    QImage img(w, h, QImage::Format_RGB32);
    const std::uint8_t *Y = picture_.data(), *U = Y + w * h, *V = U + cw * ch;
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int c = Y[y * w + x] - 16, d = U[(y / 2) * cw + x / 2] - 128, e = V[(y / 2) * cw + x / 2] - 128;
            auto clip = [](int v) { return std::clamp(v, 0, 255); };
            line[x] = qRgb(clip((298 * c + 409 * e + 128) >> 8), clip((298 * c - 100 * d - 208 * e + 128) >> 8),
                           clip((298 * c + 516 * d + 128) >> 8));
        }
    }
    return img.save(QString::fromStdString(path), bmp ? "BMP" : "JPG");
}

bool MediaPump::start_saving(const std::string &path)
{
    std::lock_guard<std::mutex> g(lock_);
    if (save_)
        return false;
    save_ = std::fopen(path.c_str(), "wb");
    save_started_ = false;
    return save_ != nullptr;
}

bool MediaPump::stop_saving()
{
    std::lock_guard<std::mutex> g(lock_);
    if (!save_)
        return false;
    const bool ok = std::fclose(save_) == 0;
    save_ = nullptr;
    return ok;
}

void MediaPump::feed(const MediaUnit &u, std::uint32_t seq)
{
    ydplay::FrameHeader h;
    h.type = u.key ? 'I' : 'P';
    h.codec = clip_->h265 ? kCodecH265 : kCodecH264;
    h.sequence = seq;
    h.payload_length = std::uint32_t(u.bytes.size());
    h.absolute_time = options_.absolute_us + u.time_us;
    h.time_stamp = u.time_us;
    h.width = std::uint16_t(clip_->width);
    h.height = std::uint16_t(clip_->height);
    std::vector<std::uint8_t> frame(ydplay::kFrameHeaderSize + u.bytes.size());
    ydplay::writeFrameHeader(h, frame.data());
    std::copy(u.bytes.begin(), u.bytes.end(), frame.begin() + ydplay::kFrameHeaderSize);
    YdPlayInputNetFrame(port_, frame.data(), std::uint32_t(frame.size()));
}

void MediaPump::run()
{
    using clock = std::chrono::steady_clock;
    clock::time_point wallBase;
    std::uint64_t clipBase = 0;
    std::uint32_t seq = 0;
    std::unique_lock<std::mutex> g(lock_);
    while (running_) {
        if (paused_ && steps_wanted_ == 0) {
            wake_.wait(g);
            continue;
        }
        if (next_ >= clip_->units.size()) {
            if (!options_.loop) {
                auto end = options_.end;
                g.unlock();
                if (end)
                    end();
                g.lock();
                // Nothing more to play: wait for a seek or the stop.
                while (running_ && next_ >= clip_->units.size())
                    wake_.wait(g);
                continue;
            }
            next_ = 0;
            rebase_ = true;
        }
        const MediaUnit &u = clip_->units[next_];
        if (rebase_) {
            wallBase = clock::now();
            clipBase = u.time_us;
            rebase_ = false;
        }
        if (steps_wanted_ == 0) {
            const double factor = std::ldexp(1.0, speed_);
            const auto due = wallBase + std::chrono::microseconds(
                                            std::int64_t(double(u.time_us > clipBase ? u.time_us - clipBase : 0) / factor));
            if (clock::now() < due) {
                wake_.wait_until(g, due);
                continue; // woken early by a change, or due now: look again
            }
        } else {
            --steps_wanted_;
            rebase_ = true;
        }
        const size_t index = next_++;
        played_ = u.time_us;
        if (save_) {
            save_started_ = save_started_ || u.key;
            if (save_started_)
                std::fwrite(u.bytes.data(), 1, u.bytes.size(), save_);
        }
        auto progress = options_.progress;
        g.unlock();
        feed(clip_->units[index], seq++);
        if (progress)
            progress(clip_->units[index].time_us, clip_->units[index].file_offset);
        g.lock();
    }
}

} // namespace vendorsim
