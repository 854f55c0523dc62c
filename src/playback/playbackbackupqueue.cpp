#include "playbackbackupqueue.h"

#include "app_utils.h"
#include "dialog_base.h"
#include "language_text.h"
#include "playbackenv.h"
#include "widget_playback_downloadrecord_cut.h"
#include "widget_playback_downloadrecord_file.h"
#include "ydchanneldata.h"
#include "ydpbbackuprecordmodel.h"
#include "ydplatedelegates.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTableView>

namespace {

constexpr int kQueueTextDownload = 72;
constexpr int kQueueToastNoDownloadRight = 2426;

struct QueueButton {
    int button;
    const char *name;
    int text;
};

// texts: 2860 2861 266 39 2862 2863
const QueueButton kQueueButtons[] = {
    {PlaybackBackupQueue::StartAll, "m_startbtn", 2860},
    {PlaybackBackupQueue::StopAll, "m_stopbtn", 2861},
    {PlaybackBackupQueue::StopRow, "m_stoprowbtn", 266},
    {PlaybackBackupQueue::DeleteRow, "m_deleterowbtn", 39},
    {PlaybackBackupQueue::DeleteUnfinished, "m_undeletebtn", 2862},
    {PlaybackBackupQueue::DeleteFinished, "m_deletebtn", 2863},
};

bool queue_mayDownload(ydChannelData *channel)
{
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    if (channel && env->may(PlaybackRight::Download, channel))
        return true;
    const QString text = languageText(kQueueToastNoDownloadRight);
    env->showMessage(text.contains(QLatin1String("%1")) ? text.arg(channel ? channel->name() : QString()) : text,
                     false);
    return false;
}

} // namespace

PlaybackBackupQueue::PlaybackBackupQueue(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BackupWidget"));
    auto *layout = new QGridLayout(this);
    m_model = new ydPBBackupRecordModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("m_backuptable"));
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->horizontalHeader()->setFixedHeight(30);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(true);
    m_table->setModel(m_model);
    // Rows tall enough for the row buttons.
    m_table->verticalHeader()->setDefaultSectionSize(52);
    m_delegate = new ydPBBackUpRecordDelegate(this);
    m_table->setItemDelegate(m_delegate);
    m_table->setColumnWidth(0, 80);
    for (int c = 1; c <= 5; ++c)
        m_table->setColumnWidth(c, 200);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 0, 0);

    auto *row = new QHBoxLayout;
    row->addStretch();
    for (const QueueButton &b : kQueueButtons) {
        auto *button = new QPushButton(languageText(b.text), this);
        button->setObjectName(QLatin1String(b.name));
        button->setMinimumHeight(35);
        row->addWidget(button);
        m_buttons[b.button] = button;
    }
    layout->addLayout(row, 1, 0);

    // texts: 2865 2866 2867 2868 2869
    auto confirmed = [this](int textId) { return !m_confirm || m_confirm(textId); };
    connect(m_buttons[StartAll], &QPushButton::clicked, this, [this, confirmed] {
        if (confirmed(2865))
            m_model->startAllRecords();
    });
    connect(m_buttons[StopAll], &QPushButton::clicked, this, [this, confirmed] {
        if (confirmed(2866))
            m_model->stopAllRecords();
    });
    connect(m_buttons[StopRow], &QPushButton::clicked, this, [this] {
        if (currentRow() >= 0)
            m_model->StopSingleRecord(currentRow());
    });
    connect(m_buttons[DeleteRow], &QPushButton::clicked, this, [this, confirmed] {
        if (currentRow() >= 0 && confirmed(2869))
            m_model->DeleteSingleRecord(currentRow());
    });
    // A row's own buttons: delete asks first, stop does not.
    connect(m_delegate, &ydPBBackUpRecordDelegate::SendStopOrDeleteRecordSig, this,
            [this, confirmed](int row, bool remove) {
                if (!remove)
                    m_model->StopSingleRecord(row);
                else if (confirmed(2869))
                    m_model->DeleteSingleRecord(row);
            });
    connect(m_buttons[DeleteUnfinished], &QPushButton::clicked, this, [this, confirmed] {
        if (confirmed(2867))
            m_model->deleteRecords(false);
    });
    connect(m_buttons[DeleteFinished], &QPushButton::clicked, this, [this, confirmed] {
        if (confirmed(2868))
            m_model->deleteRecords(true);
    });
}

int PlaybackBackupQueue::currentRow() const
{
    const QModelIndex i = m_table->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// The file password that a private-format request may carry is asked by the
// record backup page; the queue downloads without one.
void PlaybackBackupQueue::addClips(const ClipMap &clips, bool) { addClipsWithPassword(clips, QString()); }

void PlaybackBackupQueue::addClipsWithPassword(const ClipMap &clips, const QString &password)
{
    ClipMap allowed;
    for (auto it = clips.cbegin(); it != clips.cend(); ++it)
        if (queue_mayDownload(it.value().channel))
            allowed.insert(it.key(), it.value());
    m_model->addRemotePlaybackBackupByTime(allowed, password);
}

void PlaybackBackupQueue::addBackupTasks(DeviceIteminfo *device, const QList<RecordBackupTask> &tasks,
                                         const QString &password)
{
    m_model->addFaceVideoBackup(device, tasks, password);
}

void PlaybackBackupQueue::addLocalFiles(ydChannelData *channel, const LocalFileMap &files)
{
    if (queue_mayDownload(channel))
        m_model->addLocalPlayBackBackupByFile(channel, files);
}

void PlaybackBackupQueue::addRecordFiles(ydChannelData *channel, const RecordFileMap &files, session_id session, bool)
{
    addRecordFilesWithPassword(channel, files, session, QString());
}

void PlaybackBackupQueue::addRecordFilesWithPassword(ydChannelData *channel, const RecordFileMap &files,
                                                     session_id session, const QString &password)
{
    if (queue_mayDownload(channel))
        m_model->addRemotePlaybackBackupByFile(channel, files, session, password);
}

void PlaybackBackupQueue::addClipRecords(const BackupClipMap &clips, const QString &password)
{
    BackupClipMap allowed;
    for (auto it = clips.cbegin(); it != clips.cend(); ++it)
        if (queue_mayDownload(it.value().channel))
            allowed.insert(it.key(), it.value());
    m_model->addClipBackup(allowed, password);
}

void PlaybackBackupQueue::addEventRecords(const EventRecordMap &records, bool remote, const QString &password)
{
    EventRecordMap allowed;
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        if (queue_mayDownload(it.key()))
            allowed.insert(it.key(), it.value());
    m_model->addEventPlaybackBackup(allowed, password, remote);
}

void PlaybackBackupQueue::install()
{
    static PlaybackDownloadWindows windows;
    PlaybackDownloadDialogs::install(&windows);
    Widget_Playback::setTabMaker(Widget_Playback::kTextBackup,
                                 [](QWidget *parent) -> QWidget * { return new PlaybackBackupQueue(parent); });
}

// ---- download windows ------------------------------------------------------------------

qint64 PlaybackDownloadWindows::clipSizeMiB(QList<YdDownload_Cut> &clips)
{
    quint64 total = 0;
    for (YdDownload_Cut &c : clips) {
        QDateTime begin = devTimeToDateTime(c.beginTime), end = devTimeToDateTime(c.endTime);
        c.size = Widget_Playback_DownloadRecord_Cut::estimateRangeSize(c.segments, begin, end);
        total += c.size;
    }
    // Any byte to download counts: a short clip is less than one MiB.
    return total == 0 ? 0 : qMax<qint64>(1, qint64(total / (1024 * 1024)));
}

int PlaybackDownloadWindows::confirmClips(QWidget *parent, const QList<YdDownload_Cut> &clips, ClipMap &chosen,
                                          bool &privateType)
{
    if (clips.isEmpty())
        return -1;
    const QTime lower = devTimeToDateTime(clips.first().beginTime).time();
    const QTime upper = devTimeToDateTime(clips.first().endTime).time();
    auto *content = new Widget_Playback_DownloadRecord_Cut(lower, upper);
    for (int i = 0; i < clips.size(); ++i)
        content->addDownloadItem(clips.at(i), i);
    if (content->InitDownloadWnd(true) <= 0) {
        delete content;
        return -1;
    }
    Dialog_Base frame(content, languageText(kQueueTextDownload), parent);
    const int result = YdPlaybackEnv::instance()->runDialog(&frame);
    if (result == 1) {
        chosen = content->result();
        privateType = content->isPrivateFormat();
    }
    return result;
}

int PlaybackDownloadWindows::confirmFiles(QWidget *parent, ydChannelData *channel, const QList<recfile_info_t> &files,
                                          session_id session, RecordFileMap &chosen, bool &privateType)
{
    if (!queue_mayDownload(channel))
        return -1;
    auto *content = new Widget_Playback_DownloadRecord_File;
    content->setDownloadSource(channel, files, session);
    Dialog_Base frame(content, languageText(kQueueTextDownload), parent);
    const int result = YdPlaybackEnv::instance()->runDialog(&frame);
    if (result == 1) {
        chosen = content->result();
        privateType = content->isPrivateFormat();
    }
    return result;
}

PlaybackDownloadWindows::LocalFileWindow &PlaybackDownloadWindows::localFileWindow()
{
    static LocalFileWindow window;
    return window;
}

int PlaybackDownloadWindows::confirmLocalFiles(QWidget *parent, ydChannelData *channel,
                                               const QList<PlaybackLocalFile> &files, LocalFileMap &chosen)
{
    if (!channel || files.isEmpty() || !localFileWindow())
        return -1;
    return localFileWindow()(parent, channel, files, chosen);
}
