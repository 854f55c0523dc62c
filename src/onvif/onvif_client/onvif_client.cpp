// The call frame shared by every ONVIF operation: SOAP contexts, endpoints,
// WS-Security and WS-Addressing headers, fault tests and small text helpers.

#include "nvc_call.h"
#include "onvif_namespaces.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

namespace {

// Devices drop half-closed connections badly; every connection of a call is
// closed abortively, so the runtime's shutdown step is skipped.
int no_shutdown(soap *, SOAP_SOCKET, int) { return SOAP_OK; }

std::string base64(const unsigned char *data, size_t size) {
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(&out[0]), data, static_cast<int>(size));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// Per-context data of ours, hung on the context's user pointer.
struct soap_extra {
    int (*next_parsehdr)(soap *, const char *, const char *) = nullptr;
    size_t (*next_recv)(soap *, char *, size_t) = nullptr;
    const std::atomic<uint8_t> *running = nullptr; // the session's, or null
    std::string last_date;       // Date header of the last answer
    bool challenge_seen = false; // the last answer's digest challenge was taken
};

http_da_data *digest_data(soap *ctx) { return static_cast<http_da_data *>(soap_lookup_plugin(ctx, http_da_id)); }

// Keeps the Date header of every answer: the receive buffer alone loses it
// when the body arrives in a later packet than the headers. A digest
// challenge goes to the runtime's plugin, which only takes one for a realm
// other than the one in use: the challenge the request answered is dropped
// first, so that a new nonce for the same realm (a stale one renewed) is
// taken too.
int keep_date_header(soap *ctx, const char *key, const char *val) {
    auto *extra = static_cast<soap_extra *>(ctx->user);
    if (extra && key && val && !soap_tag_cmp(key, "Date"))
        extra->last_date = val;
    if (extra && key && val && !extra->challenge_seen && !soap_tag_cmp(key, "WWW-Authenticate") &&
        !soap_tag_cmp(val, "Digest *")) {
        http_da_data *data = digest_data(ctx);
        ctx->authrealm = nullptr;
        if (data)
            data->nonce = nullptr;
        const int r = extra->next_parsehdr ? extra->next_parsehdr(ctx, key, val) : SOAP_OK;
        extra->challenge_seen = data && data->nonce && *data->nonce;
        return r;
    }
    return extra && extra->next_parsehdr ? extra->next_parsehdr(ctx, key, val) : SOAP_OK;
}

// The Date header of the previous answer: as kept by the header hook, else as
// still found among the bytes of the last read (a date from past them, of an
// answer the memory held before, made the device refuse the token).
bool date_from_receive_buffer(soap *ctx, std::tm *tm) {
    if (auto *extra = static_cast<soap_extra *>(ctx->user); extra && !extra->last_date.empty())
        if (nvc_parse_http_date(extra->last_date.c_str(), tm))
            return true;
    const std::string buf = nvc_last_read(ctx);
    const char *p = nvc_stristr(buf.c_str(), "Date: ");
    if (!p || std::strlen(p) <= 6)
        return false;
    const char *end = std::strstr(p, "\r\n");
    if (!end)
        return false;
    std::string value(p + 6, end);
    return nvc_parse_http_date(value.c_str(), tm);
}

} // namespace

std::string nvc_last_read(const soap *ctx) {
    if (!ctx)
        return {};
    const size_t n = std::min<size_t>(ctx->buflen, sizeof ctx->buf);
    return std::string(ctx->buf, ::strnlen(ctx->buf, n));
}

bool nvc_digest_challenge(soap *ctx) {
    const auto *extra = ctx ? static_cast<const soap_extra *>(ctx->user) : nullptr;
    return extra && extra->challenge_seen;
}

void nvc_answer_begin(soap *ctx) {
    if (auto *extra = ctx ? static_cast<soap_extra *>(ctx->user) : nullptr)
        extra->challenge_seen = false;
}

void nvc_copy(char *dst, size_t size, const char *src) {
    if (!dst || !src || size == 0)
        return;
    size_t n = std::strlen(src);
    if (n >= size)
        n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

const char *nvc_stristr(const char *text, const char *pattern) {
    if (!text || !pattern)
        return nullptr;
    if (!*pattern)
        return text;
    for (const char *t = text; *t; ++t) {
        const char *a = t, *b = pattern;
        while (*a && *b && std::tolower(static_cast<unsigned char>(*a)) == std::tolower(static_cast<unsigned char>(*b))) {
            ++a;
            ++b;
        }
        if (!*b)
            return t;
    }
    return nullptr;
}

bool nvc_parse_http_date(const char *text, std::tm *out) {
    if (!text || !out)
        return false;
    std::tm tm{};
    std::istringstream in(text);
    in.imbue(std::locale());
    // The zone name that follows is always GMT for HTTP dates; the runtime's
    // stream parser does not read %Z, so it is left unread.
    in >> std::get_time(&tm, "%a, %d %b %Y %H:%M:%S");
    if (in.fail())
        return false;
    out->tm_sec = tm.tm_sec;
    out->tm_min = tm.tm_min;
    out->tm_hour = tm.tm_hour;
    out->tm_mday = tm.tm_mday;
    out->tm_mon = tm.tm_mon;
    out->tm_year = tm.tm_year;
    return true;
}

int nvc_video_encoding_code(int value) { return value >= 0 && value <= 2 ? value : -1; }

bool nvc_xaddr_path(const char *xaddr, char *out, size_t size) {
    if (!xaddr || !out || size == 0)
        return false;
    const char *scheme = nvc_stristr(xaddr, "://");
    if (!scheme || std::strlen(scheme) <= 3)
        return false;
    const char *slash = std::strchr(scheme + 3, '/');
    if (!slash || !slash[1])
        return false;
    const char *start = slash + 1;
    const char *end = std::strchr(start, ' ');
    size_t n = end ? static_cast<size_t>(end - start) : std::strlen(start);
    if (n == 0)
        return false;
    if (n >= size)
        n = size - 1;
    std::memcpy(out, start, n);
    out[n] = '\0';
    return true;
}

void nvc_prefix_to_mask(int prefix, uint8_t mask[4]) {
    if (prefix > 32) {
        std::printf("The Prefixlength error!\n");
        mask[0] = mask[1] = 255;
        mask[2] = mask[3] = 0;
        return;
    }
    uint32_t bits = prefix <= 0 ? 0 : (prefix >= 32 ? 0xffffffffu : ~(0xffffffffu >> prefix));
    mask[0] = static_cast<uint8_t>(bits >> 24);
    mask[1] = static_cast<uint8_t>(bits >> 16);
    mask[2] = static_cast<uint8_t>(bits >> 8);
    mask[3] = static_cast<uint8_t>(bits);
}

static bool is_ipv6(const char *address) { return std::strstr(address, "::") != nullptr; }

void nvc_make_endpoint(const char *xaddr, char endpoint[256], const nvc_dev *dev) {
    if (!endpoint)
        return;
    endpoint[0] = '\0';
    if (!xaddr || !dev || !*xaddr)
        return;
    // Every call of a service carries the device's credentials, so it goes
    // to the address and port the operator gave, whatever host the device
    // names: an address without a path is the device's root.
    char path[256];
    if (!nvc_xaddr_path(xaddr, path, sizeof path))
        path[0] = '\0';
    const bool v6 = is_ipv6(dev->address);
    const int port = dev->https ? dev->https_port : dev->http_port;
    const char *fmt = dev->https ? (v6 ? "https://[%s]:%d/%s" : "https://%s:%d/%s")
                                 : (v6 ? "http://[%s]:%d/%s" : "http://%s:%d/%s");
    std::snprintf(endpoint, 256, fmt, dev->address, port, path);
}

void nvc_device_service_endpoint(const nvc_dev *dev, char endpoint[256]) {
    const bool v6 = is_ipv6(dev->address);
    const int port = dev->https ? dev->https_port : dev->http_port;
    if (std::strlen(dev->device_service_path) < 2) {
        const char *fmt = dev->https ? (v6 ? "https://[%s]:%d/onvif/device_service" : "https://%s:%d/onvif/device_service")
                                     : (v6 ? "http://[%s]:%d/onvif/device_service" : "http://%s:%d/onvif/device_service");
        std::snprintf(endpoint, 256, fmt, dev->address, port);
    } else {
        const char *fmt = dev->https ? (v6 ? "https://[%s]:%d/%s" : "https://%s:%d/%s")
                                     : (v6 ? "http://[%s]:%d/%s" : "http://%s:%d/%s");
        std::snprintf(endpoint, 256, fmt, dev->address, port, dev->device_service_path);
    }
}

namespace {
nvc_context_hook context_hook = nullptr;
constexpr ULONG64 kMaxAnswerBytes = 16u << 20;
using parse_header_fn = int (*)(soap *, const char *, const char *);
// The runtime's own header reader, the same for every context.
std::atomic<parse_header_fn> default_parse_header{nullptr};

int bounded_parse_header(soap *s, const char *key, const char *val)
{
    if (key && val && !soap_tag_cmp(key, "Content-Length") && std::strtoull(val, nullptr, 10) > kMaxAnswerBytes)
        return s->error = SOAP_EOM;
    return default_parse_header.load()(s, key, val);
}
} // namespace

void nvc_set_context_hook(nvc_context_hook hook) { context_hook = hook; }

namespace {
// Waits for the camera's bytes in short slices, so that the session's stop
// ends the wait: a camera may hold its answer up to the socket time-out, or
// keep it trickling for good. A stopped session reads the end of the answer.
size_t stoppable_recv(soap *s, char *buf, size_t len)
{
    auto *extra = static_cast<soap_extra *>(s->user);
    if (!extra || !extra->next_recv)
        return 0;
    if (extra->running && soap_valid_socket(s->socket) && !(s->ssl && SSL_pending(s->ssl) > 0)) {
        constexpr int kSliceMs = 100;
        const int limit = s->recv_timeout > 0 ? s->recv_timeout * 1000 : s->recv_timeout < 0 ? -s->recv_timeout / 1000 : -1;
        for (int waited = 0;; waited += kSliceMs) {
            if (!extra->running->load() || (limit >= 0 && waited >= limit)) {
                s->errnum = 0; // as the runtime's own receive ends a time-out
                return 0;
            }
            pollfd p{s->socket, POLLIN, 0};
            const int r = ::poll(&p, 1, limit >= 0 ? std::min(kSliceMs, limit - waited) : kSliceMs);
            if (r > 0 || (r < 0 && errno != EINTR))
                break; // the runtime's own receive reads it (or meets the error)
        }
    }
    return extra->next_recv(s, buf, len);
}
} // namespace

soap *creat_soap(nvc_dev *dev, int namespace_variant) {
    if (!dev)
        return nullptr;
    // A stopped session starts no more calls.
    if (dev->running && !dev->running->load())
        return nullptr;
    soap *ctx = soap_new();
    if (!ctx) {
        std::printf("[%s][%s][Line: %d]Error: soap = NULL\n", "onvif_client", "creat_soap", __LINE__);
        return nullptr;
    }
    ctx->connect_flags = SO_LINGER;
    ctx->linger_time = 0;
    ctx->fshutdownsocket = no_shutdown;
    soap_set_namespaces(ctx, namespace_variant == 2 ? onvif_soap::reduced_namespaces()
                                                    : onvif_soap::default_namespaces());
    const int timeout = dev->event_area.timeout > 0 ? dev->event_area.timeout : 5;
    ctx->recv_timeout = ctx->send_timeout = ctx->connect_timeout = timeout;
    ctx->transfer_timeout = 0;
    // A device's answer is a few kilobytes, a long recording search a few
    // megabytes: a length past the bound (an error page claiming gigabytes,
    // which the runtime would allocate at once) is refused from its header.
    ctx->recv_maxlength = kMaxAnswerBytes;
    parse_header_fn runtime = nullptr;
    default_parse_header.compare_exchange_strong(runtime, ctx->fparsehdr);
    ctx->fparsehdr = bounded_parse_header;
    soap_set_mode(ctx, SOAP_C_UTFSTRING);
    nvc_read_replies_as_tree(ctx);
    if (dev->https) {
        const char *ca = dev->ca_file[0] ? dev->ca_file : nullptr;
        if (soap_ssl_client_context(ctx, SOAP_SSL_DEFAULT, nullptr, nullptr, ca, nullptr, nullptr)) {
            std::printf("[%s][%s][Line:%d]--->>> soap error: %d, %s, %s %s\n", "onvif_client", "creat_soap", __LINE__,
                        ctx->error, nvc_fault_code(ctx), nvc_fault_string(ctx), "");
            nvc_free_soap(ctx);
            return nullptr;
        }
    }
    if (soap_register_plugin(ctx, http_da)) {
        ctx->error = SOAP_EOM;
        std::printf("error: %s %d\n", "creat_soap", __LINE__);
        soap_print_fault(ctx, stderr);
        nvc_free_soap(ctx);
        return nullptr;
    }
    auto *extra = new soap_extra;
    extra->next_parsehdr = ctx->fparsehdr;
    extra->next_recv = ctx->frecv;
    extra->running = dev->running;
    ctx->user = extra;
    ctx->fparsehdr = keep_date_header;
    ctx->frecv = stoppable_recv;
    if (context_hook)
        context_hook(ctx);
    return ctx;
}

void nvc_read_replies_as_tree(soap *ctx) {
    // ONVIF is document/literal: multi-reference encoding has no place in a
    // reply, and the runtime's handling of an id met inside an element it
    // skips copies a string onto itself.
    soap_set_imode(ctx, SOAP_XML_TREE);
}

void nvc_free_soap(soap *ctx) {
    if (!ctx)
        return;
    auto *extra = static_cast<soap_extra *>(ctx->user);
    ctx->user = nullptr;
    soap_destroy(ctx);
    soap_end(ctx);
    soap_done(ctx);
    soap_free(ctx);
    delete extra;
}

const char *nvc_fault_code(soap *ctx) {
    if (!ctx || !ctx->fault)
        return "";
    const SOAP_ENV__Fault *f = ctx->fault;
    if (f->SOAP_ENV__Code && f->SOAP_ENV__Code->SOAP_ENV__Value)
        return f->SOAP_ENV__Code->SOAP_ENV__Value;
    return f->faultcode ? f->faultcode : "";
}

const char *nvc_fault_string(soap *ctx) {
    if (!ctx || !ctx->fault)
        return "";
    const SOAP_ENV__Fault *f = ctx->fault;
    if (f->SOAP_ENV__Reason && f->SOAP_ENV__Reason->SOAP_ENV__Text)
        return f->SOAP_ENV__Reason->SOAP_ENV__Text;
    return f->faultstring ? f->faultstring : "";
}

bool nvc_is_not_authorized(const soap *ctx) {
    if (!ctx || !ctx->fault)
        return false;
    const SOAP_ENV__Fault *f = ctx->fault;
    const char *subcode = nullptr;
    if (f->SOAP_ENV__Code && f->SOAP_ENV__Code->SOAP_ENV__Subcode)
        subcode = f->SOAP_ENV__Code->SOAP_ENV__Subcode->SOAP_ENV__Value;
    else if (f->faultcode)
        subcode = f->faultcode;
    if (subcode && *subcode && nvc_stristr(subcode, "NotAuthorized"))
        return true;
    const char *reason = f->SOAP_ENV__Reason ? f->SOAP_ENV__Reason->SOAP_ENV__Text : f->faultstring;
    return reason && *reason && nvc_stristr(reason, "Authorized");
}

int nvc_add_username_token(soap *ctx, const char * /*message_id*/, const char *user, const char *password,
                           nvc_dev *dev, bool clock_only) {
    if (!ctx || !user || !password)
        return -1;

    // Created: the device's own clock where we can learn it, so that a device
    // whose clock is off still accepts the token.
    std::tm created{};
    bool have = date_from_receive_buffer(ctx, &created);
    if (!have && !clock_only && dev)
        have = nvc_device_clock(dev, &created);
    if (!have) {
        std::time_t now = std::time(nullptr);
        gmtime_r(&now, &created);
    }
    char created_text[64];
    std::snprintf(created_text, sizeof created_text, "%d-%02d-%02dT%02d:%02d:%02dZ", created.tm_year + 1900,
                  created.tm_mon + 1, created.tm_mday, created.tm_hour, created.tm_min, created.tm_sec);

    unsigned char nonce[20];
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    for (int i = 0; i < 4; ++i)
        nonce[i] = static_cast<unsigned char>(now >> (8 * i));
    for (int i = 0; i < 4; ++i)
        RAND_bytes(nonce + 4 + 4 * i, 4);

    unsigned char digest[SHA_DIGEST_LENGTH];
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    unsigned int dlen = 0;
    EVP_DigestInit_ex(md, EVP_sha1(), nullptr);
    EVP_DigestUpdate(md, nonce, sizeof nonce);
    EVP_DigestUpdate(md, created_text, std::strlen(created_text));
    EVP_DigestUpdate(md, password, std::strlen(password));
    EVP_DigestFinal_ex(md, digest, &dlen);
    EVP_MD_CTX_free(md);

    if (!ctx->header) {
        ctx->header = soap_new_SOAP_ENV__Header(ctx);
    }
    if (!ctx->header->wsse__Security)
        ctx->header->wsse__Security = soap_new__wsse__Security(ctx);
    _wsse__Security *sec = ctx->header->wsse__Security;
    sec->wsu__Timestamp = soap_new__wsu__Timestamp(ctx);
    sec->wsu__Timestamp->Created = soap_strdup(ctx, created_text);
    auto *token = soap_new__wsse__UsernameToken(ctx);
    token->wsu__Id = soap_strdup(ctx, "Username");
    token->Username = soap_strdup(ctx, user);
    token->Password = soap_new__wsse__Password(ctx);
    token->Password->__item = soap_strdup(ctx, base64(digest, sizeof digest).c_str());
    token->Password->Type = soap_strdup(
        ctx, "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest");
    token->Nonce = soap_new_wsse__EncodedString(ctx);
    token->Nonce->__item = soap_strdup(ctx, base64(nonce, sizeof nonce).c_str());
    token->Nonce->EncodingType = soap_strdup(
        ctx, "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary");
    token->wsu__Created = soap_strdup(ctx, created_text);
    sec->UsernameToken = token;
    return 0;
}

void nvc_set_wsa_header(soap *ctx, const char *to, const char *action, const char *message_id) {
    if (!ctx)
        return;
    if (!ctx->header)
        ctx->header = soap_new_SOAP_ENV__Header(ctx);
    soap_default_SOAP_ENV__Header(ctx, ctx->header);
    auto cut = [ctx](const char *s, size_t max) {
        std::string v(s);
        if (v.size() > max)
            v.resize(max);
        return soap_strdup(ctx, v.c_str());
    };
    if (message_id)
        ctx->header->wsa5__MessageID = cut(message_id, 99);
    if (action)
        ctx->header->wsa5__Action = cut(action, 1023);
    if (to && std::strncmp(to, "http", 4) == 0)
        ctx->header->wsa5__To = cut(to, 1023);
    ctx->header->wsa5__ReplyTo = soap_new_wsa5__EndpointReferenceType(ctx);
    ctx->header->wsa5__ReplyTo->Address = soap_strdup(ctx, "http://www.w3.org/2005/08/addressing/anonymous");
}
