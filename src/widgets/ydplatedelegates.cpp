/*
 * Draws buttons, status pictures, progress bars and links directly into table cells and answers
 * the mouse there. The buttons the delegates own are not placed in the view; they are handed to
 * the painting helpers. Painting and mouse handling call the same buttonRect, so a change to the
 * layout moves the picture and its clickable area together. What a cell shows is read from model
 * roles on each paint, while clicks leave as signals carrying the row or, for a path, go to a
 * folder opener that can be replaced.
 */
#include "ydplatedelegates.h"

#include "hovercursor.h"
#include "rowbuttonpainter.h"
#include "sspushbutton.h"
#include "widgets_env.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTextOption>
#include <QToolTip>
#include <QUrl>

namespace {

ydPBBackUpRecordDelegate::FolderOpener &folderOpener()
{
    // Created on first use and shared by all backup delegates; the reference returned lets
    // setFolderOpener replace it.
    static ydPBBackUpRecordDelegate::FolderOpener f = [](const QString &path) {
        // The desktop's file manager, with the file selected.
        QProcess::startDetached(QStringLiteral("dbus-send"), ydPBBackUpRecordDelegate::showItemsArguments(path));
    };
    return f;
}

} // namespace

QStringList ydPBBackUpRecordDelegate::showItemsArguments(const QString &path)
{
    // dbus-send splits an array argument at its commas: a comma of the path
    // goes percent-encoded, so that the file manager gets one whole URI.
    QString uri = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded));
    // Full encoding leaves a comma as it is, because commas are legal in a URI. A file named
    // "a,b.avi" is passed on as "a%2Cb.avi".
    uri.replace(QLatin1Char(','), QLatin1String("%2C"));
    // The arguments go to the program as a list without a shell, so no quoting is needed.
    // ShowItems expects an array of URIs followed by a start-up id, hence the two typed values at
    // the end.
    return {QStringLiteral("--session"), QStringLiteral("--dest=org.freedesktop.FileManager1"),
            QStringLiteral("--type=method_call"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1.ShowItems"), QStringLiteral("array:string:") + uri,
            QStringLiteral("string:")};
}

void paintCellProgress(QPainter *painter, const QStyleOptionViewItem &option, int value)
{
    const QRect r = option.rect;
    QStyleOptionProgressBar bar;
    // Takes font, palette and state from the view; an option without a widget keeps the defaults.
    if (option.widget)
        bar.initFrom(option.widget);
    // Eight pixels stay free on each side: a cell of 120 by 40 gets a bar of 104 by 24.
    bar.rect = QRect(r.x() + 8, r.y() + 8, r.width() - 16, r.height() - 16);
    bar.minimum = 0;
    bar.maximum = 100;
    // The value is used as a percentage and is not clamped here, so callers pass 0 to 100.
    bar.progress = value;
    bar.text = QStringLiteral("%1%").arg(value);
    bar.textAlignment = Qt::AlignCenter;
    bar.textVisible = true;
    painter->save();
    painter->setPen(Qt::black);
    // Never shown; it gives the style a widget of the matching type, so that style sheet rules for
    // progress bars can apply.
    QProgressBar widget;
    QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter, &widget);
    painter->restore();
}

// ---- plate search ----

YdLicensePlateDelegate::YdLicensePlateDelegate()
    : YdRoleCheckDelegate(Qt::UserRole + 127, true, nullptr)
{
}

bool YdLicensePlateDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    // Only clicks concern the check box; keys and moves stay with the view
    // (its keyboard search among the plates).
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick)
        return false;
    return YdRoleCheckDelegate::editorEvent(event, model, option, index);
}

// ---- plate list ----

ydLPDelegate::ydLPDelegate(int mode, QObject *parent)
    : YdRowCheckDelegate(Qt::CheckStateRole, parent)
    , m_edit(makeButton("Equipmentmanagement/Edit"))
    , m_mode(mode)
{
    // Has no parent, so the destructor must delete it.
    m_status = new QPushButton;
    m_status->setStyleSheet(QStringLiteral("background: transparent;"));
    // The order is the status value, 0 to 3, and has to stay in step with the texts in statusTip.
    const char *names[4] = {"faceID/Lp_Init", "faceID/Lp_Uploading", "faceID/Lp_Failed", "faceID/Lp_Success"};
    for (int i = 0; i < 4; ++i)
        m_pictures[i] = QIcon(wImage(QLatin1String(names[i])));
}

ydLPDelegate::~ydLPDelegate()
{
    delete m_edit;
    delete m_status;
}

QRect ydLPDelegate::buttonRect(const QRect &r)
{
    // Centres a 25 pixel square: a cell of 100 by 40 at the origin puts it at 37, 7.
    return QRect(r.x() + (r.width() - 25) / 2, r.y() + (r.height() - 25) / 2, 25, 25);
}

QString ydLPDelegate::statusTip(int status)
{
    static const char *tips[4] = {"Not Import", "Importing", "Import failed", "successfully Imported"};
    // A status outside 0 to 3 is treated as 0, the same choice that paint makes for the picture.
    return QLatin1String(tips[status >= 0 && status <= 3 ? status : 0]);
}

void ydLPDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The ordinary cell goes first, because the button is painted over it.
    paintWithoutFocus(this, painter, option, index);
    const QRect r = buttonRect(option.rect);
    if (index.column() == editColumn()) {
        // One press state and one mouse position serve all rows; the contains test tells the row
        // under the pointer from the others.
        drawButton(painter, r, m_edit, m_pressState, r.contains(m_lastPos));
    } else if (m_mode != 0 && index.column() == 1) {
        const int status = index.data(StatusRole).toInt();
        QStyleOptionButton b;
        b.rect = r;
        b.state = QStyle::State_Enabled;
        if (status == 0)
            b.state |= QStyle::State_Off;
        b.icon = m_pictures[status >= 0 && status <= 3 ? status : 0];
        b.iconSize = QSize(25, 25);
        paintRowButton(painter, m_status, b);
    }
}

bool ydLPDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    if (!index.isValid() || !model->flags(index).testFlag(Qt::ItemIsEnabled))
        return false;
    // Dropped on each event and shown again below only while the pointer is over the edit button,
    // so the hand disappears when the pointer moves off it.
    hovercursor::hideHand();
    // The plate list's check box toggles whatever flags the cell has.
    if (toggleRowCheck(event, model, option, index, true, false))
        return true;
    const QEvent::Type t = event->type();
    // This test must come before the cast, which is valid only for mouse events.
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseMove)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    const bool inside = buttonRect(option.rect).contains(me->pos());
    if (m_mode != 0 && index.column() == 1) {
        m_lastPos = me->pos();
        // Moves without a pressed button arrive only if the view has mouse tracking on; the tip
        // stays for 3000 milliseconds.
        if (t == QEvent::MouseMove && inside)
            QToolTip::showText(me->globalPos(), statusTip(model->index(index.row(), 1).data(StatusRole).toInt()), nullptr,
                               QRect(), 3000);
    } else if (index.column() == editColumn()) {
        m_lastPos = me->pos();
        // The state is -1 at rest, 0 while hovering and 1 while pressed. Starting from -1 on each
        // event clears a press once the pointer moves or the button is released.
        m_pressState = -1;
        if (t == QEvent::MouseButtonPress && me->button() == Qt::LeftButton && inside) {
            m_pressState = 1;
        } else if (t == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton && inside) {
            // Sent on release; the press only changes how the button looks.
            emit EditLPinfo(index.row());
        } else if (t == QEvent::MouseMove && inside) {
            hovercursor::showHand(option.widget);
            m_pressState = 0;
        }
    }
    // Edit clicks also return false, so the view still does its own handling, such as selecting
    // the row.
    return false;
}

// ---- record backups ----

ydPBBackUpRecordDelegate::ydPBBackUpRecordDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
    // Neither button has a parent; both live until the destructor deletes them.
    m_stop = new SSPushButton;
    m_stop->setImageStrip(wImage(QStringLiteral("playback/Stop")), 3, 48, 6, 0);
    m_delete = new SSPushButton;
    m_delete->setImageStrip(wImage(QStringLiteral("playback/ClearSmart")), 3, 48, 6, 0);
}

ydPBBackUpRecordDelegate::~ydPBBackUpRecordDelegate()
{
    delete m_stop;
    delete m_delete;
}

void ydPBBackUpRecordDelegate::setFolderOpener(FolderOpener opener)
{
    // Takes effect for all backup delegates at once. An empty function turns opening off, since
    // editorEvent tests it before the call.
    folderOpener() = std::move(opener);
}

QRect ydPBBackUpRecordDelegate::buttonRect(const QRect &r, bool running, int i)
{
    const int n = running ? 2 : 1;
    // Centres one or two 48 pixel buttons with a gap of 5. In a cell 200 wide at x 0, a running
    // record has them at 49 and 102, and a finished one has its single button at 76.
    const int left = r.x() + (r.width() - n * 48 - (n - 1) * 5) / 2;
    return QRect(left + i * (48 + 5), r.y() + (r.height() - 48) / 2, 48, 48);
}

void ydPBBackUpRecordDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintWithoutFocus(this, painter, option, index);
    const QRect r = option.rect;
    switch (index.column()) {
    case ProgressColumn: {
        const QVariant v = index.data(ProgressRole);
        // Without a value the cell stays empty, whereas a value of 0 draws a bar with "0%".
        if (!v.isNull())
            paintCellProgress(painter, option, v.toInt());
        break;
    }
    case ButtonColumn: {
        const bool running = index.data(RunningRole).toBool();
        // Button 0 deletes and is there for each record; button 1 stops and exists only while the
        // record runs. editorEvent relies on this order.
        for (int i = 0; i < (running ? 2 : 1); ++i) {
            QStyleOptionButton b;
            b.rect = buttonRect(r, running, i);
            b.state = QStyle::State_Enabled;
            b.iconSize = QSize(48, 48);
            paintRowButton(painter, i == 0 ? m_delete : m_stop, b);
        }
        break;
    }
    case PathColumn: {
        const QVariant v = index.data(PathRole);
        if (v.isNull())
            break;
        const QRect t(r.x() + 8, r.y() + 8, r.width() - 16, r.height() - 16);
        painter->save();
        // A link, in the links' colour of the view's palette.
        painter->setPen(QPen(option.palette.color(QPalette::Link), 1));
        // Shortened in the middle, so that both the start of the path and the file name at its end
        // stay readable.
        painter->drawText(t, painter->fontMetrics().elidedText(v.toString(), Qt::ElideMiddle, t.width()), QTextOption());
        // The underline is drawn by hand along the bottom of the inset area and spans its full
        // width, however short the text is.
        painter->drawLine(t.bottomLeft(), t.bottomRight());
        painter->restore();
        break;
    }
    default:
        break;
    }
}

bool ydPBBackUpRecordDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                           const QModelIndex &index)
{
    if (!model || !index.isValid())
        return false;
    const QEvent::Type t = event->type();
    if (index.column() == ButtonColumn && t == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        // Read at the time of the click, so the clickable areas follow the record's current state.
        const bool running = index.data(RunningRole).toBool();
        for (int i = 0; i < (running ? 2 : 1); ++i)
            if (me->button() == Qt::LeftButton && buttonRect(option.rect, running, i).contains(me->pos()))
                emit SendStopOrDeleteRecordSig(index.row(), i == 0);
    } else if (index.column() == PathColumn && t == QEvent::MouseButtonPress) {
        const QVariant v = index.data(PathRole);
        // A press anywhere in the cell counts, not just one on the text; a row without a path does
        // nothing.
        if (!v.isNull() && !v.toString().isEmpty() && folderOpener())
            folderOpener()(v.toString());
    }
    // The base class gets handled events too, and its answer is what the view sees.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
