#pragma once
// The playback dialog of one repeat visitor: the visitor's snapshots on the
// left, the one-window player on the right. Choosing a snapshot (its play
// button, or the one the page opens the dialog with) plays the recording of
// its event, searched from ten minutes before to ten minutes after it within
// the event's day, with the event marked on the player's time line. The
// table waits while a search runs, and is usable again however the search
// ends, also when the player reports nothing.

#include <QPointer>
#include <QVariant>
#include <QWidget>

class DeviceIteminfo;
class QHBoxLayout;
class QTableView;
class QVBoxLayout;
class Widget_Playback_Fisheye;
class YdRepeatVisitorsTableDelegate;
class YdRepeatVisitorsTableModel;
class ydChannelData;

class YdRepeatVisitorsPlaybackWidget : public QWidget {
    Q_OBJECT
public:
    explicit YdRepeatVisitorsPlaybackWidget(DeviceIteminfo *device, QWidget *parent = nullptr);
    ~YdRepeatVisitorsPlaybackWidget() override;

    // Selects and plays the first row of that snapshot id (row 0 when none).
    void playSnapshot(const QVariant &id);
    Q_INVOKABLE void PlayVideo(int row);

    // The search window of an event [begin, end]: ten minutes either side,
    // kept within the days of begin and end.
    static void searchWindow(const QDateTime &begin, const QDateTime &end, QDateTime &from, QDateTime &to);

    QTableView *table() const { return m_pSnapInfoTable; }
    Widget_Playback_Fisheye *player() const { return m_player; }
    YdRepeatVisitorsTableDelegate *delegate() const { return m_delegate; }
    int currentRow() const { return m_currentRow; }

public slots:
    void openFisheyeVideo(bool b);

private:
    void buildForm();

    QHBoxLayout *m_layout = nullptr;
    QTableView *m_pSnapInfoTable = nullptr;
    QWidget *m_widget = nullptr;
    QVBoxLayout *m_verticalLayout = nullptr;
    QPointer<DeviceIteminfo> m_device;
    Widget_Playback_Fisheye *m_player = nullptr;
    YdRepeatVisitorsTableModel *m_model = nullptr;
    YdRepeatVisitorsTableDelegate *m_delegate = nullptr;
    int m_currentRow = -1;
};
