// Plain HTTP(S) transfers done with libcurl: snapshot download and firmware
// upload, with the device context's credentials when they go to its host.

#include "nvc_api.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// A picture larger than this is no snapshot a camera sends: a device that
// keeps sending ends the transfer instead of filling memory.
constexpr size_t kMaxSnapshotBytes = 16u << 20;

size_t append_bytes(char *data, size_t size, size_t count, void *user) {
    auto *buf = static_cast<std::vector<uint8_t> *>(user);
    const size_t n = size * count;
    if (n > kMaxSnapshotBytes - std::min(buf->size(), kMaxSnapshotBytes))
        return 0; // curl ends the transfer with a write error: no picture
    buf->insert(buf->end(), data, data + n);
    return n;
}

struct answer_sink {
    char *text;
    size_t capacity;
};

// Host names compare without the brackets of an IPv6 literal and without case.
std::string bare_host(const char *host) {
    std::string h(host ? host : "");
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']')
        h = h.substr(1, h.size() - 2);
    for (char &c : h)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return h;
}

// One libcurl transfer and the parsed address it goes to: the address is
// parsed once and that same parse is handed to libcurl, so the scheme and
// host checked below are the ones it connects to.
struct transfer {
    CURL *curl = curl_easy_init();
    CURLU *url = curl_url();
    transfer() = default;
    transfer(const transfer &) = delete;
    transfer &operator=(const transfer &) = delete;
    ~transfer() {
        if (curl)
            curl_easy_cleanup(curl);
        if (url)
            curl_url_cleanup(url);
    }
};

// Prepares a transfer of `address` for `dev`. The addresses come from the
// device's answers (snapshot and firmware upload URIs): they are taken over
// http or https only, and the device's credentials go only to the host this
// session talks to. An address on another host is still fetched, without
// credentials: a picture served elsewhere may need none, and the operator's
// password never leaves for a host the operator did not name.
bool set_common(transfer &t, const nvc_dev *dev, const char *address, long timeout, const char *ca_file) {
    if (!t.curl || !t.url || !address)
        return false;
    // Without CURLU_NON_SUPPORT_SCHEME the parser already refuses a scheme
    // this libcurl does not know; the check below narrows it to the web.
    if (curl_url_set(t.url, CURLUPART_URL, address, 0) != CURLUE_OK) {
        std::printf("[%s] address refused: it does not parse\n", "nvc_http");
        return false;
    }
    char *scheme = nullptr;
    char *host = nullptr;
    const bool parsed = curl_url_get(t.url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                        curl_url_get(t.url, CURLUPART_HOST, &host, 0) == CURLUE_OK;
    const bool web = parsed && (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0);
    const bool own_host = parsed && bare_host(host) == bare_host(dev->address);
    if (!web)
        std::printf("[%s] address refused: scheme %s is not http or https\n", "nvc_http", scheme ? scheme : "?");
    else if (!own_host)
        std::printf("[%s] %s is not the device's host: no credentials sent\n", "nvc_http", host);
    const bool tls = web && std::strcmp(scheme, "https") == 0;
    curl_free(scheme);
    curl_free(host);
    if (!web)
        return false;

    curl_easy_setopt(t.curl, CURLOPT_CURLU, t.url);
    curl_easy_setopt(t.curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(t.curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects are not followed; were they ever, credentials stay with the
    // first host.
    curl_easy_setopt(t.curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(t.curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    if (own_host) {
        // Basic puts the password itself on the wire: only inside TLS. On
        // plain HTTP a server asking for Basic gets nothing and the transfer
        // fails.
        curl_easy_setopt(t.curl, CURLOPT_HTTPAUTH, tls ? CURLAUTH_ANY : CURLAUTH_ANYSAFE);
        curl_easy_setopt(t.curl, CURLOPT_USERNAME, dev->user);
        curl_easy_setopt(t.curl, CURLOPT_PASSWORD, dev->password);
    }
    curl_easy_setopt(t.curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(t.curl, CURLOPT_TIMEOUT, timeout);
    curl_easy_setopt(t.curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(t.curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (ca_file && ca_file[0])
        curl_easy_setopt(t.curl, CURLOPT_CAINFO, ca_file);
    return true;
}

} // namespace

size_t nvc_curl_append_text(char *data, size_t size, size_t count, void *user) {
    auto *sink = static_cast<answer_sink *>(user);
    const size_t n = size * count;
    const size_t used = std::strlen(sink->text);
    size_t room = sink->capacity > used + 1 ? sink->capacity - used - 1 : 0;
    size_t take = n < room ? n : room;
    std::memcpy(sink->text + used, data, take);
    sink->text[used + take] = '\0';
    return n;
}

size_t nvc_curl_read_file(char *buffer, size_t size, size_t count, void *user) {
    return std::fread(buffer, size, count, static_cast<FILE *>(user));
}

namespace {
// A device that authenticates the upload answers the first try with a
// challenge: libcurl sends the file again, from where this puts it back.
int rewind_file(void *user, curl_off_t offset, int origin) {
    return fseeko(static_cast<FILE *>(user), static_cast<off_t>(offset), origin) == 0 ? CURL_SEEKFUNC_OK
                                                                                    : CURL_SEEKFUNC_CANTSEEK;
}
} // namespace

void nvc_http_get_snapshot(nvc_snapshot_request *request, const nvc_dev *dev) {
    if (!request)
        return;
    request->result = std::make_shared<std::vector<uint8_t>>();
    if (!dev)
        return;
    transfer t;
    if (!set_common(t, dev, request->uri, request->timeout, request->ca_file))
        return;
    curl_easy_setopt(t.curl, CURLOPT_WRITEFUNCTION, append_bytes);
    curl_easy_setopt(t.curl, CURLOPT_WRITEDATA, request->result.get());
    CURLcode rc = curl_easy_perform(t.curl);
    long status = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK)
        std::printf("curl execute fail,%d,%s\n", rc, curl_easy_strerror(rc));
    // Only a whole picture counts: the body of a refusal or an error page,
    // and the part of a transfer that was cut off, are no picture at all.
    if (rc != CURLE_OK || status < 200 || status > 299)
        request->result->clear();
}

int nvc_http_post_file(const nvc_dev *dev, nvc_firmware_upgrade *upgrade, const char *url) {
    if (!dev || !upgrade || !url)
        return -1;
    transfer t;
    if (!set_common(t, dev, url, upgrade->timeout, dev->ca_file))
        return -1;
    FILE *file = std::fopen(upgrade->path, "rb");
    struct stat st;
    if (!file || fstat(fileno(file), &st) != 0 || st.st_size >= 0x80000000LL) {
        if (file)
            std::fclose(file);
        return -1;
    }
    upgrade->answer[0] = '\0';
    answer_sink sink{upgrade->answer, sizeof upgrade->answer};
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
    headers = curl_slist_append(headers, "Expect:");
    CURL *curl = t.curl;
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, nvc_curl_read_file);
    curl_easy_setopt(curl, CURLOPT_READDATA, file);
    curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, rewind_file);
    curl_easy_setopt(curl, CURLOPT_SEEKDATA, file);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(st.st_size));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, nvc_curl_append_text);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    std::fclose(file);
    if (rc != CURLE_OK) {
        std::printf("curl execute fail,%d,%s\n", rc, curl_easy_strerror(rc));
        return -1;
    }
    return 0;
}
