#include "skin_icons.h"

#include <QtGlobal>

// Outside any namespace: Q_INIT_RESOURCE declares the resource's init function.
static void initSkinIconsResource() { Q_INIT_RESOURCE(skin_icons); }

void registerSkinIcons()
{
    static const bool done = [] {
        initSkinIconsResource();
        return true;
    }();
    (void)done;
}
