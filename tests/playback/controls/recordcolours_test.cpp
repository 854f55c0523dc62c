// Record segment colours from the numeric type, the name text and the alarm
// kind of a local event, with and without the customer flag that switches
// alarm input and type 2.
#include "controls_fixture.h"
#include "recordcolours.h"

namespace {

// The colour functions read the customer flag at each call, so the tests set it inside their
// loops. TearDown turns it off again afterwards.
class RecordColoursTest : public PlaybackControlsTest {};

// One record: its numeric type, the first of its four sub-types, the state given to setBrandBuild
// and the expected colour.
struct TypeCase {
    quint32 type;
    quint32 firstSubType;
    bool mivra;
    const char *rgb;
};

// The type is matched as a whole number, not bit by bit: 4 is yellow and 8 is red, but 4 | 8 = 12
// is no known value and falls back to green. The first sub-type is compared the same way, so 1, 2
// and 4 give blue while 3 leaves the type's colour.
TEST_F(RecordColoursTest, ColourByTypeFollowsTheWholeValueAndTheFirstSubType)
{
    const TypeCase cases[] = {
        {1, 0, false, "#008000"},          {2, 0, false, "#008000"},          {2, 0, true, "#0081c7"},
        {4, 0, false, "#ffff00"},          {8, 0, false, "#ff3737"},          {8, 0, true, "#ff0000"},
        {16, 0, false, "#00b4ff"},         {32, 0, false, "#00b4ff"},         {128, 0, false, "#00b4ff"},
        {256, 0, false, "#ffff00"},        {512, 0, false, "#00b4ff"},        {4096, 0, false, "#00b4ff"},
        {8192, 0, false, "#00b4ff"},       {16384, 0, false, "#00b4ff"},      {32768, 0, false, "#ff7800"},
        {65536, 0, false, "#9e33ff"},      {131072, 0, false, "#00b4ff"},     {262144, 0, false, "#7ac943"},
        {1048576, 0, false, "#00b4ff"},    {2097152, 0, false, "#00b4ff"},    {4194304, 0, false, "#00b4ff"},
        {8388608, 0, false, "#00b4ff"},    {16777216, 0, false, "#00b4ff"},   {33554432, 0, false, "#00b4ff"},
        {67108864, 0, false, "#00b4ff"},   {134217728, 0, false, "#ff7f50"}, {2147483647, 0, false, "#ff7800"},
        // Absent values keep normal green, also combinations of known bits.
        {0, 0, false, "#008000"},          {3, 0, false, "#008000"},          {64, 0, false, "#008000"},
        {1024, 0, false, "#008000"},       {2048, 0, false, "#008000"},       {524288, 0, false, "#008000"},
        {4 | 8, 0, false, "#008000"},      {0xFFFFFFFFu, 0, false, "#008000"},
        // A first sub-type of 1, 2, 4, 8 or 16 makes any record smart blue.
        {1, 4, false, "#00b4ff"},          {1, 1, false, "#00b4ff"},          {8, 16, true, "#00b4ff"},
        {65536, 2, false, "#00b4ff"},      {1, 3, false, "#008000"},          {1, 32, false, "#008000"},
        {4, 3, false, "#ffff00"},
    };
    for (const TypeCase &c : cases) {
        // Set for every case, also to false, because the flag would otherwise carry over from the
        // case before. It changes type 2 from green to blue and type 8 to a purer red.
        setBrandBuild(c.mivra);
        const QColor got = recordTypeColor(c.type, {c.firstSubType, 0, 0, 0});
        EXPECT_EQ(got.name(), QString::fromLatin1(c.rgb)) << c.type << " sub " << c.firstSubType << " mivra " << c.mivra;
        // Checked separately because name() returns only red, green and blue.
        EXPECT_EQ(got.alpha(), 255);
    }
}

TEST_F(RecordColoursTest, OnlyTheFirstSubTypeCounts)
{
    // 4, 8 and 16 would each give blue in first place. Behind a 0 they have no effect, so type 1
    // stays green.
    EXPECT_EQ(recordTypeColor(1, {0, 4, 8, 16}).name(), "#008000");
}

// One name text, the flag state and the expected colour. The names need not be whole words, since
// the match is by substring.
struct NameCase {
    const char *name;
    bool mivra;
    const char *rgb;
};

// Each rule that matches replaces the colour of the one before: both "manualmd" and "mdmanual" end
// with the colour of "manual". Matching is case-sensitive, so "MD" finds nothing and stays green.
TEST_F(RecordColoursTest, ColourByNameTakesTheLastMatchingSubstring)
{
    const NameCase cases[] = {
        {"", false, "#008000"},           {"nor", false, "#008000"},       {"md", false, "#ffff00"},
        {"MD", false, "#008000"},         {"io", false, "#ff3737"},        {"io", true, "#ff0000"},
        {"intrusion", false, "#00b4ff"},  {"nonvehicle", false, "#00b4ff"}, {"netbreak", false, "#53261f"},
        {"manual", false, "#7ac943"},     {"anr", false, "#ff7f50"},       {"normd", false, "#ffff00"},
        {"mdnor", false, "#ffff00"},      {"pedestrian", false, "#00b4ff"}, {"lcd", false, "#00b4ff"},
        {"temp_measure", false, "#00b4ff"}, {"unknown", false, "#008000"},
        // "manual" after "md": the later rule wins whatever the text order.
        {"manualmd", false, "#7ac943"},   {"mdmanual", false, "#7ac943"},
        // "anr" after "netbreak".
        {"netbreakanr", false, "#ff7f50"}, {"ionor", true, "#ff0000"},
    };
    for (const NameCase &c : cases) {
        setBrandBuild(c.mivra);
        EXPECT_EQ(recordNameColor(QString::fromLatin1(c.name)).name(), QString::fromLatin1(c.rgb)) << c.name;
    }
}

// One alarm kind with the flag state and the two results expected from a single call: record type
// and colour.
struct EventCase {
    int kind;
    bool mivra;
    quint32 type;
    const char *rgb;
};

// Kinds without an entry of their own, such as -1 and 1000, give type 128 and blue. The flag
// changes the colour of kind 1 but not its type, which stays 8.
TEST_F(RecordColoursTest, LocalEventGetsTypeAndColourFromItsAlarmKind)
{
    const EventCase cases[] = {
        {0, false, 4, "#ffff00"},      {1, false, 8, "#ff3737"},     {1, true, 8, "#ff0000"},
        {8, false, 65536, "#9e33ff"},  {40, false, 262144, "#7ac943"}, {41, false, 1, "#008000"},
        {46, false, 3, "#fc6989"},     {47, false, 3, "#fc6989"},    {2, false, 128, "#00b4ff"},
        {-1, false, 128, "#00b4ff"},   {1000, false, 128, "#00b4ff"},
    };
    for (const EventCase &c : cases) {
        setBrandBuild(c.mivra);
        const LocalEventColour got = localEventTypeColor(c.kind);
        // Type and colour are checked separately because one does not follow from the other: kinds
        // 46 and 47 give type 3 in pink, while recordTypeColor returns green for type 3.
        EXPECT_EQ(got.recordType, c.type) << c.kind;
        EXPECT_EQ(got.colour.name(), QString::fromLatin1(c.rgb)) << c.kind;
    }
}

} // namespace
