/*
 * Answers customer flag queries from an installed lookup, or else from the settings record;
 * without a record each flag reads as false.
 */
#include "services_env.h"

#include "model_settings.h"

namespace yd::services {
namespace {
std::function<bool(int)> &lookup()
{
    static std::function<bool(int)> f;
    return f;
}
} // namespace

bool customerFlag(int position)
{
    if (lookup())
        return lookup()(position);
    Model_Settings *s = Model_Settings::instance();
    return s && s->hasCustomerProfileFlag(position);
}

void setCustomerFlagLookup(std::function<bool(int)> f) { lookup() = std::move(f); }

} // namespace yd::services
