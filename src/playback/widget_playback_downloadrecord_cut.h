#pragma once
// The clip download window: one clip per playback window (a time range of
// the window's channel with a copy of its recordings). The operator narrows
// the time of day within the opener's bounds, sees the estimated size and
// the free space of the target folder, chooses the container and the folder;
// the download button hands back the clips keyed by their target paths, each
// with its range narrowed to the recordings it covers and its size from the
// estimate. The window starts no download itself.

#include "playbackdownloads.h"
#include "widget_dialogbase.h"

#include <QDateTime>
#include <QMap>
#include <QTime>
#include <QTimer>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

class Widget_Playback_DownloadRecord_Cut : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kRecalcDelayMs = 2000;

    // Invalid bounds mean none.
    Widget_Playback_DownloadRecord_Cut(const QTime &lowerBound, const QTime &upperBound, QWidget *parent = nullptr);
    ~Widget_Playback_DownloadRecord_Cut() override;

    void addDownloadItem(const YdDownload_Cut &item, int key);
    bool isPrivateFormat() const { return m_format == 0; }
    const ClipMap &result() const { return m_result; }
    const QMap<int, YdDownload_Cut> &items() const { return m_items; }

    void setTargetDir(const QString &dir);
    QString targetDir() const { return m_targetDir; }
    quint64 freeSpaceMb() const { return m_freeSpaceMb; }
    double selectedMb() const { return m_selectedMb; }

    QTimeEdit *startEdit() const { return m_startTime; }
    QTimeEdit *endEdit() const { return m_endTime; }
    QLabel *startHint() const { return m_startHint; }
    QLabel *endHint() const { return m_endHint; }
    QLabel *selectedSizeLabel() const { return m_selectSize; }
    QLabel *freeSizeLabel() const { return m_freeSize; }
    QPushButton *downloadButton() const { return m_download; }
    QRadioButton *formatButton(int format) const { return m_formats[qBound(0, format, 2)]; }
    QTimer *recalcTimer() { return &m_recalc; }
    int recalcCount() const { return m_recalcCount; }

    // Bytes of the recordings within [begin, end], each counted by the share
    // of its time inside; begin and end are narrowed to the covered span
    // when any recording meets the range.
    static quint64 estimateRangeSize(const QList<PlaybackRecordSegment> &records, QDateTime &begin, QDateTime &end);
    // "%0.2fG" above 1000 MiB, else "%0.2fM".
    static QString sizeText(double mb);

public slots:
    double InitDownloadWnd(bool binit = true);
    void downloadFile();
    void selectCustomDirectory();

private:
    void refreshFreeSpace();
    void showRange(const QTime &begin, const QTime &end, double mb, bool binit);
    void updateRangeHints();
    void onStartEdited(const QTime &t0);
    void onEndEdited(const QTime &t0);
    void scheduleRecalc();
    void toast(int textId);

    QTime m_lower, m_upper;
    QMap<int, YdDownload_Cut> m_items;
    // The range each window asked for: every recompute narrows from it.
    QMap<int, QPair<QDateTime, QDateTime>> m_asked;
    // The span the fields opened on: other times in them were typed.
    QTime m_openedBegin, m_openedEnd;
    double m_selectedMb = 0;
    quint64 m_freeSpaceMb = 0;
    QString m_targetDir;
    int m_format = 0;
    bool m_recalcAllowed = true;
    int m_recalcCount = 0;
    ClipMap m_result;
    QTimer m_recalc;

    QTimeEdit *m_startTime = nullptr, *m_endTime = nullptr;
    QLabel *m_startHint = nullptr, *m_endHint = nullptr;
    QLabel *m_selectSize = nullptr, *m_freeCaption = nullptr, *m_freeSize = nullptr;
    QRadioButton *m_formats[3] = {};
    QLineEdit *m_folder = nullptr;
    QPushButton *m_folderButton = nullptr, *m_download = nullptr, *m_stop = nullptr;
};
