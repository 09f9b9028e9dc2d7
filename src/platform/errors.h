// The ends of the program that travel up to main: run-time I/O errors with their DOS numbers,
// and the other stops (a refused database, a damaged record, a signal).
#pragma once
#include <exception>
#include <string>

namespace platform {

// DOS run-time error numbers, as the run-time's I/O check reports them.
enum DosError : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskReadError = 100,   // also: a read past the end of a file
  kDiskWriteError = 101,  // also: disk full
  kFileNotOpen = 103,
  kWriteProtected = 150,
  kCapacityExceeded = 203,  // heap overflow: out of memory, or a component asked to hold more than its room
};

// An end of the program. main gives the terminal back, writes ConsoleText (code page 866)
// on the normal screen (below the last frame when KeepFrame) and exits with ExitCode.
class ProgramEnd : public std::exception {
 public:
  ProgramEnd(int exit_code, std::string console_text, bool keep_frame)
      : exit_code_(exit_code), console_text_(std::move(console_text)), keep_frame_(keep_frame) {}
  int ExitCode() const { return exit_code_; }
  const std::string& ConsoleText() const { return console_text_; }
  bool KeepFrame() const { return keep_frame_; }
  const char* what() const noexcept override { return console_text_.c_str(); }

 private:
  int exit_code_;
  std::string console_text_;
  bool keep_frame_;
};

// A failed seek, read, write, create or close: "Runtime error N", exit code N. A failure of
// the system also carries its errno value and the file's name, for programs that report them.
class RuntimeError : public ProgramEnd {
 public:
  explicit RuntimeError(int dos_error, int system_error = 0, std::string path = {})
      : ProgramEnd(dos_error, "Runtime error " + std::to_string(dos_error), true),
        system_error_(system_error),
        path_(std::move(path)) {}
  int Code() const { return ExitCode(); }
  int SystemError() const { return system_error_; }
  const std::string& Path() const { return path_; }

 private:
  int system_error_;
  std::string path_;
};

// A component asked to hold more than its capacity (lines, buttons, saved screens, items).
class CapacityError : public ProgramEnd {
 public:
  explicit CapacityError(const std::string& what)
      : ProgramEnd(kCapacityExceeded, "Runtime error 203: " + what, true) {}
};

// The DOS error number for a failed system call (errno), for a read or for a write.
int DosErrorFromErrno(int err, bool writing);

// The system's words for an errno value ("No such file or directory").
std::string SystemErrorText(int err);

}  // namespace platform
