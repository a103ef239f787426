// "System Barcode Properties": the fields of a system barcode definition.
#pragma once

#include <QDialog>

#include "vondel/configurator/tree_model.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class CSystemBarcodeDialog : public QDialog {
  Q_OBJECT
 public:
  // Edits `fields` in place when the user presses OK and every value passes.
  CSystemBarcodeDialog(DefinitionFields& fields, QWidget* parent);
  void accept() override;

 private:
  DefinitionFields& m_fields;
  QLineEdit *m_name, *m_description, *m_width, *m_height, *m_min, *m_max;
  QComboBox *m_type, *m_widthUnit, *m_heightUnit, *m_rotation;
  QCheckBox *m_checkDigit, *m_vertical;
};
