/*
 * Paints the symbols as vector shapes whenever Qt asks for them, through an icon engine that
 * stores only which symbol it stands for. Its paint method picks the colour, maps the grid onto a
 * centred square of the target and calls DrawSymbol; pixmap runs the same paint on a transparent
 * pixmap.
 */
#include "playback/ui/MediaIcons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <algorithm>

namespace orv {
namespace {

// The symbols on a grid of 16 by 16, scaled to the size asked for.
constexpr qreal kGrid = 16;

QPainterPath Polygon(std::initializer_list<QPointF> points) {
  QPainterPath path;
  path.addPolygon(QPolygonF(QList<QPointF>(points)));
  path.closeSubpath();
  return path;
}

// Works in grid units, so the painter must already be scaled; the pen and brush it leaves changed
// are put back by the caller's restore.
void DrawSymbol(QPainter& painter, MediaSymbol symbol, const QColor& color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  switch (symbol) {
    case MediaSymbol::kPlay:
      painter.drawPath(Polygon({{4, 2.5}, {13.5, 8}, {4, 13.5}}));
      break;
    case MediaSymbol::kPause:
      painter.drawRect(QRectF(3.5, 3, 3, 10));
      painter.drawRect(QRectF(9.5, 3, 3, 10));
      break;
    case MediaSymbol::kPrevious:
      painter.drawRect(QRectF(3, 3, 2, 10));
      painter.drawPath(Polygon({{13, 3}, {5.5, 8}, {13, 13}}));
      break;
    case MediaSymbol::kNext:
      painter.drawPath(Polygon({{3, 3}, {10.5, 8}, {3, 13}}));
      painter.drawRect(QRectF(11, 3, 2, 10));
      break;
    case MediaSymbol::kSound:
    case MediaSymbol::kMuted: {
      painter.drawPath(Polygon({{2, 6}, {5, 6}, {9, 2.5}, {9, 13.5}, {5, 10}, {2, 10}}));
      // Set only after the speaker is filled, which keeps that shape without an outline. The width
      // scales too: 1.3 units are 2.6 pixels at a size of 32.
      QPen pen(color, 1.3, Qt::SolidLine, Qt::RoundCap);
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      if (symbol == MediaSymbol::kSound) {
        // Qt counts sixteenths of a degree from three o'clock: from -60 through 120 degrees, the
        // arc bulges to the right.
        painter.drawArc(QRectF(7, 5, 4.5, 6), -60 * 16, 120 * 16);
        painter.drawArc(QRectF(7, 2.5, 7.5, 11), -60 * 16, 120 * 16);
      } else {
        painter.drawLine(QPointF(11, 6), QPointF(15, 10));
        painter.drawLine(QPointF(15, 6), QPointF(11, 10));
      }
      break;
    }
  }
}

class MediaIconEngine : public QIconEngine {
 public:
  explicit MediaIconEngine(MediaSymbol symbol) : symbol_(symbol) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const QPalette palette = QGuiApplication::palette();
    const QColor color = palette.color(
        mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Normal, QPalette::ButtonText);
    const qreal side = std::min(rect.width(), rect.height());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Moved before scaling, so the offset stays in the target's units: in 33 by 25 the side is 25,
    // the offset 4 across and 0 down, the scale 1.5625.
    painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
    painter->scale(side / kGrid, side / kGrid);
    DrawSymbol(*painter, symbol_, color);
    painter->restore();
  }

  // Asked in device pixels; QIcon gives the pixmap its scale.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }

  QIconEngine* clone() const override { return new MediaIconEngine(symbol_); }

 private:
  const MediaSymbol symbol_;
};

}  // namespace

QIcon MediaIcon(MediaSymbol symbol) { return QIcon(new MediaIconEngine(symbol)); }

}  // namespace orv
