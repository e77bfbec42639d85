/*
 * Checks how texts from language files reach the controls, the window caption, the file dialogs,
 * Qt's own dialogs and tool tips. The tests of the main window write their language files and
 * orv.ini first and create the window afterwards, because the texts are expected to be in place
 * once it exists. Where no language file gives a text, the built-in Hungarian one is expected.
 */
#include "localization/ui/Translation.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTreeView>

#include "MainWindowFixture.h"
#include "localization/ui/FileDialogSpec.h"

namespace orv {
namespace {

using testing::MainWindowTest;

// Adds nothing to QPushButton, so the exact class is the only difference the check below can react
// to.
class FancyButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
};

TEST(SetComponentTextTest, ServesExactlyTheEightKindsOfControl) {
  QLabel label;
  QPushButton button;
  QCheckBox check;
  QAction action(nullptr);
  FileDialogSpec dialog(nullptr, "OpenDialog", QString());
  QTabBar tabs;
  tabs.addTab(QStringLiteral("a"));
  // The header text goes to section 1, so the model needs two columns; it needs no rows. The view
  // keeps no header text itself, which is why the result is read back from the model.
  QStandardItemModel model(0, 2);
  QTreeView view;
  view.setModel(&model);
  const QString text = QStringLiteral("Szöveg");
  EXPECT_EQ(SetComponentText({&label}, text), QString());
  EXPECT_EQ(SetComponentText({&button}, text), QString());
  EXPECT_EQ(SetComponentText({&check}, text), QString());
  EXPECT_EQ(SetComponentText({&action}, text), QString());
  EXPECT_EQ(SetComponentText({&dialog}, text), QString());
  EXPECT_EQ(SetComponentText({&tabs, 0}, text), QString());
  EXPECT_EQ(SetComponentText({view.header(), 1}, text), QString());
  EXPECT_EQ(label.text(), text);
  EXPECT_EQ(button.text(), text);
  EXPECT_EQ(check.text(), text);
  EXPECT_EQ(action.text(), text);
  EXPECT_EQ(dialog.title, text);
  EXPECT_EQ(tabs.tabText(0), text);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), text);

  // The class has to match exactly: a subclass of a served class is refused and keeps its empty
  // text. A null target gets the same answer as a wrong class.
  FancyButton fancy;
  QRadioButton radio;
  QWidget plain;
  EXPECT_EQ(SetComponentText({&fancy}, text), kWrongClass);
  EXPECT_EQ(fancy.text(), QString());
  EXPECT_EQ(SetComponentText({&radio}, text), kWrongClass);
  EXPECT_EQ(SetComponentText({&plain}, text), kWrongClass);
  EXPECT_EQ(SetComponentText({nullptr}, text), kWrongClass);
}

class TranslateMainWindowTest : public MainWindowTest {
 protected:
  // Chooses German with English beside it. Call it before Create(); a later call in the same test
  // overwrites both files.
  void Languages(const std::string& enu, const std::string& deu) {
    temp_.Write("program/lang/enu.lng", enu);
    temp_.Write("program/lang/deu.lng", deu);
    temp_.Write("program/orv.ini", "[Main]\r\nLanguage=deu\r\n");
  }
};

// Key 102 is in the German file and wins, while 300 and 209 are only in the English one and come
// from there. Key 101 is also only in English, yet the first tab keeps its built-in title. The
// settings button has a text in neither file and stays Hungarian.
TEST_F(TranslateMainWindowTest, ControlsFallBackToEnglishButTabTitlesDoNot) {
  Languages("[Main]\r\n101=Media file\r\n300=&Play\r\n102=Browse\r\n[Settings]\r\n209=Aspect\r\n",
            "[Main]\r\n102=Durchsuchen\r\n110=DVD-Video\r\n");
  TORVMainForm& w = Create();
  EXPECT_EQ(w.btnSelFile->text(), QStringLiteral("Durchsuchen"));
  EXPECT_EQ(w.btnStart->text(), QStringLiteral("&Play"));
  EXPECT_EQ(w.Label8->text(), QStringLiteral("Aspect"));
  EXPECT_EQ(w.tcMedia->tabText(0), QStringLiteral("Media fájl"));
  EXPECT_EQ(w.tcMedia->tabText(1), QStringLiteral("DVD-Video"));
  EXPECT_EQ(w.btnSettings->text(), QStringLiteral("&Beállítások ->"));
}

// %m becomes the player's version and %v the program's, at each place they occur. An empty entry
// gives an empty caption, whereas a missing one, as in the last case, leaves the built-in form.
TEST_F(TranslateMainWindowTest, TheCaptionTemplateTakesBothVersions) {
  const struct {
    const char* line;
    QString caption;
  } cases[] = {
      {"100=MPlayer %m, Orvane %v", QStringLiteral("MPlayer 1.5 (Debian), Orvane " ORV_VERSION)},
      {"100=Orvane", QStringLiteral("Orvane")},
      {"100=%v and %v", QStringLiteral(ORV_VERSION " and " ORV_VERSION)},
      {"100=", QString()},
      {"101=x", QStringLiteral("Orvane " ORV_VERSION " / MPlayer 1.5 (Debian)")},
  };
  for (const auto& c : cases) {
    Languages("", std::string("[Main]\r\n") + c.line + "\r\n");
    TORVMainForm& w = Create();
    w.SetPlayerVersion("1.5 (Debian)");
    EXPECT_EQ(w.windowTitle(), c.caption) << c.line;
    // The next round needs a new window, created after its own language file is written.
    Destroy();
  }
}

// One pair of description and pattern in the file leaves exactly one name filter, so nothing of
// the built-in list survives beside it. The save dialog has no text in either file and keeps its
// own title.
TEST_F(TranslateMainWindowTest, TheSubtitleFilterIsReplacedWhole) {
  Languages("", "[OpenDialogs]\r\n201=Untertitel|*.srt\r\n[Playlist]\r\n400=Liste laden\r\n");
  TORVMainForm& w = Create();
  EXPECT_EQ(w.OpenSubDialog->filter, QStringLiteral("Untertitel|*.srt"));
  EXPECT_EQ(w.OpenSubDialog->NameFilters(), QStringList{QStringLiteral("Untertitel (*.srt)")});
  EXPECT_EQ(w.OpenPlDialog->title, QStringLiteral("Liste laden"));
  EXPECT_EQ(w.SavePlDialog->title, QStringLiteral("Lista mentése"));
}

// The built-in language "" and "hun" both give Hungarian, and the case of a code does not matter.
TEST(QtTranslationsTest, QtsOwnDialogTextsFollowTheChosenLanguage) {
  const std::pair<const char*, const char*> locales[] = {
      {"", "hu"},    {"hun", "hu"}, {"enu", "en"}, {"deu", "de"},
      {"DEU", "de"}, {"esp", "es"}, {"fra", "fr"}, {"ptb", "pt_BR"}};
  for (const auto& [code, locale] : locales) {
    EXPECT_EQ(QtLocaleOf(code), QLatin1String(locale)) << code;
  }

  // Translations belong to the whole application, so each step also has to undo the one before:
  // English after Hungarian shows that the Hungarian texts are gone. The German and Hungarian
  // checks need Qt's catalogues for these languages to be installed.
  const QString english = QStringLiteral("Look in:");
  const auto look_in = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
  UseQtTranslations("deu");
  const QString german = look_in();
  UseQtTranslations("");
  const QString hungarian = look_in();
  EXPECT_NE(german, english);
  EXPECT_NE(hungarian, english);
  EXPECT_NE(hungarian, german);
  UseQtTranslations("enu");
  EXPECT_EQ(look_in(), english);
  UseQtTranslations("xyz");  // no translations: Qt's own English
  EXPECT_EQ(look_in(), english);
}

TEST(TranslateHintTest, AToolTipIsKeptWithoutAText) {
  QCheckBox with_tip;
  with_tip.setToolTip(QStringLiteral("built in"));
  TranslateHint(&with_tip, "Settings", "999");
  EXPECT_EQ(with_tip.toolTip(), QStringLiteral("built in"));
}

}  // namespace
}  // namespace orv
