// The choices made for Qt's connection to the window system: in force while the application
// object is made, gone from the environment that started programs inherit once it is, and a
// user's own choice left as it was.
#include <QtGui/qtguiglobal.h>

#include <gtest/gtest.h>

#include "EnvironmentVariable.h"
#include "platform/qt/WindowSystem.h"

namespace orv {
namespace {

constexpr char kNoSharedMemory[] = "QT_XCB_NO_MITSHM";

TEST(WindowSystemChoicesTest, LastOnlyWhileTheApplicationIsMadeAndKeepTheUsersOwn) {
  testing::UnsetVariable(kNoSharedMemory);
  {
    const WindowSystemChoices choices;
#if QT_CONFIG(xcb)
    EXPECT_EQ(qgetenv(kNoSharedMemory), "1");
#else
    EXPECT_FALSE(qEnvironmentVariableIsSet(kNoSharedMemory));
#endif
  }
  EXPECT_FALSE(qEnvironmentVariableIsSet(kNoSharedMemory));

  const testing::ScopedVariable users(kNoSharedMemory, "0");
  {
    const WindowSystemChoices choices;
    EXPECT_EQ(qgetenv(kNoSharedMemory), "0");
  }
  EXPECT_EQ(qgetenv(kNoSharedMemory), "0");
}

}  // namespace
}  // namespace orv
