#pragma once
// How the web engine starts in this process: the Chromium switches it starts
// with, and whether it can start at all. The engine reads its switches once,
// as it starts, and ends the process when its helper program is missing, so
// both are settled before any web window asks for a page.

#include <QByteArray>
#include <QString>

namespace webengine {

// `existing` (the switches already asked for) with those the program's web
// windows need: drawing without the GPU, and, for a process running as root,
// no sandbox, which Chromium's zygote refuses to start without. A switch
// already there is not repeated.
QByteArray chromiumFlags(const QByteArray &existing, bool root);

// Puts chromiumFlags() of this process (root: its effective user) into
// QTWEBENGINE_CHROMIUM_FLAGS and says on the log when the sandbox is off.
// Called once, at the start of the program, before the application object.
// True when the engine runs without its sandbox.
bool prepareChromiumFlags();

// Why the engine cannot start in this process (its helper program is not
// where the engine looks for it), or empty when it can.
QString startProblem();

} // namespace webengine
