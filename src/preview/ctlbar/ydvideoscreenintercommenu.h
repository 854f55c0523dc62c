#pragma once
// The small pop-up of the IP-speaker talk button: live intercom through the
// channel's linked IP speaker, or a voice broadcast to it.

#include <QFrame>

class QPushButton;

class YdVideoScreenIntercomMenu : public QFrame {
    Q_OBJECT
public:
    explicit YdVideoScreenIntercomMenu(QWidget *parent = nullptr);

    QPushButton *intercomButton() const { return m_intercom; }
    QPushButton *broadcastButton() const { return m_broadcast; }

signals:
    // true: intercom, false: voice broadcast.
    void intercomTypeSig(bool isIntercom);

private:
    QPushButton *m_intercom = nullptr;
    QPushButton *m_broadcast = nullptr;
};
