// Decoding and encoding the short texts a table holds: names such as
// "烈焰战甲", "Sword+1" or "新手村传送员", in code page 936.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cp936.h"

namespace {

// A mix of Chinese, mixed and ASCII names, as code page 936 bytes.
std::vector<std::string> typicalNames() {
  // These literals are UTF-8 and go through encode() below, so the benchmarks that call this also
  // rely on encode() for their input.
  const char* const utf8[] = {"烈焰战甲", "新手村传送员", "Sword+1",          "金创药(小)",
                              "屠龙刀",   "npc_1024",     "【活动】中秋月饼", "玄铁重剑·改",
                              "Potion",   "火墙术"};
  std::vector<std::string> names;
  // Ten names a hundred times over give 1000 strings, so one benchmark iteration is a pass over
  // 1000 names, not a single conversion.
  for (int copy = 0; copy < 100; ++copy)
    for (const char* name : utf8) names.push_back(tbl::cp936::encode(name).bytes);
  return names;
}

std::size_t totalBytes(const std::vector<std::string>& texts) {
  std::size_t n = 0;
  for (const auto& t : texts) n += t.size();
  return n;
}

void BM_DecodeNames(benchmark::State& state) {
  const auto names = typicalNames();
  for (auto _ : state)
    for (const auto& name : names) benchmark::DoNotOptimize(tbl::cp936::decode(name));
  // The reported item rate is names per second: 1000 items for each pass of the loop above.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(totalBytes(names)));
}
BENCHMARK(BM_DecodeNames);

void BM_EncodeNames(benchmark::State& state) {
  std::vector<std::string> texts;
  // Decoding happens before the timed loop, so only encode() is measured.
  for (const auto& name : typicalNames()) texts.push_back(tbl::cp936::decode(name));
  for (auto _ : state)
    for (const auto& text : texts) benchmark::DoNotOptimize(tbl::cp936::encode(text));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
  // Bytes are counted on the UTF-8 input here but on the code page 936 input in BM_DecodeNames:
  // 屠龙刀 counts 9 here and 6 there. Compare the two by items, not by bytes.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(totalBytes(texts)));
}
BENCHMARK(BM_EncodeNames);

void BM_IsValidNames(benchmark::State& state) {
  const auto names = typicalNames();
  for (auto _ : state)
    for (const auto& name : names) benchmark::DoNotOptimize(tbl::cp936::isValid(name));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_IsValidNames);

}  // namespace
