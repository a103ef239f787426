// The parameter part of a request text as the main dialog composes it, the way back from a
// named code's parameter list to the dialog's values, and which controls a symbology enables.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "vondel/code_edit.h"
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

// Sets the values from a named code's parameter list (items name=value separated by ",", up to
// its data: an item of the data is no parameter, KeywordPart). Every key the builder writes is taken from the list or reset to its default; values the
// dialog cannot hold are then brought into range (BringIntoRange).
void ApplyDeviceParameters(TestSettings& s, const std::string& list);

// Enabled state of each control that depends on the symbology or on the X and Y switches.
std::map<int, bool> SymbologyControlStates(const TestSettings& s);

// The symbology changed: check digit and annotation follow the new symbology's columns.
// `checkWasEnabled` and `annotationWasEnabled` are the states of 116 and 115 before the change.
void ApplySymbologyChange(TestSettings& s, bool checkWasEnabled, bool annotationWasEnabled);

// Width controls 105, 144 and 145 are shown only while the absolute width is enforced.
inline bool WidthControlsVisible(const TestSettings& s) { return s.enforceWidth != 0; }

// The named code shown in the dialog. The dialog's parameters go back to the code after every
// change; a stored list in another form than the dialog builds (other key order, missing keys)
// must not count as a change, parameters changed back must drop the edit, and what the dialog
// does not show of the list must survive an edit of what it shows.
class NamedCodeState {
 public:
  // `shownForStored` and `shownForEffective` are the parameter strings the dialog builds from the
  // code's stored list and from its effective list (the edit, when it has one).
  void Select(const std::string& stored, const std::string& shownForStored, const std::string& effective,
              const std::string& shownForEffective) {
    m_selected = true;
    m_stored = stored;
    m_shownForStored = shownForStored;
    m_effective = effective;
    m_shownForEffective = shownForEffective;
  }
  void Clear() { *this = NamedCodeState(); }
  bool IsSelected() const { return m_selected; }
  // The edited code to hand the node for the dialog's current parameters: the list as selected
  // while they are unchanged (showing a code changes nothing of it), the stored list when they
  // are its parameters again (the edit is dropped), else the list as selected with the
  // parameters changed since (EditParameterList).
  std::string EditFor(const std::string& currentParameters) const {
    if (currentParameters == m_shownForEffective) return m_effective;
    if (currentParameters == m_shownForStored) return m_stored;
    return EditParameterList(m_effective, m_shownForEffective, currentParameters);
  }

 private:
  bool m_selected = false;
  std::string m_stored, m_shownForStored, m_effective, m_shownForEffective;
};
