/*
 * Puts the start-up picture, the loading animation and the repair line on one splash widget. A
 * PicturePrefetch made earlier decodes the picture on a second thread and registers itself in
 * g_prefetch; the constructor asks take() for the result and loads the file itself when nothing
 * matches. The repair slots share m_total, m_template and the hidden state of m_progress.
 */
#include "ydsplashscreen.h"

#include "event_wait.h"
#include "language_text.h"
#include "services_env.h"
#include "skin_paths.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QSvgWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// Not owned. The first prefetch registers here and its destructor clears the pointer; one made
// while another is registered is not seen by take().
YdSplashScreen::PicturePrefetch *g_prefetch = nullptr;
} // namespace

YdSplashScreen::PicturePrefetch::PicturePrefetch() : m_path(picturePath())
{
    // QImage and the resources are safe to read from any thread.
    m_image = std::async(std::launch::async, [path = m_path] { return QImage(path); });
    if (!g_prefetch)
        g_prefetch = this;
}

YdSplashScreen::PicturePrefetch::~PicturePrefetch()
{
    if (g_prefetch == this)
        g_prefetch = nullptr;
    // After a successful take() the future is no longer valid; otherwise the decoding thread is
    // waited for here.
    if (m_image.valid())
        m_image.wait();
}

QPixmap YdSplashScreen::PicturePrefetch::take(const QString &path)
{
    // get() below waits for an unfinished decode and empties the future, so a second call ends
    // here with a null pixmap.
    if (!g_prefetch || !g_prefetch->m_image.valid() || g_prefetch->m_path != path)
        return QPixmap();
    // What QPixmap(path) does: the file's image, converted as it is.
    return QPixmap::fromImage(g_prefetch->m_image.get());
}

QString YdSplashScreen::picturePath()
{
    const bool mivra = yd::services::customerFlag(2);
    return imagePath(mivra ? QStringLiteral("splash/splash_mivra") : QStringLiteral("splash/splash"));
}

void YdSplashScreen::finishOnceExposed(QWidget *window)
{
    if (window) {
        if (!window->windowHandle())
            window->createWinId();
        QWindow *handle = window->windowHandle();
        if (handle)
            zez::processEventsUntil([handle] { return handle->isExposed(); }, 1000);
    }
    // What finish() does after its own wait.
    close();
}

bool showsCustomerLogo()
{
    for (int flag : {7, 35, 48, 64, 79, 90, 93, 97, 99, 100, 101})
        if (yd::services::customerFlag(flag))
            return true;
    return false;
}

void addLeftAlignedRow(QVBoxLayout *layout, QWidget *w)
{
    auto *row = new QHBoxLayout;
    row->addWidget(w);
    row->addStretch();
    layout->addLayout(row);
}

YdSplashScreen::YdSplashScreen(QWidget *parent)
    : QSplashScreen(QPixmap())
{
    // The two-argument setParent() keeps the splash window flags; the plain one would turn the
    // screen into an embedded child.
    if (parent)
        setParent(parent, windowFlags());
    m_movie = new QMovie(gifImagePath(QStringLiteral("splash/splash_load")), QByteArray(), this);
    auto *gif = new QLabel;
    gif->setMovie(m_movie);
    m_progress = new QLabel(this);
    m_progress->setVisible(false);
    m_template = languageText(1053);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch(0);
    layout->setContentsMargins(0, 100, 0, 0);
    if (showsCustomerLogo()) {
        auto *logo = new QSvgWidget(svgImagePath(QStringLiteral("login/Logo")), this);
        addLeftAlignedRow(layout, logo);
    }
    // The large factor takes the spare height: the logo stays up, the progress line and the
    // animation go to the bottom.
    layout->addStretch(100);
    addLeftAlignedRow(layout, m_progress);
    layout->addSpacing(2);
    addLeftAlignedRow(layout, gif);
    layout->addSpacing(6);

    m_movie->start();
    const QString path = picturePath();
    QPixmap picture = PicturePrefetch::take(path);
    setPixmap(picture.isNull() ? QPixmap(path) : picture);
}

void YdSplashScreen::updateRepairLocalRecFiles(int total)
{
    m_total = total;
    if (total <= 0)
        return;
    m_progress->setText(m_template.arg(1).arg(total));
    if (!yd::services::customerFlag(5))
        m_progress->setVisible(true);
}

bool YdSplashScreen::updateCurRepairLocalRecFile(int current)
{
    // isHidden() reports an explicit hide, so a line switched on inside a screen that is not
    // visible yet still gets its text.
    if (m_progress->isHidden())
        return true;
    m_progress->setText(m_template.arg(current).arg(m_total));
    return false;
}
