#include "table_merge.h"

#include <optional>
#include <string_view>

#include "field_codec.h"

namespace tbl::team {

std::string_view kindName(ConflictKind kind) {
  switch (kind) {
    case ConflictKind::BothChanged:
      return "both-changed";
    case ConflictKind::ChangedDeleted:
      return "changed-deleted";
    case ConflictKind::DeletedChanged:
      return "deleted-changed";
    case ConflictKind::BothAdded:
      return "both-added";
  }
  return "";
}

namespace {

// A record gone from its key on one side, changed on the other.
struct Gone {
  std::uint32_t base;
  std::uint32_t other;  // the other side's record under the old key
};

// A record's bytes after its key: equal for a record and its rename.
std::string_view afterKey(const MergeInputs& in, std::size_t side, std::uint32_t index) {
  const auto record = in.files[side].record(index);
  return {reinterpret_cast<const char*>(record.data()) + sizeof(std::int32_t),
          record.size() - sizeof(std::int32_t)};
}

// The renames of one side: for each record gone from its key there, the
// one record that side added holding the same bytes under another key
// (what rekey leaves). nullopt where there is none, or more than one.
std::vector<std::optional<std::uint32_t>> renamesOn(const MergeInputs& in, std::size_t side,
                                                    const std::vector<Gone>& gone,
                                                    const std::vector<std::uint32_t>& added) {
  std::vector<std::optional<std::uint32_t>> renamed(gone.size());
  if (gone.empty() || added.empty()) return renamed;
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> byBytes;
  for (std::uint32_t a : added) byBytes[afterKey(in, side, a)].push_back(a);
  std::unordered_map<std::uint32_t, std::size_t> claims;  // added record: how many gone want it
  for (std::size_t g = 0; g < gone.size(); ++g) {
    const auto found = byBytes.find(afterKey(in, kBase, gone[g].base));
    if (found == byBytes.end() || found->second.size() != 1) continue;
    renamed[g] = found->second.front();
    ++claims[found->second.front()];
  }
  for (auto& r : renamed) {
    if (r && claims[*r] != 1) r.reset();
  }
  return renamed;
}

}  // namespace

MergePlan planMerge(const MergeInputs& in) {
  MergePlan plan;
  plan.oursBase.resize(in.files[kOurs].count());
  plan.oursTheirs.resize(in.files[kOurs].count());
  plan.theirsFollow.assign(in.files[kTheirs].count(), false);
  std::int32_t runKey = 0;
  std::size_t held = 0;  // records of the merged file with runKey
  const auto endRun = [&] {
    if (held > 1) plan.repeatedKeys.emplace_back(runKey, held);
  };
  // What renames need: records gone from a key on one side and changed on
  // the other, and records a side added.
  std::vector<Gone> goneInOurs, goneInTheirs;
  std::vector<std::uint32_t> addedInOurs, addedInTheirs;
  std::vector<std::uint32_t> goneInBoth;  // base records neither side holds under their key
  pairRecords<3>({&in.files[kBase], &in.files[kOurs], &in.files[kTheirs]},
                 [&](const Pairing<3>& p) {
                   const auto [b, o, t] = p.records;
                   bool kept = false;
                   if (o == kNoRecord && t == kNoRecord) goneInBoth.push_back(b);
                   if (o != kNoRecord) {
                     plan.oursBase[o] = b;
                     plan.oursTheirs[o] = t;
                     // Deleted in theirs and unchanged in ours: gone.
                     kept = !(t == kNoRecord && b != kNoRecord && in.same(kOurs, o, kBase, b));
                     if (b == kNoRecord && t == kNoRecord) addedInOurs.push_back(o);
                     if (b != kNoRecord && t == kNoRecord && kept) goneInTheirs.push_back({b, o});
                   } else if (t != kNoRecord) {
                     // Added in theirs, or deleted in ours and changed in theirs.
                     kept = b == kNoRecord || !in.same(kTheirs, t, kBase, b);
                     plan.theirsFollow[t] = kept;
                     if (kept && b != kNoRecord) {
                       plan.deletedInOurs.emplace(t, p);
                       goneInOurs.push_back({b, t});
                     }
                     if (b == kNoRecord) addedInTheirs.push_back(t);
                   }
                   if (p.occurrence == 0) {
                     endRun();
                     runKey = p.key;
                     held = 0;
                   }
                   held += kept;
                 });
  endRun();

  // A key renamed on one side while the other changed the record: the
  // renamed record is merged with the base under the old key, so the other
  // side's changes land on it rather than bring the old key back.
  // A record gone from its key on both sides is looked for among both
  // sides' renames too, with the others, so that no added record is taken
  // for two renames.
  const std::size_t oursOwn = goneInOurs.size(), theirsOwn = goneInTheirs.size();
  for (std::uint32_t b : goneInBoth) {
    goneInOurs.push_back({b, kNoRecord});
    goneInTheirs.push_back({b, kNoRecord});
  }
  const auto oursRenamed = renamesOn(in, kOurs, goneInOurs, addedInOurs);
  for (std::size_t g = 0; g < oursOwn; ++g) {
    if (!oursRenamed[g]) continue;
    const std::uint32_t o = *oursRenamed[g], t = goneInOurs[g].other;
    plan.oursBase[o] = goneInOurs[g].base;
    plan.oursTheirs[o] = t;
    plan.theirsFollow[t] = false;
    plan.deletedInOurs.erase(t);
  }
  const auto theirsRenamed = renamesOn(in, kTheirs, goneInTheirs, addedInTheirs);
  for (std::size_t g = 0; g < theirsOwn; ++g) {
    if (!theirsRenamed[g]) continue;
    plan.oursTheirs[goneInTheirs[g].other] = *theirsRenamed[g];
    plan.theirsFollow[*theirsRenamed[g]] = false;
  }
  // Renamed on both sides, to other keys: one record whose key box is a
  // conflict (the same new key pairs by key already). Renamed on one side
  // and deleted on the other: a record changed and deleted.
  for (std::size_t g = 0; g < goneInBoth.size(); ++g) {
    const std::uint32_t b = goneInBoth[g];
    const auto o = oursRenamed[oursOwn + g], t = theirsRenamed[theirsOwn + g];
    if (o) {
      plan.oursBase[*o] = b;
      if (t) {
        plan.oursTheirs[*o] = *t;
        plan.theirsFollow[*t] = false;
      }
    } else if (t) {
      plan.deletedInOurs.emplace(*t, Pairing<3>{in.files[kTheirs].key(*t), 0, {b, kNoRecord, *t}});
    }
  }
  return plan;
}

namespace {

// Counts the merged file's records of the keys it holds more than once, so
// that a conflict names its record as the file holds it: the key and how
// many records of that key stand before it.
class Occurrences {
 public:
  explicit Occurrences(const MergePlan& plan) {
    for (const auto& [key, held] : plan.repeatedKeys) seen_.emplace(key, 0);
  }
  // The occurrence of the record with key that is written next.
  std::uint32_t next(std::int32_t key) {
    if (seen_.empty()) return 0;
    const auto found = seen_.find(key);
    return found == seen_.end() ? 0 : found->second++;
  }

 private:
  std::unordered_map<std::int32_t, std::uint32_t> seen_;
};

}  // namespace

MergeTally writeMerged(const MergeInputs& in, const MergePlan& plan,
                       std::span<const RecordPart> parts, MergeOutput& out) {
  MergeTally tally;
  Occurrences occurrences(plan);
  std::vector<std::size_t> conflicting;
  const TableImage& ours = in.files[kOurs];
  const std::size_t oursCount = ours.count();
  for (std::uint32_t o = 0; o < oursCount; ++o) {
    // Ours' partners stand anywhere in their files when the keys are in no order.
    if (o + kFetchAhead < oursCount) {
      for (auto [side, partners] :
           {std::pair{kBase, &plan.oursBase}, {kTheirs, &plan.oursTheirs}}) {
        if (const auto* r = in.record(side, (*partners)[o + kFetchAhead])) prefetch(r);
      }
    }
    const std::uint32_t b = plan.oursBase[o], t = plan.oursTheirs[o];
    Conflict c{ours.key(o), 0, nullptr, ConflictKind::BothChanged, {b, o, t}};
    if (t == kNoRecord) {
      if (b != kNoRecord) {
        if (in.same(kOurs, o, kBase, b)) {
          ++tally.deleted;
          continue;
        }
        c.kind = ConflictKind::ChangedDeleted;
        c.occurrence = occurrences.next(c.key);
        tally.conflicts.push_back(c);
      } else {
        occurrences.next(c.key);
      }
      out.put(in.record(kOurs, o), in.recordSize);
      ++tally.records;
      continue;
    }
    conflicting.clear();
    std::uint8_t* merged = out.next();
    if (mergeRecord(parts, in.recordSize, in.record(kBase, b), in.record(kOurs, o),
                    in.record(kTheirs, t), merged, conflicting)) {
      ++tally.fromTheirs;
    }
    ++tally.records;
    c.key = loadInt32(merged);  // a renamed record's new key
    c.occurrence = occurrences.next(c.key);
    c.kind = b == kNoRecord ? ConflictKind::BothAdded : ConflictKind::BothChanged;
    for (std::size_t i : conflicting) {
      c.part = &parts[i];
      tally.conflicts.push_back(c);
    }
  }
  const TableImage& theirs = in.files[kTheirs];
  const std::size_t theirsCount = theirs.count();
  for (std::uint32_t t = 0; t < theirsCount; ++t) {
    if (!plan.theirsFollow[t]) continue;
    out.put(in.record(kTheirs, t), in.recordSize);
    ++tally.records;
    ++tally.fromTheirs;
    const std::uint32_t occurrence = occurrences.next(theirs.key(t));
    if (auto d = plan.deletedInOurs.find(t); d != plan.deletedInOurs.end()) {
      tally.conflicts.push_back(
          {d->second.key, occurrence, nullptr, ConflictKind::DeletedChanged, d->second.records});
    }
  }
  return tally;
}

}  // namespace tbl::team
