// Kernel services of the stand-in platform: global memory handles, profile (INI) files,
// paths, module path, current directory, named mutex, tick count, interlocked operations
// and code-page conversion. All functions may be called from any thread unless noted.
#pragma once

#include "kernel/WinTypes.h"

// ---- Global memory --------------------------------------------------------------------

#define GMEM_FIXED          0x0000
#define GMEM_MOVEABLE       0x0002
#define GMEM_ZEROINIT       0x0040
#define GHND                (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR                (GMEM_FIXED | GMEM_ZEROINIT)
#define GMEM_LOCKCOUNT      0x00FF
#define GMEM_INVALID_HANDLE 0x8000

// Allocates a block of bytes (zero-filled with GMEM_ZEROINIT); NULL on failure.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Locks the block and returns its address; NULL for a freed or unknown handle.
LPVOID GlobalLock(HGLOBAL mem);
// Drops one lock; TRUE while the block is still locked, FALSE when the count reached zero
// or the block was not locked.
BOOL GlobalUnlock(HGLOBAL mem);
// Low byte: the lock count; GMEM_INVALID_HANDLE for a freed or unknown handle.
UINT GlobalFlags(HGLOBAL mem);
// The block's size in bytes, 0 for an invalid handle.
SIZE_T GlobalSize(HGLOBAL mem);
// Frees the block: NULL on success, the handle itself when it was refused.
HGLOBAL GlobalFree(HGLOBAL mem);

// ---- Profile (INI) files ----------------------------------------------------------------

// Copies the value of key in section of file into buf (at most size - 1 characters, always
// terminated), or def when the file, section or key is missing. Returns the characters copied.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, DWORD size,
                               LPCSTR file);
// Stores value under key in section of file, creating what is missing; a NULL value deletes
// the key, a NULL key the section. The file is replaced atomically. TRUE on success; FALSE
// with GetLastError telling why: ERROR_ACCESS_DENIED (a file or folder the user may not
// write, the read-only attribute among them), ERROR_WRITE_PROTECT (a read-only file system),
// ERROR_DISK_FULL, ERROR_PATH_NOT_FOUND (no such folder).
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR file);

// ---- Paths, files, process --------------------------------------------------------------

// Full path of name (relative names taken from the current directory), "." and ".."
// resolved. Returns the length written, the size needed when the buffer is too small, 0 on failure.
DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buf, LPSTR* filePart);
// Current directory without a trailing slash; same result rule as GetFullPathNameA.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buf);
BOOL SetCurrentDirectoryA(LPCSTR path);
// Path of the running executable (module must be NULL); the result is cut to size - 1.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buf, DWORD size);
// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD GetTickCount();
// number * numerator / denominator through a 64-bit product, rounded half away from zero;
// -1 for a zero denominator or a result beyond 32 bits.
int MulDiv(int number, int numerator, int denominator);
DWORD GetLastError();
void SetLastError(DWORD code);

#define ERROR_SUCCESS              0L
#define ERROR_FILE_NOT_FOUND       2L
#define ERROR_PATH_NOT_FOUND       3L
#define ERROR_ACCESS_DENIED        5L
#define ERROR_INVALID_HANDLE       6L
#define ERROR_NOT_ENOUGH_MEMORY    8L
#define ERROR_WRITE_PROTECT        19L
#define ERROR_INVALID_PARAMETER    87L
#define ERROR_DISK_FULL            112L
#define ERROR_INSUFFICIENT_BUFFER  122L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_ALREADY_EXISTS       183L

typedef int errno_t;
#define _MAX_DRIVE 3
#define _MAX_DIR   256
#define _MAX_FNAME 256
#define _MAX_EXT   256
// Splits a path into drive (always empty here), directory (with its trailing '/'),
// file name and extension (with its '.'). Any output may be NULL with size 0.
// Returns 0, or EINVAL / ERANGE (outputs emptied) when an argument or size is bad.
errno_t _splitpath_s(const char* path, char* drive, size_t driveSize, char* dir, size_t dirSize,
                     char* fname, size_t fnameSize, char* ext, size_t extSize);

// ---- Files ------------------------------------------------------------------------------

#define INVALID_HANDLE_VALUE      ((HANDLE)(LONG_PTR)-1)
#define GENERIC_READ              0x80000000u
#define GENERIC_WRITE             0x40000000u
#define FILE_SHARE_READ           0x00000001
#define FILE_SHARE_WRITE          0x00000002
#define CREATE_NEW                1
#define CREATE_ALWAYS             2
#define OPEN_EXISTING             3
#define OPEN_ALWAYS               4
#define TRUNCATE_EXISTING         5
#define FILE_ATTRIBUTE_READONLY   0x00000001
#define FILE_ATTRIBUTE_DIRECTORY  0x00000010
#define FILE_ATTRIBUTE_NORMAL     0x00000080
#define INVALID_FILE_ATTRIBUTES   ((DWORD)-1)
#define MOVEFILE_REPLACE_EXISTING 0x00000001

// Opens or creates a file; INVALID_HANDLE_VALUE on failure (GetLastError tells why).
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
// FILE_ATTRIBUTE_DIRECTORY for a folder; FILE_ATTRIBUTE_READONLY for a file its owner may not
// write (the platform's read-only attribute: a file made read-only by its mode), else
// FILE_ATTRIBUTE_NORMAL. INVALID_FILE_ATTRIBUTES when there is no such file.
DWORD GetFileAttributesA(LPCSTR path);
// Writes bytes at the file position; *written gets what was written. FALSE on an error.
BOOL WriteFile(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD written, void* overlapped);
BOOL ReadFile(HANDLE file, LPVOID data, DWORD bytes, LPDWORD read, void* overlapped);
// Flushes the file's data to the disk.
BOOL FlushFileBuffers(HANDLE file);
BOOL DeleteFileA(LPCSTR path);
// Renames a file; with MOVEFILE_REPLACE_EXISTING an existing target is replaced atomically.
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);

// ---- Synchronisation --------------------------------------------------------------------

// A named mutex visible to every process of the user and to no other user, whatever their
// environment. It lives in the user's runtime folder /run/user/<uid> when that is the user's
// own and no one else may write in it, else in a folder of the user's own in the home folder
// of the user database (made with mode 700). When it already exists the handle is still
// returned and GetLastError gives ERROR_ALREADY_EXISTS; NULL (ERROR_ACCESS_DENIED) when the
// user has no such folder.
HANDLE CreateMutexA(void* attributes, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);
BOOL CloseHandle(HANDLE object);

LONG InterlockedIncrement(LONG volatile* value);
LONG InterlockedDecrement(LONG volatile* value);
LONG InterlockedExchange(LONG volatile* target, LONG value);
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);

void Sleep(DWORD milliseconds);

// ---- Code pages -------------------------------------------------------------------------

#define CP_ACP                       0
#define CP_THREAD_ACP                3
#define CP_UTF8                      65001
#define MB_PRECOMPOSED               0x00000001
#define MB_ERR_INVALID_CHARS         0x00000008
#define WC_ERR_INVALID_CHARS         0x00000080
#define ERROR_NO_UNICODE_TRANSLATION 1113L

// UTF-16 to the ANSI code page (UTF-8 here). cchWide -1 converts through the terminator.
// With cbMulti 0 returns the bytes needed; 0 on failure: a lone surrogate, which has no
// UTF-8 form (ERROR_NO_UNICODE_TRANSLATION), or a buffer too small.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int cchWide, LPSTR multi,
                        int cbMulti, LPCSTR defaultChar, BOOL* usedDefault);
// The ANSI code page (UTF-8) to UTF-16, by the same rules. Invalid UTF-8 becomes U+FFFD,
// or fails with MB_ERR_INVALID_CHARS.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multi, int cbMulti, LPWSTR wide,
                        int cchWide);
