// The parameter part of a request text as the main dialog composes it, the way back from a
// named code's parameter list to the dialog's values, and which controls a symbology enables.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "vondel/test_settings.h"

// The parameter part, keys in their fixed order, ending with "d=". `featureFlags` is the
// library's feature word (the compact "Z=" key needs one of its two bits).
std::string BuildRequestParameters(const TestSettings& s, uint32_t featureFlags);

// Two upper-case hexadecimal digits per byte.
std::string HexEncodeText(const std::string& text);

// The number "DMC=" sends for the control-character text: 0 for empty or "none" (any case),
// the decimal value for a text of digits (so "0" stays the setting 0), the character's code
// for one other character, else the text's leading decimal value.
int DataMatrixControlValue(const std::string& text);

// Sets the values from a named code's parameter list (items name=value separated by ",").
// Every key the builder writes is taken from the list or reset to its default; values the
// dialog cannot hold are then brought into range (BringIntoRange).
void ApplyDeviceParameters(TestSettings& s, const std::string& list);

// Enabled state of each control that depends on the symbology or on the X and Y switches.
std::map<int, bool> SymbologyControlStates(const TestSettings& s);

// The symbology changed: check digit and annotation follow the new symbology's columns.
// `checkWasEnabled` and `annotationWasEnabled` are the states of 116 and 115 before the change.
void ApplySymbologyChange(TestSettings& s, bool checkWasEnabled, bool annotationWasEnabled);

// Width controls 105, 144 and 145 are shown only while the absolute width is enforced.
inline bool WidthControlsVisible(const TestSettings& s) { return s.enforceWidth != 0; }

// The named code shown in the dialog. Its parameters are written back as its edited code only
// when the dialog's parameters differ from those it had when it was selected, so that a stored
// list in another form (other key order, missing keys) is not taken as a change.
class NamedCodeState {
 public:
  // Remembers the parameter string the dialog built right after applying the code's list.
  void Select(const std::string& shownParameters) {
    m_selected = true;
    m_shown = shownParameters;
  }
  void Clear() { m_selected = false; m_shown.clear(); }
  bool IsSelected() const { return m_selected; }
  // True when the current parameters are an edit of the shown code.
  bool IsEdited(const std::string& currentParameters) const {
    return m_selected && currentParameters != m_shown;
  }

 private:
  bool m_selected = false;
  std::string m_shown;
};
