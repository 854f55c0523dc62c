#pragma once
// The bundle of the client's local data ("base.bin"): the base, alarm and
// local databases, the custom screen layouts and the e-map pictures behind
// one header line. The line is the base64 of a 32-character salt and the
// table of contents sealed with AES-256-GCM under a key derived from the
// operator's password (PBKDF2, 10096 rounds). An import reads every part
// into a staging folder and checks it before anything is replaced: the base
// database then waits as "newbase.db" for the restart's checked swap, the
// other parts are renamed into place.

#include <QByteArray>
#include <QString>

namespace dbbundle {

constexpr int kSaltLength = 32;
constexpr int kKeyIterations = 10096;
// The first byte of a sealed header (the importer puts it back in front).
constexpr unsigned char kSealMark = 0xB0;

// The random text of `n` characters from [a-zA-Z0-9].
QString makeRandomString(int n);
// The 32-byte key of `password` and `salt`.
QByteArray deriveKey(const QString &password, const QByteArray &salt);
// Seals `plain` under `key`: 0xB0, the ciphertext, the 12-byte nonce and the
// 16-byte tag. Empty on failure.
QByteArray seal(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain);
// Opens sealed data; false when the key does not fit or the data is damaged.
bool open(const QByteArray &key, const QByteArray &sealed, QByteArray *plain);

// The header line's text (without "\n") for `header` and `password`.
QByteArray headerLine(const QByteArray &header, const QString &password);

struct Parts {
    qint64 base = 0, alarm = 0, local = 0, screen = 0;
    QString pictures;   // "name*size|..."
};
// Reads the header text; missing items are 0 and an empty picture list.
Parts parseHeader(const QString &header);

// Writes "base.bin" into `folder` from the files of `dataFolder`; the local
// database only with bit 4 of `mask`. Returns the bundle's path, empty when
// it could not be written.
QString exportBundle(const QString &dataFolder, const QString &folder, const QString &password, int mask);

enum class ImportResult {
    Staged,          // every part checked; the restart takes them
    NotABundle,      // the first line does not decode
    WrongPassword,   // the header does not open with the password
    Damaged,         // the file is shorter than its header says, or a part does not check
    Unreadable,      // the file cannot be read
    WriteFailed,     // a staged part could not be put into place
};
// Imports the bundle at `path` into `dataFolder`. `databaseKey` is the
// installation's key that the base database must open with. Nothing in
// `dataFolder` changes unless the result is Staged.
ImportResult importBundle(const QString &path, const QString &password, const QString &dataFolder,
                          const QByteArray &databaseKey, QString *why = nullptr);

} // namespace dbbundle
