#include "platform/file_identity.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/platform.h"
#include "platform/put_in_place.h"
#include "test_support/platform_helpers.h"

namespace platform {
namespace {

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The identity of an open file is that of its path until the path names another file, or the
// file takes other contents; a missing file is told apart by its error.
TEST(FileIdentity, TellsAReplacedOrRewrittenFile) {
  kestrel_test::ScratchDirectory dir;
  const std::string path = dir / "NODELIST.FDX";
  struct Case {
    const char* name;
    void (*change)(const std::string& path, const std::string& other);
    bool changed;
  } cases[] = {
      {"nothing", [](const std::string&, const std::string&) {}, false},
      {"renamed over",
       [](const std::string& p, const std::string& o) { std::filesystem::rename(o, p); }, true},
      {"rewritten in place",
       [](const std::string& p, const std::string&) {
         std::ofstream(p, std::ios::binary | std::ios::app) << "more";
       },
       true},
  };
  for (const Case& c : cases) {
    Write(path, "index");
    Write(dir / "other", "index");
    std::FILE* stream = OpenShared(path.c_str(), "rb", Share::DenyNone);
    ASSERT_NE(stream, nullptr);
    const FileIdentity opened = IdentityOf(stream);
    EXPECT_EQ(opened.error, 0) << c.name;
    EXPECT_EQ(opened, IdentityOf(path.c_str())) << c.name;
    EXPECT_EQ(opened.size, 5) << c.name;
    std::fclose(stream);  // Windows renames over no open file
    c.change(path, dir / "other");
    EXPECT_EQ(IdentityOf(path.c_str()) != opened, c.changed) << c.name;
  }
  EXPECT_EQ(IdentityOf((dir / "missing").c_str()).error, ENOENT);
}

// A file put in place replaces the old one under its name; the staged name is gone.
TEST(PutInPlace, ReplacesTheFileInOneStep) {
  kestrel_test::ScratchDirectory dir;
  Write(dir / "USERLIST.FDX", "old");
  Write(dir / "staged", "new");
  EXPECT_EQ(PutInPlace((dir / "staged").c_str(), (dir / "USERLIST.FDX").c_str()), 0);
  std::ifstream in(dir / "USERLIST.FDX", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "new");
  EXPECT_FALSE(std::filesystem::exists(dir / "staged"));
  EXPECT_EQ(SyncDirectory(dir.path().c_str()), 0);
  errno = 0;
  EXPECT_EQ(PutInPlace((dir / "none").c_str(), (dir / "USERLIST.FDX").c_str()), ENOENT);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace platform
