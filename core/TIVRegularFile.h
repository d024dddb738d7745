// Opening a file that must be a regular file: without blocking, so a FIFO with
// no writer or a device is refused at once rather than waited on, and checked
// with fstat before a byte is read. Stateless; any thread.
#pragma once

class TIVRegularFile {
public:
    enum Result { kOpened, kCannotOpen, kNotRegular };

    // Opens `path` with the open(2) `flags` (O_NONBLOCK and O_CLOEXEC added for
    // the open, O_NONBLOCK cleared again once the file proved regular). On
    // kOpened `*fd` is the caller's; otherwise it is -1 and nothing stays open.
    static Result Open(const char* path, int flags, int* fd);

    // The open(2) flags of an fopen mode ("r", "rb", "w+", "ab+", ...); -1 for
    // a mode that is not one.
    static int FlagsOfMode(const char* mode);
};
