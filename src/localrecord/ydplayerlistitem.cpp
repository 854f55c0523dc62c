/*
 * Builds a list row and fills it from a recording. setFile determines the kind from the leading
 * bytes, passes it with the path to the file information reader, and turns the result code and
 * JSON reply into the icon, the time text and the stored begin and end. The other setters change
 * the shown texts and icon without reading the file. The row does not remove itself: its button
 * emits remoteCurItem with the row as argument.
 */
#include "ydplayerlistitem.h"

#include "date_text.h"
#include "json_document.h"
#include "localsession.h"
#include "outside_text.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"

#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>

namespace {
// Both begin and end in the reply must have this form; otherwise setFile shows a length of zero.
const QString kRowTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// Fixed texts of the row, not language texts.
const QString kEncryptedText = QStringLiteral("file encrypted");
const QString kInvalidText = QStringLiteral("invalid File");
constexpr int kEncryptedResult = -10;
constexpr int kRowInfoSize = 512;
} // namespace

RecordFileKind recordFileKindOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return RecordFileUnreadable;
    const QByteArray head = f.read(8);
    // The equality compares all eight bytes, while the two tests below look at the first four and
    // accept whatever follows.
    if (head.size() < 8 || head == "ALYDFile")
        return RecordFileOwn;
    if (head.startsWith("IMKH"))
        return RecordFileHikvision;
    if (head.startsWith("DHAV"))
        return RecordFileDahua;
    return RecordFileOwn;
}

// Keeps six significant digits without trailing zeros: 1234567 bytes become "1.17737M", and 1023
// bytes stay "1023B". Because the unit is chosen before rounding, 1048575 bytes read "1024K".
QString playerFileSizeText(qint64 bytes)
{
    constexpr double kG = 1073741824.0, kM = 1048576.0, kK = 1024.0;
    const double s = double(bytes);
    if (s >= kG)
        return QString::number(s / kG, 'g', 6) + QLatin1Char('G');
    if (s >= kM)
        return QString::number(s / kM, 'g', 6) + QLatin1Char('M');
    if (s < kK)
        return QString::number(s, 'g', 6) + QLatin1Char('B');
    return QString::number(s / kK, 'g', 6) + QLatin1Char('K');
}

QString playerSpanText(qint64 seconds)
{
    // The remainder is taken before the cast, so a long span cannot overflow int. 3725 seconds
    // give "01:02:05", and 90000 give "01:00:00" because a full day is dropped. A negative span
    // counts back from midnight.
    return formatTime(QTime(0, 0).addSecs(int(seconds % 86400)), QStringLiteral("hh:mm:ss"));
}

ydPlayerListItem::ydPlayerListItem(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ydPlayerListItem"));
    resize(244, 77);
    setWindowTitle(QStringLiteral("Form"));
    auto *outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    outer->setSpacing(4);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    outer->addLayout(grid, 0, 0);

    m_pLabPic = new QLabel(this);
    m_pLabPic->setObjectName(QStringLiteral("m_pLabPic"));
    m_pLabPic->setMinimumSize(66, 66);
    grid->addWidget(m_pLabPic, 0, 0, 3, 1);
    m_pLabName = new QLabel(this);
    m_pLabName->setObjectName(QStringLiteral("m_pLabName"));
    m_pLabName->setMinimumSize(100, 21);
    m_pLabName->setMaximumWidth(125);
    m_pLabName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(m_pLabName, 0, 1, 1, 2);
    m_pLabTime = new QLabel(this);
    m_pLabTime->setObjectName(QStringLiteral("m_pLabTime"));
    m_pLabTime->setMinimumHeight(21);
    m_pLabTime->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(m_pLabTime, 1, 1);
    m_pLabSize = new QLabel(this);
    m_pLabSize->setObjectName(QStringLiteral("m_pLabSize"));
    m_pLabSize->setMinimumHeight(21);
    m_pLabSize->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(m_pLabSize, 2, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    m_pLabBtnRemote = new YdClientSvgPushBtn(this);
    m_pLabBtnRemote->setObjectName(QStringLiteral("m_pLabBtnRemote"));
    m_pLabBtnRemote->setMinimumSize(40, 40);
    m_pLabBtnRemote->setIconSize(QSize(40, 40));
    m_pLabBtnRemote->setImage(imagePath(QStringLiteral("login/Close")), QString(), 4, 2);
    // Hidden at first; enterEvent and leaveEvent switch it from then on.
    m_pLabBtnRemote->hide();
    grid->addWidget(m_pLabBtnRemote, 0, 3, 3, 1);

    showIcon(QStringLiteral("playback/playeritem"));
    connect(m_pLabBtnRemote, &QPushButton::clicked, this, [this] { emit remoteCurItem(this); });
}

// Remembers the name as well as setting the picture, because iconName() reports it and a pixmap
// does not tell where it came from.
void ydPlayerListItem::showIcon(const QString &name)
{
    m_icon = name;
    m_pLabPic->setPixmap(QPixmap(imagePath(name)));
}

// Returns a reference so that a caller can assign its own reader, which then serves every row.
// While it is empty, setFile calls record_file_get_info.
ydPlayerListItem::FileInfoReader &ydPlayerListItem::fileInfoReader()
{
    static FileInfoReader reader;
    return reader;
}

void ydPlayerListItem::setFile(const QString &path)
{
    QFile f(path);
    // A file that does not open leaves the size text as it was. The information call below is
    // still made, with the kind for unreadable files.
    if (f.open(QIODevice::ReadOnly)) {
        m_pLabSize->setText(playerFileSizeText(f.size()));
        f.close();
    }
    m_path = path;
    m_kind = recordFileKindOf(path);

    // Zeroed, so a reader that writes nothing leaves an empty text and not stray bytes.
    char buffer[kRowInfoSize] = {};
    const FileInfoReader &read = fileInfoReader();
    // The UTF-8 copy of the path lives until this statement ends, so a reader must not keep the
    // pointer after it returns.
    const int result = read ? read(m_kind, path.toUtf8().constData(), buffer, kRowInfoSize, "")
                            : record_file_get_info(m_kind, path.toUtf8().constData(), buffer, kRowInfoSize, "");
    // Encryption has its own result code and must be tested before the general failure test, which
    // would otherwise show the file as invalid.
    if (result == kEncryptedResult) {
        showIcon(QStringLiteral("playback/playerlockitem"));
        m_encrypted = true;
        m_pLabTime->setText(kEncryptedText);
        return;
    }
    if (result != 0) {
        m_pLabTime->setText(kInvalidText);
        return;
    }
    // The length search stops at the buffer's size, so a reply that fills all 512 bytes without a
    // terminator is not read past its end.
    const QJsonObject info = yd::json::parse(QByteArray(buffer, int(qstrnlen(buffer, kRowInfoSize)))).object();
    // A reply that is not a JSON object, or an empty one, leaves the time text unchanged.
    if (info.isEmpty())
        return;
    const QJsonValue end = info.value(QStringLiteral("end time"));
    if (!end.isUndefined() && !end.isNull()) {
        m_endTime = end.toString();
        m_beginTime = info.value(QStringLiteral("begin time")).toString();
        const QDateTime b = parseDateTime(m_beginTime, kRowTimeFormat);
        const QDateTime e = parseDateTime(m_endTime, kRowTimeFormat);
        // A begin of 10:00:00 and an end of 10:05:30 on the same day give 330 seconds, shown as
        // "00:05:30". If either text does not parse, the span is 0 and the row shows "00:00:00".
        m_pLabTime->setText(playerSpanText(b.isValid() && e.isValid() ? b.secsTo(e) : 0));
    } else {
        m_beginMs = 0;
        // Without an end time the reply may still give a length in milliseconds. It is kept for
        // endTimeMs(), and a missing value becomes 0; the row shows the invalid text until
        // setTimeText replaces it.
        m_endMs = quint32(info.value(QStringLiteral("end time millisecond")).toVariant().toULongLong());
        m_pLabTime->setText(kInvalidText);
    }
}

// Shortens a long name in the middle, so its start and its extension stay visible. The width is
// the one at the time of the call; a later resize does not shorten the name anew.
void ydPlayerListItem::setFileName(const QString &name)
{
    const QFontMetrics fm(m_pLabTime->font());
    const int limit = m_pLabTime->width();
    QString shown = name;
    if (fm.horizontalAdvance(name) > limit)
        shown = fm.elidedText(name, Qt::ElideMiddle, limit - fm.horizontalAdvance(QStringLiteral("...")));
    setPlainLabelText(m_pLabName, shown);
}

// Gives the text as shown, which may be the shortened name; filePath() has the full path.
QString ydPlayerListItem::fileName() const { return m_pLabName->text(); }

// Locking gives the row the same look and state as an encrypted result in setFile, without asking
// the reader.
void ydPlayerListItem::setLocked(bool locked)
{
    if (locked) {
        showIcon(QStringLiteral("playback/playerlockitem"));
        m_encrypted = true;
        m_pLabTime->setText(kEncryptedText);
    } else {
        showIcon(QStringLiteral("playback/playeritem"));
    }
}

void ydPlayerListItem::setTimeText(const QString &text) { m_pLabTime->setText(text); }

void ydPlayerListItem::enterEvent(QEvent *event)
{
    m_pLabBtnRemote->show();
    QWidget::enterEvent(event);
}

void ydPlayerListItem::leaveEvent(QEvent *event)
{
    m_pLabBtnRemote->hide();
    QWidget::leaveEvent(event);
}
