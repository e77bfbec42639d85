/*
 * Checks the settings panel twice: alone on an options record, then opened from the main window.
 * In the first half a test fills the record and the service callbacks, has a panel built on them,
 * moves controls and compares them with the record; an outside effect such as a file dialog, a
 * drive read or a message goes to a callback the test supplies. The second half goes through the
 * window's own action, so it also covers placement, embedding, language switches and saving. There
 * orv.ini is written before the window is created and read back after it is destroyed. The loaded
 * language is shared state, which the stand-alone tests unload when they end.
 */
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

#include <gmock/gmock.h>

#include "MainWindowFixture.h"
#include "ShippedLanguages.h"
#include "core/IniFile.h"
#include "localization/ui/FileDialogSpec.h"
#include "playback/ui/CountdownUnit.h"
#include "playback/ui/ResultUnit.h"
#include "settings/EnableRules.h"
#include "settings/ui/SettingsUnit.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using testing::MainWindowTest;
using testing::RecordingDesktop;
using testing::StallWatch;
using testing::TempFolder;
using F = TSettingsForm;

// Gives the item texts from top to bottom, so one comparison covers the count, the order and the
// wording of a list.
std::vector<std::string> Entries(const QComboBox* combo) {
  std::vector<std::string> entries;
  for (int i = 0; i < combo->count(); ++i) entries.push_back(combo->itemText(i).toStdString());
  return entries;
}

// A panel of its own on a record, with the languages of a temp program folder.
class PanelTest : public ::testing::Test {
 protected:
  // Languages() is shared by the panel and the tests, so the folder is set before a panel is
  // built, and the destructor unloads whatever a test loaded. Without that the next test would
  // start with foreign texts in place of the built-in Hungarian ones.
  PanelTest() { Languages().SetProgramFolder(temp_.Path()); }
  ~PanelTest() override { Languages().UnloadLanguage(); }

  // Set up options_ and services_ first, then call this. A second call builds the new panel and
  // then destroys the one before, so references from an earlier call dangle. The message hook is
  // set before the texts and values are loaded, so that a message raised by either would land in
  // messages_ and not in a box that waits for a click.
  F& Make() {
    panel_ = std::make_unique<F>(options_, services_);
    panel_->show_message = [this](const QString&, const QString& text) {
      messages_.push_back(text);
    };
    panel_->ApplyLanguage();
    panel_->LoadFromOptions();
    return *panel_;
  }

  TempFolder temp_;
  Options options_;
  SettingsPanelServices services_;
  // Declared after options_ and services_ and therefore destroyed before them: the panel writes
  // into the record it was built on, which has to outlive it.
  std::unique_ptr<F> panel_;
  std::vector<QString> messages_;
};

TEST_F(PanelTest, StartsWithTheDesignedControls) {
  F& f = Make();
  EXPECT_EQ(f.size(), QSize(247, 313));
  EXPECT_EQ(f.PageControl1->count(), 6);
  EXPECT_EQ(f.tabPages[F::kFont]->text(), QStringLiteral("&Betűkészlet"));
  EXPECT_EQ(f.cbAutostartDragDrop->text(), QStringLiteral("Automatikus lejátszás Drag&&Drop"));
  // The object name has to equal the member name, because the option table and the enable rules
  // refer to controls by name and TheTablesNameThePanelsControls looks them up this way.
  EXPECT_EQ(f.findChild<QCheckBox*>(QStringLiteral("cbSubChannel")), f.cbSubChannel);
  EXPECT_EQ(f.findChild<QSlider*>(QStringLiteral("tbPriority")), f.tbPriority);
  // The panel is not shown in this test, so isVisible() would be false for every control;
  // isVisibleTo() leaves the panel's own state out. Both boxes exist though hidden, and later
  // tests still switch them from code.
  EXPECT_FALSE(f.cbCaptureOutput->isVisibleTo(&f));
  EXPECT_FALSE(f.cbCustomChannelMapping->isVisibleTo(&f));
  EXPECT_EQ(f.comboChannels->count(), 6);
  EXPECT_EQ(f.comboCache->itemText(9), QStringLiteral("32768"));
  EXPECT_EQ(f.comboSubCp->count(), 19);
  EXPECT_EQ(f.comboSubCp->itemText(0), QStringLiteral("enca:hu:latin2"));
  EXPECT_EQ(f.cbPostProcessing->toolTip(),
            QStringLiteral("(nagyon lassú lehet direct rendering-el)"));
  // The maxima are slider positions, not always the value shown: position 10 of tbFontScale means
  // 3 %, while position 49 of tbPanScan means 49 %.
  const struct {
    QSlider* F::*slider;
    int maximum, page_step, tick;
  } sliders[] = {{&F::tbPanScan, 100, 10, 10}, {&F::tbExtraStereo, 50, 5, 5},
                 {&F::tbFontScale, 25, 1, 5},  {&F::tbSubFontOutline, 8, 2, 1},
                 {&F::tbSubFontBlur, 8, 2, 1}, {&F::tbPriority, 4, 1, 1}};
  for (const auto& s : sliders) {
    const QSlider* slider = f.*s.slider;
    EXPECT_EQ(slider->minimum(), 0) << slider->objectName().toStdString();
    EXPECT_EQ(slider->maximum(), s.maximum) << slider->objectName().toStdString();
    EXPECT_EQ(slider->pageStep(), s.page_step) << slider->objectName().toStdString();
    EXPECT_EQ(slider->tickInterval(), s.tick) << slider->objectName().toStdString();
  }
  EXPECT_EQ(f.tbPriority->tickPosition(), QSlider::TicksBothSides);
  // The defaults of the record: the network page, caching on, the output window shown.
  EXPECT_EQ(f.CurrentPage(), F::kNetwork);
  EXPECT_TRUE(f.cbDontCacheHarddisk->isEnabled());
  EXPECT_EQ(f.comboCache->currentText(), QStringLiteral("1024"));
  EXPECT_EQ(f.comboSubCp->currentText(), QStringLiteral("enca:hu:latin2"));
  EXPECT_EQ(f.comboChannels->currentText(), QStringLiteral("6"));
  EXPECT_TRUE(f.cbResultIfUnclean->isEnabled());
}

// Each switch enables exactly its dependents, and leaves every value as it was.
TEST_F(PanelTest, EnableRules) {
  F& f = Make();
  using Get = QWidget* (*)(F&);
  // The dependents are of different widget classes, and a pointer to a QSlider* or QLabel* member
  // does not convert to a pointer to a QWidget* member. A small function for each control returns
  // the common base instead.
  const struct {
    QCheckBox* F::*trigger;
    std::vector<Get> dependents;
  } rules[] = {
      {&F::cbPanScan,
       {[](F& p) -> QWidget* { return p.tbPanScan; },
        [](F& p) -> QWidget* { return p.labelPanScan; }}},
      {&F::cbSetChannels, {[](F& p) -> QWidget* { return p.comboChannels; }}},
      {&F::cbExtraStereo, {[](F& p) -> QWidget* { return p.tbExtraStereo; }}},
      {&F::cbEqualizer, {[](F& p) -> QWidget* { return p.btnShowEQ; }}},
      {&F::cbCustomChannelMapping, {[](F& p) -> QWidget* { return p.comboCustomChannelMapping; }}},
      {&F::cbFontScale,
       {[](F& p) -> QWidget* { return p.tbFontScale; },
        [](F& p) -> QWidget* { return p.labelFontScale; }}},
      {&F::cbSubFontOutline, {[](F& p) -> QWidget* { return p.tbSubFontOutline; }}},
      {&F::cbSubFontBlur, {[](F& p) -> QWidget* { return p.tbSubFontBlur; }}},
      {&F::cbCache,
       {[](F& p) -> QWidget* { return p.comboCache; },
        [](F& p) -> QWidget* { return p.cbDontCacheHarddisk; }}},
  };
  for (const auto& rule : rules) {
    QCheckBox* trigger = f.*rule.trigger;
    // Ending on a second `true` exercises both changes whatever the box held at first. cbCache is
    // checked by default, so its first `true` changes nothing and checks the state left by
    // loading; the next two are real switches.
    for (const bool on : {true, false, true}) {
      // setChecked works on a disabled box too, which matters for the font switches: no font file
      // is set here, so cbFontScale itself is disabled while its rule still has to run.
      trigger->setChecked(on);
      for (const Get& get : rule.dependents) {
        EXPECT_EQ(get(f)->isEnabled(), on) << trigger->objectName().toStdString() << " " << on
                                           << " " << get(f)->objectName().toStdString();
      }
    }
  }
  // Nothing else moved: the dependents keep their values.
  EXPECT_TRUE(f.cbDontCacheHarddisk->isChecked());
  // 50 is the record's default. Index 5 of the channel list below is the entry "6", the same
  // default that StartsWithTheDesignedControls reads as text.
  EXPECT_EQ(f.tbPanScan->value(), 50);
  EXPECT_EQ(f.comboChannels->currentIndex(), 5);
}

// The option table and the enable rules name the panel's controls: each name is on the panel,
// and each switch, track bar and text writes its own option.
TEST_F(PanelTest, TheTablesNameThePanelsControls) {
  F& f = Make();
  // A string_view need not end in a null character, so its length is passed along with its data.
  // The result is null when no control has the name.
  const auto named = [&f](std::string_view name) {
    return f.findChild<QWidget*>(
        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  };
  for (const OptionSpec& option : OptionTable()) {
    // An option without a control on the panel has an empty name and nothing to look up.
    if (option.control.empty()) continue;
    QWidget* control = named(option.control);
    ASSERT_NE(control, nullptr) << option.control;
    Options& o = options_;
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
      // The holder is a pointer to a member of the record, taken by type: a check box must belong
      // to a bool, a slider to an int and a text to a string. With another type std::get throws
      // and the test fails, so a wrong pairing in the table shows up here as well.
      const bool before = o.*std::get<bool Options::*>(option.holder);
      box->setChecked(!before);
      EXPECT_EQ(o.*std::get<bool Options::*>(option.holder), !before) << option.control;
    } else if (auto* slider = qobject_cast<QSlider*>(control)) {
      // The range is kept in the table and on the slider. Both ends must agree, or a value the
      // table admits could not be set on the track bar; the maximum is then written to prove that
      // the slider reaches its own option.
      EXPECT_LE(option.min, option.max) << option.control;
      EXPECT_EQ(slider->minimum(), option.min) << option.control;
      EXPECT_EQ(slider->maximum(), option.max) << option.control;
      slider->setValue(option.max);
      EXPECT_EQ(o.*std::get<int Options::*>(option.holder), option.max) << option.control;
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      edit->setText(QStringLiteral("written"));
      EXPECT_EQ(o.*std::get<std::string Options::*>(option.holder), "written") << option.control;
    } else if (auto* list = qobject_cast<QComboBox*>(control); list && list->isEditable()) {
      // setEditText has an effect only on an editable list, which is why the condition asks for
      // isEditable(). A list with fixed choices falls through to the last branch, where only its
      // class is checked.
      list->setEditText(QStringLiteral("written"));
      EXPECT_EQ(o.*std::get<std::string Options::*>(option.holder), "written") << option.control;
    } else {
      // The lists of choices are bound by hand.
      EXPECT_NE(qobject_cast<QComboBox*>(control), nullptr) << option.control;
    }
  }
  for (const EnableRule& rule : PanelEnableRules()) {
    EXPECT_NE(named(rule.trigger), nullptr) << rule.trigger;
    // A rule may carry empty names among its dependents; these are unused places, not missing
    // controls.
    for (std::string_view dependent : rule.dependents) {
      if (!dependent.empty()) {
        EXPECT_NE(named(dependent), nullptr) << dependent;
      }
    }
  }
}

// Two separate rules meet here. The font file enables the three switches, and the check of
// cbFontScale enables its slider. Clearing the file therefore disables the switch but leaves it
// checked, so the slider stays enabled and the record keeps set_font_scale.
TEST_F(PanelTest, TheFontFileEnablesTheFontSwitchesWithoutTouchingThem) {
  F& f = Make();
  EXPECT_FALSE(f.cbFontScale->isEnabled());
  f.edFont->setText(QStringLiteral("/usr/share/fonts/A.ttf"));
  for (QCheckBox* box : {f.cbFontScale, f.cbSubFontOutline, f.cbSubFontBlur}) {
    EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
  }
  f.cbFontScale->setChecked(true);
  EXPECT_TRUE(f.tbFontScale->isEnabled());
  f.edFont->clear();
  EXPECT_FALSE(f.cbFontScale->isEnabled());
  EXPECT_TRUE(f.cbFontScale->isChecked());
  EXPECT_TRUE(f.tbFontScale->isEnabled());
  EXPECT_FALSE(f.cbSubFontBlur->isEnabled());
  EXPECT_TRUE(options_.set_font_scale);  // the command line still reads the check
  EXPECT_EQ(options_.font, "");
}

// cbShowResult is enabled when output is captured; cbResultIfUnclean needs capture and a checked
// cbShowResult. In the second row the box is checked but capture is off, so both are disabled, yet
// each keeps its check.
TEST_F(PanelTest, TheOutputSwitchesFollowTheCaptureSwitch) {
  const struct {
    bool capture, show;
    bool show_enabled, unclean_enabled;
  } cases[] = {
      {false, false, false, false},
      {false, true, false, false},
      {true, false, true, false},
      {true, true, true, true},
  };
  for (const auto& c : cases) {
    options_.capture_output = c.capture;
    options_.show_result_window = c.show;
    options_.show_result_on_error_only = true;
    F& f = Make();
    EXPECT_EQ(f.cbShowResult->isEnabled(), c.show_enabled) << c.capture << c.show;
    EXPECT_EQ(f.cbResultIfUnclean->isEnabled(), c.unclean_enabled) << c.capture << c.show;
    EXPECT_EQ(f.cbShowResult->isChecked(), c.show);
    EXPECT_TRUE(f.cbResultIfUnclean->isChecked());
  }
  // Switching capture on later enables the pair in turn.
  options_.capture_output = false;
  // Show is already on in the record, so the single change of the capture box below must enable
  // both boxes, the second without any click on the first. Clearing cbShowResult then disables
  // only the one that depends on it.
  options_.show_result_window = true;
  F& f = Make();
  f.cbCaptureOutput->setChecked(true);
  EXPECT_TRUE(f.cbResultIfUnclean->isEnabled());
  f.cbShowResult->setChecked(false);
  EXPECT_FALSE(f.cbResultIfUnclean->isEnabled());
}

// A value label has to follow two paths: the record read while the panel is built (`load`) and a
// slider moved afterwards (`change`). The file thr.lng names three priorities for five positions:
// position 2 gives the third name, while 3 and 4 lie past the end of the list and must give an
// empty label, not a crash or a text from the built-in language.
TEST_F(PanelTest, ValueLabels) {
  temp_.Write("lang/thr.lng", "[Settings]\r\n257=Egy,Kettő,Három\r\n");
  const struct {
    const char* language;  // empty: the built-in one
    void (*load)(Options&);
    void (*change)(F&);
    QLabel* F::*label;
    const char* expected;
  } cases[] = {
      {"", [](Options& o) { o.font_scale_position = SelectFontScale(3.0f); }, nullptr,
       &F::labelFontScale, "3 %"},
      {"", nullptr, [](F& f) { f.tbFontScale->setValue(8); }, &F::labelFontScale, "2.6 %"},
      {"", [](Options& o) { o.pan_scan_value = 49; }, nullptr, &F::labelPanScan, "49 %"},
      {"", nullptr, [](F& f) { f.tbPanScan->setValue(100); }, &F::labelPanScan, "100 %"},
      {"", [](Options& o) { o.mplayer_priority = 4; }, nullptr, &F::labelPriority, "Magas"},
      {"", [](Options& o) { o.mplayer_priority = 0; }, nullptr, &F::labelPriority, "Alacsony"},
      {"thr", [](Options& o) { o.mplayer_priority = 2; }, nullptr, &F::labelPriority, "Három"},
      {"thr", [](Options& o) { o.mplayer_priority = 3; }, nullptr, &F::labelPriority, ""},
      {"thr", nullptr, [](F& f) { f.tbPriority->setValue(4); }, &F::labelPriority, ""},
  };
  for (const auto& c : cases) {
    // Cases share the language and the record, so both are reset before each one; otherwise a
    // built-in case would still read the texts or the slider position of the case before it.
    Languages().UnloadLanguage();
    Languages().LoadLanguage(c.language);
    options_ = Options();
    if (c.load) c.load(options_);
    F& f = Make();
    if (c.change) c.change(f);
    EXPECT_EQ((f.*c.label)->text().toStdString(), c.expected)
        << (f.*c.label)->objectName().toStdString() << " in '" << c.language << "'";
  }
}

TEST_F(PanelTest, AStoredFontScaleOfThreeIsPositionTen) {
  options_.font_scale_position = SelectFontScale(3.0f);
  F& f = Make();
  EXPECT_EQ(f.tbFontScale->value(), 10);
  f.SelectFontScale(0.5f);
  EXPECT_EQ(f.tbFontScale->value(), 0);
  f.SelectFontScale(6.5f);
  EXPECT_EQ(f.tbFontScale->value(), 25);
  EXPECT_DOUBLE_EQ(f.GetFontScale(), 6.0);
  EXPECT_EQ(options_.font_scale_position, 25);
}

// The service flag outranks the stored option: a record that asks for transparency still yields an
// unchecked, disabled box where windows cannot be translucent.
TEST_F(PanelTest, WithoutWindowOpacityTransparencyIsNotOffered) {
  services_.window_opacity = false;
  options_.transparency = true;
  F& f = Make();
  EXPECT_FALSE(f.cbTransparency->isChecked());
  EXPECT_FALSE(f.cbTransparency->isEnabled());
}

TEST_F(PanelTest, FontsByNameAndByDialog) {
  // The panel puts an empty entry before these names, so "Liberation Mono", second in this list,
  // is index 2 in the combo box. An empty answer from font_file_of means that no file is known for
  // the name.
  services_.list_fonts = [] { return std::vector<std::string>{"DejaVu Sans", "Liberation Mono"}; };
  services_.font_file_of = [](const std::string& name) {
    return name == "Liberation Mono" ? std::string("/usr/share/Fonts/LiberationMono-Regular.TTF")
                                     : std::string();
  };
  services_.fonts_folder = [this] { return temp_.Path() + "Fonts"; };
  // The stored face differs in case from the installed one, and the stored file is not the one
  // font_file_of would give. Loading must find the entry and still leave the file alone.
  options_.font_face = "liberation MONO";
  options_.font = "/stored/Own.ttf";
  F& f = Make();
  EXPECT_THAT(Entries(f.comboFont), ElementsAre("", "DejaVu Sans", "Liberation Mono"));
  EXPECT_EQ(f.comboFont->currentIndex(), 2);                       // by name, whatever the case
  EXPECT_EQ(f.edFont->text(), QStringLiteral("/stored/Own.ttf"));  // selecting runs nothing

  f.comboFont->setCurrentIndex(0);
  // Qt emits activated() only when the user picks an entry, so the test emits it after
  // setCurrentIndex. The choice is acted on here: entry 0 clears both the face and the file, entry
  // 2 fills in both.
  f.comboFont->activated(0);
  EXPECT_EQ(f.edFont->text(), QString());
  EXPECT_EQ(options_.font_face, "");
  f.comboFont->setCurrentIndex(2);
  f.comboFont->activated(2);
  EXPECT_EQ(options_.font, "/usr/share/Fonts/LiberationMono-Regular.TTF");  // never lower-cased
  EXPECT_EQ(options_.font_face, "Liberation Mono");

  QString title, folder;
  // The hook takes the place of running the dialog. It receives the dialog fully set up, which
  // lets the test read its title and folder, and returns the chosen files; an empty list stands
  // for Cancel.
  FileDialogSpec::TestAnswer() = [&](QFileDialog& dialog) {
    title = dialog.windowTitle();
    folder = dialog.directory().absolutePath();
    return QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/u/My Fonts/Sub.TTF"))};
  };
  std::filesystem::create_directories(temp_.Path() + "Fonts");
  f.btnBrowseFont->click();
  EXPECT_EQ(title, QStringLiteral("Válaszd ki betűtípust. Csak TrueType/OpenType jó! (*.TTF)"));
  // absolutePath() has no slash at its end while the folder service returned none either; one is
  // added to both sides so that they compare alike.
  EXPECT_EQ(folder.toStdString() + "/", temp_.Path() + "Fonts/");
  EXPECT_EQ(options_.font, "/home/u/My Fonts/Sub.TTF");
  FileDialogSpec::TestAnswer() = [](QFileDialog&) { return QList<QUrl>{}; };
  f.btnBrowseFont->click();
  EXPECT_EQ(options_.font, "/home/u/My Fonts/Sub.TTF");  // cancelled: unchanged
  // The hook is shared and outlives this test, so it is taken out again before a later dialog
  // could find it.
  FileDialogSpec::TestAnswer() = nullptr;

  // A face that is not installed selects nothing and is also cleared from the record. Building
  // this second panel destroys the first, so `f` must not be used below.
  options_.font_face = "Not Installed";
  F& other = Make();
  EXPECT_EQ(other.comboFont->currentIndex(), -1);
  EXPECT_EQ(options_.font_face, "");
}

TEST_F(PanelTest, TheKeyFileTheFileTypesAndTheEqualizerAreOpenedOutside) {
  int equalizer = 0;
  QWidget* file_types_owner = nullptr;
  services_.open_key_file = [] { return std::string("Cannot create ~/.mplayer/input.conf"); };
  services_.show_equalizer = [&] { ++equalizer; };
  services_.open_file_types = [&](QWidget* owner) { file_types_owner = owner; };
  // btnShowEQ is enabled by the equalizer switch, and click() does nothing on a disabled button,
  // so the record has to have the switch on before the panel is built.
  options_.eq = true;
  F& f = Make();
  f.btnSetKeys->click();
  // open_key_file reports failure by returning a text, which the panel passes on as a message.
  EXPECT_THAT(messages_, ElementsAre(QStringLiteral("Cannot create ~/.mplayer/input.conf")));
  f.btnShowEQ->click();
  EXPECT_EQ(equalizer, 1);
  f.btnFileAssoc->click();
  EXPECT_EQ(file_types_owner, &f);

  // Without them the buttons do nothing.
  services_ = {};
  F& bare = Make();
  bare.btnSetKeys->click();
  bare.btnFileAssoc->click();
  // Still the one message from the first panel: with an empty callback the key button must neither
  // call it nor report anything.
  EXPECT_EQ(messages_.size(), 1u);
}

// Optical drives with labels that a test decides, and a reader that can be held.
struct FakeDiscs {
  // Guards `labels` and `hold` while a read may be running. The tests change `labels` without it
  // only before a panel exists or once LabelsRead has reported that no read is left.
  std::mutex mutex;
  std::condition_variable released_cv;
  std::map<std::string, std::string> labels;
  bool hold = false;
  // Reads that have entered Read and not yet left the wait. It is raised before the wait, so a
  // test can see that a held read has really begun.
  std::atomic<int> reading{0};
  std::atomic<int> most_at_once{0};

  // Called by the panel's reader, away from the thread of the window. No value means that the
  // drive has no label to give, while an empty string is a label that happens to be empty; the
  // panel shows the two differently.
  std::optional<std::string> Read(const std::string& device) {
    const int now = ++reading;
    // Raises the maximum without a lock. When the exchange fails, `seen` is loaded with the
    // current value and the test runs again: with now = 2 and seen = 1 it stores 2, but if another
    // read has stored 3 meanwhile, seen becomes 3 and the loop ends.
    for (int seen = most_at_once; now > seen && !most_at_once.compare_exchange_weak(seen, now);) {
    }
    std::unique_lock lock(mutex);
    // Waiting gives up the mutex, so Release can take it. The limit of ten seconds lets the reader
    // finish even when a test fails before releasing it.
    released_cv.wait_for(lock, std::chrono::seconds(10), [this] { return !hold; });
    --reading;
    const auto found = labels.find(device);
    if (found == labels.end()) return std::nullopt;
    return found->second;
  }
  void Release() {
    {
      // `hold` is changed under the mutex so that the change cannot slip in between a reader's
      // look at it and its going to sleep, which would lose the wake-up. The notification follows
      // after unlocking, so that a woken reader finds the mutex free.
      const std::lock_guard lock(mutex);
      hold = false;
    }
    released_cv.notify_all();
  }
};

void UseDiscs(SettingsPanelServices& services, const std::shared_ptr<FakeDiscs>& discs) {
  services.list_optical_drives = [] { return std::vector<std::string>{"/dev/sr0", "/dev/sr1"}; };
  // The callback holds a share of the fake, so a read that is still running keeps it alive even
  // after the panel, or the test's own pointer, is gone.
  services.read_volume_label = [discs](const std::string& device) { return discs->Read(device); };
}

// qWaitFor runs the event loop while it waits, which the window's thread needs to take in the
// labels. A plain sleep would block that.
bool LabelsRead(const F& f) {
  return QTest::qWaitFor([&] { return !f.ReadingLabels(); }, 15000);
}

TEST_F(PanelTest, DriveLabelsAreShownWhenTheListOpens) {
  const auto discs = std::make_shared<FakeDiscs>();
  discs->labels = {{"/dev/sr0", "MOVIE"}};
  UseDiscs(services_, discs);
  options_.dvd_drive = "/dev/sr1";
  F& f = Make();
  EXPECT_THAT(Entries(f.comboDVDDrive), ElementsAre("/dev/sr0", "/dev/sr1"));
  EXPECT_EQ(f.comboDVDDrive->currentIndex(), 1);

  // Opens the list as a user does, to show that the opening itself starts the read. The later
  // rounds call the handler directly.
  f.comboDVDDrive->showPopup();
  ASSERT_TRUE(LabelsRead(f));
  EXPECT_THAT(Entries(f.comboDVDDrive), ElementsAre("/dev/sr0 [MOVIE]", "/dev/sr1"));
  // Writing a label changes the entry's text, not the selection.
  EXPECT_EQ(f.comboDVDDrive->currentIndex(), 1);
  f.comboDVDDrive->hidePopup();

  // The disc goes: the label stays; a new disc replaces it; an empty label shows as such.
  discs->labels.clear();
  f.comboDVDDriveDropDown();
  ASSERT_TRUE(LabelsRead(f));
  EXPECT_EQ(f.comboDVDDrive->itemText(0), QStringLiteral("/dev/sr0 [MOVIE]"));
  discs->labels = {{"/dev/sr0", "SERIES"}, {"/dev/sr1", ""}};
  f.comboDVDDriveDropDown();
  ASSERT_TRUE(LabelsRead(f));
  EXPECT_THAT(Entries(f.comboDVDDrive), ElementsAre("/dev/sr0 [SERIES]", "/dev/sr1 []"));

  // The device path is returned without the label the entry shows, here "/dev/sr1 []"; the record
  // likewise holds only the path. A drive that is not in the list, /dev/sr7, leaves the record as
  // it was.
  EXPECT_EQ(f.GetDVDDrive(), "/dev/sr1");
  f.comboDVDDrive->setCurrentIndex(0);
  EXPECT_EQ(options_.dvd_drive, "/dev/sr0");
  f.SelectDVDDrive("/dev/sr1");
  EXPECT_EQ(options_.dvd_drive, "/dev/sr1");
  f.SelectDVDDrive("/dev/sr7");
  EXPECT_EQ(options_.dvd_drive, "/dev/sr1");
}

// services_ has no drive list here. The stored drive then selects nothing, and opening the empty
// list must not start a read that would have nothing to do.
TEST_F(PanelTest, WithoutDrivesNothingIsSelected) {
  options_.dvd_drive = "/dev/sr0";
  F& f = Make();
  EXPECT_EQ(f.comboDVDDrive->currentIndex(), -1);
  EXPECT_EQ(f.GetDVDDrive(), "");
  f.comboDVDDriveDropDown();
  EXPECT_FALSE(f.ReadingLabels());
}

// The first read is held throughout, so the three openings, 300 ms apart, all fall into it. The
// window must not stall for 200 ms in that time, and the later openings must not start a second
// read beside the first.
TEST_F(PanelTest, ALabelReaderThatBlocksLeavesTheWindowAnswering) {
  const auto discs = std::make_shared<FakeDiscs>();
  discs->labels = {{"/dev/sr0", "MOVIE"}};
  discs->hold = true;
  UseDiscs(services_, discs);
  F& f = Make();
  StallWatch watch;
  for (int opening = 0; opening < 3; ++opening) {
    f.comboDVDDriveDropDown();
    QTest::qWait(300);
  }
  EXPECT_LT(watch.LongestMs(), 200);
  EXPECT_TRUE(f.ReadingLabels());
  EXPECT_EQ(discs->most_at_once, 1);  // one read at a time, however often the list opens
  EXPECT_EQ(f.comboDVDDrive->itemText(0), QStringLiteral("/dev/sr0"));
  discs->Release();
  ASSERT_TRUE(LabelsRead(f));
  EXPECT_EQ(f.comboDVDDrive->itemText(0), QStringLiteral("/dev/sr0 [MOVIE]"));
  EXPECT_EQ(discs->most_at_once, 1);

  // A panel that goes while its read waits drops the answer.
  {
    // Taken here, unlike in the setup above, because a reader from the earlier rounds has already
    // used this object from another thread.
    const std::lock_guard lock(discs->mutex);
    discs->hold = true;
  }
  f.comboDVDDriveDropDown();
  // The panel may go only once the read is inside the reader. Destroyed sooner, it might take the
  // request with it, and the case of a late answer would not be met.
  ASSERT_TRUE(QTest::qWaitFor([&] { return discs->reading > 0; }, 5000));
  panel_.reset();
  discs->Release();
  EXPECT_TRUE(QTest::qWaitFor([&] { return discs->reading == 0; }, 5000));
  // Read lowers `reading` before it returns, so zero does not yet mean that the answer was passed
  // on. These 50 ms of event loop give a late answer time to arrive with no panel there to receive
  // it.
  QTest::qWait(50);
}

TEST_F(PanelTest, TheInformationText) {
  std::vector<std::string> opened;
  services_.open_url = [&](const std::string& url) { opened.push_back(url); };
  F& f = Make();
  // An empty player version leaves its heading with nothing after it; a second call replaces both
  // versions. The check for "%v" below makes sure that no placeholder remains in the text.
  f.SetVersions("1.2.3", "");
  EXPECT_TRUE(f.InfoText().startsWith(QStringLiteral("<b><u>Orvane</u></b> v1.2.3<br>")));
  EXPECT_TRUE(f.InfoText().contains(QStringLiteral("<b><u>MPlayer:</u></b> <br>")));
  f.SetVersions("1.2.3", "1.5 (Debian)");
  EXPECT_TRUE(f.InfoText().contains(QStringLiteral("<b><u>MPlayer:</u></b> 1.5 (Debian)<br>")));
  EXPECT_TRUE(f.InfoText().endsWith(QStringLiteral("www.opensubtitles.org</a>")));
  EXPECT_FALSE(f.InfoText().contains(QStringLiteral("mailto:")));
  EXPECT_FALSE(f.InfoText().contains(QStringLiteral("%v")));

  // The signal is emitted by hand in place of a click. Links with the schemes http and mailto are
  // passed on; the relative one has no scheme and must be dropped, which matters because a
  // language file can bring links of its own.
  f.HTMLabel1->linkActivated(QStringLiteral("http://www.mplayerhq.hu"));
  f.HTMLabel1->linkActivated(QStringLiteral("mailto:someone@example.org"));
  f.HTMLabel1->linkActivated(QStringLiteral("relative/page.html"));
  EXPECT_THAT(opened, ElementsAre("http://www.mplayerhq.hu", "mailto:someone@example.org"));
}

TEST_F(PanelTest, ApplyLanguagePutsTheTextsInPlace) {
  temp_.Write("lang/enu.lng",
              "[Settings]\r\n105=&Network\r\n207=Extra stereo\r\n226=(slow)\r\n"
              "257=Low,Below normal,Normal,Above normal,High\r\n"
              "501=Subtitles: <a href=\"https://example.org\">here</a>\r\n"
              "106=Settings\r\n500=A front end.\r\n");
  // The file covers only some texts. Those it lacks, such as cbNormalize, keep the built-in
  // Hungarian, so a half-translated file still gives a complete panel.
  Languages().LoadLanguage("enu");
  F& f = Make();
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Settings"));
  EXPECT_TRUE(f.InfoText().contains(QStringLiteral("<br><br>A front end.<br>")));
  EXPECT_FALSE(f.InfoText().contains(QStringLiteral("Grafikus")));
  EXPECT_EQ(f.tabPages[F::kNetwork]->text(), QStringLiteral("&Network"));
  EXPECT_EQ(f.tabPages[F::kAudio]->text(), QStringLiteral("&Audio"));
  EXPECT_EQ(f.cbExtraStereo->text(), QStringLiteral("Extra stereo"));
  EXPECT_EQ(f.cbNormalize->text(), QStringLiteral("Hang normalizálása"));
  EXPECT_EQ(f.cbPostProcessing->toolTip(), QStringLiteral("(slow)"));
  EXPECT_EQ(f.labelPriority->text(), QStringLiteral("Normal"));
  EXPECT_TRUE(f.InfoText().endsWith(
      QStringLiteral("<br>Subtitles: <a href=\"https://example.org\">here</a>")));
  // The tabs flow within the panel.
  for (QPushButton* tab : f.tabPages) {
    EXPECT_LE(tab->geometry().right(), f.width()) << tab->text().toStdString();
  }
  // The page area must start below the tab buttons, however many rows the translated texts make
  // them take.
  EXPECT_GT(f.PageControl1->y(), f.tabPages[F::kInfo]->geometry().bottom());
}

class SettingsWindowTest : public MainWindowTest {
 protected:
  // Set before a test creates the window, so that links the window opens are recorded in `desktop`
  // and no browser is started.
  SettingsWindowTest() { desktop_ = &desktop; }

  // The action builds the panel on its first use and toggles it after that, so call this once for
  // each window: a second call would hide the panel again. The message hook is put in after the
  // panel is built and collects only what is said from then on, as "title: text".
  F& Panel(TORVMainForm& w) {
    w.ActionSettings->trigger();
    F* panel = w.SettingsForm();
    panel->show_message = [this](const QString& title, const QString& text) {
      panel_messages_.push_back(title + QStringLiteral(": ") + text);
    };
    return *panel;
  }
  std::vector<QString> panel_messages_;
  RecordingDesktop desktop;
};

TEST_F(SettingsWindowTest, ThePanelIsBuiltWhenFirstShownAndTogglesBesideTheWindow) {
  TORVMainForm& w = Create();
  EXPECT_EQ(w.SettingsForm(), nullptr);
  w.move(100, 80);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  F& f = Panel(w);
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(f.isWindow());
  EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(f.parentWidget(), &w);
  // Computed anew at each call, because the window moves. left() + width() is the first column
  // outside the frame; QRect::right() would be one less and let the two windows overlap by a
  // pixel.
  const auto beside = [&] {
    return QPoint(w.frameGeometry().left() + w.frameGeometry().width(), w.frameGeometry().top());
  };
  EXPECT_EQ(f.pos(), beside());
  w.move(150, 90);
  // The panel follows when the move event arrives, which can be later than move() returns, so the
  // position is waited for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.pos() == beside(); }, 2000));

  w.btnSettings->click();
  EXPECT_FALSE(f.isVisible());
  const QPoint left_at = f.pos();
  w.move(40, 60);
  QTest::qWait(50);
  EXPECT_EQ(f.pos(), left_at);  // hidden: it stays
  w.btnSettings->click();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.pos(), beside());
  EXPECT_EQ(w.width(), TORVMainForm::kClientWidth);

  // The information text's links go to the desktop.
  f.HTMLabel1->linkActivated(QStringLiteral("http://www.mplayerhq.hu"));
  EXPECT_THAT(desktop.opened, ElementsAre("http://www.mplayerhq.hu"));
  EXPECT_TRUE(f.InfoText().contains(QStringLiteral("v" ORV_VERSION "<br>")));
}

TEST_F(SettingsWindowTest, TheMainWindowFitsOnlyItsOwnButtons) {
  // The panel is a child of the main window in both modes, so a search through the window's
  // buttons also reaches the panel's. Translating the main window must leave those where the panel
  // has placed them.
  for (const bool embedded : {false, true}) {
    embed_settings_panel_ = embedded;
    TORVMainForm& w = Create();
    w.show();
    F& f = Panel(w);
    QApplication::processEvents();
    const QRect keys = f.btnFileAssoc->geometry();
    const QRect tab = f.tabPages[F::kOther]->geometry();
    w.TranslateMainWindow();
    QApplication::processEvents();
    EXPECT_EQ(f.btnFileAssoc->geometry(), keys) << embedded;
    EXPECT_EQ(f.tabPages[F::kOther]->geometry(), tab) << embedded;
    Destroy();
  }
}

TEST_F(SettingsWindowTest, OnTopAndTransparencyReachThePanel) {
  temp_.Write("program/orv.ini", "[Main]\r\nOnTop=1\r\n");
  TORVMainForm& w = Create();
  F& f = Panel(w);
  EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
  w.cbOnTop->click();
  EXPECT_FALSE(f.windowFlags() & Qt::WindowStaysOnTopHint);
  // Qt hides a window when its flags change. The panel has to be shown again after the switch, or
  // it would vanish with the click on cbOnTop.
  EXPECT_TRUE(f.isVisible());
  w.ApplyTransparency(true);
  // 150 of 255 is about 0.588; the tolerance allows for rounding.
  EXPECT_NEAR(f.windowOpacity(), 150.0 / 255, 0.01);
  w.ApplyTransparency(false);
  EXPECT_DOUBLE_EQ(f.windowOpacity(), 1.0);
}

TEST_F(SettingsWindowTest, WhereWindowsCannotBePlacedThePanelIsPartOfTheWindow) {
  embed_settings_panel_ = true;
  TORVMainForm& w = Create();
  w.show();
  EXPECT_EQ(w.size(), QSize(TORVMainForm::kClientWidth, TORVMainForm::kCollapsedHeight));
  F& f = Panel(w);
  EXPECT_TRUE(w.SettingsPanelEmbedded());
  EXPECT_FALSE(f.isWindow());
  EXPECT_TRUE(f.isVisible());
  // An embedded panel is placed in the window's own coordinates, directly right of the normal
  // client area. That is also why its position does not change when the window is moved further
  // down.
  EXPECT_EQ(f.geometry(), QRect(TORVMainForm::kClientWidth, 0, 247, 313));
  // The window widens by the panel, and is as high as the panel with the playlist hidden.
  EXPECT_EQ(w.size(), QSize(TORVMainForm::kClientWidth + 247, 313));
  w.ActionPlToggle->trigger();
  EXPECT_EQ(w.size(), QSize(TORVMainForm::kClientWidth + 247, TORVMainForm::kExpandedHeight));
  w.move(30, 30);
  EXPECT_EQ(f.pos(), QPoint(TORVMainForm::kClientWidth, 0));
  // With the playlist open the height comes from the playlist, so hiding the panel only narrows
  // the window. The height falls back to the collapsed one when the playlist is closed as well.
  w.ActionSettings->trigger();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(w.size(), QSize(TORVMainForm::kClientWidth, TORVMainForm::kExpandedHeight));
  w.ActionPlToggle->trigger();
  EXPECT_EQ(w.height(), TORVMainForm::kCollapsedHeight);
}

// Follows values through three places: orv.ini into the record, the controls into the record at
// once, and the record into orv.ini when the window is destroyed. Channels=9 is no entry of the
// list, so nothing is selected until the test chooses index 1, which stands for 2 channels.
TEST_F(SettingsWindowTest, AChangeReachesTheRecordAtOnceAndTheFileAtExit) {
  settings_services_.list_fonts = [] { return std::vector<std::string>{"DejaVu Sans"}; };
  settings_services_.font_file_of = [](const std::string&) {
    return std::string("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  };
  temp_.Write("program/orv.ini",
              "[Main]\r\nSettingsPage=2\r\nCapureOutput=1\r\n[Video]\r\nPanScanValue=49\r\n"
              "[Audio]\r\nChannels=9\r\n");
  TORVMainForm& w = Create();
  EXPECT_EQ(w.options().pan_scan_value, 49);  // the record is whole before the panel exists
  F& f = Panel(w);
  EXPECT_EQ(f.CurrentPage(), F::kFont);
  EXPECT_EQ(f.labelPanScan->text(), QStringLiteral("49 %"));
  EXPECT_EQ(f.comboChannels->currentIndex(), -1);

  f.cbNormalize->click();
  f.tbPanScan->setValue(70);
  f.comboChannels->setCurrentIndex(1);
  f.edProxy->setText(QStringLiteral("proxy.local:3128"));
  f.comboCache->setEditText(QStringLiteral("4096"));
  f.comboSubCp->setEditText(QStringLiteral("cp1250"));
  f.tbPriority->setValue(4);
  // Works only while output is captured: otherwise the box is disabled and click() does nothing.
  f.cbShowResult->click();
  f.comboFont->setCurrentIndex(1);
  f.comboFont->activated(1);
  f.tabPages[F::kOther]->click();
  // A reference to the live record, so it shows each change without a save. It is not to be used
  // after Destroy.
  const Options& o = w.options();
  EXPECT_TRUE(o.normalize);
  EXPECT_EQ(o.pan_scan_value, 70);
  EXPECT_EQ(o.channels, 2);
  EXPECT_EQ(o.http_proxy, "proxy.local:3128");
  EXPECT_EQ(o.cache_size, "4096");
  EXPECT_EQ(o.sub_cp, "cp1250");
  EXPECT_EQ(o.mplayer_priority, 4);
  EXPECT_FALSE(o.show_result_window);
  EXPECT_EQ(o.font_face, "DejaVu Sans");
  EXPECT_EQ(o.font, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  EXPECT_EQ(o.settings_page, F::kOther);
  EXPECT_EQ(f.PageControl1->currentIndex(), F::kOther);
  Destroy();

  const IniFile saved(ProgramIni());
  EXPECT_EQ(saved.Value("Audio", "Normalize"), "1");
  EXPECT_EQ(saved.Value("Video", "PanScanValue"), "70");
  EXPECT_EQ(saved.Value("Audio", "Channels"), "2");
  EXPECT_EQ(saved.Value("Main", "HTTP_Proxy"), "proxy.local:3128");
  EXPECT_EQ(saved.Value("Main", "CacheSize"), "4096");
  EXPECT_EQ(saved.Value("Font", "SubCp"), "cp1250");
  EXPECT_EQ(saved.Value("Main", "MPlayerPriority"), "4");
  EXPECT_EQ(saved.Value("Main", "ShowResultWindow"), "0");
  EXPECT_EQ(saved.Value("Font", "FontFace"), "DejaVu Sans");
  EXPECT_EQ(saved.Value("Font", "Font"), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  EXPECT_EQ(saved.Value("Main", "SettingsPage"), "3");
}

// A stored drive that is present is kept, an unknown or empty one becomes the first drive, and
// without drives the value is empty. For example /dev/sr9 with sr0 and sr1 present becomes
// /dev/sr0. The outcome is also what is saved at exit, replacing the stored value.
TEST_F(SettingsWindowTest, TheStoredDriveIsResolvedAgainstTheDrivesAtStartUp) {
  const struct {
    std::vector<std::string> drives;
    const char* stored;
    const char* held;
  } cases[] = {
      {{"/dev/sr0", "/dev/sr1"}, "/dev/sr1", "/dev/sr1"},
      {{"/dev/sr0", "/dev/sr1"}, "/dev/sr9", "/dev/sr0"},
      {{"/dev/sr0", "/dev/sr1"}, "", "/dev/sr0"},
      {{}, "/dev/sr0", ""},
  };
  for (const auto& c : cases) {
    settings_services_.list_optical_drives = [drives = c.drives] { return drives; };
    temp_.Write("program/orv.ini", std::string("[Main]\r\nDVDDrive=") + c.stored + "\r\n");
    TORVMainForm& w = Create();
    // Read before the panel is opened: the window itself resolves the drive, so playback does not
    // depend on the panel having been built.
    EXPECT_EQ(w.options().dvd_drive, c.held) << c.stored;
    EXPECT_EQ(Panel(w).GetDVDDrive(), c.held) << c.stored;
    Destroy();
    EXPECT_EQ(IniFile(ProgramIni()).Value("Main", "DVDDrive"), c.held) << c.stored;
  }
}

TEST_F(SettingsWindowTest,
       ALanguageSwitchTranslatesTheOpenWindowsAndOnlyTheBuiltInOneAsksForARestart) {
  temp_.Write("program/lang/enu.lng",
              "[Lang]\r\nName=English\r\n[Main]\r\n200=MPlayer extra parameters\r\n"
              "[Settings]\r\n241=Normalize the sound\r\n401=Restart!\r\n"
              "[ResultWindow]\r\n100=MPlayer output\r\n[Shutdown]\r\n100=Shutdown\r\n");
  temp_.Write("program/lang/deu.lng", "[Lang]\r\nName=Deutsch\r\n[Settings]\r\n401=Neustart!\r\n");
  temp_.Write("program/orv.ini", "[Main]\r\nLanguage=\r\n");
  // Declared before the window is created and destroyed after it, since the window keeps
  // translating this form for as long as it lives.
  TCountdownForm countdown;
  countdown_ = &countdown;
  TORVMainForm& w = Create();
  F& f = Panel(w);
  // The built-in language comes first and the others follow by name. An entry's index is thus one
  // more than its place among the language codes.
  EXPECT_THAT(Entries(f.comboLang), ElementsAre("<magyar>", "Deutsch", "English"));
  EXPECT_EQ(f.comboLang->currentIndex(), 0);

  f.comboLang->setCurrentIndex(2);
  f.comboLang->activated(2);
  EXPECT_EQ(Languages().CurrentLanguage(), "enu");
  EXPECT_EQ(w.Label3->text(), QStringLiteral("MPlayer extra parameters"));
  EXPECT_EQ(f.cbNormalize->text(), QStringLiteral("Normalize the sound"));
  EXPECT_EQ(w.ResultForm()->windowTitle(), QStringLiteral("MPlayer output"));
  EXPECT_EQ(countdown.windowTitle(), QStringLiteral("Shutdown"));
  EXPECT_TRUE(panel_messages_.empty());

  f.comboLang->setCurrentIndex(1);
  f.comboLang->activated(1);
  EXPECT_EQ(Languages().CurrentLanguage(), "deu");
  EXPECT_TRUE(panel_messages_.empty());

  // The restart is asked for in the language the user was reading when choosing.
  f.comboLang->setCurrentIndex(0);
  f.comboLang->activated(0);
  EXPECT_EQ(Languages().CurrentLanguage(), "");
  ASSERT_EQ(panel_messages_.size(), 1u);
  // The text has to be fetched before the old language is unloaded. Coming from German it is
  // "Neustart!"; the round through English below gives "Restart!".
  EXPECT_EQ(panel_messages_[0], QApplication::applicationName() + QStringLiteral(": Neustart!"));
  f.comboLang->setCurrentIndex(2);
  f.comboLang->activated(2);
  f.comboLang->setCurrentIndex(0);
  f.comboLang->activated(0);
  ASSERT_EQ(panel_messages_.size(), 2u);
  EXPECT_EQ(panel_messages_[1], QApplication::applicationName() + QStringLiteral(": Restart!"));
  // Chosen again from the built-in language, it is said in that one.
  f.comboLang->activated(0);
  ASSERT_EQ(panel_messages_.size(), 3u);
  EXPECT_EQ(panel_messages_[2],
            QApplication::applicationName() +
                QStringLiteral(": A beállítások érvénybe léptetéséhez indítsd újra a programot!"));
  // The requests went through the panel's hook, so the main window must have shown no message of
  // its own.
  EXPECT_TRUE(messages_.empty());
  Destroy();
  EXPECT_EQ(IniFile(ProgramIni()).Value("Main", "Language"), "");
}

// Every text of every page fits its control, each control stays inside its page, and none
// runs into another; the page buttons stay inside the panel, each beside the other.
void ExpectTextsFit(F& f, const std::string& language) {
  for (QPushButton* tab : f.tabPages) {
    // The mark of the accelerator takes no room on the button, so it is removed before measuring.
    // The 6 pixels added below are a margin around the text.
    const QString text = QString(tab->text()).remove(QLatin1Char('&'));
    EXPECT_LE(tab->fontMetrics().horizontalAdvance(text) + 6, tab->width()) << language;
    EXPECT_TRUE(f.rect().contains(tab->geometry())) << language << " " << text.toStdString();
    for (QPushButton* other : f.tabPages) {
      EXPECT_TRUE(other == tab || !other->geometry().intersects(tab->geometry())) << language;
    }
  }
  for (int page = 0; page < F::kPageCount; ++page) {
    f.tabPages[page]->click();
    QWidget* sheet = f.PageControl1->currentWidget();
    // The page has just been changed; pending layout events must run before any geometry is read
    // from it.
    QApplication::processEvents();
    const QRect inside = sheet->rect();
    // Controls hidden on purpose may overlap others or lie anywhere, so they are left out. Asking
    // relative to the page makes the answer independent of whether the windows are shown.
    const auto shown = [&](QWidget* widget) { return widget->isVisibleTo(sheet); };
    // Direct children only: their geometry is in the page's coordinates. Parts inside a control,
    // such as the edit field of a combo box, are placed relative to that control and cannot be
    // compared.
    for (QWidget* child : sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!shown(child)) continue;
      const std::string name = child->objectName().toStdString();
      EXPECT_TRUE(inside.contains(child->geometry()))
          << language << ": " << name << " leaves page " << page;
      QString text;
      if (auto* label = qobject_cast<QLabel*>(child)) {
        // The information text wraps, so its width says nothing. It fits if the height it needs at
        // its present width is no more than it has. The other controls still check themselves
        // against it.
        if (label == f.HTMLabel1) {
          EXPECT_LE(label->heightForWidth(label->width()), label->height()) << language;
          continue;
        }
        text = label->text();
      } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
        text = button->text();
      }
      // The newline holds the place of a doubled mark while the single ones are removed:
      // "Drag&&Drop" is measured as "Drag&Drop", and "&Audio" as "Audio".
      if (!text.isEmpty()) {
        // "&&" shows one "&"; a single "&" marks the accelerator and is not drawn.
        text.replace(QStringLiteral("&&"), QStringLiteral("\n"))
            .remove(QLatin1Char('&'))
            .replace(QLatin1Char('\n'), QLatin1Char('&'));
        const int needed = child->fontMetrics().horizontalAdvance(text);
        // A button needs more than its text, for a check mark or a frame, so its size hint is
        // compared; for a label the width of the text is enough.
        const int room = qobject_cast<QAbstractButton*>(child) ? child->sizeHint().width() : needed;
        EXPECT_LE(room, child->width()) << language << ": " << name << " is clipped";
      }
      // Compares each control with all the others, so an overlap is normally reported twice, once
      // from either side.
      for (QWidget* other : sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != child && shown(other) && child->geometry().intersects(other->geometry())) {
          ADD_FAILURE() << language << ": " << name << " runs into "
                        << other->objectName().toStdString();
        }
      }
    }
  }
}

// Starts the program once in each language, with the ini file written anew each time because
// closing the window saves over it. An empty code is the built-in language; only that run also
// switches through the list, since a switch must refit controls that were already laid out for
// other texts.
TEST_F(SettingsWindowTest, TextsAreNotClippedOnAnyPage) {
  for (const std::string& language : testing::InstallLanguages(temp_, "program/lang/")) {
    temp_.Write("program/orv.ini", "[Main]\r\nLanguage=" + language);
    TORVMainForm& w = Create();
    w.show();
    F& f = Panel(w);
    ExpectTextsFit(f, language);
    if (language.empty()) {
      // The same after a switch to each language while the windows are open.
      for (int entry = 1; entry < f.comboLang->count(); ++entry) {
        f.comboLang->setCurrentIndex(entry);
        f.comboLang->activated(entry);
        // Entry 0 is the built-in language and has no code, hence the minus one. The check comes
        // first, because after a failed switch the measurements would be made on the wrong texts.
        ASSERT_EQ(Languages().CurrentLanguage(), Languages().LanguageCodes()[entry - 1]);
        ExpectTextsFit(f, Languages().CurrentLanguage() + " after a switch");
      }
    }
    Destroy();
  }
}

}  // namespace
}  // namespace orv
