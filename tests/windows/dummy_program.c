/* Stands in for zlkw.exe and zlkw-tool.exe in installer tests before the
 * real build exists. Like the real programs it works only beside the host
 * system's System.ini: exit code 0 there, 2 anywhere else. */
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

int wmain(void)
{
    wchar_t path[MAX_PATH + 16];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    wchar_t *slash = wcsrchr(path, L'\\');
    if (length == 0 || length >= MAX_PATH || slash == NULL)
        return 1;
    wcscpy(slash + 1, L"System.ini");
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
        fputs("no System.ini beside the program\n", stderr);
        return 2;
    }
    puts("dummy program: System.ini found beside it");
    return 0;
}
