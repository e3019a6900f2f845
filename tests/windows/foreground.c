/* Prints the title of the window that Windows has in the foreground, the
   one that gets the keys, in UTF-8: under Wine it can lag behind the X
   server's focus. */
/* windows.h first: the other Windows headers build on it. */
#include <windows.h>

#include <stdio.h>

int main(void)
{
    WCHAR title[256] = L"";
    char utf8[1024];
    HWND window = GetForegroundWindow();
    if (!window)
        return 1;
    GetWindowTextW(window, title, 256);
    /* Bytes as they are: printf would convert to the locale's code page. */
    int size = WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8, sizeof utf8, NULL, NULL);
    if (size <= 0)
        return 1;
    fwrite(utf8, 1, (size_t)size - 1, stdout);
    fputc('\n', stdout);
    return 0;
}
