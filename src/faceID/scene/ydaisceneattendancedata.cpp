#include "ydaisceneattendancedata.h"

#include "aiscenelook.h"
#include "language_text.h"
#include "outside_text.h"
#include "skin_paths.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolTip>

namespace {

enum : int {
    TextMembers = 1535,
    TextAttended = 1612,
    TextAbsent = 1228,
};

constexpr int kTileWidth = 280;
constexpr int kSwatchMaxWidth = 61;
constexpr int kPictureMaxWidth = 40;
constexpr int kCountWidth = 33;

const char *const kPalette[ydAIsceneAttendancedata::kPaletteSize] = {
    "rgb(0, 51, 102)",    "rgb(228, 51, 51)",  "rgb(133, 123, 255)", "rgb(204, 153, 0)",
    "rgb(153, 51, 153)",  "rgb(102, 104, 0)",  "rgb(51, 102, 204)",  "rgb(102, 153, 0)",
    "rgb(255, 153, 102)", "rgb(0, 204, 102)",  "rgb(51, 0, 51)",     "rgb(0, 153, 153)",
    "rgb(153, 255, 21)",  "rgb(201, 103, 41)", "rgb(102, 102, 153)", "rgb(153, 102, 153)",
};

QString tileTextStyle()
{
    switch (aiSceneLook({AISceneLook::LightOrange, AISceneLook::WhiteGreen, AISceneLook::Graphite})) {
    case AISceneLook::LightOrange: return QStringLiteral("color:#000000;");
    case AISceneLook::WhiteGreen: return QStringLiteral("color:#00b450;");
    case AISceneLook::Graphite: return QStringLiteral("color:#dddddd;");
    default: return QStringLiteral("color:#ffffff;");
    }
}

QLabel *pictureLabel(QWidget *parent, const char *picture, int tip)
{
    auto *l = new QLabel(parent);
    l->setMaximumWidth(kPictureMaxWidth);
    l->setPixmap(QPixmap(imagePath(QLatin1String(picture))));
    l->setToolTip(languageText(tip));
    return l;
}

QLabel *countLabel(QWidget *parent, const QString &style)
{
    auto *l = new QLabel(QStringLiteral(" 0 "), parent);
    l->setFixedWidth(kCountWidth);
    l->setStyleSheet(style);
    return l;
}

} // namespace

ydAIsceneAttendancedata::ydAIsceneAttendancedata(QWidget *parent, const QString &groupName)
    : QWidget(parent), m_groupName(groupName)
{
    const QString style = tileTextStyle();
    m_swatch = new QLabel(this);
    m_swatch->setMaximumWidth(kSwatchMaxWidth);
    m_swatch->setStyleSheet(style);
    m_swatch->setToolTip(plainToolTip(groupName));
    m_swatch->installEventFilter(this);
    m_membersPic = pictureLabel(this, "faceID/attendance_sum", TextMembers);
    m_attendedPic = pictureLabel(this, "faceID/attendance_attend", TextAttended);
    m_absentPic = pictureLabel(this, "faceID/attendance_sbsence", TextAbsent);
    m_membersCount = countLabel(this, style);
    m_attendedCount = countLabel(this, style);
    m_absentCount = countLabel(this, style);

    auto *row = new QHBoxLayout(this);
    row->setSpacing(6);
    for (QWidget *w : {static_cast<QWidget *>(m_swatch), static_cast<QWidget *>(m_membersPic),
                       static_cast<QWidget *>(m_membersCount), static_cast<QWidget *>(m_attendedPic),
                       static_cast<QWidget *>(m_attendedCount), static_cast<QWidget *>(m_absentPic),
                       static_cast<QWidget *>(m_absentCount)})
        row->addWidget(w);
    setFixedWidth(kTileWidth);
}

QString ydAIsceneAttendancedata::paletteColour(int index)
{
    if (index < 0 || index >= kPaletteSize)
        return QLatin1String(kPalette[kPaletteSize - 1]);
    return QLatin1String(kPalette[index]);
}

void ydAIsceneAttendancedata::setData(int members, int attended, int absent, int colourIndex)
{
    m_membersCount->setText(QString::number(members));
    m_attendedCount->setText(QString::number(attended));
    m_absentCount->setText(QString::number(absent));
    if (colourIndex != -1)
        m_swatch->setStyleSheet(QStringLiteral("background-color: %1").arg(paletteColour(colourIndex)));
}

bool ydAIsceneAttendancedata::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_swatch && event->type() == QEvent::Enter) {
        // The group name comes from the recorder: shown as the text it is.
        QToolTip::showText(QCursor::pos(), plainToolTip(m_groupName));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
