/*
 * Runs a cross-counting search as two HTTP exchanges and shows the counts in a table and a bar or
 * line chart. Checking a channel in the tree sets m_channel and m_device and connects that
 * device's replies to recHttpResp. The search button posts a configuration request; if the reply
 * shows counting enabled for the channel, the statistics query follows, and its reply fills
 * m_values and draws. The choices behind a query are kept in m_asked once it is posted and move to
 * m_shown with the counts, so redraws follow the data and not the controls.
 */
#include "yddataanalysiscross.h"

#include "chartitems.h"
#include "crossreport.h"
#include "deviceiteminfo.h"
#include "httpobj.h"
#include "language_text.h"
#include "statisticsexchange.h"
#include "statisticsform.h"
#include "ydchanneldata.h"
#include "ydcheckdelegates.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "yddevparamwrap.h"
#include "ydlineedit.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <tuple>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>

namespace {

// The proxy's filter mode of the cross-counting channels.
constexpr int kCrossFilterMode = 10;

} // namespace

// The controls must exist before the combos are filled, and the signals are connected last. Adding
// the first entry to an empty combo moves its index from -1 to 0, which would otherwise run the
// slots on a half-built tab; fillTimeLabels is therefore called once by hand.
ydDataAnalysisCross::ydDataAnalysisCross(ydTreeModel *tree, QWidget *parent)
    : QWidget(parent), m_form(new Form), m_tree(tree ? tree : ydTreeModel::instance()), m_look(StatisticsLook::current())
{
    buildForm();
    fillCombos();

    m_table = new QStandardItemModel(this);
    QTableView *table = m_form->tableView;
    table->setModel(m_table);
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setFocusPolicy(Qt::NoFocus);
    table->setMouseTracking(true);
    table->horizontalHeader()->setMouseTracking(true);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);

    YdTreeView *view = m_form->m_pGrpTree;
    m_proxy = statistics::setupChannelTree(view, m_tree, kCrossFilterMode, new ydCrossDelegate(view), true, this);
    m_filterAction = statistics::addFilterAction(m_form->m_FilterHeapEdit, this);

    const QString title = languageText(1377);
    m_barGrid = statchart::setupPlot(m_form->qwtPlotBar, title, m_look);
    m_lineGrid = statchart::setupPlot(m_form->qwtPlotLine, title, m_look);
    m_bars = statchart::makeBarChart(m_look);
    m_line = statchart::makeLineCurve();

    setResultsVisible(false);
    fillTimeLabels();

    connect(m_form->m_ExportBtn, &QPushButton::clicked, this, &ydDataAnalysisCross::OnBtnExportClick);
    connect(m_form->comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ydDataAnalysisCross::heatMapTimeChange);
    connect(m_form->comboBox_5, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ydDataAnalysisCross::corssChartChange);
    connect(m_form->m_SearchBtn, &QPushButton::clicked, this, &ydDataAnalysisCross::onSreachClicked);
    connect(m_filterAction, &QAction::triggered, this, &ydDataAnalysisCross::applyChannelFilter);
    // The filter already follows each change of the text; the magnifier action just runs it again
    // with the current text.
    connect(m_form->m_FilterHeapEdit, &QLineEdit::textChanged, this, &ydDataAnalysisCross::applyChannelFilter);
    connect(view, &QTreeView::doubleClicked, this, &ydDataAnalysisCross::onTreeViewDoubleClicked);
    if (m_tree) {
        connect(m_tree, &ydTreeModel::updataCross, this, &ydDataAnalysisCross::onCrossChannelChanged);
        // m_channel is passed by reference, so it can be reset from outside this class's own
        // slots. Code here must test it before each use and not keep copies of it.
        statistics::forgetChannelOfRemovedDevice(m_tree, this, m_channel);
    }
    connect(m_form->dateTimeEdit, &YdDateTimeEdit::dateChangeEvent, this,
            [this] { heatMapTimeChange(m_form->comboBox->currentIndex()); });
}

// Qwt items detach from their plot when destroyed, so they are deleted while the plots, children
// of this widget, still exist. A plot deletes the items still attached to it by default, so
// deleting these after the plots would free them twice.
ydDataAnalysisCross::~ydDataAnalysisCross()
{
    delete m_bars;
    delete m_line;
    delete m_lineGrid;
    delete m_barGrid;
    // The tree is shared and can outlive this tab, so the mark on the tab's channel is taken off
    // here.
    if (m_tree && m_channel)
        m_tree->clearCrossCountState(m_channel);
    statchart::deleteMarkers(m_markers);
    delete m_form;
}

// Makes the left column of inputs and the right column of results, and sets the texts last. The
// form helpers return pairs, which std::tie unpacks straight into the Form fields. The right
// column has the stretch factor, so it takes the spare width.
void ydDataAnalysisCross::buildForm()
{
    Form &f = *m_form;
    setObjectName(QStringLiteral("ydDataAnalysisCross"));
    resize(776, 647);
    setWindowTitle(QStringLiteral("Form"));
    auto *columns = new QHBoxLayout(this);

    auto *left = new QVBoxLayout;
    std::tie(f.m_FilterHeapEdit, f.m_pGrpTree) =
        statistics::addChannelPane(left, this, "m_FilterHeapEdit", "m_pGrpTree");
    std::tie(f.m_labChartType, f.comboBox_5) =
        statistics::addComboRow(left, this, "m_labChartType", "comboBox_5", true);
    std::tie(f.m_labType, f.comboBox) =
        statistics::addComboRow(left, this, "m_labType", "comboBox", true);
    std::tie(f.m_labDetectionType, f.comboBox_3) =
        statistics::addComboRow(left, this, "m_labDetectionType", "comboBox_3", false);
    std::tie(f.m_labCrossType, f.comboBox_4) =
        statistics::addComboRow(left, this, "m_labCrossType", "comboBox_4", false);
    f.m_labTime = statistics::makeLabel(this, "m_labTime");
    f.dateTimeEdit = statistics::makeDayEdit(this, "dateTimeEdit", 180);
    statistics::addLabelledRow(left, f.m_labTime, f.dateTimeEdit);
    f.m_SearchBtn = statistics::makeTableButton(this, 35);
    f.m_SearchBtn->setMaximumWidth(325);
    left->addWidget(f.m_SearchBtn);
    columns->addLayout(left);

    auto *right = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    f.m_ExportBtn = statistics::makeTableButton(this, 35);
    top->addWidget(f.m_ExportBtn);
    right->addLayout(top);
    f.m_pheatMapChart = new QFrame(this);
    f.m_pheatMapChart->setObjectName(QStringLiteral("m_pheatMapChart"));
    auto *chartLayout = new QVBoxLayout(f.m_pheatMapChart);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    f.stackedWidget = new QStackedWidget(f.m_pheatMapChart);
    f.stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    f.qwtPlotBar = statistics::makePlot(f.stackedWidget, "qwtPlotBar");
    f.qwtPlotLine = statistics::makePlot(f.stackedWidget, "qwtPlotLine");
    // The order gives the page numbers: bars are page 0 and the line page 1. buildCharts relies on
    // them, and comboBox_5 lists its entries in the same order.
    f.stackedWidget->addWidget(f.qwtPlotBar);
    f.stackedWidget->addWidget(f.qwtPlotLine);
    chartLayout->addWidget(f.stackedWidget);
    right->addWidget(f.m_pheatMapChart, 1);
    f.tableView = new QTableView(this);
    f.tableView->setObjectName(QStringLiteral("tableView"));
    right->addWidget(f.tableView);
    columns->addLayout(right, 1);

    f.m_labChartType->setText(languageText(1424));
    f.m_labType->setText(languageText(1374));
    f.m_labDetectionType->setText(languageText(1422));
    f.m_labCrossType->setText(languageText(1423));
    f.m_labTime->setText(languageText(1375));
    f.m_SearchBtn->setText(languageText(475));
    f.m_ExportBtn->setText(languageText(1156));
    f.m_FilterHeapEdit->setPlaceholderText(languageText(475));
}

// comboBox, comboBox_4 and comboBox_5 are read by position and only comboBox_3 by its item data.
// An entry inserted in the middle of one of the first three would change the meaning of those
// after it.
void ydDataAnalysisCross::fillCombos()
{
    Form &f = *m_form;
    f.comboBox_5->addItem(languageText(1370), 0);
    f.comboBox_5->addItem(languageText(1371), 1);
    statistics::addReportTypes(f.comboBox);
    f.comboBox_3->addItem(languageText(1381), 0);
    f.comboBox_3->addItem(m_look.partnerVariant ? languageText(2225) : languageText(2059), 1);
    f.comboBox_3->addItem(languageText(917), 2);
    // The partner variant offers the types 0 to 2 and starts on 1; otherwise there are four, 0 to
    // 3, starting on 0.
    if (!m_look.partnerVariant)
        f.comboBox_3->addItem(languageText(2190), 3);
    f.comboBox_3->setCurrentIndex(m_look.partnerVariant ? 1 : 0);
    f.comboBox_4->addItem(languageText(1368), 0);
    f.comboBox_4->addItem(languageText(1369), 1);
}

// The chart frame, the table and the export button go together, so export is offered only while
// there are results on screen.
void ydDataAnalysisCross::setResultsVisible(bool on)
{
    m_form->m_pheatMapChart->setVisible(on);
    m_form->tableView->setVisible(on);
    m_form->m_ExportBtn->setVisible(on);
}

DeviceIteminfo *ydDataAnalysisCross::currentDevice() const { return m_device; }

// ---- the channel tree ----

void ydDataAnalysisCross::onTreeViewDoubleClicked(const QModelIndex &index)
{
    statistics::toggleGroup(m_form->m_pGrpTree, m_proxy, index);
}

void ydDataAnalysisCross::onCrossChannelChanged(ydChannelData *channel, bool checked)
{
    // At most one channel carries the mark.
    if (m_tree && m_channel && m_channel != channel)
        m_tree->clearCrossCountState(m_channel);
    m_form->m_pGrpTree->viewport()->update();
    // Unchecking forgets the channel but keeps m_device and its connection. If another channel of
    // the same device is checked next, the test further down finds the device unchanged and
    // connects nothing twice.
    if (!checked || !channel) {
        m_channel = nullptr;
        return;
    }
    if (channel == m_channel)
        return;
    m_channel = channel;
    DeviceIteminfo *device = device_of_channel(channel);
    if (device == m_device)
        return;
    // Only the device of the last checked channel may stay connected. Without this step, replies
    // from the former device would still reach recHttpResp and be taken for answers to this tab's
    // query.
    if (m_device)
        disconnect(m_device, &DeviceIteminfo::sendHttpObjSigConfig, this, &ydDataAnalysisCross::recHttpResp);
    m_device = device;
    if (m_device)
        connect(m_device, &DeviceIteminfo::sendHttpObjSigConfig, this, &ydDataAnalysisCross::recHttpResp);
}

void ydDataAnalysisCross::applyChannelFilter()
{
    statistics::filterChannelTree(m_form->m_pGrpTree, m_proxy, m_tree, m_form->m_FilterHeapEdit->text(), 0);
}

// ---- report type, date and chart type ----

void ydDataAnalysisCross::heatMapTimeChange(int) { fillTimeLabels(); }

// Both the report type combo and the date picker lead here, as the labels depend on the two
// together. The combo position is the report type, from 0 for daily to 3 for annual.
void ydDataAnalysisCross::fillTimeLabels()
{
    m_timeLabels = crossreport::timeLabels(m_form->comboBox->currentIndex(), m_form->dateTimeEdit->date());
}

void ydDataAnalysisCross::corssChartChange(int)
{
    // Switching between bars and line redraws the counts already held and sends no request;
    // without counts there is nothing to redraw.
    if (!m_values.isEmpty())
        buildCharts();
}

// ---- the exchange ----

QString ydDataAnalysisCross::channelKey() const
{
    // This follows the channel that is checked now. A statistics reply is therefore read with the
    // key saved in m_asked, since the user may have checked another channel in the meantime.
    return statistics::channelKey(m_device, m_channel);
}

// Sends only the configuration request; the statistics query is sent from the handler of its
// reply. The busy sign goes up only when postJson reports success, because it is the reply that
// takes it down again.
void ydDataAnalysisCross::onSreachClicked()
{
    if (!m_channel) {
        statistics::showFailure(605);
        return;
    }
    if (!m_device || !m_device->httpClient())
        return;
    if (m_device->httpClient()->postJson(crossreport::configPath(m_device->reportPageKind()), crossreport::configBody(),
                                         crossreport::kConfigIndex, statistics::kRequestTimeoutSeconds, -1))
        statistics::showBusy(this);
}

void ydDataAnalysisCross::recHttpResp(int index, QJsonObject obj, int res)
{
    qDebug() << "ydDataAnalysisCross::recHttpResp" << "-------------" << statistics::loggable(obj);
    // The device's signal carries the other statistics tabs' replies too:
    // only this tab's requests may end this tab's wait.
    if (index != crossreport::kStatisticsIndex && index != crossreport::kConfigIndex)
        return;
    if (statistics::endsOnFailedReply(res, obj))
        return;
    // The busy sign covers both exchanges. A statistics reply ends the wait whatever it holds,
    // while a configuration reply ends it only if no statistics query went out after it.
    if (index == crossreport::kStatisticsIndex) {
        handleStatisticsReply(obj);
        statistics::hideBusy();
    } else if (handleConfigReply(obj)) {
        statistics::hideBusy();
    }
}

// Returns true when the search ends here, with a failure shown or no query sent, and false when
// the statistics query is under way and the wait must go on.
bool ydDataAnalysisCross::handleConfigReply(const QJsonObject &obj)
{
    if (obj.value(QLatin1String("result")).toString() != QLatin1String("success")) {
        statistics::showFailure(1385);
        return true;
    }
    const QJsonObject channels =
        obj.value(QLatin1String("data")).toObject().value(QLatin1String("channel_info")).toObject();
    const QJsonValue entry = channels.value(channelKey());
    // The flag must be the JSON value true. A channel missing from the reply, a missing flag or
    // the string "true" all count as counting not enabled.
    if (!entry.isObject() || entry.toObject().value(QLatin1String("ai_cross_count")) != QJsonValue(true)) {
        statistics::showFailure(1457);
        return true;
    }
    // The two results have opposite senses: sendStatisticsQuery returns true when the query was
    // posted, and that means the wait is not over.
    return !sendStatisticsQuery();
}

// Returns true only if the query was posted. Channel, device and client are tested again although
// onSreachClicked did so, because the channel may have been unchecked or its device removed while
// the configuration reply was on its way.
bool ydDataAnalysisCross::sendStatisticsQuery()
{
    if (!m_channel) {
        statistics::showFailure(605);
        return false;
    }
    if (!m_device)
        return false;
    // The former results are hidden before the checks below, so they do not stay on screen beside
    // a refusal or during the new wait.
    setResultsVisible(false);
    const int channel = m_channel->channelIndex();
    // A device without a parameter wrap counts as not supporting the function; the && also keeps
    // the null pointer from being used.
    if (statistics::refusesDevice(m_device, m_device->paramWrap() && m_device->paramWrap()->supportCrossCount(channel),
                                  1457))
        return false;
    if (!m_device->httpClient())
        return false;
    // The controls stay usable during the wait, so what the reply will need is copied now. The
    // detection type from comboBox_3 goes into the request alone, since neither the table nor the
    // charts use it.
    Query asked;
    asked.reportType = m_form->comboBox->currentIndex();
    asked.direction = m_form->comboBox_4->currentIndex();
    asked.date = m_form->dateTimeEdit->date();
    asked.channelKey = channelKey();
    const QJsonObject body = crossreport::statisticsBody(asked.channelKey, m_device->reportPageKind(), asked.direction,
                                                         asked.reportType, m_form->comboBox_3->currentData().toInt(),
                                                         m_device->isIpc(), asked.date);
    if (!m_device->httpClient()->postJson(crossreport::statisticsPath(m_device->reportPageKind()), body,
                                          crossreport::kStatisticsIndex, statistics::kRequestTimeoutSeconds, -1))
        return false;
    // Stored only after a successful post, so a post that fails leaves the record of the earlier
    // query as it was.
    m_asked = asked;
    return true;
}

void ydDataAnalysisCross::handleStatisticsReply(const QJsonObject &obj)
{
    // This test comes first because a reply may carry this code together with the result "failed";
    // such a reply gets the specific text 1421 and not the general 1385.
    if (obj.value(QLatin1String("error_code")).toString() == QLatin1String("no_data_in_time")) {
        statistics::showFailure(1421);
        return;
    }
    // A refusal is a failure whatever reason the recorder gives.
    if (obj.value(QLatin1String("result")).toString() == QLatin1String("failed")) {
        statistics::showFailure(1385);
        return;
    }
    // toObject() and toArray() give empty values for anything missing, so a reply lacking one of
    // these levels ends as an empty report and not as an error.
    const QJsonArray report = obj.value(QLatin1String("data"))
                                  .toObject()
                                  .value(QLatin1String("channel_info"))
                                  .toObject()
                                  .value(m_asked.channelKey)
                                  .toObject()
                                  .value(QLatin1String("report"))
                                  .toArray();
    m_values = statistics::readCounts(report);
    // m_values and m_shown must change together: the table and the charts take row labels, dates
    // and direction from m_shown for the counts in m_values.
    m_shown = m_asked;
    buildCharts();
}

// ---- table and charts ----

void ydDataAnalysisCross::buildTable()
{
    // clear() removes the header items and columns along with the rows, so the column count and
    // the headers must be set again each time.
    m_table->clear();
    m_table->setColumnCount(3);
    m_table->setHorizontalHeaderItem(0, new QStandardItem(languageText(154)));
    m_table->setHorizontalHeaderItem(
        1, new QStandardItem(languageText(crossreport::rowHeaderText(m_shown.reportType))));
    m_table->setHorizontalHeaderItem(
        2, new QStandardItem(languageText(m_shown.direction == crossreport::In ? 1368 : 1369)));
    for (int i = 0; i < m_values.size(); ++i) {
        auto *number = new QStandardItem;
        // Row number and count are stored as numbers, not text, so readers of the model get
        // numeric values. The numbering starts at 1: the count at i = 0 is in row 1.
        number->setData(i + 1, Qt::DisplayRole);
        auto *label = new QStandardItem(crossreport::rowLabel(m_shown.reportType, m_shown.date, i));
        auto *value = new QStandardItem;
        value->setData(qlonglong(m_values.at(i)), Qt::DisplayRole);
        for (QStandardItem *item : {number, label, value})
            item->setTextAlignment(Qt::AlignCenter);
        // The model takes ownership of the three items and frees them at the next clear().
        m_table->appendRow({number, label, value});
    }
}

// Draws whatever m_values and m_shown hold, both after a reply and after a change of chart type.
// The table is rebuilt each time too, so it matches the chart.
void ydDataAnalysisCross::buildCharts()
{
    buildTable();
    m_form->tableView->setModel(m_table);
    setResultsVisible(true);
    // The labels are worked out from the query that produced the counts; the report type or date
    // may have been changed on the form since then.
    const QStringList labels = crossreport::timeLabels(m_shown.reportType, m_shown.date);
    if (m_form->comboBox_5->currentIndex() == 1) {
        m_form->stackedWidget->setCurrentIndex(1);
        statchart::buildLine(m_form->qwtPlotLine, m_line, m_markers, m_values, labels, m_look);
    } else {
        m_form->stackedWidget->setCurrentIndex(0);
        statchart::buildBars(m_form->qwtPlotBar, m_bars, m_values, labels, m_look);
    }
}

// ---- export ----

void ydDataAnalysisCross::OnBtnExportClick()
{
    // The two writers below borrow this local by reference, so they may run only while this call
    // lasts and must not be stored for later.
    const QStringList headers = statistics::headerTexts(m_table);
    statistics::exportToChosenFile(
        this,
        [&](const QString &path) {
            return statistics::writeTableWorkbook(path, headers, statistics::cellValues(m_table));
        },
        [&](const QString &path) {
            // grab() takes the chart frame as it looks now, so the report holds the chart type
            // that is on screen, bars or line, but not both.
            return statistics::writeTableReport(path, languageText(1377), m_form->m_pheatMapChart->grab(), headers,
                                                statistics::cellTexts(m_table));
        });
}
