/*
 * Tells how each record of a table file differs from the file as committed in HEAD. committedBytes
 * turns a file name into its path in the repository and reads that blob from git;
 * compareWithCommitted lays both byte runs out as images and marks each present record Same,
 * Changed or Added. A committed record that has no partner in the file gets no mark.
 */
#include "committed_changes.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "conflict_record.h"
#include "git_repo.h"
#include "table_file.h"

namespace tbl::team {

std::size_t CommittedChanges::count(RecordChange kind) const {
  return static_cast<std::size_t>(std::count(change.begin(), change.end(), kind));
}

std::optional<std::string> committedBytes(const std::string& file) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(nativePath(file), ec);
  if (ec) return std::nullopt;
  const std::u8string folder = absolute.parent_path().u8string();
  // A named object, so that it lives until the function returns, across both git calls below.
  const GitFolder in(std::string(folder.begin(), folder.end()));
  const std::u8string full = absolute.u8string();
  const std::optional<std::string> path = repositoryPath(std::string(full.begin(), full.end()));
  if (!path) return std::nullopt;
  return gitOutput({"cat-file", "blob", "HEAD:" + *path});
}

CommittedChanges compareWithCommitted(std::span<const std::uint8_t> committed,
                                      std::span<const std::uint8_t> file,
                                      const TableLayout& layout) {
  CommittedChanges changes;
  changes.committed = imageOf(committed, layout);
  const TableImage now = imageOf(file, layout);
  // The committed records of each key, in file order: the n-th record of a
  // key now is paired with the n-th committed one.
  std::unordered_map<std::int32_t, std::vector<std::uint32_t>> byKey;
  byKey.reserve(changes.committed.count());
  for (std::size_t i = 0; i < changes.committed.count(); ++i) {
    byKey[changes.committed.key(i)].push_back(static_cast<std::uint32_t>(i));
  }
  std::unordered_map<std::int32_t, std::uint32_t> seen;
  changes.change.resize(now.count(), RecordChange::Same);
  changes.was.resize(now.count(), 0);
  for (std::size_t i = 0; i < now.count(); ++i) {
    const std::int32_t key = now.key(i);
    // Counts from 0. With committed records 2 and 5 of key 7, the first 7 now pairs with 2 and the
    // second with 5; a third has occurrence 2, past the two partners, and is Added.
    const std::uint32_t occurrence = seen[key]++;
    const auto partners = byKey.find(key);
    if (partners == byKey.end() || occurrence >= partners->second.size()) {
      changes.change[i] = RecordChange::Added;
      continue;
    }
    const std::uint32_t was = partners->second[occurrence];
    const auto before = changes.committed.record(was);
    const auto after = now.record(i);
    if (std::memcmp(before.data(), after.data(), after.size()) != 0) {
      changes.change[i] = RecordChange::Changed;
      // Set for Changed records alone: the 0 left for Same and Added names no partner.
      changes.was[i] = was;
    }
  }
  return changes;
}

}  // namespace tbl::team
