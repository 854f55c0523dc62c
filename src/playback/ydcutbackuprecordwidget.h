#pragma once
// The clip backup window of the record backup page: the channels the page's
// time control selected, each with the recorded spans found for it, over the
// searched range. The operator narrows the date and time range within the
// searched one, sees the estimated size and the free space of the target
// folder, chooses the container and the folder; after acceptance resultMap
// gives each channel's record, narrowed and sized, under its target path.
// The window holds its own copies of the records and starts no download.

#include "widget_dialogbase.h"

#include <QColor>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTimer>

#include <array>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ydChannelData;

// One recorded span of a channel on the backup page.
struct BackupTimeSegment {
    QDateTime begin, end;
    quint32 size = 0; // bytes
    QColor colour;    // invalid when the type names named no known kind
    quint32 type = 0;
    std::array<quint32, 4> newTypes{{0, 0, 0, 0}};
};

// One channel of the backup page with its recorded spans.
struct BackupChannelRecord {
    QDateTime begin, end;          // the range to back up (filled by the clip window)
    ydChannelData *channel = nullptr;
    QList<BackupTimeSegment> segments;
    quint64 session = 0;           // the channel's search session
    quint64 size = 0;              // estimated bytes of the range
    quint32 index = 0;
    int streamType = 0;
    int unionFlag = 1;
    quint32 recordTypeBits = 0;
    QJsonArray extendedTypes;
    QString recordTypeNames;
};

using BackupClipMap = QMap<QString, BackupChannelRecord>;

class ydCutBackupRecordWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kRecalcDelayMs = 2000;

    ydCutBackupRecordWidget(const QDateTime &searchBegin, const QDateTime &searchEnd, const QDateTime &downloadStart,
                            const QDateTime &downloadEnd, const QList<BackupChannelRecord> &records,
                            QWidget *parent = nullptr);

    bool isPrivateFormat() const { return m_format == 0; }
    BackupClipMap resultMap() const;
    const QList<BackupChannelRecord> &records() const { return m_records; }
    double total() const { return m_total; }

    void setTargetDir(const QString &dir);
    quint64 freeMb() const { return m_freeMb; }

    QDateTimeEdit *startEdit() const { return m_start; }
    QDateTimeEdit *endEdit() const { return m_end; }
    QLabel *startHint() const { return m_startHint; }
    QLabel *endHint() const { return m_endHint; }
    QLabel *sizeLabel() const { return m_size; }
    QLabel *freeLabel() const { return m_freeSize; }
    QPushButton *confirmButton() const { return m_confirm; }
    QRadioButton *formatButton(int format) const { return m_formats[qBound(0, format, 2)]; }
    QTimer *recalcTimer() { return &m_recalc; }

    // "%0.2fG" above 1000 MiB, else "%0.2fM"; the free space "%02dM" up to
    // 1000 MiB, else "%0.2fG".
    static QString sizeText(double mb);
    static QString freeText(quint64 mb);

public slots:
    double updateSelectedSize();
    void downloadFile();
    void selectCustomDirectory();

private:
    void refreshFreeSpace();
    void updateRangeHints();
    void onStartChanged(const QDateTime &t0);
    void onEndChanged(const QDateTime &t0);
    void scheduleRecalc();
    void toast(int textId);

    QDateTime m_searchBegin, m_searchEnd;
    QList<BackupChannelRecord> m_records;
    double m_total = 0;
    quint64 m_freeMb = 0;
    QString m_targetDir;
    bool m_recalcAllowed = true;
    int m_format = 0;
    QTimer m_recalc;

    QDateTimeEdit *m_start = nullptr, *m_end = nullptr;
    QLabel *m_startHint = nullptr, *m_endHint = nullptr;
    QLabel *m_size = nullptr, *m_freeCaption = nullptr, *m_freeSize = nullptr;
    QRadioButton *m_formats[3] = {};
    QLineEdit *m_folder = nullptr;
    QPushButton *m_folderButton = nullptr, *m_confirm = nullptr;
};
