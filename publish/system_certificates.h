#pragma once
// The certificate authorities a TLS connection without CaFile trusts: the system's own. On Linux
// libmosquitto has OpenSSL read the system's CA folder; on Windows the authorities are the
// system's "ROOT" store (what certmgr shows as Trusted Root Certification Authorities), which
// OpenSSL does not read by itself, handed to the connection's TLS context.

#include <string>

struct mosquitto;

namespace konsivo {

// Sets the client up to trust the system's authorities and to check that the broker's
// certificate names host. A libmosquitto code (MOSQ_ERR_...).
int useSystemCertificates(mosquitto* mosq, const std::string& host);

}  // namespace konsivo
