#include "publish/credentials.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "platform/system_path_win32.h"
#include "publish/credentials_access_win32.h"
#include "publish/credentials_text.h"

namespace konsivo {

namespace {

// What reading or changing the file takes: its data, its attributes, its access list or owner.
constexpr ACCESS_MASK ReadRights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;
constexpr ACCESS_MASK WriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE |
    GENERIC_ALL | WRITE_DAC | WRITE_OWNER | DELETE;

struct OtherGroup {
    WELL_KNOWN_SID_TYPE sid;
    const char* name;
};
constexpr OtherGroup OtherGroups[] = {{WinWorldSid, "Everyone"},
                                      {WinAuthenticatedUserSid, "Authenticated Users"},
                                      {WinBuiltinUsersSid, "Users"}};

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle()
    {
        if (h != INVALID_HANDLE_VALUE && h != nullptr)
            CloseHandle(h);
    }
};

struct LocalMemory {
    void* p = nullptr;
    ~LocalMemory()
    {
        if (p)
            LocalFree(p);
    }
};

// The words of a system error code: the common ones as on Linux ("No such file or directory").
std::string systemText(DWORD code) { return systemError(code).message(); }

// "DOMAIN\user" where the account is known, else the SID as text.
std::string accountName(PSID sid)
{
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
        std::wstring full = domainSize > 0 ? std::wstring(domain) + L"\\" + name : name;
        return codePageText(full);
    }
    LPWSTR text = nullptr;
    if (ConvertSidToStringSidW(sid, &text)) {
        LocalMemory free{text};
        return codePageText(text);
    }
    return "an unknown account";
}

// The token's user and its owner for new objects (an administrator's files may belong to the
// Administrators group): the accounts a file of the program's own may belong to.
std::vector<std::vector<BYTE>> ownSids()
{
    std::vector<std::vector<BYTE>> sids;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return sids;
    Handle closer{token};
    for (TOKEN_INFORMATION_CLASS what : {TokenUser, TokenOwner}) {
        DWORD size = 0;
        GetTokenInformation(token, what, nullptr, 0, &size);
        std::vector<BYTE> buffer(size);
        if (size == 0 || !GetTokenInformation(token, what, buffer.data(), size, &size))
            continue;
        PSID sid = what == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                     : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
        const DWORD length = GetLengthSid(sid);
        const BYTE* bytes = static_cast<const BYTE*>(sid);
        sids.emplace_back(bytes, bytes + length);
    }
    return sids;
}

}  // namespace

std::string othersWithAccess(const ACL* dacl, bool present)
{
    if (!present || dacl == nullptr)
        return "everybody may read and write it (no access list)";
    ACL_SIZE_INFORMATION info{};
    if (!GetAclInformation(const_cast<ACL*>(dacl), &info, sizeof info, AclSizeInformation))
        return "its access list cannot be read";
    std::string found;
    for (const OtherGroup& group : OtherGroups) {
        BYTE sidBytes[SECURITY_MAX_SID_SIZE];
        DWORD sidSize = sizeof sidBytes;
        if (!CreateWellKnownSid(group.sid, nullptr, sidBytes, &sidSize))
            continue;
        ACCESS_MASK granted = 0;
        for (DWORD i = 0; i < info.AceCount; ++i) {
            void* ace = nullptr;
            if (!GetAce(const_cast<ACL*>(dacl), i, &ace))
                continue;
            const auto* header = static_cast<const ACE_HEADER*>(ace);
            if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
                continue;
            const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
            if (EqualSid(const_cast<DWORD*>(&allowed->SidStart), sidBytes))
                granted |= allowed->Mask;
        }
        const bool read = (granted & ReadRights) != 0;
        const bool write = (granted & WriteRights) != 0;
        if (!read && !write)
            continue;
        if (!found.empty())
            found += ", ";
        found += std::string(group.name) + " may " +
            (read && write ? "read and write"
                 : read    ? "read"
                           : "write") +
            " it";
    }
    return found;
}

std::variant<Credentials, std::string> readCredentials(const std::string& path)
{
    const std::string name = "credentials file " + path;
    // The checks are made on the open file itself, so the file that is read is the one checked.
    Handle file{CreateFileW(systemPath(path).c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE)
        return name + ": " + systemText(GetLastError());
    BY_HANDLE_FILE_INFORMATION about{};
    if (GetFileType(file.h) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.h, &about) ||
        (about.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return name + " is not a regular file";

    PSID owner = nullptr;
    PACL dacl = nullptr;
    LocalMemory descriptor;
    const DWORD rc = GetSecurityInfo(file.h, SE_FILE_OBJECT,
                                     OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                     nullptr, &dacl, nullptr, &descriptor.p);
    if (rc != ERROR_SUCCESS)
        return name + ": its security descriptor cannot be read: " + systemText(rc);
    BOOL present = FALSE, defaulted = FALSE;
    PACL listed = nullptr;
    GetSecurityDescriptorDacl(descriptor.p, &present, &listed, &defaulted);
    bool mine = false;
    const std::vector<std::vector<BYTE>> own = ownSids();
    for (const std::vector<BYTE>& sid : own)
        if (owner && EqualSid(owner, const_cast<BYTE*>(sid.data())))
            mine = true;
    if (!mine)
        return name + " belongs to " + (owner ? accountName(owner) : "nobody") + ", not to " +
            (own.empty() ? std::string("the account")
                         : accountName(const_cast<BYTE*>(own[0].data()))) +
            " that the program runs as";
    if (const std::string others = othersWithAccess(listed, present != FALSE); !others.empty())
        return name + " is open to others (" + others +
            "); it must be readable by its owner only (icacls \"" + path +
            "\" /inheritance:r /grant:r \"%USERNAME%:R\")";

    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.h, &size))
        return name + ": " + systemText(GetLastError());
    if (size.QuadPart > static_cast<LONGLONG>(MaxCredentialsFileSize))
        return name + " is too large for a user name and a password";
    std::string text(static_cast<std::size_t>(size.QuadPart) + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        DWORD n = 0;
        if (!ReadFile(file.h, text.data() + got, static_cast<DWORD>(text.size() - got), &n,
                      nullptr)) {
            const DWORD error = GetLastError();
            wipe(text);
            return name + ": " + systemText(error);
        }
        if (n == 0)
            break;
        got += n;
    }
    text.resize(got);
    return credentialsFromText(text, name);
}

}  // namespace konsivo
