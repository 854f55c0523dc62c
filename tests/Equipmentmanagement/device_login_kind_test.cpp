// The P2P kind decided from a typed address or id, rule by rule, with and
// without the OEM customers' prefixes.
#include "devicelogintype.h"

#include <gtest/gtest.h>

namespace {

struct Decision {
    int kind;
    bool isAddress;
    QString text;
};

Decision decide(const QString &typed, int kindBefore = 0)
{
    Decision d{kindBefore, true, typed};
    setDeviceLoginType(d.isAddress, d.kind, d.text);
    return d;
}

const QString kSerial15 = QStringLiteral("abcdefghjk23456"); // 15 serial characters

TEST(DeviceLoginKind, StandardBuildRules)
{
    const struct {
        QString text;
        int kind;
        bool isAddress;
    } cases[] = {
        {"192.168.1.10", 0, true},
        {"  cam.example.org ", 0, true},
        {"sn12345", 1, false},
        {"sn" + QString("abcdefghjk2345678"), 1, false},   // 19: sn wins over everything
        {"sn" + QString(18, 'A'), 1, false},               // 20 characters beginning with sn
        {"SN12345", 2, false},                             // capitals fall through
        {"XYZ" + kSerial15, 11, false},                    // 18, serial alphabet after the third
        {"XYZ" + QString("abcdefghjk2345l"), 2, false},    // an "l" breaks the serial
        {"XYZ" + QString("abcdefghjk2345o"), 2, false},
        {"XYZ" + QString("abcdefghjk23450"), 2, false},
        {"XYZ" + QString("abcdefghjk2345A"), 2, false},
        {"YDV" + QString(17, '1'), 2, false},              // 20 characters: kind 2
        {"QR" + QString(18, '1'), 2, false},
        {"QR123", 10, false},
        {"qr123", 2, false},
        {"ydv123", 5, false},
        {"YDV123", 5, false},
        {"YDV" + QString(20, '1'), 2, false},              // 23: too long for the YDV rule
        {"", 2, false},
        {"ABCDEFGH", 2, false},
    };
    for (const auto &c : cases) {
        const Decision d = decide(c.text);
        EXPECT_EQ(d.kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(d.isAddress, c.isAddress) << c.text.toStdString();
        EXPECT_EQ(d.text, c.text.trimmed());
    }
    // A dotted address leaves the caller's flag and kind as they were.
    Decision d{7, false, "10.0.0.1"};
    setDeviceLoginType(d.isAddress, d.kind, d.text);
    EXPECT_EQ(d.kind, 7);
    EXPECT_FALSE(d.isAddress);
}

TEST(DeviceLoginKind, OemPrefixesTakeTheirPlaceInTheOrder)
{
    YdOemP2pPrefixes &oem = oemP2pPrefixes();
    const YdOemP2pPrefixes saved = oem;
    oem.prefixA = "AAA";
    oem.prefixB = "BbB";
    oem.prefixE = "EEE";
    oem.prefixH = "HHHH";
    oem.prefixI = "III";
    oem.prefixJ = "jj";
    oem.prefixK = "KKK";
    oem.ddnsWord = "ninewords";
    const struct {
        QString text;
        int kind;
    } cases[] = {
        {"aaa123", 4},
        {"AAA" + QString(20, '1'), 2},        // too long for entry A: the fallback
        {"BbB123", 4},
        {"bbb123", 2},                        // entry B compares exact case
        {"eee123", 4},
        {"hhhh123", 9},
        {"iii123", 5},
        {"jj123", 1},
        {"JJ123", 2},
        {"kkk123", 2},
        {"my.ninewords.net", 12},
        {"my.NINEWORDS.net", 0},
        {"sn" + QString("aaa"), 1},           // sn still first
        {"AAA" + kSerial15, 11},              // the serial rule comes before the prefixes
    };
    for (const auto &c : cases)
        EXPECT_EQ(decide(c.text).kind, c.kind) << c.text.toStdString();
    oem.fallbackKind4 = true;
    EXPECT_EQ(decide("zzz").kind, 4);
    oem.fallbackKind8 = true;
    EXPECT_EQ(decide("zzz").kind, 8);
    oem = saved;
}

TEST(DeviceLoginKind, ShortVariant)
{
    const struct {
        QString text;
        int kind;
        bool isAddress;
    } cases[] = {
        {"XYZ" + kSerial15, 5, false},
        {"ABCDEFGHIJKL", 2, false},
        {QString(20, 'x'), 2, false},
        {"host.lan", 0, true},
        {" padded12345", 2, false}, // not trimmed: 12 characters with the blank
    };
    for (const auto &c : cases) {
        bool isAddress = true;
        int kind = 0;
        setDeviceLoginTypeShort(isAddress, kind, c.text);
        EXPECT_EQ(kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(isAddress, c.isAddress) << c.text.toStdString();
    }
}

} // namespace
