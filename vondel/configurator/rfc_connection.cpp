/*
 * Creates the record on the first call and returns it thereafter.
 */
#include "vondel/configurator/rfc_connection.h"

RfcConnectionRecord& TheRfcConnection() {
  static RfcConnectionRecord record;
  return record;
}
