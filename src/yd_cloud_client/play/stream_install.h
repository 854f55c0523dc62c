#pragma once
// Plugs the stream kinds into the client facade: the stream factory, and
// the resolver through which a P2P channel finds the stream its frames go
// to. The shared library installs both when it is loaded.

#include <memory>

#include "stream_base.h"

namespace yd_cloud {

// The stream object of a kind; null for a number that is no stream kind.
std::shared_ptr<stream_base> make_stream_of_kind(io_context &ctx, const stream_params &params, int32_t kind);
void install_stream_kinds();

} // namespace yd_cloud
