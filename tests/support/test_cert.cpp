/*
 * Builds a P-256 key and a certificate signed with that same key in memory, turns both into PEM
 * text and writes one file for each. make() does the OpenSSL work and stops at the first step that
 * fails, with failure() turning the library's error queue into the reason. writeSelfSignedCert()
 * touches the disk only after make() has succeeded, so a failed build leaves existing files as
 * they were. The unique_ptr aliases free the OpenSSL objects on early returns; only the parts of
 * the alternative name are raw pointers for a while.
 */
#include "test_cert.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace yd::test {

namespace {

template <class T, void (*Free)(T *)> struct Freer {
    void operator()(T *p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using Number = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;
using Names = std::unique_ptr<GENERAL_NAMES, Freer<GENERAL_NAMES, GENERAL_NAMES_free>>;

// What OpenSSL says went wrong last (its queue emptied), after `what`.
QString failure(const char *what)
{
    QString text = QString::fromLatin1(what);
    unsigned long code = 0;
    unsigned long last = 0;
    // The queue gives its oldest error first, so the code kept when it runs dry is the newest one.
    // With nothing queued the text is `what` alone.
    while ((code = ERR_get_error()) != 0)
        last = code;
    if (last != 0) {
        char buf[256];
        ERR_error_string_n(last, buf, sizeof buf);
        text += QStringLiteral(": ") + QString::fromLatin1(buf);
    }
    return text;
}

QByteArray pemText(BIO *mem)
{
    // `data` points into memory the BIO owns, so the bytes are copied out before the caller frees
    // it.
    char *data = nullptr;
    const long n = BIO_get_mem_data(mem, &data);
    return n > 0 ? QByteArray(data, int(n)) : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    // QFile buffers writes, so a full disk may show only at the flush; a short write counts as a
    // failure too.
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size() && f.flush();
}

// The certificate and key as PEM texts; an empty certificate text on failure.
bool make(int fromDays, int toDays, const QString &cn, QByteArray *certPem, QByteArray *keyPem, QString *why)
{
    // An error left on this thread's queue by earlier OpenSSL work could otherwise be reported as
    // the reason for a failure here.
    ERR_clear_error();
    const Key key(EVP_EC_gen("P-256"));
    if (!key)
        return *why = failure("EC key"), false;
    const Cert cert(X509_new());
    if (!cert || X509_set_version(cert.get(), X509_VERSION_3) != 1)
        return *why = failure("certificate"), false;
    // 159 random bits: positive, and within the 20 bytes a serial may take.
    const Number serial(BN_new());
    if (!serial || BN_rand(serial.get(), 159, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())))
        return *why = failure("serial"), false;
    // From now, in whole days each way, as the server's clock will see it.
    if (!X509_time_adj_ex(X509_getm_notBefore(cert.get()), fromDays, 0, nullptr) ||
        !X509_time_adj_ex(X509_getm_notAfter(cert.get()), toDays, 0, nullptr))
        return *why = failure("validity"), false;
    // This pointer belongs to the certificate and is not freed here: the entry added through it
    // lands in the subject directly, and the issuer is then set as a copy of it.
    X509_NAME *name = X509_get_subject_name(cert.get());
    const QByteArray cnText = cn.toUtf8();
    if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cnText.constData()),
                                   int(cnText.size()), -1, 0) != 1 ||
        X509_set_issuer_name(cert.get(), name) != 1 || X509_set_pubkey(cert.get(), key.get()) != 1)
        return *why = failure("names"), false;
    // The clients check the address they dialled against this, not the CN.
    const Names names(sk_GENERAL_NAME_new_null());
    GENERAL_NAME *ip = GENERAL_NAME_new();
    ASN1_OCTET_STRING *address = a2i_IPADDRESS("127.0.0.1");
    // Both free functions accept null, so whichever of the two was made is released.
    if (!names || !ip || !address) {
        GENERAL_NAME_free(ip);
        ASN1_OCTET_STRING_free(address);
        return *why = failure("subject alternative name"), false;
    }
    // `ip` owns `address` from here on, so freeing `ip` alone is enough if the push fails; after a
    // successful push `names` owns both.
    GENERAL_NAME_set0_value(ip, GEN_IPADD, address);
    if (sk_GENERAL_NAME_push(names.get(), ip) <= 0) {
        GENERAL_NAME_free(ip);
        return *why = failure("subject alternative name"), false;
    }
    // The extension stores an encoded copy, so `names` still frees its own list.
    if (X509_add1_ext_i2d(cert.get(), NID_subject_alt_name, names.get(), 0, X509V3_ADD_DEFAULT) != 1)
        return *why = failure("subject alternative name"), false;
    // Signed last, since the signature covers the fields set above. The call returns the
    // signature's length, not 1, on success.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        return *why = failure("signature"), false;
    const Bio certOut(BIO_new(BIO_s_mem()));
    const Bio keyOut(BIO_new(BIO_s_mem()));
    // PEM_write_bio_PrivateKey writes PKCS#8 ("PRIVATE KEY").
    if (!certOut || !keyOut || PEM_write_bio_X509(certOut.get(), cert.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return *why = failure("PEM"), false;
    *certPem = pemText(certOut.get());
    *keyPem = pemText(keyOut.get());
    return !certPem->isEmpty() && !keyPem->isEmpty();
}

} // namespace

bool writeSelfSignedCert(const QString &certPath, const QString &keyPath, int fromDays, int toDays, const QString &cn,
                         QString *error)
{
    QByteArray certPem;
    QByteArray keyPem;
    QString why;
    bool ok = make(fromDays, toDays, cn, &certPem, &keyPem, &why);
    if (ok && !writeFile(certPath, certPem))
        ok = false, why = QStringLiteral("cannot write ") + certPath;
    if (ok && !writeFile(keyPath, keyPem))
        ok = false, why = QStringLiteral("cannot write ") + keyPath;
    // The caller's string changes only on failure, and `error` may be null.
    if (!ok && error)
        *error = why;
    return ok;
}

} // namespace yd::test
