#include "ydcloseflash.h"

#include "databasewrap.h"
#include "devicerecordenv.h"
#include "language_text.h"
#include "services_env.h"
#include "skin_paths.h"
#include "yd_clock.h"
#include "yddevthread.h"
#include "alarm_tablemodel.h"
#include "ydsplashscreen.h"

#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QScreen>
#include <QSvgWidget>
#include <QTimer>
#include <QVBoxLayout>

YdCloseFlash::YdCloseFlash(QWidget *parent)
    : QFrame(parent)
{
    using yd::services::customerFlag;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdCloseFlash"));
    resize(598, 366);
    m_labText = new QLabel(this);
    m_labGif = new QLabel(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch(0);
    layout->setContentsMargins(0, 100, 0, 0);
    if (showsCustomerLogo())
        addLeftAlignedRow(layout, new QSvgWidget(svgImagePath(QStringLiteral("login/Logo")), this));
    layout->addStretch(100);
    addLeftAlignedRow(layout, m_labText);
    const bool flat = customerFlag(46);
    layout->addSpacing(flat ? 0 : 2);
    addLeftAlignedRow(layout, m_labGif);
    layout->addSpacing(flat ? 0 : 6);

    if (customerFlag(107))
        m_labText->setStyleSheet(QStringLiteral("color:#ffffff"));
    m_labText->setText(languageText(954));
    m_labText->setVisible(!customerFlag(5));
    auto *movie = new QMovie(gifImagePath(QStringLiteral("splash/splash_load")), QByteArray(), m_labGif);
    m_labGif->setMovie(movie);
    movie->start();

    m_timer = new QTimer;
    m_timer->setInterval(kPollMs);
    connect(m_timer, &QTimer::timeout, this, &YdCloseFlash::checkThreadexit);
    m_startMs = yd::Clock::instance().monotonicMs();
    m_probes = programThreadProbes();

    const QString background = customerFlag(2) ? QStringLiteral("splash/splash_mivra")
                               : flat          ? QStringLiteral("splash/splash1")
                                               : QStringLiteral("splash/splash");
    m_background = QPixmap::fromImage(QImage(imagePath(background)));
}

YdCloseFlash::~YdCloseFlash()
{
    delete m_timer;
}

QList<YdCloseFlash::ThreadProbe> YdCloseFlash::programThreadProbes()
{
    QList<ThreadProbe> probes;
    for (const char *name : {"base", "Alarm", "Local"}) {
        const QString n = QString::fromLatin1(name);
        probes.append({QStringLiteral("database ") + n, [n] { return DataBaseWrap::instance(n)->isRunning(); }});
    }
    probes.append({QStringLiteral("device worker"), [] {
                       ydDevThread *t = DeviceRecordEnv::instance()->devThread();
                       return t && t->isRunning();
                   }});
    probes.append({QStringLiteral("alarm list worker"), [] {
                       alarm_tablemodel *list = alarm_tablemodel::existing();
                       return list && list->workerRunning();
                   }});
    // The disk and scheduled-recording workers join here once their
    // subsystems are in the program; a worker that does not exist counts as
    // stopped.
    return probes;
}

void YdCloseFlash::start(QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect free = screen->availableGeometry();
        move(free.x() + (free.width() - width()) / 2, free.y() + (free.height() - height()) / 2);
    }
    show();
    m_timer->start();
}

void YdCloseFlash::checkThreadexit()
{
    if (m_done)
        return;
    QStringList running;
    for (const ThreadProbe &p : qAsConst(m_probes))
        if (p.running && p.running())
            running << p.name;
    const qint64 elapsed = yd::Clock::instance().monotonicMs() - m_startMs;
    if (!running.isEmpty()) {
        if (m_upperBoundMs > 0 && elapsed > m_upperBoundMs) {
            m_done = true;
            m_timer->stop();
            qCritical().noquote() << "closing: threads still running after" << elapsed << "ms:"
                                  << running.join(QStringLiteral(", "));
            emit threadsHung(running);
        }
        return;
    }
    if (elapsed <= kMinimumShowMs)
        return;
    m_done = true;
    m_timer->stop();
    emit closeMain();
    close();
}

void YdCloseFlash::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_background.isNull())
        painter.drawPixmap(0, 0, m_background.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
}
