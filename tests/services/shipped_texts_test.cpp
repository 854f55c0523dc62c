// The English language file shipped beside the program must hold the texts
// that the core services show: an empty text is a toast that never appears
// (an empty notice shows nothing), a password refused without a reason, an
// About box without captions, a device list without manufacturers.
#include "language_text.h"
#include "test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QStringList shippedTexts()
{
    QFile file(yd::test::binDir() + "/Language/ENU.xml");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return readLanguageTexts(file);
}

TEST(ShippedEnglishTexts, EveryTextTheCoreServicesShowIsThere)
{
    const QStringList texts = shippedTexts();
    const struct {
        const char *shownBy;
        QList<int> numbers;
    } users[] = {
        {"toast titles of saved files", {30, 81, 303}},
        {"About box", {322, 717, 832, 833, 2759, 2760}},
        {"cloud copy of the database", {2035, 2036, 2037, 2038, 2039}},
        {"device password rule", {1733, 1734, 1735, 1736, 1737, 1738, 1739, 1740, 1741, 1742, 1743, 1744}},
        {"device manufacturers", {567, 568, 569, 570}},
    };
    for (const auto &u : users)
        for (int n : u.numbers)
            EXPECT_FALSE(texts.value(n).trimmed().isEmpty()) << u.shownBy << ": text " << n;
}

// The rule hint takes the names of the kinds a device does not ask for out of
// its kinds text, and fills the numbers in: the texts must fit that use.
TEST(ShippedEnglishTexts, PasswordRuleTextsFitTheirPlaceholders)
{
    const QStringList texts = shippedTexts();
    for (int kind : {1741, 1742, 1743, 1744})
        EXPECT_TRUE(texts.value(1738).contains(texts.value(kind))) << "kind text " << kind;
    const struct {
        int number;
        int placeholders;
    } filled[] = {{1733, 2}, {1736, 2}, {1737, 2}, {1738, 1}, {1739, 1}};
    for (const auto &f : filled)
        for (int p = 1; p <= f.placeholders; ++p)
            EXPECT_TRUE(texts.value(f.number).contains(QStringLiteral("%%1").arg(p))) << f.number << " %" << p;
}

} // namespace
