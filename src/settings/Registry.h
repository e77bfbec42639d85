// A hierarchical store of named text values under one root, shaped after the system registry's
// classes root: keys are paths of names joined by "\", compared without regard to ASCII case,
// and each key holds named values; the empty value name is the key's default value.
//
// Every operation returns the registry's status: 0 for success, kRegistryNotFound when a key
// or value does not exist, any other value for another failure (access denied and the like).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orv {

inline constexpr int kRegistryOk = 0;
inline constexpr int kRegistryNotFound = 2;

class Registry {
 public:
  virtual ~Registry() = default;

  // Opens `key` for reading. When it cannot be opened, returns that status and leaves `text`
  // untouched; otherwise empties `text` and reads the value into it (the text ends at the
  // value's first zero byte).
  virtual int ReadValue(const std::string& key, const std::string& name, std::string& text) = 0;
  // Creates `key` (with every key on its way) when missing and sets the value.
  virtual int WriteValue(const std::string& key, const std::string& name,
                         const std::string& text) = 0;
  // Opens `key` for writing and deletes the value when it is there; the result is that of
  // opening the key, so a missing value is no failure.
  virtual int DeleteValue(const std::string& key, const std::string& name) = 0;
};

// The three operations under the classes root.
int RegReadKeyValue(Registry& registry, const std::string& key, const std::string& name,
                    std::string& text);
int RegWriteKeyValue(Registry& registry, const std::string& key, const std::string& name,
                     const std::string& text);
int RegDeleteKeyValue(Registry& registry, const std::string& key, const std::string& name);

// A registry held in memory, for tests and for working out what a change would do. It can
// be told to fail chosen writes.
class MemoryRegistry : public Registry {
 public:
  int ReadValue(const std::string& key, const std::string& name, std::string& text) override;
  int WriteValue(const std::string& key, const std::string& name, const std::string& text) override;
  int DeleteValue(const std::string& key, const std::string& name) override;

  // Creates a key without a value (and the keys on its way); not counted as a write.
  void CreateKey(const std::string& key);
  bool KeyExists(const std::string& key) const;
  // The value, or nullopt when the key or value is missing; for checks that should not go
  // through the counted operations.
  std::optional<std::string> Value(const std::string& key, const std::string& name) const;
  // Every "key\[name]=data" in key order, names in order (the default value's name is empty):
  // a whole picture of the store to compare.
  std::vector<std::string> Dump() const;

  // The number-th write from now on (1 for the next) fails with `status` without writing.
  void FailNthWrite(int number, int status);
  // Every write to `key` fails with `status`.
  void FailWritesTo(const std::string& key, int status);
  // Every read of a value of `key` fails with `status`, as a key this user may not open.
  void FailReadsOf(const std::string& key, int status);

  // Writes and deletes attempted so far, failed ones included.
  int WriteCount() const { return writes_; }
  int DeleteCount() const { return deletes_; }

 private:
  struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using Values = std::map<std::string, std::string, NoCaseLess>;

  // Creates the key and every key on its way.
  Values& MakeKey(const std::string& key);

  std::map<std::string, Values, NoCaseLess> keys_;
  std::map<std::string, int, NoCaseLess> failing_keys_;
  std::map<std::string, int, NoCaseLess> unreadable_keys_;
  int writes_ = 0;
  int deletes_ = 0;
  int fail_at_write_ = 0;  // the absolute number of the write that fails; 0: none
  int fail_status_ = 0;
};

}  // namespace orv
