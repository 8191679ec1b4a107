// File names to and from the "file://" URIs players speak.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace player {

// Local file name -> percent-encoded "file://" URI (relative names are taken
// from the current folder); bytes that are not UTF-8 are encoded as they are.
QString FileUri(std::string_view FileName);

// A player's "xesam:url" -> local file name, or empty when it is not a local
// file. Takes percent-encoded URIs and the unencoded ones some players give;
// where both readings differ, the one that names an existing file wins.
std::string LocalPathOfUri(const QString& Uri);

}  // namespace player
