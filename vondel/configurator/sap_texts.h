// Texts of the SAP link: names, program lines and messages live in the translation file.
#pragma once

#include <string>

// Neutral text (names, formats of program lines) or language text of module/id.
const char* SapNeutral(int module, int id);
const char* SapText(int module, int id);

// Formats a translation text whose conversions must take exactly the listed arguments
// ("s" a char*, "d" an int; see CTranslate::GetFormat). A text that does not fit gives its
// placeholder, never a format run over the wrong arguments.
std::string SapFormat(int module, int id, bool neutral, const char* conversions, ...);
