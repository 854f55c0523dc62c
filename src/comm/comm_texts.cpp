/*
 * Each callback sits in a function-local static, built on first use, so installing or asking works
 * even during static initialisation; with none installed, uiText() gives a null QString.
 */
#include "comm_texts.h"

namespace yd::comm {
namespace {
std::function<QString(int)> &texts()
{
    static std::function<QString(int)> f;
    return f;
}
std::function<bool(int)> &flags()
{
    static std::function<bool(int)> f;
    return f;
}
} // namespace

void setTextLookup(std::function<QString(int)> lookup) { texts() = std::move(lookup); }
QString uiText(int number) { return texts() ? texts()(number) : QString(); }
void setCustomerFlagLookup(std::function<bool(int)> lookup) { flags() = std::move(lookup); }
bool customerFlag(int position) { return flags() ? flags()(position) : false; }

} // namespace yd::comm
