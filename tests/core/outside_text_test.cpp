// Outside text: names cleaned of control characters, names as file name
// fields, tool tips and labels that show markup as its text.
#include "outside_text.h"
#include "shown_text.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// A NUL written inside a plain literal would end the text when it is converted to QString, so the
// cases join it in from here.
const QString kNul(QChar(0));

TEST(OutsideText, ControlCharactersAreDroppedAndEverythingElseKept)
{
    // Control characters vanish without a replacement, including tab, line ends and 0x7f. Markup,
    // path separators, the no-break space and characters beyond 16 bits pass unchanged.
    struct Case {
        QString in, out;
    } cases[] = {
        {"Gate", "Gate"},
        {"Ga" + kNul + "te", "Gate"},
        {kNul + kNul, ""},
        {"a\x01\x1f\x7f" "b", "ab"},
        {"tab\there\r\n", "tabhere"},
        {"a/b\\c<b>x</b> &amp;", "a/b\\c<b>x</b> &amp;"},
        {QString::fromUtf8("\xE4\xB8\xAD\xF0\x9F\x98\x80 \xC2\xA0"), QString::fromUtf8("\xE4\xB8\xAD\xF0\x9F\x98\x80 \xC2\xA0")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(withoutControlCharacters(c.in), c.out) << c.in.toStdString();
}

TEST(OutsideText, FileNameFieldsHoldNothingAFileNameCannot)
{
    // Each unsafe character gets its own replacement, so two in a row give "__"; a null QChar
    // drops them instead. The name ".." comes back unchanged, because only single characters are
    // judged.
    struct Case {
        QString in;
        QChar replacement;
        QString out;
    } cases[] = {
        {"Gate 1", QLatin1Char('_'), "Gate 1"},
        {"a/b\\c:d*e?f\"g<h>i|j", QLatin1Char('_'), "a_b_c_d_e_f_g_h_i_j"},
        {"a" + kNul + "b\x01\x7f" "c\n", QLatin1Char('_'), "a_b__c_"},
        {"a/b" + kNul + "c\td", QChar(), "abcd"},
        {"..", QLatin1Char('_'), ".."},
    };
    for (const Case &c : cases) {
        const QString got = fileNameField(c.in, c.replacement);
        EXPECT_EQ(got, c.out) << c.in.toStdString();
        for (QChar ch : got)
            EXPECT_FALSE(isFileNameUnsafe(ch)) << got.toStdString();
    }
}

TEST(OutsideText, Utf8BoundsNeverSplitACharacter)
{
    // The characters take 2, 3, 4 and 1 bytes, 10 in all. A bound of 4 falls inside the third
    // character and gives "ab", 5 just includes it, and the next one needs the full 9.
    const QString mixed = QStringLiteral("ab") + QString::fromUtf8("\xE4\xB8\xAD\xF0\x9F\x98\x80") + "c";
    EXPECT_EQ(boundedUtf8(mixed, 100), mixed);
    EXPECT_EQ(boundedUtf8(mixed, 4), "ab");
    EXPECT_EQ(boundedUtf8(mixed, 5), "ab" + QString::fromUtf8("\xE4\xB8\xAD"));
    EXPECT_EQ(boundedUtf8(mixed, 8), "ab" + QString::fromUtf8("\xE4\xB8\xAD"));
    EXPECT_EQ(boundedUtf8(mixed, 9), "ab" + QString::fromUtf8("\xE4\xB8\xAD\xF0\x9F\x98\x80"));
    EXPECT_EQ(boundedUtf8(mixed, 0), "");
}

TEST(OutsideText, ToolTipsAndLabelsShowMarkupAsItsText)
{
    const QStringList texts = yd::test::markupNames() + QStringList{"Gate", "a < b > c", "1 < 2", "line 1\n<b>line 2</b>",
                                                                    "<p>two\nlines</p>", "&lt;b&gt;"};
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(yd::test::shownToolTipText(plainToolTip(text)), text);
        QLabel label;
        setPlainLabelText(&label, text);
        // The format has to be set explicitly, since QLabel's default guesses from the text
        // whether it is rich text.
        EXPECT_EQ(label.textFormat(), Qt::PlainText);
        EXPECT_EQ(label.text(), text);
    }
    // A text that does not look like markup is the tip as it is.
    EXPECT_EQ(plainToolTip("Gate"), "Gate");
    EXPECT_EQ(plainToolTip("1 < 2 > 0"), "1 < 2 > 0");
    // A null label must be accepted; the test passes simply by returning from the call.
    setPlainLabelText(nullptr, "x");
}

} // namespace
