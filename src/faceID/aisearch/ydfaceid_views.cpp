// The tab's result grid and compare strip (made by the features, or plain
// defaults), and the result pager.
#include "ydfaceid.h"

#include "aisearchhooks.h"
#include "alarmprocesswidgets.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydcomparepicwidget.h"
#include "ydchanneldata.h"
#include "ydfaceplaybackwidget.h"
#include "ydlineedit.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>

namespace {

constexpr int kViewsTextVideoPlaying = 1260;
constexpr int kTextBadPage = 192;
constexpr int kTextStopTrackFirst = 604;

// The strip the tree has: one picture per record, each with its check box.
void showOnStrip(QWidget *strip, const QList<QJsonObject> &records, const QStringList &keys)
{
    // The strip may come from a maker registered elsewhere. For a widget of another type the cast
    // gives null and nothing is shown.
    if (auto *s = qobject_cast<YdComparePicWidget *>(strip))
        s->addPicList(records, true, keys);
}

void stripChecks(QWidget *strip, int &total, QList<QJsonObject> &checked)
{
    auto *s = qobject_cast<YdComparePicWidget *>(strip);
    // With a strip of another type the total is 0 and `checked` stays as the caller passed it.
    total = s ? s->count() : 0;
    if (s)
        s->getPicList(checked, true);
}

} // namespace

void YdFaceID::initViews()
{
    Form &f = *ui;
    YdFaceIDFeatures &features = YdFaceIDFeatures::get();
    // The maker, the show function and the check reader are set as a set, and only when no maker
    // is registered, so the two defaults that cast to YdComparePicWidget go with a strip of that
    // type. They are stored in the shared features, so the next tab finds a maker and skips this
    // block.
    if (!features.makeCompareStrip) {
        features.makeCompareStrip = [](YdFaceID *, QWidget *parent) -> QWidget * {
            return new YdComparePicWidget(parent);
        };
        features.showComparePictures = showOnStrip;
        features.comparePictureChecks = stripChecks;
    }
    f.m_pComparePic = features.makeCompareStrip(this, f.scrollArea);
    f.m_pComparePic->setObjectName(QStringLiteral("m_pComparePic"));
    f.scrollArea->setWidget(f.m_pComparePic);
    // Until the picture grid is there, its place stays empty.
    f.m_pSearchPic = features.makeResultGrid ? features.makeResultGrid(this, f.scrollArea_Search)
                                             : new QWidget(f.scrollArea_Search);
    // The scroll area takes ownership of the widget, so the grid must not be deleted separately
    // while it is set here.
    f.scrollArea_Search->setWidget(f.m_pSearchPic);
}

// ---- result pager ----

void YdFaceID::updateResultPager()
{
    Form &f = *ui;
    // Reads only m_curPage and m_totalPages, so it has to run after each change of either. On page
    // 1 of 1 all four buttons are off.
    f.m_pBtnFirst->setEnabled(m_curPage > 1);
    f.m_pBtnPrev->setEnabled(m_curPage > 1);
    f.m_pBtnNext->setEnabled(m_curPage < m_totalPages);
    f.m_pBtnLast->setEnabled(m_curPage < m_totalPages);
}

// Starts the pager over for a new result count and goes back to page 1. It asks for no pictures
// itself.
void YdFaceID::updatePageCountRsp(int total)
{
    Form &f = *ui;
    // Rounds up: with pages of 28, 57 results give (57 + 27) / 28 = 3 pages and 56 give 2. A count
    // of zero or below still gives one page, so the label never reads "/0".
    m_totalPages = qMax(1, (qMax(0, total) + kPageSize - 1) / kPageSize);
    f.m_pLabPage->setText(QStringLiteral("/%1").arg(m_totalPages));
    m_curPage = 1;
    f.m_pEditPage->setText(QStringLiteral("1"));
    updateResultPager();
}

void YdFaceID::showResultPager(bool visible)
{
    Form &f = *ui;
    // isVisibleTo() answers for the button within this tab even while the tab itself is hidden.
    // Only showing is skipped when already done; hiding runs through the whole list.
    if (visible && f.m_pBtnFirst->isVisibleTo(this))
        return;
    for (QWidget *w : std::initializer_list<QWidget *>{f.m_pLabPage, f.m_pEditPage, f.m_pBtnFirst, f.m_pBtnPrev,
                                                        f.m_pBtnNext, f.m_pBtnLast, f.m_pChkAllEx})
        w->setVisible(visible);
}

// Empties the details of both result kinds, whichever is on show. The paging code calls it before
// asking for another page, so no details of a record from the page left behind remain beside the
// new one.
void YdFaceID::clearRecordDetails()
{
    Form &f = *ui;
    f.m_pVideo->setPlaybackInfo(nullptr, QDateTime(), QDateTime(), QByteArray());
    f.m_pHVPicWidget->setPicData(QByteArray());
    for (ydBaseLineEdit *e : {f.m_pEditCh, f.m_pEditStart, f.m_pEditID, f.m_pEditType, f.m_pEditDevName})
        e->clear();
    f.m_pFacePicWidget->setPicData(QByteArray());
    for (ydBaseLineEdit *e : {f.m_pEditChEx, f.m_pEditStartEx, f.m_pEditSimi, f.m_pEditDevNameEx})
        e->clear();
}

// Returns true only when a request went out, and only then is the busy state raised. Without a
// device, its m_faceOperate or a registered page request, nothing happens.
bool YdFaceID::requestCurrentPage()
{
    DeviceIteminfo *dev = m_pCurDev.data();
    const YdFaceIDFeatures &features = YdFaceIDFeatures::get();
    if (!dev || !dev->m_faceOperate || !features.requestPage)
        return false;
    // Pages count from 1 but offsets from 0: with 28 per page, page 3 starts at offset 56.
    const bool sent = features.requestPage(this, dev, (m_curPage - 1) * kPageSize);
    if (sent)
        AiSearchHooks::busy(this, kBusySeconds);
    return sent;
}

void YdFaceID::OnPageBtnClick()
{
    Form &f = *ui;
    // Refused before m_curPage moves, so the number, the buttons and the grid still agree.
    if (videoPlaying()) {
        AiSearchHooks::showToast(languageText(kViewsTextVideoPlaying));
        return;
    }
    // The slot tells its buttons apart by sender(); a direct call has no sender and ends in the
    // last branch. Previous, Next and Last stop at their limits, while First asks for page 1 again
    // even when already there.
    QObject *button = sender();
    if (button == f.m_pBtnFirst) {
        m_curPage = 1;
    } else if (button == f.m_pBtnLast) {
        if (m_curPage >= m_totalPages)
            return;
        m_curPage = m_totalPages;
    } else if (button == f.m_pBtnPrev) {
        if (m_curPage <= 1)
            return;
        --m_curPage;
    } else if (button == f.m_pBtnNext) {
        if (m_curPage >= m_totalPages)
            return;
        ++m_curPage;
    } else {
        return;
    }
    f.m_pEditPage->setText(QString::number(m_curPage));
    updateResultPager();
    clearRecordDetails();
    requestCurrentPage();
}

void YdFaceID::OnSortComboBoxChanged(int index)
{
    if (m_totalPages == 0)
        return;
    if (videoPlaying()) {
        AiSearchHooks::showToast(languageText(kTextStopTrackFirst));
        // The page keeps its order: the box says so again, or the next page
        // would be cut and ordered by an order never applied.
        const QSignalBlocker block(ui->m_pSortComboBox);
        // The blocker holds until the block ends, so putting the old choice back does not run this
        // slot a second time.
        ui->m_pSortComboBox->setCurrentIndex(m_sortIndex);
        return;
    }
    // Without a page on show the choice stands for the next search.
    m_sortIndex = index;
    // toInt() gives 0 for an empty or non-numeric field as well as for a typed 0.
    if (ui->m_pEditPage->text().toInt() == 0) {
        AiSearchHooks::showToast(languageText(kTextBadPage));
        return;
    }
    // The page number stays: m_curPage is fetched again, now under the new order.
    requestCurrentPage();
}

bool YdFaceID::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->m_pEditPage && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return QFrame::eventFilter(watched, event);
        if (videoPlaying()) {
            AiSearchHooks::showToast(languageText(kViewsTextVideoPlaying));
            return true;
        }
        // Text that is no number becomes 0 and fails the range check. With 3 pages only 1 to 3
        // pass, and m_curPage is untouched until then.
        const int page = ui->m_pEditPage->text().toInt();
        if (page < 1 || page > m_totalPages) {
            AiSearchHooks::showToast(languageText(kTextBadPage));
            return true;
        }
        m_curPage = page;
        updateResultPager();
        clearRecordDetails();
        // Without a current device with a hub nothing is asked and the key
        // stops here; otherwise it goes on to the field, also when the page
        // had nothing to fetch.
        const DeviceIteminfo *dev = m_pCurDev.data();
        if (!dev || !dev->m_faceOperate)
            return true;
        requestCurrentPage();
        return false;
    }
    return QFrame::eventFilter(watched, event);
}
