#include "ydplayvideobackupwidget.h"

#include "json_document.h"
#include "yddocksidebar.h"

#include "dialog_base.h"
#include "language_text.h"
#include "passwordprompts.h"
#include "skin_paths.h"
#include "playbackenv.h"
#include "previewenv.h"
#include "ydchanneldata.h"
#include "yddatetimeedit.h"
#include "ydlineedit.h"
#include "ydplaybackmodeldelege.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"
#include "ydvideotimecontrol.h"
#include "widget_dialogbase.h"
#include "widget_playback_searchconfig.h"
#include "yd_clock.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kPageTextBegin = 264;
constexpr int kPageTextEnd = 77;
constexpr int kPageTextSearch = 475;
constexpr int kPageTextBackup = 757;
constexpr int kPageTextDownloadTitle = 72;
constexpr int kPageTextPrompt = 107;
constexpr int kPageTextEncryptQuestion = 2399;
constexpr int kPageTextPasswordTitle = 2401;
constexpr int kPageToastBadRange = 473;
constexpr int kPageToastTooMany = 282;
constexpr int kPageToastNoDownloadRight = 2426;
constexpr int kPageTextSearchOptions = 763;
constexpr int kPagePersianLanguage = 0x200000;
constexpr int kPagePasswordMin = 6, kPagePasswordMax = 32;

BackupWindowRecord page_timeLineRecord(const BackupChannelRecord &r)
{
    BackupWindowRecord w;
    w.begin = r.begin;
    w.end = r.end;
    for (const BackupTimeSegment &s : r.segments) {
        RecordSegment seg;
        seg.begin = s.begin;
        seg.end = s.end;
        seg.colour = s.colour;
        w.segments << seg;
    }
    return w;
}

// The option panel's type lists as the search sends them.
QJsonArray page_jsonArrayOf(const Json::Value &v)
{
    if (!v.isArray() || v.empty())
        return {};
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return yd::json::parse(QByteArray::fromStdString(Json::writeString(b, v))).array();
}

} // namespace

ydPlayVideoBackupWidget::ydPlayVideoBackupWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BackupWidget"));
    resize(1243, 765);
    m_search = new BackupRecordSearch(this);
    // A Persian month spans two Gregorian ones: the month searches ask both.
    m_search->setPersianCalendar(YdPreviewEnv::instance()->settingInt(
                                     QStringLiteral("function-customize/LanguageCurrent"), 1) == kPagePersianLanguage);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(1, 1);

    // Left: channels, the searched range and the search button.
    auto *left = m_left = new QFrame(this);
    left->setObjectName(QStringLiteral("m_pLayoutLeft"));
    left->setFixedWidth(270);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(6);
    m_filter = new ydBaseLineEdit(left);
    m_filter->setObjectName(QStringLiteral("m_fiterChannel"));
    m_filter->setMinimumHeight(35);
    m_filter->setPlaceholderText(languageText(kPageTextSearch));
    m_filter->setClearButtonEnabled(true);
    QAction *filterAction =
        m_filter->addAction(QIcon(imagePath(QStringLiteral("preview/Zoom"))), QLineEdit::TrailingPosition);
    leftLayout->addWidget(m_filter);
    ydTreeModel *tree = Widget_Playback::hooks().tree ? Widget_Playback::hooks().tree() : nullptr;
    if (YdPlaybackEnv::instance()->deviceLoginMode()) {
        m_filter->hide();
        buildChannelBoxes(left);
    } else if (tree) {
        buildChannelTree(left, tree);
        connect(filterAction, &QAction::triggered, this, &ydPlayVideoBackupWidget::FilterOrg);
        connect(m_filter, &QLineEdit::textChanged, this, &ydPlayVideoBackupWidget::FilterOrg);
    } else {
        m_filter->hide();
    }
    auto *beginLabel = new QLabel(languageText(kPageTextBegin), left);
    beginLabel->setObjectName(QStringLiteral("label"));
    m_dateStart = new YdDateTimeEdit(left);
    m_dateStart->setObjectName(QStringLiteral("m_pDateStart"));
    m_dateStart->setMinimumHeight(35);
    auto *endLabel = new QLabel(languageText(kPageTextEnd), left);
    endLabel->setObjectName(QStringLiteral("label_2"));
    m_dateEnd = new YdDateTimeEdit(left);
    m_dateEnd->setObjectName(QStringLiteral("m_pDateEnd"));
    m_dateEnd->setMinimumHeight(35);
    const QDate today = yd::Clock::instance().now().date();
    m_dateStart->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    m_dateEnd->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    auto *configRow = new QHBoxLayout;
    auto *configLabel = new QLabel(languageText(kPageTextSearchOptions), left);
    configLabel->setObjectName(QStringLiteral("m_pSearchConfigLab"));
    m_btnSearchConfig = new QPushButton(left);
    m_btnSearchConfig->setObjectName(QStringLiteral("m_pBtnSearchConfig"));
    m_btnSearchConfig->setMinimumHeight(35);
    m_btnSearchConfig->setIcon(QIcon(imagePath(QStringLiteral("playback/FilterBtn"))));
    m_btnSearchConfig->setToolTip(languageText(kPageTextSearchOptions));
    configRow->addWidget(configLabel);
    configRow->addWidget(m_btnSearchConfig);
    m_btnSearch = new QPushButton(languageText(kPageTextSearch), left);
    m_btnSearch->setObjectName(QStringLiteral("m_pBtnSearch"));
    m_btnSearch->setMinimumHeight(35);
    leftLayout->addWidget(beginLabel);
    leftLayout->addWidget(m_dateStart);
    leftLayout->addWidget(endLabel);
    leftLayout->addWidget(m_dateEnd);
    leftLayout->addLayout(configRow);
    leftLayout->addWidget(m_btnSearch);
    if (m_boxes.isEmpty() && !m_treeView)
        leftLayout->addStretch(1);
    // The left frame folds away into a side bar, so that the time line and
    // the tasks get the page's width.
    m_sideBar = new YdDockSideBar(this);
    m_sideBar->setContentWidget(left);
    grid->addWidget(m_sideBar, 0, 0);

    // Right: the time line with the backup button above the task queue.
    auto *right = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    m_calendar = new YdCalendar(this);
    m_calendar->setObjectName(QStringLiteral("m_Calendar"));
    m_calendar->hide();
    top->addWidget(m_calendar, 1);
    auto *lineColumn = new QVBoxLayout;
    m_timeLine = new ydVideoTimeControl(this);
    m_timeLine->setObjectName(QStringLiteral("m_VideoTimeWidget"));
    lineColumn->addWidget(m_timeLine, 1);
    auto *backupRow = new QHBoxLayout;
    m_downloadStart = new YdDateTimeEdit(this);
    m_downloadStart->setObjectName(QStringLiteral("m_pStartDownloadTime"));
    m_downloadStart->hide();
    m_downloadEnd = new YdDateTimeEdit(this);
    m_downloadEnd->setObjectName(QStringLiteral("m_pEndDownloadTime"));
    m_downloadEnd->hide();
    backupRow->addWidget(m_downloadStart);
    backupRow->addWidget(m_downloadEnd);
    backupRow->addStretch(1);
    m_btnBackup = new QPushButton(languageText(kPageTextBackup), this);
    m_btnBackup->setObjectName(QStringLiteral("m_backuprecordbtn"));
    m_btnBackup->setMinimumHeight(35);
    backupRow->addWidget(m_btnBackup);
    lineColumn->addLayout(backupRow);
    top->addLayout(lineColumn, 5);
    right->addLayout(top, 1);
    m_queue = new PlaybackBackupQueue(this);
    m_queue->setObjectName(QStringLiteral("m_backupqueue"));
    m_queue->setConfirmation([this](int textId) { return askConfirmation(textId); });
    right->addWidget(m_queue, 2);
    grid->addLayout(right, 0, 1);

    // The search options pop up beside their button; the backup mode hides
    // their time fields (the range is the page's own).
    m_options = YdPlaybackEnv::instance()->deviceLoginMode() ? createSearchConfig(this)
                                                             : new Widget_Playback_Option(this);
    m_options->setWindowFlags(Qt::Popup);
    m_options->setPageMode(5);
    m_options->hide();
    connect(m_btnSearchConfig, &QPushButton::clicked, this, &ydPlayVideoBackupWidget::openSearchConfig);
    connect(m_btnSearch, &QPushButton::clicked, this, &ydPlayVideoBackupWidget::searchRecFilesByDay);
    connect(m_btnBackup, &QPushButton::clicked, this, &ydPlayVideoBackupWidget::DownloadSelectRecord);
    connect(m_dateStart, &YdDateTimeEdit::monthChanged, this, &ydPlayVideoBackupWidget::searchRecFilesByMonth);
    connect(m_dateEnd, &YdDateTimeEdit::monthChanged, this, &ydPlayVideoBackupWidget::searchRecFilesByMonth);
    connect(m_search, &BackupRecordSearch::BackupStartDialog, this, &ydPlayVideoBackupWidget::BackupStartDialog);
    connect(m_search, &BackupRecordSearch::BackupEndDialog, this, &ydPlayVideoBackupWidget::BackupEndDialog);
    connect(m_search, &BackupRecordSearch::searchButtonEnabled, m_btnSearch, &QPushButton::setEnabled);
    connect(m_search, &BackupRecordSearch::rowsReady, this, &ydPlayVideoBackupWidget::showRows);
    connect(m_search, &BackupRecordSearch::recordDaysReady, this, &ydPlayVideoBackupWidget::markRecordDays);
    connect(m_search, &BackupRecordSearch::monthMarksReady, this, [this](const QList<QDate> &days, bool fromStart) {
        YdDateTimeEdit *edit = fromStart ? m_dateStart : m_dateEnd;
        for (const QDate &d : days)
            edit->markRecordDay(d);
    });
    connect(m_calendar, &YdCalendar::dateChanged, this, [this](QDate d) { m_timeLine->timeLine()->setDate(d); });
    // The stretch marked on the time line is what a backup takes.
    connect(m_timeLine, &ydVideoTimeControl::SendIntervalSing, this, [this](QDateTime begin, QDateTime end) {
        const QSignalBlocker a(m_downloadStart), b(m_downloadEnd);
        m_downloadStart->setDateTime(begin);
        m_downloadEnd->setDateTime(end);
    });
}

void ydPlayVideoBackupWidget::install()
{
    PlaybackBackupQueue::install();
    Widget_Playback::setTabMaker(Widget_Playback::kTextBackup,
                                 [](QWidget *parent) -> QWidget * { return new ydPlayVideoBackupWidget(parent); });
}

void ydPlayVideoBackupWidget::toast(int textId)
{
    YdPlaybackEnv::instance()->showMessage(languageText(textId), false);
}

// ---- channels --------------------------------------------------------------------------

void ydPlayVideoBackupWidget::buildChannelBoxes(QWidget *frame)
{
    const QList<ydChannelData *> channels = YdPlaybackEnv::instance()->loginDeviceChannels();
    auto *boxFrame = new QFrame;
    auto *boxGrid = new QGridLayout;
    boxGrid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < channels.size(); ++i) {
        auto *box = new QCheckBox(channels.at(i) ? channels.at(i)->name() : QString(), boxFrame);
        box->setAttribute(Qt::WA_LayoutUsesWidgetRect);
        connect(box, &QCheckBox::clicked, this, &ydPlayVideoBackupWidget::onChannelBoxClicked);
        boxGrid->addWidget(box, i / 2, i % 2);
        m_boxes << box;
        m_boxChannels << channels.at(i);
    }
    auto *frameLayout = new QVBoxLayout(boxFrame);
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(5, 3, 0, 0);
    frameLayout->addLayout(boxGrid);
    frameLayout->addStretch(1);
    auto *area = new QScrollArea(frame);
    area->setWidgetResizable(true);
    area->setWidget(boxFrame);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    static_cast<QVBoxLayout *>(frame->layout())->addWidget(area, 1);
}

void ydPlayVideoBackupWidget::onChannelBoxClicked()
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    int checked = 0;
    for (QCheckBox *b : m_boxes)
        if (b->isChecked() && ++checked > kMaxChannels) {
            if (box)
                box->setChecked(false);
            toast(kPageToastTooMany);
            return;
        }
}

void ydPlayVideoBackupWidget::buildChannelTree(QWidget *frame, ydTreeModel *tree)
{
    m_treeView = new YdTreeView(frame);
    m_treeView->setObjectName(QStringLiteral("m_backupTree"));
    m_treeView->setFocusPolicy(Qt::NoFocus);
    m_treeView->setIconSize(QSize(24, 24));
    m_treeView->setChannelDragEnabled(true);
    m_treeView->setDeviceDragEnabled(true);
    m_treeView->setMouseTracking(true);
    m_treeView->header()->setStretchLastSection(true);
    m_treeView->header()->hide();
    m_proxy = new ydTreeModelProxy(true, this);
    m_proxy->setFilterMode(1);
    m_proxy->setDynamicSortFilter(true);
    m_proxy->setSourceModel(tree);
    m_treeView->setModel(m_proxy);
    m_treeView->setProxyModel(m_proxy);
    // Mode 5: the tree's boxes check channels for backup.
    auto *delegate = new YdPlayBackModelDelege(5, this);
    delegate->setProxyModel(m_proxy);
    m_treeView->setItemDelegate(delegate);
    static_cast<QVBoxLayout *>(frame->layout())->addWidget(m_treeView, 1);
    connect(tree, &ydTreeModel::UpdataBackupView, m_treeView->viewport(), qOverload<>(&QWidget::update));
    connect(m_treeView, &QTreeView::doubleClicked, this, &ydPlayVideoBackupWidget::onTreeViewDoubleClicked);
}

void ydPlayVideoBackupWidget::FilterOrg()
{
    if (!m_proxy)
        return;
    const QString text = m_filter->text();
    m_proxy->setSearchExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    m_proxy->update();
    m_treeView->collapseAll();
    // The groups and devices holding a match open one level.
    const QMap<QModelIndex, int> found = m_proxy->findChannelsByName(text);
    for (auto it = found.begin(); it != found.end(); ++it)
        if (it.value() == 1 || it.value() == 3)
            openTreeRows(m_treeView, m_proxy->mapFromSource(it.key()), 1);
}

void ydPlayVideoBackupWidget::onTreeViewDoubleClicked(const QModelIndex &index)
{
    if (!index.isValid() || !m_proxy)
        return;
    const int type = ydTreeModel::itemTypeOf(m_proxy->mapToSource(index));
    if (type == YdItemType::Channel || type == YdItemType::Root)
        return;
    m_treeView->setExpanded(index, !m_treeView->isExpanded(index));
}

QList<ydChannelData *> ydPlayVideoBackupWidget::chosenChannels() const
{
    if (YdPlaybackEnv::instance()->deviceLoginMode()) {
        QList<ydChannelData *> out;
        for (int i = 0; i < m_boxes.size(); ++i)
            if (m_boxes.at(i)->isChecked() && m_boxChannels.at(i))
                out << m_boxChannels.at(i);
        return out;
    }
    ydTreeModel *tree = Widget_Playback::hooks().tree ? Widget_Playback::hooks().tree() : nullptr;
    QList<ydChannelData *> out;
    if (tree)
        tree->backupChannels(out);
    return out.mid(0, kMaxChannels);
}

// ---- searches --------------------------------------------------------------------------

void ydPlayVideoBackupWidget::openSearchConfig()
{
    const QPoint p = m_left->mapToGlobal(m_btnSearchConfig->pos());
    m_options->move(p.x() + m_btnSearchConfig->width() + 7, p.y() - m_options->height() + 85);
    m_options->show();
}

void ydPlayVideoBackupWidget::prepareSearch()
{
    BackupRecordSearch::Options o;
    o.recordType = quint32(m_options->recordTypeBits(false));
    o.cameraRecordType = quint32(m_options->recordTypeBits(true));
    o.recordTypeEx = page_jsonArrayOf(m_options->recordTypeEx());
    o.recordTypeArr = page_jsonArrayOf(m_options->recordTypeArr());
    o.subStream = m_options->streamTypeText(false) != QLatin1String("main stream");
    m_search->setOptions(o);
    m_search->setChosenChannels(chosenChannels());
    m_search->setRange(m_dateStart->dateTime(), m_dateEnd->dateTime());
}

void ydPlayVideoBackupWidget::searchRecFilesByDay()
{
    prepareSearch();
    m_search->searchRecFilesByDay();
}

void ydPlayVideoBackupWidget::searchRecFilesByMonth(QDate date)
{
    const bool fromStart = sender() == m_dateStart;
    (fromStart ? m_dateStart : m_dateEnd)->clearRecordMarks();
    prepareSearch();
    m_search->searchRecFilesByMonth(date, fromStart);
}

void ydPlayVideoBackupWidget::showRows(const QList<BackupChannelRecord> &rows)
{
    m_calendar->clearRecordMarks();
    m_timeLine->clearRows();
    m_shown = rows.mid(0, ydVideoTimeControl::kRows);
    m_shownChannels.clear();
    for (int i = 0; i < m_shown.size(); ++i) {
        m_shownChannels << m_shown.at(i).channel;
        m_timeLine->setRowRecord(i, page_timeLineRecord(m_shown.at(i)));
    }
}

void ydPlayVideoBackupWidget::markRecordDays(const QList<QDate> &days)
{
    for (const QDate &d : days)
        m_calendar->markRecordDay(d);
    if (!days.isEmpty() && days.first().isValid()) {
        m_calendar->setSelectedDate(days.first());
        m_timeLine->timeLine()->setDate(days.first());
        m_timeLine->TimeToPoint(true, true);
    }
}

// ---- backups ---------------------------------------------------------------------------

bool ydPlayVideoBackupWidget::askConfirmation(int textId)
{
    auto *box = new Widget_ConfirmBox(languageText(textId));
    Dialog_Base frame(box, languageText(kPageTextPrompt), this);
    return YdPlaybackEnv::instance()->runDialog(&frame) == 0;
}

std::optional<QString> ydPlayVideoBackupWidget::askDownloadPassword(bool encrypt)
{
    if (!encrypt || !askConfirmation(kPageTextEncryptQuestion))
        return QString();
    auto *prompt = new ydinputpsdwidget;
    prompt->setLengthRange(kPagePasswordMin, kPagePasswordMax);
    Dialog_Base frame(prompt, languageText(kPageTextPasswordTitle), this);
    if (YdPlaybackEnv::instance()->runDialog(&frame) != 1)
        return std::nullopt;
    return prompt->password;
}

void ydPlayVideoBackupWidget::DownloadSelectRecord()
{
    const QDateTime begin = m_downloadStart->dateTime(), end = m_downloadEnd->dateTime();
    if (!begin.isValid() || !end.isValid() || !(begin < end)) {
        toast(kPageToastBadRange);
        return;
    }
    // Rows of channels deleted since the search have nothing to back up.
    QList<BackupChannelRecord> rows;
    for (int i = 0; i < m_shown.size(); ++i)
        if (!m_shown.at(i).segments.isEmpty() && m_shownChannels.value(i))
            rows << m_shown.at(i);
    auto *clip = new ydCutBackupRecordWidget(m_search->searchBegin(), m_search->searchEnd(), begin, end, rows);
    Dialog_Base frame(clip, languageText(kPageTextDownloadTitle), this);
    if (YdPlaybackEnv::instance()->runDialog(&frame) != 1)
        return;
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    for (const BackupChannelRecord &r : rows) {
        if (!r.channel || env->may(PlaybackRight::Download, r.channel))
            continue;
        env->showMessage(languageText(kPageToastNoDownloadRight).arg(r.channel->name(), 0, QLatin1Char(' ')), false);
        return;
    }
    const std::optional<QString> password = askDownloadPassword(clip->isPrivateFormat());
    if (!password)
        return;
    m_queue->addClipRecords(clip->resultMap(), *password);
}

void ydPlayVideoBackupWidget::addClips(const ClipMap &clips, bool encrypt)
{
    if (const std::optional<QString> password = askDownloadPassword(encrypt))
        m_queue->addClipsWithPassword(clips, *password);
}

void ydPlayVideoBackupWidget::addLocalFiles(ydChannelData *channel, const LocalFileMap &files)
{
    m_queue->addLocalFiles(channel, files);
}

void ydPlayVideoBackupWidget::addRecordFiles(ydChannelData *channel, const RecordFileMap &files, session_id session,
                                             bool encrypt)
{
    if (const std::optional<QString> password = askDownloadPassword(encrypt))
        m_queue->addRecordFilesWithPassword(channel, files, session, *password);
}

void ydPlayVideoBackupWidget::addEventPlaybackBackup(const EventRecordMap &records, bool remote, bool encrypt)
{
    if (const std::optional<QString> password = askDownloadPassword(encrypt))
        m_queue->addEventRecords(records, remote, *password);
}

void ydPlayVideoBackupWidget::addBackupTasks(DeviceIteminfo *device, const QList<RecordBackupTask> &tasks,
                                             bool privateFormat)
{
    if (const std::optional<QString> password = askDownloadPassword(privateFormat))
        m_queue->addBackupTasks(device, tasks, *password);
}
