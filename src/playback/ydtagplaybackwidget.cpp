/*
 * Shows a tag list beside an embedded playback and turns a click on a tag's row into a play, a
 * rename or a delete. Clicks from the delegate and the play button both end in OperateResult,
 * which finds the channel in the device tree, checks the right and then either searches a range of
 * recordings or posts a tag edit through the device's HTTP client. m_currentTag keeps the tag
 * index, not the row, of the last tag acted on, and the download starts from it. Replies come back
 * through the device's signals and end the wait. setTagModel has to run first: until then there is
 * no model, no device and no choice of seconds.
 */
#include "ydtagplaybackwidget.h"

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "httpobj.h"
#include "language_text.h"
#include "playbackenv.h"
#include "skin_paths.h"
#include "taginfomodel.h"
#include "widget_playback_fisheye.h"
#include "widget_tag_playback.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydtagdelegate.h"
#include "ydtagwidget.h"
#include "ydtreemodel.h"
#include "ydwaitingdialog.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QTableView>

namespace {

// These are ids for languageText(), not the texts themselves.
constexpr int kTlTextPlayBefore = 2584, kTlTextPlayAfter = 2585, kTlTipPlay = 190;
constexpr int kTlTitleRename = 1677, kTlAskDelete = 1678, kTlTitleDelete = 1268;
constexpr int kTlToastNothing = 623, kTlToastNoRight = 180, kTlToastOffline = 1720, kTlToastNoDownloadRight = 2426;
constexpr int kTlWaitSeconds = 60;
// The embedded view starts as the tag playback's own and then plays whole search windows.
constexpr qint64 kTlEmbeddedMode = 0, kTlTagListMode = 5;
// Has to be one of the seconds that setTagModel() puts in the combos. findData() gives -1 for
// another value, and both boxes would then stand without a choice.
constexpr int kTlDefaultSeconds = 30;

const QString kTlTagSet = QStringLiteral("/API/Playback/Tag/Set");

} // namespace

YdTagPlayBackWidget::YdTagPlayBackWidget(ydTreeModel *tree, QWidget *parent) : Widget_DialogBase(parent), m_tree(tree)
{
    // Comes first, since the calls and connects below use m_playback and m_play, which it creates.
    buildForm();
    m_waiting = new ydWaitingDialog(this);
    m_playback->setPlayMode(kTlTagListMode);
    m_playback->resetFisheyeControls();
    // The download of the played range is offered here too.
    m_playback->button("downloadBtn")->show();
    // Signal to signal: the embedded playback's search result leaves this dialog unchanged, with
    // no slot in between.
    connect(m_playback, &Widget_Playback_Fisheye::getRecSuccess, this, &YdTagPlayBackWidget::sendRecSuccess);
    connect(m_play, &QPushButton::clicked, this, &YdTagPlayBackWidget::resetPlayVideo);
    connect(m_playback, &Widget_Playback_Fisheye::sendDownloadSig, this, &YdTagPlayBackWidget::downLoadVideo);
}

YdTagPlayBackWidget::~YdTagPlayBackWidget() = default;

void YdTagPlayBackWidget::buildForm()
{
    setObjectName(QStringLiteral("YdTagPlayBackWidget"));
    resize(1106, 644);
    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    // Made without a parent; addLayout() below hands it to the outer layout, which belongs to the
    // dialog.
    m_grid = new QGridLayout;
    m_grid->setObjectName(QStringLiteral("gridLayout"));
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableView"));
    m_grid->addWidget(m_table, 0, 0, 1, 2);
    m_preLabel = new QLabel(languageText(kTlTextPlayBefore), this);
    m_preLabel->setObjectName(QStringLiteral("label"));
    m_pre = new YdXPComboBox(this);
    m_pre->setObjectName(QStringLiteral("Precombox"));
    m_pre->setMinimumHeight(35);
    m_grid->addWidget(m_preLabel, 1, 0);
    m_grid->addWidget(m_pre, 1, 1);
    m_postLabel = new QLabel(languageText(kTlTextPlayAfter), this);
    m_postLabel->setObjectName(QStringLiteral("label_2"));
    m_post = new YdXPComboBox(this);
    m_post->setObjectName(QStringLiteral("Postcombox"));
    m_post->setMinimumHeight(35);
    m_grid->addWidget(m_postLabel, 2, 0);
    m_grid->addWidget(m_post, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    m_play = new YdClientSvgPushBtn(this);
    m_play->setObjectName(QStringLiteral("m_PlayRecordbtn"));
    m_play->setFixedSize(25, 25);
    m_play->setIconSize(QSize(20, 20));
    m_play->setToolTip(languageText(kTlTipPlay));
    m_play->setImage(imagePath(QStringLiteral("playback/TagPlay")), QString(), 4, 2);
    buttons->addWidget(m_play);
    m_grid->addLayout(buttons, 3, 0, 1, 2);
    // Stretch 3 here and 7 for the playback share out the width: of 1000 pixels about 300 go to
    // the list and 700 to the playback, as far as the minimum sizes allow.
    outer->addLayout(m_grid, 3);
    m_playback = new Widget_Playback_Fisheye(this, kTlEmbeddedMode);
    m_playback->setObjectName(QStringLiteral("widget"));
    outer->addWidget(m_playback, 7);
}

void YdTagPlayBackWidget::toast(int textId, const QString &arg)
{
    QString text = languageText(textId);
    // A null arg means that the caller has none, while an empty one still fills the marker. The
    // test for %1 is there because QString::arg() prints a warning when a text has no marker, as a
    // translation may not.
    if (!arg.isNull() && text.contains(QLatin1String("%1")))
        text = text.arg(arg);
    YdPlaybackEnv::instance()->showMessage(text, false);
}

// The seconds are the item data, not the shown text. With nothing chosen the data is invalid and
// toInt() gives 0, so the range then begins or ends at the tag itself.
int YdTagPlayBackWidget::preSeconds() const { return m_pre->currentData().toInt(); }
int YdTagPlayBackWidget::postSeconds() const { return m_post->currentData().toInt(); }

// A tag at 12:00:10 with 30 before and 60 after gives 11:59:40 to 12:01:10. A tag at 00:00:10 with
// 30 before begins at 23:59:40 on the day before. An invalid tag time gives two invalid ends, so a
// caller that plays the range checks the tag first.
void YdTagPlayBackWidget::playRangeOf(const QDateTime &tag, int pre, int post, QDateTime &begin, QDateTime &end)
{
    begin = tag.addSecs(-pre);
    end = tag.addSecs(post);
}

// Both pointers may be null: the list is then empty, or edits are refused as offline. A row
// outside the model selects nothing and leaves m_currentTag as it was.
void YdTagPlayBackWidget::setTagModel(tagInfoModel *model, DeviceIteminfo *device, int row)
{
    const QPair<const char *, int> items[] = {{"5s", 5},    {"10s", 10},   {"30s", 30},   {"1Min", 60},
                                              {"2Min", 120}, {"5Min", 300}, {"10Min", 600}};
    for (YdXPComboBox *box : {m_pre, m_post}) {
        // Without this a second call would list each duration twice.
        box->clear();
        for (const auto &i : items)
            box->addItem(QLatin1String(i.first), i.second);
    }
    // Both boxes were filled from the same list, so one index fits both: 30 is the third entry,
    // index 2.
    const int at = m_pre->findData(kTlDefaultSeconds);
    m_pre->setCurrentIndex(at);
    m_post->setCurrentIndex(at);

    m_model = model;
    // The table does not take ownership of a delegate given to setItemDelegate(); being its parent
    // is what frees it.
    m_delegate = new YdTagdelegate(m_table);
    m_table->setModel(model);
    m_table->setItemDelegate(m_delegate);
    m_table->verticalHeader()->hide();
    // Without tracking, Qt reports mouse moves only while a button is held, and hovering over a
    // row would go unnoticed.
    m_table->setMouseTracking(true);
    m_table->horizontalHeader()->setMouseTracking(true);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->horizontalHeader()->setMinimumSectionSize(20);
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // The mouse events of an item view arrive at its viewport, not at the table, and eventFilter()
    // compares against the viewport too.
    m_table->viewport()->installEventFilter(this);
    if (model && row >= 0 && row < model->rowCount()) {
        // The play button plays the table's current row, so this also settles what
        // resetPlayVideo() starts with.
        m_table->setCurrentIndex(model->index(row, 0));
        m_currentTag = model->tagAt(row).tagIndex;
    }
    m_device = device;
    if (device) {
        // Qt::UniqueConnection keeps a second call with the same device from running the slots
        // twice for one reply.
        connect(device, &DeviceIteminfo::sendDelTagPlayBack, this, &YdTagPlayBackWidget::AnalyDelTag,
                Qt::UniqueConnection);
        connect(device, &DeviceIteminfo::sendModifyTagName, this, &YdTagPlayBackWidget::AnalyModify,
                Qt::UniqueConnection);
    }
    // Qt::UniqueConnection does not work with a lambda. None is needed here, as the sender is the
    // delegate made in this very call.
    connect(m_delegate, &YdTagdelegate::SendOperatesig, this, [this](int r, int c) { OperateResult(r, c); });
}

// Takes the two times as they come; checking that they are valid is up to the caller, as
// OperateResult() does with the tag's time.
void YdTagPlayBackWidget::playRange(ydChannelData *channel, const QDateTime &begin, const QDateTime &end)
{
    m_playback->searchRecFile(channel, 0, begin, end, 1);
    m_playback->hideSidePanel();
}

// Takes the first channel the tree reports. Null means no tree or no match, and the callers then
// stop without a message. The filter is passed through unchanged: plays and edits use 2, the
// download uses 0.
ydChannelData *YdTagPlayBackWidget::channelOf(quint64 deviceKey, int chNum, int filter) const
{
    if (!m_tree)
        return nullptr;
    QList<ydChannelData *> found;
    m_tree->channelsOfDevice(deviceKey, found, chNum, filter);
    return found.isEmpty() ? nullptr : found.first();
}

// True says only that there was a client to take the request. The device's verdict comes later
// through its signals, and `index` tells a rename from a delete there. False means that the device
// is gone or has no client.
bool YdTagPlayBackWidget::postSet(const QJsonObject &data, int index)
{
    httpObj *http = m_device ? m_device->httpClient() : nullptr;
    if (!http)
        return false;
    http->postJson(kTlTagSet, QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")}, {QStringLiteral("data"), data}},
                   index, widget_tag_playback::requestTimeoutSeconds(), -1);
    return true;
}

void YdTagPlayBackWidget::showWaitingHere()
{
    const QPoint g = mapToGlobal(pos());
    // Puts the wait towards the right, where the playback is: at the starting size of 1106 x 644
    // the offset is 850 pixels across and 322 down.
    m_waiting->showAtPoint(QPoint(g.x() + int(width() / 1.3), g.y() + height() / 2), kTlWaitSeconds);
}

// One entry for the three actions, told apart by the column. Row, channel and playback right are
// checked before the column is looked at; a device that is offline stops only the edits, not a
// play.
void YdTagPlayBackWidget::OperateResult(int Row, int Col)
{
    if (!m_model || Row < 0 || Row >= m_model->rowCount())
        return;
    // A copy, not a reference into the model: the list can change while a dialog below is open,
    // and Row may belong to another tag by then.
    const TagRecord tag = m_model->tagAt(Row);
    ydChannelData *channel = channelOf(tag.deviceKey, tag.chNum, 2);
    if (!channel)
        return;
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    // Rights first: playing and changing a tag need the playback right.
    if (!env->may(PlaybackRight::Playback, channel))
        return toast(kTlToastNoRight);
    if (Col == tagInfoModel::PlayColumn) {
        m_currentTag = tag.tagIndex;
        // The old playback stops before the tag's time is checked, so a tag without a valid time
        // leaves the view stopped and not still playing the tag before it.
        m_playback->stopPlayback();
        const QDateTime at = widget_tag_playback::tagDateTime(tag);
        if (!at.isValid())
            return;
        QDateTime begin, end;
        playRangeOf(at, preSeconds(), postSeconds(), begin, end);
        playRange(channel, begin, end);
        return;
    }
    const bool rename = Col == tagInfoModel::RenameColumn;
    if (!rename && Col != tagInfoModel::DeleteColumn)
        return;
    // A tag edit needs an online device.
    if (!m_device || !m_device->isOnline())
        return toast(kTlToastOffline);
    // Turns null if this widget is destroyed while a dialog is open. It has to be tested after
    // runDialog() before a member is touched.
    QPointer<YdTagPlayBackWidget> self(this);
    if (rename) {
        auto *box = new YdTagWidget;
        box->setTagInfo(tag.channel, QStringLiteral("%1 %2").arg(tag.Tag_date, tag.Tag_time), tag.Tag_name);
        Dialog_Base dialog(box, languageText(kTlTitleRename), this);
        dialog.activateWindow();
        dialog.raise();
        const int result = env->runDialog(&dialog);
        // From runDialog() 0 means accepted, unlike confirmClips() in downLoadVideo(), where 1
        // does.
        if (!self || result != 0)
            return;
        m_lastName = box->tagName();
        m_currentTag = tag.tagIndex;
        // Sent before the post, so that the listener knows the pending name and tag before a reply
        // can arrive.
        emit sendModify(m_lastName, tag.tagIndex);
        // `operate` 2 is a rename and 1, further down, a delete. The wait is shown only when the
        // request was handed over; otherwise no reply would come to end it.
        if (postSet(QJsonObject{{QStringLiteral("channel"), QJsonArray{tag.channel}},
                                {QStringLiteral("label_id"), tag.label_id},
                                {QStringLiteral("record_id"), tag.record_id},
                                {QStringLiteral("Tag_name"), m_lastName},
                                {QStringLiteral("operate"), 2}},
                    widget_tag_playback::kRenameIndex))
            showWaitingHere();
        return;
    }
    auto *box = new Widget_ConfirmBox(languageText(kTlAskDelete));
    Dialog_Base dialog(box, languageText(kTlTitleDelete), this);
    const int result = env->runDialog(&dialog);
    if (!self || result != 0)
        return;
    m_currentTag = tag.tagIndex;
    // A delete has no new name, so the tag's present one goes along and m_lastName keeps the last
    // rename.
    emit sendModify(tag.Tag_name, tag.tagIndex);
    if (postSet(QJsonObject{{QStringLiteral("channel"), QJsonArray{tag.channel}},
                            {QStringLiteral("label_id"), tag.label_id},
                            {QStringLiteral("record_id"), tag.record_id},
                            {QStringLiteral("operate"), 1}},
                widget_tag_playback::kDeleteIndex))
        showWaitingHere();
}

// The result is not looked at, because a failed delete has to end the wait just as a good one
// does.
void YdTagPlayBackWidget::AnalyDelTag(int, QJsonObject, int)
{
    m_playback->stopPlayback();
    m_waiting->hideWaiting();
}

void YdTagPlayBackWidget::AnalyModify(int, QJsonObject, int)
{
    m_playback->stopPlayback();
    m_waiting->hideWaiting();
}

// Goes by the table's current row and not by m_currentTag, so after another row was selected the
// button plays that one. With no current row it plays the first, and with an empty list it only
// stops.
void YdTagPlayBackWidget::resetPlayVideo()
{
    const QModelIndex current = m_table->currentIndex();
    if (current.isValid())
        return OperateResult(current.row(), tagInfoModel::PlayColumn);
    if (!m_model || m_model->rowCount() == 0) {
        m_playback->stopPlayback();
        return;
    }
    OperateResult(0, tagInfoModel::PlayColumn);
}

void YdTagPlayBackWidget::downLoadVideo()
{
    if (m_playback->recordList().isEmpty())
        toast(kTlToastNothing);
    if (!m_model)
        return;
    // The current tag by its index: rows move up after a delete.
    const int row = m_model->rowOfTag(m_currentTag);
    // Nothing to export when the tag has been deleted since, or when no tag was chosen yet and
    // m_currentTag is still -1.
    if (row < 0)
        return;
    const TagRecord tag = m_model->tagAt(row);
    ydChannelData *channel = channelOf(tag.deviceKey, tag.chNum, 0);
    if (!channel)
        return;
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    if (!env->may(PlaybackRight::Download, channel))
        return toast(kTlToastNoDownloadRight, channel->name());
    QDateTime begin, end;
    // Reads the combos again, so the clip follows the present choice even when the running
    // playback was started with other seconds.
    playRangeOf(widget_tag_playback::tagDateTime(tag), preSeconds(), postSeconds(), begin, end);
    YdDownload_Cut item = m_playback->downloadClip(begin, end);
    // downloadClip() is given only the two times, so the channel is filled in here, before the
    // size is worked out.
    item.channel = channel;
    QList<YdDownload_Cut> items{item};
    PlaybackDownloadDialogs *dialogs = PlaybackDownloadDialogs::instance();
    if (dialogs->clipSizeMiB(items) <= 0)
        return toast(kTlToastNothing);
    ClipMap chosen;
    bool privateType = false;
    // Nothing is downloaded here: the confirmed clips leave through the signal, and whoever is
    // connected to it does the work.
    if (dialogs->confirmClips(this, items, chosen, privateType) == 1)
        emit SendBackupByTimeSig(chosen, privateType);
}

bool YdTagPlayBackWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (m_table && watched == m_table->viewport() &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave || event->type() == QEvent::Show)) {
        // Leave and Show events carry no mouse position, so the cursor's own is used for all three
        // kinds.
        const QModelIndex under = m_table->indexAt(m_table->viewport()->mapFromGlobal(QCursor::pos()));
        if (under.isValid()) {
            m_hoverCleared = false;
        } else {
            // Override cursors form a stack for the whole application. Taking one off here keeps a
            // cursor set over a row from staying once the mouse is over no row.
            if (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
            // The states are cleared once on leaving the rows and not again with each further move
            // over the empty part; the next valid row arms this again.
            if (!m_hoverCleared && m_model) {
                m_hoverCleared = true;
                m_model->clearButtonStates();
            }
        }
    }
    return Widget_DialogBase::eventFilter(watched, event);
}
