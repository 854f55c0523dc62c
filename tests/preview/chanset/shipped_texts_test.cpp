// The English language file must hold every text the channel settings panel
// shows: an empty text is a label without caption or a result the operator
// never sees.
#include "language_text.h"
#include "test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(ChannelSettingsTexts, EveryTextThePanelShowsIsShipped)
{
    QFile file(yd::test::binDir() + "/Language/ENU.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QStringList texts = readLanguageTexts(file);
    const struct {
        const char *shownBy;
        QList<int> numbers;
    } users[] = {
        {"info line and toasts", {17, 18, 19, 36, 51, 139, 143, 162, 163, 180, 907, 1385, 2430}},
        {"frame title and tabs", {308, 717, 796, 797}},
        {"OSD tab", {320, 321, 788, 790, 791, 792, 793, 794, 795, 2112, 2240}},
        {"colour tab", {53, 805, 806, 807, 808, 2193, 2656}},
        {"palette", {2657, 2658, 2659, 2660, 2661, 2662, 2663, 2664, 2665, 2666, 2667, 2668, 2669, 2670, 2671}},
        {"lights tab", {70, 75, 104, 122, 123, 129, 136, 798, 799, 800, 801, 802, 803, 804, 2574}},
    };
    for (const auto &u : users)
        for (int n : u.numbers)
            EXPECT_FALSE(texts.value(n).trimmed().isEmpty()) << u.shownBy << ": text " << n;
}

} // namespace
