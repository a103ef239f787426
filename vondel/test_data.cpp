#include "vondel/test_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/symbology_table.h"
#include "common/translate.h"
#include "platform/win32.h"
#include "vondel/code_page_1252.h"
#include "vondel/configurator/barcode_tree_ctrl.h"
#include "vondel/configurator/config_text.h"
#include "vondel/configurator/rfc_connection.h"
#include "vondel/configurator/sap_dialogs.h"
#include "vondel/configurator/sap_export.h"
#include "vondel/configurator/sap_import.h"
#include "vondel/configurator/tree_images.h"
#include "vondel/configurator/tree_model.h"
#include "vondel/data_exchange.h"
#include "vondel/defaults_profile.h"
#include "vondel/library_binding.h"
#include "vondel/library_text.h"
#include "vondel/settings_range.h"
#include "vondel/small_dialogs.h"
#include "vondel/test_print.h"
#include "vondel/vondel_app.h"

CTestData* MainTestDialog = nullptr;

namespace {

constexpr int kMenuSapConnection = 32776;
constexpr int kMenuAbout = 57664;
constexpr int kConfiguratorWidth = 180;

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Text210(int id) { return QString::fromLocal8Bit(TheTranslator().GetText(210, id)); }

template <typename W>
W* Named(W* widget, int id) {
  widget->setObjectName(QString::number(id));
  return widget;
}

QComboBox* ListBox(QWidget* parent, int id, const char* const* items, int count, bool editable = false) {
  auto* box = Named(new QComboBox(parent), id);
  for (int i = 0; i < count; ++i) box->addItem(items[i]);
  box->setEditable(editable);
  return box;
}

int IndexOfText(QComboBox* box, const std::string& text) {
  return box->findText(Q(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

}  // namespace

CPreviewField::CPreviewField(QWidget* parent) : QWidget(parent) {
  setObjectName("135");
  setFixedSize(kWidth, kHeight);
  setAutoFillBackground(false);
}

void CPreviewField::SetImage(const QImage& image) {
  m_image = image;
  update();
}

void CPreviewField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (!m_image.isNull()) painter.drawImage(0, 0, m_image);
}

CTestData::CTestData(QWidget* parent) : QDialog(parent), m_sap(LoadSapConnectionSettings()) {
  setWindowTitle("Configure Barcodes");
  BuildControls();
}

CTestData::~CTestData() {
  delete m_maxicode;
  if (MainTestDialog == this) {
    MainTestDialog = nullptr;
    ChooseDeviceType = nullptr;
  }
  if (NamedCodeHost == this) NamedCodeHost = nullptr;
  if (ConfigMessageOwner == WindowHandle(this)) ConfigMessageOwner = nullptr;
}

QWidget* CTestData::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void CTestData::BuildControls() {
  auto* outer = new QHBoxLayout(this);
  m_menu = new QMenuBar(this);
  QMenu* file = m_menu->addMenu("&File");
  file->addAction("E&xit", this, [this] { reject(); });
  QMenu* sap = m_menu->addMenu("&SAP");
  QAction* connection = sap->addAction("&Connection...");
  connection->setObjectName(QString::number(kMenuSapConnection));
  connect(connection, &QAction::triggered, this, [this] { OnSapConnection(); });
  QMenu* help = m_menu->addMenu("&Help");
  QAction* about = help->addAction("&About Vondel...");
  about->setObjectName(QString::number(kMenuAbout));
  connect(about, &QAction::triggered, this, [this] {
    if (TheApp) TheApp->OnAppAbout(this);
    else CAboutDlg(this).exec();
  });
  outer->setMenuBar(m_menu);

  // Parameters.
  auto* left = new QGridLayout();
  int row = 0;
  auto addRow = [&](const char* label, QWidget* w) {
    left->addWidget(new QLabel(label, this), row, 0);
    left->addWidget(w, row++, 1);
  };
  m_symbology = ListBox(this, 103, kSymbologyList, CountOf(kSymbologyList));
  addRow("Barcode", m_symbology);
  m_data = Named(new QLineEdit(this), 102);
  addRow("Test data", m_data);
  m_height = Named(new QLineEdit(this), 106);
  addRow("Height", m_height);
  m_narrow = Named(new QLineEdit(this), 150);
  addRow("Width of sm. bar", m_narrow);
  m_enforce = Named(new QCheckBox("Enforce absolute width of barcode", this), 143);
  left->addWidget(m_enforce, row++, 0, 1, 2);
  m_widthGroup = Named(new QGroupBox(this), 146);
  auto* widthLayout = new QHBoxLayout(m_widthGroup);
  widthLayout->addWidget(Named(new QLabel("Width", this), 144));
  m_width = Named(new QLineEdit(this), 105);
  widthLayout->addWidget(m_width);
  widthLayout->addWidget(Named(new QLabel("(request units)", this), 145));
  left->addWidget(m_widthGroup, row++, 0, 1, 2);
  m_check = Named(new QCheckBox("With checksum", this), 116);
  m_annotate = Named(new QCheckBox("Annotate", this), 115);
  auto* checks = new QHBoxLayout();
  checks->addWidget(m_check);
  checks->addWidget(m_annotate, 1);
  left->addLayout(checks, row++, 0, 1, 2);
  m_ratio = ListBox(this, 104, kRatioItems, CountOf(kRatioItems));
  addRow("Ratio", m_ratio);
  m_ads = Named(new QLineEdit(this), 152);
  addRow("Extra dots for gap", m_ads);
  m_adb = Named(new QLineEdit(this), 153);
  addRow("Extra dots for bar", m_adb);
  m_rotation = ListBox(this, 148, kRotationItems, CountOf(kRotationItems));
  addRow("Rotation", m_rotation);
  m_security = ListBox(this, 149, kSecurityItems, CountOf(kSecurityItems));
  addRow("PDF417 security", m_security);
  m_rows = Named(new QLineEdit(this), 155);
  addRow("PDF417 rows", m_rows);
  m_columns = Named(new QLineEdit(this), 156);
  addRow("PDF417 columns", m_columns);
  m_dme = ListBox(this, 157, kDmeItems, CountOf(kDmeItems));
  addRow("Encodation", m_dme);
  m_dmf = ListBox(this, 158, kDmfItems, CountOf(kDmfItems));
  addRow("Format", m_dmf);
  m_margin = Named(new QLineEdit(this), 161);
  addRow("Margin", m_margin);
  m_dmc = ListBox(this, 160, kDmcItems, CountOf(kDmcItems), true);
  addRow("Control Char.", m_dmc);
  m_fnc1 = Named(new QLineEdit(this), 167);
  addRow("FNC1", m_fnc1);
  m_xOn = Named(new QCheckBox("X =", this), 171);
  m_x = Named(new QLineEdit(this), 172);
  m_xUnit = ListBox(this, 174, kUnitItemsX, CountOf(kUnitItemsX));
  m_xAbs = Named(new QCheckBox("Abs", this), 176);
  // The value, its unit and "Abs" share the value column, so the column of every other value
  // is no wider than the unit lists need and the dialog fits a 1280 pixel screen.
  auto addPosition = [&](QCheckBox* on, QLineEdit* value, QComboBox* unit, QCheckBox* absolute) {
    auto* line = new QHBoxLayout();
    value->setFixedWidth(value->fontMetrics().horizontalAdvance(QString(6, QLatin1Char('0'))) + 16);
    line->addWidget(value);
    line->addWidget(unit, 1);
    line->addWidget(absolute);
    left->addWidget(on, row, 0);
    left->addLayout(line, row++, 1);
  };
  addPosition(m_xOn, m_x, m_xUnit, m_xAbs);
  m_yOn = Named(new QCheckBox("Y =", this), 170);
  m_y = Named(new QLineEdit(this), 173);
  m_yUnit = ListBox(this, 175, kUnitItemsY, CountOf(kUnitItemsY));
  m_yAbs = Named(new QCheckBox("Abs", this), 177);
  addPosition(m_yOn, m_y, m_yUnit, m_yAbs);
  m_dpi = Named(new QLineEdit(this), 212);
  addRow("Common DPI", m_dpi);
  m_killBlanks = Named(new QCheckBox("Kill blanks", this), 213);
  left->addWidget(m_killBlanks, row++, 0, 1, 2);

  // Request, preview and answer.
  auto* middle = new QVBoxLayout();
  m_title = Named(new QLineEdit(this), 187);
  m_title->setReadOnly(true);
  middle->addWidget(m_title);
  m_parameters = Named(new QLineEdit(this), 132);
  m_parameters->setReadOnly(true);
  middle->addWidget(m_parameters);
  m_hex = Named(new QLineEdit(this), 134);
  m_hex->setReadOnly(true);
  middle->addWidget(m_hex);
  m_preview = new CPreviewField(this);
  middle->addWidget(m_preview);
  m_response147 = Named(new QLineEdit(this), 147);
  m_response147->setReadOnly(true);
  middle->addWidget(m_response147);
  auto* pathRow = new QHBoxLayout();
  pathRow->addWidget(new QLabel("Storage location", this));
  m_path = Named(new QLineEdit(this), 138);
  m_path->setReadOnly(true);
  pathRow->addWidget(m_path);
  middle->addLayout(pathRow);
  auto* buttons = new QHBoxLayout();
  const struct {
    int id;
    const char* text;
    void (CTestData::*handler)();
  } buttonTable[] = {{114, "Display", &CTestData::OnDisplay},
                     {112, "Print", &CTestData::OnPrint},
                     {133, "Load from profile", &CTestData::OnLoadFromProfile},
                     {136, "Save to profile", &CTestData::OnSaveToProfile},
                     {137, "Factory defaults", &CTestData::OnFactoryDefaults}};
  for (const auto& b : buttonTable) {
    auto* button = Named(new QPushButton(b.text, this), b.id);
    button->setAutoDefault(false);
    if (b.id == 114) button->setDefault(true);
    connect(button, &QPushButton::clicked, this, [this, h = b.handler] { (this->*h)(); });
    buttons->addWidget(button);
  }
  auto* exitButton = Named(new QPushButton("Exit", this), 2);
  exitButton->setAutoDefault(false);
  connect(exitButton, &QPushButton::clicked, this, [this] { reject(); });
  buttons->addWidget(exitButton);
  middle->addLayout(buttons);

  // The configurator's place: its tree, its views and the export.
  m_configurator = new QWidget(this);
  m_configurator->setMinimumWidth(kConfiguratorWidth + 60);
  auto* right = new QVBoxLayout(m_configurator);
  right->setContentsMargins(0, 0, 0, 0);  // the dialog's own margin and spacing frame it
  m_tabs = Named(new QTabBar(m_configurator), 168);
  right->addWidget(m_tabs);
  m_tree = new CBarcodeTreeCtrl(m_configurator);
  right->addWidget(m_tree);
  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (CTreeElement* node = CBarcodeTreeCtrl::GetElement(item)) node->OnSelect();
  });
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* item) {
    if (CTreeElement* node = CBarcodeTreeCtrl::GetElement(item)) node->OnDoubleClick();
  });
  auto* exportButton = Named(new QPushButton("Export to SAP", m_configurator), 192);
  exportButton->setAutoDefault(false);
  connect(exportButton, &QPushButton::clicked, this, [this] { OnExportToSap(); });
  right->addWidget(exportButton);
  auto* warning = Named(new QLabel("Do not export to a production system! Export to your test or integration system, "
                                   "test your system and transport the device type to your production system.",
                                   m_configurator),
                        206);
  warning->setWordWrap(true);
  right->addWidget(warning);
  auto* hidden = Named(new QPushButton(m_configurator), 178);
  hidden->hide();
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
    if (!m_filling && index >= 0) ShowTreeView(m_tabs->tabData(index).toInt());
  });

  outer->addLayout(left);
  outer->addLayout(middle);
  outer->addWidget(m_configurator);

  // Changes of the controls.
  connect(m_symbology, &QComboBox::activated, this, [this] { OnSymbologyChanged(); });
  connect(m_xOn, &QCheckBox::clicked, this, [this] { OnSymbologyChanged(); });
  connect(m_yOn, &QCheckBox::clicked, this, [this] { OnSymbologyChanged(); });
  connect(m_check, &QCheckBox::clicked, this, [this] { OnCheckClicked(false); });
  connect(m_annotate, &QCheckBox::clicked, this, [this] { OnCheckClicked(true); });
  connect(m_enforce, &QCheckBox::clicked, this, [this] { OnEnforceClicked(); });
  // A number being typed ("", "-") is no value yet: it is left alone until it is finished,
  // and refused only when the user leaves the field or uses it with it unfinished.
  for (QLineEdit* edit : {m_width, m_height, m_narrow, m_ads, m_rows, m_columns, m_x, m_y, m_dpi}) {
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
      if (!IsUnfinishedNumber(text.toStdString())) Refresh();
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
      if (!m_filling && !m_refusing && IsUnfinishedNumber(edit->text().toStdString())) Refresh();
    });
  }
  for (QLineEdit* edit : {m_data, m_margin, m_fnc1})
    connect(edit, &QLineEdit::textEdited, this, [this] { Refresh(); });
  for (QComboBox* box : {m_ratio, m_rotation, m_security, m_dme, m_dmf, m_dmc, m_xUnit, m_yUnit})
    connect(box, &QComboBox::activated, this, [this] { Refresh(); });
  connect(m_dmc->lineEdit(), &QLineEdit::textEdited, this, [this] { Refresh(); });
  for (QCheckBox* box : {m_xAbs, m_yAbs, m_killBlanks})
    connect(box, &QCheckBox::clicked, this, [this] { Refresh(); });
}

int CTestData::exec() {
  OnInitDialog();
  return QDialog::exec();
}

void CTestData::reject() {
  // The configurator's tree lives only in this program: changes would be lost unasked.
  if (m_configuratorShown && CurrentTreeList && CurrentTreeList->HasChanges() &&
      MessageBoxA(WindowHandle(this), TheTranslator().GetText(210, 60), TheTranslator().GetText(210, 61),
                  MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES)
    return;
  done(kDialogCancel);
}

void CTestData::OnInitDialog() {
  LoadFactoryDefaults();
  LoadProfile();
  EnableSymbologyControls(false);
  DoDataExchange(false);

  QFont titleFont("Sans Serif", 12);
  titleFont.setBold(true);
  m_title->setFont(titleFont);
  MainTestDialog = this;
  NamedCodeHost = this;
  ConfigMessageOwner = WindowHandle(this);
  ChooseDeviceType = [this](const std::vector<std::string>& names, std::string& chosen) {
    CSAPDeviceSelectDialog dialog(this);
    dialog.SetDeviceTypes(names);
    if (dialog.exec() != QDialog::Accepted) return false;
    chosen = dialog.SelectedName();
    return true;
  };

  static const int kBitmaps[] = {110, 116, 111, 109, 112, 114, 113, 115, 117, 118};
  TreeImageMap.clear();
  std::vector<QIcon> images;
  for (int i = 0; i < CountOf(kBitmaps); ++i) {
    TreeImageMap[kBitmaps[i]] = i;
    images.push_back(TreeBitmap(kBitmaps[i]));
  }
  m_tree->SetImages(images);
  ForgetNamedCode();
  m_tree->DeleteAllItems();
  SetCurrentTreeList(OpenConfigFile(true));

  const bool wasShown = m_configuratorShown || !m_configurator->isHidden();
  m_configuratorShown = (TheBinding().libraryFeatureFlags & kFeatureConfigurator) != 0 && StartMode != 2;
  if (StartMode == 2) m_settings.title.clear();
  if (m_configuratorShown) {
    if (!CurrentTreeList) BuildStartTree();
    m_filling = true;
    while (m_tabs->count() > 0) m_tabs->removeTab(0);
    m_tabs->addTab(images[TreeImageMap[112]], Text210(11));
    m_tabs->setTabData(0, 3);
    m_tabs->addTab(images[TreeImageMap[110]], Text210(12));
    m_tabs->setTabData(1, 2);
    m_tabs->setCurrentIndex(1);
    // Two short tabs: the column is made wide enough to show both labels whole.
    m_tabs->setMinimumWidth(m_tabs->sizeHint().width());
    m_configurator->setMinimumWidth(
        std::max(kConfiguratorWidth + 60, m_configurator->layout()->totalMinimumSize().width()));
    m_filling = false;
    m_configurator->setEnabled(true);
    m_configurator->show();
    ShowTreeView(2);
  } else {
    m_configurator->setEnabled(false);
    m_configurator->hide();
    if (wasShown) resize(std::max(width() - kConfiguratorWidth, minimumSizeHint().width()), height());
  }
  DoDataExchange(false);
  if (StartMode == 2 && m_menu) {
    delete m_menu;
    m_menu = nullptr;
  } else if (m_menu) {
    if (auto* sap = m_menu->findChild<QAction*>(QString::number(kMenuSapConnection))) sap->setEnabled(StartMode != 2);
  }
  // The dialog opens with the symbol of its settings in the preview, as its first paint would
  // draw it; painting itself only shows the last picture.
  DrawPreview();
}

void CTestData::BuildStartTree() {
  const std::string parameters = GetParameterString();
  if (StartMode != 0) {
    SetCurrentTreeList(CreateDefaultTree(parameters));
    return;
  }
  for (;;) {
    OnSapConnection();
    if (SetCurrentTreeList(CreateTreeFromSap(GetSapConnection(), m_tree, parameters))) {
      SaveSapConnection();
      return;
    }
    const std::string message = FormatText(210, 9, GetSapConnection().GetLastErrorText());
    if (MessageBoxA(WindowHandle(this), message.c_str(), TheTranslator().GetText(210, 10), MB_RETRYCANCEL | MB_ICONSTOP) !=
        IDRETRY) {
      SetCurrentTreeList(CreateDefaultTree(parameters));
      return;
    }
  }
}

void CTestData::ShowTreeView(int view) {
  m_tree->DeleteAllItems();
  if (!CurrentTreeList) return;
  if (view == 2) {
    CurrentTreeList->InsertConfigsIntoTree(m_tree, nullptr);
    CurrentTreeList->RefreshTree(m_tree);  // the icons of what was edited meanwhile
  } else if (view == 3) {
    const int image = TreeImageIndex(kBitmapDefinitionsRoot);
    TreeItem root = m_tree->InsertItem(nullptr, Text210(7).toStdString(), image, image, nullptr);
    CurrentTreeList->InsertDefinitionsIntoTree(m_tree, root);
    m_tree->ItemOf(root)->setExpanded(true);
  }
}

void CTestData::contextMenuEvent(QContextMenuEvent* event) {
  if (m_configuratorShown && m_tree->isVisible() &&
      m_tree->rect().contains(m_tree->mapFromGlobal(event->globalPos()))) {
    m_tree->ShowContextMenu(this, event->globalPos());
    return;
  }
  QDialog::contextMenuEvent(event);
}

void CTestData::OnSapConnection() {
  CSapConnectionDialog dialog(m_sap, this);
  dialog.exec();
}

void CTestData::SaveSapConnection() { SaveSapConnectionSettings(m_sap); }

RfcConnectionRecord& CTestData::GetSapConnection() {
  FillRfcConnectionRecord(m_sap, TheRfcConnection());
  return TheRfcConnection();
}

void CTestData::OnExportToSap() {
  if (!CurrentTreeList) return;
  ExportTreeToSap(*CurrentTreeList, GetSapConnection(), WindowHandle(this));
  CurrentTreeList->RefreshTree(m_tree);
}

void CTestData::SetLibraryPath(const std::string& path) {
  m_libraryPath = path;
  m_path->setText(Q(path));
}

void CTestData::LoadFactoryDefaults() { ::LoadFactoryDefaults(m_settings); }
void CTestData::LoadProfile() { ::LoadProfile(m_settings); }
void CTestData::SaveProfile() { ::SaveProfile(m_settings); }

std::string CTestData::GetParameterString() const {
  return BuildRequestParameters(m_settings, TheBinding().libraryFeatureFlags);
}

bool CTestData::DoDataExchange(bool saveAndValidate) {
  TestSettings& m = m_settings;
  if (!saveAndValidate) {
    m_filling = true;
    m_width->setText(QString::number(m.B));
    m_height->setText(QString::number(m.H));
    m_symbology->setCurrentIndex(IndexOfText(m_symbology, m.symbology));
    if (m_data->text() != FromLibraryBytes(m.testData)) m_data->setText(FromLibraryBytes(m.testData));
    m_check->setChecked(m.P != 0);
    m_annotate->setChecked(m.A != 0);
    m_narrow->setText(QString::number(m.S1));
    m_parameters->setText(FromLibraryBytes(m_parameterView));
    m_path->setText(Q(m_libraryPath));
    m_enforce->setChecked(m.enforceWidth != 0);
    m_rotation->setCurrentIndex(m.R);
    m_security->setCurrentIndex(m.SEC);
    m_ads->setText(QString::number(m.ADS));
    m_rows->setText(QString::number(m.FR));
    m_columns->setText(QString::number(m.FC));
    m_ratio->setCurrentIndex(m.ratioIndex);
    m_dmf->setCurrentIndex(IndexOfText(m_dmf, m.DMF));
    m_margin->setText(FromLibraryBytes(m.DMM));
    m_dmc->setEditText(FromLibraryBytes(m.DMC));
    m_hex->setText(Q(m_hexView));
    m_fnc1->setText(FromLibraryBytes(m.F1));
    m_adb->setText(QString::number(m.ADB));
    m_x->setText(QString::number(m.xValue));
    m_xAbs->setChecked(m.xAbsolute != 0);
    m_xOn->setChecked(m.xOn != 0);
    m_y->setText(QString::number(m.yValue));
    m_yAbs->setChecked(m.yAbsolute != 0);
    m_yOn->setChecked(m.yOn != 0);
    m_title->setText(Q(m.title));
    m_dpi->setText(QString::number(m.I));
    m_killBlanks->setChecked(m.KB != 0);
    m_xUnit->setCurrentIndex(m.xUnit);
    m_yUnit->setCurrentIndex(m.yUnit);
    m_dme->setCurrentIndex(m.dmeIndex);
    SetResponse(m_response);
    for (const auto& [id, enabled] : SymbologyControlStates(m)) {
      if (QWidget* w = Control(id)) w->setEnabled(enabled);
    }
    ShowWidthControls();
    m_filling = false;
    return true;
  }

  // Every field is checked before any member changes. A disabled control is not the user's to
  // change: its member keeps the value it has.
  TestSettings t = m;
  std::string message;
  QWidget* refused = nullptr;
  const char* refusedLabel = "";
  auto live = [&](QWidget* w) { return !refused && w->isEnabledTo(this); };
  auto refuse = [&](QWidget* w, const char* label) {
    refused = w;
    refusedLabel = label;
  };
  auto intField = [&](QLineEdit* edit, const char* label, int& value, int low = INT_MIN, int high = INT_MAX) {
    if (live(edit) && !ExchangeInt(edit->text().toStdString(), low, high, value, message)) refuse(edit, label);
  };
  auto unsignedField = [&](QLineEdit* edit, const char* label, unsigned& value) {
    if (live(edit) && !ExchangeUnsigned(edit->text().toStdString(), value, message)) refuse(edit, label);
  };
  auto indexOf = [&](QComboBox* box, int& index) {
    if (live(box)) index = box->currentIndex();
  };
  auto checked = [&](QCheckBox* box, int& value) {
    if (live(box)) value = box->isChecked() ? 1 : 0;
  };
  // Text goes to the library as code page 1252; what that cannot carry is refused.
  auto textField = [&](QWidget* w, const QString& text, const char* label, std::string& value) {
    if (live(w) && !ToLibraryBytes(text, value, message)) refuse(w, label);
  };
  std::string fnc1 = t.F1;
  intField(m_width, "Width", t.B);
  intField(m_height, "Height", t.H);
  if (m_symbology->currentIndex() >= 0) t.symbology = m_symbology->currentText().toStdString();
  textField(m_data, m_data->text(), "Test data", t.testData);
  checked(m_check, t.P);
  checked(m_annotate, t.A);
  intField(m_narrow, "Width of sm. bar", t.S1);
  checked(m_enforce, t.enforceWidth);
  indexOf(m_rotation, t.R);
  indexOf(m_security, t.SEC);
  intField(m_ads, "Extra dots for gap", t.ADS);
  intField(m_rows, "PDF417 rows", t.FR, 0, kMaxRows);
  intField(m_columns, "PDF417 columns", t.FC, 0, kMaxColumns);
  indexOf(m_ratio, t.ratioIndex);
  if (live(m_dmf) && m_dmf->currentIndex() >= 0) t.DMF = m_dmf->currentText().toStdString();
  textField(m_margin, m_margin->text(), "Margin", t.DMM);
  textField(m_dmc, m_dmc->currentText(), "Control Char.", t.DMC);
  textField(m_fnc1, m_fnc1->text(), "FNC1", fnc1);
  if (live(m_fnc1) && !ExchangeText(fnc1, kMaxFnc1Chars, t.F1, message)) refuse(m_fnc1, "FNC1");
  unsignedField(m_adb, "Extra dots for bar", t.ADB);
  intField(m_x, "X", t.xValue);
  checked(m_xAbs, t.xAbsolute);
  checked(m_xOn, t.xOn);
  intField(m_y, "Y", t.yValue);
  checked(m_yAbs, t.yAbsolute);
  checked(m_yOn, t.yOn);
  unsignedField(m_dpi, "Common DPI", t.I);
  checked(m_killBlanks, t.KB);
  indexOf(m_xUnit, t.xUnit);
  indexOf(m_yUnit, t.yUnit);
  indexOf(m_dme, t.dmeIndex);
  if (refused) {
    Refuse(refused, refusedLabel, message);
    return false;
  }
  m = t;
  return true;
}

void CTestData::Refuse(QWidget* field, const char* label, const std::string& message) {
  const std::string text = std::string(label) + ": " + message;
  m_refusing = true;
  MessageBoxA(WindowHandle(this), text.c_str(), "Vondel", MB_OK | MB_ICONEXCLAMATION);
  m_refusing = false;
  field->setFocus();
}

void CTestData::SetResponse(const std::string& response) {
  m_response = response;
  m_response147->setText(FromLibraryBytes(response));
  m_response147->setCursorPosition(0);  // a long answer shows its beginning
  m_response147->setEnabled(!response.empty());
  m_response147->setStyleSheet(response.empty() ? QString()
                                                : "QLineEdit { color: white; background-color: rgb(255, 0, 40); }");
}

void CTestData::ShowRenderTexts() {
  m_parameters->setText(FromLibraryBytes(m_parameterView));
  m_hex->setText(Q(m_hexView));
  SetResponse(m_response);
}

void CTestData::ShowWidthControls() {
  const bool on = WidthControlsVisible(m_settings);
  for (int id : {105, 144, 145}) {
    if (QWidget* w = Control(id)) w->setVisible(on);
  }
  m_widthGroup->setTitle(Text210(on ? 19 : 20));
}

void CTestData::EnableSymbologyControls(bool changed) {
  if (changed) ApplySymbologyChange(m_settings, m_check->isEnabled(), m_annotate->isEnabled());
  for (const auto& [id, enabled] : SymbologyControlStates(m_settings)) {
    if (QWidget* w = Control(id)) w->setEnabled(enabled);
  }
}

void CTestData::DrawPreview() {
  if (!m_preview) return;
  ::PreviewImage image;
  RenderResult r = RenderPreview(m_settings, TheBinding().libraryFeatureFlags, CPreviewField::kWidth,
                                 CPreviewField::kHeight, image);
  QImage picture(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                 QImage::Format_RGB32);
  m_preview->SetImage(picture.copy());
  m_parameterView = r.parameterView;
  m_hexView = r.hexView;
  m_response = r.response;
  ShowRenderTexts();
}

const QImage& CTestData::PreviewImage() const { return m_preview->Image(); }

void CTestData::UpdatePreview() {
  if (SymbologyIdFromName(m_settings.symbology.c_str()) == 45) {
    if (!m_maxicode) {
      // Owned by this dialog: it takes input while this one runs modally and stays above it.
      m_maxicode = new CMaxicodeDlg(m_settings.maxicode, this);
      m_maxicode->SetOwner(this);
      m_settings.maxicodeDialogExists = true;
      PlaceMaxicodeDialog();
    }
    m_maxicode->show();
  } else if (m_maxicode) {
    m_maxicode->hide();
  }
  update();
  DrawPreview();
  if (m_namedCode) {
    // Every change goes back to the code; the parameters it was shown with are no change.
    m_namedCode->SetEditedCode(m_namedCodeState.EditFor(GetParameterString()));
    if (CurrentTreeList) CurrentTreeList->RefreshTree(m_tree);
  }
}

void CTestData::PlaceMaxicodeDialog() {
  // Beside the main window where the screen has room for it; else over the main window's
  // right part, its right edge 5 pixels inside the main window's.
  m_maxicode->adjustSize();
  const QRect main = frameGeometry();
  const QSize size = m_maxicode->frameGeometry().size().expandedTo(m_maxicode->size());
  const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
  int x = main.right() + 1;
  if (screen.isValid() && x + size.width() > screen.right() + 1) {
    const int room = main.width() - size.width() - 5;
    x = main.x() + (room > 0 ? room : 0);
  }
  m_maxicode->move(x, main.y());
}

void CTestData::ApplyDeviceParameters(const std::string& list) { ::ApplyDeviceParameters(m_settings, list); }

void CTestData::ShowNamedCode(INamedCode* node, const std::string& codeName, const std::string& configName) {
  if (node == m_namedCode && codeName == m_codeName && configName == m_configName) return;
  const std::string stored = node->StoredParameterList();
  const std::string effective = node->EffectiveParameterList();
  ApplyDeviceParameters(effective);
  // An open MaxiCode dialog shows the code's fields, so that its next edit does not write the
  // old ones back.
  if (m_maxicode) m_maxicode->DoDataExchange(false);
  DoDataExchange(false);
  m_namedCode = node;
  m_namedCodeState.Select(stored, ParametersFor(stored), effective, ParametersFor(effective));
  SetNamedCodeTitle(codeName, configName);
  EnableSymbologyControls(false);
  UpdatePreview();
  DoDataExchange(false);
}

void CTestData::SetNamedCodeTitle(const std::string& codeName, const std::string& configName) {
  m_codeName = codeName;
  m_configName = configName;
  // The names are code page 1252 bytes; the title field shows text.
  m_settings.title = QString::fromStdU32String(FromCodePage1252(configName + " - " + codeName)).toStdString();
}

void CTestData::NamesChanged() {
  if (!m_namedCode) return;
  const std::string codeName = m_namedCode->CodeName(), configName = m_namedCode->ConfigName();
  if (codeName == m_codeName && configName == m_configName) return;
  SetNamedCodeTitle(codeName, configName);
  m_title->setText(Q(m_settings.title));
}

std::string CTestData::ParametersFor(const std::string& list) const {
  TestSettings s = m_settings;
  ::ApplyDeviceParameters(s, list);
  // The preview opens the MaxiCode dialog for a MaxiCode code, and its keys follow from then on.
  if (SymbologyIdFromName(s.symbology.c_str()) == 45) s.maxicodeDialogExists = true;
  return BuildRequestParameters(s, TheBinding().libraryFeatureFlags);
}

void CTestData::ForgetNamedCode() {
  m_namedCode = nullptr;
  m_codeName.clear();
  m_configName.clear();
  m_namedCodeState.Clear();
}

void CTestData::Refresh() {
  if (m_filling) return;
  if (!DoDataExchange(true)) {
    DoDataExchange(false);
    return;
  }
  UpdatePreview();
  DoDataExchange(false);
}

void CTestData::OnSymbologyChanged() {
  if (m_filling) return;
  if (!DoDataExchange(true)) {
    DoDataExchange(false);
    return;
  }
  EnableSymbologyControls(true);
  UpdatePreview();
  DoDataExchange(false);
}

void CTestData::OnCheckClicked(bool annotation) {
  if (m_filling) return;
  if (!DoDataExchange(true)) {
    DoDataExchange(false);
    return;
  }
  if (annotation) m_settings.rememberedA = m_settings.A;
  else m_settings.rememberedP = m_settings.P;
  UpdatePreview();
  DoDataExchange(false);
}

void CTestData::OnEnforceClicked() {
  if (m_filling) return;
  if (!DoDataExchange(true)) {
    DoDataExchange(false);
    return;
  }
  ShowWidthControls();
  if (m_settings.enforceWidth && m_settings.B == 0) m_settings.B = 50;
  UpdatePreview();
  DoDataExchange(false);
}

void CTestData::OnDisplay() {
  if (!DoDataExchange(true)) {
    DoDataExchange(false);
    return;
  }
  UpdatePreview();
  DoDataExchange(false);
}

namespace {

// Qt keeps the CUPS options its print dialog chose (pages per sheet, priority, billing, the
// printer's own options from "Advanced") as a property of the print engine: a list of names and
// values, one after the other.
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

QuellorPrintOptions DialogCupsOptions(QPrinter& printer) {
  QuellorPrintOptions options;
  QPrintEngine* engine = printer.printEngine();
  const QStringList list = engine ? engine->property(kCupsOptions).toStringList() : QStringList();
  for (qsizetype i = 0; i + 1 < list.size(); i += 2) options.emplace_back(list[i].toStdString(), list[i + 1].toStdString());
  return options;
}

}  // namespace

namespace {

// Qt's print dialog, whose Print asks the print service first: Qt's own questions to a service
// that stopped answering while the dialog was open would hold the program for minutes. A printer
// is then not printed to; a file is, with the service kept out of Qt's questions.
class ServiceCheckingPrintDialog : public QPrintDialog {
 public:
  ServiceCheckingPrintDialog(QPrinter* printer, QWidget* parent, bool offline)
      : QPrintDialog(printer, parent), m_offline(offline) {}

  // Why Print ended the dialog without printing; empty when it did not.
  const std::string& Refusal() const { return m_refusal; }

  void accept() override {
    RenderResult silent;
    if (m_offline || PrintServiceAnswers(silent)) {
      QPrintDialog::accept();
    } else if (PrintsToFile()) {
      const BOOL wasOffline = QuellorSetPrintServiceOffline(TRUE);
      QPrintDialog::accept();
      QuellorSetPrintServiceOffline(wasOffline);
    } else {
      m_refusal = silent.response;
      reject();
    }
  }

 private:
  // Qt lets the file name be edited only while "Print to File" is chosen.
  bool PrintsToFile() const {
    const auto* file = findChild<QLineEdit*>("filename");
    return file && file->isEnabled();
  }

  bool m_offline;
  std::string m_refusal;
};

}  // namespace

void CTestData::PrinterChosen(QPrinter& printer, const std::string& name) {
  SavedPrinterSettings saved;
  if (!PrinterSavedSettings(name, saved)) return;
  printer.setPageOrientation(saved.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  // A printer that saved no count leaves the copies the user typed.
  if (saved.copies > 0) printer.setCopyCount(saved.copies);
}

bool CTestData::ChoosePrinterWithDialog(QPrinter& printer, bool offline) {
  ServiceCheckingPrintDialog dialog(&printer, this, offline);
  // Qt's dialog shows portrait and one copy for a printer instance saved as landscape with two.
  // Its page settings are made from the printer when they are first shown or when the dialog is
  // accepted: setting the printer's orientation whenever a printer is chosen makes them start
  // from its saved one. Its copies field has read the printer's count by then: it is set too.
  auto* copies = dialog.findChild<QSpinBox*>("copies");
  const auto chosen = [this, &printer, copies](const std::string& name) {
    PrinterChosen(printer, name);
    if (copies) copies->setValue(printer.copyCount());
  };
  chosen(printer.printerName().toStdString());
  if (auto* printers = dialog.findChild<QComboBox*>("printers")) {
    connect(printers, &QComboBox::currentIndexChanged, &dialog, [&printer, printers, chosen](int index) {
      // Qt names the chosen printer first; "Print to File" leaves the name as it was.
      if (index >= 0 && printers->itemText(index) == printer.printerName()) chosen(printer.printerName().toStdString());
    });
  }
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (!dialog.Refusal().empty()) m_response = dialog.Refusal();
  return accepted;
}

void CTestData::OnPrint() {
  if (!DoDataExchange(true)) {
    DoDataExchange(false);
    return;
  }
  // Qt asks CUPS before its dialog shows and while it runs, waiting minutes for a service that
  // does not answer: such a service is kept out of them, and the dialog offers files only.
  RenderResult silent;
  const bool answers = PrintServiceAnswers(silent, 373);
  if (!answers) {
    m_response = silent.response;
    DoDataExchange(false);
  }
  const BOOL wasOffline = QuellorSetPrintServiceOffline(answers ? FALSE : TRUE);
  QPrinter printer;
  std::string printerName;
  QuellorPrintOptions cupsOptions;
  if (choosePrinter ? choosePrinter(printer, printerName, cupsOptions) : ChoosePrinterWithDialog(printer, !answers)) {
    // The device context is made from what the user chose: printer or file, paper, copies.
    if (printerName.empty()) printerName = printer.printerName().toStdString();
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    const std::string device = toFile ? "FILE:" + printer.outputFileName().toStdString() : printerName;
    const QPageLayout layout = printer.pageLayout();
    const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    short duplex = DMDUP_SIMPLEX;
    switch (printer.duplex()) {
      case QPrinter::DuplexLongSide: duplex = DMDUP_VERTICAL; break;
      case QPrinter::DuplexShortSide: duplex = DMDUP_HORIZONTAL; break;
      case QPrinter::DuplexAuto: duplex = landscape ? DMDUP_HORIZONTAL : DMDUP_VERTICAL; break;
      default: break;
    }
    // The dialog's resolution is the page's, and its CUPS options go with the job: the printer's
    // own options as the dialog showed them, defaults included.
    for (auto& option : DialogCupsOptions(printer)) cupsOptions.push_back(std::move(option));
    SavedPrinterSettings saved;
    if (!toFile && PrinterSavedSettings(printerName, saved)) cupsOptions = ShownPrinterOptions(cupsOptions, saved.ownDefaults);
    int dpiX = 0, dpiY = 0;
    ResolutionOfOptions(cupsOptions, dpiX, dpiY);
    const DEVMODEA mode =
        PrinterMode(paper.width(), paper.height(), landscape, printer.copyCount(), duplex, dpiX, dpiY);
    // Printed or not, the response tells: why nothing reached the printer (in the warning
    // colours, as a failed print of the library), else the library's answer.
    RenderResult r;
    PrintOnDevice(device, &mode, cupsOptions, m_settings, TheBinding().libraryFeatureFlags, r);
    if (!r.parameterView.empty()) {
      m_parameterView = r.parameterView;
      m_hexView = r.hexView;
    }
    m_response = r.response;
  }
  QuellorSetPrintServiceOffline(wasOffline);
  DoDataExchange(false);
}

void CTestData::OnLoadFromProfile() {
  LoadFactoryDefaults();
  LoadProfile();
  ShowWidthControls();
  UpdatePreview();
  DoDataExchange(false);
}

void CTestData::OnSaveToProfile() {
  if (!DoDataExchange(true)) {
    DoDataExchange(false);
    return;
  }
  SaveProfile();
  CallReloadDefaultsEntry();
  MessageBoxA(WindowHandle(this), TheTranslator().GetText(210, 17), TheTranslator().GetText(210, 18), MB_OK);
}

void CTestData::OnFactoryDefaults() {
  LoadFactoryDefaults();
  UpdatePreview();
  DoDataExchange(false);
}
