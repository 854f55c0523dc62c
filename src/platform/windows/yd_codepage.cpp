/*
 * Hands back a copy of the name, byte for byte.
 */
#include "yd_codepage.h"

std::string utf8ToLocalCodePage(const std::string &utf8)
{
    return utf8;
}
