#include "ydemaptrackpopup.h"

#include "date_text.h"
#include "dialog_base.h"
#include "language_text.h"
#include "skin_paths.h"
#include "widget_playback_fisheye.h"
#include "ydclientsvgpushbtn.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr const char *kTimeFormat = "MM/dd/yyyy hh:mm:ss";

QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// Whole seconds, local time with the same wall-clock reading.
QDateTime normalised(const QDateTime &t)
{
    const QString fmt = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return parseDateTime(formatDateTime(t, fmt), fmt);
}

} // namespace

YdEmapTrackPopup::YdEmapTrackPopup(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdEmapTrackPopup"));
    resize(430, 430);
    auto *lay = new QVBoxLayout(this);
    lay->setObjectName(QStringLiteral("verticalLayout"));
    lay->setSpacing(6);
    lay->setContentsMargins(6, 6, 6, 6);
    m_TableWidget = new QTableWidget(0, 4, this);
    m_TableWidget->setObjectName(QStringLiteral("m_TableWidget"));
    lay->addWidget(m_TableWidget);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto pageBtn = [this](const char *name, const char *sprite, int tip) {
        auto *b = new YdClientSvgPushBtn(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setImage(imagePath(QString::fromLatin1(sprite), true), QString(), 4, 2);
        b->setToolTip(languageText(tip));
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, &YdEmapTrackPopup::OnPageBtnClicked);
        return b;
    };
    m_BtnFirst = pageBtn("m_BtnFirst", "faceID/first", 2714);
    m_BtnPrev = pageBtn("m_BtnPrev", "faceID/prev", 958);
    m_SpinBoxCurPage = new QSpinBox(this);
    m_SpinBoxCurPage->setObjectName(QStringLiteral("m_SpinBoxCurPage"));
    m_SpinBoxCurPage->setAlignment(Qt::AlignCenter);
    m_SpinBoxCurPage->setMinimumWidth(30);
    m_SpinBoxCurPage->setRange(1, 1);
    m_SpinBoxCurPage->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_SpinBoxCurPage->installEventFilter(this);
    m_LabTotalPage = new QLabel(QStringLiteral("/1"), this);
    m_LabTotalPage->setObjectName(QStringLiteral("m_LabTotalPage"));
    m_BtnNext = pageBtn("m_BtnNext", "faceID/next", 959);
    m_BtnLast = pageBtn("m_BtnLast", "faceID/last", 2715);
    for (QWidget *w : std::initializer_list<QWidget *>{m_BtnFirst, m_BtnPrev, m_SpinBoxCurPage, m_LabTotalPage,
                                                        m_BtnNext, m_BtnLast})
        row->addWidget(w);
    lay->addLayout(row);

    setWindowFlag(Qt::Popup, true);
    setAttribute(Qt::WA_StyledBackground, true);

    m_TableWidget->setHorizontalHeaderLabels(
        {languageText(154), languageText(264), languageText(77), languageText(190)});
    m_TableWidget->verticalHeader()->hide();
    m_TableWidget->setFocusPolicy(Qt::NoFocus);
    m_TableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_TableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    m_TableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_TableWidget->horizontalHeader()->setStretchLastSection(true);
    m_TableWidget->setColumnWidth(0, 20);
    m_TableWidget->setColumnWidth(1, 160);
    m_TableWidget->setColumnWidth(2, 160);
}

YdClientSvgPushBtn *YdEmapTrackPopup::pageButton(const char *name) const
{
    return findChild<YdClientSvgPushBtn *>(QString::fromLatin1(name));
}

void YdEmapTrackPopup::setTrackList(const QList<EmapTrackRecord> &list)
{
    if (list.isEmpty()) {
        m_curChannel = 0;
        m_records.clear();
        m_playIndex.clear();
        m_TableWidget->setRowCount(0);
        return;
    }
    m_records = list;
    int page = list.first().channelId == m_curChannel ? m_curPage : 1;
    m_curChannel = list.first().channelId;
    m_pageCount = (int(m_records.size()) + kPageSize - 1) / kPageSize;
    m_LabTotalPage->setText(QStringLiteral("/%1").arg(m_pageCount));
    m_SpinBoxCurPage->setRange(1, m_pageCount);
    m_curPage = qBound(1, page, m_pageCount);
    m_SpinBoxCurPage->setValue(m_curPage);
    refreshPage();
}

void YdEmapTrackPopup::refreshPage()
{
    m_TableWidget->setRowCount(0);
    m_playIndex.clear();
    if (m_records.isEmpty())
        return;
    const int first = (m_curPage - 1) * kPageSize;
    const int last = qMin(m_curPage * kPageSize, int(m_records.size()));
    for (int i = first; i < last; ++i) {
        const EmapTrackRecord &r = m_records.at(i);
        const int row = m_TableWidget->rowCount();
        m_TableWidget->insertRow(row);
        m_TableWidget->setItem(row, 0, centred(QString::number(i + 1)));
        m_TableWidget->setItem(row, 1, centred(formatDateTimeForLanguage(r.startTime, QLatin1String(kTimeFormat))));
        m_TableWidget->setItem(row, 2, centred(formatDateTimeForLanguage(r.endTime, QLatin1String(kTimeFormat))));
        auto *cell = new QWidget(m_TableWidget);
        auto *cellLay = new QHBoxLayout(cell);
        cellLay->setSpacing(0);
        cellLay->setContentsMargins(0, 0, 0, 0);
        auto *play = new YdClientSvgPushBtn(cell);
        play->setFixedSize(20, 20);
        play->setImage(imagePath(QStringLiteral("playback/TagPlay"), true), QString(), 4, 2);
        play->setToolTip(languageText(190));
        cellLay->addWidget(play);
        connect(play, &QPushButton::clicked, this, &YdEmapTrackPopup::OnPlayBtnClicked);
        m_TableWidget->setCellWidget(row, 3, cell);
        m_playIndex.insert(play, i);
    }
}

void YdEmapTrackPopup::goToPage(int page)
{
    page = qBound(1, page, m_pageCount);
    if (page == m_curPage)
        return;
    m_curPage = page;
    m_SpinBoxCurPage->setValue(page);
    refreshPage();
}

void YdEmapTrackPopup::OnPageBtnClicked()
{
    QObject *s = sender();
    int target = m_curPage;
    if (s == m_BtnFirst)
        target = 1;
    else if (s == m_BtnLast)
        target = m_pageCount;
    else if (s == m_BtnPrev)
        target = m_curPage - 1;
    else if (s == m_BtnNext)
        target = m_curPage + 1;
    goToPage(target);
}

void YdEmapTrackPopup::OnChangePage(int page)
{
    if (page != m_curPage)
        goToPage(page);
}

bool YdEmapTrackPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_SpinBoxCurPage && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            OnChangePage(m_SpinBoxCurPage->value());
    }
    return QWidget::eventFilter(watched, event);
}

void YdEmapTrackPopup::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_SpinBoxCurPage->clearFocus();
}

void YdEmapTrackPopup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int rest = m_TableWidget->width() - m_TableWidget->columnWidth(0) - m_TableWidget->columnWidth(1)
                     - m_TableWidget->columnWidth(2);
    m_TableWidget->setColumnWidth(3, rest);
}

void YdEmapTrackPopup::clipOf(const EmapTrackRecord &r, QDateTime *begin, QDateTime *end)
{
    QDateTime b = subtractSecondsSameDay(r.startTime, 10);
    QDateTime e = r.endTime;
    const qint64 length = b.secsTo(e);
    if (length < 10) {
        const qint64 widen = (10 - length + 1) / 2;
        b = b.addSecs(-widen);
        e = e.addSecs(widen);
    }
    *begin = normalised(b);
    *end = normalised(e);
}

void YdEmapTrackPopup::searchWindowOf(const QDateTime &clipBegin, const QDateTime &clipEnd, QDateTime *begin,
                                      QDateTime *end)
{
    QDateTime b = clipBegin.addSecs(-600);
    if (b.date() < clipBegin.date())
        b = QDateTime(clipBegin.date(), QTime(0, 0, 0), clipBegin.timeSpec());
    QDateTime e = clipEnd.addSecs(600);
    if (e.date() > clipEnd.date())
        e = QDateTime(clipEnd.date(), QTime(23, 59, 59), clipEnd.timeSpec());
    *begin = b;
    *end = e;
}

void YdEmapTrackPopup::OnPlayBtnClicked()
{
    auto *button = qobject_cast<YdClientSvgPushBtn *>(sender());
    if (!button || !m_playIndex.contains(button))
        return;
    const EmapTrackRecord r = m_records.value(m_playIndex.value(button));
    QDateTime clipBegin, clipEnd, windowBegin, windowEnd;
    clipOf(r, &clipBegin, &clipEnd);
    searchWindowOf(clipBegin, clipEnd, &windowBegin, &windowEnd);
    // Only the last play's window is kept: one whose search never answered
    // (its device gone) goes with the next play.
    delete m_lastPlayback;
    auto *view = new Widget_Playback_Fisheye(this, 1);
    view->hide();
    m_lastPlayback = view;
    view->setPlayMode(1);
    view->setTimeRange(clipBegin, clipEnd);
    view->setFixedSize(1027, 768);
    connect(view, &Widget_Playback_Fisheye::getRecSuccess, this, &YdEmapTrackPopup::openFisheyeVideo,
            Qt::QueuedConnection);
    // A camera deleted since finds nothing, like one without its device.
    view->searchRecFile(emaptrack::channelOf(m_channels, r.channelId), 0, windowBegin, windowEnd, 1);
}

Widget_Playback_Fisheye *YdEmapTrackPopup::lastPlayback() const { return m_lastPlayback.data(); }

void YdEmapTrackPopup::openFisheyeVideo(bool b)
{
    auto *view = qobject_cast<Widget_Playback_Fisheye *>(sender());
    if (!view)
        return;
    if (!b) {
        view->deleteLater();
        return;
    }
    view->seekTo(QTime());
    view->hideSidePanel();
    auto *frame = new Dialog_Base(view, languageText(422), parentWidget());
    frame->setWindowModality(Qt::WindowModal);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->raise();
    frame->exec();
}
