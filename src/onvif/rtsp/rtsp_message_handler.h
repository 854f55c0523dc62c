#pragma once
// Everything one RTSP conversation knows about its server: request URL, CSeq,
// the last response and what OPTIONS, DESCRIBE (SDP) and SETUP answered.
// Pure state over bytes: sending and receiving live in the connection process.

#include "client_types.h"
#include "header_parser.h"
#include "stream_info.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rtsp::rtsp_client {

using header_list = std::vector<std::pair<std::string, std::string>>;

// The next request, by name.
enum send_order : int {
    order_options = 0,
    order_describe = 1,
    order_setup_video = 3,
    order_setup_audio = 4,
    order_play = 5,
    order_get_parameter = 9,
    order_get_parameter_talk = 10,
    order_set_parameter = 13,
    order_set_parameter_talk = 14,
    order_describe_talk = 16,
    order_setup_talk = 17,
    order_play_talk = 18,
    order_talk_audio = 20, // written by the caller itself, never built here
    order_rtcp_report = 20,
};

class message_handler {
public:
    message_handler(const connect_param &params, uint32_t channel, uint32_t stream);

    // Request side.
    void frame_request(const std::string &method, const header_list &headers, const std::string &uri);
    const std::string &request_text() const { return request_text_; }
    uint32_t cseq() const { return _cseq; }

    // Composes the request for `order` into request_text(). False (with the
    // text emptied and a log line) for an order that names no request.
    bool build_request(int order, bool with_authorization);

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
