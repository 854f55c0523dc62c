/*
 * Shows a small spinner window and holds the caller in a local event loop until an answer or a
 * time limit ends the wait. Each showAt call keeps its loop, timer and Wait record on its own
 * stack and lists the record in m_waits; finish marks it done and leaves the loop. Because the
 * loops nest, an older wait that has ended returns to its caller only after the newer ones have
 * returned. The tile is shared by all waits and goes away as soon as none is still open.
 */
#include "ydwaitingdialog.h"

#include "widgets_env.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

WaitingDialog::WaitingDialog(QWidget *parent, int hideCloseButton)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("WaitingDialog"));
    resize(130, 89);
    setMaximumSize(130, 95);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setWindowFlags(Qt::Tool | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    QPainterPath path;
    // With RelativeSize the radii are percentages of half the width and height: 4 gives about 2.6
    // by 1.8 pixels here. The mask is built for 130x89 and does not follow a later resize.
    path.addRoundedRect(QRectF(0, 0, 130, 89), 4, 4, Qt::RelativeSize);
    setMask(QRegion(path.toFillPolygon().toPolygon()));

    auto *vl = new QVBoxLayout(this);
    vl->setObjectName(QStringLiteral("verticalLayout"));
    vl->setSpacing(0);
    vl->setContentsMargins(4, 4, 4, 4);

    auto *h3 = new QHBoxLayout;
    h3->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_closeBtn = new QToolButton(this);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    h3->addStretch();
    h3->addWidget(m_closeBtn, 0, Qt::AlignRight);
    vl->addLayout(h3);
    if (hideCloseButton == 1)
        m_closeBtn->hide();

    auto *h1 = new QHBoxLayout;
    h1->setObjectName(QStringLiteral("horizontalLayout"));
    h1->setContentsMargins(-1, 0, -1, 0);
    h1->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("image"));
    m_image->setAlignment(Qt::AlignCenter);
    h1->addWidget(m_image);
    h1->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vl->addLayout(h1);

    auto *h2 = new QHBoxLayout;
    h2->setObjectName(QStringLiteral("horizontalLayout_2"));
    h2->setSpacing(0);
    h2->setContentsMargins(0, 0, -1, -1);
    h2->addStretch();
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setStyleSheet(QStringLiteral("color: rgb(228, 228, 228);\nfont: 75 11pt \"微软雅黑 Light\";"));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h2->addWidget(m_label);
    h2->addStretch();
    vl->addLayout(h2);

    m_movie = new QMovie(wGifImage(QStringLiteral("common/CustomDialog/loading")), QByteArray(), this);
    m_image->setMovie(m_movie);
    startAnimation();
}

void WaitingDialog::startAnimation()
{
    // The flag starts as true, so the constructor's call starts the movie; while it runs, further
    // calls do nothing.
    if (m_stopped) {
        m_movie->start();
        m_stopped = false;
    }
}

void WaitingDialog::stopAnimation()
{
    if (m_movie->state() == QMovie::Running)
        m_movie->stop();
    m_stopped = true;
}

void WaitingDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A translucent window gets no background of its own, so the tile paints it: grey at alpha 204
    // of 255, or 80 percent.
    p.fillRect(rect(), QColor(85, 85, 85, 204));
}

void WaitingDialog::keyPressEvent(QKeyEvent *e)
{
    // QDialog would reject and hide the tile on Escape while the wait behind it went on blocking.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- controller ----

ydWaitingDialog::ydWaitingDialog(QObject *parent)
    : QObject(parent)
    , m_window(new WaitingDialog(nullptr, 1))
{
}

ydWaitingDialog::~ydWaitingDialog()
{
    // Pending waits return as if their time limit had passed.
    for (Wait *w : m_waits) {
        // The records lie on the stacks of showAt calls that have not returned. Those calls notice
        // through their QPointer that the controller is gone and leave m_waits alone.
        w->done = true;
        w->loop->exit(-1);
    }
    if (m_window)
        m_window->deleteLater();
}

// The timer lives in a running showAt call, so the pointer must not be kept beyond that call.
QTimer *ydWaitingDialog::timer() const
{
    return m_waits.isEmpty() ? nullptr : m_waits.last()->timer;
}

void ydWaitingDialog::showWaiting(QWidget *anchor, int seconds)
{
    QPoint c;
    if (anchor) {
        c = anchor->mapToGlobal(QPoint(0, 0)) + QPoint(anchor->width() / 2, anchor->height() / 2);
    } else {
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        // The free area need not start at (0, 0), for example beside a task bar, so its corner is
        // added.
        c = a.topLeft() + QPoint(a.width() / 2, a.height() / 2);
    }
    showAt(c.x(), c.y(), seconds);
}

void ydWaitingDialog::showAtPoint(QPoint centre, int seconds)
{
    showAt(centre.x(), centre.y(), seconds);
}

// The point is the centre of the tile. Replies are handled inside this call, so handlers may call
// hideWaiting or start another wait before it returns. Without a window it returns at once.
void ydWaitingDialog::showAt(int x, int y, int seconds)
{
    if (!m_window)
        return;
    // A wait that has ended but whose caller has not returned yet (a reply
    // handler that hid the tile and asks again) no longer holds the tile up:
    // the tile is shown again for the new wait.
    bool alreadyUp = false;
    for (const Wait *w : qAsConst(m_waits))
        alreadyUp = alreadyUp || !w->done;
    alreadyUp = alreadyUp && m_window->isVisible();

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    Wait wait;
    wait.loop = &loop;
    wait.timer = &timer;
    // A pointer to a local: it has to leave the list before this call returns, unless the
    // controller and its list are gone.
    m_waits.append(&wait);
    connect(&timer, &QTimer::timeout, this, [this, &wait] { finish(&wait); });
    // The limit also covers the time needed to show the tile: 30 seconds are 30000 ms, and 0
    // expires as soon as events are processed.
    timer.start(seconds * 1000);

    if (!alreadyUp) {
        // The 130x89 tile centred on (300, 200) goes to (235, 156), as the halves are rounded down
        // to 65 and 44.
        m_window->move(x - m_window->width() / 2, y - m_window->height() / 2);
        m_window->startAnimation();
        // Modality takes effect only when a window is shown, so it is set before show.
        m_window->setWindowModality(Qt::ApplicationModal);
        m_window->show();
        m_window->activateWindow();
        m_window->raise();
    }
    // The controller may be deleted at shut-down while a wait is pending.
    const QPointer<ydWaitingDialog> self(this);
    // The wait may already have ended while the tile was being shown. An exit before exec has no
    // effect, so entering the loop then would block with nothing left to end it.
    if (!wait.done)
        loop.exec();
    timer.stop();
    // Up to this check only locals may be touched, since the members may no longer exist.
    if (!self)
        return;
    m_waits.removeOne(&wait);
    hideWindowIfIdle();
}

// Reached from the timer and from hideWaiting; whichever comes second finds the wait done and
// changes nothing. showAt does not look at the exit code, so its caller cannot tell a reply from a
// time limit.
void ydWaitingDialog::finish(Wait *w)
{
    if (w->done)
        return;
    w->done = true;
    w->timer->stop();
    w->loop->exit(-1);
    // Hidden now, not only when showAt returns, which can be much later if a reply handler is
    // still running.
    hideWindowIfIdle();
}

void ydWaitingDialog::hideWindowIfIdle()
{
    for (const Wait *w : qAsConst(m_waits))
        if (!w->done)
            return;
    if (!m_window || !m_window->isVisible())
        return;
    // The flags are handed over because setParent without them would reset the tool and frameless
    // flags.
    m_window->setParent(nullptr, m_window->windowFlags());
    m_window->stopAnimation();
    m_window->hide();
}

void ydWaitingDialog::hideWaiting()
{
    // Searched from the end, past waits that are done but not yet returned: with A open and B
    // done, A is the one ended.
    for (int i = m_waits.size() - 1; i >= 0; --i) {
        if (!m_waits[i]->done) {
            finish(m_waits[i]);
            return;
        }
    }
    hideWindowIfIdle();
}
