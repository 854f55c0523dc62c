/*
 * Lays out the event row, the two margin choices and the player, and starts playing as soon as it
 * is built. Each playback goes through PlayVideo(), which widens the stored event by the chosen
 * seconds and starts a new search, so another choice in a box takes effect at the next press of
 * the button. The player's result travels back through getRecSuccess and is passed on as
 * sendRecSuccess until detachRecSuccess() cuts that link.
 */
#include "ydfaceplaybackpopwidget.h"

#include "date_text.h"
#include "language_text.h"
#include "skin_paths.h"
#include "widget_playback_fisheye.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

// The channel is kept as a plain pointer and handed to the player at every play, so it must stay
// valid for as long as the pop-up can play.
YdFacePlaybackPopWidget::YdFacePlaybackPopWidget(ydChannelData *channel, QDateTime begin, QDateTime end,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_channel(channel)
    , m_begin(begin)
    , m_end(end)
{
    resize(623, 398);
    auto *row = new QHBoxLayout(this);
    auto *left = new QGridLayout;
    auto *widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    auto *right = new QGridLayout(widget);
    right->setObjectName(QStringLiteral("gridLayout_4"));
    right->setContentsMargins(0, 0, 0, 0);
    row->addLayout(left, 1);
    row->addWidget(widget, 2);

    m_table = new QTableWidget(1, 4, this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setHorizontalHeaderLabels(
        {languageText(106), languageText(751), languageText(264), languageText(77)});
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setAlternatingRowColors(true);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_table->setColumnWidth(0, 60);
    m_table->setColumnWidth(1, 60);
    m_table->setColumnWidth(2, 90);
    m_table->horizontalHeader()->setStretchLastSection(true);
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    // A null channel leaves the name cell empty. The four cells follow the order of the header
    // labels.
    const QStringList cells{QStringLiteral("1"), channel ? channel->row.Name : QString(),
                            formatDateTimeForLanguage(begin, format), formatDateTimeForLanguage(end, format)};
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells.at(c));
        item->setTextAlignment(Qt::AlignCenter);
        m_table->setItem(0, c, item);
    }
    left->addWidget(m_table, 0, 0, 1, 3);

    m_prelab = new QLabel(languageText(2584), this);
    m_prelab->setObjectName(QStringLiteral("m_prelab"));
    m_nextlab = new QLabel(languageText(2585), this);
    m_nextlab->setObjectName(QStringLiteral("m_nextlab"));
    m_precombox = new YdXPComboBox(this);
    m_precombox->setObjectName(QStringLiteral("m_precombox"));
    m_nextcombox = new YdXPComboBox(this);
    m_nextcombox->setObjectName(QStringLiteral("m_nextcombox"));
    const QList<QPair<QString, int>> choices{{"5s", 5},   {"10s", 10},   {"30s", 30},   {"1Min", 60},
                                             {"2Min", 120}, {"5Min", 300}, {"10Min", 600}};
    for (QComboBox *box : {m_precombox, m_nextcombox}) {
        box->setMinimumHeight(35);
        for (const auto &c : choices)
            box->addItem(c.first, c.second);
        // Looks up the stored seconds, not the label, and so selects "30s". If 30 left the list,
        // findData() would give -1, no entry would be selected and PlayVideo() would add 0
        // seconds.
        box->setCurrentIndex(box->findData(30));
    }
    left->addWidget(m_prelab, 1, 0);
    left->addWidget(m_precombox, 1, 1, 1, 2);
    left->addWidget(m_nextlab, 2, 0);
    left->addWidget(m_nextcombox, 2, 1, 1, 2);
    m_playbtn = new YdClientSvgPushBtn(this);
    m_playbtn->setObjectName(QStringLiteral("m_playbtn"));
    m_playbtn->setFixedSize(25, 25);
    m_playbtn->setImage(svgImagePath(QStringLiteral("playback/TagPlay")), QString(), 4, 2);
    m_playbtn->setIconSize(QSize(20, 20));
    m_playbtn->setToolTip(languageText(2584));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_playbtn);
    buttons->addStretch();
    left->addLayout(buttons, 3, 0, 1, 3);

    m_player = new Widget_Playback_Fisheye(widget, 5);
    right->addWidget(m_player, 0, 0);
    connect(m_playbtn, &QPushButton::clicked, this, &YdFacePlaybackPopWidget::PlayVideo, Qt::UniqueConnection);
    // Queued, because the constructor already starts a search below: a result signalled during
    // that call is passed on only from the event loop, when the creator has had the chance to
    // connect to sendRecSuccess.
    connect(m_player, &Widget_Playback_Fisheye::getRecSuccess, this, &YdFacePlaybackPopWidget::sendRecSuccess,
            Qt::QueuedConnection);
    // Has to come last, as it reads both boxes and uses the player.
    PlayVideo();
}

YdFacePlaybackPopWidget::~YdFacePlaybackPopWidget() = default;

void YdFacePlaybackPopWidget::PlayVideo()
{
    // With both boxes at 30s, an event from 10:00:00 to 10:00:20 is searched from 09:59:30 to
    // 10:00:50. m_begin and m_end stay unchanged, so repeated presses do not widen the window
    // further.
    const QDateTime from = m_begin.addSecs(-m_precombox->currentData().toInt());
    const QDateTime to = m_end.addSecs(m_nextcombox->currentData().toInt());
    // The running playback ends before the new search, since the button can be pressed while the
    // player is busy.
    m_player->stopPlayback();
    m_player->searchRecFile(m_channel, 0, from, to, 1);
    m_player->hideSidePanel();
}

void YdFacePlaybackPopWidget::detachRecSuccess()
{
    // Must name the same signal, receiver and target as the connect in the constructor. The play
    // button keeps its own connection and still works.
    disconnect(m_player, &Widget_Playback_Fisheye::getRecSuccess, this, &YdFacePlaybackPopWidget::sendRecSuccess);
}
