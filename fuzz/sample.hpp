// The bounded sample of lookups that a fuzz target repeats in the slow mode (the
// file read directly, once per call): every lookup is made in memory, and only the
// sample is asked again of the file. The sample depends on nothing but the input,
// so a finding replays exactly; it leans towards the lookups that found something,
// where a difference between the modes would show in the answer itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// FNV-1a of the input: the seed that spreads the samples of different inputs over
// their candidates.
inline std::uint64_t InputSeed(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

// Indices of at most limit of the hit.size() lookups, each once: up to half of them
// (rounded up) among the hits, starting at a place the seed gives, then the rest
// among all lookups from another such place. Every lookup is chosen when there are
// at most limit.
inline std::vector<std::size_t> SlowModeSample(const std::vector<bool>& hit, std::uint64_t seed,
                                               std::size_t limit) {
  const std::size_t n = hit.size();
  std::vector<bool> chosen(n, false);
  std::vector<std::size_t> out;
  if (n == 0) return out;
  auto take = [&](bool hitsOnly, std::size_t quota, std::size_t start) {
    for (std::size_t k = 0; k < n && quota > 0 && out.size() < limit; ++k) {
      const std::size_t i = (start + k) % n;
      if (chosen[i] || (hitsOnly && !hit[i])) continue;
      chosen[i] = true;
      out.push_back(i);
      --quota;
    }
  };
  take(true, (limit + 1) / 2, static_cast<std::size_t>(seed % n));
  take(false, limit, static_cast<std::size_t>((seed >> 32) % n));
  return out;
}
