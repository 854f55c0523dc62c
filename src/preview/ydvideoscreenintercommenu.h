#pragma once
// The IP-speaker pop-up of a cell: intercom or broadcast.

#include <QFrame>

class QToolButton;

class YdVideoScreenIntercomMenu : public QFrame {
    Q_OBJECT
public:
    explicit YdVideoScreenIntercomMenu(QWidget *parent = nullptr);
    QToolButton *intercomButton() const { return m_btnIntercom; }
    QToolButton *broadcastButton() const { return m_btnBroadcast; }

signals:
    // true: intercom; false: broadcast.
    void intercomTypeSig(bool intercom);

private:
    QToolButton *m_btnIntercom = nullptr;
    QToolButton *m_btnBroadcast = nullptr;
};
