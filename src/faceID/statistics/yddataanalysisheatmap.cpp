/*
 * Asks a recorder for the heat map of one checked channel and shows it either as a picture with
 * cells or as bars over time. A search takes two requests: the first reads the channel
 * configuration, and its reply sends the actual query if the channel is listed with a heat map
 * type. What the query asked is kept in m_asked and, once counts arrive, copied to the shown
 * fields, so that chart and workbook match the counts whatever the controls show since. The
 * handlers report whether the exchange has ended, and the busy display stays until then.
 */
#include "yddataanalysisheatmap.h"

#include "bounded_picture.h"
#include "chartitems.h"
#include "crossreport.h"
#include "date_text.h"
#include "httpobj.h"
#include "language_text.h"
#include "statisticsexchange.h"
#include "statisticsform.h"
#include "ydchanneldata.h"
#include "ydcheckdelegates.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "yddevparamwrap.h"
#include "ydheatmapviewer.h"
#include "ydlineedit.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <QAction>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <tuple>

#include <qwt_plot.h>
#include <qwt_plot_grid.h>

namespace {

// Goes to setupChannelTree with the heat map delegate; the face tab passes a different number.
constexpr int kHeatMapFilterMode = 11;
// A recorder's kind code.
constexpr int kNvrKind = 3;

// Makes a time edit that shows hours and minutes, the same precision the query sends in its time
// texts.
QTimeEdit *timeEdit(QWidget *parent, const char *name, QTime t)
{
    auto *e = new QTimeEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setDisplayFormat(QStringLiteral("HH:mm"));
    e->setMinimumHeight(35);
    e->setTime(t);
    return e;
}

// Pads for dates: 7 becomes "07" and 12 stays "12".
QString twoDigits(int n) { return n < 10 ? QStringLiteral("0%1").arg(n) : QString::number(n); }

// The reply as the diagnostic log may hold it: without the download token,
// and with the size of each channel's camera picture instead of the picture.
QJsonObject loggableReply(const QJsonObject &obj)
{
    // Qt's JSON objects are values, so each nested object taken out here is a copy. A change has
    // to be put back level by level, entry into channels, channels into data, data into out, or it
    // would be lost.
    QJsonObject out = statistics::loggable(obj);
    QJsonObject data = out.value(QLatin1String("data")).toObject();
    QJsonObject channels = data.value(QLatin1String("channel_info")).toObject();
    // Replies without channels, such as plain refusals, need no further change.
    if (channels.isEmpty())
        return out;
    for (auto it = channels.begin(); it != channels.end(); ++it) {
        QJsonObject entry = it.value().toObject();
        if (!entry.contains(QLatin1String("background")))
            continue;
        // A picture text of 24000 characters is logged as "(24000 characters)".
        entry.insert(QStringLiteral("background"),
                     QStringLiteral("(%1 characters)").arg(entry.value(QLatin1String("background")).toString().size()));
        it.value() = entry;
    }
    data.insert(QStringLiteral("channel_info"), channels);
    out.insert(QStringLiteral("data"), data);
    return out;
}

} // namespace

ydDataAnalysisHeatMap::ydDataAnalysisHeatMap(ydTreeModel *tree, QWidget *parent)
    : QWidget(parent), m_form(new Form), m_tree(tree ? tree : ydTreeModel::instance()), m_look(StatisticsLook::current())
{
    // The form must exist before initControls fills it, and the filter action made there before
    // connectSignals uses it. Since the signals come last, filling the combos runs no slot.
    setupForm();
    initControls();
    connectSignals();
}

ydDataAnalysisHeatMap::~ydDataAnalysisHeatMap()
{
    // Both chart items are deleted while the plot still exists, since the child widgets are
    // destroyed later; each detaches itself from the plot as it goes.
    delete m_bars;
    delete m_grid;
    // The tree is shared, so a mark left there would outlive this tab.
    if (m_tree && m_channel)
        m_tree->clearHeatMapState(m_channel);
    delete m_form;
}

// Builds the controls on the left and a stack of two pages on the right: the bar chart with its
// export button and table on one, the heat map viewer on the other.
void ydDataAnalysisHeatMap::setupForm()
{
    Form &f = *m_form;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ydDataAnalysisHeatMap"));
    resize(936, 684);
    // Child widgets inherit this locale unless they have one of their own, so the date and time
    // edits do not follow the system's language.
    setLocale(QLocale(QLocale::English, QLocale::World));
    setWindowTitle(QStringLiteral("Form"));
    auto *columns = new QHBoxLayout(this);

    auto *left = new QVBoxLayout;
    // The helper returns the widgets as a pair, and std::tie stores them straight into the two
    // form fields.
    std::tie(f.m_FilterHeapEdit, f.m_pGrpTree) =
        statistics::addChannelPane(left, this, "m_FilterHeapEdit", "m_pGrpTree");
    std::tie(f.m_labType, f.comboBox) =
        statistics::addComboRow(left, this, "m_labType", "comboBox", true);
    std::tie(f.m_labMapType, f.comboBox_2) =
        statistics::addComboRow(left, this, "m_labMapType", "comboBox_2", true);
    std::tie(f.m_labDetectionType, f.comboBox_3) =
        statistics::addComboRow(left, this, "m_labDetectionType", "comboBox_3", true);
    f.m_labTime = statistics::makeLabel(this, "m_labTime");
    f.dateTimeEdit = statistics::makeDayEdit(this, "dateTimeEdit", 180);
    statistics::addLabelledRow(left, f.m_labTime, f.dateTimeEdit);
    auto *times = new QGridLayout;
    f.m_labStartTime = statistics::makeLabel(this, "m_labStartTime");
    // The two times start at 00:00 and 23:59, so an untouched form covers the whole day.
    f.m_LineStartTime = timeEdit(this, "m_LineStartTime", QTime(0, 0));
    f.m_LineStartTime->setMinimumWidth(180);
    f.m_labEndTime = statistics::makeLabel(this, "m_labEndTime");
    f.m_LineEndTime = timeEdit(this, "m_LineEndTime", QTime(23, 59));
    times->addWidget(f.m_labStartTime, 0, 0);
    times->addWidget(f.m_LineStartTime, 0, 1);
    times->addWidget(f.m_labEndTime, 1, 0);
    times->addWidget(f.m_LineEndTime, 1, 1);
    left->addLayout(times);
    f.m_SearchHeatMapBtn = statistics::makeTableButton(this, 35);
    f.m_SearchHeatMapBtn->setMaximumWidth(325);
    left->addWidget(f.m_SearchHeatMapBtn);
    columns->addLayout(left);

    f.stackedWidget = new QStackedWidget(this);
    f.stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    auto *page = new QWidget(f.stackedWidget);
    page->setObjectName(QStringLiteral("page"));
    auto *pageColumn = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    top->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.m_ExportBtn = statistics::makeTableButton(page, 25);
    top->addWidget(f.m_ExportBtn);
    pageColumn->addLayout(top);
    f.m_pheatMapChart = new QWidget(page);
    f.m_pheatMapChart->setObjectName(QStringLiteral("m_pheatMapChart"));
    auto *chartLayout = new QVBoxLayout(f.m_pheatMapChart);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    f.qwtPlot = statistics::makePlot(f.m_pheatMapChart, "qwtPlot");
    chartLayout->addWidget(f.qwtPlot);
    pageColumn->addWidget(f.m_pheatMapChart, 1);
    f.tableView = new QTableView(page);
    f.tableView->setObjectName(QStringLiteral("tableView"));
    pageColumn->addWidget(f.tableView, 1);
    // The order of adding fixes the page numbers: this page with the bars is 0, the viewer below
    // becomes 1. initControls and curHeatTypeChange rely on it.
    f.stackedWidget->addWidget(page);
    auto *page2 = new QWidget(f.stackedWidget);
    page2->setObjectName(QStringLiteral("page_2"));
    auto *page2Column = new QVBoxLayout(page2);
    page2Column->setContentsMargins(0, 0, 0, 0);
    f.m_pheatMapWidget = new ydHeatMapViewer(page2);
    f.m_pheatMapWidget->setObjectName(QStringLiteral("m_pheatMapWidget"));
    page2Column->addWidget(f.m_pheatMapWidget);
    f.stackedWidget->addWidget(page2);
    columns->addWidget(f.stackedWidget, 1);
    // Sets the texts last because it writes to the widgets made above.
    retranslateForm();
}

// Sets the texts of labels, buttons and the filter's placeholder. The combo entries and the plot
// title are set in initControls, so calling this again would not change them.
void ydDataAnalysisHeatMap::retranslateForm()
{
    Form &f = *m_form;
    f.m_labType->setText(languageText(1374));
    f.m_labMapType->setText(languageText(1373));
    f.m_labDetectionType->setText(languageText(1422));
    f.m_labTime->setText(languageText(1375));
    f.m_labStartTime->setText(languageText(264));
    f.m_labEndTime->setText(languageText(77));
    f.m_SearchHeatMapBtn->setText(languageText(475));
    f.m_ExportBtn->setText(languageText(1156));
    f.m_FilterHeapEdit->setPlaceholderText(languageText(475));
}

// Fills the combos, hides the results, and sets up the channel tree and the plot. It ends by
// calling the slot for the report type itself, as nothing is connected yet.
void ydDataAnalysisHeatMap::initControls()
{
    Form &f = *m_form;
    f.m_FilterHeapEdit->setClearButtonEnabled(true);
    statistics::addReportTypes(f.comboBox);
    // The position of an entry decides the map: index 0 is the picture with cells, index 1 the
    // counts over time. curHeatTypeChange and sendStatisticsQuery both read the index this way.
    f.comboBox_2->addItem(languageText(1366), 0);
    f.comboBox_2->addItem(languageText(1367), 1);
    f.comboBox_3->addItem(languageText(2059), 0);
    f.comboBox_3->addItem(languageText(1310), 1);
    // The row is hidden, so the user cannot leave the first entry, for which the query sends
    // "Motion"; the second would send "Face".
    f.m_labDetectionType->hide();
    f.comboBox_3->hide();
    setChartVisible(false);
    f.tableView->hide();
    // Page 1 holds the viewer, which matches the map type at index 0 that the combo starts with.
    f.stackedWidget->setCurrentIndex(1);

    m_searchAction = statistics::addFilterAction(f.m_FilterHeapEdit, this);
    YdTreeView *view = f.m_pGrpTree;
    m_proxy = statistics::setupChannelTree(view, m_tree, kHeatMapFilterMode, new YdHeatMapDelegate(view), true, this);

    m_grid = statchart::setupPlot(f.qwtPlot, languageText(1376), m_look);
    m_bars = statchart::makeBarChart(m_look);
    m_bars->colours = {statistics::schemeBarColour(m_look)};
    // Shows the time edits for the starting state and makes the first set of labels.
    heatMapTimeChange(0);
}

void ydDataAnalysisHeatMap::connectSignals()
{
    Form &f = *m_form;
    connect(f.m_ExportBtn, &QPushButton::clicked, this, &ydDataAnalysisHeatMap::OnBtnExportClick);
    // In Qt 5 this signal has a second form that carries the text, so QOverload picks the one with
    // the index.
    connect(f.comboBox_2, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ydDataAnalysisHeatMap::curHeatTypeChange);
    connect(f.m_SearchHeatMapBtn, &QPushButton::clicked, this, &ydDataAnalysisHeatMap::SearchHeatMap);
    connect(f.m_pGrpTree, &QTreeView::doubleClicked, this, &ydDataAnalysisHeatMap::onTreeViewDoubleClicked);
    connect(f.comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ydDataAnalysisHeatMap::heatMapTimeChange);
    connect(m_searchAction, &QAction::triggered, this, &ydDataAnalysisHeatMap::applyChannelFilter);
    connect(f.m_FilterHeapEdit, &QLineEdit::textChanged, this, &ydDataAnalysisHeatMap::applyChannelFilter);
    // The tree can be null. Without the second connection m_channel could go on naming a channel
    // whose device has left the tree.
    if (m_tree) {
        connect(m_tree, &ydTreeModel::updataHeatMap, this, &ydDataAnalysisHeatMap::onHeatMapChannelChanged);
        statistics::forgetChannelOfRemovedDevice(m_tree, this, m_channel);
    }
    // The labels depend on the date as well as on the type, so a new day has to renew them even
    // when the report type stays the same.
    connect(f.dateTimeEdit, &YdDateTimeEdit::dateChangeEvent, this,
            [this] { heatMapTimeChange(m_form->comboBox->currentIndex()); });
}

// The export button goes with the chart. The table is not part of this and is hidden separately.
void ydDataAnalysisHeatMap::setChartVisible(bool on)
{
    m_form->m_pheatMapChart->setVisible(on);
    m_form->m_ExportBtn->setVisible(on);
}

// Names no channel: the reply lists the channels, and handleChannelConfigReply looks up the
// checked one in it.
QJsonObject ydDataAnalysisHeatMap::configBody()
{
    return QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")},
                       {QStringLiteral("data"), QJsonObject{{QStringLiteral("page_type"), QStringLiteral("ChannelConfig")}}}};
}

// These words are sent to the recorder in the query, so they stay English in any language of the
// program. An index out of range is brought to the nearest end: -1 gives the daily report and 7
// the annual one.
QString ydDataAnalysisHeatMap::reportTypeText(int reportType)
{
    static const char *texts[] = {"Daily report", "Weekly report", "Monthly report", "Annual report"};
    return QLatin1String(texts[qBound(0, reportType, 3)]);
}

// Writes the time of one table row; row counts from 0 and means an hour, a weekday, a day of the
// month or a month, depending on the type.
QString ydDataAnalysisHeatMap::bucketTimeText(int reportType, const QDate &date, int row)
{
    switch (reportType) {
    case 0:
        // Row 9 gives the date followed by "9:00-9:59"; the hour is not padded.
        return QStringLiteral("%1 %2:00-%3:59")
            .arg(formatDateForLanguage(date, QStringLiteral("yyyy-MM-dd")))
            .arg(row)
            .arg(row);
    case 1:
        // Steps back to Monday first, as dayOfWeek is 1 there. For a Wednesday, 1 - 3 goes back
        // two days, so row 0 is Monday and row 6 the Sunday after.
        return formatDateForLanguage(date.addDays(1 - date.dayOfWeek()).addDays(row), QStringLiteral("yyyy-MM-dd"));
    case 2:
        // The day is put into the format as plain digits, which date formatting leaves as they
        // are: row 4 makes "yyyy-MM-05".
        return formatDateForLanguage(date, QStringLiteral("yyyy-MM-%1").arg(twoDigits(row + 1)));
    default:
        // The month is put in the same way: row 10 makes "yyyy-11".
        return formatDateForLanguage(date, QStringLiteral("yyyy-%1").arg(twoDigits(row + 1)));
    }
}

// ---- the channel tree ----

void ydDataAnalysisHeatMap::onTreeViewDoubleClicked(QModelIndex index)
{
    statistics::toggleGroup(m_form->m_pGrpTree, m_proxy, index);
}

// Follows the mark in the tree. It keeps m_channel and m_device in step and stays connected to the
// replies of that one device, so a newly checked channel first drops the former device.
void ydDataAnalysisHeatMap::onHeatMapChannelChanged(ydChannelData *channel, bool on)
{
    // At most one channel carries the mark.
    if (m_tree && m_channel && m_channel != channel)
        m_tree->clearHeatMapState(m_channel);
    m_form->m_pGrpTree->viewport()->update();
    // When the mark is taken off, both channel and device are forgotten. The disconnect comes
    // before m_device is cleared because it needs it as sender.
    if (!on || !channel) {
        m_channel = nullptr;
        if (m_device)
            disconnect(m_device, &DeviceIteminfo::sendHttpObjSigConfig, this, &ydDataAnalysisHeatMap::recHttpResp);
        m_device = nullptr;
        return;
    }
    // The channel is already the current one, so its connection can stay as it is.
    if (channel == m_channel)
        return;
    m_channel = channel;
    // Done even if the new channel belongs to the same device: the connection is then dropped and
    // made again, which still leaves one.
    if (m_device)
        disconnect(m_device, &DeviceIteminfo::sendHttpObjSigConfig, this, &ydDataAnalysisHeatMap::recHttpResp);
    m_device = device_of_channel(channel);
    if (m_device)
        connect(m_device, &DeviceIteminfo::sendHttpObjSigConfig, this, &ydDataAnalysisHeatMap::recHttpResp,
                Qt::UniqueConnection);
}

void ydDataAnalysisHeatMap::applyChannelFilter()
{
    // Takes the text from the edit and not from the signal, so the action and textChanged can
    // share this slot.
    statistics::filterChannelTree(m_form->m_pGrpTree, m_proxy, m_tree, m_form->m_FilterHeapEdit->text(), 1);
}

// ---- report type, map type and date ----

void ydDataAnalysisHeatMap::heatMapTimeChange(int index)
{
    Form &f = *m_form;
    // The hours limit only a daily report shown as the picture map. For each other combination the
    // edits are hidden, and timesRefused ignores them under the same condition.
    const bool times = index == 0 && f.comboBox_2->currentIndex() == 0;
    // The casts give the list one element type: labels and time edits are different classes, and
    // the type of a braced list in a range for could not be worked out from a mix.
    for (QWidget *w : {static_cast<QWidget *>(f.m_labStartTime), static_cast<QWidget *>(f.m_LineStartTime),
                       static_cast<QWidget *>(f.m_labEndTime), static_cast<QWidget *>(f.m_LineEndTime)})
        w->setVisible(times);
    fillTimeLabels();
}

void ydDataAnalysisHeatMap::fillTimeLabels()
{
    // Reads both controls as they are now. The labels thus run ahead of the chart when the user
    // changes a control, which is why the query takes its own copy of them.
    m_labels = crossreport::timeLabels(m_form->comboBox->currentIndex(), m_form->dateTimeEdit->date());
}

void ydDataAnalysisHeatMap::curHeatTypeChange(int index)
{
    Form &f = *m_form;
    // The same condition as in heatMapTimeChange, seen from the other combo; the two must agree,
    // or the time edits would depend on which combo was changed last.
    const bool times = index == 0 && f.comboBox->currentIndex() == 0;
    // The numbers cross over: map type 1, counts over time, is on page 0, and map type 0 is on
    // page 1.
    f.stackedWidget->setCurrentIndex(index == 1 ? 0 : 1);
    for (QWidget *w : {static_cast<QWidget *>(f.m_labStartTime), static_cast<QWidget *>(f.m_LineStartTime),
                       static_cast<QWidget *>(f.m_labEndTime), static_cast<QWidget *>(f.m_LineEndTime)})
        w->setVisible(times);
}

// ---- the exchange ----

QString ydDataAnalysisHeatMap::channelKey() const
{
    // The name under which the channel stands in "channel_info", used to look it up in the
    // configuration reply and to address it in the query.
    return statistics::channelKey(m_device, m_channel);
}

// Tells whether the start lies after the end, and only where the time edits are in use. Equal
// times pass: 10:00 to 10:00 is accepted, 10:01 to 10:00 is refused.
bool ydDataAnalysisHeatMap::timesRefused() const
{
    const Form &f = *m_form;
    return f.comboBox->currentIndex() == 0 && f.comboBox_2->currentIndex() == 0 &&
           f.m_LineStartTime->time() > f.m_LineEndTime->time();
}

// Starts a search with the configuration request. It goes through the reasons to refuse first, and
// each has its message, so nothing is sent for a missing channel, reversed times or a channel
// without heat map support.
void ydDataAnalysisHeatMap::SearchHeatMap()
{
    if (!m_channel) {
        statistics::showFailure(605);
        return;
    }
    if (timesRefused()) {
        statistics::hideBusy();
        statistics::showFailure(473);
        return;
    }
    if (!m_device || !m_device->httpClient()) {
        statistics::showFailure(605);
        return;
    }
    // Support is asked for the single channel by its index; a device without parameters counts as
    // not supporting it.
    if (!m_device->paramWrap() || !m_device->paramWrap()->supportHeatMap(m_channel->channelIndex())) {
        statistics::showFailure(1456);
        return;
    }
    // The busy display appears only if the request went out, because the reply is what ends it.
    if (m_device->httpClient()->postJson(QStringLiteral("/API/AI/HeatMapStatistics/Get"), configBody(), kConfigIndex,
                                         statistics::kRequestTimeoutSeconds, -1))
        statistics::showBusy(this);
}

void ydDataAnalysisHeatMap::recHttpResp(int index, QJsonObject obj, int res)
{
    qDebug() << "ydDataAnalysisHeatMap::recHttpResp" << "-------------" << loggableReply(obj);
    // The device's signal carries the other statistics tabs' replies too:
    // only this tab's requests may end this tab's wait.
    if (index != kStatisticsIndex && index != kConfigIndex)
        return;
    if (statistics::endsOnFailedReply(res, obj))
        return;
    // The statistics reply is the last of the exchange, so the wait ends whatever it holds. A
    // configuration reply ends it only if no query followed.
    if (index == kStatisticsIndex) {
        handleStatisticsReply(obj);
        statistics::hideBusy();
    } else if (handleChannelConfigReply(obj)) {
        statistics::hideBusy();
    }
}

// Returns true when the exchange is over, so that recHttpResp closes the busy display; false means
// that the statistics query is on its way.
bool ydDataAnalysisHeatMap::handleChannelConfigReply(const QJsonObject &obj)
{
    // Here only "success" counts: a reply without a "result" is refused as well.
    if (obj.value(QLatin1String("result")).toString() != QLatin1String("success")) {
        statistics::showFailure(1456);
        return true;
    }
    // The checked channel can change or go away while the request is out, so it is tested again.
    if (!m_channel || !m_device) {
        statistics::showFailure(605);
        return true;
    }
    const QJsonObject channels =
        obj.value(QLatin1String("data")).toObject().value(QLatin1String("channel_info")).toObject();
    // A channel the recorder leaves out has no heat map to search.
    if (!channels.contains(channelKey())) {
        statistics::showFailure(1456);
        return true;
    }
    const QJsonValue type = channels.value(channelKey()).toObject().value(QLatin1String("heat_map_type"));
    // A channel that is listed but has no map type gets the same text, 1421, as a query that found
    // no data.
    if (type.isNull() || type.isUndefined()) {
        statistics::showFailure(1421);
        return true;
    }
    return !sendStatisticsQuery();
}

// Sends the second request from the controls as they stand when the configuration reply comes.
// Returns whether it went out; the caller turns false into the end of the exchange.
bool ydDataAnalysisHeatMap::sendStatisticsQuery()
{
    const Form &f = *m_form;
    // The old results are hidden before the checks, so a refused query does not leave them
    // standing as its answer.
    setChartVisible(false);
    f.tableView->hide();
    if (!m_device || !m_channel)
        return false;
    // Only a device of kind kNvrKind is held to its heat map flag; for other kinds the condition
    // is already true.
    if (statistics::refusesDevice(m_device, m_device->m_supportHeatMap || m_device->m_devType != kNvrKind, 1456))
        return false;
    // SearchHeatMap tested the times too, but the user can change them before the configuration
    // reply arrives.
    if (timesRefused()) {
        statistics::hideBusy();
        statistics::showFailure(473);
        return false;
    }
    if (!m_device->httpClient())
        return false;
    const QTime start = f.m_LineStartTime->time();
    const QTime end = f.m_LineEndTime->time();
    // The start and end go out twice, as an hour and as a text: 08:30 gives 8 and "08:30". The map
    // type is the reverse of the combo index: 1 for the picture at index 0, and 0 for the counts
    // over time.
    const QJsonObject query{
        {QStringLiteral("date"), formatDate(f.dateTimeEdit->date(), QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("start_hour"), start.hour()},
        {QStringLiteral("end_hour"), end.hour()},
        {QStringLiteral("start_time"), formatTime(start, QStringLiteral("hh:mm"))},
        {QStringLiteral("end_time"), formatTime(end, QStringLiteral("hh:mm"))},
        {QStringLiteral("report_type"), reportTypeText(f.comboBox->currentIndex())},
        {QStringLiteral("detection_type"), f.comboBox_3->currentIndex() != 0 ? QStringLiteral("Face")
                                                                             : QStringLiteral("Motion")},
        {QStringLiteral("heat_map_type"), f.comboBox_2->currentIndex() == 0 ? 1 : 0},
    };
    const QString key = channelKey();
    const QJsonObject body{
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("channel_info"), QJsonObject{{key, query}}}}}};
    if (!m_device->httpClient()->postJson(QStringLiteral("/API/AI/HeatMapStatistics/Set"), body, kStatisticsIndex,
                                          statistics::kRequestTimeoutSeconds, -1))
        return false;
    // Recorded after the post has succeeded, so a query that was not sent does not change what the
    // next reply is matched against. The key is the one just used in the body, since the reply is
    // searched by it.
    m_asked.reportType = f.comboBox->currentIndex();
    m_asked.date = f.dateTimeEdit->date();
    m_asked.labels = m_labels;
    m_asked.channelKey = key;
    return true;
}

// Shows the answer in the form the reply names: the picture map goes straight to the viewer, the
// counts over time are stored for the chart and the workbook.
void ydDataAnalysisHeatMap::handleStatisticsReply(const QJsonObject &obj)
{
    // A refusal is a failure whatever reason the recorder gives.
    if (obj.value(QLatin1String("result")).toString() == QLatin1String("failed")) {
        // Only the reason "no_data_in_time" has a message of its own, 1421; each other reason
        // gives 1456.
        statistics::showFailure(obj.value(QLatin1String("error_code")).toString() == QLatin1String("no_data_in_time")
                                    ? 1421
                                    : 1456);
        return;
    }
    // Looks under the key that was asked, whichever channel is checked by now. A level missing
    // from the reply gives an empty object, so the reads below fall back to their defaults.
    const QJsonObject entry = obj.value(QLatin1String("data"))
                                  .toObject()
                                  .value(QLatin1String("channel_info"))
                                  .toObject()
                                  .value(m_asked.channelKey)
                                  .toObject();
    // The reply's own type decides, not the combo, which may have been changed since the query.
    if (entry.value(QLatin1String("heat_map_type")).toInt(0) == 1) {
        ydHeatMapViewer *viewer = m_form->m_pheatMapWidget;
        const QImage picture = boundedpicture::read(
            QByteArray::fromBase64(entry.value(QLatin1String("background")).toString().toLatin1()),
            "heat map background of the device");
        // A picture that cannot be read leaves the viewer's background as it was; the cells are
        // still set.
        if (!picture.isNull())
            viewer->setBackground(QPixmap::fromImage(picture));
        // The cells come as one flat list, and width and height give it its shape.
        viewer->setHeatMapSize(entry.value(QLatin1String("heat_map_width")).toInt(),
                               entry.value(QLatin1String("heat_map_height")).toInt());
        QByteArray cells;
        const QJsonArray values = entry.value(QLatin1String("space_heat_map")).toArray();
        cells.reserve(values.size());
        // Each value becomes one byte. Negative values are raised to 0 first, and larger ones keep
        // the remainder by 256: -3 gives 0, 200 stays 200 and 300 gives 44.
        for (const QJsonValue &v : values)
            cells.append(char(quint8(quint64(qMax(0.0, v.toDouble())) % 256)));
        viewer->setHeatMapData(cells);
        return;
    }
    m_counts = statistics::readCounts(entry.value(QLatin1String("time_heat_map")).toArray());
    // Labels, type and date move over together with the counts. Until the next counts arrive,
    // chart and workbook read these copies and not the controls.
    m_shownLabels = m_asked.labels;
    m_shownType = m_asked.reportType;
    m_shownDate = m_asked.date;
    buildTimeChart();
}

void ydDataAnalysisHeatMap::buildTimeChart()
{
    // Brings back the chart and the export button that sendStatisticsQuery hid.
    setChartVisible(true);
    statchart::buildBars(m_form->qwtPlot, m_bars, m_counts, m_shownLabels, m_look);
}

// ---- export ----

void ydDataAnalysisHeatMap::OnBtnExportClick()
{
    statistics::exportToChosenFile(
        this,
        [this](const QString &path) {
            // The rows of the counts shown, with the labels they were asked for.
            const QStringList headers = {languageText(154), languageText(482), languageText(1382)};
            // One flat list with three cells to a row, in the order of the three headers: number,
            // time and count.
            QVariantList cells;
            // The labels set the number of rows. Where counts are missing a 0 is written: with 24
            // labels and 20 counts, rows 21 to 24 show 0.
            for (int i = 0; i < m_shownLabels.size(); ++i)
                cells << QVariant(i + 1) << bucketTimeText(m_shownType, m_shownDate, i)
                      << QVariant(qlonglong(i < m_counts.size() ? m_counts.at(i) : 0));
            return statistics::writeTableWorkbook(path, headers, cells);
        },
        [this](const QString &path) {
            // The report holds the chart as a picture of the widget at its present size, under the
            // title from text 1379.
            return statistics::writeChartReport(path, languageText(1379), m_form->m_pheatMapChart->grab());
        });
}
