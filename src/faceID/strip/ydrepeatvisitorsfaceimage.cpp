#include "ydrepeatvisitorsfaceimage.h"

#include "alarmprocesswidgets.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

YdRepeatVisitorsFaceImage::YdRepeatVisitorsFaceImage(const QByteArray &picture, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("YdRepeatVisitorsFaceImage"));
    resize(154, 177);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    m_pBtnDel = new YdClientSvgPushBtn(this);
    m_pBtnDel->setObjectName(QStringLiteral("m_pBtnDel"));
    m_pBtnDel->setFixedSize(20, 20);
    m_pBtnDel->setImage(imagePath(QStringLiteral("faceID/delete")), QString(), 1, 0);
    top->addWidget(m_pBtnDel);
    v->addLayout(top);
    m_FacePic = new YdFacePicWidget(this);
    m_FacePic->setObjectName(QStringLiteral("m_FacePic"));
    m_FacePic->setPicData(picture);
    m_FacePic->setAttribute(Qt::WA_TransparentForMouseEvents);
    v->addWidget(m_FacePic, 1);
    connect(m_pBtnDel, &QPushButton::clicked, this, [this] { emit DelPicReq(this); });
}

void YdRepeatVisitorsFaceImage::setDelBtnVisible(bool visible) { m_pBtnDel->setVisible(visible); }

void YdRepeatVisitorsFaceImage::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && clickFlag)
        emit RepeatPicIsClick(id);
}
