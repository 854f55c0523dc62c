#pragma once
// The device list and the channel tree as the service locator sees them:
// created after the login, loaded from the main database while the splash
// screen shows, and logging their devices in once the tree is built.

#include "model_servicelocator.h"

class ProgramDeviceModels final : public DeviceModelsProvider {
public:
    void create(QObject *parent) override;
    YdEquipmentModel *equipmentModel() const override { return m_list; }
    ydTreeModel *treeModel() const override { return m_tree; }
    // The live view's tree model joins with the live view.
    ydTreeViewModel *treeViewModel() const override { return nullptr; }
    bool startLoading(QObject *receiver) override;
    bool onLoaded(int type) override;
    void destroy() override;

private:
    YdEquipmentModel *m_list = nullptr;
    ydTreeModel *m_tree = nullptr;
    bool m_devices = false;
    bool m_groups = false;
    bool m_channels = false;
    bool m_done = false;
};
