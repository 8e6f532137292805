// The throwaway authority and the server certificates it issues, checked the way a TLS client checks them.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "Certificates.hpp"

namespace {

using webapp::CertificateAuthority;
using webapp::IssueServerCertificate;
using webapp::MakeAuthority;

struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};
using CertPtr = std::unique_ptr<X509, X509Free>;

CertPtr ReadCertificate(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    CertPtr cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    return cert;
}

// The OpenSSL verification result of a server certificate for host against the authority alone.
int Verify(const CertificateAuthority& ca, const std::string& serverPem, const std::string& host) {
    CertPtr root = ReadCertificate(ca.certPem);
    CertPtr leaf = ReadCertificate(serverPem);
    X509_STORE* store = X509_STORE_new();
    X509_STORE_add_cert(store, root.get());
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    X509_STORE_CTX_init(context, store, leaf.get(), nullptr);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context);
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    if (host.find_first_not_of("0123456789.") == std::string::npos) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    } else {
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
    }
    const int ok = X509_verify_cert(context);
    const int result = ok == 1 ? X509_V_OK : X509_STORE_CTX_get_error(context);
    X509_STORE_CTX_free(context);
    X509_STORE_free(store);
    return result;
}

// Whether both integers of the certificate's ECDSA signature take the curve's full 32 bytes, read from the
// signature's DER bytes: SEQUENCE { INTEGER r, INTEGER s }, each maybe led by a 0x00 sign byte.
bool FullLengthSignature(const std::string& pem) {
    CertPtr cert = ReadCertificate(pem);
    const ASN1_BIT_STRING* signature = nullptr;
    X509_get0_signature(&signature, nullptr, cert.get());
    const unsigned char* field = signature->data + 2;  // past the SEQUENCE's tag and one-byte length
    for (int half = 0; half < 2; ++half) {
        const int length = field[1];
        const unsigned char* value = field + 2;
        if (length - (value[0] == 0 ? 1 : 0) != 32)
            return false;
        field = value + length;
    }
    return true;
}

// About one ECDSA signature in a hundred has a half shorter than 32 bytes, which Wine's certificate
// checks reject; the authority re-signs those, so no certificate it makes has one.
TEST(Certificates, EverySignatureIsFullLength) {
    const CertificateAuthority ca = MakeAuthority("Test authority");
    EXPECT_TRUE(FullLengthSignature(ca.certPem));
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(FullLengthSignature(IssueServerCertificate(ca, {"app.kavelo.io"}).certPem)) << i;
}

TEST(Certificates, IssuedCertificateVerifiesForItsNamesAgainstTheAuthority) {
    const CertificateAuthority ca = MakeAuthority("Test authority");
    const auto server = IssueServerCertificate(ca, {"app.kavelo.io", "localhost", "127.0.0.1"});

    EXPECT_EQ(Verify(ca, server.certPem, "app.kavelo.io"), X509_V_OK);
    EXPECT_EQ(Verify(ca, server.certPem, "localhost"), X509_V_OK);
    EXPECT_EQ(Verify(ca, server.certPem, "127.0.0.1"), X509_V_OK);
    EXPECT_EQ(Verify(ca, server.certPem, "other.kavelo.io"), X509_V_ERR_HOSTNAME_MISMATCH);
}

TEST(Certificates, AnotherAuthorityDoesNotVouchForTheCertificate) {
    const CertificateAuthority ca = MakeAuthority("Test authority");
    const CertificateAuthority stranger = MakeAuthority("Test authority");
    const auto server = IssueServerCertificate(ca, {"app.kavelo.io"});

    EXPECT_NE(Verify(stranger, server.certPem, "app.kavelo.io"), X509_V_OK);
}

TEST(Certificates, ServerCertificateIsForServersOnlyAndValidNow) {
    const CertificateAuthority ca = MakeAuthority("Test authority");
    const auto server = IssueServerCertificate(ca, {"app.kavelo.io"});
    CertPtr leaf = ReadCertificate(server.certPem);
    ASSERT_TRUE(leaf);

    EXPECT_EQ(X509_check_purpose(leaf.get(), X509_PURPOSE_SSL_SERVER, 0), 1);
    EXPECT_EQ(X509_check_purpose(leaf.get(), X509_PURPOSE_SSL_CLIENT, 0), 0);
    EXPECT_EQ(X509_check_ca(leaf.get()), 0);
    EXPECT_LT(X509_cmp_current_time(X509_get0_notBefore(leaf.get())), 0);
    EXPECT_GT(X509_cmp_current_time(X509_get0_notAfter(leaf.get())), 0);
    EXPECT_NE(server.keyPem.find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
}

TEST(Certificates, MisuseIsRefusedClearly) {
    const CertificateAuthority ca = MakeAuthority("Test authority");

    EXPECT_THROW(IssueServerCertificate(ca, {}), std::invalid_argument);
    EXPECT_THROW(IssueServerCertificate(ca, {"app.kavelo.io", ""}), std::invalid_argument);
    EXPECT_THROW(IssueServerCertificate(CertificateAuthority{"not PEM", ca.keyPem}, {"app.kavelo.io"}),
                 std::runtime_error);
}

}  // namespace
