/*
 * Searches a recorder's crowd counts by channel or group over a day, week, month or year, and
 * shows them as three donuts, two charts and a table that can be exported. onRealtimeInfo supplies
 * the channels to tick, and onSearchClicked checks the ticks, sends the request and keeps its
 * period and date. onStatisticsReply makes these the shown period and date, stores one series per
 * id and fills the donuts and the selection box. Each change of that box runs through showSeries
 * to drawSeries, which redraws charts and table and keeps the lists for the export. Averages and
 * labels read the date of the answered search, so it has to be set before either is made.
 */
#include "ydscenesearch.h"

#include "chartitems.h"
#include "crowdsetuphooks.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "httpobj.h"
#include "language_text.h"
#include "model_settings.h"
#include "skin_paths.h"
#include "statisticsexchange.h"
#include "yd_clock.h"
#include "ydaiscene.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydhollowpiechart.h"
#include "ydpieproportionitem.h"
#include "ydviews.h"
#include "ydxlsxdocument.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_scale_div.h>

namespace {

enum SceneSearchText {
    TextAll = 14,
    TextGroupsMissing = 193,
    TextNotSaved = 470,
    TextNoDevice = 474,
    TextSearch = 475,
    TextType = 481,
    TextChannelsMissing = 605,
    TextChannel = 751,
    TextDay = 909,
    TextWeek = 911,
    TextMonth = 912,
    TextVehicle = 917,
    SceneSearchTextExit = 938,
    SceneSearchTextGroup = 940,
    SceneSearchTextChannelWord = 1051,
    TextExport = 1156,
    TextDate = 1233,
    TextYear = 1359,
    TextReportType = 1374,
    TextPerson = 1381,
    TextSearchFailed = 1391,
    SceneSearchTextEnter = 1510,
    SceneSearchTextInside = 1511,
    TextMotion = 2059,
    TextBarChart = 2737,
    TextLineChart = 2738,
    TextTable = 2742,
};

const char kStatisticsPath[] = "/API/AI/Scenario/CC/Statistics/Set";
// The post, the test for a pending request and the abort all use this index. They have to agree,
// or a new search would not find the one before it.
constexpr int kStatisticsIndex = 91;
constexpr int kTimeout = 20;
constexpr int kBusySeconds = 35;

const char kCheckPng[] =
    "QListWidget:indicator{image: url(:/png/res/darkgreen/png/playback/Checkbox_unselected.png);}"
    "QListWidget:indicator:checked{image: url(:/png/res/darkgreen/png/playback/Checkbox_selected.png);}"
    "QListWidget:indicator:indeterminate{image: url(:/png/res/darkgreen/png/playback/Checkbox_partialselected.png);}";
const char kCheckSvg[] =
    "QListWidget:indicator{image: url(:/png/res/darkgreen/png/playback/Checkbox_unselected.svg);}"
    "QListWidget:indicator:checked{image: url(:/png/res/darkgreen/png/playback/Checkbox_selected.svg);}"
    "QListWidget:indicator:indeterminate{image: url(:/png/res/darkgreen/png/playback/Checkbox_partialselected.svg);}";

// Six labels for the ticks 0 to 5 of the axes that setupPlot makes. They stand there until the
// first drawSeries puts in axes with real numbers.
QStringList startLabels()
{
    return {QStringLiteral("0"), QStringLiteral("200"), QStringLiteral("400"), QStringLiteral("600"),
            QStringLiteral("800"), QStringLiteral("1000")};
}

// The item's type carries its meaning: a channel or group id, or kAllEntry for the row that stands
// for all. The search reads the ids back from it. The check state is set explicitly because an
// item without one is drawn without a check box.
QListWidgetItem *checkItem(const QString &text, int type)
{
    auto *item = new QListWidgetItem(text, nullptr, type);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    return item;
}

QwtPlotCanvas *plainCanvas(bool dark)
{
    auto *canvas = new QwtPlotCanvas;
    canvas->setFrameStyle(QFrame::NoFrame);
    // Without the backing store the canvas draws its plot items on each paint event and keeps no
    // pixmap of them.
    canvas->setPaintAttribute(QwtPlotCanvas::BackingStore, false);
    QPalette pal = canvas->palette();
    pal.setBrush(QPalette::Window, QBrush(dark ? QColor(83, 83, 83) : QColor(24, 32, 40)));
    canvas->setPalette(pal);
    canvas->setAutoFillBackground(true);
    return canvas;
}

void setupPlot(QwtPlot *plot, bool dark)
{
    plot->setTitle(QString());
    plot->setAxisTitle(QwtPlot::xBottom, QString());
    plot->setAxisTitle(QwtPlot::yLeft, QString());
    plot->setCanvas(plainCanvas(dark));
    plot->setCanvasBackground(QBrush(dark ? QColor(83, 83, 83) : QColor(24, 32, 40)));
    for (int axis : {int(QwtPlot::xBottom), int(QwtPlot::yLeft)}) {
        auto *draw = new DistroScaleDraw(startLabels(), false);
        draw->enableComponent(QwtAbstractScaleDraw::Backbone, false);
        draw->enableComponent(QwtAbstractScaleDraw::Ticks, false);
        plot->setAxisScaleDraw(axis, draw);
        plot->setAxisScale(axis, 0, 5, 1);
    }
}

QwtPlotGrid *makeGrid(QwtPlot *plot)
{
    auto *grid = new QwtPlotGrid;
    grid->setPen(QColor(30, 40, 48), 0, Qt::SolidLine);
    grid->attach(plot);
    return grid;
}

QString withSuffix(const QString &path)
{
    // The name stays as chosen, dots and all: "report.2024" is saved as
    // "report.2024.xlsx", never cut to "report".
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".xlsx");
}

// The save question of the workbook export. The workbook is written under
// the chosen name with ".xlsx" added, and that is the name whose overwriting
// is to be confirmed: a name with a dot of its own ("report.2024") gets no
// default suffix from the dialog, which would otherwise ask about
// "report.2024" (or nothing) and let "report.2024.xlsx" be replaced unasked.
class WorkbookSaveDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    // A name without a dot, such as "report", has already received the default suffix from the
    // dialog, so it equals the target and goes the ordinary way, as does a name typed with
    // ".xlsx". Empty names and folders also go to the dialog, which opens a folder instead of
    // saving. Only a name that withSuffix would still change gets the question below, and
    // answering No leaves the dialog open with the name in place.
    void accept() override
    {
        const QStringList files = selectedFiles();
        const QString chosen = files.isEmpty() ? QString() : files.first();
        const QString target = withSuffix(chosen);
        if (chosen.isEmpty() || QFileInfo(chosen).isDir() || target == chosen) {
            QFileDialog::accept();
            return;
        }
        // The dialog's own question, about the file that is written.
        if (QFileInfo::exists(target) &&
            QMessageBox::warning(this, windowTitle(),
                                 QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                                     .arg(QFileInfo(target).fileName()),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        // The name as typed is not written: the dialog asks nothing about it.
        setOption(QFileDialog::DontConfirmOverwrite, true);
        QFileDialog::accept();
        // The base accept may leave the dialog open, and the next name tried there must again get
        // the dialog's own question.
        setOption(QFileDialog::DontConfirmOverwrite, false);
    }
};

} // namespace

ydSceneSearch::ydSceneSearch(QWidget *parent)
    : QWidget(parent)
    , m_form(new Form)
{
    buildForm();
    initWidgets();
    // Signals are connected last, so filling the boxes and donuts in initWidgets runs none of the
    // slots.
    connectSignals();
}

ydSceneSearch::~ydSceneSearch()
{
    // The chart items go first; each detaches itself from its plot.
    delete m_bars;
    // A QwtPlot deletes the items still attached to it when it goes. The plots are child widgets
    // and go after this body, so items left to them and also deleted here would be freed twice.
    delete m_lineGrid;
    delete m_barGrid;
    delete m_enterCurve;
    delete m_insideCurve;
    delete m_exitCurve;
    // The form holds plain pointers. The widgets behind them belong to their Qt parents and are
    // not deleted with it.
    delete m_form;
}

// Positions set here are used as numbers elsewhere. Tab 0 holds the channels and tab 1 the groups,
// which onSearchClicked and onStatisticsReply rely on. The stacked pages are 0 for bars, 1 for
// lines and 2 for the table, as the buttons in connectSignals expect. Adding a tab or page in
// between means changing those places too.
void ydSceneSearch::buildForm()
{
    Form &f = *m_form;
    setObjectName(QStringLiteral("ydSceneSearch"));
    resize(949, 675);
    setLocale(QLocale(QLocale::English));
    auto *root = new QVBoxLayout(this);
    root->setObjectName(QStringLiteral("verticalLayout"));
    f.widget = new QWidget(this);
    f.widget->setObjectName(QStringLiteral("widget"));
    auto *donuts = new QHBoxLayout(f.widget);
    donuts->setSpacing(0);
    f.m_pWidEnter = new ydHollowPieChart(f.widget);
    f.m_pWidExit = new ydHollowPieChart(f.widget);
    f.m_pWidInside = new ydHollowPieChart(f.widget);
    const char *const donutNames[] = {"m_pWidEnter", "m_pWidExit", "m_pWidInside"};
    int i = 0;
    for (ydHollowPieChart *d : {f.m_pWidEnter, f.m_pWidExit, f.m_pWidInside}) {
        d->setObjectName(QLatin1String(donutNames[i++]));
        d->setMinimumHeight(284);
        donuts->addWidget(d);
    }
    root->addWidget(f.widget, 1);

    auto *lower = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    f.tabWidget = new QTabWidget(this);
    f.tabWidget->setObjectName(QStringLiteral("tabWidget"));
    f.tabWidget->setTabPosition(QTabWidget::South);
    f.tabWidget->setTabShape(QTabWidget::Rounded);
    f.tabWidget->setElideMode(Qt::ElideMiddle);
    f.tab = new QWidget;
    f.tab->setObjectName(QStringLiteral("tab"));
    auto *tl = new QVBoxLayout(f.tab);
    f.m_pListWidgetChannel = new QListWidget(f.tab);
    f.m_pListWidgetChannel->setObjectName(QStringLiteral("m_pListWidgetChannel"));
    tl->addWidget(f.m_pListWidgetChannel);
    f.tab_2 = new QWidget;
    f.tab_2->setObjectName(QStringLiteral("tab_2"));
    auto *tl2 = new QVBoxLayout(f.tab_2);
    f.m_pListWidgetGroup = new QListWidget(f.tab_2);
    f.m_pListWidgetGroup->setObjectName(QStringLiteral("m_pListWidgetGroup"));
    f.m_pListWidgetGroup->setMinimumWidth(255);
    tl2->addWidget(f.m_pListWidgetGroup);
    f.tabWidget->addTab(f.tab, QString());
    f.tabWidget->addTab(f.tab_2, QString());
    left->addWidget(f.tabWidget);
    auto *options = new QGridLayout;
    options->setVerticalSpacing(7);
    f.m_pLabDate = new QLabel(this);
    f.m_pLabDate->setObjectName(QStringLiteral("m_pLabDate"));
    f.m_pComDate = new YdXPComboBox(this);
    f.m_pComDate->setObjectName(QStringLiteral("m_pComDate"));
    f.m_pLabDate2 = new QLabel(this);
    f.m_pLabDate2->setObjectName(QStringLiteral("m_pLabDate2"));
    f.m_pDateTimeEdit = new YdDateTimeEdit(this);
    f.m_pDateTimeEdit->setObjectName(QStringLiteral("m_pDateTimeEdit"));
    f.m_pLabType = new QLabel(this);
    f.m_pLabType->setObjectName(QStringLiteral("m_pLabType"));
    f.m_pComType = new YdXPComboBox(this);
    f.m_pComType->setObjectName(QStringLiteral("m_pComType"));
    f.m_pBtnSearch = new QPushButton(this);
    f.m_pBtnSearch->setObjectName(QStringLiteral("m_pBtnSearch"));
    for (QWidget *w : {static_cast<QWidget *>(f.m_pComDate), static_cast<QWidget *>(f.m_pDateTimeEdit),
                       static_cast<QWidget *>(f.m_pComType), static_cast<QWidget *>(f.m_pBtnSearch)})
        w->setMinimumHeight(35);
    options->addWidget(f.m_pLabDate, 1, 0);
    options->addWidget(f.m_pComDate, 1, 1);
    options->addWidget(f.m_pLabDate2, 2, 0);
    options->addWidget(f.m_pDateTimeEdit, 2, 1);
    options->addWidget(f.m_pLabType, 3, 0);
    options->addWidget(f.m_pComType, 3, 1);
    options->addWidget(f.m_pBtnSearch, 4, 0, 1, 2);
    left->addLayout(options);
    lower->addLayout(left);

    auto *right = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    top->setSpacing(7);
    f.m_pColorList = new QWidget(this);
    f.m_pColorList->setObjectName(QStringLiteral("m_pColorList"));
    f.m_pLabSelect = new QLabel(this);
    f.m_pLabSelect->setObjectName(QStringLiteral("m_pLabSelect"));
    f.m_pComSelect = new YdXPComboBox(this);
    f.m_pComSelect->setObjectName(QStringLiteral("m_pComSelect"));
    f.m_pComSelect->setMinimumSize(120, 35);
    f.m_pBtnBarChart = new QPushButton(this);
    f.m_pBtnBarChart->setObjectName(QStringLiteral("m_pBtnBarChart"));
    f.m_pBtnLineChart = new QPushButton(this);
    f.m_pBtnLineChart->setObjectName(QStringLiteral("m_pBtnLineChart"));
    f.m_pBtnTable = new QPushButton(this);
    f.m_pBtnTable->setObjectName(QStringLiteral("m_pBtnTable"));
    f.m_pBtnExport = new QPushButton(this);
    f.m_pBtnExport->setObjectName(QStringLiteral("m_pBtnExport"));
    top->addWidget(f.m_pColorList);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    top->addWidget(f.m_pLabSelect);
    top->addWidget(f.m_pComSelect);
    top->addWidget(f.m_pBtnBarChart);
    top->addWidget(f.m_pBtnLineChart);
    top->addWidget(f.m_pBtnTable);
    top->addWidget(f.m_pBtnExport);
    right->addLayout(top);
    f.stackedWidget = new QStackedWidget(this);
    f.stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // Builds one chart page and hands the holder and the plot back through the reference
    // parameters, which are fields of the form. The order of the two calls below decides the page
    // numbers.
    const auto plotPage = [&f](const char *pageName, const char *holderName, QWidget *&holder, QwtPlot *&plot,
                               const char *plotName) {
        auto *page = new QWidget;
        page->setObjectName(QLatin1String(pageName));
        auto *pl = new QGridLayout(page);
        pl->setContentsMargins(0, 0, 0, 0);
        holder = new QWidget(page);
        holder->setObjectName(QLatin1String(holderName));
        auto *hl = new QGridLayout(holder);
        hl->setContentsMargins(0, 0, 0, 0);
        plot = new QwtPlot(holder);
        plot->setObjectName(QLatin1String(plotName));
        plot->setFrameShape(QFrame::StyledPanel);
        plot->setFrameShadow(QFrame::Raised);
        hl->addWidget(plot);
        pl->addWidget(holder);
        f.stackedWidget->addWidget(page);
    };
    plotPage("page", "m_pWidBarChart", f.m_pWidBarChart, f.qwtPlotBar, "qwtPlotBar");
    plotPage("page_2", "m_pWidLineChart", f.m_pWidLineChart, f.qwtPlotLine, "qwtPlotLine");
    auto *page3 = new QWidget;
    page3->setObjectName(QStringLiteral("page_3"));
    auto *p3 = new QGridLayout(page3);
    p3->setContentsMargins(0, 0, 0, 0);
    f.tableView = new QTableView(page3);
    f.tableView->setObjectName(QStringLiteral("tableView"));
    p3->addWidget(f.tableView);
    f.stackedWidget->addWidget(page3);
    right->addWidget(f.stackedWidget);
    lower->addLayout(right, 1);
    root->addLayout(lower);
    f.tabWidget->setCurrentIndex(0);
    f.stackedWidget->setCurrentIndex(0);
}

void ydSceneSearch::initWidgets()
{
    Form &f = *m_form;
    const Model_Settings *settings = Model_Settings::instance();
    f.m_pDateTimeEdit->setDateOnly(true);
    f.m_pDateTimeEdit->setDate(yd::Clock::instance().now().date());
    if (settings && settings->periodLabelOption) {
        f.m_pLabDate->setText(languageText(TextReportType));
        f.m_pLabDate2->setText(languageText(TextDate));
    } else {
        f.m_pLabDate2->hide();
        f.m_pLabDate->setText(languageText(TextDate));
    }
    f.m_pLabType->setText(languageText(TextType));
    f.m_pLabSelect->setText(languageText(TextChannel));
    f.m_pBtnSearch->setText(languageText(TextSearch));
    f.tabWidget->setTabText(0, languageText(TextChannel));
    f.tabWidget->setTabText(1, languageText(SceneSearchTextGroup));
    const int periods[] = {TextDay, TextWeek, TextMonth, TextYear};
    // The row order has to match the report types in onSearchClicked, which uses the row number as
    // an index: 0 day, 1 week, 2 month, 3 year.
    for (int i = 0; i < 4; ++i)
        f.m_pComDate->addItem(languageText(periods[i]), i);
    for (int t : {TextMotion, TextPerson, TextVehicle})
        f.m_pComType->addItem(languageText(t));

    setupSeriesView();

    const int titles[] = {SceneSearchTextEnter, SceneSearchTextExit, SceneSearchTextInside};
    int i = 0;
    for (ydHollowPieChart *d : {f.m_pWidEnter, f.m_pWidExit, f.m_pWidInside}) {
        d->setColors(donutColours());
        d->setTitle(languageText(titles[i++]));
        d->setPieData(QMap<quint64, double>{{0, 0.0}}, 0, true);
    }
    // Inside values are averages already: that donut never asks for them.
    f.m_pWidInside->showAverageOnly();

    QTableView *t = f.tableView;
    t->verticalHeader()->hide();
    t->setFocusPolicy(Qt::NoFocus);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setShowGrid(true);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setAlternatingRowColors(true);
    t->horizontalHeader()->setStretchLastSection(true);
    fitColumns();

    f.m_pListWidgetGroup->clear();
    // The row for all has to stay first in the group list, because onSearchClicked starts reading
    // at row 1.
    f.m_pListWidgetGroup->addItem(checkItem(languageText(TextAll), kAllEntry));
    addGroupEntries(8);

    const bool png = settings && settings->mintScheme;
    // A skin without the check-box pictures keeps the style's own boxes:
    // a style sheet naming missing pictures would draw no box at all.
    if (QFile::exists(png ? QStringLiteral(":/png/res/darkgreen/png/playback/Checkbox_unselected.png")
                          : QStringLiteral(":/png/res/darkgreen/png/playback/Checkbox_unselected.svg"))) {
        const QString checks = QLatin1String(png ? kCheckPng : kCheckSvg);
        f.m_pListWidgetChannel->setStyleSheet(checks);
        f.m_pListWidgetGroup->setStyleSheet(checks);
    }
    // This replaces the object names that buildForm gave these widgets. Code that needs one of
    // them has to go through m_form, since a lookup by the earlier name no longer finds it.
    for (QWidget *w : {static_cast<QWidget *>(t->horizontalHeader()), static_cast<QWidget *>(t),
                       static_cast<QWidget *>(f.m_pComDate), static_cast<QWidget *>(f.m_pComDate->view()),
                       static_cast<QWidget *>(f.m_pDateTimeEdit), static_cast<QWidget *>(f.m_pComType),
                       static_cast<QWidget *>(f.m_pComType->view()), static_cast<QWidget *>(f.m_pListWidgetChannel),
                       static_cast<QWidget *>(f.m_pListWidgetGroup), static_cast<QWidget *>(f.tabWidget->tabBar()),
                       static_cast<QWidget *>(f.m_pComSelect), static_cast<QWidget *>(f.m_pComSelect->view())})
        w->setObjectName(QStringLiteral("aiscene"));
    f.tabWidget->setCurrentIndex(0);
}

// The grids are attached to their plots at once, but the bars and the three curves are only
// created here. drawSeries attaches them with the first series, so until then the charts show just
// a grid over the starting axes.
void ydSceneSearch::setupSeriesView()
{
    Form &f = *m_form;
    const Model_Settings *settings = Model_Settings::instance();
    const bool dark = settings && settings->darkScheme;
    const struct {
        QPushButton *button;
        int tip;
        const char *icon;
    } buttons[] = {
        {f.m_pBtnBarChart, TextBarChart, "faceID/barChart"},
        {f.m_pBtnLineChart, TextLineChart, "faceID/lineChart"},
        {f.m_pBtnTable, TextTable, "faceID/table"},
        {f.m_pBtnExport, TextExport, "faceID/export"},
    };
    for (const auto &b : buttons) {
        b.button->setIconSize(QSize(24, 24));
        b.button->setToolTip(languageText(b.tip));
        b.button->setIcon(QIcon(imagePath(QLatin1String(b.icon))));
    }
    f.stackedWidget->setCurrentIndex(0);
    auto *legend = new QHBoxLayout(f.m_pColorList);
    legend->setSpacing(6);
    legend->setContentsMargins(0, 0, 0, 0);
    legend->addWidget(new YdPieProportionItem(enterColour(), languageText(SceneSearchTextEnter), this));
    legend->addWidget(new YdPieProportionItem(exitColour(), languageText(SceneSearchTextExit), this));
    legend->addWidget(new YdPieProportionItem(insideColour(), languageText(SceneSearchTextInside), this));
    setupPlot(f.qwtPlotBar, dark);
    setupPlot(f.qwtPlotLine, dark);
    m_bars = new selfMultiBarChart;
    m_bars->setTitle(QString());
    m_bars->setLayoutPolicy(QwtPlotMultiBarChart::AutoAdjustSamples);
    m_bars->setSpacing(10);
    m_bars->setMargin(5);
    m_bars->blackText = false;
    // The colour order is enter, exit, inside. drawSeries numbers the bar symbols and fills each
    // sample in the same order, and the legend above follows it as well.
    m_bars->colours = {enterColour(), exitColour(), insideColour()};
    m_lineGrid = makeGrid(f.qwtPlotLine);
    m_barGrid = makeGrid(f.qwtPlotBar);
    m_enterCurve = new QwtPlotCurve(QString());
    m_insideCurve = new QwtPlotCurve(QString());
    m_exitCurve = new QwtPlotCurve(QString());
}

void ydSceneSearch::connectSignals()
{
    Form &f = *m_form;
    connect(f.m_pBtnSearch, &QPushButton::clicked, this, &ydSceneSearch::onSearchClicked);
    // The text passed on here is not used by the slot, which reads the id from the current row's
    // data.
    connect(f.m_pComSelect, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this, box = f.m_pComSelect](int index) { curChartChnChange(box->itemText(index)); });
    connect(f.m_pBtnExport, &QPushButton::clicked, this, &ydSceneSearch::onExportClicked);
    connect(f.m_pListWidgetGroup, &QListWidget::itemClicked, this, &ydSceneSearch::selectGroupList);
    connect(f.m_pListWidgetChannel, &QListWidget::itemClicked, this, &ydSceneSearch::selectChannelList);
    for (ydHollowPieChart *d : {f.m_pWidEnter, f.m_pWidExit, f.m_pWidInside})
        connect(d, &ydHollowPieChart::getAverage, this, &ydSceneSearch::setAverageData);
    connect(f.m_pBtnBarChart, &QPushButton::clicked, this, [this] { m_form->stackedWidget->setCurrentIndex(0); });
    connect(f.m_pBtnLineChart, &QPushButton::clicked, this, [this] { m_form->stackedWidget->setCurrentIndex(1); });
    connect(f.m_pBtnTable, &QPushButton::clicked, this, [this] {
        m_form->stackedWidget->setCurrentIndex(2);
        // The window may have changed its size while another page was in front, so the columns are
        // fitted again when the table is shown.
        fitColumns();
    });
}

const QList<QColor> &ydSceneSearch::donutColours()
{
    static const QList<QColor> colours{
        {66, 233, 125}, {13, 142, 154}, {209, 169, 83}, {228, 238, 118}, {88, 145, 231}, {82, 98, 168},
        {102, 0, 102},  {0, 0, 102},    {0, 51, 102},   {255, 0, 0},     {133, 123, 255}, {204, 153, 0},
        {153, 51, 153}, {102, 104, 0},  {51, 102, 204}, {102, 153, 0},   {255, 153, 102}, {0, 204, 102},
        {51, 0, 51},    {0, 153, 153},  {153, 255, 21}, {201, 103, 41},  {102, 102, 153}};
    return colours;
}

// Series 0 is enter and 1 is exit; any other number gives the inside curve.
QwtPlotCurve *ydSceneSearch::curve(int series) const
{
    return series == 0 ? m_enterCurve : series == 1 ? m_exitCurve : m_insideCurve;
}

// ---- the lists ----

void ydSceneSearch::addGroupEntries(int count)
{
    // Groups are numbered from 1 on screen and from 0 in the request: the row named 3 carries id
    // 2. onStatisticsReply adds the 1 back when it names the groups of a reply.
    for (int n = 1; n <= count; ++n)
        m_form->m_pListWidgetGroup->addItem(checkItem(languageText(SceneSearchTextGroup) + QString::number(n), n - 1));
}

void ydSceneSearch::setCurDevice(DeviceIteminfo *device)
{
    // The former recorder's channels would be searched on the new one: they
    // go, and the next realtime reply lists the new recorder's.
    if (device != m_device) {
        // The ids are cleared before the list is rebuilt, which then comes out empty. This also
        // matters for the next realtime reply: if the new recorder has the same ids,
        // onRealtimeInfo would otherwise see no change and leave the list as it is.
        m_channelIds.clear();
        rebuildChannelList();
    }
    // The group list is built anew on each call, so its ticks are lost even when the same recorder
    // is set again. With no recorder, just the row for all remains.
    m_form->m_pListWidgetGroup->clear();
    m_device = device;
    m_form->m_pListWidgetGroup->addItem(checkItem(languageText(TextAll), kAllEntry));
    if (!device)
        return;
    // The two channel counts are added: 4 and 0 give four groups, 4 and 1 give eight.
    addGroupEntries(int(device->m_channelNum) + device->m_analogNum <= 4 ? 4 : 8);
}

// Without a recorder the name is made from the id, counted from 1, so id 4 starts as "CH5". The
// replacements then put spaces for underscores and the word of the current language for "CH",
// whether the name was made here or came from the recorder.
QString ydSceneSearch::shownChannelText(int id) const
{
    QString name = m_device ? m_device->channelName(uint(id)) : QStringLiteral("CH%1").arg(id + 1);
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    name.replace(QStringLiteral("CH"), languageText(SceneSearchTextChannelWord));
    return name;
}

// A reply that is empty, has failed or carries no data leaves the channel list alone. One that has
// data but names no channels gives an empty id list, and the rows are removed.
void ydSceneSearch::onRealtimeInfo(const QJsonObject &reply)
{
    if (reply.isEmpty())
        return;
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (data.isNull() || data.isUndefined() || reply.value(QStringLiteral("result")).toString() == QLatin1String("failed"))
        return;
    // The channels of every entry, in order: a recorder that counts several
    // scenes lists each in an entry of its own, and all are searchable.
    QList<int> ids;
    for (const QJsonValue &e : data.toObject().value(QStringLiteral("CCScenarioRTInfo")).toArray()) {
        const QJsonObject entry = e.toObject();
        if (entry.isEmpty())
            continue;
        for (const QJsonValue &c : entry.value(QStringLiteral("Channels")).toArray()) {
            const QJsonObject ch = c.toObject();
            if (!ch.isEmpty())
                ids << ch.value(QStringLiteral("ChnId")).toInt(0);
        }
    }
    // Rebuilding the list drops the operator's ticks, so a reply that repeats the same ids in the
    // same order must not get that far. A changed order counts as a change and rebuilds.
    if (ids == m_channelIds)
        return;
    m_channelIds = ids;
    rebuildChannelList();
}

void ydSceneSearch::rebuildChannelList()
{
    QListWidget *list = m_form->m_pListWidgetChannel;
    list->clear();
    if (m_channelIds.isEmpty())
        return;
    // The row for all is added only when there are channels, so an empty list has no row that
    // could be ticked.
    list->addItem(checkItem(languageText(TextAll), kAllEntry));
    for (int id : qAsConst(m_channelIds))
        list->addItem(checkItem(shownChannelText(id), id));
}

// Keeps the number of ticked channels within kMaxChannels. At the limit the unticked rows are
// disabled, while the ticked ones stay enabled so that one can be taken back. The handler recounts
// the rows on each click and keeps no counter, so a click that changed no tick does no harm. The
// row for all is recognised by its type, not by its position.
void ydSceneSearch::selectChannelList(QListWidgetItem *item)
{
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    QListWidget *list = m_form->m_pListWidgetChannel;
    QListWidgetItem *all = nullptr;
    QList<QListWidgetItem *> channels;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *it = list->item(i);
        if (it->type() == kAllEntry)
            all = it;
        else
            channels << it;
    }
    const auto setEnabled = [](QListWidgetItem *it, bool on) {
        it->setFlags(on ? it->flags() | Qt::ItemIsEnabled : it->flags() & ~Qt::ItemIsEnabled);
    };
    if (item->type() != kAllEntry) {
        int k = 0;
        for (QListWidgetItem *c : qAsConst(channels))
            k += c->checkState() == Qt::Checked;
        // The same loop closes and reopens the rows: reaching the limit disables the unticked
        // ones, and taking one tick away enables them again.
        for (QListWidgetItem *c : qAsConst(channels))
            if (c->checkState() != Qt::Checked)
                setEnabled(c, k < kMaxChannels);
        if (all) {
            // A list shorter than the limit counts as full when each of its channels is ticked. A
            // longer one counts as full at the limit, so the row for all can be ticked while some
            // channels are not.
            const int full = qMin(kMaxChannels, channels.size());
            all->setCheckState(k >= full ? Qt::Checked : k > 0 ? Qt::PartiallyChecked : Qt::Unchecked);
        }
        return;
    }
    // Clearing the row for all clears each channel and enables it again, which also undoes the
    // disabling done at the limit.
    if (item->checkState() == Qt::Unchecked) {
        for (QListWidgetItem *c : qAsConst(channels)) {
            c->setCheckState(Qt::Unchecked);
            setEnabled(c, true);
        }
        return;
    }
    // Channels the operator has already ticked keep their place in the count. The remaining places
    // are filled from the top of the list, and the rows left over are disabled. With two places
    // left and the first row ticked, the second and third rows are taken if they are free.
    int k = 0;
    for (QListWidgetItem *c : qAsConst(channels))
        k += c->checkState() == Qt::Checked;
    for (QListWidgetItem *c : qAsConst(channels)) {
        if (c->checkState() == Qt::Checked)
            continue;
        if (k < kMaxChannels) {
            c->setCheckState(Qt::Checked);
            ++k;
        } else {
            setEnabled(c, false);
        }
    }
}

void ydSceneSearch::selectGroupList(QListWidgetItem *item)
{
    if (!item)
        return;
    QListWidget *list = m_form->m_pListWidgetGroup;
    if (item->type() == kAllEntry) {
        // Groups have no limit, so the state is simply copied to each row. The row for all is
        // among them and receives the state it already has.
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(item->checkState());
        return;
    }
    int checked = 0;
    int groups = 0;
    QListWidgetItem *all = nullptr;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *it = list->item(i);
        if (it->type() == kAllEntry) {
            all = it;
            continue;
        }
        ++groups;
        checked += it->checkState() == Qt::Checked;
    }
    // With eight groups, three ticked show the row for all as partly ticked, eight as ticked and
    // none as clear.
    if (all)
        all->setCheckState(checked == groups ? Qt::Checked : checked > 0 ? Qt::PartiallyChecked : Qt::Unchecked);
}

// ---- search ----

void ydSceneSearch::onSearchClicked()
{
    // Ticks are collected from both lists and both are sent, but only the list on the current tab
    // has to have one. Each failed check shows its message and returns before anything of the
    // earlier search is changed.
    Form &f = *m_form;
    const QString typeText = f.m_pComType->currentText();
    // The code is found by comparing the shown text, so the order of the rows in the box does not
    // matter. A text that is neither person nor vehicle gives 0. The code is then repeated once
    // for each ticked channel and group, so that the type arrays run parallel to the id arrays.
    const int code = typeText == languageText(TextPerson) ? 1 : typeText == languageText(TextVehicle) ? 2 : 0;
    QJsonArray channels, channelTypes, groups, groupTypes;
    for (int i = 0; i < f.m_pListWidgetChannel->count(); ++i) {
        QListWidgetItem *it = f.m_pListWidgetChannel->item(i);
        if (it->type() != kAllEntry && it->checkState() == Qt::Checked) {
            channels.append(it->type());
            channelTypes.append(code);
        }
    }
    if (!m_device) {
        statistics::showFailure(TextNoDevice);
        return;
    }
    if (f.tabWidget->currentIndex() == 0 && channels.isEmpty()) {
        statistics::showFailure(TextChannelsMissing);
        return;
    }
    for (int i = 1; i < f.m_pListWidgetGroup->count(); ++i) {
        QListWidgetItem *it = f.m_pListWidgetGroup->item(i);
        if (it->type() != kAllEntry && it->checkState() == Qt::Checked) {
            groups.append(it->type());
            groupTypes.append(code);
        }
    }
    if (f.tabWidget->currentIndex() == 1 && groups.isEmpty()) {
        statistics::showFailure(TextGroupsMissing);
        return;
    }
    const QDate date = f.m_pDateTimeEdit->date();
    static const char *const types[] = {"Day", "Week", "Month", "Year"};
    // The bound keeps the index within the four types even if the box has no current row, where it
    // would be -1 and now becomes a day.
    const int period = qBound(0, f.m_pComDate->currentIndex(), 3);
    // The number of figures the period should have: 24 hours, 7 days, 12 months, or the days of
    // the chosen month, 29 for a date in February 2024. Count and date are kept apart as sent
    // values until the answer arrives, because the figures still on screen belong to the earlier
    // search and go on using its own.
    m_sentBucketCount = period == 0 ? 24 : period == 1 ? 7 : period == 2 ? date.daysInMonth() : 12;
    // The text form matters beyond the request: averagePerBucket compares it with today's date as
    // text and takes its first four characters as the year.
    m_sentDate = formatDate(date, QStringLiteral("yyyy-MM-dd"));
    // The tab is remembered because the operator may change it before the reply arrives.
    m_searchTab = f.tabWidget->currentIndex();
    const QJsonObject body{{QStringLiteral("data"),
                            QJsonObject{{QStringLiteral("Channels"), channels},
                                        {QStringLiteral("Groups"), groups},
                                        {QStringLiteral("ReportType"), QLatin1String(types[period])},
                                        {QStringLiteral("Date"), m_sentDate},
                                        {QStringLiteral("ChnObjType"), channelTypes},
                                        {QStringLiteral("GrpObjType"), groupTypes}}}};
    if (!m_device->m_httpObj)
        return;
    // One search is answered at a time: the period and date kept are those
    // of the request now sent, so an earlier search still on its way would
    // be averaged and exported with them. It is dropped unanswered, and the
    // wait it showed ends with it.
    if (m_device->m_httpObj->hasPendingRequest(kStatisticsIndex)) {
        m_device->m_httpObj->abortRequests(kStatisticsIndex);
        if (ydAIScene::BusyIndicator *busy = ydAIScene::busyIndicatorOf())
            busy->hideWaiting();
    }
    // The wait is shown only when postJson reports that it took the request, so a refused post
    // does not leave it standing.
    if (m_device->m_httpObj->postJson(QLatin1String(kStatisticsPath), body, kStatisticsIndex, kTimeout, -1))
        if (ydAIScene::BusyIndicator *busy = ydAIScene::busyIndicatorOf())
            busy->showWaiting(this, kBusySeconds);
}

void ydSceneSearch::onStatisticsReply(const QJsonObject &reply)
{
    // A recorder that answered {} reaches here with the keys the web client
    // adds to every reply: that is no answer, and the figures shown stay.
    if (statistics::isEmptyReply(reply))
        return;
    // A refusal carries no figures: the operator reads why, and the figures
    // of the search before stay (emptied, they would read as "nobody came").
    if (reply.value(QStringLiteral("result")).toString() == QLatin1String("failed")) {
        // The recorder's own reason is shown when it gives one; otherwise a general text says that
        // the search failed.
        const QString reason = reply.value(QStringLiteral("reason")).toString();
        if (reason.isEmpty())
            statistics::showFailure(TextSearchFailed);
        else
            crowdsetup::toastText(reason, false);
        return;
    }
    Form &f = *m_form;
    // These two are set before the loops below, since averagePerBucket reads the date and the
    // first row added to the selection box already draws a chart with labels made from it. They
    // are set after the early returns, so a refused search leaves the old figures with their old
    // date.
    m_bucketCount = m_sentBucketCount;
    m_searchDate = m_sentDate;
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    const QJsonArray channels = data.value(QStringLiteral("Channels")).toArray();
    const QJsonArray groups = data.value(QStringLiteral("Groups")).toArray();
    // Both maps are emptied, whichever tab was searched. showSeries looks at the channels first,
    // and channels left from an earlier search would hide the groups of this one. Emptying comes
    // before the selection box is cleared, because clearing a filled box calls showSeries, which
    // then finds nothing and blanks the charts.
    m_channelSeries.clear();
    m_groupSeries.clear();
    f.m_pComSelect->clear();
    QMap<quint64, double> enter, exit, inside;
    double enterTotal = 0, exitTotal = 0, insideTotal = 0;
    // Entries and exits are added up over the buckets, but the stay counts are averaged. For a
    // past day with 24 buckets, stays that add up to 240 give 10. For today at 09:30 only ten
    // hours have begun, and the same sum gives 24. The length of the array tells averagePerBucket
    // which period it is.
    const auto sums = [this](const QJsonArray &num, double &e, double &x, double &i) {
        double s = 0;
        e = x = 0;
        for (const QJsonValue &b : num) {
            const QJsonObject bucket = b.toObject();
            e += bucket.value(QStringLiteral("EnterCnt")).toInt(0);
            x += bucket.value(QStringLiteral("ExitCnt")).toInt(0);
            s += bucket.value(QStringLiteral("StayCnt")).toInt(0);
        }
        i = averagePerBucket(s, num.size());
    };
    // The reply answers the tab the search was sent from.
    QString sliceWord;
    QMap<quint64, QString> sliceNames;
    if (m_searchTab == 1) {
        for (const QJsonValue &g : groups) {
            const QJsonObject group = g.toObject();
            if (group.isEmpty())
                continue;
            const qint32 id = group.value(QStringLiteral("GroupId")).toInt(0);
            const QJsonArray num = group.value(QStringLiteral("Num")).toArray();
            // The series has to be stored before its row is added to the box below. The first row
            // added to an empty box becomes current at once and showSeries looks for its series
            // right then.
            m_groupSeries.insert(id, num);
            double e, x, i;
            sums(num, e, x, i);
            enter[quint64(qint64(id))] = e;
            exit[quint64(qint64(id))] = x;
            inside[quint64(qint64(id))] = i;
            enterTotal += e;
            exitTotal += x;
            insideTotal += i;
            f.m_pComSelect->addItem(languageText(SceneSearchTextGroup) + QString::number(id + 1), id);
        }
        f.m_pLabSelect->setText(languageText(SceneSearchTextGroup));
        sliceWord = languageText(SceneSearchTextGroup);
    } else {
        for (const QJsonValue &c : channels) {
            const QJsonObject ch = c.toObject();
            if (ch.isEmpty())
                continue;
            const qint32 id = ch.value(QStringLiteral("ChnId")).toInt(0);
            const QJsonArray num = ch.value(QStringLiteral("Num")).toArray();
            // As with the groups, storing comes before adding the row, or the first channel would
            // be drawn empty.
            m_channelSeries.insert(id, num);
            double e, x, i;
            sums(num, e, x, i);
            // Slices are keyed by the channel id: an analog and an IP channel
            // of the same number are different channels and keep their own
            // slices, as do channels whose names carry no number.
            const quint64 key = quint64(qint64(id));
            enter[key] = e;
            exit[key] = x;
            inside[key] = i;
            sliceNames.insert(key, shownChannelText(id));
            enterTotal += e;
            exitTotal += x;
            insideTotal += i;
            f.m_pComSelect->addItem(shownChannelText(id), id);
        }
        f.m_pLabSelect->setText(languageText(TextChannel));
        sliceWord = languageText(TextChannel);
    }
    for (ydHollowPieChart *d : {f.m_pWidEnter, f.m_pWidExit, f.m_pWidInside}) {
        d->m_sliceWord = sliceWord;
        // A group search passes an empty map here, which takes away the channel names that an
        // earlier channel search had set.
        d->setSliceNames(sliceNames);
    }
    f.m_pWidEnter->setPieData(enter, enterTotal, true);
    f.m_pWidExit->setPieData(exit, exitTotal, true);
    // The total is the sum of the averages of the single channels or groups, so the slices of this
    // donut add up to it too.
    f.m_pWidInside->setPieData(inside, insideTotal, true);
}

// Divides a sum by the buckets that have begun, so that a period still running is not thinned out
// by hours or days to come. The bucket count selects the period: 7 a week, 12 a year, 24 a day,
// anything else a month. A period that is not the current one is divided by its full length.
double ydSceneSearch::averagePerBucket(double value, int buckets) const
{
    if (value == 0)
        return 0;
    const QDateTime now = yd::Clock::instance().now();
    const QDate today = now.date();
    const QString todayText = formatDate(today, QStringLiteral("yyyy-MM-dd"));
    const QDate searched = parseDate(m_searchDate, QStringLiteral("yyyy-MM-dd"));
    switch (buckets) {
    case 7: {
        if (searched.isValid()) {
            // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Thursday goes back three
            // days. Two dates lie in the same week when their Mondays are equal, also across the
            // turn of a month or year. On a Wednesday of the running week the sum is divided by 3.
            const QDate monday = searched.addDays(1 - searched.dayOfWeek());
            const QDate thisMonday = today.addDays(1 - today.dayOfWeek());
            if (formatDate(monday, QStringLiteral("yyyy-MM-dd")) ==
                formatDate(thisMonday, QStringLiteral("yyyy-MM-dd")))
                return value / today.dayOfWeek();
        }
        return value / 7;
    }
    case 12:
        // A running year has as many months as have begun, whichever of
        // its dates was chosen.
        if (m_searchDate.left(4) == todayText.left(4))
            return value / today.month();
        return value / 12;
    case 24:
        // The hour that is running counts as begun. At 09:30 the divisor is 10, and just after
        // midnight it is 1, so it cannot be 0.
        if (m_searchDate == todayText)
            return value / (now.time().hour() + 1);
        return value / 24;
    // The running month is recognised only if the bucket count also fits the search and the length
    // of that month. On the 12th of a month of 30 days, 360 becomes 30. Other counts are divided
    // as they are, and a count of 0 gives 0.
    default:
        // A running month has as many days as have begun, as a running
        // week or year does.
        if (buckets == m_bucketCount && searched.isValid() && buckets == searched.daysInMonth() &&
            searched.year() == today.year() && searched.month() == today.month())
            return value / today.day();
        return buckets > 0 ? value / buckets : 0;
    }
}

// Runs when a donut asks for averages, and sends them back to the donut that emitted the signal.
// Slices and total are divided by the same number, so their proportions stay as they were. An
// empty map or a total that is not above zero changes nothing, and neither does a direct call,
// which has no sending donut.
void ydSceneSearch::setAverageData(QMap<quint64, double> values, double total)
{
    if (values.isEmpty() || !(total > 0))
        return;
    for (auto it = values.begin(); it != values.end(); ++it)
        it.value() = it.value() == 0 ? 0 : averagePerBucket(it.value(), m_bucketCount);
    auto *donut = qobject_cast<ydHollowPieChart *>(sender());
    if (donut)
        donut->setPieData(values, averagePerBucket(total, m_bucketCount), false);
}

// ---- the series view ----

void ydSceneSearch::curChartChnChange(const QString &)
{
    // The id comes from the row's data, because the shown text is translated and may be a name
    // without a number. When the box has just been cleared there is no current row and 0 is used;
    // the series maps are empty at that moment, so the charts go blank.
    const QVariant data = m_form->m_pComSelect->currentData();
    showSeries(data.isValid() ? data.toInt() : 0);
}

void ydSceneSearch::showSeries(qint32 id)
{
    QJsonArray num;
    // At most one of the two maps has entries after a reply, so the ids of channels and groups
    // cannot be confused here. An id that is not in the map gives an empty array and therefore an
    // empty chart and table.
    if (!m_channelSeries.isEmpty())
        num = m_channelSeries.value(id);
    else if (!m_groupSeries.isEmpty())
        num = m_groupSeries.value(id);
    QList<qint32> enter, exit, inside;
    for (const QJsonValue &b : num) {
        const QJsonObject bucket = b.toObject();
        if (bucket.isEmpty())
            continue;
        enter << bucket.value(QStringLiteral("EnterCnt")).toInt(0);
        exit << bucket.value(QStringLiteral("ExitCnt")).toInt(0);
        inside << bucket.value(QStringLiteral("StayCnt")).toInt(0);
    }
    drawSeries(enter, exit, inside);
}

// Makes one label per bucket from the date of the answered search, choosing the period by the
// count as averagePerBucket does. The charts number their buckets from 1; these dates go into the
// table and the workbook.
QStringList ydSceneSearch::bucketLabels(qint32 n) const
{
    QStringList out;
    if (n <= 0)
        return out;
    const QDate d = parseDate(m_searchDate, QStringLiteral("yyyy-MM-dd"));
    if (n == 7) {
        // A week is labelled from its Monday, whichever day was searched: 2024-05-16 is a
        // Thursday, so the labels run from 13 to 19 May.
        const QDate monday = d.addDays(1 - d.dayOfWeek());
        for (int i = 0; i < 7; ++i)
            out << formatDateForLanguage(monday.addDays(i), QStringLiteral("yyyy-MM-dd"));
    } else if (n == 12) {
        // The month number is written into the format itself, as in "yyyy-03" or "yyyy-11", so the
        // searched date supplies just the year. The days below are made in the same way and take
        // year and month from the date.
        for (int k = 1; k <= 12; ++k)
            out << formatDateForLanguage(d, (k <= 9 ? QStringLiteral("yyyy-0%1") : QStringLiteral("yyyy-%1")).arg(k));
    } else if (n == 24) {
        // The hour goes in without a leading zero, so the tenth label ends in "9:00".
        for (int h = 0; h < 24; ++h)
            out << formatDateForLanguage(d, QStringLiteral("yyyy-MM-dd %1:00").arg(h));
    } else {
        for (int k = 1; k <= n; ++k)
            out << formatDateForLanguage(d, (k <= 9 ? QStringLiteral("yyyy-MM-0%1") : QStringLiteral("yyyy-MM-%1")).arg(k));
    }
    return out;
}

void ydSceneSearch::fitColumns()
{
    // Integer division may leave up to three pixels over; the last column is set to stretch and
    // takes them. Widths set while the view has no model have no effect, so drawSeries calls this
    // after it has set the new one.
    const int quarter = m_form->tableView->width() / 4;
    for (int c = 0; c < 4; ++c)
        m_form->tableView->setColumnWidth(c, quarter);
}

// Called last for each plot. The code leaves the plot's automatic replot off, its default, so the
// samples, symbols and curves set before become visible with the replot at the end. steps must not
// be 0, and top should be a multiple of it, since the division is done in whole numbers: 1000 in 5
// steps gives a tick every 200.
void ydSceneSearch::setAxes(QwtPlot *plot, qint64 top, qint64 steps, int n)
{
    plot->setAxisScale(QwtPlot::yLeft, 0, double(top), double(top / steps));
    plot->setAxisScale(QwtPlot::xBottom, 1, n, 1);
    // The labels are the decimal values themselves, made when drawn: a
    // scale up to millions needs no list of millions of texts.
    DistroScaleDraw *x = DistroScaleDraw::numbered(n, false);
    DistroScaleDraw *y = DistroScaleDraw::numbered(top, false);
    for (DistroScaleDraw *draw : {x, y}) {
        draw->enableComponent(QwtAbstractScaleDraw::Backbone, false);
        draw->enableComponent(QwtAbstractScaleDraw::Ticks, false);
    }
    plot->setAxisScaleDraw(QwtPlot::xBottom, x);
    plot->setAxisScaleDraw(QwtPlot::yLeft, y);
    plot->plotLayout()->setAlignCanvasToScales(false);
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
        plot->plotLayout()->setCanvasMargin(5, axis);
    // The axes are brought up to date before the margins, which are worked out from the scales,
    // and both come before the replot.
    plot->updateAxes();
    plot->updateCanvasMargins();
    plot->replot();
}

// Redraws the table and both charts from one set of series, whichever page is in front, so
// changing the page needs no new drawing. The length of the enter list decides the number of
// buckets, and a shorter exit or inside list is filled up with zeros. Empty lists leave a table
// with headers and no rows.
void ydSceneSearch::drawSeries(const QList<qint32> &enter, const QList<qint32> &exit, const QList<qint32> &inside)
{
    Form &f = *m_form;
    if (m_table) {
        // The view lets go of the old model before it is deleted.
        f.tableView->setModel(nullptr);
        m_table->clear();
        delete m_table;
    }
    // The export writes these lists, so the workbook holds the channel or group selected last and
    // not the whole reply.
    m_enter = enter;
    m_exit = exit;
    m_inside = inside;
    m_table = new QStandardItemModel(0, 4, this);
    const int headers[] = {TextDate, SceneSearchTextEnter, SceneSearchTextExit, SceneSearchTextInside};
    for (int c = 0; c < 4; ++c)
        m_table->setHorizontalHeaderItem(c, new QStandardItem(languageText(headers[c])));
    const int n = enter.size();
    const QStringList labels = bucketLabels(n);
    QVector<qint64> all;
    for (int i = 0; i < n; ++i) {
        const qint32 x = i < exit.size() ? exit.at(i) : 0;
        const qint32 s = i < inside.size() ? inside.at(i) : 0;
        const QString cells[] = {labels.value(i), QString::number(enter.at(i)), QString::number(x), QString::number(s)};
        QList<QStandardItem *> row;
        for (const QString &c : cells) {
            auto *item = new QStandardItem(c);
            item->setTextAlignment(Qt::AlignCenter);
            row << item;
        }
        m_table->appendRow(row);
        all << enter.at(i) << x << s;
    }
    // One scale for the three series, in 64 bits.
    const ChartValueScale scale = chartValueScale(largestValue(all));
    f.tableView->setModel(m_table);
    fitColumns();

    // Attaching again to the same plot does nothing, so this can stand in the redraw. The chart
    // owns its symbols and deletes the old ones when new ones are set.
    m_bars->attach(f.qwtPlotBar);
    m_bars->setSymbol(0, new selfColumnSymbol(0, enterColour(), false));
    m_bars->setSymbol(1, new selfColumnSymbol(1, exitColour(), false));
    m_bars->setSymbol(2, new selfColumnSymbol(2, insideColour(), false));
    QVector<QVector<double>> samples;
    // Samples are placed by their index, starting at 0, while the axis runs from 1 to n. This
    // leading entry moves the first bucket to position 1, where the line chart puts it too.
    samples << QVector<double>{0};
    for (int i = 0; i < n; ++i)
        samples << QVector<double>{double(enter.at(i)), double(i < exit.size() ? exit.at(i) : 0),
                                   double(i < inside.size() ? inside.at(i) : 0)};
    m_bars->setSamples(samples);
    m_bars->values = samples;
    setAxes(f.qwtPlotBar, scale.top, scale.steps, n);

    const struct {
        QwtPlotCurve *curve;
        QColor colour;
        const QList<qint32> &values;
    } curves[] = {{m_enterCurve, enterColour(), enter}, {m_exitCurve, exitColour(), exit}, {m_insideCurve, insideColour(), inside}};
    for (const auto &c : curves) {
        c.curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
        c.curve->setLegendAttribute(QwtPlotCurve::LegendShowLine, true);
        c.curve->setPen(QPen(QBrush(c.colour), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        c.curve->attach(f.qwtPlotLine);
        QVector<QPointF> points;
        // Points start at 1 to match the axis, so the first hour of a day lies at position 1.
        for (int i = 0; i < c.values.size(); ++i)
            points << QPointF(i + 1, c.values.at(i));
        c.curve->setSamples(points);
    }
    // Both charts get the same scale, so a value stands equally high on the axis when the operator
    // switches between them.
    setAxes(f.qwtPlotLine, scale.top, scale.steps, n);
}

void ydSceneSearch::onExportClicked()
{
    QString path;
    // Tests answer the question themselves; the dialog confirms overwriting
    // the name it returns, suffix included.
    if (statistics::saveFileChooserInstalled()) {
        path = statistics::chooseSaveFile(this, QStringLiteral(".xlsx"));
    } else {
        WorkbookSaveDialog dialog(nullptr, QString(), QString(), QString());
        // The question above is the dialog's own, not a desktop's.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral(".xlsx"));
        // The dialog adds this only to names without a dot of their own; the rest is left to
        // withSuffix.
        dialog.setDefaultSuffix(QStringLiteral("xlsx"));
        dialog.setItemDelegate(new YdItemDelegate(&dialog));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        path = dialog.selectedFiles().first();
    }
    if (path.isEmpty())
        return;
    // Gives the same name that the save dialog asked about, and leaves a path alone that already
    // ends in ".xlsx". A path from the installed chooser also gets its suffix here if it lacks
    // one.
    path = withSuffix(path);
    const QStringList labels = bucketLabels(m_enter.size());
    // The workbook is written to the path handed to the function, which need not be the chosen
    // one. Its result decides which of the two messages appears.
    const bool ok = statistics::replaceAfterWriting(path, [&](const QString &target) {
        YdXlsxDocument doc;
        // The column order differs from the table on screen: here the inside counts come before
        // the exits. Headers and the values written below have to be changed together.
        const int headers[] = {TextDate, SceneSearchTextEnter, SceneSearchTextInside, SceneSearchTextExit};
        for (int c = 0; c < 4; ++c)
            doc.write(1, c + 1, languageText(headers[c]));
        for (int i = 0; i < m_enter.size(); ++i) {
            // Rows and columns count from 1 and the headers take row 1, so bucket 0 goes to row 2.
            // Where the inside or exit list is shorter, value() supplies 0.
            doc.write(i + 2, 1, labels.value(i));
            doc.write(i + 2, 2, m_enter.at(i));
            doc.write(i + 2, 3, m_inside.value(i));
            doc.write(i + 2, 4, m_exit.value(i));
        }
        return doc.saveAs(target);
    });
    if (ok)
        statistics::showSaved(path);
    else
        statistics::showFailure(TextNotSaved);
}

void ydSceneSearch::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The columns have fixed widths, so they follow the window only because they are set again
    // here.
    fitColumns();
}
