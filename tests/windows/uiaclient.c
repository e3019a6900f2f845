/* What a Windows screen reader finds of a window through UI Automation:
 *   uiaclient.exe NAME_PREFIX [SECONDS]
 * waits (at most SECONDS, default 30) for a top-level element whose name
 * starts with NAME_PREFIX, then prints, in UTF-8, one line for it and one for
 * each element under it:
 *   window|button|other NAME LEFT TOP RIGHT BOTTOM
 * Exits 1 when no such window comes. Asking is also what turns on a Qt
 * program's accessibility, as a screen reader's first request does. */
#define COBJMACROS
/* windows.h first: the other Windows headers build on it. */
#include <windows.h>

#include <ole2.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uiautomationclient.h>
#include <wchar.h>

static void print_element(IUIAutomationElement *element, FILE *out)
{
    BSTR name = NULL;
    CONTROLTYPEID type = 0;
    RECT box = {0, 0, 0, 0};
    char utf8[1024];
    char kind[32] = "other";

    IUIAutomationElement_get_CurrentName(element, &name);
    IUIAutomationElement_get_CurrentControlType(element, &type);
    IUIAutomationElement_get_CurrentBoundingRectangle(element, &box);
    if (type == UIA_WindowControlTypeId)
        strcpy(kind, "window");
    else if (type == UIA_ButtonControlTypeId)
        strcpy(kind, "button");
    else
        sprintf(kind, "type-%d", (int)type);
    utf8[0] = 0;
    if (name)
        WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, NULL, NULL);
    fprintf(out, "%s %s %ld %ld %ld %ld\n", kind, utf8, box.left, box.top, box.right, box.bottom);
    SysFreeString(name);
}

/* Each shown top-level window, as UI Automation names it. */
struct search
{
    IUIAutomation *automation;
    const wchar_t *prefix;
    FILE *names;
    IUIAutomationElement *found;
};

static BOOL CALLBACK look_at(HWND hwnd, LPARAM data)
{
    struct search *search = (struct search *)data;
    IUIAutomationElement *element = NULL;
    BSTR name = NULL;

    if (!IsWindowVisible(hwnd)
        || FAILED(IUIAutomation_ElementFromHandle(search->automation, hwnd, &element)) || !element)
        return TRUE;
    IUIAutomationElement_get_CurrentName(element, &name);
    if (search->names) {
        fprintf(search->names, "a window: ");
        print_element(element, search->names);
    }
    if (name && wcsncmp(name, search->prefix, wcslen(search->prefix)) == 0)
        search->found = element;
    else
        IUIAutomationElement_Release(element);
    SysFreeString(name);
    return search->found == NULL;
}

static IUIAutomationElement *find_window(IUIAutomation *automation, const wchar_t *prefix,
                                         FILE *names)
{
    struct search search = {automation, prefix, names, NULL};
    EnumWindows(look_at, (LPARAM)&search);
    return search.found;
}

int wmain(int argc, wchar_t **argv)
{
    IUIAutomation *automation = NULL;
    IUIAutomationElement *window = NULL;
    IUIAutomationCondition *all = NULL;
    IUIAutomationElementArray *elements = NULL;
    int seconds = argc > 2 ? _wtoi(argv[2]) : 30, tries, count = 0, i;

    if (argc < 2) {
        fprintf(stderr, "usage: uiaclient.exe NAME_PREFIX [SECONDS]\n");
        return 2;
    }
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    if (FAILED(CoCreateInstance(&CLSID_CUIAutomation, NULL, CLSCTX_INPROC_SERVER,
                                &IID_IUIAutomation, (void **)&automation))) {
        fprintf(stderr, "no UI Automation client\n");
        return 2;
    }
    for (tries = 0; tries < seconds * 10 && !(window = find_window(automation, argv[1], NULL));
         tries++)
        Sleep(100);
    if (!window) {
        fprintf(stderr, "no window named as asked within %d s; the windows:\n", seconds);
        find_window(automation, argv[1], stderr);
        return 1;
    }
    print_element(window, stdout);
    IUIAutomation_CreateTrueCondition(automation, &all);
    if (SUCCEEDED(IUIAutomationElement_FindAll(window, TreeScope_Descendants, all, &elements))
        && elements) {
        IUIAutomationElementArray_get_Length(elements, &count);
        for (i = 0; i < count; i++) {
            IUIAutomationElement *element = NULL;
            IUIAutomationElementArray_GetElement(elements, i, &element);
            if (element) {
                print_element(element, stdout);
                IUIAutomationElement_Release(element);
            }
        }
        IUIAutomationElementArray_Release(elements);
    }
    fflush(stdout);
    return 0;
}
