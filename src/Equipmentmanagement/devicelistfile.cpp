/*
 * Converts a device list to and from three file forms: a JSON document sealed under a passphrase,
 * XML, and an xlsx workbook. Sealing runs from plainDocument through sealDocument to sealText;
 * opening runs through readEnvelope and openEnvelope, and readPlainDocument then fills the list.
 * XML and workbook instead encode each user name and password with a 16-byte key that writer and
 * reader must share. The readers append to the list they are given and may leave it partly filled
 * when they fail. A number that cannot be read becomes -1 and does not end the reading, so the
 * values still need range checks afterwards.
 */
#include "devicelistfile.h"

#include <cmath>

#include "devauthcontext.h"
#include "json_document.h"
#include "model_settings.h"
#include "x25519.h"
#include "ydxlsxdocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace YdDeviceListFile {

namespace {
// The size in bytes to which a user name or password is filled up before encryption: two AES
// blocks. 32 bytes give 44 Base64 characters, well within kMaxEncodedChars, which has to grow if
// this does.
constexpr int kCredentialBytes = 32;
constexpr int kMaxEncodedChars = 64;
// Leading byte of the sealed text; the file leaves it out.
constexpr char kSealLeadingByte = char(0xB0);
// Its length, kAlphabetSize and the limit 248 in randomAlphanumeric belong together and must
// change together.
const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kAlphabetSize = 62;
const QString kCredentialKeySetting = QStringLiteral("DeviceList/CredentialKey");

// Minimum columns of the workbook's sheets.
constexpr int kDeviceColumnsMin = 15, kDeviceColumnsAll = 18, kGroupColumns = 3, kChannelColumns = 6;

// Lets a unique_ptr free the context on each early return of the functions below.
struct X25519Free {
    void operator()(X25519Context *c) const { destroyX25519(c); }
};

// Encrypts or decrypts whole blocks without padding, so the result is as long as the input. A key
// that is not 16 bytes, empty input or a broken block returns false before out is touched; a later
// failure leaves out empty.
bool aes128Ecb(const QByteArray &key, const QByteArray &in, QByteArray &out, bool encrypt)
{
    if (key.size() != 16 || in.isEmpty() || in.size() % 16)
        return false;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> c(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // One block more than the input, since OpenSSL may write beyond the input length in an update;
    // the resize below cuts it to what was really written.
    out.resize(in.size() + 16);
    int len = 0, fin = 0;
    const bool ok = c && EVP_CipherInit_ex(c.get(), EVP_aes_128_ecb(), nullptr,
                                           reinterpret_cast<const unsigned char *>(key.constData()), nullptr,
                                           encrypt ? 1 : 0) == 1
                    && EVP_CIPHER_CTX_set_padding(c.get(), 0) == 1
                    && EVP_CipherUpdate(c.get(), reinterpret_cast<unsigned char *>(out.data()), &len,
                                        reinterpret_cast<const unsigned char *>(in.constData()), in.size()) == 1
                    && EVP_CipherFinal_ex(c.get(), reinterpret_cast<unsigned char *>(out.data()) + len, &fin) == 1;
    out.resize(ok ? len + fin : 0);
    return ok;
}

// A JSON value that must be a whole number; -1 for anything else, so that
// range checks refuse it.
qint64 jsonWhole(const QJsonValue &v, qint64 absent = 0)
{
    // A missing or null value is the caller's default and not an error: 0 for list fields, while
    // readEnvelope passes -1 so that a null is refused.
    if (v.isUndefined() || v.isNull())
        return absent;
    // Text is not converted: "80" in quotes gives -1, the number 80 gives 80 and 80.5 gives -1.
    if (!v.isDouble())
        return -1;
    const double d = v.toDouble();
    // Outside the 64-bit range the conversion itself is undefined: refuse
    // first (NaN fails both comparisons).
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || d != std::floor(d))
        return -1;
    return qint64(d);
}

// Decimal text as read from an attribute or cell; -1 when it is not one
// (empty text reads as 0, as an absent attribute).
qint64 decimal(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    // The text must be a number as a whole: " 80 " reads as 80, "80x" as -1. Text too large for 64
    // bits also fails and gives -1.
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : -1;
}

// Reads a number from an integer cell or from a text cell; writeWorkbook stores channel IDs as
// text, so both forms occur. An empty cell is 0, and a cell read as a floating-point number is
// refused with -1 instead of being rounded.
qint64 cellWhole(const YdXlsxDocument &doc, int row, int column)
{
    const QVariant v = doc.read(row, column);
    if (!v.isValid())
        return 0;
    if (v.userType() == QMetaType::QString)
        return decimal(v.toString());
    if (v.userType() == QMetaType::Double)
        return -1;
    return v.toLongLong();
}

// An integer cell is given back as its digits, so a name typed as 1001 arrives as the text "1001".
QString cellText(const YdXlsxDocument &doc, int row, int column)
{
    const QVariant v = doc.read(row, column);
    if (v.userType() == QMetaType::LongLong)
        return QString::number(v.toLongLong());
    return v.toString();
}

// Valid JSON whose top level is an array also sets *ok to false; the returned object is then
// empty.
QJsonObject jsonObject(const QByteArray &text, bool *ok)
{
    QJsonParseError e;
    const QJsonDocument d = yd::json::parse(text, &e);
    *ok = e.error == QJsonParseError::NoError && d.isObject();
    return d.object();
}
} // namespace

// ---- word tables ----

QString &oemWord(int loginType)
{
    // Returned by reference, so the words can be set through this function and are kept until the
    // program ends. Each type but 7 shares the word of type 6.
    static QString six, seven;
    return loginType == 7 ? seven : six;
}

// Types outside 1 to 3 are written as "private", which loginTypeOfWord reads back as 0. An OEM
// type survives solely through a word of its own.
QString loginTypeWord(int sdkType)
{
    switch (sdkType) {
    case 1: return QStringLiteral("hk");
    case 2: return QStringLiteral("dh");
    case 3: return QStringLiteral("onvif");
    default: return QStringLiteral("private");
    }
}

int loginTypeOfWord(const QString &word, int *)
{
    if (word == QLatin1String("hk"))
        return 1;
    if (word == QLatin1String("dh"))
        return 2;
    if (word == QLatin1String("onvif"))
        return 3;
    for (int oem : {6, 7})
        if (!oemWord(oem).isEmpty() && word == oemWord(oem))
            return oem;
    return 0;
}

QString portTypeWord(int loginPortType)
{
    switch (loginPortType) {
    case 0: return QStringLiteral("http");
    case 1: return QStringLiteral("https");
    case 2: return QStringLiteral("media");
    default: return QStringLiteral("auto");
    }
}

// The inverse of portTypeWord. Unknown or empty text gives 3, the number written as "auto", so a
// file without this field falls back to it.
int portTypeOfWord(const QString &word)
{
    if (word == QLatin1String("http"))
        return 0;
    if (word == QLatin1String("https"))
        return 1;
    if (word == QLatin1String("media"))
        return 2;
    return 3;
}

// ---- credentials ----

QByteArray defaultCredentialKey()
{
    return QByteArray::fromHex("5a455a2d6465766c6973742d6b657931");
}

QByteArray credentialKey()
{
    // The setting holds the key as hex text, so 32 digits make the 16 bytes needed. 30 digits give
    // 15 bytes and the default key is used. Files written under one key cannot have their
    // credentials read under another.
    const QByteArray key =
        QByteArray::fromHex(Model_Settings::qsettings()->value(kCredentialKeySetting).toString().toLatin1());
    return key.size() == 16 ? key : defaultCredentialKey();
}

// Fills the UTF-8 text with zero bytes to 32 and encrypts it: "admin" is 5 bytes followed by 27
// zeros. The limit counts bytes, not characters, so text with accents reaches it sooner. Empty or
// longer text gives an empty string, just like a failed encryption.
QString encodeCredential(const QString &text, const QByteArray &key)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty() || bytes.size() > kCredentialBytes)
        return QString();
    bytes.append(QByteArray(kCredentialBytes - bytes.size(), '\0'));
    QByteArray out;
    if (!aes128Ecb(key, bytes, out, true))
        return QString();
    return QString::fromLatin1(out.toBase64());
}

// Undoes encodeCredential. Whatever cannot be decoded, from text over 64 characters to a length
// that is no whole number of blocks, gives an empty string, so the caller cannot tell a failure
// from an empty credential.
QString decodeCredential(const QString &stored, const QByteArray &key)
{
    if (stored.isEmpty() || stored.size() > kMaxEncodedChars)
        return QString();
    // Stops at a character that does not belong to Base64 instead of skipping it, so a damaged
    // value is refused and not decoded to something else.
    const auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return QString();
    QByteArray plain;
    if (!aes128Ecb(key, decoded.decoded, plain, false))
        return QString();
    // The first zero byte ends the text. A credential of exactly 32 bytes has none, so end is -1
    // and the whole block is used.
    const int end = plain.indexOf('\0');
    return QString::fromUtf8(end < 0 ? plain : plain.left(end));
}

// ---- random text ----

QString randomAlphanumeric(int n)
{
    // Gives n characters, or empty text when the random source fails or n is not positive.
    // sealText checks the lengths, so a failed salt or nonce ends there.
    QString out;
    out.reserve(qMax(n, 0));
    // Rejection sampling keeps the 62 characters equally likely.
    while (out.size() < n) {
        unsigned char buf[64];
        if (RAND_bytes(buf, sizeof buf) != 1)
            return QString();
        for (unsigned char b : buf) {
            // 248 is 4 times 62, so the values 0 to 247 hit each character four times. Keeping 248
            // to 255 would make the first eight characters more likely.
            if (b >= 248)
                continue;
            out.append(QLatin1Char(kAlphabet[b % kAlphabetSize]));
            if (out.size() == n)
                break;
        }
    }
    return out;
}

// ---- JSON ----

QJsonObject plainDocument(const YdDeviceList &list, bool oemBuild)
{
    QJsonArray devices, groups, channels;
    for (const YdListDevice &d : list.devices) {
        QJsonObject o;
        o.insert(QStringLiteral("Devicename"), d.name);
        // A device with a login type from 1 to 12 and a P2P ID is written with that ID in
        // "Address". The file has no separate field for it, and readPlainDocument puts the value
        // into address.
        const bool byId = d.loginType >= 1 && d.loginType <= 12 && !d.p2pId.isEmpty();
        o.insert(QStringLiteral("Address"), byId ? d.p2pId : d.address);
        o.insert(QStringLiteral("Port"), double(d.port));
        o.insert(QStringLiteral("nID"), double(d.id));
        o.insert(QStringLiteral("GroupID"), double(d.groupId));
        o.insert(QStringLiteral("LoginPortType"), portTypeWord(int(d.loginPortType)));
        o.insert(QStringLiteral("UserName"), d.user);
        o.insert(QStringLiteral("Password"), d.password);
        // OEM types are written as "private" in "Protocol", so that a build without them can still
        // read the entry. An OEM build adds "OemType" when its word is set, and on reading prefers
        // that over "Protocol".
        const int sdk = d.factoryType == 6 || d.factoryType == 7 ? 0 : int(d.factoryType);
        o.insert(QStringLiteral("Protocol"), loginTypeWord(sdk));
        if (oemBuild && (d.factoryType == 6 || d.factoryType == 7) && !oemWord(int(d.factoryType)).isEmpty())
            o.insert(QStringLiteral("OemType"), oemWord(int(d.factoryType)));
        devices.append(o);
    }
    for (const YdListGroup &g : list.groups)
        groups.append(QJsonObject{{QStringLiteral("ID"), double(g.id)},
                                  {QStringLiteral("ParentID"), double(g.parentId)},
                                  {QStringLiteral("GroupName"), g.name}});
    for (const YdListChannel &c : list.channels)
        channels.append(QJsonObject{{QStringLiteral("GroupID"), double(c.groupId)},
                                    {QStringLiteral("DeviceID"), double(c.deviceId)},
                                    {QStringLiteral("ChannelName"), c.name},
                                    {QStringLiteral("number"), double(c.number)}});
    // All three arrays are written even when empty. The mere presence of "Groups" makes
    // readPlainDocument take the file as a plain list of devices and leave its channels unread.
    QJsonObject data{{QStringLiteral("Devices"), devices},
                     {QStringLiteral("Groups"), groups},
                     {QStringLiteral("Channels"), channels}};
    return QJsonObject{{QStringLiteral("data"), data}};
}

namespace {
// Where a file names the rounds of its key ("auth"."iterations").
const QString kAuth = QStringLiteral("auth"), kIterations = QStringLiteral("iterations");

// Used for sealing and for opening, so its fixed arguments must stay the same for both: a change
// here would make existing files fail to open. Its result has to be 32 bytes, which sealText and
// openEnvelope check.
QByteArray derivedKey(const QByteArray &salt, const QString &passPhrase, int iterations)
{
    DevAuthContext ctx;
    ctx.setSalt(salt, 1, iterations, false);
    return ctx.enc_salt(passPhrase.toUtf8(), false);
}
} // namespace

// Counts code points, where QString::size() counts UTF-16 units: an emoji is one character here,
// not two, and cannot help a short passphrase past the minimum.
int passPhraseChars(const QString &passPhrase) { return passPhrase.toUcs4().size(); }

// Gives the finished file text, or an empty array for an empty document, a short passphrase or any
// failure on the way. Salt and nonce are drawn anew for each call, so the same list sealed twice
// gives two different files.
QByteArray sealDocument(const QJsonObject &plain, const QString &passPhrase)
{
    if (plain.isEmpty() || passPhraseChars(passPhrase) < kMinPassPhraseChars)
        return {};
    const QByteArray salt = randomAlphanumeric(kSaltChars).toLatin1();
    const QByteArray nonce = randomAlphanumeric(kNonceChars).toLatin1();
    return sealText(QJsonDocument(plain).toJson(QJsonDocument::Indented), salt, nonce,
                    derivedKey(salt, passPhrase, kPbkdfIterations), kPbkdfIterations);
}

QByteArray sealText(const QByteArray &text, const QByteArray &salt, const QByteArray &nonce, const QByteArray &key,
                    int iterations)
{
    std::unique_ptr<X25519Context, X25519Free> ctx(createX25519());
    // Checks all sizes and keeps the rounds within the bounds that readEnvelope accepts; a count
    // outside them would produce a file that cannot be opened again.
    if (salt.size() != kSaltChars || nonce.size() != kNonceChars || key.size() != 32 || !ctx
        || iterations < kEarlierPbkdfIterations || iterations > kMaxPbkdfIterations)
        return {};
    std::string sealed;
    // The leading byte is dropped below and put back as a constant by openEnvelope. Any other
    // value would be lost, so it is refused here.
    if (!encrypt256(ctx.get(), key.toStdString(), nonce.toStdString(), text.toStdString(), sealed, false)
        || sealed.empty() || sealed[0] != kSealLeadingByte)
        return {};
    std::string b64;
    // Layout before Base64: the salt, then the sealed text without its leading byte. readEnvelope
    // cuts at kSaltChars, so the salt must come first and have exactly that length.
    base64_encode(ctx.get(), salt.toStdString() + sealed.substr(1), b64);
    const QJsonObject file{{kAuth, QJsonObject{{QStringLiteral("version"), QStringLiteral("v2.0")},
                                               {kIterations, iterations}}},
                           {QStringLiteral("data"), QString::fromStdString(b64)}};
    return QJsonDocument(file).toJson(QJsonDocument::Indented);
}

// Takes the file apart without needing the passphrase, so a file of the wrong kind is reported as
// such and not as a wrong PIN. out is filled in when the result is Ok.
OpenResult readEnvelope(const QByteArray &fileText, Envelope &out)
{
    bool ok = false;
    const QJsonObject file = jsonObject(fileText, &ok);
    if (!ok || file.isEmpty() || !file.value(QStringLiteral("data")).isString())
        return OpenResult::Unreadable;
    std::unique_ptr<X25519Context, X25519Free> ctx(createX25519());
    std::string envelope;
    if (!ctx || !base64_decode(ctx.get(), file.value(QStringLiteral("data")).toString().toStdString(), envelope))
        return OpenResult::Unreadable;
    // A file that names no rounds is one of the earlier PIN files; one that
    // names them within the bounds is read with them, any other is refused.
    int iterations = kEarlierPbkdfIterations;
    // A missing "auth" object reads as an empty one and so also counts as "names no rounds". A
    // null, a fraction or text under "iterations" does count as named and is refused. The upper
    // bound also limits how long a file can keep the key derivation busy.
    const QJsonValue named = file.value(kAuth).toObject().value(kIterations);
    if (!named.isUndefined()) {
        const qint64 n = jsonWhole(named, -1);
        if (n < kEarlierPbkdfIterations || n > kMaxPbkdfIterations)
            return OpenResult::Unreadable;
        iterations = int(n);
    }
    if (envelope.size() < size_t(kSaltChars))
        return OpenResult::TooShort;
    out.salt = QByteArray::fromStdString(envelope.substr(0, kSaltChars));
    out.sealed = QByteArray::fromStdString(envelope.substr(kSaltChars));
    out.iterations = iterations;
    return OpenResult::Ok;
}

// Each failure to decrypt is reported as WrongPin, which includes a damaged file and a key that is
// not 32 bytes long. NotJson means that decryption worked but the text is no JSON object.
OpenResult openEnvelope(const Envelope &envelope, const QByteArray &key, QJsonObject &plain)
{
    std::unique_ptr<X25519Context, X25519Free> ctx(createX25519());
    std::string text;
    // The leading byte that sealText left out is put in front again, since decrypt256 is given the
    // text in the form encrypt256 produced.
    if (!ctx || key.size() != 32
        || !decrypt256(ctx.get(), key.toStdString(), kSealLeadingByte + envelope.sealed.toStdString(), text, false))
        return OpenResult::WrongPin;
    bool ok = false;
    plain = jsonObject(QByteArray::fromStdString(text), &ok);
    return ok ? OpenResult::Ok : OpenResult::NotJson;
}

OpenResult openDocument(const QByteArray &fileText, const QString &passPhrase, QJsonObject &plain)
{
    Envelope envelope;
    const OpenResult read = readEnvelope(fileText, envelope);
    if (read != OpenResult::Ok)
        return read;
    // The key is derived with the rounds read from the file, not with the current
    // kPbkdfIterations, so files sealed with another count still open.
    return openEnvelope(envelope, derivedKey(envelope.salt, passPhrase, envelope.iterations), plain);
}

// A list exactly at a limit is still accepted; one entry more is not.
bool exceedsImportLimits(const YdDeviceList &list)
{
    return list.devices.size() > kMaxImportDevices || list.groups.size() > kMaxImportGroups
           || list.channels.size() > kMaxImportChannels;
}

ReadResult readPlainDocument(const QJsonObject &plain, bool oemBuild, YdDeviceList &out)
{
    const QJsonObject data = plain.value(QStringLiteral("data")).toObject();
    const QJsonValue devices = data.value(QStringLiteral("Devices"));
    // Nothing means that the document has no device list at all, NoDevices that the list is there
    // but empty. A "Devices" value that is no array is read as an empty one and ends as NoDevices.
    if (data.isEmpty() || devices.isUndefined() || devices.isNull())
        return ReadResult::Nothing;
    const QJsonArray array = devices.toArray();
    if (array.isEmpty())
        return ReadResult::NoDevices;
    const QJsonValue groups = data.value(QStringLiteral("Groups"));
    const QJsonValue channels = data.value(QStringLiteral("Channels"));
    // Checked before anything is added to out. Groups are not counted, as this reader looks at
    // whether they are present and does not read their entries.
    if (array.size() > kMaxImportDevices || channels.toArray().size() > kMaxImportChannels)
        return ReadResult::TooLarge;
    // The tree form is a file with channels and without groups. With "Groups" present, even empty,
    // treeWay is false and the channels are skipped.
    out.treeWay = (groups.isUndefined() || groups.isNull()) && !(channels.isUndefined() || channels.isNull());
    for (const QJsonValue &v : array) {
        // An entry that is no object is not an error: it becomes a device with empty texts, zero
        // numbers, login type 0 and port type 3.
        const QJsonObject o = v.toObject();
        YdListDevice d;
        d.name = o.value(QStringLiteral("Devicename")).toString();
        d.address = o.value(QStringLiteral("Address")).toString();
        d.port = jsonWhole(o.value(QStringLiteral("Port")));
        d.id = jsonWhole(o.value(QStringLiteral("nID")));
        d.groupId = jsonWhole(o.value(QStringLiteral("GroupID")));
        d.loginPortType = portTypeOfWord(o.value(QStringLiteral("LoginPortType")).toString());
        d.user = o.value(QStringLiteral("UserName")).toString();
        d.password = o.value(QStringLiteral("Password")).toString();
        d.typeWord = o.value(QStringLiteral("Protocol")).toString();
        const QString oem = o.value(QStringLiteral("OemType")).toString();
        if (oemBuild && !oem.isEmpty())
            d.typeWord = oem;
        // Must follow the choice of the word above, as an OEM word replaces the one from
        // "Protocol". The word itself is kept in typeWord, because an unknown one becomes 0 here.
        d.factoryType = loginTypeOfWord(d.typeWord);
        out.devices << d;
    }
    if (out.treeWay) {
        // This form carries no channel IDs or stream types, so the channels are numbered 1, 2, 3
        // in file order and get stream type 1.
        qint64 key = 0;
        for (const QJsonValue &v : channels.toArray()) {
            const QJsonObject o = v.toObject();
            YdListChannel c;
            c.id = ++key;
            c.groupId = jsonWhole(o.value(QStringLiteral("GroupID")));
            c.deviceId = jsonWhole(o.value(QStringLiteral("DeviceID")));
            c.number = jsonWhole(o.value(QStringLiteral("number")));
            c.streamType = 1;
            c.name = o.value(QStringLiteral("ChannelName")).toString();
            out.channels << c;
        }
    }
    return ReadResult::Ok;
}

// ---- XML ----

QByteArray writeXml(const YdDeviceList &list, const QByteArray &key)
{
    QByteArray text;
    QXmlStreamWriter w(&text);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartElement(QStringLiteral("tree"));
    for (const YdListDevice &d : list.devices) {
        w.writeStartElement(QStringLiteral("Devices"));
        // The attribute names do not follow the field names: "MediaPort" holds port, "PrivatePort"
        // holds mediaPort and "HttpPort" holds webPort. readXml maps them back the same way.
        // "encode" is fixed at 1 because the last two values are encoded here, and it tells the
        // reader to decode them.
        const QList<QPair<QString, QString>> attributes{
            {QStringLiteral("DeviceName"), d.name},
            {QStringLiteral("IP"), d.address},
            {QStringLiteral("DeviceType"), d.equipmentType},
            {QStringLiteral("Protocol"), QString::number(d.factoryType)},
            {QStringLiteral("AgreementType"), d.agreementType},
            {QStringLiteral("MediaPort"), QString::number(d.port)},
            {QStringLiteral("ChannelNum"), QString::number(d.channelNum)},
            {QStringLiteral("P2PID"), d.p2pId},
            {QStringLiteral("m_nLoginType"), QString::number(d.loginType)},
            {QStringLiteral("nID"), QString::number(d.id)},
            {QStringLiteral("GroupID"), QString::number(d.groupId)},
            {QStringLiteral("encode"), QStringLiteral("1")},
            {QStringLiteral("DevType"), QString::number(d.devType)},
            {QStringLiteral("HttpPort"), QString::number(d.webPort)},
            {QStringLiteral("PrivatePort"), QString::number(d.mediaPort)},
            {QStringLiteral("LoginPortType"), QString::number(d.loginPortType)},
            {QStringLiteral("Password"), encodeCredential(d.password, key)},
            {QStringLiteral("UserName"), encodeCredential(d.user, key)},
        };
        for (const auto &a : attributes)
            w.writeAttribute(a.first, a.second);
        w.writeEndElement();
    }
    // Groups and channels must come after the devices: readXml takes the form of the list from the
    // last element it knows, so devices at the end would make it a plain device list.
    for (const YdListGroup &g : list.groups) {
        w.writeStartElement(QStringLiteral("Groups"));
        w.writeAttribute(QStringLiteral("GroupName"), g.name);
        w.writeAttribute(QStringLiteral("ID"), QString::number(g.id));
        w.writeAttribute(QStringLiteral("ParentID"), QString::number(g.parentId));
        w.writeEndElement();
    }
    for (const YdListChannel &c : list.channels) {
        w.writeStartElement(QStringLiteral("Channels"));
        w.writeAttribute(QStringLiteral("ID"), QString::number(c.id));
        w.writeAttribute(QStringLiteral("GroupID"), QString::number(c.groupId));
        w.writeAttribute(QStringLiteral("DeviceID"), QString::number(c.deviceId));
        w.writeAttribute(QStringLiteral("ChannelName"), c.name);
        w.writeAttribute(QStringLiteral("number"), QString::number(c.number));
        w.writeAttribute(QStringLiteral("StreamType"), QString::number(c.streamType));
        w.writeEndElement();
    }
    w.writeEndElement();
    text.append('\n');
    return text;
}

ReadResult readXml(const QByteArray &text, YdDeviceList &out, const QByteArray &key)
{
    QXmlStreamReader x(text);
    // Up to the root element by hand: a document type that declares entities
    // is refused before any of them could be expanded (a few references to
    // one entity can grow a small file into gigabytes).
    while (!x.atEnd() && x.readNext() != QXmlStreamReader::StartElement) {
        if (x.tokenType() == QXmlStreamReader::DTD
            && (!x.entityDeclarations().isEmpty() || x.text().contains(QLatin1String("<!ENTITY")))) {
            qWarning("device list file refused: it declares XML entities");
            return ReadResult::Refused;
        }
    }
    // Reached without a root element when the text is empty or broken before it.
    if (!x.isStartElement())
        return ReadResult::BadFile;
    // Set anew by each element the reader knows, so the last one decides. Devices alone end with
    // true; devices followed by groups or channels end with false, which makes treeWay true.
    bool perDevice = false;
    bool any = false;
    while (x.readNextStartElement()) {
        // Tested before each element, so reading stops as soon as a list is over its limit. The
        // last element has no such test after it, which is why the check is repeated after the
        // loop.
        if (exceedsImportLimits(out)) {
            qWarning("device list file refused: more rows than one import accepts");
            return ReadResult::TooLarge;
        }
        const QXmlStreamAttributes a = x.attributes();
        // An absent attribute reads as empty text, which decimal() turns into 0.
        auto attr = [&a](const char *name) { return a.value(QLatin1String(name)).toString(); };
        const QStringRef tag = x.name();
        if (tag == QLatin1String("Devices")) {
            YdListDevice d;
            d.name = attr("DeviceName");
            d.address = attr("IP");
            d.equipmentType = attr("DeviceType");
            d.factoryType = decimal(attr("Protocol"));
            d.agreementType = attr("AgreementType");
            d.port = decimal(attr("MediaPort"));
            d.channelNum = decimal(attr("ChannelNum"));
            d.p2pId = attr("P2PID");
            d.loginType = decimal(attr("m_nLoginType"));
            d.id = decimal(attr("nID"));
            d.groupId = decimal(attr("GroupID"));
            d.devType = decimal(attr("DevType"));
            const bool encoded = attr("encode") == QLatin1String("1");
            d.user = encoded ? decodeCredential(attr("UserName"), key) : attr("UserName");
            d.password = encoded ? decodeCredential(attr("Password"), key) : attr("Password");
            // Assigned when the attribute is there, so the default of YdListDevice stays
            // otherwise; decimal() of a missing attribute would overwrite it with 0.
            if (!attr("HttpPort").isEmpty())
                d.webPort = decimal(attr("HttpPort"));
            if (!attr("PrivatePort").isEmpty())
                d.mediaPort = decimal(attr("PrivatePort"));
            // Records whether the file had a login port type at all, so that a missing one can be
            // told from type 0, which means "http".
            d.hasPortFields = !attr("LoginPortType").isEmpty();
            if (d.hasPortFields)
                d.loginPortType = decimal(attr("LoginPortType"));
            out.devices << d;
            perDevice = true;
            any = true;
            // Moves to the end of this element. Without it the next readNextStartElement would
            // look inside the element and end the loop at its closing tag.
            x.skipCurrentElement();
        } else if (tag == QLatin1String("Groups")) {
            out.groups << YdListGroup{decimal(attr("ID")), decimal(attr("ParentID")), attr("GroupName")};
            perDevice = false;
            any = true;
            x.skipCurrentElement();
        } else if (tag == QLatin1String("Channels")) {
            YdListChannel c;
            c.id = decimal(attr("ID"));
            c.groupId = decimal(attr("GroupID"));
            c.deviceId = decimal(attr("DeviceID"));
            c.name = attr("ChannelName");
            c.number = decimal(attr("number"));
            c.streamType = decimal(attr("StreamType"));
            out.channels << c;
            perDevice = false;
            any = true;
            x.skipCurrentElement();
        } else if (tag == QLatin1String("Group")) {
            // The older layout: device entries below "Group" elements.
            int children = 0;
            while (x.readNextStartElement()) {
                ++children;
                // A whole file can sit below one "Group", where the outer test is not reached, so
                // the limit is checked here for each child. As this comes before adding, the
                // comparison is >= and not >.
                if (out.devices.size() >= kMaxImportDevices) {
                    qWarning("device list file refused: more rows than one import accepts");
                    return ReadResult::TooLarge;
                }
                if (x.name() != QLatin1String("NO")) {
                    x.skipCurrentElement();
                    continue;
                }
                const QXmlStreamAttributes n = x.attributes();
                auto nattr = [&n](const char *name) { return n.value(QLatin1String(name)).toString(); };
                YdListDevice d;
                d.fromOldLayout = true;
                d.hasPortFields = false;
                d.name = nattr("DeviceName");
                d.factoryType = decimal(nattr("Factory"));
                // In this layout "encode" concerns the password alone; the user name below is
                // taken as it stands.
                d.password = nattr("encode") == QLatin1String("1") ? decodeCredential(nattr("Password"), key)
                                                                   : nattr("Password");
                const QString ip = nattr("IP");
                // One attribute carries both kinds of address here: text with a dot is taken as a
                // network address, anything else as a P2P ID.
                if (ip.contains(QLatin1Char('.')))
                    d.address = ip;
                else
                    d.p2pId = ip;
                d.user = nattr("UserName");
                d.port = decimal(nattr("MediaPort"));
                d.devType = decimal(nattr("DevType"));
                out.devices << d;
                x.skipCurrentElement();
            }
            // A "Group" without any child makes the file bad, even after devices were read.
            // Children with other names are skipped but do count.
            if (!children)
                return ReadResult::BadFile;
            perDevice = true;
            any = true;
        } else {
            x.skipCurrentElement();
        }
    }
    // The loop ends in the same way at the root's closing tag and at broken XML; just this test
    // tells them apart. A file cut off half way is refused although its first devices are already
    // in out.
    if (x.hasError())
        return ReadResult::BadFile;
    if (!any)
        return ReadResult::Nothing;
    if (exceedsImportLimits(out))
        return ReadResult::TooLarge;
    out.treeWay = !perDevice;
    return ReadResult::Ok;
}

// ---- workbook ----

QStringList sheetNames()
{
    // The names must match the sheets that writeWorkbook creates; readWorkbook goes through them
    // in this order.
    return {QStringLiteral("Devices"), QStringLiteral("Groups"), QStringLiteral("Channels")};
}

bool writeWorkbook(const YdDeviceList &list, const QString &path, const QByteArray &key)
{
    YdXlsxDocument doc;
    // readWorkbook goes by column position and does not read these titles. The order here, in the
    // rows written below and in the reader must therefore change together, and a new column
    // belongs at the end.
    const QMap<QString, QStringList> columns{
        {QStringLiteral("Devices"),
         {"AgreementType", "IP", "nID", "DeviceName", "P2PID", "Protocol", "MediaPort", "ChannelNum", "DevType",
          "m_nLoginType", "DeviceType", "GroupID", "encode", "UserName", "Password", "HttpPort", "PrivatePort",
          "LoginPortType"}},
        {QStringLiteral("Groups"), {"GroupName", "ParentID", "ID"}},
        {QStringLiteral("Channels"), {"StreamType", "DeviceID", "ID", "GroupID", "ChannelName", "number"}},
    };
    // Sheets in the map's order: Channels, Devices, Groups.
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        if (!doc.addSheet(it.key()))
            return false;
        for (int c = 0; c < it.value().size(); ++c)
            doc.write(1, c + 1, it.value().at(c));
    }
    doc.selectSheet(QStringLiteral("Devices"));
    int row = 2;
    for (const YdListDevice &d : list.devices) {
        // The thirteenth value, "encode", is a fixed 1, since the two credentials after it are
        // encoded. The workbook reader does not look at it and decodes them in any case.
        const QVariantList cells{d.agreementType, d.address, d.id, d.name, d.p2pId, d.factoryType, d.port,
                                 d.channelNum, d.devType, d.loginType, d.equipmentType, d.groupId, 1,
                                 encodeCredential(d.user, key), encodeCredential(d.password, key), d.webPort,
                                 d.mediaPort, d.loginPortType};
        for (int c = 0; c < cells.size(); ++c)
            doc.write(row, c + 1, cells.at(c));
        ++row;
    }
    doc.selectSheet(QStringLiteral("Groups"));
    row = 2;
    for (const YdListGroup &g : list.groups) {
        doc.write(row, 1, g.name);
        doc.write(row, 2, g.parentId);
        doc.write(row, 3, g.id);
        ++row;
    }
    doc.selectSheet(QStringLiteral("Channels"));
    row = 2;
    for (const YdListChannel &c : list.channels) {
        doc.write(row, 1, c.streamType);
        doc.write(row, 2, c.deviceId);
        // Written as text, unlike the numbers around it; cellWhole reads it back through
        // decimal().
        doc.write(row, 3, QString::number(c.id));
        doc.write(row, 4, QString::number(c.groupId));
        doc.write(row, 5, c.name);
        doc.write(row, 6, c.number);
        ++row;
    }
    // False when saving fails, so the caller must not take the file as written without looking at
    // the result.
    return doc.saveAs(path);
}

ReadResult readWorkbook(const QString &path, YdDeviceList &out, const QByteArray &key,
                        const std::function<void(int)> &progress)
{
    YdXlsxDocument doc;
    if (!doc.loadFile(path, progress))
        return doc.refusedForEntities() ? ReadResult::Refused : ReadResult::BadFile;
    // A workbook is read as a tree whatever it holds, unlike XML, where the elements decide.
    out.treeWay = true;
    for (const QString &sheet : sheetNames()) {
        // All three sheets must exist, even those without rows; a workbook lacking one is refused,
        // although the sheets before it are already in out.
        if (!doc.selectSheet(sheet))
            return ReadResult::BadFile;
        const YdXlsxDocument::Range range = doc.dimension();
        const int columns = range.columnCount();
        // Tested against the sheet's used range before its rows are read, so a sheet that is too
        // large is refused without reading its cells one by one. The title row does not count: 101
        // used rows are 100 entries.
        const int limit = sheet == QLatin1String("Devices") ? kMaxImportDevices
                          : sheet == QLatin1String("Groups") ? kMaxImportGroups
                                                             : kMaxImportChannels;
        // Row 1 holds the column names.
        if (range.lastRow - 1 > limit)
            return ReadResult::TooLarge;
        // The column counts are tested inside this loop, so a sheet with no data rows passes
        // whatever its width. A blank row within the used range still becomes an entry, with empty
        // texts and zeros.
        for (int r = 2; r <= range.lastRow; ++r) {
            if (sheet == QLatin1String("Devices")) {
                if (columns < kDeviceColumnsMin)
                    return ReadResult::BadFile;
                YdListDevice d;
                d.agreementType = cellText(doc, r, 1);
                d.address = cellText(doc, r, 2);
                d.id = cellWhole(doc, r, 3);
                d.name = cellText(doc, r, 4);
                d.p2pId = cellText(doc, r, 5);
                d.factoryType = cellWhole(doc, r, 6);
                d.port = cellWhole(doc, r, 7);
                d.channelNum = cellWhole(doc, r, 8);
                d.devType = cellWhole(doc, r, 9);
                d.loginType = cellWhole(doc, r, 10);
                d.equipmentType = cellText(doc, r, 11);
                d.groupId = cellWhole(doc, r, 12);
                // Decoded without a look at the "encode" column: a credential typed into the sheet
                // by hand is not taken as it stands and normally comes out empty.
                d.user = decodeCredential(cellText(doc, r, 14), key);
                d.password = decodeCredential(cellText(doc, r, 15), key);
                // With 15 to 17 columns the sheet is accepted without the port fields; all 18 are
                // needed for them, as the three are read together.
                d.hasPortFields = columns >= kDeviceColumnsAll;
                if (d.hasPortFields) {
                    d.webPort = cellWhole(doc, r, 16);
                    d.mediaPort = cellWhole(doc, r, 17);
                    d.loginPortType = cellWhole(doc, r, 18);
                }
                out.devices << d;
            } else if (sheet == QLatin1String("Groups")) {
                if (columns < kGroupColumns)
                    return ReadResult::BadFile;
                // The sheet has the name first and the ID last, while YdListGroup starts with the
                // ID, hence the reversed column numbers.
                out.groups << YdListGroup{cellWhole(doc, r, 3), cellWhole(doc, r, 2), cellText(doc, r, 1)};
            } else {
                if (columns < kChannelColumns)
                    return ReadResult::BadFile;
                YdListChannel c;
                // The column numbers follow the order in writeWorkbook: stream type, device, ID,
                // group, name, number.
                c.id = cellWhole(doc, r, 3);
                c.groupId = cellWhole(doc, r, 4);
                c.deviceId = cellWhole(doc, r, 2);
                c.number = cellWhole(doc, r, 6);
                c.streamType = cellWhole(doc, r, 1);
                c.name = cellText(doc, r, 5);
                out.channels << c;
            }
        }
    }
    return ReadResult::Ok;
}

} // namespace YdDeviceListFile
