/*
 * Builds the picture tile and turns mouse input into its check mark, its look and a click signal.
 * A left press toggles the check box and sets "pressed"; the matching release clears it and emits
 * LeftbtnClicked. Each change of look goes through setState, which stores a dynamic property and
 * has the style sheet applied again. The mode given at construction decides which parts are
 * visible and whether setUpload has an effect.
 */
#include "ydattendancefaceimagewidget.h"

#include "alarmprocesswidgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace {
QLabel *stripLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    l->setMinimumHeight(15);
    return l;
}
} // namespace

ydAttendanceFaceImageWidget::ydAttendanceFaceImageWidget(const QByteArray &picture, int mode, QWidget *parent)
    : QFrame(parent), m_mode(mode), m_form(new Form)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ydAttendanceFaceImageWidget"));
    resize(74, 116);
    setMinimumSize(74, 0);
    Form &f = *m_form;
    f.verticalLayout = new QVBoxLayout(this);
    f.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    f.verticalLayout->setSpacing(0);
    f.verticalLayout->setContentsMargins(0, 0, 0, 0);

    f.m_pFrameTitle = new QFrame(this);
    f.m_pFrameTitle->setObjectName(QStringLiteral("m_pFrameTitle"));
    f.m_pFrameTitle->setFrameShape(QFrame::StyledPanel);
    f.m_pFrameTitle->setFrameShadow(QFrame::Raised);
    f.horizontalLayout = new QHBoxLayout(f.m_pFrameTitle);
    f.horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    f.horizontalLayout->setContentsMargins(2, 2, 2, 2);
    f.m_pLabTime = stripLabel(f.m_pFrameTitle, "m_pLabTime");
    f.m_pChkSel = new QCheckBox(f.m_pFrameTitle);
    f.m_pChkSel->setObjectName(QStringLiteral("m_pChkSel"));
    f.m_pChkSel->setLayoutDirection(Qt::RightToLeft);
    // The stretch of 4 against 0 gives spare width to the number label and leaves the check box at
    // its own size.
    f.horizontalLayout->addWidget(f.m_pLabTime, 4);
    f.horizontalLayout->addWidget(f.m_pChkSel, 0);
    f.verticalLayout->addWidget(f.m_pFrameTitle);

    f.m_pWidgetPic = new YdFacePicWidget(this);
    f.m_pWidgetPic->setObjectName(QStringLiteral("m_pWidgetPic"));
    f.m_pWidgetPic->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    f.m_pWidgetPic->setMinimumSize(74, 70);
    f.m_pWidgetPic->setMaximumSize(74, 70);
    f.verticalLayout->addWidget(f.m_pWidgetPic);

    f.m_pFrameBottom = new QFrame(this);
    f.m_pFrameBottom->setObjectName(QStringLiteral("m_pFrameBottom"));
    f.m_pFrameBottom->setMinimumHeight(15);
    f.m_pFrameBottom->setFrameShape(QFrame::StyledPanel);
    f.m_pFrameBottom->setFrameShadow(QFrame::Raised);
    f.horizontalLayout_2 = new QHBoxLayout(f.m_pFrameBottom);
    f.horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    f.horizontalLayout_2->setSpacing(0);
    f.horizontalLayout_2->setContentsMargins(2, 0, 2, 2);
    f.m_pLabCh = stripLabel(f.m_pFrameBottom, "m_pLabCh");
    f.m_pLabCh->setAlignment(Qt::AlignCenter);
    f.m_pLabSimilarity = stripLabel(f.m_pFrameBottom, "m_pLabSimilarity");
    f.m_pLabSimilarity->setLayoutDirection(Qt::LeftToRight);
    f.m_pLabSimilarity->setAlignment(Qt::AlignCenter);
    f.horizontalLayout_2->addWidget(f.m_pLabCh);
    f.horizontalLayout_2->addWidget(f.m_pLabSimilarity);
    f.verticalLayout->addWidget(f.m_pFrameBottom);

    // The application style sheet alone decides the look.
    for (QWidget *w : std::initializer_list<QWidget *>{f.m_pFrameTitle, f.m_pWidgetPic, f.m_pFrameBottom})
        w->setStyleSheet(QString());

    f.m_pWidgetPic->setPicData(picture);
    // These are set directly because setState would skip the false ones: an unset property already
    // reads as false. A style rule that tests for "false" matches only once the property exists.
    setProperty("upload", true);
    setProperty("hover", false);
    setProperty("selected", false);
    setProperty("pressed", false);
    // Hiding the check box does not switch it off: a press on the tile still toggles it, and
    // sendChkStatus still reports the change.
    if (m_mode == 0)
        f.m_pFrameBottom->hide();
    else if (m_mode == kModeNoCheckBox)
        f.m_pChkSel->hide();
    // Connected last, so nothing done during construction can emit sendChkStatus.
    connect(f.m_pChkSel, &QCheckBox::stateChanged, this, &ydAttendanceFaceImageWidget::sendChkStatus);
}

// Form holds plain pointers only. The widgets and layouts it names belong to the tile's Qt object
// tree and go with it.
ydAttendanceFaceImageWidget::~ydAttendanceFaceImageWidget() { delete m_form; }

bool ydAttendanceFaceImageWidget::setState(const char *name, bool value)
{
    if (property(name).toBool() == value)
        return false;
    setProperty(name, value);
    // The title strip's rules select on the tile's properties too.
    for (QWidget *w : std::initializer_list<QWidget *>{this, m_form->m_pFrameTitle}) {
        // Qt does not re-evaluate property selectors when a dynamic property changes, so the style
        // has to be removed and applied again before the repaint.
        w->style()->unpolish(w);
        w->style()->polish(w);
        w->update();
    }
    return true;
}

bool ydAttendanceFaceImageWidget::isChecked() const { return m_form->m_pChkSel->isChecked(); }

void ydAttendanceFaceImageWidget::setChecked(bool checked) { m_form->m_pChkSel->setChecked(checked); }

void ydAttendanceFaceImageWidget::setTitleText(const QString &text) { m_form->m_pLabTime->setText(text); }

// Outside mode 0 the call is ignored and "upload" keeps the true set by the constructor.
void ydAttendanceFaceImageWidget::setUpload(bool upload)
{
    if (m_mode != 0)
        return;
    setState("upload", upload);
}

void ydAttendanceFaceImageWidget::setSelected(bool selected)
{
    m_selected = selected;
    setState("selected", selected);
}

void ydAttendanceFaceImageWidget::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The toggle comes before the "pressed" test, so each left press that arrives here flips the
    // mark. Qt's default double-click handler calls this method too, so a double click on the tile
    // flips it twice and leaves it as it was.
    m_form->m_pChkSel->toggle();
    if (property("pressed").toBool())
        return;
    m_clickArmed = true;
    setState("pressed", true);
    // The QWidget handler ignores the event, which lets the parent widget see the press as well.
    QWidget::mousePressEvent(e);
}

void ydAttendanceFaceImageWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (!property("pressed").toBool())
        return;
    setState("pressed", false);
    QWidget::mouseReleaseEvent(e);
    if (m_clickArmed) {
        // Disarmed before the signal, and nothing is touched after it, so a slot may start a new
        // press cycle without this one firing again.
        m_clickArmed = false;
        emit LeftbtnClicked();
    }
}

void ydAttendanceFaceImageWidget::enterEvent(QEvent *e)
{
    // The base handler runs only when the hover state really changed.
    if (setState("hover", true))
        QFrame::enterEvent(e);
}

void ydAttendanceFaceImageWidget::leaveEvent(QEvent *e)
{
    if (setState("hover", false))
        QFrame::leaveEvent(e);
}
