// Control of the Dahua SDK stand-in for tests: the scenario of devices it
// reaches (see vendorsim/scenario.h), events a device raises, and the log of
// what the SDK was asked. Dahua keys of a device: "device type", "alarm in",
// "alarm out", "serial", "camera states" (one connection state per channel),
// "lan" (its answer to the LAN search: "ip", "port", "netmask", "gateway",
// "mac", "device type", "dhcp", "version", "name", "http port", and
// "announce", how often it answers one search), "login error" (a forced
// login error code), "login without handle" (a login that fails with error
// code 0), "fast steps" (how many fast-play steps above normal its playbacks
// take; a step past them is refused; without it any, played at most 4 up).
#pragma once

#include <cstdint>

extern "C" {

// Loads a scenario; false for a text that is not one.
bool dhsim_load(const char *json);
// A device goes off the network (every login to it reports a disconnect)
// or comes back (its logins report the reconnection).
void dhsim_set_online(const char *ip, bool online);
// An alarm event of the device with its data record, through the message callback.
void dhsim_raise_event(const char *ip, int32_t event, const void *data, uint32_t length);
// {"calls": [{"call": name, ...}, ...]} since the last clear.
const char *dhsim_calls(void);
void dhsim_clear_calls(void);
// PTZ state the device keeps: {"presets": {"5": position...}, "position": n, "moving": bool} per channel.
const char *dhsim_ptz_state(const char *ip, int channel);
// Every picture the stand-in decodes: (stream handle, width, height, user).
void dhsim_set_picture_observer(void (*observer)(int64_t stream, int width, int height, void *user), void *user);
// Pace of simulated transfers (downloads), bytes per step of 10 ms.
void dhsim_set_download_chunk(uint32_t bytes);
// Downloads report their position as if the file held this many KB (0: its
// real size), so a test can watch a download of tens of GiB go by.
void dhsim_set_download_reported_kb(uint32_t kb);

} // extern "C"
