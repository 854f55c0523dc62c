#pragma once
// The record-file download window of the basic tab: the found records of one
// playback window with a tick per row, the container format, the target
// folder and its free space. Its download button hands the ticked records,
// each with the full path of its target file, back to the opener (which
// queues them in the backup list); the window starts no download itself.
// It holds a copy of the records, never the window's own list.

#include "playbackdownloads.h"
#include "widget_dialogbase.h"

#include <QPointer>

class DeviceIteminfo;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class YdPBDownloadFileDelegate;
class YdPBDownloadFileModel;

class Widget_Playback_DownloadRecord_File : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit Widget_Playback_DownloadRecord_File(QWidget *parent = nullptr);
    ~Widget_Playback_DownloadRecord_File() override;

    void setDownloadSource(ydChannelData *channel, const QList<recfile_info_t> &records, session_id sessid);
    bool isPrivateFormat() const { return m_format == 0; }
    const RecordFileMap &result() const { return m_result; }
    session_id session() const { return m_sessid; }

    // The chosen folder (the folder dialog ends here).
    void setTargetDir(const QString &dir);
    QString targetDir() const { return m_targetDir; }
    quint64 freeSpaceMb() const { return m_freeSpaceMb; }
    double selectedMb() const { return m_selectedMb; }

    YdPBDownloadFileModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    QCheckBox *headerBox() const { return m_headerBox; }
    QLabel *selectedSizeLabel() const { return m_selectSize; }
    QLabel *freeSizeLabel() const { return m_freeSize; }
    QPushButton *downloadButton() const { return m_download; }
    QRadioButton *formatButton(int format) const { return m_formats[qBound(0, format, 2)]; }

    // "%0.2fG" above 900 MiB, else "%0.2fM".
    static QString selectedSizeText(double mb);
    // "%02dM" up to 1000 MiB, else "%02dG" of whole GiB.
    static QString freeSpaceText(quint64 mb);

signals:
    void headerViewStateChange(int state);

public slots:
    void downloadFile();
    void headerCheckBoxRsp();
    void tableItemChangedRsp(int state);
    void updateSelectFileSizeRes(double mb);
    void selectCustomDirectory();

private:
    void refreshFreeSpace();
    void onDevLogout(qulonglong id, int reason);
    void toast(int textId);

    QPointer<ydChannelData> m_channel;
    QPointer<DeviceIteminfo> m_device;
    session_id m_sessid = 0;
    QString m_targetDir;
    quint64 m_freeSpaceMb = 0;
    double m_selectedMb = 0;
    int m_format = 0;
    RecordFileMap m_result;

    QLabel *m_title = nullptr;
    QTableView *m_table = nullptr;
    QCheckBox *m_headerBox = nullptr;
    QLabel *m_selectCaption = nullptr, *m_selectSize = nullptr;
    QLabel *m_freeCaption = nullptr, *m_freeSize = nullptr;
    QRadioButton *m_formats[3] = {};
    QLineEdit *m_folder = nullptr;
    QPushButton *m_folderButton = nullptr, *m_download = nullptr, *m_stop = nullptr;
    YdPBDownloadFileModel *m_model = nullptr;
    YdPBDownloadFileDelegate *m_delegate = nullptr;
};
