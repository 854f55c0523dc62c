#pragma once
// The crowd-control set-up with the program around it: the user's right to
// change AI settings, the yes/no question, the picture file dialog and the
// busy indicator.

namespace yd::shell {

void installProgramCrowdSetup();

} // namespace yd::shell
