// The configurator's tree view: items carry their nodes, painted in the nodes' colours; named
// codes move or copy between configurations by drag and drop; names are edited in place; the
// nodes' context menus and their commands.
#pragma once

#include <QTimer>
#include <QTreeWidget>

#include <unordered_set>
#include <vector>

#include "vondel/configurator/tree_model.h"

class QLabel;

class CBarcodeTreeCtrl : public QTreeWidget, public ITreeView {
  Q_OBJECT
 public:
  explicit CBarcodeTreeCtrl(QWidget* parent = nullptr);
  ~CBarcodeTreeCtrl() override;

  // The node an item carries, or null.
  static CTreeElement* GetElement(const QTreeWidgetItem* item);
  QTreeWidgetItem* ItemOf(TreeItem item) const { return static_cast<QTreeWidgetItem*>(item); }
  // The main dialog's context-menu handler, with a point over the tree in screen coordinates.
  void ShowContextMenu(QWidget* owner, const QPoint& screenPoint);
  bool MoveItem(QTreeWidgetItem* item, QTreeWidgetItem* newParent);
  // Removes every item (a view is rebuilt); a running drag ends.
  void DeleteAllItems();
  // The images of the nodes, by index of TreeImageMap.
  void SetImages(const std::vector<QIcon>& images) { m_images = images; }
  const std::vector<QIcon>& Images() const { return m_images; }

  // ITreeView
  TreeItem InsertItem(TreeItem parent, const std::string& text, int image, int selectedImage,
                      CTreeElement* node) override;
  void SetItemImages(TreeItem item, int image, int selectedImage) override;
  void TrackMenu(int menuId, int x, int y) override;
  bool EditDefinitionProperties(DefinitionFields& fields) override;

  // Commands of the context menus, on ContextElement.
  void OnCopy();
  void OnRename();
  void OnDelete();
  void OnNewNamedCode();
  void OnCreateNewConfig();
  void OnImportFromSap();
  void OnProperties();

  // Drag state, for tests.
  bool Dragging() const { return m_dragging; }
  QTreeWidgetItem* DropItem() const { return m_dropItem; }
  const QTimer& ScrollTimer() const { return m_scrollTimer; }
  // One tick of the auto-scroll timer.
  void OnTimer();

  static constexpr int kLabelLimit = 30;
  static constexpr int kScrollInterval = 75;  // milliseconds
  static constexpr int kScrollMargin = 10;    // pixels from the top and bottom edges

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions) override {}
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  friend class CTreeItemDelegate;
  // The selected row keeps the highlight while the tree has the focus; the drop target has it
  // during a drag.
  bool Highlighted(const QTreeWidgetItem* item, bool selected) const;
  bool OnBeginDrag(QTreeWidgetItem* item, bool copy, const QPoint& viewportPoint);
  void OnMouseMove(const QPoint& viewportPoint);
  void OnLButtonUp(bool copy);
  void EndDrag();
  // Deletes the item and its children; nodes may still name them, so they leave the live set.
  void DeleteItem(QTreeWidgetItem* item);
  void SetDropTarget(QTreeWidgetItem* item);
  // The label edit ended with this text for this item: true when the node took the name.
  bool OnEndLabelEdit(QTreeWidgetItem* item, const QString& text);
  void Dispatch(int command);

  std::vector<QIcon> m_images;
  // Items that exist: a node keeps the item it was last shown with, which a rebuilt view or a
  // deleted configuration has removed.
  std::unordered_set<const QTreeWidgetItem*> m_live;
  QTreeWidgetItem* m_dragItem = nullptr;
  QTreeWidgetItem* m_dropItem = nullptr;
  QLabel* m_dragImage = nullptr;
  bool m_dragging = false;
  QPoint m_pressPoint;
  QTreeWidgetItem* m_pressItem = nullptr;
  QPoint m_lastPoint;
  QTimer m_scrollTimer;
};

// The node whose context menu was opened last, and its item.
extern CTreeElement* ContextElement;
extern QTreeWidgetItem* ContextItem;
