#include <windows.h>

#include <thread>

#include <gtest/gtest.h>

#include "platform/win32/Win32PowerOff.h"
#include "platform/win32/Win32ScreenSaver.h"

namespace orv {
namespace {

// Whether this process's token has the shutdown privilege switched on.
bool ShutdownPrivilegeEnabled() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  PRIVILEGE_SET wanted{};
  wanted.PrivilegeCount = 1;
  wanted.Control = PRIVILEGE_SET_ALL_NECESSARY;
  BOOL enabled = FALSE;
  const bool read =
      ::LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &wanted.Privilege[0].Luid) &&
      ::PrivilegeCheck(token, &wanted, &enabled);
  ::CloseHandle(token);
  return read && enabled;
}

// The power-off's first step only: the call that switches off is never made here.
TEST(Win32PowerOffTest, EnablesTheShutdownPrivilegeInThisProcess) {
  ASSERT_EQ(EnableShutdownPrivilege(), 0);
  EXPECT_TRUE(ShutdownPrivilegeEnabled());
  EXPECT_EQ(EnableShutdownPrivilege(), 0);  // already on
}

TEST(Win32ScreenSaverTest, HoldsOneInhibitionUntilReleased) {
  Win32ScreenSaver saver;
  EXPECT_FALSE(saver.held());
  saver.Inhibit();
  EXPECT_TRUE(saver.held());
  saver.Inhibit();
  EXPECT_TRUE(saver.held());
  saver.Release();
  EXPECT_FALSE(saver.held());
  saver.Release();
  EXPECT_FALSE(saver.held());
  saver.Inhibit();  // taken again after a release
  EXPECT_TRUE(saver.held());
}

TEST(Win32ScreenSaverTest, AnInhibitionOutlivesTheThreadThatAskedAndAnyThreadReleasesIt) {
  Win32ScreenSaver saver;
  std::thread([&saver] { saver.Inhibit(); }).join();
  EXPECT_TRUE(saver.held());
  std::thread([&saver] { saver.Release(); }).join();
  EXPECT_FALSE(saver.held());
  saver.Inhibit();
  // Ending while inhibited lets the system sleep again and does not hang.
}

}  // namespace
}  // namespace orv
