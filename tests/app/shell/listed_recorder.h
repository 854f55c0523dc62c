#pragma once
// A recorder of the device list as the device page stores it, and the
// program's models loaded over it through a service locator of the test.

#include "databasewrap.h"
#include "dbrecords.h"
#include "model_servicelocator.h"
#include "test_support.h"
#include "ydchanneldata.h"
#include "ydequipmenttable.h"
#include "ydtreemodel.h"

namespace shelltest {

// A listed recorder with two channels, as the device page stores one.
inline quint64 addRecorder()
{
    YdEquipmentTable::NewDeviceMap entries;
    auto *dev = new YdDeviceRecord;
    dev->Name = QStringLiteral("Dock");
    dev->Address = QStringLiteral("127.0.0.1");
    dev->Port = 1;
    dev->ChannelNum = 2;
    auto *group = new YdGroupRecord;
    group->Name = dev->Name;
    group->parentID = 1;
    group->GroupType = 1;
    QList<YdChannelRecord *> channels;
    for (int c = 0; c < 2; ++c) {
        auto *ch = new YdChannelRecord;
        ch->Name = QStringLiteral("Dock CH%1").arg(c + 1);
        ch->NO = quint64(c);
        channels << ch;
    }
    entries.insert(0, {dev, group, channels});
    YdEquipmentTable().addDevices(&entries, nullptr);
    DataBaseWrap::instance(QStringLiteral("base"))->sendSql({});
    const quint64 id = quint64(dev->ID);
    delete dev;
    delete group;
    qDeleteAll(channels);
    return id;
}

// Loads the program's models through `inner` and gives the listed
// recorder's channel `index`; null when the tree does not come.
inline ydChannelData *loadedChannel(Model_ServiceLocator &inner, quint64 id, int index)
{
    inner.createModels();
    ydTreeModel *tree = Model_ServiceLocator::treeModel();
    if (!tree)
        return nullptr;
    Model_ServiceLocator::startLoading(&inner);
    if (!yd::test::waitUntil([&] { return !tree->buildPending(); }, 10000))
        return nullptr;
    for (ydChannelData *c : tree->channelsOfDeviceAll(id))
        if (c && c->channelIndex() == index)
            return c;
    return nullptr;
}

} // namespace shelltest
