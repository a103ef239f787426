// Shared pieces of the configurator's tests: a tree view that records what the model does to
// it, and the texts of the translation file.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/translate.h"
#include "vondel/configurator/tree_model.h"

namespace configtest {

inline std::string Text(int module, int id) { return TheTranslator().GetText(module, id); }
inline std::string Neutral(int module, int id) { return TheTranslator().GetText(module, id, true); }

// Items as a list of records; an item handle is its index + 1.
class RecordingView : public ITreeView {
 public:
  struct Item {
    TreeItem parent;
    std::string text;
    int image, selectedImage;
    CTreeElement* node;
  };
  TreeItem InsertItem(TreeItem parent, const std::string& text, int image, int selectedImage,
                      CTreeElement* node) override {
    items.push_back({parent, text, image, selectedImage, node});
    return reinterpret_cast<TreeItem>(items.size());
  }
  void SetItemImages(TreeItem item, int image, int selectedImage) override {
    Item& i = items.at(reinterpret_cast<size_t>(item) - 1);
    i.image = image;
    i.selectedImage = selectedImage;
  }
  void TrackMenu(int menuId, int, int) override { menus.push_back(menuId); }
  bool EditDefinitionProperties(DefinitionFields& fields) override {
    if (edit) edit(fields);
    return answerOk;
  }
  const Item& At(TreeItem item) const { return items.at(reinterpret_cast<size_t>(item) - 1); }

  std::vector<Item> items;
  std::vector<int> menus;
  void (*edit)(DefinitionFields&) = nullptr;
  bool answerOk = true;
};

// The image map the main dialog fills: bitmap id to index in its order.
inline void FillImageMap() {
  static const int kBitmaps[] = {110, 116, 111, 109, 112, 114, 113, 115, 117, 118};
  TreeImageMap.clear();
  for (int i = 0; i < 10; ++i) TreeImageMap[kBitmaps[i]] = i;
}

}  // namespace configtest
