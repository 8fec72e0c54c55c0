/*
 * Links the dialogs through their own olderInstance field, so listing allocates nothing and a
 * dialog fits in one list at a time.
 */
#include "ui/dialog_instances.h"

#include "ui/dialog.h"

bool CDialogInstances::contains(const CDialog* dialog) const {
  for (const CDialog* d = newest; d != nullptr; d = d->olderInstance) {
    if (d == dialog) return true;
  }
  return false;
}

void CDialogInstances::add(CDialog* dialog) {
  if (dialog == nullptr) return;
  // Relisting the newest without this would link it to itself.
  remove(dialog);
  dialog->olderInstance = newest;
  newest = dialog;
}

void CDialogInstances::remove(CDialog* dialog) {
  CDialog** link = &newest;
  while (*link != nullptr) {
    if (*link == dialog) {
      *link = dialog->olderInstance;
      dialog->olderInstance = nullptr;
      return;
    }
    link = &(*link)->olderInstance;
  }
}
