#include "ydfaceid_compare.h"

#include "addoptiondialog.h"
#include "alarmprocesswidgets.h"
#include "bounded_picture.h"
#include "aisearchhooks.h"
#include "aisearchstate.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "facepickers.h"
#include "facepictures.h"
#include "faceoperateobj.h"
#include "language_text.h"
#include "ydattributeswidget.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydcomparepicwidget.h"
#include "ydequipmentmodel.h"
#include "ydfaceid.h"
#include "ydfaceid_results.h"
#include "ydfaceplaybackwidget.h"
#include "ydfiledialog.h"
#include "ydlineedit.h"
#include "ydsearchpicwidget.h"

#include "yd_clock.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDebug>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

qint64 comparePicUiId = 0;

// The web client aborts a request at its next check of the second after the
// time-out; an answer through the SDK connection that came as no JSON ends
// its wait at the same time.
const int YdFaceIDCompare::kBatchGiveUpMs = YdFaceID::kRequestTimeout * 1000 + 5000;

namespace {

const QString kAddPath = QStringLiteral("/API/AI/CompareFaces/Add");
const QString kMemberIdsPath = QStringLiteral("/API/AI/AddedFaces/GetId");
const QString kMembersPath = QStringLiteral("/API/AI/AddedFaces/GetById");
const QString kCompareFaceSearchPath = QStringLiteral("/API/AI/SnapedFaces/Search");
const QString kAddId = QStringLiteral("FaceID_Add_ComparePic_ZEZ");
const QString kManualAddId = QStringLiteral("FaceID_Add_ManualComparePic_ZEZ");
const QString kMemberIdsId = QStringLiteral("FaceID_GetAddedFacesId_ZEZ");
const QString kMembersId = QStringLiteral("FaceID_GetAddedFacesById_ZEZ");
const QString kMatchedId = QStringLiteral("FaceID_GeGrpFaceInfosById_ZEZ");
const QString kCompareSearchId = QStringLiteral("FaceID_SnapedFacesCompare_ZEZ");
const QString kCompareTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

constexpr int kMaxWidth = 150;
constexpr int kMaxHeight = 200;
constexpr int kJpegQuality = 50;
// How often the add batches' ages are read off the project's clock while
// one waits, as the web client looks at its requests' ages once a second: a
// single timer for the whole wait would not see a clock moved forward.
constexpr int kBatchAgeCheckMs = 1000;

QJsonObject compareEnvelope(const QString &msgType, const QJsonObject &data)
{
    return {{QStringLiteral("msgType"), msgType}, {QStringLiteral("data"), data}};
}

qint64 intOf(const QJsonValue &v)
{
    return v.isString() ? v.toString().toLongLong() : v.toVariant().toLongLong();
}

QString compareUuidText(const QJsonValue &v)
{
    return v.isString() ? v.toString() : QString::number(v.toVariant().toLongLong());
}

int runSourceChoice(QWidget *parent)
{
    auto *choice = new AddOptionDialog;
    QPointer<AddOptionDialog> guard(choice);
    Dialog_Base frame(choice, languageText(YdFaceIDCompare::kTextSourceTitle), parent);
    // Modal before it shows: a shown frame would stay modeless in exec.
    frame.setWindowModality(Qt::ApplicationModal);
    frame.show();
    frame.activateWindow();
    frame.raise();
    const int result = frame.exec();
    return result == 1 && guard ? guard->choice() : -1;
}

} // namespace

ComparePictureDialogs &ComparePictureDialogs::get()
{
    static ComparePictureDialogs dialogs;
    return dialogs;
}

QByteArray comparePictureBytes(const QString &path)
{
    const QByteArray own = facepic::boundedFileBytes(path);
    const boundedpicture::Result decoded = boundedpicture::decode(own, "face picture to compare");
    // One past the bound is no picture, as the recorder would not take it.
    if (decoded.refusal == boundedpicture::Refusal::TooLarge)
        return {};
    const QImage &image = decoded.image;
    if (image.isNull())
        return own;
    if (image.width() <= kMaxWidth && image.height() <= kMaxHeight)
        return own;
    const double ratio = double(image.height()) / double(image.width());
    const QSize box = ratio > 4.0 / 3.0 ? QSize(int(kMaxHeight / ratio), kMaxHeight)
                                        : QSize(kMaxWidth, int(ratio * kMaxWidth));
    const QImage scaled = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    scaled.save(&buffer, "JPG", kJpegQuality);
    return out;
}

YdFaceIDCompare::YdFaceIDCompare(YdFaceID *tab)
    : QObject(tab)
    , m_tab(tab)
{
    setObjectName(QStringLiteral("faceIdCompare"));
    m_giveUpTimer.setSingleShot(true);
    connect(&m_giveUpTimer, &QTimer::timeout, this, &YdFaceIDCompare::giveUpDueBatches);
    const YdFaceID::Form &f = tab->form();
    connect(f.m_pBtnAdd, &QToolButton::clicked, this, &YdFaceIDCompare::OnAddBtnClick);
    connect(f.m_pBtnDel, &QToolButton::clicked, this, &YdFaceIDCompare::OnDelBtnClick);
    connect(f.m_pBtnMCompare, &QPushButton::clicked, this, &YdFaceIDCompare::OnMCompareBtnClick);
    for (YdClientSvgPushBtn *b : {f.m_pBtnFirst_3, f.m_pBtnPrev_3, f.m_pBtnNext_3, f.m_pBtnLast_3})
        connect(b, &QPushButton::clicked, this, &YdFaceIDCompare::OnFacePicPageBtnClick);
    if (YdComparePicWidget *s = strip()) {
        connect(f.m_pChkAll, &QCheckBox::clicked, s, &YdComparePicWidget::setAllChecked);
        connect(s, &YdComparePicWidget::uploadPicReq, this, &YdFaceIDCompare::onUploadComparePic);
        connect(s, &YdComparePicWidget::updataCurPicStatusByStr, this, &YdFaceIDCompare::onComparePicSelChanged);
    }
    f.m_pLinePage_2->installEventFilter(this);
    f.m_pEditSimilarity->installEventFilter(this);
}

YdFaceIDCompare *YdFaceIDCompare::of(YdFaceID *tab)
{
    if (!tab)
        return nullptr;
    auto *c = tab->findChild<YdFaceIDCompare *>(QStringLiteral("faceIdCompare"), Qt::FindDirectChildrenOnly);
    return c ? c : new YdFaceIDCompare(tab);
}

YdComparePicWidget *YdFaceIDCompare::strip() const
{
    return qobject_cast<YdComparePicWidget *>(m_tab->form().m_pComparePic);
}

YdFaceIDResults *YdFaceIDCompare::results() const { return YdFaceIDResults::of(m_tab); }

QStringList YdFaceIDCompare::checkedKeys() const
{
    // Every page of the strip, not only the one on show: the strip holds
    // one page of tiles, while each picture's check lives in its records
    // (the strip writes it there). A picture is checked as the strip draws
    // it, by the record it shows; a key no recorder holds a record of yet
    // (a group member not fetched) has nothing to compare.
    QStringList keys;
    for (const QString &key : m_tab->comparePicKeys()) {
        const auto it = m_tab->comparePicMap().find(key);
        if (it == m_tab->comparePicMap().end() || it->second.empty())
            continue;
        if (it->second.begin()->second.value(QLatin1String("bSelOnUi")).toBool(false))
            keys << key;
    }
    return keys;
}

// ---- compare pictures ----

QJsonObject YdFaceIDCompare::compareRecordOf(const QJsonObject &picture) const
{
    const bool face = picture.value(QLatin1String("bFaceImage")).toBool(true);
    QJsonObject record{{QStringLiteral("Id"), -1},
                       {QStringLiteral("GrpId"), 1},
                       {QStringLiteral("Image1"), picture.value(face ? QLatin1String("FaceImage")
                                                                     : QLatin1String("Image1"))}};
    for (const char *key : {"Feature", "FtVersion"})
        if (picture.contains(QLatin1String(key)))
            record.insert(QLatin1String(key), picture.value(QLatin1String(key)));
    record.insert(QStringLiteral("UIid"), double(comparePicUiId++));
    return record;
}

void YdFaceIDCompare::OnAddBtnClick()
{
    QList<DeviceIteminfo *> devs;
    results()->devicesOfCheckedChannels(devs, 0);
    if (devs.isEmpty()) {
        AiSearchHooks::showToast(languageText(kTextNoChannel));
        return;
    }
    const ComparePictureDialogs &d = ComparePictureDialogs::get();
    const int choice = d.chooseSource ? d.chooseSource(m_tab) : runSourceChoice(m_tab);
    QList<QJsonObject> pictures;
    if (choice == AddOptionDialog::LocalPicture)
        getLocalComparePics(pictures);
    else if (choice == AddOptionDialog::CapturedPicture)
        getDeviceComparePics(pictures, m_tab->currentDevice());
    else
        return;
    QList<QPair<QString, QJsonObject>> request;
    for (const QJsonObject &record : qAsConst(pictures)) {
        const QString key = QStringLiteral("L:%1").arg(++m_tab->comparePicSeq());
        m_tab->comparePicMap()[key] = {};
        if (!m_tab->comparePicKeys().contains(key))
            m_tab->comparePicKeys() << key;
        request.append({key, record});
    }
    addCompareFacesReq(request, devs, true, kAddId);
}

void YdFaceIDCompare::getLocalComparePics(QList<QJsonObject> &out)
{
    const ComparePictureDialogs &d = ComparePictureDialogs::get();
    const QStringList files = d.chooseFiles
                                  ? d.chooseFiles(m_tab)
                                  : facepic::choosePictureFiles(m_tab, QStringLiteral("YdFaceIDCompareFileDialog"));
    if (files.isEmpty() || files.size() > kMaxLocalFiles) {
        AiSearchHooks::showToast(languageText(kTextChoosePictures));
        return;
    }
    lastUsedFolder() = QFileInfo(files.first()).absolutePath();
    for (const QString &path : files) {
        const QByteArray bytes = comparePictureBytes(path);
        // A file gone or unreadable meanwhile is no picture: the recorder
        // would refuse the whole batch for it.
        if (bytes.isEmpty())
            continue;
        out.append(QJsonObject{{QStringLiteral("Id"), -1},
                               {QStringLiteral("GrpId"), 1},
                               {QStringLiteral("Image1"), QString::fromLatin1(bytes.toBase64())},
                               {QStringLiteral("UIid"), double(comparePicUiId++)}});
    }
}

void YdFaceIDCompare::getDeviceComparePics(QList<QJsonObject> &out, DeviceIteminfo *dev)
{
    if (!dev)
        return;
    facePickFlag = 1;
    QList<QJsonObject> picked;
    const ComparePictureDialogs &d = ComparePictureDialogs::get();
    const bool accepted =
        d.pickDevicePictures ? d.pickDevicePictures(dev, m_tab, picked) : runDeviceFacePicker(dev, m_tab, picked);
    facePickFlag = 0;
    if (!accepted)
        return;
    for (const QJsonObject &p : qAsConst(picked)) {
        QJsonObject record = compareRecordOf(p);
        if (p.contains(QLatin1String("MD5")))
            record.insert(QStringLiteral("MD5"), p.value(QLatin1String("MD5")));
        out.append(record);
    }
}

void YdFaceIDCompare::addCompareFacesReq(const QList<QPair<QString, QJsonObject>> &pictures,
                                         const QList<DeviceIteminfo *> &devices, bool showBusy, const QString &msgId)
{
    if (pictures.isEmpty())
        return;
    QList<QPair<QString, QJsonObject>> ordered = pictures;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const QPair<QString, QJsonObject> &a, const QPair<QString, QJsonObject> &b) {
                         return faceSearchKeyLess(a.first, b.first);
                     });
    AddBatch batch;
    batch.msgId = msgId;
    QJsonArray faces;
    for (const auto &p : qAsConst(ordered)) {
        batch.keys << p.first;
        if (p.second.contains(QLatin1String("UIid")))
            batch.keyOfUiId.insert(intOf(p.second.value(QLatin1String("UIid"))), p.first);
        faces.append(p.second);
    }
    const QJsonObject body = compareEnvelope(QStringLiteral("AI_addCompareFaces"),
                                      {{QStringLiteral("MsgId"), msgId},
                                       {QStringLiteral("Count"), faces.size()},
                                       {QStringLiteral("WithImage"), 1},
                                       {QStringLiteral("WithFeature"), 1},
                                       {QStringLiteral("FaceInfo"), faces}});
    for (DeviceIteminfo *dev : devices) {
        if (!dev || batch.pending.contains(dev))
            continue;
        if (m_tab->sendRequest(dev, kAddPath, body))
            batch.pending << dev;
    }
    if (batch.pending.isEmpty()) {
        // Nobody took it: what the panel had stays drawn.
        m_tab->showComparePage();
        return;
    }
    // A transport failure comes without "MsgId": nothing ends the batch but
    // the time after which no recorder of it can answer any more.
    batch.giveUpAtMs = yd::Clock::instance().monotonicMs() + kBatchGiveUpMs;
    m_batches.append(batch);
    armGiveUp();
    if (showBusy)
        AiSearchHooks::busy(m_tab, YdFaceID::kBusySeconds);
}

void YdFaceIDCompare::giveUpDueBatches()
{
    const qint64 now = yd::Clock::instance().monotonicMs();
    // Ending a batch redraws the panel; the list is read again each time.
    for (int b = 0; b < m_batches.size();) {
        if (m_batches.at(b).giveUpAtMs > now) {
            ++b;
            continue;
        }
        m_batches[b].failed = true;
        m_batches[b].pending.clear();
        finishBatch(b);
    }
    armGiveUp();
}

void YdFaceIDCompare::armGiveUp()
{
    if (m_batches.isEmpty()) {
        m_giveUpTimer.stop();
        return;
    }
    qint64 first = m_batches.first().giveUpAtMs;
    for (const AddBatch &batch : qAsConst(m_batches))
        first = qMin(first, batch.giveUpAtMs);
    const qint64 left = first - yd::Clock::instance().monotonicMs();
    m_giveUpTimer.start(int(qBound<qint64>(0, left, kBatchAgeCheckMs)));
}

void YdFaceIDCompare::parseFaceObj_Add_ComparePic(const QJsonObject &data, const QString &msgId)
{
    DeviceIteminfo *sender = m_tab->replyDevice();
    const QJsonArray elements = data.value(QStringLiteral("FaceInfo")).toArray();
    // The batch this reply answers: the one whose records it names by
    // "UIid", else the oldest one this recorder still owes an answer. A
    // reply of a batch forgotten since finds none and is dropped.
    int at = -1;
    for (int b = 0; b < m_batches.size() && at < 0; ++b) {
        const AddBatch &batch = m_batches.at(b);
        if (batch.msgId != msgId || !batch.pending.contains(sender))
            continue;
        for (const QJsonValue &v : elements) {
            const QJsonValue ui = v.toObject().value(QLatin1String("UIid"));
            if (!ui.isUndefined() && batch.keyOfUiId.contains(intOf(ui))) {
                at = b;
                break;
            }
        }
    }
    bool namesUiIds = false;
    for (const QJsonValue &v : elements)
        namesUiIds = namesUiIds || v.toObject().contains(QLatin1String("UIid"));
    for (int b = 0; b < m_batches.size() && at < 0 && !namesUiIds; ++b)
        if (m_batches.at(b).msgId == msgId && m_batches.at(b).pending.contains(sender))
            at = b;
    if (at < 0) {
        qInfo() << "YdFaceID::parseFaceObj_Add_ComparePic: an answer of no batch on its way";
        return;
    }
    AddBatch &batch = m_batches[at];
    batch.pending.removeAll(sender);
    DeviceIteminfo *dev = results()->deviceOfFaceOperateObj(sender, 0);
    for (int i = 0; dev && i < elements.size(); ++i) {
        QJsonObject record = elements.at(i).toObject();
        record.insert(QStringLiteral("bSelOnUi"), true);
        const QJsonValue ui = record.value(QLatin1String("UIid"));
        QString key;
        if (!ui.isUndefined())
            key = batch.keyOfUiId.value(intOf(ui));
        else if (i < batch.keys.size())
            key = batch.keys.at(i);
        if (key.isEmpty()) {
            qInfo() << "YdFaceID::parseFaceObj_Add_ComparePic" << i << batch.keys.size();
            continue;
        }
        // A picture deleted meanwhile stays deleted.
        if (m_tab->comparePicMap().find(key) == m_tab->comparePicMap().end())
            continue;
        m_tab->putComparePicture(key, dev, record);
    }
    if (batch.pending.isEmpty())
        finishBatch(at);
}

void YdFaceIDCompare::addFailed(const QString &msgId, DeviceIteminfo *dev)
{
    for (int b = 0; b < m_batches.size(); ++b) {
        AddBatch &batch = m_batches[b];
        if (batch.msgId != msgId || !batch.pending.contains(dev))
            continue;
        batch.pending.removeAll(dev);
        batch.failed = true;
        if (batch.pending.isEmpty())
            finishBatch(b);
        return;
    }
}

void YdFaceIDCompare::finishBatch(int at)
{
    const AddBatch batch = m_batches.takeAt(at);
    m_tab->showComparePage();
    AiSearchHooks::idle();
    // A manual compare searches only when every recorder took its pictures.
    if (batch.msgId == kManualAddId && !batch.failed)
        searchByComparePics(checkedKeys());
}

void YdFaceIDCompare::forgetBatches()
{
    m_batches.clear();
    m_giveUpTimer.stop();
}

void YdFaceIDCompare::onUploadComparePic(const QString &key, const QJsonObject &record)
{
    DeviceIteminfo *dev = m_tab->currentDevice();
    if (!dev || !dev->m_faceOperate || key.isEmpty())
        return;
    dev->m_faceOperate->removeComparePics({record});
    addCompareFacesReq({{key, record}}, {dev}, false, kAddId);
}

void YdFaceIDCompare::onComparePicSelChanged(const QString &key, bool checked)
{
    if (key.isEmpty())
        return;
    auto &records = m_tab->comparePicMap()[key];
    for (auto &entry : records)
        entry.second.insert(QStringLiteral("bSelOnUi"), checked);
    if (!m_tab->comparePicKeys().contains(key))
        m_tab->comparePicKeys() << key;
}

void YdFaceIDCompare::OnDelBtnClick()
{
    YdComparePicWidget *s = strip();
    if (!s)
        return;
    QStringList removed;
    s->removeCheckedKeys(removed);
    s->renumberPics();
    for (const QString &key : qAsConst(removed)) {
        m_tab->comparePicMap().erase(key);
        m_tab->comparePicKeys().removeOne(key);
    }
    loadComparePage();
    m_tab->setSelAllChkBoxStatus(0);
}

// ---- library faces ----

void YdFaceIDCompare::getAddedFacesIdReq(DeviceIteminfo *dev, const QList<qint64> &groupIds)
{
    QJsonArray groups;
    for (qint64 g : groupIds)
        groups.append(double(g));
    const QJsonObject body = compareEnvelope(QStringLiteral("AI_getAddedFacesId"),
                                      {{QStringLiteral("MsgId"), kMemberIdsId}, {QStringLiteral("GrpId"), groups}});
    if (m_tab->sendRequest(dev, kMemberIdsPath, body))
        AiSearchHooks::busy(m_tab, YdFaceID::kBusySeconds);
}

bool YdFaceIDCompare::getAddedFacesByIdReq(DeviceIteminfo *dev, const QJsonArray &ids)
{
    const QJsonObject body = compareEnvelope(QStringLiteral("AI_getAddedFacesById"),
                                      {{QStringLiteral("MsgId"), kMembersId},
                                       {QStringLiteral("FacesId"), ids},
                                       {QStringLiteral("SimpleInfo"), 0},
                                       {QStringLiteral("WithImage"), 1},
                                       {QStringLiteral("WithFeature"), 0},
                                       {QStringLiteral("NeedMD5"), 0}});
    return m_tab->sendRequest(dev, kMembersPath, body);
}

void YdFaceIDCompare::getAddedFacesIdRsp(const QJsonObject &data)
{
    DeviceIteminfo *dev = results()->deviceOfFaceOperateObj(m_tab->replyDevice(), 0);
    // Only the library chosen last supplies members.
    if (!dev || dev != m_tab->compareSourceDevice())
        return;
    QJsonArray first;
    for (const QJsonValue &v : data.value(QStringLiteral("FaceIds")).toArray()) {
        const QString key = QStringLiteral("G:%1").arg(intOf(v));
        m_tab->comparePicMap()[key] = {};
        if (!m_tab->comparePicKeys().contains(key))
            m_tab->comparePicKeys() << key;
        if (first.size() < YdFaceID::kComparePageSize)
            first.append(v);
    }
    if (first.isEmpty() || !getAddedFacesByIdReq(dev, first)) {
        m_tab->showComparePage();
        AiSearchHooks::idle();
    }
}

void YdFaceIDCompare::getAddedFacesByIdRsp(const QJsonObject &data)
{
    // The library's recorder answers for its members also once its channels
    // are no longer ticked: later pages are still fetched from it.
    DeviceIteminfo *dev = m_tab->replyDevice();
    if (!dev || !dev->m_faceOperate || dev != m_tab->compareSourceDevice())
        return;
    QList<QPair<QString, QJsonObject>> request;
    for (const QJsonValue &v : data.value(QStringLiteral("FaceInfo")).toArray()) {
        QJsonObject record = v.toObject();
        record.insert(QStringLiteral("bSelOnUi"), true);
        const QString key = QStringLiteral("G:%1").arg(intOf(record.value(QLatin1String("Id"))));
        // Members of a choice replaced since are no compare pictures.
        if (m_tab->comparePicMap().find(key) == m_tab->comparePicMap().end())
            continue;
        m_tab->putComparePicture(key, dev, record);
        request.append({key, record});
    }
    QList<DeviceIteminfo *> others = m_tab->devices();
    others.removeAll(dev);
    others.removeAll(nullptr);
    if (others.isEmpty() || request.isEmpty()) {
        m_tab->showComparePage();
        AiSearchHooks::idle();
        return;
    }
    addCompareFacesReq(request, others, true, kAddId);
}

bool YdFaceIDCompare::sourceDeviceUsable(DeviceIteminfo *dev) const
{
    if (!dev || !dev->m_loggedIn)
        return false;
    YdEquipmentModel *list = YdEquipmentModel::instance();
    return list && list->allDevices().contains(dev);
}

void YdFaceIDCompare::loadComparePage()
{
    const YdFaceID::Form &f = m_tab->form();
    int page = f.m_pLinePage_2->text().toInt();
    const int n = int(m_tab->comparePicMap().size());
    const int size = YdFaceID::kComparePageSize;
    int end = page * size;
    if (n < page * size) {
        page = n == 0 ? 1 : (n + size - 1) / size;
        f.m_pLinePage_2->setText(QString::number(page));
        end = n;
    }
    DeviceIteminfo *source = m_tab->compareSourceDevice();
    const QStringList &keys = m_tab->comparePicKeys();
    QJsonArray missing;
    for (int i = qMax(0, (page - 1) * size); i < qMin(end, keys.size()); ++i) {
        const QString &key = keys.at(i);
        if (!key.startsWith(QLatin1String("G:")))
            continue;
        const auto it = m_tab->comparePicMap().find(key);
        const bool held = it != m_tab->comparePicMap().end() && source && it->second.count(source) > 0
                          && !it->second.at(source).isEmpty();
        if (!held)
            missing.append(double(key.mid(2).toLongLong()));
    }
    if (missing.isEmpty()) {
        m_tab->showComparePage();
        return;
    }
    if (sourceDeviceUsable(source)) {
        if (getAddedFacesByIdReq(source, missing))
            AiSearchHooks::busy(m_tab, YdFaceID::kBusySeconds);
        return;
    }
    AiSearchHooks::showToast(languageText(kTextNoSourceDevice));
}

void YdFaceIDCompare::OnFacePicPageBtnClick()
{
    const YdFaceID::Form &f = m_tab->form();
    QObject *button = sender();
    int page = m_tab->compareCurrentPage();
    const int total = m_tab->compareTotalPages();
    if (button == f.m_pBtnFirst_3) {
        page = 1;
    } else if (button == f.m_pBtnLast_3) {
        if (page >= total)
            return;
        page = total;
    } else if (button == f.m_pBtnPrev_3) {
        if (page <= 1)
            return;
        --page;
    } else if (button == f.m_pBtnNext_3) {
        if (page >= total)
            return;
        ++page;
    } else {
        return;
    }
    m_tab->setCompareCurrentPage(page);
    f.m_pLinePage_2->setText(QString::number(page));
    m_tab->updateComparePager();
    if (f.m_pLinePage_2->text().toInt() > 0)
        loadComparePage();
    else
        f.m_pLinePage_2->setText(QStringLiteral("1"));
}

bool YdFaceIDCompare::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QObject::eventFilter(watched, event);
    const YdFaceID::Form &f = m_tab->form();
    if (watched == f.m_pEditSimilarity) {
        f.m_pSliderSimilarity->setValue(f.m_pEditSimilarity->text().toInt());
        return true;
    }
    if (watched != f.m_pLinePage_2)
        return QObject::eventFilter(watched, event);
    const int pages = f.m_pLabPage_3->text().remove(QLatin1Char('/')).toInt();
    if (pages == 0)
        return true;
    if (f.m_pVideo->isPlaying()) {
        AiSearchHooks::showToast(languageText(kTextVideoPlaying));
        return true;
    }
    const int page = f.m_pLinePage_2->text().toInt();
    if (page < 1 || page > m_tab->compareTotalPages()) {
        AiSearchHooks::showToast(languageText(kTextBadPage));
        return true;
    }
    m_tab->setCompareCurrentPage(page);
    m_tab->updateComparePager();
    m_tab->clearRecordDetails();
    DeviceIteminfo *dev = m_tab->currentDevice();
    if (!dev || !dev->m_faceOperate)
        return true;
    dev->m_faceOperate->setFaceSortIndex(f.m_pSortComboBox->currentIndex());
    loadComparePage();
    return false;
}

// ---- matched faces of a result page ----

bool YdFaceIDCompare::requestMatchedFaces(DeviceIteminfo *dev, int start)
{
    YdFaceIDResults *r = results();
    if (!dev || !r->m_faceSearchMap.contains(dev))
        return false;
    FaceSearchState &state = r->m_faceSearchMap[dev];
    const QList<QJsonObject> page = cutResultPage(state.indexRecords, start, r->sortItem());
    QJsonArray faceIds;
    QList<QVariant> uuids;
    for (const QJsonObject &rec : page) {
        if (!rec.contains(QLatin1String("MatchedFaceId")) || !rec.contains(QLatin1String("MatchedMD5")))
            continue;
        const QJsonValue id = rec.value(QLatin1String("MatchedFaceId"));
        if (intOf(id) == 0)
            continue;
        faceIds.append(id);
        uuids << rec.value(QLatin1String("UUId")).toVariant();
    }
    state.matchedIds = uuids;
    m_matchedAsked.insert(dev, faceIds);
    if (uuids.isEmpty())
        return false;
    const QJsonObject body = compareEnvelope(QStringLiteral("AI_getAddedFacesById"),
                                      {{QStringLiteral("MsgId"), kMatchedId},
                                       {QStringLiteral("FacesId"), faceIds},
                                       {QStringLiteral("SimpleInfo"), 0},
                                       {QStringLiteral("WithImage"), 1},
                                       {QStringLiteral("WithFeature"), 0},
                                       {QStringLiteral("NeedMD5"), 0}});
    return m_tab->sendRequest(dev, kMembersPath, body);
}

void YdFaceIDCompare::getGrpFaceInfosByIdRsp(const QJsonObject &data)
{
    YdFaceIDResults *r = results();
    DeviceIteminfo *dev = r->deviceOfFaceOperateObj(m_tab->replyDevice(), 0);
    if (!dev || !r->m_faceSearchMap.contains(dev))
        return;
    FaceSearchState &state = r->m_faceSearchMap[dev];
    const QJsonArray asked = m_matchedAsked.value(dev);
    const QJsonArray faces = data.value(QStringLiteral("FaceInfo")).toArray();
    // Members are found by their "Id" where they carry one (a late answer
    // of another page then matches nobody), else by position.
    const auto memberFor = [&](int i) -> QJsonObject {
        const qint64 want = i < asked.size() ? intOf(asked.at(i)) : 0;
        bool anyId = false;
        for (const QJsonValue &v : faces) {
            const QJsonObject m = v.toObject();
            if (!m.contains(QLatin1String("Id")))
                continue;
            anyId = true;
            if (intOf(m.value(QLatin1String("Id"))) == want)
                return m;
        }
        return anyId || i >= faces.size() ? QJsonObject() : faces.at(i).toObject();
    };
    state.matchedFaces.clear();
    for (int i = 0; i < state.matchedIds.size(); ++i)
        state.matchedFaces.insert(compareUuidText(QJsonValue::fromVariant(state.matchedIds.at(i))), memberFor(i));
    r->updatePicForPageRsp(dev);
}

// ---- search by compare pictures ----

void YdFaceIDCompare::searchByComparePics(const QStringList &keys)
{
    YdFaceIDResults *r = results();
    const YdFaceID::Form &f = m_tab->form();
    f.m_pVideo->setPlaybackInfo(nullptr, QDateTime(), QDateTime(), QByteArray());
    f.m_pFacePicWidget->setPicData(QByteArray());
    for (ydBaseLineEdit *e : {f.m_pEditChEx, f.m_pEditStartEx, f.m_pEditSimi, f.m_pEditDevNameEx})
        e->clear();
    matchedFacesFlag = 1;
    facePickFlag = 0;
    QList<DeviceIteminfo *> devs;
    r->devicesOfCheckedChannels(devs, 0);
    if (devs.isEmpty()) {
        AiSearchHooks::showToast(languageText(kTextNoChannel));
        return;
    }
    QDateTime start, end;
    if (!r->searchWindow(start, end, m_tab->dateOnly()))
        return;
    QJsonArray gender, age, mask, glasses, expression;
    if (YdAttributesWidget *attrs = m_tab->attributesWidget())
        attrs->getCheckedAttributes(gender, age, mask, glasses, expression);
    bool anySent = false;
    for (DeviceIteminfo *dev : qAsConst(devs)) {
        if (!dev->m_faceOperate)
            continue;
        QJsonArray chn;
        for (int c : r->checkedChannelNumbers(dev, 0))
            chn.append(c);
        QJsonArray faces;
        for (const QString &key : keys) {
            const auto it = m_tab->comparePicMap().find(key);
            QJsonObject own;
            if (it != m_tab->comparePicMap().end()) {
                const auto mine = it->second.find(dev);
                if (mine != it->second.end())
                    own = mine->second;
            }
            faces.append(own);
        }
        QJsonArray groups;
        for (qint64 g : m_tab->filterGroups().value(dev))
            groups.append(double(g));
        QJsonObject data{{QStringLiteral("MsgId"), kCompareSearchId},
                         {QStringLiteral("StartTime"), formatDateTime(start, kCompareTimeFormat)},
                         {QStringLiteral("EndTime"), formatDateTime(end, kCompareTimeFormat)},
                         {QStringLiteral("Chn"), chn},
                         {QStringLiteral("Similarity"), f.m_pSliderSimilarity->value()},
                         {QStringLiteral("WithRecord"), 1},
                         {QStringLiteral("Engine"), 0},
                         {QStringLiteral("count"), keys.size()},
                         {QStringLiteral("FaceInfo"), faces},
                         {QStringLiteral("AlarmGroup"), groups}};
        const QList<QPair<QString, QJsonArray>> attributes{{QStringLiteral("Gender"), gender},
                                                           {QStringLiteral("fAttrAge"), age},
                                                           {QStringLiteral("GlassesType"), glasses},
                                                           {QStringLiteral("Expression"), expression},
                                                           {QStringLiteral("MouthMask"), mask}};
        for (const auto &a : attributes)
            if (!a.second.isEmpty())
                data.insert(a.first, a.second);
        anySent = m_tab->sendRequest(dev, kCompareFaceSearchPath, compareEnvelope(QStringLiteral("AI_searchSnapedFaces"), data))
                  || anySent;
        if (YdSearchPicWidget *g = r->grid())
            g->clearPics();
    }
    r->m_bCompareSearch = true;
    if (anySent)
        AiSearchHooks::busy(m_tab, YdFaceID::kBusySeconds);
}

void YdFaceIDCompare::OnMCompareBtnClick()
{
    const YdFaceID::Form &f = m_tab->form();
    if (f.m_pVideo->isPlaying()) {
        AiSearchHooks::showToast(languageText(kTextVideoPlaying));
        return;
    }
    m_tab->checkedPicIds().clear();
    f.m_pChkAllEx->setChecked(false);
    QList<QJsonObject> checked;
    if (YdSearchPicWidget *g = results()->grid())
        g->getCheckedPics(checked);
    if (checked.isEmpty())
        return;
    m_tab->clearComparePics();
    QList<QPair<QString, QJsonObject>> request;
    for (const QJsonObject &picture : qAsConst(checked)) {
        const QJsonObject record = compareRecordOf(picture);
        const QString key = QStringLiteral("L:%1").arg(++m_tab->comparePicSeq());
        m_tab->comparePicMap()[key] = {};
        m_tab->comparePicKeys() << key;
        request.append({key, record});
    }
    addCompareFacesReq(request, m_tab->devices(), true, kManualAddId);
}

// ---- features ----

void installComparePictureFeatures()
{
    YdFaceIDFeatures &f = YdFaceIDFeatures::get();
    f.addCompareFaces = [](YdFaceID *tab, const QList<QPair<QString, QJsonObject>> &pictures,
                           const QList<DeviceIteminfo *> &devices, bool showBusy, const QString &msgId) {
        YdFaceIDCompare::of(tab)->addCompareFacesReq(pictures, devices, showBusy, msgId);
    };
    f.compareGroupsChosen = [](YdFaceID *tab, DeviceIteminfo *dev, const QList<qint64> &ids) {
        YdFaceIDCompare::of(tab)->getAddedFacesIdReq(dev, ids);
    };
    f.compareSetCleared = [](YdFaceID *tab) { YdFaceIDCompare::of(tab)->forgetBatches(); };
    f.replyFailed = [](YdFaceID *tab, const QString &msgId, DeviceIteminfo *dev) {
        if (msgId == kAddId || msgId == kManualAddId)
            YdFaceIDCompare::of(tab)->addFailed(msgId, dev);
        else if (msgId == kMatchedId) {
            // The page shows without its matched members.
            YdFaceIDResults *r = YdFaceIDResults::of(tab);
            if (DeviceIteminfo *shown = r->deviceOfFaceOperateObj(dev, 0))
                r->updatePicForPageRsp(shown);
        }
        else if (msgId == kMembersId || msgId == kMemberIdsId)
            AiSearchHooks::idle();
    };
    for (const QString &id : {kAddId, kManualAddId})
        f.replies.insert(id, [](YdFaceID *tab, const QJsonObject &data, const QString &msgId) {
            YdFaceIDCompare::of(tab)->parseFaceObj_Add_ComparePic(data, msgId);
        });
    f.replies.insert(kMemberIdsId, [](YdFaceID *tab, const QJsonObject &data, const QString &) {
        YdFaceIDCompare::of(tab)->getAddedFacesIdRsp(data);
    });
    f.replies.insert(kMembersId, [](YdFaceID *tab, const QJsonObject &data, const QString &) {
        YdFaceIDCompare::of(tab)->getAddedFacesByIdRsp(data);
    });
    f.replies.insert(kMatchedId, [](YdFaceID *tab, const QJsonObject &data, const QString &) {
        YdFaceIDCompare::of(tab)->getGrpFaceInfosByIdRsp(data);
    });
}
