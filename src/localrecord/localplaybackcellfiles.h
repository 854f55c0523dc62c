#pragma once
// The file list of one local playback cell: the records its searches found,
// their times checked against the searched interval off the GUI thread, and
// their spans on the cell's row of the time line. The check works on copies
// of the records, so the cell's list is never touched while it runs; a list
// dropped or replaced meanwhile makes the check's answer void.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class YdLocalRecordFileInfo;
class Widget_LocalPlayback_TimeCtrl;

class LocalPlaybackCellFiles : public QObject {
    Q_OBJECT
public:
    struct SpanKind {
        int code;
        QColor colour;
    };
    // The time-line kind and colour of a record type.
    static SpanKind spanKindOf(int recordType);

    explicit LocalPlaybackCellFiles(QObject *parent = nullptr);
    ~LocalPlaybackCellFiles() override;

    void setWindowIndex(int index) { m_window = index; }
    int windowIndex() const { return m_window; }
    void setTimeCtrl(Widget_LocalPlayback_TimeCtrl *line) { m_line = line; }
    // The channel's device family: 1 and 2 (the other vendors' players) are
    // not checked.
    void setLoginType(int type) { m_loginType = type; }
    void setSearchRange(const QDateTime &begin, const QDateTime &end);
    void setDragSearchPending(bool on) { m_dragSearchPending = on; }
    bool dragSearchPending() const { return m_dragSearchPending; }

    // Takes the rows (owned from now on). Rows that come while a check runs
    // wait for its end.
    void addFoundFiles(const QList<YdLocalRecordFileInfo *> &rows);
    // Forgets every record and empties the time-line row.
    void clearFiles();
    // Keeps the records but takes them off the time line (the device of
    // the channel is gone).
    void dropPlacement();
    // All search answers are in: orders the files, checks them and places
    // them (repairFileFinish at the end, at once without files).
    void resetTimeCtrlBarRespone();

    const QList<YdLocalRecordFileInfo *> &files() const { return m_files; }
    int fileCount() const { return m_files.size(); }
    // Files put on the time line by the last placement.
    int placedCount() const { return m_placed; }
    bool hasFiles() const { return m_hasFiles; }
    bool isChecking() const { return m_checking; }

signals:
    void repairFileFinish();
    void doDragSearchPlay(int windowIndex);

protected:
    void customEvent(QEvent *event) override;

private:
    struct CheckRow;
    struct CheckLink;
    class CheckTask;
    class CheckDone;
    void applyCheck(quint64 generation, const QVector<CheckRow> &rows);
    void repairToUISlot();

    QList<YdLocalRecordFileInfo *> m_files;
    QList<YdLocalRecordFileInfo *> m_waiting;
    QPointer<Widget_LocalPlayback_TimeCtrl> m_line;
    QDateTime m_begin, m_end;
    int m_window = 0;
    int m_loginType = 0;
    int m_placed = 0;
    bool m_hasFiles = false;
    bool m_dragSearchPending = false;
    bool m_checking = false;
    // Bumped whenever the list is dropped: a check of an older list is void.
    quint64 m_generation = 0;
    // Shared with the checks on the pool: under its lock a check posts its
    // answer only while this object lives.
    std::shared_ptr<CheckLink> m_link;
};
