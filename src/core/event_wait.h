#pragma once
// A wait of the calling thread for a condition that an event of its own
// brings about (a posted event or queued call, a timer, a socket): the
// thread sleeps in its event loop between events.
//
// Not a loop of QCoreApplication::processEvents(WaitForMoreEvents): Qt's
// dispatcher on Unix (without GLib) sends the waiting posted events at the
// start of that call and then sleeps until the next event comes. When the
// posted event was what ended the wait, nothing may come: the loop never
// looks at its condition again.

#include <functional>

namespace zez {

// Runs the calling thread's events until `done` holds, or for at most
// `timeoutMs` milliseconds when it is 0 or more. Returns whether `done` held.
// A condition that changes without an event of this thread (another
// thread's flag, a clock) is only looked at when some event wakes the wait:
// give it a timer of its own.
bool processEventsUntil(const std::function<bool()> &done, int timeoutMs = -1);

} // namespace zez
