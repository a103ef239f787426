#include "vondel/configurator/barcode_tree_ctrl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "platform/win32.h"
#include "vondel/configurator/config_text.h"
#include "vondel/configurator/rfc_connection.h"
#include "vondel/code_page_1252.h"
#include "vondel/configurator/system_barcode_dialog.h"
#include "vondel/test_data.h"

CTreeElement* ContextElement = nullptr;
QTreeWidgetItem* ContextItem = nullptr;

namespace {

constexpr int kNodeRole = Qt::UserRole;

QColor FromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Names are kept as code page 1252 bytes, as they go to SAP and into requests.
QString Label(const std::string& name) { return QString::fromStdU32String(FromCodePage1252(name)); }

struct MenuItem {
  const char* text;
  int command;  // 0: separator
};

std::vector<MenuItem> MenuItems(int menuId) {
  switch (menuId) {
    case kMenuNamedCode:
      return {{"&Copy", kCmdCopy}, {"&Rename", kCmdRename}, {"&Delete", kCmdDelete}};
    case kMenuConfig:
      return {{"&Copy", kCmdCopy},
              {"&Rename", kCmdRename},
              {"&Delete", kCmdDelete},
              {nullptr, 0},
              {"Create New Config", kCmdCreateNewConfig},
              {nullptr, 0},
              {"New Named Code", kCmdNewNamedCode},
              {"Import from SAP...", kCmdImportFromSap}};
    case kMenuEmptySpace:
      return {{"Create New Config", kCmdCreateNewConfig}};
    case kMenuDefinition:
      return {{"Properties", kCmdProperties}};
    case kMenuReadOnly:
      return {{"No Action", kCmdNoAction}};
    default:
      return {};
  }
}

}  // namespace

// Paints the items in their nodes' colours (the selected item keeps the default highlight
// while the tree has the focus) and edits labels: at most 30 characters, taken only when the
// node accepts the name; Enter, Esc and Delete stay inside the editor.
class CTreeItemDelegate : public QStyledItemDelegate {
 public:
  explicit CTreeItemDelegate(CBarcodeTreeCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    QTreeWidgetItem* item = m_tree->itemFromIndex(index);
    const bool highlighted = m_tree->Highlighted(item, opt.state & QStyle::State_Selected);
    if (highlighted) opt.state |= QStyle::State_Selected | QStyle::State_Active;
    if (!highlighted) {
      opt.state &= ~QStyle::State_Selected;
      QColor text = opt.palette.color(QPalette::WindowText);
      if (const CTreeElement* node = CBarcodeTreeCtrl::GetElement(item)) {
        uint32_t c = 0;
        if (node->GetTextColor(c)) text = FromColorRef(c);
        if (node->GetBkColor(c)) opt.backgroundBrush = FromColorRef(c);
      }
      opt.palette.setColor(QPalette::Text, text);
    }
    if (item && item->font(0).bold()) opt.font.setBold(true);
    QStyledItemDelegate::paint(painter, opt, index);
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The node decides at the start of every edit (F2 or Rename), not only when it was shown.
    const CTreeElement* node = CBarcodeTreeCtrl::GetElement(m_tree->itemFromIndex(index));
    if (!node || !node->CanRename()) return nullptr;
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      edit->setMaxLength(CBarcodeTreeCtrl::kLabelLimit);
      edit->setObjectName("label-edit");
    }
    return editor;
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    QTreeWidgetItem* item = m_tree->itemFromIndex(index);
    if (!edit || !item) return;
    if (m_tree->OnEndLabelEdit(item, edit->text())) model->setData(index, Label(CBarcodeTreeCtrl::GetElement(item)->GetName()));
  }

 protected:
  // The base filter ends the edit on Enter (taking the text) and Esc (dropping it) and keeps
  // both from the dialog's default and cancel buttons; Delete first empties the field.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
      if (auto* edit = qobject_cast<QLineEdit*>(object)) {
        edit->clear();
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  CBarcodeTreeCtrl* m_tree;
};

CBarcodeTreeCtrl::CBarcodeTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("169");
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setEditTriggers(QAbstractItemView::EditKeyPressed);  // F2, and Rename in the menus
  setContextMenuPolicy(Qt::NoContextMenu);  // the main dialog asks for the menu
  setItemDelegate(new CTreeItemDelegate(this));
  m_scrollTimer.setInterval(kScrollInterval);
  connect(&m_scrollTimer, &QTimer::timeout, this, [this] { OnTimer(); });
}

CBarcodeTreeCtrl::~CBarcodeTreeCtrl() {
  delete m_dragImage;
  if (ContextItem && ContextItem->treeWidget() == this) {
    ContextItem = nullptr;
    ContextElement = nullptr;
  }
}

bool CBarcodeTreeCtrl::Highlighted(const QTreeWidgetItem* item, bool selected) const {
  return (item && item == m_dropItem) || (selected && hasFocus());
}

void CBarcodeTreeCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The view paints the selection left of the item (indentation and branch) itself; a row
  // without the highlight gets the plain background there as well.
  QTreeWidgetItem* item = itemFromIndex(index);
  if (Highlighted(item, selectionModel()->isSelected(index))) {
    QTreeWidget::drawRow(painter, option, index);
    return;
  }
  QStyleOptionViewItem opt = option;
  opt.palette.setBrush(QPalette::Highlight, opt.palette.brush(QPalette::Base));
  QTreeWidget::drawRow(painter, opt, index);
}

CTreeElement* CBarcodeTreeCtrl::GetElement(const QTreeWidgetItem* item) {
  if (!item) return nullptr;
  return reinterpret_cast<CTreeElement*>(item->data(0, kNodeRole).value<quintptr>());
}

void CBarcodeTreeCtrl::DeleteAllItems() {
  EndDrag();
  if (ContextItem && ContextItem->treeWidget() == this) ContextItem = nullptr;
  m_live.clear();
  clear();
}

void CBarcodeTreeCtrl::DeleteItem(QTreeWidgetItem* item) {
  std::vector<QTreeWidgetItem*> pending{item};
  while (!pending.empty()) {
    QTreeWidgetItem* i = pending.back();
    pending.pop_back();
    m_live.erase(i);
    if (ContextItem == i) ContextItem = nullptr;
    for (int c = 0; c < i->childCount(); ++c) pending.push_back(i->child(c));
  }
  delete item;
}

TreeItem CBarcodeTreeCtrl::InsertItem(TreeItem parent, const std::string& text, int image, int, CTreeElement* node) {
  QTreeWidgetItem* item = parent ? new QTreeWidgetItem(ItemOf(parent)) : new QTreeWidgetItem(this);
  item->setText(0, Label(text));
  item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
  if (image >= 0 && image < static_cast<int>(m_images.size())) item->setIcon(0, m_images[image]);
  Qt::ItemFlags flags = item->flags() & ~Qt::ItemIsEditable;
  if (node && node->CanRename()) flags |= Qt::ItemIsEditable;
  item->setFlags(flags);
  m_live.insert(item);
  return item;
}

void CBarcodeTreeCtrl::SetItemImages(TreeItem item, int image, int) {
  if (!m_live.count(ItemOf(item))) return;
  if (image >= 0 && image < static_cast<int>(m_images.size())) ItemOf(item)->setIcon(0, m_images[image]);
}

void CBarcodeTreeCtrl::TrackMenu(int menuId, int x, int y) {
  QMenu menu(this);
  menu.setObjectName(QString::number(menuId));
  for (const MenuItem& m : MenuItems(menuId)) {
    if (!m.text) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(m.text);
    action->setObjectName(QString::number(m.command));
    if (m.command == kCmdNoAction) action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, command = m.command] { Dispatch(command); });
  }
  menu.exec(QPoint(x, y));
}

void CBarcodeTreeCtrl::Dispatch(int command) {
  switch (command) {
    case kCmdCopy: OnCopy(); break;
    case kCmdRename: OnRename(); break;
    case kCmdDelete: OnDelete(); break;
    case kCmdNewNamedCode: OnNewNamedCode(); break;
    case kCmdCreateNewConfig: OnCreateNewConfig(); break;
    case kCmdImportFromSap: OnImportFromSap(); break;
    case kCmdProperties: OnProperties(); break;
    default: break;
  }
}

bool CBarcodeTreeCtrl::EditDefinitionProperties(DefinitionFields& fields) {
  CSystemBarcodeDialog dialog(fields, this);
  return dialog.exec() == QDialog::Accepted;
}

void CBarcodeTreeCtrl::ShowContextMenu(QWidget* owner, const QPoint& screenPoint) {
  QTreeWidgetItem* item = itemAt(viewport()->mapFromGlobal(screenPoint));
  (void)owner;  // the menus belong to the tree, so that their commands come back here
  if (!item) {
    TrackMenu(kMenuEmptySpace, screenPoint.x(), screenPoint.y());
    return;
  }
  CTreeElement* node = GetElement(item);
  if (!node) return;
  ContextElement = node;
  ContextItem = item;
  node->ShowContextMenu(this, screenPoint.x(), screenPoint.y());
}

// ---------------------------------------------------------------------------------------------
// Commands

void CBarcodeTreeCtrl::OnCopy() {
  if (!ContextElement || !ContextItem) return;
  ContextElement->CopyTo(this, ContextItem->parent(), nullptr);
  ContextElement->UpdateTree(this);
  if (CTreeElement* parent = ContextElement->GetParent()) parent->UpdateTree(this);
}

void CBarcodeTreeCtrl::OnRename() {
  if (!ContextItem) return;
  // The editor opens once the menu has closed and given the focus back, which would otherwise
  // end the edit at once.
  QTreeWidgetItem* item = ContextItem;
  QTimer::singleShot(0, this, [this, item] {
    if (!m_live.count(item)) return;
    setCurrentItem(item);
    editItem(item, 0);
  });
}

void CBarcodeTreeCtrl::OnDelete() {
  if (!ContextElement || !ContextItem) return;
  ContextElement->OnDelete(this, ContextItem);
  CTreeElement* parent = ContextElement->GetParent();
  DeleteItem(ContextItem);
  if (parent) parent->UpdateTree(this);
}

void CBarcodeTreeCtrl::OnNewNamedCode() {
  if (!ContextElement || !ContextItem) return;
  ContextElement->OnNewNamedCode(this, ContextItem);
  ContextItem->setExpanded(true);
}

void CBarcodeTreeCtrl::OnCreateNewConfig() {
  if (!CurrentTreeList) return;
  if (CConfigTreeElement* config = CurrentTreeList->CreateNewConfig()) {
    // The new configuration shows in the configuration view; the other view gets it later.
    if (topLevelItemCount() > 0 && !GetElement(topLevelItem(0))) return;
    config->InsertIntoTree(this, nullptr);
    setCurrentItem(ItemOf(config->GetTreeItem()));
  }
}

void CBarcodeTreeCtrl::OnImportFromSap() {
  if (!ContextElement || !MainTestDialog) return;
  RfcConnectionRecord& record = MainTestDialog->GetSapConnection();
  QTreeWidgetItem* item = ContextItem;
  CTreeElement* node = ContextElement;
  // A device type SAP holds takes no second one: their print controls would mix, and the
  // export would take its own codes for what SAP holds. A new configuration takes the import.
  if (const auto* config = dynamic_cast<const CConfigTreeElement*>(node); config && config->ExistsInSap()) {
    const std::string text = ConfigText(200, 6) + "\n" + FormatText(202, 366, ShownName(config->GetName()));
    MessageBoxA(ConfigMessageOwner, text.c_str(), ConfigText(200, 7).c_str(), MB_OK | MB_ICONSTOP);
    return;
  }
  const bool imported = node->ImportFromSap(this, item, record, CurrentTreeList);
  // Even a failed import may have given the configuration the device type's name and codes:
  // label and title show it as it is now.
  if (item && m_live.count(item)) item->setText(0, Label(node->GetName()));
  if (NamedCodeHost) NamedCodeHost->NamesChanged();
  if (CurrentTreeList) CurrentTreeList->RefreshTree(this);
  if (!imported) {
    // The reason, when there is one (a refused connect field, a failed logon), follows.
    const std::string& reason = record.GetLastErrorText();
    const std::string text = ConfigText(200, 6) + (reason.empty() ? "" : "\n" + ShownName(reason));
    MessageBoxA(ConfigMessageOwner, text.c_str(), ConfigText(200, 7).c_str(), MB_OK | MB_ICONSTOP);
  }
}

void CBarcodeTreeCtrl::OnProperties() {
  if (ContextElement) ContextElement->OnProperties(this, ContextItem);
}

// ---------------------------------------------------------------------------------------------
// Label editing

bool CBarcodeTreeCtrl::OnEndLabelEdit(QTreeWidgetItem* item, const QString& text) {
  // The node of the item being edited, which need not be the selected one.
  CTreeElement* node = GetElement(item);
  if (!node || !node->CanRename()) return false;
  if (text == item->text(0)) return false;  // left unchanged: nothing to rename
  std::string name;
  char32_t refused = 0;
  if (!ToCodePage1252(text.toStdU32String(), name, refused)) {
    ConfigMessage(FormatText(208, 4, text.toStdString(), ConfigText(208, 6)), ConfigText(208, 2));
    return false;
  }
  if (!node->Rename(name)) return false;
  if (CurrentTreeList) CurrentTreeList->RefreshTree(this);
  if (NamedCodeHost) NamedCodeHost->NamesChanged();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

void CBarcodeTreeCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    m_pressPoint = event->position().toPoint();
    m_pressItem = itemAt(m_pressPoint);
  }
  QTreeWidget::mousePressEvent(event);
}

void CBarcodeTreeCtrl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (m_dragging) {
    OnMouseMove(point);
    return;
  }
  if ((event->buttons() & Qt::LeftButton) && m_pressItem &&
      (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
    QTreeWidgetItem* item = m_pressItem;
    m_pressItem = nullptr;
    if (OnBeginDrag(item, event->modifiers() & Qt::ControlModifier, point)) OnMouseMove(point);
    return;
  }
  if (event->buttons() & Qt::LeftButton) return;  // no selection by dragging the mouse
  QTreeWidget::mouseMoveEvent(event);
}

void CBarcodeTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
  m_pressItem = nullptr;
  if (m_dragging && event->button() == Qt::LeftButton) {
    m_lastPoint = event->position().toPoint();
    OnLButtonUp(event->modifiers() & Qt::ControlModifier);
    return;
  }
  QTreeWidget::mouseReleaseEvent(event);
}

bool CBarcodeTreeCtrl::OnBeginDrag(QTreeWidgetItem* item, bool copy, const QPoint& viewportPoint) {
  CTreeElement* node = GetElement(item);
  if (!node) return false;
  if (!copy && node->GetParent() && node->GetParent()->IsReadOnly()) return false;
  if (!node->CanDrag(copy)) return false;
  m_dragItem = item;
  m_dropItem = nullptr;
  m_dragImage = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
  m_dragImage->setObjectName("drag-image");
  m_dragImage->setText(item->text(0));
  m_dragImage->adjustSize();
  m_dragImage->move(viewport()->mapToGlobal(viewportPoint) + QPoint(15, 15));
  m_dragImage->show();
  m_dragging = true;
  m_lastPoint = viewportPoint;
  m_scrollTimer.start();
  return true;
}

void CBarcodeTreeCtrl::SetDropTarget(QTreeWidgetItem* item) {
  if (m_dropItem == item) return;
  m_dropItem = item;
  viewport()->update();
}

void CBarcodeTreeCtrl::OnMouseMove(const QPoint& viewportPoint) {
  m_lastPoint = viewportPoint;
  if (m_dragImage) m_dragImage->move(viewport()->mapToGlobal(viewportPoint) + QPoint(15, 15));
  SetDropTarget(itemAt(viewportPoint));
}

void CBarcodeTreeCtrl::OnTimer() {
  if (!m_dragging) return;
  QTreeWidgetItem* firstVisible = itemAt(QPoint(1, 1));
  QScrollBar* bar = verticalScrollBar();
  if (m_lastPoint.y() < kScrollMargin) {
    bar->setValue(bar->value() - 1);
    SetDropTarget(firstVisible);
  } else if (m_lastPoint.y() > viewport()->height() - kScrollMargin) {
    bar->setValue(bar->value() + 1);
    const int rowHeight = firstVisible ? visualItemRect(firstVisible).height() : 0;
    const int visibleCount = rowHeight > 0 ? viewport()->height() / rowHeight : 0;
    QTreeWidgetItem* item = firstVisible;
    for (int i = 0; item && i < visibleCount - 1; ++i) item = itemBelow(item);
    SetDropTarget(item);
  }
}

void CBarcodeTreeCtrl::EndDrag() {
  m_dragging = false;
  m_scrollTimer.stop();
  delete m_dragImage;
  m_dragImage = nullptr;
  SetDropTarget(nullptr);
}

void CBarcodeTreeCtrl::OnLButtonUp(bool copy) {
  QTreeWidgetItem* drag = m_dragItem;
  QTreeWidgetItem* drop = m_dropItem;
  EndDrag();
  m_dragItem = nullptr;
  if (!drag || !drop) return;
  for (QTreeWidgetItem* p = drop; p; p = p->parent()) {
    if (p == drag) return;
  }
  CTreeElement* source = GetElement(drag);
  CTreeElement* target = GetElement(drop);
  if (!source || !target) return;
  if (!copy && source->GetParent() && source->GetParent()->IsReadOnly()) return;
  if (!target->CanDrop(source, copy)) return;
  if (copy) {
    source->CopyTo(this, drop, target);
    source->UpdateTree(this);
    target->UpdateTree(this);
  } else if (!MoveItem(drag, drop)) {
    return;
  }
  setCurrentItem(drop);
  drop->sortChildren(0, Qt::AscendingOrder);
  drop->setExpanded(true);
}

bool CBarcodeTreeCtrl::MoveItem(QTreeWidgetItem* item, QTreeWidgetItem* newParent) {
  CTreeElement* node = GetElement(item);
  CTreeElement* target = GetElement(newParent);
  if (!node) return false;
  CTreeElement* oldParent = node->GetParent();
  bool moved = false;
  if (oldParent && target && oldParent != target && !target->HasChildNamed(node->GetName()) &&
      target->TakesChild(*node, node->GetName())) {
    oldParent->RemoveChild(node);
    target->AddChild(node);
    node->InsertIntoTree(this, newParent);
    oldParent->UpdateTree(this);
    target->UpdateTree(this);
    moved = true;
  }
  node->UpdateTree(this);
  // A named code has no child items; its new item holds the node's children already.
  if (moved) {
    // The moved code stays the one shown: without this, removing its old item would make a
    // neighbour current and show that one instead.
    if (currentItem() == item) setCurrentItem(ItemOf(node->GetTreeItem()));
    DeleteItem(item);
    if (NamedCodeHost) NamedCodeHost->NamesChanged();
  }
  return moved;
}
