#pragma once
// The window grid of the view editor: one window (YdViewFrame) per window of
// the chosen layout, each showing as text which channel it holds and with
// which stream. Channels and groups are dropped in from the editor's channel
// tree, two windows swap by dragging one onto the other, and the right-click
// menu unbinds windows or changes a window's stream. No video plays here.

#include "previewdrag.h"
#include "ydview.h"

#include <QFrame>
#include <QHash>
#include <QPoint>

class QAction;
class QGridLayout;
class QLabel;
class ydChannelData;
class ydPopMenuWidget;
class YdVideoScreenLayout;

class YdViewFrame : public QFrame {
    Q_OBJECT
public:
    explicit YdViewFrame(QWidget *parent = nullptr);
    void setChannel(ydChannelData *channel);
    // The window's channel, looked up by its id each time: a record deleted
    // while the editor is open (a recorder that logs in again with fewer
    // channels) leaves the window empty instead of pointing at freed memory.
    ydChannelData *channel() const;
    quint64 channelId() const { return m_channelId; }
    QLabel *label() const { return m_label; }
    // The "view-ch" payload of a drag of this window.
    QMimeData *dragPayload() const;
    static const char *dragFormat() { return "view-ch"; }

signals:
    void switchViewFrame(YdViewFrame *from, YdViewFrame *to);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    QLabel *m_label = nullptr;
    quint64 m_channelId = 0;
    QPoint m_pressPos;
    quint64 m_dragId = 0;
};

class YdViewScreen : public QFrame {
    Q_OBJECT
public:
    explicit YdViewScreen(QWidget *parent = nullptr);

    void setScreenLayout(YdVideoScreenLayout *layout);
    YdVideoScreenLayout *currentLayout() const { return m_layout; }
    void setSelectedFrame(YdViewFrame *frame);
    YdViewFrame *selectedFrame() const { return m_selected; }
    const QList<YdViewFrame *> &frames() const { return m_frames; }

    // Window index -> {channel id, stream} for the windows of the layout.
    void collectChannels(ViewChannelMap &result) const;
    void bindChannelsAt(const QMap<ydChannelData *, int> &windows);
    void fillWindows(const QList<ydChannelData *> &channels, int layoutIndex, bool emitRequest);
    void placeChannel(ydChannelData *channel);
    void placeGroup(quint64 groupId);
    // A tree item dropped at `pos` (the payload already checked against the
    // drag's source): a group fills windows, a channel goes to the window
    // under the pointer.
    void dropTreeItem(const ydpreviewdrag::TreeItem &item, const QPoint &pos);
    // Refreshes the windows that show this channel (its stream changed).
    void refreshChannel(ydChannelData *channel);
    // The stream a channel has in this grid: the editor's choice, else the
    // channel's own. The choice stays here; the channel record (what the
    // live wall opens with) is not changed.
    int streamOf(const ydChannelData *channel) const;
    void setStreamOf(ydChannelData *channel, int type);

    // Enables the menu entries for the selected window; the menu, not shown.
    ydPopMenuWidget *prepareMenu();
    // "unbind", "unbindall", "main", "sub".
    QAction *menuAction(const QString &name) const;

    static constexpr int kMaxWindows = 128;

signals:
    void ChangeScreenLayoutRequest(int chCount);

public slots:
    void doSwitchViewFrame(YdViewFrame *from, YdViewFrame *to);
    void OnUnbindClick();
    void OnUnbindAllClick();
    void OnMainStreamClick();
    void OnSubStreamClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    YdViewFrame *appendFrame();
    void setStream(int type);
    QString idleBorder() const;

    QList<YdViewFrame *> m_frames;
    YdViewFrame *m_selected = nullptr;
    YdVideoScreenLayout *m_layout = nullptr;
    QGridLayout *m_grid = nullptr;
    ydPopMenuWidget *m_menu = nullptr;
    QMap<QString, QAction *> m_actions;
    QHash<quint64, int> m_streams; // channel id -> stream chosen here
};
