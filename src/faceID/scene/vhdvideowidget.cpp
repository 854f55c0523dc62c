/*
 * Shows the chosen channels of the board's device in a video grid and drives that grid from four
 * buttons. The channels come from the owner through setChannels or from the chooser through
 * applyChannelChoice; both keep them as guarded pointers and hand the live ones to the grid.
 * m_fourWindows holds the window mode, and both paths restore the grid's layout from it. The
 * grid's selection signal sets the AI mark to match the selected tile's stream. A device must be
 * set before the chooser can open.
 */
#include "vhdvideowidget.h"

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "skin_paths.h"
#include "ydaiscenescreen.h"
#include "ydalarmoutwidget.h"
#include "ydchanneldata.h"
#include "ydscenelook.h"
#include "ydscenepreview.h"
#include "ydtreemodel.h"
#include "ydvideoscreenlayout.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

enum : int {
    TextSelectDeviceFirst = 621,
    TextChooseChannels = 1631,
    TextOneWindow = 2740,
    TextFourWindows = 2741,
    TextAiMark = 2746,
};

// Positions passed to YdVideoScreenLayoutManager::layoutAt.
constexpr int kOneWindowLayout = 0;
constexpr int kVhdFourWindowLayout = 1;

// Compared with the tile's streamType() to decide whether the mark is on, so it has to match that
// text exactly.
const char kVhdMainStream[] = "main stream";

QPixmap skinPixmap(const char *name) { return QPixmap(imagePath(QString::fromLatin1(name))); }

} // namespace

VHDVideoWidget::VHDVideoWidget(QWidget *parent) : QWidget(parent)
{
    // setupForm must come first, as initView and the connects use the widgets it creates. The
    // connects come last, so a selection signal raised while initView sets up the grid does not
    // reach selVideoChangeSlot.
    setupForm();
    initView();
    connect(m_form.m_pBtnSelectChn, &QPushButton::clicked, this, &VHDVideoWidget::switchChn);
    connect(m_form.m_pBtnRayout1, &QPushButton::clicked, this, &VHDVideoWidget::switchScreenLayout1);
    connect(m_form.m_pBtnRayout4, &QPushButton::clicked, this, &VHDVideoWidget::switchScreenLayout4);
    connect(m_form.m_pBtnAiMark, &QPushButton::clicked, this, &VHDVideoWidget::onAiMarkClicked);
    connect(m_form.m_pWidPreview, &ydAISceneScreen::curSelVideoChange, this, &VHDVideoWidget::selVideoChangeSlot);
}

VHDVideoWidget::~VHDVideoWidget()
{
    // The grid goes with the children, after this object's own part: it
    // must not call back into it on the way.
    disconnect(m_form.m_pWidPreview, nullptr, this, nullptr);
}

void VHDVideoWidget::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VHDVideoWidget"));
    resize(680, 474);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setWindowTitle(QStringLiteral("VHDVideoWidget"));
    Form &f = m_form;
    f.m_MainLayout = new QVBoxLayout(this);
    f.m_MainLayout->setObjectName(QStringLiteral("m_MainLayout"));
    f.m_MainLayout->setSpacing(0);
    // The 9 pixels at the top match paintEvent, which starts the frame's top line and sides at y =
    // 9. Change both together.
    f.m_MainLayout->setContentsMargins(0, 9, 0, 0);
    f.m_TopLayout = new QHBoxLayout;
    f.m_TopLayout->setObjectName(QStringLiteral("m_TopLayout"));
    f.m_TopLayout->setSpacing(0);
    f.m_TopLayout->setContentsMargins(0, 0, 0, 0);
    f.widget = new QWidget(this);
    f.widget->setObjectName(QStringLiteral("widget"));
    f.widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    f.m_VideoLayout = new QVBoxLayout(f.widget);
    f.m_VideoLayout->setObjectName(QStringLiteral("m_VideoLayout"));
    f.m_VideoLayout->setSpacing(0);
    f.m_VideoLayout->setContentsMargins(0, 0, 0, 0);
    f.m_pWidPreview = new ydAISceneScreen(f.widget);
    f.m_pWidPreview->setObjectName(QStringLiteral("m_pWidPreview"));
    f.m_pWidPreview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    f.m_VideoLayout->addWidget(f.m_pWidPreview);
    f.m_TopLayout->addWidget(f.widget);
    f.m_MainLayout->addLayout(f.m_TopLayout, 1);

    f.m_BtnLayout = new QHBoxLayout;
    f.m_BtnLayout->setObjectName(QStringLiteral("m_BtnLayout"));
    f.m_BtnLayout->setSpacing(20);
    // With buttons 40 high the row takes 12 + 40 + 64 = 116 pixels below the grid.
    f.m_BtnLayout->setContentsMargins(20, 12, 7, 64);
    // Each call appends to m_BtnLayout, so the order of the calls below is the order of the
    // buttons in the row. The expanding spacer added after them takes up the spare width.
    auto button = [this, &f](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(40, 40);
        b->setIconSize(QSize(40, 40));
        f.m_BtnLayout->addWidget(b);
        return b;
    };
    f.m_pBtnRayout1 = button("m_pBtnRayout1");
    f.m_pBtnRayout4 = button("m_pBtnRayout4");
    f.m_pBtnSelectChn = button("m_pBtnSelectChn");
    f.m_pBtnAiMark = button("m_pBtnAiMark");
    f.m_BtnLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.m_MainLayout->addLayout(f.m_BtnLayout);
}

// The first set flag in the table wins; a look without an entry gets the dark default. The dot in
// the selector limits the rule to QPushButton itself and leaves its subclasses alone.
QString VHDVideoWidget::buttonStyle()
{
    const ydSceneLookFlags &look = sceneLookFlags();
    const std::pair<bool, const char *> order[] = {
        {look.lightOrange, ".QPushButton{background-color: #f0f0f0; border:none}"},
        {look.whiteGreen, ".QPushButton{background-color: #ffffff; border:none}"},
        {look.graphite, ".QPushButton{background-color: #282828; border:none}"},
        {look.slate, ".QPushButton{background-color: #42545D; border:none}"},
    };
    for (const auto &o : order)
        if (o.first)
            return QString::fromLatin1(o.second);
    return QStringLiteral(".QPushButton{background-color: #182028; border:none}");
}

// Works like buttonStyle but with a table and order of its own: lightOrange and slate have no
// entry here and so get the default blue border.
QString VHDVideoWidget::chooserStyle()
{
    const ydSceneLookFlags &look = sceneLookFlags();
    const std::pair<bool, const char *> order[] = {
        {look.whiteGreen, ".Dialog_Base{background-color: #2b3741; border:1px solid #00b450;}"},
        {look.amber, ".Dialog_Base{background-color: #777777; border:1px solid #D2AF1F;}"},
        {look.maroon, ".Dialog_Base{background-color: #2b3741; border:1px solid #932900;}"},
        {look.graphite, ".Dialog_Base{background-color: #535353; border:1px solid #424242;}"},
        {look.violet, ".Dialog_Base{background-color: #2b3741; border:1px solid #7414b8;}"},
        {look.tangerine, ".Dialog_Base{background-color: #2b3741; border:1px solid #ff9852;}"},
    };
    for (const auto &o : order)
        if (o.first)
            return QString::fromLatin1(o.second);
    return QStringLiteral(".Dialog_Base{background-color: #2b3741; border:1px solid #0f4cb2;}");
}

// Brings the buttons and the grid in line with the members' initial values: four windows on, AI
// mark off.
void VHDVideoWidget::initView()
{
    const QString style = buttonStyle();
    for (QPushButton *b : {m_form.m_pBtnRayout1, m_form.m_pBtnRayout4, m_form.m_pBtnSelectChn, m_form.m_pBtnAiMark})
        b->setStyleSheet(style);
    // Loaded once here because paintEvent draws these pixmaps on each repaint.
    m_hLine = skinPixmap("AIScene/videohline");
    m_vLine = skinPixmap("AIScene/videovline");
    m_bottomLeft = skinPixmap("AIScene/videobottomleft");
    m_bottomMid = skinPixmap("AIScene/videobottommid");
    m_bottomRight = skinPixmap("AIScene/videobottomright");
    m_topLeft = skinPixmap("AIScene/paneltopleft");
    m_topMid = skinPixmap("AIScene/paneltopmid");
    m_topRight = skinPixmap("AIScene/paneltopright");
    // The lit four-window icon has to agree with m_fourWindows, which starts true, and with the
    // layout given to the grid below.
    setLayoutIcons(QStringLiteral("faceID/layout_1"), QStringLiteral("faceID/layout_4-on"));
    m_form.m_pBtnSelectChn->setIcon(QIcon(imagePath(QStringLiteral("faceID/attendance_channel"))));
    setMarkIcon(QStringLiteral("AIScene/aiMarkClose-disable"));
    m_form.m_pWidPreview->setViewOptions(true, true);
    m_form.m_pWidPreview->setScreenLayout(YdVideoScreenLayoutManager::instance()->layoutAt(kVhdFourWindowLayout));
    // Stays disabled until selVideoChangeSlot finds a selected tile that supports a sub stream.
    m_form.m_pBtnAiMark->setEnabled(false);
    m_form.m_pBtnRayout1->setToolTip(languageText(TextOneWindow));
    m_form.m_pBtnRayout4->setToolTip(languageText(TextFourWindows));
    m_form.m_pBtnSelectChn->setToolTip(languageText(TextChooseChannels));
    m_form.m_pBtnAiMark->setToolTip(languageText(TextAiMark));
}

// The names are stored beside the icons because layout1Icon and layout4Icon report them, and a
// finished QIcon does not give back its skin name.
void VHDVideoWidget::setLayoutIcons(const QString &one, const QString &four)
{
    m_icon1 = one;
    m_icon4 = four;
    m_form.m_pBtnRayout1->setIcon(QIcon(imagePath(one)));
    m_form.m_pBtnRayout4->setIcon(QIcon(imagePath(four)));
}

void VHDVideoWidget::setMarkIcon(const QString &name)
{
    m_iconMark = name;
    m_form.m_pBtnAiMark->setIcon(QIcon(imagePath(name)));
}

void VHDVideoWidget::setChannels(const QList<ydChannelData *> &channels)
{
    // The comparison is against the channels still alive and takes order into account: the same
    // channels in another order count as a new set. When the lists agree, m_selected may keep
    // emptied guards, which selectedChannels skips.
    if (channels != selectedChannels()) {
        m_selected.clear();
        for (ydChannelData *ch : channels)
            m_selected << QPointer<ydChannelData>(ch);
    }
    ydAISceneScreen *grid = m_form.m_pWidPreview;
    grid->setChannelList(selectedChannels());
    // A new set comes back on the grid's 2 x 2 layout (every device change
    // and re-login brings one): the layout the buttons show stays. The same
    // set keeps its layout and page.
    YdVideoScreenLayout *chosen =
        YdVideoScreenLayoutManager::instance()->layoutAt(m_fourWindows ? kVhdFourWindowLayout : kOneWindowLayout);
    if (grid->screenLayout() != chosen)
        grid->setScreenLayout(chosen);
}

QList<ydChannelData *> VHDVideoWidget::selectedChannels() const
{
    // A QPointer turns null when its channel is destroyed, so the result can be shorter than
    // m_selected. The raw pointers returned are for use at once; code that returns to an event
    // loop must guard them again, as switchChn does.
    QList<ydChannelData *> out;
    for (const QPointer<ydChannelData> &ch : m_selected)
        if (ch)
            out << ch.data();
    return out;
}

void VHDVideoWidget::setPanelTopVisible(bool visible)
{
    m_panelTop = visible;
    update();
}

void VHDVideoWidget::switchScreenLayout1()
{
    // A second click on the active layout pages through the channels.
    if (!m_fourWindows) {
        m_form.m_pWidPreview->nextScreenPage();
        return;
    }
    m_fourWindows = false;
    m_form.m_pWidPreview->setScreenLayout(YdVideoScreenLayoutManager::instance()->layoutAt(kOneWindowLayout));
    setLayoutIcons(QStringLiteral("faceID/layout_1-on"), QStringLiteral("faceID/layout_4"));
}

// Mirror of switchScreenLayout1: coming from one window, the first click changes the layout and a
// further click turns the page. Flag, grid layout and icon pair change together, because
// setChannels and applyChannelChoice later restore the layout from the flag.
void VHDVideoWidget::switchScreenLayout4()
{
    if (m_fourWindows) {
        m_form.m_pWidPreview->nextScreenPage();
        return;
    }
    m_fourWindows = true;
    m_form.m_pWidPreview->setScreenLayout(YdVideoScreenLayoutManager::instance()->layoutAt(kVhdFourWindowLayout));
    setLayoutIcons(QStringLiteral("faceID/layout_1"), QStringLiteral("faceID/layout_4-on"));
}

// Offers the device's channels by display name in a modal frame, with the shown ones ticked. The
// answer is handled in the frame's finished signal, not after exec() returns.
void VHDVideoWidget::switchChn()
{
    if (!m_device) {
        if (Model_MsgHelper *h = Model_MsgHelper::instance())
            h->showMessage(languageText(TextSelectDeviceFirst), false, 0, false, 3000, true);
        return;
    }
    ydTreeModel *tree = ydTreeModel::instance();
    // Without a tree model the chooser opens with an empty list.
    const QList<ydChannelData *> all = tree ? tree->channelsOfDeviceAll(quint64(m_device->m_id))
                                            : QList<ydChannelData *>();
    // The chooser deals in names only, so the ticks are mapped back to channels by name. The names
    // here and in applyChannelChoice must come from the same displayName call, or ticks would
    // match nothing.
    QStringList names, ticked;
    for (ydChannelData *ch : all)
        names << ydScenePreview::displayName(m_device, ch->channelIndex());
    for (ydChannelData *ch : selectedChannels())
        ticked << ydScenePreview::displayName(m_device, ch->channelIndex());

    auto *chooser = new ydAlarmOutWidget(names, ticked, true, nullptr);
    Dialog_Base frame(chooser, languageText(TextChooseChannels), this);
    frame.setObjectName(QStringLiteral("vhdChannelChooser"));
    frame.setStyleSheet(chooserStyle());
    QPushButton *btn = m_form.m_pBtnSelectChn;
    // A first position, with the frame's top level with the button's; changePos corrects it.
    frame.move(btn->mapToGlobal(QPoint(btn->width(), 0)));
    // With the button's top at y = 660, its height 40 and a frame 300 high, the frame's top goes
    // to 660 + 40 - 300 = 400. The frame is also the context object, so the connection ends with
    // it and the captured reference cannot outlive it.
    connect(chooser, &ydAlarmOutWidget::changePos, &frame, [&frame, btn] {
        // Bottom edges in line, right of the button.
        const QPoint top = btn->mapToGlobal(QPoint(btn->width(), 0));
        frame.move(top.x(), top.y() + btn->height() - frame.height());
    });
    // The chooser runs a nested loop in which the device list may change.
    QList<QPointer<ydChannelData>> guarded;
    for (ydChannelData *ch : all)
        guarded << QPointer<ydChannelData>(ch);
    // The board's device may change too (another device chosen while the
    // chooser is up): the ticks name the first device's channels and are
    // no choice for another device.
    const QPointer<DeviceIteminfo> asked = m_device;
    // The ticks are applied only for result 0, and only while the device asked about still exists
    // and is still the board's device.
    connect(&frame, &QDialog::finished, this, [this, chooser, guarded, asked](int result) {
        if (result != 0 || !asked || m_device != asked)
            return;
        // Channels destroyed while the chooser was up drop out here; the others keep their device
        // order.
        QList<ydChannelData *> live;
        for (const QPointer<ydChannelData> &ch : guarded)
            if (ch)
                live << ch.data();
        applyChannelChoice(live, chooser->getCheckedNames());
    });
    frame.exec();
}

// Walks the channels rather than the ticks, so the selection follows the order of `all`, whatever
// order the boxes were ticked in. No ticks at all leave an empty selection, which is reported and
// shown like any other.
void VHDVideoWidget::applyChannelChoice(const QList<ydChannelData *> &all, const QStringList &ticked)
{
    m_selected.clear();
    for (ydChannelData *ch : all) {
        const QString name = ydScenePreview::displayName(m_device, ch->channelIndex());
        // Each channel once, however often its name was ticked (two
        // channels of one name tick two boxes of that name).
        if (ticked.contains(name))
            m_selected << QPointer<ydChannelData>(ch);
    }
    // This list is taken before the signal and used again after it: the grid gets these channels
    // even if a slot of saveCurChn changes the selection.
    const QList<ydChannelData *> chosen = selectedChannels();
    emit saveCurChn(chosen);
    m_form.m_pWidPreview->setChannelList(chosen);
    // Set without the comparison that setChannels makes, so each applied choice sets the layout
    // anew, even the one in use.
    m_form.m_pWidPreview->setScreenLayout(
        YdVideoScreenLayoutManager::instance()->layoutAt(m_fourWindows ? kVhdFourWindowLayout : kOneWindowLayout));
}

void VHDVideoWidget::onAiMarkClicked()
{
    ydScenePreview *tile = m_form.m_pWidPreview->selectedPreview();
    // Mark on: the tile plays its main stream; turning it off goes to the
    // sub stream, and back.
    if (!tile || !tile->switchStreamType(!m_aiMark))
        return;
    // m_aiMark still holds the state before the click here: true means the mark was on, so the
    // closed icon is due. When there is no tile or the stream switch fails, the return above
    // leaves icon and flag as they were.
    setMarkIcon(m_aiMark ? QStringLiteral("AIScene/aiMarkClose") : QStringLiteral("AIScene/aiMarkOpen"));
    m_aiMark = !m_aiMark;
}

// Derives the mark from the selected tile: main stream means on, another stream off, and no tile
// off with the disabled icon. This also replaces whatever onAiMarkClicked left from the tile
// selected before.
void VHDVideoWidget::selVideoChangeSlot()
{
    ydScenePreview *tile = m_form.m_pWidPreview->selectedPreview();
    // False without a tile as well, so the button is enabled only where there is a sub stream to
    // switch to. A tile on its main stream without a sub stream shows the mark on but disabled.
    const bool sub = tile && tile->supportsSubStream();
    if (tile && tile->streamType() == QLatin1String(kVhdMainStream)) {
        m_aiMark = true;
        setMarkIcon(sub ? QStringLiteral("AIScene/aiMarkOpen") : QStringLiteral("AIScene/aiMarkOpen-disable"));
    } else if (tile) {
        m_aiMark = false;
        setMarkIcon(QStringLiteral("AIScene/aiMarkClose"));
    } else {
        m_aiMark = false;
        setMarkIcon(QStringLiteral("AIScene/aiMarkClose-disable"));
    }
    m_form.m_pBtnAiMark->setEnabled(sub);
}

// Draws the frame from stretched edge pieces and corner pieces in their own size, counting up from
// the bottom edge.
void VHDVideoWidget::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int W = width(), H = height();
    // The frame's bottom stands above a strip as high as m_topMid, whether that strip is drawn or
    // not, so setPanelTopVisible does not shift the frame.
    const int topMidH = m_topMid.height();
    // The sides end where the bottom edge begins. With H = 474, a bottom piece 10 high and a strip
    // of 50, sideH is 474 - 10 - 50 - 9 = 405; from y = 9 the sides reach 414, which is also 474 -
    // 10 - 50.
    const int sideH = H - m_bottomMid.height() - topMidH - 9;
    p.drawPixmap(QRect(0, 9, W, m_hLine.height()), m_hLine);
    p.drawPixmap(QRect(0, 9, m_vLine.width(), sideH), m_vLine);
    p.drawPixmap(QRect(W - m_vLine.width(), 9, m_vLine.width(), sideH), m_vLine);
    p.drawPixmap(QRect(0, H - m_bottomLeft.height() - topMidH - 1, m_bottomLeft.width(), m_bottomLeft.height()),
                 m_bottomLeft);
    // The middle piece is stretched between the corners: at W = 680 with corners 20 wide it starts
    // at x = 20 and is 640 wide.
    p.drawPixmap(QRect(m_bottomLeft.width(), H - m_bottomMid.height() - topMidH,
                       W - m_bottomLeft.width() - m_bottomRight.width(), m_bottomMid.height()),
                 m_bottomMid);
    p.drawPixmap(QRect(W - m_bottomRight.width(), H - m_bottomRight.height() - topMidH, m_bottomRight.width(),
                       m_bottomRight.height()),
                 m_bottomRight);
    // Despite their names these pieces lie along this widget's bottom edge, below the frame.
    if (m_panelTop) {
        p.drawPixmap(QRect(0, H - m_topLeft.height(), m_topLeft.width(), m_topLeft.height()), m_topLeft);
        p.drawPixmap(QRect(m_topLeft.width(), H - m_topMid.height(), W - m_topLeft.width() - m_topRight.width(),
                           m_topMid.height()),
                     m_topMid);
        p.drawPixmap(QRect(W - m_topRight.width(), H - m_topRight.height(), m_topRight.width(), m_topRight.height()),
                     m_topRight);
    }
    // Only one painter may be active on a widget, so this one ends before the base class gets the
    // event.
    p.end();
    QWidget::paintEvent(e);
}
