#pragma once
// A group node of the tree: the invisible root, the two top groups, the
// user's groups, a device's own group (its ID is the device's GroupID) and
// the face-library device nodes.

#include "yditemdata.h"

class DeviceIteminfo;

class ydGroupData : public ydItemData {
    Q_OBJECT
public:
    explicit ydGroupData(QObject *parent = nullptr);
    ~ydGroupData() override;

    QIcon icon(int role) override;
    QIcon remoteIcon() override;
    QString textColor() const override;
    bool matches(const YdNamePattern &pattern, int mode) override;
    // The group rule; `nameTest` off counts every name test as passed (the
    // channel rule asks its group that way).
    bool groupMatches(const YdNamePattern &pattern, int mode, bool nameTest);

    void copyFromItem(const ydItemData *other);
    bool isCustomGroup() const;
    // The device whose own group this is (device list lookup), or null.
    DeviceIteminfo *device() const;
    bool isSwitchDevice() const;
    bool isSpeakerDevice() const;
    bool allChannelsOffline() const;

    int offline = 1;
    quint8 faceCapability = 0;
    quint8 humanVehicleCapability = 0;
    quint8 heatMapCapability = 0;
    quint8 crossCountCapability = 0;
    quint8 loggedIn = 0;
    quint8 perChannelAi = 0;
    quint8 licensePlateCapability = 0;
    quint64 parentId = 0;
    int groupType = 1;
    quint8 showAll = 1;
};
