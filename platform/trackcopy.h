// Writing a file anew beside itself: the pieces of a save that cannot change a
// file in place (its start grows), which writes a new file in the same folder
// and renames it over the old one.
//
// The new file has a fixed hidden name beside the file it replaces, so that
// the next program to open that file finds the remains of a save cut short
// and removes them. The rename is the moment the save takes effect: until
// then the old file is untouched, and a new file found beside it is never
// taken for a finished save.
#pragma once

#include <cstdint>
#include <string>

// The new file's name while it is written: ".NAME-vmsave" beside Path, or
// ".vmsave-HASH" when that name would be too long for the folder.
std::string RewriteTempPath(const std::string& Path);

// Copies Count bytes of In from From to Out at To, keeping holes: only the
// ranges the system reports as data (SEEK_DATA/SEEK_HOLE) are copied, by
// copy_file_range (which may share the blocks) or by reads and writes where
// that cannot be used. Out must already reach To + Count (ftruncate) so that
// the ranges skipped read as zeros. False with errno set.
bool FileCopyRange(int In, int64_t From, int Out, int64_t To, int64_t Count);

// Gives Out the mode, owner and group (as far as this user may) and the
// extended attributes of In. An owner that cannot be kept drops the set-user
// and set-group bits, as cp does. False with errno set and Why telling which,
// when the mode, an ACL or a user attribute cannot be set (attributes of the
// security and trusted namespaces are copied where allowed, else left).
bool FileCopyAttributes(int In, int Out, std::string& Why);

// The bytes this user may still write in Folder's file system; false when unknown.
bool FolderFreeBytes(const std::string& Folder, int64_t& Free);

// The bytes a file takes on its disk (its allocated blocks).
int64_t FileAllocatedBytes(int Fd);

enum class TLeftover {
  None,     // no new file beside Path
  Removed,  // the new file of a save cut short was removed
  Busy,     // a save still writes it (it holds its lock): left alone
  Foreign,  // something else has the name (another user's file, a link, a folder): left alone
  Failed,   // it could not be removed
};
// Removes the new file of a cut-short save of Path. The caller holds Path's
// lock, so no save of this user's programs is running on it. Why tells the
// reason of any outcome but None and Removed.
TLeftover RemoveRewriteLeftover(const std::string& Path, bool Sync, std::string& Why);
