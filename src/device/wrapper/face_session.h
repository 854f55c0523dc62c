#pragma once
// The AI face traffic of a recorder over the network SDK: the standing
// subscription to face and object snapshot reports, and the channel of JSON
// parameter messages to the device's face functions.

#include "wrapper_api.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

extern "C" {

// Report session: the report data, its length, the header JSON
// {"report type", "version"} and the user pointer.
typedef void (*sdk_face_report_callback)(const char *data, unsigned length, const char *header, void *user);
// Parameter session: the device's answer and its length.
typedef void (*sdk_face_answer_callback)(const char *data, unsigned length, void *user);

// Read by both face session starts.
struct face_session_request {
    void *context;
    union {
        sdk_face_report_callback report;    // face alarm report session
        sdk_face_answer_callback answer;    // face parameter session
    };
    sdk_status_callback status;
    void *user;
};

// The registered session (stop it with sdk_stop_instance), or null: null
// context, a report session already running for the device, or a refusal.
void *wrapper_start_face_alarm_report(const face_session_request *request);
void *wrapper_start_face_remote_param(const face_session_request *request);

} // extern "C"

namespace ydw {

// Converts a legacy binary face report into its faces message and its
// objects message (in that order, each only when it has entries) and hands
// each as (body, header) to `deliver`. A report that is shorter than its own
// lengths say delivers nothing. Returns the number of messages delivered.
using face_message_sink = std::function<void(const std::string &body, const std::string &header)>;
int convert_face_report(const unsigned char *data, size_t length, const face_message_sink &deliver);

// Standard Base64 with "=" padding, no line breaks.
std::string base64_encode(const unsigned char *data, size_t length);

// Seconds since 1970 of the report's date fields (year minus 2000), no time
// zone, in unsigned 32-bit arithmetic.
uint32_t face_time_value(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second);

} // namespace ydw
