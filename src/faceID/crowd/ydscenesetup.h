#pragma once
// The set-up tab of the crowd-control scenario: per channel its counting
// switch, capacity, counting rule and alarm linkage; per group its members,
// switch, capacity, daily window, object type and alarm linkage; and the
// signage options. The AI scene page reads the recorder's Range and Get and
// routes them here; this page writes the whole configuration back in one
// Set. Keys it does not edit, and channels and groups it does not show, go
// back as the recorder sent them.

#include "ydscenechannelmodel.h"

#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "deviceiteminfo.h"
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class sceneChannelHeaderView;
class sceneGroupHeaderView;
class ydSceneChannelDelegate;
class ydSceneGroupDelegate;
class ydSceneImageWidget;
#include "ydscenepopupwidget.h"

class ydSceneSetup : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSetRequest = 118;
    // The dwell time a configuration without one takes.
    static constexpr int kDefaultDwellSeconds = 3;

    explicit ydSceneSetup(QWidget *parent = nullptr);
    ~ydSceneSetup() override;

    void setCurDevice(DeviceIteminfo *device);
    DeviceIteminfo *curDevice() const { return m_device; }
    void resetPage();
    void onRangeReply(QJsonObject reply);
    void onConfigReply(QJsonObject reply);
    void buildChannelConfig();
    // Opening the tab: the tables are rebuilt only when the recorder's
    // configuration was read (or the page reset) since they were last
    // built, so edits not yet applied stay in front of the operator.
    void showPage();

    // The Set body of the models as they stand; empty (after its toast)
    // when a group's window ends before it starts.
    QJsonObject buildSetBody(QMap<int, QString> *groupTypes = nullptr) const;

    ydSceneChannelModel *channelModel() const { return m_channelModel; }
    ydSceneGroupModel *groupModel() const { return m_groupModel; }
    QTableView *channelTable() const { return m_tableViewChannel; }
    QTableView *groupTable() const { return m_tableViewGroup; }
    QSpinBox *spinBox() const { return m_sboxTime; }
    QCheckBox *advertiseBox() const { return m_chkADvertiseMode; }
    QCheckBox *keepRatioBox() const { return m_chkKeepAspectRatic; }
    QPushButton *applyButton() const { return m_btnApply; }
    QPushButton *refreshButton() const { return m_btnRefresh; }
    QPushButton *imageButton() const { return m_btnImage; }
    const QMap<QString, crowdsetup::SectionMap> &rangeStore() const { return m_rangeStore; }
    const QMap<QString, crowdsetup::SectionMap> &valueStore() const { return m_valueStore; }
    int dwellTime() const { return m_dwellTime; }
    // The dialog content open now (rule editor, alarm linkage or picture
    // list), null when none.
    QWidget *openDialogContent() const { return m_dialogContent; }
    ydScenePopupWidget *memberPopup() const { return m_popup; }

signals:
    void getImageSig(QWidget *imagewidget);
    void addImagesSig(QStringList imagelist, QWidget *imagewidget);
    void deleteImageSig(QStringList imageName, QWidget *imagewidget);
    void imageConfigChange(bool advertising, bool nokeep, int time);
    void getParamConfig();
    void clearWidgetSig();
    void setgroupType(QMap<int, QString> types);
    void setchannelType(QString ch, QString type);

public slots:
    void saveCCSetup();
    void setPopupWidgetData(int row, QPoint pressP);
    void imageBtnClicked();
    void configChangeSlot();
    void channelCCSetupSlot(int ch);
    void channelCCAlarmSlot(int ch);
    void groupAlarmSetupSlot(int ch);

private:
    void buildForm();
    void openEditors();
    void alarmDialog(QAbstractItemModel *model, const QModelIndex &index, const QString &title);
    QString channelTitle(int row) const;

    QPointer<DeviceIteminfo> m_device;
    bool m_advertising = false;
    bool m_stretch = false;
    int m_dwellTime = -1;
    // The stores changed since the tables were last built from them.
    bool m_storesChanged = true;
    QMap<QString, crowdsetup::SectionMap> m_rangeStore;
    QMap<QString, crowdsetup::SectionMap> m_valueStore;
    // Each channel's and group's object as the recorder sent it.
    QMap<QString, QJsonObject> m_receivedChannels;
    QMap<QString, QJsonObject> m_receivedGroups;
    // The whole "data" as read, so a Set hands back the keys this page
    // does not edit.
    QJsonObject m_receivedData;
    ydSceneChannelModel *m_channelModel = nullptr;
    ydSceneGroupModel *m_groupModel = nullptr;
    ydSceneChannelDelegate *m_channelDelegate = nullptr;
    ydSceneGroupDelegate *m_groupDelegate = nullptr;
    sceneChannelHeaderView *m_channelHeader = nullptr;
    sceneGroupHeaderView *m_groupHeader = nullptr;

    QLabel *m_labImageConfigration = nullptr;
    QLabel *m_labADvertiseMode = nullptr;
    QCheckBox *m_chkADvertiseMode = nullptr;
    QLabel *m_labKeepAspectRatic = nullptr;
    QCheckBox *m_chkKeepAspectRatic = nullptr;
    QLabel *m_labSEQ = nullptr;
    QSpinBox *m_sboxTime = nullptr;
    QPushButton *m_btnImage = nullptr;
    QLabel *m_labDescribe = nullptr;
    QLabel *m_labChannel = nullptr;
    QTableView *m_tableViewChannel = nullptr;
    QLabel *m_labGroup = nullptr;
    QTableView *m_tableViewGroup = nullptr;
    QPushButton *m_btnRefresh = nullptr;
    QPushButton *m_btnApply = nullptr;
    QPointer<QWidget> m_dialogContent;
    QPointer<ydScenePopupWidget> m_popup;
};
