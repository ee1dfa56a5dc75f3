#pragma once
// What the credentials suites of both systems share: the password their files hold and the
// refusal a read gave, "" when it gave the credentials.

#include <string>
#include <variant>

#include "publish/credentials.h"

namespace konsivo::test {

constexpr const char* CredentialsPassword = "Pa55-w0rd";

inline std::string refusal(const std::variant<Credentials, std::string>& r)
{
    return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : "";
}

}  // namespace konsivo::test
