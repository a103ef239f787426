// The tree control as the configuration model drives it: the model inserts its nodes as items,
// sets their images and has the control show menus and the properties of a definition.
#pragma once

#include <string>

class CTreeElement;
struct DefinitionFields;

// An item of the tree control; null is "no item" (the root when a parent is asked for).
using TreeItem = void*;

class ITreeView {
 public:
  virtual ~ITreeView() = default;
  // Appends an item after the parent's existing children; the item carries the node.
  virtual TreeItem InsertItem(TreeItem parent, const std::string& text, int image, int selectedImage,
                              CTreeElement* node) = 0;
  virtual void SetItemImages(TreeItem item, int image, int selectedImage) = 0;
  // Tracks the context menu with this resource id at the screen point; the control handles its
  // commands.
  virtual void TrackMenu(int menuId, int x, int y) = 0;
  // Runs the properties dialog over the fields; true when the user pressed OK.
  virtual bool EditDefinitionProperties(DefinitionFields& fields) = 0;
};
