// The equalizer's gains change what the real mplayer plays: the main window starts Debian's
// player on a two-tone file the test writes, the player writes its sound into a WAV file
// instead of a sound card, and the test measures each tone in it. No window needs to map,
// so this runs off screen.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include <gmock/gmock.h>

#include "MainWindowFixture.h"
#include "PrivateHome.h"
#include "Tones.h"
#include "app/HistoryCombo.h"
#include "core/Conversions.h"
#include "playback/PlayerArguments.h"
#include "playback/ui/ResultUnit.h"
#include "settings/ui/EQUnit.h"
#include "settings/ui/SettingsUnit.h"

namespace orv {
namespace {

using testing::MainWindowTest;
using testing::ReadWavChannel;
using testing::ToneLevelDb;

constexpr double kLow = 100;        // between the bands of 62.5 and 125 Hz
constexpr double kHigh = 1000;      // the centre of the sixth band
constexpr double kAmplitude = 0.1;  // -20 dB each: a 12 dB boost of both still does not clip
// The sixth band, 1 kHz, cut by 12 dB; the others flat.
constexpr char kCutAt1k[] = "0:0:0:0:0:-12:0:0:0:0";

// The two tones' levels in one file, in dB of full scale.
struct Levels {
  double low = -400;
  double high = -400;
  double HighOverLow() const { return high - low; }
};

Levels Measure(const std::string& path) {
  const std::optional<testing::WavChannel> wav = ReadWavChannel(path);
  EXPECT_TRUE(wav.has_value()) << path << " is no readable WAV file";
  if (!wav) return {};
  EXPECT_GT(wav->samples.size(), static_cast<size_t>(wav->rate)) << path << " holds under 1 s";
  return {ToneLevelDb(*wav, kLow), ToneLevelDb(*wav, kHigh)};
}

class EqualizerEndToEndTest : public MainWindowTest {
 protected:
  EqualizerEndToEndTest() {
    player_ = FindPlayer("").value_or("");
    question_time_ = testing::kPatient;
    testing::WriteTones(input_, {{kLow, kAmplitude}, {kHigh, kAmplitude}}, 3.0);
  }
  testing::PrivateHome home_;

  // The player's part of the extra parameters: its sound goes, as fast as it can be made,
  // into `output` (quoted, so that a blank in the path survives the argument split). The
  // player cannot take a comma in that name: it splits its output list there.
  static std::string WriteSoundTo(const std::string& output) {
    return "-ao \"pcm:fast:file=" + output + "\" -vo null";
  }
  QString CommandLine() const {
    return window_->ResultForm()->Memo()->toPlainText().split(QLatin1Char('\n')).front();
  }
  QString LastLine() const {
    return window_->ResultForm()->Memo()->toPlainText().split(QLatin1Char('\n')).back();
  }
  // Starts the window's media and waits until the player has ended.
  void PlayToTheEnd() {
    window_->ActionStart->trigger();
    ASSERT_TRUE(window_->Playing());
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return !window_->Playing() && !window_->ResultForm()->HasPendingLines(); }, 60000))
        << "the player did not end";
    EXPECT_EQ(LastLine(), QStringLiteral("...exited, code: 0")) << CommandLine().toStdString();
    EXPECT_THAT(messages_, ::testing::IsEmpty());
  }
  // The high tone's change against the low one's, from the input to `output`, in dB.
  double HighCutAgainstLow(const std::string& output, const char* run) {
    const Levels in = Measure(input_);
    const Levels out = Measure(output);
    std::printf(
        "[ measured ] %s: 100 Hz %.2f -> %.2f dBFS, 1 kHz %.2f -> %.2f dBFS, "
        "1 kHz against 100 Hz changed by %.2f dB\n",
        run, in.low, out.low, in.high, out.high, out.HighOverLow() - in.HighOverLow());
    // The input holds what was written, so the figures below measure the player alone.
    EXPECT_NEAR(in.low, -20, 0.1);
    EXPECT_NEAR(in.high, -20, 0.1);
    // Neither run touches the low tone: no volume change, no clipping, the right channel.
    EXPECT_NEAR(out.low, in.low, 1) << run;
    return out.HighOverLow() - in.HighOverLow();
  }

  std::string input_ = temp_.File("tones.wav");
};

// The gains as stored: orv.ini holds the equalizer switch, the gains text and the extra
// parameters; the media is named on the program's command line.
TEST_F(EqualizerEndToEndTest, StoredGainsCutTheSixthBandOnlyWhileTheEqualizerIsOn) {
  ASSERT_FALSE(player_.empty()) << "no mplayer on PATH";
  struct Case {
    const char* run;
    bool equalizer;
    std::string output;
    double least;  // the 1 kHz tone's change against the 100 Hz one, in dB
    double most;
  };
  const Case cases[] = {
      {"equalizer on", true, temp_.File("on.wav"), -16, -8},
      // A blank in the output's name, to show that it reaches the player whole.
      {"equalizer off", false, temp_.File("sound out/off.wav"), -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    std::filesystem::create_directories(std::filesystem::path(c.output).parent_path());
    temp_.Write("program/orv.ini", std::string("[Main]\r\nParameters=") + WriteSoundTo(c.output) +
                                       "\r\n[Audio]\r\nEQ=" + (c.equalizer ? "1" : "0") +
                                       "\r\nEQSettings=" + kCutAt1k + "\r\n");
    Create({input_});
    PlayToTheEnd();
    const QString equalizer = QStringLiteral(" -af equalizer=") + QLatin1String(kCutAt1k);
    EXPECT_EQ(CommandLine().contains(equalizer), c.equalizer) << CommandLine().toStdString();
    const double change = HighCutAgainstLow(c.output, c.run);
    EXPECT_GE(change, c.least);
    EXPECT_LE(change, c.most);
    Destroy();
  }
}

// The gains as the running program holds them: the equalizer switched on in the settings
// panel and the gains put into the option record, which the equalizer window edits.
TEST_F(EqualizerEndToEndTest, APresetMadeOnTheEqualizerWindowCutsTheSixthBand) {
  ASSERT_FALSE(player_.empty()) << "no mplayer on PATH";
  const std::string output = temp_.File("window.wav");
  TORVMainForm& w = Create();
  w.ActionSettings->trigger();
  TSettingsForm& panel = *w.SettingsForm();
  ASSERT_FALSE(panel.cbEqualizer->isChecked());
  panel.cbEqualizer->click();
  panel.btnShowEQ->click();
  TEQForm& eq = *w.EQForm();
  // The 1 kHz slider to the bottom, saved as a preset; the default preset, then the saved one.
  eq.Bands[5]->setValue(120);
  eq.comboPreset->setEditText(QStringLiteral("Voice"));
  eq.comboPreset->lineEdit()->textEdited(QStringLiteral("Voice"));
  eq.btnSave->click();
  for (int entry : {0, 1}) {
    eq.comboPreset->setCurrentIndex(entry);
    eq.comboPreset->activated(entry);
  }
  ASSERT_EQ(eq.GetEQSettings(), kCutAt1k);
  w.comboFile->setEditText(QString::fromStdString(input_));
  w.comboParams->setEditText(QString::fromStdString(WriteSoundTo(output)));
  PlayToTheEnd();
  EXPECT_TRUE(CommandLine().contains(QLatin1String(kCutAt1k))) << CommandLine().toStdString();
  const double change = HighCutAgainstLow(output, "equalizer window");
  EXPECT_GE(change, -16);
  EXPECT_LE(change, -8);
}

// The measurement itself, on files of known content: each tone's level whole, the other
// tone and the channel layout kept out of it.
TEST(ToneLevelTest, MeasuresEachToneOfAFileAlone) {
  testing::TempFolder temp;
  struct Case {
    int channels;
    int rate;
    double low_amplitude;
    double high_amplitude;
  };
  for (const Case c :
       {Case{1, 44100, 0.1, 0.025}, Case{2, 44100, 0.5, 0.0}, Case{2, 48000, 0.01, 0.3}}) {
    SCOPED_TRACE(::testing::Message() << c.channels << " channels at " << c.rate << " Hz");
    const std::string path = temp.File("tones.wav");
    testing::WriteTones(path, {{kLow, c.low_amplitude}, {kHigh, c.high_amplitude}}, 1.5, c.rate,
                        c.channels);
    for (int channel = 0; channel < c.channels; ++channel) {
      const std::optional<testing::WavChannel> wav = ReadWavChannel(path, channel);
      ASSERT_TRUE(wav.has_value());
      EXPECT_EQ(wav->rate, c.rate);
      EXPECT_EQ(wav->channels, c.channels);
      const auto expected = [](double amplitude) {
        return amplitude > 0 ? 20 * std::log10(amplitude) : -80;
      };
      EXPECT_NEAR(ToneLevelDb(*wav, kLow), expected(c.low_amplitude), 0.05);
      // A missing tone reads at most as the 16-bit samples' noise.
      if (c.high_amplitude > 0) {
        EXPECT_NEAR(ToneLevelDb(*wav, kHigh), expected(c.high_amplitude), 0.05);
      } else {
        EXPECT_LT(ToneLevelDb(*wav, kHigh), -80);
      }
    }
    EXPECT_FALSE(ReadWavChannel(path, c.channels).has_value());
  }
  EXPECT_FALSE(ReadWavChannel(temp.Write("text.wav", "RIFF....WAVEjunk")).has_value());
}

}  // namespace
}  // namespace orv
