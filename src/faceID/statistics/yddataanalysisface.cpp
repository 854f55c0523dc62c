/*
 * Counts a recorder's face records by time bucket and by face group and shows them as stacked
 * bars, a pie and a legend. A search posts one counting request; its reply sizes the tally and
 * names the first page, and each page's reply asks for the next until the tally wants no more and
 * the results are drawn. The tree sets the current device, while a search keeps its own device,
 * report type, start and labels, so paging, legend and export still fit that search when the
 * controls change. Group lists arrive separately, announced by one of two hubs. The busy display
 * starts once a request is out, so each path that ends the exchange has to close it.
 */
#include "yddataanalysisface.h"

#include "alarmgrpwidget.h"
#include "chartitems.h"
#include "deviceapienv.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "statisticsexchange.h"
#include "statisticsform.h"
#include "ydchanneldata.h"
#include "ydcheckdelegates.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydhollowpiechart.h"
#include "ydlineedit.h"
#include "ydpdfgenerator.h"
#include "ydpieproportionitem.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"
#include "ydxlsxdocument.h"
#include "model_settings.h"

#include <QAction>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <qwt_plot.h>
#include <qwt_plot_grid.h>

namespace {

// Goes to setupChannelTree with this tab's own delegate; the heat map tab hands over a different
// number for its view of the channels.
constexpr int kFaceFilterMode = 8;
// Goes with the request made when the group button is clicked and the device has no groups yet;
// the name below goes with an update asked for in the pop-up.
const char kInitGroupMsg[] = "FDGroup_getInitGroupConfig_ZEZ";
const char kGroupMsg[] = "FDGroup_getGroupConfig_ZEZ";
// Each index travels with one message name: 123 with the first load of the groups, 99 with an
// update.
constexpr int kInitGroupIndex = 123;
constexpr int kGroupIndex = 99;

// Gives null without an environment and also when its hub is of another type, because a
// dynamic_cast of a pointer fails with null. m_hub can therefore be null, and listenForGroups
// tests it before connecting.
FaceOperateObj *programHub()
{
    DeviceApiEnv *env = DeviceApiEnv::instance();
    return env ? dynamic_cast<FaceOperateObj *>(env->globalAiHub()) : nullptr;
}

} // namespace

ydDataAnalysisFace::ydDataAnalysisFace(ydTreeModel *tree, FaceOperateObj *hub, QWidget *parent)
    : QWidget(parent), m_form(new Form), m_treeModel(tree ? tree : ydTreeModel::instance()),
      m_hub(hub ? hub : programHub()), m_look(StatisticsLook::current())
{
    // The order matters: initControls fills the widgets made by setupForm and creates the pop-up,
    // the filter action and the bar chart, and connectSignals needs the pop-up and the action as
    // senders. Connecting last also keeps the filling of the controls from running the slots.
    setupForm();
    initControls();
    connectSignals();
}

ydDataAnalysisFace::~ydDataAnalysisFace()
{
    // The chart items go while the plot they are attached to still exists: the child widgets are
    // destroyed later, in the QWidget destructor. A Qwt item detaches itself when deleted, so the
    // plot does not delete it a second time.
    delete m_barChart;
    delete m_grid;
    // The tree is shared and can outlive the tab, so the marks this tab used are taken out of it.
    if (m_treeModel)
        m_treeModel->clearFaceStatisticsSelection();
    // Frees the struct of pointers; the widgets in it belong to their Qt parents.
    delete m_form;
}

// Creates and places the widgets: the channel tree and search controls on the left, the export
// button, chart, legend and pie on the right. Most texts, the entries of the period combo and the
// pie's settings come later, in initControls.
void ydDataAnalysisFace::setupForm()
{
    Form &f = *m_form;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ydDataAnalysisFace"));
    resize(883, 619);
    setWindowTitle(QStringLiteral("Form"));
    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_3"));
    auto *columns = new QHBoxLayout;
    columns->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->addLayout(columns);

    auto *page = new QGridLayout;
    page->setObjectName(QStringLiteral("page"));
    f.m_FilterFaceEdit = statistics::makeFilterEdit(this, "m_FilterFaceEdit");
    // Spans both columns, as do the tree, the date and the search button, because the period combo
    // and the group button share row 2 side by side.
    page->addWidget(f.m_FilterFaceEdit, 0, 0, 1, 2);
    f.m_pFaceTree = statistics::makeTreeView(this, "m_pFaceTree");
    page->addWidget(f.m_pFaceTree, 1, 0, 1, 2);
    f.comboBox_FaceType = new YdXPComboBox(this);
    f.comboBox_FaceType->setObjectName(QStringLiteral("comboBox_FaceType"));
    f.comboBox_FaceType->setMaximumWidth(255);
    f.comboBox_FaceType->setMinimumHeight(35);
    page->addWidget(f.comboBox_FaceType, 2, 0);
    f.m_btnGroup = new QPushButton(this);
    f.m_btnGroup->setMinimumHeight(35);
    page->addWidget(f.m_btnGroup, 2, 1);
    f.dateTimeEdit_Face = statistics::makeDayEdit(this, "dateTimeEdit_Face", 255);
    page->addWidget(f.dateTimeEdit_Face, 3, 0, 1, 2);
    f.m_FaceSearch = new QPushButton(this);
    f.m_FaceSearch->setMinimumHeight(35);
    page->addWidget(f.m_FaceSearch, 4, 0, 1, 2);
    columns->addLayout(page);

    auto *right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("verticalLayout_2"));
    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout_12"));
    top->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.m_ExportFace = new QPushButton(this);
    f.m_ExportFace->setObjectName(QStringLiteral("m_ExportFace"));
    f.m_ExportFace->setMinimumHeight(35);
    top->addWidget(f.m_ExportFace);
    right->addLayout(top);
    auto *results = new QVBoxLayout;
    results->setObjectName(QStringLiteral("verticalLayout"));
    // The plot sits in a container of its own: setResultsVisible hides the container, and the PDF
    // export grabs it as one picture.
    f.m_pFaceChart = new QWidget(this);
    f.m_pFaceChart->setObjectName(QStringLiteral("m_pFaceChart"));
    auto *chartGrid = new QGridLayout(f.m_pFaceChart);
    chartGrid->setObjectName(QStringLiteral("gridLayout"));
    chartGrid->setContentsMargins(0, 0, 0, 0);
    f.qwtPlot = statistics::makePlot(f.m_pFaceChart, "qwtPlot");
    chartGrid->addWidget(f.qwtPlot, 0, 0);
    // The chart and the row with legend and pie both have stretch 1, so they share the spare
    // height equally.
    results->addWidget(f.m_pFaceChart, 1);
    auto *pieRow = new QHBoxLayout;
    pieRow->setObjectName(QStringLiteral("horizontalLayout"));
    f.m_pieListWidget = new QListWidget(this);
    f.m_pieListWidget->setObjectName(QStringLiteral("m_pieListWidget"));
    pieRow->addWidget(f.m_pieListWidget, 1);
    f.m_pFacePieChart = new ydHollowPieChart(this);
    f.m_pFacePieChart->setObjectName(QStringLiteral("m_pFacePieChart"));
    pieRow->addWidget(f.m_pFacePieChart, 1);
    results->addLayout(pieRow, 1);
    right->addLayout(results, 1);
    columns->addLayout(right, 1);
}

void ydDataAnalysisFace::initControls()
{
    Form &f = *m_form;
    // The third colour of the palette can be replaced by a setting. Grey is tested first, so it
    // wins when both flags are set; without settings the violet stays.
    QColor third(133, 123, 255);
    if (const Model_Settings *s = Model_Settings::instance()) {
        if (s->greyThirdColour)
            third = QColor(200, 200, 200);
        else if (s->cyanThirdColour)
            third = QColor(0, 255, 255);
    }
    // Sixteen colours, used by position: the first group of the legend takes the first colour, in
    // the list, the bars and the pie alike. The order is therefore part of what the user sees.
    m_colors = {QColor(0, 51, 102),   QColor(255, 0, 0),     third,                QColor(204, 153, 0),
                QColor(153, 51, 153), QColor(102, 104, 0),   QColor(51, 102, 204), QColor(102, 153, 0),
                QColor(255, 153, 102), QColor(0, 204, 102),  QColor(51, 0, 51),    QColor(0, 153, 153),
                QColor(153, 255, 21), QColor(201, 103, 41),  QColor(102, 102, 153), QColor(153, 102, 153)};

    // The index of the chosen entry is used directly as the report type in FaceSearchRes, so the
    // order of the entries carries meaning.
    statistics::addPeriods(f.comboBox_FaceType);
    f.m_FaceSearch->setText(languageText(475));
    f.m_FilterFaceEdit->setPlaceholderText(languageText(475));
    f.m_FilterFaceEdit->setClearButtonEnabled(true);
    m_filterAction = statistics::addFilterAction(f.m_FilterFaceEdit, this);

    // A Qt::Popup window closes on a click outside it, and with the tab as parent it is still
    // deleted with the tab.
    m_groupPopup = new AlarmGrpWidget(this);
    m_groupPopup->setWindowFlags(Qt::Popup);
    m_groupPopup->setObjectName(QStringLiteral("AlarmAttendance"));
    m_groupPopup->setUpdateVisible(true);
    m_groupPopup->hide();

    f.m_ExportFace->setText(languageText(1156));
    // Nothing has been searched yet; draw shows the results once records have been received.
    setResultsVisible(false);

    YdTreeView *view = f.m_pFaceTree;
    m_proxy = statistics::setupChannelTree(view, m_treeModel, kFaceFilterMode, new YdFaceStatisticsDelegate(view),
                                           false, this);

    f.m_btnGroup->setText(languageText(940));
    f.m_btnGroup->setObjectName(QStringLiteral("tablebtn"));
    f.m_FaceSearch->setObjectName(QStringLiteral("tablebtn"));

    // The plot's title depends on the look: text 2682 for the partner variant, 918 otherwise.
    m_grid = statchart::setupPlot(f.qwtPlot, languageText(m_look.partnerVariant ? 2682 : 918), m_look);
    m_barChart = statchart::makeBarChart(m_look);
    // A single colour to begin with; draw replaces it by one colour for each group before it
    // stacks the bars.
    m_barChart->colours = {statistics::schemeBarColour(m_look)};
    m_barChart->attach(f.qwtPlot);

    ydHollowPieChart *pie = f.m_pFacePieChart;
    pie->setLegendVisible(false);
    pie->applyStaticStyle();
    pie->setColors(m_colors);
    pie->setTitle(QString());
    // One slice of value zero and a total of zero stand in until buildProportions supplies the
    // groups.
    pie->setPieData(QMap<quint64, double>{{0, 0.0}}, 0, true);
}

// Runs last in the constructor. The channel filter has two triggers, the action in the edit and
// each change of the text; the tree's signals are connected when there is a tree.
void ydDataAnalysisFace::connectSignals()
{
    Form &f = *m_form;
    connect(f.m_FaceSearch, &QPushButton::clicked, this, &ydDataAnalysisFace::SearchFaceGroup);
    connect(f.m_btnGroup, &QPushButton::clicked, this, &ydDataAnalysisFace::OnFaceBtnGroup);
    connect(f.m_ExportFace, &QPushButton::clicked, this, &ydDataAnalysisFace::OnExportFacePie);
    connect(m_groupPopup, &AlarmGrpWidget::clickedGroup, this, &ydDataAnalysisFace::getFaceGroupId);
    connect(m_groupPopup, &AlarmGrpWidget::updateGroup, this, &ydDataAnalysisFace::updateGroupSlot);
    connect(m_filterAction, &QAction::triggered, this, &ydDataAnalysisFace::applyChannelFilter);
    connect(f.m_FilterFaceEdit, &QLineEdit::textChanged, this, &ydDataAnalysisFace::applyChannelFilter);
    if (m_treeModel) {
        connect(m_treeModel, &ydTreeModel::UpdataFaceStatistics, this, &ydDataAnalysisFace::onFaceDeviceChanged);
        connect(m_treeModel, &ydTreeModel::delDevByIDSig, this, &ydDataAnalysisFace::delFaceDevByIDRes);
    }
}

// Chart, pie, legend and export button switch together: hidden at the start and when a search sets
// out, shown by draw when there are records.
void ydDataAnalysisFace::setResultsVisible(bool on)
{
    Form &f = *m_form;
    f.m_pFacePieChart->setVisible(on);
    f.m_pFaceChart->setVisible(on);
    f.m_pieListWidget->setVisible(on);
    f.m_ExportFace->setVisible(on);
}

// ---- device and groups ----

void ydDataAnalysisFace::onFaceDeviceChanged(DeviceIteminfo *device)
{
    // A null device changes nothing: the former device and its chosen groups stay.
    if (!device)
        return;
    m_form->m_pFaceTree->viewport()->update();
    m_curDevice = device;
    // All groups of the reported device are chosen to begin with, replacing any earlier choice. If
    // its groups are not loaded yet the choice stays empty, and FaceSearchRes refuses the search
    // with text 1390 until groups have been fetched.
    m_groupIds.clear();
    for (auto it = device->m_faceGroups.cbegin(); it != device->m_faceGroups.cend(); ++it)
        m_groupIds << it.value().value(QLatin1String("Id")).toVariant().toLongLong();
}

// Needs a current device; both callers have already returned when there is none. The ids in
// m_groupIds go along as the choice, so they must be up to date before the call.
void ydDataAnalysisFace::fillGroupPopup()
{
    m_groupPopup->setGroupList(m_curDevice->m_faceGroups, false, 0, true, m_groupIds);
}

// Without a device it reports failure 621. Groups already known are shown at once, with no
// request; otherwise they are asked for, and updateFaceGrpInfo takes over when they are announced.
void ydDataAnalysisFace::OnFaceBtnGroup()
{
    if (!m_curDevice) {
        statistics::showFailure(621);
        return;
    }
    statistics::placeBeside(m_groupPopup, m_form->m_btnGroup);
    if (!m_curDevice->m_faceGroups.isEmpty()) {
        // The status line may still hold the text of an earlier update.
        m_groupPopup->statusLabel()->clear();
        fillGroupPopup();
        m_groupPopup->show();
        return;
    }
    // Listening comes before asking, so that no announcement can slip by before the slot is
    // connected.
    listenForGroups();
    FaceOperateObj::getFaceGroupConfigReq(m_hub, m_curDevice, QLatin1String(kInitGroupMsg), kInitGroupIndex);
}

// Repeated clicks add no second connection because of Qt::UniqueConnection, a flag that works with
// member-function slots but not with lambdas. The connections last until updateFaceGrpInfo hears
// of the current device and drops them.
void ydDataAnalysisFace::listenForGroups()
{
    // The program-wide hub announces the groups; a reply that reached the
    // device's own hub is announced there, so both are heard.
    if (m_hub)
        connect(m_hub, &FaceOperateObj::updateAlarmGrpReq, this, &ydDataAnalysisFace::updateFaceGrpInfo,
                Qt::UniqueConnection);
    // When the device's hub is the program-wide one, the connection above already covers it.
    if (m_curDevice && m_curDevice->m_faceOperate && m_curDevice->m_faceOperate != m_hub)
        connect(m_curDevice->m_faceOperate, &FaceOperateObj::updateAlarmGrpReq, this,
                &ydDataAnalysisFace::updateFaceGrpInfo, Qt::UniqueConnection);
}

// Answers the pop-up's update signal by asking through the device's own hub, unlike the first
// load, which goes through the program-wide one. Text 1235 stays in the status line until
// updateFaceGrpInfo sets 1236.
void ydDataAnalysisFace::updateGroupSlot()
{
    if (!m_curDevice || !m_curDevice->m_faceOperate)
        return;
    m_groupPopup->statusLabel()->setText(languageText(1235));
    listenForGroups();
    FaceOperateObj::getFaceGroupConfigReq(m_curDevice->m_faceOperate, m_curDevice, QLatin1String(kGroupMsg),
                                          kGroupIndex);
}

void ydDataAnalysisFace::updateFaceGrpInfo(quint64 id)
{
    // The hubs announce other devices too. An id that does not match returns before the
    // connections are dropped, so the awaited announcement can still arrive.
    if (!m_curDevice || quint64(m_curDevice->m_id) != id)
        return;
    // The announcement came through one hub, but both connections are dropped, or the other could
    // run this slot again later. If both pointers name one hub, the second disconnect finds
    // nothing to do.
    if (m_hub)
        disconnect(m_hub, &FaceOperateObj::updateAlarmGrpReq, this, &ydDataAnalysisFace::updateFaceGrpInfo);
    if (m_curDevice->m_faceOperate)
        disconnect(m_curDevice->m_faceOperate, &FaceOperateObj::updateAlarmGrpReq, this,
                   &ydDataAnalysisFace::updateFaceGrpInfo);
    // The announcement can come without any groups; the earlier choice in m_groupIds is then left
    // as it was.
    if (m_curDevice->m_faceGroups.isEmpty()) {
        statistics::showFailure(1186);
        return;
    }
    // A fresh list starts with all groups chosen. This must come before fillGroupPopup, which
    // passes the ids on as the choice.
    m_groupIds = m_curDevice->m_faceGroups.keys();
    fillGroupPopup();
    m_groupPopup->statusLabel()->setText(languageText(1236));
}

// Turns the rows checked in the pop-up into group ids for the next search. The old choice is
// dropped first, so with no device or no checked row it ends up empty, and a search is then
// refused.
void ydDataAnalysisFace::getFaceGroupId(QList<QListWidgetItem *> items)
{
    m_groupIds.clear();
    if (!m_curDevice)
        return;
    for (QListWidgetItem *item : items) {
        if (!item || item->checkState() != Qt::Checked)
            continue;
        // By name: two groups of one name are both chosen, "all" adds nothing.
        for (auto it = m_curDevice->m_faceGroups.cbegin(); it != m_curDevice->m_faceGroups.cend(); ++it)
            if (it.value().value(QLatin1String("Name")).toString() == item->text()) {
                // With groups 4 and 9 both named "Guests" and both rows checked, the first row
                // adds 4 and 9 and the second adds nothing, which leaves 4, 9. Through the variant
                // a numeric string is read as well as a number.
                const qint64 id = it.value().value(QLatin1String("Id")).toVariant().toLongLong();
                // Rows of one name each find all its groups: each id once.
                if (!m_groupIds.contains(id))
                    m_groupIds << id;
            }
    }
}

// Reads the edit's text itself, so it serves both signals: Qt lets a slot take fewer arguments
// than the signal sends.
void ydDataAnalysisFace::applyChannelFilter()
{
    statistics::filterChannelTree(m_form->m_pFaceTree, m_proxy, m_treeModel, m_form->m_FilterFaceEdit->text(), 1);
}

// The removed device can be the current one, the searched one or both, so the two are tested and
// cleared separately. The removal of any other device leaves the tab as it is.
void ydDataAnalysisFace::delFaceDevByIDRes(quint64 id)
{
    const bool cur = m_curDevice && quint64(m_curDevice->m_id) == id;
    const bool searched = m_searchDevice && quint64(m_searchDevice->m_id) == id;
    if (!cur && !searched)
        return;
    // Its channels leave the tree with it: a later search must not find them.
    if (m_treeModel)
        m_treeModel->removeDeviceFromFaceStatistics(id);
    m_form->m_pFaceChart->hide();
    if (cur)
        m_curDevice = nullptr;
    if (searched) {
        // The disconnect needs the device as sender, so it comes before the pointer is cleared.
        // With m_searchDevice null, postPage, buildProportions and the export turn back.
        disconnect(m_searchDevice, &DeviceIteminfo::sendHttpObjSigConfig, this, &ydDataAnalysisFace::recHttpResp);
        m_searchDevice = nullptr;
    }
}

// ---- the exchange ----

void ydDataAnalysisFace::SearchFaceGroup()
{
    if (!m_curDevice)
        return;
    // The device's support flag is checked before anything is sent; text 1640 goes along for a
    // refusal.
    if (statistics::refusesDevice(m_curDevice, m_curDevice->m_supportFaceConfig, 1640))
        return;
    // The search gets a device pointer of its own here. Checking another device in the tree later
    // changes m_curDevice, while the remaining pages are still asked of m_searchDevice.
    statistics::listenTo(m_searchDevice, m_curDevice.data(), this, &ydDataAnalysisFace::recHttpResp);
    FaceSearchRes();
}

// Checks that channels and groups are chosen, fixes the period and posts the counting request. No
// record is fetched here: the reply brings the number of matches, and analyzeFaceSearch starts the
// pages from it.
void ydDataAnalysisFace::FaceSearchRes()
{
    if (!m_searchDevice)
        return;
    // Without a tree the list is empty, which ends in the same message as a tree with nothing
    // checked.
    const QList<ydChannelData *> marked =
        m_treeModel ? m_treeModel->faceStatisticsChannels() : QList<ydChannelData *>();
    if (marked.isEmpty()) {
        statistics::showFailure(605);
        return;
    }
    if (m_groupIds.isEmpty()) {
        statistics::showFailure(1390);
        return;
    }
    setResultsVisible(false);
    // Read once and kept: the tally and the workbook use this type even if the combo is changed
    // while pages arrive or before the export.
    m_reportType = m_form->comboBox_FaceType->currentIndex();
    m_timeLabels.clear();
    const facestatistics::Period period =
        facestatistics::fillTimeRange(m_reportType, m_form->dateTimeEdit_Face->date());
    // The labels do more than name the bars: their number is given to the tally as its number of
    // buckets.
    m_timeLabels = period.labels;
    m_startTime = period.start;
    // The tree's list can hold channels of other devices; the request names those of the searched
    // one.
    QList<int> channels;
    for (ydChannelData *c : marked)
        if (device_of_channel(c) == m_searchDevice)
            channels << c->channelIndex();
    httpObj *client = m_searchDevice->httpClient();
    if (!client)
        return;
    // Replies carry no search identity: the pages of a search this one
    // replaces must never be counted into it, so they are called off.
    client->abortRequests(facestatistics::kSearchIndex);
    client->abortRequests(facestatistics::kPageIndex);
    if (!client->postJson(facestatistics::searchPath(),
                                                facestatistics::searchBody(period, channels, m_groupIds),
                                                facestatistics::kSearchIndex, statistics::kRequestTimeoutSeconds,
                                                -1))
        return;
    // Comes after a successful post, since the reply handlers are what ends the busy display.
    statistics::showBusy(this);
}

// Returns whether a page request went out. On false no reply will follow, so the callers close the
// busy display themselves. The device is tested each time because it can go away between two
// pages.
bool ydDataAnalysisFace::postPage(const facestatistics::Page &page)
{
    if (!m_searchDevice || !m_searchDevice->httpClient())
        return false;
    if (!m_searchDevice->httpClient()->postJson(facestatistics::pagePath(),
                                                facestatistics::pageBody(page.startIndex, page.count),
                                                facestatistics::kPageIndex, statistics::kRequestTimeoutSeconds, -1))
        return false;
    return true;
}

void ydDataAnalysisFace::recHttpResp(int index, QJsonObject obj, int res)
{
    qDebug() << "ydDataAnalysisFace::recHttpResp" << "-------------" << statistics::loggable(obj);
    // The device's signal carries the other statistics tabs' replies too.
    if (index != facestatistics::kSearchIndex && index != facestatistics::kPageIndex)
        return;
    // Stands after the index test, so that a failed request of another tab does not end this tab's
    // wait.
    if (statistics::endsOnFailedReply(res, obj))
        return;
    if (index == facestatistics::kSearchIndex)
        analyzeFaceSearch(obj);
    else
        handleStatisticsReply(obj);
}

// Handles the counting reply. A missing "Result" reads as 0 and passes as success, and a missing
// "Count" reads as 0 and ends like a search without matches.
void ydDataAnalysisFace::analyzeFaceSearch(const QJsonObject &obj)
{
    qDebug() << "ydDataAnalysisFace::analyzeFaceSearch" << statistics::loggable(obj);
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    if (data.value(QLatin1String("Result")).toInt(0) != 0) {
        statistics::hideBusy();
        statistics::showFailure(1388);
        return;
    }
    QList<qint64> groups;
    if (m_searchDevice)
        groups = m_searchDevice->m_faceGroups.keys();
    // The tally gets the report type, the number of records, buckets and groups before any page is
    // added to it.
    m_tally.setReportType(m_reportType);
    const facestatistics::Page first =
        m_tally.start(data.value(QLatin1String("Count")).toInt(0), m_timeLabels.size(), groups);
    // An empty first page means there is nothing to fetch, so the exchange ends here with text
    // 1390.
    if (first.count == 0) {
        statistics::hideBusy();
        statistics::showFailure(1390);
        return;
    }
    if (!postPage(first))
        statistics::hideBusy();
}

// Adds one page and asks for the next. As a page is requested from the reply to the one before,
// two pages of a search are not out together and they are tallied in order.
void ydDataAnalysisFace::handleStatisticsReply(const QJsonObject &obj)
{
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    if (data.value(QLatin1String("Result")).toInt(0) != 0) {
        statistics::hideBusy();
        statistics::showFailure(1389);
        return;
    }
    m_tally.addPage(data.value(QLatin1String("Statistics")).toArray(), data.value(QLatin1String("Count")).toInt(0));
    facestatistics::Page next;
    // nextPage fills next and says whether records are still to be fetched; when it says no, the
    // tally is complete and can be drawn.
    if (m_tally.nextPage(next)) {
        if (!postPage(next))
            statistics::hideBusy();
        return;
    }
    draw();
}

// Runs once, after the last page. With no records received it reports 1390 and leaves the results
// hidden, but still goes on to the end, where the busy display is closed.
void ydDataAnalysisFace::draw()
{
    if (m_searchDevice && m_tally.received() > 0)
        setResultsVisible(true);
    else
        statistics::showFailure(1390);
    // Each bar split by the legend's groups, in their colours: the legend
    // beside the pie is the bars' key too.
    QVector<QVector<qint64>> parts;
    // Makes one bar for each bucket with one part for each legend group, in the order of
    // groupCounts; a group absent from the bucket gives 0. With legend groups 3 and 8, a bucket
    // holding only 2 records of group 8 becomes the parts 0, 2.
    for (const QMap<int, qint64> &bucket : m_tally.bucketGroupCounts()) {
        QVector<qint64> bar;
        for (auto it = m_tally.groupCounts().cbegin(); it != m_tally.groupCounts().cend(); ++it)
            bar.append(bucket.value(it.key()));
        parts.append(bar);
    }
    // Set before the bars are built: the colour at a position belongs to the part at the same
    // position.
    m_barChart->colours = legendColours();
    statchart::buildStackedBars(m_form->qwtPlot, m_barChart, parts, m_timeLabels, m_look);
    buildProportions();
    statistics::hideBusy();
}

// Gives one colour for each group counted. Groups beyond the palette take the fixed colour, which
// equals the sixteenth: with 18 groups, the last three look alike.
QList<QColor> ydDataAnalysisFace::legendColours() const
{
    QList<QColor> colours;
    for (int i = 0; i < m_tally.groupCounts().size(); ++i)
        colours << (i < m_colors.size() ? m_colors.at(i) : QColor(153, 102, 153));
    return colours;
}

void ydDataAnalysisFace::buildProportions()
{
    if (!m_searchDevice)
        return;
    QListWidget *list = m_form->m_pieListWidget;
    // A legend row is a pair of a widget and a list item, both deleted here so that the rows of
    // the last search do not stay above the new ones. Deleting a QListWidgetItem also takes it out
    // of its list.
    for (auto it = m_legendItems.begin(); it != m_legendItems.end(); ++it) {
        list->removeItemWidget(it.value());
        delete it.key();
        delete it.value();
    }
    m_legendItems.clear();
    QMap<quint64, double> pie;
    int i = 0;
    // Held as a double, so the shares below are not cut to whole numbers.
    const double received = m_tally.received();
    const QList<QColor> colours = legendColours();
    for (auto it = m_tally.groupCounts().cbegin(); it != m_tally.groupCounts().cend(); ++it, ++i) {
        const QString name = m_searchDevice->m_faceGroups.value(it.key()).value(QLatin1String("Name")).toString();
        const QColor &colour = colours.at(i);
        // The share lies between 0 and 1: 30 records of 120 give 0.25. The test for zero keeps an
        // empty tally from being divided by.
        auto *row = new YdPieProportionItem(colour, name, received > 0 ? double(it.value()) / received : 0.0,
                                            int(it.value()));
        auto *item = new QListWidgetItem(list);
        // An item does not take its height from the widget set on it, so the height is given here.
        item->setSizeHint(QSize(0, 30));
        if (m_look.darkGreyScheme)
            item->setBackground(QColor(126, 126, 126));
        list->setItemWidget(item, row);
        m_legendItems.insert(row, item);
        // Keyed by position, not by group id, so that the slices follow the order of the legend
        // and of the palette.
        pie.insert(quint64(i), double(it.value()));
    }
    m_form->m_pFacePieChart->setPieData(pie, received, false);
}

// ---- export ----

void ydDataAnalysisFace::OnExportFacePie()
{
    // There is nothing to export without a searched device or received records.
    if (!m_searchDevice || m_tally.received() <= 0)
        return;
    statistics::exportToChosenFile(
        this, [this](const QString &path) { return exportWorkbook(path); },
        [this](const QString &path) {
            // The PDF is put together from pictures of the widgets as they stand on screen: each
            // legend row, the pie and the bar chart.
            ydPDFGenerator::PdfExtras extras;
            QListWidget *list = m_form->m_pieListWidget;
            for (int r = 0; r < list->count(); ++r)
                if (QWidget *w = list->itemWidget(list->item(r)))
                    extras.pictures << w->grab();
            extras.rightPicture = m_form->m_pFacePieChart->grab();
            const QPixmap chart = m_form->m_pFaceChart->grab();
            // The writer gets the path out from the helper and must write there, not to path; its
            // result tells the helper whether the writing succeeded.
            return statistics::replaceAfterWriting(path, [&](const QString &out) {
                return ydPDFGenerator::writePdf(out, languageText(918), chart, extras) == ydPDFGenerator::Written;
            });
        });
}

// Writes the tally as a table. The type and start are those kept by the search, so the rows fit
// the tally whatever the controls show now.
bool ydDataAnalysisFace::exportWorkbook(const QString &path)
{
    // The device's whole group list is passed with its names, not only the groups chosen for the
    // search.
    QList<QPair<qint64, QString>> groups;
    for (auto it = m_searchDevice->m_faceGroups.cbegin(); it != m_searchDevice->m_faceGroups.cend(); ++it)
        groups.append({it.key(), it.value().value(QLatin1String("Name")).toString()});
    const QList<QVariantList> rows = facestatistics::workbookRows(m_reportType, m_startTime, m_tally, groups,
                                                                  languageText(264), languageText(77),
                                                                  languageText(3117));
    return statistics::replaceAfterWriting(path, [&](const QString &out) {
        YdXlsxDocument doc;
        // Workbook cells count from 1, so row 0, column 0 lands in cell 1, 1. An invalid variant
        // leaves its cell empty.
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows.at(r).size(); ++c)
                if (rows.at(r).at(c).isValid())
                    doc.write(r + 1, c + 1, rows.at(r).at(c));
        return doc.saveAs(out);
    });
}
