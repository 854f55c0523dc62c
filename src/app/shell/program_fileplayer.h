#pragma once
// The main window's file player: pages open local recordings in it through
// the local recording hooks, and the title bar opens it without a file.

#include <QString>

void installFilePlayer();
// Shows the file player over the main window, opening `path` in it first
// when it is not empty; returns when the operator closes it.
void showFilePlayer(const QString &path);
