// "Export to SAP": the export-flagged configurations are checked, summarised for the user and
// sent to the SAP system as one program text that creates new device types and writes the
// print controls of their named codes.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/win32.h"

class CConfigTreeElement;
class CNamedCodeTreeElement;
class CTreeList;
class RfcConnectionRecord;

// Runs the export of the model over the connection (the model's ExportToSap). False when the
// export stopped before anything was sent; true otherwise, also after a failed send. Its message
// boxes belong to the owner window.
bool ExportTreeToSap(CTreeList& model, RfcConnectionRecord& connection, HWND owner = nullptr);

// The program lines of one export. A line that would not reach SAP unchanged (longer than a
// program line, or holding a control character) is refused and the batch marked failed, so
// that nothing is sent.
class SapExportBatch {
 public:
  explicit SapExportBatch(RfcConnectionRecord& connection) : m_connection(connection) {}

  bool AddRow(const std::string& line);
  // Sends the header and the lines; true only when the program's third output line reports
  // success.
  bool Send();
  // The whole program text as Send hands it over.
  std::string ProgramText() const;

  RfcConnectionRecord& Connection() { return m_connection; }
  const std::vector<std::string>& Rows() const { return m_rows; }
  // Why a line was refused; empty while none was.
  const std::string& Refusal() const { return m_refusal; }

 private:
  RfcConnectionRecord& m_connection;
  std::vector<std::string> m_rows;
  std::string m_refusal;
};

struct ExportCounts {
  int count = 0;
  int modified = 0;
  int newCodes = 0;
  int changedCodes = 0;
  int removedCodes = 0;
  bool newDeviceType = false;
};

// Counts the configuration into the summary; false when one of its named codes has an
// invalid name (a message names it).
bool CheckExport(const CConfigTreeElement& config, ExportCounts& counts);
// Counts one named code ever added to the configuration: new (not in SAP), changed (in SAP and
// modified) or removed (in SAP, deleted from this configuration).
bool CountChanges(const CNamedCodeTreeElement& code, const CConfigTreeElement& config, ExportCounts& counts);
// Counts an export-flagged configuration that is sent unmodified: a new device type, or the
// codes whose print controls SAP does not hold.
void CountSentCodes(const CConfigTreeElement& config, ExportCounts& counts);
// False when the device type could not be imported again after the export: no code of it
// stands for, or is linked to, one of SAP's barcode definitions (a message says so).
bool CheckImportsAgain(const CConfigTreeElement& config, const std::set<std::string>& definitions);
// False when two named codes of an export-flagged configuration would write one print control,
// or one would overwrite a print control SAP keeps for no named code (a message names them).
bool CheckPrintControls(const CConfigTreeElement& config);
// Adds the configuration's program lines (the removal of the print controls of its deleted
// codes and of the links that lead to them, and links of codes named like one of SAP's
// definitions, included); false stops the export (a message names the configuration and the code).
bool ExportConfigRows(CConfigTreeElement& config, SapExportBatch& batch, bool force, int& exported,
                      const std::set<std::string>& definitions);
// The program lines of a named code: its print control, then its value. A value with a control
// byte or a blank at its end goes hex-encoded with the hex flag; one too long for a line goes on
// over continuation lines.
void WriteExportRows(const CNamedCodeTreeElement& code, SapExportBatch& batch, const std::string& deviceType);
