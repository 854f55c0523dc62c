#pragma once
// The crowd-control setup page of the AI scene page: the channel and group
// models of the current recorder, filled from the range and configuration
// replies the scene page routes to it, its options, and the signage image
// widget it opens (whose requests it hands up).

#include "ydsceneimagewidget.h"

#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class DeviceIteminfo;
class QCheckBox;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;

class ydSceneSetup : public QWidget {
    Q_OBJECT
public:
    explicit ydSceneSetup(QWidget *parent = nullptr);

    // Clears both models, unchecks the options, spin box to 3, action
    // buttons off.
    void resetPage();
    void setCurDevice(DeviceIteminfo *device);
    DeviceIteminfo *curDevice() const { return m_device; }
    // Refills the channel and group models from the stored range and
    // configuration.
    void reloadChannelModels();
    void applyRange(const QJsonObject &reply);
    void applyConfig(const QJsonObject &reply);

    // Opens the signage image widget (it asks for the images at once) and
    // closes it again.
    ydSceneImageWidget *openImageWidget();
    void closeImageWidget();
    ydSceneImageWidget *imageWidget() const { return m_imageWidget; }

    QStandardItemModel *channelModel() const { return m_channelModel; }
    QStandardItemModel *groupModel() const { return m_groupModel; }
    QJsonObject range() const { return m_range; }
    QJsonObject config() const { return m_config; }
    QSpinBox *spinBox() const { return m_spin; }
    QPushButton *saveButton() const { return m_save; }
    QCheckBox *signageBox() const { return m_signage; }

signals:
    void getImageSig(QWidget *widget);
    void addImagesSig(QStringList imageList, QWidget *imageWidget);
    void deleteImageSig(QStringList imageName, QWidget *imageWidget);
    void imageConfigChange(bool advertising, bool nokeep, int time);
    void getParamConfig();
    void clearWidgetSig();
    void setgroupType(QMap<int, QString> types);
    void setchannelType(QString channel, QString type);

private:
    QPointer<DeviceIteminfo> m_device;
    QJsonObject m_range;
    QJsonObject m_config;
    QStandardItemModel *m_channelModel = nullptr;
    QStandardItemModel *m_groupModel = nullptr;
    QCheckBox *m_signage = nullptr;
    bool m_noKeep = false;
    QSpinBox *m_spin = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_images = nullptr;
    QPointer<ydSceneImageWidget> m_imageWidget;
};
