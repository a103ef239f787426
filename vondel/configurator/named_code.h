// What the main dialog and a named code of the configurator know of each other.
#pragma once

#include <string>

// A named code as the main dialog sees it.
class INamedCode {
 public:
  virtual ~INamedCode() = default;
  // The edited parameter list when there is one, else the stored one.
  virtual std::string EffectiveParameterList() const = 0;
  // The stored parameter list, without the edit.
  virtual std::string StoredParameterList() const = 0;
  // The dialog's current parameters; equal to the stored list, the edit is dropped.
  virtual void SetEditedCode(const std::string& parameters) = 0;
  // Its name and its configuration's name as they are now.
  virtual std::string CodeName() const = 0;
  virtual std::string ConfigName() const = 0;
};

// The main dialog as a selected named code sees it.
class INamedCodeHost {
 public:
  virtual ~INamedCodeHost() = default;
  virtual void ShowNamedCode(INamedCode* node, const std::string& codeName, const std::string& configName) = 0;
  // The parameter list the dialog shows now.
  virtual std::string CurrentParameters() const = 0;
  // A node was renamed or moved: the shown code's names may have changed.
  virtual void NamesChanged() = 0;
};

// The one main dialog, when it is open; null otherwise (then selecting a code shows nothing).
extern INamedCodeHost* NamedCodeHost;
