// Texts between the logic's byte strings and the windows' QString, without loss. Names on
// Linux are bytes, and old files hold Windows code pages, so a text need not be UTF-8. Valid
// UTF-8 becomes its characters; every other byte 0x80..0xFF becomes the lone surrogate
// U+DC80..U+DCFF (as Python's "surrogateescape" does), which no valid UTF-8 produces. Going
// back, those surrogates become their bytes again, so a text the user has not edited comes
// back byte for byte.
#pragma once

#include <QString>

#include <string>
#include <string_view>

class QUrl;

namespace orv {

QString FromBytes(std::string_view bytes);
std::string ToBytes(const QString& text);

// The path of a local file URL as bytes: percent escapes are taken as bytes, so a name the
// desktop's dialog or a drop hands over keeps bytes that are not UTF-8. Other URLs come back
// in their encoded form.
std::string LocalFileBytes(const QUrl& url);

}  // namespace orv
