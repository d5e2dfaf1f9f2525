#pragma once

#include <string>
#include <vector>

// Files held on the file system of a folder, with no name and no bytes, from
// the set-up to the end of the run: a file system out of inodes (files)
// refuses every new file, with "No space left on device" however much room
// it has, and the run that its rows ended there must still make its finish
// files. Given back just before they are written.
class InodeReserve {
  public:
    InodeReserve() = default;
    InodeReserve(const InodeReserve&) = delete;
    InodeReserve& operator=(const InodeReserve&) = delete;
    ~InodeReserve() { release(); }

    // Holds `count` files on the file system of `folder` (of the nearest
    // folder above it that is there), as many as it lets make.
    void hold(const std::string& folder, int count);
    void release();

  private:
    std::vector<int> held_;
};
