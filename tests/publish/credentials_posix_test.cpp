// The credentials file's checks on POSIX: its mode and owner, and its two lines.

#include "publish/credentials.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"
#include "tests/publish/credentials_read.h"

namespace konsivo {
namespace {

using konsivo::test::TempDir;
using konsivo::test::writeFile;

constexpr const char* Password = test::CredentialsPassword;
using test::refusal;

TEST(PublishCredentials, OnlyAFileOfItsOwnersOwnIsRead)
{
    TempDir dir;
    const std::string path = dir.file("broker.cred");
    struct Case {
        mode_t mode;
        bool read;
    };
    const Case cases[] = {{0600, true},  {0400, true},  {0644, false}, {0640, false},
                          {0604, false}, {0620, false}, {0602, false}, {0660, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode));
        // Made anew: the last case's file may be one its owner cannot write (0400).
        ::unlink(path.c_str());
        writeFile(path, std::string("plant\n") + Password + "\n");
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        const auto r = readCredentials(path);
        if (c.read) {
            ASSERT_TRUE(std::holds_alternative<Credentials>(r)) << refusal(r);
            EXPECT_EQ(std::get<Credentials>(r).user, "plant");
            EXPECT_EQ(std::get<Credentials>(r).password, Password);
        } else {
            EXPECT_NE(refusal(r).find("is open to others"), std::string::npos) << refusal(r);
            EXPECT_EQ(refusal(r).find(Password), std::string::npos);
        }
    }
    EXPECT_NE(refusal(readCredentials(dir.file("none"))).find("No such file"), std::string::npos);
    EXPECT_NE(refusal(readCredentials(dir.path())).find("not a regular file"), std::string::npos);
}

// Another user's file, however private, may name another account.
TEST(PublishCredentials, AnotherUsersFileIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    TempDir dir;
    const std::string path = dir.file("broker.cred");
    writeFile(path, std::string("plant\n") + Password + "\n");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    const std::string why = refusal(readCredentials(path));
    EXPECT_NE(why.find("belongs to user 65534"), std::string::npos) << why;
    EXPECT_EQ(why.find(Password), std::string::npos);
}

TEST(PublishCredentials, TheFilesLines)
{
    TempDir dir;
    const std::string path = dir.file("broker.cred");
    struct Case {
        const char* text;
        const char* user;  // nullptr: refused
        const char* password;
        const char* refusal;
    };
    const Case cases[] = {
        {"plant\nPa55-w0rd\n", "plant", Password, ""},
        {"plant\r\nPa55-w0rd\r\n", "plant", Password, ""},
        {"plant\nPa55-w0rd", "plant", Password, ""},
        {"plant\npass word with blanks \n", "plant", "pass word with blanks ", ""},
        {"", nullptr, nullptr, "holds no user name"},
        {"\nPa55-w0rd\n", nullptr, nullptr, "holds no user name"},
        {"plant\n", nullptr, nullptr, "holds no password"},
        {"plant\n\n", nullptr, nullptr, "holds no password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(path, c.text);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        const auto r = readCredentials(path);
        if (c.user) {
            ASSERT_TRUE(std::holds_alternative<Credentials>(r)) << refusal(r);
            EXPECT_EQ(std::get<Credentials>(r).user, c.user);
            EXPECT_EQ(std::get<Credentials>(r).password, c.password);
        } else {
            EXPECT_NE(refusal(r).find(c.refusal), std::string::npos) << refusal(r);
        }
    }
}

}  // namespace
}  // namespace konsivo
