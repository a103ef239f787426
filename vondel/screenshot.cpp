// Draws the main dialog of the test program into a PNG, on Qt's offscreen platform: the
// configurator's default tree expanded, a named code selected and its symbol in the preview.
// The picture of Vondel for the demo.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vondel/configurator/barcode_tree_ctrl.h"
#include "vondel/library_binding.h"
#include "vondel/test_data.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vondel_screenshot OUTPUT.png [NAMED-CODE [DATA]]\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  // Boxes of the binding go to stderr (the platform's default handler) and take their default.
  BindLibraries();
  StartMode = 1;
  CTestData dialog;
  dialog.SetLibraryPath(TheBinding().printLibraryPath);
  dialog.OnInitDialog();
  dialog.Settings().testData = argc > 3 ? argv[3] : "Quellor 4.1.3";
  dialog.DoDataExchange(false);
  dialog.resize(dialog.sizeHint().width() + 60, dialog.sizeHint().height());
  dialog.show();
  CBarcodeTreeCtrl* tree = dialog.TreeControl();
  tree->expandAll();
  // The named code in the first configuration, as a user clicks it.
  const QString wanted = argc > 2 ? argv[2] : "C128";
  const auto found = tree->findItems(wanted, Qt::MatchExactly | Qt::MatchRecursive);
  if (!found.isEmpty()) tree->setCurrentItem(found.first());
  tree->scrollToItem(tree->currentItem());
  tree->setFocus();
  QApplication::processEvents();
  const bool saved = dialog.grab().save(argv[1]);
  FreePrintLibrary();
  if (!saved) {
    std::fprintf(stderr, "vondel_screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("vondel_screenshot: main dialog written to %s\n", argv[1]);
  return 0;
}
