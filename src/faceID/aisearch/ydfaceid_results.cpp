#include "ydfaceid_results.h"

#include "aisearchhooks.h"
#include "aisearchstate.h"
#include "alarmgrpwidget.h"
#include "alarmprocesswidgets.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "faceoperateobj.h"
#include "language_text.h"
#include "ydattributeswidget.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydfacedevbtn.h"
#include "ydfaceid.h"
#include "ydfaceid_compare.h"
#include "ydfaceplaybackwidget.h"
#include "ydlineedit.h"
#include "ydsearchpicwidget.h"
#include "yditemdata.h"
#include "dialog_base.h"
#include "faceiteminfo.h"
#include "ydbackupfacerecordwidget.h"
#include "ydexportfacepicdlg.h"
#include "widget_playback_fisheye.h"
#include "ydfaceplaybackpopwidget.h"
#include "ydtreemodel.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

namespace {

const QString kFaceSearchPath = QStringLiteral("/API/AI/SnapedFaces/Search");
const QString kFaceIndexPath = QStringLiteral("/API/AI/SnapedFaces/GetByIndex");
const QString kFaceByIdPath = QStringLiteral("/API/AI/SnapedFaces/GetById");
const QString kObjectSearchPath = QStringLiteral("/API/AI/SnapedObjects/Search");
const QString kObjectIndexPath = QStringLiteral("/API/AI/SnapedObjects/GetByIndex");
const QString kObjectByIdPath = QStringLiteral("/API/AI/SnapedObjects/GetById");
const QString kFaceSearchId = QStringLiteral("FaceID_searchSnapedFaces_ZEZ");
const QString kFaceCompareId = QStringLiteral("FaceID_SnapedFacesCompare_ZEZ");
const QString kFaceIndexId = QStringLiteral("FaceID_getSnapedFaces_ZEZ");
const QString kFaceByIdId = QStringLiteral("FaceID_getSnapedFacesById_ZEZ");
const QString kObjectSearchId = QStringLiteral("FaceID_SearchSnapedObjects_ZEZ");
const QString kObjectIndexId = QStringLiteral("FaceID_GetSnapedObjects_ZEZ");
const QString kObjectByIdId = QStringLiteral("FaceID_GetSnapedObjectsById_ZEZ");
const QString kResultsTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QJsonObject envelope(const QString &msgType, const QJsonObject &data)
{
    return {{QStringLiteral("msgType"), msgType}, {QStringLiteral("data"), data}};
}

QString idText(const QJsonValue &v)
{
    return v.isString() ? v.toString() : QString::number(v.toVariant().toLongLong());
}

// Whether a picture answer belongs to the page being filled: one with
// records, none of them asked by this page and still missing from it, is a
// repeat or a late answer of a page asked before (the operator paged or
// sorted meanwhile). Counted, it would end the page before its own
// pictures came. An empty answer is one of this page's requests that found
// nothing.
bool answersThisPage(const QJsonArray &records, const QSet<QString> &asked, const QSet<QString> &onPage)
{
    if (records.isEmpty())
        return true;
    for (const QJsonValue &v : records) {
        const QString id = idText(v.toObject().value(QStringLiteral("UUId")));
        if (asked.contains(id) && !onPage.contains(id))
            return true;
    }
    return false;
}

QString idText(const QVariant &v) { return v.toString(); }

} // namespace

// ---- page rules ----

QList<QJsonObject> cutResultPage(const QList<QJsonObject> &index, int offset, int sortItem)
{
    const int n = index.size();
    const int size = YdFaceID::kPageSize;
    if (offset < 0 || offset >= n)
        return {};
    if (sortItem == 1) {
        if (n < offset + size)
            return index.mid(0, n - offset);
        return index.mid(n - offset - size, size);
    }
    return index.mid(offset, size);
}

void sortPageRecords(QList<QJsonObject> &records, int sortItem)
{
    if (sortItem != 0 && sortItem != 1)
        return;
    const auto time = [](const QJsonObject &r) {
        return quint32(r.value(QStringLiteral("StartTime")).toVariant().toLongLong());
    };
    for (int i = 0; i < records.size(); ++i)
        for (int j = i + 1; j < records.size(); ++j) {
            const bool later = time(records.at(i)) > time(records.at(j));
            if (sortItem == 0 ? later : !later)
                records.swapItemsAt(i, j);
        }
}

void searchPeriod(int kind, QDate date, QDateTime &start, QDateTime &end)
{
    QDate first = date;
    QDate last = date;
    if (kind == 1) {
        first = date.addDays(-(date.dayOfWeek() - 1));
        last = date.addDays(7 - date.dayOfWeek());
    } else if (kind == 2) {
        first = QDate(date.year(), date.month(), 1);
        last = first.addMonths(1).addDays(-1);
    }
    start = QDateTime(first, QTime(0, 0, 0));
    end = QDateTime(last, QTime(23, 59, 59));
}

QList<int> objectTypeCodes(int detection, bool human, bool vehicle, bool nonMotor)
{
    // Rows: PD, PID, line crossing, intrusion, entrance, exit.
    static const int codes[6][3] = {{1, 2, 7}, {3, 4, 8}, {5, 6, 9}, {11, 12, 13}, {14, 15, 16}, {17, 18, 19}};
    const int row = detection >= 0 && detection < 6 ? detection : 2;
    QList<int> out;
    if (human)
        out << codes[row][0];
    if (vehicle)
        out << codes[row][1];
    if (nonMotor)
        out << codes[row][2];
    return out;
}

// ---- the tab's results ----

YdFaceIDResults::YdFaceIDResults(YdFaceID *tab)
    : QObject(tab)
    , m_tab(tab)
{
    setObjectName(QStringLiteral("faceIdResults"));
    const YdFaceID::Form &f = tab->form();
    connect(f.m_pBtnSearch, &QPushButton::clicked, this, &YdFaceIDResults::OnSearchBtnClick);
    connect(f.m_pBtnSearchHV, &QPushButton::clicked, this, &YdFaceIDResults::OnHVSearchBtnClick);
    wireGrid();
    // The compare pictures ride beside the results.
    YdFaceIDCompare::of(tab);
    // A closed device button takes its device's results with it.
    connect(tab, &YdFaceID::removeDevBtn, this, &YdFaceIDResults::forgetClosedDevices);
    connect(tab, &YdFaceID::devBtnsRebuilt, this, &YdFaceIDResults::forgetClosedDevices);
    // After the tab stored the choice.
    if (AlarmGrpWidget *groups = tab->filterGroupWidget())
        connect(groups, &AlarmGrpWidget::clickedGroup, this, &YdFaceIDResults::onFaceGroupChosen);
}

YdFaceIDResults *YdFaceIDResults::of(YdFaceID *tab)
{
    if (!tab)
        return nullptr;
    auto *r = tab->findChild<YdFaceIDResults *>(QStringLiteral("faceIdResults"), Qt::FindDirectChildrenOnly);
    return r ? r : new YdFaceIDResults(tab);
}

YdSearchPicWidget *YdFaceIDResults::grid() const { return qobject_cast<YdSearchPicWidget *>(m_tab->form().m_pSearchPic); }

int YdFaceIDResults::sortItem() const { return m_tab->form().m_pSortComboBox->currentIndex(); }

bool YdFaceIDResults::videoPlaying() const { return m_tab->form().m_pVideo->isPlaying(); }

void YdFaceIDResults::forgetClosedDevices()
{
    // Mid-rebuild the tab lists only some of the devices it keeps.
    if (m_tab->rebuildingDevBtns())
        return;
    const QList<DeviceIteminfo *> open = m_tab->devices();
    for (DeviceIteminfo *d : m_faceSearchMap.keys())
        if (!open.contains(d))
            m_faceSearchMap.remove(d);
    for (DeviceIteminfo *d : m_hvSearchMap.keys())
        if (!open.contains(d))
            m_hvSearchMap.remove(d);
}

void YdFaceIDResults::devicesOfCheckedChannels(QList<DeviceIteminfo *> &out, int kind) const
{
    ydTreeModel *tree = AiSearchHooks::tree();
    const QList<ydChannelData *> *list =
        tree ? tree->selectionList(kind == 0 ? YdCheckRole::FaceSearch : YdCheckRole::ObjectSearch) : nullptr;
    if (!list)
        return;
    for (ydChannelData *c : *list) {
        DeviceIteminfo *d = device_of_channel(c);
        if (d && !out.contains(d))
            out << d;
    }
}

QList<int> YdFaceIDResults::checkedChannelNumbers(DeviceIteminfo *dev, int kind) const
{
    QList<int> out;
    ydTreeModel *tree = AiSearchHooks::tree();
    const QList<ydChannelData *> *list =
        tree ? tree->selectionList(kind == 0 ? YdCheckRole::FaceSearch : YdCheckRole::ObjectSearch) : nullptr;
    if (!list)
        return out;
    for (ydChannelData *c : *list)
        if (device_of_channel(c) == dev)
            out << int(c->row.NO);
    return out;
}

DeviceIteminfo *YdFaceIDResults::deviceOfFaceOperateObj(DeviceIteminfo *replying, int kind) const
{
    if (!replying || !replying->m_faceOperate)
        return nullptr;
    QList<DeviceIteminfo *> devs;
    devicesOfCheckedChannels(devs, kind);
    for (DeviceIteminfo *d : devs)
        if (d->m_faceOperate == replying->m_faceOperate)
            return d;
    return nullptr;
}

bool YdFaceIDResults::searchWindow(QDateTime &start, QDateTime &end, bool periodMode) const
{
    const YdFaceID::Form &f = m_tab->form();
    start = f.m_pDateStart->dateTime();
    end = f.m_pDateEnd->dateTime();
    if (periodMode)
        searchPeriod(f.comboBox_FaceType->currentIndex(), f.m_pDateEnd->dateTime().date(), start, end);
    if (start.msecsTo(end) <= 0) {
        AiSearchHooks::showToast(languageText(kTextStartNotEarlier));
        return false;
    }
    return true;
}

bool YdFaceIDResults::requestPage(DeviceIteminfo *dev, int offset)
{
    const bool facePage = m_tab->form().stackedWidget->currentIndex() == 0;
    return facePage ? requestFacePage(dev, offset) : requestObjectPage(dev, offset);
}

int YdFaceIDResults::pagedResultCount(DeviceIteminfo *dev) const
{
    if (m_tab->isFaceKind())
        return m_faceSearchMap.value(dev).indexRecords.size();
    return m_hvSearchMap.value(dev).indexRecords.size();
}

bool YdFaceIDResults::postPictures(DeviceIteminfo *dev, const QString &path, const QString &msgType,
                                   QJsonObject data, const QList<QVariant> &ids, int &counter)
{
    const QString msgId = data.value(QStringLiteral("MsgId")).toString();
    counter = 0;
    m_tab->dropQueuedRequests(dev, msgId);
    if (dev->m_portType == YdFaceID::kAccessSdkOnly) {
        // The tunnel takes every id at once, as the index gave them.
        QJsonArray all;
        for (const QVariant &id : ids)
            all.append(QJsonValue::fromVariant(id));
        data.insert(QStringLiteral("UUIds"), all);
        counter = 1;
        return m_tab->sendRequest(dev, path, envelope(msgType, data));
    }
    for (const QVariant &id : ids) {
        data.insert(QStringLiteral("UUIds"), QJsonArray{idText(id)});
        ++counter;
        dev->postHttpRequest(path, envelope(msgType, data), YdFaceID::kRequestIndex, YdFaceID::kRequestTimeout);
    }
    m_tab->expectReplies(dev, msgId, counter);
    return true;
}

// ---- faces ----

void YdFaceIDResults::OnSearchBtnClick()
{
    const YdFaceID::Form &f = m_tab->form();
    if (videoPlaying()) {
        AiSearchHooks::showToast(languageText(kTextVideoPlaying));
        return;
    }
    m_tab->checkedPicIds().clear();
    f.m_pChkAllEx->setChecked(false);
    m_tab->showResultPager(true);
    dropPendingView();
    // Checked compare pictures make it a comparison search.
    const QStringList keys = YdFaceIDCompare::of(m_tab)->checkedKeys();
    if (!keys.isEmpty())
        YdFaceIDCompare::of(m_tab)->searchByComparePics(keys);
    else
        searchSnapedFaces();
}

void YdFaceIDResults::searchSnapedFaces()
{
    const YdFaceID::Form &f = m_tab->form();
    f.m_pVideo->setPlaybackInfo(nullptr, QDateTime(), QDateTime(), QByteArray());
    m_tab->clearRecordDetails();
    matchedFacesFlag = 0;
    facePickFlag = 0;
    QList<DeviceIteminfo *> devs;
    devicesOfCheckedChannels(devs, 0);
    if (devs.isEmpty()) {
        AiSearchHooks::showToast(languageText(kTextNoChannel));
        return;
    }
    QDateTime start, end;
    if (!searchWindow(start, end, m_tab->dateOnly()))
        return;
    QJsonArray gender, age, mask, glasses, expression;
    if (YdAttributesWidget *attrs = m_tab->attributesWidget())
        attrs->getCheckedAttributes(gender, age, mask, glasses, expression);
    bool anySent = false;
    for (DeviceIteminfo *dev : devs) {
        QJsonArray chn;
        for (int c : checkedChannelNumbers(dev, 0))
            chn.append(c);
        QJsonArray groups;
        for (qint64 g : m_tab->filterGroups().value(dev))
            groups.append(g);
        const QJsonObject data{{QStringLiteral("MsgId"), kFaceSearchId},
                               {QStringLiteral("StartTime"), formatDateTime(start, kResultsTimeFormat)},
                               {QStringLiteral("EndTime"), formatDateTime(end, kResultsTimeFormat)},
                               {QStringLiteral("Chn"), chn},
                               {QStringLiteral("Similarity"), -1},
                               {QStringLiteral("WithRecord"), 0},
                               {QStringLiteral("Engine"), 0},
                               {QStringLiteral("count"), 0},
                               {QStringLiteral("Gender"), gender},
                               {QStringLiteral("fAttrAge"), age},
                               {QStringLiteral("GlassesType"), glasses},
                               {QStringLiteral("Expression"), expression},
                               {QStringLiteral("MouthMask"), mask},
                               {QStringLiteral("AlarmGroup"), groups}};
        if (dev->m_portType != YdFaceID::kAccessSdkOnly || dev->m_faceOperate)
            anySent = m_tab->sendRequest(dev, kFaceSearchPath, envelope(QStringLiteral("AI_searchSnapedFaces"), data))
                      || anySent;
        if (YdSearchPicWidget *g = grid())
            g->clearPics();
    }
    if (anySent)
        AiSearchHooks::busy(m_tab, YdFaceID::kBusySeconds);
    m_bCompareSearch = false;
}

void YdFaceIDResults::searchSnapedFacesRsp(const QJsonObject &data)
{
    DeviceIteminfo *dev = deviceOfFaceOperateObj(m_tab->replyDevice(), 0);
    if (!dev)
        return;
    const int count = data.value(QStringLiteral("Count")).toInt();
    for (YdFaceDevBtn *b : m_tab->devButtons()) {
        const FaceDevTab *t = m_tab->devTab(b);
        if (!t || t->dev.data() != dev)
            continue;
        if (b->isSelected())
            m_tab->updatePageCountRsp(count);
        b->updateBtnName(count);
    }
    const QJsonObject index{{QStringLiteral("MsgId"), kFaceIndexId},
                            {QStringLiteral("Engine"), facePickFlag},
                            {QStringLiteral("MatchedFaces"), matchedFacesFlag},
                            {QStringLiteral("StartIndex"), 0},
                            {QStringLiteral("Count"), count},
                            {QStringLiteral("SimpleInfo"), 1},
                            {QStringLiteral("WithFaceImage"), 0},
                            {QStringLiteral("WithBodyImage"), 0},
                            {QStringLiteral("WithBackgroud"), facePickFlag == 0 ? 1 : 0},
                            {QStringLiteral("WithFeature"), 0}};
    m_tab->sendRequest(dev, kFaceIndexPath, envelope(QStringLiteral("AI_getSnapedFaces"), index));
}

void YdFaceIDResults::getSnapedFacesRsp(const QJsonObject &data)
{
    FaceSearchState state;
    for (const QJsonValue &v : data.value(QStringLiteral("SnapedFaceInfo")).toArray()) {
        const QJsonObject r = v.toObject();
        state.indexRecords << r;
        state.uuids << r.value(QStringLiteral("UUId")).toVariant();
    }
    DeviceIteminfo *dev = deviceOfFaceOperateObj(m_tab->replyDevice(), 0);
    if (!dev)
        return;
    forgetClosedDevices();
    m_faceSearchMap.insert(dev, state);
    m_askedFaceIds.remove(dev);
    if (state.indexRecords.isEmpty()) {
        updatePicForPageRsp(dev);
        AiSearchHooks::showToast(languageText(kTextNoRecord));
        AiSearchHooks::idle();
        return;
    }
    if (dev == m_tab->currentDevice()) {
        // The operator may have come to this device before its index did:
        // its pager still counts nothing.
        m_tab->updatePageCountRsp(state.indexRecords.size());
        requestFacePage(dev, 0);
    }
}

bool YdFaceIDResults::requestFacePage(DeviceIteminfo *dev, int offset)
{
    if (!dev || !m_faceSearchMap.contains(dev))
        return false;
    FaceSearchState &state = m_faceSearchMap[dev];
    state.pageRecords.clear();
    const QList<QJsonObject> page = cutResultPage(state.indexRecords, offset, sortItem());
    if (page.isEmpty())
        return false;
    QList<QVariant> ids;
    QSet<QString> asked;
    for (const QJsonObject &r : page) {
        if (r.contains(QStringLiteral("FaceImage")))
            continue;
        ids << r.value(QStringLiteral("UUId")).toVariant();
        asked.insert(idText(r.value(QStringLiteral("UUId"))));
    }
    m_askedFaceIds.insert(dev, asked);
    m_facePageDev = dev;
    const QJsonObject data{{QStringLiteral("MsgId"), kFaceByIdId},
                           {QStringLiteral("Engine"), facePickFlag},
                           {QStringLiteral("WithFaceImage"), 1},
                           {QStringLiteral("WithBodyImage"), 0},
                           {QStringLiteral("WithBackgroud"), facePickFlag == 0 ? 1 : 0},
                           {QStringLiteral("WithFeature"), 1}};
    m_facePageOpen = postPictures(dev, kFaceByIdPath, QStringLiteral("AI_getSnapedFacesById"), data, ids,
                                  m_tab->faceRequestCount());
    return m_facePageOpen;
}

void YdFaceIDResults::getSnapedFacesByIdRsp(const QJsonObject &data)
{
    int &pending = m_tab->faceRequestCount();
    if (pending <= 0)
        return;
    DeviceIteminfo *dev = deviceOfFaceOperateObj(m_tab->replyDevice(), 0);
    if (!dev || dev != m_facePageDev || !m_faceSearchMap.contains(dev))
        return;
    FaceSearchState &state = m_faceSearchMap[dev];
    const QSet<QString> asked = m_askedFaceIds.value(dev);
    QSet<QString> onPage;
    for (const QJsonObject &r : qAsConst(state.pageRecords))
        onPage.insert(idText(r.value(QStringLiteral("UUId"))));
    const QJsonArray records = data.value(QStringLiteral("SnapedFaceInfo")).toArray();
    if (!answersThisPage(records, asked, onPage))
        return;
    --pending;
    QList<QJsonObject> added;
    for (const QJsonValue &v : records) {
        QJsonObject record = v.toObject();
        const QString id = idText(record.value(QStringLiteral("UUId")));
        // A record of a page asked before, or one the page holds already
        // (a recorder may answer twice), is dropped; the rest still show.
        if (!asked.contains(id) || onPage.contains(id))
            continue;
        bool known = false;
        for (const QJsonObject &i : qAsConst(state.indexRecords)) {
            if (idText(i.value(QStringLiteral("UUId"))) != id)
                continue;
            known = true;
            for (const QString &key : {QStringLiteral("Similarity"), QStringLiteral("MatchedId")})
                if (i.contains(key))
                    record.insert(key, i.value(key).toDouble());
        }
        if (!known)
            continue;
        onPage.insert(id);
        added << record;
    }
    state.pageRecords << added;
    // Every face asked is on the page: what else comes is a repeat.
    if (!asked.isEmpty() && asked.size() <= onPage.size())
        pending = 0;
    if (pending < 1)
        finishFacePage(dev);
}

void YdFaceIDResults::finishFacePage(DeviceIteminfo *dev)
{
    m_facePageOpen = false;
    m_tab->dropQueuedRequests(dev, kFaceByIdId);
    // Faces matched to library members are looked up first; the page
    // shows on that answer.
    if (!YdFaceIDCompare::of(m_tab)->requestMatchedFaces(dev, (m_tab->currentPage() - 1) * YdFaceID::kPageSize))
        updatePicForPageRsp(dev);
}

void YdFaceIDResults::pictureRequestFailed(const QString &msgId, DeviceIteminfo *replying)
{
    // A failure without a message id (an answer that was no JSON) may be
    // of either kind's pictures.
    for (const bool faces : {true, false}) {
        if (!msgId.isEmpty() && (msgId == kFaceByIdId) != faces)
            continue;
        DeviceIteminfo *dev = deviceOfFaceOperateObj(replying, faces ? 0 : 1);
        const bool open = faces ? m_facePageOpen : m_objectPageOpen;
        if (!open || !dev || dev != (faces ? m_facePageDev : m_objectPageDev))
            continue;
        // The failure was counted off the page's requests already: with
        // none left, the page shows what did arrive.
        if ((faces ? m_tab->faceRequestCount() : m_tab->objectRequestCount()) > 0)
            continue;
        if (faces)
            finishFacePage(dev);
        else
            finishObjectPage(dev);
    }
}

void YdFaceIDResults::updatePicForPageRsp(DeviceIteminfo *pdev)
{
    DeviceIteminfo *dev = nullptr;
    for (YdFaceDevBtn *b : m_tab->devButtons()) {
        const FaceDevTab *t = m_tab->devTab(b);
        if (b->isSelected() && t && (!pdev || t->dev.data() == pdev)) {
            dev = t->dev.data();
            break;
        }
    }
    YdSearchPicWidget *g = grid();
    if (!dev || !g)
        return;
    const FaceSearchState state = m_faceSearchMap.value(dev);
    QList<QJsonObject> records = state.pageRecords;
    sortPageRecords(records, sortItem());
    g->setDevice(dev);
    const QMap<QString, QJsonObject> matches = m_bCompareSearch ? QMap<QString, QJsonObject>() : state.matchedFaces;
    m_tab->showResultPager(true);
    g->addSnapedFacePics(records, matches);
    m_bRestoringChecks = true;
    g->checkPicsByIds(m_tab->checkedPicIds());
    m_bRestoringChecks = false;
}

void YdFaceIDResults::onFaceGroupChosen()
{
    DeviceIteminfo *dev = m_tab->currentDevice();
    if (!dev)
        return;
    const QList<qint64> chosen = m_tab->filterGroups().value(dev);
    const auto it = m_searchedGroups.constFind(dev);
    bool changed = it == m_searchedGroups.constEnd() || it->size() != chosen.size();
    if (!changed)
        for (qint64 id : *it)
            changed = changed || !chosen.contains(id);
    m_searchedGroups.insert(dev, chosen);
    if (!changed)
        return;
    if (videoPlaying()) {
        AiSearchHooks::showToast(languageText(kTextVideoPlaying));
        return;
    }
    m_tab->checkedPicIds().clear();
    m_tab->form().m_pChkAllEx->setChecked(false);
    m_tab->showResultPager(true);
    const QStringList keys = YdFaceIDCompare::of(m_tab)->checkedKeys();
    if (!keys.isEmpty())
        YdFaceIDCompare::of(m_tab)->searchByComparePics(keys);
    else
        searchSnapedFaces();
}

// ---- people and vehicles ----

void YdFaceIDResults::OnHVSearchBtnClick()
{
    const YdFaceID::Form &f = m_tab->form();
    if (videoPlaying()) {
        AiSearchHooks::showToast(languageText(kTextVideoPlaying));
        return;
    }
    m_tab->checkedPicIds().clear();
    f.m_pChkAllEx->setChecked(false);
    m_tab->showResultPager(true);
    dropPendingView();
    m_hvSearchMap.clear();
    m_askedObjectIds.clear();
    m_tab->clearRecordDetails();
    facePickFlag = 0;
    QList<DeviceIteminfo *> devs;
    devicesOfCheckedChannels(devs, 1);
    if (devs.isEmpty()) {
        AiSearchHooks::showToast(languageText(kTextNoChannel));
        return;
    }
    if (YdSearchPicWidget *g = grid())
        g->addSnapedFacePics({}, {});
    const bool human = f.m_pChkHuman->isChecked();
    const bool vehicle = f.m_pChkVehicle->isChecked();
    const bool nonMotor = f.m_pChkNoVehicle->isChecked();
    if (!human && !vehicle && !nonMotor) {
        AiSearchHooks::showToast(languageText(kTextNoObjectKind));
        return;
    }
    QDateTime start, end;
    if (!searchWindow(start, end, false))
        return;
    int detection = 2;
    const QList<QPair<QRadioButton *, int>> radios{{f.radioPD, 0},
                                                    {f.radioPID, 1},
                                                    {f.radioIntrusion, 3},
                                                    {f.radioEntrance, 4},
                                                    {f.radioExiting, 5}};
    for (const auto &r : radios)
        if (r.first->isChecked()) {
            detection = r.second;
            break;
        }
    QJsonArray types;
    for (int code : objectTypeCodes(detection, human, vehicle, nonMotor))
        types.append(code);
    bool anySent = false;
    for (DeviceIteminfo *dev : devs) {
        QJsonArray chn;
        for (int c : checkedChannelNumbers(dev, 1))
            chn.append(c);
        const QJsonObject data{{QStringLiteral("MsgId"), kObjectSearchId},
                               {QStringLiteral("StartTime"), formatDateTime(start, kResultsTimeFormat)},
                               {QStringLiteral("EndTime"), formatDateTime(end, kResultsTimeFormat)},
                               {QStringLiteral("Chn"), chn},
                               {QStringLiteral("Type"), types},
                               {QStringLiteral("Engine"), 0}};
        anySent = m_tab->sendRequest(dev, kObjectSearchPath, envelope(QStringLiteral("AI_searchSnapedObjects"), data))
                  || anySent;
    }
    if (anySent)
        AiSearchHooks::busy(m_tab, YdFaceID::kBusySeconds);
}

void YdFaceIDResults::searchSnapedObjectsRsp(const QJsonObject &data)
{
    const int count = data.value(QStringLiteral("Count")).toInt();
    DeviceIteminfo *dev = deviceOfFaceOperateObj(m_tab->replyDevice(), 1);
    if (!dev)
        return;
    if (dev == m_tab->currentDevice())
        m_tab->updatePageCountRsp(count);
    if (YdFaceDevBtn *b = m_tab->buttonOf(dev))
        b->updateBtnName(count);
    const QJsonObject index{{QStringLiteral("MsgId"), kObjectIndexId}, {QStringLiteral("Engine"), 0},
                            {QStringLiteral("StartIndex"), 0},          {QStringLiteral("Count"), count},
                            {QStringLiteral("SimpleInfo"), 1},          {QStringLiteral("WithFaceImage"), 1},
                            {QStringLiteral("WithBackgroud"), 1}};
    m_tab->sendRequest(dev, kObjectIndexPath, envelope(QStringLiteral("AI_getSnapedObjects"), index));
}

void YdFaceIDResults::getSnapedObjectsRsp(const QJsonObject &data)
{
    HvSearchState state;
    for (const QJsonValue &v : data.value(QStringLiteral("SnapedObjInfo")).toArray()) {
        const QJsonObject r = v.toObject();
        state.indexRecords << r;
        state.uuids << r.value(QStringLiteral("UUId")).toVariant();
    }
    if (state.indexRecords.isEmpty()) {
        AiSearchHooks::idle();
        AiSearchHooks::showToast(languageText(kTextNoRecord));
        return;
    }
    DeviceIteminfo *dev = deviceOfFaceOperateObj(m_tab->replyDevice(), 1);
    if (!dev)
        return;
    forgetClosedDevices();
    m_hvSearchMap.insert(dev, state);
    m_askedObjectIds.remove(dev);
    if (dev == m_tab->currentDevice()) {
        m_tab->updatePageCountRsp(state.indexRecords.size());
        requestObjectPage(dev, 0);
    }
}

bool YdFaceIDResults::requestObjectPage(DeviceIteminfo *dev, int offset)
{
    if (!dev || !m_hvSearchMap.contains(dev))
        return false;
    HvSearchState &state = m_hvSearchMap[dev];
    state.pageRecords.clear();
    const QList<QJsonObject> page = cutResultPage(state.indexRecords, offset, sortItem());
    if (page.isEmpty())
        return false;
    QList<QVariant> ids;
    QSet<QString> asked;
    for (const QJsonObject &r : page) {
        if (r.contains(QStringLiteral("ObjectImage")))
            continue;
        ids << r.value(QStringLiteral("UUId")).toVariant();
        asked.insert(idText(r.value(QStringLiteral("UUId"))));
    }
    m_askedObjectIds.insert(dev, asked);
    m_objectPageDev = dev;
    const QJsonObject data{{QStringLiteral("MsgId"), kObjectByIdId},
                           {QStringLiteral("Engine"), 0},
                           {QStringLiteral("WithObjectImage"), 1},
                           {QStringLiteral("WithBackgroud"), 1}};
    m_objectPageOpen = postPictures(dev, kObjectByIdPath, QStringLiteral("AI_getSnapedObjectsById"), data, ids,
                                    m_tab->objectRequestCount());
    return m_objectPageOpen;
}

void YdFaceIDResults::getSnapedObjectsByIdRsp(const QJsonObject &data)
{
    int &pending = m_tab->objectRequestCount();
    if (pending <= 0)
        return;
    DeviceIteminfo *dev = deviceOfFaceOperateObj(m_tab->replyDevice(), 1);
    if (!dev || dev != m_objectPageDev || !m_hvSearchMap.contains(dev))
        return;
    HvSearchState &state = m_hvSearchMap[dev];
    const QSet<QString> asked = m_askedObjectIds.value(dev);
    QSet<QString> onPage;
    for (const QJsonObject &r : qAsConst(state.pageRecords))
        onPage.insert(idText(r.value(QStringLiteral("UUId"))));
    const QJsonArray records = data.value(QStringLiteral("SnapedObjInfo")).toArray();
    if (!answersThisPage(records, asked, onPage))
        return;
    --pending;
    for (const QJsonValue &v : records) {
        const QJsonObject record = v.toObject();
        const QString id = idText(record.value(QStringLiteral("UUId")));
        // Only what this page asked for, each record once: a repeated
        // answer would show a tile twice.
        if (!asked.contains(id) || onPage.contains(id))
            continue;
        for (const QJsonObject &i : qAsConst(state.indexRecords))
            if (idText(i.value(QStringLiteral("UUId"))) == id) {
                state.pageRecords << record;
                onPage.insert(id);
                break;
            }
    }
    // Every object asked is on the page: what else comes is a repeat.
    if (!asked.isEmpty() && asked.size() <= onPage.size())
        pending = 0;
    if (pending == 0)
        finishObjectPage(dev);
}

void YdFaceIDResults::finishObjectPage(DeviceIteminfo *dev)
{
    m_objectPageOpen = false;
    m_tab->dropQueuedRequests(dev, kObjectByIdId);
    updateHVPicForPageRsp();
}

void YdFaceIDResults::updateHVPicForPageRsp()
{
    DeviceIteminfo *dev = nullptr;
    for (YdFaceDevBtn *b : m_tab->devButtons()) {
        const FaceDevTab *t = m_tab->devTab(b);
        if (b->isSelected() && t && t->dev && t->dev->m_faceOperate) {
            dev = t->dev.data();
            break;
        }
    }
    YdSearchPicWidget *g = grid();
    if (!dev || !g)
        return;
    QList<QJsonObject> records = m_hvSearchMap.value(dev).pageRecords;
    sortPageRecords(records, sortItem());
    g->setDevice(dev);
    g->addObjectPics(records);
    m_bRestoringChecks = true;
    g->checkPicsByIds(m_tab->checkedPicIds());
    m_bRestoringChecks = false;
}

// ---- details, selection and export ----

FaceResultDialogs &FaceResultDialogs::get()
{
    static FaceResultDialogs dialogs = [] {
        FaceResultDialogs d;
        d.run = [](QWidget *content, const QString &title, QWidget *parent) {
            Dialog_Base frame(content, title, parent);
            frame.setWindowModality(Qt::ApplicationModal);
            frame.show();
            frame.activateWindow();
            frame.raise();
            return frame.exec();
        };
        d.exportPictures = [](YdFaceID *tab, DeviceIteminfo *device, const QList<QVariant> &ids,
                              const QList<QJsonObject> &records, int kind) {
            YdExportFacePicDlg *dlg = nullptr;
            if (ids.isEmpty()) {
                dlg = new YdExportFacePicDlg(records);
                dlg->setExportType(kind);
            } else {
                dlg = new YdExportFacePicDlg(device, ids, kind);
            }
            FaceResultDialogs::get().run(dlg, languageText(2276), tab);
        };
        d.downloadRecords = [](YdFaceID *tab, DeviceIteminfo *device, const QList<QJsonObject> &records) {
            FaceResultDialogs::get().run(new YdBackupFaceRecordWidget(records, device), languageText(757), tab);
        };
        return d;
    }();
    return dialogs;
}

void YdFaceIDResults::wireGrid()
{
    YdSearchPicWidget *g = grid();
    if (!g)
        return;
    connect(g, &YdSearchPicWidget::picClickReq, this, &YdFaceIDResults::picClickRsp, Qt::UniqueConnection);
    connect(g, &YdSearchPicWidget::FaceIdShowInfoSig, this, &YdFaceIDResults::ShowInfoDialog, Qt::UniqueConnection);
    connect(g, &YdSearchPicWidget::selPicObj, this, &YdFaceIDResults::onResultPicSelChanged, Qt::UniqueConnection);
    // The manual comparison of checked results needs a check.
    connect(g, &YdSearchPicWidget::picSelReq, m_tab->form().m_pBtnMCompare, [this] {
        m_tab->form().m_pBtnMCompare->setEnabled(true);
    });
    connect(g, &YdSearchPicWidget::FaceIdShowPlaybackSig, this, &YdFaceIDResults::onTilePlayback,
            Qt::UniqueConnection);
    const YdFaceID::Form &f = m_tab->form();
    connect(f.m_pVideo, &YdFacePlaybackWidget::OnFullScreenReq, this, &YdFaceIDResults::OnFullScreenRsp);
    connect(f.m_pChkAllEx, &QCheckBox::clicked, this, &YdFaceIDResults::selectAllResults);
    connect(f.m_pBtnBackup, &QAbstractButton::clicked, this, &YdFaceIDResults::exportSelectedPics);
    connect(f.m_pBtnRecordBackup, &QAbstractButton::clicked, this, &YdFaceIDResults::OnExportRecord);
}

bool YdFaceIDResults::humanPage() const { return m_tab->form().stackedWidget->currentIndex() == 1; }

QJsonObject YdFaceIDResults::pageRecord(const QVariant &id) const
{
    DeviceIteminfo *dev = m_tab->currentDevice();
    const QList<QJsonObject> page =
        humanPage() ? m_hvSearchMap.value(dev).pageRecords : m_faceSearchMap.value(dev).pageRecords;
    const QString wanted = idText(id);
    for (const QJsonObject &r : page)
        if (idText(r.value(QStringLiteral("UUId"))) == wanted)
            return r;
    return {};
}

ydChannelData *YdFaceIDResults::channelOfRecord(const QVariant &id, bool objects) const
{
    Q_UNUSED(objects);
    return channelOf(pageRecord(id));
}

ydChannelData *YdFaceIDResults::channelOf(const QJsonObject &r) const
{
    DeviceIteminfo *dev = m_tab->currentDevice();
    ydTreeModel *tree = AiSearchHooks::tree();
    if (!dev || !tree || r.isEmpty())
        return nullptr;
    QList<ydChannelData *> channels;
    tree->channelsOfDevice(quint64(dev->m_id), channels, r.value(QStringLiteral("Chn")).toInt(), 2);
    return channels.isEmpty() ? nullptr : channels.first();
}

QString YdFaceIDResults::objectTypeName(int type)
{
    static const int texts[] = {1310, 1491, 917, 1295, 1294, 1296, 1297, 2190, 2196, 2195};
    return type >= 0 && type < 10 ? languageText(texts[type]) : QStringLiteral(" ");
}

void YdFaceIDResults::picClickRsp(const QVariant &id)
{
    const YdFaceID::Form &f = m_tab->form();
    if (videoPlaying()) {
        AiSearchHooks::showToast(languageText(kTextVideoPlaying));
        return;
    }
    DeviceIteminfo *dev = m_tab->currentDevice();
    if (!dev || !dev->m_faceOperate)
        return;
    const QJsonObject r = pageRecord(id);
    m_curPicId = id;
    const auto utc = [&r](const char *key) {
        return deviceClockFromSeconds(qint64(quint32(r.value(QLatin1String(key)).toVariant().toLongLong())));
    };
    const QDateTime start = subtractSecondsSameDay(utc("StartTime"), 10);
    const QDateTime end = utc("EndTime");
    m_picStartTime = start;
    m_picEndTime = end;
    ydChannelData *channel = channelOfRecord(id, humanPage());
    const int chn = r.value(QStringLiteral("Chn")).toInt() + 1;
    // The pane's time is the record's, as its tile shows it; the 10 s
    // before it are the event video's lead-in only.
    const QString startText = formatDateTimeForLanguage(utc("StartTime"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const auto decode = [&r](const char *key) {
        return QByteArray::fromBase64(r.value(QLatin1String(key)).toString().toLatin1());
    };
    if (humanPage()) {
        QByteArray scene = decode("Background");
        if (scene.isEmpty())
            scene = decode("ObjectImage");
        f.m_pHVPicWidget->setPicData(scene);
        f.m_pEditCh->setText(QStringLiteral("CH%1").arg(chn));
        f.m_pVideo->setPlaybackInfo(channel, start, end, scene);
        f.m_pEditStart->setText(startText);
        f.m_pEditID->setText(QString::number(r.value(QStringLiteral("SnapId")).toVariant().toLongLong()));
        f.m_pEditType->setText(objectTypeName(r.value(QStringLiteral("Type")).toInt(-1)));
        f.m_pEditDevName->setText(dev->m_name);
    } else {
        f.m_pVideo->setPlaybackInfo(channel, start, end, decode("Background"));
        const QString name = channel ? channel->row.Name : QString();
        f.m_pEditChEx->setText(QStringLiteral("%1(CH%2)").arg(name).arg(chn));
        f.m_pEditStartEx->setText(startText);
        f.m_pEditDevNameEx->setText(dev->m_name);
        f.m_pEditSimi->setText(
            QStringLiteral("%1%").arg(QString::number(r.value(QStringLiteral("Similarity")).toDouble(), 'g', 6)));
        f.m_pFacePicWidget->setPicData(decode("FaceImage"));
    }
    m_curPicJson = r;
    // The detail pane and the event video stay hidden until a result is
    // clicked: from then on they show the clicked one.
    f.m_pInfoStacked->show();
    f.m_pVideo->show();
}

void YdFaceIDResults::ShowInfoDialog(const QVariant &id)
{
    const YdFaceID::Form &f = m_tab->form();
    DeviceIteminfo *dev = m_tab->currentDevice();
    // The details are of the tile whose button was pressed. Its click came
    // first, but a refused click (the event video plays) leaves the record
    // of the tile clicked before.
    const QString wanted = idText(id);
    QJsonObject record = wanted == idText(m_curPicId) ? m_curPicJson : pageRecord(id);
    if (record.isEmpty())
        return;
    FaceItemInfo *info = nullptr;
    if (f.m_pInfoStacked->currentIndex() == 1) {
        info = new FaceItemInfo(5, dev, record);
        info->showSnapInfo(false);
    } else {
        bool matched = false;
        const QJsonObject match = m_faceSearchMap.value(dev).matchedFaces.value(wanted);
        if (!match.isEmpty()) {
            record.insert(QStringLiteral("Id"), match.value(QStringLiteral("Id")));
            record.insert(QStringLiteral("GrpId"), match.value(QStringLiteral("GrpId")));
            record.remove(QStringLiteral("Similarity"));
            matched = true;
        }
        info = new FaceItemInfo(4, dev, record);
        info->showSnapInfo(matched);
        if (m_bCompareSearch)
            info->hideEditWidgets();
    }
    FaceResultDialogs::get().run(info, languageText(920), m_tab);
}

void YdFaceIDResults::selectAllResults(bool checked)
{
    QList<QVariant> &ids = m_tab->checkedPicIds();
    ids.clear();
    DeviceIteminfo *dev = m_tab->currentDevice();
    if (checked)
        ids = humanPage() ? m_hvSearchMap.value(dev).uuids : m_faceSearchMap.value(dev).uuids;
    m_bRestoringChecks = true;
    if (YdSearchPicWidget *g = grid())
        g->setAllChecked(checked);
    m_bRestoringChecks = false;
    if (!m_tab->comparePicKeys().isEmpty())
        m_tab->form().m_pBtnDel->setEnabled(true);
}

void YdFaceIDResults::onResultPicSelChanged(int state, const QJsonObject &record)
{
    QList<QVariant> &ids = m_tab->checkedPicIds();
    if (!ids.isEmpty() && !m_bRestoringChecks) {
        const QVariant id = record.value(QStringLiteral("UUId")).toVariant();
        if (state == Qt::Checked) {
            ids << id;
        } else {
            const QString text = idText(id);
            for (int i = ids.size() - 1; i >= 0; --i)
                if (idText(ids.at(i)) == text)
                    ids.removeAt(i);
        }
    }
    QList<QJsonObject> checked;
    if (YdSearchPicWidget *g = grid())
        g->getCheckedPics(checked);
    DeviceIteminfo *dev = m_tab->currentDevice();
    const int total = humanPage() ? m_hvSearchMap.value(dev).uuids.size() : m_faceSearchMap.value(dev).uuids.size();
    Qt::CheckState box = Qt::Unchecked;
    if (!ids.isEmpty() || !checked.isEmpty())
        box = total == ids.size() ? Qt::Checked : Qt::PartiallyChecked;
    m_tab->form().m_pChkAllEx->setCheckState(box);
}

void YdFaceIDResults::exportSelectedPics()
{
    QList<QJsonObject> records;
    if (YdSearchPicWidget *g = grid())
        g->getCheckedPics(records);
    if (records.isEmpty()) {
        AiSearchHooks::showToast(languageText(1122));
        return;
    }
    const int kind = humanPage() ? 1 : 0;
    const QList<QVariant> ids = m_tab->checkedPicIds();
    if (FaceResultDialogs::get().exportPictures)
        FaceResultDialogs::get().exportPictures(m_tab, m_tab->currentDevice(), ids, records,
                                                ids.isEmpty() ? (m_tab->isFaceKind() ? 0 : 1) : kind);
}

QList<QJsonObject> YdFaceIDResults::selectionRecords() const
{
    QList<QJsonObject> records;
    if (YdSearchPicWidget *g = grid())
        g->getCheckedPics(records);
    const QList<QVariant> &ids = m_tab->checkedPicIds();
    if (ids.isEmpty())
        return records;
    // The selection spans every page ("all" was checked): the records of the
    // pages not on show are the index's, which carry the event's times and
    // camera as the page's do.
    DeviceIteminfo *dev = m_tab->currentDevice();
    const bool human = humanPage();
    const QList<QJsonObject> page = human ? m_hvSearchMap.value(dev).pageRecords : m_faceSearchMap.value(dev).pageRecords;
    const QList<QJsonObject> index =
        human ? m_hvSearchMap.value(dev).indexRecords : m_faceSearchMap.value(dev).indexRecords;
    QHash<QString, QJsonObject> byId;
    for (const QList<QJsonObject> *list : {&index, &page})
        for (const QJsonObject &r : *list)
            if (r.contains(QLatin1String("StartTime")) && r.contains(QLatin1String("EndTime")))
                byId.insert(idText(r.value(QStringLiteral("UUId"))), r);
    records.clear();
    QSet<QString> taken;
    for (const QVariant &id : ids) {
        const QString key = idText(id);
        const auto it = byId.constFind(key);
        if (it != byId.constEnd() && !taken.contains(key)) {
            taken.insert(key);
            records << *it;
        }
    }
    return records;
}

void YdFaceIDResults::OnExportRecord()
{
    const QList<QJsonObject> records = selectionRecords();
    if (records.isEmpty()) {
        AiSearchHooks::showToast(languageText(1122));
        return;
    }
    DeviceIteminfo *dev = m_tab->currentDevice();
    if (!dev) {
        AiSearchHooks::showToast(languageText(474));
        return;
    }
    if (!dev->isOnline()) {
        AiSearchHooks::showToast(languageText(1720));
        return;
    }
    if (FaceResultDialogs::get().downloadRecords)
        FaceResultDialogs::get().downloadRecords(m_tab, dev, records);
}

// ---- large event view ----

QPointer<QWidget> fullScreenDialog;

void eventViewWindows(QDateTime &begin, QDateTime &end, QDateTime &from, QDateTime &to)
{
    const qint64 length = begin.secsTo(end);
    if (length < 10) {
        const qint64 k = (10 - length + 1) / 2;
        begin = begin.addSecs(-k);
        end = end.addSecs(k);
    }
    // Whole seconds.
    begin = begin.addMSecs(-begin.time().msec());
    end = end.addMSecs(-end.time().msec());
    from = begin.addSecs(-600);
    if (from.date() != begin.date())
        from = QDateTime(begin.date(), QTime(0, 0, 0), begin.timeSpec());
    to = end.addSecs(600);
    if (to.date() != end.date())
        to = QDateTime(end.date(), QTime(23, 59, 59), end.timeSpec());
}

YdFaceIDResults::~YdFaceIDResults() { closeFullScreenDialog(); }

void YdFaceIDResults::onTilePlayback(const QVariant &id)
{
    // The tile's press came first: a tile other than the one on show was
    // refused there (its event video plays), and the refusal stands for
    // its button too; the playing event is not the one asked for.
    if (idText(id) != idText(m_curPicId))
        return;
    OnFullScreenRsp();
}

void YdFaceIDResults::OnFullScreenRsp()
{
    DeviceIteminfo *dev = m_tab->currentDevice();
    if (!dev || !dev->m_faceOperate)
        return;
    const YdFaceID::Form &f = m_tab->form();
    // The record on show, also once a new order or page has moved it off
    // the grid: the pane still shows it.
    ydChannelData *channel = channelOf(m_curPicJson);
    if (f.m_pVideo->isPlaying())
        f.m_pVideo->OnStopBtnClick();
    // One large view waits for its recordings at a time: an earlier request
    // still searching (or found with nothing it may play) goes.
    dropPendingView();
    if (AiSearchSwitches::get().customerReducedAi) {
        auto *popup = new YdFacePlaybackPopWidget(channel, deviceClockAsLocal(m_picStartTime),
                                                  deviceClockAsLocal(m_picEndTime));
        popup->setObjectName(QStringLiteral("eventViewPopup"));
        popup->setFixedSize(1027, 768);
        connect(popup, &YdFacePlaybackPopWidget::sendRecSuccess, this, &YdFaceIDResults::onPopupRecSuccess);
        // Without parent it must go with the tab.
        connect(this, &QObject::destroyed, popup, &QObject::deleteLater);
        if (popup->player()->pendingSearches() == 0)
            popup->deleteLater();
        else
            m_pendingView = popup;
        return;
    }
    QDateTime from, to;
    eventViewWindows(m_picStartTime, m_picEndTime, from, to);
    auto *player = new Widget_Playback_Fisheye(m_tab, 1);
    player->hide();
    player->setObjectName(QStringLiteral("eventViewPlayer"));
    player->setPlayMode(1);
    // The player keeps to the records of the window, whose times it reads
    // as the computer's: the event's are the device's clock, so they go as
    // that same wall-clock time, or outside UTC every record would fall
    // outside the window.
    player->setTimeRange(deviceClockAsLocal(m_picStartTime), deviceClockAsLocal(m_picEndTime));
    player->setFixedSize(1027, 768);
    connect(player, &Widget_Playback_Fisheye::getRecSuccess, this, &YdFaceIDResults::openFisheyeVideo,
            Qt::QueuedConnection);
    player->searchRecFile(channel, 0, deviceClockAsLocal(from), deviceClockAsLocal(to), 1);
    // A search that did not start reports nothing: the hidden player goes.
    if (player->pendingSearches() == 0)
        player->deleteLater();
    else
        m_pendingView = player;
}

void YdFaceIDResults::dropPendingView()
{
    QObject *view = m_pendingView;
    m_pendingView = nullptr;
    if (!view)
        return;
    // Its search stops now; the object (and its playback) goes later, so
    // that a report it already sent still finds its sender.
    Widget_Playback_Fisheye *player = qobject_cast<Widget_Playback_Fisheye *>(view);
    if (auto *popup = qobject_cast<YdFacePlaybackPopWidget *>(view))
        player = popup->player();
    if (player)
        player->StopWaitForDialg();
    view->deleteLater();
}

void YdFaceIDResults::openFisheyeVideo(bool b)
{
    auto *player = qobject_cast<Widget_Playback_Fisheye *>(sender());
    if (!player)
        return;
    const bool current = player == m_pendingView;
    if (current)
        m_pendingView = nullptr;
    if (!b || !current) {
        player->deleteLater();
        return;
    }
    // One large view at a time: a second report of the same player (or of
    // another one) while a view is open is not shown.
    disconnect(player, &Widget_Playback_Fisheye::getRecSuccess, this, &YdFaceIDResults::openFisheyeVideo);
    if (fullScreenDialog) {
        player->deleteLater();
        return;
    }
    player->seekTo(QTime());
    player->hideSidePanel();
    auto *frame = new Dialog_Base(player, languageText(422), m_tab);
    fullScreenDialog = frame;
    frame->setWindowModality(Qt::WindowModal);
    frame->show();
    frame->activateWindow();
    frame->raise();
    frame->exec();
    closeFullScreenDialog();
}

void YdFaceIDResults::onPopupRecSuccess(bool b)
{
    auto *popup = qobject_cast<YdFacePlaybackPopWidget *>(sender());
    if (!popup)
        return;
    const bool current = popup == m_pendingView;
    if (current)
        m_pendingView = nullptr;
    if (!b || !current) {
        popup->deleteLater();
        return;
    }
    popup->detachRecSuccess();
    if (fullScreenDialog) {
        popup->deleteLater();
        return;
    }
    auto *frame = new Dialog_Base(popup, languageText(422), m_tab);
    fullScreenDialog = frame;
    frame->setWindowModality(Qt::WindowModal);
    frame->show();
    frame->activateWindow();
    frame->raise();
    frame->exec();
    closeFullScreenDialog();
}

void YdFaceIDResults::closeFullScreenDialog()
{
    if (!fullScreenDialog || fullScreenDialog->parentWidget() != m_tab)
        return;
    QWidget *dialog = fullScreenDialog.data();
    fullScreenDialog = nullptr;
    dialog->setParent(nullptr);
    dialog->deleteLater();
}

// ---- features ----

void installFaceSearchFeatures()
{
    YdFaceIDFeatures &f = YdFaceIDFeatures::get();
    f.makeResultGrid = [](YdFaceID *tab, QWidget *parent) -> QWidget * {
        auto *grid = new YdSearchPicWidget(parent);
        // The results ride on the tab once its form is complete.
        QMetaObject::invokeMethod(tab, [tab] { YdFaceIDResults::of(tab); }, Qt::QueuedConnection);
        return grid;
    };
    f.clearResultGrid = [](QWidget *grid) {
        if (auto *g = qobject_cast<YdSearchPicWidget *>(grid))
            g->clearPics();
    };
    f.resultGridCount = [](QWidget *grid) {
        auto *g = qobject_cast<YdSearchPicWidget *>(grid);
        return g ? g->tiles().size() : 0;
    };
    f.pagedResultCount = [](YdFaceID *tab, DeviceIteminfo *dev) {
        return YdFaceIDResults::of(tab)->pagedResultCount(dev);
    };
    f.requestPage = [](YdFaceID *tab, DeviceIteminfo *dev, int offset) {
        return YdFaceIDResults::of(tab)->requestPage(dev, offset);
    };
    using H = void (YdFaceIDResults::*)(const QJsonObject &);
    const QList<QPair<QString, H>> handlers{
        {kFaceSearchId, &YdFaceIDResults::searchSnapedFacesRsp},
        {kFaceCompareId, &YdFaceIDResults::searchSnapedFacesRsp},
        {kFaceIndexId, &YdFaceIDResults::getSnapedFacesRsp},
        {kFaceByIdId, &YdFaceIDResults::getSnapedFacesByIdRsp},
        {kObjectSearchId, &YdFaceIDResults::searchSnapedObjectsRsp},
        {kObjectIndexId, &YdFaceIDResults::getSnapedObjectsRsp},
        {kObjectByIdId, &YdFaceIDResults::getSnapedObjectsByIdRsp},
    };
    installComparePictureFeatures();
    // A failed picture request may be the last the page waited for.
    const auto compareFailed = f.replyFailed;
    f.replyFailed = [compareFailed](YdFaceID *tab, const QString &msgId, DeviceIteminfo *dev) {
        if (msgId.isEmpty() || msgId == kFaceByIdId || msgId == kObjectByIdId)
            YdFaceIDResults::of(tab)->pictureRequestFailed(msgId, dev);
        else if (compareFailed)
            compareFailed(tab, msgId, dev);
    };
    for (const auto &h : handlers) {
        const H method = h.second;
        f.replies.insert(h.first, [method](YdFaceID *tab, const QJsonObject &data, const QString &) {
            (YdFaceIDResults::of(tab)->*method)(data);
        });
    }
}
