#include "alarmblock.h"

std::string AlarmBlock::query(bool) { return kErr; }
int32_t AlarmBlock::set(std::string) { return 0; }
