/*
 * Holds the one hook set that the whole process shares, built on first use.
 */
#include "dbhooks.h"

DbHooks &DbHooks::get()
{
    static DbHooks hooks;
    return hooks;
}
