#pragma once
// The start-up picture shown while the main window loads its models, with a
// loading animation and, while local record files are repaired, a line
// "file n of m".

#include <QImage>
#include <QSplashScreen>
#include <QString>

#include <future>

class QLabel;
class QMovie;

class YdSplashScreen : public QSplashScreen {
    Q_OBJECT
public:
    explicit YdSplashScreen(QWidget *parent = nullptr);

    QLabel *progressLabel() const { return m_progress; }

    // The splash picture read on a thread of its own while it lives: the
    // screen made meanwhile takes it decoded instead of reading it on the
    // GUI thread. The start-up keeps one from before the database opens to
    // its end; a screen made without one reads the picture itself.
    class PicturePrefetch {
    public:
        PicturePrefetch();
        ~PicturePrefetch();
        PicturePrefetch(const PicturePrefetch &) = delete;
        PicturePrefetch &operator=(const PicturePrefetch &) = delete;
        // The picture at `path` as the screen shows it: the prefetched one
        // (once) when it was read from that same path, null otherwise.
        static QPixmap take(const QString &path);

    private:
        QString m_path;
        std::future<QImage> m_image;
    };
    // The picture of the current customer profile.
    static QString picturePath();

    // Closes the screen once `window` is on screen, as finish() does. The
    // wait is for the window's expose itself (at most a second): finish()
    // looks again only every 10 ms, asleep in between, and a window exposed
    // by the event after its show kept the start waiting those 10 ms.
    void finishOnceExposed(QWidget *window);

public slots:
    // The repair worker announces how many files it will repair.
    void updateRepairLocalRecFiles(int total);
    // The file it works on now; true when the progress line is hidden (and
    // nothing changed).
    bool updateCurRepairLocalRecFile(int current);

private:
    int m_total = 0;
    QString m_template;
    QMovie *m_movie = nullptr;
    QLabel *m_progress = nullptr;
};

// True when any of the customer profiles that show their logo on the splash
// and closing pictures is set.
bool showsCustomerLogo();
// Adds `w` as a row of its own, held to the left by a trailing stretch.
void addLeftAlignedRow(class QVBoxLayout *layout, QWidget *w);
