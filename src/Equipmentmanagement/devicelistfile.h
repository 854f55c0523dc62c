#pragma once
// Device-list files: the configured devices with the groups and channels of
// the device branch, in three forms that move between installations.
//  - an encrypted JSON document protected by a pass phrase (older files by a
//    numeric PIN);
//  - an XML document whose credentials are encoded with the file credential key;
//  - an Office Open XML workbook with the same credential encoding.
// Everything here works on plain records and bytes: the page turns device
// records and tree items into these records and back.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

// One device of a file, as read or to be written. Numbers are kept as read
// (64-bit) so that the import can refuse values out of range.
struct YdListDevice {
    qint64 id = 0;
    QString name;
    QString address;
    QString p2pId;
    qint64 port = 0;
    qint64 webPort = 0;
    qint64 mediaPort = 0;
    qint64 factoryType = 0;   // login type (SDK family)
    QString agreementType;
    QString equipmentType;
    qint64 loginType = 0;     // P2P kind: 0 by address
    qint64 groupId = 0;
    qint64 channelNum = 0;
    qint64 devType = 0;
    QString user;
    QString password;
    qint64 loginPortType = 3;
    bool hasPortFields = true; // false: older file without web/media port and port type
    QString typeWord;          // JSON "Protocol" (or "OemType") as read
    bool fromOldLayout = false;
};

struct YdListGroup {
    qint64 id = 0;
    qint64 parentId = 0;
    QString name;
};

struct YdListChannel {
    qint64 id = 0; // file key
    qint64 groupId = 0;
    qint64 deviceId = 0;
    qint64 number = 0;
    qint64 streamType = 1;
    QString name;
};

struct YdDeviceList {
    QList<YdListDevice> devices;
    QList<YdListGroup> groups;
    QList<YdListChannel> channels;
    // The file asks for the tree way (its groups and channels kept) rather
    // than a new group with default channels per device.
    bool treeWay = false;
};

namespace YdDeviceListFile {

// ---- shared word tables ----
QString loginTypeWord(int sdkType);            // "private", "hk", "dh", "onvif"
int loginTypeOfWord(const QString &word, int *oemKind = nullptr);
QString portTypeWord(int loginPortType);       // "http", "https", "media", "auto"
int portTypeOfWord(const QString &word);
// The OEM words of login types 6 and 7 (brand settings; empty in the standard build).
QString &oemWord(int loginType);

// ---- credential encoding ----
// The key that encodes credentials in XML and workbook files. It is the same
// on every installation so that files move between them; a setting
// ("DeviceList/CredentialKey", 32 hex digits) may replace the default.
QByteArray credentialKey();
QByteArray defaultCredentialKey();
QString encodeCredential(const QString &text, const QByteArray &key = credentialKey());
QString decodeCredential(const QString &stored, const QByteArray &key = credentialKey());

// ---- random text for salts and nonces ----
// n characters of [a-zA-Z0-9], drawn from the cryptographic random source.
QString randomAlphanumeric(int n);

// ---- JSON ----
// Rounds of the pass phrase's stretching (PBKDF2-HMAC-SHA256) in new files,
// which name them ("auth"."iterations"); a file that names none was written
// with the earlier rounds under a PIN of 5 to 8 digits.
constexpr int kPbkdfIterations = 200000;
constexpr int kEarlierPbkdfIterations = 10096;
// The most rounds a file may name: beyond, an import would stall on it.
constexpr int kMaxPbkdfIterations = 1000000;
// The shortest pass phrase a new file is sealed under (characters), and the
// longest the entry takes. Eight digits took all their guesses in hours.
constexpr int kMinPassPhraseChars = 12;
constexpr int kMaxPassPhraseChars = 128;
constexpr int kSaltChars = 32;
constexpr int kNonceChars = 12;
// {"data": {"Devices": [...], "Groups": [...], "Channels": [...]}}; `oemBuild`
// adds "OemType" to devices of login type 6 or 7.
QJsonObject plainDocument(const YdDeviceList &list, bool oemBuild);
// The length of a pass phrase as the floor counts it (characters, not bytes).
int passPhraseChars(const QString &passPhrase);
// The file text of the encrypted document; empty when encryption failed or
// the pass phrase is shorter than kMinPassPhraseChars.
QByteArray sealDocument(const QJsonObject &plain, const QString &passPhrase);
enum class OpenResult { Ok, Unreadable, TooShort, WrongPin, NotJson };
// Decrypts a file's text with its pass phrase (or an older file's PIN) into
// its plain document.
OpenResult openDocument(const QByteArray &fileText, const QString &passPhrase, QJsonObject &plain);

// The steps of the two above once the pass phrase has become a key (the slow
// step): what a file holds, read without the key, and the sealing and
// opening under a 32-byte key. The file keeps the salt of the key and its
// rounds beside the sealed text.
struct Envelope {
    QByteArray salt;   // kSaltChars bytes
    QByteArray sealed; // the sealed text without its leading byte
    int iterations = kEarlierPbkdfIterations;
};
// Unreadable: not a JSON object with a base64 "data" text, or rounds that are
// not a whole number from kEarlierPbkdfIterations to kMaxPbkdfIterations;
// TooShort: no room for the salt.
OpenResult readEnvelope(const QByteArray &fileText, Envelope &out);
// WrongPin when the sealed text does not open under `key`; NotJson when what
// it holds is not a JSON object.
OpenResult openEnvelope(const Envelope &envelope, const QByteArray &key, QJsonObject &plain);
// The file text holding `text` sealed under `key` with `nonce` (kNonceChars
// bytes), the salt and the rounds that made the key kept beside it; empty
// when a size is wrong.
QByteArray sealText(const QByteArray &text, const QByteArray &salt, const QByteArray &nonce, const QByteArray &key,
                    int iterations = kPbkdfIterations);
// TooLarge: more rows than one import accepts (see the limits below);
// Refused: XML that declares entities, which these files never hold.
enum class ReadResult { Ok, Nothing, NoDevices, BadFile, TooLarge, Refused };

// What one import accepts. A larger file is refused as a whole before any of
// it is checked or stored: every row costs work on the GUI thread and room
// in the tree.
constexpr int kMaxImportDevices = 4096;
constexpr int kMaxImportGroups = 4096;
constexpr int kMaxImportChannels = 65536;
// Bytes of an XML or JSON file read at all.
constexpr qint64 kMaxImportFileBytes = 32 * 1024 * 1024;
// True when `list` holds more rows than one import accepts.
bool exceedsImportLimits(const YdDeviceList &list);
// Reads a plain document; `oemBuild` lets a non-empty "OemType" replace "Protocol".
ReadResult readPlainDocument(const QJsonObject &plain, bool oemBuild, YdDeviceList &out);

// ---- XML ----
QByteArray writeXml(const YdDeviceList &list, const QByteArray &key = credentialKey());
// BadFile for text that is not XML or an older "Group" element without children.
ReadResult readXml(const QByteArray &text, YdDeviceList &out, const QByteArray &key = credentialKey());

// ---- workbook ----
QStringList sheetNames(); // "Devices", "Groups", "Channels"
bool writeWorkbook(const YdDeviceList &list, const QString &path, const QByteArray &key = credentialKey());
// BadFile when a sheet is missing or a sheet with rows has too few columns.
// `progress` (percent, 0 to 100) is called on the reading thread: the read
// may run on a worker thread when `key` is taken on the GUI thread first.
ReadResult readWorkbook(const QString &path, YdDeviceList &out, const QByteArray &key = credentialKey(),
                        const std::function<void(int)> &progress = {});

} // namespace YdDeviceListFile
