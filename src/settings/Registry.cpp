/*
 * Three free functions pass reads, writes and deletes straight to whichever registry they are
 * given and return its status unchanged. The rest is a registry in memory: a map from key path to
 * a map of named values, both ordered without regard to ASCII case. Planned failures are looked up
 * before the maps are touched, so a failed operation changes only the write or delete count.
 */
#include "settings/Registry.h"

#include "util/Text.h"

namespace orv {

int RegReadKeyValue(Registry& registry, const std::string& key, const std::string& name,
                    std::string& text) {
  return registry.ReadValue(key, name, text);
}

int RegWriteKeyValue(Registry& registry, const std::string& key, const std::string& name,
                     const std::string& text) {
  return registry.WriteValue(key, name, text);
}

int RegDeleteKeyValue(Registry& registry, const std::string& key, const std::string& name) {
  return registry.DeleteValue(key, name);
}

// Names that differ only in case are one map entry, which keeps the spelling it was first created
// with.
bool MemoryRegistry::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  return AsciiLower(a) < AsciiLower(b);
}

// For "a\b\c" this makes "a", then "a\b", then the full key. Indexing the map leaves the values of
// existing keys alone.
MemoryRegistry::Values& MemoryRegistry::MakeKey(const std::string& key) {
  for (size_t at = key.find('\\'); at != std::string::npos; at = key.find('\\', at + 1)) {
    keys_[key.substr(0, at)];
  }
  return keys_[key];
}

int MemoryRegistry::ReadValue(const std::string& key, const std::string& name, std::string& text) {
  // A planned read failure wins even when the key does not exist.
  if (const auto failing = unreadable_keys_.find(key); failing != unreadable_keys_.end()) {
    return failing->second;
  }
  const auto found = keys_.find(key);
  if (found == keys_.end()) return kRegistryNotFound;
  // Emptied before the value is looked up, so a missing value leaves empty text while a missing
  // key leaves the caller's text as it was.
  text.clear();
  const auto value = found->second.find(name);
  if (value == found->second.end()) return kRegistryNotFound;
  // The system hands the data over as a zero-terminated text.
  text = value->second.substr(0, value->second.find('\0'));
  return kRegistryOk;
}

int MemoryRegistry::WriteValue(const std::string& key, const std::string& name,
                               const std::string& text) {
  ++writes_;
  // The count has already gone up, so the first write is number 1 and the initial 0 matches none.
  if (writes_ == fail_at_write_) return fail_status_;
  if (const auto failing = failing_keys_.find(key); failing != failing_keys_.end()) {
    return failing->second;
  }
  MakeKey(key)[name] = text;
  return kRegistryOk;
}

int MemoryRegistry::DeleteValue(const std::string& key, const std::string& name) {
  ++deletes_;
  // Keys set to fail writes refuse deletes too, with the same status.
  if (const auto failing = failing_keys_.find(key); failing != failing_keys_.end()) {
    return failing->second;
  }
  const auto found = keys_.find(key);
  if (found == keys_.end()) return kRegistryNotFound;
  found->second.erase(name);
  return kRegistryOk;
}

void MemoryRegistry::CreateKey(const std::string& key) { MakeKey(key); }

bool MemoryRegistry::KeyExists(const std::string& key) const { return keys_.count(key) != 0; }

std::optional<std::string> MemoryRegistry::Value(const std::string& key,
                                                 const std::string& name) const {
  const auto found = keys_.find(key);
  if (found == keys_.end()) return std::nullopt;
  const auto value = found->second.find(name);
  if (value == found->second.end()) return std::nullopt;
  return value->second;
}

std::vector<std::string> MemoryRegistry::Dump() const {
  std::vector<std::string> lines;
  for (const auto& [key, values] : keys_) {
    for (const auto& [name, data] : values) lines.push_back(key + "\\[" + name + "]=" + data);
  }
  return lines;
}

void MemoryRegistry::FailNthWrite(int number, int status) {
  // After 3 writes, a number of 1 gives 4, which the next write reaches.
  fail_at_write_ = writes_ + number;
  fail_status_ = status;
}

void MemoryRegistry::FailWritesTo(const std::string& key, int status) {
  failing_keys_[key] = status;
}

void MemoryRegistry::FailReadsOf(const std::string& key, int status) {
  unreadable_keys_[key] = status;
}

}  // namespace orv
