#pragma once
// The bundle of the client's local data ("base.bin"): the base, alarm and
// local databases, the custom screen layouts and the e-map pictures behind
// one header line. The line is the base64 of a format tag, the rounds of the
// password stretching, a 32-character salt and the table of contents sealed
// with AES-256-GCM under a key derived from the operator's password
// (PBKDF2-HMAC-SHA256, the rounds the keys take). Bundles of earlier versions
// have neither tag nor rounds: their header took 10096 rounds, and they still
// open. An import reads every part
// into a staging folder and checks it before anything is replaced: the base
// database then waits as "newbase.db" for the restart's checked swap, the
// other parts are renamed into place.
//
// The header also holds "keys": the installation's database key and its
// stored-password key ("password.key", under which the device and mail
// passwords of base.db are kept) sealed
// under the same password with a stronger, stated work factor (PBKDF2-HMAC-
// SHA256 with its salt and rounds, AES-256-GCM), so that a bundle restores on
// another installation; an import requires it and the base database, checks
// every part, stages them for the owner alone and leaves the data folder as
// it is. The next start puts the staged parts in place before any database
// is opened; the restored installation then keeps its passwords under the
// bundle's stored-password key.

#include <QByteArray>
#include <QString>

namespace dbbundle {

constexpr int kSaltLength = 32;
// Rounds of the header of a bundle that names none (earlier versions).
constexpr int kEarlierHeaderIterations = 10096;
// The first byte of a sealed header (the importer puts it back in front).
constexpr unsigned char kSealMark = 0xB0;

// The random text of `n` characters from [a-zA-Z0-9].
QString makeRandomString(int n);
// The 32-byte key of `password` and `salt` (PBKDF2-HMAC-SHA256); empty for
// rounds out of the bounds a bundle may name.
QByteArray deriveKey(const QString &password, const QByteArray &salt, int iterations = kEarlierHeaderIterations);
// Seals `plain` under `key`: 0xB0, the ciphertext, the 12-byte nonce and the
// 16-byte tag. Empty on failure.
QByteArray seal(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain);
// Opens sealed data; false when the key does not fit or the data is damaged.
bool open(const QByteArray &key, const QByteArray &sealed, QByteArray *plain);

// Rounds of the password stretching that seals the keys and the header of
// new bundles.
constexpr int kKeysIterations = 200000;

// The header line's text (without "\n") for `header` and `password`, the
// header sealed with `iterations` rounds, which the line names.
QByteArray headerLine(const QByteArray &header, const QString &password, int iterations = kKeysIterations);

// What a header line holds before the password opens it.
struct SealedHeader {
    int iterations = 0;
    QByteArray salt;    // kSaltLength bytes
    QByteArray sealed;  // kSealMark, the ciphertext, its nonce and tag
};
// Reads a header line (without "\n"): the form that names its rounds, or
// the earlier one. False for text that is not base64, too short to hold a
// salt and a sealed text, or naming rounds out of bounds.
bool readHeaderLine(const QByteArray &line, SealedHeader *out);

struct Parts {
    qint64 base = 0, alarm = 0, local = 0, screen = 0;
    QString pictures;   // "name*size|..."
    QString keys;       // base64 of the sealed keys
};

// `databaseKey` and the 16-byte `passwordKey` (may be empty) sealed under
// `password`: format tag, rounds, salt, sealed keys.
QByteArray sealKeys(const QByteArray &databaseKey, const QString &password, int iterations = kKeysIterations,
                    const QByteArray &passwordKey = {});
// Opens what sealKeys() made (or the database key alone of an earlier
// version's bundle: `passwordKey` is then empty); false for another password
// or a damaged blob.
bool openKeys(const QByteArray &blob, const QString &password, QByteArray *databaseKey,
              QByteArray *passwordKey = nullptr);
// The steps of openKeys around the password stretching: what the blob holds
// before the password opens it (false for another tag, a blob too short or
// rounds out of bounds), and the keys in what it opened to (false when the
// lengths do not add up).
struct SealedKeys {
    bool withPasswordKey = false;
    int iterations = 0;
    QByteArray salt;
    QByteArray sealed; // kSealMark, the ciphertext, its nonce and tag
};
bool readSealedKeys(const QByteArray &blob, SealedKeys *out);
bool splitKeys(const QByteArray &plain, bool withPasswordKey, QByteArray *databaseKey, QByteArray *passwordKey);
// Reads the header text; missing items are 0 and an empty picture list.
Parts parseHeader(const QString &header);

// Writes "base.bin" into `folder` from the files of `dataFolder` (the
// stored-password key included, from its "password.key"); the local
// database only with bit 4 of `mask`. Returns the bundle's path, empty when
// it could not be written.
// `databaseKey` is the key the base database opens with.
QString exportBundle(const QString &dataFolder, const QString &folder, const QString &password, int mask,
                     const QByteArray &databaseKey);

// Writes to `path` a bundle of the base database of `dataFolder` alone,
// with the keys it needs sealed under `password`: the copy of the base
// database that another installation restores (importBundle) with the same
// password. False when there is no base database or the file cannot be
// written.
bool exportBaseCopy(const QString &dataFolder, const QString &path, const QString &password,
                    const QByteArray &databaseKey);

enum class ImportResult {
    Staged,          // every part checked and staged; the next start puts them in place
    NotABundle,      // the first line does not decode
    WrongPassword,   // the header does not open with the password
    Damaged,         // no sealed keys or base, shorter than its header says, or a part does not check
    Unreadable,      // the file cannot be read
    WriteFailed,     // a staged part could not be put into place
};
// Imports the bundle at `path` for `dataFolder`. `databaseKey` is this
// installation's key, which the restored base database takes. Only the
// staged parts ("import.pending" in `dataFolder`) are written; the data
// themselves change at the next start (applyPendingImport).
ImportResult importBundle(const QString &path, const QString &password, const QString &dataFolder,
                          const QByteArray &databaseKey, QString *why = nullptr);

enum class ApplyResult {
    NothingPending,
    Applied,   // every staged part is in place
    Refused,   // a part failed its check or could not be put in place; nothing changed
};
// Puts the staged parts of an import in place. Called at start-up before
// any database is opened. A refused import is kept as "import.rejected".
ApplyResult applyPendingImport(const QString &dataFolder, const QByteArray &databaseKey, QString *why = nullptr);

} // namespace dbbundle
