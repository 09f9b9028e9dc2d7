// Where a name leads when a file is written there. Symbolic links are followed by the kernel,
// never by hand, and a link that another user may have planted in a shared folder is not
// followed at all.
#pragma once
#include <string>

namespace platform {

// The file that path names once its links are followed: path itself when it is no link (or
// nothing is there yet); else the real path of what the links lead to, which need not exist
// yet (a link to a file still to be made), though its folder must. A link standing in a
// sticky folder that everyone may write (the shared temporary folder) is followed only when it
// belongs to the user or to the folder's owner, as the kernel's protected_symlinks rule has
// it, whether or not that rule is switched on. 0, or the errno of the refusal: EACCES for such
// a link, ELOOP for a loop, ENOENT for a link into a folder that is not there.
int WriteTarget(const std::string& path, std::string& target);

// Whether path is a symbolic link (of any kind, dangling too).
bool IsLink(const std::string& path);

}  // namespace platform
