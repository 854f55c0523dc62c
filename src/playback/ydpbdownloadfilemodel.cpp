/*
 * Turns a copied list of found records into table rows and keeps two parallel notes of the ticks:
 * a state per row and a list of ticked row numbers. A click on a drawn tick goes from the
 * delegate's editorEvent() through setData(), which updates both notes, resets the model and
 * reports the combined state to the header. The header's own toggle comes back through
 * headerViewStateToTable(), which sets every row at once and reports the total size instead. Row
 * numbers index the record list directly, so setRecords() has to replace all three together.
 */
#include "ydpbdownloadfilemodel.h"

#include "language_text.h"
#include "playbackcontrolsenv.h"
#include "playbackdownloadevents.h"
#include "settingreaders.h"
#include "skin_paths.h"

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// texts: 106 227 264 77 245 265 1010 2769
int fileModel_headerText(int column, bool alt)
{
    // The alternative text set differs only in column 0 and the last column.
    switch (column) {
    case 0:
        return alt ? 227 : 106;
    case 1:
        return 264;
    case 2:
        return 77;
    case 3:
        return 245;
    case 4:
        return 265;
    default:
        return alt ? 2769 : 1010;
    }
}

QString fileModel_timeText(quint16 y, quint8 mo, quint8 d, quint8 h, quint8 mi, quint8 s)
{
    // The fields are printed as they come, without a range check: an all-zero time gives
    // "0000-00-00 00:00:00".
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
}

QColor fileModel_textColour()
{
    return playbackControlFlags().lightTableText ? QColor(221, 221, 221) : QColor(Qt::black);
}

} // namespace

YdPBDownloadFileModel::YdPBDownloadFileModel(QObject *parent) : YdTableModel(parent)
{
    // The flag and the texts are read once here, so a later change of either does not reach the
    // headers of an existing model.
    const bool alt = playbackControlFlags().altDownloadTexts;
    for (int c = 0; c < 6; ++c)
        m_headers << languageText(fileModel_headerText(c, alt));
}

void YdPBDownloadFileModel::setRecords(const QList<recfile_info_t> &records)
{
    beginResetModel();
    m_records = records;
    // One state per record, all 0 (not ticked). data() and setData() index this list with a row
    // checked only against m_records, so the two sizes must stay equal.
    m_state = QVector<int>(records.size(), 0);
    // Old row numbers could lie past the end of the new list, where checkedMiB() would read out of
    // range.
    m_checked.clear();
    endResetModel();
}

double YdPBDownloadFileModel::checkedMiB() const
{
    double total = 0;
    for (int row : m_checked)
        total += double(m_records.at(row).rsp.recordSize) / 1048576.0;
    return total;
}

int YdPBDownloadFileModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_records.size();
}

int YdPBDownloadFileModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 6; }

QVariant YdPBDownloadFileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

Qt::ItemFlags YdPBDownloadFileModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QString YdPBDownloadFileModel::beginText(const RecordDetailRsp &rsp)
{
    QString text = fileModel_timeText(rsp.startYear, rsp.startMonth, rsp.startDay, rsp.startHour, rsp.startMinute,
                                      rsp.startSecond);
    // Offset 11 is just behind "yyyy-MM-dd ", so mark 1 turns "2024-03-10 01:30:00" into
    // "2024-03-10 DST1-01:30:00". Other values leave the text unmarked.
    if (rsp.reserved1 == 1 || rsp.reserved1 == 2)
        text.insert(11, QStringLiteral("DST%1-").arg(rsp.reserved1));
    return text;
}

QString YdPBDownloadFileModel::endText(const RecordDetailRsp &rsp)
{
    return fileModel_timeText(rsp.endYear, rsp.endMonth, rsp.endDay, rsp.endHour, rsp.endMinute, rsp.endSecond);
}

QVariant YdPBDownloadFileModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_records.size())
        return QVariant();
    const recfile_info_t &r = m_records.at(index.row());
    const QString dateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 1:
            return localizedDateText(beginText(r.rsp), dateFormat);
        case 2:
            return localizedDateText(endText(r.rsp), dateFormat);
        case 3:
            // Bytes to MiB with two decimals: 1572864 bytes show as "1.50M".
            return QString::asprintf("%0.2fM", double(r.rsp.recordSize) / 1048576.0);
        case 4:
            // texts: 773 774
            return languageText(playbackdownloads::stateTextId(m_state.at(index.row()), true));
        default:
            return QVariant();
        }
    }
    if (role == Qt::ForegroundRole && index.column() == 4)
        return fileModel_textColour();
    // The tick has its own role, and Qt::CheckStateRole yields nothing, so the base delegate
    // neither draws nor toggles a second check box.
    if (role == kTickRole && index.column() == 0)
        return m_checked.contains(index.row());
    return QVariant();
}

bool YdPBDownloadFileModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != kTickRole)
        return YdTableModel::setData(index, value, role);
    if (!index.isValid() || index.row() >= m_records.size())
        return false;
    const int row = index.row();
    // 2 is the value of Qt::Checked; any other value unticks the row.
    if (value.toInt() == 2) {
        // A repeated tick must not add the row twice, or its size would count double and the
        // comparison with the record count below would be wrong.
        if (!m_checked.contains(row))
            m_checked.append(row);
        m_state[row] = DownloadState::Queued;
    } else {
        m_checked.removeOne(row);
        m_state[row] = DownloadState::NotQueued;
    }
    beginResetModel();
    endResetModel();
    // Values follow Qt::CheckState. With three records, no tick gives 0, one or two give 1
    // (partial), three give 2.
    const int state = m_checked.isEmpty() ? 0 : m_checked.size() == m_records.size() ? 2 : 1;
    emit checkStateToHeaderView(state);
    return true;
}

void YdPBDownloadFileModel::headerViewStateToTable(int state)
{
    // Starting from an empty list avoids duplicates of rows ticked one by one before; after a full
    // tick the list is in row order.
    m_checked.clear();
    double total = 0;
    for (int row = 0; row < m_records.size(); ++row) {
        m_state[row] = state == 2 ? DownloadState::Queued : DownloadState::NotQueued;
        if (state == 2) {
            total += double(m_records.at(row).rsp.recordSize) / 1048576.0;
            m_checked.append(row);
        }
    }
    // Sent once states and ticks are complete, so a receiver that calls checkedMiB() gets the
    // matching sum. checkStateToHeaderView() is not emitted, as the change came from the header.
    emit updateSelectFileSizeReq(state == 2 && total > 0 ? total : 0.0);
    beginResetModel();
    endResetModel();
}

// paint() and editorEvent() both use this rectangle, which keeps the clickable area equal to the
// drawn one. A 14x14 indicator in a 100x30 cell at (0, 0) lands at x = 25 - 7 = 18, y = 15 - 7 =
// 8.
QRect checkBoxRect(const QStyleOptionViewItem &option)
{
    QStyleOptionButton button;
    const QRect r = QApplication::style()->subElementRect(QStyle::SE_CheckBoxIndicator, &button);
    const QRect &cell = option.rect;
    return QRect(QPoint(cell.x() + cell.width() / 4 - r.width() / 2, cell.y() + cell.height() / 2 - r.height() / 2),
                 r.size());
}

void YdPBDownloadFileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    // The base goes first, since its cell background would otherwise cover the tick and number.
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() != 0)
        return;
    const bool ticked = index.data(YdPBDownloadFileModel::kTickRole).toBool();
    QStyleOptionButton button;
    button.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
    button.iconSize = QSize(14, 14);
    button.icon = QIcon(imagePath(ticked ? QStringLiteral("playback/Checkbox_selected")
                                         : QStringLiteral("playback/Checkbox_unselected")));
    button.rect = checkBoxRect(option);
    // Only the label part of a push button is drawn, which gives the icon without a button frame.
    QApplication::style()->drawControl(QStyle::CE_PushButtonLabel, &button, painter);
    QRect number = button.rect.translated(button.rect.width() + 5, -2);
    number.setSize(QSize(50, 20));
    // The painter is shared with the cells drawn next, so the pen change must not outlast this
    // one.
    painter->save();
    painter->setPen(playbackControlFlags().lightTableText ? QColor(221, 221, 221) : QColor(Qt::black));
    painter->drawText(number, QString::number(index.row() + 1));
    painter->restore();
}

bool YdPBDownloadFileDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                           const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!model || !index.isValid())
        return false;
    if (index.column() == 0 && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (!checkBoxRect(option).contains(mouse->pos()))
                return QStyledItemDelegate::editorEvent(event, model, option, index);
            const bool ticked = index.data(YdPBDownloadFileModel::kTickRole).toBool();
            // setData() resets the model, so the index is stale afterwards and must not be used
            // again before returning.
            model->setData(index, ticked ? 0 : 2, YdPBDownloadFileModel::kTickRole);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
