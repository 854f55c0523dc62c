#pragma once
// The IP speakers in the program: the caches, the live page's speaker
// service and what the device tree and the alarm list ask of them.

class QObject;
class ydChannelData;
class QString;

namespace yd::speaker {

// Creates the speaker caches and installs the live page's speaker service
// (once; `parent` owns them).
void install(QObject *parent);
// Removes the live page's speaker service install() made, with the speaker
// and speech managers it made for it (the caches stay their owner's).
void uninstall();
// An alarm of `kind` started on `channel`: its speaker, when one serves the
// channel and is online, queues the audio configured for the kind.
void alarmStarted(ydChannelData *channel, int kind);
// Name of the speaker serving the channel; empty when none.
QString speakerNameForChannel(const ydChannelData *channel);

} // namespace yd::speaker
