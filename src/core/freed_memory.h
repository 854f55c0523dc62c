#pragma once
// Gives the pages of freed heap blocks back to the system.
//
// glibc keeps the pages of freed blocks in its arenas, returning only those
// at an arena's top. A program that handles many large short-lived blocks
// beside long-lived ones (face reports with their pictures, 50 a second,
// beside the cards that keep some of them) then grows although what it holds
// does not: ten minutes of such reports left 8 to 14 MB of freed pages
// resident. Other C libraries give such pages back themselves.
//
// Returning them every 30 s still left the heap's resident size a saw of
// some megabytes (the holes filled again between two returns) whose floor
// crept up as long-lived pictures landed between short-lived blocks. So
// while a returner lives, blocks of kMappedBlockBytes and more (pictures,
// their texts, decoded images) are mapped of their own and go back to the
// system the moment they are freed; glibc would otherwise raise its
// threshold past them at the first such block freed and keep them all in
// the heap.

#include <QObject>
#include <QTimer>

namespace yd {

// Returns the freed pages the C library keeps; false where it keeps none
// to return (a C library other than glibc).
bool returnFreedMemory();

// This process's resident memory in KiB, or -1 where the system does not
// say (Linux's /proc/self/status).
long residentKiB();

// The smallest block mapped of its own while a returner lives.
constexpr int kMappedBlockBytes = 64 * 1024;

// Calls returnFreedMemory every `intervalMs` while it lives, on the thread
// it lives on (about 2 ms over a heap of 250 MB), and has blocks of
// kMappedBlockBytes and more mapped of their own (glibc) until the last
// returner is gone.
class FreedMemoryReturner : public QObject {
public:
    // Below the mapped size freed pages still fill up between two returns, a
    // saw the resident size rides on: returned every 10 s rather than 30 s the
    // saw is smaller, for about 2 ms of the thread's time each return.
    static constexpr int kIntervalMs = 10000;
    explicit FreedMemoryReturner(int intervalMs = kIntervalMs, QObject *parent = nullptr);
    ~FreedMemoryReturner() override;
    int returns() const { return m_returns; }

private:
    QTimer m_timer;
    int m_returns = 0;
};

} // namespace yd
