// The playlist rows for a Qt view: two columns, the media and the subtitle (or DVD device),
// and the view's selection mirrored to and from the rows' selection flags.
#pragma once

#include <QAbstractTableModel>

#include "playlist/Playlist.h"

class QAbstractItemView;

namespace orv {

class PlaylistModel : public QAbstractTableModel, public PlaylistObserver {
 public:
  PlaylistModel(Playlist& playlist, QObject* parent);
  ~PlaylistModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role) override;

  void BeginChange() override;
  void EndChange() override;

  // The view's selection and current row into the rows, and back.
  static void SelectionFromView(const QAbstractItemView& view, Playlist& playlist);
  static void SelectionToView(const Playlist& playlist, QAbstractItemView& view);

 private:
  Playlist& playlist_;
  QString headers_[2];
  int changes_ = 0;
};

}  // namespace orv
