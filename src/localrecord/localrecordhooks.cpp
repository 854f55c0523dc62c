#include "localrecordhooks.h"

LocalRecordHooks &LocalRecordHooks::get()
{
    static LocalRecordHooks hooks;
    return hooks;
}

LocalRecordDiskRowEditor &localRecordDiskRowEditor()
{
    static LocalRecordDiskRowEditor editor;
    return editor;
}
