#pragma once
// Basic and Digest authorization values for RTSP requests, and the
// process-wide Digest nonce cache shared by every conversation.

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <mutex>
#include <string>
#include <unordered_map>

namespace rtsp::rtsp_client {

using digest_params = std::unordered_map<std::string, std::string>;

struct chosen_challenge {
    std::string text; // the challenge item to answer; empty when none fits
    bool basic = true;
};

// Picks the challenge to answer from the saved WWW-Authenticate value (several
// challenges joined by ";"). Digest wins whenever a server offers it: Basic is
// answered only when no Digest challenge is offered at all, so the password
// never goes out in clear to a server that can take a digest. Among Digest
// challenges an MD5 (or algorithm-less) one is preferred over SHA-256.
chosen_challenge choose_challenge(const std::string &challenge);

bool parse_auth_params(const std::string &text, digest_params &params);
void build_digest_header(std::string &header, const digest_params &params, const std::string &uri,
                         const std::string &method);
bool digest_authorize(const std::string &challenge, const std::string &user, const std::string &password,
                      const std::string &address, const std::string &uri, const std::string &method,
                      std::string &header, std::string &key);
std::string basic_authorization(const std::string &user, const std::string &password);

std::string md5_hex(const std::string &text);
std::string sha256_hex(const std::string &text);

class digest_nonce_cache {
public:
    static digest_nonce_cache &instance();

    bool store(const std::string &address, const digest_params &params, std::string &key);
    bool use(const std::string &key, digest_params &params);
    // One sweep: entries idle for three sweeps go.
    void sweep();
    // Starts the 20-second sweep timer on the given context (once).
    void start_sweeping(boost::asio::io_context &io);
    size_t size();

private:
    void arm();
    std::mutex lock_;
    std::unordered_map<std::string, digest_params> entries_{8};
    std::unique_ptr<boost::asio::steady_timer> timer_;
};

} // namespace rtsp::rtsp_client
