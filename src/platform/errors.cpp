/*
 * Folds errno values into the few DOS run-time error numbers, and gives the system's own words for
 * an errno.
 */
#include "platform/errors.h"

#include <cerrno>
#include <cstring>

namespace platform {

int DosErrorFromErrno(int err, bool writing) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case EEXIST: return kAccessDenied;
    case EBADF: return kFileNotOpen;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskWriteError;
    case EROFS: return kWriteProtected;
    // Only here does the direction count: EIO becomes 101 for a write and 100 for a read.
    default: return writing ? kDiskWriteError : kDiskReadError;
  }
}

std::string SystemErrorText(int err) { return std::strerror(err); }

}  // namespace platform
