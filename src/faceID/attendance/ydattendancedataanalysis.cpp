/*
 * Holds the attendance tabs and loads the persons they work with from a device. A tab's
 * updataCurModel signal starts GetFacesId, which asks for the ids of the added faces; the reply
 * leads to a second request for the faces themselves, and their arrival fills the person model and
 * starts the search of the tab that asked. m_device and m_asking carry the device and that tab
 * across the replies. Each way the load can end after the busy indicator went up has to take it
 * down again.
 */
#include "ydattendancedataanalysis.h"

#include "deviceiteminfo.h"
#include "faceconfighooks.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "ydattendancerecordorcalculation.h"
#include "ydfacedevbtn.h"
#include "ydpersonmanagementmodel.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRecordTab = 1604;
constexpr int kCalculationTab = 1605;
constexpr int kReportTab = 1606;
constexpr int kNoFaces = 1201;
constexpr int kRequestIndex = 143;
constexpr int kAnalysisTimeoutSeconds = 20;
constexpr int kAnalysisBusySeconds = 35;
constexpr int kAnalysisPortMedia = 2;

// Sent as MsgId and compared with the MsgId of a reply, which is how getCurModelAnalysisRes tells
// the two steps apart and ignores other messages.
const char *const kIdsTag = "getCurModel_GetAddedFacesId_ZEZ";
const char *const kFacesTag = "getCurModel_GetAddedFaces_ZEZ";

} // namespace

// Without a person model the program's own one is used. Both tabs get the same model, so one load
// serves them both.
ydAttendanceDataAnalysis::ydAttendanceDataAnalysis(QWidget *parent, YdPersonManagementModel *persons,
                                                   ydAttendanceConfigTable *config)
    : QWidget(parent), m_persons(persons ? persons : YdPersonManagementModel::instance())
{
    setObjectName(QStringLiteral("ydAttendanceDataAnalysis"));
    resize(923, 493);
    auto *root = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    const auto tabButton = [this, buttons](const char *name, int text) {
        auto *b = new YdFaceDevBtn(this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(75, 25);
        b->hideCloseBtn();
        b->setName(languageText(text));
        buttons->addWidget(b);
        return b;
    };
    AttendanceRecord = tabButton("AttendanceRecord", kRecordTab);
    AttendanceCalculation = tabButton("AttendanceCalculation", kCalculationTab);
    StatisticsReport = tabButton("StatisticsReport", kReportTab);
    buttons->addStretch();
    root->addLayout(buttons);
    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    m_AttandanceRecordPage = new YdAttendanceRecordOrCalculation(stackedWidget, m_persons, config);
    m_AttandanceRecordPage->setObjectName(QStringLiteral("m_AttandanceRecordPage"));
    m_AttandanceCalculationPage = new YdAttendanceRecordOrCalculation(stackedWidget, m_persons, config);
    m_AttandanceCalculationPage->setObjectName(QStringLiteral("m_AttandanceCalculationPage"));
    auto *page3 = new QWidget(stackedWidget);
    page3->setObjectName(QStringLiteral("page_3"));
    // The order of adding sets the page numbers that select() uses: 0 records, 1 calculation, 2
    // the empty third page. The first page added is the one shown at the start, which matches the
    // button selected below.
    stackedWidget->addWidget(m_AttandanceRecordPage);
    stackedWidget->addWidget(m_AttandanceCalculationPage);
    stackedWidget->addWidget(page3);
    root->addWidget(stackedWidget);

    AttendanceRecord->setSelected(true);
    AttendanceCalculation->setSelected(false);
    StatisticsReport->setSelected(false);
    // The report is a button of the calculation tab, not a tab of its own.
    StatisticsReport->hide();

    m_AttandanceRecordPage->setMode(YdAttendanceRecordOrCalculation::RecordTab);
    m_AttandanceCalculationPage->setMode(YdAttendanceRecordOrCalculation::CalculationTab);

    connect(AttendanceRecord, &YdFaceDevBtn::btnClicked, this, &ydAttendanceDataAnalysis::OnAttendanceDataRecordClick);
    connect(AttendanceCalculation, &YdFaceDevBtn::btnClicked, this,
            &ydAttendanceDataAnalysis::OnAttendanceDataCalculationClick);
    connect(StatisticsReport, &YdFaceDevBtn::btnClicked, this, &ydAttendanceDataAnalysis::OnStatisticalReportClick);
    // Both tabs share one slot, which finds out through sender() which of them asked.
    for (YdAttendanceRecordOrCalculation *tab : {m_AttandanceRecordPage, m_AttandanceCalculationPage})
        connect(tab, &YdAttendanceRecordOrCalculation::updataCurModel, this, &ydAttendanceDataAnalysis::GetFacesId);
}

ydAttendanceDataAnalysis::~ydAttendanceDataAnalysis() = default;

// Page and button share one index, so the button array must keep the order in which the pages were
// added.
void ydAttendanceDataAnalysis::select(int index)
{
    stackedWidget->setCurrentIndex(index);
    YdFaceDevBtn *buttons[] = {AttendanceRecord, AttendanceCalculation, StatisticsReport};
    for (int i = 0; i < 3; ++i)
        buttons[i]->setSelected(i == index);
}

void ydAttendanceDataAnalysis::OnAttendanceDataRecordClick() { select(0); }
void ydAttendanceDataAnalysis::OnAttendanceDataCalculationClick() { select(1); }
void ydAttendanceDataAnalysis::OnStatisticalReportClick() { select(2); }

// Returns whether the request got under way, not whether the device answered. It is false without
// a device, or when the object that would carry the request is not there.
bool ydAttendanceDataAnalysis::send(const QString &path, const QJsonObject &body)
{
    DeviceIteminfo *d = m_device;
    if (!d)
        return false;
    // Devices with this port type get the body through their FaceOperateObj, and the path is not
    // used; the others get it as an HTTP post to the path.
    if (d->m_portType == kAnalysisPortMedia)
        return d->m_faceOperate && d->m_faceOperate->OnOperateRsp(body, d);
    return d->httpClient() && d->httpClient()->postJson(path, body, kRequestIndex, kAnalysisTimeoutSeconds, -1);
}

// First step of the load. For a device with groups 1 and 2 the request carries GrpId [1, 2]; if
// the reply lists the ids 7 and 9, the second request asks for just these two.
void ydAttendanceDataAnalysis::GetFacesId(DeviceIteminfo *device)
{
    // When the call does not come from a tab's signal the cast gives null, and the tab remembered
    // earlier stays.
    if (auto *tab = qobject_cast<YdAttendanceRecordOrCalculation *>(sender()))
        m_asking = tab;
    // The old device has to be let go before m_device changes, or a late reply from it would be
    // taken for one from the new device.
    if (m_device && m_device->m_faceOperate)
        disconnect(m_device->m_faceOperate, &FaceOperateObj::SendUpdataModel, this,
                   &ydAttendanceDataAnalysis::getCurModelAnalysisRes);
    m_device = device;
    if (!device)
        return;
    if (device->m_faceOperate)
        connect(device->m_faceOperate, &FaceOperateObj::SendUpdataModel, this,
                &ydAttendanceDataAnalysis::getCurModelAnalysisRes, Qt::UniqueConnection);
    QJsonArray groups;
    // JSON numbers are doubles, which hold whole numbers exactly up to 2^53.
    for (auto it = device->m_faceGroups.cbegin(); it != device->m_faceGroups.cend(); ++it)
        groups.append(double(it.key()));
    const QJsonObject body{{"msgType", "AI_getAddedFacesId"},
                           {"data", QJsonObject{{"MsgId", kIdsTag}, {"GrpId", groups}}}};
    // The indicator goes up only when the request is on its way, since without a reply nothing
    // here would take it down.
    if (send(QStringLiteral("/API/AI/AddedFaces/GetId"), body)) {
        const FaceConfigHooks &h = FaceConfigHooks::get();
        if (h.showBusy)
            h.showBusy(this, kAnalysisBusySeconds);
    }
}

void ydAttendanceDataAnalysis::requestAddedFacesById(const QJsonArray &ids)
{
    // All ids in one request: the recorder pages nothing here.
    const QJsonObject body{{"msgType", "AI_getAddedFacesById"},
                           {"data", QJsonObject{{"MsgId", kFacesTag},
                                                {"FacesId", ids},
                                                {"SimpleInfo", 0},
                                                {"WithImage", 0},
                                                {"WithFeature", 1}}}};
    // No reply will follow a request that did not start, so the wait begun in GetFacesId ends
    // here.
    if (!send(QStringLiteral("/API/AI/AddedFaces/GetById"), body)) {
        const FaceConfigHooks &h = FaceConfigHooks::get();
        if (h.hideBusy)
            h.hideBusy();
    }
}

// Receives the replies to both requests and picks the step by the tag. An id reply leads to the
// next request, a face reply to the person model, and any other tag is passed over.
void ydAttendanceDataAnalysis::getCurModelAnalysisRes(QJsonObject reply)
{
    // The reply holds the persons' data: it is never written out.
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    const QString tag = data.value(QLatin1String("MsgId")).toString();
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (tag == QLatin1String(kIdsTag)) {
        m_faceIds = data.value(QLatin1String("FaceIds")).toArray();
        // With no faces on the device the load stops here: the user is told, the wait ends, and
        // the person model stays as it was.
        if (m_faceIds.isEmpty()) {
            if (h.message)
                h.message(languageText(kNoFaces), false, 0);
            if (h.hideBusy)
                h.hideBusy();
            return;
        }
        requestAddedFacesById(m_faceIds);
    } else if (tag == QLatin1String(kFacesTag)) {
        getCurModel_GetAddedFacesById(data);
    }
}

// Last step of the load. The person model has to be filled before the tab searches, because the
// tabs were built on that same model.
void ydAttendanceDataAnalysis::getCurModel_GetAddedFacesById(QJsonObject data)
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    const QJsonArray faces = data.value(QLatin1String("FaceInfo")).toArray();
    // The device can be gone by now, since GetFacesId called with null clears it while a reply may
    // still be due.
    if (faces.isEmpty() || !m_device) {
        if (h.hideBusy)
            h.hideBusy();
        return;
    }
    QList<QJsonObject> list;
    for (const QJsonValue &v : faces)
        list.append(v.toObject());
    m_persons->setDevice(m_device);
    m_persons->setPersonList(list, quint64(m_device->m_id));
    // The busy indicator stays up: the asking tab's search ends it. The
    // indicator counts nested waits, and the search's wait ends only its
    // own: once the search is over (or did not start) this load's wait ends
    // too, or the indicator would stay up, modal, until it times out.
    if (m_asking)
        m_asking->OnSearchAttendanceRecord();
    if (h.hideBusy)
        h.hideBusy();
}

// Shows the records page before handing it the device, so the user sees the page that opens; the
// calculation page is not told of the device here.
void ydAttendanceDataAnalysis::openRecordForDevice(DeviceIteminfo *device)
{
    select(0);
    m_AttandanceRecordPage->openForDevice(device);
}
