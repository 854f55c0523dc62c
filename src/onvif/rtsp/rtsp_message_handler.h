#pragma once
// Everything one RTSP conversation knows about its server: request URL, CSeq,
// the last response and what OPTIONS, DESCRIBE (SDP) and SETUP answered.
// Pure state over bytes: sending and receiving live in the connection process.

#include "client_types.h"
#include "header_parser.h"
#include "stream_info.h"

#include <boost/system/error_code.hpp>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rtsp::rtsp_client {

using header_list = std::vector<std::pair<std::string, std::string>>;

// The next request, by name (the send order of the callers); a namespace
// so that the short names do not leak into the client's own.
namespace send_order {
enum : int {
    options = 0,
    describe = 1,
    setup_video = 3,
    setup_audio = 4,
    play = 5,
    get_parameter = 9,
    get_parameter_talk = 10,
    set_parameter = 13,
    set_parameter_talk = 14,
    describe_talk = 16,
    setup_talk = 17,
    play_talk = 18,
    talk_audio = 20, // written by the caller itself, never built here
};
} // namespace send_order

class connection;

class message_handler {
public:
    message_handler(const connect_param &params, uint32_t channel, uint32_t stream);

    // Request side.
    void frame_request(const std::string &method, const header_list &headers, const std::string &uri);
    const std::string &request_text() const { return request_text_; }
    uint32_t cseq() const { return _cseq; }

    using connection_ptr = std::shared_ptr<connection>;
    using write_handler = std::function<void(const boost::system::error_code &)>;

    // Composes the request for `order` with its builder and writes it on the
    // connection; the write's result goes to `handler`. `with_authorization`
    // picks the builder of OPTIONS and DESCRIBE that repeats a request
    // answered with a demand for authorization. An order that names no
    // request logs, empties request_text() and stops the connection; the
    // handler is not called. Without a connection (tests, fuzzing) the
    // request is only composed.
    void send_request(int order, const connection_ptr &conn, write_handler handler, bool with_authorization);

    // The request builders: each composes its request into request_text()
    // and writes it on the connection.
    void send_options(const connection_ptr &conn, write_handler handler);
    void send_options_auth(const connection_ptr &conn, write_handler handler);
    void send_describe(const connection_ptr &conn, write_handler handler, bool backchannel);
    void send_describe_auth(const connection_ptr &conn, write_handler handler, bool backchannel);
    void send_setup_video(const connection_ptr &conn, write_handler handler);
    void send_setup_audio(const connection_ptr &conn, write_handler handler);
    void send_setup_talk(const connection_ptr &conn, write_handler handler);
    void send_play(const connection_ptr &conn, write_handler handler);
    void send_play_talk(const connection_ptr &conn, write_handler handler);
    void send_get_parameter(const connection_ptr &conn, write_handler handler, bool talk_session);
    void send_set_parameter(const connection_ptr &conn, write_handler handler, bool talk_session);

    // Response side.
    int parse(const char *data, size_t size);
    bool is_cur_cseq();
    int check_status_code();
    int check_option();
    int check_describe(bool talk);
    int check_setup(bool video);
    int check_setup_talk();
    stream_info get_stream_info() const { return info; }
    talk_info get_talk_info() const { return talk; }

    // Authorization.
    void save_challenge();
    void build_authorization(const std::string &method, const std::string &uri);
    const std::string &authorization() const { return authorization_; }
    bool auth_required() const { return auth_required_; }

    int heartbeat_method() const { return heartbeat_method_; }
    const std::string &request_url() const { return params.path; }
    const std::string &body() const { return body_; }
    const helper::header_parser *response() const { return response_.get(); }
    uint32_t channel_id() const { return channel; }
    uint32_t stream_id() const { return stream; }

    void parse_describe_info(bool talk);
    void parse_setup_info(bool talk, bool video);
    bool describe_complete(bool talk) const;

    stream_info info;
    talk_info talk;

private:
    // Writes request_text() on the connection, when there is one.
    void write_request(const connection_ptr &conn, write_handler handler);
    // The Authorization header of a request that carries it only once a
    // server demanded authorization.
    void add_authorization_when_required(header_list &h, const char *method);
    void add_authorization(header_list &h) const;
    // A SETUP of one track: Authorization when required, the transport,
    // then `after`.
    void send_setup(const connection_ptr &conn, write_handler handler, const char *transport,
                    const header_list &after, const std::string &track);
    // GET_PARAMETER and SET_PARAMETER: the method and a session, nothing else.
    void send_session_request(const char *method, const connection_ptr &conn, write_handler handler,
                              bool talk_session);

    // The start of an answer check: 1 when the status code is no number (the
    // log line of `op` names the `what` answer), 2 for a 401 (authorization
    // wanted), else 0 with the code as text and as number.
    int read_status(const char *op, const char *what, std::string &code, int &status);

    std::shared_ptr<helper::header_parser> response_;
    std::string request_text_;
    uint32_t _cseq = 0;
    connect_param params;
    std::string body_;
    int heartbeat_method_ = 2;
    bool auth_required_ = false;
    bool basic_refused_ = false; // logged once per conversation
    std::string challenge_;
    std::string authorization_;
    std::string digest_key_;
    uint32_t channel = 0;
    uint32_t stream = 0;
};

// Helpers exposed for tests and fuzzing.
bool to_int32(const std::string &text, int &out);
std::string to_lower(std::string s);

} // namespace rtsp::rtsp_client
