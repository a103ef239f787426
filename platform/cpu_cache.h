// The size of the last-level cache one core can use.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace quellor {

// No core reaches more than the last-level cache of its own group of cores, 32 MB on the
// processors of today; a virtual machine may report its host's whole cache (480 MB shared by all
// its cores), of which one core holds no more.
constexpr size_t kOneCoreCacheBytes = size_t{32} << 20;

// From the kernel's cache description of the first processor, which counts a cache shared by a
// group of cores once (the C library may add up all of them); 32 MB where it says nothing.
inline size_t LastLevelCacheBytes() {
  size_t best = 0;
  int bestLevel = 0;
  for (int i = 0; i < 8; ++i) {
    const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(i) + "/";
    int level = 0;
    unsigned long size = 0;
    char unit = 0;
    if (FILE* f = std::fopen((dir + "level").c_str(), "r")) {
      if (std::fscanf(f, "%d", &level) != 1) level = 0;
      std::fclose(f);
    }
    if (FILE* f = std::fopen((dir + "size").c_str(), "r")) {
      if (std::fscanf(f, "%lu%c", &size, &unit) < 1) size = 0;
      std::fclose(f);
    }
    size <<= unit == 'K' ? 10 : unit == 'M' ? 20 : 0;
    if (level > bestLevel && size > 0) best = size, bestLevel = level;
  }
  return best > 0 ? best : kOneCoreCacheBytes;
}

}  // namespace quellor
