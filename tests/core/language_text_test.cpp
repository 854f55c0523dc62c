#include "language_text.h"

#include "test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <future>

namespace {

struct LanguageFileCase {
    const char *name;
    const char *xml;
    QStringList texts;
};

class LanguageFile : public ::testing::TestWithParam<LanguageFileCase> {};

// The process-wide table holds `texts`, numbered in order, and nothing past them.
void expectInstalled(const QStringList &texts)
{
    const LanguageTextTable *table = languageTextTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->texts, texts);
    EXPECT_EQ(table->count, texts.size());
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(languageText(i), texts.at(i)) << i;
    EXPECT_EQ(languageText(texts.size()), QString());
}

TEST_P(LanguageFile, NumbersTextsByDocumentOrder)
{
    const LanguageFileCase &c = GetParam();
    yd::test::TempDir dir;
    loadLanguageTable(dir.write("lang.xml", c.xml));
    expectInstalled(c.texts);
}

// Read on another thread and installed later, the file gives the same table
// as a load on the spot; reading alone leaves the table as it was.
TEST_P(LanguageFile, ReadOnAWorkerThenInstalledGivesTheSameTable)
{
    const LanguageFileCase &c = GetParam();
    yd::test::TempDir dir;
    const QString path = dir.write("lang.xml", c.xml);
    installLanguageTexts({QStringLiteral("before")});
    std::future<QStringList> read = std::async(std::launch::async, [path] { return readLanguageFile(path); });
    const QStringList texts = read.get();
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(languageText(0), QStringLiteral("before")) << "reading installs nothing";
    installLanguageTexts(texts);
    expectInstalled(c.texts);
}

INSTANTIATE_TEST_SUITE_P(Cases, LanguageFile, ::testing::Values(
    LanguageFileCase{"NestedInDifferentParents",
        "<r><a><string>zero</string><b><string>one</string></b></a><string>two</string></r>",
        {"zero", "one", "two"}},
    LanguageFileCase{"SelfClosingTakesANumber",
        "<r><string>a</string><string/><string>c</string></r>", {"a", "", "c"}},
    LanguageFileCase{"CapitalisedNameNotCounted",
        "<r><String>no</String><string>yes</string></r>", {"yes"}},
    LanguageFileCase{"EntitiesDecoded",
        "<r><string>Save &amp; close &lt;now&gt;</string></r>", {"Save & close <now>"}},
    LanguageFileCase{"AttributesIgnored",
        "<r><string n=\"7\">a</string><string id=\"3\">b</string></r>", {"a", "b"}},
    LanguageFileCase{"MalformedKeepsTextsBeforeError",
        "<r><string>a</string><string>b</string><broken></r><string>c</string>", {"a", "b"}},
    LanguageFileCase{"ChildElementEndsLoading",
        "<r><string>a</string><string>part<x/>rest</string><string>c</string></r>", {"a", "part"}},
    LanguageFileCase{"NotXmlGivesNothing", "just some text", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LanguageText, MissingFileGivesEmptyTable)
{
    yd::test::TempDir dir;
    loadLanguageTable(dir.file("absent.xml"));
    ASSERT_NE(languageTextTable(), nullptr);
    EXPECT_EQ(languageTextTable()->count, 0);
    EXPECT_EQ(languageText(0), QString());
    // Read alone, then installed: the same empty table.
    installLanguageTexts({QStringLiteral("before")});
    const QStringList texts = readLanguageFile(dir.file("absent.xml"));
    EXPECT_TRUE(texts.isEmpty());
    installLanguageTexts(texts);
    EXPECT_EQ(languageTextTable()->count, 0);
    EXPECT_EQ(languageText(0), QString());
}

TEST(LanguageText, NumbersOutsideTheTableGiveEmptyText)
{
    yd::test::TempDir dir;
    loadLanguageTable(dir.write("lang.xml", "<r><string>only</string></r>"));
    for (int n : {-1, 1, 2, 100000, INT_MIN, INT_MAX})
        EXPECT_EQ(languageText(n), QString()) << n;
}

// The shipped English file: every element's reading aid must name its real
// position (a line inserted in the middle would shift every later text), and
// the texts that built code looks up must be there.
TEST(LanguageText, ShippedEnglishFileKeepsNumbersInPlace)
{
    const QString path = yd::test::binDir() + "/Language/ENU.xml";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString xml = QString::fromUtf8(f.readAll());
    QRegularExpression re("<string n=\"(\\d+)\"");
    auto it = re.globalMatch(xml);
    int position = 0;
    while (it.hasNext()) {
        const int n = it.next().captured(1).toInt();
        ASSERT_EQ(n, position) << "text number out of place";
        ++position;
    }
    loadLanguageTable(path);
    EXPECT_EQ(languageTextTable()->count, position);
    for (int used : {564, 565, 888, 898, 1036, 1051, 1052, 1719, 2612})
        EXPECT_FALSE(languageText(used).isEmpty()) << used;
    // Texts whose wording the code's use decides: the manual alarm's failed
    // read of the outputs (1872) and failed switch (1873) were swapped.
    const struct {
        int number;
        const char *word;
    } meant[] = {{1872, "read"}, {1873, "trigger"},
                 // The alarm levels in the order of their values and colours
                 // (grey, blue, orange, red): the highest is no "Low".
                 {648, "Unknown"}, {156, "Normal"}, {2781, "Medium"}, {2780, "High"}};
    for (const auto &m : meant)
        EXPECT_TRUE(languageText(m.number).contains(QLatin1String(m.word))) << m.number;
}

} // namespace
