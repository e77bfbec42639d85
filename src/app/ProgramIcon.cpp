/*
 * Supplies the program icon as a QIcon whose pictures are expanded from run tables on request.
 * pixmap() picks a table, has Draw() fill an image from it, shrinks that if needed and lets the
 * style alter it for modes other than normal; paint() goes through the same path. The choice of
 * picture relies on the tables being ordered by rising size. The engine holds no state, so copies
 * are interchangeable.
 */
#include "app/ProgramIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace orv {
namespace {

QImage Draw(const ProgramIconPicture& picture) {
  QImage image(picture.size, picture.size, QImage::Format_ARGB32);
  // 32-bit rows have no padding, so the runs may go on from one row into the next.
  auto* pixel = reinterpret_cast<std::uint32_t*>(image.bits());
  std::uint32_t* const end = pixel + static_cast<qsizetype>(picture.size) * picture.size;
  for (int i = 0; i < picture.run_count && pixel != end; ++i) {
    const ProgramIconRun& run = picture.runs[i];
    // A run is cut at the image's end: in a 4 by 4 picture a run of 20 writes 16 pixels.
    pixel = std::fill_n(pixel, std::min<qsizetype>(run.count, end - pixel), run.argb);
  }
  // Runs that end early leave the rest transparent rather than uninitialised.
  std::fill(pixel, end, 0u);
  return image;
}

class ProgramIconEngine : public QIconEngine {
 public:
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    if (size.isEmpty() || kProgramIconPictureCount == 0) return {};
    // The smallest picture that covers the size, else the largest; scaled down to fit.
    const ProgramIconPicture* best = &kProgramIconPictures[kProgramIconPictureCount - 1];
    for (int i = 0; i < kProgramIconPictureCount; ++i) {
      if (kProgramIconPictures[i].size >= std::max(size.width(), size.height())) {
        best = &kProgramIconPictures[i];
        break;
      }
    }
    QImage image = Draw(*best);
    // Only shrinks: a 32-pixel picture asked for at 24 by 20 becomes 20 by 20, while one smaller
    // than the request stays as it is.
    if (image.width() > size.width() || image.height() > size.height()) {
      image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Kept as drawn: the window system takes the icon in this very format.
    QPixmap pixmap = QPixmap::fromImage(std::move(image), Qt::NoFormatConversion);
    if (mode != QIcon::Normal && QApplication::style() != nullptr) {
      QStyleOption option;
      option.palette = QApplication::palette();
      pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
    }
    return pixmap;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }

  // Tells without drawing what side pixmap() would yield: 24 by 20 gives 20 if a picture covers
  // it, and if the largest picture is 48, a request of 64 gives 48.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min(size.width(), size.height());
    for (int i = 0; i < kProgramIconPictureCount; ++i) {
      if (kProgramIconPictures[i].size >= side) return {side, side};
    }
    const int largest =
        kProgramIconPictureCount > 0 ? kProgramIconPictures[kProgramIconPictureCount - 1].size : 0;
    return {std::min(side, largest), std::min(side, largest)};
  }

  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    QList<QSize> sizes;
    if (mode != QIcon::Normal || state != QIcon::Off) return sizes;
    for (int i = 0; i < kProgramIconPictureCount; ++i) {
      sizes.append(QSize(kProgramIconPictures[i].size, kProgramIconPictures[i].size));
    }
    return sizes;
  }

  QIconEngine* clone() const override { return new ProgramIconEngine; }
  QString key() const override { return QStringLiteral("ProgramIconEngine"); }
};

}  // namespace

// QIcon takes ownership of the engine.
QIcon ProgramIcon() { return QIcon(new ProgramIconEngine); }

}  // namespace orv
