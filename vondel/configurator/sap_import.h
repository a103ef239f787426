// Import of an SAP device type into a configuration. The RFC client fills it in; until then
// the import answers false.
#pragma once

#include "vondel/configurator/tree_view.h"

class CConfigTreeElement;
class CTreeList;
class RfcConnectionRecord;

// Reads the device type over RFC: adds the definitions read from SAP to the model, the device
// type's named codes to the configuration and gives the configuration the device type's name.
// `view` and `item` are null at start-up. False when the import failed (the record's last
// error text says why).
bool ImportDeviceTypeFromSap(CConfigTreeElement& config, ITreeView* view, TreeItem item,
                             RfcConnectionRecord& connection, CTreeList* model);
