/*
 * Turns a ";"-separated list of extensions into tickable rows and, on OK, turns the ticks back
 * into association changes and a new list. FormCreate must run once after construction; it feeds
 * the list through AddExtensionRow, which asks FileAssociations for the current handler and keeps
 * the type in the row. That type ties rows together: a tick on one is copied to the others of its
 * type, and OK acts only once per type. A failed read while filling empties the tree and sets a
 * flag that keeps the stored list from being overwritten. Until OK, edits touch only the rows.
 */
#include "settings/ui/FileAssocUnit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "localization/Langunit.h"
#include "localization/ui/Translation.h"
#include "util/Text.h"
#include "util/Utils.h"
#include "util/ui/Bytes.h"

namespace orv {
namespace {

constexpr char kCaption[] = "Filetípusok";
constexpr char kErrorCaption[] = "Registry hiba";
constexpr char kDeleteCaption[] = "Törlés";
// "%e" becomes the selected row's extension in btnDelClick; a translation has to carry the same
// mark to name it.
constexpr char kDeleteQuestion[] = "Töröljem a \"%e\" kiterjesztést a listából?";
constexpr char kUnknownTypeCaption[] = "Ismeretlen fájltípus";
// "%e" becomes the extensions joined with ", ", so one message covers the whole OK.
constexpr char kUnknownTypeText[] =
    "A rendszer nem ismeri ezeknek a kiterjesztéseknek a fájltípusát, ezért nem lehet "
    "hozzájuk rendelni a programot: %e";
// Where a row keeps what it shares with the rows that change with it.
constexpr int kTypeRole = Qt::UserRole;
// The outer columns have fixed widths; the description column between them stretches over what is
// left.
constexpr int kExtensionWidth = 80;
constexpr int kHandlerWidth = 100;
constexpr int kButtonWidth = 60;

// The description of a type the desktop does not know, for the few whose name says nothing.
const char* KnownDescription(const std::string& ext) {
  // Used only when the lookup found neither a handler nor a description. The comparison is exact,
  // so ".MOV" gets "-".
  if (ext == ".qt" || ext == ".mov") return "QuickTime";
  if (ext == ".rm" || ext == ".rmvb") return "RealMedia";
  return "-";
}

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QLatin1String(name));
  // In a dialog, a focused push button with auto-default takes over Enter. Switched off, Enter
  // presses OK even while the focus is on another button.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// Keeps references to both arguments, so the associations and the list string must outlive the
// dialog. The rows stay empty until FormCreate.
TFileAssocForm::TFileAssocForm(FileAssociations& associations, std::string& file_types,
                               QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      associations_(associations),
      file_types_(file_types) {
  setObjectName(QStringLiteral("FileAssocForm"));
  setWindowTitle(QString::fromUtf8(kCaption));
  UseDesignedFont(this);
  show_message = RealMessageBox(this);

  lvTypes = new QTreeWidget(this);
  lvTypes->setObjectName(QStringLiteral("lvTypes"));
  lvTypes->setColumnCount(3);
  lvTypes->setHeaderLabels({QString::fromUtf8("Kiterjesztés"), QString::fromUtf8("Leírás"),
                            QString::fromUtf8("Jelenleg:")});
  lvTypes->setHeaderHidden(true);
  lvTypes->setRootIsDecorated(false);
  lvTypes->setItemsExpandable(false);
  lvTypes->setSelectionMode(QAbstractItemView::SingleSelection);
  lvTypes->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvTypes->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvTypes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QHeaderView* header = lvTypes->header();
  // Otherwise the handler column, being last, would take the spare width instead of the
  // description.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(kExtensionColumn, QHeaderView::Fixed);
  header->setSectionResizeMode(kDescriptionColumn, QHeaderView::Stretch);
  header->setSectionResizeMode(kHandlerColumn, QHeaderView::Fixed);
  header->resizeSection(kExtensionColumn, kExtensionWidth);
  header->resizeSection(kHandlerColumn, kHandlerWidth);

  btnSelectAll = Button(this, "btnSelectAll", "&Mindet kijelöli");
  btnAdd = Button(this, "btnAdd", "&Új");
  btnDel = Button(this, "btnDel", "&Töröl");
  btnOk = Button(this, "btnOk", "OK");
  btnOk->setDefault(true);
  btnCancel = Button(this, "btnCancel", "Mégsem");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 6);
  layout->setSpacing(6);
  layout->addWidget(lvTypes, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  for (QPushButton* left : {btnSelectAll, btnAdd, btnDel}) buttons->addWidget(left);
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  FitButtons();
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  resize(kStartWidth, kStartHeight);
  CenterOnDesktop(this);

  // itemChanged reports changes in any column, but the tick lives in the extension column alone.
  // The connection comes after the controls are built and stays silent while AddExtensionRow
  // blocks the tree's signals.
  connect(lvTypes, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
    if (column == kExtensionColumn) TickTogether(row);
  });
  connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Appends rows without clearing the tree first, so a second call would list the extensions twice.
void TFileAssocForm::FormCreate() {
  ApplyLanguage();
  // Redrawn once, when the rows are all in.
  lvTypes->setUpdatesEnabled(false);
  // Works on a copy, because cutting tokens uses the text up while file_types_ must stay intact
  // until OK. For example, ".avi;;.mkv" gives two rows.
  std::string list = file_types_;
  while (!list.empty()) {
    // An empty entry is no extension: no row for it, so that nothing can be registered for it.
    const std::string ext = CutToken(list, ';');
    // A failed read has already emptied the tree. Going on would show only the tail of the list
    // and could repeat the error box for each further entry.
    if (!ext.empty() && !AddExtensionRow(ext)) break;
  }
  lvTypes->setUpdatesEnabled(true);
}

void TFileAssocForm::ApplyLanguage() {
  // The present title is handed over as the fallback text, so a language without this entry leaves
  // it standing.
  setWindowTitle(FromBytes(LangText("FileAssoc", "100", ToBytes(windowTitle()))));
  TranslateComponent({btnSelectAll}, "FileAssoc", "101");
  TranslateComponent({btnAdd}, "FileAssoc", "102");
  TranslateComponent({btnDel}, "FileAssoc", "103");
  TranslateComponent({btnOk}, "FileAssoc", "104");
  TranslateComponent({btnCancel}, "FileAssoc", "105");
  // The headers are hidden, but the captions are kept right all the same.
  TranslateComponent({lvTypes->header(), kExtensionColumn}, "FileAssoc", "110");
  TranslateComponent({lvTypes->header(), kDescriptionColumn}, "FileAssoc", "111");
  TranslateComponent({lvTypes->header(), kHandlerColumn}, "FileAssoc", "112");
  // The new captions may need other widths than the ones the buttons were fitted to.
  FitButtons();
}

void TFileAssocForm::FitButtons() {
  for (QPushButton* button : {btnSelectAll, btnAdd, btnDel, btnOk, btnCancel}) {
    FitButtonToText(button, kButtonWidth);
  }
}

// Builds the row with the tree's signals blocked. Without that, the tick read from the desktop
// would reach TickTogether and overwrite what the user had chosen for other rows of the type. No
// check is made for an extension that is already listed.
bool TFileAssocForm::AddExtensionRow(const std::string& ext) {
  // The row's own state is filled in first; only then does it meet its type's other rows.
  const QSignalBlocker quiet(lvTypes);
  auto* row = new QTreeWidgetItem(lvTypes);
  row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                Qt::ItemNeverHasChildren);
  row->setText(kExtensionColumn, FromBytes(ext));
  row->setCheckState(kExtensionColumn, Qt::Unchecked);
  FileHandler handler;
  const int status = associations_.GetCurrentHandler(ext, handler);
  if (status == 0 || status == kAssociationNotFound) {
    // Lower-cased here once, so that SameType can compare with plain equality. The type is kept
    // even when no handler was found, since the row must still tick together with its type.
    row->setData(kExtensionColumn, kTypeRole, FromBytes(AsciiLower(handler.type)));
  }
  if (status == 0) {
    row->setText(kDescriptionColumn, FromBytes(handler.description));
    row->setText(kHandlerColumn, FromBytes(handler.program));
    // Ticked only if this program is the handler; another program's name still shows in the
    // handler column.
    row->setCheckState(kExtensionColumn, handler.ours ? Qt::Checked : Qt::Unchecked);
  } else if (status == kAssociationNotFound) {
    // The type may be known without a handler; its own description then says more.
    row->setText(kDescriptionColumn,
                 FromBytes(handler.description.empty() ? std::string(KnownDescription(ext))
                                                       : handler.description));
  } else {
    ShowRegistryError(status);
    // Clearing the tree deletes the new row too, so neither it nor any earlier row pointer may be
    // used after this.
    lvTypes->clear();
    rows_lost_ = true;
    return false;
  }
  // A row added to a type the user has already ticked or unticked follows that choice.
  for (int i = 0; i < lvTypes->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* other = lvTypes->topLevelItem(i);
    // The first match is enough, because rows of one type carry the same tick. If .mpg and .mpeg
    // share a type and the user has unticked .mpg, a newly added .mpeg starts unticked even if the
    // desktop still opens it with this program.
    if (other != row && SameType(other, row)) {
      row->setCheckState(kExtensionColumn, other->checkState(kExtensionColumn));
      break;
    }
  }
  return true;
}

// An empty type matches nothing, not even another empty one: rows whose type is unknown keep
// independent ticks.
bool TFileAssocForm::SameType(const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
  const QString type = a->data(kExtensionColumn, kTypeRole).toString();
  return !type.isEmpty() && type == b->data(kExtensionColumn, kTypeRole).toString();
}

// Runs from itemChanged, and its own setCheckState calls raise that signal again. The ticking_
// flag makes those nested calls return at once, leaving this one pass to do the work.
void TFileAssocForm::TickTogether(const QTreeWidgetItem* row) {
  if (ticking_) return;
  ticking_ = true;
  const Qt::CheckState state = row->checkState(kExtensionColumn);
  for (int i = 0; i < lvTypes->topLevelItemCount(); ++i) {
    QTreeWidgetItem* other = lvTypes->topLevelItem(i);
    if (other != row && SameType(other, row) && other->checkState(kExtensionColumn) != state) {
      other->setCheckState(kExtensionColumn, state);
    }
  }
  ticking_ = false;
}

// Shows the system's wording for the status, or the bare number when there is none. It only
// reports; callers decide what becomes of the rows and the list.
void TFileAssocForm::ShowRegistryError(int status) {
  std::string text = SystemErrorText(status);
  if (text.empty()) text = std::to_string(status);  // a code the C library has no words for
  show_message(QMessageBox::Critical, FromBytes(LangText("Errors", "200", kErrorCaption)),
               FromBytes(text), QMessageBox::Ok);
}

void TFileAssocForm::btnSelectAllClick() {
  for (int i = 0; i < lvTypes->topLevelItemCount(); ++i) {
    // Signals stay on, so ticking the first row of a type ticks the rest through TickTogether;
    // reaching those later changes nothing more.
    lvTypes->topLevelItem(i)->setCheckState(kExtensionColumn, Qt::Checked);
  }
}

void TFileAssocForm::btnAddClick() {
  TAddExtensionForm form(this);
  // Passes this dialog's message function on, so that a replacement set here also serves the add
  // dialog.
  form.show_message = show_message;
  form.ApplyLanguage();
  // The result can be ignored: on a failed read AddExtensionRow has already shown the error,
  // emptied the rows and set rows_lost_.
  if (form.exec() == QDialog::Accepted) AddExtensionRow(form.Extension());
}

void TFileAssocForm::btnDelClick() {
  const QList<QTreeWidgetItem*> selected = lvTypes->selectedItems();
  if (selected.isEmpty()) return;
  // The tree is in single-selection mode, so the first selected row is the only one.
  QTreeWidgetItem* row = selected.front();
  std::string question = LangText("FileAssoc", "301", kDeleteQuestion);
  ReplaceAll(question, "%e", ToBytes(row->text(kExtensionColumn)));
  const QMessageBox::StandardButton answer =
      show_message(QMessageBox::Question, FromBytes(LangText("FileAssoc", "300", kDeleteCaption)),
                   FromBytes(question), QMessageBox::Yes | QMessageBox::No);
  // Deleting the item also takes it out of the tree. Only the list shrinks: OK visits the
  // remaining rows, so the association of a removed extension is not touched.
  if (answer == QMessageBox::Yes) delete row;
}

// Compares each type's tick with the handler read at this moment, not with the state at opening,
// and changes only what differs. The new list is stored only if nothing failed and the rows still
// stand for the old list.
void TFileAssocForm::btnOkClick() {
  std::string list;
  bool failed = false;
  int failure = 0;
  std::string unknown;  // the extensions the system knows no type for
  std::vector<QString> done_types;
  for (int i = 0; i < lvTypes->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = lvTypes->topLevelItem(i);
    const std::string ext = ToBytes(row->text(kExtensionColumn));
    // The list is built before rows of a handled type are skipped, so those extensions stay in it.
    // Three rows give ".a;.b;.c" whatever their types.
    if (i > 0) list += ';';
    list += ext;
    // Rows of one type change together: the first of them has changed the others already,
    // and a second change would undo it.
    const QString type = row->data(kExtensionColumn, kTypeRole).toString();
    if (!type.isEmpty()) {
      // Only rows with a known type are grouped; one without a type is always handled by itself.
      if (std::find(done_types.begin(), done_types.end(), type) != done_types.end()) continue;
      done_types.push_back(type);
    }
    FileHandler handler;
    int status = associations_.GetCurrentHandler(ext, handler);
    if (status != 0 && status != kAssociationNotFound) {
      // The desktop cannot be read: what the rows ask for cannot be judged any more.
      failed = true;
      failure = status;
      // The list is incomplete at this point, but the failure flag set above keeps it from being
      // stored.
      break;
    }
    const bool ours = status == 0 && handler.ours;
    const bool ticked = row->checkState(kExtensionColumn) == Qt::Checked;
    // Clears a "not found" left by the read. Otherwise a row that is unticked and has no handler,
    // where nothing is to be done, would count as a failure below.
    status = 0;
    if (ours && !ticked) {
      status = associations_.Unassociate(ext);
    } else if (!ours && ticked) {
      status = associations_.Associate(ext);
    }
    if (status == kUnknownFileType) {
      // Nothing the user can mend here, and the row is still worth keeping in the list.
      unknown += (unknown.empty() ? "" : ", ") + ext;
    } else if (status != 0) {
      // Later rows are still tried after a failed change. If several fail, the last status is the
      // one reported.
      failed = true;
      failure = status;
    }
  }
  // Sent even after a failure, as rows before it may already have changed their associations.
  associations_.NotifyAssociationsChanged();
  if (!unknown.empty()) {
    std::string text = LangText("FileAssoc", "303", kUnknownTypeText);
    ReplaceAll(text, "%e", unknown);
    show_message(QMessageBox::Warning, FromBytes(LangText("FileAssoc", "302", kUnknownTypeCaption)),
                 FromBytes(text), QMessageBox::Ok);
  }
  // An unknown type alone does not count as a failure, so after that warning the list is still
  // stored.
  if (failed) {
    ShowRegistryError(failure);
  } else if (!rows_lost_) {
    file_types_ = list;
  }
  // The dialog closes after an error too; changes already made to the desktop are not rolled back.
  accept();
}

}  // namespace orv
