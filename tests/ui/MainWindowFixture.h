// A main window over a temp program folder and a temp per-user folder.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "app/MainUnit.h"
#include "localization/Langunit.h"
#include "platform/Desktop.h"
#include "platform/PowerOff.h"
#include "platform/ScreenSaver.h"

namespace orv::testing {

// Keeps only the latest request, so a test can read whether the screen saver is held back now, but
// not how often that was asked.
class RecordingScreenSaver : public ScreenSaverInhibitor {
 public:
  void Inhibit() override { inhibited = true; }
  void Release() override { inhibited = false; }
  bool inhibited = false;
};

// Records what the window asks the desktop to open; the desktop always takes it.
class RecordingDesktop : public DesktopOpener {
 public:
  bool OpenFile(const std::string& path) override {
    opened.push_back(path);
    return true;
  }
  void OpenUrl(const std::string& url) override { opened.push_back(url); }
  std::vector<std::string> opened;
};

// The longest time the window's event loop went without running a 5 ms timer.
class StallWatch {
 public:
  // The gap between two ticks is how long the loop was busy. The clock starts before the timer, so
  // the wait for the first tick counts as well.
  StallWatch() {
    QObject::connect(&ticks_, &QTimer::timeout, [this] {
      longest_ = std::max(longest_, clock_.elapsed() - last_);
      last_ = clock_.elapsed();
    });
    clock_.start();
    ticks_.start(5);
  }
  // Adds the gap that is still open since the last tick, so a stall counts even when no tick has
  // ended it yet.
  qint64 LongestMs() const { return std::max(longest_, clock_.elapsed() - last_); }

 private:
  QTimer ticks_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// Tests set the members below and write settings files first, then call Create, which hands them
// over. Changing a pointer or a time after Create does not reach the window through this fixture.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() { std::filesystem::create_directories(program_); }
  // The loaded language is shared by the whole process, so it is unloaded here and does not carry
  // over into the next test.
  ~MainWindowTest() override { Languages().UnloadLanguage(); }

  TORVMainForm& Create(std::vector<std::string> arguments = {}) {
    MainWindowEnvironment environment{{program_, profile_},
                                      true,
                                      &screen_saver_,
                                      player_,
                                      ReadStartArguments(arguments, temp_.Path())};
    environment.countdown = countdown_;
    environment.power_off = power_off_;
    environment.desktop = desktop_;
    environment.file_associations = file_associations_;
    environment.settings_services = settings_services_;
    environment.embed_settings_panel = embed_settings_panel_;
    environment.player_question_time = question_time_;
    window_ = std::make_unique<TORVMainForm>(std::move(environment));
    // Set before FormCreate, so messages raised while the window starts are recorded too.
    window_->show_message = [this](const QString& title, const QString& text) {
      messages_.push_back(title + QStringLiteral(": ") + text);
    };
    window_->FormCreate();
    return *window_;
  }
  // Needs a window from Create. References that Create returned are dead afterwards, while
  // messages_ and the files in the temp folder stay.
  void Destroy() {
    window_->FormDestroy();
    window_.reset();
  }
  std::string ProgramIni() const { return program_ + "orv.ini"; }

  // Must stay the first member: the initializers of program_ and profile_ call its Path().
  TempFolder temp_;
  std::string program_ = temp_.Path() + "program/";
  std::string profile_ = temp_.Path() + "profile/";
  RecordingScreenSaver screen_saver_;
  std::string player_;
  TCountdownForm* countdown_ = nullptr;
  PowerOff* power_off_ = nullptr;
  DesktopOpener* desktop_ = nullptr;
  FileAssociations* file_associations_ = nullptr;
  SettingsPanelServices settings_services_;
  bool embed_settings_panel_ = false;
  std::chrono::milliseconds question_time_ = kPlayerQuestionTime;
  // Declared after screen_saver_, so it is destroyed before the object it was given a pointer to.
  std::unique_ptr<TORVMainForm> window_;
  std::vector<QString> messages_;
};

}  // namespace orv::testing
