// SHInitDialog: sizing dialogs to the phone's screen.
#include "platform/gdi/gdi.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

BOOL SHInitDialog(SHINITDLGINFO* info) {
    if (info == nullptr || (info->dwMask & ~SHIDIM_FLAGS) != 0 || !IsWindow(info->hDlg)) return FALSE;
    if ((info->dwMask & SHIDIM_FLAGS) == 0) return TRUE;
    if (info->dwFlags & (SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIZEDLG | SHIDIF_FULLSCREENNOMENUBAR)) {
        RECT area = platform::workArea();
        int bottom = area.bottom;
        // Without a menu bar the dialog may take the soft-key bar's strip too.
        if (info->dwFlags & SHIDIF_FULLSCREENNOMENUBAR) bottom = vux::gdi::kScreenHeight;
        if (!MoveWindow(info->hDlg, area.left, area.top, area.right - area.left, bottom - area.top, TRUE)) return FALSE;
    }
    return TRUE;
}
