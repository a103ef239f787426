// Glyph masks for text on raster surfaces: each glyph of a face at one size, turn and
// antialiasing is rendered once and then shared by every later run, in any DC. Hosts create
// a new font for every symbol, so the cache goes by what the masks look like, not by font.
#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/gdi_internal.h"

namespace quellor::gdi {
namespace {

struct StrikeKey {
  const FaceInfo* face;
  double ppemX, ppemY;
  int quarterTurns;
  bool bold, italic, crisp;
  bool operator==(const StrikeKey&) const = default;
};

// Glyph indices below this are found by index: a run's look-ups then touch one pointer each
// instead of a hash bucket and its node, lines that the host's page has evicted by the next
// print. Text fonts keep their letters and digits far below it.
constexpr unsigned kDirectGlyphs = 4096;

// What a glyph index names, by index where it is small (null: not yet made).
template <class T>
struct DirectIndex {
  std::vector<const T*> slots;
  const T* Find(unsigned g) const { return g < slots.size() ? slots[g] : nullptr; }
  // Returns the bytes the index grew by, for the cache's budget.
  size_t Note(unsigned g, const T* v) {
    if (g >= kDirectGlyphs) return 0;
    const size_t before = slots.capacity();
    if (g >= slots.size()) slots.resize(g + 1, nullptr);
    slots[g] = v;
    return (slots.capacity() - before) * sizeof(const T*);
  }
};

struct TintedGlyphs {
  std::unordered_map<unsigned, std::vector<uint32_t>> pixels;  // nodes keep their address
  DirectIndex<uint32_t> direct;
};

struct Strike {
  explicit Strike(const StrikeKey& k) : key(k) {}
  StrikeKey key;
  std::unordered_map<unsigned, GlyphMask> glyphs;  // nodes keep their address as the map grows
  DirectIndex<GlyphMask> direct;
  // Tinted pixels by colour and background, then by glyph.
  std::map<std::pair<uint32_t, uint32_t>, TintedGlyphs> tints;
  size_t bytes = 0;
};

// Masks of a 256-pixel em take some 60 KB each (and four times that tinted): the budget holds
// a few full fonts of that size and hundreds of the sizes that barcode text uses.
constexpr size_t kCacheBytes = size_t{16} << 20;
// Colour pairs tinted per strike; text in yet more colours is blended pixel by pixel.
constexpr size_t kMaxTints = 16;

std::mutex g_cacheMutex;
// Most recently used first. Kept for the life of the process (never destroyed).
auto& g_strikes = *new std::list<std::shared_ptr<Strike>>();
size_t g_cacheBytes = 0;

std::shared_ptr<Strike> FindStrike(const StrikeKey& key) {
  for (auto it = g_strikes.begin(); it != g_strikes.end(); ++it) {
    if ((*it)->key == key) {
      if (it != g_strikes.begin()) g_strikes.splice(g_strikes.begin(), g_strikes, it);
      return g_strikes.front();
    }
  }
  g_strikes.push_front(std::make_shared<Strike>(key));
  return g_strikes.front();
}

// Drops the least recently used strikes, never the one in use; a run that still draws from a
// dropped strike keeps it alive until it is done.
void Trim() {
  while (g_cacheBytes > kCacheBytes && g_strikes.size() > 1) {
    g_cacheBytes -= g_strikes.back()->bytes;
    g_strikes.pop_back();
  }
}

void FindInkRows(GlyphMask* m) {
  m->rowFirst.assign(static_cast<size_t>(m->height), 0);
  m->rowEnd.assign(static_cast<size_t>(m->height), 0);
  for (int y = 0; y < m->height; ++y) {
    const uint8_t* row = m->coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(m->width);
    int first = 0, end = m->width;
    while (first < end && row[first] == 0) ++first;
    while (end > first && row[end - 1] == 0) --end;
    if (first < end) {
      m->rowFirst[static_cast<size_t>(y)] = static_cast<uint16_t>(first);
      m->rowEnd[static_cast<size_t>(y)] = static_cast<uint16_t>(end);
    }
  }
}

}  // namespace

bool LookUpGlyphMasks(const RealFont* rf, bool crisp, const unsigned* glyphs, const GlyphTint* tint,
                      GlyphMaskSet* out) {
  out->keepAlive.reset();
  out->haveTinted = false;
  const size_t count = out->masks.size();
  if (!rf || !rf->face || rf->quarterTurns < 0 || std::max(rf->ppemX, rf->ppemY) > kMaxCachedPpem) return false;
  const StrikeKey key{rf->face, rf->ppemX, rf->ppemY, rf->quarterTurns, rf->syntheticBold, rf->syntheticItalic,
                      crisp};
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  std::shared_ptr<Strike> strike = FindStrike(key);
  bool ok = true;
  for (size_t i = 0; i < count; ++i) {
    const unsigned g = glyphs[i];
    const GlyphMask* found = strike->direct.Find(g);
    if (!found) {
      auto it = strike->glyphs.find(g);
      if (it == strike->glyphs.end()) {
        GlyphMask mask;
        if (!RenderGlyphMask(rf, g, crisp, &mask)) {
          ok = false;  // left uncached: cairo draws this run
          break;
        }
        FindInkRows(&mask);
        const size_t bytes = mask.coverage.size() + 4 * static_cast<size_t>(mask.height) + sizeof(GlyphMask) + 32;
        it = strike->glyphs.emplace(g, std::move(mask)).first;
        strike->bytes += bytes;
        g_cacheBytes += bytes;
      }
      found = &it->second;
      const size_t grown = strike->direct.Note(g, found);
      strike->bytes += grown;
      g_cacheBytes += grown;
    }
    out->masks[i] = found;
  }
  const std::pair<uint32_t, uint32_t> colours{tint ? tint->color : 0, tint ? tint->background : 0};
  if (ok && tint && (strike->tints.size() < kMaxTints || strike->tints.count(colours))) {
    TintedGlyphs& tinted = strike->tints[colours];
    out->haveTinted = true;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t* found = tinted.direct.Find(glyphs[i]);
      if (!found) {
        auto it = tinted.pixels.find(glyphs[i]);
        if (it == tinted.pixels.end()) {
          const GlyphMask& m = *out->masks[i];
          std::vector<uint32_t> pixels(m.coverage.size());
          for (size_t k = 0; k < pixels.size(); ++k) pixels[k] = TintOver(tint->color, tint->background, m.coverage[k]);
          const size_t bytes = pixels.size() * sizeof(uint32_t) + 64;
          it = tinted.pixels.emplace(glyphs[i], std::move(pixels)).first;
          strike->bytes += bytes;
          g_cacheBytes += bytes;
        }
        found = it->second.data();
        const size_t grown = tinted.direct.Note(glyphs[i], found);
        strike->bytes += grown;
        g_cacheBytes += grown;
      }
      out->tinted[i] = found;
    }
  }
  Trim();
  if (!ok) return false;
  out->keepAlive = std::move(strike);
  return true;
}

}  // namespace quellor::gdi
