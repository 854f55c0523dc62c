#include "ssl_context_manager.h"

#include <fstream>
#include <memory>
#include <sstream>

#include <boost/asio/ip/address.hpp>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "log.h"

namespace yd_cloud {

namespace {
constexpr unsigned k_ext_type = 65330;

int ext_add(SSL *, unsigned, unsigned, const unsigned char **out, size_t *outlen, X509 *, size_t, int *, void *arg)
{
    auto *text = static_cast<std::string *>(arg);
    auto *copy = static_cast<unsigned char *>(OPENSSL_malloc(text->size() ? text->size() : 1));
    if (!copy)
        return -1;
    std::memcpy(copy, text->data(), text->size());
    *out = copy;
    *outlen = text->size();
    return 1;
}

void ext_free(SSL *, unsigned, unsigned, const unsigned char *out, void *)
{
    OPENSSL_free(const_cast<unsigned char *>(out));
}

int ext_data_index()
{
    static int idx = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr,
                                              [](void *, void *ptr, CRYPTO_EX_DATA *, int, long, void *) {
                                                  delete static_cast<std::string *>(ptr);
                                              });
    return idx;
}
} // namespace

ssl_context_manager &ssl_context_manager::instance()
{
    static ssl_context_manager m;
    return m;
}

ssl_context_manager::ssl_context_manager()
{
    std::ifstream f("/etc/ssl/certs/ca-certificates.crt", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    m_ca = ss.str();
}

std::string ssl_context_manager::ca_bundle() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ca;
}

void ssl_context_manager::set_ca_bundle(const std::string &pem)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ca = pem;
}

bool init_ssl_context(boost::asio::ssl::context &ctx, const std::string &host, const char *ca, size_t ca_len)
{
    SSL_CTX *native = ctx.native_handle();
    SSL_CTX_set_options(native, SSL_OP_ALL | SSL_OP_NO_COMPRESSION);
    // Anything older than TLS 1.2 is refused.
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    ctx.set_verify_mode(boost::asio::ssl::verify_peer);

    int added = 0;
    if (ca && ca_len) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(ca, int(ca_len)), BIO_free);
        STACK_OF(X509_INFO) *infos = PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr);
        if (infos) {
            X509_STORE *store = SSL_CTX_get_cert_store(native);
            for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
                X509_INFO *inf = sk_X509_INFO_value(infos, i);
                if (inf->x509 && X509_STORE_add_cert(store, inf->x509) == 1)
                    ++added;
                if (inf->crl)
                    X509_STORE_add_crl(store, inf->crl);
            }
            sk_X509_INFO_pop_free(infos, X509_INFO_free);
        }
    }

    ctx.set_verify_callback([host](bool preverified, boost::asio::ssl::verify_context &vctx) {
        if (!preverified)
            return false;
        X509_STORE_CTX *sctx = vctx.native_handle();
        if (X509_STORE_CTX_get_error_depth(sctx) > 0)
            return true;
        X509 *leaf = X509_STORE_CTX_get_current_cert(sctx);
        if (!leaf)
            return false;
        boost::system::error_code ec;
        boost::asio::ip::make_address(host, ec);
        if (!ec)
            return X509_check_ip_asc(leaf, host.c_str(), 0) == 1;
        return X509_check_host(leaf, host.data(), host.size(), 0, nullptr) == 1;
    });
    return added > 0;
}

bool add_client_extension(boost::asio::ssl::context &ctx, const std::string &text)
{
    if (text.empty())
        return false;
    SSL_CTX *native = ctx.native_handle();
    auto *kept = new std::string(text);
    SSL_CTX_set_ex_data(native, ext_data_index(), kept); // released with the context
    const unsigned contexts = SSL_EXT_CLIENT_HELLO | SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_3_SERVER_HELLO |
                              SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS | SSL_EXT_TLS1_3_CERTIFICATE |
                              SSL_EXT_TLS1_3_NEW_SESSION_TICKET;
    return SSL_CTX_add_custom_ext(native, k_ext_type, contexts, ext_add, ext_free, kept, nullptr, nullptr) == 1;
}

} // namespace yd_cloud
