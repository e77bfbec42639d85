#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include "app/ProgramIcon.h"

namespace orv {
namespace {

QImage Picture(int size) {
  return QImage(QStringLiteral(ORV_SOURCE_DIR "/packaging/icons/orvane-%1.png").arg(size))
      .convertToFormat(QImage::Format_ARGB32);
}

TEST(ProgramIconTest, EachSizeIsTheDesktopsPicturePixelForPixel) {
  const QIcon icon = ProgramIcon();
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const QImage expected = Picture(size);
    ASSERT_FALSE(expected.isNull());
    const QImage drawn =
        icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(drawn, expected);
  }
}

TEST(ProgramIconTest, OffersItsSizesAndFitsOthersWithoutGrowingAPicture) {
  const QIcon icon = ProgramIcon();
  EXPECT_EQ(icon.availableSizes(),
            (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
  // Between two sizes the larger picture is scaled down; beyond the largest it is kept.
  EXPECT_EQ(icon.pixmap(QSize(40, 40)).size(), QSize(40, 40));
  EXPECT_EQ(icon.pixmap(QSize(512, 512)).size(), QSize(256, 256));
  EXPECT_EQ(icon.actualSize(QSize(512, 512)), QSize(256, 256));
  EXPECT_TRUE(icon.pixmap(QSize()).isNull());
  // A disabled icon is the style's greyed form of the same picture.
  const QImage normal = icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage disabled =
      icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(disabled.size(), QSize(32, 32));
  EXPECT_NE(disabled, normal);
}

}  // namespace
}  // namespace orv
