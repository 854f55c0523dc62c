#pragma once
// The sightings of one hot spot's camera in a person track, twelve to a page,
// each with a play button that plays a clip of it in a playback window.

#include "emaptrackexport.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

class QLabel;
class QSpinBox;
class QTableWidget;
class YdClientSvgPushBtn;
class Widget_Playback_Fisheye;

// The sighting record of the tracking page's results.
using EmapTrackRecord = EmapTrackInfo;

class YdEmapTrackPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 12;

    explicit YdEmapTrackPopup(QWidget *parent = nullptr);

    void setTrackList(const QList<EmapTrackRecord> &list);
    // How a play finds the sighting's camera (the program's tree when unset).
    void setChannelLookup(const emaptrack::ChannelLookup &channels) { m_channels = channels; }

    // The clip of a sighting (at least 10 s, never starting before its own
    // day's midnight minus the widening) and the record search window around
    // it (600 s each side, kept to the clip's own days).
    static void clipOf(const EmapTrackRecord &r, QDateTime *begin, QDateTime *end);
    static void searchWindowOf(const QDateTime &clipBegin, const QDateTime &clipEnd, QDateTime *begin,
                               QDateTime *end);

    int currentPage() const { return m_curPage; }
    int pageCount() const { return m_pageCount; }
    QTableWidget *table() const { return m_TableWidget; }
    QLabel *totalLabel() const { return m_LabTotalPage; }
    QSpinBox *pageBox() const { return m_SpinBoxCurPage; }
    YdClientSvgPushBtn *pageButton(const char *name) const;
    QList<YdClientSvgPushBtn *> playButtons() const { return m_playIndex.keys(); }
    // The playback window a play button opened last (null before any).
    Widget_Playback_Fisheye *lastPlayback() const;

public slots:
    void openFisheyeVideo(bool b);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void OnChangePage(int page);
    void OnPageBtnClicked();
    void OnPlayBtnClicked();

private:
    void goToPage(int page);
    void refreshPage();

    QTableWidget *m_TableWidget = nullptr;
    YdClientSvgPushBtn *m_BtnFirst = nullptr;
    YdClientSvgPushBtn *m_BtnPrev = nullptr;
    QSpinBox *m_SpinBoxCurPage = nullptr;
    QLabel *m_LabTotalPage = nullptr;
    YdClientSvgPushBtn *m_BtnNext = nullptr;
    YdClientSvgPushBtn *m_BtnLast = nullptr;
    // The camera of the sightings shown (0: none).
    quint64 m_curChannel = 0;
    emaptrack::ChannelLookup m_channels;
    QList<EmapTrackRecord> m_records;
    QMap<YdClientSvgPushBtn *, int> m_playIndex;
    int m_curPage = 1;
    int m_pageCount = 1;
    // Weak: the window goes with this popup too, and then no handler of this
    // half-destroyed popup may run to forget it.
    QPointer<Widget_Playback_Fisheye> m_lastPlayback;
};
