#pragma once
// The AI search page ("AI_Search") and the face search tab of its own
// ("Face_ID") in the page table, over the program's toasts, busy indicator,
// tree and application AI hub.

namespace yd::shell {

void installProgramAiSearch();

} // namespace yd::shell
