/*
 * Runs the live board of one device: past counts per category, and cards for snapshots as they are
 * pushed. Choosing a device, or its later login, leads through takeUpDevice to connectDevice and
 * restoreScene, which starts a chain of count requests. Each good reply reaches showCount, which
 * fills one counter and asks for the next category. Pushed snapshots take another path, through
 * appealAIScenePic to addSnapshot, and raise the same counters. m_category, m_pendingCounts and
 * m_tunnelMsgId tie replies to the current chain, so code that starts a chain sets m_category to
 * Face first.
 */
#include "ydaisceneface.h"

#include "aiscenelook.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "faceoperateobj.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "skin_paths.h"
#include "vhdvideowidget.h"
#include "ydaiscenecardinfo.h"
#include "ydaiscenefacelist.h"
#include "ydaiscenefacesearch.h"
#include "ydaisceneattendancestore.h"
#include "ydattentdancescenetable.h"
#include "ydchanneldata.h"
#include "ydselectdevicelabel.h"
#include "ydtreemodel.h"
#include "yd_clock.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

enum : int {
    FaceTextSelectDeviceFirst = 621,
    TextUnknown = 648,
    TextMale = 926,
    TextFemale = 927,
    TextNone = 155,
    TextYes = 1353,
    TextOffline = 1006,
    TextChannelPrefix = 1051,
    TextSearchTime = 1224,
    TextStartAfterEnd = 1237,
    // First of seven consecutive text numbers, one per weekday. Qt counts Monday as 1, so a
    // Wednesday gives 1553 + 3 - 1 = 1555.
    TextMonday = 1553,
    TextOnline = 1688,
    TextNoDevice = 1694,
    TextShowFaces = 2747,
    TextShowHumans = 2748,
    TextShowVehicles = 2749,
    TextShowNonMotor = 2750,
};

// Serves the count request and the stored scene alike; a change for one changes the other.
const char kFaceTimeFormat[] = "yyyy-MM-dd hh:mm:ss";
// Height of the vehicle rows' scroll area with both rows and with one.
constexpr int kBothRowsHeight = 300;
// A row's list is at least 173 pixels high, so one row fits into 180. Two rows need 346 or more
// and scroll within 300.
constexpr int kOneRowHeight = 180;

// The board's colours in one customer look; empty texts leave the widget
// with the application style sheet.
struct BoardLook {
    // The plain char fields are bare colours that initView pastes into a style sheet. The QString
    // fields are complete sheets and are set as they stand.
    const char *clock;       // time and date
    int weekdaySize;         // 20 or 25 px
    const char *counters;    // empty: not set
    QString selector;
    const char *listTitles;  // empty: not set
    const char *switches;    // empty: not set
    const char *topButtons;
    QString online;
    QString offline;
    QString dialog;
};

QString whiteOn(const char *background)
{
    return QStringLiteral("font-size: 20px; color:#ffffff; background-color:%1").arg(QLatin1String(background));
}

// Each look is one row of values in the order of BoardLook's fields. The list given to aiSceneLook
// has to name the same looks as the cases below. It differs from the list for the cards, which has
// Navy but not Red or Teal.
BoardLook boardLook()
{
    const QString offlineRed = QStringLiteral("font-size: 30px; color:#ff0000;");
    const QString dialogDefault =
        QStringLiteral("QLabel{ color:#ffffff} .Dialog_Base{background-color: #2b3741; border:1px solid #0f4cb2;}");
    auto online = [](const char *c) { return QStringLiteral("font-size: 30px; color:%1").arg(QLatin1String(c)); };
    switch (aiSceneLook({AISceneLook::LightOrange, AISceneLook::WhiteGreen, AISceneLook::Gold, AISceneLook::Orange,
                         AISceneLook::Graphite, AISceneLook::Amber, AISceneLook::Maroon, AISceneLook::Red,
                         AISceneLook::Violet, AISceneLook::Tangerine, AISceneLook::Teal})) {
    case AISceneLook::LightOrange:
        return {"#fa4616", 20, "", QStringLiteral("font-size: 20px; color:#878787; background-color:#182028"), "", "",
                "#f0f0f0", online("#fa4616"), QStringLiteral("font-size: 30px; color:#708090"), dialogDefault};
    case AISceneLook::WhiteGreen:
        return {"#00b450", 20, "", QStringLiteral("font-size: 20px; color:#00b450; background-color:#182028"), "", "",
                "#ffffff", online("#00b450"), QStringLiteral("font-size: 30px; color:#708090"),
                QStringLiteral(".Dialog_Base{background-color: #ffffff; border:1px solid #00b450;}")};
    case AISceneLook::Gold:
        return {"#D3A166", 25, "#D3A166", whiteOn("#182028"), "#2c3742", "#f5f7f8", "#182028", online("#D3A166"),
                offlineRed, dialogDefault};
    case AISceneLook::Orange:
        return {"#f05a24", 25, "#f05a24", whiteOn("#182028"), "#2c3742", "#f5f7f8", "#182028", online("#f05a24"),
                offlineRed, dialogDefault};
    case AISceneLook::Graphite:
        return {"#dddddd", 25, "#dddddd", QStringLiteral("font-size: 20px; color:#dddddd; background-color:#282828"),
                "#282828", "#282828", "#282828", online("#dddddd"), offlineRed,
                QStringLiteral(".Dialog_Base{background-color: #535353; border:1px solid #424242;}")};
    case AISceneLook::Amber:
        return {"#D2AF1F", 25, "#D2AF1F", whiteOn("#182028"), "#414143", "#f5f7f8", "#182028", online("#D2AF1F"),
                offlineRed, QStringLiteral(".Dialog_Base{background-color: #777777; border:1px solid #D2AF1F;}")};
    case AISceneLook::Maroon:
        return {"#932900", 25, "#932900", whiteOn("#182028"), "#2c3742", "#f5f7f8", "#182028", online("#932900"),
                offlineRed,
                QStringLiteral("QLabel{ color:#ffffff} .Dialog_Base{background-color: #2b3741; border:1px solid #932900;}")};
    // The one look whose online text is not in its accent colour: the accent is a red, which would
    // be hard to tell from the red offline text.
    case AISceneLook::Red:
        return {"#de1f26", 25, "#de1f26", whiteOn("#182028"), "#2c3742", "#f5f7f8", "#182028", online("#009300"),
                offlineRed, dialogDefault};
    case AISceneLook::Violet:
        return {"#a52dfb", 25, "#a52dfb", whiteOn("#182028"), "#2c3742", "#9604fb", "#182028", online("#a830fd"),
                offlineRed,
                QStringLiteral("QLabel{ color:#ffffff} .Dialog_Base{background-color: #2b3741; border:1px solid #7414b8;}")};
    case AISceneLook::Tangerine:
        return {"#f36c21", 25, "#f36c21", whiteOn("#182028"), "#2c3742", "#2c3742", "#182028", online("#f36c21"),
                offlineRed,
                QStringLiteral("QLabel{ color:#ffffff} .Dialog_Base{background-color: #2b3741; border:1px solid #ef5b11;}")};
    case AISceneLook::Teal:
        return {"#23a3a4", 25, "#23a3a4", whiteOn("#182028"), "#2c3742", "#1e6467", "#182028", online("#23a3a4"),
                offlineRed, dialogDefault};
    default:
        return {"#30a0f8", 25, "#30a0f8", whiteOn("#182028"), "#2c3742", "#336ED3", "#182028",
                QStringLiteral("font-size: 30px; color:#30a0f8;"), offlineRed, dialogDefault};
    }
}

// "font-size: 50px; color:" and "#30a0f8" give "font-size: 50px; color:#30a0f8;". The prefix has
// to end where the colour belongs.
QString colourSheet(const char *prefix, const char *colour)
{
    return QLatin1String(prefix) + QLatin1String(colour) + QLatin1Char(';');
}

// A missing key or a value that is no string gives an empty array, which the picture widget treats
// as no picture.
QByteArray decodedPicture(const QJsonObject &o, const char *key)
{
    return QByteArray::fromBase64(o.value(QLatin1String(key)).toString().toLatin1());
}

// `absent` stands in for a missing or null value. A value of another kind, such as a string, gives
// 0 through toInt, not `absent`.
int intOf(const QJsonObject &o, const char *key, int absent)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isUndefined() || v.isNull() ? absent : v.toInt();
}

// Glasses and mask: empty when absent, unknown for -1, none for 0, yes else.
QString attributeText(const QJsonObject &o, const char *key)
{
    if (!o.contains(QLatin1String(key)))
        return QString();
    const int v = o.value(QLatin1String(key)).toInt();
    return languageText(v == -1 ? TextUnknown : v == 0 ? TextNone : TextYes);
}


// A reply by which the device refused the count: "result" other than
// "success", or a "Result" other than 0.
bool refused(const QJsonObject &reply)
{
    // A reply without "result" is not refused on that account, but one whose "result" is no string
    // is, since toString then gives an empty text.
    const QJsonValue result = reply.value(QStringLiteral("result"));
    if (!result.isUndefined() && result.toString() != QLatin1String("success"))
        return true;
    const QJsonValue code = reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("Result"));
    // "Result" counts when it is a number. A missing one, or a reply without "data", passes as not
    // refused.
    return code.isDouble() && code.toDouble() != 0;
}

// Count requests still out on a device the board leaves: their replies
// would come back on the same index as the next chain's and be taken for
// its answers.
void abandonCounts(DeviceIteminfo *dev)
{
    // This covers the HTTP requests. Requests through the tunnel are dropped another way:
    // clearBoard empties the message id they are matched by.
    if (dev && dev->m_httpObj)
        dev->m_httpObj->abortRequests(ydAISceneFace::kCountIndex);
}

QIcon boardIcon(const QString &name) { return QIcon(imagePath(name)); }

// The pictures of the four show switches, on and off.
const char *const kSwitchPictures[][2] = {{"AIScene/vhdappfaceswitch_on", "AIScene/vhdappfaceswitch_off"},
                                          {"AIScene/vhdapphumanswitch_on", "AIScene/vhdapphumanswitch_off"},
                                          {"AIScene/vhdappcarswitch_on", "AIScene/vhdappcarswitch_off"},
                                          {"AIScene/vhdapprideswitch_on", "AIScene/vhdapprideswitch_off"}};

// `i` has to be 0 to 3, in the order face, human, vehicle, non-motor; initView, switchIcons and
// the switch methods use these same positions.
QString switchPicture(int i, bool on) { return QLatin1String(kSwitchPictures[i][on ? 0 : 1]); }

} // namespace

// Definitions for the static arrays whose values stand in the class. Before C++17 the linker needs
// them once the arrays are used by address, as they are here.
constexpr char ydAISceneFace::kCountPath[];
constexpr char ydAISceneFace::kCountMsgIdPrefix[];

// The widgets have to exist before anything is connected to them. selectSavedDevice comes after
// the selector's signals are connected, so that a choice it announces reaches curDeviceChange.
ydAISceneFace::ydAISceneFace(QWidget *parent) : QWidget(parent), m_form(new Form)
{
    setupForm();
    initView();
    Form &f = *m_form;
    connect(f.widget, &VHDVideoWidget::saveCurChn, this, &ydAISceneFace::saveCurChnInfo);
    connect(f.m_pBtnSetup, &QPushButton::clicked, this, &ydAISceneFace::setSearchDays);
    connect(f.m_pLabCustomName, &ydSelectDeviceLabel::setCurDevice, this, &ydAISceneFace::curDeviceChange);
    connect(f.m_pLabCustomName, &ydSelectDeviceLabel::setCurDevStatus, this, &ydAISceneFace::setCurDeviceStatus);
    f.m_pLabCustomName->selectSavedDevice();
    connect(m_clock, &QTimer::timeout, this, &ydAISceneFace::showTime);
    connect(f.m_pBtnFaceShow, &QPushButton::clicked, this, &ydAISceneFace::switchFace);
    connect(f.m_pBtnHumanShow, &QPushButton::clicked, this, &ydAISceneFace::switchHuman);
    connect(f.m_pBtnVehicleShow, &QPushButton::clicked, this, &ydAISceneFace::switchVehicle);
    connect(f.m_pBtnNoVehicleShow, &QPushButton::clicked, this, &ydAISceneFace::switchNonMotor);
}

// The device's signals are cut before the form is freed, since the slots behind them write to the
// form's labels and lists.
ydAISceneFace::~ydAISceneFace()
{
    disconnectDevice();
    delete m_form;
}

// Creates and arranges the widgets without texts, pictures or colours; initView adds those and
// relies on every pointer set here.
void ydAISceneFace::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ydAISceneFace"));
    setWindowTitle(QStringLiteral("Form"));
    resize(1095, 621);
    Form &f = *m_form;
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto button = [this](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(40, 40);
        b->setIconSize(QSize(40, 40));
        return b;
    };
    f.mainLayout = new QVBoxLayout(this);
    f.mainLayout->setObjectName(QStringLiteral("mainLayout"));
    f.topLayout = new QHBoxLayout;
    f.topLayout->setObjectName(QStringLiteral("topLayout"));

    // Selector and status.
    auto *deviceColumn = new QVBoxLayout;
    f.m_pLabCustomName = new ydSelectDeviceLabel(this);
    f.m_pLabCustomName->setObjectName(QStringLiteral("m_pLabCustomName"));
    f.m_pLabCustomName->setMinimumSize(250, 40);
    f.m_pLabStatus = label("m_pLabStatus");
    deviceColumn->addWidget(f.m_pLabCustomName);
    deviceColumn->addWidget(f.m_pLabStatus);
    f.topLayout->addLayout(deviceColumn);
    f.topLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // Clock: time; date with the top buttons; weekday under the date.
    f.m_pLabTime = label("m_pLabTime");
    f.topLayout->addWidget(f.m_pLabTime);
    auto *dateColumn = new QVBoxLayout;
    auto *dateRow = new QHBoxLayout;
    f.m_pLabDate = label("m_pLabDate");
    f.m_pBtnSearch = button("m_pBtnSearch");
    f.m_pBtnRefresh = button("m_pBtnRefresh");
    f.m_pBtnSetup = button("m_pBtnSetup");
    dateRow->addWidget(f.m_pLabDate);
    dateRow->addWidget(f.m_pBtnSearch);
    dateRow->addWidget(f.m_pBtnSetup);
    dateRow->addWidget(f.m_pBtnRefresh);
    f.m_pLabWeek = label("m_pLabWeek");
    dateColumn->addLayout(dateRow);
    dateColumn->addWidget(f.m_pLabWeek);
    f.topLayout->addLayout(dateColumn);
    f.topLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // Counters: picture above number, four columns.
    auto *counters = new QGridLayout;
    // Addresses of the form's members, so that the loop can create each widget and store it in its
    // field. The four arrays share one order: entry i is column i of the grid.
    QLabel **pictures[] = {&f.label, &f.label_3, &f.label_5, &f.label_7};
    const char *pictureNames[] = {"label", "label_3", "label_5", "label_7"};
    QLabel **numbers[] = {&f.m_pLabFaceCount, &f.m_pLabHumanCount, &f.m_pLabVehicleCount, &f.m_pLabNoVehicleCount};
    const char *numberNames[] = {"m_pLabFaceCount", "m_pLabHumanCount", "m_pLabVehicleCount", "m_pLabNoVehicleCount"};
    for (int i = 0; i < 4; ++i) {
        *pictures[i] = label(pictureNames[i]);
        (*pictures[i])->setMinimumSize(72, 82);
        *numbers[i] = label(numberNames[i]);
        (*numbers[i])->setMinimumWidth(45);
        (*numbers[i])->setAlignment(Qt::AlignCenter);
        counters->addWidget(*pictures[i], 0, i);
        counters->addWidget(*numbers[i], 1, i);
    }
    f.topLayout->addLayout(counters);

    // Show switches.
    f.m_pBtnFaceShow = button("m_pBtnFaceShow");
    f.m_pBtnHumanShow = button("m_pBtnHumanShow");
    f.m_pBtnVehicleShow = button("m_pBtnVehicleShow");
    f.m_pBtnNoVehicleShow = button("m_pBtnNoVehicleShow");
    for (QPushButton *b : {f.m_pBtnFaceShow, f.m_pBtnHumanShow, f.m_pBtnVehicleShow, f.m_pBtnNoVehicleShow})
        f.topLayout->addWidget(b);
    f.mainLayout->addLayout(f.topLayout);

    // Video (left, with the vehicle rows under it) and the side panel.
    auto *body = new QHBoxLayout;
    auto *videoColumn = new QVBoxLayout;
    f.widget = new VHDVideoWidget(this);
    f.widget->setObjectName(QStringLiteral("widget"));
    videoColumn->addWidget(f.widget, 1);
    f.scrollArea = new QScrollArea(this);
    f.scrollArea->setObjectName(QStringLiteral("scrollArea"));
    f.scrollArea->setWidgetResizable(true);
    // Created without a parent: setWidget further down hands it to the scroll area, which then
    // owns it.
    f.scrollAreaWidgetContents = new QWidget;
    f.scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto *rows = new QVBoxLayout(f.scrollAreaWidgetContents);
    rows->setContentsMargins(0, 0, 0, 0);
    // Builds one line of the scroll area, title left and list right. Title and list are references
    // to form pointers, so the new widgets land in the form.
    auto row = [&](QLabel *&title, const char *titleName, ydAISceneFaceList *&list, const char *listName) {
        auto *line = new QHBoxLayout;
        title = new QLabel(f.scrollAreaWidgetContents);
        title->setObjectName(QLatin1String(titleName));
        title->setMinimumSize(80, 76);
        list = new ydAISceneFaceList(f.scrollAreaWidgetContents);
        list->setObjectName(QLatin1String(listName));
        list->setMinimumHeight(173);
        line->addWidget(title);
        line->addWidget(list, 1);
        rows->addLayout(line);
    };
    row(f.m_pLabVehicleShow, "m_pLabVehicleShow", f.m_AIsceneVehicle, "m_AIsceneVehicle");
    row(f.m_pLabNOVehicleShow, "m_pLabNOVehicleShow", f.m_AIsceneNovehicle, "m_AIsceneNovehicle");
    f.scrollArea->setWidget(f.scrollAreaWidgetContents);
    videoColumn->addWidget(f.scrollArea);
    body->addLayout(videoColumn, 1);

    f.m_pLabPanelLeft = label("m_pLabPanelLeft");
    f.m_pLabPanelLeft->setMinimumWidth(41);
    body->addWidget(f.m_pLabPanelLeft);
    // The side panel's counterpart of `row`, with the title above the list. The widths of 367 and
    // 290 passed below compare with card widths of 350 and 276 in
    // ydAISceneAttendanceWid::sizeForMode, which leaves 17 and 14 pixels.
    auto column = [&](QLabel *&title, const char *titleName, ydAISceneFaceList *&list, const char *listName,
                      int width) {
        auto *c = new QVBoxLayout;
        c->setSpacing(3);
        title = label(titleName);
        title->setMinimumSize(46, 70);
        list = new ydAISceneFaceList(this);
        list->setObjectName(QLatin1String(listName));
        list->setFixedWidth(width);
        c->addWidget(title);
        c->addWidget(list, 1);
        body->addLayout(c);
    };
    column(f.m_pLabFaceShow, "m_pLabFaceShow", f.m_AIsceneFace, "m_AIsceneFace", 367);
    column(f.m_pLabHumanShow, "m_pLabHumanShow", f.m_AIsceneHuman, "m_AIsceneHuman", 290);
    f.mainLayout->addLayout(body, 1);
}

// Expects setupForm to have run. The timer starts here although the constructor connects it later;
// no tick is lost, because ticks arrive through the event loop. The direct showTime at the end
// fills the clock at once.
void ydAISceneFace::initView()
{
    Form &f = *m_form;
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    m_clock->start();

    f.m_pBtnSetup->setToolTip(languageText(TextSearchTime));
    f.m_pBtnFaceShow->setToolTip(languageText(TextShowFaces));
    f.m_pBtnHumanShow->setToolTip(languageText(TextShowHumans));
    f.m_pBtnVehicleShow->setToolTip(languageText(TextShowVehicles));
    f.m_pBtnNoVehicleShow->setToolTip(languageText(TextShowNonMotor));

    const BoardLook look = boardLook();
    f.m_pLabTime->setStyleSheet(colourSheet("font-size: 50px; color:", look.clock));
    f.m_pLabDate->setStyleSheet(colourSheet("font-size: 25px; color:", look.clock));
    f.m_pLabWeek->setStyleSheet(
        colourSheet(look.weekdaySize == 20 ? "font-size: 20px; color:" : "font-size: 25px; color:", look.clock));
    // The test looks at the first character: an empty colour text skips the call, so the label
    // keeps the application style sheet. The list titles and switches follow the same rule.
    if (*look.counters)
        for (QLabel *l : {f.m_pLabFaceCount, f.m_pLabHumanCount, f.m_pLabVehicleCount, f.m_pLabNoVehicleCount})
            l->setStyleSheet(colourSheet("font-size: 20px; color:", look.counters));
    f.m_pLabCustomName->setStyleSheet(look.selector);
    if (*look.listTitles)
        for (QLabel *l : {f.m_pLabFaceShow, f.m_pLabHumanShow, f.m_pLabVehicleShow, f.m_pLabNOVehicleShow})
            l->setStyleSheet(QLatin1String("background-color:") + QLatin1String(look.listTitles));
    if (*look.switches)
        for (QPushButton *b : {f.m_pBtnFaceShow, f.m_pBtnHumanShow, f.m_pBtnVehicleShow, f.m_pBtnNoVehicleShow})
            b->setStyleSheet(QLatin1String("background-color:") + QLatin1String(look.switches));
    const QString top = QStringLiteral(".QPushButton{background-color: %1; border:none}").arg(QLatin1String(look.topButtons));
    for (QPushButton *b : {f.m_pBtnSearch, f.m_pBtnSetup, f.m_pBtnRefresh})
        b->setStyleSheet(top);

    f.label->setPixmap(QPixmap(imagePath(QStringLiteral("AIScene/vhdappface_count"))));
    f.label_3->setPixmap(QPixmap(imagePath(QStringLiteral("AIScene/vhdapphuman_count"))));
    f.label_5->setPixmap(QPixmap(imagePath(QStringLiteral("AIScene/vhdappcar_count"))));
    f.label_7->setPixmap(QPixmap(imagePath(QStringLiteral("AIScene/vhdappride_count"))));
    f.m_pLabFaceShow->setPixmap(QPixmap(imagePath(QStringLiteral("AIScene/vhdappface"))));
    f.m_pLabHumanShow->setPixmap(QPixmap(imagePath(QStringLiteral("AIScene/vhdapphuman"))));
    f.m_pLabVehicleShow->setPixmap(QPixmap(imagePath(QStringLiteral("AIScene/vhdappcar"))));
    f.m_pLabNOVehicleShow->setPixmap(QPixmap(imagePath(QStringLiteral("AIScene/vhdappride"))));
    QPushButton *switches[] = {f.m_pBtnFaceShow, f.m_pBtnHumanShow, f.m_pBtnVehicleShow, f.m_pBtnNoVehicleShow};
    for (int i = 0; i < 4; ++i)
        switches[i]->setIcon(boardIcon(switchPicture(i, true)));
    f.m_pBtnSearch->setIcon(boardIcon(QStringLiteral("faceID/attendance_statistic_on")));
    f.m_pBtnSetup->setIcon(boardIcon(QStringLiteral("faceID/attendance_setup_on")));
    f.m_pBtnRefresh->setIcon(boardIcon(QStringLiteral("faceID/attendance_refresh")));

    // The labels are also where the counts are kept: addSnapshot reads the number back from the
    // text and adds one, so the text has to stay a plain number.
    for (QLabel *l : {f.m_pLabFaceCount, f.m_pLabHumanCount, f.m_pLabVehicleCount, f.m_pLabNoVehicleCount})
        l->setText(QStringLiteral("0"));
    // Faces and humans run downwards and both vehicle lists sideways. The scroll bar across the
    // flow is switched off in each.
    f.m_AIsceneFace->setVerticalFlow(true);
    f.m_AIsceneHuman->setVerticalFlow(true);
    f.m_AIsceneVehicle->setVerticalFlow(false);
    f.m_AIsceneNovehicle->setVerticalFlow(false);
    f.m_AIsceneFace->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    f.m_AIsceneHuman->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    f.m_AIsceneVehicle->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    f.m_AIsceneNovehicle->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    f.m_pBtnSearch->hide();
    f.m_pBtnRefresh->hide();
    // Replaces the name given in setupForm, so a lookup by "scrollArea" no longer finds the
    // widget.
    f.scrollArea->setObjectName(QStringLiteral("aiscene"));
    f.m_pLabStatus->setText(languageText(TextOffline));
    f.m_pLabStatus->setStyleSheet(look.offline);
    showTime();
}

// Channels deleted since they were chosen have become null pointers and are left out, so the
// result can be shorter than m_channels but holds no null.
QList<ydChannelData *> ydAISceneFace::channelList() const
{
    QList<ydChannelData *> out;
    for (const QPointer<ydChannelData> &c : m_channels)
        if (c)
            out << c.data();
    return out;
}

QStringList ydAISceneFace::switchIcons() const
{
    return {switchPicture(0, m_faceShown), switchPicture(1, m_humanShown), switchPicture(2, m_vehicleShown),
            switchPicture(3, m_nonMotorShown)};
}

// The device's type numbers behind each category, used both to ask for counts and to sort pushed
// snapshots. A number may stand in one list alone, since categoryOfType returns the first match.
QList<int> ydAISceneFace::typesOf(int category)
{
    switch (category) {
    case Face: return {0};
    case Human: return {1, 3, 5, 11, 14, 17};
    case MotorVehicle: return {2, 4, 6, 12, 15, 18};
    case NonMotorVehicle: return {7, 8, 9, 13, 16, 19};
    default: return {};
    }
}

// Walks the categories from Face to NonMotorVehicle, which relies on their values being
// consecutive. Type 12 gives MotorVehicle; type 20 is in no list and gives -1, on which
// addSnapshot drops the entry.
int ydAISceneFace::categoryOfType(int type)
{
    for (int c = Face; c <= NonMotorVehicle; ++c)
        if (typesOf(c).contains(type))
            return c;
    return -1;
}

bool ydAISceneFace::loggedIn(const DeviceIteminfo *dev)
{
    return dev && dev->m_loggedIn && dev->isOnline();
}

// Returns null for a number outside the four categories. Loops over Face to NonMotorVehicle can
// therefore use the result directly, while showCount tests it.
QLabel *ydAISceneFace::counterOf(int category) const
{
    switch (category) {
    case Face: return m_form->m_pLabFaceCount;
    case Human: return m_form->m_pLabHumanCount;
    case MotorVehicle: return m_form->m_pLabVehicleCount;
    case NonMotorVehicle: return m_form->m_pLabNoVehicleCount;
    default: return nullptr;
    }
}

// Sends one request, for m_category alone; showCount moves the category on and calls this again.
// Replies are filed under the current m_category, so the categories are asked one after another,
// not together.
void ydAISceneFace::requestCounts()
{
    DeviceIteminfo *dev = m_device;
    if (!dev)
        return;
    // A start of 10:00 with an end of 09:00 gives a negative difference, so a message is shown and
    // nothing is sent. Equal times pass.
    if (m_start.msecsTo(m_end) < 0) {
        if (Model_MsgHelper *h = Model_MsgHelper::instance())
            h->showMessage(languageText(TextStartAfterEnd), false, 0, false, 3000, true);
        return;
    }
    // A new chain starts from zero: counters of an older span that this
    // chain does not reach must not stay on show.
    if (m_category == Face)
        for (int c = Face; c <= NonMotorVehicle; ++c)
            counterOf(c)->setText(QStringLiteral("0"));
    // All channels of the device are counted, not just those chosen for the video. Without a
    // device tree the array stays empty.
    QJsonArray channels;
    if (ydTreeModel *tree = ydTreeModel::instance())
        for (ydChannelData *ch : tree->channelsOfDeviceAll(quint64(dev->m_id)))
            channels.append(ch->channelIndex());
    QJsonArray types;
    for (int t : typesOf(m_category))
        types.append(t);
    QJsonObject data{{"StartTime", formatDateTime(m_start, QLatin1String(kFaceTimeFormat))},
                     {"EndTime", formatDateTime(m_end, QLatin1String(kFaceTimeFormat))},
                     {"Chn", channels},
                     {"Engine", 0},
                     {"Type", types}};
    // Port type 2 goes through the face object's tunnel, every other type by HTTP post. The two
    // differ in how a reply is matched: by counting open requests for HTTP, by message id for the
    // tunnel.
    if (dev->m_portType != 2) {
        if (!dev->m_httpObj)
            return;
        // Counted before the post, so a reply that came while postJson still runs would find its
        // request counted. A post that returns false is taken off again, because no reply is
        // expected from it.
        ++m_pendingCounts;
        if (!dev->m_httpObj->postJson(QLatin1String(kCountPath), QJsonObject{{"data", data}}, kCountIndex, m_timeout))
            --m_pendingCounts;
    } else if (dev->m_faceOperate) {
        // The tunnel answers only by message id, and perhaps never: each
        // request gets an id of its own, and only the newest one's reply
        // counts.
        m_tunnelMsgId = QStringLiteral("%1%2_ZEZ").arg(QLatin1String(kCountMsgIdPrefix)).arg(++m_tunnelSeq);
        // tunnelCountReply looks for the id under this key in the reply's "data". Once a second
        // request has gone out, a late reply to the first carries the older number and is ignored.
        data.insert(QStringLiteral("MsgId"), m_tunnelMsgId);
        dev->m_faceOperate->OnOperateRsp(QJsonObject{{"data", data}}, dev);
    }
}

// Takes HTTP count replies and uses the one that brings the open requests down to 0. If a new span
// is chosen while one request is out, two are open: the first reply lowers the number to 1 and is
// dropped, the second lowers it to 0 and is shown.
void ydAISceneFace::AISceneSlot(int index, QJsonObject obj, int res)
{
    // The test keeps the number from going below 0 when a reply arrives after clearBoard has reset
    // it.
    if (m_pendingCounts > 0)
        --m_pendingCounts;
    // A reply an older chain still had out, or one that comes after the
    // device went off line, is not this chain's.
    if (m_pendingCounts > 0 || !loggedIn(m_device))
        return;
    const QJsonObject data = obj.value(QStringLiteral("data")).toObject();
    // A reply without the status key counts as status 0 and fails the test for 200 below.
    const int status = obj.contains(QStringLiteral("htt_status")) ? obj.value(QStringLiteral("htt_status")).toInt() : 0;
    // A reply rejected here or below ends the chain: the remaining categories are not asked and
    // their counters stay as they are. The next chain begins again at Face.
    if (res != 0 || status != 200 || index != kCountIndex)
        return;
    // A device that refuses the request still answers 200: a "failed"
    // reply is no count of 0.
    if (refused(obj))
        return;
    showCount(data);
}

void ydAISceneFace::tunnelCountReply(QJsonObject obj)
{
    const QJsonObject data = obj.value(QStringLiteral("data")).toObject();
    // An empty id means that no reply is awaited. Without that test, a reply lacking "MsgId" would
    // compare equal to the empty id and be accepted.
    if (m_tunnelMsgId.isEmpty() || data.value(QStringLiteral("MsgId")).toString() != m_tunnelMsgId
        || !loggedIn(m_device))
        return;
    // Cleared before showCount, which may send the next request and store its new id; clearing
    // afterwards would wipe that id. It also makes a repeated reply fall through.
    m_tunnelMsgId.clear();
    // The tunnel has no HTTP status; a reply that failed carries "result"
    // "failed" or a "Result" other than 0.
    if (refused(obj))
        return;
    showCount(data);
}

// Fills the counter of m_category and carries the chain on from face through human and motor
// vehicle to non-motor vehicle. The first of these is reset by the caller that starts the chain.
void ydAISceneFace::showCount(const QJsonObject &data)
{
    // "Count" is an array of partial counts: [3, 0, 4] shows 7. The 64-bit sum leaves room for
    // many 32-bit parts, and a missing array gives 0.
    qint64 sum = 0;
    for (const QJsonValue &v : data.value(QStringLiteral("Count")).toArray())
        sum += v.toInt();
    // The sum replaces the counter's text, whereas addSnapshot adds to whatever number stands
    // there.
    if (QLabel *l = counterOf(m_category))
        l->setText(QString::number(sum));
    if (m_category < NonMotorVehicle) {
        ++m_category;
        requestCounts();
    } else {
        // The chain is complete. Back at Face, the next requestCounts starts a new one and sets
        // all four counters to 0.
        m_category = Face;
    }
}

// Each of the two commands carries its entries under its own key; another command gives an empty
// array, so nothing is added.
void ydAISceneFace::appealAIScenePic(int cmd, QJsonObject obj)
{
    const QJsonArray items = cmd == 0   ? obj.value(QStringLiteral("SnapedObjInfo")).toArray()
                             : cmd == 1 ? obj.value(QStringLiteral("FaceInfo")).toArray()
                                        : QJsonArray();
    for (const QJsonValue &v : items)
        addSnapshot(v.toObject());
}

// Turns one pushed entry into a card in the list of its category and raises that category's
// counter by one. Entries of an unknown type leave both alone.
void ydAISceneFace::addSnapshot(const QJsonObject &e)
{
    // An entry without "Type" counts as type 0 and so as a face.
    const int category = categoryOfType(intOf(e, "Type", 0));
    if (category < 0)
        return;
    const int chn = intOf(e, "Chn", 0);
    ydAISceneCardInfo record;
    QString channel = m_device && chn >= 0 ? m_device->channelName(uint(chn)) : QString();
    // "CH_01" becomes the translated prefix followed by " 01". Both replacements act on every
    // match in the name, not just at its start.
    channel.replace(QLatin1Char('_'), QLatin1Char(' '));
    channel.replace(QLatin1String("CH"), languageText(TextChannelPrefix));
    record.channelName = channel;
    // Read as a double because toInt covers 32 bits, while a double holds much larger whole
    // seconds exactly.
    record.time = deviceClockFromSeconds(qint64(e.value(QStringLiteral("EndTime")).toDouble()));
    ydAISceneFaceList *list = nullptr;
    switch (category) {
    case Face: list = m_form->m_AIsceneFace; break;
    case Human: list = m_form->m_AIsceneHuman; break;
    case MotorVehicle: list = m_form->m_AIsceneVehicle; break;
    default: list = m_form->m_AIsceneNovehicle; break;
    }
    if (category == Face) {
        // The numbering is crossed: the left picture comes from "Image2" and the right one from
        // "Image1".
        record.firstPicture = decodedPicture(e, "Image2");
        record.secondPicture = decodedPicture(e, "Image1");
        if (m_device) {
            // The entry carries a group id, and the name comes from the device's own group table.
            // An id missing there leaves the group text empty.
            const auto g = m_device->m_faceGroups.constFind(qint64(e.value(QStringLiteral("GrpId")).toDouble()));
            if (g != m_device->m_faceGroups.constEnd())
                record.groupText = g->value(QStringLiteral("Name")).toString();
        }
        // A missing age and an explicit -1 both show as unknown. The gender works the same way,
        // with 0 for male and any other number for female.
        const int age = intOf(e, "fAttrAge", -1);
        record.age = age == -1 ? languageText(TextUnknown) : QString::number(age);
        const int gender = intOf(e, "Gender", -1);
        record.gender = languageText(gender == -1 ? TextUnknown : gender == 0 ? TextMale : TextFemale);
        record.glasses = attributeText(e, "GlassesType");
        record.mask = attributeText(e, "MouthMask");
        // `record` lives on the stack until this method returns, so the list must not keep the
        // pointer; the card copies what it shows.
        list->addFaceCard(&record);
    } else {
        record.firstPicture = decodedPicture(e, "ObjectImage");
        list->addObjectCard(&record);
    }
    QLabel *counter = counterOf(category);
    // The label's text is the running count: "12" becomes "13". A count reply that arrives later
    // overwrites it.
    counter->setText(QString::number(counter->text().toLongLong() + 1));
}

// Empties everything the board shows of a device but leaves m_device and the connections alone.
// Callers cut or forget the connections first, so that no push fills the lists again.
void ydAISceneFace::clearBoard()
{
    for (int c = Face; c <= NonMotorVehicle; ++c)
        counterOf(c)->setText(QStringLiteral("0"));
    m_form->m_AIsceneFace->clear();
    m_form->m_AIsceneHuman->clear();
    m_form->m_AIsceneVehicle->clear();
    m_form->m_AIsceneNovehicle->clear();
    m_channels.clear();
    m_form->widget->setChannels({});
    m_category = Face;
    // Replies still out belong to what was cleared.
    m_pendingCounts = 0;
    m_tunnelMsgId.clear();
}

// Works on the remembered objects instead of m_device, as these are what the signals were
// connected to. Either may be empty, and a second call does nothing.
void ydAISceneFace::disconnectDevice()
{
    if (m_connectedDevice)
        disconnect(m_connectedDevice, &DeviceIteminfo::SearchAISceneFaceCount, this, &ydAISceneFace::AISceneSlot);
    // Without a signal or slot named, this cuts all connections from the hub to the board,
    // snapshots and tunnel replies together.
    if (m_connectedHub)
        disconnect(m_connectedHub, nullptr, this, nullptr);
    m_connectedDevice.clear();
    m_connectedHub.clear();
}

// Needs a device with a face object; both ways into takeUpDevice test for that. Unique connections
// keep a repeated call from delivering each snapshot twice.
void ydAISceneFace::connectDevice()
{
    DeviceIteminfo *dev = m_device;
    connect(dev, &DeviceIteminfo::SearchAISceneFaceCount, this, &ydAISceneFace::AISceneSlot, Qt::UniqueConnection);
    connect(dev->m_faceOperate, &FaceOperateObj::AISceneShowPic, this, &ydAISceneFace::appealAIScenePic,
            Qt::UniqueConnection);
    connect(dev->m_faceOperate, &FaceOperateObj::AISceneCount_Rsp, this, &ydAISceneFace::tunnelCountReply,
            Qt::UniqueConnection);
    // Also serves as the mark that the board is live: setCurDeviceStatus uses it to notice a lost
    // login, and showTime to decide whether a new day needs new counts.
    m_connectedDevice = dev;
    m_connectedHub = dev->m_faceOperate;
}

// Swaps the board to another device. The old one is disconnected and its requests abandoned before
// m_device changes. The new one is taken up at once when it is logged in, otherwise it waits for
// setCurDeviceStatus.
void ydAISceneFace::curDeviceChange(DeviceIteminfo *dev)
{
    ydSelectDeviceLabel *selector = m_form->m_pLabCustomName;
    if (dev != m_device) {
        disconnectDevice();
        if (m_device)
            disconnect(m_device, &QObject::destroyed, this, &ydAISceneFace::deviceGone);
        m_awaitingLogin = false;
        abandonCounts(m_device);
        m_device = dev;
        if (dev)
            connect(dev, &QObject::destroyed, this, &ydAISceneFace::deviceGone);
        m_form->widget->setDevice(dev);
        // This just writes the status text here: m_awaitingLogin is false and m_connectedDevice is
        // empty, so neither of that method's two branches runs. The board is cleared before the
        // new device fills it.
        setCurDeviceStatus();
        clearBoard();
        if (dev && dev->m_faceOperate && loggedIn(dev)) {
            takeUpDevice();
        } else if (dev) {
            // Chosen before its login: the board loads once it logs in.
            m_awaitingLogin = true;
        }
    } else if (!dev) {
        // Reached when no device is chosen while none is held; the selector then shows a single
        // entry that says so.
        selector->clear();
        selector->insertItem(0, QIcon(), languageText(TextNoDevice), QVariant());
        selector->setCurrentText(languageText(TextNoDevice));
    }
}

void ydAISceneFace::deviceGone()
{
    // The device was deleted from the list: nothing of it stays on show.
    m_connectedDevice.clear();
    // The remembered pointers are dropped without a disconnect, as Qt ends a destroyed object's
    // connections itself. With m_connectedDevice empty, the status update below goes no further
    // than the text.
    m_connectedHub.clear();
    m_awaitingLogin = false;
    clearBoard();
    setCurDeviceStatus();
}

// Brings back the channels and span stored for this device, then starts the counts. It runs at the
// end of takeUpDevice, when the reply signals are already connected.
void ydAISceneFace::restoreScene()
{
    DeviceIteminfo *dev = m_device;
    if (!dev)
        return;
    m_channels.clear();
    // The row belongs to this method and is freed with the smart pointer. An id above 0 marks a
    // row that was really stored.
    std::unique_ptr<YdAttendanceScene> scene(ydAttentdanceSceneTable::instance()->getScene(dev->m_id, kSceneType));
    ydTreeModel *tree = ydTreeModel::instance();
    const QList<ydChannelData *> all = tree ? tree->channelsOfDeviceAll(quint64(dev->m_id)) : QList<ydChannelData *>();
    // A stored "1-3" brings back channels 1 and 3 as far as the device still has them. An empty
    // list stands for all channels.
    if (!scene->channelIdList.isEmpty()) {
        m_channels = attendancestore::channelsOfNumbers(scene->channelIdList, all);
    } else {
        for (ydChannelData *ch : all)
            m_channels << QPointer<ydChannelData>(ch);
    }
    // The stored times are those of the moment the span was chosen ("1 day"
    // chosen at 09:00 stored 00:00 to 09:00): what the operator chose is
    // the span, counted up to now. Without a stored scene it is today.
    m_spanIndex = scene->id > 0 ? scene->indexTime : int(ydAISceneFaceSearch::SpanToday);
    setSpanUpTo(yd::Clock::instance().now());
    m_category = Face;
    requestCounts();
    // The list is built when the timer fires, so a change made within that second is respected.
    // With `this` as context the call is dropped if the board is destroyed first.
    QTimer::singleShot(1000, this, [this] { m_form->widget->setChannels(channelList()); });
}

// Sets the span's two ends and remembers the day they were worked out for; showTime compares that
// day with the clock to notice midnight.
void ydAISceneFace::setSpanUpTo(const QDateTime &now)
{
    m_start = ydAISceneFaceSearch::spanStart(m_spanIndex, now);
    m_end = now;
    m_spanDay = now.date();
}

// Stores the channels and span under the device's id and the board's type, over an earlier row if
// there is one. restoreScene reads back the channel list and the span index, and works the times
// out afresh.
void ydAISceneFace::saveScene()
{
    DeviceIteminfo *dev = m_device;
    if (!dev)
        return;
    YdAttendanceScene row;
    row.deviceId = dev->m_id;
    row.themeName = dev->m_name;
    row.channelIdList = attendancestore::channelNumbers(channelList());
    row.type = kSceneType;
    row.startTime = formatDateTime(m_start, QLatin1String(kFaceTimeFormat));
    row.endTime = formatDateTime(m_end, QLatin1String(kFaceTimeFormat));
    row.indexTime = m_spanIndex;
    attendancestore::saveScene(&row);
}

// The video widget reports its new channel list here. It is kept as guarded pointers, because a
// channel may be deleted while the board still holds it.
void ydAISceneFace::saveCurChnInfo(QList<ydChannelData *> list)
{
    m_channels.clear();
    for (ydChannelData *ch : list)
        m_channels << QPointer<ydChannelData>(ch);
    saveScene();
}

// Lets the operator choose the counted span. An accepted choice is stored and starts a new chain
// from Face; a cancelled dialog changes nothing.
void ydAISceneFace::setSearchDays()
{
    if (!m_device) {
        if (Model_MsgHelper *h = Model_MsgHelper::instance())
            h->showMessage(languageText(FaceTextSelectDeviceFirst), false, 0, false, 3000, true);
        return;
    }
    auto *content = new ydAISceneFaceSearch;
    // An index above the last accepted one is not passed on, and the dialog then keeps its own
    // starting choice.
    if (m_spanIndex <= ydAISceneFaceSearch::kLastAcceptedIndex)
        content->setSpanIndex(m_spanIndex);
    Dialog_Base frame(content, languageText(TextSearchTime), this);
    frame.setObjectName(QStringLiteral("aiSceneFaceSearchFrame"));
    frame.setStyleSheet(boardLook().dialog);
    frame.setWindowModality(Qt::ApplicationModal);
    int result = 0;
    // When set, this callable takes the place of showing the dialog. It gets the same content
    // widget and has to return 1 to accept.
    if (m_spanRunner) {
        result = m_spanRunner(content);
    } else {
        frame.show();
        frame.activateWindow();
        frame.raise();
        result = frame.exec();
    }
    // The device may have gone while the dialog ran.
    if (result != 1 || !m_device)
        return;
    // Read while `frame` still exists. Unlike in setSpanUpTo, both ends come from the dialog as
    // chosen.
    m_start = content->startTime();
    m_end = content->endTime();
    // The day is the board's clock's, whose midnight moves the span on.
    m_spanDay = yd::Clock::instance().now().date();
    // With Face set, requestCounts zeroes the counters. A reply still out from the previous chain
    // is held off by the pending count or the message id.
    m_category = Face;
    m_spanIndex = content->spanIndex();
    saveScene();
    requestCounts();
}

// Besides showing the status, this moves the board between live and waiting. A lost login clears
// it and sets m_awaitingLogin; the next login finds that flag and takes the same device up again.
void ydAISceneFace::setCurDeviceStatus()
{
    const BoardLook look = boardLook();
    DeviceIteminfo *dev = m_device;
    const bool online = loggedIn(dev);
    m_form->m_pLabStatus->setText(languageText(online ? TextOnline : TextOffline));
    m_form->m_pLabStatus->setStyleSheet(online ? look.online : look.offline);
    if (!dev)
        return;
    if (!online && m_connectedDevice) {
        // The login went: what the board shows of it is no longer true, and
        // replies still out must not fill it again.
        disconnectDevice();
        // Needed besides the disconnect: the same device may log in again, and replies to old
        // requests would then reach the reconnected slot.
        abandonCounts(dev);
        clearBoard();
        m_awaitingLogin = true;
    } else if (online && m_awaitingLogin && dev->m_faceOperate) {
        // The device chosen, or shown, before its login is on line: it is
        // taken up as a choice of a logged-in device would be.
        m_awaitingLogin = false;
        takeUpDevice();
    }
}

// Connecting comes first because restoreScene already sends the first count request, whose reply
// has to find its slot. The selector is reduced to one entry with the device's name.
void ydAISceneFace::takeUpDevice()
{
    DeviceIteminfo *dev = m_device;
    connectDevice();
    ydSelectDeviceLabel *selector = m_form->m_pLabCustomName;
    selector->clear();
    selector->insertItem(0, QIcon(), dev->m_name, QVariant());
    selector->setCurrentText(dev->m_name);
    restoreScene();
}

// Runs once a second. The labels show the computer's time, while the change of day is judged by
// the board's clock, the one the span was computed with.
void ydAISceneFace::showTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    m_form->m_pLabDate->setText(formatDateForLanguage(now.date(), QStringLiteral("yyyy-MM-dd")));
    m_form->m_pLabTime->setText(formatDateTime(now, QStringLiteral("hh:mm:ss")));
    // texts: 1553-1559
    m_form->m_pLabWeek->setText(languageText(TextMonday + now.date().dayOfWeek() - 1));
    // The day ended: "today", "3 days" and the rest are another span now,
    // counted from zero; the pushes add to the new counts.
    const QDateTime clock = yd::Clock::instance().now();
    // The test for a connected device keeps an offline board from asking. setSpanUpTo stores the
    // new day, so this runs once per change; as it tests for a different day, a clock set back
    // triggers it too.
    if (m_connectedDevice && m_spanDay.isValid() && clock.date() != m_spanDay) {
        setSpanUpTo(clock);
        m_category = Face;
        requestCounts();
    }
}

// Toggles the face column with its title and icon. The panel edge is shared with the human column,
// so it goes when both are hidden and returns with either; switchHuman mirrors this.
void ydAISceneFace::switchFace()
{
    m_faceShown = !m_faceShown;
    m_form->m_AIsceneFace->setVisible(m_faceShown);
    m_form->m_pLabFaceShow->setVisible(m_faceShown);
    m_form->m_pBtnFaceShow->setIcon(boardIcon(switchPicture(0, m_faceShown)));
    if (m_faceShown)
        m_form->m_pLabPanelLeft->show();
    else if (!m_humanShown)
        m_form->m_pLabPanelLeft->hide();
}

void ydAISceneFace::switchHuman()
{
    m_humanShown = !m_humanShown;
    m_form->m_AIsceneHuman->setVisible(m_humanShown);
    m_form->m_pLabHumanShow->setVisible(m_humanShown);
    m_form->m_pBtnHumanShow->setIcon(boardIcon(switchPicture(1, m_humanShown)));
    if (m_humanShown)
        m_form->m_pLabPanelLeft->show();
    else if (!m_faceShown)
        m_form->m_pLabPanelLeft->hide();
}

// Both vehicle switches share setVehicleRow; the argument tells which row to toggle.
void ydAISceneFace::switchVehicle() { setVehicleRow(true); }

void ydAISceneFace::switchNonMotor() { setVehicleRow(false); }

void ydAISceneFace::setVehicleRow(bool motor)
{
    // A reference, so the toggle below changes the member itself. `other` is a copy, since the
    // second row is consulted but not changed.
    bool &shown = motor ? m_vehicleShown : m_nonMotorShown;
    const bool other = motor ? m_nonMotorShown : m_vehicleShown;
    shown = !shown;
    Form &f = *m_form;
    (motor ? f.m_AIsceneVehicle : f.m_AIsceneNovehicle)->setVisible(shown);
    (motor ? f.m_pLabVehicleShow : f.m_pLabNOVehicleShow)->setVisible(shown);
    (motor ? f.m_pBtnVehicleShow : f.m_pBtnNoVehicleShow)->setIcon(boardIcon(switchPicture(motor ? 2 : 3, shown)));
    // With both rows shown, hiding one sets the limit to 180 and hiding the second hides the area.
    // Showing one again keeps the 180, and showing the other raises it to 300.
    if (shown) {
        f.widget->setPanelTopVisible(true);
        f.widget->update();
        f.scrollArea->show();
        if (other)
            f.scrollArea->setMaximumHeight(kBothRowsHeight);
    } else if (other) {
        f.scrollArea->setMaximumHeight(kOneRowHeight);
    } else {
        // With neither row left, the scroll area and the video panel's top part are both hidden;
        // the branch above brings both back with the first row shown.
        f.widget->setPanelTopVisible(false);
        f.widget->update();
        f.scrollArea->hide();
    }
}

// The edge picture is scaled from the original at each resize, so repeated scaling does not blur
// it. A missing picture or a label without area leaves the old one in place.
void ydAISceneFace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    QLabel *edge = m_form->m_pLabPanelLeft;
    const QPixmap picture(imagePath(QStringLiteral("AIScene/vhdappfacepanelleft")));
    if (!picture.isNull() && !edge->size().isEmpty())
        edge->setPixmap(picture.scaled(edge->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
