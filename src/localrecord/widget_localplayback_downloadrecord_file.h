#pragma once
// The export dialog of local record files: the operator picks some record
// files of one channel, an output format and a destination folder; the
// dialog checks the choice and turns it into a map from destination path to
// record file. It writes nothing itself: the caller hands the map with the
// channel to the local-file intake of the backup queue.

#include "widget_dialogbase.h"
#include "ydviews.h"

#include <QMap>
#include <QStyledItemDelegate>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class YdLocalRecordFileInfo;
class ydChannelData;

// Where an accepted export goes: the backup queue's intake for local record
// files queues one job per entry (destination path -> record).
class LocalRecordExportIntake {
public:
    virtual ~LocalRecordExportIntake() = default;
    virtual void addLocalRecordFiles(ydChannelData *channel, const QMap<QString, YdLocalRecordFileInfo *> &map) = 0;
    // The program's intake; null until one is installed (not owned).
    static LocalRecordExportIntake *instance();
    static void install(LocalRecordExportIntake *intake);
};

class YdLoDownloadFileModel : public YdTableModel {
    Q_OBJECT
public:
    static constexpr int SelectedRole = Qt::UserRole + 1024;
    enum Text { ColumnNo = 106, ColumnStart = 264, ColumnEnd = 77, ColumnSize = 245, ColumnState = 265,
                ColumnProgress = 1010, NotDownloadedText = 773, WaitingText = 774 };

    explicit YdLoDownloadFileModel(QObject *parent = nullptr);
    ~YdLoDownloadFileModel() override;

    // Takes the records and reads each file's size once.
    void setRecordFiles(const QList<YdLocalRecordFileInfo *> &records);
    const QList<int> &selectedRows() const { return m_selected; }
    // The row's file size in MiB as read by setRecordFiles; -1 when the file
    // could not be opened.
    double sizeOf(int row) const { return row >= 0 && row < m_sizes.size() ? m_sizes.at(row) : -1; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

public slots:
    void headerViewStateToTable(int state);

signals:
    void checkStateToHeaderView(int state);
    void updateSelectFileSizeReq(double mib);

private:
    QList<int> m_selected;
    QStringList m_headers;
    QList<YdLocalRecordFileInfo *> m_records;
    QList<double> m_sizes;
};

class YdLoDownloadFileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The check rectangle of column 0 in a cell.
    static QRect checkRect(const QRect &cell);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

class widget_localplayback_downloadrecord_file : public Widget_DialogBase {
    Q_OBJECT
public:
    enum Text { TitleText = 72, DownloadToText = 2687, SelectedSizeText = 771, FreeText = 899, DownloadText = 73,
                NothingSelectedText = 905, NoFolderText = 1058, NoFreeSpaceText = 1059,
                FreeSpaceUnknownText = 3528 };
    enum Format { OwnFormat = 0, AviFormat = 1, Mp4Format = 2 };

    explicit widget_localplayback_downloadrecord_file(QWidget *parent = nullptr);
    ~widget_localplayback_downloadrecord_file() override;

    void setChannelFiles(ydChannelData *channel, const QList<YdLocalRecordFileInfo *> &files);
    // Destination path -> record, once the dialog was accepted.
    QMap<QString, YdLocalRecordFileInfo *> destinationMap;

    // The parts the tests drive.
    QCheckBox *headerCheckBox() const { return m_header; }
    QTableView *table() const { return m_table; }
    YdLoDownloadFileModel *model() const { return m_model; }
    QLabel *selectedSizeLabel() const { return m_selectSize; }
    QLabel *freeSizeLabel() const { return m_freeSize; }
    QLabel *freeLabel() const { return m_free; }
    QRadioButton *radio(Format f) const;
    QPushButton *exportButton() const { return m_download; }
    QString destinationFolder() const { return m_folder; }
    void setDestinationFolder(const QString &folder);
    int format() const { return m_format; }
    double selectedMiB() const { return m_selectedMiB; }
    quint64 freeMiB() const { return m_freeMiB; }
    // Free space as the label shows it.
    static QString freeText(quint64 mib);
    static QString selectedText(double mib);
    // Reads the destination volume's free space in MiB, negative when it
    // could not be read (tests may replace it).
    static std::function<qint64(const QString &)> &freeSpaceReader();

signals:
    void headerViewStateChange(int state);

public slots:
    void headerCheckBoxRsp();
    void tableItemChangedRsp(int state);
    void updateSelectFileSizeRes(double mib);
    void selectCustomDirectory();
    void downloadFile();

private:
    void updateFreeSpace();

    ydChannelData *m_channel = nullptr;
    QList<YdLocalRecordFileInfo *> m_files;
    QString m_folder;
    int m_format = OwnFormat;
    double m_selectedMiB = 0;
    quint64 m_freeMiB = 0;
    bool m_freeKnown = false;
    YdLoDownloadFileModel *m_model = nullptr;
    YdLoDownloadFileDelegate *m_delegate = nullptr;
    QCheckBox *m_header = nullptr;
    QLabel *m_title = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_selectSize = nullptr;
    QLabel *m_free = nullptr;
    QLabel *m_freeSize = nullptr;
    QRadioButton *m_rf = nullptr;
    QRadioButton *m_avi = nullptr;
    QRadioButton *m_mp4 = nullptr;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_dirButton = nullptr;
    QPushButton *m_download = nullptr;
};
