// The main window of the test program: the parameters of one symbol, its request text, the
// preview drawn by the library, printing, the default profile, and the configurator's place.
#pragma once

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

#include "platform/win32/spooler.h"
#include "vondel/configurator/named_code.h"
#include "vondel/configurator/sap_connection.h"
#include "vondel/request_builder.h"
#include "vondel/test_settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPrinter;
class QPushButton;
class QTabBar;
class CBarcodeTreeCtrl;
class RfcConnectionRecord;
class CMaxicodeDlg;


// The preview field: shows the last image the library drew; painting never prints.
class CPreviewField : public QWidget {
  Q_OBJECT
 public:
  explicit CPreviewField(QWidget* parent = nullptr);
  void SetImage(const QImage& image);
  const QImage& Image() const { return m_image; }
  QSize sizeHint() const override { return QSize(kWidth, kHeight); }
  static constexpr int kWidth = 560;
  static constexpr int kHeight = 260;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_image;
};

class CTestData : public QDialog, public INamedCodeHost {
  Q_OBJECT
 public:
  explicit CTestData(QWidget* parent = nullptr);
  ~CTestData() override;

  int exec() override;
  void reject() override;
  void OnInitDialog();

  virtual void UpdatePreview();
  virtual void DrawPreview();
  virtual void LoadFactoryDefaults();
  virtual void LoadProfile();
  virtual void SaveProfile();

  // Controls into the members (false, with a message box, when a value is refused; the members
  // then keep their values) or the members into the controls.
  bool DoDataExchange(bool saveAndValidate);

  std::string GetParameterString() const;
  void ShowNamedCode(INamedCode* node, const std::string& codeName, const std::string& configName) override;
  std::string CurrentParameters() const override { return GetParameterString(); }
  void NamesChanged() override;
  void ApplyDeviceParameters(const std::string& list);
  void EnableSymbologyControls(bool changed);
  void ShowWidthControls();
  // Fills the tree with the configurations (view 2) or the definitions (view 3).
  void ShowTreeView(int view);
  CBarcodeTreeCtrl* TreeControl() const { return m_tree; }

  // The SAP connection settings, read at construction.
  void OnSapConnection();
  void SaveSapConnection();
  // The process's connection record, filled from the settings.
  RfcConnectionRecord& GetSapConnection();
  void OnExportToSap();
  const std::string& GetSapClient() const { return m_sap.client; }
  const std::string& GetSapHost() const { return m_sap.host; }
  const std::string& GetSapUser() const { return m_sap.user; }
  const std::string& GetSapPassword() const { return m_sap.password; }
  const std::string& GetSapSystemName() const { return m_sap.systemName; }
  const std::string& GetSapRouterString() const { return m_sap.routerString; }
  const std::string& GetSapMessageServer() const { return m_sap.messageServer; }
  const std::string& GetSapGroup() const { return m_sap.group; }
  int GetSapSystemNumber() const { return m_sap.systemNumber; }
  int GetSapLoadBalancing() const { return m_sap.loadBalancing; }
  void SetSapClient(const std::string& v) { m_sap.client = v; }
  void SetSapHost(const std::string& v) { m_sap.host = v; }
  void SetSapUser(const std::string& v) { m_sap.user = v; }
  void SetSapPassword(const std::string& v) { m_sap.password = v; }
  void SetSapSystemName(const std::string& v) { m_sap.systemName = v; }
  void SetSapRouterString(const std::string& v) { m_sap.routerString = v; }
  void SetSapMessageServer(const std::string& v) { m_sap.messageServer = v; }
  void SetSapGroup(const std::string& v) { m_sap.group = v; }
  void SetSapSystemNumber(int v) { m_sap.systemNumber = v; }
  void SetSapLoadBalancing(int v) { m_sap.loadBalancing = v; }
  void SetLibraryPath(const std::string& path);

  // Handlers of the buttons.
  void OnPrint();
  void OnDisplay();
  void OnLoadFromProfile();
  void OnSaveToProfile();
  void OnFactoryDefaults();

  // Sets up the printer for "Print" as the user chooses; false = cancelled. The default shows
  // the print dialog; tests put their own. A name put into `printerName` stands for the
  // printer's own: Qt takes only the names of printers it can reach. Options put into
  // `cupsOptions` are taken with those Qt's dialog keeps in the printer's print engine (which
  // holds them only for a printer Qt can reach).
  std::function<bool(QPrinter& printer, std::string& printerName, QuellorPrintOptions& cupsOptions)> choosePrinter;
  // Called whenever a printer is chosen in the print dialog (a test's choosePrinter does as the
  // dialog does): the printer's page starts from the orientation the printer saved, and its
  // copies from the number it saved.
  void PrinterChosen(QPrinter& printer, const std::string& name);

  TestSettings& Settings() { return m_settings; }
  const QImage& PreviewImage() const;
  CMaxicodeDlg* MaxicodeDialog() const { return m_maxicode; }
  bool ConfiguratorShown() const { return m_configuratorShown; }

 private:
  void BuildControls();
  void Refresh();
  void OnSymbologyChanged();
  void OnCheckClicked(bool annotation);
  void OnEnforceClicked();
  void PlaceMaxicodeDialog();
  // The refusal box for a field's value: it names the field and is owned by this dialog.
  void Refuse(QWidget* field, const char* label, const std::string& message);
  void SetResponse(const std::string& response);
  void ShowRenderTexts();
  QWidget* Control(int id) const;
  void BuildStartTree();
  void ForgetNamedCode();
  // The title names the shown code and its configuration as they are called now.
  void SetNamedCodeTitle(const std::string& codeName, const std::string& configName);
  // The parameter string the dialog would show for a named code's list.
  std::string ParametersFor(const std::string& list) const;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Qt's print dialog; `offline`: the print service does not answer and is kept out of it.
  bool ChoosePrinterWithDialog(QPrinter& printer, bool offline);

  TestSettings m_settings;
  std::string m_parameterView, m_hexView, m_response, m_libraryPath;
  CMaxicodeDlg* m_maxicode = nullptr;
  SapConnectionSettings m_sap;
  NamedCodeState m_namedCodeState;
  INamedCode* m_namedCode = nullptr;
  std::string m_codeName, m_configName;
  bool m_filling = false;
  bool m_refusing = false;  // a refusal box is open
  bool m_configuratorShown = false;

  QComboBox *m_symbology, *m_xUnit, *m_yUnit, *m_dme, *m_rotation, *m_security, *m_ratio, *m_dmf, *m_dmc;
  QLineEdit *m_width, *m_height, *m_data, *m_narrow, *m_parameters, *m_path, *m_response147, *m_ads,
      *m_rows, *m_columns, *m_margin, *m_hex, *m_fnc1, *m_adb, *m_x, *m_y, *m_title, *m_dpi;
  QCheckBox *m_check, *m_annotate, *m_enforce, *m_xAbs, *m_xOn, *m_yAbs, *m_yOn, *m_killBlanks;
  QGroupBox* m_widthGroup;
  CPreviewField* m_preview;
  CBarcodeTreeCtrl* m_tree;
  QTabBar* m_tabs;
  QWidget* m_configurator;
  QMenuBar* m_menu;
};

// The one main dialog, for the configurator's nodes.
extern CTestData* MainTestDialog;
