// "Export to SAP": the configurations whose export flag is set go to the SAP system. The RFC
// client fills it in; until then nothing is exported.
#pragma once

class CTreeList;
class RfcConnectionRecord;

// Runs the export of the model over the connection; false when nothing was exported.
bool ExportTreeToSap(CTreeList& model, RfcConnectionRecord& connection);
