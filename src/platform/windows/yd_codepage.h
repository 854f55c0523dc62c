#pragma once
// The path a UTF-8 file name of an operator or a caller opens under. Windows
// opens such names through its 8-bit code page; the file names of this
// platform are UTF-8 bytes already, so the name is opened as it is (no
// character is lost or replaced).

#include <string>

std::string utf8ToLocalCodePage(const std::string &utf8);
