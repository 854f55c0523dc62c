#include "localrecordhooks.h"

LocalRecordHooks &LocalRecordHooks::get()
{
    static LocalRecordHooks hooks;
    return hooks;
}
