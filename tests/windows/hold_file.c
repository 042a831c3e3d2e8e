/* Holds a file the way Windows holds a running program's file: others may
 * read it, nobody may write or delete it; or, with "rw", the way Firebird's
 * SuperServer holds a database: open for reading and writing, others may
 * only read it.
 *
 *   hold_file.exe FILE FLAG [rw]
 *
 * Creates FLAG once the file is held and lets it go when FLAG is deleted
 * (after two minutes at the latest), so a test knows when the file is busy
 * and ends the hold without killing a process. */
#include <windows.h>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    DWORD access = GENERIC_READ;
    if (argc == 4 && lstrcmpW(argv[3], L"rw") == 0)
        access |= GENERIC_WRITE;
    HANDLE file = CreateFileW(argv[1], access, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    HANDLE flag = CreateFileW(argv[2], GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    if (flag == INVALID_HANDLE_VALUE)
        return 1;
    CloseHandle(flag);
    for (int i = 0; i < 1200 && GetFileAttributesW(argv[2]) != INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(100);
    CloseHandle(file);
    return 0;
}
