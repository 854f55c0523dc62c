/*
 * Asks one device how many objects of the chosen types its marked channels counted over a period,
 * and shows the counts as bars that can be exported. A search has two halves: VehicleSearchRes
 * stores the period, labels, device name and type texts and posts the request, and recHttpResp
 * later passes the answer on to be checked and drawn. Drawing and export read those stored values,
 * not the controls, so changing a control afterwards does not relabel a result. m_marked follows
 * the tree, while m_searched is the device the last search went to. The type selection in
 * m_checked feeds both the request and the workbook header.
 */
#include "yddataanalysishumanvehicle.h"

#include "chartitems.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "httpobj.h"
#include "humanvehiclereport.h"
#include "language_text.h"
#include "statisticsexchange.h"
#include "statisticsform.h"
#include "ydchanneldata.h"
#include "ydcheckdelegates.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydintelligentwidget.h"
#include "ydlineedit.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <QAction>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include <qwt_plot.h>
#include <qwt_plot_grid.h>

namespace {

// The proxy's filter mode of the face and human/vehicle statistics channels.
constexpr int kStatisticsFilterMode = 9;

} // namespace

ydDataAnalysisHumanVehicle::ydDataAnalysisHumanVehicle(ydTreeModel *tree, QWidget *parent)
    : QWidget(parent), m_form(new Form), m_tree(tree ? tree : ydTreeModel::instance()), m_look(StatisticsLook::current())
{
    // The order matters: initControls fills the widgets that setupForm creates, and connectSignals
    // needs the popup and the search action that initControls creates.
    setupForm();
    initControls();
    connectSignals();
}

ydDataAnalysisHumanVehicle::~ydDataAnalysisHumanVehicle()
{
    // The chart items go first, while the plot still exists: child widgets are only destroyed in
    // the QWidget destructor, after this body.
    delete m_bars;
    delete m_grid;
    // The tree comes from the caller or is the program's instance, so it is not deleted here; only
    // the selection made in it is cleared.
    if (m_tree)
        m_tree->clearFaceStatisticsSelection();
    // This frees only the struct of pointers. The widgets in it belong to their Qt parents.
    delete m_form;
}

void ydDataAnalysisHumanVehicle::setupForm()
{
    Form &f = *m_form;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ydDataAnalysisHumanVehicle"));
    resize(999, 783);
    setWindowTitle(QStringLiteral("Form"));
    auto *columns = new QHBoxLayout(this);

    auto *options = new QGridLayout;
    f.m_FilterVehicleEdit = statistics::makeFilterEdit(this, "m_FilterVehicleEdit");
    options->addWidget(f.m_FilterVehicleEdit, 0, 0, 1, 2);
    f.m_pVehicleTree = statistics::makeTreeView(this, "m_pVehicleTree");
    options->addWidget(f.m_pVehicleTree, 1, 0, 1, 2);
    f.comboBox_VehicleType = new YdXPComboBox(this);
    f.comboBox_VehicleType->setObjectName(QStringLiteral("comboBox_VehicleType"));
    f.comboBox_VehicleType->setMinimumHeight(35);
    options->addWidget(f.comboBox_VehicleType, 2, 0);
    f.m_btnVehicleIntelligent = statistics::makeTableButton(this, 35);
    options->addWidget(f.m_btnVehicleIntelligent, 2, 1);
    f.dateTimeEdit_Vehicle = statistics::makeDayEdit(this, "dateTimeEdit_Vehicle", QWIDGETSIZE_MAX);
    options->addWidget(f.dateTimeEdit_Vehicle, 3, 0, 1, 2);
    f.m_BtnVehicleSearch = statistics::makeTableButton(this, 35);
    options->addWidget(f.m_BtnVehicleSearch, 4, 0, 1, 2);
    columns->addLayout(options);

    auto *right = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    // The expanding spacer takes the free width and so keeps the export button at the right edge.
    top->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.m_ExportVehicle = statistics::makeTableButton(this, 25);
    top->addWidget(f.m_ExportVehicle);
    right->addLayout(top);
    // The plot is a child of this panel, so hiding the panel hides the plot, and grabbing the
    // panel for the report captures the chart without the controls around it.
    f.m_pHumanChart = new QWidget(this);
    f.m_pHumanChart->setObjectName(QStringLiteral("m_pHumanChart"));
    auto *chartLayout = new QVBoxLayout(f.m_pHumanChart);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    f.qwtPlot = statistics::makePlot(f.m_pHumanChart, "qwtPlot", false);
    chartLayout->addWidget(f.qwtPlot);
    right->addWidget(f.m_pHumanChart, 1);
    columns->addLayout(right, 1);
}

void ydDataAnalysisHumanVehicle::initControls()
{
    Form &f = *m_form;
    f.m_FilterVehicleEdit->setPlaceholderText(languageText(475));
    f.m_FilterVehicleEdit->setClearButtonEnabled(true);
    f.m_btnVehicleIntelligent->setText(languageText(m_look.partnerVariant ? 2684 : 109));
    f.m_BtnVehicleSearch->setText(languageText(475));
    f.m_ExportVehicle->setText(languageText(1156));
    statistics::addPeriods(f.comboBox_VehicleType);
    // Nothing has been searched yet, so the chart and the export button stay hidden until a reply
    // brings counts above zero.
    setResultsVisible(false);

    // The popup has to exist before buildTypeTable, which hands it the list of type texts.
    m_popup = new ydIntelligentWidget(this);
    m_popup->hide();
    buildTypeTable();

    m_searchAction = statistics::addFilterAction(f.m_FilterVehicleEdit, this);
    m_proxy = statistics::setupChannelTree(f.m_pVehicleTree, m_tree, kStatisticsFilterMode,
                                           new YdFaceStatisticsDelegate(this), false, this);

    m_grid = statchart::setupPlot(f.qwtPlot, languageText(1378), m_look);
    m_bars = statchart::makeBarChart(m_look);
    m_bars->colours = {statistics::schemeBarColour(m_look)};
}

void ydDataAnalysisHumanVehicle::connectSignals()
{
    Form &f = *m_form;
    connect(f.m_ExportVehicle, &QPushButton::clicked, this, &ydDataAnalysisHumanVehicle::OnExportVehicle);
    connect(f.m_BtnVehicleSearch, &QPushButton::clicked, this, &ydDataAnalysisHumanVehicle::VehicleSearchRes);
    connect(f.m_btnVehicleIntelligent, &QPushButton::clicked, this, &ydDataAnalysisHumanVehicle::OnFaceBtnIntelligent);
    connect(m_popup, &ydIntelligentWidget::clickedGroup, this, &ydDataAnalysisHumanVehicle::getIntelligentType);
    connect(m_searchAction, &QAction::triggered, this, &ydDataAnalysisHumanVehicle::applyChannelFilter);
    connect(f.m_FilterVehicleEdit, &QLineEdit::textChanged, this, &ydDataAnalysisHumanVehicle::applyChannelFilter);
    if (m_tree)
        connect(m_tree, &ydTreeModel::UpdataFaceStatistics, this,
                &ydDataAnalysisHumanVehicle::onStatisticsDeviceChanged);
}

// The chart and its export button are shown and hidden together, so the button is only on offer
// while a result is on screen.
void ydDataAnalysisHumanVehicle::setResultsVisible(bool on)
{
    m_form->m_pHumanChart->setVisible(on);
    m_form->m_ExportVehicle->setVisible(on);
}

// ---- object types ----

void ydDataAnalysisHumanVehicle::buildTypeTable()
{
    QStringList texts;
    m_codeOfText.clear();
    m_types.clear();
    for (const humanvehicle::ObjectType &t : humanvehicle::objectTypes(m_look.partnerVariant)) {
        // texts: 1491 2199 1294-1297 2190 2195 2196 2832-2840
        const QString text = languageText(t.textNumber);
        texts << text;
        m_codeOfText.insert(text, t.code);
        // m_types keeps the table order and also repeated texts, which the map above would merge
        // into one entry. Its positions matter: the popup's number n stands for m_types.at(n - 1),
        // so the texts given to the popup must be in this same order.
        m_types.append({text, t.code});
    }
    m_popup->setTypes(texts);
    // Every type starts out selected, so a search works without the popup ever being opened.
    m_selected = m_codeOfText;
    m_checked = m_types;
    // Sorting by text fixes the order of codes in the request and of texts in the header. Being
    // stable, it leaves types with equal texts in table order.
    std::stable_sort(m_checked.begin(), m_checked.end(),
                     [](const QPair<QString, qint64> &a, const QPair<QString, qint64> &b) { return a.first < b.first; });
}

void ydDataAnalysisHumanVehicle::OnFaceBtnIntelligent()
{
    statistics::placeBeside(m_popup, m_form->m_btnVehicleIntelligent);
    m_popup->show();
}

void ydDataAnalysisHumanVehicle::getIntelligentType(QMap<QString, qint64> list)
{
    m_selected.clear();
    for (auto it = list.cbegin(); it != list.cend(); ++it)
        m_selected.insert(it.key(), m_codeOfText.value(it.key(), ydIntelligentWidget::kAllEntry));
    // The codes go by entry: two types of one text both stay selected.
    m_checked.clear();
    // The popup counts its entries from 1: with 5 types, number 3 picks m_types.at(2), while
    // numbers below 1 or above 5 are skipped, which keeps the access in range.
    for (qint64 number : m_popup->checkedNumbers())
        if (number >= 1 && number <= m_types.size())
            m_checked.append(m_types.at(int(number - 1)));
    // The "all" entry is reported with its number, as the device expects.
    for (auto it = list.cbegin(); it != list.cend(); ++it)
        if (it.value() == ydIntelligentWidget::kAllEntry)
            m_checked.append({it.key(), ydIntelligentWidget::kAllEntry});
    std::stable_sort(m_checked.begin(), m_checked.end(),
                     [](const QPair<QString, qint64> &a, const QPair<QString, qint64> &b) { return a.first < b.first; });
}

// Codes come out in m_checked order, the same order selectedTypesHeader uses for the texts, so the
// two lists correspond entry by entry.
QList<qint64> ydDataAnalysisHumanVehicle::selectedCodes() const
{
    QList<qint64> out;
    for (const auto &t : m_checked)
        out << t.second;
    return out;
}

// Joins the selected texts into a single column header; two types named A and B give "A&B".
QString ydDataAnalysisHumanVehicle::selectedTypesHeader() const
{
    QStringList texts;
    for (const auto &t : m_checked)
        texts << t.first;
    return texts.join(QLatin1Char('&'));
}

// ---- the channel tree ----

void ydDataAnalysisHumanVehicle::applyChannelFilter()
{
    statistics::filterChannelTree(m_form->m_pVehicleTree, m_proxy, m_tree, m_form->m_FilterVehicleEdit->text(), 1);
}

void ydDataAnalysisHumanVehicle::onStatisticsDeviceChanged(DeviceIteminfo *device)
{
    // A null device leaves the earlier mark in place.
    if (!device)
        return;
    m_form->m_pVehicleTree->viewport()->update();
    // Only the mark changes here. m_searched and the counts on screen stay as they are until the
    // next search.
    m_marked = device;
}

// ---- the exchange ----

void ydDataAnalysisHumanVehicle::VehicleSearchRes()
{
    if (!m_marked)
        return;
    if (statistics::refusesDevice(m_marked, m_marked->m_supportHumanVehicleSearch, 1641))
        return;
    // From here on the search works with m_searched, so marking another device while the reply is
    // awaited does not redirect it.
    statistics::listenTo(m_searched, m_marked.data(), this, &ydDataAnalysisHumanVehicle::recHttpResp);

    const QList<ydChannelData *> marked = m_tree ? m_tree->faceStatisticsChannels() : QList<ydChannelData *>();
    if (marked.isEmpty()) {
        statistics::showFailure(605);
        return;
    }
    // Hiding the old result also removes the export button. This is needed because the period and
    // labels are replaced below while m_counts still holds the previous reply, and an export in
    // between would mix the two.
    setResultsVisible(false);
    // The combo box index itself is the report type, so the entries added by addPeriods must stay
    // in the order that periodOf and timePoints expect.
    m_reportType = m_form->comboBox_VehicleType->currentIndex();
    m_labels.clear();
    const humanvehicle::Period period = humanvehicle::periodOf(m_reportType, m_form->dateTimeEdit_Vehicle->date());
    m_labels = period.labels;
    m_rangeStart = period.start;

    const QList<qint64> types = selectedCodes();
    // The request goes to one device, so marked channels of other devices are left out. With
    // channels 1 and 4 marked on m_searched and channel 2 on another device, the list is 1, 4.
    QList<int> channels;
    for (ydChannelData *c : marked)
        if (device_of_channel(c) == m_searched)
            channels << c->channelIndex();
    const QJsonObject body =
        humanvehicle::statisticsBody(humanvehicle::timePoints(m_reportType, period), types, channels);
    if (!m_searched->httpClient())
        return;
    // Both texts are kept for the workbook, which may be written after the type selection has
    // changed.
    m_deviceName = m_searched->m_name;
    m_searchedTypes = selectedTypesHeader();
    // The busy display appears only if the request was accepted; otherwise no reply would come to
    // end it.
    if (m_searched->httpClient()->postJson(humanvehicle::statisticsPath(), body, humanvehicle::kStatisticsIndex,
                                           statistics::kRequestTimeoutSeconds, -1))
        statistics::showBusy(this);
}

void ydDataAnalysisHumanVehicle::recHttpResp(int index, QJsonObject obj, int res)
{
    qDebug() << "ydDataAnalysisHumanVehicle::recHttpResp" << "-------------" << statistics::loggable(obj);
    // The device's signal carries the other statistics tabs' replies too:
    // only this tab's request may end this tab's wait.
    if (index != humanvehicle::kStatisticsIndex)
        return;
    if (statistics::endsOnFailedReply(res, obj))
        return;
    handleStatisticsReply(obj);
    // Placed after the call so that it runs whichever way handleStatisticsReply returns, including
    // its early exits.
    statistics::hideBusy();
}

void ydDataAnalysisHumanVehicle::handleStatisticsReply(const QJsonObject &obj)
{
    const humanvehicle::Reply reply = humanvehicle::readReply(obj);
    // A refused query leaves m_counts untouched, and the chart stays hidden because the search hid
    // it.
    if (reply.result != 0) {
        statistics::showFailure(1391);
        return;
    }
    m_counts = reply.counts;
    // The empty test comes first, so largestValue always gets at least one count. Counts of 0, 0,
    // 0 are reported as no result, while 0, 3, 0 are drawn.
    if (m_counts.isEmpty() || largestValue(m_counts) == 0) {
        statistics::showFailure(1390);
        return;
    }
    setResultsVisible(true);
    drawChart();
}

void ydDataAnalysisHumanVehicle::drawChart()
{
    statchart::buildBars(m_form->qwtPlot, m_bars, m_counts, m_labels, m_look);
}

// ---- export ----

void ydDataAnalysisHumanVehicle::OnExportVehicle()
{
    // Without a searched device there is no result to write.
    if (!m_searched)
        return;
    statistics::exportToChosenFile(
        this, [this](const QString &path) { return exportWorkbook(path); },
        [this](const QString &path) {
            // The report holds a picture of the chart panel as it currently looks, whereas the
            // workbook is built from the stored counts.
            return statistics::writeChartReport(path, languageText(1378), m_form->m_pHumanChart->grab());
        });
}

bool ydDataAnalysisHumanVehicle::exportWorkbook(const QString &path)
{
    const QStringList headers = {languageText(264), languageText(77), m_searchedTypes, languageText(480)};
    // The cells form one flat list, four per count in the order of the headers: start, end, count,
    // device name. A day of 24 counts gives 96 cells. A column added to the headers must also be
    // added in the loop, or the later values shift.
    QVariantList cells;
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    for (int j = 0; j < m_counts.size(); ++j) {
        // Bucket times are worked out again from the stored report type and range start, with j as
        // the bucket's position, so the rows match the period that was searched.
        cells << formatDateTimeForLanguage(humanvehicle::bucketStart(m_reportType, m_rangeStart, j), format)
              << formatDateTimeForLanguage(humanvehicle::bucketEnd(m_reportType, m_rangeStart, j), format)
              << QVariant(qlonglong(m_counts.at(j))) << m_deviceName;
    }
    return statistics::writeTableWorkbook(path, headers, cells);
}
