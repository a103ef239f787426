// Printer DCs ("FILE:" printers) and PDF/SVG document DCs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string TempPath(const char* name) { return testing::TempDir() + name; }

TEST(GdiPrinter, FilePrinterWritesOnePdfPagePerPage) {
  const std::string pdf = TempPath("gdi_printer_pages.pdf");
  unlink(pdf.c_str());
  const std::string device = "FILE:" + pdf;
  HDC dc = CreateDCA(nullptr, device.c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // 600 dpi A4.
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4961);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 7016);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 4961);
  EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 210);
  EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), 297);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_LE(StartPage(dc), 0);  // no document yet
  DOCINFOA di{sizeof(DOCINFOA), "test", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &di), 0);
  EXPECT_LE(StartDocA(dc, &di), 0);  // one document at a time
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(PatBlt(dc, 600, 600, 1200, 300, PATCOPY));
    EXPECT_TRUE(TextOutA(dc, 600, 1000, "Quellor", 7));
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_LE(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  const std::string text = Slurp(pdf);
  EXPECT_EQ(text.rfind("%PDF", 0), 0u);
  EXPECT_NE(text.find("/Count 2"), std::string::npos);
  EXPECT_NE(text.find("/MediaBox [ 0 0 595.32 841.92 ]"), std::string::npos);
  unlink(pdf.c_str());
}

TEST(GdiPrinter, DevModeChoosesPaperOrientationAndResolution) {
  DEVMODEA dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY;
  dm.dmPaperSize = DMPAPER_LETTER;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  dm.dmPrintQuality = 300;
  const std::string device = "FILE:" + TempPath("gdi_printer_letter.pdf");
  HDC dc = CreateDCA("WINSPOOL", device.c_str(), nullptr, &dm);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 3300);  // 11 inches
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 2550);  // 8.5 inches
  DeleteDC(dc);
}

TEST(GdiPrinter, DevModeCopiesRepeatEachPage) {
  const std::string pdf = TempPath("gdi_printer_copies.pdf");
  unlink(pdf.c_str());
  DEVMODEA dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_COPIES | DM_PAPERSIZE | DM_ORIENTATION;
  dm.dmCopies = 3;
  dm.dmPaperSize = DMPAPER_A5;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  HDC dc = CreateDCA(nullptr, ("FILE:" + pdf).c_str(), nullptr, &dm);
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(StartDocA(dc, nullptr), 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_TRUE(PatBlt(dc, 600, 600, 1200, 300, BLACKNESS));
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  const std::string text = Slurp(pdf);
  EXPECT_NE(text.find("/Count 6"), std::string::npos);
  EXPECT_NE(text.find("/MediaBox [ 0 0 595.32 419.52 ]"), std::string::npos) << "A5 landscape";
  unlink(pdf.c_str());
}

TEST(GdiPrinter, AbandonedDocumentsLeaveNoFile) {
  const std::string pdf = TempPath("gdi_printer_abandoned.pdf");
  const std::string device = "FILE:" + pdf;
  for (bool abort : {true, false}) {
    unlink(pdf.c_str());
    HDC dc = CreateDCA(nullptr, device.c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_FALSE(Exists(pdf));  // nothing is written before StartDocA
    ASSERT_GT(StartDocA(dc, nullptr), 0);
    StartPage(dc);
    PatBlt(dc, 0, 0, 10, 10, BLACKNESS);
    if (abort) {
      EXPECT_GT(AbortDoc(dc), 0);
    }
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(Exists(pdf)) << (abort ? "AbortDoc" : "DeleteDC");
  }
}

TEST(GdiPrinter, UnusableDevicesAreRefused) {
  EXPECT_EQ(CreateDCA(nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateDCA(nullptr, "", nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateDCA(nullptr, "FILE:", nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateDCA("WINSPOOL", "No Such Printer Here", nullptr, nullptr), nullptr);
  // An information context measures but never draws.
  const std::string device = "FILE:" + TempPath("gdi_printer_ic.pdf");
  HDC ic = CreateICA(nullptr, device.c_str(), nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 600);
  SIZE s{};
  EXPECT_TRUE(GetTextExtentPointA(ic, "X", 1, &s));
  EXPECT_FALSE(PatBlt(ic, 0, 0, 1, 1, BLACKNESS));
  EXPECT_FALSE(TextOutA(ic, 0, 0, "X", 1));
  EXPECT_LE(StartDocA(ic, nullptr), 0);
  DeleteDC(ic);
  // "DISPLAY" is the screen.
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
  DeleteDC(screen);
}

TEST(GdiDocuments, PdfAndSvgPagesAtTheirResolution) {
  struct Case {
    const char* name;
    const char* marker;
  };
  const Case cases[] = {{"gdi_doc.pdf", "/MediaBox [ 0 0 720 360 ]"}, {"gdi_doc.svg", "<svg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    unlink(path.c_str());
    HDC dc = QuellorCreateDocumentDC(path.c_str(), 1000, 500, 100);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 100);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1000);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(PatBlt(dc, 100, 100, 20, 300, PATCOPY));
    EXPECT_TRUE(TextOutA(dc, 100, 420, "Quellor", 7));
    // A monochrome stamp ANDed onto the page: its white pixels leave the page alone.
    HDC mem = CreateCompatibleDC(dc);
    const unsigned char bits[] = {0x50, 0x00, 0xA0, 0x00};
    HBITMAP stamp = CreateBitmap(4, 2, 1, 1, bits);
    HGDIOBJ old = SelectObject(mem, stamp);
    EXPECT_TRUE(StretchBlt(dc, 200, 100, 40, 20, mem, 0, 0, 4, 2, SRCAND));
    // Pixels of a vector page cannot be read back.
    EXPECT_FALSE(BitBlt(mem, 0, 0, 4, 2, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    SelectObject(mem, old);
    DeleteObject(stamp);
    DeleteDC(mem);
    EXPECT_TRUE(DeleteDC(dc));
    const std::string text = Slurp(path);
    EXPECT_NE(text.find(c.marker), std::string::npos);
    unlink(path.c_str());
  }
  EXPECT_EQ(QuellorCreateDocumentDC(TempPath("gdi_doc.png").c_str(), 10, 10, 96), nullptr);
  EXPECT_EQ(QuellorCreateDocumentDC("/nonexistent-dir/x.pdf", 10, 10, 96), nullptr);
  EXPECT_EQ(QuellorCreateDocumentDC(nullptr, 10, 10, 96), nullptr);
}

}  // namespace

namespace {

// A huge font on a coarse document must not spoil later text.
TEST(GdiDocuments, HugeTextLeavesLaterTextIntact) {
  const std::string path = TempPath("gdi_doc_huge.pdf");
  HDC dc = QuellorCreateDocumentDC(path.c_str(), 100, 100, 10);
  ASSERT_NE(dc, nullptr);
  HFONT huge = CreateFontA(-16000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, huge);
  TextOutA(dc, 0, 0, "W", 1);
  SelectObject(dc, old);
  DeleteObject(huge);
  EXPECT_TRUE(DeleteDC(dc));
  unlink(path.c_str());
  HDC page = QuellorCreateImageDC(100, 60, 96, 96);
  HFONT normal = CreateFontA(-40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  old = SelectObject(page, normal);
  SetBkMode(page, TRANSPARENT);
  EXPECT_TRUE(TextOutA(page, 5, 5, "W", 1));
  int ink = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) ink += GetPixel(page, x, y) != RGB(255, 255, 255);
  EXPECT_GT(ink, 100);
  SelectObject(page, old);
  DeleteObject(normal);
  DeleteDC(page);
}

}  // namespace
