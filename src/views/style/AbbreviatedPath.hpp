#pragma once
// A path for people: the home folder shown as "~" (the settings window's library location and
// the info panel's file path). Only the home folder itself or a path inside it is shortened; a
// sibling whose name merely begins with the home folder's name is shown whole.
#include <QString>

namespace quorvel {

// "~/Pictures/Quorvel Library" for "/home/ann/Pictures/Quorvel Library" with home "/home/ann".
QString abbreviatingWithTilde(const QString& path, const QString& home);
// Against the user's home folder.
QString abbreviatingWithTilde(const QString& path);

}  // namespace quorvel
