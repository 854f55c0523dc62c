#pragma once
// The live page's tools as the running program sees them: the channel
// settings panel writes its operation log and redraws the channel's tree
// item. Installed once at start-up.

namespace yd::shell {

void installProgramPreview();

} // namespace yd::shell
