#pragma once
// The registries themselves, for the device object and local playback code.
// Every map is touched only under its lock (see yddevregistry.h).

#include "yddevregistry.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace yddev {

struct Registries {
    std::mutex deviceLock;
    // Each device object with the serial it was registered under (never
    // reused), so that a pointer kept past its destruction does not match a
    // new object made at the same address.
    std::map<const devBase *, quint64> devices;        // device lock
    quint64 lastSerial = 0;                            // device lock
    std::map<const void *, int> tests;                 // device lock: remote-test and upgrade contexts
    std::map<ydSessionContext *, void *> localSessions; // device lock: context -> player handle
    ydDevAlarmHandling *alarmHandling = nullptr;       // device lock
    // Login callbacks reading their device outside the device lock, per
    // device; destroying a device waits (on readersDone) until it has none.
    std::map<const devBase *, int> readers;            // device lock
    std::condition_variable readersDone;

    std::mutex sessionLock;
    std::map<ydSessionContext *, void *> sessions;     // session lock: context -> handle (null while opening)
    QObject *p2pProgressReceiver = nullptr;            // session lock
};

// Lives for the whole process and is never destroyed, so that an SDK thread
// that calls back during the program's exit still finds a valid lock.
Registries &registries();

} // namespace yddev
