/*
 * Runs the openssl command to write a key and a certificate valid for one day into the object's
 * temporary folder.
 */
#include "fakecms/TestCertificate.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace lumora::fakecms {

namespace {

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace

TestCertificate::TestCertificate() {
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
        Quoted(KeyFile()) + " -out " + Quoted(CertificateFile()) + " 2>/dev/null";
    // The exit status alone is not relied on; the certificate file must exist too, or construction
    // fails.
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(CertificateFile()))
        throw std::runtime_error("fake server: openssl could not make a test certificate");
}

}  // namespace lumora::fakecms
