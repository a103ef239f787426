// The files of both editions as they lie on the installation media and in the installed folders.
// Each may also lie on the media under its name with the last character replaced by "_"
// ("libbarcode.s_"), which is how the media mark which edition they carry.
#pragma once

namespace setup {

inline constexpr const char* kTestProgram = "vondel";
inline constexpr const char* kReadMe = "ReadMe.txt";
inline constexpr const char* kManualPdf = "Manual.pdf";
inline constexpr const char* kManualDoc = "Manual.doc";
inline constexpr const char* kInstaller = "setup";
inline constexpr const char* kLibrary = "libbarcode.so";
// The programs and the library need the platform layer; it goes beside the programs.
inline constexpr const char* kPlatformLibrary = "libplatform.so";
inline constexpr const char* kCompanionLibrary = "libmavret32.so";
inline constexpr const char* kLibrarySecondCopy = "libsaplpdxt.so";
inline constexpr const char* kDataFile = "Barcode.dat";
inline constexpr const char* kPrintServer = "Trevant_SERVER";
inline constexpr const char* kServerManualPdf = "Trevant_Manual.pdf";
inline constexpr const char* kServerManualDoc = "Trevant_Manual.doc";

// Marker files in the folder setup starts in.
inline constexpr const char* kLibraryMarker = "libbarcode.s_";
inline constexpr const char* kServerMarker = "Trevant_SERVE_";

inline constexpr const char* kRepairFolder = "repair";
inline constexpr const char* kRepairList = "repair.lst";
inline constexpr const char* kRemovalList = "uninstall.lst";

}  // namespace setup
