// "SAP Connection Data" and "Select a Device Type".
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "vondel/configurator/sap_connection.h"

class QCheckBox;
class QLineEdit;
class QListWidget;

class CSapConnectionDialog : public QDialog {
  Q_OBJECT
 public:
  // Shows the settings; on OK, when the system number passes, they take the fields.
  CSapConnectionDialog(SapConnectionSettings& settings, QWidget* parent);
  int exec() override;
  void accept() override;

 private:
  SapConnectionSettings& m_settings;
  QLineEdit *m_systemName, *m_systemNumber, *m_user, *m_password, *m_client, *m_host, *m_messageServer, *m_group,
      *m_router;
  QCheckBox* m_loadBalancing;
};

class CSAPDeviceSelectDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CSAPDeviceSelectDialog(QWidget* parent);
  // Appends the names to those the dialog lists; before it runs.
  void SetDeviceTypes(const std::vector<std::string>& names);
  int exec() override;
  void OnInitDialog();
  void accept() override;  // OK, or a double click in the list
  const std::string& SelectedName() const { return m_selected; }

 private:
  std::vector<std::string> m_names;
  QListWidget* m_list;
  std::string m_selected;
};
