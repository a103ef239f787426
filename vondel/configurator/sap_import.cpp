#include "vondel/configurator/sap_import.h"

std::function<bool(const std::vector<std::string>&, std::string&)> ChooseDeviceType;

bool ImportDeviceTypeFromSap(CConfigTreeElement&, ITreeView*, TreeItem, RfcConnectionRecord&, CTreeList*) {
  return false;
}
