#pragma once
// What the credential classes and the device capability model need of the
// application shell: UI texts by number and the customer profile flags. The
// shell installs both at start-up; until then texts are empty and no flag is
// set.
#include <QString>
#include <functional>

namespace yd::comm {

void setTextLookup(std::function<QString(int)> lookup);
QString uiText(int number);

void setCustomerFlagLookup(std::function<bool(int)> lookup);
bool customerFlag(int position);

} // namespace yd::comm
