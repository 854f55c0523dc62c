// The read-only view of a snapped face or object record: the snapped side,
// and the matched person of the device's face library when there is one.
#include "faceiteminfo.h"

#include "alarmprocesswidgets.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "facepictures.h"
#include "language_text.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"
#include "ydlineedit.h"
#include "ydtreemodel.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace {

enum : int {
    TextUnknown = 648,
    TextNone = 155,
    TextYes = 1353,
    TextMale = 926,
    TextFemale = 927,
    TextPlateId = 2020,
    TextSnapId = 1243,
};

// Capture type codes and their texts; 0 is a face, 10 a plate.
const int kCapTypeTexts[20] = {2445, 1491, 2199, 1295, 1294, 1296, 1297, 2190, 2196, 2195,
                               2222, 2633, 2634, 2635, 2636, 2637, 2638, 2639, 2640, 2641};
constexpr int kFaceType = 0;
constexpr int kPlateType = 10;
const int kPolicyTexts[3] = {930, 931, 2186};

bool present(const QJsonObject &o, const char *key)
{
    return o.contains(QLatin1String(key)) && !o.value(QLatin1String(key)).isNull();
}

QString attributeText(const char *key, int v)
{
    const QByteArray k(key);
    if (v == -1)
        return languageText(TextUnknown);
    if (k == "Gender")
        return languageText(v == 0 ? TextMale : TextFemale);
    if (k == "fAttrAge")
        return QString::number(v);
    if (k == "MouthMask" || k == "GlassesType")
        return languageText(v == 0 ? TextNone : TextYes);
    // Expression
    return languageText(v == 0 ? 1354 : v == 1 ? 1355 : 1356);
}

QString utcText(const QJsonValue &seconds)
{
    const quint32 s = quint32(qint64(seconds.toDouble()));
    return formatDateTimeForLanguage(deviceClockFromSeconds(qint64(s)),
                                     QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

QString FaceItemInfo::channelName(int channel) const
{
    // The device tree's name of the channel, the last one found winning.
    bool found = false;
    QString name;
    ydTreeModel *tree = ydTreeModel::instance();
    if (tree && m_device && channel >= 0) {
        for (ydChannelData *c : tree->allChannels(2)) {
            if (device_of_channel(c) == m_device.data() && c->row.NO == quint64(channel)) {
                name = c->name();
                found = true;
            }
        }
    }
    return found ? name : QStringLiteral("CH") + QString::number(channel + 1);
}

void FaceItemInfo::setCapType(int type)
{
    Form &f = *m_form;
    if (m_mode == ShowFaceSearchHit) {
        f.m_LeftEdtCapType->hide();
        f.m_pCapType->hide();
        return;
    }
    f.m_LeftEdtCapType->show();
    f.m_pCapType->show();
    const QString text = type >= 0 && type < 20 ? languageText(kCapTypeTexts[type]) : QString();
    f.m_LeftEdtCapType->setText(text);
    f.m_LeftEdtCapType->setToolTip(text);
}

void FaceItemInfo::hideEditWidgets()
{
    Form &f = *m_form;
    for (QPushButton *b :
         {f.m_BtnAddTo, f.m_BtnExitAdd, f.m_BtnRemove, f.m_BtnOK, f.m_BtnModify, f.m_BtnExitModify})
        b->hide();
}

void FaceItemInfo::showSnapInfo(bool matched)
{
    Form &f = *m_form;
    const QJsonObject &r = m_record;
    for (ydBaseLineEdit *e : {f.m_EdtGroup, f.m_EdtName, f.m_EdtAge, f.m_EdtNation, f.m_EdtPhoneNum, f.m_EdtIdCode,
                              f.m_EdtOccupation, f.m_EdtDomicile, f.m_EdtRemark, f.m_EdtCountry,
                              f.m_EdtNativePlace, f.m_EdtEmail})
        e->setReadOnly(true);
    f.m_ComSex->setEnabled(false);

    // A null name is no name: the device record's own stands in for it.
    const QString deviceName = present(r, "DeviceName") ? r.value(QLatin1String("DeviceName")).toString()
                                                        : (m_device ? m_device->m_name : QString());
    const int chn = r.value(QLatin1String("Chn")).toInt();
    const QString chName = channelName(chn);

    const int type = r.value(QLatin1String("Type")).toInt();
    setCapType(type);
    if (type != kFaceType) {
        for (QWidget *w : std::initializer_list<QWidget *>{
                 f.m_LabGender, f.m_LabAge, f.m_LabGlasses, f.m_LabMask, f.m_LabExpression, f.m_LabSnapGender,
                 f.m_LabSnapAge, f.m_LabSnapGlasses, f.m_LabSnapMask, f.m_LabSnapExpression, f.m_LabId,
                 f.m_LeftEdtSnapId, f.m_LabScore, f.m_LeftEdtSnapScore})
            w->hide();
    }

    const char *snapKey = "Image2";
    const char *backKey = "Image4";
    if (m_mode == ShowPlateOrObject || m_mode == ShowObjectSearchHit) {
        snapKey = "ObjectImage";
        backKey = "Background";
    } else if (m_mode == ShowFaceSearchHit) {
        snapKey = "FaceImage";
        backKey = "Background";
    }
    if (type == kPlateType) {
        snapKey = "PlateImg";
        backKey = "BgImg";
    }
    f.m_LabSnapPic->setPicData(facepic::pictureBytes(r.value(QLatin1String(snapKey))));
    f.m_LabBackPic->setPicData(facepic::pictureBytes(r.value(QLatin1String(backKey))));

    f.m_LeftEdtSnapCh->setText(chName);
    f.m_LeftEdtSnapStartTime->setText(utcText(r.value(QLatin1String("StartTime"))));
    f.m_LeftEdtSnapEndTime->setText(utcText(r.value(QLatin1String("EndTime"))));
    f.m_LeftEdtSnapDev->setText(deviceName);

    const struct {
        const char *key;
        QLabel *caption;
        QLabel *value;
    } attrs[] = {
        {"Gender", f.m_LabGender, f.m_LabSnapGender},
        {"fAttrAge", f.m_LabAge, f.m_LabSnapAge},
        {"MouthMask", f.m_LabMask, f.m_LabSnapMask},
        {"GlassesType", f.m_LabGlasses, f.m_LabSnapGlasses},
        {"Expression", f.m_LabExpression, f.m_LabSnapExpression},
    };
    for (const auto &a : attrs) {
        if (present(r, a.key)) {
            a.value->setText(attributeText(a.key, r.value(QLatin1String(a.key)).toInt()));
        } else {
            a.caption->hide();
            a.value->setText(QString());
            a.value->hide();
        }
    }

    f.m_LeftEdtFaceId->hide();
    if (r.value(QLatin1String("alarmType")).toString() == QLatin1String("PlateInfo")) {
        f.m_pFaceId->setText(languageText(TextPlateId));
        f.m_pFaceId->show();
        QString id = r.value(QLatin1String("Id")).toString();
        if (id.isEmpty() && present(r, "SnapId"))
            id = r.value(QLatin1String("SnapId")).toVariant().toString();
        if (id.isEmpty())
            id = languageText(TextUnknown);
        f.m_LeftEdtFaceId->setText(id);
        f.m_LeftEdtFaceId->show();
    }

    if (present(r, "SnapId")) {
        f.m_LeftEdtSnapId->setText(QString::number(r.value(QLatin1String("SnapId")).toInt()));
        if (m_mode == ShowObjectSearchHit) {
            f.m_LabId->setText(languageText(TextSnapId));
            f.m_LabId->show();
            f.m_LeftEdtSnapId->show();
        }
    } else {
        f.m_LabId->hide();
        f.m_LeftEdtSnapId->hide();
    }
    if (present(r, "Score")) {
        f.m_LeftEdtSnapScore->setText(QString::number(r.value(QLatin1String("Score")).toInt()));
    } else {
        f.m_LabScore->hide();
        f.m_LeftEdtSnapScore->hide();
    }

    if (matched || type != kFaceType) {
        f.m_BtnAddTo->hide();
        f.m_BtnExitAdd->hide();
    }
    if (!matched) {
        for (QWidget *w : std::initializer_list<QWidget *>{f.m_RightWidget, f.m_AlarmPolicyLab, f.m_SimilarityLab,
                                                           f.m_LeftEdtAlarmPolicy, f.m_LeftEdtSimilarity})
            w->hide();
        return;
    }
    f.m_BtnOK->hide();
    f.m_BtnAddImg->hide();
    f.m_BtnBroswer->hide();
    if (m_mode == ShowFaceSearchHit)
        for (QWidget *w : std::initializer_list<QWidget *>{f.m_AlarmPolicyLab, f.m_SimilarityLab,
                                                           f.m_LeftEdtAlarmPolicy, f.m_LeftEdtSimilarity})
            w->hide();
    const double similarity = r.value(QLatin1String("Similarity")).toDouble();
    const QJsonObject group = m_device ? m_device->m_faceGroups.value(
                                             r.value(QLatin1String("GrpId")).toVariant().toLongLong())
                                       : QJsonObject();
    QString policy;
    if (group.contains(QLatin1String("Policy"))) {
        const int p = group.value(QLatin1String("Policy")).toInt(-1);
        if (p >= 0 && p < 3)
            policy = languageText(kPolicyTexts[p]);
    }
    f.m_LeftEdtSimilarity->setText(QStringLiteral("%1%").arg(similarity, 0, 'f', 2));
    f.m_LeftEdtAlarmPolicy->setText(policy);
    f.m_EdtGroup->setText(group.value(QLatin1String("Name")).toString());
    getExtraFaces();
    getAddedFacesById(r.value(QLatin1String("Id")).toVariant().toLongLong());
}
