// CDialogInstances: the objects of one dialog class, newest first. The newest is the class's
// current object, which the contact-list window brings forward when it gets the focus; when it
// ends, the one it was opened over becomes current again, so a dialog opened inside another of
// the same class never leaves the outer one forgotten.
#pragma once

class CDialog;

class CDialogInstances {
 public:
  constexpr CDialogInstances() = default;
  CDialogInstances(const CDialogInstances&) = delete;
  CDialogInstances& operator=(const CDialogInstances&) = delete;

  CDialog* current() const { return newest; }
  bool contains(const CDialog* dialog) const;
  // The dialog becomes current (it is taken out first when already listed).
  void add(CDialog* dialog);
  // Takes the dialog out wherever it is; nothing when it is not listed.
  void remove(CDialog* dialog);

 private:
  CDialog* newest = nullptr;
};
