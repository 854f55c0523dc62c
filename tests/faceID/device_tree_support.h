#pragma once
// The channel tree of one device as the device list builds it, for the face
// pages' tests.

#include "deviceiteminfo.h"
#include "ydchanneldata.h"
#include "ydtreemodel.h"

#include <QList>
#include <QPair>
#include <QString>

namespace faceidtest {

// The tree of one device with named channels (number, name) under the
// default group "All".
inline void addDeviceChannels(ydTreeModel &tree, DeviceIteminfo *d, const QList<QPair<int, QString>> &channels)
{
    if (!tree.findGroup(1)) {
        auto *top = new ydGroupData;
        top->setId(1);
        top->setItemType(YdItemType::DefaultGroup);
        top->setName(QStringLiteral("All"));
        top->offline = 0;
        tree.addGroup(top, false);
        tree.insertChildren({top}, nullptr);
    }
    auto *group = new ydGroupData;
    group->setId(quint64(d->m_groupId));
    group->parentId = 1;
    group->setName(d->m_name);
    group->offline = 0;
    tree.addGroup(group, false);
    QList<ydChannelData *> list;
    for (const auto &c : channels) {
        auto *ch = new ydChannelData;
        ch->row.ID = quint64(d->m_id * 100 + c.first);
        ch->row.DeviceID = quint64(d->m_id);
        ch->row.GroupID = quint64(d->m_groupId);
        ch->row.NO = quint64(c.first);
        ch->row.Name = c.second;
        list << ch;
    }
    tree.addChannels(list);
}

} // namespace faceidtest
