#include "publish/system_certificates.h"

#include <mosquitto.h>

namespace konsivo {

int useSystemCertificates(mosquitto* mosq, const std::string&)
{
    // libmosquitto checks the broker's name itself.
    return mosquitto_int_option(mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
}

}  // namespace konsivo
