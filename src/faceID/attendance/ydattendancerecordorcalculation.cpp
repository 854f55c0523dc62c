#include "ydattendancerecordorcalculation.h"

#include "attendance_personnelmanagementwidget.h"
#include "date_text.h"
#include "device_login_mode.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "faceconfighooks.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "skin_paths.h"
#include "widget_playback_fisheye.h"
#include "ydattendancecalculationmodel.h"
#include "ydattendanceconfigtable.h"
#include "ydattendancedatamodel.h"
#include "ydattendancedelegates.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydequipmentheadview.h"
#include "ydequipmentmodel.h"
#include "ydlineedit.h"
#include "ydpersondata.h"
#include "ydpersonmanagementmodel.h"
#include "ydtreemodel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

enum Texts {
    kStart = 264,
    kDevice = 1689,
    kEnd = 755,
    kName = 742,
    kSearch = 475,
    kReport = 1690,
    kExport = 1156,
    kStartAfterEnd = 1237,
    kNoMatch = 1201,
    kPlayback = 422,
    kFirstPage = 2714,
    kPrevPage = 958,
    kNextPage = 959,
    kLastPage = 2715,
    kSearchEnded = 3466,
};

constexpr int kRecordSearchIndex = 134;
constexpr int kCalculationSearchIndex = 135;
constexpr int kPageIndex = 136;
constexpr int kTimeoutSeconds = 20;
constexpr int kBusySeconds = 35;
constexpr int kPortMedia = 2;
constexpr int kShortestPlay = 10;
constexpr int kSearchMargin = 600;

const char *const kRecordSearchTag = "Clock_SearchSnapedFaces_ZEZ";
const char *const kRecordPageTag = "Clock_GetSnapedFaces_ZEZ";
const char *const kCalcSearchTag = "Calculat_SearchSnapedFaces_ZEZ";
const char *const kCalcPageTag = "Calculat_GetSnapedFaces_ZEZ";

bool listable(const DeviceIteminfo *d) { return d && d->isOnline() && d->m_supportFaceOp && !d->isIpc(); }

QPointer<Dialog_Base> &sharedPlaybackDialog()
{
    static QPointer<Dialog_Base> dialog;
    return dialog;
}

QToolButton *pagingButton(QWidget *parent, const char *name, const char *icon, int tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(QIcon(imagePath(QLatin1String(icon))));
    b->setToolTip(languageText(tip));
    return b;
}

} // namespace

bool &YdAttendanceRecordOrCalculation::autoLoadDone() { return Attendance_PersonnelManagementWidget::autoLoadDone(); }

Dialog_Base *YdAttendanceRecordOrCalculation::playbackDialog() { return sharedPlaybackDialog(); }

Widget_Playback_Fisheye *YdAttendanceRecordOrCalculation::pendingPlayback() const { return m_pendingPlayback; }

YdAttendanceRecordOrCalculation::SaveFileChooser &YdAttendanceRecordOrCalculation::saveFileChooser()
{
    static SaveFileChooser chooser;
    return chooser;
}

YdAttendanceRecordOrCalculation::YdAttendanceRecordOrCalculation(QWidget *parent, YdPersonManagementModel *persons,
                                                                 ydAttendanceConfigTable *config)
    : QWidget(parent), m_persons(persons ? persons : YdPersonManagementModel::instance()), m_config(config)
{
    buildForm();
    // A refused or lost reply reaches the page not at all (the reply router
    // reports it): the indicator ends by its time-out, and so does the search,
    // so that nothing later takes the page for searching.
    m_searchTimeOut.setSingleShot(true);
    m_searchTimeOut.setInterval(kBusySeconds * 1000);
    connect(&m_searchTimeOut, &QTimer::timeout, this, [this] {
        m_searching = false;
        m_remaining = 0;
    });
    if (YdEquipmentModel *equipment = YdEquipmentModel::instance())
        connect(equipment, &YdEquipmentModel::devConnectStatusChange, this,
                QOverload<quint64>::of(&YdAttendanceRecordOrCalculation::updataDevLogin));
    if (ydTreeModel *tree = ydTreeModel::instance())
        connect(tree, &ydTreeModel::UpdataConfig, this,
                QOverload<>::of(&YdAttendanceRecordOrCalculation::updataDevLogin));
    connect(btnSearch, &QPushButton::clicked, this, &YdAttendanceRecordOrCalculation::OnSearchAttendanceRecord);
    connect(btnExport, &QPushButton::clicked, this, &YdAttendanceRecordOrCalculation::exportTable);
    connect(btnReport, &QPushButton::clicked, this, &YdAttendanceRecordOrCalculation::generateReport);
}

YdAttendanceRecordOrCalculation::~YdAttendanceRecordOrCalculation()
{
    closePlaybackDialog();
    if (m_pendingPlayback)
        delete m_pendingPlayback.data();
}

void YdAttendanceRecordOrCalculation::buildForm()
{
    setObjectName(QStringLiteral("YdAttendanceRecordOrCalculation"));
    resize(934, 769);
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    StartDateTimeEdit = new YdDateTimeEdit(this);
    StartDateTimeEdit->setObjectName(QStringLiteral("StartDateTimeEdit"));
    EndDateTimeEdit = new YdDateTimeEdit(this);
    EndDateTimeEdit->setObjectName(QStringLiteral("EndDateTimeEdit"));
    for (YdDateTimeEdit *e : {StartDateTimeEdit, EndDateTimeEdit}) {
        e->setMinimumSize(240, 30);
        e->setDateOnly(true);
        e->setDate(QDate::currentDate());
    }
    comboBox = new YdXPComboBox(this);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    comboBox->setMinimumHeight(35);
    comboBox->setMinimumWidth(150);
    EditName = new ydBaseLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setMinimumHeight(35);
    btnSearch = new QPushButton(this);
    btnSearch->setMinimumSize(100, 30);
    const auto label = [this](int text) { return new QLabel(languageText(text), this); };
    top->addWidget(label(kStart));
    top->addWidget(StartDateTimeEdit);
    top->addWidget(label(kDevice));
    top->addWidget(comboBox);
    top->addWidget(label(kEnd));
    top->addWidget(EndDateTimeEdit);
    top->addWidget(label(kName));
    top->addWidget(EditName);
    top->addWidget(btnSearch);
    top->addStretch();
    root->addLayout(top);

    auto *tools = new QHBoxLayout;
    btnReport = new QPushButton(this);
    btnExport = new QPushButton(this);
    for (QPushButton *b : {btnReport, btnExport})
        b->setMinimumSize(100, 30);
    tools->addWidget(btnReport);
    tools->addWidget(btnExport);
    tools->addStretch();
    root->addLayout(tools);

    AttendanceTable = new QTableView(this);
    AttendanceTable->setObjectName(QStringLiteral("AttendanceTable"));
    root->addWidget(AttendanceTable);

    m_pagingRow = new QWidget(this);
    auto *paging = new QHBoxLayout(m_pagingRow);
    auto *label5 = new QLabel(m_pagingRow);
    label5->setObjectName(QStringLiteral("label_5"));
    auto *perPage = new YdXPComboBox(m_pagingRow);
    perPage->setObjectName(QStringLiteral("comboBox_2"));
    auto *page = new QLineEdit(m_pagingRow);
    page->setObjectName(QStringLiteral("m_pLinePage"));
    auto *pages = new QLabel(m_pagingRow);
    pages->setObjectName(QStringLiteral("m_pLabPage"));
    paging->addStretch();
    paging->addWidget(label5);
    paging->addWidget(perPage);
    paging->addWidget(pagingButton(m_pagingRow, "m_pBtnFirst", "faceID/first", kFirstPage));
    paging->addWidget(pagingButton(m_pagingRow, "m_pBtnPrev", "faceID/prev", kPrevPage));
    paging->addWidget(page);
    paging->addWidget(pages);
    paging->addWidget(pagingButton(m_pagingRow, "m_pBtnNext", "faceID/next", kNextPage));
    paging->addWidget(pagingButton(m_pagingRow, "m_pBtnLast", "faceID/last", kLastPage));
    root->addWidget(m_pagingRow);
}

void YdAttendanceRecordOrCalculation::setMode(bool mode)
{
    if (m_recordModel || m_calcModel)
        return; // once
    m_mode = mode;
    m_header = new YdEquipmentHeadView(0, Qt::Horizontal, AttendanceTable);
    AttendanceTable->setHorizontalHeader(m_header);
    if (m_mode) {
        m_recordModel = new YdAttendanceDataModel(this);
        AttendanceTable->setModel(m_recordModel);
        btnReport->hide();
        m_delegate = new YdRecordCalculationDelegate(0, this);
        connect(m_delegate, &YdRecordCalculationDelegate::playVideo, this,
                &YdAttendanceRecordOrCalculation::PlayRecordVideo);
        connect(m_recordModel, &YdAttendanceDataModel::checkstatetoheadview, m_header,
                &YdEquipmentHeadView::onCheckStateChangeToTable, Qt::UniqueConnection);
        connect(m_header, &YdEquipmentHeadView::checkStateChange, m_recordModel,
                &YdAttendanceDataModel::oncheckstatechange, Qt::UniqueConnection);
    } else {
        m_calcModel = new YdAttendanceCalculationModel(this);
        m_calcModel->setPersonModel(m_persons);
        if (m_config)
            m_calcModel->setConfigTable(m_config);
        AttendanceTable->setModel(m_calcModel);
        m_delegate = new YdRecordCalculationDelegate(1, this);
        connect(m_delegate, &YdRecordCalculationDelegate::detailinfo, m_calcModel,
                &YdAttendanceCalculationModel::ShowDetailinfo);
        connect(m_calcModel, &YdAttendanceCalculationModel::checkstatetoheadview, m_header,
                &YdEquipmentHeadView::onCheckStateChangeToTable, Qt::UniqueConnection);
        connect(m_header, &YdEquipmentHeadView::checkStateChange, m_calcModel,
                &YdAttendanceCalculationModel::oncheckstatechange, Qt::UniqueConnection);
    }
    AttendanceTable->setItemDelegate(m_delegate);
    m_header->setStretchLastSection(true);
    // The check and number columns are narrower than the style's smallest
    // section; without this they take more than resizeEvent leaves them.
    m_header->setMinimumSectionSize(20);
    m_header->setMouseTracking(true);
    AttendanceTable->verticalHeader()->hide();
    AttendanceTable->setMouseTracking(true);
    AttendanceTable->setFocusPolicy(Qt::NoFocus);
    AttendanceTable->setSelectionMode(QAbstractItemView::SingleSelection);
    AttendanceTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    AttendanceTable->setAlternatingRowColors(true);
    AttendanceTable->setShowGrid(false);
    AttendanceTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AttendanceTable->resizeColumnsToContents();
    initUi();
}

void YdAttendanceRecordOrCalculation::initUi()
{
    btnSearch->setText(languageText(kSearch));
    btnReport->setText(languageText(kReport));
    btnExport->setText(languageText(kExport));
    for (QPushButton *b : {btnSearch, btnReport, btnExport})
        b->setObjectName(QStringLiteral("tablebtn"));
    // The table is never paged: the row is kept for the style only.
    m_pagingRow->hide();
    fillChooser();
    connect(comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &YdAttendanceRecordOrCalculation::OnSwitchDevslot, Qt::UniqueConnection);
}

void YdAttendanceRecordOrCalculation::fillChooser()
{
    const bool was = comboBox->blockSignals(true);
    comboBox->clear();
    if (YdEquipmentModel *equipment = YdEquipmentModel::instance()) {
        QList<DeviceIteminfo *> devices = equipment->allDevices();
        std::sort(devices.begin(), devices.end(),
                  [](DeviceIteminfo *a, DeviceIteminfo *b) { return a->m_id < b->m_id; });
        for (DeviceIteminfo *d : qAsConst(devices))
            if (listable(d))
                comboBox->addItem(d->m_name, QVariant::fromValue<quint64>(quint64(d->m_id)));
    }
    comboBox->blockSignals(was);
}

void YdAttendanceRecordOrCalculation::updataDevLogin(quint64 id)
{
    refreshDevices(m_device && quint64(m_device->m_id) == id);
}

void YdAttendanceRecordOrCalculation::updataDevLogin() { refreshDevices(false); }

void YdAttendanceRecordOrCalculation::refreshDevices(bool searchedDeviceChanged)
{
    // Only the searched device's own change, or its going away, lets the
    // search's replies go; another device coming or going leaves it running.
    // A search let go would never end: it ends now, and says so, rather than
    // leaving the busy indicator to its time-out.
    YdEquipmentModel *equipment = YdEquipmentModel::instance();
    const bool gone = !m_device || !equipment || equipment->findDevice(quint64(m_device->m_id)) != m_device
                      || !m_device->isOnline();
    if (searchedDeviceChanged || gone) {
        const bool wasSearching = m_searching;
        unbindDevice();
        if (wasSearching) {
            endSearch();
            toast(kSearchEnded);
        }
    }
    const bool was = comboBox->blockSignals(true);
    fillChooser();
    comboBox->blockSignals(was);
    int i = comboBox->findData(QVariant::fromValue<quint64>(m_chosenId));
    if (i < 0 && m_device)
        i = comboBox->findData(QVariant::fromValue<quint64>(quint64(m_device->m_id)));
    if (i >= 0)
        comboBox->setCurrentIndex(i);
}

void YdAttendanceRecordOrCalculation::OnSwitchDevslot(int index)
{
    m_chosenId = comboBox->itemData(index).toULongLong();
}

void YdAttendanceRecordOrCalculation::unbindDevice()
{
    if (!m_device || !m_device->m_faceOperate)
        return;
    disconnect(m_device->m_faceOperate, &FaceOperateObj::Req_FailedReply, this,
               &YdAttendanceRecordOrCalculation::requestFailed);
    if (m_mode)
        disconnect(m_device->m_faceOperate, &FaceOperateObj::SendRecordObj, this,
                   &YdAttendanceRecordOrCalculation::RecordAnalysisRes);
    else
        disconnect(m_device->m_faceOperate, &FaceOperateObj::SendCalculatObj, this,
                   &YdAttendanceRecordOrCalculation::CalculatAnalysisRes);
}

void YdAttendanceRecordOrCalculation::bindDevice(DeviceIteminfo *device)
{
    unbindDevice();
    m_device = device;
    if (!device || !device->m_faceOperate)
        return;
    connect(device->m_faceOperate, &FaceOperateObj::Req_FailedReply, this,
            &YdAttendanceRecordOrCalculation::requestFailed, Qt::UniqueConnection);
    if (m_mode)
        connect(device->m_faceOperate, &FaceOperateObj::SendRecordObj, this,
                &YdAttendanceRecordOrCalculation::RecordAnalysisRes, Qt::UniqueConnection);
    else
        connect(device->m_faceOperate, &FaceOperateObj::SendCalculatObj, this,
                &YdAttendanceRecordOrCalculation::CalculatAnalysisRes, Qt::UniqueConnection);
}

bool YdAttendanceRecordOrCalculation::send(const QString &path, const QJsonObject &body, int index)
{
    DeviceIteminfo *d = m_device;
    if (!d)
        return false;
    if (d->m_portType == kPortMedia)
        return d->m_faceOperate && d->m_faceOperate->OnOperateRsp(body, d);
    return d->httpClient() && d->httpClient()->postJson(path, body, index, kTimeoutSeconds, -1);
}

void YdAttendanceRecordOrCalculation::busy()
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.showBusy)
        h.showBusy(this, kBusySeconds);
}

void YdAttendanceRecordOrCalculation::idle()
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.hideBusy)
        h.hideBusy();
}

void YdAttendanceRecordOrCalculation::toast(int text)
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.message)
        h.message(languageText(text), false, 0);
}

void YdAttendanceRecordOrCalculation::OnSearchAttendanceRecord()
{
    const QDate first = StartDateTimeEdit->date();
    const QDate last = EndDateTimeEdit->date();
    if (first > last) {
        toast(kStartAfterEnd);
        return;
    }
    YdEquipmentModel *equipment = YdEquipmentModel::instance();
    DeviceIteminfo *d = equipment ? equipment->findDevice(comboBox->currentData().toULongLong()) : nullptr;
    if (!d || !d->isOnline())
        return;
    bindDevice(d);
    if (m_persons->device() != d) {
        emit updataCurModel(d);
        return;
    }

    m_found.clear();
    const ydAttendanceConfigTable *config = m_config ? m_config : ydAttendanceConfigTable::instance();
    const QTime windowStart = config ? config->basicRules().inEffectiveStart : QTime();
    const QTime endTime = windowStart.isValid() ? QTime(windowStart.hour(), windowStart.minute(), windowStart.second())
                                                : QTime(0, 0);
    QJsonArray channels;
    for (uint c = 0; c < d->m_channelNum; ++c)
        channels.append(int(c));
    QJsonObject data{{"MsgId", m_mode ? kRecordSearchTag : kCalcSearchTag},
                     {"StartTime", formatDate(first, QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")},
                     {"EndTime", formatDate(last.addDays(1), QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                                     formatTime(endTime, QStringLiteral("hh:mm:ss"))},
                     {"Chn", channels},
                     {"Engine", 0}};
    m_matched.clear();
    if (m_recordModel)
        m_recordModel->clearData();
    if (m_calcModel)
        m_calcModel->clearData();
    m_header->onCheckStateChangeToTable(0);

    // Names, not the person objects: the person list may be replaced (its
    // table sync can fail and clear it) before the last page arrives.
    const QMap<int, YdPersonData *> matched = m_persons->personsByName(EditName->text());
    for (auto it = matched.cbegin(); it != matched.cend(); ++it)
        if (it.value())
            m_matched.insert(it.key(), it.value()->faceName);
    if (m_matched.isEmpty()) {
        toast(kNoMatch);
        return;
    }
    QList<int> ids;
    for (YdPersonData *p : m_persons->rows())
        ids.append(p->faceId);
    std::sort(ids.begin(), ids.end());
    if (d->m_portType == kPortMedia) {
        QJsonArray faces;
        for (int id : qAsConst(ids))
            faces.append(QJsonObject{{"Id", id}});
        data.insert(QStringLiteral("FaceInfo"), faces);
        data.insert(QStringLiteral("count"), faces.size());
    } else {
        QJsonArray groups;
        for (auto it = d->m_faceGroups.cbegin(); it != d->m_faceGroups.cend(); ++it)
            groups.append(double(it.key()));
        data.insert(QStringLiteral("AlarmGroup"), groups);
        data.insert(QStringLiteral("count"), 0);
    }
    if (m_calcModel)
        m_calcModel->setPersonDays(ids, first, last);
    const QJsonObject body{{"msgType", "AI_searchSnapedFaces"}, {"data", data}};
    if (send(QStringLiteral("/API/AI/SnapedFaces/Search"), body,
             m_mode ? kRecordSearchIndex : kCalculationSearchIndex)) {
        m_searching = true;
        m_searchTimeOut.start();
        busy();
    }
}

void YdAttendanceRecordOrCalculation::handleReply(const QJsonObject &reply, const char *searchTag, const char *pageTag)
{
    // Replies carry the persons' captures: only their kind is worth a trace.
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    const QString tag = data.value(QLatin1String("MsgId")).toString();
    if (tag == QLatin1String(searchTag))
        ParseRecord_SearchSnapedFaces(data);
    else if (tag == QLatin1String(pageTag))
        ParseRecord_GetSnapedFaces(data);
}

void YdAttendanceRecordOrCalculation::RecordAnalysisRes(QJsonObject reply)
{
    if (m_mode)
        handleReply(reply, kRecordSearchTag, kRecordPageTag);
}

void YdAttendanceRecordOrCalculation::CalculatAnalysisRes(QJsonObject reply)
{
    if (!m_mode)
        handleReply(reply, kCalcSearchTag, kCalcPageTag);
}

void YdAttendanceRecordOrCalculation::ParseRecord_SearchSnapedFaces(QJsonObject data)
{
    if (!m_searching)
        return; // the answer to a search that has ended
    m_remaining = data.value(QLatin1String("Count")).toInt();
    if (m_remaining > 0) {
        m_nextStart = 0;
        requestNextBatch();
        return;
    }
    m_remaining = 0;
    finishSearch();
}

void YdAttendanceRecordOrCalculation::requestNextBatch()
{
    // What is left shrinks by what the pages bring, not by what they were
    // asked for: a recorder may send fewer records than asked.
    const int n = std::min(m_remaining, kPageSize);
    const QJsonObject data{{"MsgId", m_mode ? kRecordPageTag : kCalcPageTag},
                           {"Engine", 0},
                           {"MatchedFaces", 1},
                           {"StartIndex", m_nextStart},
                           {"Count", n},
                           {"SimpleInfo", 0},
                           {"WithFaceImage", 0},
                           {"WithBodyImage", 0},
                           {"WithBackgroud", 0},
                           {"WithFeature", 0}};
    const QJsonObject body{{"msgType", "AI_getSnapedFaces"}, {"data", data}};
    if (!send(QStringLiteral("/API/AI/SnapedFaces/GetByIndex"), body, kPageIndex)) {
        // Nothing more will come: show what arrived.
        m_remaining = 0;
        finishSearch();
        return;
    }
    // A long search of many pages is over only when one of them goes
    // unanswered that long.
    m_searchTimeOut.start();
}

void YdAttendanceRecordOrCalculation::ParseRecord_GetSnapedFaces(QJsonObject data)
{
    if (!m_searching)
        return; // a late page of a search that has ended
    const int returned = std::max(0, data.value(QLatin1String("Count")).toInt());
    m_nextStart += returned;
    m_remaining -= returned;
    for (const QJsonValue &v : data.value(QLatin1String("SnapedFaceInfo")).toArray())
        m_found.append(v.toObject());
    // A page that brings nothing would be asked again for ever.
    if (m_remaining > 0 && returned > 0)
        requestNextBatch();
    else
        finishSearch();
}

void YdAttendanceRecordOrCalculation::requestFailed(int index, const QString &msgId, DeviceIteminfo *device)
{
    if (!m_searching || device != m_device)
        return;
    // A transport failure carries only the request's index; a refusal names
    // the request. The pages index is the two tabs' own: only the searching
    // one takes it.
    const bool ours = msgId.isEmpty()
                          ? index == kPageIndex || index == (m_mode ? kRecordSearchIndex : kCalculationSearchIndex)
                          : msgId == QLatin1String(m_mode ? kRecordSearchTag : kCalcSearchTag)
                                || msgId == QLatin1String(m_mode ? kRecordPageTag : kCalcPageTag);
    // The router has shown the failure: the search ends now with what did
    // arrive, and later pages of it are not taken.
    if (ours)
        finishSearch();
}

void YdAttendanceRecordOrCalculation::finishSearch()
{
    if (m_recordModel)
        m_recordModel->setRecordData(m_found, m_matched);
    if (m_calcModel) {
        QMap<int, YdPersonData *> persons;
        QMap<int, QString> names;
        for (auto it = m_matched.cbegin(); it != m_matched.cend(); ++it)
            if (YdPersonData *p = m_persons->findPerson(it.key())) {
                // Corrections saved since the person list was loaded count.
                YdPersonManagementModel::reloadFillChecks(p);
                persons.insert(it.key(), p);
                names.insert(it.key(), it.value());
            }
        m_calcModel->SetCalculatData(m_found, names, persons);
    }
    endSearch();
}

void YdAttendanceRecordOrCalculation::endSearch()
{
    m_searching = false;
    m_remaining = 0;
    m_searchTimeOut.stop();
    idle();
}

void YdAttendanceRecordOrCalculation::openForDevice(DeviceIteminfo *device)
{
    updataDevLogin();
    if (!device)
        return;
    const int i = comboBox->findText(device->m_name);
    if (i >= 0)
        comboBox->setCurrentIndex(i);
    bindDevice(device);
    if (!autoLoadDone()) {
        autoLoadDone() = true;
        emit updataCurModel(device);
    } else {
        OnSearchAttendanceRecord();
    }
}

YdAttendanceRecordOrCalculation::PlaybackWindows
YdAttendanceRecordOrCalculation::playbackWindows(const QDateTime &passageStart, const QDateTime &passageEnd)
{
    // A passage shorter than the shortest clip is widened on both sides.
    QDateTime start = passageStart;
    QDateTime end = passageEnd;
    const qint64 span = start.secsTo(end);
    if (span < kShortestPlay) {
        const qint64 c = kShortestPlay - span;
        const qint64 half = (c + 1) / 2;
        start = start.addSecs(-half);
        end = end.addSecs(half);
    }
    // The recordings run on the same wall clock the tables show.
    PlaybackWindows w;
    w.playBegin = QDateTime(start.date(), QTime(start.time().hour(), start.time().minute(), start.time().second()),
                            Qt::LocalTime);
    w.playEnd = QDateTime(end.date(), QTime(end.time().hour(), end.time().minute(), end.time().second()),
                          Qt::LocalTime);
    // The search reaches ten minutes around it, but not into another day.
    w.searchBegin = w.playBegin.addSecs(-kSearchMargin);
    if (w.searchBegin.date() < w.playBegin.date())
        w.searchBegin = QDateTime(w.playBegin.date(), QTime(0, 0, 0), Qt::LocalTime);
    w.searchEnd = w.playEnd.addSecs(kSearchMargin);
    if (w.searchEnd.date() > w.playEnd.date())
        w.searchEnd = QDateTime(w.playEnd.date(), QTime(23, 59, 59), Qt::LocalTime);
    return w;
}

void YdAttendanceRecordOrCalculation::PlayRecordVideo(int row)
{
    if (!m_recordModel || !m_device || row < 0 || row >= m_recordModel->rows().size())
        return;
    const YdAttendanceRecordObj *r = m_recordModel->rows().at(row);
    QList<ydChannelData *> channels;
    if (DeviceLoginMode != 0)
        m_device->channelRecords(channels, r->channel);
    else if (ydTreeModel *tree = ydTreeModel::instance())
        tree->channelsOfDevice(quint64(m_device->m_id), channels, r->channel, 2);
    if (channels.isEmpty())
        return;
    const PlaybackWindows w = playbackWindows(r->startTime, r->endTime);
    if (m_pendingPlayback)
        m_pendingPlayback->deleteLater();
    auto *view = new Widget_Playback_Fisheye(this, 1);
    m_pendingPlayback = view;
    view->setPlayMode(1);
    view->setTimeRange(w.playBegin, w.playEnd);
    view->setFixedSize(1027, 768);
    connect(view, &Widget_Playback_Fisheye::getRecSuccess, this, &YdAttendanceRecordOrCalculation::openFisheyeVideo,
            Qt::QueuedConnection);
    view->searchRecFile(channels.first(), 0, w.searchBegin, w.searchEnd, 1);
}

void YdAttendanceRecordOrCalculation::openFisheyeVideo(bool found)
{
    auto *view = qobject_cast<Widget_Playback_Fisheye *>(sender());
    if (!view)
        return;
    if (view == m_pendingPlayback)
        m_pendingPlayback = nullptr;
    if (!found) {
        view->deleteLater();
        return;
    }
    view->seekTo(view->playWindowBegin().time());
    view->hideSidePanel();
    closePlaybackDialog();
    auto *dialog = new Dialog_Base(view, languageText(kPlayback), this);
    sharedPlaybackDialog() = dialog;
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    dialog->activateWindow();
    dialog->raise();
    dialog->exec();
    closePlaybackDialog();
}

void YdAttendanceRecordOrCalculation::closePlaybackDialog()
{
    // Only this page's dialog. The dialog is a window of its own, so it is
    // known by its parent: an ancestor test stops at window borders.
    Dialog_Base *dialog = sharedPlaybackDialog();
    if (!dialog || dialog->parentWidget() != this)
        return;
    sharedPlaybackDialog() = nullptr;
    dialog->setParent(nullptr);
    delete dialog;
}

void YdAttendanceRecordOrCalculation::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const int n = m_header ? m_header->count() : 0;
    if (n <= 2)
        return;
    AttendanceTable->setColumnWidth(0, 20);
    AttendanceTable->setColumnWidth(1, 30);
    AttendanceTable->setColumnWidth(2, 150);
    const int w = (AttendanceTable->width() - 200) / (n - 2);
    for (int c = 3; c < n; ++c)
        AttendanceTable->setColumnWidth(c, std::max(0, w));
}
