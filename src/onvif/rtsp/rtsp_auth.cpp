/*
 * Builds the Authorization values for RTSP requests, Basic or Digest. choose_challenge picks one
 * item from the server's offers; digest_authorize parses it, stores its values in a shared cache
 * under a key, and computes the response from that entry. Later requests pass an empty challenge
 * and the key to reuse the entry. A mutex guards the cache, and a timer sweeps out entries that
 * have not been used for a while.
 */
#include "rtsp_auth.h"

#include "header_parser.h"
#include "io_pool.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <vector>

namespace rtsp::rtsp_client {
namespace {

std::string hex_digest(const std::string &text, const EVP_MD *md)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // A failed digest gives an empty string instead of an error.
    if (!EVP_Digest(text.data(), text.size(), out, &n, md, nullptr))
        return {};
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < n; ++i) {
        // The high half comes first and letters are lower case: byte 0xAF becomes "af". The digest
        // response hashes this text again, so the case matters.
        hex.push_back(digits[out[i] >> 4]);
        hex.push_back(digits[out[i] & 15]);
    }
    return hex;
}

std::string lower(std::string s)
{
    for (auto &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The auth scheme of one challenge item: its first token.
std::string scheme_of(const std::string &item)
{
    // Leading commas are skipped as well as blanks, so an item cut from a longer list still yields
    // its scheme.
    size_t b = item.find_first_not_of(" \t,");
    if (b == std::string::npos)
        return {};
    size_t e = item.find_first_of(" \t", b);
    return lower(item.substr(b, e == std::string::npos ? std::string::npos : e - b));
}

bool is_separator(char c)
{
    switch (c) {
    case '"': case '(': case ')': case ',': case '/': case ':': case ';': case '<': case '=':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '{': case '}':
        return true;
    default:
        return false;
    }
}
bool printable(char c) { return c >= ' ' && c <= '~'; }

} // namespace

std::string md5_hex(const std::string &text) { return hex_digest(text, EVP_md5()); }
std::string sha256_hex(const std::string &text) { return hex_digest(text, EVP_sha256()); }

// Picks from a list separated by semicolons. Digest beats Basic, and within Digest, MD5 beats
// SHA-256. The last MD5 item wins, but the first SHA-256 and the first Basic item.
chosen_challenge choose_challenge(const std::string &challenge)
{
    chosen_challenge result;
    std::string basic_item, sha_item;
    bool digest_offered = false;
    size_t pos = 0;
    while (pos <= challenge.size()) {
        size_t semi = challenge.find(';', pos);
        std::string item = challenge.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
        std::string scheme = scheme_of(item);
        if (scheme == "basic") {
            if (basic_item.empty())
                basic_item = item;
        } else if (scheme == "digest") {
            digest_offered = true;
            auto alg = item.find("algorithm");
            // A Digest item that names no algorithm counts as MD5.
            if (alg == std::string::npos || item.find("MD5", alg) != std::string::npos)
                result.text = item;
            else if (item.find("SHA-256", alg) != std::string::npos && sha_item.empty())
                sha_item = item;
        }
        if (semi == std::string::npos)
            break;
        pos = semi + 1;
    }
    // Once Digest was offered there is no step back to Basic: if its algorithms are all unknown,
    // `text` stays empty and `basic` false.
    if (digest_offered) {
        result.basic = false;
        if (result.text.empty())
            result.text = sha_item;
    } else {
        result.basic = true;
        result.text = basic_item;
    }
    return result;
}

// Reads name=value pairs separated by commas into `params`. The text realm="a, b", nonce=x gives
// realm "a, b" and nonce "x". On false, the pairs read before the error remain in `params`; a
// repeated name keeps its last value.
bool parse_auth_params(const std::string &text, digest_params &params)
{
    size_t i = 0, n = text.size();
    auto skip = [&] {
        while (i < n && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    if (n == 0)
        return true;
    for (;;) {
        skip();
        std::string name;
        while (i < n && text[i] != ' ' && text[i] != '\t' && text[i] != '=') {
            if (!printable(text[i]) || is_separator(text[i]))
                return false;
            name.push_back(text[i++]);
        }
        skip();
        if (i >= n || text[i] != '=')
            return false;
        ++i;
        skip();
        std::string value;
        if (i < n && text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                char c = text[i];
                if (c == '"') {
                    ++i;
                    closed = true;
                    break;
                }
                // A backslash makes the next character literal, so a quoted value can contain a
                // quote; a backslash at the very end is an error.
                if (c == '\\') {
                    if (i + 1 >= n)
                        return false;
                    c = text[++i];
                }
                if (c != '\t' && !printable(c))
                    return false;
                value.push_back(c);
                ++i;
            }
            if (!closed)
                return false;
        } else {
            // An unquoted value runs to the next comma and keeps blanks inside or behind it.
            // Separators such as "=" or "/" are refused here and need quotes.
            while (i < n && text[i] != ',') {
                char c = text[i];
                if (c != '\t' && (!printable(c) || is_separator(c)))
                    return false;
                value.push_back(c);
                ++i;
            }
        }
        skip();
        if (i < n) {
            if (text[i] != ',')
                return false;
            // A comma at the very end is accepted, because the test at the bottom of the loop then
            // finds no text left.
            ++i;
        }
        if (name.empty() || name.size() > 1024 || value.size() > 1024)
            return false;
        params[name] = value;
        if (i >= n)
            return true;
    }
}

void build_digest_header(std::string &header, const digest_params &params, const std::string &uri,
                         const std::string &method)
{
    auto get = [&](const char *k) {
        // A missing parameter reads as an empty string.
        auto it = params.find(k);
        return it == params.end() ? std::string() : it->second;
    };
    // Only the exact text "SHA-256" selects SHA-256; anything else, also a missing algorithm, is
    // computed as MD5.
    const bool sha = get("algorithm") == "SHA-256";
    auto H = [&](const std::string &s) { return sha ? sha256_hex(s) : md5_hex(s); };
    const std::string realm = get("realm");
    const bool userhash = get("userhash") == "true";
    std::string name = get("username");
    // With userhash the hashed name replaces the plain one both in the header and in the first
    // hash, so the two stay consistent.
    if (userhash)
        name = H(name + ":" + realm);
    const std::string a1 = name + ":" + realm + ":" + get("pwd");
    const std::string a2 = method + ":" + uri;
    const std::string nonce = get("nonce");
    // This is the digest form without qop: the hash of H(a1), the nonce and H(a2), joined by
    // colons. The method is part of a2, so a response made for DESCRIBE does not fit SETUP.
    const std::string response = H(H(a1) + ":" + nonce + ":" + H(a2));
    header = "Digest username=\"" + name + "\"";
    if (userhash)
        header += ", userhash=\"true\"";
    header += ", realm=\"" + realm + "\", nonce=\"" + nonce + "\", uri=\"" + uri + "\"";
    if (!get("algorithm").empty())
        header += ", algorithm=\"" + get("algorithm") + "\"";
    header += ", response=\"" + response + "\"";
}

bool digest_authorize(const std::string &challenge, const std::string &user, const std::string &password,
                      const std::string &address, const std::string &uri, const std::string &method,
                      std::string &header, std::string &key)
{
    digest_params params;
    // A new challenge fills the cache and sets `key`. With an empty one, user and password are
    // ignored and the values stored under `key` are used.
    if (!challenge.empty()) {
        params["username"] = user;
        params["pwd"] = password;
        if (challenge.size() < 6 || challenge.size() > 1024)
            return false;
        // Skip the scheme name (and any blanks before it).
        size_t b = challenge.find_first_not_of(" \t");
        if (b == std::string::npos || challenge.size() - b < 6)
            return false;
        // 6 is the length of "Digest". With one blank in front, `b` is 1 and the parameters are
        // read from index 7.
        if (!parse_auth_params(challenge.substr(b + 6), params))
            return false;
        if (!digest_nonce_cache::instance().store(address, params, key))
            return false;
        digest_nonce_cache::instance().start_sweeping(hl::cpu_pool());
    }
    if (!digest_nonce_cache::instance().use(key, params))
        return false;
    build_digest_header(header, params, uri, method);
    return true;
}

std::string basic_authorization(const std::string &user, const std::string &password)
{
    std::string text = user + ":" + password;
    helper::base64_encode_in_place(text);
    return "Basic " + text;
}

digest_nonce_cache &digest_nonce_cache::instance()
{
    // Never destroyed: its sweep timer belongs to the worker pool's context,
    // which may be gone first when the program ends (destroying the timer
    // then would touch freed memory).
    static digest_nonce_cache *cache = new digest_nonce_cache;
    return *cache;
}

bool digest_nonce_cache::store(const std::string &address, const digest_params &params, std::string &key)
{
    std::lock_guard<std::mutex> g(lock_);
    auto it = params.find("nonce");
    if (it == params.end() || it->second.empty())
        return false;
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::fputs("RAND_bytes failed\n", stdout);
        return false;
    }
    static const char digits[] = "0123456789abcdef";
    std::string cnonce;
    for (unsigned char b : bytes) {
        cnonce.push_back(digits[b >> 4]);
        cnonce.push_back(digits[b & 15]);
    }
    // The caller's previous entry goes first, so a server that renews its nonce does not leave one
    // entry behind per challenge.
    if (!key.empty())
        entries_.erase(key);
    key = address + it->second;
    auto &entry = entries_[key];
    entry = params;
    entry["cnonce"] = cnonce;
    // The count starts at zero because use() raises it before handing it out; the first request
    // gets 00000001.
    entry["nc"] = "00000000";
    entry["tick"] = "0";
    return true;
}

bool digest_nonce_cache::use(const std::string &key, digest_params &params)
{
    std::lock_guard<std::mutex> g(lock_);
    auto it = entries_.find(key);
    if (it == entries_.end())
        return false;
    unsigned long nc = std::strtoul(it->second["nc"].c_str(), nullptr, 16);
    char buf[16];
    // Eight upper-case hex digits: 0000000F is followed by 00000010, and FFFFFFFF wraps to
    // 00000000.
    std::snprintf(buf, sizeof buf, "%08lX", (nc + 1) & 0xFFFFFFFFul);
    it->second["nc"] = buf;
    // Each use restarts the entry's age, so a session that keeps sending requests does not lose
    // it.
    it->second["tick"] = "0";
    params = it->second;
    return true;
}

void digest_nonce_cache::sweep()
{
    std::lock_guard<std::mutex> g(lock_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        long tick = std::strtol(it->second["tick"].c_str(), nullptr, 10);
        // An unused entry goes from 0 to 1 to 2 and is erased by the third sweep. At 20 seconds
        // per sweep it lives 40 to 60 seconds after its last use; then use() fails and a new
        // challenge is needed.
        if (tick + 1 < 3) {
            it->second["tick"] = std::to_string(tick + 1);
            ++it;
        } else {
            it = entries_.erase(it);
        }
    }
}

size_t digest_nonce_cache::size()
{
    std::lock_guard<std::mutex> g(lock_);
    return entries_.size();
}

void digest_nonce_cache::start_sweeping(boost::asio::io_context &io)
{
    std::lock_guard<std::mutex> g(lock_);
    // Only the first call starts the timer; later calls, even with another context, change
    // nothing.
    if (timer_)
        return;
    timer_ = std::make_unique<boost::asio::steady_timer>(io);
    arm();
}

void digest_nonce_cache::arm()
{
    timer_->expires_after(std::chrono::seconds(20));
    timer_->async_wait([this](const boost::system::error_code &ec) {
        if (ec)
            return;
        // sweep() takes `lock_` itself and the mutex is not recursive, so the lock for arm() may
        // be taken only afterwards. arm() does not lock and expects its caller to hold it.
        sweep();
        std::lock_guard<std::mutex> g(lock_);
        arm();
    });
}

} // namespace rtsp::rtsp_client
