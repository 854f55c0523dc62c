#pragma once
// The main window's file player: pages open local recordings in it through
// the local recording hooks.
void installFilePlayer();
