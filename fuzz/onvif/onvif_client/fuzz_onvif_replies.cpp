// Fuzzes what devices send us: SOAP replies of the ONVIF services, WS-Discovery
// answers and pushed notifications. The first byte picks the reader.

#include "device.h"
#include "notify_listener.h"
#include "nvc_call.h"
#include "nvc_discovery.h"
#include "onvif_namespaces.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace {

// Parses one text as a SOAP reply in a fresh context. `get` reads the body's element and runs only
// once the envelope, header and body have opened, so it can assume the parser stands at the first
// body element.
template <typename Resp, typename Get>
void read_reply(const char *data, size_t size, Get get) {
    soap *s = soap_new();
    soap_set_namespaces(s, onvif_soap::default_namespaces());
    // Strings read into `char *` members stay UTF-8 instead of being narrowed to one byte per
    // character.
    soap_set_mode(s, SOAP_C_UTFSTRING);
    nvc_read_replies_as_tree(s); // as the client's own contexts read
    std::istringstream in(std::string(data, size));
    s->is = &in;
    Resp resp;
    // Each call returns zero on success and the order is that of the document, so the first
    // failure skips the rest and `get`.
    if (!soap_begin_recv(s) && !soap_envelope_begin_in(s) && !soap_recv_header(s) && !soap_body_begin_in(s))
        get(s, &resp);
    // The context must not keep a pointer to the local stream when it is torn down.
    s->is = nullptr;
    nvc_free_soap(s);
}

// Shared by the pulled and the pushed path; the alarm is dropped, as only the parsing matters.
void notification(const std::string &topic, const std::string &msg) {
    onvif_alarm alarm;
    yd_onvifs::parse_notification(topic.data(), topic.size(), msg.data(), msg.size(), &alarm);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const char *text = reinterpret_cast<const char *>(data + 1);
    const size_t len = size - 1;
    // Modulo keeps every first byte useful: 7 picks reader 1, as 1 does.
    switch (data[0] % 6) {
    case 0:
        nvc_parse_probe_matches(text, len);
        break;
    case 1:
        read_reply<_tds__GetCapabilitiesResponse>(text, len, [](soap *s, _tds__GetCapabilitiesResponse *r) {
            soap_get__tds__GetCapabilitiesResponse(s, r, "tds:GetCapabilitiesResponse", nullptr);
        });
        break;
    case 2:
        read_reply<_trt__GetProfilesResponse>(text, len, [](soap *s, _trt__GetProfilesResponse *r) {
            soap_get__trt__GetProfilesResponse(s, r, "trt:GetProfilesResponse", nullptr);
        });
        break;
    case 3:
        read_reply<_tev__PullMessagesResponse>(text, len, [](soap *s, _tev__PullMessagesResponse *r) {
            if (!soap_get__tev__PullMessagesResponse(s, r, "tev:PullMessagesResponse", nullptr))
                return;
            // Each link may be absent in a reply, and building a `std::string` from a null pointer
            // is undefined.
            for (auto *m : r->wsnt__NotificationMessage)
                if (m && m->Topic && m->Topic->__item && m->Message.__any)
                    notification(m->Topic->__item, m->Message.__any);
        });
        break;
    case 4: {
        // A pushed Notify request as the listener frames and splits it.
        char buffer[yd_onvifs::notify_listener::kBufferSize];
        // Longer input is cut to leave one byte for the terminator.
        const size_t n = len < sizeof buffer - 1 ? len : sizeof buffer - 1;
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
        const char *body = nullptr;
        size_t body_len = 0;
        if (yd_onvifs::frame_notify_request(buffer, n, sizeof buffer, &body, &body_len) ==
            yd_onvifs::frame_result::complete)
            for (const auto &[topic, msg] : yd_onvifs::split_notifications(body, body_len))
                notification(topic, msg);
        break;
    }
    case 5: {
        nvc_discovery_record r{};
        // The input has no terminator, so a copy supplies one; an embedded NUL ends the address
        // list early, while the SOAP read below still gets all `len` bytes.
        nvc_parse_xaddrs(&r, std::string(text, len).c_str());
        read_reply<_tds__GetNetworkInterfacesResponse>(text, len, [](soap *s, _tds__GetNetworkInterfacesResponse *r) {
            soap_get__tds__GetNetworkInterfacesResponse(s, r, "tds:GetNetworkInterfacesResponse", nullptr);
        });
        break;
    }
    }
    return 0;
}
