/*
 * Checks IsLocalDisk and PrivateTempFolder against the real file system, working inside a
 * TempFolder. The Windows and POSIX halves each define a PrivateTempFolderTest fixture, of which
 * one is compiled. Its SetUp saves the environment variables that steer PrivateTempFolder and
 * points them at root_, the tests then plant files, links or open permissions where the folder
 * belongs, and TearDown restores the variables. Protection is read back from the system, through
 * access lists on Windows and lstat modes elsewhere, and cases that the system or user can't set
 * up are skipped.
 */
#include "platform/Files.h"

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>

#include "platform/win32/Win32Security.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace orv {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

struct DiskCase {
  const char* path;
  bool local;
};

// Text that names no absolute path on this system.
const DiskCase kNoPathCases[] = {
    {"http://host/a.avi", false},
    {"dvd://1", false},
    {"relative/a.avi", false},
    {"", false},
};

#ifdef _WIN32
// The files needn't exist, but the first three rows expect drive C to be a local disk.
const DiskCase kSystemCases[] = {
    {"C:\\windows\\a.avi", true},
    {"c:/not/yet/there.avi", true},  // judged by its drive
    {"\\\\?\\C:\\windows\\a.avi", true},
    {"\\\\server\\share\\a.avi", false},
    {"//server/share/a.avi", false},
    {"\\\\?\\UNC\\server\\share\\a.avi", false},
    {"C:a.avi", false},  // relative to the drive's current folder
    {"\\a.avi", false},  // no drive
};
#else
const DiskCase kSystemCases[] = {
    {"/dev/shm/x.avi", true},      // tmpfs
    {"/proc/self/status", false},  // neither disk nor memory
};
#endif

TEST(IsLocalDiskTest, JudgesByTheDiskThatHoldsThePath) {
  // Both expectations on this folder need the system's temporary folder to lie on a local disk or
  // in memory.
  TempFolder folder;
  EXPECT_TRUE(IsLocalDisk(folder.Write("a.avi", "")));
  EXPECT_TRUE(IsLocalDisk(folder.File("not/yet/there.avi")));  // judged by its folder
  for (const DiskCase& row : kNoPathCases) EXPECT_EQ(IsLocalDisk(row.path), row.local) << row.path;
  for (const DiskCase& row : kSystemCases) EXPECT_EQ(IsLocalDisk(row.path), row.local) << row.path;
}

#ifdef _WIN32
TEST(IsLocalDiskTest, ADriveThatDoesNotExistIsNotLocal) {
  const DWORD drives = ::GetLogicalDrives();
  for (char letter = 'Z'; letter >= 'D'; --letter) {
    // Bit 0 of the mask stands for A, so D is bit 3 and Z is bit 25. The first free letter from
    // the end is enough; A to C are not tried.
    if ((drives & (1u << (letter - 'A'))) == 0) {
      EXPECT_FALSE(IsLocalDisk(std::string(1, letter) + ":\\a.avi"));
      return;
    }
  }
  GTEST_SKIP() << "every drive letter is taken";
}

// The private folder lives under the temporary folder the system gives, which follows TMP.
class PrivateTempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const wchar_t* name : {L"TMP", L"TEMP"}) {
      wchar_t value[MAX_PATH + 1];
      const DWORD length = ::GetEnvironmentVariableW(name, value, MAX_PATH + 1);
      // The old value must be saved before the variable is overwritten. An unset variable has
      // length 0 and is stored as an empty string, which TearDown takes as the sign to delete it.
      saved_.emplace_back(name, length > 0 && length <= MAX_PATH ? value : L"");
      ::SetEnvironmentVariableW(name, Widen(root_.Path()).c_str());
    }
  }
  void TearDown() override {
    // A null value removes the variable instead of setting it to an empty text.
    for (const auto& [name, value] : saved_) {
      ::SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    }
  }
  static fs::path Utf8Path(const std::string& utf8) {
    // A path built from char8_t is decoded as UTF-8, whereas one built from plain char would use
    // the system's code page.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
  }
  fs::path Expected() const { return fs::path(root_.Path()) / "orvane"; }

  // The folder's owner and access list, as the system keeps them.
  struct Protection {
    // The defaults are the failing answers, so a folder whose security can't be read fails the
    // expectations.
    bool owned_by_user = false;
    bool list_protected = false;
    int entries = 0;
    bool only_the_user = false;  // every entry grants, and only to this user
  };
  static Protection Read(const fs::path& folder) {
    // `owner` and `list` will point into the descriptor, so it may be freed only after the last
    // entry has been compared.
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    Protection result;
    if (::GetNamedSecurityInfoW(folder.wstring().c_str(), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
      return result;
    }
    std::vector<unsigned char> user = win32::CurrentUserSid();
    result.owned_by_user = owner != nullptr && ::EqualSid(owner, user.data());
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    // Protected means that entries of the parent folder are not inherited.
    result.list_protected = (control & SE_DACL_PROTECTED) != 0;
    // A missing list grants everyone access and so counts as false. An empty list leaves this true
    // with 0 entries, which is why the test also asks for at least one entry.
    result.only_the_user = list != nullptr;
    if (list != nullptr) {
      result.entries = list->AceCount;
      for (DWORD i = 0; i < list->AceCount; ++i) {
        void* entry = nullptr;
        ::GetAce(list, i, &entry);
        const auto* header = static_cast<ACE_HEADER*>(entry);
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        // The type is tested first, because only an allowing entry is known to have its SID at
        // SidStart. The SID is stored in place, so the address of that field is the SID's address.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE ||
            !::EqualSid(const_cast<DWORD*>(&allowed->SidStart), user.data())) {
          result.only_the_user = false;
        }
      }
    }
    ::LocalFree(descriptor);
    return result;
  }

  // Whether a folder made with a list of this user alone reads back so.
  bool KeepsAccessLists() const {
    // Tries the system itself, without PrivateTempFolder, so that a system which doesn't keep
    // lists can be told from a folder made with the wrong list.
    const fs::path probe = fs::path(root_.Path()) / "probe";
    win32::UserOnlySecurity security(/*inherit=*/true);
    if (!::CreateDirectoryW(probe.wstring().c_str(), security.attributes())) return false;
    const Protection protection = Read(probe);
    ::RemoveDirectoryW(probe.wstring().c_str());
    return protection.list_protected && protection.only_the_user;
  }

  TempFolder root_;
  std::vector<std::pair<std::wstring, std::wstring>> saved_;
};

TEST_F(PrivateTempFolderTest, MakesAFolderOnlyThisUserCanEnterAndReusesIt) {
  const std::optional<std::string> folder = PrivateTempFolder();
  ASSERT_TRUE(folder);
  // The closing separator lets callers append a file name directly, as the check for "kept" does.
  EXPECT_EQ(folder->back(), '\\');
  // The folder under the system's temporary folder, whatever spelling each path uses.
  const fs::path marker = root_.Write("orvane/kept", "");
  // Written through one path and found through the other, the file proves that both name the same
  // folder, which comparing the texts could not.
  EXPECT_TRUE(fs::exists(Utf8Path(*folder + "kept")));
  EXPECT_TRUE(Read(Expected()).owned_by_user);
  const bool lists_kept = KeepsAccessLists();
  if (lists_kept) {
    const Protection protection = Read(Expected());
    EXPECT_TRUE(protection.list_protected);
    EXPECT_GE(protection.entries, 1);
    EXPECT_TRUE(protection.only_the_user);
    // Someone opened it up for everybody (no list at all): it is closed again.
    EXPECT_EQ(
        ::SetNamedSecurityInfoW(const_cast<wchar_t*>(Expected().wstring().c_str()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr),
        static_cast<DWORD>(ERROR_SUCCESS));
  }
  // Reused as it is, with what it holds.
  EXPECT_EQ(PrivateTempFolder(), folder);
  // The file would be gone if the second call had deleted the folder and made a new one.
  EXPECT_TRUE(fs::exists(marker));
  if (lists_kept) {
    // Read again, since the list was removed in between: these checks show that the second call
    // put it back.
    const Protection protection = Read(Expected());
    EXPECT_TRUE(protection.list_protected);
    EXPECT_TRUE(protection.only_the_user);
  } else {
    GTEST_SKIP() << "this system derives a folder's access list from other things than the one "
                    "it was given (wine: the POSIX mode bits); the list went unchecked";
  }
}

TEST_F(PrivateTempFolderTest, RefusesAFileOrALinkInItsPlace) {
  root_.Write("orvane", "not a folder");
  EXPECT_EQ(PrivateTempFolder(), std::nullopt);

  // The file has to go first, as the link needs the same name.
  fs::remove(Expected());
  const fs::path elsewhere = fs::path(root_.Path()) / "elsewhere";
  fs::create_directory(elsewhere);
  // Some systems report a link made that is not there (wine makes none).
  const bool made = ::CreateSymbolicLinkW(Expected().wstring().c_str(), elsewhere.wstring().c_str(),
                                          SYMBOLIC_LINK_FLAG_DIRECTORY);
  // These attributes describe the link itself, not its target, so the reparse bit shows whether a
  // link really stands there.
  const DWORD attributes = ::GetFileAttributesW(Expected().wstring().c_str());
  if (!made || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "no folder links here";
  }
  EXPECT_EQ(PrivateTempFolder(), std::nullopt);
}
#else
class PrivateTempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // All four are cleared, so that the developer's own runtime, cache or home folder can't be
    // chosen and changed by a test. Only TMPDIR is then set again.
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME", "TMPDIR"}) {
      // The value is copied into saved_ before unsetenv, after which the pointer from getenv may
      // no longer be used.
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      ::unsetenv(name);
    }
    ::setenv("TMPDIR", root_.Path().c_str(), 1);
  }
  void TearDown() override {
    // Clearing all four first also removes variables that a test set but that were unset before;
    // saved_ holds only those that had a value.
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME", "TMPDIR"}) {
      ::unsetenv(name);
    }
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  std::string Expected() const {
    // The user's id is part of the name, since users can share this parent folder: id 1000 gives
    // "orvane-1000/".
    return root_.Path() + "orvane-" + std::to_string(::getuid()) + "/";
  }
  // Without the closing slash the name means the link itself. With it, lstat would follow the
  // link, and a link or file could not be created under it.
  std::string Shared() const { return Expected().substr(0, Expected().size() - 1); }
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    // lstat doesn't follow a link, so a link is never mistaken for the folder it points to. A
    // missing path gives 0, which fails both the S_ISDIR and the 0700 checks.
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
  }

  TempFolder root_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(PrivateTempFolderTest, MakesAFolderOnlyThisUserCanEnter) {
  EXPECT_EQ(PrivateTempFolder(), Expected());
  EXPECT_EQ(Mode(Expected()) & 0777, 0700u);

  ::chmod(Expected().c_str(), 0777);  // someone opened it up: closed again
  EXPECT_EQ(PrivateTempFolder(), Expected());
  EXPECT_EQ(Mode(Expected()) & 0777, 0700u);

  const std::string runtime = root_.File("runtime");
  std::filesystem::create_directory(runtime);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // The runtime folder is preferred although TMPDIR is still set, and the name there carries no
  // user id.
  EXPECT_EQ(PrivateTempFolder(), runtime + "/orvane/");
}

TEST_F(PrivateTempFolderTest, ReplacesALinkOrAFileOfThisUserInItsPlace) {
  const std::string elsewhere = root_.File("elsewhere");
  std::filesystem::create_directory(elsewhere);
  std::filesystem::create_directory_symlink(elsewhere, Shared());
  // Unlike on Windows, where a link or file makes the call fail, one that belongs to this user is
  // replaced.
  EXPECT_EQ(PrivateTempFolder(), Expected());
  EXPECT_TRUE(S_ISDIR(Mode(Shared())));
  EXPECT_EQ(Mode(Shared()) & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::is_directory(elsewhere));  // the link's target stays

  // Clears the folder just made, which works because it is empty, so that a plain file can take
  // the name.
  std::filesystem::remove(Shared());
  root_.Write("orvane-" + std::to_string(::getuid()), "not a folder");
  EXPECT_EQ(PrivateTempFolder(), Expected());
  EXPECT_TRUE(S_ISDIR(Mode(Shared())));
}

// Another user who makes the shared name first must not switch the single instance off: the
// user's own cache folder takes its place, the same for every copy of this user.
struct ForeignCase {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  bool link;        // the other user's thing is a link to a folder of ours, else a folder
  bool cache_home;  // XDG_CACHE_HOME is set, else only HOME
};

class ForeignTempFolderTest : public PrivateTempFolderTest,
                              public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignTempFolderTest, IsNeverUsedAndTheCacheFolderTakesItsPlace) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to give files away";
  // Root runs this test, so any id other than 0 would serve as the other user.
  constexpr uid_t kNobody = 65534;
  const std::string ours = root_.File("ours");
  std::filesystem::create_directory(ours);
  if (GetParam().link) {
    std::filesystem::create_directory_symlink(ours, Shared());
  } else {
    std::filesystem::create_directory(Shared());
    ::chmod(Shared().c_str(), 0777);
  }
  // lchown changes the link itself; chown would follow it and give `ours` away instead. Without
  // the foreign owner the case would test nothing, hence the assertion.
  ASSERT_EQ(::lchown(Shared().c_str(), kNobody, kNobody), 0);
  std::string cache;
  if (GetParam().cache_home) {
    // The folder isn't created here, so PrivateTempFolder has to make the whole path. The variable
    // gets a closing slash, yet the expected result has a single one, and the space in the name
    // must survive.
    cache = root_.File("cache home");
    ::setenv("XDG_CACHE_HOME", (cache + "/").c_str(), 1);
  } else {
    std::filesystem::create_directory(root_.File("home"));
    ::setenv("HOME", root_.File("home").c_str(), 1);
    // Only "home" exists; ".cache" below it is the default place when XDG_CACHE_HOME is unset.
    cache = root_.File("home/.cache");
  }

  const std::optional<std::string> folder = PrivateTempFolder();
  EXPECT_EQ(folder, cache + "/orvane/run/");
  EXPECT_EQ(Mode(cache + "/orvane/run") & 0777, 0700u);
  EXPECT_TRUE(S_ISDIR(Mode(cache + "/orvane/run")));
  EXPECT_EQ(PrivateTempFolder(), folder);  // every copy finds the same one
  // The other user's thing is left as it was.
  EXPECT_EQ(GetParam().link, S_ISLNK(Mode(Shared())));
  // In the link case this shows that nothing was created through the foreign link.
  EXPECT_TRUE(std::filesystem::is_empty(ours));
}

INSTANTIATE_TEST_SUITE_P(Things, ForeignTempFolderTest,
                         ::testing::Values(ForeignCase{"FolderWithCacheHome", false, true},
                                           ForeignCase{"LinkWithHomeOnly", true, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(PrivateTempFolderTest, SaysOnceWhenNoFolderOfThisUserCanBeHad) {
  // A plain file stands where parent folders are expected, so nothing can be created below it,
  // even by root. SetUp has already unset XDG_RUNTIME_DIR and HOME, which leaves no other place.
  root_.Write("not a folder", "");
  ::setenv("TMPDIR", root_.File("not a folder").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", root_.File("not a folder/cache").c_str(), 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(PrivateTempFolder(), std::nullopt);
  EXPECT_EQ(PrivateTempFolder(), std::nullopt);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("no folder of this user alone"), std::string::npos) << said;
  // Searches again from one past the first hit: a second hit would mean that the second call
  // repeated the message. The planted name "not a folder" doesn't contain the searched words, so a
  // printed path can't count.
  EXPECT_EQ(said.find("no folder", said.find("no folder") + 1), std::string::npos) << said;
}
#endif

}  // namespace
}  // namespace orv
