#pragma once
// The public RTSP client: started with connection parameters, stopped by its
// owner. Everything it learns reaches the caller through the callables of the
// parameters. A failed session is reconnected after a delay (never after
// refused credentials, nor for a replay); the owner calls stop() before
// dropping the client.

#include "client_types.h"
#include "io_pool.h"
#include "process.h"

#include <boost/asio/steady_timer.hpp>

#include <memory>

namespace rtsp {

namespace rtsp_client {

class client_impl : public std::enable_shared_from_this<client_impl> {
public:
    client_impl();
    void start(const connect_param &params);
    void close(std::function<void()> done = nullptr);
    // Talk-only sessions carry their talk parameters into every process.
    void set_talk(const talk_param &talk);

    // Observation for tests, from a thread outside the pool: both change on
    // the strand, so they are read there.
    int processes_started() const;
    int current_transport() const;
    std::string current_port() const;

private:
    void init_connect();
    void on_report(error_type reason);

    hl::strand_t strand_;
    bool closed_ = false;
    std::shared_ptr<process> process_;
    connect_param params_;
    talk_param talk_params_;
    bool talk_only_ = false;
    boost::asio::steady_timer reconnect_timer_;
    uint32_t custom_flags_ = 0, channel_ = 0, stream_id_ = 0;
    int processes_started_ = 0;
};

} // namespace rtsp_client

class client : public client_types, public std::enable_shared_from_this<client> {
public:
    client();
    void start(const connect_param &params);
    // A talk-only session: the stream is opened to carry the back channel;
    // its states go to talk.on_result, the device's codecs to talk.on_info.
    void start_talk(const connect_param &params, const talk_param &talk);
    void stop();
    std::shared_ptr<rtsp_client::client_impl> impl() const { return impl_; }

private:
    hl::strand_t strand_;
    std::shared_ptr<rtsp_client::client_impl> impl_;
};

} // namespace rtsp
