/*
 * Drives the file-type dialog, its small add dialog and the settings panel button that opens them,
 * and checks what each action writes to the file associations and to the stored extension list.
 * Most tests run the form on an in-memory backend that records every call, so they can compare the
 * exact order of reads and writes. Message boxes go through a replaceable callback and become
 * plain records. The add dialog blocks its caller in its own event loop, so a test must schedule
 * its actions on it before the click that opens it. The last tests go through the main window, two
 * of them with the real desktop backend on temporary folders.
 */
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyleOption>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>

#include <gmock/gmock.h>

#include "MainWindowFixture.h"
#include "ShippedLanguages.h"
#include "TempFolder.h"
#include "core/IniFile.h"
#include "localization/Langunit.h"
#include "settings/DesktopFileAssociations.h"
#include "settings/ui/AddExtensionUnit.h"
#include "settings/ui/FileAssocUnit.h"
#include "util/Utils.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempFolder;
using Problem = TypedExtension::Problem;

// Handlers by extension, and every call in order ("get .avi", "associate .avi",
// "unassociate .avi", "notify"). `fail` answers a call with a status in place of the backend.
class FakeAssociations : public FileAssociations {
 public:
  // Looks in three places after the recorded call: `types` fills the type in both outcomes,
  // `handlers` decides between success and not found, and `known_types` gives a description to an
  // extension that has no handler. A status from `fail` returns before `handler` is touched.
  int GetCurrentHandler(const std::string& ext, FileHandler& handler) override {
    if (const int status = Call("get " + ext)) return status;
    if (const auto type = types.find(ext); type != types.end()) handler.type = type->second;
    if (const auto found = handlers.find(ext); found != handlers.end()) {
      handler = found->second;
      // The copy above replaced the whole struct, including the type set at the start, so the type
      // has to be set again.
      if (const auto type = types.find(ext); type != types.end()) handler.type = type->second;
      return 0;
    }
    if (const auto found = known_types.find(ext); found != known_types.end()) {
      handler.description = found->second;
    }
    // Not an error for the dialog: a row with this status is shown without a handler and no
    // message appears. Only other nonzero statuses count as read errors.
    return kAssociationNotFound;
  }
  // One call changes the whole type. With .mpg, .mpeg and .mpe sharing a type, "associate .mpg" is
  // recorded once, yet all three entries in `handlers` become this program's.
  int Associate(const std::string& ext) override {
    if (const int status = Call("associate " + ext)) return status;
    for (const std::string& same : SameType(ext)) {
      // The old description survives the change. For an extension with no handler yet, the lookup
      // creates an empty entry, so its description is empty.
      handlers[same] =
          FileHandler{"/opt/orv/orv \"%1\"", handlers[same].description, "orv", true, ""};
    }
    return 0;
  }
  // Erases the handler of every extension of the type and does not bring back an earlier one:
  // after an associate and an unassociate, .mkv has no handler here even if another program had it
  // first. An extension without an entry is no error.
  int Unassociate(const std::string& ext) override {
    if (const int status = Call("unassociate " + ext)) return status;
    for (const std::string& same : SameType(ext)) handlers.erase(same);
    return 0;
  }
  // There is no status to return, so whatever `fail` answers for "notify" is dropped.
  void NotifyAssociationsChanged() override { Call("notify"); }

  // Only the calls that change something.
  std::vector<std::string> Writes() const {
    std::vector<std::string> writes;
    for (const std::string& call : calls) {
      // rfind with position 0 can match only at the start, so this tests for a prefix. "notify"
      // passes the filter and shows up in the expected writes.
      if (call.rfind("get ", 0) != 0) writes.push_back(call);
    }
    return writes;
  }

  // Keys keep their dot and letter case, so an entry for ".mov" is not found for ".MOV".
  std::map<std::string, FileHandler> handlers;
  std::map<std::string, std::string> known_types;  // a description without a handler
  // The fake compares type names exactly, so "video/quicktime" and "Video/QuickTime" are two types
  // here, even where the dialog is expected to treat them as one.
  std::map<std::string, std::string> types;        // extensions that share one handler
  // Gets the same text that `calls` records and returns 0 to let the call through. Tests replace
  // it between steps to make just one call fail.
  std::function<int(const std::string& call)> fail = [](const std::string&) { return 0; };
  std::vector<std::string> calls;

 private:
  // The extensions whose handler changes with that of `ext`.
  std::vector<std::string> SameType(const std::string& ext) const {
    const auto type = types.find(ext);
    if (type == types.end()) return {ext};
    std::vector<std::string> same;
    for (const auto& [other, other_type] : types) {
      if (other_type == type->second) same.push_back(other);
    }
    return same;
  }
  // Records before asking `fail`, so a call that is made to fail still appears in `calls`.
  int Call(const std::string& call) {
    calls.push_back(call);
    return fail(call);
  }
};

// The fourth value is the `ours` flag, which decides whether a row starts ticked; the third is the
// text of the last column.
FileHandler Ours() { return {"/opt/orv/orv \"%1\"", "Video", "orv", true, ""}; }
FileHandler Theirs(const char* program) {
  return {std::string("/usr/bin/") + program + " %U", "Video", program, false, ""};
}

// One recorded call of the dialog's message callback, with the arguments a real box would have
// been given.
struct Message {
  QMessageBox::Icon icon;
  QString caption;
  QString text;
  QMessageBox::StandardButtons buttons;
};

// Runs `act` on the modal dialog of type Dialog once it is shown, from inside its own event
// loop. A dialog that never comes, or one that `act` leaves open, cannot hang the test: it
// is a failure, and every modal dialog is cancelled.
template <typename Dialog>
void WhenShown(std::function<void(Dialog&)> act) {
  // Dialogs can be stacked, so this repeats: rejecting the top one makes the one below it active,
  // until no modal dialog is left.
  const auto cancel_all = [](const char* why) {
    ADD_FAILURE() << why;
    while (auto* modal = dynamic_cast<QDialog*>(QApplication::activeModalWidget())) {
      modal->reject();
    }
  };
  // The timer has no parent and must outlive this function, so it deletes itself in both branches
  // below. It uses deleteLater because the code runs inside the timer's own signal.
  auto* timer = new QTimer;
  // The lambda is not mutable and could not change a counter held by value; it can change the int
  // behind a shared pointer.
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, act, cancel_all] {
    if (auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget())) {
      // Stopped before `act` runs, because `act` may open another dialog and so run a nested event
      // loop. A timer still running would fire there and could start `act` a second time.
      timer->stop();
      timer->deleteLater();
      // Taken before `act`, which may close the dialog. If the dialog is destroyed later, this
      // pointer turns null and the check below finds nothing to do.
      const QPointer<QDialog> shown(dialog);
      act(*dialog);
      // The ten seconds start only when `act` returns. Time spent in a dialog that `act` opens is
      // covered by that dialog's own WhenShown call.
      QTimer::singleShot(10000, [shown, cancel_all] {
        if (shown && shown->isVisible()) cancel_all("the dialog stayed open");
      });
    } else if (++*tries > 1000) {
      timer->stop();
      timer->deleteLater();
      cancel_all("no dialog came");
    }
  });
  // The timer fires only while an event loop runs, so this must be called before the click that
  // opens the dialog. At 5 ms a try and a little over 1000 tries, a dialog that does not come is
  // given up after about five seconds.
  timer->start(5);
}

// The texts are converted to std::string so that tests can compare a whole column with plain
// literals.
std::vector<std::string> Column(const QTreeWidget* list, int column) {
  std::vector<std::string> texts;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    texts.push_back(list->topLevelItem(i)->text(column).toStdString());
  }
  return texts;
}

std::vector<bool> Ticks(const QTreeWidget* list) {
  std::vector<bool> ticks;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    ticks.push_back(list->topLevelItem(i)->checkState(0) == Qt::Checked);
  }
  return ticks;
}

// The form works on `backend_` and writes its result into `file_types_`, so both are declared
// before `form_`: members are destroyed in reverse order and the form goes first.
class FileAssocTest : public ::testing::Test {
 protected:
  FileAssocTest() { Languages().SetProgramFolder(temp_.Path()); }
  // The loaded language is shared by the whole process. Without this, the next test would start
  // with the texts of this one.
  ~FileAssocTest() override { Languages().UnloadLanguage(); }

  // Replaces the form, so a reference from an earlier Make is dead after this call. Recorded
  // messages and the state of the backend carry over, which lets a test reopen the dialog on the
  // result of the first one.
  TFileAssocForm& Make(const std::string& file_types) {
    file_types_ = file_types;
    form_ = std::make_unique<TFileAssocForm>(backend_, file_types_);
    // Set before FormCreate, because filling the list already reads the handlers and may report an
    // error.
    form_->show_message = [this](QMessageBox::Icon icon, const QString& caption,
                                 const QString& text, QMessageBox::StandardButtons buttons) {
      messages_.push_back({icon, caption, text, buttons});
      return answer_;
    };
    form_->FormCreate();
    return *form_;
  }
  // Sets the tick on the item itself, so the dialog reacts as it does to a user's click and ticks
  // the other rows of the same type too. The row must exist.
  void Tick(int row, bool on) {
    form_->lvTypes->topLevelItem(row)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  }
  void UseEnglish() { UseLanguage("enu"); }
  // The shipped language `code` ("" for the built-in one), with the other files beside it.
  void UseLanguage(const std::string& code) {
    Languages().UnloadLanguage();
    testing::InstallLanguages(temp_, "lang/");
    // A form made earlier is not updated here, but the messages it shows afterwards come from the
    // newly loaded language.
    Languages().LoadLanguage(code);
  }
  // Types a text into the add dialog once it shows and presses its OK.
  void TypeExtension(const QString& text) {
    // The text is captured by value, because the lambda runs after this function has returned,
    // inside the click on the add button.
    WhenShown<TAddExtensionForm>([text](TAddExtensionForm& add) {
      add.edExt->setText(text);
      add.btnOk->click();
    });
  }

  TempFolder temp_;
  FakeAssociations backend_;
  std::string file_types_;
  std::unique_ptr<TFileAssocForm> form_;
  std::vector<Message> messages_;
  // Read at the moment a message is shown, so a test can change the answer between two clicks on
  // the same form.
  QMessageBox::StandardButton answer_ = QMessageBox::Ok;
};

TEST_F(FileAssocTest, TheDialogsAsDesignedWithTheirHungarianTexts) {
  // No language is loaded here, so the texts are the Hungarian ones built into the program.
  TFileAssocForm& f = Make("");
  EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Filetípusok"));
  EXPECT_EQ(f.size(), QSize(385, 290));
  EXPECT_EQ(f.minimumSize(), QSize(385, 150));
  EXPECT_TRUE(f.windowFlags().testFlag(Qt::Tool));
  EXPECT_TRUE(f.lvTypes->isHeaderHidden());
  EXPECT_EQ(f.lvTypes->columnCount(), 3);
  EXPECT_EQ(f.lvTypes->header()->sectionSize(0), 80);
  EXPECT_EQ(f.lvTypes->header()->sectionSize(2), 100);
  const QTreeWidgetItem* header = f.lvTypes->headerItem();
  EXPECT_EQ(header->text(0), QString::fromUtf8("Kiterjesztés"));
  EXPECT_EQ(header->text(1), QString::fromUtf8("Leírás"));
  EXPECT_EQ(header->text(2), QString::fromUtf8("Jelenleg:"));
  const std::pair<QPushButton*, const char*> buttons[] = {{f.btnSelectAll, "&Mindet kijelöli"},
                                                          {f.btnAdd, "&Új"},
                                                          {f.btnDel, "&Töröl"},
                                                          {f.btnOk, "OK"},
                                                          {f.btnCancel, "Mégsem"}};
  for (const auto& [button, text] : buttons) EXPECT_EQ(button->text(), QString::fromUtf8(text));
  EXPECT_TRUE(f.btnOk->isDefault());

  TAddExtensionForm add(&f);
  // This dialog is not opened through the add button, so the test has to apply the texts itself.
  add.ApplyLanguage();
  EXPECT_EQ(add.windowTitle(), QString::fromUtf8("Kiterjesztés hozzáadása"));
  EXPECT_EQ(add.size(), QSize(226, 85));
  // Equal minimum and maximum sizes mean that the user cannot resize this dialog.
  EXPECT_EQ(add.minimumSize(), add.maximumSize());
  EXPECT_EQ(add.btnCancel->text(), QString::fromUtf8("Mégsem"));
  EXPECT_TRUE(add.btnOk->isDefault());
  EXPECT_TRUE(add.edExt->text().isEmpty());
}

TEST_F(FileAssocTest, TheLanguageFileReplacesEveryText) {
  temp_.Write("lang/deu.lng",
              "[FileAssoc]\r\n100=Dateitypen\r\n101=&Alle\r\n102=&Neu\r\n103=&Entfernen\r\n"
              "104=Gut\r\n105=Abbrechen\r\n110=Endung\r\n111=Beschreibung\r\n112=Jetzt:\r\n"
              "200=Endung hinzu\r\n201=Ja\r\n202=Nein\r\n");
  // Loaded before the form is made, since the form takes its captions while it is being created.
  Languages().LoadLanguage("deu");
  TFileAssocForm& f = Make("");
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Dateitypen"));
  EXPECT_EQ(f.btnSelectAll->text(), QStringLiteral("&Alle"));
  EXPECT_EQ(f.btnAdd->text(), QStringLiteral("&Neu"));
  EXPECT_EQ(f.btnDel->text(), QStringLiteral("&Entfernen"));
  EXPECT_EQ(f.btnOk->text(), QStringLiteral("Gut"));
  EXPECT_EQ(f.btnCancel->text(), QStringLiteral("Abbrechen"));
  const QTreeWidgetItem* header = f.lvTypes->headerItem();
  EXPECT_EQ(header->text(0), QStringLiteral("Endung"));
  EXPECT_EQ(header->text(1), QStringLiteral("Beschreibung"));
  EXPECT_EQ(header->text(2), QStringLiteral("Jetzt:"));
  {
    TAddExtensionForm add(&f);
    add.ApplyLanguage();
    EXPECT_EQ(add.windowTitle(), QStringLiteral("Endung hinzu"));
    EXPECT_EQ(add.btnOk->text(), QStringLiteral("Ja"));
    EXPECT_EQ(add.btnCancel->text(), QStringLiteral("Nein"));
  }

  // Texts the language lacks fall back to English, and the captions keep what they have.
  temp_.Write("lang/deu.lng", "[FileAssoc]\r\n101=&Alle\r\n");
  // Gives each kind of fallback one witness: 101 is in the German file, 102 only in the English
  // one, and 100 and 103 are in neither, so the window title and the delete button keep their
  // Hungarian text.
  temp_.Write("lang/enu.lng", "[FileAssoc]\r\n102=&New\r\n");
  Languages().LoadLanguage("deu");
  TFileAssocForm& g = Make("");
  EXPECT_EQ(g.windowTitle(), QString::fromUtf8("Filetípusok"));
  EXPECT_EQ(g.btnSelectAll->text(), QStringLiteral("&Alle"));
  EXPECT_EQ(g.btnAdd->text(), QStringLiteral("&New"));
  EXPECT_EQ(g.btnDel->text(), QString::fromUtf8("&Töröl"));
}

// Each button shows its whole text, inside the window and clear of the others.
void ExpectButtonsFit(const QWidget& window, const std::vector<QPushButton*>& buttons,
                      const std::string& language) {
  for (QPushButton* button : buttons) {
    const std::string name = button->objectName().toStdString();
    QStyleOptionButton option;
    // initFrom copies the state and size of the widget but not its text, which has to be filled in
    // before the style is asked for the room inside the button.
    option.initFrom(button);
    option.text = button->text();
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    // Measured with the mnemonic flag, so the "&" of a caption like "&Alle" is not counted as a
    // visible character.
    const int needed = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
    EXPECT_LE(needed, contents.width()) << language << ": " << name << " is clipped";
    // A widget's geometry is given in the coordinates of its parent, so this comparison works for
    // buttons that sit directly on the window.
    EXPECT_TRUE(window.rect().contains(button->geometry())) << language << ": " << name;
    for (QPushButton* other : buttons) {
      EXPECT_TRUE(other == button || !other->geometry().intersects(button->geometry()))
          << language << ": " << name << " runs into " << other->objectName().toStdString();
    }
  }
}

TEST_F(FileAssocTest, TextsAreNotClippedInAnyLanguage) {
  for (const std::string& language : testing::InstallLanguages(temp_, "lang/")) {
    UseLanguage(language);
    TFileAssocForm& f = Make(".avi;.mov");
    f.show();
    // The window must really be on screen before anything is measured, since its layout is settled
    // only then.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.size(), QSize(385, 290)) << language;  // the buttons need no wider window
    ExpectButtonsFit(f, {f.btnSelectAll, f.btnAdd, f.btnDel, f.btnOk, f.btnCancel}, language);
    EXPECT_LT(f.lvTypes->geometry().bottom(), f.btnOk->geometry().top()) << language;
    EXPECT_LT(f.btnDel->geometry().right(), f.btnOk->geometry().left()) << language;
    // The same at the smallest size.
    f.resize(f.minimumSize());
    // Lets the layout react to the new size before the buttons are measured again.
    QApplication::processEvents();
    ExpectButtonsFit(f, {f.btnSelectAll, f.btnAdd, f.btnDel, f.btnOk, f.btnCancel}, language);

    // A child of `f` that lives for one round only, so it is gone before the next Make destroys
    // its parent.
    TAddExtensionForm add(&f);
    add.ApplyLanguage();
    add.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&add));
    EXPECT_EQ(add.size(), QSize(226, 85)) << language;
    ExpectButtonsFit(add, {add.btnOk, add.btnCancel}, language);
    EXPECT_TRUE(add.rect().contains(add.edExt->geometry())) << language;
    EXPECT_LT(add.edExt->geometry().bottom(), add.btnOk->geometry().top()) << language;
  }
}

TEST_F(FileAssocTest, RowsShowTheHandlersAndTickThisProgramsOwn) {
  backend_.handlers[".avi"] = Ours();
  backend_.handlers[".mkv"] = Theirs("vlc");
  backend_.handlers[".wmv"] = FileHandler{"/usr/bin/totem", "", "totem", false, ""};
  backend_.known_types[".mpg"] = "MPEG video";
  TFileAssocForm& f = Make(".avi;.mkv;.wmv;.mpg;.mov;.MOV;.qt;.rm;.rmvb;.RM;.asf");
  EXPECT_THAT(Column(f.lvTypes, 0), ElementsAre(".avi", ".mkv", ".wmv", ".mpg", ".mov", ".MOV",
                                                ".qt", ".rm", ".rmvb", ".RM", ".asf"));
  // The built-in names stand in only where the backend gives neither a handler nor a description:
  // .mov becomes "QuickTime", while .wmv has a handler with an empty description and stays empty.
  // Their match is case-sensitive, so .MOV and .RM get "-", like the unlisted .asf.
  EXPECT_THAT(Column(f.lvTypes, 1),
              ElementsAre("Video", "Video", "", "MPEG video", "QuickTime", "-", "QuickTime",
                          "RealMedia", "RealMedia", "-", "-"));
  EXPECT_THAT(Column(f.lvTypes, 2),
              ElementsAre("orv", "vlc", "totem", "", "", "", "", "", "", "", ""));
  EXPECT_THAT(Ticks(f.lvTypes), ElementsAre(true, false, false, false, false, false, false, false,
                                            false, false, false));
  EXPECT_THAT(messages_, IsEmpty());
  EXPECT_THAT(backend_.Writes(), IsEmpty());  // nothing is written before OK
  // The rows can be ticked, but not edited.
  const QTreeWidgetItem* row = f.lvTypes->topLevelItem(0);
  EXPECT_TRUE(row->flags().testFlag(Qt::ItemIsUserCheckable));
  EXPECT_FALSE(row->flags().testFlag(Qt::ItemIsEditable));
}

TEST_F(FileAssocTest, EmptyEntriesOfTheStoredListGiveNoRows) {
  // Empty entries at the start, in the middle and at the end are skipped without a read, and OK
  // writes the list back from the rows, so the extra separators disappear: ";.avi;;.mpg;" becomes
  // ".avi;.mpg".
  TFileAssocForm& f = Make(";.avi;;.mpg;");
  EXPECT_THAT(Column(f.lvTypes, 0), ElementsAre(".avi", ".mpg"));
  EXPECT_THAT(backend_.calls, ElementsAre("get .avi", "get .mpg"));
  f.btnOk->click();
  EXPECT_EQ(file_types_, ".avi;.mpg");
}

TEST_F(FileAssocTest, AReadErrorWhileFillingEmptiesTheListAndOkKeepsTheStoredOne) {
  backend_.handlers[".avi"] = Ours();
  // Only the second of three reads fails. The row already read for .avi must go too, because half
  // a list, stored by OK, would drop the user's other extensions.
  backend_.fail = [](const std::string& call) { return call == "get .mpg" ? EACCES : 0; };
  TFileAssocForm& f = Make(".avi;.mpg;.wmv");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].icon, QMessageBox::Critical);
  EXPECT_EQ(messages_[0].caption, QStringLiteral("Registry hiba"));
  EXPECT_EQ(messages_[0].text, QString::fromStdString(SystemErrorText(EACCES)));
  EXPECT_EQ(messages_[0].buttons, QMessageBox::Ok);
  EXPECT_EQ(f.lvTypes->topLevelItemCount(), 0);
  EXPECT_THAT(backend_.calls, ElementsAre("get .avi", "get .mpg"));  // reading stopped there

  // Rows added after the error do not stand for the stored list either.
  backend_.fail = [](const std::string&) { return 0; };
  TypeExtension(QStringLiteral("mkv"));
  // The click returns only after the add dialog has closed, so the new row can be checked on the
  // next line.
  f.btnAdd->click();
  EXPECT_THAT(Column(f.lvTypes, 0), ElementsAre(".mkv"));
  Tick(0, true);
  f.btnOk->click();
  EXPECT_EQ(file_types_, ".avi;.mpg;.wmv");
  // A tick on a row added after the error still takes effect in the backend; only the stored list
  // is protected.
  EXPECT_THAT(backend_.Writes(), ElementsAre("associate .mkv", "notify"));
  EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(FileAssocTest, TheErrorBoxCaptionComesFromTheLanguage) {
  // Must come before Make, because the error is reported while the form is being filled.
  UseEnglish();
  backend_.fail = [](const std::string&) { return EIO; };
  Make(".avi");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].caption, QStringLiteral("File association error"));
}

TEST_F(FileAssocTest, SelectAllTicksEveryRow) {
  backend_.handlers[".avi"] = Ours();
  TFileAssocForm& f = Make(".avi;.mpg;.wmv");
  f.btnSelectAll->click();
  EXPECT_THAT(Ticks(f.lvTypes), ElementsAre(true, true, true));
  // Ticking alone is a change on the form only; the backend is written when OK is pressed.
  EXPECT_THAT(backend_.Writes(), IsEmpty());
}

TEST(CheckTypedExtensionTest, TakesAnExtensionOrSaysWhyNot) {
  // Spaces around the text are trimmed and a missing dot is put in front, with letter case kept: "
  // mkv " gives ".mkv" and ".MKV" stays as it is. Text of nothing but spaces and dots counts as
  // empty. Tabs, line ends and other control characters are refused even at the end, as are blanks
  // inside. A refused text always comes back with an empty extension.
  const struct {
    const char* typed;
    const char* extension;
    Problem problem;
  } cases[] = {
      {"mkv", ".mkv", Problem::kNone},
      {".mkv", ".mkv", Problem::kNone},
      {"  mkv ", ".mkv", Problem::kNone},
      {".MKV", ".MKV", Problem::kNone},
      {".tar.gz", ".tar.gz", Problem::kNone},
      {"\xC3\xA1rv", ".\xC3\xA1rv", Problem::kNone},  // letters beyond ASCII are fine
      {"", "", Problem::kEmpty},
      {"   ", "", Problem::kEmpty},
      {".", "", Problem::kEmpty},
      {" .. ", "", Problem::kEmpty},
      {"avi;mkv", "", Problem::kForbiddenCharacter},
      {"a/b", "", Problem::kForbiddenCharacter},
      {"a\\b", "", Problem::kForbiddenCharacter},
      {"m kv", "", Problem::kForbiddenCharacter},
      {"mkv\t", "", Problem::kForbiddenCharacter},
      {"mk\nv", "", Problem::kForbiddenCharacter},
      {"mkv\r", "", Problem::kForbiddenCharacter},
      {"mk\x7Fv", "", Problem::kForbiddenCharacter},
      {"*", "", Problem::kForbiddenCharacter},
      {"av?", "", Problem::kForbiddenCharacter},
      {"\"avi\"", "", Problem::kForbiddenCharacter},
      {"a|b", "", Problem::kForbiddenCharacter},
      {"a:b", "", Problem::kForbiddenCharacter},
      {"<avi>", "", Problem::kForbiddenCharacter},
  };
  for (const auto& c : cases) {
    const TypedExtension typed = CheckTypedExtension(c.typed);
    EXPECT_EQ(typed.extension, c.extension) << c.typed;
    EXPECT_EQ(typed.problem, c.problem) << c.typed;
  }
}

TEST_F(FileAssocTest, AddAppendsTheTypedExtensionAlsoTwice) {
  backend_.handlers[".mkv"] = Theirs("vlc");
  TFileAssocForm& f = Make(".avi");
  TypeExtension(QStringLiteral("mkv"));
  f.btnAdd->click();
  TypeExtension(QStringLiteral(".avi"));
  f.btnAdd->click();
  EXPECT_THAT(Column(f.lvTypes, 0), ElementsAre(".avi", ".mkv", ".avi"));
  EXPECT_THAT(Column(f.lvTypes, 2), ElementsAre("", "vlc", ""));
  // Each added row is read once, and a second .avi is read again rather than copied from the first
  // row.
  EXPECT_THAT(backend_.calls, ElementsAre("get .avi", "get .mkv", "get .avi"));

  // Cancel adds nothing.
  WhenShown<TAddExtensionForm>([](TAddExtensionForm& add) {
    // The texts typed in the two earlier rounds are gone: the dialog starts empty each time.
    EXPECT_TRUE(add.edExt->text().isEmpty());
    add.edExt->setText(QStringLiteral("wmv"));
    add.btnCancel->click();
  });
  f.btnAdd->click();
  EXPECT_EQ(f.lvTypes->topLevelItemCount(), 3);

  f.btnOk->click();
  EXPECT_EQ(file_types_, ".avi;.mkv;.avi");
  EXPECT_THAT(messages_, IsEmpty());
}

TEST_F(FileAssocTest, ARefusedTextIsExplainedAndTheAddDialogStaysForACorrection) {
  TFileAssocForm& f = Make(".avi");
  WhenShown<TAddExtensionForm>([this](TAddExtensionForm& add) {
    for (const char* typed : {"  ", "a;b", "m\tkv"}) {
      add.edExt->setText(QString::fromUtf8(typed));
      // A refused text makes the dialog report through the form's callback and stay open, so the
      // loop can try the next text on the same dialog.
      add.btnOk->click();
      EXPECT_TRUE(add.isVisible()) << typed;
    }
    add.edExt->setText(QStringLiteral("ogg"));
    add.btnOk->click();
    EXPECT_FALSE(add.isVisible());
  });
  f.btnAdd->click();
  EXPECT_THAT(Column(f.lvTypes, 0), ElementsAre(".avi", ".ogg"));
  ASSERT_EQ(messages_.size(), 3u);
  for (const Message& message : messages_) {
    EXPECT_EQ(message.icon, QMessageBox::Warning);
    EXPECT_EQ(message.caption, QString::fromUtf8("Kiterjesztés hozzáadása"));
  }
  EXPECT_EQ(messages_[0].text, QString::fromUtf8("Írj be egy kiterjesztést, például: .mkv"));
  EXPECT_TRUE(messages_[1].text.endsWith(QStringLiteral("; / \\ : * ? \" < > |")));
  // Forbidden characters share one explanation, whether a semicolon or a tab caused it; only the
  // empty text has its own.
  EXPECT_EQ(messages_[2].text, messages_[1].text);

  // In English.
  UseEnglish();
  messages_.clear();
  WhenShown<TAddExtensionForm>([](TAddExtensionForm& add) {
    add.edExt->setText(QStringLiteral("a/b"));
    add.btnOk->click();
    // The refused text leaves the dialog open, so the test must cancel it; otherwise the click
    // that opened it would not return.
    add.btnCancel->click();
  });
  f.btnAdd->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].caption, QStringLiteral("Add extension"));
  EXPECT_TRUE(messages_[0].text.startsWith(QStringLiteral("An extension cannot hold blanks")));
}

TEST_F(FileAssocTest, AReadErrorForAnAddedRowEmptiesTheList) {
  backend_.fail = [](const std::string& call) { return call == "get .mkv" ? EACCES : 0; };
  // Filling succeeds because .mkv is not in the stored list. The failure comes only with the added
  // row, and it has the same effect as one during filling: all rows go and OK leaves the stored
  // list alone.
  TFileAssocForm& f = Make(".avi;.mpg");
  TypeExtension(QStringLiteral("mkv"));
  f.btnAdd->click();
  EXPECT_EQ(f.lvTypes->topLevelItemCount(), 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].icon, QMessageBox::Critical);
  f.btnOk->click();
  EXPECT_EQ(file_types_, ".avi;.mpg");
}

TEST_F(FileAssocTest, DeleteAsksAndRemovesOnlyTheRow) {
  backend_.handlers[".mpg"] = Ours();
  TFileAssocForm& f = Make(".avi;.mpg;.wmv");
  f.btnDel->click();  // nothing selected: no question
  EXPECT_THAT(messages_, IsEmpty());

  f.lvTypes->setCurrentItem(f.lvTypes->topLevelItem(1));
  // The first answer is No and must leave all three rows; the second click on the same selected
  // row is answered Yes.
  answer_ = QMessageBox::No;
  f.btnDel->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].icon, QMessageBox::Question);
  EXPECT_EQ(messages_[0].caption, QString::fromUtf8("Törlés"));
  EXPECT_EQ(messages_[0].text, QString::fromUtf8("Töröljem a \".mpg\" kiterjesztést a listából?"));
  EXPECT_EQ(messages_[0].buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(f.lvTypes->topLevelItemCount(), 3);

  answer_ = QMessageBox::Yes;
  f.btnDel->click();
  EXPECT_THAT(Column(f.lvTypes, 0), ElementsAre(".avi", ".wmv"));
  // The removed extension keeps its handler: OK does not touch it.
  f.btnOk->click();
  EXPECT_EQ(file_types_, ".avi;.wmv");
  // No "unassociate .mpg" appears: deleting a row takes the extension off the list but does not
  // give its handler up.
  EXPECT_THAT(backend_.Writes(), ElementsAre("notify"));
  EXPECT_TRUE(backend_.handlers.at(".mpg").ours);

  // The question from the language file, every "%e" replaced.
  temp_.Write("lang/enu.lng", "[FileAssoc]\r\n300=Remove\r\n301=Remove %e? Really %e?\r\n");
  Languages().LoadLanguage("enu");
  messages_.clear();
  TFileAssocForm& g = Make(".avi");
  g.lvTypes->setCurrentItem(g.lvTypes->topLevelItem(0));
  g.btnDel->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].caption, QStringLiteral("Remove"));
  EXPECT_EQ(messages_[0].text, QStringLiteral("Remove .avi? Really .avi?"));
}

TEST_F(FileAssocTest, OkChangesOnlyTheRowsWhoseTickDiffers) {
  backend_.handlers[".avi"] = Ours();
  backend_.handlers[".mpg"] = Ours();
  backend_.handlers[".mkv"] = Theirs("vlc");
  TFileAssocForm& f = Make(".avi;.mpg;.mkv;.wmv;.asf");
  // Already right: ticked and ours (.avi), unticked and not ours (.asf).
  Tick(1, false);
  Tick(2, true);
  Tick(3, true);
  // Drops the reads made while filling, so that only the calls of OK are compared.
  backend_.calls.clear();
  f.btnOk->click();
  // OK reads each handler again just before it decides, row by row. .mpg is ours but unticked, so
  // it is given up; .mkv and .wmv are ticked but not ours, so they are taken, .mkv from another
  // program; .avi and .asf already agree and are only read. One notification follows at the end.
  EXPECT_THAT(backend_.calls,
              ElementsAre("get .avi", "get .mpg", "unassociate .mpg", "get .mkv", "associate .mkv",
                          "get .wmv", "associate .wmv", "get .asf", "notify"));
  EXPECT_THAT(messages_, IsEmpty());
  EXPECT_EQ(file_types_, ".avi;.mpg;.mkv;.wmv;.asf");
  EXPECT_EQ(f.result(), QDialog::Accepted);

  // A dialog opened on the result finds every row right and writes nothing.
  TFileAssocForm& g = Make(file_types_);
  EXPECT_THAT(Ticks(g.lvTypes), ElementsAre(true, false, true, true, false));
  backend_.calls.clear();
  g.btnOk->click();
  // The notification goes out even when no row needed a change.
  EXPECT_THAT(backend_.Writes(), ElementsAre("notify"));
}

// .mpg, .mpeg and .mpe have one handler: their rows show one tick, and OK changes the type once.
TEST_F(FileAssocTest, RowsOfOneTypeTickTogetherAndOkNeverUndoesItsOwnChange) {
  backend_.types = {{".mpg", "video/mpeg"},
                    {".mpeg", "video/mpeg"},
                    {".mpe", "video/mpeg"},
                    {".mov", "video/quicktime"},
                    {".qt", "Video/QuickTime"}};
  TFileAssocForm& f = Make(".mpg;.avi;.mpeg;.mov;.mpe;.qt");
  // Rows 0, 2 and 4 are the MPEG ones, rows 3 and 5 the QuickTime ones, and .avi in row 1 has no
  // type. Ticking row 0 must therefore set 2 and 4 and leave the rest.
  Tick(0, true);
  EXPECT_THAT(Ticks(f.lvTypes), ElementsAre(true, false, true, false, true, false));
  Tick(5, true);  // the type's name in any letter case
  EXPECT_THAT(Ticks(f.lvTypes), ElementsAre(true, false, true, true, true, true));
  Tick(3, false);
  EXPECT_THAT(Ticks(f.lvTypes), ElementsAre(true, false, true, false, true, false));
  // A row added for a ticked type shows the tick; one of no known type stands alone.
  backend_.types[".m1v"] = "video/mpeg";
  TypeExtension(QStringLiteral("m1v"));
  f.btnAdd->click();
  TypeExtension(QStringLiteral("xyz"));
  f.btnAdd->click();
  EXPECT_THAT(Ticks(f.lvTypes), ElementsAre(true, false, true, false, true, false, true, false));
  backend_.calls.clear();
  f.btnOk->click();
  // After the call for .mpg the backend reports .mpeg, .mpe and .m1v as ours too, so their ticks
  // already agree and no further write is needed.
  EXPECT_THAT(backend_.Writes(), ElementsAre("associate .mpg", "notify"));

  // Reopened, every row of the type is ticked; unticking one gives the whole type back, once.
  TFileAssocForm& g = Make(file_types_);
  EXPECT_THAT(Ticks(g.lvTypes), ElementsAre(true, false, true, false, true, false, true, false));
  Tick(2, false);
  EXPECT_THAT(Ticks(g.lvTypes),
              ElementsAre(false, false, false, false, false, false, false, false));
  backend_.calls.clear();
  g.btnOk->click();
  // The tick was taken from .mpeg, but OK goes through the rows from the top, so the one write
  // names .mpg, the first row of the type.
  EXPECT_THAT(backend_.Writes(), ElementsAre("unassociate .mpg", "notify"));
  EXPECT_THAT(messages_, IsEmpty());
}

// A type the system does not know cannot get a handler: the user is told so in words, and the
// list keeps the row.
TEST_F(FileAssocTest, AnExtensionOfNoKnownTypeIsExplainedAndKept) {
  // Returns the special status for two extensions, to show that OK goes on after the first and
  // that both end up in a single message.
  backend_.fail = [](const std::string& call) {
    return call == "associate .xyzq" || call == "associate .abcq" ? kUnknownFileType : 0;
  };
  TFileAssocForm& f = Make(".avi");
  for (const char* typed : {"xyzq", "abcq"}) {
    TypeExtension(QString::fromUtf8(typed));
    f.btnAdd->click();
  }
  f.btnSelectAll->click();
  f.btnOk->click();
  EXPECT_THAT(backend_.Writes(),
              ElementsAre("associate .avi", "associate .xyzq", "associate .abcq", "notify"));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(messages_[0].text.endsWith(QStringLiteral(": .xyzq, .abcq")))
      << messages_[0].text.toStdString();
  EXPECT_FALSE(messages_[0].text.contains(QString::fromStdString(SystemErrorText(ENOENT))));
  // Unlike other failures of a change, this status does not stop the list from being stored.
  EXPECT_EQ(file_types_, ".avi;.xyzq;.abcq");

  UseEnglish();
  messages_.clear();
  TFileAssocForm& g = Make(".xyzq");
  g.btnSelectAll->click();
  g.btnOk->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].caption, QStringLiteral("Unknown file type"));
  EXPECT_TRUE(messages_[0].text.startsWith(QStringLiteral("The system does not know")));
}

TEST_F(FileAssocTest, AFailedChangeLetsTheOtherRowsGoOnAndKeepsTheStoredList) {
  backend_.fail = [](const std::string& call) { return call == "associate .avi" ? EACCES : 0; };
  TFileAssocForm& f = Make(".avi;.mpg;.wmv");
  TypeExtension(QStringLiteral("mkv"));
  f.btnAdd->click();
  f.btnSelectAll->click();
  f.btnOk->click();
  // The failed call for .avi is in the record as well, followed by every later row and the
  // notification.
  EXPECT_THAT(backend_.Writes(), ElementsAre("associate .avi", "associate .mpg", "associate .wmv",
                                             "associate .mkv", "notify"));
  EXPECT_TRUE(backend_.handlers.at(".wmv").ours);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].icon, QMessageBox::Critical);
  EXPECT_EQ(messages_[0].caption, QStringLiteral("Registry hiba"));
  EXPECT_EQ(messages_[0].text, QString::fromStdString(SystemErrorText(EACCES)));
  // The added .mkv is missing here, although its handler was changed: one failed write keeps the
  // whole stored list as it was. The dialog still closes as accepted.
  EXPECT_EQ(file_types_, ".avi;.mpg;.wmv");
  EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(FileAssocTest, TheLatestFailureIsReportedAndAFailedReadEndsTheRun) {
  backend_.handlers[".mpg"] = Ours();
  TFileAssocForm& f = Make(".avi;.mpg;.wmv;.asf");
  f.btnSelectAll->click();
  Tick(1, false);
  // Set only after the form is filled; otherwise the failing read of .wmv would already have
  // emptied the list.
  backend_.fail = [](const std::string& call) {
    if (call == "associate .avi") return EACCES;
    if (call == "unassociate .mpg") return EROFS;
    if (call == "get .wmv") return EIO;
    return 0;
  };
  backend_.calls.clear();
  f.btnOk->click();
  // The two failed writes do not stop the run, but the failed read of .wmv does, so .asf is not
  // reached. The notification is still sent.
  EXPECT_THAT(backend_.calls, ElementsAre("get .avi", "associate .avi", "get .mpg",
                                          "unassociate .mpg", "get .wmv", "notify"));
  ASSERT_EQ(messages_.size(), 1u);
  // Three calls failed, with EACCES, EROFS and EIO in that order; one box appears and shows the
  // last.
  EXPECT_EQ(messages_[0].text, QString::fromStdString(SystemErrorText(EIO)));
  EXPECT_EQ(file_types_, ".avi;.mpg;.wmv;.asf");
}

TEST_F(FileAssocTest, CancelAndTheCloseBoxChangeNothing) {
  backend_.handlers[".avi"] = Ours();
  for (const bool close_box : {false, true}) {
    TFileAssocForm& f = Make(".avi;.mpg");
    f.show();
    Tick(0, false);
    Tick(1, true);
    f.lvTypes->setCurrentItem(f.lvTypes->topLevelItem(0));
    answer_ = QMessageBox::Yes;
    // The round makes every kind of change first, two ticks and a deleted row, so that leaving the
    // dialog has something to throw away.
    f.btnDel->click();
    backend_.calls.clear();
    if (close_box) {
      f.close();
    } else {
      f.btnCancel->click();
    }
    EXPECT_EQ(f.result(), QDialog::Rejected) << close_box;
    // Not even a notification is sent, since nothing was applied.
    EXPECT_THAT(backend_.calls, IsEmpty()) << close_box;
    EXPECT_EQ(file_types_, ".avi;.mpg") << close_box;
    EXPECT_TRUE(backend_.handlers.at(".avi").ours);
  }
}

class FileTypesWindowTest : public testing::MainWindowTest {
 protected:
  // Opens the settings through their menu action, as a user would; the form is taken only after
  // the action has run.
  TSettingsForm& Panel(TORVMainForm& w) {
    w.ActionSettings->trigger();
    return *w.SettingsForm();
  }
  FakeAssociations backend_;
};

TEST_F(FileTypesWindowTest, ThePanelOpensTheDialogOnTheStoredListAndOkStoresIt) {
  // The backend and the settings file are in place before Create, so the window starts with them.
  file_associations_ = &backend_;
  backend_.handlers[".mpg"] = Ours();
  temp_.Write("program/orv.ini", "[Main]\r\nFileTypes=.avi;.mpg\r\n");
  TORVMainForm& w = Create();
  TSettingsForm& panel = Panel(w);
  // Capturing by reference is fine here, because the lambda runs inside the click on the panel's
  // button, while the locals of the test are still alive.
  WhenShown<TFileAssocForm>([&](TFileAssocForm& f) {
    EXPECT_EQ(f.parentWidget(), &panel);
    EXPECT_TRUE(f.isModal());
    EXPECT_THAT(Column(f.lvTypes, 0), ElementsAre(".avi", ".mpg"));
    EXPECT_THAT(Ticks(f.lvTypes), ElementsAre(false, true));
    f.lvTypes->setCurrentItem(f.lvTypes->topLevelItem(1));
    // Deleting asks a question first; this answers Yes without opening a box.
    f.show_message = [](QMessageBox::Icon, const QString&, const QString&,
                        QMessageBox::StandardButtons) { return QMessageBox::Yes; };
    f.btnDel->click();
    f.lvTypes->topLevelItem(0)->setCheckState(0, Qt::Checked);
    f.btnOk->click();
  });
  panel.btnFileAssoc->click();
  EXPECT_TRUE(panel.findChildren<QDialog*>().isEmpty());  // gone once closed
  // The options change as soon as the dialog closes, while the settings file is checked only after
  // the window is destroyed.
  EXPECT_EQ(w.options().file_types, ".avi");
  EXPECT_THAT(backend_.Writes(), ElementsAre("associate .avi", "notify"));
  Destroy();
  EXPECT_EQ(IniFile(ProgramIni()).Value("Main", "FileTypes"), ".avi");
}

TEST_F(FileTypesWindowTest, ACloseDuringTheDialogsChangesNothing) {
  file_associations_ = &backend_;
  temp_.Write("program/orv.ini", "[Main]\r\nFileTypes=.avi;.mpg\r\n");
  TORVMainForm& w = Create();
  TSettingsForm& panel = Panel(w);
  WhenShown<TFileAssocForm>([&](TFileAssocForm& f) {
    f.btnSelectAll->click();
    // The close comes while the add dialog is open above it.
    WhenShown<TAddExtensionForm>([&](TAddExtensionForm& add) {
      add.edExt->setText(QStringLiteral("mkv"));
      // Asked for from inside the add dialog, so two modal event loops are running at this moment.
      // Both have to end for the click on the panel's button to return.
      w.RequestClose();
    });
    f.btnAdd->click();
  });
  panel.btnFileAssoc->click();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(w.options().file_types, ".avi;.mpg");
  // Only the reads made while filling: neither the ticks from "select all" nor the typed .mkv
  // reached the backend.
  EXPECT_THAT(backend_.calls, ElementsAre("get .avi", "get .mpg"));
  Destroy();
  EXPECT_EQ(IniFile(ProgramIni()).Value("Main", "FileTypes"), ".avi;.mpg");
}

TEST_F(FileTypesWindowTest, WithoutAssociationsTheButtonOpensNothing) {
  TORVMainForm& w = Create();
  TSettingsForm& panel = Panel(w);
  // A dialog would still be open when the timer runs; nothing is.
  bool opened = false;
  // Runs in the first event loop that starts: that of a dialog, if one opens, or else the wait
  // below. Rejecting the dialog keeps the test from hanging in the click.
  QTimer::singleShot(0, [&] {
    if (auto* dialog = dynamic_cast<QDialog*>(QApplication::activeModalWidget())) {
      opened = true;
      dialog->reject();
    }
  });
  panel.btnFileAssoc->click();
  // Gives the timer its chance to run while `opened`, which it captures by reference, still
  // exists.
  QTest::qWait(20);
  EXPECT_FALSE(opened);
}

// The desktop's own database behind the dialog, on temp folders: a tick makes this program the
// default application of the type, and taking it away gives the type back, byte for byte.
TEST_F(FileTypesWindowTest, ATickMakesThisProgramTheDesktopsDefaultAndUntickingGivesItBack) {
  // Each folder the backend is given lies under the temporary one, so the test neither depends on
  // the user's own associations nor changes them.
  DesktopEnvironment desktop;
  desktop.config_home = temp_.Path() + "config";
  desktop.data_home = temp_.Path() + "data";
  desktop.data_dirs = {temp_.Path() + "share"};
  desktop.program_path = program_ + "orv";
  temp_.Write("share/applications/other.desktop",
              "[Desktop Entry]\nType=Application\nName=Other Player\nExec=/bin/true %U\n"
              "MimeType=video/x-matroska;\n");
  // The comment and the text/plain line have nothing to do with .mkv; they are there to show that
  // the rest of the file survives both changes.
  const std::string list =
      "# chosen by hand\n[Default Applications]\n"
      "video/x-matroska=other.desktop;\ntext/plain=editor.desktop;\n";
  const std::string list_path = temp_.Write("config/mimeapps.list", list);
  DesktopFileAssociations associations(desktop, QtMimeTypeLookup());
  file_associations_ = &associations;
  temp_.Write("program/orv.ini", "[Main]\r\nFileTypes=.mkv\r\n");
  TORVMainForm& w = Create();
  TSettingsForm& panel = Panel(w);

  // Opens the dialog from the panel, checks the handler shown and that the tick is the opposite of
  // `on`, then flips it and presses OK. The second call thus also proves that the first one took
  // effect.
  const auto tick = [&](bool on, const char* handler_before) {
    WhenShown<TFileAssocForm>([&](TFileAssocForm& f) {
      EXPECT_THAT(Column(f.lvTypes, 2), ElementsAre(handler_before));
      EXPECT_THAT(Ticks(f.lvTypes), ElementsAre(!on));
      f.lvTypes->topLevelItem(0)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
      f.btnOk->click();
    });
    panel.btnFileAssoc->click();
  };
  tick(true, "Other Player");
  FileHandler handler;
  // Asks the backend directly, so the result does not rest on what the dialog displays.
  ASSERT_EQ(associations.GetCurrentHandler(".mkv", handler), 0);
  EXPECT_TRUE(handler.ours);
  EXPECT_THAT(TempFolder::Read(list_path),
              ::testing::HasSubstr("video/x-matroska=orvane.desktop;"));
  tick(false, "Orvane");
  // Compares the complete text with the original, so the former default, the order of the lines
  // and the comment must all be back.
  EXPECT_EQ(TempFolder::Read(list_path), list);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(w.options().file_types, ".mkv");
}

// The same on the desktop's own database: ticking only .mpg makes the program the opener of
// the whole type, and the dialog reopens with every row of it ticked. An extension the
// database does not know stays in the list, with a word why it got no handler.
TEST_F(FileTypesWindowTest, OneTickForASharedTypeHoldsAndAnUnknownTypeKeepsItsRow) {
  DesktopEnvironment desktop;
  desktop.config_home = temp_.Path() + "config";
  desktop.data_home = temp_.Path() + "data";
  desktop.data_dirs = {temp_.Path() + "share"};
  desktop.program_path = program_ + "orv";
  DesktopFileAssociations associations(desktop, QtMimeTypeLookup());
  file_associations_ = &associations;
  temp_.Write("program/orv.ini", "[Main]\r\nFileTypes=.mpg;.mpeg;.mpe;.mov;.qt\r\n");
  TORVMainForm& w = Create();
  TSettingsForm& panel = Panel(w);
  std::vector<QString> said;
  WhenShown<TFileAssocForm>([&](TFileAssocForm& f) {
    f.show_message = [&said](QMessageBox::Icon, const QString&, const QString& text,
                             QMessageBox::StandardButtons) {
      said.push_back(text);
      return QMessageBox::Ok;
    };
    f.lvTypes->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // Ticking .mpg alone also ticks .mpeg and .mpe, here with the types taken from the real
    // lookup; .mov and .qt stay unticked.
    EXPECT_THAT(Ticks(f.lvTypes), ElementsAre(true, true, true, false, false));
    WhenShown<TAddExtensionForm>([](TAddExtensionForm& add) {
      add.edExt->setText(QStringLiteral("xyzq"));
      add.btnOk->click();
    });
    f.btnAdd->click();
    // Row 5 is the .xyzq just added behind the five stored extensions.
    f.lvTypes->topLevelItem(5)->setCheckState(0, Qt::Checked);
    f.btnOk->click();
  });
  panel.btnFileAssoc->click();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_TRUE(said[0].endsWith(QStringLiteral(": .xyzq")));
  EXPECT_EQ(w.options().file_types, ".mpg;.mpeg;.mpe;.mov;.qt;.xyzq");
  WhenShown<TFileAssocForm>([&](TFileAssocForm& f) {
    // The sixth row was ticked when OK was pressed but opens unticked, because a tick shows the
    // actual handler and .xyzq did not get one.
    EXPECT_THAT(Ticks(f.lvTypes), ElementsAre(true, true, true, false, false, false));
    f.btnCancel->click();
  });
  panel.btnFileAssoc->click();
}

}  // namespace
}  // namespace orv
