#include "ydswitchcontrol.h"

#include "widgets_env.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

YdSwitchControl::YdSwitchControl(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(50, 25);
}

void YdSwitchControl::setImages(const QString &offPath, const QString &onPath)
{
    m_off = offPath;
    m_on = onPath;
    update();
}

void YdSwitchControl::setChecked(bool checked, bool notify)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    if (notify)
        emit checkedChanged(m_checked);
    update();
}

void YdSwitchControl::mousePressEvent(QMouseEvent *)
{
    m_checked = !m_checked;
    update();
    emit checkedChanged(m_checked);
}

void YdSwitchControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPixmap pic(m_checked ? m_on : m_off);
    if (pic.isNull())
        return;
    const QPoint c = rect().center();
    p.drawPixmap(c.x() - pic.width() / 2, c.y() - pic.height() / 2, pic);
}

Widget_Record_color::Widget_Record_color(QWidget *parent)
    : QFrame(parent)
{
    setFixedSize(400, 250);
}

void Widget_Record_color::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setBrush(QBrush(m_color, Qt::SolidPattern));
    p.drawRect(rect());
}

Widget_Playback_CheckBox::Widget_Playback_CheckBox(QWidget *parent)
    : QWidget(parent)
{
    resize(180, 25);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumHeight(25);
    setMaximumHeight(35);
    auto *h3 = new QHBoxLayout(this);
    h3->setObjectName(QStringLiteral("horizontalLayout_3"));
    h3->setSpacing(6);
    h3->setContentsMargins(1, 1, 1, 1);
    auto *h2 = new QHBoxLayout;
    h2->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("widget_2"));
    m_box->setMinimumSize(0, 18);
    m_box->setMaximumSize(40, 18);
    auto *grid = new QGridLayout(m_box);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(0, 0, 0, 0);
    auto *hl = new QHBoxLayout;
    hl->setObjectName(QStringLiteral("horizontalLayout"));
    m_check = new QCheckBox(m_box);
    m_check->setObjectName(QStringLiteral("HeadercheckBox"));
    m_check->setFixedSize(16, 16);
    m_swatch = new Widget_Record_color(m_box);
    m_swatch->setObjectName(QStringLiteral("m_pColorWidget"));
    // The swatch is made 400x250; in the row it is a small mark.
    m_swatch->setMinimumSize(16, 16);
    m_swatch->setMaximumSize(30, 16);
    m_swatch->setFrameShape(QFrame::StyledPanel);
    m_swatch->setFrameShadow(QFrame::Raised);
    hl->addWidget(m_check);
    hl->addWidget(m_swatch);
    grid->addLayout(hl, 0, 0);
    h2->addWidget(m_box);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setMinimumHeight(16);
    m_label->setWordWrap(true);
    h2->addWidget(m_label);
    h3->addLayout(h2);
    if (WidgetsEnv::instance().languageCode() == QLatin1String("POS"))
        m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(m_check, &QCheckBox::clicked, this, &Widget_Playback_CheckBox::sendStatusChanged);
}

void Widget_Playback_CheckBox::setItem(const QString &text, const QColor &color, bool tristate)
{
    m_label->setText(text);
    // The box itself shows no text: the label beside it names it, and the
    // box carries that name for screen readers and as its tool tip.
    m_check->setAccessibleName(text);
    m_check->setToolTip(text);
    m_swatch->setColor(color);
    m_swatch->update();
    m_tristate = tristate;
    m_check->setTristate(tristate);
}

void Widget_Playback_CheckBox::setCompact(bool compact)
{
    if (!compact)
        return;
    m_check->hide();
    m_box->setMaximumSize(25, 16);
    m_swatch->setFixedSize(16, 16);
}

Qt::CheckState Widget_Playback_CheckBox::checkState() const
{
    return m_check->checkState();
}

bool Widget_Playback_CheckBox::isChecked() const
{
    if (m_tristate)
        return m_check->checkState() == Qt::Checked;
    return m_check->isChecked();
}

void Widget_Playback_CheckBox::setChecked(bool on)
{
    m_check->setChecked(on);
}

void Widget_Playback_CheckBox::setCheckState(Qt::CheckState state)
{
    m_check->setCheckState(state);
}

void Widget_Playback_CheckBox::setVisible(bool visible)
{
    m_shownFlag = visible;
    QWidget::setVisible(visible);
}

void Widget_Playback_CheckBox::mouseReleaseEvent(QMouseEvent *e)
{
    QWidget::mouseReleaseEvent(e);
    m_check->setCheckState(m_check->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    sendStatusChanged(isChecked());
}

void Widget_Playback_CheckBox::sendStatusChanged(bool)
{
    Qt::CheckState state = m_check->checkState();
    if (state == Qt::PartiallyChecked) {
        const bool blocked = m_check->blockSignals(true);
        m_check->setCheckState(Qt::Checked);
        m_check->blockSignals(blocked);
        state = Qt::Checked;
    }
    if (m_tristate)
        emit checkAll(state == Qt::Checked);
    else
        emit checked(state == Qt::Checked);
}
