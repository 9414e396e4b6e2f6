#pragma once

#include <QString>

namespace tembrix {

// The file name of the program that keeps the clipboard's text after exit.
inline constexpr char kClipboardKeeperName[] = "tembrix-clipboard-keeper";

// The keeper beside this program (a build tree, a copied folder), else the
// one in helperDir (an installation); empty when there is none.
QString FindClipboardKeeper(const QString& helperDir);

// On X11, when this program owns the clipboard as it ends, hands the text to
// the keeper, which serves it until another program takes the clipboard: the
// converted voices can still be pasted after the program has gone. Does
// nothing on other platforms, when another program owns the clipboard, or
// when a clipboard manager runs (Qt hands the text to it). Waits at most a
// few seconds; true when the keeper now holds the clipboard.
bool HandClipboardToKeeper(const QString& keeperPath);

}  // namespace tembrix
