#include <unistd.h>

#include <climits>

#include "publish/publish_config.h"

namespace konsivo {

std::string localHostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

}  // namespace konsivo
