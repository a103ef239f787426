// Fonts: a LOGFONT is matched through fontconfig, measured from the font file with FreeType
// (GDI's rules: negative height = em height, OS/2 Windows ascent and descent make the cell)
// and drawn through cairo's FreeType backend.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/gdi_internal.h"

namespace quellor::gdi {

// Measurements stay in unscaled font units, so one entry serves a character at whatever size the
// face is realized; AdvancePixels and GlyphBounds scale them by ppemX / upem.
struct GlyphMetric {
  int advance = 0;  // font units
  int xMin = 0, xMax = 0;
  bool empty = true;
  // CharMetric sets this even when the glyph fails to load, so a bad glyph is tried once and then
  // counts as empty with advance 0.
  bool known = false;  // loaded from the font
};

// One font face, filled by LoadFace and shared by each RealFont that matched it. Afterwards only
// charMetrics and the two cairo faces change, under g_fontMutex. The divisors upem and winAscent +
// winDescent are above zero once LoadFace has returned it.
struct FaceInfo {
  std::string file;
  int index = 0;
  std::string family;
  FT_Face ft = nullptr;
  int upem = 2048;
  // winDescent counts downwards as a positive number, hheaDescender is normally negative: the cell
  // is winAscent + winDescent, but the header's height is hheaAscender - hheaDescender.
  int winAscent = 0, winDescent = 0;
  int hheaAscender = 0, hheaDescender = 0, hheaLineGap = 0;
  int xAvgCharWidth = 0, advanceWidthMax = 0;
  int underlinePosition = 0, underlineThickness = 0;
  int strikeoutPosition = 0, strikeoutSize = 0;
  int weight = 400;
  bool italic = false;
  bool fixedPitch = false;
  unsigned glyphOf[256] = {};
  // The metrics of the glyph of each Windows-1252 character, loaded on first use. Indexed by
  // the character: a text's digits sit on a few lines side by side, where a map by glyph
  // would fetch a bucket and a node for each (a host's page evicts them between calls).
  GlyphMetric charMetrics[256];
  cairo_font_face_t* cairoPlain = nullptr;
  cairo_font_face_t* cairoBold = nullptr;  // emboldened for a bold request without a bold face
};

namespace {

// Guards the maps, the recent matches, the lazily filled parts of FaceInfo and the FT_Face
// objects, whose single glyph slot is overwritten by each load. The functions outside the
// anonymous namespace take it and the helpers inside expect it held. It is not recursive, so a
// helper that called LayoutText or CairoFace would deadlock.
std::mutex g_fontMutex;
FT_Library g_ft = nullptr;
// Faces stay loaded for the life of the process (never destroyed, so never unreachable).
auto& g_faces = *new std::map<std::string, std::unique_ptr<FaceInfo>>();  // by file and index
// A null value is an answer too: the request matched nothing, and fontconfig is not asked again.
auto& g_matches = *new std::map<std::string, FaceInfo*>();                // by request

// Indexed by the byte minus 0x80, for 0x80 to 0x9F only. Bytes without a character of their own,
// such as 0x81, map to the same code.
const uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// fontconfig loses a few bytes while it parses its configuration; that happens once per
// process, so a leak checker is told to look away for it (these hooks exist only under LSan).
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

// Started on the first match that no earlier process left (gdi_font_matches.cpp).
void StartFontconfig() {
  static const bool started = [] {
    // A weak symbol that nothing defines has a null address, so each hook is tested before it is
    // called.
    if (__lsan_disable) __lsan_disable();
    const bool ok = FcInit();
    if (__lsan_enable) __lsan_enable();
    return ok;
  }();
  (void)started;
}

// The pattern names file and index outright, so cairo opens this very face instead of matching
// again. It can be destroyed here because cairo keeps what it needs of it.
cairo_font_face_t* MakeCairoFace(const FaceInfo& fi, bool embolden) {
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FILE, reinterpret_cast<const FcChar8*>(fi.file.c_str()));
  FcPatternAddInteger(p, FC_INDEX, fi.index);
  if (embolden) FcPatternAddBool(p, FC_EMBOLDEN, FcTrue);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(p);
  FcPatternDestroy(p);
  return face;
}

// Returns the face already loaded for this file and index, or opens it and gathers its metrics,
// with a fallback for each that the font lacks. Null means FreeType could not open it; that is not
// recorded here, only by the callers' maps.
FaceInfo* LoadFace(const std::string& file, int index) {
  const std::string key = file + "#" + std::to_string(index);
  auto it = g_faces.find(key);
  if (it != g_faces.end()) return it->second.get();
  if (!g_ft && FT_Init_FreeType(&g_ft) != 0) return nullptr;
  FT_Face ft = nullptr;
  if (FT_New_Face(g_ft, file.c_str(), index, &ft) != 0) return nullptr;
  auto fi = std::make_unique<FaceInfo>();
  fi->file = file;
  fi->index = index;
  fi->ft = ft;
  fi->family = ft->family_name ? ft->family_name : "";
  // FreeType leaves units_per_EM at 0 for faces that do not scale; the substitute keeps every
  // later division by upem defined.
  fi->upem = ft->units_per_EM ? ft->units_per_EM : 2048;
  fi->hheaAscender = ft->ascender;
  fi->hheaDescender = ft->descender;
  // FreeType's height runs from baseline to baseline, so the gap is what ascender and descender
  // leave over: 2500 - (1900 - (-500)) = 100. Where the font has a horizontal header, its own
  // field replaces this below.
  fi->hheaLineGap = ft->height - (ft->ascender - ft->descender);
  fi->advanceWidthMax = ft->max_advance_width;
  fi->underlinePosition = ft->underline_position;
  fi->underlineThickness = ft->underline_thickness;
  fi->fixedPitch = FT_IS_FIXED_WIDTH(ft);
  fi->italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  fi->weight = (ft->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA)))
    fi->hheaLineGap = hhea->Line_Gap;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF. The fields then keep their zeros,
  // which the fallbacks below test for.
  if (os2 && os2->version != 0xFFFF) {
    fi->winAscent = os2->usWinAscent;
    fi->winDescent = os2->usWinDescent;
    fi->xAvgCharWidth = os2->xAvgCharWidth;
    fi->strikeoutPosition = os2->yStrikeoutPosition;
    fi->strikeoutSize = os2->yStrikeoutSize;
    // A weight class of 0 says nothing, so the 700 or 400 taken from the style flag stays.
    if (os2->usWeightClass) fi->weight = os2->usWeightClass;
  }
  if (fi->winAscent + fi->winDescent <= 0) {  // no OS/2 table: the horizontal header
    fi->winAscent = fi->hheaAscender;
    fi->winDescent = -fi->hheaDescender;
  }
  // Neither table gave a usable height: the em is split 80 to 20, 2048 giving 1638 and 409.
  // Realize divides by this sum, so it must not stay 0.
  if (fi->winAscent + fi->winDescent <= 0) {
    fi->winAscent = fi->upem * 8 / 10;
    fi->winDescent = fi->upem * 2 / 10;
  }
  // Without strikeout figures the line takes the underline's thickness and sits a third of the way
  // up the ascent: 1800 gives 600.
  if (fi->strikeoutSize <= 0) {
    fi->strikeoutSize = std::max(1, fi->underlineThickness);
    fi->strikeoutPosition = fi->winAscent / 3;
  }
  if (fi->underlineThickness <= 0) fi->underlineThickness = std::max(1, fi->upem / 20);
  // Characters the font lacks get glyph 0, which fonts reserve for the missing-glyph shape; they
  // are still measured and drawn with it.
  for (int c = 0; c < 256; ++c) fi->glyphOf[c] = FT_Get_Char_Index(ft, Cp1252ToUnicode(static_cast<unsigned char>(c)));
  if (fi->xAvgCharWidth <= 0) {
    // Average of the Latin small letters and the space, as the OS/2 field was first defined.
    long sum = 0;
    // Counts only letters that have a glyph and load, so gaps in the font do not pull the average
    // down. With none at all the width becomes half an em, 1024 of 2048.
    int n = 0;
    for (int c = 'a'; c <= 'z'; ++c)
      if (fi->glyphOf[c] && FT_Load_Glyph(ft, fi->glyphOf[c], FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
        sum += ft->glyph->metrics.horiAdvance;
        ++n;
      }
    fi->xAvgCharWidth = n ? static_cast<int>(sum / n) : fi->upem / 2;
  }
  FaceInfo* raw = fi.get();
  // The map owns the object through a unique_ptr, so later insertions never move it and the raw
  // pointers held in g_matches, g_recentMatches and RealFont stay good. Nothing may erase from
  // g_faces.
  g_faces.emplace(key, std::move(fi));
  return raw;
}

// The last requests and what they matched (under g_fontMutex). A print makes its text fonts
// anew, so every one of them is realized again; comparing the request costs far less than
// building its key and looking that up.
struct RecentMatch {
  char name[LF_FACESIZE];
  int weight;
  bool italic;
  FaceInfo* face;
};
RecentMatch g_recentMatches[4];
// g_recentCount tells how many slots are filled, g_recentNext which one is written next. Once all
// four are in use, the oldest entry is replaced, however recently it was hit.
int g_recentCount = 0, g_recentNext = 0;

FaceInfo* MatchFaceByKey(const char* name, int weight, bool italic);

// Looks through the recent requests before going to MatchFaceByKey. Case matters here but not in
// the key, so "Arial" and "ARIAL" take two slots and still reach the same face. Null results are
// kept as well.
FaceInfo* MatchFace(const char* name, int weight, bool italic) {
  if (!name) name = "";
  const size_t length = std::strlen(name);
  // Such a name would not fit RecentMatch::name with its terminator, so it goes round the recent
  // list.
  if (length >= LF_FACESIZE) return MatchFaceByKey(name, weight, italic);
  for (int i = 0; i < g_recentCount; ++i) {
    const RecentMatch& r = g_recentMatches[i];
    // Comparing the terminator too keeps "Arial" from matching a stored "Arial Black".
    if (r.weight == weight && r.italic == italic && std::memcmp(r.name, name, length + 1) == 0) return r.face;
  }
  FaceInfo* face = MatchFaceByKey(name, weight, italic);
  RecentMatch& r = g_recentMatches[g_recentNext];
  std::memcpy(r.name, name, length + 1);
  r.weight = weight;
  r.italic = italic;
  r.face = face;
  g_recentNext = (g_recentNext + 1) % 4;
  if (g_recentCount < 4) ++g_recentCount;
  return face;
}

// Asks in order of cost: this process's map, the matches an earlier process saved, then
// fontconfig. The first two return without starting fontconfig.
FaceInfo* MatchFaceByKey(const char* name, int weight, bool italic) {
  std::string requested = name;
  std::string key = requested;
  // Family names are matched without regard to case, so requests differing only in case share a
  // key: "Arial", 400, upright becomes "arial|400|r". The lambda takes unsigned char because
  // tolower is undefined for negative values.
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char ch) { return std::tolower(ch); });
  // Appended piece by piece: GCC 12 warns falsely about overlap for "|" + std::string.
  key += '|';
  key += std::to_string(weight);
  key += italic ? "|i" : "|r";
  auto it = g_matches.find(key);
  if (it != g_matches.end()) return it->second;
  FontFile known;
  if (RecallFontMatch(key, &known)) {
    if (FaceInfo* fi = LoadFace(known.path, known.index)) return g_matches[key] = fi;
    // The saved file no longer opens. With the entry gone, RememberFontMatch below sees the new
    // answer as a change and writes the cache again.
    ForgetFontMatch(key);
  }

  StartFontconfig();
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(requested.empty() ? "sans-serif" : requested.c_str()));
  // fontconfig has its own weight scale: 400 becomes 80 and 700 becomes 200.
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  // FcFontMatch expects both substitutions first, in this order: the configuration's rules add
  // their aliases, then the defaults fill what is still unset.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  // This gives the nearest font, not an exact one: an unknown name usually yields another family,
  // and weight or slant may differ. Realize compares the face with the request for that reason.
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  FaceInfo* fi = nullptr;
  if (match) {
    FcChar8* file = nullptr;
    int index = 0;
    // The string belongs to the match pattern, so it is used up before FcPatternDestroy below.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      fi = LoadFace(reinterpret_cast<const char*>(file), index);
      if (fi) RememberFontMatch(key, FontFile{reinterpret_cast<const char*>(file), index});
    }
    FcPatternDestroy(match);
  }
  g_matches[key] = fi;
  return fi;
}

// Any face fontconfig can give, for a configuration in which no name matches.
FaceInfo* AnyFace() {
  // The empty pattern selects every font fontconfig lists, and the first that FreeType opens wins.
  // The result goes into neither g_matches nor the saved matches.
  StartFontconfig();
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pat, objects);
  FaceInfo* fi = nullptr;
  for (int i = 0; fonts && i < fonts->nfont && !fi; ++i) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
    fi = LoadFace(reinterpret_cast<const char*>(file), index);
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pat);
  return fi;
}

// Under g_fontMutex.
const GlyphMetric& CharMetric(FaceInfo* fi, unsigned char ch) {
  GlyphMetric& m = fi->charMetrics[ch];
  if (m.known) return m;
  if (FT_Load_Glyph(fi->ft, fi->glyphOf[ch], FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
    FT_GlyphSlot g = fi->ft->glyph;
    m.advance = static_cast<int>(g->metrics.horiAdvance);
    // Bitmap glyphs and outlines without points, such as a space, keep empty = true and only have
    // an advance. The control box may reach slightly beyond the ink, since it encloses the curves'
    // control points as well.
    if (g->format == FT_GLYPH_FORMAT_OUTLINE && g->outline.n_points > 0) {
      FT_BBox box;
      FT_Outline_Get_CBox(&g->outline, &box);
      m.xMin = static_cast<int>(box.xMin);
      m.xMax = static_cast<int>(box.xMax);
      m.empty = box.xMax <= box.xMin;
    }
  }
  m.known = true;
  return m;
}

// Each character is rounded by itself, so text widths are sums of whole pixels: advance 1139 at
// ppemX 16 and upem 2048 is 8.9 and counts as 9.
int AdvancePixels(const RealFont* rf, const GlyphMetric& m) {
  return static_cast<int>(RoundGdi(m.advance * rf->ppemX / rf->face->upem));
}

}  // namespace

uint32_t Cp1252ToUnicode(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80];
  return c;
}

// Returns a pointer into the DC itself, to realFont or realFontBefore, or null when there is no
// font or no face at all. A later call for the same DC may overwrite either, so callers must not
// keep the pointer across a font or scale change.
const RealFont* Realize(Dc* dc) {
  Font* f = dc->st.font;
  if (!f) return nullptr;
  double sx = DeviceScaleX(dc), sy = DeviceScaleY(dc);
  // Such a font ignores the DC's scale and takes 96 dpi as its unit: at 600 dpi the factor is
  // 6.25.
  if (f->deviceSize) sx = dc->dpiX / 96.0, sy = dc->dpiY / 96.0;
  RealFont& rf = dc->realFont;
  if (rf.face && rf.serial == f->serial && rf.keyScaleX == sx && rf.keyScaleY == sy &&
      rf.keyDpiY == dc->dpiY)
    return &rf;
  // A print makes its text fonts anew, mostly of the descriptions the last one had: a font
  // realized from the same description at the same scale is the same.
  for (RealFont* known : {&dc->realFont, &dc->realFontBefore}) {
    // The vertical resolution is part of the key because a height of 0 is sized from dpiY alone.
    // The byte comparison also covers whatever follows the name's terminator; a difference there
    // only costs a new realization.
    if (known->face && known->keyScaleX == sx && known->keyScaleY == sy && known->keyDpiY == dc->dpiY &&
        std::memcmp(&known->keyFont, &f->lf, sizeof f->lf) == 0) {
      known->serial = f->serial;
      return known;
    }
  }

  // The checks above touch nothing but the DC and its font, so a repeated request gets by without
  // the lock.
  std::lock_guard<std::mutex> lock(g_fontMutex);
  const LOGFONTA& lf = f->lf;
  char face[LF_FACESIZE];
  std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
  // lfFaceName may fill its array without a terminator, and MatchFace calls strlen.
  face[LF_FACESIZE - 1] = '\0';
  const int weight = lf.lfWeight > 0 ? std::min<int>(lf.lfWeight, 1000) : FW_NORMAL;
  FaceInfo* fi = MatchFace(face, weight, lf.lfItalic != 0);
  if (!fi) fi = MatchFace("sans-serif", weight, lf.lfItalic != 0);
  if (!fi) fi = AnyFace();
  if (!fi) return nullptr;

  RealFont r;
  r.serial = f->serial;
  r.keyFont = lf;
  r.keyScaleX = sx;
  r.keyScaleY = sy;
  r.keyDpiY = dc->dpiY;
  r.face = fi;
  // Bold is imitated only where the request is semibold or more and the face is lighter: 700 on a
  // 400 face is, 500 is not.
  r.syntheticBold = weight >= FW_SEMIBOLD && fi->weight < FW_SEMIBOLD;
  r.syntheticItalic = lf.lfItalic && !fi->italic;
  const double upem = fi->upem;
  const double cellUnits = fi->winAscent + fi->winDescent;
  double ppem;
  // A negative height is the em itself: -12 at a scale of 6.25 gives 75.
  if (lf.lfHeight < 0) {
    ppem = std::max(1L, RoundGdi(-double(lf.lfHeight) * sy));
  } else if (lf.lfHeight > 0) {
    // A positive height is the whole cell, so the em is its share of it: a cell of 20 with upem
    // 2048 and 2560 cell units gives 16.
    const double cell = std::max(1L, RoundGdi(lf.lfHeight * sy));
    ppem = std::max(1L, RoundGdi(cell * upem / cellUnits));
  } else {
    ppem = std::max(1L, RoundGdi(12.0 * dc->dpiY / 72.0));  // GDI's default: 12 points
  }
  ppem = std::min(ppem, kMaxPpem);
  r.ppemY = ppem;
  r.ppemX = ppem;
  // A requested width stretches only the horizontal size, in the ratio of wanted to natural
  // average width: average 1024 of 2048 at ppem 16 is 8 pixels, so a target of 12 makes ppemX 24.
  // The sign is ignored.
  if (lf.lfWidth != 0 && fi->xAvgCharWidth > 0) {
    const double target = std::max(1L, RoundGdi(std::fabs(double(lf.lfWidth)) * sx));
    const double natural = fi->xAvgCharWidth * ppem / upem;
    r.ppemX = std::min(ppem * target / natural, kMaxPpem);
  }
  r.ascent = static_cast<int>(RoundGdi(fi->winAscent * ppem / upem));
  r.descent = static_cast<int>(RoundGdi(fi->winDescent * ppem / upem));
  // Summed from the rounded parts, so that ascent and descent always fill the cell exactly.
  r.height = r.ascent + r.descent;
  r.internalLeading = r.height - static_cast<int>(ppem);
  // GDI's external leading is the part of the line gap that the Windows cell has not already used:
  // gap 100, cell 2450 and header height 2400 leave 50. A negative rest becomes 0.
  const double gap = fi->hheaLineGap - (cellUnits - (fi->hheaAscender - fi->hheaDescender));
  r.externalLeading = std::max(0, static_cast<int>(RoundGdi(gap * ppem / upem)));
  r.aveCharWidth = static_cast<int>(RoundGdi(fi->xAvgCharWidth * r.ppemX / upem));
  r.maxCharWidth = static_cast<int>(RoundGdi(fi->advanceWidthMax * r.ppemX / upem));
  r.escapement = lf.lfEscapement / 10.0 * M_PI / 180.0;
  // Escapement is in tenths of a degree. Quarter turns come out as 0 to 3, also for negative
  // angles: -900 gives -1 % 4 + 4 = 3. Any other angle, such as 450, gives -1, which
  // RenderGlyphMask refuses.
  r.quarterTurns = lf.lfEscapement % 900 == 0 ? (lf.lfEscapement / 900 % 4 + 4) % 4 : -1;
  r.underline = lf.lfUnderline != 0;
  r.strikeOut = lf.lfStrikeOut != 0;
  r.quality = lf.lfQuality;
  // rf refers to dc->realFont, so the old realization must be copied away before the next line
  // overwrites it.
  if (rf.face) dc->realFontBefore = rf;
  rf = r;
  return &rf;
}

// One byte makes one glyph, without kerning; both arrays need room for count entries. The advances
// are those TextAdvance adds up, so drawn and measured widths agree.
bool LayoutText(Dc*, const RealFont* rf, const char* text, int count, unsigned* glyphs, int* advances) {
  std::lock_guard<std::mutex> lock(g_fontMutex);
  for (int i = 0; i < count; ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    glyphs[i] = rf->face->glyphOf[ch];
    advances[i] = AdvancePixels(rf, CharMetric(rf->face, ch));
  }
  return true;
}

long TextAdvance(const RealFont* rf, const char* text, int count) {
  std::lock_guard<std::mutex> lock(g_fontMutex);
  long width = 0;
  for (int i = 0; i < count; ++i) width += AdvancePixels(rf, CharMetric(rf->face, static_cast<unsigned char>(text[i])));
  return width;
}

// Made on first use: text on raster pages is drawn from the glyph cache, never through cairo.
cairo_font_face_t* CairoFace(const RealFont* rf) {
  std::lock_guard<std::mutex> lock(g_fontMutex);
  // A reference to the slot in the shared FaceInfo, so a face made here serves later calls too.
  // The caller gets no reference of its own and must not destroy it.
  cairo_font_face_t*& face = rf->syntheticBold ? rf->face->cairoBold : rf->face->cairoPlain;
  if (!face) face = MakeCairoFace(*rf->face, rf->syntheticBold);
  return face;
}

void GlyphBounds(const RealFont* rf, unsigned ch, int* a, int* b, int* c) {
  std::lock_guard<std::mutex> lock(g_fontMutex);
  const GlyphMetric& m = CharMetric(rf->face, static_cast<unsigned char>(ch & 0xFF));
  const double s = rf->ppemX / rf->face->upem;
  const int adv = AdvancePixels(rf, m);
  if (m.empty) {
    *a = 0;
    *b = 0;
    *c = adv;
    return;
  }
  *a = static_cast<int>(std::floor(m.xMin * s));
  *b = static_cast<int>(std::ceil(m.xMax * s)) - *a;
  *c = adv - *a - *b;
}

// Draws one glyph into an 8-bit coverage mask placed relative to its origin. False means it cannot
// be drawn this way; true with an empty mask means there is nothing to draw.
bool RenderGlyphMask(const RealFont* rf, unsigned glyph, bool crisp, GlyphMask* out) {
  *out = GlyphMask{};
  if (rf->quarterTurns < 0) return false;
  std::lock_guard<std::mutex> lock(g_fontMutex);
  FT_Face ft = rf->face->ft;
  // cairo's split of the font matrix: the scale goes to the char size (at least one point), the
  // rest (turn, slant) to the transform, in 16.16 cut towards zero. Same numbers, same pixels.
  static const int kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
  const double c = kCos[rf->quarterTurns], s = kSin[rf->quarterTurns];
  const double xScale = std::max(1.0, rf->ppemX), yScale = std::max(1.0, rf->ppemY);
  // Scaled by the ratio of the sizes because the transform acts after scaling: a widened font then
  // leans in proportion to its width.
  const double slant = rf->syntheticItalic ? 0.2 * xScale / yScale : 0.0;
  auto fixed = [](double d) { return static_cast<FT_Fixed>(d * 65536.0); };
  FT_Matrix shape{fixed(c), fixed(slant * c - s), fixed(s), fixed(slant * s + c)};
  FT_Set_Transform(ft, &shape, nullptr);
  // Sizes are in 1/64 point, and a resolution of 0 means 72 dpi, where a point is a pixel: 16
  // becomes 1024.
  FT_Error error = FT_Set_Char_Size(ft, static_cast<FT_F26Dot6>(xScale * 64.0 + 0.5),
                                    static_cast<FT_F26Dot6>(yScale * 64.0 + 0.5), 0, 0);
  if (!error)
    error = FT_Load_Glyph(ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | (crisp ? FT_LOAD_MONOCHROME : 0));
  // Measuring loads glyphs unscaled and must not see the turn.
  FT_Set_Transform(ft, nullptr, nullptr);
  if (error) return false;
  FT_GlyphSlot slot = ft->glyph;
  // Must come before the box is taken and the glyph rendered, so that both include the added
  // thickness.
  if (rf->syntheticBold) FT_GlyphSlot_Embolden(slot);
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  FT_BBox box;
  // Taken before rendering, which turns the slot's outline into a bitmap.
  FT_Outline_Get_CBox(&slot->outline, &box);
  if (FT_Render_Glyph(slot, crisp ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bitmap = slot->bitmap;
  const int width = static_cast<int>(bitmap.width), height = static_cast<int>(bitmap.rows);
  if (width <= 0 || height <= 0) return true;  // no ink (a space)
  if (width > 4096 || height > 4096) return false;
  const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
  out->left = slot->bitmap_left;
  // FreeType counts upwards from the baseline and the mask downwards, hence the changed sign here
  // and for inkTop and inkBottom.
  out->top = -slot->bitmap_top;
  out->width = width;
  out->height = height;
  out->inkLeft = box.xMin / 64.0;
  out->inkRight = box.xMax / 64.0;
  out->inkTop = -box.yMax / 64.0;
  out->inkBottom = -box.yMin / 64.0;
  out->coverage.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Rows are pitch bytes apart, which can be more than the width because of padding, so they are
    // copied one by one.
    const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    uint8_t* to = out->coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    if (mono) {
      // Eight pixels a byte, the leftmost in the highest bit: x = 10 tests 0x20 in byte 1.
      for (int x = 0; x < width; ++x) to[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    } else {
      std::memcpy(to, row, static_cast<size_t>(width));
    }
  }
  return true;
}

// Gives the unrounded position, measured upwards from the baseline, and a whole thickness of at
// least one pixel so that small text keeps its line: 150 units at 16 of 2048 are 1.17 and become
// 1.
DecorLine UnderlineOf(const RealFont* rf) {
  const double s = rf->ppemY / rf->face->upem;
  const double t = std::max(1.0, std::round(rf->face->underlineThickness * s));
  return DecorLine{rf->face->underlinePosition * s, t};
}

DecorLine StrikeOutOf(const RealFont* rf) {
  const double s = rf->ppemY / rf->face->upem;
  const double t = std::max(1.0, std::round(rf->face->strikeoutSize * s));
  return DecorLine{rf->face->strikeoutPosition * s, t};
}

}  // namespace quellor::gdi

using namespace quellor::gdi;

namespace {

long ToLogicalX(const Dc* dc, double v) { return RoundGdi(v / DeviceScaleX(dc)); }
long ToLogicalY(const Dc* dc, double v) { return RoundGdi(v / DeviceScaleY(dc)); }

// Adds up device pixels and converts the total once, so conversion errors do not grow with the
// length. A null string is accepted with length 0 and gives width 0 and the font's height.
bool Measure(HDC hdc, LPCSTR s, int c, LPSIZE out) {
  Dc* dc = FindDc(hdc);
  if (!dc || !out || c < 0 || (c > 0 && !s)) return false;
  const RealFont* rf = Realize(dc);
  if (!rf) return false;
  const long width = TextAdvance(rf, s, c);
  out->cx = static_cast<LONG>(ToLogicalX(dc, width));
  out->cy = static_cast<LONG>(ToLogicalY(dc, rf->height));
  return true;
}

}  // namespace

BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz) {
  return Measure(hdc, lpString, c, lpsz) ? TRUE : FALSE;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
  return Measure(hdc, lpString, c, psizl) ? TRUE : FALSE;
}

BOOL WINAPI GetCharABCWidthsA(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC) {
  Dc* dc = FindDc(hdc);
  if (!dc || !lpABC || wFirst > wLast || wLast > 0xFF) return FALSE;
  const RealFont* rf = Realize(dc);
  if (!rf) return FALSE;
  for (UINT ch = wFirst; ch <= wLast; ++ch) {
    int a, b, c;
    GlyphBounds(rf, ch, &a, &b, &c);
    // The caller's array starts at the first character asked for and must hold wLast - wFirst + 1
    // entries.
    ABC& out = lpABC[ch - wFirst];
    out.abcA = static_cast<int>(ToLogicalX(dc, a));
    out.abcB = static_cast<UINT>(ToLogicalX(dc, b));
    out.abcC = static_cast<int>(ToLogicalX(dc, c));
  }
  return TRUE;
}

BOOL WINAPI GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  Dc* dc = FindDc(hdc);
  if (!dc || !lpBuffer || iFirst > iLast || iLast > 0xFF) return FALSE;
  const RealFont* rf = Realize(dc);
  if (!rf) return FALSE;
  for (UINT ch = iFirst; ch <= iLast; ++ch) {
    int a, b, c;
    GlyphBounds(rf, ch, &a, &b, &c);
    // The sum is the advance again, as GlyphBounds makes c the remainder, and it is converted in
    // one go.
    lpBuffer[ch - iFirst] = static_cast<int>(ToLogicalX(dc, a + b + c));
  }
  return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
  Dc* dc = FindDc(hdc);
  if (!dc || !lptm) return FALSE;
  const RealFont* rf = Realize(dc);
  if (!rf) return FALSE;
  // st.font cannot be null here, since Realize returns null without a font.
  const LOGFONTA& lf = dc->st.font->lf;
  TEXTMETRICA tm{};
  tm.tmHeight = static_cast<LONG>(ToLogicalY(dc, rf->height));
  tm.tmAscent = static_cast<LONG>(ToLogicalY(dc, rf->ascent));
  tm.tmDescent = static_cast<LONG>(ToLogicalY(dc, rf->descent));
  tm.tmInternalLeading = static_cast<LONG>(ToLogicalY(dc, rf->internalLeading));
  tm.tmExternalLeading = static_cast<LONG>(ToLogicalY(dc, rf->externalLeading));
  tm.tmAveCharWidth = static_cast<LONG>(ToLogicalX(dc, rf->aveCharWidth));
  tm.tmMaxCharWidth = static_cast<LONG>(ToLogicalX(dc, rf->maxCharWidth));
  // Reports the weight asked for, not that of the face matched.
  tm.tmWeight = lf.lfWeight > 0 ? lf.lfWeight : FW_NORMAL;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = dc->dpiX;
  tm.tmDigitizedAspectY = dc->dpiY;
  tm.tmFirstChar = 0x1E;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = lf.lfItalic ? 0xFF : 0;
  tm.tmUnderlined = lf.lfUnderline ? 0xFF : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 0xFF : 0;
  int family = lf.lfPitchAndFamily & 0xF0;
  // A request that names no family gets one from the pitch of the face found.
  if (!family) family = rf->face->fixedPitch ? FF_MODERN : FF_SWISS;
  // TMPF_FIXED_PITCH set means a variable-pitch font, as GDI has it.
  tm.tmPitchAndFamily = static_cast<BYTE>(family | TMPF_VECTOR | TMPF_TRUETYPE |
                                          (rf->face->fixedPitch ? 0 : TMPF_FIXED_PITCH));
  tm.tmCharSet = ANSI_CHARSET;
  *lptm = tm;
  return TRUE;
}

// Gives the name as requested, even where another family was matched; only an empty name is
// answered from the realized face.
int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName) {
  Dc* dc = FindDc(hdc);
  if (!dc || !dc->st.font) return 0;
  char name[LF_FACESIZE];
  std::memcpy(name, dc->st.font->lf.lfFaceName, LF_FACESIZE);
  name[LF_FACESIZE - 1] = '\0';
  std::string face = name;
  if (face.empty()) {
    const RealFont* rf = Realize(dc);
    if (rf) face = rf->face->family.substr(0, LF_FACESIZE - 1);
  }
  const int len = static_cast<int>(face.size());
  // Without a buffer the result counts the terminator, with one it does not: "Arial" gives 6,
  // while c = 4 writes "Ari" and returns 3.
  if (!lpName) return len + 1;
  if (c <= 0) return 0;
  const int n = std::min(len, c - 1);
  std::memcpy(lpName, face.data(), static_cast<size_t>(n));
  lpName[n] = '\0';
  return n;
}
