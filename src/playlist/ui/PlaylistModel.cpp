/*
 * Presents a playlist to Qt views as a flat table of two text columns and copies selection between
 * view and rows. The model keeps no copy of the rows: counts and texts are read from the playlist
 * on request. The playlist reports its changes through BeginChange and EndChange, which become a
 * model reset. The playlist must outlive the model, whose destructor still calls it to unregister.
 */
#include "playlist/ui/PlaylistModel.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include "util/ui/Bytes.h"

namespace orv {

PlaylistModel::PlaylistModel(Playlist& playlist, QObject* parent)
    : QAbstractTableModel(parent),
      playlist_(playlist),
      headers_{QStringLiteral("Média fájl"), QStringLiteral("Felirat")} {
  playlist_.SetObserver(this);
}

PlaylistModel::~PlaylistModel() { playlist_.SetObserver(nullptr); }

int PlaylistModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : playlist_.Count();
}

int PlaylistModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
  // The row is checked against the present count, so an index kept from before the list shrank
  // yields an empty value.
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= playlist_.Count()) return {};
  const PlaylistItem& row = playlist_.Row(index.row());
  return FromBytes(index.column() == 0 ? row.MediaColumn : row.SubtitleColumn);
}

QVariant PlaylistModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 1) {
    return {};
  }
  return headers_[section];
}

bool PlaylistModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                  int role) {
  if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 || section > 1) {
    return false;
  }
  headers_[section] = value.toString();
  Q_EMIT headerDataChanged(orientation, section, section);
  return true;
}

// Nested changes redraw once, when the outermost one ends.
void PlaylistModel::BeginChange() {
  // The reset opens at depth 0 and closes on return to 0: two nested pairs count 1, 2, 1, 0 and
  // give one reset. Each call needs its partner.
  if (changes_++ == 0) beginResetModel();
}

void PlaylistModel::EndChange() {
  if (--changes_ == 0) endResetModel();
}

void PlaylistModel::SelectionFromView(const QAbstractItemView& view, Playlist& playlist) {
  playlist.DeselectAll();
  const QItemSelectionModel* selection = view.selectionModel();
  for (const QItemSelectionRange& range : selection->selection()) {
    // Stops at the playlist's count, should a range reach past its end.
    for (int row = range.top(); row <= range.bottom() && row < playlist.Count(); ++row) {
      playlist.SetRowSelected(row, true);
    }
  }
  playlist.SetCurrentRow(selection->currentIndex().isValid() ? selection->currentIndex().row()
                                                             : -1);
}

void PlaylistModel::SelectionToView(const Playlist& playlist, QAbstractItemView& view) {
  QAbstractItemModel* model = view.model();
  QItemSelection selection;
  for (int row = 0; row < playlist.Count(); ++row) {
    if (!playlist.IsRowSelected(row)) continue;
    // Adjacent selected rows become one range over both columns: with 2, 3 and 4 selected, `last`
    // reaches 4 and the scan resumes at 5.
    int last = row;
    while (last + 1 < playlist.Count() && playlist.IsRowSelected(last + 1)) ++last;
    selection.select(model->index(row, 0), model->index(last, 1));
    row = last;
  }
  QItemSelectionModel* selection_model = view.selectionModel();
  const int current = playlist.CurrentRow();
  if (current >= 0 && current < playlist.Count()) {
    // NoUpdate moves the current row without touching the selection, which the select below then
    // replaces whole.
    selection_model->setCurrentIndex(model->index(current, 0), QItemSelectionModel::NoUpdate);
  }
  selection_model->select(selection, QItemSelectionModel::ClearAndSelect);
}

}  // namespace orv
