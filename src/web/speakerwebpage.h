#pragma once
// An IP speaker's own settings: the web page the speaker serves at its
// address, in a frame of the program's, modal until the operator closes it.

class QString;
class QWidget;

// Runs the page of the speaker at `address` ("host" or "host:port") over
// `parent`; returns when the frame is closed, with nothing left behind.
void runSpeakerWebPage(const QString &address, QWidget *parent);
