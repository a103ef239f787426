#include "vondel/configurator/sap_import.h"

bool ImportDeviceTypeFromSap(CConfigTreeElement&, ITreeView*, TreeItem, RfcConnectionRecord&, CTreeList*) {
  return false;
}
