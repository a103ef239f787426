// Graphics services under their Windows names (A forms): device contexts over cairo surfaces
// (PNG-able images, PDF, SVG, printers), map modes, pens, brushes, fonts, bitmaps and blits.
//
// Rules kept from GDI:
// - Rectangles exclude their right and bottom edges and are drawn without antialiasing, so a
//   PatBlt(x, y, w, h) in MM_TEXT fills exactly the pixels x..x+w-1, y..y+h-1. A negative
//   extent (logical, or made negative by the map mode) mirrors around the start edge:
//   PatBlt(10, y, -4, h) fills 7..10.
// - Every call refuses a null, unknown or deleted handle with its GDI failure value. Handles are
//   numbers that are never handed out twice, so a stale handle cannot reach a newer object.
// - A memory DC starts with a 1x1 monochrome bitmap, so its compatible bitmaps are monochrome
//   (1 bpp, bit set = white, rows padded to 16 bits). Blits from monochrome to colour map 0 to
//   the destination's text colour and 1 to its background colour; colour to monochrome maps
//   the source's background colour to 1 and everything else to 0.
// - Single-byte text is Windows-1252.
#pragma once

#include "platform/win32/types.h"

#ifndef QUELLOR_PLATFORM_API
#define QUELLOR_PLATFORM_API __attribute__((visibility("default")))
#endif

// ---------------------------------------------------------------------------------------------
// Colours and failure values

#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

// ---------------------------------------------------------------------------------------------
// Raster operations (ternary: pattern, source, destination)

#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// StretchBlt modes
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// Background modes
#define TRANSPARENT 1
#define OPAQUE 2

// Polygon fill modes
#define ALTERNATE 1
#define WINDING 2

// ---------------------------------------------------------------------------------------------
// Map modes, graphics modes, world transforms

#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
#define MM_MIN MM_TEXT
#define MM_MAX MM_ANISOTROPIC

#define GM_COMPATIBLE 1
#define GM_ADVANCED 2

#define MWT_IDENTITY 1
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3

typedef struct tagXFORM {
  FLOAT eM11;
  FLOAT eM12;
  FLOAT eM21;
  FLOAT eM22;
  FLOAT eDx;
  FLOAT eDy;
} XFORM, *PXFORM, *LPXFORM;

// ---------------------------------------------------------------------------------------------
// GetDeviceCaps

#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX 114
#define SCALINGFACTORY 115

// TECHNOLOGY values
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6

// RASTERCAPS bits
#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

// ---------------------------------------------------------------------------------------------
// Text alignment

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define TA_MASK (TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING)

// ExtTextOut options
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// ---------------------------------------------------------------------------------------------
// Objects

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

// Stock objects
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

// Pen styles
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_STYLE_MASK 0x0000000F

// Brush styles
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

// ---------------------------------------------------------------------------------------------
// Fonts

#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255

#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8

#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2

#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

// TEXTMETRIC tmPitchAndFamily bits (TMPF_FIXED_PITCH set means variable pitch, as in GDI)
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_DEVICE 0x08
#define TMPF_TRUETYPE 0x04

typedef struct tagLOGFONTA {
  LONG lfHeight;  // < 0: em height, > 0: cell height, 0: default; logical units
  LONG lfWidth;   // average character width; 0: the face's own proportions
  LONG lfEscapement;  // tenths of a degree, counter-clockwise
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;
typedef LOGFONTA LOGFONT;
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA layout");

typedef struct tagTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA, *PTEXTMETRICA, *LPTEXTMETRICA;
typedef TEXTMETRICA TEXTMETRIC;
static_assert(sizeof(TEXTMETRICA) == 56, "TEXTMETRICA layout");

typedef struct _ABC {
  int abcA;
  UINT abcB;
  int abcC;
} ABC, *PABC, *LPABC;

// ---------------------------------------------------------------------------------------------
// Bitmaps

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;  // rows padded to 16 bits
  WORD bmPlanes;
  WORD bmBitsPixel;  // 1 (monochrome) or 32 (colour: B, G, R, unused per pixel)
  LPVOID bmBits;     // always NULL: the bits are read with GetBitmapBits
} BITMAP, *PBITMAP, *LPBITMAP;

#define BI_RGB 0

#pragma pack(push, 2)
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER layout");

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER layout");

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

// ---------------------------------------------------------------------------------------------
// Printing

#define SP_ERROR (-1)

typedef struct _DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;  // a file to print to instead of the device; NULL = the device
  LPCSTR lpszDatatype;
  DWORD fwType;
} DOCINFOA, *LPDOCINFOA;
typedef DOCINFOA DOCINFO;

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

// dmFields bits
#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_COPIES 0x00000100
#define DM_PRINTQUALITY 0x00000400
#define DM_DUPLEX 0x00001000
#define DM_YRESOLUTION 0x00002000

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11
#define DMDUP_SIMPLEX 1
#define DMDUP_VERTICAL 2    // long edge
#define DMDUP_HORIZONTAL 3  // short edge

// The printer fields of DEVMODE that the printer DCs honour; the rest is not kept.
typedef struct _devicemodeA {
  BYTE dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;  // tenths of a millimetre
  short dmPaperWidth;   // tenths of a millimetre
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;  // dots per inch (x) when positive
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  BYTE dmFormName[CCHFORMNAME];
} DEVMODEA, *PDEVMODEA, *LPDEVMODEA;
typedef DEVMODEA DEVMODE;

// ---------------------------------------------------------------------------------------------
// Device contexts

// driver: NULL, "WINSPOOL" or "DISPLAY"; device: a CUPS printer "name" or "name/instance",
// "FILE:<path of a PDF>", or "DISPLAY" (the screen, 96 dpi unless $QUELLOR_SCREEN_DPI says
// otherwise). A printer DC is a PDF surface at the printer's resolution, filled between
// StartDocA and EndDoc; EndDoc hands it to the spooler (platform/win32/spooler.h), or for
// "FILE:" leaves it at that path. Resolution: the DEVMODE's, else the queue's, else
// $QUELLOR_PRINTER_DPI, else 600 dpi. Paper: the DEVMODE's, else the queue's saved media, else
// A4. Copies, paper, orientation and duplex go to the spooler with the job; in a file
// DM_COPIES repeats each page dmCopies times. An unknown or unreachable printer gives NULL.
QUELLOR_PLATFORM_API HDC WINAPI CreateDCA(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR pszPort,
                                          const DEVMODEA* pdm);
// The same device, for information only: every drawing call on it fails.
QUELLOR_PLATFORM_API HDC WINAPI CreateICA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort,
                                          const DEVMODEA* pdm);
// A memory DC with a 1x1 monochrome bitmap selected, of the resolution of hdc (NULL: screen).
QUELLOR_PLATFORM_API HDC WINAPI CreateCompatibleDC(HDC hdc);
QUELLOR_PLATFORM_API BOOL WINAPI DeleteDC(HDC hdc);
// Screen DC (any window: the screen). Release with ReleaseDC.
QUELLOR_PLATFORM_API HDC WINAPI GetDC(HWND hWnd);
QUELLOR_PLATFORM_API int WINAPI ReleaseDC(HWND hWnd, HDC hDC);

QUELLOR_PLATFORM_API int WINAPI GetDeviceCaps(HDC hdc, int index);
QUELLOR_PLATFORM_API int WINAPI SaveDC(HDC hdc);
// nSavedDC > 0: that saved state (later ones are dropped); < 0: relative to the current one.
QUELLOR_PLATFORM_API BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);
QUELLOR_PLATFORM_API DWORD WINAPI GetObjectType(HGDIOBJ h);
QUELLOR_PLATFORM_API HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
QUELLOR_PLATFORM_API BOOL WINAPI GdiFlush(void);

// ---------------------------------------------------------------------------------------------
// Coordinates

QUELLOR_PLATFORM_API int WINAPI SetMapMode(HDC hdc, int iMode);
QUELLOR_PLATFORM_API int WINAPI GetMapMode(HDC hdc);
QUELLOR_PLATFORM_API BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
QUELLOR_PLATFORM_API BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint);
QUELLOR_PLATFORM_API BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
QUELLOR_PLATFORM_API BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
QUELLOR_PLATFORM_API BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
QUELLOR_PLATFORM_API BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
// Extents change only in MM_ISOTROPIC and MM_ANISOTROPIC (elsewhere TRUE and ignored).
QUELLOR_PLATFORM_API BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
QUELLOR_PLATFORM_API BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize);
QUELLOR_PLATFORM_API BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
QUELLOR_PLATFORM_API BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize);
QUELLOR_PLATFORM_API BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c);
QUELLOR_PLATFORM_API BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c);
QUELLOR_PLATFORM_API int WINAPI SetGraphicsMode(HDC hdc, int iMode);
QUELLOR_PLATFORM_API int WINAPI GetGraphicsMode(HDC hdc);
// Only in GM_ADVANCED, as in GDI.
QUELLOR_PLATFORM_API BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf);
QUELLOR_PLATFORM_API BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM lpxf);
QUELLOR_PLATFORM_API BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode);

// ---------------------------------------------------------------------------------------------
// Objects

QUELLOR_PLATFORM_API HGDIOBJ WINAPI GetStockObject(int i);
QUELLOR_PLATFORM_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
// Stock objects are never deleted; an object still selected somewhere is deleted when it is
// last deselected (its handle stays usable until then), as GDI does.
QUELLOR_PLATFORM_API BOOL WINAPI DeleteObject(HGDIOBJ ho);
// Pen, brush, font (LOGFONTA) and bitmap (BITMAP) descriptions. pv NULL: the size needed.
QUELLOR_PLATFORM_API int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv);

QUELLOR_PLATFORM_API HBRUSH WINAPI CreateSolidBrush(COLORREF color);
QUELLOR_PLATFORM_API HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush);
QUELLOR_PLATFORM_API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);

QUELLOR_PLATFORM_API HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf);
QUELLOR_PLATFORM_API HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement,
                                              int cOrientation, int cWeight, DWORD bItalic,
                                              DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                              DWORD iOutPrecision, DWORD iClipPrecision,
                                              DWORD iQuality, DWORD iPitchAndFamily,
                                              LPCSTR pszFaceName);

// nPlanes must be 1; nBitCount 1 (monochrome) or 32. lpBits: rows top-down, each padded to 16
// bits (GDI's bitmap layout), may be NULL (all bits 0).
QUELLOR_PLATFORM_API HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes,
                                                 UINT nBitCount, const void* lpBits);
// Monochrome for a memory DC holding a monochrome bitmap, else a colour bitmap.
QUELLOR_PLATFORM_API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// Copies up to cb bytes of the bits (layout as CreateBitmap); returns the bytes copied.
QUELLOR_PLATFORM_API LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits);
QUELLOR_PLATFORM_API LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits);

// ---------------------------------------------------------------------------------------------
// Colours and modes

QUELLOR_PLATFORM_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
QUELLOR_PLATFORM_API COLORREF WINAPI GetTextColor(HDC hdc);
QUELLOR_PLATFORM_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
QUELLOR_PLATFORM_API COLORREF WINAPI GetBkColor(HDC hdc);
QUELLOR_PLATFORM_API int WINAPI SetBkMode(HDC hdc, int mode);
QUELLOR_PLATFORM_API int WINAPI GetBkMode(HDC hdc);
QUELLOR_PLATFORM_API int WINAPI SetStretchBltMode(HDC hdc, int mode);
QUELLOR_PLATFORM_API int WINAPI GetStretchBltMode(HDC hdc);
QUELLOR_PLATFORM_API int WINAPI SetPolyFillMode(HDC hdc, int mode);
QUELLOR_PLATFORM_API int WINAPI GetPolyFillMode(HDC hdc);
QUELLOR_PLATFORM_API COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color);
QUELLOR_PLATFORM_API COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color);

// ---------------------------------------------------------------------------------------------
// Text

QUELLOR_PLATFORM_API UINT WINAPI SetTextAlign(HDC hdc, UINT align);
QUELLOR_PLATFORM_API UINT WINAPI GetTextAlign(HDC hdc);
QUELLOR_PLATFORM_API BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
QUELLOR_PLATFORM_API BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options,
                                             const RECT* lprect, LPCSTR lpString, UINT c,
                                             const INT* lpDx);
QUELLOR_PLATFORM_API BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c,
                                                     LPSIZE lpsz);
QUELLOR_PLATFORM_API BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c,
                                                       LPSIZE psizl);
QUELLOR_PLATFORM_API BOOL WINAPI GetCharABCWidthsA(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC);
QUELLOR_PLATFORM_API BOOL WINAPI GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
QUELLOR_PLATFORM_API BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm);
// Copies the face name (cut to c - 1 characters) and returns its length without the
// terminator; with lpName NULL returns the size needed with the terminator.
QUELLOR_PLATFORM_API int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName);

// ---------------------------------------------------------------------------------------------
// Drawing

QUELLOR_PLATFORM_API BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
// Many PatBlts in one call, each rectangle with its brush (NULL: the DC's brush), the same as
// calling PatBlt for each in turn, without the cost of a call per bar.
typedef struct tagPOLYPATBLT {
  int nXLeft;
  int nYLeft;
  int nWidth;
  int nHeight;
  HBRUSH hBrush;
} POLYPATBLT, *PPOLYPATBLT;
QUELLOR_PLATFORM_API BOOL WINAPI PolyPatBlt(HDC hdc, DWORD rop, const POLYPATBLT* pPoly, DWORD nCount, DWORD dwMode);
QUELLOR_PLATFORM_API BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1,
                                        int y1, DWORD rop);
QUELLOR_PLATFORM_API BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest,
                                            int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                                            int hSrc, DWORD rop);
// A device-independent bitmap in the caller's memory stretched onto the DC as StretchBlt would
// copy it from a memory DC, without making one. Only 1-bit images, top-down (negative biHeight),
// BI_RGB, DIB_RGB_COLORS: bit 0 takes the first colour of the table, bit 1 the second, as the
// DC sees them (a monochrome DC the nearest of black and white); rows padded to 32 bits. The
// source rectangle counts from the image's top-left pixel. Returns the image's height, 0 on failure.
#define DIB_RGB_COLORS 0
QUELLOR_PLATFORM_API int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight,
                                              int xSrc, int ySrc, int SrcWidth, int SrcHeight, const void* lpBits,
                                              const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop);
QUELLOR_PLATFORM_API BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt);
QUELLOR_PLATFORM_API BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);
QUELLOR_PLATFORM_API BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
QUELLOR_PLATFORM_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
QUELLOR_PLATFORM_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
QUELLOR_PLATFORM_API BOOL WINAPI LineTo(HDC hdc, int x, int y);
QUELLOR_PLATFORM_API BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt);
QUELLOR_PLATFORM_API int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
QUELLOR_PLATFORM_API COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
// CLR_INVALID outside the surface or on a surface that cannot be read (PDF, SVG, printer).
QUELLOR_PLATFORM_API COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
// The bounding rectangle of what is drawn (fills, rectangles, bitmaps and text), gathered while
// enabled, in logical units when read: all that was drawn, on the surface or off it, so that a host
// can tell a drawing that its page cuts off.
#define DCB_RESET 0x0001
#define DCB_ACCUMULATE 0x0002
#define DCB_DIRTY DCB_ACCUMULATE
#define DCB_SET (DCB_RESET | DCB_ACCUMULATE)
#define DCB_ENABLE 0x0004
#define DCB_DISABLE 0x0008
QUELLOR_PLATFORM_API UINT WINAPI SetBoundsRect(HDC hdc, const RECT* lprect, UINT flags);
QUELLOR_PLATFORM_API UINT WINAPI GetBoundsRect(HDC hdc, LPRECT lprect, UINT flags);

// ---------------------------------------------------------------------------------------------
// Printing (printer DCs and document DCs)

QUELLOR_PLATFORM_API int WINAPI StartDocA(HDC hdc, const DOCINFOA* lpdi);
QUELLOR_PLATFORM_API int WINAPI StartPage(HDC hdc);
QUELLOR_PLATFORM_API int WINAPI EndPage(HDC hdc);
QUELLOR_PLATFORM_API int WINAPI EndDoc(HDC hdc);
QUELLOR_PLATFORM_API int WINAPI AbortDoc(HDC hdc);

// ---------------------------------------------------------------------------------------------
// Quellor's own page surfaces for hosts and tests

// A white RGB page of widthPx x heightPx pixels at dpiX x dpiY; GetPixel reads it back.
QUELLOR_PLATFORM_API HDC QuellorCreateImageDC(int widthPx, int heightPx, int dpiX, int dpiY);
// A one-page PDF or SVG (by the path's extension, ".pdf" or ".svg") of widthPx x heightPx
// device pixels at dpi; DeleteDC finishes the file. NULL for another extension or when the
// file cannot be created.
QUELLOR_PLATFORM_API HDC QuellorCreateDocumentDC(const char* path, int widthPx, int heightPx,
                                                 int dpi);
// Writes the image of an image DC, or the bitmap selected into a memory DC, as PNG.
QUELLOR_PLATFORM_API BOOL QuellorSavePng(HDC hdc, const char* path);

// Tall bars drawn together (PolyPatBlt) where a page blanked whole still holds its blank are
// written as whole rows past the cache when the page is larger than what one core holds of the
// last-level cache: the size the kernel gives, at most 32 MB. The pixels are PatBlt's either
// way. A program (a test) may give the size in place of the kernel's (0: the kernel's again);
// the previous setting is returned.
QUELLOR_PLATFORM_API size_t QuellorSetCacheBytes(size_t bytes);
// How many batches of bars the calling thread has written past the cache.
QUELLOR_PLATFORM_API unsigned long QuellorStreamedBarBatches(void);
