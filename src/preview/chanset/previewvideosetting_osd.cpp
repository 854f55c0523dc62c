// The OSD tab: the channel name, the date and time formats, the show flags
// and the positions the operator drags on the picture, read and written on
// the parameter road (page 573) or the device API (/API/ChannelConfig/OSD).
#include "previewvideosetting.h"
#include "json_document.h"
#include "model_settings.h"

#include "device_login_mode.h"
#include "devbase.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "previewenv.h"
#include "previewpicstream.h"
#include "previewvideosettingenv.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"
#include "yddevparamwrap.h"
#include "ydlineedit.h"

#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
constexpr int kNewNameFlag = 0xA5; // the long name field is in use
constexpr int kChnNameBytes = 39;
constexpr int kNewChNameBytes = 127;
constexpr int kKoralNameMax = 16;

// UTF-8 bytes of `text` cut at `limit` bytes, never inside a character.
QByteArray utf8Cut(const QString &text, int limit)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= limit)
        return bytes;
    int n = limit;
    while (n > 0 && (quint8(bytes.at(n)) & 0xC0) == 0x80)
        --n;
    return bytes.left(n);
}

int osdInt(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toInt(); }
} // namespace

void PreviewVideoSetting::buildOsdTab(QWidget *tab)
{
    auto *outer = new QVBoxLayout(tab);
    ui.groupBox_name = new QGroupBox(tab);
    ui.groupBox_name->setObjectName(QStringLiteral("groupBox_name"));
    auto *grid = new QGridLayout(ui.groupBox_name);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setContentsMargins(3, 3, 3, 3);
    auto label = [this](const char *name, int text) {
        auto *l = new QLabel(languageText(text), ui.groupBox_name);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    ui.label_name = label("label_name", 717);
    ui.lineEdit_name = new ydLineEdit(ui.groupBox_name);
    ui.lineEdit_name->setObjectName(QStringLiteral("lineEdit_name"));
    ui.m_pBtnSync = new QPushButton(languageText(792), ui.groupBox_name);
    ui.m_pBtnSync->setMinimumHeight(30);
    if (DeviceLoginMode == 1)
        ui.m_pBtnSync->hide();
    ui.label_dateFormat = label("label_dateFormat", 790);
    ui.combox_dateFormat = new YdXPComboBox(ui.groupBox_name);
    ui.combox_dateFormat->setObjectName(QStringLiteral("combox_dateFormat"));
    ui.combox_dateFormat->addItems({QStringLiteral("MM/DD/YYYY"), QStringLiteral("YYYY-MM-DD"),
                                    QStringLiteral("DD/MM/YYYY")});
    ui.label_timeFormat = label("label_timeFormat", 791);
    ui.combox_timeFormat = new YdXPComboBox(ui.groupBox_name);
    ui.combox_timeFormat->setObjectName(QStringLiteral("combox_timeFormat"));
    ui.combox_timeFormat->addItems({languageText(321), languageText(320)});
    ui.m_pChkShowName = new QCheckBox(languageText(793), ui.groupBox_name);
    ui.m_pChkShowName->setObjectName(QStringLiteral("m_pChkShowName"));
    ui.m_pChkShowTime = new QCheckBox(ui.groupBox_name);
    ui.m_pChkShowTime->setObjectName(QStringLiteral("m_pChkShowTime"));
    ui.m_pChkShowTime->setText(PreviewVideoSettingEnv::instance()->koralBuild
                                   ? languageText(204) + QLatin1Char(' ') + languageText(482)
                                   : languageText(794));
    ui.m_pChkselfAdaptive = new QCheckBox(languageText(2240), ui.groupBox_name);
    ui.m_pChkselfAdaptive->setObjectName(QStringLiteral("m_pChkselfAdaptive"));
    ui.m_pChkselfAdaptive->hide();
    ui.m_pBtnApply = new QPushButton(languageText(788), ui.groupBox_name);
    ui.m_pBtnApply->setMinimumSize(75, 30);
    grid->addWidget(ui.label_name, 0, 0);
    grid->addWidget(ui.lineEdit_name, 0, 1);
    grid->addWidget(ui.m_pBtnSync, 0, 2);
    grid->addWidget(ui.label_dateFormat, 1, 0);
    grid->addWidget(ui.combox_dateFormat, 1, 1);
    grid->addWidget(ui.label_timeFormat, 2, 0);
    grid->addWidget(ui.combox_timeFormat, 2, 1);
    grid->addWidget(ui.m_pChkShowName, 3, 1);
    grid->addWidget(ui.m_pChkShowTime, 4, 1);
    grid->addWidget(ui.m_pChkselfAdaptive, 5, 1);
    grid->addWidget(ui.m_pBtnApply, 6, 2);
    outer->addWidget(ui.groupBox_name);

    ui.label_LocalName = new QLabel(languageText(795), tab);
    ui.label_LocalName->setObjectName(QStringLiteral("label_LocalName"));
    ui.lineEdit_LocalName = new ydBaseLineEdit(tab);
    ui.lineEdit_LocalName->setObjectName(QStringLiteral("lineEdit_LocalName"));
    ui.m_pModifyLoaclName = new QPushButton(languageText(2112), tab);
    for (QWidget *w : {static_cast<QWidget *>(ui.label_LocalName), static_cast<QWidget *>(ui.lineEdit_LocalName),
                       static_cast<QWidget *>(ui.m_pModifyLoaclName)}) {
        outer->addWidget(w);
        w->hide();
    }
    outer->addStretch();

    connect(ui.m_pBtnApply, &QPushButton::clicked, this, &PreviewVideoSetting::setLiveInfo);
    connect(ui.combox_dateFormat, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PreviewVideoSetting::modifyDataFormat);
    connect(ui.combox_timeFormat, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PreviewVideoSetting::modifyTimeFormat);
    connect(ui.m_pBtnSync, &QPushButton::clicked, this, &PreviewVideoSetting::onSyncName);
    connect(ui.m_pModifyLoaclName, &QPushButton::clicked, this, &PreviewVideoSetting::onModifyLocalName);
}

void PreviewVideoSetting::connectOsdOverlay()
{
    // The labels of the picture follow the show boxes, on the OSD tab only.
    auto follow = [this](int) { onTabChanged(m_tabs->currentIndex()); };
    connect(ui.m_pChkShowName, &QCheckBox::stateChanged, this, follow);
    connect(ui.m_pChkShowTime, &QCheckBox::stateChanged, this, follow);
    connect(m_tabs, &QTabWidget::currentChanged, this, &PreviewVideoSetting::onTabChanged);
}

void PreviewVideoSetting::setupOsdRows()
{
    bool shown = true;
    if (!m_isIpc) {
        const int analog = m_device->m_loginInfo.value(QLatin1String("AnalogChNum")).toInt();
        shown = m_channel->channelIndex() >= analog;
    }
    const YdDevParamWrap *wrap = m_device->paramWrap();
    PreviewVideoSettingEnv *env = PreviewVideoSettingEnv::instance();
    if (env->koralBuild || (wrap && Model_Settings::isBrandBuild() && env->limitedModels.contains(wrap->modelName)))
        shown = false;
    setDateVisible(shown);
    setTimeVisible(shown);
}

void PreviewVideoSetting::querySdkOsd()
{
    if (!m_channel || !m_devObject || !m_device)
        return;
    const QJsonObject request{{"message", kPageOsd}, {"type", 1000}, {"data", ""}};
    m_devObject->queryParam(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)), kPageOsd, this);
}

void PreviewVideoSetting::rereadOsd()
{
    if (m_road == Road::Param)
        querySdkOsd();
    else if (m_road == Road::DeviceApi && m_device)
        m_device->queryOsdForPage(m_channelRequest, true);
}

bool PreviewVideoSetting::osdTimeFromRecordFlag() const
{
    const int ui = m_device ? m_device->m_loginInfo.value(QLatin1String("UiType")).toInt() : 0;
    return ui == 50 || ui == 52 || (m_device && m_device->m_devType == 6);
}

void PreviewVideoSetting::applySdkOsd(const QByteArray &payload)
{
    if (m_osdApplyWaitsForRead) {
        sendSdkOsdOver(payload);
        return;
    }
    m_osdLoaded = true;
    const QJsonDocument doc = yd::json::parse(payload);
    const int ch = m_channel ? m_channel->channelIndex() : -1;
    if (!doc.isArray() || ch < 0 || ch >= doc.array().size() || doc.array().at(ch).toObject().isEmpty()) {
        m_loadsSucceeded = false;
        return;
    }
    m_osdArray = doc.array();
    m_osdElement = m_osdArray.at(ch).toObject();
    const QJsonObject &e = m_osdElement;
    m_osdValues = OsdValues();
    m_osdValues.chnNameFlag = quint8(osdInt(e, "ChnNameFlag"));
    m_osdValues.previewTimeFlag = quint8(osdInt(e, "PreviewTimeFlag"));
    m_osdValues.timeMode = quint8(osdInt(e, "TimeMode") & 0x0F);
    m_osdValues.dateMode = quint8(osdInt(e, "DateMode") & 0x0F);
    m_osdValues.newNameFlag = quint8(osdInt(e, "NewNameFlag"));
    m_osdValues.recTimeFlag = quint8(osdInt(e, "RecTimeFlag"));
    const QPoint np = m_view->toView(QPoint(osdInt(e, "ChnNamePos_X"), osdInt(e, "ChnNamePos_Y")));
    const QPoint tp = m_view->toView(QPoint(osdInt(e, "DateTimePos_X"), osdInt(e, "DateTimePos_Y")));
    m_osdValues.namePosX = quint16(np.x());
    m_osdValues.namePosY = quint16(np.y());
    m_osdValues.timePosX = quint16(tp.x());
    m_osdValues.timePosY = quint16(tp.y());
    QString name;
    if (m_osdValues.newNameFlag == kNewNameFlag) {
        m_osdValues.newChName = utf8Cut(e.value(QLatin1String("NewChName")).toString(), kNewChNameBytes);
        name = QString::fromUtf8(m_osdValues.newChName);
    } else {
        m_osdValues.chnName = utf8Cut(e.value(QLatin1String("ChnName")).toString(), kChnNameBytes);
        name = QString::fromUtf8(m_osdValues.chnName);
    }
    m_osdName = name;
    ui.lineEdit_name->setLimitedText(name);
    m_view->setOsd(name, np, tp);
    m_view->setDateTimeFormat(m_osdValues.dateMode, m_osdValues.timeMode);
    ui.m_pChkShowName->setChecked(m_osdValues.chnNameFlag != 0);
    const quint8 timeShown = osdTimeFromRecordFlag() ? m_osdValues.recTimeFlag : m_osdValues.previewTimeFlag;
    ui.m_pChkShowTime->setChecked(timeShown != 0);
    ui.combox_dateFormat->setCurrentIndex(m_osdValues.dateMode);
    ui.combox_timeFormat->setCurrentIndex(m_osdValues.timeMode);
    m_osdKnown = true;
    onTabChanged(m_tabs->currentIndex());
    ui.groupBox_name->setEnabled(true);
}

void PreviewVideoSetting::analyzeLiveChannelInfo(QJsonObject obj, int res)
{
    qDebug() << "PreviewVideoSetting::analyzeLiveChannelInfo" << res;
    m_osdLoaded = true;
    if (res != 0 || obj.isEmpty()) {
        m_loadsSucceeded = false;
        readAnswered();
        return;
    }
    const QJsonObject c = obj.value(QLatin1String("data"))
                              .toObject()
                              .value(QLatin1String("channel_info"))
                              .toObject()
                              .value(m_channelKey)
                              .toObject();
    if (c.isEmpty()) {
        readAnswered();
        return;
    }
    m_httpOsdChannel = c;
    const QJsonValue invert = c.value(QLatin1String("osd_invert"));
    if (!invert.isUndefined() && !invert.isNull()) {
        ui.m_pChkselfAdaptive->show();
        ui.m_pChkselfAdaptive->setChecked(invert.toBool());
    } else {
        ui.m_pChkselfAdaptive->hide();
    }
    QString name;
    QPoint np, tp;
    bool nameShown = true, timeShown = true;
    const QJsonObject n = c.value(QLatin1String("name")).toObject();
    if (!n.isEmpty()) {
        name = n.value(QLatin1String("text")).toString();
        m_osdName = name;
        ui.lineEdit_name->setLimitedText(name);
        const QJsonObject pos = n.value(QLatin1String("pos")).toObject();
        np = QPoint(osdInt(pos, "x"), osdInt(pos, "y"));
        nameShown = n.value(QLatin1String("show")).toBool();
    }
    QString dateFormat;
    bool twelve = false;
    const QJsonObject dt = c.value(QLatin1String("datetime")).toObject();
    if (!dt.isEmpty()) {
        if (dt.contains(QLatin1String("date_format")))
            dateFormat = dt.value(QLatin1String("date_format")).toString();
        else
            setDateVisible(false);
        const QJsonObject pos = dt.value(QLatin1String("pos")).toObject();
        tp = QPoint(osdInt(pos, "x"), osdInt(pos, "y"));
        if (dt.contains(QLatin1String("time_format")))
            twelve = dt.value(QLatin1String("time_format")).toInt() == 12;
        else
            setTimeVisible(false);
        timeShown = dt.value(QLatin1String("show")).toBool();
    }
    int dateIndex = 0;
    if (dateFormat == QLatin1String("YYYY-MM-DD"))
        dateIndex = 1;
    else if (dateFormat == QLatin1String("DD/MM/YYYY"))
        dateIndex = 2;
    m_view->setOsd(name, m_view->toView(np), m_view->toView(tp));
    m_view->setCustomDateFormat(twelve ? 1 : 0, dateFormat);
    ui.m_pChkShowName->setChecked(nameShown);
    ui.m_pChkShowTime->setChecked(timeShown);
    {
        const QSignalBlocker b1(ui.combox_dateFormat);
        const QSignalBlocker b2(ui.combox_timeFormat);
        ui.combox_dateFormat->setCurrentIndex(dateIndex);
        ui.combox_timeFormat->setCurrentIndex(twelve ? 1 : 0);
    }
    m_osdKnown = true;
    m_osdDateChosen = false;
    onTabChanged(m_tabs->currentIndex());
    ui.groupBox_name->setEnabled(true);
    readAnswered();
}

void PreviewVideoSetting::modifyDataFormat(int index)
{
    m_osdDateChosen = true;
    if (m_device && m_device->m_portType != kPortMedia)
        m_view->customDateFormat = ui.combox_dateFormat->currentText();
    else
        m_view->dateFormatIndex = index;
}

void PreviewVideoSetting::modifyTimeFormat(int index) { m_view->timeFormat = index; }

void PreviewVideoSetting::setDateVisible(bool bShowDate)
{
    ui.label_dateFormat->setVisible(bShowDate);
    ui.combox_dateFormat->setVisible(bShowDate);
}

void PreviewVideoSetting::setTimeVisible(bool bShowTime)
{
    ui.label_timeFormat->setVisible(bShowTime);
    ui.combox_timeFormat->setVisible(bShowTime);
}

void PreviewVideoSetting::onTabChanged(int index)
{
    const bool osd = m_tabs->tabText(index) == languageText(717);
    m_view->setNameVisible(osd && ui.m_pChkShowName->isChecked());
    m_view->setTimeVisible(osd && ui.m_pChkShowTime->isChecked());
}

void PreviewVideoSetting::setLiveInfo()
{
    if (PreviewVideoSettingEnv::instance()->koralBuild && ui.lineEdit_name->text().size() > kKoralNameMax) {
        toastFailure(2430);
        return;
    }
    // After the device logged out (on either road) an Apply would get no
    // answer and leave the frame without its close button.
    if (!m_devObject)
        return;
    if (m_road != Road::Param && m_road != Road::DeviceApi)
        return;
    // Only what was read from the device goes back to it: without a read
    // the whole element would be the form's defaults.
    if (!m_osdKnown) {
        rereadOsd();
        return;
    }
    if (!allowedToSend()) {
        rereadOsd();
        return;
    }
    emit doneClose(false);
    m_osdApplyIdle = false;
    ui.m_pBtnApply->setEnabled(false);
    if (m_road == Road::Param) {
        // The page holds every channel's OSD, and other clients (or the
        // device's own web page) may have changed other channels since it
        // was read: it is read again, and only this channel's element is
        // replaced in what the device holds now.
        fillSdkOsdRecord();
        m_osdApplyWaitsForRead = true;
        querySdkOsd();
    } else {
        const QPoint np = m_view->toDevice(m_view->namePos);
        const QPoint tp = m_view->toDevice(m_view->timePos);
        QJsonObject name = m_httpOsdChannel.value(QLatin1String("name")).toObject();
        if (!name.isEmpty()) {
            m_osdName = ui.lineEdit_name->text();
            name[QStringLiteral("text")] = m_osdName;
            name[QStringLiteral("pos")] = QJsonObject{{"x", np.x()}, {"y", np.y()}};
            name[QStringLiteral("show")] = ui.m_pChkShowName->isChecked();
        }
        QJsonObject dt = m_httpOsdChannel.value(QLatin1String("datetime")).toObject();
        if (!dt.isEmpty()) {
            if (m_osdDateChosen)
                dt[QStringLiteral("date_format")] = ui.combox_dateFormat->currentText();
            dt[QStringLiteral("pos")] = QJsonObject{{"x", tp.x()}, {"y", tp.y()}};
            dt[QStringLiteral("show")] = ui.m_pChkShowTime->isChecked();
            if (dt.contains(QLatin1String("time_format")))
                dt[QStringLiteral("time_format")] = ui.combox_timeFormat->currentIndex() == 1 ? 12 : 24;
        }
        m_httpOsdChannel[QStringLiteral("osd_invert")] = ui.m_pChkselfAdaptive->isChecked();
        m_httpOsdChannel[QStringLiteral("name")] = name;
        m_httpOsdChannel[QStringLiteral("datetime")] = dt;
        m_device->setChannelOsd(
            QJsonObject{{"data", QJsonObject{{"channel_info", QJsonObject{{m_channelKey, m_httpOsdChannel}}}}}});
    }
    showInfoText(languageText(19));
}

void PreviewVideoSetting::sendSdkOsdOver(const QByteArray &payload)
{
    m_osdApplyWaitsForRead = false;
    const QJsonDocument doc = yd::json::parse(payload);
    const int ch = m_channel ? m_channel->channelIndex() : -1;
    if (!m_devObject || !doc.isArray() || ch < 0 || ch >= doc.array().size() ||
        doc.array().at(ch).toObject().isEmpty()) {
        // Without the page as it is now nothing is sent: the Apply failed.
        osdSetResult(false);
        setAnswered(false);
        return;
    }
    m_osdArray = doc.array();
    m_osdElement = m_osdArray.at(ch).toObject();
    const OsdValues &v = m_osdValues;
    QJsonObject e{{"ChnNameFlag", v.chnNameFlag},     {"PreviewTimeFlag", v.previewTimeFlag},
                  {"RecTimeFlag", v.recTimeFlag},     {"TimeMode", v.timeMode},
                  {"DateMode", v.dateMode},           {"ChnNamePos_X", v.namePosX},
                  {"ChnNamePos_Y", v.namePosY},       {"DateTimePos_X", v.timePosX},
                  {"DateTimePos_Y", v.timePosY}};
    static const char *const copied[] = {
        "Covert", "FlickerCtrl", "DisplayRule", "WaterMark", "WaterMaskPosX", "WaterMaskPosY", "AHD_QESwitch",
        "ChnName2Enable", "NewOsdLenEnable", "NewChNameStrlen", "ChnNamePosX2", "ChnNamePosY2",
        "ShowChnNameFlag2", "MulitRowOsdPosX", "MulitRowOsdPosY", "ShowMulitRowOsdEnable", "ShowMulitRowOsdFlag",
        "TypeAlignment", "FontSize", "ChnName2", "MulitRowOsdContent", "MulitRowOsdContent2", "ColorArr"};
    for (const char *k : copied) {
        const QJsonValue val = m_osdElement.value(QLatin1String(k));
        e.insert(QLatin1String(k), val.isUndefined() ? QJsonValue() : val);
    }
    // Some devices name their transparency "fgAlpha"; the page of the
    // SDK reports it as "Transparent", and a set without it clears it.
    QJsonValue alpha = m_osdElement.value(QLatin1String("Transparent"));
    if (alpha.isUndefined() || alpha.isNull())
        alpha = m_osdElement.value(QLatin1String("fgAlpha"));
    e.insert(QStringLiteral("Transparent"), alpha.isUndefined() ? QJsonValue() : alpha);
    if (v.newNameFlag == kNewNameFlag) {
        m_osdName = QString::fromUtf8(v.newChName);
        e.insert(QStringLiteral("NewChName"), m_osdName);
    } else {
        m_osdName = QString::fromUtf8(v.chnName);
        e.insert(QStringLiteral("ChnName"), m_osdName);
    }
    m_osdArray[ch] = e;
    const QJsonObject header{{"message", kPageOsd}, {"type", 2000}, {"data", ""}};
    m_devObject->setParam(QString::fromUtf8(QJsonDocument(header).toJson(QJsonDocument::Compact)),
                          QString::fromUtf8(QJsonDocument(m_osdArray).toJson(QJsonDocument::Compact)), kPageOsd,
                          this);
}

void PreviewVideoSetting::fillSdkOsdRecord()
{
    OsdValues &v = m_osdValues;
    v.chnNameFlag = ui.m_pChkShowName->isChecked() ? 1 : 0;
    v.previewTimeFlag = ui.m_pChkShowTime->isChecked() ? 1 : 0;
    if (osdTimeFromRecordFlag())
        v.recTimeFlag = ui.m_pChkShowTime->isChecked() ? 1 : 0;
    // A format the lists do not offer leaves them without a selection; it
    // goes back as the device reported it.
    if (ui.combox_timeFormat->currentIndex() >= 0)
        v.timeMode = quint8(ui.combox_timeFormat->currentIndex() & 0x0F);
    if (ui.combox_dateFormat->currentIndex() >= 0)
        v.dateMode = quint8(ui.combox_dateFormat->currentIndex() & 0x0F);
    const QPoint np = m_view->toDevice(m_view->namePos);
    const QPoint tp = m_view->toDevice(m_view->timePos);
    v.namePosX = quint16(np.x());
    v.namePosY = quint16(np.y());
    v.timePosX = quint16(tp.x());
    v.timePosY = quint16(tp.y());
    if (v.newNameFlag == kNewNameFlag)
        v.newChName = utf8Cut(ui.lineEdit_name->text(), kNewChNameBytes);
    else
        v.chnName = utf8Cut(ui.lineEdit_name->text(), kChnNameBytes);
}

void PreviewVideoSetting::osdSetResult(bool ok)
{
    m_osdApplyIdle = true;
    ui.m_pBtnApply->setEnabled(true);
    if (ok) {
        m_view->setNameText(m_osdName);
    } else {
        m_setsSucceeded = false;
        // The device kept its own OSD: show that again.
        rereadOsd();
    }
}

void PreviewVideoSetting::analyzeLiveRes(QJsonObject obj, int res)
{
    const bool ok = res == 0 && !obj.isEmpty() &&
                    obj.value(QLatin1String("result")).toString() == QLatin1String("success");
    qDebug() << "PreviewVideoSetting::analyzeLiveRes" << res << obj;
    osdSetResult(ok);
    setAnswered(ok);
}

void PreviewVideoSetting::onSyncName()
{
    const QString text = ui.lineEdit_name->text();
    if (text.isEmpty()) {
        QToolTip::showText(ui.lineEdit_name->mapToGlobal(QPoint(0, 0)), languageText(36), ui.lineEdit_name);
        return;
    }
    modifyChannelName(text);
}

void PreviewVideoSetting::onModifyLocalName()
{
    const QString text = ui.lineEdit_LocalName->text();
    if (text.isEmpty()) {
        QToolTip::showText(ui.lineEdit_LocalName->mapToGlobal(QPoint(0, 0)), languageText(36),
                           ui.lineEdit_LocalName);
        return;
    }
    modifyChannelName(text);
}

void PreviewVideoSetting::modifyChannelName(QString Name)
{
    if (!m_channel)
        return;
    PreviewVideoSettingEnv *env = PreviewVideoSettingEnv::instance();
    const QString before = m_channel->name();
    m_channel->setName(Name);
    if (env->storeChannelName(m_channel)) {
        env->refreshChannelItem(m_channel);
        ui.lineEdit_LocalName->setText(Name);
        showInfoText(languageText(143));
    } else {
        // The table kept the old name; so does the record.
        m_channel->setName(before);
        showInfoText(languageText(139));
    }
}
