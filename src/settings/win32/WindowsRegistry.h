// The Windows registry under one root key, for the file-type rules: HKEY_CLASSES_ROOT for the
// program, a scratch key for tests.
#pragma once

#include <windows.h>
// The system's header names its own RegDeleteKeyValue as a macro; the store's is meant here.
#undef RegDeleteKeyValue

#include <string>

#include "settings/Registry.h"

namespace orv {

class WindowsRegistry : public Registry {
 public:
  // Keys are opened below `root` + "\" + `prefix` (no prefix: right below `root`).
  explicit WindowsRegistry(HKEY root, std::string prefix = {});

  int ReadValue(const std::string& key, const std::string& name, std::string& text) override;
  int WriteValue(const std::string& key, const std::string& name, const std::string& text) override;
  int DeleteValue(const std::string& key, const std::string& name) override;

 private:
  std::wstring KeyPath(const std::string& key) const;

  HKEY root_;
  std::string prefix_;
};

// Tells the shell that file types changed, so that Explorer shows the new icons and verbs.
void NotifyShellOfAssociations();

}  // namespace orv
