/*
 * Builds and fills one card of the scene boards. The constructor lays out the child widgets
 * through setupForm and colours them for the current look. setRecord then writes the texts and
 * pictures for one of three modes and stores the mode, which later decides the card's size, its
 * frame picture and which tooltips appear. markDutyTimes reads the two times back from the label
 * texts, so it needs a card that setRecord has filled as an attendance card.
 */
#include "ydaisceneattendancewid.h"

#include "aiscenelook.h"
#include "aisceneframes.h"
#include "date_text.h"
#include "language_text.h"
#include "outside_text.h"
#include "ydaisceneattendancepic.h"
#include "ydaiscenecardinfo.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Text numbers handed to languageText. The check-in and check-out captions are also used by
// markDutyTimes to cut the caption off again before it parses the time.
enum : int {
    TextGroup = 925,
    TextCheckIn = 2188,
    TextCheckOut = 2189,
    AttendanceWidTextGender = 1342,
    TextAge = 942,
    TextMask = 1343,
    TextGlasses = 1344,
};

// Used both to write the duty times into the labels and to parse them back in timeAfter, so the
// two directions stay in step through this one constant.
const char *const kTimeFormat = "hh:mm:ss";
// Stands in place of the time when there is no separate check-out. It is no "hh:mm:ss" text, so
// markDutyTimes gets an invalid time from it and does not colour the line as early.
const char *const kNoCheckOut = "- -";
const char *const kLateStyle = "color:#e43333;";
const QColor kCardFill(44, 55, 66);

// Style sheet pieces for the name, for info lines and for the channel and time line. The pointers
// refer to string literals, so copies of the struct own nothing.
struct CardStyle {
    const char *name;
    const char *info;
    const char *top;
};

CardStyle cardStyle(AISceneLook look)
{
    switch (look) {
    case AISceneLook::LightOrange:
        return {"font-size: 14px;color:#fa4616;", "color:#000000;", "font-size: 14px;color:#000000;"};
    case AISceneLook::WhiteGreen:
        return {"font-size: 20px;color:#00b450;", "color:#00b450;", "font-size: 14px;color:#00b450;"};
    case AISceneLook::Gold:
        return {"font-size: 20px;color:#D3A166;", "color:#ffffff;", "font-size: 14px;color:#ffffff;"};
    case AISceneLook::Orange:
        return {"font-size: 20px;color:#f05a24;", "color:#ffffff;", "font-size: 14px;color:#ffffff;"};
    case AISceneLook::Maroon:
        return {"font-size: 16px;color:#932900;", "color:#ffffff;", "font-size: 14px;color:#ffffff;"};
    case AISceneLook::Amber:
        return {"font-size: 16px;color:#D2AF1F;", "color:#ffffff;", "font-size: 14px;color:#ffffff;"};
    case AISceneLook::Graphite:
        return {"font-size: 16px;color:#801B30;", "color:#dddddd;", "font-size: 14px;color:#dddddd;"};
    case AISceneLook::Navy:
        return {"font-size: 20px;color:#1F439A;", "color:#ffffff;", "font-size: 14px;color:#ffffff;"};
    case AISceneLook::Violet:
        return {"font-size: 20px;color:#65159d;", "color:#ffffff;", "font-size: 14px;color:#ffffff;"};
    case AISceneLook::Tangerine:
        return {"font-size: 20px;color:#f36c21;", "color:#ffffff;", "font-size: 14px;color:#ffffff;"};
    default:
        // The board's own accent blue: the darker one read at 3:1 on the card.
        return {"font-size: 20px;color:#30a0f8;", "color:#ffffff;", "font-size: 14px;color:#ffffff;"};
    }
}

// The list names the looks that have a case of their own in cardStyle. A look added to one of the
// two places has to be added to the other, or it falls to the default colours.
AISceneLook cardLook()
{
    return aiSceneLook({AISceneLook::LightOrange, AISceneLook::WhiteGreen, AISceneLook::Gold, AISceneLook::Orange,
                        AISceneLook::Maroon, AISceneLook::Amber, AISceneLook::Graphite, AISceneLook::Navy,
                        AISceneLook::Violet, AISceneLook::Tangerine});
}

// The colour of an on-time duty line.
QString onTimeStyle()
{
    // This list is shorter than the one in cardLook: looks such as Gold or Navy, which cardStyle
    // treats separately, share the white default for duty lines.
    switch (aiSceneLook({AISceneLook::LightOrange, AISceneLook::WhiteGreen, AISceneLook::Graphite})) {
    case AISceneLook::LightOrange: return QStringLiteral("color:#000000");
    case AISceneLook::WhiteGreen: return QStringLiteral("color:#00b450");
    case AISceneLook::Graphite: return QStringLiteral("color:#dddddd");
    default: return QStringLiteral("color:#ffffff;");
    }
}

// The time after `prefix` in `text`; invalid when it does not parse.
QTime timeAfter(const QString &text, const QString &prefix)
{
    // With the prefix "In " the text "In 08:59:30" leaves "08:59:30" to parse. A text without the
    // prefix is parsed whole.
    const QString rest = text.startsWith(prefix) ? text.mid(prefix.size()) : text;
    return parseTime(rest, QLatin1String(kTimeFormat));
}

QLabel *textLabel(QWidget *parent, const char *name, int minHeight, int fixedWidth = 0)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setMinimumHeight(minHeight);
    // An equal minimum and maximum pins the width, which keeps long texts from widening the card.
    // A width of 0 leaves the label free.
    if (fixedWidth > 0) {
        l->setMinimumWidth(fixedWidth);
        l->setMaximumWidth(fixedWidth);
    }
    return l;
}

} // namespace

// Creates the widgets below `w` and stores pointers to them in `f`. The card's other methods use
// these pointers without a null test, so this has to run before them.
void ydAISceneAttendanceWid::setupForm(Form &f, QWidget *w)
{
    if (w->objectName().isEmpty())
        w->setObjectName(QStringLiteral("ydAISceneAttendanceWid"));
    w->resize(364, 210);
    w->setWindowTitle(QStringLiteral("Form"));

    f.verticalLayout = new QVBoxLayout(w);
    f.topLayout = new QHBoxLayout;
    f.topLayout->setContentsMargins(8, 5, 0, 0);
    QFont topFont;
    topFont.setPointSize(13);
    f.m_pLabChannel = textLabel(w, "m_pLabChannel", 20);
    f.m_pLabChannel->setFont(topFont);
    f.m_pLabDatetime = textLabel(w, "m_pLabDatetime", 20);
    f.m_pLabDatetime->setFont(topFont);
    f.topLayout->addWidget(f.m_pLabChannel);
    f.topLayout->addWidget(f.m_pLabDatetime);
    // Kept in the form because setRecord changes its size with the mode; the spacers of the body
    // row stay as they are.
    f.topSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    f.topLayout->addItem(f.topSpacer);
    f.verticalLayout->addLayout(f.topLayout);

    f.bodyLayout = new QHBoxLayout;
    f.bodyLayout->setSpacing(2);
    f.bodyLayout->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.widget = new QWidget(w);
    f.widget->setObjectName(QStringLiteral("widget"));
    f.picLayout = new QHBoxLayout(f.widget);
    // The 2 pixels on the right separate the picture from the text column; object cards set the
    // margin to 0 in setRecord.
    f.picLayout->setContentsMargins(0, 0, 2, 0);
    f.m_pWidPic = new ydAISceneAttendancepic(f.widget);
    f.m_pWidPic->setObjectName(QStringLiteral("m_pWidPic"));
    f.m_pWidPic->setMinimumWidth(200);
    f.picLayout->addWidget(f.m_pWidPic);
    f.bodyLayout->addWidget(f.widget, 1);
    f.bodyLayout->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    f.textLayout = new QVBoxLayout;
    f.m_pLabName = textLabel(w, "m_pLabName", 30, 132);
    f.m_pLabName->setAlignment(Qt::AlignCenter);
    f.m_pLabName->setWordWrap(true);
    f.m_pLabInfo1 = textLabel(w, "m_pLabInfo1", 25, 132);
    f.m_pLabInfo2 = textLabel(w, "m_pLabInfo2", 25, 132);
    f.m_pLabInfo3 = textLabel(w, "m_pLabInfo3", 25, 132);
    f.m_pLabInfo4 = textLabel(w, "m_pLabInfo4", 25, 132);
    for (QLabel *l : {f.m_pLabName, f.m_pLabInfo1, f.m_pLabInfo2, f.m_pLabInfo3, f.m_pLabInfo4})
        f.textLayout->addWidget(l);
    f.bodyLayout->addLayout(f.textLayout);
    f.verticalLayout->addLayout(f.bodyLayout);
}

ydAISceneAttendanceWid::ydAISceneAttendanceWid(QWidget *parent) : QWidget(parent), m_form(new Form)
{
    setupForm(*m_form, this);
    // Qt fills the background from the palette's Window brush before paintEvent runs; resizeEvent
    // puts the rendered frame into that brush.
    setAutoFillBackground(true);
    const AISceneLook look = cardLook();
    const CardStyle style = cardStyle(look);
    m_form->m_pLabName->setStyleSheet(QLatin1String(style.name));
    for (QLabel *l : {m_form->m_pLabInfo1, m_form->m_pLabInfo2, m_form->m_pLabInfo3})
        l->setStyleSheet(QLatin1String(style.info));
    m_form->m_pLabChannel->setStyleSheet(QLatin1String(style.top));
    m_form->m_pLabDatetime->setStyleSheet(QLatin1String(style.top));
    // The application style sheet styles the dark looks' cards by this name.
    if (look != AISceneLook::LightOrange && look != AISceneLook::WhiteGreen)
        setObjectName(QStringLiteral("aiscene"));
    // These two labels can hold more text than their 132 pixels show; eventFilter shows it in full
    // as a tooltip on hover.
    m_form->m_pLabName->installEventFilter(this);
    m_form->m_pLabInfo1->installEventFilter(this);
    // A starting size for the time before a mode is known. resizeEvent replaces it with the size
    // sizeForMode gives.
    setFixedSize(276, 160);
}

ydAISceneAttendanceWid::~ydAISceneAttendanceWid()
{
    // This frees the struct of pointers. The widgets in it are children of the card and are
    // deleted by QWidget's destructor.
    delete m_form;
}

// The default covers attendance cards and also the starting mode -1, so a card that has no record
// yet is laid out at 276 by 174.
QSize ydAISceneAttendanceWid::sizeForMode(int mode)
{
    switch (mode) {
    case FaceMode: return QSize(350, 190);
    case ObjectMode: return QSize(276, 160);
    default: return QSize(276, 174);
    }
}

// Copies what the card shows into its labels and picture widget, so the record is not needed
// afterwards. The card is not resized here: resizeEvent picks the size from the stored mode.
void ydAISceneAttendanceWid::setRecord(const ydAISceneCardInfo *record, int mode)
{
    if (!record)
        return;
    m_mode = mode;
    Form &f = *m_form;
    switch (mode) {
    case AttendanceMode:
        setPlainLabelText(f.m_pLabName, record->name);
        setPlainLabelText(f.m_pLabInfo1, languageText(TextGroup) + record->groupText);
        // The time follows the caption with nothing added between them. markDutyTimes depends on
        // this form, since it removes exactly the caption and parses the rest.
        f.m_pLabInfo2->setText(languageText(TextCheckIn) + formatTime(record->checkInTime, QLatin1String(kTimeFormat)));
        // Equal times mean a single sighting: 08:59:30 for both shows the dashes, while 08:59:30
        // and 17:45:00 show the second time.
        f.m_pLabInfo3->setText(languageText(TextCheckOut)
                               + (record->checkInTime == record->checkOutTime
                                      ? QLatin1String(kNoCheckOut)
                                      : formatTime(record->checkOutTime, QLatin1String(kTimeFormat))));
        f.m_pWidPic->setPictures(record->firstPicture, 0, QByteArray());
        f.m_pLabInfo4->hide();
        f.m_pLabChannel->hide();
        f.m_pLabDatetime->hide();
        break;
    case FaceMode: {
        const QString sep = QStringLiteral(":  ");
        setPlainLabelText(f.m_pLabName, record->groupText);
        f.m_pLabInfo1->setText(languageText(AttendanceWidTextGender) + sep + record->gender);
        f.m_pLabInfo2->setText(languageText(TextAge) + sep + record->age);
        f.m_pLabInfo3->setText(languageText(TextMask) + sep + record->mask);
        f.m_pLabInfo4->setText(languageText(TextGlasses) + sep + record->glasses);
        // Mode 1 makes the picture widget show both pictures side by side; the other two cases
        // pass an empty second picture.
        f.m_pWidPic->setPictures(record->firstPicture, 1, record->secondPicture);
        setPlainLabelText(f.m_pLabChannel, record->channelName);
        f.m_pLabDatetime->setText(formatDateTime(record->time, QStringLiteral("MM/dd/yyyy hh:mm:ss")));
        f.m_pLabChannel->show();
        f.m_pLabDatetime->show();
        break;
    }
    case ObjectMode:
        f.picLayout->setContentsMargins(0, 0, 0, 0);
        f.m_pLabChannel->hide();
        f.m_pLabDatetime->hide();
        f.m_pLabInfo1->setText(formatDateTime(record->time, QStringLiteral("yyyy-MM-dd")));
        f.m_pLabInfo2->setText(formatDateTime(record->time, QLatin1String(kTimeFormat)));
        setPlainLabelText(f.m_pLabInfo3, record->channelName);
        f.m_pWidPic->setPictures(record->firstPicture, 2, QByteArray());
        break;
    default:
        return;
    }
    if (mode == FaceMode)
        f.topSpacer->changeSize(0, 5, QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        f.topSpacer->changeSize(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A spacer already in a layout does not announce its new size. Without the invalidate the
    // layout would go on using the cached one.
    f.topLayout->invalidate();
}

// Works from the label texts, not from a record, so a call has to follow setRecord in attendance
// mode. With `onDuty` 09:00:00, a check-in at 09:05:00 gives secsTo -300 and counts as late; one
// at exactly 09:00:00 gives 0 and does not.
void ydAISceneAttendanceWid::markDutyTimes(const QTime &onDuty, const QTime &offDuty, bool offDutyPassed)
{
    Form &f = *m_form;
    const QTime checkIn = timeAfter(f.m_pLabInfo2->text(), languageText(TextCheckIn));
    const QTime checkOut = timeAfter(f.m_pLabInfo3->text(), languageText(TextCheckOut));
    // An invalid time on either side gives no difference: neither late nor early.
    const bool late = checkIn.isValid() && onDuty.isValid() && checkIn.secsTo(onDuty) < 0;
    // With `offDuty` 18:00:00, a check-out at 17:30:00 gives 1800 and counts as early. At or after
    // 18:00:00 the result is 0 or negative.
    const bool early = offDutyPassed && checkOut.isValid() && offDuty.isValid() && checkOut.secsTo(offDuty) > 0;
    // Both lines get a style on each call, so red left from an earlier call goes away when the
    // times no longer call for it.
    f.m_pLabInfo2->setStyleSheet(late ? QLatin1String(kLateStyle) : onTimeStyle());
    f.m_pLabInfo3->setStyleSheet(early ? QLatin1String(kLateStyle) : onTimeStyle());
}

bool ydAISceneAttendanceWid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        if (watched == m_form->m_pLabName) {
            // Names and groups come from the recorder: their tips show the
            // text as it is, never as markup.
            QToolTip::showText(QCursor::pos(), plainToolTip(m_form->m_pLabName->text()));
            return true;
        }
        // The first info line holds the group in attendance mode alone; in the other modes it
        // shows the gender or a date, which needs no tip.
        if (watched == m_form->m_pLabInfo1 && m_mode == AttendanceMode) {
            const QString caption = languageText(TextGroup);
            QString group = m_form->m_pLabInfo1->text();
            if (group.startsWith(caption))
                group.remove(0, caption.size());
            QToolTip::showText(QCursor::pos(), plainToolTip(group));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString ydAISceneAttendanceWid::framePicture() const
{
    return m_mode == FaceMode ? QStringLiteral("faceID/attendance_faceScene")
                              : QStringLiteral("faceID/attendance_faceImage");
}

// The plain fill comes first and the frame picture over it, so transparent parts of the frame show
// the card colour.
void ydAISceneAttendanceWid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kCardFill);
    aisceneframes::draw(p, framePicture(), QRectF(rect()));
}

void ydAISceneAttendanceWid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize size = sizeForMode(m_mode);
    // setFixedSize causes another resize event. That one finds the size already right and does not
    // set it again, which ends the recursion.
    if (this->size() != size)
        setFixedSize(size);
    // Rendered for the mode's size, not the event's, which may still be the old one. A null result
    // leaves the palette untouched.
    const QImage frame = aisceneframes::render(framePicture(), size);
    if (frame.isNull())
        return;
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(QPixmap::fromImage(frame)));
    setPalette(pal);
}
