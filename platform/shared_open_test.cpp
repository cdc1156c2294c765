#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"
#include "test_support/platform_helpers.h"

namespace platform {
namespace {

using kestrel_test::HelperProcess;
using kestrel_test::OnWindows;
using kestrel_test::ScopedEnv;
using kestrel_test::ScratchDirectory;

constexpr const char* kFile = "C:\\NODELIST\\NODELIST.FDX";

class SharedOpenTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Write("nodelist/nodelist.fdx", "index bytes"); }

  // Starts a second process that opens the file and keeps it open; its open must succeed.
  std::unique_ptr<HelperProcess> Hold(const char* mode, const char* share) {
    auto helper =
        std::make_unique<HelperProcess>(std::vector<std::string>{"hold", mode, share, kFile});
    EXPECT_TRUE(helper->started());
    EXPECT_EQ(helper->ReadLine(), "0") << "the helper's own open of " << mode << " " << share;
    return helper;
  }

  // Opens here and returns 0 or the error number, closing again on success.
  static int OpenHere(const char* mode, Share share) {
    errno = 0;
    std::FILE* file = OpenShared(kFile, mode, share);
    if (file == nullptr) return errno;
    std::fclose(file);
    return 0;
  }

  ScratchDirectory dir_;
  ScopedEnv drive_{"KESTREL_DRIVE_C", dir_.path()};
};

TEST_F(SharedOpenTest, ReadsAndWritesThroughDosPaths) {
  std::FILE* out = OpenShared("C:\\OUTBOUND.TXT", "wb", Share::DenyWrite);
  ASSERT_NE(out, nullptr);
  std::fputs("USER line\r\n", out);
  std::fclose(out);
  EXPECT_EQ(dir_.Read("OUTBOUND.TXT"), "USER line\r\n");

  std::FILE* in = OpenShared("c:/nodelist/NODELIST.fdx", "rb", Share::DenyNone);
  ASSERT_NE(in, nullptr);
  char text[32] = "";
  EXPECT_NE(std::fgets(text, sizeof text, in), nullptr);
  std::fclose(in);
  EXPECT_STREQ(text, "index bytes");
}

TEST_F(SharedOpenTest, RefusesBadModesMissingFilesAndDirectories) {
  struct Case {
    const char* path;
    const char* mode;
    int error;
  } cases[] = {
      {kFile, "x", EINVAL},
      {kFile, "", EINVAL},
      {kFile, "rq", EINVAL},
      {kFile, nullptr, EINVAL},
      {"C:\\NODELIST\\NONE.FDX", "rb", ENOENT},
      {"Q:\\NODELIST.FDX", "rb", ENOENT},
      {"C:\\NODELIST", "rb", EISDIR},
      {"C:\\NODELIST", "wb", EISDIR},
  };
  ScopedEnv unmapped{"KESTREL_DRIVE_Q", std::nullopt};
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(OpenShared(c.path, c.mode, Share::DenyWrite), nullptr) << c.path << " " << c.mode;
    EXPECT_EQ(errno, c.error) << c.path << " " << (c.mode ? c.mode : "(null)");
  }
}

TEST_F(SharedOpenTest, DenyWriteAgainstAnotherProcess) {
  struct Case {
    const char* heldMode;
    const char* heldShare;
    const char* mode;
    Share share;
    int error;
    int windowsError = error;
  } cases[] = {
      // Readers that deny writing share the file; a writer is shut out, both ways round.
      {"rb", "deny-write", "rb", Share::DenyWrite, 0},
      {"rb", "deny-write", "wb", Share::DenyWrite, EACCES},
      {"rb", "deny-write", "r+b", Share::DenyWrite, EACCES},
      {"wb", "deny-write", "rb", Share::DenyWrite, EACCES},
      {"wb", "deny-write", "wb", Share::DenyWrite, EACCES},
      // Deny-none takes no lock and is stopped by none.
      {"wb", "deny-write", "rb", Share::DenyNone, 0},
      {"rb", "deny-none", "wb", Share::DenyWrite, 0},
      // Windows refuses a deny-write open while another process writes the file, whatever
      // that one shares; the advisory locks of POSIX systems see no lock to conflict with.
      {"wb", "deny-none", "rb", Share::DenyWrite, 0, EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.heldMode) + " " + c.heldShare + " then " + c.mode);
    dir_.Write("nodelist/nodelist.fdx", "index bytes");
    auto helper = Hold(c.heldMode, c.heldShare);
    EXPECT_EQ(OpenHere(c.mode, c.share), OnWindows() ? c.windowsError : c.error);
    helper->Wait();
    EXPECT_EQ(OpenHere(c.mode, c.share), 0) << "after the other process closed the file";
  }
}

TEST_F(SharedOpenTest, RefusedWritingOpenLeavesTheFileIntact) {
  auto reader = Hold("rb", "deny-write");
  EXPECT_EQ(OpenHere("wb", Share::DenyWrite), EACCES);
  EXPECT_EQ(dir_.Read("nodelist/nodelist.fdx"), "index bytes");
  reader->Wait();
  EXPECT_EQ(OpenHere("wb", Share::DenyWrite), 0);
  EXPECT_EQ(dir_.Read("nodelist/nodelist.fdx"), "");
}

// A program that asks for no sharing mode (a plain fopen) is bound by deny-write on Windows,
// where the modes are the system's, and not on POSIX systems, where they are advisory locks.
TEST_F(SharedOpenTest, APlainWriterIsShutOutOnlyWhereSharingIsTheSystems) {
  std::FILE* mine = OpenShared(kFile, "rb", Share::DenyWrite);
  ASSERT_NE(mine, nullptr);
  std::string host;
  ASSERT_EQ(ResolvePath(kFile, host), 0);
  const int shutOut = OnWindows() ? EACCES : 0;
  HelperProcess writer({"plain", "r+b", host});
  EXPECT_EQ(writer.ReadLine(), std::to_string(shutOut));
  writer.Wait();
  HelperProcess reader({"plain", "rb", host});
  EXPECT_EQ(reader.ReadLine(), "0") << "reading is shared";
  reader.Wait();
  std::fclose(mine);
  EXPECT_EQ(dir_.Read("nodelist/nodelist.fdx"), "index bytes");
}

TEST_F(SharedOpenTest, LockEndsWithTheStream) {
  std::FILE* mine = OpenShared(kFile, "wb", Share::DenyWrite);
  ASSERT_NE(mine, nullptr);
  HelperProcess blocked({"hold", "rb", "deny-write", kFile});
  EXPECT_EQ(blocked.ReadLine(), std::to_string(EACCES));
  blocked.Wait();
  std::fclose(mine);
  auto after = Hold("rb", "deny-write");
}

}  // namespace
}  // namespace platform
