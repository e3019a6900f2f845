/* Prints the page that an installer's window shows, in UTF-8, as Windows
   has it rather than as its pixels look: a window just mapped can show
   what another left in its memory. The page is its header's title, or a
   full-window page's own after "finish: ", then "next" or "busy" by whether
   the button that goes on takes a key now. Nothing when no installer
   window is shown. */
/* windows.h first: the other Windows headers build on it. */
#include <windows.h>

#include <stdio.h>

/* NSIS's Modern UI: the header's title in the installer's window, a
   full-window page's title in its inner dialog, and the button that goes
   on. */
enum { HEADER_TITLE = 1037, FULL_PAGE_TITLE = 1201, NEXT = 1 };

static HWND found;

static BOOL CALLBACK installer(HWND window, LPARAM unused)
{
    WCHAR name[32];
    (void)unused;
    if (IsWindowVisible(window) && GetClassNameW(window, name, 32) && lstrcmpW(name, L"#32770") == 0
        && GetDlgItem(window, HEADER_TITLE)) {
        found = window;
        return FALSE;
    }
    return TRUE;
}

static BOOL CALLBACK fullPage(HWND child, LPARAM title)
{
    HWND control = GetDlgItem(child, FULL_PAGE_TITLE);
    if (control && IsWindowVisible(child) && IsWindowVisible(control)) {
        *(HWND *)title = control;
        return FALSE;
    }
    return TRUE;
}

static void print(const WCHAR *text)
{
    char utf8[1024];
    /* Bytes as they are: printf would convert to the locale's code page. */
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
    if (size > 0)
        fwrite(utf8, 1, (size_t)size - 1, stdout);
}

int main(void)
{
    WCHAR text[512] = L"";
    HWND title = NULL;
    EnumWindows(installer, 0);
    if (!found)
        return 1;
    /* The header is hidden on a full-window page, whose own title then
       shows. */
    if (IsWindowVisible(GetDlgItem(found, HEADER_TITLE))) {
        GetDlgItemTextW(found, HEADER_TITLE, text, 512);
    } else {
        EnumChildWindows(found, fullPage, (LPARAM)&title);
        if (title)
            GetWindowTextW(title, text, 512);
        print(L"finish: ");
    }
    print(text);
    print(IsWindowEnabled(GetDlgItem(found, NEXT)) ? L" | next\n" : L" | busy\n");
    return 0;
}
