#pragma once
// The record searches a vendor device keeps after their stop: the pages stop
// a search as soon as its results are in and then play or download by the
// index of a record, so a search with records stays. One that found nothing
// (every month search) goes at once, and beyond `limit` records kept on the
// device the oldest go first.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <vector>

namespace wrapper {

// Enters the stopped `search` in `stopped` (oldest first) and takes out of
// `stopped` and `sessions` the searches that go now, which it returns for the
// caller to delete outside its lock. The last stopped search always stays
// unless it found nothing. Call under the lock that guards both.
template <class Search, class Sessions>
std::vector<Search *> keepStoppedSearch(Search *search, std::deque<Search *> &stopped, Sessions &sessions,
                                        size_t limit)
{
    if (std::find(stopped.begin(), stopped.end(), search) == stopped.end())
        stopped.push_back(search);
    size_t kept = 0;
    for (Search *s : stopped)
        kept += s->found_count();
    std::vector<Search *> gone;
    for (auto it = stopped.begin(); it != stopped.end();) {
        const bool drop = (*it)->found_count() == 0 || (kept > limit && it + 1 != stopped.end());
        if (!drop) {
            ++it;
            continue;
        }
        kept -= (*it)->found_count();
        sessions.erase(*it);
        gone.push_back(*it);
        it = stopped.erase(it);
    }
    return gone;
}

} // namespace wrapper
