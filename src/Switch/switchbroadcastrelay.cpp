#include "switchbroadcastrelay.h"

SwitchBroadcastRelay *SwitchBroadcastRelay::instance()
{
    static SwitchBroadcastRelay relay;
    return &relay;
}
