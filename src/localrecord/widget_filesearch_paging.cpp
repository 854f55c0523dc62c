/*
 * Lets the user pick a page of a result list and tells the listener which page to open. The spin
 * box holds the page counted from 1; a change of it rewrites the "page/pages" label and emits the
 * page counted from 0. setPages and reset write the spin box with its signals blocked, so neither
 * asks for a page on its own.
 */
#include "widget_filesearch_paging.h"

#include "language_text.h"
#include "widgets_env.h"
#include "ydclientsvgpushbtn.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {
constexpr int kFirstPageText = 1030;
constexpr int kLastPageText = 1031;
} // namespace

Widget_FileSearch_Paging::Widget_FileSearch_Paging(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Widget_FileSearch_Paging"));
    resize(191, 36);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *outer = new QHBoxLayout;
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setSpacing(15);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    m_begin = new YdClientSvgPushBtn(this);
    m_begin->setObjectName(QStringLiteral("beginBtn"));
    m_begin->setMinimumSize(32, 32);
    m_spin = new QSpinBox(this);
    m_spin->setObjectName(QStringLiteral("spinBox"));
    m_spin->setMinimumSize(42, 25);
    m_end = new YdClientSvgPushBtn(this);
    m_end->setObjectName(QStringLiteral("endBtn"));
    m_end->setMinimumSize(32, 32);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    row->addWidget(m_begin);
    row->addWidget(m_spin);
    row->addWidget(m_end);
    row->addWidget(m_label);
    outer->addLayout(row);
    grid->addLayout(outer, 0, 0);

    m_spin->setRange(0, 0);
    m_label->hide();
    {
        const QSignalBlocker block(m_spin);
        m_spin->setValue(0);
    }
    m_begin->setToolTip(languageText(kFirstPageText));
    m_begin->setImage(wImage(QStringLiteral("playback/LeftTimeline")), QString(), 4, 2);
    m_end->setToolTip(languageText(kLastPageText));
    m_end->setImage(wImage(QStringLiteral("playback/faster_nor")), QString(), 4, 2);
    m_begin->setCheckable(true);
    m_end->setCheckable(true);
    // Both end buttons start hidden and nothing in this class shows them again; beginButton() and
    // endButton() let an owner do so.
    m_begin->hide();
    m_end->hide();
    connect(m_end, &QPushButton::clicked, this, &Widget_FileSearch_Paging::openLastPage);
    connect(m_begin, &QPushButton::clicked, this, &Widget_FileSearch_Paging::openFirstPage);
    connect(m_spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &Widget_FileSearch_Paging::SpinBoxValueChange);
}

void Widget_FileSearch_Paging::setPages(int n)
{
    if (n <= 0) {
        reset();
        return;
    }
    pageCount = n;
    firstPage = 1;
    // The grid keeps its page when the count changes (a removal, a resize),
    // clamped to the new count: so does the control, or it would read "1/n"
    // over another page. After a reset (a new search) both start at 1.
    const int page = qBound(1, m_spin->value(), n);
    m_label->setText(QStringLiteral("%1/%2").arg(page).arg(n));
    m_label->setVisible(true);
    // Narrowing the range can clamp the value, and setValue can change it; unblocked, either would
    // run SpinBoxValueChange and request a page.
    const QSignalBlocker block(m_spin);
    m_spin->setRange(1, n);
    m_spin->setValue(page);
}

void Widget_FileSearch_Paging::SpinBoxValueChange(int value)
{
    // With 8 pages, a value of 3 shows "3/8" and asks for page 2.
    m_label->setText(QStringLiteral("%1/%2").arg(value).arg(pageCount));
    emit openPage(value - 1);
}

void Widget_FileSearch_Paging::reset()
{
    m_label->hide();
    const QSignalBlocker block(m_spin);
    // The minimum has to fall first: after setPages it is 1, and setValue(0) would be clamped to
    // 1. The 0 left here is what makes the next setPages start at page 1.
    m_spin->setMinimum(0);
    m_spin->setValue(0);
}
