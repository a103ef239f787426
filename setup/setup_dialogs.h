// The choice at start (remove, repair, install) and the destination dialog.
#pragma once

#include <QDialog>
#include <string>

#include "setup/install_editions.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QRadioButton;

class CDeleteDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CDeleteDialog(QWidget* parent);
  // The buttons' enabled state and the preselected choice (-1 none, 0 remove, 1 repair, 2 install).
  void SetAllowed(bool remove, bool repair, bool install, int choice);
  // Shown under the buttons when none of them can be chosen.
  void SetNothingToChoose(const std::string& why);
  int Choice() const;

 private:
  QRadioButton* m_buttons[3];
  QLabel* m_nothingToChoose;
};

// The folders to install into; it keeps its values over repeated passes.
class CInstall : public QDialog {
  Q_OBJECT
 public:
  explicit CInstall(QWidget* parent);
  setup::InstallDirectories directories;

  // Shows the dialog with the current directories; on OK takes both fields as native folders.
  bool Run();
  void OnBrowseProgramDir();
  void OnBrowseSystemDir();

 private:
  void Browse(QLineEdit* field, const char* prompt);
  // The system-files field follows the program field while it holds its default.
  void ProgramDirChanged(const QString& text);
  QString m_shownProgramDir;
  QLineEdit* m_programDir;
  QLineEdit* m_systemDir;
};

// The folder picker of the Browse buttons: "Select Directory" with its prompt, starting at
// start. Empty when cancelled.
QString PickDirectory(QWidget* parent, const QString& prompt, const QString& start);
