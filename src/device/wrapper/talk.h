#pragma once
// Two-way audio with a device of the maker's SDK: the talk player records,
// encodes and plays; the network talk carries the audio both ways.

#include "wrapper_api.h"

#include <json/json.h>

#include <string>

extern "C" {
// The running talk session (stop it with sdk_stop_instance), or null.
void *wrapper_start_talk(void *context, const char *json, sdk_status_callback callback, void *user);
}

namespace ydw {

// What a talk request's keys turn into.
struct talk_settings {
    bool level_messages = false;        // "enable db"
    uint32_t channel = 0;
    uint8_t flag_a = 1, flag_b = 0, flag_c = 0;   // network talk mode flags
    int32_t sample_rate = 8000;
    int32_t audio_format = 1;
    int32_t no_echo_cancel = 1;
    int32_t disable_record = 0;
    int32_t duplex = 2;
    int32_t echo_cancel_kind = 0;
};

// Reads a talk request; false when a key holds a value of the wrong type.
bool read_talk_settings(const Json::Value &request, talk_settings &out);
int talk_audio_format_code(const std::string &text);
// {"record db": R, "play db": P}, sent as it is.
std::string talk_level_message(int recordDb, int playDb);

} // namespace ydw
