#include "alarmprocesswidgets.h"

#include "language_text.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

YdAlarmProcess::YdAlarmProcess(QWidget *parent)
    : QWidget(parent, Qt::Popup)
{
    setFixedSize(270, 150);
    auto *layout = new QVBoxLayout(this);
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
    QWidget::showEvent(event);
    m_edit->clear();
    m_edit->setFocus();
}

void YdAlarmProcess::limitText()
{
    const QString text = m_edit->toPlainText();
    if (text.size() <= kMaxChars)
        return;
    const QSignalBlocker block(m_edit);
    m_edit->setPlainText(text.left(kMaxChars));
    m_edit->moveCursor(QTextCursor::End);
}

void YdAlarmProcess::submit()
{
    const QString text = m_edit->toPlainText();
    if (text.isEmpty()) {
        m_edit->setFocus();
        QToolTip::showText(m_edit->mapToGlobal(QPoint(0, m_edit->height())), languageText(2796), m_edit);
        return;
    }
    emit submitComments(text);
    hide();
}

namespace {
constexpr int kUserRole = Qt::UserRole + 1;
constexpr int kCommentRole = Qt::UserRole + 2;
} // namespace

YdProcessListWidget::YdProcessListWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QListWidget(this);
    m_list->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_list);
}

void YdProcessListWidget::insertAt(int row, const QString &user, const QString &comment, const QString &time)
{
    auto *item = new QListWidgetItem;
    item->setData(kUserRole, user);
    item->setData(kCommentRole, comment);
    m_list->insertItem(row, item);
    // The row widget: user and time above the comment.
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(4, 2, 4, 2);
    // Names and comments are shown as typed, never read as markup.
    const auto plain = [w](const QString &s) {
        auto *l = new QLabel(s, w);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    auto *head = new QHBoxLayout;
    head->addWidget(plain(user));
    head->addStretch();
    head->addWidget(plain(time));
    v->addLayout(head);
    auto *text = plain(comment);
    text->setWordWrap(true);
    v->addWidget(text);
    item->setSizeHint(w->sizeHint());
    m_list->setItemWidget(item, w);
}

void YdProcessListWidget::appendRecord(const QString &user, const QString &comment, const QString &time)
{
    insertAt(m_list->count(), user, comment, time);
}

void YdProcessListWidget::insertRecordFirst(const QString &user, const QString &comment, const QString &time)
{
    insertAt(0, user, comment, time);
}

void YdProcessListWidget::clearRecords()
{
    // QListWidget::clear deletes the items and the row widgets set on them.
    m_list->clear();
}

int YdProcessListWidget::count() const { return m_list->count(); }

QString YdProcessListWidget::commentAt(int row) const
{
    const QListWidgetItem *item = m_list->item(row);
    return item ? item->data(kCommentRole).toString() : QString();
}

QString YdProcessListWidget::userAt(int row) const
{
    const QListWidgetItem *item = m_list->item(row);
    return item ? item->data(kUserRole).toString() : QString();
}

YdFacePicWidget::YdFacePicWidget(QWidget *parent)
    : QWidget(parent)
{
}

void YdFacePicWidget::setPicData(const QByteArray &bytes)
{
    m_bytes = bytes;
    update();
}

void YdFacePicWidget::setPicPath(const QString &path)
{
    m_path = path;
    update();
}

void YdFacePicWidget::paintEvent(QPaintEvent *)
{
    QImage image;
    if (!m_path.isEmpty())
        image.load(m_path);
    else if (!m_bytes.isEmpty())
        image.loadFromData(m_bytes);
    if (image.isNull())
        return;
    QPainter p(this);
    p.drawImage(rect(), image);
}
