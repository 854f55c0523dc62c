// Plain HTTP(S) transfers done with libcurl: snapshot download and firmware
// upload, both with the device context's credentials.

#include "nvc_api.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <sys/stat.h>

namespace {

size_t append_bytes(char *data, size_t size, size_t count, void *user) {
    auto *buf = static_cast<std::vector<uint8_t> *>(user);
    buf->insert(buf->end(), data, data + size * count);
    return size * count;
}

struct answer_sink {
    char *text;
    size_t capacity;
};

bool is_https(const char *url) {
    return url && strncasecmp(url, "https://", 8) == 0;
}

void set_common(CURL *curl, const nvc_dev *dev, const char *url, long timeout, const char *ca_file) {
    // Basic puts the password itself on the wire: only inside TLS. On plain
    // HTTP a server asking for Basic gets nothing and the transfer fails.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, is_https(url) ? CURLAUTH_ANY : CURLAUTH_ANYSAFE);
    curl_easy_setopt(curl, CURLOPT_USERNAME, dev->user);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, dev->password);
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (ca_file && ca_file[0])
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file);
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

void nvc_http_get_snapshot(nvc_snapshot_request *request, const nvc_dev *dev) {
    if (!request)
        return;
    request->result = std::make_shared<std::vector<uint8_t>>();
    if (!dev)
        return;
    CURL *curl = curl_easy_init();
    if (!curl)
        return;
    set_common(curl, dev, request->uri, request->timeout, request->ca_file);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_bytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, request->result.get());
    CURLcode rc = curl_easy_perform(curl);
    if (rc != CURLE_OK)
        std::printf("curl execute fail,%d,%s\n", rc, curl_easy_strerror(rc));
    curl_easy_cleanup(curl);
}

int nvc_http_post_file(const nvc_dev *dev, nvc_firmware_upgrade *upgrade, const char *url) {
    if (!dev || !upgrade || !url)
        return -1;
    CURL *curl = curl_easy_init();
    if (!curl)
        return -1;
    FILE *file = std::fopen(upgrade->path, "rb");
    struct stat st;
    if (!file || fstat(fileno(file), &st) != 0 || st.st_size >= 0x80000000LL) {
        if (file)
            std::fclose(file);
        curl_easy_cleanup(curl);
        return -1;
    }
    upgrade->answer[0] = '\0';
    answer_sink sink{upgrade->answer, sizeof upgrade->answer};
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
    headers = curl_slist_append(headers, "Expect:");
    set_common(curl, dev, url, upgrade->timeout, dev->ca_file);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, nvc_curl_read_file);
    curl_easy_setopt(curl, CURLOPT_READDATA, file);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(st.st_size));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, nvc_curl_append_text);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    std::fclose(file);
    if (rc != CURLE_OK) {
        std::printf("curl execute fail,%d,%s\n", rc, curl_easy_strerror(rc));
        return -1;
    }
    return 0;
}
