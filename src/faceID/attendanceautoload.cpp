#include "attendanceautoload.h"

bool &attendanceAutoLoadDone()
{
    static bool done = false;
    return done;
}
