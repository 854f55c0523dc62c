#pragma once
// The flat channel list of one device: in device-login mode the live page's
// side panel (rows are the login device's channels by number, with a stream
// menu and drags onto the wall), and the checkable channel list of the
// dialogs that pick channels of one device.

#include <QListWidget>
#include <QPoint>

#include <functional>

class DeviceIteminfo;
class QAction;
class QDrag;
class QMenu;
class ydChannelData;

class PreviewDevList : public QListWidget {
    Q_OBJECT
public:
    // `loginDevice` and its channels in device-login mode; null otherwise.
    explicit PreviewDevList(QWidget *parent = nullptr, DeviceIteminfo *loginDevice = nullptr,
                            const QList<ydChannelData *> &loginChannels = {});

    void addDeviceChannels(DeviceIteminfo *device, bool numberedNames);
    void checkedRows(QList<int> &rows) const;
    void setCheckedRows(const QList<int> &rows);
    void setItems(const QList<ydChannelData *> &channels);

    QMenu *streamMenu() const { return m_menu; }
    QAction *mainAction() const { return m_main; }
    QAction *subAction() const { return m_sub; }
    QAction *mobileAction() const { return m_mobile; }
    // Sets the menu's entries for the channel of `row`; false when there is
    // no menu for that row (no such channel, or not device-login mode).
    bool prepareMenu(int row);
    ydChannelData *channelOfRow(int row) const;
    // Runs the channel drags (the drag loop by default; tests hand the drag
    // on themselves, the offscreen platform has no drag loop).
    using DragRunner = std::function<Qt::DropAction(QDrag *)>;
    static void setDragRunner(DragRunner runner);

public slots:
    void updateItemIcon(int chNo);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QListWidgetItem *makeRow(ydChannelData *ch, const QString &text, bool checkable, int type);

    DeviceIteminfo *m_device;
    QList<ydChannelData *> m_channels;
    QMenu *m_menu = nullptr;
    QAction *m_main = nullptr;
    QAction *m_sub = nullptr;
    QAction *m_mobile = nullptr;
    QPoint m_pressPos;
};
