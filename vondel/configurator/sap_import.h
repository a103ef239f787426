// Import of an SAP device type into a configuration: the SAP system's barcode definitions
// become definition nodes, the device type's print controls named codes.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "vondel/configurator/tree_view.h"

class CConfigTreeElement;
class CNamedCodeTreeElement;
class CSAPGenericTable;
class CTreeList;
class RfcConnectionRecord;

// Reads the device type over RFC: adds the definitions read from SAP to the model, the device
// type's named codes to the configuration and gives the configuration the device type's name.
// `view` and `item` are null at start-up. False when the import failed (the record's last
// error text says why, and names the rows refused); after a success one message names them.
bool ImportDeviceTypeFromSap(CConfigTreeElement& config, ITreeView* view, TreeItem item,
                             RfcConnectionRecord& connection, CTreeList* model);

// Runs the device-type selection dialog over the names: false on Cancel, else true with the
// selected name (empty when none was selected). Set by the program's dialogs; without it the
// import cannot choose and fails.
extern std::function<bool(const std::vector<std::string>& names, std::string& selected)> ChooseDeviceType;

// The three SAP tables, kept for the program's run.
extern CSAPGenericTable SapBarcodeDefinitionTable;
extern CSAPGenericTable SapDeviceBarcodeTable;
extern CSAPGenericTable SapPrintControlTable;

// Makes sure the three tables hold the rows for the device type.
bool LoadSapTables(RfcConnectionRecord& connection, const std::string& deviceType);
// The names of SAP's barcode definitions (the definitions table, read once per run); false
// when it cannot be read.
bool ReadSapDefinitionNames(RfcConnectionRecord& connection, std::set<std::string>& names);

// The named code a print-control row of SapPrintControlTable stands for (owned by the model),
// or null when the row holds no code; `refusal` then gets the line that names the row and says
// why. A hex value is taken byte for byte or not at all.
CNamedCodeTreeElement* NamedCodeFromPrintControl(CTreeList& model, int row, const std::string& name,
                                                 const std::string& firstPrintControl,
                                                 const std::string& secondPrintControl,
                                                 std::string* refusal = nullptr);

// Pairs of hex digits as bytes, zero bytes included; a last single digit is ignored.
std::string HexToBytes(const std::string& hex);
int HexCharValue(char c);
