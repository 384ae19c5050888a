#pragma once
// A pipe standing in for the terminal: frames are written to write_fd() and read back whole.

#include <string>

namespace tickerloom::test {

class OutputPipe {
 public:
  // Room for a megabyte: a whole frame fits without a reader.
  static constexpr int kFrameRoom = 1 << 20;
  // The system's default room (64 KiB on Linux), which a large write fills.
  static constexpr int kSystemRoom = 0;

  // Opens the pipe with room bytes (kSystemRoom: as the system makes it); the read end does
  // not block.
  explicit OutputPipe(int room = kFrameRoom);
  ~OutputPipe();
  OutputPipe(const OutputPipe&) = delete;
  OutputPipe& operator=(const OutputPipe&) = delete;

  // Whether the pipe could be set up.
  bool ok() const { return ok_; }
  // Where the terminal writes.
  int write_fd() const { return write_fd_; }
  // The end take() reads from, which refuses writes.
  int read_fd() const { return read_fd_; }
  // Everything written since the last take.
  std::string take();

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  bool ok_ = false;
};

}  // namespace tickerloom::test
