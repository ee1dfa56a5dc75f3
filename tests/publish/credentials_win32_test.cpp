// The credentials file's checks on Windows: its security descriptor (who besides its owner the
// access list lets in) and its two lines. Under Wine a file's access list stands for its POSIX
// mode bits: an Everyone entry for the bits of others, which is what the file cases set; the
// groups Users and Authenticated Users come in through the access lists made here in memory.

#include "publish/credentials.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <string>
#include <variant>

#include "publish/credentials_access_win32.h"
#include "support/temp_dir.h"
#include "tests/publish/credentials_read.h"

namespace konsivo {
namespace {

using konsivo::test::TempDir;
using konsivo::test::writeFile;

constexpr const char* Password = test::CredentialsPassword;
using test::refusal;

// The SID of the account the test runs as, in SDDL's form.
std::wstring userSid()
{
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    BYTE buffer[256];
    DWORD size = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size));
    CloseHandle(token);
    LPWSTR text = nullptr;
    EXPECT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text));
    std::wstring sid = text;
    LocalFree(text);
    return sid;
}

struct Descriptor {
    explicit Descriptor(const std::wstring& sddl)
    {
        EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
            sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
            << GetLastError();
    }
    ~Descriptor() { LocalFree(sd); }
    PSECURITY_DESCRIPTOR sd = nullptr;
};

TEST(PublishCredentials, TheAccessListLetsNoOtherPeopleIn)
{
    struct Case {
        const wchar_t* sddl;
        const char* others;  // "" taken
    };
    const Case cases[] = {
        // The owner, SYSTEM and the Administrators: what a file in a user's own folder has.
        {L"D:(A;;FA;;;OW)(A;;FA;;;SY)(A;;FA;;;BA)", ""},
        {L"D:(A;;FR;;;WD)", "Everyone may read it"},
        {L"D:(A;;0x1200a9;;;BU)", "Users may read it"},  // read and execute, as Windows gives it
        {L"D:(A;;FR;;;AU)", "Authenticated Users may read it"},
        {L"D:(A;;FW;;;BU)", "Users may write it"},
        {L"D:(A;;GA;;;WD)", "Everyone may read and write it"},
        {L"D:(A;;0x1;;;AU)", "Authenticated Users may read it"},  // FILE_READ_DATA alone
        {L"D:(A;;FR;;;WD)(A;;FR;;;BU)", "Everyone may read it, Users may read it"},
        // What applies to a folder's files only, what is denied, and what reads no data.
        {L"D:(A;OICIIO;FR;;;WD)(A;;FA;;;OW)", ""},
        {L"D:(D;;FA;;;WD)(A;;FA;;;OW)", ""},
        {L"D:(A;;0x100000;;;WD)", ""},  // SYNCHRONIZE
        {L"D:(A;;FR;;;IU)", ""},  // another group than those three
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sddl, c.sddl + wcslen(c.sddl)));
        Descriptor d(c.sddl);
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        ASSERT_TRUE(GetSecurityDescriptorDacl(d.sd, &present, &dacl, &defaulted));
        EXPECT_EQ(othersWithAccess(dacl, present != FALSE), c.others);
    }
    // No access list at all (a null DACL) lets everybody in.
    EXPECT_EQ(othersWithAccess(nullptr, true), "everybody may read and write it (no access list)");
    EXPECT_EQ(othersWithAccess(nullptr, false), "everybody may read and write it (no access list)");
}

// The file's own descriptor, set as an integrator sets it (icacls, the Security tab).
TEST(PublishCredentials, OnlyAFileOfItsOwnersOwnIsRead)
{
    TempDir dir;
    const std::string path = dir.file("broker.cred");
    const std::wstring me = userSid();
    struct Case {
        std::wstring sddl;
        bool read;
    };
    const Case cases[] = {
        {L"D:P(A;;FA;;;" + me + L")", true},
        {L"D:P(A;;FA;;;" + me + L")(A;;FA;;;SY)", true},
        {L"D:P(A;;FA;;;" + me + L")(A;;FR;;;WD)", false},
        {L"D:P(A;;FA;;;" + me + L")(A;;FA;;;WD)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sddl.begin(), c.sddl.end()));
        writeFile(path, std::string("plant\r\n") + Password + "\r\n");
        Descriptor d(c.sddl);
        const std::wstring wide(path.begin(), path.end());
        ASSERT_TRUE(SetFileSecurityW(wide.c_str(), DACL_SECURITY_INFORMATION, d.sd))
            << GetLastError();
        const auto r = readCredentials(path);
        if (c.read) {
            ASSERT_TRUE(std::holds_alternative<Credentials>(r)) << refusal(r);
            EXPECT_EQ(std::get<Credentials>(r).user, "plant");
            EXPECT_EQ(std::get<Credentials>(r).password, Password);
        } else {
            const std::string why = refusal(r);
            EXPECT_EQ(
                why.rfind("credentials file " + path + " is open to others (Everyone may ", 0), 0u)
                << why;
            EXPECT_NE(why.find("); it must be readable by its owner only"), std::string::npos)
                << why;
            EXPECT_EQ(why.find(Password), std::string::npos);
        }
    }
    EXPECT_NE(refusal(readCredentials(dir.file("none"))).find("No such file"), std::string::npos)
        << refusal(readCredentials(dir.file("none")));
    EXPECT_NE(refusal(readCredentials(dir.path())).find("not a regular file"), std::string::npos)
        << refusal(readCredentials(dir.path()));
}

TEST(PublishCredentials, TheFilesLines)
{
    TempDir dir;
    const std::string path = dir.file("broker.cred");
    const std::wstring wide(path.begin(), path.end());
    const Descriptor ownerOnly(L"D:P(A;;FA;;;" + userSid() + L")");
    struct Case {
        const char* text;
        const char* user;  // nullptr: refused
        const char* refusal;
    };
    const Case cases[] = {
        {"plant\r\nPa55-w0rd\r\n", "plant", ""},
        {"plant\nPa55-w0rd", "plant", ""},
        {"\r\nPa55-w0rd\r\n", nullptr, "holds no user name"},
        {"plant\r\n\r\n", nullptr, "holds no password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(path, c.text);
        ASSERT_TRUE(SetFileSecurityW(wide.c_str(), DACL_SECURITY_INFORMATION, ownerOnly.sd));
        const auto r = readCredentials(path);
        if (c.user) {
            ASSERT_TRUE(std::holds_alternative<Credentials>(r)) << refusal(r);
            EXPECT_EQ(std::get<Credentials>(r).user, c.user);
            EXPECT_EQ(std::get<Credentials>(r).password, Password);
        } else {
            EXPECT_NE(refusal(r).find(c.refusal), std::string::npos) << refusal(r);
        }
    }
    writeFile(path, "plant\n" + std::string(5000, 'x') + "\n");
    ASSERT_TRUE(SetFileSecurityW(wide.c_str(), DACL_SECURITY_INFORMATION, ownerOnly.sd));
    EXPECT_NE(refusal(readCredentials(path)).find("too large"), std::string::npos);
}

}  // namespace
}  // namespace konsivo
