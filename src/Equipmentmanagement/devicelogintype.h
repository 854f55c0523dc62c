#pragma once
// Which way a typed device address is reached: an address (IP or domain
// name) or the P2P id of one of the cloud services, decided from the text
// alone. The result is the device record's P2P kind (LoginType).

#include <QString>

// P2P kinds decided here (indexes of the device record's P2P kind list).
namespace YdP2pKind {
enum : int { Address = 0, Sn = 1, Tutk = 2, OemCloud = 4, Ydvv = 5, OemKind8 = 8, OemCloud9 = 9, OemApp = 10,
             Yd = 11, Ddns = 12 };
}

// Trims `text` in place; sets `kind` when a rule decides one (left alone
// otherwise) and `isAddress` false when the text holds no dot.
void setDeviceLoginType(bool &isAddress, int &kind, QString &text);
// The login window's shorter variant (the text is not trimmed).
void setDeviceLoginTypeShort(bool &isAddress, int &kind, QString text);

// The OEM customers' id prefixes and DDNS word. The standard build has none;
// an empty entry never matches.
struct YdOemP2pPrefixes {
    QString prefixA;                   // 3 letters, any case, texts shorter than 20: kind 4
    QString prefixB, prefixC, prefixD; // 3 letters, exact case: kind 4
    QString prefixE, prefixF, prefixG; // 3 letters, any case: kind 4
    QString prefixH;                   // 4 letters, any case: kind 9
    QString prefixI;                   // 3 letters, any case: kind 5
    QString prefixJ;                   // 2 lower-case letters, exact case: kind 1
    QString prefixK;                   // 3 letters, any case: kind 2
    QString ddnsWord;                  // nine lower-case letters: dotted names holding it are kind 12
    bool fallbackKind8 = false; // customer switches of the last rule
    bool fallbackKind4 = false;
};
YdOemP2pPrefixes &oemP2pPrefixes();
