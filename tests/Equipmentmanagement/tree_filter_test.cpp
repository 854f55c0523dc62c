// The tree filter's prepared search expression: the same verdicts as the
// expression it is made from, for every kind of expression and every code
// unit, and an item's folded name that follows every change of the name.
#include "ydchanneldata.h"
#include "ydgroupdata.h"

#include <QRegExp>
#include <gtest/gtest.h>

namespace {

bool byExpression(const QString &name, const QRegExp &exp) { return name.indexOf(exp, 0) != -1; }

TEST(NamePatternTest, AgreesWithTheExpressionItIsMadeFrom)
{
    const struct {
        const char16_t *pattern;
        Qt::CaseSensitivity cs;
        QRegExp::PatternSyntax syntax;
        const char16_t *name;
    } cases[] = {
        {u"", Qt::CaseInsensitive, QRegExp::FixedString, u""},
        {u"", Qt::CaseSensitive, QRegExp::RegExp, u"anything"},
        {u"door", Qt::CaseInsensitive, QRegExp::FixedString, u"Door 77 lane 4"},
        {u"DOOR 77", Qt::CaseInsensitive, QRegExp::FixedString, u"door 771"},
        {u"door", Qt::CaseSensitive, QRegExp::FixedString, u"Door"},
        {u"Door", Qt::CaseSensitive, QRegExp::FixedString, u"Front Door"},
        {u".", Qt::CaseInsensitive, QRegExp::FixedString, u"Door"},
        {u"a.c", Qt::CaseInsensitive, QRegExp::FixedString, u"ABC a.C"},
        {u"(x)", Qt::CaseInsensitive, QRegExp::FixedString, u"cam (X)"},
        {u"lane 44", Qt::CaseInsensitive, QRegExp::FixedString, u"lane 4"},
        {u"x", Qt::CaseInsensitive, QRegExp::FixedString, u""},
        // Letters whose cases do not map one to one.
        {u"\u00b5", Qt::CaseInsensitive, QRegExp::FixedString, u"x\u039cy"},
        {u"\u017f", Qt::CaseInsensitive, QRegExp::FixedString, u"S"},
        {u"s", Qt::CaseInsensitive, QRegExp::FixedString, u"\u017f"},
        {u"\u03c3", Qt::CaseInsensitive, QRegExp::FixedString, u"\u03a3\u03c2"},
        {u"\u00df", Qt::CaseInsensitive, QRegExp::FixedString, u"\u1e9e"},
        {u"\u0130", Qt::CaseInsensitive, QRegExp::FixedString, u"\u0130"},
        {u"i", Qt::CaseInsensitive, QRegExp::FixedString, u"\u0130\u0131"},
        {u"k", Qt::CaseInsensitive, QRegExp::FixedString, u"\u212a"},
        {u"\u76d1\u63a7", Qt::CaseInsensitive, QRegExp::FixedString, u"\u524d\u76d1\u63a7"},
        // Surrogate pairs: a Deseret capital and small letter.
        {u"\U00010428", Qt::CaseInsensitive, QRegExp::FixedString, u"x\U00010400"},
        {u"\U00010400", Qt::CaseInsensitive, QRegExp::FixedString, u"\U00010400"},
        {u"a", Qt::CaseInsensitive, QRegExp::FixedString, u"\U00010400A"},
        // Expressions that are not literal run as they are.
        {u"^door", Qt::CaseInsensitive, QRegExp::RegExp, u"Door 1"},
        {u"^door", Qt::CaseInsensitive, QRegExp::RegExp, u"Front door"},
        {u"d.or", Qt::CaseSensitive, QRegExp::RegExp2, u"door"},
        {u"ca*a", Qt::CaseInsensitive, QRegExp::Wildcard, u"Camera A"},
        {u"c?m", Qt::CaseSensitive, QRegExp::WildcardUnix, u"Cam"},
    };
    for (const auto &c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern), name = QString::fromUtf16(c.name);
        SCOPED_TRACE(pattern.toStdString() + " in " + name.toStdString());
        const QRegExp exp(pattern, c.cs, c.syntax);
        const YdNamePattern prepared(exp);
        EXPECT_EQ(prepared.holds(name), byExpression(name, exp));
        ydGroupData item;
        item.setName(name);
        EXPECT_EQ(prepared.holdsName(item), byExpression(name, exp));
    }
}

// Every code unit as a one-unit literal, against a name holding the unit
// itself or one of its case forms, in both case modes.
TEST(NamePatternTest, AgreesWithTheExpressionForEveryCodeUnit)
{
    int differ = 0;
    for (uint u = 1; u <= 0xffff; ++u) {
        const QChar c{ushort(u)};
        const QChar forms[] = {c, c.toLower(), c.toUpper(), c.toTitleCase(), c.toCaseFolded()};
        for (Qt::CaseSensitivity cs : {Qt::CaseInsensitive, Qt::CaseSensitive}) {
            const QRegExp exp(QString(c), cs, QRegExp::FixedString);
            const YdNamePattern prepared(exp);
            for (const QChar form : forms) {
                const QString name = QStringLiteral("a") + form + QStringLiteral("b");
                if (prepared.holds(name) != byExpression(name, exp) && ++differ <= 5)
                    ADD_FAILURE() << "unit " << std::hex << u << " in " << form.unicode() << " cs " << cs;
            }
        }
    }
    EXPECT_EQ(differ, 0);
}

// The folded copy is made again whenever the name is another string or was
// changed in place, for groups (setName) and channels (their row).
TEST(NamePatternTest, TheFoldedNameFollowsEveryChangeOfTheName)
{
    const YdNamePattern door(QRegExp("DOOR", Qt::CaseInsensitive, QRegExp::FixedString));
    const YdNamePattern gate(QRegExp("gATe", Qt::CaseInsensitive, QRegExp::FixedString));
    ydGroupData group;
    EXPECT_FALSE(door.holdsName(group));
    group.setName("Front door");
    EXPECT_TRUE(door.holdsName(group));
    EXPECT_EQ(group.foldedName(), "front door");
    group.setName("Gate");
    EXPECT_FALSE(door.holdsName(group));
    EXPECT_TRUE(gate.holdsName(group));

    ydChannelData channel;
    channel.row.Name = QStringLiteral("Door 1");
    EXPECT_TRUE(door.holdsName(channel));
    channel.row.Name[1] = QLatin1Char('e'); // "Deor 1", same length, in place
    EXPECT_FALSE(door.holdsName(channel));
    channel.row.Name.replace(0, 4, QStringLiteral("GATE"));
    EXPECT_TRUE(gate.holdsName(channel));
    EXPECT_EQ(channel.foldedName(), "gate 1");
    channel.row.Name.clear();
    EXPECT_FALSE(gate.holdsName(channel));
    EXPECT_TRUE(channel.foldedName().isEmpty());
    // An all-lower-case name is its own folded copy.
    channel.row.Name = QStringLiteral("door 2");
    EXPECT_EQ(channel.foldedName().constData(), channel.row.Name.constData());
    channel.row.Name.append(QStringLiteral(" GATE"));
    EXPECT_TRUE(gate.holdsName(channel));
    EXPECT_TRUE(door.holdsName(channel));
}

} // namespace
