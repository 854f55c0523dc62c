/*
 * Keeps incoming alarms grouped by channel and shows them one at a time beside the channel's live
 * video. addAlarmInfo() and addBlacklistInfo() file entries in m_alarmMap, showChannel() switches
 * video and audio and picks an entry number, and showCurrentInfo() fills the page for that number,
 * which counts from 1. The map owns the entries; m_currentInfo merely points at one and has to be
 * reset when that entry is deleted. Volumes are fetched and saved by device requests whose replies
 * arrive in analysisObject(). stopPreview() ends a session by dropping entries, audio and video in
 * that order.
 */
#include "alarmvideonewscreen.h"

#include "model_msghelper.h"

#include "alarm_tablemodel.h"
#include "alarmprocesswidgets.h"
#include "bounded_picture.h"
#include "date_text.h"
#include "device_login_mode.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "logincontext.h"
#include "outside_text.h"
#include "previewenv.h"
#include "previewvideo.h"
#include "skin_paths.h"
#include "widget_menu_openpicture.h"
#include "yd_clock.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddevparamwrap.h"
#include "ydemapvideoscreen.h"
#include "ydusertable.h"
#include "httpobj.h"

#include <QBuffer>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Pictures in device JSON are bounded before they are decoded.
constexpr int kMaxPictureBase64 = 16 * 1024 * 1024;

// Gives empty bytes for a missing, non-string or oversized value, which addAlarmInfo() then
// replaces by the fallback picture. The limit counts base64 characters: 16 Mi of them decode to at
// most 12 MiB.
QByteArray popupPicture(const QJsonValue &v)
{
    const QString text = v.toString();
    if (text.isEmpty() || text.size() > kMaxPictureBase64)
        return {};
    return QByteArray::fromBase64(text.toLatin1());
}

// Goes through QVariant so that a number sent as text counts too: 35 and "35" both give 35. A
// missing key gives 0.
int popupInt(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toVariant().toInt();
}

// Through QVariant as well, so an id sent as a number still becomes text; a missing key gives an
// empty one.
QString popupText(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toVariant().toString();
}

// The picture widgets take encoded bytes, so the image is written out again as PNG. The result is
// empty when the image cannot be loaded.
QByteArray fallbackFacePicture()
{
    QByteArray bytes;
    const QImage image(imagePath(QStringLiteral("preview/UnmatchFace")));
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// "text :" captions of the detail pages.
QLabel *popupCaption(int text, QWidget *parent) { return new QLabel(languageText(text) + QStringLiteral(" :"), parent); }

QLabel *addPopupRow(QGridLayout *grid, int row, int text, QWidget *parent)
{
    grid->addWidget(popupCaption(text, parent), row, 0);
    auto *value = new QLabel(parent);
    // The values come from devices (names, plate and owner texts): shown as
    // they are, never read as markup.
    value->setTextFormat(Qt::PlainText);
    grid->addWidget(value, row, 1);
    return value;
}

// -1 gives text 648, which an out-of-range sex also gets on the face page; 0 gives 155, and every
// other value, 1 as well as 7, gives 1353.
QString wornText(int value)
{
    if (value == -1)
        return languageText(648);
    return languageText(value == 0 ? 155 : 1353);
}

// One background and text colour pair each for a plain, a hovered and a selected row. kListThemes
// fills the fields by position, so their order must not change alone.
struct ListTheme {
    const char *background;
    const char *text;
    const char *hover;
    const char *hoverText;
    const char *selected;
    const char *selectedText;
};

// Default first, then the six customer variants in their order.
const ListTheme kListThemes[] = {
    {"#e7eff4", "black", "#d5e6ef", "black", "#ffffff", "#0f4cb2"},
    {"#e7eff4", "black", "#d5e6ef", "black", "#ffffff", "#16272f"},
    {"#e7eff4", "black", "#d5e6ef", "black", "#ffffff", "#932900"},
    {"#282828", "#dddddd", "#6b6b6b", "#dddddd", "#ababab", "#ffffff"},
    {"#f1e8f8", "black", "#e5d7ee", "black", "#ffffff", "#7414b8"},
    {"#f4ece7", "black", "#d3eefb", "black", "#ffffff", "#f36c21"},
    {"#777777", "black", "#818284", "black", "#1B2026", "#ffffff"},
};

} // namespace

BlackListInfo::BlackListInfo(QObject *parent)
    : QObject(parent)
{
}

// The records belong to the entry: addAlarmInfo() copies them from the table row and
// processRecord() makes new ones, so the alarm list's own records are not touched here.
BlackListInfo::~BlackListInfo() { qDeleteAll(processRecords); }

AlarmVideoNewScreen::AlarmVideoNewScreen(const AlarmPopupOptions &options, QWidget *parent)
    : Widget_DialogBase(parent)
    , m_options(options)
    , m_picRetryTimer(this)
    , m_hideTimer(this)
    , m_volumeSaveTimer(this)
{
    buildUi();
    m_picRetryTimer.setSingleShot(true);
    m_picRetryTimer.setInterval(kPicRetryMs);
    // No interval is set here because addBlacklistInfo() passes one with each start.
    m_hideTimer.setSingleShot(true);
    // Every volume change starts this timer again, so a slider dragged from 2 to 7 without a pause
    // ends in one save, not five.
    m_volumeSaveTimer.setSingleShot(true);
    m_volumeSaveTimer.setInterval(kVolumeSaveMs);
    connect(&m_picRetryTimer, &QTimer::timeout, this, &AlarmVideoNewScreen::delayshowPic);
    connect(&m_hideTimer, &QTimer::timeout, this, &AlarmVideoNewScreen::setBlacklistHide);
    connect(&m_volumeSaveTimer, &QTimer::timeout, this, &AlarmVideoNewScreen::SetMicVoiceInfo);
}

AlarmVideoNewScreen::~AlarmVideoNewScreen()
{
    // Drops the seen entries and ends audio and video while the widgets still exist. Unseen
    // entries may survive it, so the loop below deletes what is left.
    stopPreview();
    for (auto &slot : m_alarmMap) {
        if (slot.first.channel)
            disconnect(slot.first.channel, nullptr, this, nullptr);
        qDeleteAll(slot.second);
    }
    m_alarmMap.clear();
    m_currentInfo = nullptr;
}

// The signals are connected at the very end, so nothing set while building reaches a slot. Several
// stacks are later switched by page number, which makes the order of their addWidget() calls part
// of the logic.
void AlarmVideoNewScreen::buildUi()
{
    resize(1097, 733);
    auto *grid = new QGridLayout(this);

    // Row 0: live video, channel list over the handling panel, audio panel.
    m_pWidgetPreview = new QWidget(this);
    m_pWidgetPreview->setObjectName(QStringLiteral("m_pWidgetPreview"));
    m_pWidgetPreview->setMinimumSize(600, 420);
    auto *previewLayout = new QGridLayout(m_pWidgetPreview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    // Made without a parent; adding it to the layout gives it to m_pWidgetPreview, which then owns
    // it.
    m_preview = new PreviewVideoFrameForEmap(nullptr);
    previewLayout->addWidget(m_preview, 0, 0);
    m_preview->installEventFilter(this);
    grid->addWidget(m_pWidgetPreview, 0, 0);

    auto *line1 = new QFrame(this);
    line1->setFrameShape(QFrame::VLine);
    grid->addWidget(line1, 0, 1);

    auto *column = new QVBoxLayout;
    m_pListWidget = new QListWidget(this);
    m_pListWidget->setObjectName(QStringLiteral("m_pListWidget"));
    m_pListWidget->setIconSize(QSize(40, 40));
    m_pListWidget->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_pListWidget);

    m_pRecordFrame = new QFrame(this);
    m_pRecordFrame->setObjectName(QStringLiteral("m_pRecordFrame"));
    auto *recLayout = new QVBoxLayout(m_pRecordFrame);
    auto *recHead = new QHBoxLayout;
    m_pLabRec = new QLabel(languageText(2786), m_pRecordFrame);
    m_pLabRec->setObjectName(QStringLiteral("m_pLabRec"));
    m_pBtnProcess = new QPushButton(m_pRecordFrame);
    m_pBtnProcess->setObjectName(QStringLiteral("m_pBtnProcess"));
    m_pBtnProcess->setFixedSize(28, 28);
    m_pBtnProcess->setToolTip(languageText(2785));
    m_pBtnProcess->setIcon(QIcon(imagePath(QStringLiteral("Alarm/Process"))));
    m_pBtnProcess->setIconSize(QSize(20, 20));
    recHead->addWidget(m_pLabRec);
    recHead->addStretch();
    recHead->addWidget(m_pBtnProcess);
    recLayout->addLayout(recHead);
    m_stackedRecords = new QStackedWidget(m_pRecordFrame);
    m_stackedRecords->setObjectName(QStringLiteral("m_stackedWidget"));
    auto *noRecPage = new QWidget(m_stackedRecords);
    auto *noRecLayout = new QVBoxLayout(noRecPage);
    m_pLabNoRec = new QLabel(noRecPage);
    m_pLabNoRec->setObjectName(QStringLiteral("m_pLabNoRec"));
    m_pLabNoRec->setFixedSize(64, 64);
    m_pLabNoRec->setPixmap(QPixmap(imagePath(QStringLiteral("Alarm/NoRecord"))));
    m_pLabNoRecText = new QLabel(languageText(2789), noRecPage);
    noRecLayout->addWidget(m_pLabNoRec, 0, Qt::AlignHCenter);
    noRecLayout->addWidget(m_pLabNoRecText, 0, Qt::AlignHCenter);
    m_pRecListWidget = new YdProcessListWidget(m_stackedRecords);
    // Page 0 is the "no record" page and page 1 the list; showCurrentInfo() and processRecord()
    // switch by these numbers.
    m_stackedRecords->addWidget(noRecPage);
    m_stackedRecords->addWidget(m_pRecListWidget);
    recLayout->addWidget(m_stackedRecords);
    column->addWidget(m_pRecordFrame);
    grid->addLayout(column, 0, 2);

    m_line4 = new QFrame(this);
    m_line4->setObjectName(QStringLiteral("line_4"));
    m_line4->setFrameShape(QFrame::VLine);
    grid->addWidget(m_line4, 0, 3);

    m_audioPanel = new QWidget(this);
    m_audioPanel->setObjectName(QStringLiteral("widget"));
    auto *audio = new QVBoxLayout(m_audioPanel);
    m_pBtnVoice = new YdClientSvgPushBtn(m_audioPanel);
    m_pBtnVoice->setObjectName(QStringLiteral("m_pBtnVoice"));
    m_pBtnVoice->setMinimumSize(120, 120);
    m_pBtnVoice->setImage(imagePath(QStringLiteral("Alarm/AlarmvoiceOff")), QString(), 4, 2);
    m_pBtnMic = new YdClientSvgPushBtn(m_audioPanel);
    m_pBtnMic->setObjectName(QStringLiteral("m_pBtnMic"));
    m_pBtnMic->setMinimumSize(120, 120);
    m_pBtnMic->setImage(imagePath(QStringLiteral("Alarm/AlarmmicOff")), QString(), 4, 2);
    audio->addWidget(m_pBtnVoice);
    audio->addWidget(m_pBtnMic);
    // The pointers come in by reference because the lambda creates the widgets and stores them in
    // the members.
    auto makeVolume = [&](QSlider *&slider, QSpinBox *&spin, const char *sliderName, const char *spinName) {
        auto *row = new QHBoxLayout;
        slider = new QSlider(Qt::Horizontal, m_audioPanel);
        slider->setObjectName(QLatin1String(sliderName));
        slider->setRange(0, 10);
        spin = new QSpinBox(m_audioPanel);
        spin->setObjectName(QLatin1String(spinName));
        // Must be the slider's range: each control copies its value to the other, and a narrower
        // range would clip it.
        spin->setRange(0, 10);
        row->addWidget(slider);
        row->addWidget(spin);
        audio->addLayout(row);
    };
    makeVolume(m_pSliderVolmeIn, m_pSpinBoxVolmeIn, "m_pSliderVolmeIn", "m_pSpinBoxVolmeIn");
    makeVolume(m_pSliderVolmeOut, m_pSpinBoxVolmeOut, "m_pSliderVolmeOut", "m_pSpinBoxVolmeOut");
    grid->addWidget(m_audioPanel, 0, 4);
    // The panel is only hidden, not left out, so the audio and volume code can use its widgets
    // without asking whether there is a panel.
    if (!m_options.talkPanel) {
        m_audioPanel->hide();
        m_line4->hide();
        audio->setContentsMargins(0, 0, 0, 0);
        audio->setSpacing(0);
    }

    // Row 1: the detail group.
    m_groupBox = new QGroupBox(languageText(107), this);
    m_groupBox->setObjectName(QStringLiteral("groupBox"));
    auto *groupLayout = new QVBoxLayout(m_groupBox);
    // Pages by number: 0 is a plain alarm, 1 a face, 2 a plate. showCurrentInfo() relies on this
    // order.
    m_detailStack = new QStackedWidget(m_groupBox);
    m_detailStack->setObjectName(QStringLiteral("stackedWidget"));

    auto *plain = new QWidget(m_detailStack);
    auto *plainLayout = new QHBoxLayout(plain);
    auto *picFrame = new QFrame(plain);
    picFrame->setStyleSheet(QStringLiteral("border:1px solid #a6a6a6"));
    auto *picLayout = new QVBoxLayout(picFrame);
    m_pLabPic = new QLabel(picFrame);
    m_pLabPic->setObjectName(QStringLiteral("m_pLabPic"));
    m_pLabPic->setFixedHeight(180);
    m_pLabPic->setMaximumWidth(240);
    // Minimum and maximum are equal, which pins the width at 240. showCapture() scales the picture
    // to the label's size, so the label must not grow with its picture.
    m_pLabPic->setMinimumWidth(240);
    m_pLabPic->setAlignment(Qt::AlignCenter);
    // QLabel has no double-click signal; eventFilter() picks the event up and opens the picture.
    m_pLabPic->installEventFilter(this);
    picLayout->addWidget(m_pLabPic);
    plainLayout->addWidget(picFrame);
    auto *plainInfo = new QFrame(plain);
    plainInfo->setObjectName(QStringLiteral("frame"));
    // The id selector keeps the border on this frame; without it the labels inside would get one
    // too.
    plainInfo->setStyleSheet(QStringLiteral("#frame{border:2px solid #a6a6a6}"));
    auto *plainGrid = new QGridLayout(plainInfo);
    m_plainDevice = addPopupRow(plainGrid, 0, 480, plainInfo);
    m_plainChannel = addPopupRow(plainGrid, 1, 479, plainInfo);
    m_plainType = addPopupRow(plainGrid, 2, 12, plainInfo);
    m_plainTime = addPopupRow(plainGrid, 3, 11, plainInfo);
    plainLayout->addWidget(plainInfo, 1);
    m_detailStack->addWidget(plain);

    auto *face = new QWidget(m_detailStack);
    auto *faceLayout = new QHBoxLayout(face);
    auto *faceGrid = new QGridLayout;
    m_faceDevice = addPopupRow(faceGrid, 0, 480, face);
    m_faceChannel = addPopupRow(faceGrid, 1, 479, face);
    m_faceTime = addPopupRow(faceGrid, 2, 11, face);
    m_faceGender = addPopupRow(faceGrid, 3, 1342, face);
    m_faceAge = addPopupRow(faceGrid, 4, 942, face);
    m_faceMask = addPopupRow(faceGrid, 5, 1343, face);
    m_faceGlasses = addPopupRow(faceGrid, 6, 1344, face);
    faceLayout->addLayout(faceGrid, 1);
    m_widget3 = new YdFacePicWidget(face);
    m_widget3->setObjectName(QStringLiteral("widget_3"));
    m_widget3->setMinimumSize(110, 110);
    m_widget4 = new YdFacePicWidget(face);
    m_widget4->setObjectName(QStringLiteral("widget_4"));
    m_widget4->setMinimumSize(110, 110);
    faceLayout->addWidget(m_widget3);
    faceLayout->addWidget(m_widget4);
    m_detailStack->addWidget(face);

    auto *plate = new QWidget(m_detailStack);
    auto *plateLayout = new QHBoxLayout(plate);
    auto *plateGrid = new QGridLayout;
    m_plateSnapId = addPopupRow(plateGrid, 0, 2020, plate);
    m_plateDevice = addPopupRow(plateGrid, 1, 480, plate);
    m_plateChannel = addPopupRow(plateGrid, 2, 479, plate);
    m_plateTime = addPopupRow(plateGrid, 3, 11, plate);
    m_plateType = addPopupRow(plateGrid, 4, 481, plate);
    m_plateOwner = addPopupRow(plateGrid, 5, 2228, plate);
    m_plateBrand = addPopupRow(plateGrid, 6, 2229, plate);
    m_plateColor = addPopupRow(plateGrid, 7, 796, plate);
    plateLayout->addLayout(plateGrid, 1);
    m_widget2 = new YdFacePicWidget(plate);
    m_widget2->setObjectName(QStringLiteral("widget_2"));
    m_widget2->setMinimumSize(200, 110);
    plateLayout->addWidget(m_widget2);
    m_detailStack->addWidget(plate);
    groupLayout->addWidget(m_detailStack);

    auto *countRow = new QHBoxLayout;
    m_pLabCurAllCount = new QLabel(languageText(1904), m_groupBox);
    m_pLabCurAllCount->setObjectName(QStringLiteral("m_pLabCurAllCount"));
    m_pLabPage = new QLabel(m_groupBox);
    m_pLabPage->setObjectName(QStringLiteral("m_pLabPage"));
    countRow->addStretch();
    countRow->addWidget(m_pLabCurAllCount);
    countRow->addWidget(m_pLabPage);
    groupLayout->addLayout(countRow);
    grid->addWidget(m_groupBox, 1, 0, 1, 5);

    auto *line2 = new QFrame(this);
    line2->setFrameShape(QFrame::HLine);
    grid->addWidget(line2, 2, 0, 1, 5);

    auto *buttons = new QHBoxLayout;
    m_pChkAutoUpdata = new QCheckBox(languageText(1905), this);
    m_pChkAutoUpdata->setObjectName(QStringLiteral("m_pChkAutoUpdata"));
    m_pChkClearAll = new QCheckBox(languageText(1906), this);
    m_pChkClearAll->setObjectName(QStringLiteral("m_pChkClearAll"));
    buttons->addWidget(m_pChkAutoUpdata);
    buttons->addWidget(m_pChkClearAll);
    buttons->addStretch();
    auto makeButton = [&](int text) {
        auto *b = new QPushButton(languageText(text), this);
        b->setMinimumSize(80, 26);
        buttons->addWidget(b);
        return b;
    };
    m_pBtnPrev = makeButton(958);
    m_pBtnnext = makeButton(959);
    m_pBtnExit = makeButton(938);
    grid->addLayout(buttons, 3, 0, 1, 5);

    // Object names for the style sheet.
    for (QWidget *w : {static_cast<QWidget *>(m_pBtnPrev), static_cast<QWidget *>(m_pBtnnext),
                       static_cast<QWidget *>(m_pBtnExit), static_cast<QWidget *>(m_pBtnProcess)})
        w->setObjectName(QStringLiteral("tablebtn"));
    // showCurrentInfo() makes the same test before it shows the frame again for a plain alarm.
    if (DeviceLoginMode != 0)
        m_pRecordFrame->hide();
    // Replaces the name given when the frame was made. Style rules and findChild() calls must use
    // the names set here; the same goes for the two widgets below.
    m_pRecordFrame->setObjectName(QStringLiteral("normal"));
    m_pLabNoRecText->setObjectName(QStringLiteral("defaultText"));
    m_pRecListWidget->setObjectName(QStringLiteral("AlarmListWidget"));
    m_stackedRecords->setCurrentIndex(0);
    m_detailStack->setCurrentIndex(2);
    applyListTheme();

    // One pop-up serves all alarms; the comment goes to whichever entry is current when it is
    // submitted.
    m_processDialog = new YdAlarmProcess(this);
    m_processDialog->hide();

    connect(m_pBtnPrev, &QPushButton::clicked, this, &AlarmVideoNewScreen::onPrevClicked);
    connect(m_pBtnnext, &QPushButton::clicked, this, &AlarmVideoNewScreen::onNextClicked);
    connect(m_pBtnExit, &QPushButton::clicked, this, &AlarmVideoNewScreen::onExitClicked);
    connect(m_pChkClearAll, &QCheckBox::stateChanged, this, &AlarmVideoNewScreen::setClearAll);
    connect(m_pChkAutoUpdata, &QCheckBox::stateChanged, this, &AlarmVideoNewScreen::setAutoUpdate);
    connect(m_pListWidget, &QListWidget::doubleClicked, this, &AlarmVideoNewScreen::listdoubleClicked);
    connect(m_pBtnProcess, &QPushButton::clicked, this, &AlarmVideoNewScreen::processPopup);
    connect(m_processDialog, &YdAlarmProcess::submitComments, this, &AlarmVideoNewScreen::processRecord);
    connect(m_pBtnMic, &QPushButton::clicked, this, &AlarmVideoNewScreen::onMicClicked);
    connect(m_pBtnVoice, &QPushButton::clicked, this, &AlarmVideoNewScreen::onVoiceClicked);
    // In Qt 5 the signal exists for int and for QString, so the overload must be named.
    connect(m_pSpinBoxVolmeOut, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &AlarmVideoNewScreen::onSpinBoxVolmeOutChange);
    connect(m_pSpinBoxVolmeIn, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &AlarmVideoNewScreen::onSpinBoxVolmeInChange);
    // Slider and spin box are connected in both directions. Each slot blocks the other control's
    // signals while it copies the value, which keeps the two from calling each other in turn.
    connect(m_pSliderVolmeOut, &QSlider::valueChanged, this,
            [this](int v) { onSliderChanged(m_pSpinBoxVolmeOut, v); });
    connect(m_pSliderVolmeIn, &QSlider::valueChanged, this, [this](int v) { onSliderChanged(m_pSpinBoxVolmeIn, v); });
}

void AlarmVideoNewScreen::applyListTheme()
{
    const int n = int(sizeof(kListThemes) / sizeof(kListThemes[0]));
    // With seven themes 0 to 6 are taken as they are; -1 or 7 falls back to the default at 0.
    const ListTheme &t = kListThemes[m_options.listTheme >= 0 && m_options.listTheme < n ? m_options.listTheme : 0];
    // The placeholders follow the arg() list, text before background in the first rule, and not
    // the field order of ListTheme.
    m_pListWidget->setStyleSheet(
        QStringLiteral("QListWidget{border:1px solid gray; color:%1; background:%2;}"
                       "QListWidget::Item{padding-top:20px; padding-bottom:4px; }"
                       "QListWidget::Item:hover{background:%3;color:%4; }"
                       "QListWidget::item:selected{border:0px;background:%5; color:%6; }")
            .arg(QLatin1String(t.text), QLatin1String(t.background), QLatin1String(t.hover),
                 QLatin1String(t.hoverText), QLatin1String(t.selected), QLatin1String(t.selectedText)));
}

// ---- the map of channels ----

AlarmVideoNewScreen::AlarmMap::iterator AlarmVideoNewScreen::find(ydChannelData *channel)
{
    // Compares the pointer alone and does not ask the channel for its id, so a slot is still found
    // if the id has changed since it was made.
    for (auto it = m_alarmMap.begin(); it != m_alarmMap.end(); ++it)
        if (it->first.channel == channel)
            return it;
    return m_alarmMap.end();
}

AlarmVideoNewScreen::AlarmMap::const_iterator AlarmVideoNewScreen::find(ydChannelData *channel) const
{
    for (auto it = m_alarmMap.begin(); it != m_alarmMap.end(); ++it)
        if (it->first.channel == channel)
            return it;
    return m_alarmMap.end();
}

AlarmVideoNewScreen::AlarmMap::iterator AlarmVideoNewScreen::insertChannel(ydChannelData *channel)
{
    // A channel item that goes takes its entries with it.
    connect(channel, &QObject::destroyed, this, &AlarmVideoNewScreen::forgetDestroyedChannel, Qt::UniqueConnection);
    // Hands back the new, empty list for the caller to fill. The connection above lives as long as
    // the slot: code that erases the slot of a living channel disconnects it first.
    return m_alarmMap.emplace(Key{channel->id(), channel}, QList<BlackListInfo *>()).first;
}

QList<ydChannelData *> AlarmVideoNewScreen::channels() const
{
    QList<ydChannelData *> out;
    for (const auto &slot : m_alarmMap)
        out.append(slot.first.channel);
    return out;
}

QList<BlackListInfo *> AlarmVideoNewScreen::entriesOf(ydChannelData *channel) const
{
    const auto it = find(channel);
    // The list is a copy but the entries are not: they still belong to the map and end with the
    // next removal.
    return it == m_alarmMap.end() ? QList<BlackListInfo *>() : it->second;
}

DeviceIteminfo *AlarmVideoNewScreen::currentDevice() const { return m_currentDevice.data(); }

ydChannelData *AlarmVideoNewScreen::shownChannel() const { return m_preview ? m_preview->channel() : nullptr; }

// Deletes the entries but leaves the slot to the caller. m_currentInfo is reset on the way because
// timers and slots such as delayshowPic() and processRecord() only test it for null.
void AlarmVideoNewScreen::dropEntries(QList<BlackListInfo *> &entries)
{
    for (BlackListInfo *e : entries) {
        if (e == m_currentInfo)
            m_currentInfo = nullptr;
        delete e;
    }
    entries.clear();
}

void AlarmVideoNewScreen::forgetDestroyedChannel(QObject *channel)
{
    for (auto it = m_alarmMap.begin(); it != m_alarmMap.end(); ++it) {
        // destroyed comes from the QObject destructor, when the ydChannelData part is already
        // gone. Only the address may be compared here; id() or name() must not be called.
        if (static_cast<QObject *>(it->first.channel) == channel) {
            dropEntries(it->second);
            m_alarmMap.erase(it);
            // erase() has made the iterator invalid, so the loop must not go on.
            return;
        }
    }
}

// ---- entries ----

void AlarmVideoNewScreen::addAlarmInfo(ydChannelData *channel, const alarm_modelitem *row, const QJsonObject &json)
{
    if (!channel || !row)
        return;
    // Copies all the page needs, so the entry does not depend on how long the table row lives.
    auto *info = new BlackListInfo;
    info->isFaceBlack = false;
    info->channelName = row->channelName;
    info->deviceName = row->deviceName;
    info->capturePath = row->capturePath;
    info->timeText = formatDateTimeForLanguage(row->time, QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    info->hasCapture = row->captureLinked;
    info->kindText = row->alarmKindText();
    info->alarmId = qint64(row->id);
    for (const AlarmProcessRecord *r : row->processRecords)
        if (r)
            info->processRecords.append(new AlarmProcessRecord(*r));
    // Without json this block is skipped and detailKind keeps its initial value; showCurrentInfo()
    // takes 0 for a plain alarm.
    if (!json.isEmpty()) {
        const QByteArray fallback = fallbackFacePicture();
        // The names cross over: Image2 becomes pictureA, the first picture of the face page and
        // the only one of the plate page, and Image1 becomes pictureB.
        info->pictureB = popupPicture(json.value(QLatin1String("Image1")));
        info->pictureA = popupPicture(json.value(QLatin1String("Image2")));
        if (info->pictureA.isEmpty())
            info->pictureA = fallback;
        if (info->pictureB.isEmpty())
            info->pictureB = fallback;
        info->age = popupInt(json, "Age");
        info->sex = popupInt(json, "Sex");
        info->mouthMask = popupInt(json, "MouthMask");
        info->glassesType = popupInt(json, "GlassesType");
        info->owner = popupText(json, "Owner");
        info->carType = popupText(json, "CarType");
        info->carBrand = popupText(json, "CarBrand");
        info->plateColor = popupText(json, "PlateColor");
        info->snapId = popupText(json, "SnapId");
        // Anything but "FaceInfo", a missing type included, is shown on the plate page.
        info->detailKind = json.value(QLatin1String("alarmType")).toString() == QLatin1String("FaceInfo") ? 1 : 2;
    }
    auto it = find(channel);
    if (it != m_alarmMap.end()) {
        // Goes to the end, so m_infoIndex still names the same entry. If this channel is on screen
        // and auto update is off, a page label of 2/3 merely becomes 2/4; with auto update on,
        // showChannel() moves to the new entry.
        it->second.append(info);
        if (m_autoUpdate)
            showChannel(channel);
        else
            showCurrentInfo();
        return;
    }
    insertChannel(channel)->second.append(info);
    // The list must be rebuilt before showChannel(), which selects the channel's item in it.
    refreshChannelList();
    if (m_autoUpdate)
        showChannel(channel);
}

// Takes over the entry: it goes into the map or, without a channel, is deleted. The caller must
// not use it after an early return or a later clean-up.
void AlarmVideoNewScreen::addBlacklistInfo(ydChannelData *channel, BlackListInfo *entry, int seconds)
{
    if (!entry)
        return;
    if (!channel) {
        delete entry;
        return;
    }
    auto it = find(channel);
    if (it != m_alarmMap.end()) {
        it->second.prepend(entry);
        // The hit just prepended is the one to show, auto update or not.
        showChannel(channel, 1);
    } else {
        insertChannel(channel)->second.append(entry);
        refreshChannelList();
        showChannel(channel);
    }
    // A hit without a time-out stays until the operator closes the window.
    if (seconds > 0)
        m_hideTimer.start(seconds * 1000);
}

// ---- the channel list ----

void AlarmVideoNewScreen::refreshChannelList()
{
    m_pListWidget->clear();
    const QIcon icon(imagePath(QStringLiteral("model/ch_online")));
    int added = 0;
    // Walks the map backwards and stops at kMaxListItems. Channels stored as A, B, C appear as C,
    // B, A, so while all fit, the bottom item is the map's first channel; onNextClicked() uses
    // that to go round.
    for (auto it = m_alarmMap.rbegin(); it != m_alarmMap.rend() && added < kMaxListItems; ++it, ++added) {
        ydChannelData *c = it->first.channel;
        // The channel id is stored as the item's type, which itemOf() and channelOfItem() need to
        // tell channels of the same name apart. Passing the list as parent also adds the item to
        // it.
        auto *item = new QListWidgetItem(icon, c->name(), m_pListWidget, int(c->id()));
        item->setToolTip(plainToolTip(c->name()));
        item->setSizeHint(QSize(248, 40));
    }
    // clear() lost the selection, so it is put back if the channel still has an item.
    if (m_currentChannel)
        if (QListWidgetItem *item = itemOf(m_currentChannel))
            m_pListWidget->setCurrentItem(item);
}

QListWidgetItem *AlarmVideoNewScreen::itemOf(ydChannelData *channel) const
{
    if (!channel)
        return nullptr;
    // Finds by name, then lets the id decide, since names may repeat and MatchFixedString ignores
    // case. Null also means that the channel lies beyond the list's limit.
    for (QListWidgetItem *item : m_pListWidget->findItems(channel->name(), Qt::MatchFixedString))
        if (item->type() == int(channel->id()))
            return item;
    return nullptr;
}

ydChannelData *AlarmVideoNewScreen::channelOfItem(const QListWidgetItem *item) const
{
    if (!item)
        return nullptr;
    // The item keeps the name it had when the list was built. A channel renamed since then is not
    // matched until refreshChannelList() runs again.
    for (const auto &slot : m_alarmMap)
        if (slot.first.channel->name() == item->text() && int(slot.first.channel->id()) == item->type())
            return slot.first.channel;
    return nullptr;
}

// A channel without an item clears the current row, so that no other channel looks selected.
void AlarmVideoNewScreen::selectItemOf(ydChannelData *channel)
{
    if (QListWidgetItem *item = itemOf(channel))
        m_pListWidget->setCurrentItem(item);
    else
        m_pListWidget->setCurrentRow(-1);
}

// ---- showing ----

DeviceIteminfo *AlarmVideoNewScreen::deviceOf(ydChannelData *channel) const
{
    if (!channel)
        return nullptr;
    return m_hooks.deviceOf ? m_hooks.deviceOf(channel) : YdPreviewEnv::instance()->deviceOfChannel(channel);
}

// False means that the request was not sent, for instance without a device or HTTP client. The
// index is how analysisObject() tells a reply to Get from a reply to Set.
bool AlarmVideoNewScreen::post(DeviceIteminfo *device, const QString &path, const QJsonObject &body, int index)
{
    if (m_hooks.postJson)
        return m_hooks.postJson(device, path, body, index);
    httpObj *http = device ? device->httpClient() : nullptr;
    return http && http->postJson(path, body, index, 20);
}

// The name under which the device files this channel in "channel_info". It is built from
// m_currentDevice, so callers first check that this is the channel's own device.
QString AlarmVideoNewScreen::channelKeyOf(ydChannelData *channel) const
{
    if (!channel || !m_currentDevice)
        return {};
    if (m_hooks.channelKey)
        return m_hooks.channelKey(m_currentDevice, channel->channelIndex());
    return m_currentDevice->channelName(uint(channel->channelIndex()));
}

void AlarmVideoNewScreen::showChannel(ydChannelData *channel, int infoIndex)
{
    if (!m_preview || !channel)
        return;
    // Has to come before the preview switches: the click handlers act on the cell shown now, and
    // talk or sound would otherwise stay on for the old channel.
    closeAudio();
    // Cuts off the device shown before, whose late replies would otherwise still arrive.
    if (m_audioDevice)
        disconnect(m_audioDevice, &DeviceIteminfo::sendVoiceChangeInfo, this, &AlarmVideoNewScreen::analysisObject);
    m_audioDevice = nullptr;
    // The volumes shown and saved are the new channel's only, once its device
    // has told them: another device's values are never shown or sent.
    m_audioData = QJsonObject();
    // The controls stay off until analysisObject() has received the volumes.
    setVolumeControls(false);

    DeviceIteminfo *device = deviceOf(channel);
    const bool capabilities =
        device && (m_hooks.hasCapabilities ? m_hooks.hasCapabilities(device) : device->paramWrap() != nullptr);
    if (capabilities) {
        // A channel without capabilities leaves the earlier device in m_currentDevice.
        // analysisObject() and SetMicVoiceInfo() therefore compare it with the shown channel's
        // device before they use it.
        m_currentDevice = device;
        m_audioDevice = device;
        connect(device, &DeviceIteminfo::sendVoiceChangeInfo, this, &AlarmVideoNewScreen::analysisObject,
                Qt::UniqueConnection);
        const int index = channel->channelIndex();
        m_pBtnMic->setEnabled(m_hooks.supportTalk ? m_hooks.supportTalk(device, index)
                                                  : device->paramWrap()->supportTalk(index));
        QJsonObject body;
        body.insert(QStringLiteral("version"), QStringLiteral("1.0"));
        if (!post(device, QStringLiteral("/API/DeviceConfig/Audio/Get"), body, kAudioGetIndex))
            setVolumeControls(false, languageText(226));
    }
    // Must run before showCurrentInfo(), which asks the preview which channel is on screen.
    m_preview->showChannel(channel);
    const auto it = find(channel);
    // A given number wins. Otherwise auto update opens the newest entry, so 4 of 4, and without it
    // the first; qMax keeps the number at 1 or more for an empty list.
    if (infoIndex > 0)
        m_infoIndex = infoIndex;
    else
        m_infoIndex = m_autoUpdate && it != m_alarmMap.end() ? qMax(1, it->second.size()) : 1;
    m_currentChannel = channel;
    selectItemOf(channel);
    showCurrentInfo();
}

void AlarmVideoNewScreen::showCurrentInfo()
{
    ydChannelData *channel = shownChannel();
    if (!channel)
        return;
    const auto it = find(channel);
    // A number outside the list leaves the page as it is. This also covers a channel whose entries
    // have just been removed.
    if (it == m_alarmMap.end() || it->second.isEmpty() || m_infoIndex < 1 || m_infoIndex > it->second.size())
        return;
    // Read again on each call, as entries may have been added since the last one.
    m_infoCount = it->second.size();
    BlackListInfo *info = it->second.at(m_infoIndex - 1);
    m_currentInfo = info;
    // The choice of page: neither a blacklist hit nor a detail kind means plain; a face hit or
    // kind 1 means face; everything else is a plate.
    if (!info->isBlacklist && info->detailKind == 0) {
        m_pRecordFrame->setVisible(DeviceLoginMode == 0);
        m_detailStack->setCurrentIndex(0);
        // Marks the entry as one that stopPreview() may delete; unseen entries are kept for the
        // next showing.
        info->seen = true;
        m_plainDevice->setText(info->deviceName);
        m_plainChannel->setText(info->channelName);
        m_plainType->setText(info->kindText);
        m_plainTime->setText(info->timeText);
        // The capture file may not be readable yet. showCapture() tries at once and delayshowPic()
        // again after kPicRetryMs, repeating up to kPicRetries times, so there are at most
        // kPicRetries + 2 attempts.
        m_picRetryTimer.start();
        m_picRetryCount = 0;
        showCapture();
        // Empties the list first, or the records of the alarm shown before would stay above these.
        m_pRecListWidget->clearRecords();
        if (info->processRecords.isEmpty()) {
            m_stackedRecords->setCurrentIndex(0);
        } else {
            m_stackedRecords->setCurrentIndex(1);
            // Keeps the stored order. No null test is needed, because addAlarmInfo() leaves null
            // records out.
            for (const AlarmProcessRecord *r : info->processRecords)
                m_pRecListWidget->appendRecord(
                    r->user, r->comment, formatDateTimeForLanguage(r->time, QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        }
    } else {
        const bool facePage = info->isFaceBlack || info->detailKind == 1;
        if (info->capturePath.isEmpty()) {
            m_pRecordFrame->hide();
            m_pChkAutoUpdata->hide();
        }
        info->seen = true;
        if (facePage) {
            m_detailStack->setCurrentIndex(1);
            m_faceDevice->setText(info->deviceName);
            m_faceChannel->setText(info->channelName);
            m_faceTime->setText(info->timeText);
            m_faceAge->setText(QString::number(info->age));
            // 0 and 1 have texts of their own; any other number gets text 648.
            if (info->sex == 0 || info->sex == 1)
                m_faceGender->setText(languageText(info->sex == 0 ? 926 : 927));
            else
                m_faceGender->setText(languageText(648));
            m_faceMask->setText(wornText(info->mouthMask));
            m_faceGlasses->setText(wornText(info->glassesType));
            m_widget3->setPicData(info->pictureA);
            m_widget4->setPicData(info->pictureB);
        } else {
            m_detailStack->setCurrentIndex(2);
            m_plateDevice->setText(info->deviceName);
            m_plateChannel->setText(info->channelName);
            m_plateTime->setText(info->timeText);
            m_plateSnapId->setText(info->snapId);
            m_plateOwner->setText(info->owner);
            m_plateType->setText(info->carType);
            m_plateBrand->setText(info->carBrand);
            m_plateColor->setText(info->plateColor);
            // This page has one picture, so pictureB is not shown for a plate.
            m_widget2->setPicData(info->pictureA);
        }
    }
    // Reads as "2/5" for the second of five entries.
    m_pLabPage->setText(QString::number(m_infoIndex) + QLatin1Char('/') + QString::number(m_infoCount));
}

// Loads the capture into the picture label; false when it cannot be read yet.
void AlarmVideoNewScreen::showCapture()
{
    // Two cases leave the label without a picture: no path shows text 1907, while a path that
    // cannot be read leaves the label blank, which delayshowPic() takes as a reason to try again.
    if (!m_currentInfo || m_currentInfo->capturePath.isEmpty()) {
        m_pLabPic->setPixmap(QPixmap());
        m_pLabPic->setText(languageText(1907));
        return;
    }
    // Setting a text also drops the label's old picture, so the capture of the previous alarm does
    // not linger.
    m_pLabPic->setText(QString());
    const QImage picture = boundedpicture::readFile(m_currentInfo->capturePath, "alarm capture");
    if (!picture.isNull())
        m_pLabPic->setPixmap(QPixmap::fromImage(
            picture.scaled(m_pLabPic->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    else
        m_pLabPic->setPixmap(QPixmap());
}

void AlarmVideoNewScreen::delayshowPic()
{
    // The entry may have been deleted between the start of the timer and now.
    if (!m_currentInfo)
        return;
    if (m_currentInfo->capturePath.isEmpty()) {
        m_picRetryCount = 0;
        m_pLabPic->setText(languageText(1907));
        return;
    }
    showCapture();
    // Asks for the overload that returns a pixmap by value; it is null while nothing has been
    // loaded.
    const QPixmap shown = m_pLabPic->pixmap(Qt::ReturnByValue);
    // The timer is single shot, so each further try must start it. A picture that has loaded ends
    // the series, as does the used-up count.
    if (shown.isNull() && m_picRetryCount < kPicRetries) {
        m_picRetryTimer.start();
        ++m_picRetryCount;
    }
}

// ---- navigation ----

void AlarmVideoNewScreen::onNextClicked()
{
    ydChannelData *shown = shownChannel();
    if (!shown)
        return;
    // First steps through the channel's own entries, 2/3 to 3/3, and changes channel only after
    // the last.
    if (m_infoIndex != m_infoCount) {
        ++m_infoIndex;
        showCurrentInfo();
        return;
    }
    auto it = find(shown);
    // The test for end() comes first, since std::next() must not be applied to it.
    if (it != m_alarmMap.end() && std::next(it) != m_alarmMap.end()) {
        auto next = std::next(it);
        if (next->second.isEmpty())
            return;
        ydChannelData *n = next->first.channel;
        m_infoIndex = 1;
        // showChannel() sets m_infoIndex itself, so with auto update on the next channel opens at
        // its newest entry and not at 1.
        showChannel(n);
        selectItemOf(n);
        return;
    }
    // The last channel: round to the channel of the bottom list item.
    QListWidgetItem *bottom = m_pListWidget->item(m_pListWidget->count() - 1);
    // With an empty list item(-1) is null, and channelOfItem() passes the null on.
    ydChannelData *c = channelOfItem(bottom);
    if (!c)
        return;
    m_pListWidget->setCurrentItem(bottom);
    m_infoIndex = 1;
    showChannel(c);
}

void AlarmVideoNewScreen::onPrevClicked()
{
    ydChannelData *shown = shownChannel();
    if (!shown)
        return;
    // Stepping back inside the channel only changes the number; the call at the end draws it.
    if (m_infoIndex != 1) {
        --m_infoIndex;
    } else if (!m_alarmMap.empty()) {
        auto it = find(shown);
        ydChannelData *c = nullptr;
        if (it == m_alarmMap.begin()) {
            // The map is not empty here, so there is an element before end() to go round to.
            c = std::prev(m_alarmMap.end())->first.channel;
            selectItemOf(c);
        } else {
            // Also holds when the shown channel has lost its slot: find() then gives end(), and
            // the step back lands on the last channel.
            auto before = std::prev(it);
            if (!before->second.isEmpty()) {
                c = before->first.channel;
                if (itemOf(c)) {
                    selectItemOf(c);
                } else {
                    // A channel beyond the list's 30 items: round to the last.
                    c = std::prev(m_alarmMap.end())->first.channel;
                    selectItemOf(c);
                }
            }
        }
        if (c) {
            showChannel(c);
            // showChannel() has chosen its own number; going backwards must enter at the last
            // entry, so a channel with four opens at 4/4. The call below draws the page again with
            // this number. find() cannot fail, as c was just taken from the map.
            m_infoIndex = int(find(c)->second.size());
        }
    }
    showCurrentInfo();
}

void AlarmVideoNewScreen::listdoubleClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    if (ydChannelData *c = channelOfItem(m_pListWidget->item(index.row())))
        showChannel(c);
}

// ---- ending ----

void AlarmVideoNewScreen::closeAudio()
{
    // The click handlers are toggles, so each is called only while its flag is set; otherwise this
    // would switch talk or sound on.
    if (m_micOn)
        onMicClicked();
    if (m_voiceOn)
        onVoiceClicked();
}

void AlarmVideoNewScreen::stopPreview()
{
    for (auto it = m_alarmMap.begin(); it != m_alarmMap.end();) {
        QList<BlackListInfo *> &list = it->second;
        // Runs from the end because removeAt() moves the entries behind it, which have already
        // been visited.
        for (int i = list.size() - 1; i >= 0; --i) {
            BlackListInfo *e = list.at(i);
            // Without "clear all" only seen entries go: of five with three seen, two wait for the
            // next showing.
            if (!m_clearAll && !e->seen)
                continue;
            if (e == m_currentInfo)
                m_currentInfo = nullptr;
            list.removeAt(i);
            delete e;
        }
        if (list.isEmpty()) {
            // The slot goes while the channel lives on, so its destroyed signal no longer concerns
            // this window.
            disconnect(it->first.channel, &QObject::destroyed, this, nullptr);
            // erase() returns the following slot; stepping on from the erased iterator is not
            // allowed.
            it = m_alarmMap.erase(it);
        } else {
            ++it;
        }
    }
    if (m_preview) {
        // Audio ends while the preview still has its cell, before the video is stopped.
        closeAudio();
        m_preview->stopCurPreview();
    }
}

void AlarmVideoNewScreen::removeChannel(ydChannelData *channel)
{
    if (!channel)
        return;
    // With nothing on screen the whole session is ended, whichever channel was released.
    if (!shownChannel()) {
        stopPreview();
        emit allPreviewStop();
    } else if (channel == shownChannel()) {
        closeAudio();
        m_preview->stopCurPreview();
        // With a single item left there is no other channel to offer, so the session ends;
        // otherwise just the selection moves one row down.
        if (m_pListWidget->count() < 2) {
            stopPreview();
            emit allPreviewStop();
        } else {
            // The live video stays stopped until the operator picks a channel.
            m_pListWidget->setCurrentRow(m_pListWidget->currentRow() + 1);
        }
    }
    // The channel's entries go with it in every case: the caller may be about
    // to delete the channel item, and the map must not keep it.
    auto it = find(channel);
    // Looked up only now, since stopPreview() above may already have erased this slot.
    if (it != m_alarmMap.end()) {
        disconnect(channel, &QObject::destroyed, this, nullptr);
        dropEntries(it->second);
        m_alarmMap.erase(it);
    }
}

// Ends the session like a time-out does, but announces it by allPreviewStop, where
// setBlacklistHide() emits sendDialogHide.
void AlarmVideoNewScreen::onExitClicked()
{
    stopPreview();
    emit allPreviewStop();
}

void AlarmVideoNewScreen::setBlacklistHide()
{
    // The entry on screen counts as seen, so any stopPreview() before this has deleted it and set
    // the pointer to null. A timer still running from a window closed by hand then does nothing.
    if (!m_currentInfo)
        return;
    m_hideTimer.stop();
    stopPreview();
    emit sendDialogHide();
}

// 2 is Qt::Checked. The flag takes effect at the next stopPreview(); ticking the box deletes
// nothing yet.
void AlarmVideoNewScreen::setClearAll(int state) { m_clearAll = state == 2; }

// Also tests for Qt::Checked. It decides whether a new alarm moves the display and at which entry
// a channel opens.
void AlarmVideoNewScreen::setAutoUpdate(int state) { m_autoUpdate = state == 2; }

// ---- handling comments ----

void AlarmVideoNewScreen::processPopup()
{
    const QPoint origin = m_pBtnProcess->mapToGlobal(QPoint(5, 5));
    // Lines the pop-up up with the button's right edge, shifted by 5. With a button 28 wide and a
    // pop-up of 270 it starts 237 left of the button and 33 below its top. The pop-up is a window,
    // so these are screen coordinates.
    m_processDialog->move(origin + QPoint(m_pBtnProcess->width() - m_processDialog->width(), m_pBtnProcess->height()));
    m_processDialog->show();
}

void AlarmVideoNewScreen::processRecord(const QString &text)
{
    // The entry may have gone while the pop-up was open; the comment is then dropped.
    if (!m_currentInfo)
        return;
    QString user;
    // The hook comes first, then the logged-in user; with neither the name stays empty.
    if (m_hooks.userName) {
        user = m_hooks.userName();
    } else if (const YdUser *u = LoginContext::instance().currentUser()) {
        user = u->Name;
    }
    auto *record = new AlarmProcessRecord{user, text, yd::Clock::instance().now()};
    // Put at the front, as the newest comment is shown first. The entry owns the record from here
    // on.
    m_currentInfo->processRecords.prepend(record);
    // Needed for the first comment, when the "no record" page is still in front.
    m_stackedRecords->setCurrentIndex(1);
    m_pRecListWidget->insertRecordFirst(record->user, record->comment,
                                        formatDateTimeForLanguage(record->time, QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // The alarm list is told as well, or the comment would be lost with this entry. A negative id
    // names no row there and must not reach the cast, which would turn -1 into a huge number.
    if (m_currentInfo->alarmId >= 0)
        if (alarm_tablemodel *list = alarm_tablemodel::existing())
            list->addProcessRecord(quint64(m_currentInfo->alarmId), *record);
}

bool AlarmVideoNewScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pLabPic && event->type() == QEvent::MouseButtonDblClick && m_currentInfo &&
        m_currentInfo->hasCapture) {
        // A copy, because the entry may be deleted while the picture is still open.
        const QString path = m_currentInfo->capturePath;
        if (m_hooks.openPicture) {
            m_hooks.openPicture(path, this);
        } else {
            auto *viewer = new Widget_Menu_OpenPicture;
            viewer->addRecentFolder(path);
            auto *frame = new Dialog_Base(viewer, languageText(165), this);
            // show() returns at once even for a modal frame, so nobody here can delete it
            // afterwards; it deletes itself on closing.
            frame->setAttribute(Qt::WA_DeleteOnClose);
            frame->setModal(true);
            frame->show();
        }
    }
    // The double click is not swallowed: every event still goes to the base class, which decides
    // what is passed on.
    return Widget_DialogBase::eventFilter(watched, event);
}

// ---- two-way audio ----

void AlarmVideoNewScreen::onMicClicked()
{
    // Without a cell neither the flag nor the button changes, so both keep telling the state of
    // the last call made.
    PreviewVideo *cell = m_preview ? m_preview->video() : nullptr;
    if (!cell)
        return;
    if (!m_micOn) {
        m_micOn = true;
        m_pBtnMic->setImage(imagePath(QStringLiteral("Alarm/AlarmmicOn")), QString(), 4, 2);
        cell->OpenOrCloseTalk(false);
    } else {
        m_micOn = false;
        m_pBtnMic->setImage(imagePath(QStringLiteral("Alarm/AlarmmicOff")), QString(), 4, 2);
        cell->closeCHTalk(false);
    }
}

void AlarmVideoNewScreen::onVoiceClicked()
{
    // As with the microphone, no cell means no change of flag or picture.
    PreviewVideo *cell = m_preview ? m_preview->video() : nullptr;
    if (!cell)
        return;
    if (!m_voiceOn) {
        m_voiceOn = true;
        m_pBtnVoice->setImage(imagePath(QStringLiteral("Alarm/AlarmvoiceOn")), QString(), 4, 2);
        cell->openSound();
    } else {
        m_voiceOn = false;
        m_pBtnVoice->setImage(imagePath(QStringLiteral("Alarm/AlarmvoiceOff")), QString(), 4, 2);
        cell->closeSound();
    }
}

void AlarmVideoNewScreen::onSliderChanged(QSpinBox *spin, int value)
{
    {
        // Without the block the spin box would answer with its own slot and start the save a
        // second time.
        const QSignalBlocker block(spin);
        spin->setValue(value);
    }
    m_volumeSaveTimer.start();
}

void AlarmVideoNewScreen::onSpinBoxVolmeOutChange(int value)
{
    {
        const QSignalBlocker block(m_pSliderVolmeOut);
        // The slider has to follow because SetMicVoiceInfo() reads the sliders and not the spin
        // boxes.
        m_pSliderVolmeOut->setValue(value);
    }
    // A typed or stepped volume goes to the device like a slider move.
    m_volumeSaveTimer.start();
}

void AlarmVideoNewScreen::onSpinBoxVolmeInChange(int value)
{
    {
        const QSignalBlocker block(m_pSliderVolmeIn);
        // Copied for the same reason: the value that is saved comes from this slider.
        m_pSliderVolmeIn->setValue(value);
    }
    // A typed or stepped volume goes to the device like a slider move.
    m_volumeSaveTimer.start();
}

void AlarmVideoNewScreen::analysisObject(int index, QJsonObject obj, int res)
{
    const int status = obj.value(QLatin1String("htt_status")).toVariant().toInt();
    // Both must hold: the request itself succeeded and the device answered with status 200.
    const bool ok = res == 0 && status == 200;
    // sender() names the device only while this runs as a slot; after a direct call it is null and
    // the reply does not count as current.
    ydChannelData *shown = shownChannel();
    // Only the shown channel's device counts (a reply of a device shown
    // before lands nowhere).
    const bool current = shown && m_currentDevice && deviceOf(shown) == m_currentDevice &&
                         sender() == m_currentDevice;
    if (index == kAudioSetIndex) {
        // A save that worked needs no answer; a failure is told only while its device is still on
        // screen.
        if (!ok && current) {
            const QString text = languageText(691);
            if (m_hooks.toast)
                m_hooks.toast(text, false);
            else if (Model_MsgHelper *m = Model_MsgHelper::instance())
                m->showMessage(text, false, 0, false, 3000, true);
        }
        return;
    }
    if (index != kAudioGetIndex || !current)
        return;
    if (!ok) {
        m_audioData = QJsonObject();
        setVolumeControls(false, languageText(226));
        return;
    }
    // The whole object is kept, not just this channel's part, because SetMicVoiceInfo() sends it
    // back with the two volumes changed.
    m_audioData = obj.value(QLatin1String("data")).toObject();
    const QJsonObject entry =
        m_audioData.value(QLatin1String("channel_info")).toObject().value(channelKeyOf(shown)).toObject();
    const QJsonValue reason = entry.value(QLatin1String("reason"));
    // A "reason" takes the place of usable values, so the controls are switched off and no volume
    // is read.
    if (!reason.isUndefined() && !reason.isNull()) {
        for (QWidget *w : {static_cast<QWidget *>(m_pSliderVolmeIn), static_cast<QWidget *>(m_pSliderVolmeOut),
                           static_cast<QWidget *>(m_pSpinBoxVolmeIn), static_cast<QWidget *>(m_pSpinBoxVolmeOut)})
            w->setEnabled(false);
        return;
    }
    setVolumeControls(true);
    // Without the blocks these setValue() calls would start the save timer and send the device its
    // own values back.
    const QSignalBlocker b1(m_pSliderVolmeIn), b2(m_pSliderVolmeOut), b3(m_pSpinBoxVolmeIn), b4(m_pSpinBoxVolmeOut);
    // A missing volume reads as 0, and the controls limit larger values to 10.
    const int out = entry.value(QLatin1String("out_volume")).toInt();
    const int in = entry.value(QLatin1String("in_volume")).toInt();
    m_pSliderVolmeOut->setValue(out);
    m_pSpinBoxVolmeOut->setValue(out);
    m_pSliderVolmeIn->setValue(in);
    m_pSpinBoxVolmeIn->setValue(in);
}

void AlarmVideoNewScreen::setVolumeControls(bool usable, const QString &tip)
{
    for (QWidget *w : {static_cast<QWidget *>(m_pSliderVolmeIn), static_cast<QWidget *>(m_pSliderVolmeOut),
                       static_cast<QWidget *>(m_pSpinBoxVolmeIn), static_cast<QWidget *>(m_pSpinBoxVolmeOut)}) {
        if (!w)
            continue;
        w->setEnabled(usable);
        // The tip is set on every call, so the message of an earlier failure goes when the
        // controls become usable again.
        w->setToolTip(tip);
    }
}

void AlarmVideoNewScreen::SetMicVoiceInfo()
{
    QJsonObject channels = m_audioData.value(QLatin1String("channel_info")).toObject();
    // keys() returns a list of its own, so removing from the object inside the loop does not
    // disturb it.
    for (const QString &key : channels.keys()) {
        // Channels that came with a "reason" have no valid volumes and are left out of what is
        // sent.
        const QJsonValue reason = channels.value(key).toObject().value(QLatin1String("reason"));
        if (!reason.isUndefined() && !reason.isNull())
            channels.remove(key);
    }
    m_audioData.insert(QStringLiteral("channel_info"), channels);
    ydChannelData *shown = shownChannel();
    // showChannel() empties m_audioData, so a save still pending from the channel before finds no
    // channels here and sends nothing until new volumes have arrived.
    if (!shown || !m_currentDevice || deviceOf(shown) != m_currentDevice || channels.isEmpty())
        return;
    const QString key = channelKeyOf(shown);
    // Starts from the entry the device sent, so its other fields go back unchanged.
    QJsonObject entry = channels.value(key).toObject();
    entry.insert(QStringLiteral("in_volume"), m_pSliderVolmeIn->value());
    entry.insert(QStringLiteral("out_volume"), m_pSliderVolmeOut->value());
    channels.insert(key, entry);
    m_audioData.insert(QStringLiteral("page_type"), QStringLiteral("ChannelConfig"));
    // Stored as well as sent, so the next save builds on these volumes without asking the device
    // again.
    m_audioData.insert(QStringLiteral("channel_info"), channels);
    QJsonObject body;
    body.insert(QStringLiteral("data"), m_audioData);
    body.insert(QStringLiteral("version"), QStringLiteral("1.0"));
    // The return value is not used; a reply that reports failure leads to the message in
    // analysisObject().
    post(m_currentDevice, QStringLiteral("/API/DeviceConfig/Audio/Set"), body, kAudioSetIndex);
}
