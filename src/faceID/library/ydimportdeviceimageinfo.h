#pragma once
// The person form that turns one picture into a new face of a face group:
// the picture, the person's details, alarm channels and voice prompts. Add
// builds the complete add request, which the caller sends; the form sends
// nothing itself.

#include "widget_dialogbase.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include "deviceiteminfo.h"

class QComboBox;
class QLabel;
class QPushButton;
class YdClientSvgPushBtn;
class YdFacePicWidget;
class ydBaseLineEdit;

class ydImportDeviceImageInfo : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit ydImportDeviceImageInfo(const QByteArray &picture, QWidget *parent = nullptr);

    void setDevice(DeviceIteminfo *device);
    void setGroupId(int groupId) { m_groupId = groupId; }
    void setPersonInfo(const QString &name, const QString &age, int sex);

    // The add request built by Add (empty until then).
    const QJsonObject &resultBody() const { return m_body; }
    const QJsonArray &enableChnAlarm() const { return m_enableChnAlarm; }
    ydBaseLineEdit *field(const char *name) const;
    QComboBox *sexBox() const;
    YdClientSvgPushBtn *alarmButton() const { return m_AlarmChannelbtn; }
    YdClientSvgPushBtn *promptsButton() const { return m_PromptsBtn; }
    // Add and Cancel (their object name is the style sheet's "tablebtn").
    QPushButton *addButton() const { return m_pBtnAdd; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

signals:
    void sendwidgetPromptsRes(int index, QJsonObject obj, int res);

public slots:
    void OnAddBtnClicked();
    void OnCancelBtnClicked();
    void VoicePrompts();
    void ShowChannelList();

private:
    void setupUi();

    QByteArray m_picture;
    QPointer<DeviceIteminfo> m_device;
    int m_groupId = 0;
    QJsonObject m_body;
    QJsonArray m_enableChnAlarm;
    QJsonArray m_voicePromptsChn;
    QJsonArray m_voicePromptsSel;
    QJsonArray m_voicePromptsTm;
    QComboBox *m_ComSex = nullptr;
    YdFacePicWidget *m_LabMatchedPic = nullptr;
    QLabel *m_labAlarm = nullptr;
    QLabel *m_LabPrompts = nullptr;
    YdClientSvgPushBtn *m_AlarmChannelbtn = nullptr;
    YdClientSvgPushBtn *m_PromptsBtn = nullptr;
    QPushButton *m_pBtnAdd = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
