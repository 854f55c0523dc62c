#pragma once
// The download of the recordings around chosen AI snapshots (faces, people,
// vehicles, plates, repeat visitors) of one recorder. The operator picks how
// long before and after each event to take, the file format and the folder;
// the dialog then searches the recorder's recordings once per channel over
// the hull of that channel's event windows, narrows every event's window to
// the record files found and hands one download task per event to the backup
// queue of the remote playback page. It downloads nothing itself.
//
// Searches travel to the device layer as numbers, never as addresses: an
// answer of a search that was stopped finds no context and is dropped. A
// search that never reports its end is ended by a time-out with what has
// arrived. Every item's channel must exist and the current user must be
// allowed to play back and download it. File names keep inside the chosen
// folder whatever the device and channel are called.

#include "recordbackuptask.h"
#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class DeviceIteminfo;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class YdFileComboBox;
class YdXPComboBox;
class ydDev;

// The user context of one record search: whose, which channel of which
// device. The dialog owns it until the search is stopped.
struct RecordSearchContext {
    QObject *receiver = nullptr;
    qint64 channel = 0;
    quint64 deviceId = 0;
    quintptr serial = 0;          // the number the device layer hands back
    void *handle = nullptr;
    QPointer<ydDev> connection;   // the device object the search runs on
    bool closed = false;          // its end was reported
};

class YdBackupFaceRecordWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    // How long the searches may run before the dialog ends them.
    static constexpr int kDefaultSearchTimeoutMs = 60000;

    YdBackupFaceRecordWidget(QList<QJsonObject> items, DeviceIteminfo *device, QWidget *parent = nullptr);
    ~YdBackupFaceRecordWidget() override;

    // What the program gives: the remote playback page, opened when it is
    // not (unset: the first remote playback page among the program's
    // widgets). The customer switches are the playback controls' flags.
    struct Hooks {
        std::function<QWidget *()> openPlaybackPage;
        static Hooks &get();
    };

    void setSearchTimeoutMs(int ms) { m_timeout.setInterval(ms); }

    // The events the dialog downloads, as the opener gave them.
    const QList<QJsonObject> &items() const { return m_items; }

    // ---- pure rules, for the dialog and its tests ----
    // Clips [begin, end] to the files; the estimated bytes (0: no file meets
    // the window), and begin and end narrowed to the hull of the overlaps.
    static quint64 clipToFiles(QDateTime &begin, QDateTime &end, const QList<FoundRecordFile> &files);
    // The file name of a task (without folder): channel, device, window,
    // a random id; separators and ".." taken out of the names, ":" and "-"
    // out of the whole.
    static QString taskFileName(const QString &channelName, const QString &deviceName, const QDateTime &begin,
                                const QDateTime &end, int recordFormat);
    // The absolute path of `name` in `folder`; empty when it would leave it.
    static QString pathInFolder(const QString &folder, const QString &name);
    // "yyyy-MM-dd hh:mm:ss" read as a wall-clock value (UTC, no zone rules).
    static QDateTime wallClock(const QString &text);

    // ---- state, for the opener and tests ----
    int recordFormat() const { return m_recordFormat; }
    QString targetFolder() const { return m_targetFolder; }
    int preSeconds() const { return m_preSeconds; }
    int postSeconds() const { return m_postSeconds; }
    int subStreamFlag() const { return m_subStream; }
    const QMap<qint64, RecordBackupTask> &channelRecords() const { return m_channels; }
    const QList<RecordBackupTask> &itemRecords() const { return m_itemRecords; }
    // The tasks handed over at the end (copies).
    const QList<RecordBackupTask> &handedTasks() const { return m_handed; }
    int openSearches() const { return int(m_sessions.size()); }

    QRadioButton *formatButton(int format) const;
    YdXPComboBox *preBox() const { return m_preBox; }
    YdXPComboBox *postBox() const { return m_postBox; }
    YdFileComboBox *folderBox() const { return m_folderBox; }
    QPushButton *okButton() const { return m_btnOk; }
    QPushButton *cancelButton() const { return m_btnCancel; }
    QLabel *tipsLabel() const { return m_tips; }

public slots:
    void ExitBackup();
    void DevOffLine(qulonglong ID, int chid);
    Q_INVOKABLE void StopAll() {}
    void doComboBoxTextChanged();
    void btnDownLoadOk();

protected:
    void customEvent(QEvent *event) override;

private:
    void buildForm();
    void initialise();
    void toast(const QString &text);
    bool mayDownload(qint64 channel, QString &channelName);
    void startSearch(qint64 channel, RecordBackupTask &record);
    void recordFound(RecordSearchContext *context, const QByteArray &payload, bool hasPayload);
    void finish();
    void stopSearches();
    void end(int result);

    // The form.
    QGridLayout *m_grid = nullptr;
    QLabel *m_labelRecordType = nullptr, *m_labPreplay = nullptr, *m_labPostPlay = nullptr, *m_labPath = nullptr;
    QLabel *m_tips = nullptr;
    QRadioButton *m_RFradio = nullptr, *m_AVIradio = nullptr, *m_MP4radio = nullptr;
    YdXPComboBox *m_preBox = nullptr, *m_postBox = nullptr;
    YdFileComboBox *m_folderBox = nullptr;
    QPushButton *m_btnOk = nullptr, *m_btnCancel = nullptr;

    QPointer<DeviceIteminfo> m_device;
    QString m_deviceName;
    QList<QJsonObject> m_items;
    int m_recordFormat = 0;
    QString m_targetFolder;
    int m_preSeconds = 10;
    int m_postSeconds = 10;
    QMap<qint64, RecordBackupTask> m_channels;
    std::vector<std::unique_ptr<RecordSearchContext>> m_sessions;
    QList<RecordBackupTask> m_itemRecords;
    int m_finished = 0;
    int m_subStream = 0;
    QList<RecordBackupTask> m_handed;
    QTimer m_timeout;
    bool m_ended = false;
};
