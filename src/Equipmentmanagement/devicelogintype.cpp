#include "devicelogintype.h"

#include <QDebug>

namespace {

// The maker's serial ids: lower-case letters without "l" and "o", digits 2-9.
const QString kSerialAlphabet = QStringLiteral("abcdefghijkmnpqrstuvwxyz23456789");

bool hasOemPrefix(const QString &text, const QString &prefix, Qt::CaseSensitivity cs)
{
    return !prefix.isEmpty() && text.startsWith(prefix, cs);
}

bool isMakerSerial(const QString &text)
{
    if (text.size() != 18)
        return false;
    for (int i = 3; i < text.size(); ++i)
        if (!kSerialAlphabet.contains(text.at(i)))
            return false;
    return true;
}

void decided(int &kind, int value, const char *name)
{
    kind = value;
    if (name)
        qDebug() << "setDeviceLoginType" << name;
}

} // namespace

YdOemP2pPrefixes &oemP2pPrefixes()
{
    static YdOemP2pPrefixes p;
    return p;
}

void setDeviceLoginType(bool &isAddress, int &kind, QString &text)
{
    text = text.trimmed();
    const YdOemP2pPrefixes &oem = oemP2pPrefixes();
    if (text.contains(QLatin1Char('.'))) {
        if (!oem.ddnsWord.isEmpty() && text.contains(oem.ddnsWord))
            kind = YdP2pKind::Ddns;
        return;
    }
    isAddress = false;
    const Qt::CaseSensitivity exact = Qt::CaseSensitive, any = Qt::CaseInsensitive;
    if (text.startsWith(QLatin1String("sn")))
        return decided(kind, YdP2pKind::Sn, "P2P type: sn");
    if (isMakerSerial(text))
        return decided(kind, YdP2pKind::Yd, "P2P type: YD");
    if (text.size() == 20)
        return decided(kind, YdP2pKind::Tutk, nullptr);
    if ((text.size() < 20 && hasOemPrefix(text, oem.prefixA, any)) || hasOemPrefix(text, oem.prefixB, exact)
        || hasOemPrefix(text, oem.prefixC, exact) || hasOemPrefix(text, oem.prefixD, exact)
        || hasOemPrefix(text, oem.prefixE, any) || hasOemPrefix(text, oem.prefixF, any)
        || hasOemPrefix(text, oem.prefixG, any))
        return decided(kind, YdP2pKind::OemCloud, "P2P type: OEM cloud");
    if (hasOemPrefix(text, oem.prefixH, any))
        return decided(kind, YdP2pKind::OemCloud9, "P2P type: OEM cloud 9");
    if (text.startsWith(QLatin1String("QR")))
        return decided(kind, YdP2pKind::OemApp, "P2P type: QR");
    if (text.size() < 20 && text.startsWith(QLatin1String("YDV"), any))
        return decided(kind, YdP2pKind::Ydvv, "P2P type: YDVV_ID");
    if (hasOemPrefix(text, oem.prefixI, any))
        return decided(kind, YdP2pKind::Ydvv, "P2P type: YDVV_ID");
    if (hasOemPrefix(text, oem.prefixJ, exact))
        return decided(kind, YdP2pKind::Sn, "P2P type: DDNS_ID");
    if (hasOemPrefix(text, oem.prefixK, any))
        return decided(kind, YdP2pKind::Tutk, "P2P type: TUTK_ID");
    if (oem.fallbackKind8)
        return decided(kind, YdP2pKind::OemKind8, "P2P type: OEM 8");
    if (oem.fallbackKind4)
        return decided(kind, YdP2pKind::OemCloud, "P2P type: OEM cloud");
    decided(kind, YdP2pKind::Tutk, "P2P type: TUTK_ID");
}

void setDeviceLoginTypeShort(bool &isAddress, int &kind, QString text)
{
    if (text.contains(QLatin1Char('.')))
        return;
    isAddress = false;
    kind = text.size() == 12 || text.size() == 20 ? YdP2pKind::Tutk : YdP2pKind::Ydvv;
}
