/*
 * Lets the user edit one barcode definition. The constructor builds the controls and fills them
 * from a DefinitionForm, the definition as display text; OK gathers the controls into a new form,
 * which ReadDefinitionForm checks and takes into m_fields. Each input control carries its number
 * as object name, and accept uses that number to find the control whose input was refused. The
 * numbers in the constructor and in accept must therefore agree, also with those
 * ReadDefinitionForm reports.
 */
#include "vondel/configurator/system_barcode_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/win32.h"
#include "vondel/configurator/config_text.h"
#include "vondel/library_text.h"
#include "vondel/vondel_app.h"
#include "vondel/configurator/definition_properties.h"
#include "vondel/test_settings.h"

namespace {

template <typename W>
W* Named(W* widget, int id) {
  widget->setObjectName(QString::number(id));
  return widget;
}

QComboBox* Combo(QWidget* parent, int id, const char* const* items, int count, bool editable) {
  auto* box = Named(new QComboBox(parent), id);
  for (int i = 0; i < count; ++i) box->addItem(items[i]);
  box->setEditable(editable);
  // Keeps Enter from adding typed text to the list; the text itself still counts as the current
  // value.
  if (editable) box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

// The definition's texts are code page 1252 bytes, as SAP takes them.
void ShowInCombo(QComboBox* box, const std::string& text) {
  const int index = box->findText(FromLibraryBytes(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
  // A text not in the list gives index -1: a fixed list then shows no selection, while an editable
  // box still shows the text through setEditText. That call must come second, because changing the
  // index also changes the edit text.
  box->setCurrentIndex(index);
  if (box->isEditable()) box->setEditText(FromLibraryBytes(text));
}

}  // namespace

CSystemBarcodeDialog::CSystemBarcodeDialog(DefinitionFields& fields, QWidget* parent)
    : QDialog(parent), m_fields(fields) {
  setObjectName("122");
  setWindowTitle("System Barcode Properties");
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Puts a label in column 0 and its control across columns 1 to 3, then moves to the next row.
  // Rows with two controls are laid out by hand and advance `row` with their last one.
  auto add = [&](const char* label, QWidget* w) {
    grid->addWidget(new QLabel(label, this), row, 0);
    grid->addWidget(w, row++, 1, 1, 3);
  };
  m_name = Named(new QLineEdit(this), 197);
  m_name->setReadOnly(true);
  add("Name", m_name);
  m_description = Named(new QLineEdit(this), 198);
  add("Description", m_description);
  m_type = Combo(this, 196, kBarcodeTypeItems, CountOf(kBarcodeTypeItems), true);
  add("Barcode Type", m_type);
  m_width = Named(new QLineEdit(this), 201);
  m_widthUnit = Combo(this, 202, kDefinitionUnitItems, CountOf(kDefinitionUnitItems), false);
  grid->addWidget(new QLabel("Barcode Width", this), row, 0);
  grid->addWidget(m_width, row, 1);
  grid->addWidget(m_widthUnit, row++, 2, 1, 2);
  m_height = Named(new QLineEdit(this), 203);
  m_heightUnit = Combo(this, 194, kDefinitionUnitItems, CountOf(kDefinitionUnitItems), false);
  grid->addWidget(new QLabel("Barcode Height", this), row, 0);
  grid->addWidget(m_height, row, 1);
  grid->addWidget(m_heightUnit, row++, 2, 1, 2);
  m_rotation = Combo(this, 205, kDefinitionRotationItems, CountOf(kDefinitionRotationItems), false);
  add("Rotation", m_rotation);
  m_min = Named(new QLineEdit(this), 199);
  m_max = Named(new QLineEdit(this), 200);
  grid->addWidget(new QLabel("Number of characters (min/max)", this), row, 0);
  grid->addWidget(m_min, row, 1);
  grid->addWidget(new QLabel("--", this), row, 2, Qt::AlignCenter);
  grid->addWidget(m_max, row++, 3);
  m_checkDigit = Named(new QCheckBox("Use check digit", this), 195);
  grid->addWidget(m_checkDigit, row++, 0, 1, 4);
  m_vertical = Named(new QCheckBox("Vertical Print Align", this), 204);
  grid->addWidget(m_vertical, row++, 0, 1, 4);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
  // OK goes through this class's accept, which can keep the dialog open. Cancel goes straight to
  // QDialog::reject, so m_fields is not written.
  connect(buttons, &QDialogButtonBox::accepted, this, &CSystemBarcodeDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(buttons, row, 0, 1, 4);

  const DefinitionForm form = ShowDefinitionForm(fields);
  m_name->setText(FromLibraryBytes(form.name));
  m_description->setText(FromLibraryBytes(form.description));
  ShowInCombo(m_type, form.barcodeType);
  m_width->setText(QString::fromStdString(form.width));
  ShowInCombo(m_widthUnit, form.widthUnit);
  m_height->setText(QString::fromStdString(form.height));
  ShowInCombo(m_heightUnit, form.heightUnit);
  ShowInCombo(m_rotation, form.rotation);
  m_min->setText(QString::fromStdString(form.minChars));
  m_max->setText(QString::fromStdString(form.maxChars));
  m_checkDigit->setChecked(form.checkDigit);
  m_vertical->setChecked(form.verticalAlign);
}

void CSystemBarcodeDialog::accept() {
  DefinitionForm form;
  std::string message;
  int refused = 0;
  // Converts one control's text, but only while nothing has been refused. If the description
  // fails, `refused` becomes 198 and the later calls do nothing, so the message and the focus both
  // belong to the first bad control.
  auto text = [&](const QString& shown, int id, std::string& bytes) {
    if (!refused && !ToLibraryBytes(shown, bytes, message)) refused = id;
  };
  text(m_name->text(), 197, form.name);
  text(m_description->text(), 198, form.description);
  // Read without an index test, unlike the fixed lists below, because a typed barcode type need
  // not be in the list.
  text(m_type->currentText(), 196, form.barcodeType);
  text(m_width->text(), 201, form.width);
  // With nothing selected, the form keeps its initial value for this unit; the height unit and the
  // rotation work the same way.
  if (m_widthUnit->currentIndex() >= 0) text(m_widthUnit->currentText(), 202, form.widthUnit);
  text(m_height->text(), 203, form.height);
  if (m_heightUnit->currentIndex() >= 0) text(m_heightUnit->currentText(), 194, form.heightUnit);
  if (m_rotation->currentIndex() >= 0) text(m_rotation->currentText(), 205, form.rotation);
  text(m_min->text(), 199, form.minChars);
  text(m_max->text(), 200, form.maxChars);
  form.checkDigit = m_checkDigit->isChecked();
  form.verticalAlign = m_vertical->isChecked();
  // ReadDefinitionForm runs only once every text has been converted. It reports through the same
  // `message` and `refused`, so both kinds of failure share the handling below.
  if (refused || !ReadDefinitionForm(form, m_fields, message, refused)) {
    MessageBoxA(WindowHandle(this), message.c_str(), "Vondel", MB_OK | MB_ICONEXCLAMATION);
    if (QWidget* w = findChild<QWidget*>(QString::number(refused))) w->setFocus();
    // Returning without QDialog::accept leaves the dialog open with the user's input in place.
    return;
  }
  QDialog::accept();
}
