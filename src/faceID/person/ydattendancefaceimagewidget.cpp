#include "ydattendancefaceimagewidget.h"

#include "alarmprocesswidgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// The mode whose tiles have no check box; its "upload" mark never changes.
constexpr int kModeNoCheckBox = 5;
constexpr int kModeUploadMark = 0;
} // namespace

ydAttendanceFaceImageWidget::ydAttendanceFaceImageWidget(const QByteArray &picture, int mode, QWidget *parent)
    : QFrame(parent), mode(mode)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ydAttendanceFaceImageWidget"));
    resize(74, 116);
    setMinimumSize(74, 0);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    m_pFrameTitle = new QFrame(this);
    m_pFrameTitle->setObjectName(QStringLiteral("m_pFrameTitle"));
    m_pFrameTitle->setFrameShape(QFrame::StyledPanel);
    m_pFrameTitle->setFrameShadow(QFrame::Raised);
    m_pFrameTitle->setStyleSheet(QString());
    auto *horizontalLayout = new QHBoxLayout(m_pFrameTitle);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(2, 2, 2, 2);
    m_pLabTime = new QLabel(m_pFrameTitle);
    m_pLabTime->setObjectName(QStringLiteral("m_pLabTime"));
    m_pLabTime->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_pLabTime->setMinimumHeight(15);
    m_pChkSel = new QCheckBox(m_pFrameTitle);
    m_pChkSel->setObjectName(QStringLiteral("m_pChkSel"));
    m_pChkSel->setLayoutDirection(Qt::RightToLeft);
    horizontalLayout->addWidget(m_pLabTime, 4);
    horizontalLayout->addWidget(m_pChkSel, 0);
    verticalLayout->addWidget(m_pFrameTitle);

    m_pWidgetPic = new YdFacePicWidget(this);
    m_pWidgetPic->setObjectName(QStringLiteral("m_pWidgetPic"));
    m_pWidgetPic->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_pWidgetPic->setMinimumSize(74, 70);
    m_pWidgetPic->setMaximumSize(74, 70);
    m_pWidgetPic->setStyleSheet(QString());
    m_pWidgetPic->setAttribute(Qt::WA_TransparentForMouseEvents);
    verticalLayout->addWidget(m_pWidgetPic);

    m_pFrameBottom = new QFrame(this);
    m_pFrameBottom->setObjectName(QStringLiteral("m_pFrameBottom"));
    m_pFrameBottom->setMinimumHeight(15);
    m_pFrameBottom->setFrameShape(QFrame::StyledPanel);
    m_pFrameBottom->setFrameShadow(QFrame::Raised);
    m_pFrameBottom->setStyleSheet(QString());
    auto *horizontalLayout_2 = new QHBoxLayout(m_pFrameBottom);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(2, 0, 2, 2);
    m_pLabCh = new QLabel(m_pFrameBottom);
    m_pLabCh->setObjectName(QStringLiteral("m_pLabCh"));
    m_pLabSimilarity = new QLabel(m_pFrameBottom);
    m_pLabSimilarity->setObjectName(QStringLiteral("m_pLabSimilarity"));
    m_pLabSimilarity->setLayoutDirection(Qt::LeftToRight);
    for (QLabel *l : {m_pLabCh, m_pLabSimilarity}) {
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        l->setMinimumHeight(15);
        l->setAlignment(Qt::AlignCenter);
        horizontalLayout_2->addWidget(l);
    }
    verticalLayout->addWidget(m_pFrameBottom);

    m_pWidgetPic->setPicData(picture);
    m_pWidgetPic->update();
    setProperty("upload", true);
    setProperty("hover", false);
    setProperty("selected", false);
    setProperty("pressed", false);
    if (mode == kModeUploadMark)
        m_pFrameBottom->hide();
    else if (mode == kModeNoCheckBox)
        m_pChkSel->hide();
    connect(m_pChkSel, &QCheckBox::stateChanged, this, &ydAttendanceFaceImageWidget::sendChkStatus);
}

ydAttendanceFaceImageWidget::~ydAttendanceFaceImageWidget() = default;

bool ydAttendanceFaceImageWidget::isChecked() const { return m_pChkSel->isChecked(); }

void ydAttendanceFaceImageWidget::setChecked(bool checked) { m_pChkSel->setChecked(checked); }

void ydAttendanceFaceImageWidget::setTitleText(const QString &text) { m_pLabTime->setText(text); }

void ydAttendanceFaceImageWidget::repolish()
{
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void ydAttendanceFaceImageWidget::setUpload(bool upload)
{
    if (mode != kModeUploadMark || property("upload").toBool() == upload)
        return;
    setProperty("upload", upload);
    repolish();
}

void ydAttendanceFaceImageWidget::setSelected(bool on)
{
    selected = on;
    if (property("selected").toBool() == on)
        return;
    setProperty("selected", on);
    repolish();
}

void ydAttendanceFaceImageWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pChkSel->toggle();
    if (property("pressed").toBool())
        return;
    clickArmed = true;
    setProperty("pressed", true);
    repolish();
    QWidget::mousePressEvent(event);
}

void ydAttendanceFaceImageWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !property("pressed").toBool())
        return;
    setProperty("pressed", false);
    repolish();
    QWidget::mouseReleaseEvent(event);
    if (clickArmed) {
        clickArmed = false;
        emit LeftbtnClicked();
    }
}

void ydAttendanceFaceImageWidget::enterEvent(QEvent *event)
{
    if (property("hover").toBool())
        return;
    setProperty("hover", true);
    repolish();
    QFrame::enterEvent(event);
}

void ydAttendanceFaceImageWidget::leaveEvent(QEvent *event)
{
    if (!property("hover").toBool())
        return;
    setProperty("hover", false);
    repolish();
    QFrame::leaveEvent(event);
}
