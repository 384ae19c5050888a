#pragma once
// A pipe standing in for the terminal: frames are written to write_fd() and read back whole.

#include <string>

namespace tickerloom::test {

class OutputPipe {
 public:
  // Opens the pipe with room for a megabyte, so a whole frame fits without a reader.
  OutputPipe();
  ~OutputPipe();
  OutputPipe(const OutputPipe&) = delete;
  OutputPipe& operator=(const OutputPipe&) = delete;

  // Whether the pipe could be set up.
  bool ok() const { return ok_; }
  // Where the terminal writes.
  int write_fd() const { return write_fd_; }
  // Everything written since the last take.
  std::string take();

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  bool ok_ = false;
};

}  // namespace tickerloom::test
