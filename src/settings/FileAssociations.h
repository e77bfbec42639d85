// Which program opens files of an extension from the desktop's file manager, and how this
// program becomes that program and gives the extension back.
//
// Two backends give the same operations: the registry rules (a ProgID per extension, its
// shell verb and open command, the replaced values kept beside them), and on Linux the
// freedesktop default-application database (mimeapps.list and desktop entries).
#pragma once

#include <string>

namespace orv {

// The status of every operation: 0 for success; kAssociationNotFound when something on the
// way is missing (no type, no default application, no command); any other value is the
// system's error code, whose words SystemErrorText gives.
inline constexpr int kAssociationNotFound = 2;
// Associate and Unassociate of an extension the system knows no file type for: there is
// nothing to make this program the handler of. No system error code has this value.
inline constexpr int kUnknownFileType = -2;

struct FileHandler {
  std::string command;      // the open command, as the system stores it
  std::string description;  // the file type's description; empty when it has none
  std::string program;      // the handler as a list shows it: a file name or an application
  bool ours = false;        // the handler is this program
  // What the extension shares with every other extension that has the same handler and so
  // changes with it: its MIME type, its ProgID. Empty when it shares nothing.
  std::string type;
};

class FileAssociations {
 public:
  virtual ~FileAssociations() = default;

  // 0 with `handler` filled when the extension (".avi", with its dot) has an open command;
  // kAssociationNotFound when it has none (`handler.description` may still be filled);
  // another code for a failure.
  virtual int GetCurrentHandler(const std::string& ext, FileHandler& handler) = 0;
  // Makes this program the extension's handler, keeping what it replaces.
  virtual int Associate(const std::string& ext) = 0;
  // Puts back what Associate replaced.
  virtual int Unassociate(const std::string& ext) = 0;
  // Tells the desktop that associations changed; a failure is no error.
  virtual void NotifyAssociationsChanged() = 0;
};

}  // namespace orv
