// The extra face pictures of a person: the strip, and adding and removing
// pictures on the device.
#include "faceiteminfo.h"

#include "language_text.h"
#include "model_msghelper.h"
#include "ydcomparepicwidget.h"

#include <QJsonArray>
#include <QPushButton>

namespace {
enum : int { TextExtraAddFailed = 1687, TextExtraRemoveFailed = 3492 };
}

void FaceItemInfo::getExtraFaces()
{
    sendRequest(QStringLiteral("/API/AI/ExtraFaces/Get"), QStringLiteral("AI_getExtraFaces"),
                QStringLiteral("getExtraFaces"),
                QJsonObject{{"FaceId", m_record.value(QLatin1String("Id")).toVariant().toLongLong()},
                            {"WithImage", 1},
                            {"WithFeature", 0}},
                kExtraFacesQueryIndex);
}

void FaceItemInfo::updateRemoveButton()
{
    if (m_mode == ModifyPerson)
        m_form->m_BtnRemove->setVisible(m_form->m_WidgetImage->count() > 0);
}

void FaceItemInfo::onGetExtraFacesRsp(const QList<QJsonObject> &faces)
{
    m_extraFaces = faces;
    m_form->m_WidgetImage->addPicList(faces, true);
    updateRemoveButton();
}

void FaceItemInfo::OnBtnAddImgClicked()
{
    m_pendingExtraPictures.clear();
    choosePictures(m_pendingExtraPictures);
    QJsonArray elements;
    for (const QJsonObject &pic : m_pendingExtraPictures) {
        const bool useImage1 = pic.contains(QLatin1String("Image1"))
                               || (pic.contains(QLatin1String("bFaceImage"))
                                   && !pic.value(QLatin1String("bFaceImage")).toBool());
        QJsonValue image = pic.value(QLatin1String(useImage1 ? "Image1" : "FaceImage"));
        // A record without the picture still names its place, as null.
        if (image.isUndefined())
            image = QJsonValue(QJsonValue::Null);
        elements.append(QJsonObject{{"Id", -1}, {"FaceId", m_record.value(QLatin1String("Id"))}, {"Image", image}});
    }
    // Sent even for a cancelled choice: the reply refreshes the strip.
    sendRequest(QStringLiteral("/API/AI/ExtraFaces/Add"), QStringLiteral("AI_addExtraFaces"),
                QStringLiteral("addExtraFaces"),
                QJsonObject{{"Count", m_pendingExtraPictures.size()}, {"ExtFaceInfo", elements}});
}

void FaceItemInfo::onAddExtraFacesRsp(const QJsonObject &data)
{
    const QJsonArray results = data.value(QLatin1String("Result")).toArray();
    const QJsonArray ids = data.value(QLatin1String("Id")).toArray();
    if (data.value(QLatin1String("Count")).toInt() != m_pendingExtraPictures.size()
        || m_pendingExtraPictures.isEmpty()) {
        getExtraFaces();
        return;
    }
    int failures = 0;
    for (int i = 0; i < m_pendingExtraPictures.size(); ++i) {
        // A missing entry is no success either.
        const QJsonValue result = results.at(i);
        if (!result.isDouble() || result.toDouble() != 0) {
            ++failures;
            continue;
        }
        QJsonObject added = m_pendingExtraPictures.at(i);
        added.insert(QStringLiteral("Id"), ids.at(i).toVariant().toLongLong());
        m_pendingExtraPictures[i] = added;
        m_extraFaces.append(added);
    }
    if (failures == 0) {
        getExtraFaces();
        return;
    }
    if (Model_MsgHelper *helper = Model_MsgHelper::instance())
        helper->showMessage(languageText(TextExtraAddFailed).arg(failures), false, 0, false, 3000, true);
}

void FaceItemInfo::OnBtnRemoveClicked()
{
    m_picturesToRemove.clear();
    m_form->m_WidgetImage->getPicList(m_picturesToRemove, true);
    // The strip pictures that name an extra face of the person, in the
    // order of the request's elements: the answer's results follow it.
    QList<QJsonObject> removing;
    QJsonArray elements;
    for (const QJsonObject &pic : m_picturesToRemove) {
        for (int j = 0; j < m_extraFaces.size(); ++j) {
            if (pic.value(QLatin1String("Image1")) == m_extraFaces.at(j).value(QLatin1String("Image1"))) {
                elements.append(QJsonObject{{"Id", pic.value(QLatin1String("Id"))}});
                removing.append(pic);
                break;
            }
        }
    }
    m_removingExtraFaces = removing;
    sendRequest(QStringLiteral("/API/AI/ExtraFaces/Remove"), QStringLiteral("AI_deleteExtraFaces"),
                QStringLiteral("deleteExtraFaces"),
                QJsonObject{{"Count", m_picturesToRemove.size()}, {"ExtFaceInfo", elements}});
}

void FaceItemInfo::onDeleteExtraFacesRsp(const QJsonObject &data)
{
    // Only the pictures the device removed leave the strip (not those checked
    // since the request went out); a refused one stays, and is told.
    const QList<QJsonObject> sent = m_removingExtraFaces;
    m_removingExtraFaces.clear();
    const QJsonValue result = data.value(QLatin1String("Result"));
    QList<QJsonObject> removed;
    int failures = 0;
    for (int i = 0; i < sent.size(); ++i) {
        // One code per picture, or one for the whole request; a missing
        // entry is no removal.
        const QJsonValue code = result.isArray() ? result.toArray().at(i) : result;
        if (code.isDouble() && code.toDouble() == 0) {
            removed.append(sent.at(i));
            for (int j = 0; j < m_extraFaces.size(); ++j)
                if (m_extraFaces.at(j).value(QLatin1String("Image1")) == sent.at(i).value(QLatin1String("Image1"))) {
                    m_extraFaces.removeAt(j);
                    break;
                }
        } else {
            ++failures;
        }
    }
    m_form->m_WidgetImage->removePics(removed);
    updateRemoveButton();
    if (failures > 0)
        if (Model_MsgHelper *helper = Model_MsgHelper::instance())
            helper->showMessage(languageText(TextExtraRemoveFailed).arg(failures), false, 0, false, 3000, true);
}
