#pragma once
// For the Windows form of useSystemCertificates and its tests: the authorities of any store.

#include <windows.h>

#include <wincrypt.h>

#include <string>

struct mosquitto;

namespace konsivo {

// useSystemCertificates with the authorities of store (the system's ROOT store there; none
// trusts nothing).
int useStoreCertificates(mosquitto* mosq, const std::string& host, HCERTSTORE store);

}  // namespace konsivo
