// The media types orvane.desktop announces. Both the entry the program writes for itself and
// the installed one (made from packaging/orvane.desktop.in at build time, which reads the
// quoted names below) list exactly these, so a type is added here and nowhere else.
#pragma once

namespace orv {

inline constexpr const char* kMediaTypes[] = {
    "video/x-msvideo",
    "video/mpeg",
    "video/x-ms-wmv",
    "video/x-ms-asf",
    "application/vnd.ms-asf",
    "video/quicktime",
    "application/vnd.rn-realmedia",
    "application/vnd.rn-realmedia-vbr",
    "video/mp4",
    "video/x-matroska",
    "video/webm",
    "video/ogg",
    "video/x-flv",
    "video/3gpp",
    "audio/mpeg",
    "audio/x-wav",
    "audio/ogg",
    "audio/flac",
    "application/x-orvane-playlist",
};

// The program's own playlists (".mpl"), which the shared MIME database would take for MPL2
// subtitles: the package installs this type, told apart by content (orvane-mime.xml).
inline constexpr char kPlaylistMimeType[] = "application/x-orvane-playlist";
inline constexpr char kPlaylistExtension[] = ".mpl";
inline constexpr char kPlaylistTypeComment[] = "Orvane playlist";

}  // namespace orv
