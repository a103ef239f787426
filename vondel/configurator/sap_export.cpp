#include "vondel/configurator/sap_export.h"

bool ExportTreeToSap(CTreeList&, RfcConnectionRecord&) { return false; }
