// The tab's device buttons: they follow the tree's ticks of the tab kind, the
// selected one names the current device, and closing one takes its device
// out of the tab (and, by the close mark, out of the tree's ticks).
#include "ydfaceid.h"

#include "aisearchhooks.h"
#include "alarmprocesswidgets.h"
#include "deviceiteminfo.h"
#include "faceoperateobj.h"
#include "language_text.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydfacedevbtn.h"
#include "ydfaceplaybackwidget.h"
#include "yditemdata.h"
#include "ydlineedit.h"
#include "ydtreemodel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

namespace {
// Switching devices while the event video plays.
constexpr int kTextVideoPlaying = 1260;
} // namespace

QList<YdFaceDevBtn *> YdFaceID::devButtons() const
{
    QList<YdFaceDevBtn *> out;
    QHBoxLayout *row = ui->m_pDevBtnHBox;
    for (int i = 0; i < row->count(); ++i)
        if (auto *b = qobject_cast<YdFaceDevBtn *>(row->itemAt(i)->widget()))
            if (m_devBtnMap.contains(b))
                out << b;
    return out;
}

YdFaceDevBtn *YdFaceID::buttonOf(const DeviceIteminfo *dev) const
{
    for (auto it = m_devBtnMap.begin(); it != m_devBtnMap.end(); ++it)
        if (dev && it.value()->dev == dev)
            return it.key();
    return nullptr;
}

QList<DeviceIteminfo *> YdFaceID::devices() const
{
    QList<DeviceIteminfo *> out;
    for (YdFaceDevBtn *b : devButtons())
        if (DeviceIteminfo *d = m_devBtnMap.value(b)->dev.data())
            out << d;
    return out;
}

bool YdFaceID::videoPlaying() const { return ui->m_pVideo->isPlaying(); }

void YdFaceID::enableDeviceActions()
{
    const bool any = !m_devBtnMap.isEmpty();
    for (QWidget *w : std::initializer_list<QWidget *>{ui->m_pBtnSearch, ui->m_pBtnSearchHV, ui->m_pBtnAdd,
                                                        ui->m_btnpicgrps})
        w->setEnabled(any);
}

void YdFaceID::createFaceDevBtnRsp(bool bFaceID)
{
    if (!m_pTreeModel)
        return;
    const int role = bFaceID ? YdCheckRole::FaceSearch : YdCheckRole::ObjectSearch;
    const QList<ydChannelData *> *list = m_pTreeModel->selectionList(role);
    const QList<ydChannelData *> checked = list ? *list : QList<ydChannelData *>();
    QList<DeviceIteminfo *> devs;
    for (ydChannelData *c : checked) {
        DeviceIteminfo *d = device_of_channel(c);
        if (d && !devs.contains(d))
            devs << d;
    }
    rebuildDevBtns(devs);
    enableDeviceActions();
}

void YdFaceID::rebuildDevBtns(const QList<DeviceIteminfo *> &devs)
{
    Form &f = *ui;
    QList<quint64> shown;
    int remaining = m_devBtnMap.size();
    // The closes below see a map without the kept buttons: what they would
    // conclude from it alone (no device left, results to forget) waits for
    // the new buttons.
    m_rebuildingDevBtns = true;
    for (YdFaceDevBtn *b : devButtons()) {
        FaceDevTab *tab = m_devBtnMap.value(b);
        DeviceIteminfo *d = tab->dev.data();
        bool kept = false;
        for (DeviceIteminfo *n : devs)
            kept = kept || (d && n->m_id == d->m_id);
        if (kept) {
            shown << quint64(d->m_id);
            f.m_pDevBtnHBox->removeWidget(b);
            m_devBtnMap.remove(b);
            delete tab;
            b->hide();
            b->deleteLater();
        } else {
            closeTabRespond(b, remaining, false);
            --remaining;
        }
    }
    qDeleteAll(m_devBtnMap);
    m_devBtnMap.clear();
    m_rebuildingDevBtns = false;

    QList<DeviceIteminfo *> added;
    bool first = true;
    for (DeviceIteminfo *d : devs) {
        auto *b = new YdFaceDevBtn(this);
        b->setSelected(first, true);
        first = false;
        b->setName(d->m_name);
        b->setObjectName(QStringLiteral("faceDevBtn"));
        m_devBtnMap.insert(b, new FaceDevTab{d, 0});
        const int at = qMax(0, f.m_pDevBtnHBox->count() - kFixedRowItems);
        f.m_pDevBtnHBox->insertWidget(at, b);
        connect(b, &YdFaceDevBtn::btnClicked, this, [this, b] { onDevButtonClicked(b); });
        connect(b, &YdFaceDevBtn::closeTabReq, this, [this, b] { closeTabRespond(b, m_devBtnMap.size(), true); });
        connectDevice(d);
        if (!shown.contains(quint64(d->m_id)))
            added << d;
    }

    // Compare pictures already chosen reach the devices opened now. The
    // library's own device, opened again, holds its members already: it
    // gets only the pictures it has no record of (added while it was away).
    DeviceIteminfo *source = m_pCompareSrcDev.data();
    const bool sourceAdded = source && added.removeAll(source) > 0;
    const YdFaceIDFeatures &features = YdFaceIDFeatures::get();
    if ((!added.isEmpty() || sourceAdded) && !m_comparePicKeys.isEmpty()) {
        QList<QPair<QString, QJsonObject>> pictures;
        QList<QPair<QString, QJsonObject>> sourceLacks;
        for (const QString &key : qAsConst(m_comparePicKeys)) {
            const auto it = m_comparePicMap.find(key);
            if (it == m_comparePicMap.end())
                continue;
            QJsonObject record;
            for (const auto &entry : it->second)
                if (!entry.second.isEmpty())
                    record = entry.second;
            if (record.isEmpty())
                continue;
            pictures.append({key, record});
            const auto own = sourceAdded ? it->second.find(source) : it->second.end();
            if (sourceAdded && (own == it->second.end() || own->second.isEmpty()))
                sourceLacks.append({key, record});
        }
        const auto byKey = [](const QPair<QString, QJsonObject> &a, const QPair<QString, QJsonObject> &b) {
            return faceSearchKeyLess(a.first, b.first);
        };
        std::sort(pictures.begin(), pictures.end(), byKey);
        std::sort(sourceLacks.begin(), sourceLacks.end(), byKey);
        if (!added.isEmpty() && !pictures.isEmpty() && features.addCompareFaces)
            features.addCompareFaces(this, pictures, added, true, QStringLiteral("FaceID_Add_ComparePic_ZEZ"));
        if (!sourceLacks.isEmpty() && features.addCompareFaces)
            features.addCompareFaces(this, sourceLacks, {source}, true, QStringLiteral("FaceID_Add_ComparePic_ZEZ"));
    }

    DeviceIteminfo *previous = m_pCurDev.data();
    DeviceIteminfo *next = devs.isEmpty() ? nullptr : devs.first();
    emit devBtnsRebuilt();
    const QList<YdFaceDevBtn *> row = devButtons();
    // The event video of the device on show plays on: the switch to the
    // first device would be refused, leaving no button selected over that
    // device's page. The device stays current and selected instead.
    YdFaceDevBtn *playing = previous && previous != next && videoPlaying() ? buttonOf(previous) : nullptr;
    if (playing) {
        for (YdFaceDevBtn *b : row)
            b->setSelected(b == playing, true);
        next = previous;
    } else if (previous && previous != next && !row.isEmpty()) {
        // The first button is clicked, so that the switch loads its device.
        // The page field still shows the previous device's page: the switch
        // keeps it for that device, never for the new first one.
        row.first()->setSelected(false, true);
        emit row.first()->btnClicked();
    }
    m_pCurDev = next;
    if (features.resultGridCount && features.resultGridCount(f.m_pSearchPic) > 0 && !f.m_pBtnFirst->isVisible())
        showResultPager(true);
}

void YdFaceID::onDevButtonClicked(YdFaceDevBtn *button)
{
    if (!m_devBtnMap.contains(button) || button->isSelected())
        return;
    if (videoPlaying()) {
        AiSearchHooks::showToast(languageText(kTextVideoPlaying));
        return;
    }
    for (YdFaceDevBtn *b : devButtons())
        b->setSelected(b == button);
    onSwitchDevBtn(button);
}

void YdFaceID::onSwitchDevBtn(YdFaceDevBtn *sender)
{
    Form &f = *ui;
    const YdFaceIDFeatures &features = YdFaceIDFeatures::get();
    if (features.clearResultGrid)
        features.clearResultGrid(f.m_pSearchPic);
    f.m_pVideo->setPlaybackInfo(nullptr, QDateTime(), QDateTime(), QByteArray());

    // The page on show, not the field's text: a typed page the pager
    // refused is still in the field.
    if (YdFaceDevBtn *old = buttonOf(m_pCurDev.data()))
        m_devBtnMap.value(old)->page = qMax(0, m_curPage - 1);

    const FaceDevTab *tab = m_devBtnMap.value(sender);
    m_pCurDev = tab ? tab->dev.data() : nullptr;
    DeviceIteminfo *dev = m_pCurDev.data();
    if (!dev || !dev->m_faceOperate)
        return;
    const int count = features.pagedResultCount ? features.pagedResultCount(this, dev) : 0;
    updatePageCountRsp(count);
    // A page kept from before a new search may lie beyond its results.
    const int page = qBound(0, tab->page, m_totalPages - 1);
    if (count > 0) {
        // The pager stands on the page it shows.
        m_curPage = page + 1;
        updateResultPager();
    }
    const bool sent = features.requestPage && features.requestPage(this, dev, page * kPageSize);
    f.m_pEditPage->setText(QString::number(count == 0 ? 1 : page + 1));
    if (sent)
        AiSearchHooks::busy(this, kBusySeconds);
}

void YdFaceID::clearDetailsOfCurrent()
{
    Form &f = *ui;
    const YdFaceIDFeatures &features = YdFaceIDFeatures::get();
    if (features.clearResultGrid)
        features.clearResultGrid(f.m_pSearchPic);
    if (videoPlaying())
        f.m_pVideo->OnStopBtnClick();
    f.m_pVideo->setPlaybackInfo(nullptr, QDateTime(), QDateTime(), QByteArray());
    f.m_pFacePicWidget->setPicData(QByteArray());
    f.m_pHVPicWidget->setPicData(QByteArray());
    for (ydBaseLineEdit *e : {f.m_pEditDevNameEx, f.m_pEditChEx, f.m_pEditStartEx, f.m_pEditSimi, f.m_pEditDevName,
                              f.m_pEditCh, f.m_pEditStart, f.m_pEditID, f.m_pEditType})
        e->clear();
}

void YdFaceID::closeTabRespond(YdFaceDevBtn *faceDevBtn, int curCheckDevCount, bool bupdataTree)
{
    Form &f = *ui;
    FaceDevTab *tab = m_devBtnMap.value(faceDevBtn);
    if (!tab)
        return;
    const QList<YdFaceDevBtn *> row = devButtons();
    const int at = row.indexOf(faceDevBtn);
    YdFaceDevBtn *neighbour = nullptr;
    if (row.size() > 1)
        neighbour = at + 1 < row.size() ? row.at(at + 1) : row.at(at - 1);
    f.m_pDevBtnHBox->removeWidget(faceDevBtn);
    faceDevBtn->hide();
    DeviceIteminfo *dev = tab->dev.data();

    if (dev && dev == m_pCurDev.data() && faceDevBtn->name() == dev->m_name)
        clearDetailsOfCurrent();

    const bool isSource = dev && dev == m_pCompareSrcDev.data();
    // The count of buttons before the close, not the row: a rebuild has
    // taken its kept buttons out of the row already.
    if (dev && !isSource && (m_pCompareSrcDev || curCheckDevCount > 1))
        for (auto &entry : m_comparePicMap)
            entry.second.erase(dev);
    if (dev && !isSource) {
        disconnectDevice(dev);
        // Its answers no longer reach the tab.
        forgetWaits(dev);
    }

    if (bupdataTree && dev && m_pTreeModel) {
        QList<ydChannelData *> channels;
        m_pTreeModel->channelsOfDevice(quint64(dev->m_id), channels, -1, 2);
        if (!channels.isEmpty() && channels.first()->parentItem()) {
            m_pTreeModel->clearSearchSelection(channels.first()->parentItem(), m_bFaceID);
            f.m_pGrpTree->viewport()->update();
        }
    }

    if (neighbour && faceDevBtn->isSelected()) {
        neighbour->setSelected(true);
        onSwitchDevBtn(neighbour);
    }
    delete tab;
    m_devBtnMap.remove(faceDevBtn);

    enableDeviceActions();
    if (curCheckDevCount <= 1 || (!m_rebuildingDevBtns && m_devBtnMap.isEmpty())) {
        // The tab holds no device: nothing is current.
        m_pCurDev = nullptr;
        m_checkedPicIds.clear();
        f.m_pChkAllEx->setChecked(false);
        showResultPager(false);
    }
    emit removeDevBtn(faceDevBtn);
}

void YdFaceID::delDevByIDSlot(quint64 id)
{
    for (YdFaceDevBtn *b : devButtons()) {
        DeviceIteminfo *d = m_devBtnMap.value(b)->dev.data();
        if (d && quint64(d->m_id) == id) {
            emit b->closeTabReq();
            return;
        }
    }
}
