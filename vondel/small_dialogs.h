// The dialog base that fills text macros into control texts, the about box, the start dialog
// and the MaxiCode side dialog.
#pragma once

#include <QDialog>

#include "vondel/test_settings.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class CTestData;

// Dialog results as the dialogs of the original system answer them.
constexpr int kDialogOk = 1;      // IDOK
constexpr int kDialogCancel = 2;  // IDCANCEL

// A dialog whose control texts may hold "::NAME" text macros, filled in when it opens.
class CTranslateDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CTranslateDialog(QWidget* parent = nullptr) : QDialog(parent) {}
  virtual bool OnInitDialog();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool m_initialised = false;
};

class CAboutDlg : public CTranslateDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

// Asks for the start mode; closes itself at once with mode 2 when the library offers neither
// the configurator nor the compact request form.
class CStartDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CStartDialog(QWidget* parent = nullptr);
  int exec() override;
  void accept() override;
  void reject() override { done(kDialogCancel); }
  // True when the dialog ended itself without being shown.
  bool OnInitDialog();
  int Mode() const { return m_mode; }

 private:
  int m_mode = 0;
  QButtonGroup* m_radios;
};

// The MaxiCode message fields, beside the main dialog; hiding it keeps the values.
class CMaxicodeDlg : public QDialog {
  Q_OBJECT
 public:
  CMaxicodeDlg(MaxicodeFields& fields, QWidget* parent = nullptr);
  void SetOwner(CTestData* owner) { m_owner = owner; }
  // Controls into the fields (false, with a box naming the field, when one holds a character
  // the library cannot take) or the fields into the controls.
  bool DoDataExchange(bool save);
  QLineEdit* Field(int controlId) const;

 private:
  void OnChange();

  MaxicodeFields& m_fields;
  CTestData* m_owner = nullptr;
  QLineEdit* m_edits[CountOf(kMaxicodeFieldTable)] = {};
  QCheckBox* m_validation = nullptr;
  bool m_filling = false;
};
