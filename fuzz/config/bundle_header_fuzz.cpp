// The header line of a database bundle is read before the password has
// authenticated anything: its base64, the format tag, the rounds it names,
// the salt and the length of the sealed text come from whoever made the
// file. So does the sealed keys' blob inside it, whose tag, rounds and salt
// are read before its own password step. The password stretching is left
// out (a fixed key stands for it, so that a run is not spent in it); every
// step around it runs on the input as the import runs it.
//
// Input: the bundle file. Its first line is read as the import reads it;
// the whole input is also taken as a sealed keys' blob and as what such a
// blob opens to.
#include "databasebundle.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray kKey(32, 'k');

void checkHeader(const QByteArray &line)
{
    dbbundle::SealedHeader h;
    if (!dbbundle::readHeaderLine(line, &h))
        return;
    // What a read line holds is what the next step relies on.
    if (h.salt.size() != dbbundle::kSaltLength || h.sealed.isEmpty() || quint8(h.sealed.at(0)) != dbbundle::kSealMark)
        std::abort();
    if (h.iterations != dbbundle::kEarlierHeaderIterations && (h.iterations < 10000 || h.iterations > 10000000))
        std::abort();
    QByteArray plain;
    if (!dbbundle::open(kKey, h.sealed, &plain))
        return;
    const dbbundle::Parts parts = dbbundle::parseHeader(QString::fromUtf8(plain));
    if (parts.base < 0 || parts.alarm < 0 || parts.local < 0 || parts.screen < 0)
        std::abort();
    dbbundle::SealedKeys keys;
    if (dbbundle::readSealedKeys(QByteArray::fromBase64(parts.keys.toLatin1()), &keys) && keys.salt.size() != 16)
        std::abort();
}

void checkKeys(const QByteArray &bytes)
{
    dbbundle::SealedKeys keys;
    if (dbbundle::readSealedKeys(bytes, &keys)) {
        if (keys.iterations < 10000 || keys.iterations > 10000000 || keys.salt.size() != 16 || keys.sealed.isEmpty()
            || quint8(keys.sealed.at(0)) != dbbundle::kSealMark)
            std::abort();
        QByteArray plain;
        if (dbbundle::open(kKey, keys.sealed, &plain)) {
            QByteArray db, pw;
            if (dbbundle::splitKeys(plain, keys.withPasswordKey, &db, &pw) && db.isEmpty())
                std::abort();
        }
    }
    for (bool withPasswordKey : {false, true}) {
        QByteArray db, pw;
        if (dbbundle::splitKeys(bytes, withPasswordKey, &db, &pw)
            && (db.isEmpty() || !(pw.isEmpty() || pw.size() == 16) || (!withPasswordKey && !pw.isEmpty())))
            std::abort();
    }
    // Sealed data of any length, under a key that never made it.
    QByteArray plain;
    if (dbbundle::open(kKey, char(dbbundle::kSealMark) + bytes, &plain) && plain.size() > bytes.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    // As the import reads its first line.
    QByteArray line = file.readLine(1 << 20);
    if (line.endsWith('\n'))
        line.chop(1);
    checkHeader(line);
    checkKeys(bytes);
    return 0;
}
