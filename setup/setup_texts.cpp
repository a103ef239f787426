/*
 * Supplies the wizard's wording as string literals, which last as long as the program, so callers
 * may keep the pointers and must not free them. The introduction and the licence are HTML for a
 * text box, while the welcome line and the legal warning are plain text for labels. An edition
 * other than kServerEdition gets the library wording.
 */
#include "setup/setup_texts.h"

#include "setup/install_editions.h"

namespace setup {

const char* IntroductionText(int edition) {
  if (edition == kServerEdition) {
    // Adjacent literals are joined with nothing between them, so a piece that breaks off inside a
    // sentence has to end in a space.
    return "<h3>Trevant Server</h3>"
           "<p>The Trevant Server prints the documents of SAP and non-SAP applications on the printers of your "
           "network. It runs as a service and takes its barcodes from the Quellor barcode library.</p>"
           "<p>This setup program copies the server, its documents and the barcode data file to your "
           "computer.</p>";
  }
  return "<h3>Quellor for SAPLPD and SAPSprint</h3>"
         "<p>Quellor prints barcodes from the SAP print daemons: linear codes such as EAN/UPC, Code 39 and "
         "Code 128, stacked codes such as PDF417, and matrix codes such as Data Matrix, QR Code and "
         "MaxiCode.</p>"
         "<p>This setup program copies the barcode library, its data file and the test program Vondel to your "
         "computer and writes the library's default settings.</p>";
}

// CInit3Dialog adds a second line break to the one at the end here, which makes the blank line
// before its next paragraph.
const char* WelcomeLine(int edition) {
  return edition == kServerEdition
             ? "Welcome to the Trevant Server Setup Program. This program will install the Trevant Server Software "
               "for SAP and non-SAP applications on your computer.\n"
             : "Welcome to the Quellor Setup Program. This program will install the Quellor for SAPLPD and "
               "SAPSprint on your computer.\n";
}

// The label detects rich text by itself, so adding tags here would change how the whole warning is
// laid out.
const char* LegalWarningText() {
  return "WARNING: This program is protected by copyright law and international treaties. Unauthorized "
         "reproduction or distribution of this program, or any portion of it, may result in severe civil and "
         "criminal penalties, and will be prosecuted to the maximum extent possible under the law.";
}

// One text serves both editions, as the licence page is not told the edition. The clause numbers
// are typed by hand, so an inserted clause means renumbering those after it.
const char* LicenseAgreementText() {
  return "<h3>Software License Agreement</h3>"
         "<p>This is a legal agreement between you, the end user, and Korvane. By installing the software you "
         "agree to be bound by the terms of this agreement.</p>"
         "<p><b>1. Grant of license.</b> Korvane grants you the right to use one copy of the software on the "
         "computers of your organisation that print through the SAP print daemons or the Trevant Server.</p>"
         "<p><b>2. Copyright.</b> The software is owned by Korvane and is protected by copyright law and "
         "international treaties. You may make one copy of the software solely for backup purposes.</p>"
         "<p><b>3. Other restrictions.</b> You may not rent, lease or distribute the software, and you may not "
         "reverse engineer, decompile or disassemble it, except where the law expressly permits it.</p>"
         "<p><b>4. No warranties.</b> The software is provided as it is, without warranty of any kind. Korvane "
         "is not liable for any damages arising from the use of the software or the inability to use it.</p>"
         "<p><b>5. Termination.</b> This license ends when you fail to comply with its terms; you must then "
         "destroy every copy of the software.</p>";
}

}  // namespace setup
