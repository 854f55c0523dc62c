#pragma once
// The AI scene window as the page of "AI_Scene": the window of its own that
// the main window opens, with the program's busy indicator.

namespace yd::shell {

void installProgramAiScene();

} // namespace yd::shell
