// The equalizer window as the user meets it: opened from the settings panel, its presets in
// equalizer.ini, its gains in orv.ini and on the player's command line.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gmock/gmock.h>

#include "MainWindowFixture.h"
#include "ShippedLanguages.h"
#include "core/IniFile.h"
#include "settings/ui/EQUnit.h"
#include "settings/ui/SettingsUnit.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::MainWindowTest;
using testing::TempFolder;

constexpr const char* kCut1k = "0:0:0:0:0:-12:0:0:0:0";
constexpr const char* kPresets =
    "[Rock]\r\nValue=1:2:3:4:5:6:7:8:9:10\r\n\r\n"
    "[Voice]\r\nValue=0:0:0:0:0:-12:0:0:0:0\r\n\r\n";

std::vector<std::string> Entries(const QComboBox* combo) {
  std::vector<std::string> entries;
  for (int i = 0; i < combo->count(); ++i) entries.push_back(combo->itemText(i).toStdString());
  return entries;
}

std::vector<int> Positions(const TEQForm& eq) {
  std::vector<int> positions;
  for (const QSlider* band : eq.Bands) positions.push_back(band->value());
  return positions;
}

class EqualizerWindowTest : public MainWindowTest {
 protected:
  // The window as the user opens it: the panel, "Ekvalizer" ticked, its button.
  TEQForm& Open(TORVMainForm& w) {
    w.ActionSettings->trigger();
    TSettingsForm& panel = *w.SettingsForm();
    panel.cbEqualizer->setChecked(true);
    panel.btnShowEQ->click();
    TEQForm* eq = w.EQForm();
    EXPECT_NE(eq, nullptr);
    EXPECT_TRUE(eq->isVisible());
    return *eq;
  }
  // The user picks entry `index` of the preset list.
  static void Pick(TEQForm& eq, int index) {
    eq.comboPreset->setCurrentIndex(index);
    eq.comboPreset->activated(index);
  }
  // The user replaces the box's text by typing.
  static void Type(TEQForm& eq, const QString& text) {
    eq.comboPreset->lineEdit()->selectAll();
    QTest::keyClick(eq.comboPreset->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(eq.comboPreset->lineEdit(), text);
  }
  static bool SaveEnabled(const TEQForm& eq) { return eq.btnSave->isEnabled(); }
  static bool DelEnabled(const TEQForm& eq) { return eq.btnDel->isEnabled(); }
  std::string PresetsFile() const { return program_ + "equalizer.ini"; }
};

TEST_F(EqualizerWindowTest, IsASmallToolWindowWhoseSlidersRiseWithTheGain) {
  TORVMainForm& w = Create();
  TEQForm& eq = Open(w);
  EXPECT_EQ(eq.windowTitle(), QStringLiteral("Ekvalizer"));
  EXPECT_EQ(eq.size(), QSize(377, 200));
  EXPECT_EQ(eq.parentWidget(), &w);
  EXPECT_TRUE(eq.windowFlags().testFlag(Qt::Tool));
  EXPECT_EQ(eq.BandLabels[0]->text(), QStringLiteral("31.25"));
  EXPECT_EQ(eq.BandLabels[9]->text(), QStringLiteral("16k"));
  EXPECT_FALSE(SaveEnabled(eq));
  EXPECT_FALSE(DelEnabled(eq));

  // +12 dB at the top, -12 dB at the bottom, and the Up key raises the gain.
  QSlider* band = eq.Bands[5];
  const auto handle_top = [band](int position) {
    band->setValue(position);
    QStyleOptionSlider option;
    option.initFrom(band);
    option.orientation = Qt::Vertical;
    option.minimum = band->minimum();
    option.maximum = band->maximum();
    option.sliderPosition = position;
    option.upsideDown = !band->invertedAppearance();
    option.rect = band->rect();
    return band->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, band)
        .top();
  };
  EXPECT_LT(handle_top(-120), handle_top(0));
  EXPECT_LT(handle_top(0), handle_top(120));
  band->setValue(0);
  QTest::keyClick(band, Qt::Key_Up);
  EXPECT_LT(band->value(), 0);
  EXPECT_EQ(eq.Label1->text(), QStringLiteral("+12 dB"));
  EXPECT_EQ(eq.Label3->text(), QStringLiteral("-12 dB"));
}

TEST_F(EqualizerWindowTest, StartsWithTheStoredPresetAndGainsAndSavesThemAtExit) {
  temp_.Write("program/equalizer.ini", kPresets);
  temp_.Write("program/orv.ini",
              "[Audio]\r\nEQ=1\r\nEQPreset=voice\r\nEQSettings=3:0:0:0:0:0:0:0:0:-1.5\r\n");
  TORVMainForm& w = Create();
  TEQForm& eq = Open(w);
  EXPECT_THAT(Entries(eq.comboPreset), ElementsAre("Alapérték", "Rock", "Voice"));
  // The stored gains, not the preset's: the user may have moved a slider after choosing it.
  EXPECT_EQ(eq.comboPreset->currentText(), QStringLiteral("Voice"));
  EXPECT_EQ(eq.GetEQSettings(), "3:0:0:0:0:0:0:0:0:-1.5");
  EXPECT_THAT(Positions(eq), ElementsAre(-30, 0, 0, 0, 0, 0, 0, 0, 0, 15));

  eq.Bands[0]->setValue(60);
  Destroy();
  const IniFile saved(ProgramIni());
  EXPECT_EQ(saved.Value("Audio", "EQPreset"), "Voice");
  EXPECT_EQ(saved.Value("Audio", "EQSettings"), "-6:0:0:0:0:0:0:0:0:-1.5");
}

TEST_F(EqualizerWindowTest, PresetsAreMadeChosenReplacedAndDeletedThroughTheBox) {
  temp_.Write("program/equalizer.ini", kPresets);
  TORVMainForm& w = Create();
  TEQForm& eq = Open(w);
  EXPECT_EQ(eq.SelectedPreset(), 0);

  // Choosing a preset puts its gains on the sliders; the default preset puts 0 dB.
  Pick(eq, 2);
  EXPECT_EQ(eq.GetEQSettings(), kCut1k);
  EXPECT_TRUE(SaveEnabled(eq));
  EXPECT_TRUE(DelEnabled(eq));
  Pick(eq, 0);
  EXPECT_EQ(eq.GetEQSettings(), "0:0:0:0:0:0:0:0:0:0");
  EXPECT_FALSE(SaveEnabled(eq));
  EXPECT_FALSE(DelEnabled(eq));
  EXPECT_EQ(eq.GetPresetName(), "");

  // A new name: appended, selected.
  eq.Bands[9]->setValue(-60);
  Type(eq, QStringLiteral("Treble"));
  EXPECT_TRUE(SaveEnabled(eq));
  EXPECT_FALSE(DelEnabled(eq));
  eq.btnSave->click();
  EXPECT_THAT(Entries(eq.comboPreset), ElementsAre("Alapérték", "Rock", "Voice", "Treble"));
  EXPECT_EQ(eq.SelectedPreset(), 3);
  EXPECT_EQ(eq.GetPresetName(), "Treble");

  // The same name in other letters replaces the value; the list keeps the first spelling.
  eq.Bands[9]->setValue(-120);
  Type(eq, QStringLiteral("ROCK"));
  eq.btnSave->click();
  EXPECT_THAT(Entries(eq.comboPreset), ElementsAre("Alapérték", "Rock", "Voice", "Treble"));
  EXPECT_EQ(eq.comboPreset->currentText(), QStringLiteral("Rock"));
  EXPECT_EQ(eq.Presets().Value("Rock"), "0:0:0:0:0:0:0:0:0:12");

  // Deleting empties the box; the next start then chooses the default preset.
  Pick(eq, 2);
  eq.btnDel->click();
  EXPECT_THAT(Entries(eq.comboPreset), ElementsAre("Alapérték", "Rock", "Treble"));
  EXPECT_EQ(eq.comboPreset->currentText(), QString());
  EXPECT_EQ(eq.GetPresetName(), "");
  EXPECT_FALSE(DelEnabled(eq));
  Destroy();
  EXPECT_EQ(TempFolder::Read(PresetsFile()),
            "[Rock]\r\nValue=0:0:0:0:0:0:0:0:0:12\r\n\r\n"
            "[Treble]\r\nValue=0:0:0:0:0:0:0:0:0:6\r\n\r\n");
  EXPECT_EQ(IniFile(ProgramIni()).Value("Audio", "EQPreset"), "");

  TEQForm& again = Open(Create());
  EXPECT_EQ(again.SelectedPreset(), 0);
  EXPECT_EQ(again.comboPreset->currentText(), QStringLiteral("Alapérték"));
}

// A hand-edited file may hold two presets whose names differ only in letter case: each entry
// of the list loads, replaces and deletes its own.
TEST_F(EqualizerWindowTest, OfTwoPresetsThatDifferOnlyInCaseTheChosenOneIsActedOn) {
  temp_.Write("program/equalizer.ini",
              "[A]\r\nValue=1:1:1:1:1:1:1:1:1:1\r\n\r\n[a]\r\nValue=2:2:2:2:2:2:2:2:2:2\r\n\r\n");
  TORVMainForm& w = Create();
  TEQForm& eq = Open(w);
  EXPECT_THAT(Entries(eq.comboPreset), ElementsAre("Alapérték", "A", "a"));
  Pick(eq, 2);
  EXPECT_EQ(eq.GetEQSettings(), "2:2:2:2:2:2:2:2:2:2");
  EXPECT_EQ(eq.GetPresetName(), "a");
  eq.Bands[0]->setValue(-30);
  eq.btnSave->click();
  EXPECT_EQ(eq.SelectedPreset(), 2);
  Pick(eq, 1);
  EXPECT_EQ(eq.GetEQSettings(), "1:1:1:1:1:1:1:1:1:1");
  Pick(eq, 2);
  EXPECT_EQ(eq.GetEQSettings(), "3:2:2:2:2:2:2:2:2:2");
  eq.btnDel->click();
  EXPECT_THAT(Entries(eq.comboPreset), ElementsAre("Alapérték", "A"));
  EXPECT_EQ(eq.comboPreset->currentText(), QString());
  Destroy();
  EXPECT_EQ(TempFolder::Read(PresetsFile()), "[A]\r\nValue=1:1:1:1:1:1:1:1:1:1\r\n\r\n");
}

// A preset under the default's name would be listed as a second default that loads its own
// gains and can never be chosen: the name is refused, in any language.
TEST_F(EqualizerWindowTest, TheDefaultPresetsNameIsRefused) {
  for (const char* language : {"built in", "enu"}) {
    if (std::string(language) == "enu") {
      testing::InstallLanguages(temp_, "program/lang/");
      temp_.Write("program/orv.ini", "[Main]\r\nLanguage=enu\r\n");
    }
    TEQForm& eq = Open(Create());
    const QString name = eq.comboPreset->itemText(0);
    for (const QString& typed : {name, name.toUpper()}) {
      messages_.clear();
      // Typed as one edit: the key simulation knows no accented letters.
      eq.comboPreset->lineEdit()->selectAll();
      eq.comboPreset->lineEdit()->insert(typed);
      eq.btnSave->click();
      ASSERT_EQ(messages_.size(), 1u) << language;
      EXPECT_EQ(Entries(eq.comboPreset).size(), 1u) << language;
    }
    EXPECT_THAT(eq.Presets().Names(), IsEmpty());
    // Esc puts the window away, as its close button does.
    QApplication::setActiveWindow(&eq);
    QTest::keyClick(eq.comboPreset->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(eq.isVisible());
    Destroy();
  }
}

TEST_F(EqualizerWindowTest, AnUnusablePresetLeavesTheSliders) {
  temp_.Write("program/equalizer.ini",
              "[Missing]\r\nOther=1\r\n\r\n"
              "[Nine]\r\nValue=1:1:1:1:1:1:1:1:1\r\n\r\n"
              "[Word]\r\nValue=loud:1:1:1:1:1:1:1:1:1\r\n\r\n"
              "[Late]\r\nValue=1:2:x:1:1:1:1:1:1:1\r\n\r\n");
  TEQForm& eq = Open(Create());
  for (int entry = 1; entry <= 3; ++entry) {
    eq.Bands[4]->setValue(33);
    Pick(eq, entry);
    EXPECT_THAT(Positions(eq), ElementsAre(0, 0, 0, 0, 33, 0, 0, 0, 0, 0))
        << eq.comboPreset->currentText().toStdString();
  }
  // A bad field stops there: the bands before it change.
  Pick(eq, 4);
  EXPECT_THAT(Positions(eq), ElementsAre(-10, -20, 0, 0, 33, 0, 0, 0, 0, 0));
}

TEST_F(EqualizerWindowTest, NamesThatCannotBeStoredAreRefusedWithAReason) {
  TORVMainForm& w = Create();
  TEQForm& eq = Open(w);
  Type(eq, QStringLiteral("   "));
  EXPECT_FALSE(SaveEnabled(eq));  // blanks alone count as no name
  Type(eq, QString());
  EXPECT_FALSE(SaveEnabled(eq));

  for (const char* name : {"Rock]", "[Rock", ";Rock"}) {
    messages_.clear();
    Type(eq, QString::fromUtf8(name));
    ASSERT_TRUE(SaveEnabled(eq));
    eq.btnSave->click();
    ASSERT_EQ(messages_.size(), 1u) << name;
    EXPECT_THAT(messages_[0].toStdString(), HasSubstr("nem kezdődhet")) << name;
    EXPECT_THAT(Entries(eq.comboPreset), ElementsAre("Alapérték")) << name;
  }
  // A line break can only arrive pasted; it is refused the same way.
  eq.comboPreset->setEditText(QStringLiteral("Rock\n[Main]"));
  eq.comboPreset->lineEdit()->textEdited(eq.comboPreset->currentText());
  messages_.clear();
  eq.btnSave->click();
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_THAT(eq.Presets().Names(), IsEmpty());
}

TEST_F(EqualizerWindowTest, APerUserPresetsFileHidesTheProgramFolders) {
  temp_.Write("program/equalizer.ini", kPresets);
  temp_.Write("profile/equalizer.ini", "[Mine]\r\nValue=1:1:1:1:1:1:1:1:1:1\r\n");
  TEQForm& eq = Open(Create());
  EXPECT_THAT(Entries(eq.comboPreset), ElementsAre("Alapérték", "Mine"));
}

TEST_F(EqualizerWindowTest, AFailedSaveOfThePerUserPresetsIsReported) {
  temp_.Write("profile/equalizer.ini", kPresets);
  TORVMainForm& w = Create();
  TEQForm& eq = Open(w);
  Type(eq, QStringLiteral("Mine"));
  eq.btnSave->click();
  // The per-user folder becomes a file before the exit: nothing can be written there.
  std::filesystem::rename(profile_, temp_.Path() + "moved");
  temp_.Write("profile", "");
  messages_.clear();
  Destroy();
  ASSERT_FALSE(messages_.empty());
  EXPECT_THAT(messages_.back().toStdString(),
              HasSubstr("Nem tudom létrehozni a(z) " + profile_ + "equalizer.ini fájlt."));
}

TEST_F(EqualizerWindowTest, FollowsALanguageSwitchWhileOpen) {
  temp_.Write("program/lang/enu.lng", TempFolder::Read(ORV_SOURCE_DIR "/lang/enu.lng"));
  TORVMainForm& w = Create();
  TEQForm& eq = Open(w);
  TSettingsForm& panel = *w.SettingsForm();
  panel.comboLang->setCurrentIndex(1);
  panel.comboLang->activated(1);
  EXPECT_EQ(eq.windowTitle(), QStringLiteral("Equalizer"));
  EXPECT_EQ(eq.btnSave->text(), QStringLiteral("Save"));
  EXPECT_EQ(eq.comboPreset->itemText(0), QStringLiteral("Default"));
  EXPECT_EQ(eq.comboPreset->currentText(), QStringLiteral("Default"));
  EXPECT_EQ(eq.GetPresetName(), "");
}

// A language whose preset row needs more room widens the window; a switch to one that fits
// the designed width gives the designed size back.
TEST_F(EqualizerWindowTest, WidensOnlyForALanguageWhoseButtonsNeedIt) {
  testing::InstallLanguages(temp_, "program/lang/");
  temp_.Write("program/orv.ini", "[Main]\r\nLanguage=deu\r\n");
  TORVMainForm& w = Create();
  TEQForm& eq = Open(w);
  QApplication::processEvents();
  EXPECT_GT(eq.width(), TEQForm::kClientWidth);
  EXPECT_EQ(eq.height(), TEQForm::kClientHeight);
  EXPECT_LE(eq.btnClose->geometry().right(), eq.width() - 8);
  TSettingsForm& panel = *w.SettingsForm();
  const int english = panel.comboLang->findText(QStringLiteral("English"));
  panel.comboLang->setCurrentIndex(english);
  panel.comboLang->activated(english);
  EXPECT_EQ(eq.size(), QSize(TEQForm::kClientWidth, TEQForm::kClientHeight));
}

// Every text fits its control and no control runs into another, in every language.
TEST_F(EqualizerWindowTest, TextsAreNotClipped) {
  for (const std::string& language : testing::InstallLanguages(temp_, "program/lang/")) {
    temp_.Write("program/orv.ini", "[Main]\r\nLanguage=" + language);
    TORVMainForm& w = Create();
    TEQForm& eq = Open(w);
    QApplication::processEvents();
    const QList<QWidget*> children = eq.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
      if (!child->isVisibleTo(&eq)) continue;
      const std::string name = language + std::string(": ") + child->objectName().toStdString();
      EXPECT_TRUE(eq.rect().contains(child->geometry())) << name << " leaves the window";
      QString text;
      int padding = 0;
      if (auto* label = qobject_cast<QLabel*>(child)) text = label->text();
      if (auto* button = qobject_cast<QPushButton*>(child)) {
        text = button->text();
        padding = 12;  // the frame and margins of a button
      }
      if (!text.isEmpty()) {
        EXPECT_LE(child->fontMetrics().horizontalAdvance(text) + padding, child->width())
            << name << " is clipped";
      }
      for (QWidget* other : children) {
        if (other != child && other->isVisibleTo(&eq) &&
            child->geometry().intersects(other->geometry())) {
          ADD_FAILURE() << name << " runs into " << other->objectName().toStdString();
        }
      }
    }
    Destroy();
  }
}

}  // namespace
}  // namespace orv
