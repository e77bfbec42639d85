/*
 * Holds the rows and their selection flags in two parallel vectors, rows_ and selected_, which
 * must keep the same length and order. Edits that add, remove or move rows run between Begin and
 * End, so an observer sees each as one change; changes of selection alone send no notice. Deleting
 * and moving test a TListBoxSelection taken beforehand. Nothing here checks entries as they are
 * added: callers ask RefusedRows or RefusedPlaylistEntry first.
 */
#include "playlist/Playlist.h"

#include <algorithm>
#include <iterator>

#include "localization/Langunit.h"
#include "util/Utils.h"

namespace orv {

void Playlist::Begin() {
  if (observer_ != nullptr) observer_->BeginChange();
}

void Playlist::End() {
  if (observer_ != nullptr) observer_->EndChange();
}

// The index must name an existing row. Flags are exactly 0 or 1, because SelectedCount counts the
// ones.
void Playlist::SetRowSelected(int index, bool selected) {
  selected_[static_cast<size_t>(index)] = selected ? 1 : 0;
}

void Playlist::DeselectAll() { std::fill(selected_.begin(), selected_.end(), 0); }

int Playlist::SelectedCount() const {
  return static_cast<int>(std::count(selected_.begin(), selected_.end(), 1));
}

PlaylistItem MakePlaylistItem(std::string media, std::string second, PathStyle style) {
  PlaylistItem item;
  if (IsDvdMedia(media)) {
    item.MediaColumn = "DVD Title " + media.substr(6);
    item.SubtitleColumn = second;
  } else {
    item.MediaColumn = FileNamePart(media, style);
    item.SubtitleColumn = FileNamePart(second, style);
  }
  // Moved only now, since the columns above are made from both strings.
  item.MediaPath = std::move(media);
  item.SubtitlePath = std::move(second);
  return item;
}

PlaylistItem Playlist::MakeItem(std::string media, std::string second) const {
  return MakePlaylistItem(std::move(media), std::move(second), style_);
}

void Playlist::AddPlaylistItem(const std::string& media, const std::string& second) {
  Begin();
  rows_.push_back(MakeItem(media, second));
  selected_.push_back(0);
  End();
}

void Playlist::AddPlaylistItems(std::vector<std::pair<std::string, std::string>> entries) {
  Begin();
  rows_.reserve(rows_.size() + entries.size());
  for (auto& [media, second] : entries)
    rows_.push_back(MakeItem(std::move(media), std::move(second)));
  // Only the new rows get a cleared flag; the earlier flags stay as they were.
  selected_.resize(rows_.size(), 0);
  End();
}

void Playlist::AddRows(std::vector<PlaylistItem> rows, PathStyle made_in) {
  Begin();
  // Columns depend on the path style, so they are rebuilt from the stored paths, which do not
  // change.
  if (made_in != style_) {
    for (PlaylistItem& row : rows) {
      row = MakeItem(std::move(row.MediaPath), std::move(row.SubtitlePath));
    }
  }
  // An empty list takes over the whole vector instead of moving row by row.
  if (rows_.empty()) {
    rows_ = std::move(rows);
  } else {
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
  }
  selected_.resize(rows_.size(), 0);
  End();
}

void Playlist::SetItemSubtitle(int row, const std::string& subtitle) {
  Begin();
  PlaylistItem& item = rows_[static_cast<size_t>(row)];
  item.SubtitleColumn = FileNamePart(subtitle, style_);
  item.SubtitlePath = subtitle;
  End();
}

void Playlist::DeleteSelectedItems() {
  if (SelectedCount() > 0) {
    Begin();
    const TListBoxSelection selection(*this);
    std::vector<PlaylistItem> kept;
    kept.reserve(rows_.size());
    for (int i = 0; i < Count(); ++i) {
      if (!selection.IsSelected(i)) kept.push_back(std::move(rows_[static_cast<size_t>(i)]));
    }
    rows_ = std::move(kept);
    selected_.assign(rows_.size(), 0);
    // The current row keeps its number unless that is now past the end: with five rows, row 4
    // current and two removed, it becomes 2. With no rows left it becomes -1.
    if (current_ >= Count()) current_ = Count() - 1;
    End();
  }
  // The current row is selected afterwards, whether or not anything was removed.
  if (current_ >= 0 && Count() > 0) SetRowSelected(current_, true);
}

// Sends no notice of its own; the moves below call it between Begin and End. current_ keeps its
// number and does not follow the row.
void Playlist::ExchangeRows(int a, int b) {
  std::swap(rows_[static_cast<size_t>(a)], rows_[static_cast<size_t>(b)]);
  std::swap(selected_[static_cast<size_t>(a)], selected_[static_cast<size_t>(b)]);
}

void Playlist::MoveSelectedUp() {
  if (SelectedCount() == 0) return;
  Begin();
  const TListBoxSelection selection(*this);
  // Going from the top keeps selected neighbours in order: with B and C selected, A B C becomes B
  // A C, then B C A. From the bottom the same swaps would end in C A B.
  for (int i = 1; i < Count(); ++i) {
    if (selection.IsSelected(i)) ExchangeRows(i, i - 1);
  }
  End();
}

void Playlist::MoveSelectedDown() {
  if (SelectedCount() == 0) return;
  Begin();
  const TListBoxSelection selection(*this);
  // Mirrors MoveSelectedUp, from the bottom: with A and B selected, A B C becomes A C B, then C A
  // B.
  for (int i = Count() - 1; i >= 1; --i) {
    if (selection.IsSelected(i - 1)) ExchangeRows(i, i - 1);
  }
  End();
}

void Playlist::ClearPlaylist() {
  Begin();
  rows_.clear();
  selected_.clear();
  current_ = -1;
  End();
}

bool FitsPlaylistFile(std::string_view entry) {
  // The cast keeps bytes from 0x80 up from comparing as negative where char is signed. An empty
  // entry fits.
  return std::none_of(entry.begin(), entry.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; });
}

std::string RefusedPlaylistEntry(const std::string& media, const std::string& second) {
  // When both entries are unfit, the message names only the media.
  const std::string& name = !FitsPlaylistFile(media) ? media : second;
  if (FitsPlaylistFile(name)) return {};
  std::string text = LangText("Playlist", "501",
                              "Ez a név sortörést vagy vezérlőkaraktert tartalmaz, ezért nem "
                              "kerülhet a lejátszási listába:\n%s");
  ReplaceAll(text, "%s", name);
  return text;
}

bool RefusedRows::Admit(const std::string& media, const std::string& second) {
  std::string refused = RefusedPlaylistEntry(media, second);
  if (refused.empty()) return true;
  refusals_.push_back(std::move(refused));
  return false;
}

std::string RefusedRows::TakeMessage() {
  std::string text;
  for (const std::string& refusal : refusals_) {
    if (!text.empty()) text += "\n\n";
    text += refusal;
  }
  // Cleared so that the next action does not report these refusals again.
  refusals_.clear();
  return text;
}

// Walking upwards leaves the indices sorted, which the binary search in IsSelected relies on.
void TListBoxSelection::Capture() {
  indices_.clear();
  for (int i = 0; i < list_.Count(); ++i) {
    if (list_.IsRowSelected(i)) indices_.push_back(i);
  }
}

bool TListBoxSelection::IsSelected(int index) const {
  return index >= 0 && std::binary_search(indices_.begin(), indices_.end(), index);
}

}  // namespace orv
