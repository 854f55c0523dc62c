#pragma once

namespace yd::shell {

// The live page's face panel: the live face list on the program's AI hub,
// with the user's alarm configuration right.
void installProgramFaceList();

} // namespace yd::shell
