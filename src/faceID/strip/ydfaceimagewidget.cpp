#include "ydfaceimagewidget.h"

#include "alarmprocesswidgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

YdFaceImageWidget::YdFaceImageWidget(const QByteArray &picture, int displayKind, QWidget *parent, int, int)
    : QWidget(parent), m_kind(displayKind)
{
    setObjectName(QStringLiteral("YdFaceImageWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("selected", false);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    m_pic = new YdFacePicWidget(this);
    m_pic->setObjectName(QStringLiteral("m_pFacePic"));
    m_pic->setPicData(picture);
    // The tile takes the presses of its picture.
    m_pic->setAttribute(Qt::WA_TransparentForMouseEvents);
    v->addWidget(m_pic, 1);
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    m_check = new QCheckBox(this);
    m_check->setObjectName(QStringLiteral("m_pChkBox"));
    m_labName = new QLabel(this);
    m_labName->setObjectName(QStringLiteral("m_pLabName"));
    m_labName->setVisible(displayKind != 0);
    row->addWidget(m_check);
    row->addWidget(m_labName, 1);
    v->addLayout(row);
    m_labSimilarity = new QLabel(this);
    m_labSimilarity->setObjectName(QStringLiteral("m_pLabSimilarity"));
    m_labSimilarity->setVisible(displayKind == 2);
    v->addWidget(m_labSimilarity);
    connect(m_check, &QCheckBox::stateChanged, this, &YdFaceImageWidget::sendChkStatus);
}

bool YdFaceImageWidget::isChecked() const { return m_check->isChecked(); }

void YdFaceImageWidget::setChecked(bool checked) { m_check->setChecked(checked); }

void YdFaceImageWidget::setNameText(const QString &text)
{
    m_name = text;
    m_labName->setToolTip(text);
    elideName();
}

void YdFaceImageWidget::elideName()
{
    const int width = qMax(20, m_labName->width());
    m_labName->setText(m_labName->fontMetrics().elidedText(m_name, Qt::ElideRight, width));
}

void YdFaceImageWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elideName();
}

void YdFaceImageWidget::setSelected(bool selected)
{
    m_selected = selected;
    if (property("selected").toBool() == selected)
        return;
    setProperty("selected", selected);
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void YdFaceImageWidget::setSimilarityText(const QString &text) { m_labSimilarity->setText(text); }

void YdFaceImageWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    emit LeftbtnClicked();
    emit picIsClick(id);
}
