#include "ydfaceimagewidget.h"

#include "alarmprocesswidgets.h"
#include "date_text.h"
#include "language_text.h"
#include "model_settings.h"
#include "settingreaders.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"
#include "ydpopupdialog.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCursor>
#include <QDateTime>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace {
enum Text { TextMoveTo = 1419, TextDelete = 54, TextDetails = 920, TextPlayback = 213, TextEdit = 919 };
const char kTimeFormat[] = "yyyy-MM-dd hh:mm:ss";
// Sprite states of the tile's buttons: normal, hover, pressed, disabled;
// slices side by side.
constexpr int kSpriteStates = 4;
constexpr int kSpriteSideBySide = 2;
} // namespace

// The tiles' button pictures live in this static library (outside any
// namespace, as the resource's registration function is).
static void initTileResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(faceidstrip);
        return true;
    }();
    (void)done;
}

const char *const YdFaceImageWidget::kBothButtonsGrid = "ShowBtnSearchPicWidget";
const char *const YdFaceImageWidget::kInfoButtonGrid = "ShowInfoBtnSearchPicWidget";
const char *const YdFaceImageWidget::kPlaybackButtonGrid = "ShowPlaybackBtnSearchPicWidget";

YdFaceImageWidget::YdFaceImageWidget(const QByteArray &picture, int kind, QWidget *parent, bool showEditButton,
                                     bool showBottomButtons)
    : QFrame(parent), m_kind(kind), m_picture(picture)
{
    initTileResources();
    buildForm();
    m_pWidgetPic->setPicData(picture);
    m_pWidgetPic->update();

    m_BtnFaceInfo->setImage(svgImagePath(QStringLiteral("faceID/faceImgInfo")), QString(), kSpriteStates,
                            kSpriteSideBySide);
    m_BtnPlayBack->setImage(svgImagePath(QStringLiteral("playback/TagPlay")), QString(), kSpriteStates,
                            kSpriteSideBySide);
    m_pBtnInfo->setImage(imagePath(QStringLiteral("Equipmentmanagement/Edit")), QString(), kSpriteStates,
                         kSpriteSideBySide);
    m_BtnFaceInfo->setToolTip(languageText(TextDetails));
    m_BtnPlayBack->setToolTip(languageText(TextPlayback));
    m_pBtnInfo->setToolTip(languageText(TextEdit));

    m_pBtnInfo->setVisible(showEditButton);
    m_BtnFaceInfo->hide();
    m_BtnPlayBack->hide();

    setProperty("upload", true);
    setProperty("hover", false);
    setProperty("selected", false);
    setProperty("pressed", false);
    if (const Model_Settings *s = Model_Settings::instance(); s && s->greySkin)
        m_pLabTime->setStyleSheet(QStringLiteral("color:#ffffff;"));
    m_pLabSimilarity->hide();
    m_pFrameTitle->setProperty("FaceGroup", QStringLiteral("NoGroup"));

    applyKind(showBottomButtons);

    m_pChkSel->setTristate(false);
    connect(m_pChkSel, &QCheckBox::stateChanged, this, [this](int state) {
        emit sendChkStatus(state);
        emit SendCurPicStatus(this, state);
    });
    connect(m_pBtnInfo, &QPushButton::clicked, this, &YdFaceImageWidget::OnInfoClick);

    m_menu = new ydPopMenuWidget(this);
    m_moveToAction = new QAction(languageText(TextMoveTo), m_menu);
    m_moveToAction->setData(1);
    m_deleteAction = new QAction(languageText(TextDelete), m_menu);
    m_deleteAction->setData(2);
    m_menu->addAction(m_moveToAction);
    m_menu->addAction(m_deleteAction);
    connect(m_moveToAction, &QAction::triggered, this, &YdFaceImageWidget::setFaceInfoMoveTo);
    connect(m_deleteAction, &QAction::triggered, this, &YdFaceImageWidget::setFaceInfoDelete);
}

YdFaceImageWidget::~YdFaceImageWidget() = default;

void YdFaceImageWidget::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdFaceImageWidget"));
    setWindowTitle(QApplication::translate("YdFaceImageWidget", "Form"));
    resize(135, 180);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMinimumSize(0, 0);

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    m_pFrameTitle = new QFrame(this);
    m_pFrameTitle->setObjectName(QStringLiteral("m_pFrameTitle"));
    m_pFrameTitle->setFrameShape(QFrame::StyledPanel);
    m_pFrameTitle->setFrameShadow(QFrame::Raised);
    m_pFrameTitle->setMaximumHeight(30);
    m_pFrameTitle->setStyleSheet(QString());
    horizontalLayout = new QHBoxLayout(m_pFrameTitle);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(2, 2, 2, 2);
    m_pLabTime = new QLabel(m_pFrameTitle);
    m_pLabTime->setObjectName(QStringLiteral("m_pLabTime"));
    m_pLabTime->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_pLabTime->setMinimumSize(55, 20);
    m_pBtnInfo = new YdClientSvgPushBtn(m_pFrameTitle);
    m_pBtnInfo->setObjectName(QStringLiteral("m_pBtnInfo"));
    m_pBtnInfo->setFixedSize(20, 20);
    m_pChkSel = new QCheckBox(m_pFrameTitle);
    m_pChkSel->setObjectName(QStringLiteral("m_pChkSel"));
    // A box on the picture, without a text of its own: the tip names it.
    m_pChkSel->setToolTip(languageText(649));
    m_pChkSel->setLayoutDirection(Qt::RightToLeft);
    horizontalLayout->addWidget(m_pLabTime, 4);
    horizontalLayout->addWidget(m_pBtnInfo);
    horizontalLayout->addWidget(m_pChkSel);
    verticalLayout->addWidget(m_pFrameTitle);

    horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    m_pWidgetPic = new YdFacePicWidget(this);
    m_pWidgetPic->setObjectName(QStringLiteral("m_pWidgetPic"));
    m_pWidgetPic->setMinimumSize(90, 120);
    m_pWidgetPic->setStyleSheet(QString());
    // The tile takes the presses on its picture.
    m_pWidgetPic->setAttribute(Qt::WA_TransparentForMouseEvents);
    horizontalLayout_3->addWidget(m_pWidgetPic);
    verticalLayout->addLayout(horizontalLayout_3, 1);

    m_pFrameBottom = new QFrame(this);
    m_pFrameBottom->setObjectName(QStringLiteral("m_pFrameBottom"));
    m_pFrameBottom->setFrameShape(QFrame::StyledPanel);
    m_pFrameBottom->setFrameShadow(QFrame::Raised);
    m_pFrameBottom->setStyleSheet(QString());
    horizontalLayout_2 = new QHBoxLayout(m_pFrameBottom);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(2);
    horizontalLayout_2->setContentsMargins(2, 2, 2, 2);
    auto bottomLabel = [this](const char *name) {
        auto *l = new QLabel(m_pFrameBottom);
        l->setObjectName(QString::fromLatin1(name));
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        l->setMinimumSize(0, 20);
        l->setMaximumSize(16777215, 35);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    m_pLabCh = bottomLabel("m_pLabCh");
    m_pLabSimilarity = bottomLabel("m_pLabSimilarity");
    m_pLabSimilarity->setLayoutDirection(Qt::LeftToRight);
    m_BtnFaceInfo = new YdClientSvgPushBtn(m_pFrameBottom);
    m_BtnFaceInfo->setObjectName(QStringLiteral("m_BtnFaceInfo"));
    m_BtnFaceInfo->setFixedSize(20, 20);
    m_BtnPlayBack = new YdClientSvgPushBtn(m_pFrameBottom);
    m_BtnPlayBack->setObjectName(QStringLiteral("m_BtnPlayBack"));
    m_BtnPlayBack->setFixedSize(20, 20);
    horizontalLayout_2->addWidget(m_pLabCh);
    horizontalLayout_2->addWidget(m_pLabSimilarity);
    horizontalLayout_2->addWidget(m_BtnFaceInfo);
    horizontalLayout_2->addWidget(m_BtnPlayBack);
    verticalLayout->addWidget(m_pFrameBottom);
}

void YdFaceImageWidget::applyKind(bool showBottomButtons)
{
    switch (m_kind) {
    case 1: {
        const QString grid = parentWidget() ? parentWidget()->objectName() : QString();
        if (grid == QLatin1String(kBothButtonsGrid)) {
            ShowBottomInfoBtn();
            ShowBottomPlaybackBtn();
        } else if (grid == QLatin1String(kInfoButtonGrid)) {
            ShowBottomInfoBtn();
        } else if (grid == QLatin1String(kPlaybackButtonGrid)) {
            ShowBottomPlaybackBtn();
        }
        break;
    }
    case 4:
        ShowBottomInfoBtn();
        ShowBottomPlaybackBtn();
        break;
    case 5:
        m_pChkSel->hide();
        break;
    case 7:
        m_pBtnInfo->hide();
        if (showBottomButtons) {
            ShowBottomInfoBtn();
            ShowBottomPlaybackBtn();
        }
        break;
    default: // 2, 3, 6, 0 and any other kind
        m_pFrameBottom->hide();
        break;
    }
}

bool YdFaceImageWidget::parentIsGrid() const
{
    // The grid lives in the library above this one: known by its class name.
    return parentWidget() && parentWidget()->inherits("YdSearchPicWidget");
}

void YdFaceImageWidget::emitOnGrid(const char *signal)
{
    if (parentIsGrid())
        QMetaObject::invokeMethod(parentWidget(), signal, Qt::DirectConnection, Q_ARG(QVariant, m_id));
}

void YdFaceImageWidget::showBottomButton(YdClientSvgPushBtn *button, bool *pending)
{
    if (!parentIsGrid() || button->isVisible())
        return;
    button->show();
    // The click runs through the tile's own press and release, so the tile
    // reports itself clicked before the grid reports the button.
    connect(button, &QPushButton::clicked, parentWidget(), [this, pending] {
        *pending = true;
        const QPoint global = QCursor::pos();
        const QPoint local = mapFromGlobal(global);
        QApplication::postEvent(this, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier));
        QApplication::postEvent(this, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                      Qt::NoButton, Qt::NoModifier));
    });
}

void YdFaceImageWidget::ShowBottomInfoBtn() { showBottomButton(m_BtnFaceInfo, &m_infoClickPending); }

void YdFaceImageWidget::ShowBottomPlaybackBtn() { showBottomButton(m_BtnPlayBack, &m_playbackClickPending); }

void YdFaceImageWidget::OnInfoClick() { emit OpenInfo(m_id); }

bool YdFaceImageWidget::isChecked() const { return m_pChkSel->isChecked(); }

void YdFaceImageWidget::setChecked(bool checked) { m_pChkSel->setChecked(checked); }

void YdFaceImageWidget::setCheckBoxVisible(bool visible) { m_pChkSel->setVisible(visible); }

void YdFaceImageWidget::setNameText(const QString &text) { updateLabToolTips(m_pLabTime, text); }

void YdFaceImageWidget::setChText(const QString &text) { updateLabToolTips(m_pLabCh, text); }

void YdFaceImageWidget::setSimilarityText(const QString &text) { m_pLabSimilarity->setText(text); }

void YdFaceImageWidget::setGroupType(int group)
{
    const char *type = group < 0 ? "noGroup" : group == 3 ? "block" : "allow";
    m_pFrameTitle->setProperty("FaceGroup", QString::fromLatin1(type));
    repolish(m_pFrameTitle);
}

void YdFaceImageWidget::repolish(QWidget *w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

void YdFaceImageWidget::setSelected(bool on)
{
    m_selected = on;
    if (property("selected").toBool() == on)
        return;
    setProperty("selected", on);
    repolish(this);
}

QString YdFaceImageWidget::timeText() const { return m_timeElided ? m_pLabTime->toolTip() : m_pLabTime->text(); }

void YdFaceImageWidget::updateLabToolTips(QLabel *label, QString newText)
{
    if (!label)
        return;
    QString text = newText;
    if (parseDateTime(newText, QLatin1String(kTimeFormat)).isValid())
        text = localizedDateText(newText, QLatin1String(kTimeFormat));
    if (text.isEmpty()) {
        text = label->toolTip();
        if (text.isEmpty())
            text = label->text();
    }
    const QString full = text;
    bool elided = false;
    if (label->width() < label->fontMetrics().horizontalAdvance(text)) {
        text = label->fontMetrics().elidedText(full, Qt::ElideRight, label->width());
        label->setToolTip(full);
        elided = true;
    } else {
        label->setToolTip(QString());
    }
    label->setText(text);
    if (label == m_pLabTime)
        m_timeElided = elided;
}

void YdFaceImageWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_id != QVariant(0))
        emit picIsClick(m_id);
    if (property("pressed").toBool())
        return;
    m_leftPressPending = true;
    setProperty("pressed", true);
    repolish(this);
    QFrame::mousePressEvent(event);
}

void YdFaceImageWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (!property("pressed").toBool())
            return;
        setProperty("pressed", false);
        repolish(this);
        QFrame::mouseReleaseEvent(event);
        if (m_leftPressPending) {
            m_leftPressPending = false;
            emit LeftbtnClicked();
        }
        if (m_infoClickPending) {
            m_infoClickPending = false;
            emitOnGrid("FaceIdShowInfoSig");
        } else if (m_playbackClickPending) {
            m_playbackClickPending = false;
            emitOnGrid("FaceIdShowPlaybackSig");
        }
        return;
    }
    if (event->button() == Qt::RightButton && m_kind == 6) {
        // The add-picture placeholder tile has no menu.
        QByteArray placeholder;
        QBuffer buffer(&placeholder);
        buffer.open(QIODevice::WriteOnly);
        QImage(imagePath(QStringLiteral("emap/AddMap"))).save(&buffer, "png");
        if (placeholder != m_picture) {
            m_menu->move(QCursor::pos());
            m_menu->show();
        }
    }
}

void YdFaceImageWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit DoubleClicked(m_id);
}

void YdFaceImageWidget::resizeEvent(QResizeEvent *event)
{
    updateLabToolTips(m_pLabTime);
    updateLabToolTips(m_pLabCh);
    QFrame::resizeEvent(event);
}

void YdFaceImageWidget::showEvent(QShowEvent *event)
{
    updateLabToolTips(m_pLabTime);
    updateLabToolTips(m_pLabCh);
    QFrame::showEvent(event);
}
