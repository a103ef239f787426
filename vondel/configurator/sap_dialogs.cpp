/*
 * Provides two modal dialogs, one for editing the connection settings and one for picking a device
 * type. Both work on code page 1252 bytes but show Qt text, so values are converted on the way in,
 * and edited ones are checked on the way out. Results are taken over in the accept overrides,
 * before the base class closes the dialog; Cancel bypasses them. The device names must be supplied
 * before exec, which fills the list.
 */
#include "vondel/configurator/sap_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/win32.h"
#include "vondel/data_exchange.h"
#include "vondel/library_text.h"
#include "vondel/vondel_app.h"

namespace {

// The settings and the names from SAP are code page 1252 bytes, like every request. The label
// also names the field in refusals.
QLineEdit* Edit(QFormLayout* form, QWidget* parent, const char* label, int id, const std::string& bytes) {
  // The limit of 99 characters matches the 100-byte buffer used when the settings are read,
  // terminator included, so a saved value is not cut on reloading. The object name carries the
  // numeric control id.
  auto* edit = new QLineEdit(FromLibraryBytes(bytes), parent);
  edit->setObjectName(QString::number(id));
  edit->setMaxLength(99);
  edit->setAccessibleName(label);
  form->addRow(label, edit);
  return edit;
}

QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
  // QDialog::accept is virtual, so OK reaches the override of the dialog at hand, which can refuse
  // by returning without calling the base.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// At start-up these dialogs open before their owner, the main dialog, is shown: centred over
// an owner that has no place yet they would land in the screen's top-left corner.
void CentreWhileOwnerHidden(QDialog* dialog) {
  const QWidget* owner = dialog->parentWidget();
  if (owner && owner->window()->isVisible()) return;  // centred over the owner as usual
  const QScreen* screen = dialog->screen();
  if (!screen) return;
  // The size must be settled before centring, because the position is derived from it. On a free
  // area of 1920 by 1080 at the origin, a 400 by 300 dialog lands at (760, 390).
  dialog->adjustSize();
  QRect placed(QPoint(), dialog->size());
  placed.moveCenter(screen->availableGeometry().center());
  dialog->move(placed.topLeft());
}

}  // namespace

CSapConnectionDialog::CSapConnectionDialog(SapConnectionSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
  setObjectName("117");
  setWindowTitle("SAP Connection Data");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  m_systemName = Edit(form, this, "Systemname", 179, settings.systemName);
  m_systemNumber = Edit(form, this, "Systemnumber", 180, std::to_string(settings.systemNumber));
  m_user = Edit(form, this, "User", 181, settings.user);
  m_password = Edit(form, this, "Password", 182, settings.password);
  m_password->setEchoMode(QLineEdit::Password);
  m_client = Edit(form, this, "Client", 183, settings.client);
  m_host = Edit(form, this, "Hostname", 184, settings.host);
  layout->addLayout(form);

  auto* balancing = new QGroupBox("Load Balancing", this);
  auto* balancingForm = new QFormLayout(balancing);
  m_loadBalancing = new QCheckBox("Enable Load Balancing", balancing);
  m_loadBalancing->setObjectName("207");
  // Any nonzero value shows as checked, and accepting stores it as exactly 1.
  m_loadBalancing->setChecked(settings.loadBalancing != 0);
  balancingForm->addRow(m_loadBalancing);
  m_messageServer = Edit(balancingForm, balancing, "MesageServer Hostname", 208, settings.messageServer);
  m_group = Edit(balancingForm, balancing, "Groupname", 209, settings.group);
  layout->addWidget(balancing);

  auto* routerForm = new QFormLayout();
  m_router = Edit(routerForm, this, "Router String", 185, settings.routerString);
  layout->addLayout(routerForm);
  layout->addWidget(OkCancel(this));
}

int CSapConnectionDialog::exec() {
  CentreWhileOwnerHidden(this);
  return QDialog::exec();
}

// Checks the system number first, then the texts in table order, and stops at the first refusal.
// The dialog then stays open with the offending field focused and its text selected, ready to be
// retyped.
void CSapConnectionDialog::accept() {
  auto refuse = [this](QLineEdit* edit, const std::string& message) {
    MessageBoxA(WindowHandle(this), message.c_str(), "Vondel", MB_OK | MB_ICONEXCLAMATION);
    edit->setFocus();
    edit->selectAll();
  };
  int number = 0;
  std::string message;
  // Only 0 to 99 passes, the range the connection record expects; otherwise the message shown is
  // the one ExchangeInt supplied.
  if (!ExchangeInt(m_systemNumber->text().toStdString(), 0, 99, number, message)) {
    refuse(m_systemNumber, message);
    return;
  }
  // Every field is converted before any is taken, so a refusal leaves the settings as they were.
  SapConnectionSettings taken = m_settings;
  // The pointers lead into the local copy, so fields converted before a later refusal are simply
  // dropped with it.
  const std::pair<QLineEdit*, std::string*> fields[] = {
      {m_systemName, &taken.systemName}, {m_user, &taken.user},
      {m_password, &taken.password},     {m_client, &taken.client},
      {m_host, &taken.host},             {m_messageServer, &taken.messageServer},
      {m_group, &taken.group},           {m_router, &taken.routerString}};
  for (const auto& [edit, bytes] : fields) {
    std::string refused;
    if (!ToCodePage1252Text(edit->text(), *bytes, refused)) {
      refuse(edit, "The character " + refused + " cannot be used in \"" + edit->accessibleName().toStdString() +
                       "\": SAP takes only the characters of Windows code page 1252 there.");
      return;
    }
  }
  taken.systemNumber = number;
  taken.loadBalancing = m_loadBalancing->isChecked() ? 1 : 0;
  // Taken over in one step, before the base class ends exec with the accepted result.
  m_settings = taken;
  QDialog::accept();
}

CSAPDeviceSelectDialog::CSAPDeviceSelectDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("118");
  setWindowTitle("Select a Device Type");
  auto* layout = new QVBoxLayout(this);
  m_list = new QListWidget(this);
  m_list->setObjectName("185");
  layout->addWidget(m_list);
  layout->addWidget(OkCancel(this));
  // A double click acts like OK. The lambda calls this class's accept, so the selection is stored
  // before the dialog closes.
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

// Appends, so several calls add up and duplicates are kept. Names added while the dialog is open
// do not appear until the next exec.
void CSAPDeviceSelectDialog::SetDeviceTypes(const std::vector<std::string>& names) {
  m_names.insert(m_names.end(), names.begin(), names.end());
}

int CSAPDeviceSelectDialog::exec() {
  OnInitDialog();
  CentreWhileOwnerHidden(this);
  return QDialog::exec();
}

void CSAPDeviceSelectDialog::OnInitDialog() {
  // Clearing first keeps a second exec from listing the names twice, since they stay in m_names.
  m_list->clear();
  for (const std::string& name : OrderDeviceTypes(m_names)) {
    auto* item = new QListWidgetItem(FromLibraryBytes(name), m_list);
    // Keeping the raw bytes beside the displayed text lets accept return the name without
    // converting it back from Unicode.
    item->setData(Qt::UserRole, QByteArray::fromStdString(name));  // the name as SAP sent it
  }
}

void CSAPDeviceSelectDialog::accept() {
  QListWidgetItem* item = m_list->currentItem();
  // A current item need not be selected, so both are checked. With nothing selected the dialog
  // still closes as accepted and the result is empty, which callers must expect. Cancel leaves the
  // previous value in place.
  m_selected = item && item->isSelected() ? item->data(Qt::UserRole).toByteArray().toStdString() : std::string();
  QDialog::accept();
}
