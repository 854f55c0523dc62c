#include "upgradebase.h"

UpgradeBase::UpgradeBase(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<UpgradeStatusCode>("UpgradeStatusCode");
}
