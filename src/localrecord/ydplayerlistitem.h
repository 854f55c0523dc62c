#pragma once
// One row of the file player's list: an icon, the file name, the length of
// the recording (or why it cannot tell) and the file size, with a remove
// button while the pointer is over the row. Given a file it recognises the
// recording's maker from the first bytes, asks the device layer for the
// recording's begin and end, and notices encrypted files.

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class YdClientSvgPushBtn;

// What the first bytes of a local video file say it is (the numbers are the
// file player's and the file information call's kinds).
enum RecordFileKind : int {
    RecordFileOwn = 0,        // the program's own files, and every unknown content
    RecordFileHikvision = 1,  // "IMKH"
    RecordFileDahua = 2,      // "DHAV"
    RecordFileUnreadable = 5, // could not be opened for reading
};
// The kind of the file at `path`: "ALYDFile", fewer than 8 bytes or unknown
// bytes give 0; "IMKH" 1, "DHAV" 2; a file that cannot be read 5.
RecordFileKind recordFileKindOf(const QString &path);
// Size text with the unit G, M, K or B (1536 bytes read "1.5K").
QString playerFileSizeText(qint64 bytes);
// The length of a recording from begin to end as "hh:mm:ss" (a day wraps).
QString playerSpanText(qint64 seconds);

class ydPlayerListItem : public QWidget {
    Q_OBJECT
public:
    explicit ydPlayerListItem(QWidget *parent = nullptr);

    // Where the row asks for a file's begin and end (the device layer's
    // record_file_get_info by default; tests put their own).
    using FileInfoReader = std::function<int(int kind, const char *path, char *buffer, int size, const char *password)>;
    static FileInfoReader &fileInfoReader();

    void setFile(const QString &path);
    void setFileName(const QString &name);
    QString fileName() const;
    QString filePath() const { return m_path; }
    int fileKind() const { return m_kind; }
    bool isEncrypted() const { return m_encrypted; }
    void setLocked(bool locked);
    void setTimeText(const QString &text);

    QString beginTimeText() const { return m_beginTime; }
    QString endTimeText() const { return m_endTime; }
    quint32 endTimeMs() const { return m_endMs; }
    QString iconName() const { return m_icon; }
    QLabel *timeLabel() const { return m_pLabTime; }
    QLabel *sizeLabel() const { return m_pLabSize; }
    QLabel *nameLabel() const { return m_pLabName; }
    YdClientSvgPushBtn *removeButton() const { return m_pLabBtnRemote; }

signals:
    void remoteCurItem(QWidget *item);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showIcon(const QString &name);

    QLabel *m_pLabPic = nullptr;
    QLabel *m_pLabName = nullptr;
    QLabel *m_pLabTime = nullptr;
    QLabel *m_pLabSize = nullptr;
    YdClientSvgPushBtn *m_pLabBtnRemote = nullptr;
    QString m_path;
    QString m_icon;
    int m_kind = RecordFileOwn;
    QString m_beginTime, m_endTime;
    quint32 m_beginMs = 0, m_endMs = 0;
    bool m_encrypted = false;
};
