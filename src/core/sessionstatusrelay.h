// Takes the status texts of one player session for its owner (a cell, a
// window, a clip player). When the session closes the owner lets the relay
// go: a text of that session still queued (its end, posted before the close)
// reaches the relay and is dropped, never the owner's next session.
#pragma once

#include <QObject>

#include <functional>
#include <utility>

class QEvent;

class SessionStatusRelay : public QObject {
public:
    SessionStatusRelay(QObject *owner, std::function<void(QEvent *)> forward)
        : QObject(owner)
        , m_forward(std::move(forward))
    {
    }
    void release()
    {
        m_forward = nullptr;
        deleteLater();
    }
    // For a session the owner leaves open for another to close (a member of
    // a synchronous group): its texts may still be posted here, so the relay
    // stays, passing nothing on, until the owner knows the session gone.
    void silence() { m_forward = nullptr; }

protected:
    void customEvent(QEvent *event) override
    {
        // A copy runs: the owner's handling of the text may close the
        // session and let go of this relay while it runs.
        const std::function<void(QEvent *)> forward = m_forward;
        if (forward)
            forward(event);
    }

private:
    std::function<void(QEvent *)> m_forward;
};
