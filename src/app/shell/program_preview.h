#pragma once
// The live page's tools as the running program sees them: talk, lights,
// alarm outputs and device information of the live page, the channel
// settings panel (which writes its operation log and redraws the channel's
// tree item) and the PTZ window of the cells' control bar. Installed once at
// start-up.

namespace yd::shell {

void installProgramPreview();

} // namespace yd::shell
