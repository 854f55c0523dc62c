/*
 * Lays equal tiles over the widget, maps tile positions to entries of the file list and paints the
 * current page from a thumbnail cache. The selection, the cache and the set of pending loads hold
 * positions on the current page, not list indexes, so they lose their meaning when the page, the
 * layout or the order of files changes. resizeEvent sets the layout, recomputePages derives the
 * pages from it, paintEvent requests what the cache lacks, and thumbnailReady stores the result
 * and repaints the tile. Pool threads work on copied values; the widget's state is changed on the
 * application thread.
 */
#include "ydpictureview.h"

#include "thread_handover.h"

#include "bounded_picture.h"

#include "language_text.h"
#include "localfilenames.h"
#include "widgets_env.h"
#include "ydpopupdialog.h"
#include "ydwidgetaction.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QToolTip>
#include <QUrl>

namespace {

constexpr int kShowInFolderText = 1055;
constexpr int kDeleteText = 1034;
constexpr int kSaveAsText = 1054;
const QSize kMenuItemSize(240, 40);

// Holds the one shower shared by every view, created on first use and replaced through
// setFileShower. The default opens the folder that contains the file, not the file itself.
std::function<void(const QString &)> &fileShower()
{
    static std::function<void(const QString &)> shower = [](const QString &path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    };
    return shower;
}

// Decoded and scaled off the GUI thread; a file that does not load gives a
// null image. The captures folder holds whatever was copied into it: a
// picture whose header claims more than the bound is not decoded, and a
// large one is decoded at the tile's size, not whole.
QImage loadThumbnail(const QString &path, QSize size)
{
    const QImage img = boundedpicture::readFile(path, "capture thumbnail", nullptr, size);
    // The aspect ratio is ignored so that the picture fills its tile exactly; a null image is
    // handed on as it is, which thumbnailReady recognises as a failed load.
    return img.isNull() ? img : img.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

YdPictureView::YdPictureView(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMouseTracking(false);
    contextMenu = new ydPopMenuWidget(this);
    contextMenu->setMinimumSize(30, 100);
    contextMenu->setFixedHeight(130);
    // The order of these texts fixes the indexes used in the connects below: 0 shows the folder, 1
    // deletes, 2 saves as. Delete and save as are merely passed on as signals; this widget changes
    // no file.
    const int texts[] = {kShowInFolderText, kDeleteText, kSaveAsText};
    for (int i = 0; i < 3; ++i) {
        auto *a = new YdWidgetAction(contextMenu);
        a->setText(languageText(texts[i]));
        a->setItemSize(kMenuItemSize);
        contextMenu->addAction(a);
        if (i == 0)
            contextMenu->addSeparator();
        m_actions << a;
    }
    connect(m_actions[0], &QAction::triggered, this, &YdPictureView::showInFolder);
    connect(m_actions[1], &QAction::triggered, this, &YdPictureView::ActionDelFileTrigger);
    connect(m_actions[2], &QAction::triggered, this, &YdPictureView::ActionCopyFileTrigger);
    const QImage mark(wImage(QStringLiteral("file/video_playBtn")));
    // Scaled once here instead of at each repaint. If the image is missing, m_playMark stays null
    // and paintEvent leaves the mark out.
    if (!mark.isNull())
        m_playMark = mark.scaled(playMarkSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

YdPictureView::~YdPictureView() { ++m_generation; }

void YdPictureView::setFileShower(std::function<void(const QString &)> shower) { fileShower() = std::move(shower); }

void YdPictureView::appendPictures(const QStringList &files)
{
    // Files are added at the end, so earlier files keep their positions and the thumbnails already
    // cached for the page remain right.
    pictures += files;
    recomputePages();
    if (tileRows && tileColumns && !pictures.isEmpty() && (pictures.size() - 1) / perPage() == currentPage)
        update();
}

void YdPictureView::clearPictures()
{
    pictures.clear();
    recomputePages();
}

// Translates page positions into paths, in the order in which the tiles were selected. With no
// current page (-1) the base is negative, for example -12 with 12 tiles, and the range check drops
// such positions.
QStringList YdPictureView::selectedFiles() const
{
    QStringList out;
    const int base = currentPage * perPage();
    for (int p : selection)
        if (base + p >= 0 && base + p < pictures.size())
            out << pictures.at(base + p);
    return out;
}

void YdPictureView::removePictures(const QStringList &gone)
{
    for (const QString &p : gone)
        pictures.removeOne(p);
    // recomputePages returns early when the page count is unchanged, yet the files behind the
    // removed ones have moved up. The cache and selection are therefore cleared here in any case,
    // or tiles would show the pictures of their former files.
    recomputePages();
    clearCacheAndSelection();
    update();
}

void YdPictureView::setCurPage(int page)
{
    // With no pages the upper bound is -1, so any request ends at -1, the value for no current
    // page.
    page = qMax(-1, qMin(page, pageCount - 1));
    if (page == currentPage)
        return;
    currentPage = page;
    clearCacheAndSelection();
    update();
    emit curPageChanged(page);
}

void YdPictureView::showInFolder()
{
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return;
    if (fileShower())
        fileShower()(files.first());
}

// Room for exactly one tile with its margins: 186 + 18 by 137 + 18 gives 204 by 155, from which
// resizeEvent computes one row and one column.
QSize YdPictureView::minimumSizeHint() const { return tileSize + QSize(2 * margin, 2 * margin); }

void YdPictureView::clearCacheAndSelection()
{
    thumbnailCache.clear();
    selection.clear();
    // Forgetting the pending positions lets the new page request them at once; the raised
    // generation makes thumbnailReady ignore answers still on their way for the old page.
    m_pending.clear();
    ++m_generation;
}

// The last page may be partly filled: with 25 files and 12 tiles per page, page 2 has min(12, 25 -
// 24) = 1 tile.
int YdPictureView::tilesOnPage() const
{
    if (currentPage < 0 || !perPage())
        return 0;
    return qMax(0, qMin(perPage(), pictures.size() - currentPage * perPage()));
}

// Returns the position on the page, or -1 for a gap or an unfilled tile. Callers add currentPage *
// perPage() to reach the file, and that index is valid because just the filled tiles are tested.
int YdPictureView::hitTest(QPoint p) const
{
    const int n = tilesOnPage();
    for (int g = 0; g < n && g < tileRects.size(); ++g)
        if (tileRects[g].contains(p))
            return g;
    return -1;
}

void YdPictureView::recomputePages()
{
    // Before the first layout there is no page size to divide by. Files added that early are
    // counted when resizeEvent calls this again.
    if (!tileRows || !tileColumns)
        return;
    const int count = pictures.size();
    // Rounds up: 25 files at 12 per page give (25 + 11) / 12 = 3 pages.
    const int pages = (count + perPage() - 1) / perPage();
    if (pages == pageCount)
        return;
    pageCount = pages;
    // The first files move the view from -1 to page 0, and a shrinking list pulls it back to the
    // last page. An empty list gives -1 again.
    const int page = qMax(-1, qMin(currentPage == -1 ? 0 : currentPage, pageCount - 1));
    if (page != currentPage) {
        currentPage = page;
        clearCacheAndSelection();
        update();
        // pageCount is already updated here, so a slot that asks pages() gets the new count
        // although pageCountChanged follows later.
        emit curPageChanged(currentPage);
    }
    emit pageCountChanged(pageCount);
}

void YdPictureView::resizeEvent(QResizeEvent *e)
{
    const int w = tileSize.width(), h = tileSize.height();
    // One margin is taken off first because n tiles need n + 1 margins. A width of 800 gives (800
    // - 9) / 195 = 4 columns, which take up 9 + 4 * 195 = 789 pixels.
    const int rows = (height() - margin) / (h + margin);
    const int cols = (width() - margin) / (w + margin);
    if (rows != tileRows || cols != tileColumns) {
        tileRows = qMax(0, rows);
        tileColumns = qMax(0, cols);
        clearCacheAndSelection();
        tileRects.clear();
        // Row by row, so that the index in tileRects equals the position on the page that
        // painting, hit testing and selection use.
        for (int r = 0; r < tileRows; ++r)
            for (int c = 0; c < tileColumns; ++c)
                tileRects << QRect(margin + c * (w + margin), margin + r * (h + margin), w, h);
        recomputePages();
        update();
    }
    QWidget::resizeEvent(e);
}

void YdPictureView::requestThumbnail(int position, const QString &path)
{
    // Each repaint asks again for tiles still missing; the pending set keeps that from starting a
    // second decode of the same tile.
    if (m_pending.contains(position))
        return;
    m_pending.insert(position);
    ++m_loadsStarted;
    QString source = path;
    if (videoMode) {
        // A recording is shown by its companion picture, or by a common cover when that picture
        // does not exist.
        source = coverPicturePath(path, false);
        if (!QFileInfo::exists(source))
            source = wImage(QStringLiteral("file/video_comm_cover"));
    }
    const quint64 generation = m_generation;
    const QSize size = tileSize;
    // The widget may be destroyed while the decode runs. The guarded pointer is tested on the
    // application thread, and the worker reads no member, only the copies made here.
    QPointer<YdPictureView> self(this);
    zez::startOnPool([self, generation, position, source, size] {
        const QImage img = loadThumbnail(source, size);
        zez::runOnAppThread([self, generation, position, img] {
            if (self)
                self->thumbnailReady(generation, position, img);
        });
    });
}

void YdPictureView::thumbnailReady(quint64 generation, int position, const QImage &image)
{
    // Must come before the removal below: the same position may by now be pending for another file
    // of the new generation.
    if (generation != m_generation)
        return;
    m_pending.remove(position);
    // A picture that does not load stays blank and is tried again at the
    // next repaint; asking for one here would retry without end.
    if (image.isNull())
        return;
    thumbnailCache.insert(position, image);
    update(tileRects.value(position));
}

void YdPictureView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const int n = tilesOnPage();
    const int base = currentPage * perPage();
    for (int g = 0; g < n && g < tileRects.size(); ++g) {
        const auto cached = thumbnailCache.constFind(g);
        if (cached == thumbnailCache.constEnd()) {
            // The tile stays blank for now; thumbnailReady triggers its repaint once the picture
            // is in the cache.
            requestThumbnail(g, pictures.at(base + g));
            continue;
        }
        const QRect &tile = tileRects[g];
        p.drawImage(tile, *cached);
        if (videoMode && !m_playMark.isNull())
            p.drawImage(QPoint(tile.left() + tile.width() / 2 - playMarkSize.width() / 2,
                               tile.top() + tile.height() / 2 - playMarkSize.height() / 2),
                        m_playMark);
    }
    QPen pen(QColor(255, 85, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (int g : selection) {
        if (g < 0 || g >= tileRects.size())
            continue;
        const QRect &tile = tileRects[g];
        // The 3 pixel pen runs just outside the picture: 2 pixels up and left, and 189 by 140 for
        // a tile of 186 by 137. It fits into the 9 pixel margin.
        p.drawRect(QRect(tile.topLeft() - QPoint(2, 2), QSize(tileSize.width() + 3, tileSize.height() + 3)));
    }
}

void YdPictureView::mousePressEvent(QMouseEvent *e)
{
    pressed = true;
    pressPoint = e->pos();
    const int g = hitTest(e->pos());
    // A press on a gap leaves the selection alone. On a tile, any button selects, so a right press
    // has chosen its file before the release opens the menu.
    if (g < 0)
        return;
    emit mouseClicked(pictures.at(currentPage * perPage() + g));
    if (e->modifiers() & Qt::ControlModifier) {
        if (!selection.removeOne(g))
            selection << g;
    } else {
        selection = {g};
    }
    update();
}

// Selects the tiles touched by the band between the press point and the pointer, once the pointer
// has moved far enough to count as a drag. Without Ctrl the selection is rebuilt at each move, so
// a shrinking band lets tiles go; with Ctrl tiles are only added.
void YdPictureView::mouseMoveEvent(QMouseEvent *e)
{
    if (!pressed || currentPage < 0)
        return;
    if ((e->pos() - pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    const QRect band = QRect(pressPoint, e->pos()).normalized();
    const int n = tilesOnPage();
    bool first = true;
    for (int g = 0; g < n && g < tileRects.size(); ++g) {
        if (!tileRects[g].intersects(band))
            continue;
        // Cleared at the first tile hit, not at the start, so a band that touches no tile keeps
        // the former selection.
        if (first && !(e->modifiers() & Qt::ControlModifier))
            selection.clear();
        first = false;
        if (!selection.contains(g))
            selection << g;
    }
    update();
}

void YdPictureView::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::RightButton && !selection.isEmpty())
        contextMenu->popup(QCursor::pos());
    pressed = false;
}

void YdPictureView::mouseDoubleClickEvent(QMouseEvent *e)
{
    const int g = hitTest(e->pos());
    if (g >= 0)
        emit mouseDoubleClicked(pictures.at(currentPage * perPage() + g));
}

bool YdPictureView::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const int g = hitTest(help->pos());
        if (g >= 0) {
            QToolTip::showText(help->globalPos(), fileInfoText(pictures.at(currentPage * perPage() + g)), this);
            return true;
        }
    }
    return QWidget::event(e);
}
