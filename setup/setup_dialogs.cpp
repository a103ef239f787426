/*
 * Holds the two dialogs that steer a run: one asks for remove, repair or install, the other for
 * the program and system folders. CDeleteDialog works by button index, so its labels, SetAllowed
 * and Choice share one order. CInstall copies its public directories into the fields in Run and
 * takes them back only on OK, so a cancelled dialog leaves the stored folders as they were.
 * PickDirectory serves both Browse buttons, and its result enters the fields like typed text.
 */
#include "setup/setup_dialogs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "setup/install_paths.h"
#include "setup/setup_pictures.h"

CDeleteDialog::CDeleteDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("deleteDialog");
  setWindowTitle("Barcode Software");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("You can remove the current barcode software or repair/reinstall it.", this));
  auto* group = new QButtonGroup(this);
  const char* const labels[] = {"Remove Barcode Software", "Repair current installation", "Install Barcode Software"};
  const char* const names[] = {"choiceRemove", "choiceRepair", "choiceInstall"};
  // The index is also the choice number that Choice() returns and InitInstance acts on. Reordering
  // the labels alone would make a button start a different action from the one it names.
  for (int i = 0; i < 3; ++i) {
    m_buttons[i] = new QRadioButton(labels[i], this);
    m_buttons[i]->setObjectName(names[i]);
    group->addButton(m_buttons[i], i);
    layout->addWidget(m_buttons[i]);
  }
  m_nothingToChoose = new QLabel(this);
  m_nothingToChoose->setObjectName("nothingToChoose");
  m_nothingToChoose->setWordWrap(true);
  m_nothingToChoose->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_nothingToChoose->hide();
  layout->addWidget(m_nothingToChoose);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Enabled and checked are set independently, so a preselected choice should also be an allowed
// one: Choice() does not look at the enabled state. With -1 no index matches and no button gets
// checked. Qt does not uncheck the selected button of an exclusive group, so -1 gives an empty
// selection only while nothing has been selected yet.
void CDeleteDialog::SetAllowed(bool remove, bool repair, bool install, int choice) {
  const bool allowed[] = {remove, repair, install};
  for (int i = 0; i < 3; ++i) {
    m_buttons[i]->setEnabled(allowed[i]);
    m_buttons[i]->setChecked(i == choice);
  }
}

// An empty reason hides the label. OK stays enabled even with a reason shown; accepting without a
// selection gives -1, and InitInstance asks again.
void CDeleteDialog::SetNothingToChoose(const std::string& why) {
  m_nothingToChoose->setText(QString::fromStdString(why));
  m_nothingToChoose->setVisible(!why.empty());
}

int CDeleteDialog::Choice() const {
  for (int i = 0; i < 3; ++i) {
    if (m_buttons[i]->isChecked()) return i;
  }
  return -1;
}

namespace {

// The field and button arrive as children of the dialog, and adding them to the row makes them
// children of the group. The pointers CInstall keeps stay valid, because the group itself belongs
// to the dialog.
QGroupBox* DestinationGroup(const char* title, QLineEdit* field, QPushButton* browse, QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  auto* row = new QHBoxLayout(group);
  row->addWidget(new QLabel("Destination", group));
  row->addWidget(field, 1);
  row->addWidget(browse);
  return group;
}

}  // namespace

CInstall::CInstall(QWidget* parent)
    : QDialog(parent), m_programDir(new QLineEdit(this)), m_systemDir(new QLineEdit(this)) {
  setObjectName("installDialog");
  setWindowTitle("Install Quellor");
  m_programDir->setObjectName("programDir");
  m_systemDir->setObjectName("systemDir");
  m_programDir->setMinimumWidth(360);
  auto* browseProgram = new QPushButton("Browse", this);
  auto* browseSystem = new QPushButton("Browse", this);
  browseProgram->setObjectName("browseProgramDir");
  browseSystem->setObjectName("browseSystemDir");
  // Push buttons in a QDialog are auto-default, so Enter in a text field could press Browse.
  // Switching this off leaves Enter to the OK button.
  browseProgram->setAutoDefault(false);
  browseSystem->setAutoDefault(false);
  connect(m_programDir, &QLineEdit::textChanged, this, &CInstall::ProgramDirChanged);
  connect(browseProgram, &QPushButton::clicked, this, &CInstall::OnBrowseProgramDir);
  connect(browseSystem, &QPushButton::clicked, this, &CInstall::OnBrowseSystemDir);

  auto* picture = new QLabel(this);
  picture->setObjectName("picture");
  picture->setPixmap(setup::SetupPicture());
  auto* fields = new QVBoxLayout;
  fields->addWidget(DestinationGroup("Barcode Program Files", m_programDir, browseProgram, this));
  fields->addWidget(DestinationGroup("Barcode System Files", m_systemDir, browseSystem, this));
  fields->addStretch(1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  fields->addWidget(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(picture, 0, Qt::AlignTop);
  layout->addLayout(fields, 1);
  setTabOrder(m_programDir, browseProgram);
  setTabOrder(browseProgram, m_systemDir);
  setTabOrder(m_systemDir, browseSystem);
}

bool CInstall::Run() {
  m_shownProgramDir.clear();
  m_programDir->setText(QString::fromStdString(directories.program));
  // Filled after the program field, so the stored system folder replaces whatever
  // ProgramDirChanged may have written while that field was being set.
  m_systemDir->setText(QString::fromStdString(directories.system));
  m_programDir->setFocus();
  if (exec() != QDialog::Accepted) return false;
  directories.program = setup::DestinationFolder(m_programDir->text().trimmed().toStdString());
  directories.system = setup::DestinationFolder(m_systemDir->text().trimmed().toStdString());
  return true;
}

// Called for each change of the text, typed or set by code. If the system field equals the default
// derived from the previous program text, it is moved to the default of the new text; a different
// value is taken as the user's own and kept. The previous text is therefore needed for the
// comparison and is overwritten last. A null one means there is nothing to compare with yet.
void CInstall::ProgramDirChanged(const QString& text) {
  const auto followed = [](const QString& program) {
    return QString::fromStdString(setup::DefaultSystemFilesFolder(program.trimmed().toStdString()));
  };
  if (!m_shownProgramDir.isNull() && m_systemDir->text() == followed(m_shownProgramDir)) m_systemDir->setText(followed(text));
  m_shownProgramDir = text;
}

void CInstall::OnBrowseProgramDir() { Browse(m_programDir, "Please select the target directory for the barcode utilities"); }

void CInstall::OnBrowseSystemDir() {
  Browse(m_systemDir, "Please select the target directory for the Quellor will be installed");
}

void CInstall::Browse(QLineEdit* field, const char* prompt) {
  // Setting the text fires textChanged, so a program folder picked here can move the system folder
  // just as typing does. Cancel gives an empty string and leaves the field alone.
  const QString chosen = PickDirectory(this, prompt, field->text());
  if (!chosen.isEmpty()) field->setText(chosen);
}

// The climb to an existing folder also stops at an empty path or "/", where no parent is left to
// try. The chosen path is returned as Qt gives it; Run converts it to a native folder on OK.
QString PickDirectory(QWidget* parent, const QString& prompt, const QString& start) {
  // A folder still to be made starts the picker at the nearest one that exists.
  std::string from = setup::DestinationFolder(start.trimmed().toStdString());
  while (!from.empty() && from != "/" && !setup::FolderExists(from)) from = setup::ParentFolder(from);
  QFileDialog picker(parent, "Select Directory", QString::fromStdString(from));
  picker.setObjectName("selectDirectory");
  picker.setFileMode(QFileDialog::Directory);
  picker.setOption(QFileDialog::ShowDirsOnly);
  picker.setOption(QFileDialog::DontUseNativeDialog);
  // The prompt needs a layout to go into, which is why Qt's own dialog is used instead of the
  // system's. It gets a new last row across all columns; if the layout were not a grid, the picker
  // would still work, without the prompt.
  if (auto* grid = qobject_cast<QGridLayout*>(picker.layout())) {
    auto* label = new QLabel(prompt, &picker);
    label->setObjectName("prompt");
    label->setWordWrap(true);
    grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
  }
  if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty()) return QString();
  return picker.selectedFiles().first();
}
