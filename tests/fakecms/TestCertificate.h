#pragma once

#include <filesystem>

#include "support/TempFolder.h"

namespace lumora::fakecms {

// A throw-away self-signed certificate and key for 127.0.0.1, made with the openssl command in a
// temporary folder that goes with the object.
class TestCertificate {
public:
    TestCertificate();

    std::filesystem::path CertificateFile() const { return folder_.Path() / "certificate.pem"; }
    std::filesystem::path KeyFile() const { return folder_.Path() / "key.pem"; }

private:
    testing::TempFolder folder_;
};

}  // namespace lumora::fakecms
