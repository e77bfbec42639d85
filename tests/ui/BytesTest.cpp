// Texts through the windows' conversions come back byte for byte.
#include <QUrl>

#include <gtest/gtest.h>

#include "localization/ui/Translation.h"

namespace orv {
namespace {

TEST(BytesTest, EveryByteStringComesBackWhole) {
  const std::string cases[] = {
      "",
      "plain /m/a b.avi",
      "\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91",      // UTF-8 Hungarian
      "C:\\filmek\\\xE1rv.avi",                     // a CP1250 name
      "\xEF\xBB\xBFstarts with a byte-order mark",  // kept as it is
      "\xF0\x9F\x8E\xAC\xE1",                       // a four-byte character, then a stray byte
      std::string("nul \0 inside", 12),
      "\xC0\x80 overlong, \xED\xA0\x80 surrogate, \xF4\x90\x80\x80 too high",
      "cut short \xE2\x82",
      "\x80\xFF\xFE",
  };
  for (const std::string& bytes : cases) {
    EXPECT_EQ(ToBytes(FromBytes(bytes)), bytes) << bytes;
  }
  // Every single byte and every pair of bytes.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string bytes{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(ToBytes(FromBytes(bytes)), bytes) << a << " " << b;
    }
  }
}

TEST(BytesTest, ValidUtf8ShowsItsCharactersAndStrayBytesShowAsEscapes) {
  EXPECT_EQ(FromBytes("\xC3\xA1rv"), QStringLiteral("árv"));
  const QString shown = FromBytes("\xE1rv");
  ASSERT_EQ(shown.size(), 3);
  EXPECT_EQ(shown[0].unicode(), 0xDCE1);
  EXPECT_EQ(shown.mid(1), QStringLiteral("rv"));
  // A text typed by the user is plain UTF-8, and a lone surrogate that no byte stands
  // behind becomes the replacement character.
  EXPECT_EQ(ToBytes(QStringLiteral("árv")), "\xC3\xA1rv");
  EXPECT_EQ(ToBytes(QString(QChar(0xD800))), "\xEF\xBF\xBD");
}

TEST(BytesTest, LocalFileUrlsKeepTheirBytes) {
  EXPECT_EQ(LocalFileBytes(QUrl::fromEncoded("file:///tmp/filmek/%E1rv%20x.avi")),
            "/tmp/filmek/\xE1rv x.avi");
  EXPECT_EQ(LocalFileBytes(QUrl::fromLocalFile(QStringLiteral("/m/árv.avi"))), "/m/\xC3\xA1rv.avi");
  EXPECT_EQ(LocalFileBytes(QUrl(QStringLiteral("http://host/a%20b"))), "http://host/a%20b");
}

}  // namespace
}  // namespace orv
