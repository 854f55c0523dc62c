#pragma once
// The backup window of the event tab: the ticked event records with their
// channels, their total size, the container format and the target folder.
// Its confirmation gives every record the full path of its target file and
// hands copies back to the opener (which queues them in the backup list);
// the window starts no download itself.

#include "widget_dialogbase.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QMultiMap>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class YdFileComboBox;
class ydChannelData;

// One row of the event list as the backup takes it.
struct recordInfo {
    recordInfo(qint32 first = 0, qint32 second = 0, const QString &localFile = QString());

    quint32 recordType = 0;
    quint32 size = 0;              // bytes
    quint32 subTypes[4] = {0, 0, 0, 0};
    quint32 index = 0;
    int unionFlag = 0;
    QByteArray descriptor;         // the record's detail block as the search gave it
    quint64 copyNumber = 0;        // the device layer's number of the found record
    qint32 extra[2] = {0, 0};      // the constructor's two values: disk event id, record id
    QJsonArray recordTypeEx;
    QString recordTypeNames;
    QString dateText;              // "dd/MM/yyyy"
    QString beginText, endText;    // "hh:mm:ss"
    qint64 channelNumber = 0;
    QString localFilePath;
    QString targetPath;
    quint8 marks[4] = {0, 255, 255, 255}; // locked, then the play, backup and lock cell states

    // What the event list shows and acts on besides.
    QString typeText;              // the device's type name, or the local type's letter code
    quint64 deviceKey = 0;
    quint64 recordTypeFull = 0;    // the row's own "type" (device) or local record type
    QDateTime begin;               // before clipping
    quint64 fileRowId = 0;         // local index row
    void *searchSession = nullptr; // the device search that found it
    quint32 searchRecordType = 0;  // the search's "record type"

    // The row's range on its date. An end before the begin lies on the next
    // day: the recording ran through a midnight of the search.
    QDateTime beginAt() const;
    QDateTime endAt() const;
    qint32 diskEventId() const { return extra[0]; }
    qint32 recordId() const { return extra[1]; }
    bool locked() const { return marks[0] != 0; }
    void setLocked(bool on) { marks[0] = on ? 1 : 0; }
};

using EventRecordMap = QMultiMap<ydChannelData *, recordInfo>;

class YdEventDownloadWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit YdEventDownloadWidget(QWidget *parent = nullptr);
    ~YdEventDownloadWidget() override;

    // channels[i] is the channel of records[i].
    void setRecords(const QList<ydChannelData *> &channels, const QList<recordInfo> &records);
    bool isPrivateFormat() const { return m_format == 0; }
    const EventRecordMap &result() const { return m_result; }
    double totalMb() const { return m_totalMb; }
    bool remote = true;

    YdFileComboBox *folderBox() const { return m_folder; }
    QLabel *sizeLabel() const { return m_size; }
    QPushButton *confirmButton() const { return m_confirm; }
    QRadioButton *formatButton(int format) const { return m_formats[qBound(0, format, 2)]; }

    // "%0.2fGB" above 900 MiB, else "%0.2fMB".
    static QString totalText(double mb);

public slots:
    void btnDownLoadOk();
    void doComboBoxTextChanged();

private:
    double m_totalMb = 0;
    QString m_targetDir;
    QList<ydChannelData *> m_channels;
    QList<recordInfo> m_records;
    int m_format = 0;
    EventRecordMap m_result;

    QRadioButton *m_formats[3] = {};
    QLabel *m_size = nullptr, *m_progressTitle = nullptr;
    YdFileComboBox *m_folder = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_confirm = nullptr;
};
