#include "ydrepeatvisitorsplaybackwidget.h"

#include "date_text.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "playbackenv.h"
#include "widget_playback_fisheye.h"
#include "ydchanneldata.h"
#include "ydrepeatvisitorstablemodel.h"
#include "ydtreemodel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace {
constexpr int kRpChannelKind = 2;
constexpr int kRpSearchMargin = 600;
constexpr int kRpLeadSeconds = 10;
constexpr int kRpToastNoPlaybackRight = 252;
constexpr int kRpColumnWidths[] = {20, 100, 160, 160, 40};

// Whole seconds of the same wall-clock time, in the player's local
// reading: the player compares these with the record times it parses.
QDateTime rpWholeSeconds(const QDateTime &t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
}
} // namespace

YdRepeatVisitorsPlaybackWidget::YdRepeatVisitorsPlaybackWidget(DeviceIteminfo *device, QWidget *parent)
    : QWidget(parent), m_device(device)
{
    buildForm();
    m_player = new Widget_Playback_Fisheye(this, 1);
    m_verticalLayout->addWidget(m_player);
    m_model = YdRepeatVisitorsTableModel::instance();
    m_pSnapInfoTable->setModel(m_model);
    m_delegate = new YdRepeatVisitorsTableDelegate(m_pSnapInfoTable);
    m_pSnapInfoTable->setItemDelegate(m_delegate);
    for (int c = 0; c < int(sizeof(kRpColumnWidths) / sizeof(kRpColumnWidths[0])); ++c)
        m_pSnapInfoTable->setColumnWidth(c, kRpColumnWidths[c]);
    connect(m_delegate, &YdRepeatVisitorsTableDelegate::playVideo, this, &YdRepeatVisitorsPlaybackWidget::PlayVideo);
    connect(m_player, &Widget_Playback_Fisheye::getRecSuccess, this,
            &YdRepeatVisitorsPlaybackWidget::openFisheyeVideo, Qt::QueuedConnection);
}

YdRepeatVisitorsPlaybackWidget::~YdRepeatVisitorsPlaybackWidget() = default;

void YdRepeatVisitorsPlaybackWidget::buildForm()
{
    setObjectName(QStringLiteral("YdRepeatVisitorsPlaybackWidget"));
    resize(1087, 738);
    setFixedHeight(768);
    m_layout = new QHBoxLayout(this);
    m_pSnapInfoTable = new QTableView(this);
    m_pSnapInfoTable->setObjectName(QStringLiteral("m_pSnapInfoTable"));
    m_pSnapInfoTable->setFixedWidth(500);
    m_pSnapInfoTable->setFocusPolicy(Qt::NoFocus);
    m_pSnapInfoTable->horizontalHeader()->setFixedHeight(30);
    m_pSnapInfoTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pSnapInfoTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pSnapInfoTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pSnapInfoTable->verticalHeader()->hide();
    m_pSnapInfoTable->horizontalHeader()->setStretchLastSection(true);
    m_pSnapInfoTable->setMouseTracking(true);
    m_widget = new QWidget(this);
    m_widget->setObjectName(QStringLiteral("widget"));
    m_widget->setMinimumWidth(910);
    m_verticalLayout = new QVBoxLayout(m_widget);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_pSnapInfoTable);
    m_layout->addWidget(m_widget);
}

void YdRepeatVisitorsPlaybackWidget::playSnapshot(const QVariant &id)
{
    int row = 0;
    if (id.isValid() && m_model)
        for (int i = 0; i < m_model->rows().size(); ++i)
            if (m_model->rows().at(i).uuid == id) {
                row = i;
                break;
            }
    const QModelIndex index = m_model ? m_model->index(row, 0) : QModelIndex();
    if (index.isValid())
        m_pSnapInfoTable->setCurrentIndex(index);
    PlayVideo(row);
}

void YdRepeatVisitorsPlaybackWidget::searchWindow(const QDateTime &begin, const QDateTime &end, QDateTime &from,
                                                  QDateTime &to)
{
    from = begin.addSecs(-kRpSearchMargin);
    if (from.date() != begin.date())
        from = QDateTime(begin.date(), QTime(0, 0, 0), begin.timeSpec());
    to = end.addSecs(kRpSearchMargin);
    if (to.date() != end.date())
        to = QDateTime(end.date(), QTime(23, 59, 59), end.timeSpec());
}

void YdRepeatVisitorsPlaybackWidget::PlayVideo(int row)
{
    m_pSnapInfoTable->setEnabled(false);
    m_currentRow = row;
    m_player->stopPlayback();
    if (!m_model || row < 0 || row >= m_model->rows().size()) {
        m_pSnapInfoTable->setEnabled(true);
        return;
    }
    const RepeatVisitorsTableRow &r = m_model->rows().at(row);
    QDateTime begin = subtractSecondsSameDay(r.startTime, kRpLeadSeconds);
    QDateTime end = r.endTime;
    int channelNumber = 0;
    for (const QJsonObject &snap : m_model->snapRecords())
        if (snap.value(QStringLiteral("UUId")).toVariant() == r.uuid) {
            channelNumber = snap.value(QStringLiteral("Chn")).toInt();
            break;
        }
    QList<ydChannelData *> channels;
    if (m_device)
        if (ydTreeModel *tree = ydTreeModel::instance())
            tree->channelsOfDevice(quint64(m_device->m_id), channels, channelNumber, kRpChannelKind);
    ydChannelData *channel = channels.value(0);
    if (!channel) {
        m_pSnapInfoTable->setEnabled(true);
        return;
    }
    // The player reports nothing when it finds recordings the user may not
    // play back: that is known before searching, and the table stays usable.
    if (!YdPlaybackEnv::instance()->may(PlaybackRight::Playback, channel)) {
        YdPlaybackEnv::instance()->showMessage(languageText(kRpToastNoPlaybackRight), false);
        m_pSnapInfoTable->setEnabled(true);
        return;
    }
    begin = rpWholeSeconds(begin);
    end = rpWholeSeconds(end);
    QDateTime from, to;
    searchWindow(begin, end, from, to);
    m_player->setPlayMode(1);
    m_player->setTimeRange(begin, end);
    m_player->searchRecFile(channel, 0, from, to, 1);
    // A search that did not start reports nothing either.
    if (m_player->pendingSearches() == 0)
        m_pSnapInfoTable->setEnabled(true);
}

void YdRepeatVisitorsPlaybackWidget::openFisheyeVideo(bool b)
{
    m_pSnapInfoTable->setEnabled(true);
    if (!b)
        return;
    m_player->hideSidePanel();
    m_player->seekTo(QTime());
}
