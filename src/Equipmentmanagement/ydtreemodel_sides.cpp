// The two paired check trees of the tree: the alarm device selection (an
// available side and a selected side over the same items, split by each
// channel's side flag) and the IP speaker association (what the operator
// ticks, and what the dialog commits).
#include "ydtreemodel.h"

#include "ydtreeenv.h"

#include <functional>

namespace {

bool sideChannel(const ydItemData *i)
{
    return i->itemType() == YdItemType::Channel;
}

bool sideSwitchGroup(const ydItemData *i)
{
    return i->itemType() == YdItemType::Group && static_cast<const ydGroupData *>(i)->isSwitchDevice();
}

// A channel that another speaker already plays for, and that the operator
// has not chosen to associate again.
bool heldByOtherSpeaker(const ydItemData *i)
{
    return sideChannel(i) && !i->speakerReassociation &&
           !YdTreeEnv::instance()->speakerForChannel(static_cast<const ydChannelData *>(i)).isEmpty();
}

} // namespace

bool ydTreeModel::setSideState(ydItemData *item, int value, int role)
{
    // Committing copies what the operator ticked; the value is not used.
    if (role == YdCheckRole::SpeakerCommit)
        item->setCheckState(role, item->checkState(YdCheckRole::Speaker));
    else
        item->setCheckState(role, value);
    // A channel ticked on one side of the alarm selection is unticked on the
    // other, as when its group is ticked: otherwise the next split would
    // leave it hidden on both sides, or never move it.
    if (sideChannel(item) && (role == YdCheckRole::AlarmSelectable || role == YdCheckRole::AlarmSelected))
        item->setCheckState(role == YdCheckRole::AlarmSelectable ? YdCheckRole::AlarmSelected
                                                                 : YdCheckRole::AlarmSelectable,
                            value == 2 ? 0 : 2);
    if (item->childCount() > 0)
        sideDown(item, role);
    sideUpToRoot(item->parentItem(), role);
    return true;
}

void ydTreeModel::sideDown(ydItemData *item, int role)
{
    const int value = item->checkState(role);
    for (ydItemData *c : item->children()) {
        switch (role) {
        case YdCheckRole::AlarmSelectable:
        case YdCheckRole::AlarmSelected:
            if (sideChannel(c)) {
                // Each side only moves the channels shown on it.
                const bool selectedSide = role == YdCheckRole::AlarmSelected;
                if (c->sideFlag != (selectedSide ? 1 : 0))
                    continue;
                const int mine = value == 2 ? 2 : 0;
                c->setCheckState(role, mine);
                c->setCheckState(selectedSide ? YdCheckRole::AlarmSelectable : YdCheckRole::AlarmSelected, 2 - mine);
            } else {
                c->setCheckState(role, value);
                sideDown(c, role);
            }
            break;
        case YdCheckRole::Speaker:
            if (!c->isActive())
                continue;
            if (sideChannel(c)) {
                // At any depth: the up rule leaves such channels out of
                // the count, so ticking them here would leave the group
                // showing partly ticked with everything ticked.
                if (heldByOtherSpeaker(c))
                    continue;
                c->setCheckState(role, value);
            } else if (!sideSwitchGroup(c)) {
                c->setCheckState(role, value);
                sideDown(c, role);
            }
            break;
        case YdCheckRole::SpeakerCommit: {
            const bool on = c->checkState(YdCheckRole::Speaker) != 0 && value != 0;
            if (sideChannel(c)) {
                c->setCheckState(role, on ? 2 : 0);
            } else if (!sideSwitchGroup(c)) {
                c->setCheckState(role, on ? value : 0);
                sideDown(c, role);
            }
            break;
        }
        default:
            return;
        }
    }
}

void ydTreeModel::sideUp(ydItemData *item, int role)
{
    const QList<ydItemData *> &kids = item->children();
    int state = 0;
    switch (role) {
    case YdCheckRole::AlarmSelectable: {
        int active = 0, selectedSide = 0, ticked = 0, partial = 0;
        for (ydItemData *c : kids) {
            const int s = c->checkState(role);
            active += c->isActive();
            selectedSide += c->sideFlag == 1;
            ticked += c->sideFlag == 0 && s == 2;
            partial += s == 1;
        }
        if (active == selectedSide)
            state = 2;
        else if (ticked == 0 && partial == 0)
            state = 0;
        else
            state = ticked >= active - selectedSide ? 2 : 1;
        break;
    }
    case YdCheckRole::AlarmSelected: {
        int active = 0, keptAvailable = 0, selectedSide = 0, ticked = 0, partial = 0;
        for (ydItemData *c : kids) {
            const int s = c->checkState(role);
            active += c->isActive();
            keptAvailable += c->isActive() && c->sideFlag == 0 && s == 2;
            selectedSide += c->sideFlag == 1;
            ticked += c->sideFlag == 1 && s == 2;
            partial += s == 1;
        }
        if (active == keptAvailable)
            state = 2;
        else if (ticked == 0 && partial == 0)
            state = 0;
        else
            state = ticked >= selectedSide ? 2 : 1;
        break;
    }
    case YdCheckRole::Speaker: {
        int active = 0, ticked = 0, partial = 0, held = 0;
        for (ydItemData *c : kids) {
            if (!c->isActive())
                continue;
            ++active;
            ticked += c->checkState(role) == 2;
            partial += c->checkState(role) == 1;
            held += heldByOtherSpeaker(c);
        }
        // A partly ticked group below makes its ancestors partly ticked too:
        // the group of a device with one channel ticked is not "none".
        if (ticked > 0 && ticked == active - held)
            state = 2;
        else
            state = ticked > 0 || partial > 0 ? 1 : 0;
        break;
    }
    case YdCheckRole::SpeakerCommit: {
        int committed = 0;
        for (ydItemData *c : kids)
            committed += c->checkState(role) != 0;
        state = committed == 0 ? 0 : (committed == kids.size() ? 2 : 1);
        break;
    }
    default:
        return;
    }
    item->setCheckState(role, state);
}

void ydTreeModel::sideUpToRoot(ydItemData *from, int role)
{
    for (ydItemData *a = from; a && a != m_root; a = a->parentItem())
        sideUp(a, role);
}

void ydTreeModel::splitAlarmSelection()
{
    m_alarmSelection.clear();
    for (ydChannelData *c : qAsConst(m_channels)) {
        c->sideFlag = 0;
        if (c->checkState(YdCheckRole::AlarmSelected) != 0 || !c->online)
            continue;
        c->sideFlag = 1;
        m_alarmSelection << c->id();
        sideUpToRoot(c->parentItem(), YdCheckRole::AlarmSelectable);
        sideUpToRoot(c->parentItem(), YdCheckRole::AlarmSelected);
    }
}

void ydTreeModel::clearSpeakerMarks(ydItemData *item)
{
    if (!item)
        return;
    for (ydItemData *c : item->children()) {
        if (sideChannel(c))
            c->speakerReassociation = 0;
        else if (!sideSwitchGroup(c))
            clearSpeakerMarks(c);
    }
}

void ydTreeModel::markSpeakerChannels(const QList<ydChannelData *> &channels)
{
    if (ydItemData *top = m_root->childAt(0)) {
        // Every item, offline ones included: the down rule of the ticks
        // passes devices that are offline now, and a tick they kept from the
        // last speaker would be committed to this one once they are back.
        std::function<void(ydItemData *)> reset = [&](ydItemData *i) {
            i->setCheckState(YdCheckRole::Speaker, 0);
            i->setCheckState(YdCheckRole::SpeakerCommit, 0);
            for (ydItemData *c : i->children())
                reset(c);
        };
        reset(top);
        clearSpeakerMarks(top);
    }
    for (ydChannelData *c : channels) {
        if (!c)
            continue;
        c->speakerReassociation = 1;
        c->setCheckState(YdCheckRole::Speaker, 2);
        c->setCheckState(YdCheckRole::SpeakerCommit, 2);
        sideUpToRoot(c->parentItem(), YdCheckRole::Speaker);
        sideUpToRoot(c->parentItem(), YdCheckRole::SpeakerCommit);
    }
}

void ydTreeModel::markChannelsOnEmap(const QList<quint64> &channelIds)
{
    for (quint64 id : channelIds) {
        if (ydChannelData *c = m_channels.value(id))
            c->mapMark = 1;
    }
}
