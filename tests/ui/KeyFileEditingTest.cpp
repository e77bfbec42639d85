// Opening the player's key file: the desktop's handler first, then an editor, else a message.
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "app/KeyFileEditing.h"

namespace orv {
namespace {

using testing::TempFolder;

// Every path lives under one temporary folder, and bin_ is the only search path handed to the
// code, so editors installed on the machine play no part.
class KeyFileEditingTest : public ::testing::Test {
 protected:
  KeyFileEditingTest() {
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(program_);
    std::filesystem::create_directories(bin_);
  }
  // An editor on the test's PATH that writes the arguments it was started with.
  void InstallEditor(const std::string& name) {
    // The script fills a .part file and renames it when every argument is in, so whoever sees
    // started_ exist reads it complete.
    const std::string path = temp_.Write(
        "bin/" + name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + started_ +
                           ".part' && mv '" + started_ + ".part' '" + started_ + "'\n");
    ::chmod(path.c_str(), 0755);
  }
  std::string Open(const std::function<bool(const std::string&)>& desktop) {
    return OpenKeyFileForEditing(program_, home_, desktop, EditorEnvironment{"", "", bin_},
                                 system_);
  }
  // The editor runs as its own process, hence the wait of up to five seconds. An editor that never
  // ran gives an empty string.
  std::string StartedWith() const {
    if (!QTest::qWaitFor([this] { return std::filesystem::exists(started_); }, 5000)) return {};
    std::ifstream in(started_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Must stay the first member: the paths below are built from it in the order of declaration.
  TempFolder temp_;
  std::string home_ = temp_.Path() + "home";
  std::string program_ = temp_.Path() + "program/";
  std::string bin_ = temp_.Path() + "bin";
  std::string system_ = temp_.Write("input.conf", "RIGHT seek 10\n");
  std::string started_ = temp_.File("started");
  std::string user_file_ = home_ + "/.mplayer/input.conf";
};

TEST_F(KeyFileEditingTest, TheDesktopsHandlerGetsTheUsersCopyOfTheSystemFile) {
  InstallEditor("gedit");
  std::vector<std::string> opened;
  EXPECT_EQ(Open([&](const std::string& path) {
              opened.push_back(path);
              return true;
            }),
            "");
  EXPECT_EQ(opened, std::vector<std::string>{user_file_});
  // The fixture makes only the bare home folder, so this text can only have come from system_.
  EXPECT_EQ(TempFolder::Read(user_file_), "RIGHT seek 10\n");
  QTest::qWait(200);
  EXPECT_FALSE(std::filesystem::exists(started_)) << "an editor started as well";
}

TEST_F(KeyFileEditingTest, WithoutTheDesktopAnEditorOnThePathOpensTheFileAsOneArgument) {
  InstallEditor("mousepad");
  EXPECT_EQ(Open([](const std::string&) { return false; }), "");
  // The script prints one line per argument, so a path split in two would give two lines.
  EXPECT_EQ(StartedWith(), user_file_ + "\n");
}

TEST_F(KeyFileEditingTest, WhenNothingCanOpenTheFileTheMessageNamesIt) {
  // No handler and an empty bin_ leave nothing to open the file with.
  const std::string message = Open(nullptr);
  EXPECT_NE(message.find(user_file_), std::string::npos) << message;
  EXPECT_NE(message.find("szerkeszteni"), std::string::npos) << message;
}

}  // namespace
}  // namespace orv
