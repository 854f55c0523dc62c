#pragma once
// The signage screen of the crowd-control view, shown full screen at an
// entrance: a slide show of advertising pictures on the left, and on the
// right a state icon, a message and the Available, Stay, Enter and Exit
// counts of the channel or group it follows, green while there is room and
// red when there is none.

#include "yddocksidebar.h"

#include <QByteArray>
#include <QMap>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

class ydSceneAdvertising : public QWidget {
    Q_OBJECT
public:
    struct Form {
        QGridLayout *gridLayout = nullptr;
        QHBoxLayout *horizontalLayout = nullptr;
        QWidget *m_pWidImage = nullptr;
        QLabel *m_pLabCh_2 = nullptr;
        QWidget *widget_2 = nullptr;
        QLabel *label_2 = nullptr;
        QLabel *m_pLabPlease_2 = nullptr;
        QLabel *m_pIntAvailable_2 = nullptr;
        QLabel *m_pLabAvailable_2 = nullptr;
        QLabel *m_pIntStay_2 = nullptr;
        QLabel *m_pLabStay_2 = nullptr;
        QLabel *m_pIntEnter_2 = nullptr;
        QLabel *m_pLabEnter_2 = nullptr;
        QLabel *m_pIntExit_2 = nullptr;
        QLabel *m_pLabExit_2 = nullptr;
    };

    // The state the colours and the icon show.
    enum class State { GreenPerson, RedPerson, GreenVehicle, RedVehicle };

    explicit ydSceneAdvertising(QWidget *parent = nullptr);
    ~ydSceneAdvertising() override;

    void setImageMap(const QMap<QString, QByteArray> &images);
    void setImageConfig(bool keepRatio, int seconds);
    void setSlideShow(bool on);
    void setCountTexts(const QString &enter, const QString &exit, const QString &stay, const QString &available,
                       const QString &caption);
    void setIconPixmap(const QPixmap &icon);
    void setCounts(const displayNumbar &counts);

    const Form &form() const { return m_form; }
    State state() const { return m_state; }
    QTimer *slideTimer() { return &m_slideTimer; }
    int interval() const { return m_interval; }
    bool loading() const { return m_loading; }
    QByteArray currentImage() const { return m_curImage; }
    QString currentName() const { return m_current; }
    QMap<QString, QByteArray> imageMap() const { return m_imageMap; }

    // Where a picture of `picture` is drawn in an area of `area`.
    static QRect pictureRect(const QSize &area, const QSize &picture, bool keepRatio);

signals:
    void exitFullScreen();

public slots:
    void setNextImage();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyState(State state);
    // The current picture decoded, once per picture; null when refused.
    const QImage &shownPicture();

    Form m_form;
    QTimer m_slideTimer;
    qint32 m_interval = 0;
    bool m_keepRatio = false;
    QByteArray m_curImage;
    QMap<QString, QByteArray> m_imageMap;
    QString m_current;
    bool m_loading = false;
    QByteArray m_shownFrom;
    QImage m_shown;
    bool m_shownLoading = false;
    State m_state = State::GreenPerson;
};
