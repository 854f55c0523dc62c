/*
 * Builds and runs an attendance board for one chosen device: clock, video preview, totals per face
 * group and a page of cards for the persons seen on the day. A refresh starts a load cycle in
 * which each reply triggers the next request: groups, face ids group by group, a search of the
 * day, its pages of snaps, the persons' details in batches, then rebuildBoard. m_step names the
 * awaited reply, and the MsgIds carry the board's tag and a round number, so that replies of an
 * ended cycle are ignored. Recognitions pushed by the device go into the same person records; a
 * person without a card has the details fetched by a timer. Cards, tallies, persons and details
 * are owned through raw pointers and freed by the delete methods, while other lists and hashes
 * borrow those pointers and must be cleared with them.
 */
#include "ydaisceneattendance.h"

#include "aisceneframes.h"
#include "attendanceautoload.h"
#include "aisearchstate.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "deviceapienv.h"
#include "devicerecordenv.h"
#include "dialog_base.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "skin_paths.h"
#include "ydaisceneattendancedata.h"
#include "ydaisceneattendancestore.h"
#include "ydaiscenescreen.h"
#include "ydalarmoutwidget.h"
#include "ydattentdancescenetable.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddiskworkthread.h"
#include "ydlineedit.h"
#include "ydlocaldiskmng.h"
#include "ydselectdevicelabel.h"
#include "ydtreemodel.h"
#include "ydvideoscreenlayout.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpacerItem>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "ydaisceneattendance_shared.h"

using namespace attendanceboard;

// setCurCommuteTime asks this source on each scene load. An empty function is allowed and leaves
// the duty times as they were.
void ydAISceneAttendance::setCommuteTimeSource(std::function<QPair<QTime, QTime>()> source)
{
    commuteSource() = std::move(source);
}

// The sink receives the snap array of each accepted page as the device sent it, before
// collectSnapedFaces drops unmatched persons and other days. An empty function switches it off.
void ydAISceneAttendance::setSnapedFacesSink(std::function<void(const QJsonArray &)> sink)
{
    snapsSink() = std::move(sink);
}


// The order matters: setupForm creates the widgets that initStyle fills in, and initStyle creates
// the two timers that initConnections connects. The tag taken here goes into the MsgIds of this
// board, which keeps its replies apart from those of another board on the same device.
ydAISceneAttendance::ydAISceneAttendance(QWidget *parent)
    : QWidget(parent), m_form(new Form), m_boardTag(nextBoardTag())
{
    setupForm();
    initStyle();
    initConnections();
}

// The hub is disconnected first so that no reply arrives while records are being freed.
// deleteCards still reaches the card widget through m_form, so m_form has to go last. The widgets
// themselves are children of this one and are destroyed by Qt after this body.
ydAISceneAttendance::~ydAISceneAttendance()
{
    disconnectDevice();
    deleteCards();
    deleteTallies();
    deletePersons();
    deleteDetails();
    delete m_form;
}

// Lays out two halves of equal stretch: on the left the device row, the clock row, the preview and
// the group totals, on the right the cards with their page controls. It sets neither texts for the
// clock nor connections; the two init methods do that afterwards.
void ydAISceneAttendance::setupForm()
{
    Form &f = *m_form;
    setObjectName(QStringLiteral("ydAISceneAttendance"));
    resize(1135, 698);
    setWindowTitle(QStringLiteral("Form"));

    f.gridLayout_6 = new QGridLayout(this);
    f.gridLayout_6->setContentsMargins(0, 0, 0, 0);
    f.horizontalLayout_2 = new QHBoxLayout;
    f.horizontalLayout_2->setSpacing(10);
    f.gridLayout_6->addLayout(f.horizontalLayout_2, 0, 0);

    f.verticalLayout = new QVBoxLayout;
    f.verticalLayout->setSpacing(9);
    f.horizontalLayout = new QHBoxLayout;
    f.m_pLabCustomName = new ydSelectDeviceLabel(this);
    f.m_pLabCustomName->setMinimumSize(250, 40);
    f.m_pLabStatus = new QLabel(this);
    f.m_pBtnRefresh = squareButton(this, 40, false);
    f.m_pBtnSearch = squareButton(this, 40, false);
    f.m_pBtnSetup = squareButton(this, 40, false);
    f.horizontalLayout->addWidget(f.m_pLabCustomName);
    f.horizontalLayout->addWidget(f.m_pLabStatus);
    f.horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.horizontalLayout->addWidget(f.m_pBtnRefresh);
    f.horizontalLayout->addWidget(f.m_pBtnSearch);
    f.horizontalLayout->addWidget(f.m_pBtnSetup);
    f.verticalLayout->addLayout(f.horizontalLayout);

    f.gridLayout = new QGridLayout;
    f.gridLayout->setSpacing(0);
    f.m_pLabTime = new QLabel(this);
    f.m_pLabDate = new QLabel(this);
    f.m_pLabWeek = new QLabel(this);
    f.m_pWidAllGroupdata = new ydAIsceneAttendancedata(this, QString());
    // The time spans both grid rows, with the date above the weekday beside it. Aligning the date
    // to the bottom and the weekday to the top makes the two meet in the middle of the time's
    // height.
    f.gridLayout->addWidget(f.m_pLabTime, 0, 0, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    f.gridLayout->addWidget(f.m_pLabDate, 0, 1, Qt::AlignLeft | Qt::AlignBottom);
    f.gridLayout->addWidget(f.m_pLabWeek, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    // The expanding spacer covers both rows of its column and so pushes the overall totals to the
    // right edge.
    f.gridLayout->addItem(new QSpacerItem(198, 25, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2, 2, 1);
    f.gridLayout->addWidget(f.m_pWidAllGroupdata, 0, 3, 2, 1);
    f.verticalLayout->addLayout(f.gridLayout);

    f.widget = new QWidget(this);
    f.widget->setObjectName(QStringLiteral("widget"));
    f.gridLayout_2 = new QGridLayout(f.widget);
    f.gridLayout_2->setVerticalSpacing(0);
    f.gridLayout_2->setContentsMargins(0, 16, 0, 9);
    f.m_pWidPreview = new ydAISceneScreen(f.widget);
    f.m_pWidPreview->setMinimumSize(0, 0);
    f.gridLayout_2->addWidget(f.m_pWidPreview, 0, 0);
    f.gridLayout_2->setRowStretch(0, 1);
    f.horizontalLayout_3 = new QHBoxLayout;
    f.horizontalLayout_3->setSpacing(12);
    f.m_pBtnRayout1 = squareButton(f.widget, 40, false);
    f.m_pBtnRayout4 = squareButton(f.widget, 40, false);
    f.m_pBtnSelectChn = squareButton(f.widget, 40, true);
    f.horizontalLayout_3->addWidget(f.m_pBtnRayout1);
    f.horizontalLayout_3->addWidget(f.m_pBtnRayout4);
    f.horizontalLayout_3->addWidget(f.m_pBtnSelectChn);
    f.horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.gridLayout_2->addLayout(f.horizontalLayout_3, 1, 0);
    f.verticalLayout->addWidget(f.widget);

    f.widget_2 = new QWidget(this);
    f.widget_2->setObjectName(QStringLiteral("widget_2"));
    f.verticalLayout_2 = new QVBoxLayout(f.widget_2);
    f.verticalLayout_2->setSpacing(0);
    f.verticalLayout_2->setContentsMargins(0, 18, 0, 0);
    f.m_pWidGroup = new ydAISceneWidgetShow(f.widget_2);
    f.verticalLayout_2->addWidget(f.m_pWidGroup, 1);
    f.horizontalLayout_7 = new QHBoxLayout;
    f.horizontalLayout_8 = new QHBoxLayout;
    f.horizontalLayout_8->setSpacing(3);
    f.m_pBtnPrve_3 = pageButton(f.widget_2, 40, "AIScene/action_back", TextPrevious);
    f.m_pBtnNext_3 = pageButton(f.widget_2, 40, "AIScene/action_forward", TextNext);
    f.m_pBtnSelectGro = squareButton(f.widget_2, 40, true);
    f.horizontalLayout_8->addWidget(f.m_pBtnPrve_3);
    f.horizontalLayout_8->addWidget(f.m_pBtnNext_3);
    f.horizontalLayout_8->addWidget(f.m_pBtnSelectGro);
    f.horizontalLayout_7->addLayout(f.horizontalLayout_8);
    f.horizontalLayout_7->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.verticalLayout_2->addLayout(f.horizontalLayout_7);
    f.verticalLayout->addWidget(f.widget_2);
    // Items 2 and 3 of the column are the preview and the group panel. They share the height left
    // by the two rows above as 5 to 3: of 800 pixels, 500 go to the preview and 300 to the groups,
    // as far as their minimum sizes allow.
    f.verticalLayout->setStretch(2, 5);
    f.verticalLayout->setStretch(3, 3);

    f.widget_3 = new QWidget(this);
    f.widget_3->setObjectName(QStringLiteral("widget_3"));
    f.gridLayout_5 = new QGridLayout(f.widget_3);
    f.gridLayout_5->setContentsMargins(30, 0, 0, 0);
    f.m_pWidFaceShow = new ydAISceneWidgetShow(f.widget_3);
    f.gridLayout_5->addWidget(f.m_pWidFaceShow, 0, 0);
    f.gridLayout_5->setRowStretch(0, 1);
    f.horizontalLayout_4 = new QHBoxLayout;
    f.horizontalLayout_5 = new QHBoxLayout;
    f.horizontalLayout_5->setSpacing(3);
    f.m_pBtnPrve_2 = pageButton(f.widget_3, 48, "AIScene/action_back", TextPrevious);
    f.m_pEditPage_2 = new ydBaseLineEdit(f.widget_3);
    f.m_pEditPage_2->setFixedWidth(36);
    f.m_pEditPage_2->setMinimumHeight(32);
    f.m_pEditPage_2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    f.m_pLabPage_2 = new QLabel(f.widget_3);
    f.m_pBtnNext_2 = pageButton(f.widget_3, 48, "AIScene/action_forward", TextNext);
    f.horizontalLayout_5->addWidget(f.m_pBtnPrve_2);
    f.horizontalLayout_5->addWidget(f.m_pEditPage_2);
    f.horizontalLayout_5->addWidget(f.m_pLabPage_2);
    f.horizontalLayout_5->addWidget(f.m_pBtnNext_2);
    f.horizontalLayout_4->addLayout(f.horizontalLayout_5);
    f.horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.gridLayout_5->addLayout(f.horizontalLayout_4, 1, 0);

    f.horizontalLayout_2->addLayout(f.verticalLayout, 1);
    f.horizontalLayout_2->addWidget(f.widget_3, 1);
}

// Sets the state the board has before a device is chosen. It also creates both timers, so it has
// to run before initConnections.
void ydAISceneAttendance::initStyle()
{
    Form &f = *m_form;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(24, 32, 40));
    setPalette(pal);
    // A child widget does not paint its palette's window colour by itself; without this flag the
    // colour set above would not show when the board is embedded in a page.
    setAutoFillBackground(true);
    for (QPushButton *b : {f.m_pBtnRayout1, f.m_pBtnRayout4, f.m_pBtnSearch, f.m_pBtnSetup, f.m_pBtnRefresh,
                           f.m_pBtnSelectChn})
        b->setStyleSheet(QLatin1String(kDarkButton));
    f.m_pBtnSelectGro->setStyleSheet(QLatin1String(kGroupButton));
    f.m_pEditPage_2->setStyleSheet(QStringLiteral("background-color: #2b3741; font-size: 12px; color:#ffffff;"));
    f.m_pLabPage_2->setStyleSheet(QStringLiteral("font-size: 12px; color:#ffffff;"));
    f.m_pLabTime->setStyleSheet(QStringLiteral("font-size: 50px; color:#30a0f8;"));
    f.m_pLabDate->setStyleSheet(QStringLiteral("font-size: 25px; color:#30a0f8;"));
    f.m_pLabWeek->setStyleSheet(QStringLiteral("font-size: 25px; color:#30a0f8;"));
    f.m_pLabCustomName->setStyleSheet(QStringLiteral("font-size: 20px; color:#ffffff; background-color:#182028"));

    f.m_pBtnRayout1->setIcon(boardIcon(QStringLiteral("faceID/layout_1")));
    // The "-on" picture marks the active layout. It goes with layoutAt(1) below, the index
    // switchScreenLayout4 also uses.
    f.m_pBtnRayout4->setIcon(boardIcon(QStringLiteral("faceID/layout_4-on")));
    f.m_pBtnSearch->setIcon(boardIcon(QStringLiteral("faceID/attendance_statistic_on")));
    f.m_pBtnSetup->setIcon(boardIcon(QStringLiteral("faceID/attendance_setup_on")));
    f.m_pBtnSelectGro->setIcon(boardIcon(QStringLiteral("faceID/attendance_group")));
    f.m_pBtnSelectChn->setIcon(boardIcon(QStringLiteral("faceID/attendance_channel")));
    f.m_pBtnRefresh->setIcon(boardIcon(QStringLiteral("faceID/attendance_refresh")));

    f.m_pBtnRayout1->setToolTip(languageText(TextOneCell));
    f.m_pBtnRayout4->setToolTip(languageText(TextFourCells));
    f.m_pBtnSelectChn->setToolTip(languageText(TextChannelPicker));
    f.m_pBtnSelectGro->setToolTip(languageText(TextGroupPicker));

    f.m_pWidPreview->setViewOptions(true, false);
    if (YdVideoScreenLayoutManager *layouts = YdVideoScreenLayoutManager::instance())
        f.m_pWidPreview->setScreenLayout(layouts->layoutAt(1));

    m_clock = new QTimer(this);
    // The clock may start before its slot is connected, because a timer fires from the event loop
    // and that is not reached until the constructor is done.
    m_clock->start(1000);
    m_fetchTimer = new QTimer(this);
    // Only the interval is set here. The timer is started by curDeviceattendanceChange when a
    // pushed person has no card yet.
    m_fetchTimer->setInterval(kFetchMs);

    f.m_pEditPage_2->setText(QStringLiteral("1"));
    // eventFilter needs this to catch the Enter key in the page field.
    f.m_pEditPage_2->installEventFilter(this);
    f.m_pLabPage_2->setText(QStringLiteral("/1"));
    f.m_pBtnSearch->hide();
    f.m_pBtnRefresh->hide();
    f.m_pBtnSetup->hide();
    // The totals of all groups have no group colour to show.
    f.m_pWidAllGroupdata->swatchLabel()->hide();
    // No device yet reads as a device that is not logged in.
    setCurDeviceStatus();
    // Fills the clock labels at once; otherwise they would stay blank until the first tick a
    // second later.
    showTime();
}

// Connects what lasts as long as the board. The signals of the chosen device's own hub come and go
// with the device and are handled by connectDevice and disconnectDevice.
void ydAISceneAttendance::initConnections()
{
    Form &f = *m_form;
    connect(m_clock, &QTimer::timeout, this, &ydAISceneAttendance::showTime);
    connect(f.m_pBtnRayout1, &QPushButton::clicked, this, &ydAISceneAttendance::switchScreenLayout1);
    connect(f.m_pBtnRayout4, &QPushButton::clicked, this, &ydAISceneAttendance::switchScreenLayout4);
    connect(f.m_pBtnPrve_2, &QPushButton::clicked, this, &ydAISceneAttendance::onPrveClicked);
    connect(f.m_pBtnNext_2, &QPushButton::clicked, this, &ydAISceneAttendance::onNextClicked);
    connect(f.m_pBtnPrve_3, &QPushButton::clicked, this, &ydAISceneAttendance::onDataPrveClicked);
    connect(f.m_pBtnNext_3, &QPushButton::clicked, this, &ydAISceneAttendance::onDataNextClicked);
    connect(f.m_pBtnSearch, &QPushButton::clicked, this, &ydAISceneAttendance::onSearchClicked);
    connect(f.m_pBtnSetup, &QPushButton::clicked, this, &ydAISceneAttendance::onSetupClicked);
    connect(f.m_pBtnRefresh, &QPushButton::clicked, this, &ydAISceneAttendance::onRefreshClicked);
    connect(m_fetchTimer, &QTimer::timeout, this, &ydAISceneAttendance::requestNewFacesById);
    connect(f.m_pLabCustomName, &ydSelectDeviceLabel::setCurDevice, this, &ydAISceneAttendance::curDeviceChange);
    connect(f.m_pLabCustomName, &ydSelectDeviceLabel::setCurDevStatus, this,
            &ydAISceneAttendance::setCurDeviceStatus);
    connect(f.m_pBtnSelectChn, &QPushButton::clicked, this, &ydAISceneAttendance::openChannelPicker);
    connect(f.m_pBtnSelectGro, &QPushButton::clicked, this, &ydAISceneAttendance::openGroupPicker);
    // The program-wide hub stores the face groups and announces them.
    if (auto *hub = dynamic_cast<FaceOperateObj *>(DeviceApiEnv::instance()->globalAiHub()))
        connect(hub, &FaceOperateObj::updateAlarmGrpReq, this, &ydAISceneAttendance::updateGroup);
    if (ydDiskWorkThreadWrap *w = ydLocalDiskMng::instance()->worker())
        watchDayChange(w);
    // Comes last, so that a device the selector announces from this call already finds
    // curDeviceChange connected.
    f.m_pLabCustomName->selectSavedDevice();
}

// May be called again with the same worker: the unique connection keeps it at one refresh per
// signal. showTime watches the day as well, and whichever comes first moves m_day on. A refresh
// from the worker after that merely starts the cycle over.
void ydAISceneAttendance::watchDayChange(ydDiskWorkThreadWrap *worker)
{
    if (worker)
        connect(worker, &ydDiskWorkThreadWrap::timeoutoneday, this, &ydAISceneAttendance::onRefreshClicked,
                Qt::UniqueConnection);
}

// The selection is held in guarded pointers, which turn null when a channel is deleted; those
// entries are left out. The returned pointers are plain and have no such guard, so use them at
// once rather than store them.
QList<ydChannelData *> ydAISceneAttendance::selectedChannels() const
{
    QList<ydChannelData *> out;
    for (const QPointer<ydChannelData> &ch : m_selectedChannels)
        if (ch)
            out << ch.data();
    return out;
}

bool ydAISceneAttendance::fetchTimerActive() const { return m_fetchTimer->isActive(); }

// A null device counts as not logged in, which lets callers pass m_device without checking it.
// Otherwise both the login flag and the online state must hold.
bool ydAISceneAttendance::loggedIn(const DeviceIteminfo *dev)
{
    return dev && dev->m_loggedIn && dev->isOnline();
}

void ydAISceneAttendance::setAiMarkVisible(bool visible) { m_form->m_pWidPreview->setAiMarkVisible(visible); }

void ydAISceneAttendance::windowBaseMoveRes() { m_form->m_pWidPreview->updateAllPoints(); }

// ---- device choice and status ----

void ydAISceneAttendance::disconnectDevice()
{
    // Drops every connection from this hub to the board in one call. m_connectedHub also serves as
    // the sign that the board hears replies: onRefreshClicked asks for nothing while it is unset.
    if (m_connectedHub)
        disconnect(m_connectedHub, nullptr, this, nullptr);
    m_connectedHub.clear();
}

// Without a hub m_connectedHub stays unset, and a refresh then stops before its first request. The
// unique connections make repeated calls harmless, and if this hub is the global one that
// initConnections already connected, the groups are still announced to the board once.
void ydAISceneAttendance::connectDevice()
{
    FaceOperateObj *hub = m_device ? m_device->m_faceOperate : nullptr;
    if (!hub)
        return;
    connect(hub, &FaceOperateObj::Attendance_Req, this, &ydAISceneAttendance::Attendance_rspSlot,
            Qt::UniqueConnection);
    connect(hub, &FaceOperateObj::UpdataAttendancePic, this, &ydAISceneAttendance::curDeviceattendanceChange,
            Qt::UniqueConnection);
    connect(hub, &FaceOperateObj::Req_Failed, this, &ydAISceneAttendance::onRequestFailed, Qt::UniqueConnection);
    connect(hub, &FaceOperateObj::Req_FailedReply, this, &ydAISceneAttendance::onReplyFailed, Qt::UniqueConnection);
    // A recorder reached only through the SDK answers the face-group
    // question through its session, on its own hub: the board hears the
    // groups there too (an answer nobody here waits for starts nothing).
    connect(hub, &FaceOperateObj::updateAlarmGrpReq, this, &ydAISceneAttendance::updateGroup, Qt::UniqueConnection);
    m_connectedHub = hub;
}

void ydAISceneAttendance::onRequestFailed(int index)
{
    // sendRequest posts under kRequestIndex, so a failure with another index cannot concern the
    // load cycle.
    if (index != kRequestIndex)
        return;
    // The index alone does not tell whose request failed. The suspicion is kept until
    // endCycleWithoutReply can settle it or a reply of the current cycle disproves it.
    m_failureSuspected = true;
    endCycleWithoutReply();
}

void ydAISceneAttendance::onReplyFailed(int, const QString &msgId, DeviceIteminfo *device)
{
    // A refusal names the request it answers: it ends the cycle when it is
    // this board's awaited step, whatever else shares the request index.
    if (!m_device || device != m_device)
        return;
    // Comparing the whole MsgId, round included, keeps a refusal of an earlier round from ending
    // the present cycle. The details of pushed persons are not in this list because no step waits
    // for them.
    const bool awaited = (m_step == Step::FaceIds && msgId == msgIdOf(kMsgFaceIds))
                         || (m_step == Step::Persons && msgId == msgIdOf(kMsgFacesById))
                         || (m_step == Step::Search && msgId == msgIdOf(kMsgSearch))
                         || (m_step == Step::SnapPage && msgId == msgIdOf(kMsgSnapPage));
    if (awaited) {
        m_step = Step::Idle;
        m_failureSuspected = false;
    }
}

void ydAISceneAttendance::endCycleWithoutReply()
{
    // The hub tells only the request index of a failure, and the details of
    // newly pushed persons, the other board of the same recorder and the
    // personnel page share it: the cycle's own request failed when none of
    // the index's requests is out any more while a step still waits. While
    // another one is out, the failure may be its own: the next reply this
    // board hears checks again. A failed step ends the cycle; what is shown
    // stays, and the pushes' new persons are rebuilt into it again.
    if (m_step == Step::Idle || m_step == Step::Groups || !m_device || !m_device->m_httpObj) {
        // The groups are requested under an index of their own, so a failure under kRequestIndex
        // says nothing about the Groups step.
        m_failureSuspected = false;
        return;
    }
    // Port type 2 sends through the hub and not through m_httpObj, so the pending check cannot
    // speak for it. On this return the suspicion stays set, and Attendance_rspSlot calls here
    // again when a reply that is not this cycle's comes in.
    if (m_device->m_portType == 2 || m_device->m_httpObj->hasPendingRequest(kRequestIndex))
        return;
    m_step = Step::Idle;
    m_failureSuspected = false;
}

void ydAISceneAttendance::endCycle()
{
    // Whatever the device still answers belongs to a cycle that is over:
    // the next cycle's MsgIds are not the ones of those replies. The
    // requests are left to run out rather than aborted, since the index is
    // shared with other pages of the same recorder whose requests would
    // go without a word.
    m_step = Step::Idle;
    m_failureSuspected = false;
    // From here on msgIdOf yields new ids, so replies to earlier requests no longer match in
    // Attendance_rspSlot.
    ++m_round;
}

// Joins base, board tag and round: base "X" on board 3 in round 7 gives "X_3_7". After endCycle
// the same call gives "X_3_8", and a late reply with "X_3_7" is recognised as foreign. An id must
// therefore be compared in the round in which it was sent.
QString ydAISceneAttendance::msgIdOf(const char *base) const
{
    return QStringLiteral("%1_%2_%3").arg(QLatin1String(base)).arg(m_boardTag).arg(m_round);
}

// Empties everything that belongs to the device on show, the selections included, but leaves
// m_device alone. The cycle is ended first so that replies still out cannot refill the board.
// m_day is kept: showTime also demands a logged-in device and a connected hub before it acts on
// it.
void ydAISceneAttendance::clearBoard()
{
    endCycle();
    m_fetchTimer->stop();
    m_pendingFaceIds.clear();
    m_form->m_pWidFaceShow->clearAll();
    m_form->m_pWidGroup->clearAll();
    setTotals(0, 0, 0);
    m_form->m_pWidPreview->setChannelList({});
    m_selectedChannels.clear();
    m_selectedGroups.clear();
    m_allFaceIds = QJsonArray();
    m_members.clear();
    m_faceIdsPerGroup.clear();
    m_form->m_pLabPage_2->setText(QStringLiteral("/1"));
    m_form->m_pEditPage_2->setText(QStringLiteral("1"));
    // With a page count of 0 the Next button and the Enter key in the page field do nothing,
    // although the label reads "/1".
    m_recordPageCount = 0;
    deleteCards();
    deleteTallies();
    deletePersons();
    deleteDetails();
}

// Switches the board to another device or to none. The old device is let go completely before
// m_device changes, since the disconnecting calls still need the old one.
void ydAISceneAttendance::curDeviceChange(DeviceIteminfo *dev)
{
    ydSelectDeviceLabel *selector = m_form->m_pLabCustomName;
    // Choosing the present device again must not restart its cycle. With no device before and none
    // now, the selector is just given its "no device" text.
    if (dev == m_device) {
        if (!dev) {
            selector->clear();
            selector->addItem(languageText(TextNoDevice));
            selector->setCurrentIndex(0);
        }
        return;
    }
    disconnectDevice();
    // The old device's cycle ends with it; its late replies are dropped.
    clearBoard();
    // Without this, deleting the former device later would call deviceGone and wipe the board of
    // the new one.
    if (m_device)
        disconnect(m_device, &QObject::destroyed, this, &ydAISceneAttendance::deviceGone);
    // Both flags belong to the previous choice; left set, they could make setCurDeviceStatus take
    // up the new device a second time.
    m_awaitingLogin = false;
    m_chosenOffline = false;
    m_device = dev;
    // The attendance pages opened from the board load the new device's
    // persons once more.
    attendanceAutoLoadDone() = false;
    if (dev) {
        connect(dev, &QObject::destroyed, this, &ydAISceneAttendance::deviceGone);
        selector->clear();
        selector->addItem(QIcon(), dev->m_name);
        selector->setCurrentIndex(0);
    }
    // A null device takes the other branch as well: it reads as offline, and because dev is null
    // no login is awaited.
    if (loggedIn(dev)) {
        takeUpDevice();
    } else {
        m_form->m_pLabStatus->setStyleSheet(QLatin1String(kRedStatus));
        m_form->m_pLabStatus->setText(languageText(TextOffline));
        // Chosen before its login: the board takes it up once it logs in.
        m_awaitingLogin = dev != nullptr;
        // Tells a device that was not yet taken up from one that logged out while on show. At
        // login the first goes through takeUpDevice, which also saves the choice and resets the
        // layout; the second is merely reconnected and reloaded.
        m_chosenOffline = m_awaitingLogin;
    }
}

// Expects m_device to be set and logged in; curDeviceChange and setCurDeviceStatus both check that
// before calling.
void ydAISceneAttendance::takeUpDevice()
{
    DeviceIteminfo *dev = m_device;
    m_form->m_pLabStatus->setStyleSheet(QLatin1String(kAccentStatus));
    m_form->m_pLabStatus->setText(languageText(TextOnline));
    if (QSettings *s = Model_Settings::qsettings())
        s->setValue(QLatin1String(kSavedDeviceKey), QString::number(quint64(dev->m_id)));
    // Has to precede the refresh, which returns without asking anything as long as no hub is
    // connected.
    connectDevice();
    onRefreshClicked();
    m_form->m_pBtnRayout1->setIcon(boardIcon(QStringLiteral("faceID/layout_1")));
    m_form->m_pBtnRayout4->setIcon(boardIcon(QStringLiteral("faceID/layout_4-on")));
    // switchScreenLayout4 turns to the next preview page when four cells are already shown, so it
    // is called only from the one-cell layout.
    if (!m_fourCells)
        switchScreenLayout4();
}

// Updates the label and acts on a change between logged in and logged out. m_connectedHub says
// that the board is attached to the device, m_awaitingLogin that it waits for one. A repeated
// signal without a change therefore rewrites the label and does nothing else.
void ydAISceneAttendance::setCurDeviceStatus()
{
    const bool online = loggedIn(m_device);
    m_form->m_pLabStatus->setStyleSheet(QLatin1String(online ? kAccentStatus : kRedStatus));
    m_form->m_pLabStatus->setText(languageText(online ? TextOnline : TextOffline));
    if (!m_device)
        return;
    if (!online && m_connectedHub) {
        // What the board shows of a device that logged out is no longer
        // true, and replies still out must not fill it again.
        disconnectDevice();
        clearBoard();
        m_awaitingLogin = true;
    } else if (online && m_awaitingLogin && m_device->m_faceOperate) {
        // The device chosen, or shown, before its login is on line: it is
        // taken up as a choice of a logged-in device would be.
        m_awaitingLogin = false;
        // This branch is not entered until the device has a hub. m_awaitingLogin stays set until
        // then, so a later status signal tries again.
        if (m_chosenOffline) {
            m_chosenOffline = false;
            takeUpDevice();
        } else {
            connectDevice();
            onRefreshClicked();
        }
    }
}

void ydAISceneAttendance::deviceGone()
{
    // The device was deleted from the list: nothing of it stays on show.
    m_connectedHub.clear();
    m_awaitingLogin = false;
    clearBoard();
    setCurDeviceStatus();
}

// ---- clock, layouts, pages ----

void ydAISceneAttendance::showTime()
{
    // Time, date and weekday come from one reading, so they cannot disagree when midnight falls
    // between two label updates.
    const QDateTime now = QDateTime::currentDateTime();
    m_form->m_pLabTime->setText(formatDateTime(now, QStringLiteral("hh:mm:ss")));
    m_form->m_pLabDate->setText(formatDateForLanguage(now.date(), QStringLiteral("yyyy-MM-dd")));
    // texts: 1553-1559
    m_form->m_pLabWeek->setText(languageText(TextMonday + now.date().dayOfWeek() - 1));
    // The day the board shows ended: load the new one, also when no disk
    // job is there to announce midnight.
    // The off-duty time came: the cards' last sightings before it are
    // early leaves now.
    const bool passed = offDutyPassed();
    // The flag remembers what the cards were last told, so they are updated when the answer
    // changes and not at every tick. It can also turn back to false, for instance when new cards
    // or a later off-duty time arrive.
    if (passed != m_earlyLeavesMarked) {
        m_earlyLeavesMarked = passed;
        m_form->m_pWidFaceShow->setDutyTimes(m_OnDutyTime, m_OffDutyTime, passed);
    }
    // m_today replaces the system date when it is set. The refresh below stores the same date in
    // m_day, so the next tick finds them equal and one new day causes one reload from here.
    const QDate today = m_today ? m_today() : QDate::currentDate();
    if (loggedIn(m_device) && m_connectedHub && m_day.isValid() && today != m_day)
        onRefreshClicked();
}

// The button has two uses: from four cells it changes to one cell, and in the one-cell layout it
// moves the preview to its next page.
void ydAISceneAttendance::switchScreenLayout1()
{
    if (!m_fourCells) {
        m_form->m_pWidPreview->nextScreenPage();
        return;
    }
    m_fourCells = false;
    if (YdVideoScreenLayoutManager *layouts = YdVideoScreenLayoutManager::instance())
        m_form->m_pWidPreview->setScreenLayout(layouts->layoutAt(0));
    m_form->m_pBtnRayout1->setIcon(boardIcon(QStringLiteral("faceID/layout_1-on")));
    m_form->m_pBtnRayout4->setIcon(boardIcon(QStringLiteral("faceID/layout_4")));
}

// Mirrors switchScreenLayout1: a click while four cells are shown turns the page instead.
// takeUpDevice relies on m_fourCells matching the layout set here.
void ydAISceneAttendance::switchScreenLayout4()
{
    if (m_fourCells) {
        m_form->m_pWidPreview->nextScreenPage();
        return;
    }
    m_fourCells = true;
    if (YdVideoScreenLayoutManager *layouts = YdVideoScreenLayoutManager::instance())
        m_form->m_pWidPreview->setScreenLayout(layouts->layoutAt(1));
    m_form->m_pBtnRayout1->setIcon(boardIcon(QStringLiteral("faceID/layout_1")));
    m_form->m_pBtnRayout4->setIcon(boardIcon(QStringLiteral("faceID/layout_4-on")));
}

// Pages count from 1. With 6 records a page and 8 cards, page 2 runs from index 6 up to 8 and
// shows two cards; a page of 0 or less shows none. The widget is handed pointers into m_cards, so
// this must be called again whenever cards are replaced or reordered.
void ydAISceneAttendance::showCardPage(int page)
{
    const int r = m_recordsPerPage;
    const int first = (page - 1) * r;
    const int last = std::min(page * r, int(m_cards.size()));
    QList<const ydAISceneCardInfo *> shown;
    for (int i = std::max(0, first); i < last; ++i)
        shown << &m_cards.at(i)->info;
    m_form->m_pWidFaceShow->setRecordCards(shown);
    // Storing the answer together with the cards spares showTime from sending the same duty times
    // again at its next tick.
    m_earlyLeavesMarked = offDutyPassed();
    m_form->m_pWidFaceShow->setDutyTimes(m_OnDutyTime, m_OffDutyTime, m_earlyLeavesMarked);
    m_form->m_pEditPage_2->setText(QString::number(page));
}

// Tells whether a last sighting may count as leaving. With an off-duty time of 18:00 it is false
// at 17:59 and true from 18:00 on; without a valid time it is true.
bool ydAISceneAttendance::offDutyPassed() const
{
    const QDate today = m_today ? m_today() : QDate::currentDate();
    // Cards of another day are judged as a finished day. m_cardsDay is compared and not m_day,
    // because a refresh moves m_day on at once while the old cards stay on show until the groups
    // have arrived.
    if (m_cardsDay.isValid() && today != m_cardsDay)
        return true;
    const QTime now = m_timeOfDay ? m_timeOfDay() : QTime::currentTime();
    return !m_OffDutyTime.isValid() || now >= m_OffDutyTime;
}

void ydAISceneAttendance::recountPages()
{
    // Rounds up: 13 cards at 6 a page give (13 + 5) / 6 = 3 pages. No cards give 0, which the
    // buttons test for, while the label shows at least "/1".
    m_recordPageCount = (int(m_cards.size()) + m_recordsPerPage - 1) / m_recordsPerPage;
    m_form->m_pLabPage_2->setText(QStringLiteral("/%1").arg(std::max(1, m_recordPageCount)));
    // Resets the page field without changing the cards, so callers follow up with showCardPage(1).
    m_form->m_pEditPage_2->setText(QStringLiteral("1"));
}

// Unlike the card pages, the group pages count from 0. With 10 tallies at 4 a page, index 2 shows
// the tallies 8 and 9.
void ydAISceneAttendance::showTallyPage()
{
    const int g = m_groupsPerPage;
    const int first = m_groupPageIndex * g;
    const int last = std::min(first + g, int(m_tallyList.size()));
    QList<ydAISceneGroupTotal> items;
    items.reserve(std::max(0, last - first));
    for (int i = first; i < last; ++i) {
        const AttendanceGroupTotal *t = m_tallyList.at(i);
        items.append({t->name, t->total, t->present, t->absent, t->colourIndex});
    }
    // Pointers are taken after the list is complete, since an append could move its elements. They
    // refer to a local list and are valid until this method returns.
    QList<const ydAISceneGroupTotal *> ptrs;
    for (const ydAISceneGroupTotal &t : items)
        ptrs << &t;
    m_form->m_pWidGroup->setGroupTotals(ptrs);
}

// Goes by the number in the page field, which the user may have typed over. With 3 pages, a typed
// 9 leads to page 3; an empty field or one without a number reads as 0 and changes nothing.
void ydAISceneAttendance::onNextClicked()
{
    const int n = m_recordPageCount;
    const int p = m_form->m_pEditPage_2->text().toInt();
    if (p > n) {
        if (n > 0)
            showCardPage(n);
        return;
    }
    if (p == n || n == 0 || p <= 0)
        return;
    showCardPage(p + 1);
}

void ydAISceneAttendance::onPrveClicked()
{
    // Limiting the typed number first makes the step count from a page that exists: with 3 pages,
    // a typed 9 counts as 3 and leads to page 2.
    const int p = std::min(m_form->m_pEditPage_2->text().toInt(), m_recordPageCount);
    if (p > 1 && !m_cards.isEmpty())
        showCardPage(p - 1);
}

void ydAISceneAttendance::onDataNextClicked()
{
    // Stops when the next page would begin past the end: 8 tallies at 4 a page end at index 1, as
    // 2 * 4 is not below 8.
    if ((m_groupPageIndex + 1) * m_groupsPerPage >= m_tallyList.size())
        return;
    ++m_groupPageIndex;
    showTallyPage();
}

void ydAISceneAttendance::onDataPrveClicked()
{
    if (m_groupPageIndex == 0)
        return;
    --m_groupPageIndex;
    showTallyPage();
}

// Enter in the page field goes to the typed page, limited to the existing ones: text without a
// number leads to page 1, 99 to the last page. The key is then consumed. While there are no pages
// it is passed on like other events.
bool ydAISceneAttendance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form->m_pEditPage_2 && event->type() == QEvent::KeyPress && m_recordPageCount > 0) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const int p = std::max(1, std::min(m_form->m_pEditPage_2->text().toInt(), m_recordPageCount));
            showCardPage(p);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Chooses the page sizes for the room available each time the board is shown. A narrow card area
// gets 6 cards and 4 groups a page, a wide one 12 cards and 6 or 9 groups.
void ydAISceneAttendance::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_form->m_pWidFaceShow->width() <= kWideCardArea) {
        m_recordsPerPage = 6;
        m_groupsPerPage = 4;
    } else {
        m_recordsPerPage = 12;
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        // Nine groups need an available area of at least 1920 by 1040: 1920 by 1030 gives 6.
        // Without a screen the area is empty, which gives 6 too.
        m_groupsPerPage = area.width() < 1920 || area.height() < 1040 ? 6 : 9;
    }
    if (!m_cards.isEmpty()) {
        // The page size may just have changed, so the old page number could point at other cards
        // or past the end. Both lists start again at their first page.
        recountPages();
        showCardPage(1);
    }
    if (!m_tallyList.isEmpty()) {
        m_groupPageIndex = 0;
        showTallyPage();
    }
    update();
}

// Draws the background pictures of the three panels on the board itself; the panels are child
// widgets and are painted over them. mapTo converts a panel's origin to board coordinates, so the
// pictures follow the layout.
void ydAISceneAttendance::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const struct {
        const char *picture;
        QWidget *under;
    } backs[] = {{"faceID/attendance_table", m_form->widget_2},
                 {"faceID/attendance_preview", m_form->widget},
                 {"faceID/attendance_picShow", m_form->widget_3}};
    for (const auto &b : backs)
        aisceneframes::draw(painter, QLatin1String(b.picture), QRectF(b.under->mapTo(this, QPoint(0, 0)), b.under->size()));
    QWidget::paintEvent(event);
}

// ---- search and setup ----

bool ydAISceneAttendance::deviceReadyOrTold() const
{
    // Tells the user the reason before each refusal, so the two click handlers need no message of
    // their own.
    if (!m_device) {
        notify(TextNoDevice);
        return false;
    }
    if (!loggedIn(m_device)) {
        notify(TextNotLoggedIn);
        return false;
    }
    return true;
}

void ydAISceneAttendance::onSearchClicked()
{
    if (deviceReadyOrTold())
        emit toSearchWidget(m_device);
}

void ydAISceneAttendance::onSetupClicked()
{
    if (deviceReadyOrTold())
        emit toSetupWidget(m_device);
}

// ---- stored scene ----

void ydAISceneAttendance::saveScene()
{
    DeviceIteminfo *dev = m_device;
    if (!dev)
        return;
    YdAttendanceScene row;
    row.deviceId = dev->m_id;
    row.themeName = dev->m_name;
    QStringList groups;
    // The ids are stored as text joined by dashes, such as "3-7-12", and loadScene splits them the
    // same way. Where no groups were chosen, buildGroupTotals has written the shown groups into
    // m_selectedGroups, so these are then stored by id.
    for (int id : qAsConst(m_selectedGroups))
        groups << QString::number(id);
    row.groupIdList = groups.join(QLatin1Char('-'));
    row.channelIdList = attendancestore::channelNumbers(selectedChannels());
    row.type = kSceneType;
    row.indexTime = 0;
    attendancestore::saveScene(&row);
}

// Second stage of the cycle, entered when the awaited groups arrive. It clears what is shown,
// restores the stored choice of channels and groups, and asks for the face ids of the first group.
void ydAISceneAttendance::loadScene()
{
    DeviceIteminfo *dev = m_device;
    if (!dev)
        return;
    m_selectedGroups.clear();
    m_selectedChannels.clear();
    m_form->m_pWidFaceShow->clearAll();
    m_form->m_pWidGroup->clearAll();
    setTotals(0, 0, 0);
    // The records of the cleared board go with it: a cycle that ends early
    // or fails must not let a push bring back the day before's cards.
    deleteCards();
    deletePersons();
    deleteDetails();
    ydTreeModel *tree = ydTreeModel::instance();
    const QList<ydChannelData *> all = tree ? tree->channelsOfDeviceAll(quint64(dev->m_id)) : QList<ydChannelData *>();
    std::unique_ptr<YdAttendanceScene> scene(ydAttentdanceSceneTable::instance()->getScene(dev->m_id, kSceneType));
    // A positive id marks a stored scene. Without one all channels of the device are taken and the
    // groups stay empty, which buildGroupTotals reads as all groups but the strangers.
    if (scene->id > 0) {
        m_selectedChannels = attendancestore::channelsOfNumbers(scene->channelIdList, all);
        for (const QString &part : scene->groupIdList.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
            bool ok = false;
            const qint64 id = part.toLongLong(&ok);
            // Skips repeated ids and groups the device does not have. If it knows 3 but not 9,
            // "3-3-9" leaves just 3. If nothing is left, the selection is empty and again means
            // all groups.
            if (ok && dev->m_faceGroups.contains(id) && !m_selectedGroups.contains(int(id)))
                m_selectedGroups << int(id);
        }
    } else {
        for (ydChannelData *ch : all)
            m_selectedChannels << QPointer<ydChannelData>(ch);
    }
    setCurCommuteTime();
    m_form->m_pWidPreview->setChannelList(selectedChannels());
    // Must run before the face ids are requested: it may fill m_selectedGroups, and the requests
    // walk through that list.
    buildGroupTotals();
    // 0 stands for "no group asked yet" and makes OnAttendanceGroupPicAdd begin with the first
    // one.
    m_currentGroupId = 0;
    m_allFaceIds = QJsonArray();
    m_members.clear();
    m_faceIdsPerGroup.clear();
    OnAttendanceGroupPicAdd();
}

// Without a source the present duty times are kept.
void ydAISceneAttendance::setCurCommuteTime()
{
    if (commuteSource()) {
        const QPair<QTime, QTime> t = commuteSource()();
        m_OnDutyTime = t.first;
        m_OffDutyTime = t.second;
    }
    qDebug() << "ydAISceneAttendance commute times" << m_OnDutyTime << m_OffDutyTime;
}

// ---- load cycle ----

bool ydAISceneAttendance::sendRequest(const QString &path, const QString &msgType, const QJsonObject &data)
{
    // The return value says whether the request went out. The steps of the cycle go back to Idle
    // on false, since no reply would come to move them on.
    DeviceIteminfo *dev = m_device;
    if (!dev)
        return false;
    const QJsonObject body{{"msgType", msgType}, {"data", data}};
    // For this port type the message goes through the device's hub and path is not used; otherwise
    // it is posted to path over HTTP.
    if (dev->m_portType == 2) {
        return dev->m_faceOperate && dev->m_faceOperate->OnOperateRsp(body, dev);
    }
    return dev->m_httpObj && dev->m_httpObj->postJson(path, body, kRequestIndex, 20, -1);
}

// Starts a new cycle, whether for the button, a new day or a device just taken up. Ending the old
// cycle first raises the round, so both cannot fill the board together. The cards on show stay
// until the groups arrive and loadScene clears them.
void ydAISceneAttendance::onRefreshClicked()
{
    endCycle();
    m_currentGroupId = 0;
    m_allFaceIds = QJsonArray();
    m_members.clear();
    m_day = m_today ? m_today() : QDate::currentDate();
    // A device that is not logged in, or whose replies the board does not
    // hear, keeps its empty board: nothing is asked, no video opened.
    if (!loggedIn(m_device) || !m_connectedHub)
        return;
    // Set before the request, because updateGroup drops an answer that arrives in any other step,
    // even one delivered from within the call.
    m_step = Step::Groups;
    if (DeviceRecordEnv *env = DeviceRecordEnv::instance())
        env->requestFaceGroupConfig(m_device, QLatin1String(kMsgGroupConfig), kGroupConfigIndex);
}

void ydAISceneAttendance::updateGroup(qulonglong id)
{
    // The groups of another device, or an answer nobody here waits for
    // (another page asked), start nothing: one cycle at a time.
    if (!m_device || id != quint64(m_device->m_id) || m_step != Step::Groups)
        return;
    loadScene();
}

// Creates one tally per chosen group, with numbers that stay at their defaults until the face ids
// are in. An empty selection is replaced by all groups of the device except the strangers,
// recognised by id or by name.
void ydAISceneAttendance::buildGroupTotals()
{
    deleteTallies();
    if (!m_device)
        return;
    const QMap<qint64, QJsonObject> &groups = m_device->m_faceGroups;
    int colour = 0;
    // Colours are numbered in the order of adding: by ascending id when all groups are taken, in
    // the stored order otherwise. The tally is owned by m_groupTallies, so adding an id twice
    // would lose the first object; the caller below checks for that.
    auto add = [&](qint64 id) {
        auto *t = new AttendanceGroupTotal;
        t->groupId = id;
        t->name = groups.value(id).value(QStringLiteral("Name")).toString();
        t->colourIndex = colour++;
        m_groupTallies.insert(id, t);
    };
    if (m_selectedGroups.isEmpty()) {
        for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
            if (it.key() == kStrangerGroupId
                || it.value().value(QStringLiteral("Name")).toString() == QLatin1String(kStranger))
                continue;
            add(it.key());
            m_selectedGroups << int(it.key());
        }
    } else {
        for (int id : qAsConst(m_selectedGroups))
            if (!m_groupTallies.contains(id))
                add(id);
    }
    rebuildTallyList();
}

// Refreshes the borrowed list from the owning map and returns to the first group page. With no
// tallies the group widget is left as it is.
void ydAISceneAttendance::rebuildTallyList()
{
    m_tallyList = m_groupTallies.values();
    if (!m_tallyList.isEmpty()) {
        m_groupPageIndex = 0;
        showTallyPage();
    }
}

// Asks for the face ids of the next group, one group per request. With groups 3, 7 and 9 and 7 as
// the current one, 9 is next; after 9, or if the current group is no longer chosen, the cycle ends
// here.
void ydAISceneAttendance::OnAttendanceGroupPicAdd()
{
    // Holds back the detail requests for pushed persons while a new load begins. The next push of
    // a person without a card starts the timer again.
    m_fetchTimer->stop();
    if (!m_device) {
        notify(TextNoDevice);
        return;
    }
    if (m_selectedGroups.isEmpty()) {
        m_step = Step::Idle;
        return;
    }
    int next = m_selectedGroups.first();
    if (m_currentGroupId != 0) {
        const int at = m_selectedGroups.indexOf(int(m_currentGroupId));
        if (at < 0 || at + 1 >= m_selectedGroups.size()) {
            m_step = Step::Idle;
            return;
        }
        next = m_selectedGroups.at(at + 1);
    }
    // The reply is credited to this group by onFaceIdsReply, which works because no second group
    // is asked before the first has answered.
    m_currentGroupId = next;
    m_step = Step::FaceIds;
    if (!sendRequest(QLatin1String(kFaceIdsPath), QStringLiteral("AI_getAddedFacesId"),
                     QJsonObject{{"MsgId", msgIdOf(kMsgFaceIds)}, {"GrpId", QJsonArray{next}}}))
        m_step = Step::Idle;
}

// Collects the ids of one group and then asks for the next, or starts the search after the last. A
// person in several groups is kept under the first: if group 3 brings 10 and 11 and group 7 brings
// 11 and 12, the total is 3, with 2 persons for group 3 and 1 for group 7.
void ydAISceneAttendance::onFaceIdsReply(const QJsonObject &data)
{
    if (m_selectedGroups.isEmpty())
        return;
    const QJsonArray ids = data.value(QStringLiteral("FaceIds")).toArray();
    for (const QJsonValue &v : ids) {
        const qint64 id = int64Of(v);
        if (!m_members.contains(id)) {
            m_members.insert(id, m_currentGroupId);
            m_allFaceIds.append(v);
        }
    }
    // Keeps the full reply, including persons already counted for an earlier group.
    m_faceIdsPerGroup[m_currentGroupId] = ids;
    if (m_currentGroupId != m_selectedGroups.last()) {
        OnAttendanceGroupPicAdd();
        return;
    }
    // With no persons in the chosen groups there is nobody to search for, so the cycle ends with
    // the emptied board.
    if (m_allFaceIds.isEmpty()) {
        m_step = Step::Idle;
        return;
    }
    // The tallies count the persons each group brought first, so that the
    // tallies add up to the totals even when a person is in two groups.
    QHash<qint64, int> members;
    for (auto it = m_members.constBegin(); it != m_members.constEnd(); ++it)
        ++members[it.value()];
    for (AttendanceGroupTotal *t : qAsConst(m_groupTallies)) {
        t->total = members.value(t->groupId);
        // Until snaps are known everyone counts as absent; rebuildBoard works out the real
        // numbers.
        t->absent = t->total;
        t->present = 0;
    }
    rebuildTallyList();
    setTotals(m_allFaceIds.size(), 0, m_allFaceIds.size());
    // The details gathered before belong to the previous load; the batches of this cycle are
    // appended to the emptied list.
    deleteDetails();
    searchTodaySnapedFaces();
}

void ydAISceneAttendance::searchTodaySnapedFaces()
{
    DeviceIteminfo *dev = m_device;
    if (!dev)
        return;
    // The range comes from m_day and not from the current date, so it matches the filter in
    // collectSnapedFaces even if midnight passes during the cycle.
    const QString today = formatDate(m_day, QStringLiteral("yyyy-MM-dd"));
    QJsonArray channels;
    if (ydTreeModel *tree = ydTreeModel::instance())
        for (ydChannelData *ch : tree->channelsOfDeviceAll(quint64(dev->m_id)))
            if (device_of_channel(ch) == dev)
                channels.append(ch->channelIndex());
    QJsonObject data{{"MsgId", msgIdOf(kMsgSearch)},
                     {"StartTime", today + QStringLiteral(" 00:00:00")},
                     {"EndTime", today + QStringLiteral(" 23:59:59")},
                     {"Chn", channels},
                     {"Engine", 0}};
    // Port type 2 is asked by listing the faces and their number, the others by naming the groups
    // with a count of 0.
    if (dev->m_portType == 2) {
        QJsonArray faces;
        for (const QJsonValue &id : qAsConst(m_allFaceIds))
            faces.append(QJsonObject{{"Id", id}});
        data.insert(QStringLiteral("FaceInfo"), faces);
        data.insert(QStringLiteral("count"), m_allFaceIds.size());
    } else {
        QJsonArray groups;
        for (int id : qAsConst(m_selectedGroups))
            groups.append(id);
        data.insert(QStringLiteral("AlarmGroup"), groups);
        data.insert(QStringLiteral("count"), 0);
    }
    m_step = Step::Search;
    if (!sendRequest(QLatin1String(kSearchPath), QStringLiteral("AI_searchSnapedFaces"), data))
        m_step = Step::Idle;
}

void ydAISceneAttendance::onSnapedFacesSearchReply(const QJsonObject &data)
{
    // A missing or negative count is treated as no snaps.
    m_snapsToFetch = std::max(0, data.value(QStringLiteral("Count")).toInt());
    // The persons are filed anew from the pages, so a repeated search does not add the same snaps
    // twice.
    deletePersons();
    if (m_snapsToFetch > 0) {
        m_nextSnapIndex = 0;
        requestSnapedFacesPage();
    } else {
        m_step = Step::Idle;
        // Nobody was seen: the rebuild still runs, to show all members as absent and no cards.
        rebuildBoard();
    }
}

// Asks for the next part of the search result. m_snapsToFetch counts the snaps not yet asked for
// and is reduced on sending: if kBatch were 20, 45 snaps would go out as 20, 20 and 5.
void ydAISceneAttendance::requestSnapedFacesPage()
{
    qDebug() << "total:" << m_snapsToFetch << " index:" << m_nextSnapIndex;
    const int n = std::min(m_snapsToFetch, int(kBatch));
    m_snapsToFetch -= n;
    m_step = Step::SnapPage;
    if (!sendRequest(QLatin1String(kSnapPagePath), QStringLiteral("AI_getSnapedFaces"),
                     QJsonObject{{"MsgId", msgIdOf(kMsgSnapPage)},
                                 {"Engine", 0},
                                 {"MatchedFaces", 1},
                                 {"StartIndex", m_nextSnapIndex},
                                 {"Count", n},
                                 {"SimpleInfo", 0},
                                 {"WithFaceImage", 0},
                                 {"WithBodyImage", 0},
                                 {"WithBackgroud", 0},
                                 {"WithFeature", 0}}))
        m_step = Step::Idle;
}

void ydAISceneAttendance::onSnapedFacesPageReply(const QJsonObject &data)
{
    const int count = data.value(QStringLiteral("Count")).toInt();
    const QJsonArray snaps = data.value(QStringLiteral("SnapedFaceInfo")).toArray();
    if (count <= 0 && m_snapsToFetch > 0) {
        // A page that brings nothing would ask the same page for ever.
        m_snapsToFetch = 0;
    }
    // Moves on by the number the device reports for the page, so the next page begins behind what
    // was actually delivered.
    m_nextSnapIndex += std::max(0, count);
    if (snapsSink())
        snapsSink()(snaps);
    collectSnapedFaces(snaps);
    if (m_snapsToFetch > 0) {
        requestSnapedFacesPage();
        return;
    }
    m_personsToAsk = m_persons.size();
    m_personBatchIndex = 0;
    // The ids are copied into a list of their own, because the batches address it by position and
    // pushes may add persons to m_persons in the meantime. Such late persons get their details
    // through m_pendingFaceIds.
    m_idsToAsk = QJsonArray();
    for (auto it = m_persons.constBegin(); it != m_persons.constEnd(); ++it)
        m_idsToAsk.append(it.key());
    // No snap of the day matched a known face, so there are no details to ask for and the board is
    // rebuilt without cards.
    if (m_personsToAsk == 0) {
        m_step = Step::Idle;
        rebuildBoard();
        return;
    }
    requestFacesByIdBatch();
}

void ydAISceneAttendance::collectSnapedFaces(const QJsonArray &snaps)
{
    for (const QJsonValue &v : snaps) {
        const QJsonObject o = v.toObject();
        const qint64 id = int64Of(o.value(QStringLiteral("MatchedFaceId")));
        // An id of 0 means the snap matched nobody, so it cannot be filed under a person.
        if (id == 0)
            continue;
        AttendanceSnapEntry e;
        e.start = deviceTime(o.value(QStringLiteral("StartTime")));
        e.end = deviceTime(o.value(QStringLiteral("EndTime")));
        // Only the cycle's day counts: a snap of another day in the
        // device's own time base is no attendance of today.
        if (e.start.date() != m_day)
            continue;
        e.startTime = e.start.time();
        e.endTime = e.end.time();
        e.channel = o.value(QStringLiteral("Chn")).toInt();
        e.snapId = o.value(QStringLiteral("UUId")).toVariant();
        // The reference is the map's own slot, which is null for a new id; assigning to p below
        // stores the new record in the map.
        AttendancePersonRecord *&p = m_persons[id];
        if (!p) {
            p = new AttendancePersonRecord;
            p->faceId = id;
        }
        p->file(e);
    }
}

// Asks for the details of the next kBatch persons. The batch number gives the position in
// m_idsToAsk: with a batch of 20 and 45 persons, batch 2 begins at 40 and holds 5. Images are
// requested because the cards show them.
void ydAISceneAttendance::requestFacesByIdBatch()
{
    qDebug() << "Faceidtotal:" << m_personsToAsk << " Faceidindex:" << m_personBatchIndex;
    const int n = std::min(m_personsToAsk, int(kBatch));
    m_personsToAsk -= n;
    faceSearchEngine = 0;
    QJsonArray ids;
    const int first = kBatch * m_personBatchIndex;
    for (int i = first; i < first + n && i < m_idsToAsk.size(); ++i)
        ids.append(m_idsToAsk.at(i));
    m_step = Step::Persons;
    if (!sendRequest(QLatin1String(kFacesByIdPath), QStringLiteral("AI_getAddedFacesById"),
                     QJsonObject{{"MsgId", msgIdOf(kMsgFacesById)},
                                 {"FacesId", ids},
                                 {"SimpleInfo", 0},
                                 {"WithImage", 1},
                                 {"WithFeature", 0},
                                 {"NeedMD5", 0}}))
        m_step = Step::Idle;
}

void ydAISceneAttendance::onFacesByIdReply(const QJsonObject &data)
{
    for (const QJsonValue &v : data.value(QStringLiteral("FaceInfo")).toArray()) {
        const QJsonObject o = v.toObject();
        if (!o.isEmpty())
            m_details << new QJsonObject(o);
    }
    // m_details holds the results of all batches so far, so one empty reply does not stop the
    // later batches once something has arrived. With no details at all, or no groups on the
    // device, the cycle ends without building cards.
    if (!m_details.isEmpty() && m_device && !m_device->m_faceGroups.isEmpty()) {
        if (m_personsToAsk > 0) {
            ++m_personBatchIndex;
            requestFacesByIdBatch();
        } else {
            m_step = Step::Idle;
            rebuildBoard();
        }
        return;
    }
    m_step = Step::Idle;
    qDebug() << "List is Empty" << "ydaisceneattendance" << __LINE__;
}

// Takes the details of persons who first appeared in a push. Their snaps are already filed in
// m_persons, so rebuilding is enough to give them a card and count them as present.
void ydAISceneAttendance::onNewFacesByIdReply(const QJsonObject &data)
{
    for (const QJsonValue &v : data.value(QStringLiteral("FaceInfo")).toArray()) {
        const QJsonObject o = v.toObject();
        if (!o.isEmpty())
            m_details << new QJsonObject(o);
    }
    // A cycle under way rebuilds the board itself from what it fetches;
    // one whose request failed while these details were out is over.
    endCycleWithoutReply();
    if (m_step == Step::Idle)
        rebuildBoard();
}

// Runs on the fetch timer and puts the persons gathered since the last tick into one request. It
// leaves m_step alone, because this request runs beside the cycle.
void ydAISceneAttendance::requestNewFacesById()
{
    if (m_pendingFaceIds.isEmpty())
        return;
    QJsonArray ids;
    for (qint64 id : qAsConst(m_pendingFaceIds))
        ids.append(id);
    if (!m_device)
        return;
    sendRequest(QLatin1String(kFacesByIdPath), QStringLiteral("AI_getAddedFacesById"),
                QJsonObject{{"MsgId", msgIdOf(kMsgNewFacesById)},
                            {"FacesId", ids},
                            {"SimpleInfo", 0},
                            {"WithImage", 1},
                            {"WithFeature", 0},
                            {"NeedMD5", 0}});
    // The list is emptied whether or not the request went out. A person who still has no card is
    // queued again by the next push.
    m_pendingFaceIds.clear();
}

// Looks through the whole first group of snaps instead of trusting its order: 08:05 followed by
// 07:58 gives 07:58. Without snaps the result is an invalid time.
QTime AttendancePersonRecord::firstSeen() const
{
    QTime first;
    if (!snaps.isEmpty())
        for (const AttendanceSnapEntry &e : snaps.first())
            if (!first.isValid() || e.startTime < first)
                first = e.startTime;
    return first;
}

// Counterpart of firstSeen for the last group of snaps. It also compares start times, so the end
// of a snap does not count as a sighting.
QTime AttendancePersonRecord::lastSeen() const
{
    QTime last;
    if (!snaps.isEmpty())
        for (const AttendanceSnapEntry &e : snaps.last())
            if (!last.isValid() || e.startTime > last)
                last = e.startTime;
    return last;
}

// Puts the person seen most recently first. The stable sort keeps cards with equal times in their
// previous order, so they do not swap places at each update.
void ydAISceneAttendance::sortCards()
{
    std::stable_sort(m_cards.begin(), m_cards.end(), [](const AttendanceCard *a, const AttendanceCard *b) {
        return a->info.checkOutTime > b->info.checkOutTime;
    });
}

// Builds cards, tallies and totals afresh from m_persons, m_details and m_members without asking
// the device. It can run any number of times, since it deletes the old cards and resets the counts
// before it adds anything.
void ydAISceneAttendance::rebuildBoard()
{
    deleteCards();
    m_cardsDay = m_day;
    for (AttendanceGroupTotal *t : qAsConst(m_groupTallies)) {
        t->present = 0;
        t->absent = t->total;
    }
    // One pass over the details and one over the persons: the first
    // details object of a face id gives its card.
    QHash<qint64, const QJsonObject *> detailsById;
    detailsById.reserve(m_details.size());
    for (const QJsonObject *o : qAsConst(m_details)) {
        const qint64 id = int64Of(o->value(QStringLiteral("Id")));
        if (!detailsById.contains(id))
            detailsById.insert(id, o);
    }
    int present = 0;
    for (auto it = m_persons.constBegin(); it != m_persons.constEnd(); ++it) {
        const AttendancePersonRecord *person = it.value();
        // Totals and tallies count the same persons: those of the chosen
        // groups seen today.
        const auto member = m_members.constFind(person->faceId);
        // Persons outside m_members are not counted, so present cannot exceed the total.
        if (member != m_members.constEnd()) {
            ++present;
            if (AttendanceGroupTotal *t = m_groupTallies.value(member.value()))
                if (t->total != 0) {
                    ++t->present;
                    t->absent = t->total - t->present;
                }
        }
        const QJsonObject *details = detailsById.value(person->faceId);
        // Such a person is counted as present but gets no card yet. With 10 members, 4 of them
        // seen and one of those without details, the board shows 10, 4 and 6 and three cards.
        if (!details || person->snaps.isEmpty())
            continue;
        auto *card = new AttendanceCard;
        card->faceId = person->faceId;
        card->groupId = int64Of(details->value(QStringLiteral("GrpId")));
        card->info.name = details->value(QStringLiteral("Name")).toString();
        card->info.groupText =
            m_device ? m_device->m_faceGroups.value(card->groupId).value(QStringLiteral("Name")).toString()
                     : QString();
        card->info.firstPicture = QByteArray::fromBase64(details->value(QStringLiteral("Image1")).toString().toLatin1());
        // By time: recorders list the day's snaps in an order of their own.
        card->info.checkInTime = person->firstSeen();
        card->info.checkOutTime = person->lastSeen();
        m_cards << card;
        // This index lets a later push update the card directly instead of rebuilding the board.
        m_cardByFace.insert(card->faceId, card);
    }
    const int total = m_allFaceIds.size();
    setTotals(total, present, total - present);
    rebuildTallyList();
    // Sorting comes before paging because a page is a range of positions in m_cards, and the page
    // count must be right before page 1 is shown.
    sortCards();
    recountPages();
    showCardPage(1);
}

// Takes one recognition pushed by the device. A person with a card gets new times at once; one
// without is queued for the details request and appears after the next rebuild.
void ydAISceneAttendance::curDeviceattendanceChange(QJsonObject obj)
{
    if (obj.isEmpty())
        return;
    const QDateTime start = deviceTime(obj.value(QStringLiteral("StartTime")));
    const qint64 group = int64Of(obj.value(QStringLiteral("GrpId")));
    const qint64 faceId = int64Of(obj.value(QStringLiteral("Id")));
    // Pushes without a person, or for a group the board does not show, are ignored.
    if (faceId == -1 || !m_selectedGroups.contains(int(group)))
        return;
    // A recognition of another day (in the device's time base) belongs to
    // no board of today; the midnight reload brings the new day.
    if (start.date() != m_day)
        return;
    // The snap is filed with the person's others in either case: the cards
    // are rebuilt from those (after the next new person's details, say), and
    // a time shown only on the card would jump back then.
    AttendancePersonRecord *&p = m_persons[faceId];
    if (!p) {
        p = new AttendancePersonRecord;
        p->faceId = faceId;
    }
    AttendanceSnapEntry e;
    e.start = start;
    e.startTime = start.time();
    e.end = deviceTime(obj.value(QStringLiteral("EndTime")));
    e.endTime = e.end.time();
    e.channel = obj.value(QStringLiteral("Chn")).toInt();
    e.snapId = obj.value(QStringLiteral("SnapId")).toVariant();
    p->file(e);
    AttendanceCard *card = m_cardByFace.value(faceId);
    if (!card) {
        // Starting a running timer would begin its interval anew, and a steady stream of pushes
        // could then delay the request without end.
        if (!m_fetchTimer->isActive())
            m_fetchTimer->start();
        // A person who joined the group after the load is one more member.
        if (!m_members.contains(faceId)) {
            m_members.insert(faceId, group);
            m_allFaceIds.append(faceId);
            if (AttendanceGroupTotal *t = m_groupTallies.value(group)) {
                // Only the membership grows here; being present is counted by the rebuild. A tally
                // of 5 with 2 present becomes 6 with 4 absent, and the rebuild then makes it 3
                // present and 3 absent.
                ++t->total;
                t->absent = t->total - t->present;
            }
        }
        // Several pushes of one person before the timer fires lead to a single request.
        if (!m_pendingFaceIds.contains(faceId))
            m_pendingFaceIds << faceId;
        return;
    }
    // A push that came late (an earlier sighting) moves neither time back.
    card->info.checkInTime = p->firstSeen();
    card->info.checkOutTime = p->lastSeen();
    qDebug() << "ydAISceneAttendance known person" << start << deviceTime(obj.value(QStringLiteral("EndTime")));
    // The new last sighting can move the card to the front, so the order is renewed and the view
    // returns to page 1.
    sortCards();
    recountPages();
    showCardPage(1);
}

void ydAISceneAttendance::Attendance_rspSlot(QJsonObject obj)
{
    // Hands each reply to the stage it belongs to. The MsgId inside the data decides: it matches
    // only if this board sent the request in the current round.
    const QJsonObject data = obj.value(QStringLiteral("data")).toObject();
    const QString msgId = data.value(QStringLiteral("MsgId")).toString();
    const bool own = msgId == msgIdOf(kMsgFaceIds) || msgId == msgIdOf(kMsgFacesById)
                     || msgId == msgIdOf(kMsgNewFacesById) || msgId == msgIdOf(kMsgSearch)
                     || msgId == msgIdOf(kMsgSnapPage);
    if (!own) {
        // Another board's or another cycle's reply: it tells only that one
        // request fewer is out, which may settle a failure reported before.
        if (m_failureSuspected)
            endCycleWithoutReply();
        return;
    }
    // A reply of the cycle shows that its request did not fail. The details of pushed persons
    // prove nothing about it, so onNewFacesByIdReply checks the suspicion itself.
    if (msgId != msgIdOf(kMsgNewFacesById))
        m_failureSuspected = false;
    // Each reply is taken only while its step is awaited: a late reply of
    // a cycle that was replaced, or a second answer, changes nothing.
    if (msgId == msgIdOf(kMsgFaceIds)) {
        if (m_step == Step::FaceIds)
            onFaceIdsReply(data);
    } else if (msgId == msgIdOf(kMsgFacesById)) {
        if (m_step == Step::Persons)
            onFacesByIdReply(data);
    } else if (msgId == msgIdOf(kMsgNewFacesById)) {
        // There is no step to test here, as these details are requested outside the cycle and may
        // arrive during any step.
        onNewFacesByIdReply(data);
    } else if (msgId == msgIdOf(kMsgSearch)) {
        if (m_step == Step::Search)
            onSnapedFacesSearchReply(data);
    } else if (msgId == msgIdOf(kMsgSnapPage)) {
        if (m_step == Step::SnapPage)
            onSnapedFacesPageReply(data);
    }
}

// ---- owned records ----

void ydAISceneAttendance::setTotals(int total, int present, int absent)
{
    // Keeps the shown numbers beside the widget, in the order total, present, absent. They are not
    // checked here: callers pass values in which present and absent add up to the total.
    m_shownTotals[0] = total;
    m_shownTotals[1] = present;
    m_shownTotals[2] = absent;
    m_form->m_pWidAllGroupdata->setData(total, present, absent, -1);
}

void ydAISceneAttendance::deleteCards()
{
    // The widget was handed pointers into the cards, so it is emptied before they are freed.
    m_form->m_pWidFaceShow->setRecordCards({});
    qDeleteAll(m_cards);
    m_cards.clear();
    // The hash borrows the same cards; an entry left behind would let the next push write to a
    // deleted card.
    m_cardByFace.clear();
}

void ydAISceneAttendance::deleteTallies()
{
    // The list points at the tallies owned by the map and is cleared with them, so that paging
    // cannot reach freed objects.
    m_tallyList.clear();
    qDeleteAll(m_groupTallies);
    m_groupTallies.clear();
}

// Cards hold their own copies of the times, so they do not depend on the person records freed
// here.
void ydAISceneAttendance::deletePersons()
{
    qDeleteAll(m_persons);
    m_persons.clear();
}

// rebuildBoard indexes these objects in a local hash and copies what the cards need, so no card
// refers to them afterwards.
void ydAISceneAttendance::deleteDetails()
{
    qDeleteAll(m_details);
    m_details.clear();
}
