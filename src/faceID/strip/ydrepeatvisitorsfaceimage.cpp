#include "ydrepeatvisitorsfaceimage.h"

#include "alarmprocesswidgets.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

struct YdRepeatVisitorsFaceImage::Form {
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    YdClientSvgPushBtn *m_pBtnDel = nullptr;
    YdFacePicWidget *m_FacePic = nullptr;
};

YdRepeatVisitorsFaceImage::YdRepeatVisitorsFaceImage(const QByteArray &picture, QWidget *parent)
    : QFrame(parent), ui(std::make_unique<Form>())
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdRepeatVisitorsFaceImage"));
    resize(154, 177);
    ui->verticalLayout = new QVBoxLayout(this);
    ui->verticalLayout->setSpacing(0);
    ui->verticalLayout->setContentsMargins(0, 0, 0, 0);
    ui->horizontalLayout = new QHBoxLayout;
    QMargins m = ui->horizontalLayout->contentsMargins();
    m.setRight(10);
    ui->horizontalLayout->setContentsMargins(m);
    ui->horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui->m_pBtnDel = new YdClientSvgPushBtn(this);
    ui->m_pBtnDel->setObjectName(QStringLiteral("m_pBtnDel"));
    ui->m_pBtnDel->setMinimumSize(20, 20);
    ui->m_pBtnDel->setMaximumSize(20, 20);
    ui->horizontalLayout->addWidget(ui->m_pBtnDel);
    ui->verticalLayout->addLayout(ui->horizontalLayout);
    ui->m_FacePic = new YdFacePicWidget(this);
    ui->m_FacePic->setObjectName(QStringLiteral("m_FacePic"));
    ui->m_FacePic->setMinimumSize(135, 140);
    ui->m_FacePic->setMaximumSize(154, 150);
    ui->verticalLayout->addWidget(ui->m_FacePic);

    ui->m_FacePic->setPicData(picture);
    ui->m_FacePic->update();
    ui->m_pBtnDel->setImage(imagePath(QStringLiteral("faceID/delete")), QString(), 4, 2);
    ui->m_pBtnDel->setToolTip(QString());
    connect(ui->m_pBtnDel, &QAbstractButton::clicked, this, &YdRepeatVisitorsFaceImage::OnDelBtnClick);
    setProperty("hover", false);
    setProperty("selected", false);
    setProperty("pressed", false);
}

YdRepeatVisitorsFaceImage::~YdRepeatVisitorsFaceImage() = default;

YdClientSvgPushBtn *YdRepeatVisitorsFaceImage::deleteButton() const { return ui->m_pBtnDel; }
YdFacePicWidget *YdRepeatVisitorsFaceImage::picture() const { return ui->m_FacePic; }

void YdRepeatVisitorsFaceImage::setDelBtnVisible(bool visible) { ui->m_pBtnDel->setVisible(visible); }

void YdRepeatVisitorsFaceImage::OnDelBtnClick() { emit DelPicReq(this); }

void YdRepeatVisitorsFaceImage::setState(const char *name, bool on)
{
    setProperty(name, on);
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void YdRepeatVisitorsFaceImage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Still "pressed" means the release went elsewhere (the add tile's press
    // opens a modal dialog before the button comes up): this is a new press.
    setState("pressed", true);
    QFrame::mousePressEvent(event);
    // The click is reported on the press.
    if (m_bCanClick)
        emit RepeatPicIsClick(m_nPicId);
}

void YdRepeatVisitorsFaceImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !property("pressed").toBool())
        return;
    setState("pressed", false);
    QFrame::mouseReleaseEvent(event);
}

void YdRepeatVisitorsFaceImage::enterEvent(QEvent *event)
{
    if (property("hover").toBool())
        return;
    setState("hover", true);
    QFrame::enterEvent(event);
}

void YdRepeatVisitorsFaceImage::leaveEvent(QEvent *event)
{
    // A press whose release never came does not stay drawn once the pointer
    // has gone.
    if (property("pressed").toBool())
        setState("pressed", false);
    if (!property("hover").toBool())
        return;
    setState("hover", false);
    QFrame::leaveEvent(event);
}

void YdRepeatVisitorsFaceImage::hideEvent(QHideEvent *event)
{
    if (property("pressed").toBool())
        setState("pressed", false);
    QFrame::hideEvent(event);
}
