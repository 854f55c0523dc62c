#pragma once
// Which of the numbered replies a switch's record hands its windows a page
// takes. Every window of the switch hears the replies of them all, with the
// request index and the number the request was posted with
// (nextRequestNumber): a page takes only answers to its own requests on
// their way, each once, and never one that a later request of the same
// index has overtaken on the page. The client answers a request it has
// given up on too (a time-out, a network failure), so every request is
// answered once, and forgotten then.
#include <QHash>
#include <QJsonObject>
#include <QSet>

#include <set>
#include <utility>

namespace yd::sw {

class SwitchReplyTracker {
public:
    enum class Answer {
        Taken,     // the page shows it, or tells what went wrong
        NotOurs,   // to no request of the page's on its way: another page's,
                   // one of a page closed since, or one answered already
        Overtaken, // to one of the page's requests, but the page shows the
                   // answer to a later request of the same index
    };

    // `page` names the page in the log lines of the answers it drops.
    explicit SwitchReplyTracker(const char *page) : m_page(page) {}

    // The page has posted request `number` with `index`. One number may go
    // with several indexes, a request of each (the halves of a status poll).
    void sent(int index, qint64 number);
    // What the page does with a reply; the request is no longer awaited
    // whatever the answer. `shows`: taken, the reply replaces what the page
    // shows of `index` (a read the switch answered); a refusal, a time-out
    // or the answer to a change leaves what is shown, and so overtakes
    // nothing.
    Answer take(int index, qint64 number, bool shows);
    // The page shows the answer to request `number` of `index` now: for a
    // page that takes the answers of several requests and shows them together
    // once it has them all.
    void shown(int index, qint64 number);
    // Whether request `number` of `index` is on its way; whether any of
    // `index` is.
    bool awaits(int index, qint64 number) const;
    bool awaits(int index) const;

private:
    const char *m_page;
    // (index, number) of the requests on their way.
    std::set<std::pair<int, qint64>> m_awaited;
    // By index, the newest request whose answer the page shows.
    QHash<int, qint64> m_shown;
    // The indexes the page asks with: a reply of another index is no request
    // of the page's and not worth a log line.
    QSet<int> m_indexes;
};

// Whether a switch reply carries the switch's state: the switch answered
// 200 with a JSON body.
bool replyShowsState(const QJsonObject &obj, int res);

} // namespace yd::sw
