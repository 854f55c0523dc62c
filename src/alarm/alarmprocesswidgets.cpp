/*
 * Shows and collects the handling comments of an alarm. The pop-up cuts its text to kMaxChars
 * while it is typed, emits submitComments for a text that is not empty and then hides. Each row of
 * the list is a QListWidgetItem, which keeps user and comment as data, plus a YdProcessListItem
 * widget that draws them. The two depend on each other for the row height: the widget wraps its
 * comment anew on every resize and writes the height it needs back into the item's size hint.
 */
#include "alarmprocesswidgets.h"

#include "alarm_modelitem.h"
#include "date_text.h"
#include "language_text.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QTextDocument>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Qt::Popup makes this a window of its own even with a parent, and a click outside closes it,
// which closeEvent() turns into a hide.
YdAlarmProcess::YdAlarmProcess(QWidget *parent)
    : QWidget(parent, Qt::Popup)
{
    setFixedSize(270, 150);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 9, 12, 9);
    m_label = new QLabel(languageText(2793), this);
    m_edit = new QTextEdit(this);
    m_edit->setFixedSize(240, 80);
    m_edit->setPlaceholderText(languageText(2794));
    m_edit->setAcceptRichText(false);
    m_button = new QPushButton(languageText(2795), this);
    m_button->setObjectName(QStringLiteral("tablebtn"));
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_button);
    layout->addLayout(row);
    connect(m_edit, &QTextEdit::textChanged, this, &YdAlarmProcess::limitText);
    connect(m_button, &QPushButton::clicked, this, &YdAlarmProcess::submit);
}

void YdAlarmProcess::showEvent(QShowEvent *event)
{
    // Each showing starts empty, so a text left over from one alarm is not submitted for another.
    m_edit->clear();
    activateWindow();
    setFocusProxy(m_edit);
    m_edit->setFocus();
    QWidget::showEvent(event);
}

void YdAlarmProcess::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}

void YdAlarmProcess::limitText()
{
    const QString text = m_edit->toPlainText();
    if (text.size() <= kMaxChars)
        return;
    // setPlainText() emits textChanged, which would call this slot again from inside itself.
    const QSignalBlocker block(m_edit);
    // The first 100 characters stay: a paste that brings the text to 103 costs the last three,
    // wherever it went in.
    m_edit->setPlainText(text.left(kMaxChars));
    // setPlainText() puts the cursor at the start; typing has to go on at the end.
    m_edit->moveCursor(QTextCursor::End);
}

void YdAlarmProcess::submit()
{
    const QString text = m_edit->toPlainText();
    // Only a text of length zero is refused, and the pop-up then stays open; blanks count as text.
    if (text.isEmpty()) {
        m_edit->setFocus(Qt::OtherFocusReason);
        QToolTip::showText(m_edit->mapToGlobal(QPoint(0, 0)), languageText(2796), m_edit);
        return;
    }
    emit submitComments(text);
    hide();
}

namespace {
constexpr int kUserRole = Qt::UserRole + 1;
constexpr int kCommentRole = Qt::UserRole + 2;

// Names and comments are shown as typed, never read as markup.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The height of `text` in a read-only box of `width` whose lines break at
// word boundaries, or anywhere when one word is wider than the box.
int wrappedHeight(const QTextEdit *box, int width)
{
    // Measures in a scratch document, so the box's own layout stays untouched.
    QTextDocument doc;
    doc.setDefaultFont(box->font());
    doc.setDocumentMargin(box->document()->documentMargin());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    doc.setPlainText(box->toPlainText());
    // The frame takes room on both sides: with a frame of 1 and a width of 200 the text wraps at
    // 198, and 2 is added to the height.
    const int frame = 2 * box->frameWidth();
    // A negative text width would mean no wrapping at all, so a very narrow box is measured at 1.
    doc.setTextWidth(std::max(1, width - frame));
    return int(std::ceil(doc.size().height())) + frame;
}

int oneLineHeight(const QFont &font)
{
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setPlainText(QStringLiteral("1"));
    return int(doc.size().height());
}
} // namespace

YdProcessListItem::YdProcessListItem(const AlarmProcessRecord &record, QListWidgetItem *item, QListWidget *)
    : m_item(item)
{
    m_user = plainLabel(record.user, this);
    m_time = plainLabel(formatDateTimeForLanguage(record.time, QStringLiteral("yyyy-MM-dd hh:mm:ss")), this);
    m_comment = new QTextEdit(this);
    m_comment->setObjectName(QStringLiteral("Process"));
    m_comment->setReadOnly(true);
    m_comment->setAcceptRichText(false);
    m_comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_comment->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A comment may be one long word: it breaks anywhere rather than be cut off.
    m_comment->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_comment->setPlainText(record.comment);
    m_comment->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_comment->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *v = new QVBoxLayout(this);
    v->setSpacing(kSpacing);
    v->setContentsMargins(9, kSpacing / 2, 9, kSpacing / 2);
    auto *head = new QHBoxLayout;
    head->addWidget(m_user);
    head->addStretch();
    head->addWidget(m_time);
    v->addLayout(head);
    v->addWidget(m_comment);
    {
        // A first estimate without a text width: only the comment's own line breaks count until
        // resizeEvent() knows the real width.
        QTextDocument doc;
        doc.setDefaultFont(m_comment->font());
        doc.setPlainText(record.comment);
        m_comment->setFixedHeight(int(std::ceil(doc.size().height())) + 8);
    }
    // 2 * kSpacing is the 6 between head and comment plus the top and bottom margins of 3 each.
    if (m_item)
        m_item->setSizeHint(QSize(0, oneLineHeight(font()) + 2 * kSpacing + m_comment->height()));
}

void YdProcessListItem::resizeEvent(QResizeEvent *event)
{
    // 18 is the left and right margin of 9 each, so an entry 300 wide leaves 282 for the comment.
    const int inner = std::max(1, event->size().width() - 18);
    m_comment->setFixedHeight(wrappedHeight(m_comment, inner));
    if (m_item)
        m_item->setSizeHint(QSize(0, oneLineHeight(font()) + 2 * kSpacing + m_comment->height()));
    QWidget::resizeEvent(event);
}

YdProcessListWidget::YdProcessListWidget(QWidget *parent)
    : QListWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Entries follow the list's width so that comments wrap inside it: a
    // list that wraps lays its rows out again when only its width changes.
    setResizeMode(QListView::Adjust);
    setWordWrap(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void YdProcessListWidget::insertAt(int row, const AlarmProcessRecord &record)
{
    auto *item = new QListWidgetItem;
    item->setData(kUserRole, record.user);
    item->setData(kCommentRole, record.comment);
    // The item must be in the list before setItemWidget(), which needs its row to attach the
    // widget.
    insertItem(row, item);
    setItemWidget(item, new YdProcessListItem(record, item, this));
}

void YdProcessListWidget::appendProcess(const AlarmProcessRecord &record) { insertAt(count(), record); }

void YdProcessListWidget::prependProcess(const AlarmProcessRecord &record) { insertAt(0, record); }

void YdProcessListWidget::clearProcesses()
{
    while (count() > 0) {
        // The entry goes first, while the view still knows it as the row's.
        delete itemWidget(item(0));
        // takeItem() hands the item to the caller, so it has to be deleted here.
        delete takeItem(0);
    }
}

void YdProcessListWidget::appendRecord(const QString &user, const QString &comment, const QString &time)
{
    // The text must follow the pattern given here, the one the entry also uses to show the time.
    appendProcess(AlarmProcessRecord{user, comment, parseDateTime(time, QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
}

void YdProcessListWidget::insertRecordFirst(const QString &user, const QString &comment, const QString &time)
{
    prependProcess(
        AlarmProcessRecord{user, comment, parseDateTime(time, QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
}

QString YdProcessListWidget::commentAt(int row) const
{
    const QListWidgetItem *it = item(row);
    return it ? it->data(kCommentRole).toString() : QString();
}

QString YdProcessListWidget::userAt(int row) const
{
    const QListWidgetItem *it = item(row);
    return it ? it->data(kUserRole).toString() : QString();
}

YdProcessListItem *YdProcessListWidget::entryAt(int row) const
{
    QListWidgetItem *it = item(row);
    return it ? qobject_cast<YdProcessListItem *>(itemWidget(it)) : nullptr;
}
