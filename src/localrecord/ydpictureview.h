#pragma once
// The result grid of the local file search: the whole result list, one page
// of equal tiles drawn at a time (pictures as thumbnails, recordings as their
// companion picture with a play mark), selection by click, Ctrl+click and a
// dragged band, a context menu (show in folder, delete, save as). Thumbnails
// of the current page are decoded on the thread pool and cached until the
// page, the layout or the list changes.

#include <QImage>
#include <QMap>
#include <QPoint>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>

class ydPopMenuWidget;
class YdWidgetAction;

class YdPictureView : public QWidget {
    Q_OBJECT
public:
    explicit YdPictureView(QWidget *parent = nullptr);
    ~YdPictureView() override;

    void setMode(bool video) { videoMode = video; }
    void appendPictures(const QStringList &files);
    void clearPictures();
    QStringList selectedFiles() const;

    const QStringList &allPictures() const { return pictures; }
    int currentPageIndex() const { return currentPage; }
    int pages() const { return pageCount; }
    int rows() const { return tileRows; }
    int columns() const { return tileColumns; }
    QRect tileRect(int position) const { return tileRects.value(position); }
    QList<int> selectedPositions() const { return selection; }
    int cachedThumbnails() const { return thumbnailCache.size(); }
    int thumbnailLoads() const { return m_loadsStarted; }
    ydPopMenuWidget *menu() const { return contextMenu; }
    QList<YdWidgetAction *> menuActions() const { return m_actions; }

    // Who shows a file in the desktop's file manager (tests put their own in).
    static void setFileShower(std::function<void(const QString &)> shower);

signals:
    void pageCountChanged(int pageCount);
    void curPageChanged(int curPage);
    void mouseClicked(const QString &path);
    void mouseDoubleClicked(const QString &picture);
    void ActionDelFileTrigger();
    void ActionCopyFileTrigger();

public slots:
    void removePictures(const QStringList &pictures);
    void setCurPage(int curPage);
    void showInFolder();

protected:
    bool event(QEvent *e) override;
    QSize minimumSizeHint() const override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    int perPage() const { return tileRows * tileColumns; }
    int tilesOnPage() const;
    int hitTest(QPoint p) const;
    void recomputePages();
    void clearCacheAndSelection();
    void requestThumbnail(int position, const QString &path);
    void thumbnailReady(quint64 generation, int position, const QImage &image);

    QStringList pictures;
    int tileRows = 0, tileColumns = 0;
    int currentPage = -1;
    int pageCount = 0;
    int margin = 9;
    QSize tileSize{186, 137};
    QSize playMarkSize{38, 38};
    bool videoMode = false;
    bool pressed = false;
    QPoint pressPoint;
    QList<int> selection;
    QVector<QRect> tileRects;
    QMap<int, QImage> thumbnailCache;
    ydPopMenuWidget *contextMenu = nullptr;
    QList<YdWidgetAction *> m_actions;

    // A change of page, layout or list starts a new generation: decodes of
    // an older one are dropped when they come back.
    quint64 m_generation = 0;
    QSet<int> m_pending;
    int m_loadsStarted = 0;
    QImage m_playMark;
};
