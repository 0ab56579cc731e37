/*
 * Tests how ChannelAuthorization reads a file of read= and write= lines. It checks which contents
 * are valid, the passwords kept and the single error logged, and that a bare name is looked up
 * under OSKAVIROOT. It also checks the warning given when the file's mode lets group or others
 * read it. ScopedEnv sets OSKAVIROOT for a test and restores it afterwards.
 */
#include "dataserver/ChannelAuthorization.h"

#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using Oskavi::Util::ChannelAuthorization;
using LumivexTest::LogCapture;
using LumivexTest::TempDir;
using LumivexTest::WriteWholeFile;

const char* const kCategory = "Oskavi.Util.ChannelAuthorization";

// Sets or unsets an environment variable for the life of the object.
class ScopedEnv
{
public:
    // Records whether the variable was set and its old value, so the destructor can restore
    // exactly that state; a null value unsets it.
    ScopedEnv(const char* name, const char* value) : mName(name)
    {
        if (const char* old = std::getenv(name)) {
            mHad = true;
            mOld = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (mHad)
            setenv(mName.c_str(), mOld.c_str(), 1);
        else
            unsetenv(mName.c_str());
    }

private:
    std::string mName;
    bool mHad = false;
    std::string mOld;
};

TEST(ChannelAuthorization, ReadsTheTwoPasswordLines)
{
    TempDir dir;
    ScopedEnv root("OSKAVIROOT", nullptr);
    // As the cases require, comments and blank lines are skipped, a CR before the newline is
    // dropped, and a value may be empty or hold spaces. Two read= lines pass, the last one wins
    // and write stays empty. Three entries or one entry give "should contain 2 lines". An unknown
    // or capitalised key gives "wrong format". An invalid file leaves both passwords empty.
    const struct
    {
        const char* contents;
        bool valid;
        const char* readPassword;
        const char* writePassword;
        const char* error;
    } cases[] = {
        {"# passwords\n\nwrite=w secret\r\nread=r1\n", true, "r1", "w secret", nullptr},
        {"read=\nwrite=x\n", true, "", "x", nullptr},
        {"read=a\nread=b\n", true, "b", "", nullptr},
        {"read=a\nwrite=b\nread=c\n", false, "", "", "passwordfile should contain 2 lines"},
        {"read=a\n", false, "", "", "passwordfile should contain 2 lines"},
        {"read=a\npassword=b\n", false, "", "", "wrong format password file"},
        {"Read=a\nwrite=b\n", false, "", "", "wrong format password file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        const std::string path = dir.File("passwords");
        WriteWholeFile(path, c.contents);
        // Mode 0600 keeps the readable-by-others warning out of these cases, which all expect no
        // WARN.
        chmod(path.c_str(), 0600);
        LogCapture log;
        ChannelAuthorization authorization(path);
        EXPECT_EQ(authorization.IsValid(), c.valid);
        EXPECT_EQ(authorization.GetReadPassword(), c.readPassword);
        EXPECT_EQ(authorization.GetWritePassword(), c.writePassword);
        if (c.error)
            EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{std::string(kCategory) + ": " + c.error});
        else
            EXPECT_EQ(log.Count("ERROR"), 0u);
        EXPECT_EQ(log.Count("WARN"), 0u);
        // The passwords never reach the log, whatever happens.
        for (const std::string& line : log.Lines())
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
}

TEST(ChannelAuthorization, LooksUnderOskaviRootWhenTheNameIsNotFound)
{
    TempDir root;
    WriteWholeFile(root.File("keys"), "read=r\nwrite=w\n");
    chmod(root.File("keys").c_str(), 0600);
    TempDir work;
    // The working directory is empty, so "keys" can only be found under OSKAVIROOT.
    LumivexTest::ScopedWorkingDir inWork(work.Path());
    {
        ScopedEnv env("OSKAVIROOT", root.Path().c_str());
        ChannelAuthorization authorization("keys");
        EXPECT_TRUE(authorization.IsValid());
        EXPECT_EQ(authorization.GetWritePassword(), "w");
    }
    {
        ScopedEnv env("OSKAVIROOT", nullptr);
        LogCapture log;
        ChannelAuthorization authorization("keys");
        EXPECT_FALSE(authorization.IsValid());
        EXPECT_TRUE(log.Has("ERROR", kCategory, "Unable to open passwordfile keys"));
    }
    LogCapture log;
    ChannelAuthorization none("");
    EXPECT_FALSE(none.IsValid());
    EXPECT_TRUE(log.Has("ERROR", kCategory, "Need passwordfile"));
}

TEST(ChannelAuthorization, WarnsWhenOthersCanReadTheFile)
{
    TempDir dir;
    const std::string path = dir.File("passwords");
    WriteWholeFile(path, "read=r\nwrite=w\n");
    // Only 0600 passes without a warning; read access for group (0640) or for others (0604) warns.
    for (const mode_t mode : {0600, 0640, 0604}) {
        chmod(path.c_str(), mode);
        LogCapture log;
        ChannelAuthorization authorization(path);
        EXPECT_TRUE(authorization.IsValid());
        const bool warned = log.Has("WARN", kCategory, "Password file " + path + " is readable by others than its owner");
        EXPECT_EQ(warned, mode != 0600) << std::oct << mode;
    }
}

} // namespace
