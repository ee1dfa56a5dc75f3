#include "publish/system_certificates.h"

#include "publish/system_certificates_win32.h"

#include <windows.h>

#include <wincrypt.h>

#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace konsivo {

int useSystemCertificates(mosquitto* mosq, const std::string& host)
{
    HCERTSTORE roots = CertOpenSystemStoreW(0, L"ROOT");
    const int rc = useStoreCertificates(mosq, host, roots);
    if (roots)
        CertCloseStore(roots, 0);
    return rc;
}

int useStoreCertificates(mosquitto* mosq, const std::string& host, HCERTSTORE store)
{
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return MOSQ_ERR_TLS;
    // What libmosquitto sets on a context of its own: TLS 1.2 or later, no compression.
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION);
    X509_STORE* trusted = SSL_CTX_get_cert_store(context);
    if (store) {
        for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(store, nullptr); c != nullptr;
             c = CertEnumCertificatesInStore(store, c)) {
            const unsigned char* der = c->pbCertEncoded;
            if (X509* certificate = d2i_X509(nullptr, &der, static_cast<long>(c->cbCertEncoded))) {
                X509_STORE_add_cert(trusted, certificate);
                X509_free(certificate);
            }
        }
    }
    // The broker's certificate must be signed by one of them and name the broker as the address
    // gives it: its IP address, or its host name.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    X509_VERIFY_PARAM* check = SSL_CTX_get0_param(context);
    if (X509_VERIFY_PARAM_set1_ip_asc(check, host.c_str()) != 1)
        X509_VERIFY_PARAM_set1_host(check, host.c_str(), host.size());
    int rc = mosquitto_void_option(mosq, MOSQ_OPT_SSL_CTX, context);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_int_option(mosq, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0);
    // The client holds a reference of its own.
    SSL_CTX_free(context);
    return rc;
}

}  // namespace konsivo
