/*
 * Builds the ordered lists of log type choices and starts a table search from a position in one of
 * them. The constructor fills the lists from the customer profile flags and the language texts.
 * logTypeTexts and logTypeCodes walk the same list, so an index means the same entry in both, and
 * searchLocalLogs takes that index as its position. An entry left out by a flag shifts the later
 * positions, so a position is not a type code.
 */
#include "ydlogtypeinfo.h"

#include "language_text.h"
#include "model_settings.h"
#include "ydalarmlogtable.h"
#include "ydoperationlogtable.h"
#include "ydsystemlogtable.h"

namespace {
QString joined(int main, int sub) { return languageText(main) + QStringLiteral(" -- ") + languageText(sub); }
} // namespace

YdLogTypeInfo *YdLogTypeInfo::instance()
{
    // Made on the first call and kept from then on. With no settings object every flag reads as
    // unset.
    static YdLogTypeInfo *info = new YdLogTypeInfo([](int n) {
        const Model_Settings *s = Model_Settings::instance();
        return s && s->hasCustomerProfileFlag(n);
    });
    return info;
}

YdLogTypeInfo::YdLogTypeInfo(const std::function<bool(int)> &flag, QObject *parent) : QObject(parent)
{
    const bool p2 = flag(2), p3 = flag(3), p10 = flag(10), p15 = flag(15), p22 = flag(22);
    auto add = [this](bool present, int code, int main, int sub) {
        // A sub id of 0 means the main text stands alone; otherwise both texts are joined with "
        // -- ".
        if (present)
            m_alarm << Entry(code, sub ? joined(main, sub) : languageText(main));
    };
    add(true, AlarmLogAllTypes, 14, 0);
    add(true, 3, 751, 2059);
    add(!p2, 5, 751, 2060);
    add(!p3, 11, 751, 186);
    add(p2, 22, 751, 230);
    add(!p2, 4, 751, 304);
    add(true, 44, 1319, 2319);
    add(!p2, 23, 1319, 1133);
    // Code 40 is added here without flag 10 and at the end of the alarm list with it, so it
    // appears once either way.
    add(!p10, 40, 1319, 1143);
    add(!p3 && !p2, 6, 109, 2653);
    add(!p3, 8, 109, 2644);
    add(!p3, 9, 109, 2645);
    add(!p3, 10, 109, 2652);
    add(!p3 && !p22, 12, 109, 2314);
    add(!p3, 13, 109, 2642);
    add(!p3, 14, 109, 2646);
    const bool smart = !p3 && !p2;
    add(smart, 20, 109, 2655);
    add(smart, 16, 109, 2648);
    add(smart, 17, 109, 2649);
    add(smart, 18, 109, 2650);
    add(smart, 19, 109, 2651);
    add(smart, 69, 109, 2630);
    add(smart, 70, 109, 2631);
    add(smart, 71, 109, 2632);
    add(true, 15, 109, 2643);
    add(p15, 45, 109, 2481);
    add(p15, 46, 109, 2482);
    add(p15, 47, 109, 2483);
    add(p15, 48, 109, 2484);
    add(!p15 && p2, 21, 109, 1381);
    add(smart, 72, 2672, 2673);
    add(smart, 73, 2672, 2674);
    add(true, 49, 2291, 1295);
    add(true, 50, 2291, 1294);
    add(!p2, 51, 2291, 2196);
    add(true, 52, 2291, 1296);
    add(true, 53, 2291, 1297);
    add(!p2, 54, 2291, 2195);
    add(true, 55, 2291, 2729);
    add(true, 56, 2291, 2730);
    add(!p2, 57, 2291, 2731);
    add(!p2, 58, 2291, 2222);
    add(true, 59, 2291, 2445);
    // Codes 60 to 68 pair with text ids 2633 to 2641: i = 3 gives code 63 with text 2636.
    for (int i = 0; i < 9; ++i)
        add(!p2, 60 + i, 2291, 2633 + i);
    add(p10, 37, 1141, 0);
    add(p10, 38, 1142, 0);
    add(p10, 39, 1144, 0);
    add(p10, 40, 1143, 0);

    // The order fixes the codes: the text at index i gets code i + 1, so one inserted in the
    // middle would renumber those after it.
    static const int opTexts[] = {843, 702, 703, 704, 705, 663, 706, 213, 626};
    m_operation << Entry(OperationLogAllTypes, languageText(14));
    for (int i = 0; i < 9; ++i)
        m_operation << Entry(i + 1, languageText(opTexts[i]));

    static const int sysTexts[] = {683, 684, 685, 2166, 369, 707, 631};
    m_system << Entry(SystemLogAllTypes, languageText(14));
    for (int i = 0; i < 7; ++i)
        m_system << Entry(i + 1, languageText(sysTexts[i]));
}

const QList<YdLogTypeInfo::Entry> *YdLogTypeInfo::listOf(int kind) const
{
    switch (kind) {
    case Alarm: return &m_alarm;
    case Operation: return &m_operation;
    case System: return &m_system;
    default: return nullptr;
    }
}

QStringList YdLogTypeInfo::logTypeTexts(int kind) const
{
    QStringList out;
    if (const QList<Entry> *l = listOf(kind))
        for (const Entry &e : *l)
            out << e.second;
    return out;
}

QList<int> YdLogTypeInfo::logTypeCodes(int kind) const
{
    QList<int> out;
    if (const QList<Entry> *l = listOf(kind))
        for (const Entry &e : *l)
            out << e.first;
    return out;
}

void YdLogTypeInfo::searchLocalLogs(const LogUser *user, const QList<LogChannel> &channels, int position,
                                    const QDateTime &start, const QDateTime &end, int kind, QObject *receiver) const
{
    const QList<Entry> *l = listOf(kind);
    // An unknown kind or a position outside the list starts no search, and the receiver is left
    // untouched.
    if (!l || position < 0 || position >= l->size())
        return;
    const int code = l->at(position).first;
    switch (kind) {
    case Alarm: YdAlarmLogTable().searchLogs(user, channels, code, start, end, receiver); break;
    case Operation: YdOperationLogTable().searchLogs(user, channels, code, start, end, receiver); break;
    // This search takes no channels, so the list passed in is ignored for this kind.
    case System: YdSystemLogTable().searchLogs(user, code, start, end, receiver); break;
    }
}
