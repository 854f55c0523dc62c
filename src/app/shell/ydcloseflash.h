#pragma once
// The frameless window shown while the program shuts down: it polls the
// worker threads every 200 ms and, once all have stopped and a little over
// three seconds have passed, emits closeMain and closes. A thread that never
// stops does not keep the program alive for ever: past the upper bound the
// window names the threads still running and reports them (threadsHung).

#include <QFrame>
#include <QPixmap>
#include <QStringList>

#include <functional>

class QLabel;
class QScreen;
class QTimer;

class YdCloseFlash : public QFrame {
    Q_OBJECT
public:
    // A thread the window waits for: its name for the log and whether it runs.
    struct ThreadProbe {
        QString name;
        std::function<bool()> running;
    };

    static constexpr qint64 kMinimumShowMs = 3000;
    static constexpr int kPollMs = 200;
    static constexpr qint64 kDefaultUpperBoundMs = 30000;

    explicit YdCloseFlash(QWidget *parent = nullptr);
    ~YdCloseFlash() override;

    // The threads to wait for; the program's by default (database
    // connections and the device worker).
    void setThreadProbes(QList<ThreadProbe> probes) { m_probes = std::move(probes); }
    static QList<ThreadProbe> programThreadProbes();
    void setUpperBoundMs(qint64 ms) { m_upperBoundMs = ms; }

    // Shows the window in the middle of `screen`'s free area (the primary
    // screen's without one), where the splash screen stood, and starts
    // waiting for the threads.
    void start(QScreen *screen = nullptr);
    QLabel *textLabel() const { return m_labText; }
    QTimer *pollTimer() const { return m_timer; }

signals:
    void closeMain();
    // The upper bound passed with these threads still running.
    void threadsHung(const QStringList &names);

public slots:
    void checkThreadexit();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_labText = nullptr;
    QLabel *m_labGif = nullptr;
    QTimer *m_timer = nullptr;
    qint64 m_startMs = 0;
    qint64 m_upperBoundMs = kDefaultUpperBoundMs;
    QPixmap m_background;
    QList<ThreadProbe> m_probes;
    bool m_done = false;
};
