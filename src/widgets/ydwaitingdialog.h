#pragma once
// The application-wide busy indicator: a translucent spinner tile that blocks
// input while a page waits for an answer. showWaiting returns when a reply
// handler calls hideWaiting or the time limit passes.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>

class QEventLoop;
class QLabel;
class QMovie;
class QToolButton;

class WaitingDialog : public QDialog {
    Q_OBJECT
public:
    explicit WaitingDialog(QWidget *parent = nullptr, int hideCloseButton = 1);

    void startAnimation();
    void stopAnimation();
    bool animationStopped() const { return m_stopped; }
    QMovie *movie() const { return m_movie; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QLabel *m_image = nullptr;
    QLabel *m_label = nullptr;
    QToolButton *m_closeBtn = nullptr;
    QMovie *m_movie = nullptr;
    bool m_stopped = true;
};

class ydWaitingDialog : public QObject {
    Q_OBJECT
public:
    explicit ydWaitingDialog(QObject *parent = nullptr);
    ~ydWaitingDialog() override;

    // Each call blocks its caller until hideWaiting ends its wait or its own
    // time limit passes. A call made while another wait is pending keeps the
    // indicator where it is and waits for its own answer: hideWaiting ends
    // the most recent pending wait, and the indicator hides when none is left.
    void showWaiting(QWidget *anchor, int seconds);
    void showAtPoint(QPoint centre, int seconds);
    void showAt(int x, int y, int seconds);
    void hideWaiting();

    WaitingDialog *window() const { return m_window; }
    // The time limit of the most recent pending wait (null when none).
    QTimer *timer() const;
    int pendingWaits() const { return m_waits.size(); }

private:
    struct Wait {
        QEventLoop *loop = nullptr;
        QTimer *timer = nullptr;
        bool done = false;
    };
    void finish(Wait *w);
    void hideWindowIfIdle();

    QPointer<WaitingDialog> m_window;
    QVector<Wait *> m_waits;
};
