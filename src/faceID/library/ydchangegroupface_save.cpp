// The face editor's save: the form to a face record, its add or modify on
// each chosen recorder, and the replies that report each recorder's row.
#include "ydchangegroupface.h"

#include "bounded_picture.h"
#include "faceconfighooks.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "libraryhooks.h"
#include "platealarmchannels.h"
#include "skin_paths.h"
#include "ydalarmoutwidget.h"
#include "ydapplytodevicemodel.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydequipmentmodel.h"
#include "ydexportfacepicdlg.h"
#include "ydfaceconfigdevicedialog.h"
#include "ydgroupfacegrid.h"
#include "ydfaceconfigwidget.h"
#include "ydimportdeviceimageinfo.h"
#include "lpinforecord.h"
#include "widget_voiceprompts.h"
#include "ydlineedit.h"
#include "ydpicselwidget.h"
#include "ydbatchimportpic.h"
#include "ydselectfacegroupdialog.h"

#include <QCoreApplication>
#include <QImage>
#include <QTextCodec>
#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include <limits>

#include "ydchangegroupface_shared.h"

using namespace changegroupface;

// ---- save ----

qint64 ydChangeGroupFace::chosenGroupId(const QMap<qint64, QJsonObject> &groups) const
{
    if (m_pComGroup->isHidden())
        return m_grpId;
    const QString name = m_pComGroup->currentText();
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        if (it.value().value(QLatin1String("Name")).toString() == name)
            return it.key();
    return -1;
}

QJsonObject ydChangeGroupFace::formFace(qint64 groupId, const QJsonValue &personId) const
{
    QJsonObject face;
    if (!personId.isUndefined())
        face.insert(QStringLiteral("Id"), personId);
    face.insert(QStringLiteral("Name"), m_pLineName->text());
    face.insert(QStringLiteral("Age"), m_pLineAge->text().toInt());
    face.insert(QStringLiteral("Sex"), m_pComboSexEditPage->currentIndex());
    for (const Field &f : kTextFields)
        face.insert(QLatin1String(f.key), lineEdit(f.object)->text());
    face.insert(QStringLiteral("Remark"), m_pTextRemark->toPlainText());
    face.insert(QStringLiteral("GrpId"), double(groupId));
    face.insert(QStringLiteral("VoicePromptsTm"), m_voicePromptsTm);
    face.insert(QStringLiteral("VoicePromptsChn"), m_voicePromptsChn);
    face.insert(QStringLiteral("VoicePromptsSel"), m_voicePromptsSel);
    face.insert(QStringLiteral("EnableChnAlarm"), m_enableChnAlarm);
    face.insert(QStringLiteral("Image1"), m_curFace.value(QLatin1String("Image1")));
    return face;
}

void ydChangeGroupFace::setRowStatus(DeviceIteminfo *dev, const QString &onlyWhen, const QString &text)
{
    if (!m_pSyncModel)
        return;
    for (YdApplyToDeviceEntry *e : m_pSyncModel->getSelectedList())
        if (e->device == dev && (onlyWhen.isEmpty() || e->result == onlyWhen))
            e->result = text;
    m_pTableDev->viewport()->update();
}

void ydChangeGroupFace::OnBtnSaveClick()
{
    if (m_curFace.value(QLatin1String("Image1")).isNull()) {
        toast(kTextNoPicture);
        return;
    }
    if (m_pLineName->text().isEmpty() || m_pLineAge->text().isEmpty()) {
        toast(kTextNoNameAge);
        return;
    }
    const QList<DeviceIteminfo *> targets = getSaveTargets();
    if (targets.isEmpty()) {
        toast(kTextSelectDevice);
        return;
    }
    if (!writeAllowed())
        return;
    bool sent = false;
    m_lookup.clear();
    m_syncIds.clear();
    // Where the person is looked for on the other recorders: the group of
    // its name here, then the group chosen.
    const QString stored = groupNameOf(m_pDev.data(), qint64(m_curFace.value(QLatin1String("GrpId")).toDouble()));
    const QString chosen = m_pComGroup->isHidden() ? stored : m_pComGroup->currentText();
    for (DeviceIteminfo *dev : targets) {
        if (!dev->m_faceOperate)
            continue;
        listenTo(dev);
        bool out = false;
        if (dev != m_pDev.data()) {
            // Its row waits for the edit from now on.
            setRowStatus(dev, QString(), QLatin1String(kStatusEditing));
            out = dev->apiProtocol() != 2 && m_lookup.start(dev, m_curFace, {stored, chosen});
        } else {
            out = saveTo(dev);
        }
        // Its row says so instead of "Editing face" (or nothing) for good.
        if (!out)
            setRowStatus(dev, QString(), unsentStatus(dev));
        sent = out || sent;
    }
    if (sent)
        showBusy(this, kBusySeconds);
}

RecorderPersonLookup ydChangeGroupFace::makeLookup()
{
    return RecorderPersonLookup(
        QStringLiteral("FaceConfigImage"),
        [this](DeviceIteminfo *dev, const QString &path, const QJsonObject &body) {
            return post(dev, path, body, AiHub, kTimeoutSeconds);
        },
        [this](DeviceIteminfo *dev, const QJsonValue &personId) {
            m_syncIds.insert(dev->m_id, personId);
            return saveTo(dev);
        },
        [this](DeviceIteminfo *dev) {
            setRowStatus(dev, QLatin1String(kStatusEditing), QLatin1String(kStatusFailed));
            hideBusy();
        });
}

bool ydChangeGroupFace::saveTo(DeviceIteminfo *dev)
{
    const qint64 group = chosenGroupId(dev->m_faceGroups);
    return group == -1 ? addGroupToDevice(dev) : addOrModifyFace(dev, group);
}

bool ydChangeGroupFace::addOrModifyFace(DeviceIteminfo *dev, qint64 groupId)
{
    // Its own recorder modifies the face in its own group (another group
    // chosen there copies the person into it); another recorder modifies
    // the person it was found to hold, and is added the person otherwise.
    QJsonValue personId(QJsonValue::Undefined);
    if (dev == m_pDev.data()) {
        if (groupId == m_grpId)
            personId = m_curFace.value(QLatin1String("Id"));
    } else if (dev) {
        personId = m_syncIds.value(dev->m_id, QJsonValue(QJsonValue::Undefined));
    }
    const bool modify = !personId.isUndefined();
    const QJsonObject body{
        {QStringLiteral("msgType"), modify ? QStringLiteral("AI_modifyFaces") : QStringLiteral("AI_addFaces")},
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("MsgId"), QLatin1String(kModifyFacesTag)},
                                             {QStringLiteral("FaceInfo"), QJsonArray{formFace(groupId, personId)}}}}};
    bool sent = false;
    if (dev && dev->apiProtocol() != 2)
        sent = post(dev, modify ? QStringLiteral("/API/AI/Faces/Modify") : QStringLiteral("/API/AI/Faces/Add"), body,
                    AiHub, kTimeoutSeconds);
    if (m_pSyncModel) {
        for (YdApplyToDeviceEntry *e : m_pSyncModel->getSelectedList()) {
            if (!e->online)
                e->result = QLatin1String(kStatusUnsupported);
            else if (e->device == dev)
                e->result = QLatin1String(kStatusEditing);
        }
        m_pTableDev->viewport()->update();
    }
    return sent;
}

bool ydChangeGroupFace::addGroupToDevice(DeviceIteminfo *dev)
{
    if (!dev || dev->apiProtocol() == 2)
        return false;
    const QJsonObject body{
        {QStringLiteral("msgType"), QStringLiteral("AI_addGroup")},
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("MsgId"), QLatin1String(kAddGroupTag)},
                     {QStringLiteral("Group"), QJsonArray{QJsonObject{{QStringLiteral("Name"), m_pComGroup->currentText()},
                                                                      {QStringLiteral("DetectType"), 0},
                                                                      {QStringLiteral("Id"), -1}}}}}}};
    return post(dev, QStringLiteral("/API/AI/FDGroup/Add"), body, AiHub, kTimeoutSeconds);
}

void ydChangeGroupFace::FaceConfigAddFaceDialogSlot(QJsonObject obj, DeviceIteminfo *dev)
{
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    const QString tag = data.value(QLatin1String("MsgId")).toString();
    if (tag == QLatin1String(kExtraFacesTag)) {
        if (dev == m_pDev.data())
            onExtraPicturesReply(data);
    } else if (tag == QLatin1String(kAddGroupTag)) {
        onAddGroupReply(data, dev);
    } else if (tag == QLatin1String(kModifyFacesTag)) {
        onModifyReply(data, dev);
    } else if (m_lookup.isLookupMsgId(tag)) {
        m_lookup.onReply(tag, data, dev);
    }
}

void ydChangeGroupFace::onExtraPicturesReply(const QJsonObject &data)
{
    m_extraPics.clear();
    if (data.isEmpty()) {
        m_pAddPicEditPage->setRepeatVisitorPics({}, m_pDev.data(), QJsonObject());
        return;
    }
    const QJsonArray extra = data.value(QLatin1String("ExtFaceInfo")).toArray();
    const int count = qMin(extra.size(), data.value(QLatin1String("Count")).toInt(extra.size()));
    for (int i = 0; i < count; ++i) {
        const QJsonObject face = extra.at(i).toObject();
        if (!m_pAddPicEditPage->deletedHere(face)) // else a read that answered after the deletion
            m_extraPics << face;
    }
    m_pAddPicEditPage->setRepeatVisitorPics(m_extraPics, m_pDev.data(), m_curFace);
}

void ydChangeGroupFace::onAddGroupReply(const QJsonObject &data, DeviceIteminfo *dev)
{
    if (!dev)
        return;
    for (const QJsonValue &v : data.value(QLatin1String("Group")).toArray())
        dev->m_faceGroups.insert(idOf(v.toObject()), v.toObject());
    const QList<int> results = resultsOf(data);
    if (results.isEmpty() || results.first() != 0) {
        toastText(dev->m_address + QLatin1Char(' ') + languageText(kTextGroupUploadFailed));
        hideBusy();
        return;
    }
    const qint64 group = chosenGroupId(dev->m_faceGroups);
    if (group == -1) { // the recorder said yes but named no such group
        toastText(dev->m_address + QLatin1Char(' ') + languageText(kTextGroupUploadFailed));
        hideBusy();
        return;
    }
    if (!addOrModifyFace(dev, group)) {
        // The group is there but the face could not follow: no answer comes.
        setRowStatus(dev, QString(), unsentStatus(dev));
        hideBusy();
    }
}

void ydChangeGroupFace::onModifyReply(const QJsonObject &data, DeviceIteminfo *dev)
{
    const QList<int> results = resultsOf(data);
    const bool batchReply = m_batchOut && dev == m_pDev.data();
    int first = results.isEmpty() ? -1 : results.first();
    // A batch that went in only in part is told by its first refusal, not
    // as a success by its first face.
    if (batchReply) {
        for (int r : results) {
            if (r != 0) {
                first = r;
                break;
            }
        }
    }
    // Only 0 is a success; every other code is the recorder's refusal.
    switch (first) {
    case 0: toast(kTextSucceeded, true); break;
    case -3:
    case -14: toast(kTextTooMany); break;
    case -12: toast(kTextLimit); break;
    case -26: toast(kTextLibraryFull); break;
    default: toast(kTextRequestFailed); break;
    }
    // Only the editor's own recorder is sent the import; another recorder's
    // answer is that of a save to it.
    if (batchReply) {
        // The reply of a folder batch. A code per face: the faces refused
        // (a picture without a face, say) are counted and the next batch
        // goes. A single code for the whole request, no code at all, or a
        // full library refuses every later batch as well: the import ends.
        m_batchOut = false;
        const bool perFace = data.value(QLatin1String("Result")).isArray() && !results.isEmpty();
        bool goOn = perFace;
        int accepted = 0;
        for (int r : results) {
            if (r == 0)
                ++accepted;
            if (r == -12 || r == -26 || r == -3 || r == -14)
                goOn = false;
        }
        m_importSent += m_batchFaces;
        m_importRefused += qMax(0, m_batchFaces - accepted);
        m_batchFaces = 0;
        if (!goOn) {
            m_pendingPicFiles.clear();
            m_pendingCsvFaces.clear();
        }
        if (!m_pendingPicFiles.isEmpty()) {
            BulkAddFaces();
            return;
        }
        if (!m_pendingCsvFaces.isEmpty()) {
            sendNextCsvBatch();
            return;
        }
        hideBusy();
        endImport();
        reload();
        return;
    }
    setRowStatus(dev, QLatin1String(kStatusEditing),
                 first != 0 ? QLatin1String(kStatusFailed) : languageText(kTextStatusSucceeded));
    if (dev == m_pDev.data())
        reload();
    else if (!m_batchOut)
        hideBusy(); // while a batch is out its wait goes on
}

void ydChangeGroupFace::OnSearchFail(int)
{
    toast(kTextRequestFailed);
    // The failure of another recorder's hub is that of a save to it: the
    // import to the editor's recorder and its wait go on.
    auto *hub = qobject_cast<FaceOperateObj *>(sender());
    // A person looked for there is not found: the edit there has failed.
    if (hub && m_pSyncModel)
        for (YdApplyToDeviceEntry *e : m_pSyncModel->getSelectedList())
            if (e->device && e->device->m_faceOperate == hub && m_lookup.running(e->device)) {
                m_lookup.drop(e->device);
                setRowStatus(e->device, QLatin1String(kStatusEditing), QLatin1String(kStatusFailed));
            }
    if (m_batchOut && hub && (!m_pDev || hub != m_pDev->m_faceOperate))
        return;
    // A batch the hub reported as failed is not resumed by a later reply.
    if (m_batchOut) {
        m_batchOut = false;
        m_pendingPicFiles.clear();
        m_pendingCsvFaces.clear();
        m_batchFaces = 0;
        endImport();
    }
    hideBusy();
}

void ydChangeGroupFace::OnAddPinFinish()
{
    m_extraPics << m_pAddPicEditPage->pendingExtraFaces;
    m_pAddPicEditPage->setRepeatVisitorPics(m_extraPics, m_pDev.data(), m_curFace);
    m_pAddPicEditPage->pendingExtraFaces.clear();
    // Only the strip is read again: the form holds what the operator has
    // changed and not saved yet (channels, prompts, texts), which the face
    // as it was loaded would overwrite.
    requestExtraPictures();
}

void ydChangeGroupFace::OnDelPicFinish()
{
    m_extraPics.removeOne(m_pAddPicEditPage->deletingExtraFace);
    m_pAddPicEditPage->setRepeatVisitorPics(m_extraPics, m_pDev.data(), m_curFace);
    hideBusy();
}
