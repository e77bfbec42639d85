// The player's command line and process follow what the user sets on the settings panel,
// with no detour through orv.ini: the stand-in player records what it was given.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTabBar>
#include <QTest>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "MainWindowFixture.h"
#include "app/HistoryCombo.h"
#include "playback/ui/ResultUnit.h"
#include "settings/ui/SettingsUnit.h"
#include "util/ui/Bytes.h"

namespace orv {
namespace {

using testing::MainWindowTest;

// What the program adds after the designed arguments to control the running player.
constexpr char kControlled[] = " -slave -softvol -softvol-max 100";

class SettingsCommandLineTest : public MainWindowTest {
 protected:
  SettingsCommandLineTest() {
    player_ = FAKE_PLAYER;
    ::setenv("FAKE_PLAYER_LOG", log_.c_str(), 1);
    settings_services_.list_optical_drives = [] {
      return std::vector<std::string>{"/dev/sr0", "/dev/sr1"};
    };
  }
  ~SettingsCommandLineTest() override {
    ::unsetenv("FAKE_PLAYER_LOG");
    ::unsetenv("FAKE_PLAYER_SCRIPT");
  }
  // The panel as the user opens it, with every check box of the panel and the main window
  // cleared and no subtitle code page, so that only what a test sets reaches the player.
  TSettingsForm& OpenPanelCleared() {
    window_->ActionSettings->trigger();
    TSettingsForm& panel = *window_->SettingsForm();
    for (QWidget* form : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(window_.get())}) {
      for (QCheckBox* box : form->findChildren<QCheckBox*>()) box->setChecked(false);
    }
    panel.comboSubCp->setEditText(QString());
    return panel;
  }
  bool WaitUntilStopped() {
    return QTest::qWaitFor(
        [this] { return !window_->Playing() && !window_->ResultForm()->HasPendingLines(); }, 10000);
  }
  // The arguments of the run that played `media`, as the player received them.
  std::string PlayedArguments(const std::string& media) const {
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
      const size_t blank = line.find(' ');
      if (blank != std::string::npos && line.compare(blank + 1, media.size(), media) == 0) {
        return line.substr(blank + 1);
      }
    }
    return "(not played)";
  }

  std::string log_ = temp_.File("player.log");
};

TEST_F(SettingsCommandLineTest, TheDvdExampleSetThroughTheControlsReachesThePlayerExactly) {
  TORVMainForm& w = Create();
  TSettingsForm& panel = OpenPanelCleared();
  w.tcMedia->setCurrentIndex(1);  // "DVD"
  w.comboTitle->setEditText(QStringLiteral("2"));
  w.comboALang->setEditText(QStringLiteral("hu"));
  w.comboSLang->setEditText(QStringLiteral("en"));
  w.cbAspect->setEditText(QStringLiteral("16:9"));
  panel.comboDVDDrive->setCurrentIndex(0);
  panel.cbEq2->setChecked(true);
  panel.cbPostProcessing->setChecked(true);
  panel.cbCache->setChecked(true);
  panel.comboCache->setEditText(QStringLiteral("1024"));
  panel.cbDontCacheHarddisk->setChecked(true);

  w.ActionStart->trigger();
  ASSERT_TRUE(WaitUntilStopped());
  EXPECT_EQ(PlayedArguments("dvd://2"),
            std::string("dvd://2 -vf eq,pp -autoq 10 -dvd-device /dev/sr0 -alang hu -slang en "
                        "-cache 1024 -aspect 16:9") +
                kControlled);

  // A change on the panel reaches the very next start.
  panel.comboDVDDrive->setCurrentIndex(1);
  panel.cbEq2->setChecked(false);
  ::truncate(log_.c_str(), 0);
  w.ActionStart->trigger();
  ASSERT_TRUE(WaitUntilStopped());
  EXPECT_EQ(PlayedArguments("dvd://2"),
            std::string("dvd://2 -vf pp -autoq 10 -dvd-device /dev/sr1 -alang hu -slang en "
                        "-cache 1024 -aspect 16:9") +
                kControlled);
}

TEST_F(SettingsCommandLineTest, ThePlayerRunsAtThePriorityChosenOnThePanel) {
  ::setenv("FAKE_PLAYER_SCRIPT", temp_.Write("script", "where\nexit:0\n").c_str(), 1);
  const std::string media = temp_.Write("a.avi", "not really a film");
  TORVMainForm& w = Create();
  TSettingsForm& panel = OpenPanelCleared();
  struct Case {
    int position;
    int nice;
  };
  for (const Case c : {Case{0, 19}, Case{1, 10}, Case{2, 0}}) {
    panel.tbPriority->setValue(c.position);
    w.SetMediaFile(QString::fromStdString(media));
    w.ActionStart->trigger();
    ASSERT_TRUE(WaitUntilStopped());
    const QStringList output = w.ResultForm()->Memo()->toPlainText().split(QLatin1Char('\n'));
    EXPECT_TRUE(output.contains(QStringLiteral("nice:%1").arg(c.nice)))
        << "position " << c.position << ": " << output.join(QLatin1Char('|')).toStdString();
  }
}

// The font page shows the code page the player reads the subtitle in, with or without a font:
// in a fresh installation, after an earlier version's exit, and after the user's own choices.
TEST_F(SettingsCommandLineTest, TheFontPageShowsTheCodePageThePlayerGets) {
  const std::string media = temp_.Write("a.avi", "not really a film");
  const std::string subtitle = temp_.Write("a.srt", "1\r\n00:00:00,000 --> 00:00:01,000\r\nA\r\n");
  const struct {
    const char* name;
    const char* font_section;  // of orv.ini; null: no file
    const char* page;          // the code page the font page shows
    const char* subtitle_arguments;
  } cases[] = {
      {"a fresh installation", nullptr, "enca:hu:latin2", " -subcp enca:hu:latin2"},
      // Earlier versions stored "latin2" by default, and gave it the player only with a font.
      {"an earlier version's defaults", "Font=\r\nFontFace=\r\nSubCp=latin2", "enca:hu:latin2",
       " -subcp enca:hu:latin2"},
      {"a font and a code page", "Font=/f/a.ttf\r\nSubCp=latin2", "latin2",
       " -font /f/a.ttf -subcp latin2"},
      {"a code page without a font", "Font=\r\nSubCp=utf-8", "utf-8", " -subcp utf-8"},
      {"no code page", "Font=/f/a.ttf\r\nSubCp=", "", " -font /f/a.ttf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(ProgramIni());
    if (c.font_section != nullptr) {
      temp_.Write("program/orv.ini", std::string("[Font]\r\n") + c.font_section + "\r\n");
    }
    ::truncate(log_.c_str(), 0);
    TORVMainForm& w = Create();
    w.ActionSettings->trigger();
    const TSettingsForm& panel = *w.SettingsForm();
    EXPECT_EQ(ToBytes(panel.comboSubCp->currentText()), c.page);
    w.SetMediaFile(QString::fromStdString(media));
    w.comboSub->setEditText(QString::fromStdString(subtitle));
    w.ActionStart->trigger();
    ASSERT_TRUE(WaitUntilStopped());
    const std::string played = PlayedArguments(media);
    EXPECT_THAT(played, ::testing::HasSubstr(c.subtitle_arguments)) << played;
    // Neither a font nor a code page the page does not show.
    const size_t font = played.find(" -font ");
    const size_t code_page = played.find(" -subcp ");
    EXPECT_EQ(font == std::string::npos, panel.edFont->text().isEmpty()) << played;
    EXPECT_EQ(code_page == std::string::npos, *c.page == '\0') << played;
    Destroy();
  }
}

}  // namespace
}  // namespace orv
