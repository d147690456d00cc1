// Kernel objects behind HANDLE values (files, mutexes). Internal to the kernel stand-in.
#pragma once

#include "kernel/WinTypes.h"

namespace kernel {

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// Registers an object and returns its handle; the registry owns it until CloseHandle.
HANDLE registerObject(KernelObject* object);
// The object behind a handle, or nullptr for an unknown or closed handle. The pointer is
// valid until the handle is closed; callers own the handle for the length of the call.
KernelObject* lookupObject(HANDLE handle);

// A file handle that owns the open descriptor fd from now on (closed by CloseHandle).
HANDLE registerFile(int fd);
// The platform's error code for an errno value.
DWORD errorFromErrno(int e);

}  // namespace kernel
