/*
 * Shows one service's custom statuses as a tree and turns the soft key commands into changes of
 * the store. initialise() builds the screen, fills the tree and then puts treeProc in front of the
 * tree's own procedure to catch Escape and the arrow keys. A shown entry keeps the handle of its
 * tree item in the store, and a root item stands for a status type. Edit, Delete and the menu find
 * the entry through the selected handle, so tree and store must change together. done() clears the
 * roots, writes the file and ends the dialog.
 */
#include "ui/custom_status_dialog.h"

#include "core/session_codes.h"
#include "core/session_hub.h"
#include "platform/controls/controls.h"
#include "platform/shell/shell.h"
#include "ui/application.h"
#include "ui/custom_status_edit_dialog.h"
#include "ui/custom_status_store.h"

CDialogInstances CCustomStatusDialog::instances;

namespace {

constexpr std::int32_t CAPTION_STRING = 40122;
// The head and tail strings enclose the service's name in the label above the tree.
constexpr std::int32_t LABEL_HEAD_STRING = 40238;
constexpr std::int32_t LABEL_TAIL_STRING = 40246;
constexpr std::int32_t EDIT_ITEM_STRING = 40249;
constexpr std::int32_t DELETE_ITEM_STRING = 40250;

// The relation decides what is asked for: the selected item, a parent or the first visible item.
// Null means there is none, as for the parent of a root.
HTREEITEM nextItem(HWND tree, UINT relation, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

}  // namespace

CCustomStatusDialog::CCustomStatusDialog(CApplication* app, std::int32_t shown)
    : application(app), protocol(shown) {
  // Registered before the window exists, because dialogProc looks for its object through
  // instances.current().
  instances.add(this);
}

CCustomStatusDialog::~CCustomStatusDialog() {
  // After done() the object has already been taken out, so this is then a second removal; it
  // matters for an object whose dialog never opened or ended another way.
  instances.remove(this);
  application = nullptr;
}

INT_PTR CCustomStatusDialog::run() { return runModalAsThis(TEMPLATE_ID, dialogProc); }

CCustomStatusDialog* CCustomStatusDialog::current() {
  return static_cast<CCustomStatusDialog*>(instances.current());
}

CCustomStatusStore* CCustomStatusDialog::store() const {
  // A store given through setStore() wins over the application's. With neither there is no store,
  // and callers have to check for null.
  if (storeInUse != nullptr) return storeInUse;
  return application != nullptr ? application->customStatusStore() : nullptr;
}

// Copies the service's row of types and answers its length; for Yahoo, types[0] and types[1] are
// written and the result is 2. Cells past the count stay untouched. Each n is kept by hand and
// must match its table, and no table may outgrow MAX_TYPES, the size of the callers' arrays.
std::int32_t CCustomStatusDialog::offeredTypes(std::int32_t shown, std::int32_t* types) {
  static constexpr std::int32_t aol[] = {STATUS_AWAY};
  static constexpr std::int32_t msn[] = {STATUS_ONLINE, STATUS_AWAY, STATUS_NOT_AVAILABLE,
                                         STATUS_BUSY};
  static constexpr std::int32_t yahoo[] = {STATUS_ONLINE, STATUS_AWAY};
  static constexpr std::int32_t jabber[] = {STATUS_ONLINE, STATUS_AWAY, STATUS_NOT_AVAILABLE,
                                            STATUS_BUSY, STATUS_INVISIBLE};
  static constexpr std::int32_t google[] = {STATUS_ONLINE, STATUS_AWAY, STATUS_BUSY};
  const std::int32_t* table = nullptr;
  std::int32_t n = 0;
  switch (shown) {
    case PROTOCOL_AOL: table = aol; n = 1; break;
    case PROTOCOL_MSN: table = msn; n = 4; break;
    case PROTOCOL_YAHOO: table = yahoo; n = 2; break;
    case PROTOCOL_JABBER: table = jabber; n = 5; break;
    case PROTOCOL_GOOGLE_TALK: table = google; n = 3; break;
    default: return 0;
  }
  for (std::int32_t i = 0; i < n; ++i) types[i] = table[i];
  return n;
}

INT_PTR CALLBACK CCustomStatusDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  CDialog* object = objectFor(dialog, message, instances.current());
  if (object == nullptr) return FALSE;
  return static_cast<CCustomStatusDialog*>(object)->handleMessage(dialog, message, wParam, lParam);
}

LRESULT CALLBACK CCustomStatusDialog::treeProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  CCustomStatusDialog* dialog = current();
  if (dialog == nullptr || dialog->oldTreeProc == nullptr) return 0;
  // Taken before the switch because restoreTreeProc() sets the field to null.
  const WNDPROC old = dialog->oldTreeProc;
  switch (message) {
    case WM_GETDLGCODE:
      // Tells the dialog manager to leave every key to the tree instead of using Escape, Enter and
      // the arrows for dialog navigation.
      return DLGC_WANTALLKEYS;
    case WM_KEYUP:
      if (wParam == VK_ESCAPE) {
        // Back reaches the focused tree as Escape; it closes the dialog as Done does.
        dialog->done();
        // done() has already given the tree its own procedure back and ended the dialog, so the
        // key goes no further.
        return 0;
      }
      if (wParam == VK_LEFT || wParam == VK_RIGHT) {
        HTREEITEM selected = dialog->selectedItem();
        if (selected != nullptr) {
          SendMessageW(window, TVM_EXPAND, wParam == VK_LEFT ? TVE_COLLAPSE : TVE_EXPAND,
                       reinterpret_cast<LPARAM>(selected));
        }
      }
      break;
    default:
      break;
  }
  return CallWindowProcW(old, window, message, wParam, lParam);
}

INT_PTR CCustomStatusDialog::handleMessage(HWND dialog, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The focus is set here, so the dialog manager must not move it.
      return initialise(dialog) ? FALSE : TRUE;
    case WM_INITMENUPOPUP:
      // Sent just before a popup appears, which is the moment to fit the action menu to the
      // current selection. Other popups are left to the default handling.
      if (reinterpret_cast<HMENU>(wParam) == actionMenu && actionMenu != nullptr) {
        updateActionMenu();
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case COMMAND_DONE: done(); return TRUE;
        case COMMAND_NEW: newStatus(); return TRUE;
        case COMMAND_EDIT: editStatus(); return TRUE;
        case COMMAND_DELETE: deleteStatus(); return TRUE;
        default: return FALSE;
      }
    case WM_HOTKEY:
      return handleBackKey(message, wParam, lParam) ? TRUE : FALSE;
    case WM_DESTROY:
      // Covers a window destroyed without done(); after done() this call finds oldTreeProc null
      // and changes nothing.
      restoreTreeProc();
      return FALSE;
    default:
      return FALSE;
  }
}

void CCustomStatusDialog::restoreTreeProc() {
  // The tree gets its own procedure back, so its last messages never go unanswered.
  if (tree != nullptr && oldTreeProc != nullptr && IsWindow(tree)) {
    SetWindowLongPtrW(tree, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(oldTreeProc));
  }
  oldTreeProc = nullptr;
}

bool CCustomStatusDialog::initialise(HWND dialog) {
  CWStringBuf<50> caption;
  caption.loadString(CAPTION_STRING);
  if (!setUpFullScreen(dialog, MENU_BAR_ID, caption)) return false;
  // The popup belongs to the menu bar, so it can be fetched only after setUpFullScreen() has
  // succeeded.
  actionMenu = reinterpret_cast<HMENU>(
      SendMessageW(menuBar(), SHCMBM_GETSUBMENU, 0, static_cast<LPARAM>(ACTION_MENU_ID)));
  tree = GetDlgItem(dialog, TREE_ITEM);
  CCustomStatusStore* statuses = store();
  if (tree == nullptr || statuses == nullptr) {
    // The -1 becomes the result of run(), which tells the caller that the dialog could not be
    // shown.
    endDialog(-1);
    return false;
  }
  layOut(dialog);

  // The label is put together from three pieces, and the later two are cut to the room left, with
  // one unit kept for the NUL. After a head of 20 units, for instance, the name may take 300 - 1 -
  // 20 = 279.
  CWStringBuf<300> label;
  label.loadString(LABEL_HEAD_STRING);
  CSessionHub* hub = application != nullptr ? application->sessionHub() : nullptr;
  if (hub != nullptr) {
    const CWString name = hub->protocolName(protocol);
    label.append(name.left(label.capacity() - 1 - label.length()));
  }
  CWStringBuf<100> tail;
  tail.loadString(LABEL_TAIL_STRING);
  label.append(tail.left(label.capacity() - 1 - label.length()));
  SetDlgItemTextW(dialog, LABEL_ITEM, label.cStr());

  fillTree();
  // The old procedure must be stored before the new one is set: treeProc answers 0 to every
  // message while oldTreeProc is null.
  oldTreeProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(tree, GWL_WNDPROC));
  SetWindowLongPtrW(tree, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CCustomStatusDialog::treeProc));
  SetFocus(tree);
  return true;
}

void CCustomStatusDialog::layOut(HWND dialog) {
  RECT client{};
  GetClientRect(dialog, &client);
  const int width = client.right - client.left;
  HWND label = GetDlgItem(dialog, LABEL_ITEM);
  int labelHeight = 0;
  if (label != nullptr) {
    // These are screen coordinates, but only their difference is used, so no conversion is needed.
    RECT own{};
    GetWindowRect(label, &own);
    labelHeight = own.bottom - own.top;
    MoveWindow(label, 0, 0, width, labelHeight, TRUE);
  }
  // The tree gets what the label leaves: with a client height of 268 and a label of 20 it starts
  // at 20 and is 248 high. A label taller than the client area gives a height of 0, not a negative
  // one.
  const int treeHeight = client.bottom - client.top - labelHeight;
  MoveWindow(tree, 0, labelHeight, width, treeHeight > 0 ? treeHeight : 0, TRUE);
}

HTREEITEM CCustomStatusDialog::insertItem(HTREEITEM parent, const CWString& text) {
  // The local buffer may go away on return because the tree control copies the text while it
  // handles the message.
  CWStringBuf<CCustomStatus::TEXT_CAPACITY> shown;
  shown.assign(text.left(CCustomStatus::MAX_TEXT_UNITS));
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<LPWSTR>(shown.cStr());
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void CCustomStatusDialog::fillTree() {
  // Not checked for null here: initialise() ends the dialog before this call when there is no
  // store.
  CCustomStatusStore* statuses = store();
  std::int32_t types[MAX_TYPES] = {};
  const std::int32_t typeCount = offeredTypes(protocol, types);
  for (std::int32_t i = 0; i < typeCount; ++i) {
    // All roots come first, since the entries below are hung under the root found for their type.
    // TVI_LAST in insertItem() keeps the order of offeredTypes().
    HTREEITEM root = insertItem(TVI_ROOT, CCustomStatusStore::statusTypeName(types[i]));
    statuses->setRootItem(root, types[i]);
  }
  HTREEITEM first = nextItem(tree, TVGN_FIRSTVISIBLE, nullptr);
  if (first != nullptr) {
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
  }
  for (std::int32_t i = 0; i < statuses->count(protocol); ++i) {
    CCustomStatus* entry = statuses->at(i, protocol);
    if (entry == nullptr) continue;
    HTREEITEM root = statuses->rootItemFor(entry->type);
    // An entry of a type the service does not offer here stays in the list and the file but
    // has no place in the tree.
    if (root == nullptr) {
      // Clears a handle left from an earlier opening, which could by chance equal that of an item
      // in this tree.
      statuses->setTreeItem(i, protocol, nullptr);
      continue;
    }
    // The stored handle is what later leads from a selected tree item back to this entry.
    statuses->setTreeItem(i, protocol, insertItem(root, entry->text));
  }
}

HTREEITEM CCustomStatusDialog::selectedItem() const {
  if (tree == nullptr) return nullptr;
  return nextItem(tree, TVGN_CARET, nullptr);
}

// Edit and Delete are in the menu only while an entry is selected; on a root, or with no
// selection, they are taken out. editItemsAbsent records the present state and starts false, so
// the menu is taken to contain both at first.
void CCustomStatusDialog::updateActionMenu() {
  CCustomStatusStore* statuses = store();
  HTREEITEM selected = selectedItem();
  const bool onEntry = selected != nullptr && statuses != nullptr &&
                       statuses->findByTreeItem(selected, protocol) != nullptr;
  if (onEntry) {
    // Both items are still there; inserting again would show them twice.
    if (!editItemsAbsent) return;
    CWStringBuf<100> text;
    text.loadString(EDIT_ITEM_STRING);
    InsertMenuW(actionMenu, 1, MF_BYPOSITION | MF_STRING, COMMAND_EDIT, text.cStr());
    text.loadString(DELETE_ITEM_STRING);
    InsertMenuW(actionMenu, 2, MF_BYPOSITION | MF_STRING, COMMAND_DELETE, text.cStr());
    editItemsAbsent = false;
    return;
  }
  // Deleting by command id works whatever the positions are, and an item already gone just makes
  // the call fail, so repeating this does no harm.
  DeleteMenu(actionMenu, COMMAND_EDIT, MF_BYCOMMAND);
  DeleteMenu(actionMenu, COMMAND_DELETE, MF_BYCOMMAND);
  editItemsAbsent = true;
}

void CCustomStatusDialog::done() {
  // Done and Escape both lead here; once the window is gone there is nothing left to close.
  if (hwnd() == nullptr) return;
  if (CCustomStatusStore* statuses = store()) {
    statuses->clearRootItems();
    statuses->saveFile();
  }
  restoreTreeProc();
  instances.remove(this);
  endDialog(0);
}

void CCustomStatusDialog::newStatus() {
  CCustomStatusStore* statuses = store();
  if (statuses == nullptr) return;
  HTREEITEM selected = selectedItem();
  std::int32_t preset = -1;
  if (selected != nullptr) {
    // A selected entry gives its parent's type and a selected root its own, so New on a text below
    // Away starts with Away.
    HTREEITEM parent = nextItem(tree, TVGN_PARENT, selected);
    preset = statuses->typeOfRootItem(parent != nullptr ? parent : selected);
  }
  runEditDialog(preset, CWString(), nullptr);
}

void CCustomStatusDialog::editStatus() {
  CCustomStatusStore* statuses = store();
  HTREEITEM selected = selectedItem();
  CCustomStatus* entry =
      statuses != nullptr && selected != nullptr ? statuses->findByTreeItem(selected, protocol)
                                                 : nullptr;
  if (entry == nullptr) return;
  // The entry may move in its list while the edit dialog runs; work from a copy.
  const CCustomStatus old(*entry);
  runEditDialog(old.type, old.text, selected);
}

void CCustomStatusDialog::runEditDialog(std::int32_t presetType, const CWString& text,
                                        HTREEITEM replaced) {
  CCustomStatusStore* statuses = store();
  CCustomStatusEditDialog edit(protocol, application);
  // Both dialogs must use the same store, or the room checked there would not be the room used
  // here.
  edit.setStore(statuses);
  edit.setType(presetType);
  if (replaced != nullptr) {
    edit.setInitialText(text);
    edit.setReplacedItem(replaced);
  }
  edit.run();
  if (tree != nullptr) SetFocus(tree);
  // The edit dialog runs its own message loop, during which this dialog may have been closed.
  if (hwnd() == nullptr || statuses == nullptr) return;
  if (!edit.isAccepted() || edit.getType() == CCustomStatusEditDialog::NO_TYPE) return;

  const std::int32_t type = edit.getType();
  const CWString newText = edit.getText();
  HTREEITEM root = statuses->rootItemFor(type);
  if (root == nullptr) return;
  // The edit dialog let the text through only when the file has room for it in place of the
  // replaced one; checked again so that an edit never loses the old entry.
  if (!statuses->fits(type, newText, protocol, replaced)) return;
  if (replaced != nullptr) {
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(replaced));
    // The handle serves as a search key here, although its tree item is gone. The entry must go
    // before the new item is inserted, as the tree could give that item the same handle value.
    statuses->removeByTreeItem(replaced, protocol);
  }
  HTREEITEM item = insertItem(root, newText);
  if (statuses->add(item, type, newText, protocol) != CUSTOM_STATUS_ADDED) {
    // The store refused the entry, so its item is taken out again; otherwise the tree would show a
    // text that no entry backs.
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    return;
  }
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

void CCustomStatusDialog::deleteStatus() {
  CCustomStatusStore* statuses = store();
  HTREEITEM selected = selectedItem();
  if (statuses == nullptr || selected == nullptr ||
      statuses->findByTreeItem(selected, protocol) == nullptr) {
    return;
  }
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(selected));
  statuses->removeByTreeItem(selected, protocol);
}
