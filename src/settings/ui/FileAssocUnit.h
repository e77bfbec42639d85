// The file types dialog: the media extensions of the stored list, each ticked when this
// program opens it from the desktop. OK makes the program the handler of the newly ticked
// extensions, gives the newly unticked ones back, and stores the edited list.
#pragma once

#include <QDialog>

#include <string>

#include "settings/FileAssociations.h"
#include "settings/ui/AddExtensionUnit.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orv {

class TFileAssocForm : public QDialog {
 public:
  static constexpr int kMinimumWidth = 385;
  static constexpr int kMinimumHeight = 150;
  static constexpr int kStartWidth = 385;
  static constexpr int kStartHeight = 290;
  enum Column { kExtensionColumn, kDescriptionColumn, kHandlerColumn };

  // `file_types` is the ";"-separated list the rows come from, which OK replaces. Nothing
  // is read before FormCreate.
  TFileAssocForm(FileAssociations& associations, std::string& file_types, QWidget* owner = nullptr);

  // Applies the texts and fills the rows from the desktop's current handlers.
  void FormCreate();
  void ApplyLanguage();
  // Appends a row for `ext` with its handler. False when reading failed: the error has been
  // shown and every row removed.
  bool AddExtensionRow(const std::string& ext);

  void btnSelectAllClick();
  // Asks for an extension in the add dialog and appends its row.
  void btnAddClick();
  // Removes the selected row once the user confirms.
  void btnDelClick();
  void btnOkClick();

  MessageBoxFunction show_message;

  QTreeWidget* lvTypes = nullptr;
  QPushButton* btnSelectAll = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnDel = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void ShowRegistryError(int status);
  // Rows that share a type (MIME type, ProgID) have one handler, so they show one tick.
  static bool SameType(const QTreeWidgetItem* a, const QTreeWidgetItem* b);
  // Gives the rows of `row`'s type its tick.
  void TickTogether(const QTreeWidgetItem* row);
  void FitButtons();

  FileAssociations& associations_;
  std::string& file_types_;
  // A failed read emptied the rows: they no longer stand for the stored list, which OK must
  // then leave as it is.
  bool rows_lost_ = false;
  bool ticking_ = false;
};

}  // namespace orv
