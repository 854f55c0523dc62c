#pragma once
// Live preview session of the maker's SDK.

#include "wrapper_context.h"

#include "ydnet.h"
#include "ydplay.h"

namespace ydw {

// "stream type" text to the network SDK's stream code (0 when unknown).
int preview_stream_code(const std::string &text);
// Status texts of the network stream codes (null: nothing is sent) and of
// the player's message codes.
const char *preview_network_text(int code);
const char *preview_player_text(int code);

class preview : public base_instance {
public:
    explicit preview(wrapper_device_context *context);
    ~preview() override;

    // 0 started; -1 no player or refused; -3 bad JSON.
    int start(const preview_request &request);
    int stop() override;
    int switch_stream(const char *json) override;

    uint64_t connection_handle = 0;
    YdNetPreviewRecord net_request;
    YdPlayPort player = 0;
    void *net_handle = nullptr;
    sdk_status_callback status_cb = nullptr;
    void *user = nullptr;
    int32_t channel = 0;

private:
    void send_status(const char *text);
    static void on_frame(const char *data, unsigned length, void *self, int64_t extra);
    static void on_network_status(int code, void *self);
    static void on_network_text(const char *text, void *self);
    static void on_player_message(int code, void *self, int64_t, int64_t);
    static void on_player_text(const char *text, void *self);
};

} // namespace ydw
