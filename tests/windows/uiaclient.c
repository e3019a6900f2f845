/* What a Windows screen reader finds of a window through UI Automation:
 *   uiaclient.exe NAME_PREFIX [SECONDS]
 * waits (at most SECONDS, default 30) for a top-level element whose name
 * starts with NAME_PREFIX, then prints, in UTF-8, one line for it and one for
 * each element under it:
 *   window|button|other NAME LEFT TOP RIGHT BOTTOM
 * Exits 1 when no such window comes. Asking is also what turns on a Qt
 * program's accessibility, as a screen reader's first request does. */
#define COBJMACROS
#include <windows.h>
#include <ole2.h>
#include <uiautomationclient.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

static void print_element(IUIAutomationElement *element)
{
    BSTR name = NULL;
    CONTROLTYPEID type = 0;
    RECT box = {0, 0, 0, 0};
    char utf8[1024];
    const char *kind = "other";

    IUIAutomationElement_get_CurrentName(element, &name);
    IUIAutomationElement_get_CurrentControlType(element, &type);
    IUIAutomationElement_get_CurrentBoundingRectangle(element, &box);
    if (type == UIA_WindowControlTypeId)
        kind = "window";
    else if (type == UIA_ButtonControlTypeId)
        kind = "button";
    utf8[0] = 0;
    if (name)
        WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, NULL, NULL);
    printf("%s %s %ld %ld %ld %ld\n", kind, utf8, box.left, box.top, box.right, box.bottom);
    SysFreeString(name);
}

static IUIAutomationElement *find_window(IUIAutomation *automation, const wchar_t *prefix)
{
    IUIAutomationElement *root = NULL, *found = NULL;
    IUIAutomationCondition *all = NULL;
    IUIAutomationElementArray *children = NULL;
    int count = 0, i;

    if (FAILED(IUIAutomation_GetRootElement(automation, &root)))
        return NULL;
    IUIAutomation_CreateTrueCondition(automation, &all);
    if (SUCCEEDED(IUIAutomationElement_FindAll(root, TreeScope_Children, all, &children)) && children) {
        IUIAutomationElementArray_get_Length(children, &count);
        for (i = 0; i < count && !found; i++) {
            IUIAutomationElement *child = NULL;
            BSTR name = NULL;
            IUIAutomationElementArray_GetElement(children, i, &child);
            if (!child)
                continue;
            IUIAutomationElement_get_CurrentName(child, &name);
            if (name && wcsncmp(name, prefix, wcslen(prefix)) == 0)
                found = child;
            else
                IUIAutomationElement_Release(child);
            SysFreeString(name);
        }
        IUIAutomationElementArray_Release(children);
    }
    IUIAutomationCondition_Release(all);
    IUIAutomationElement_Release(root);
    return found;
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
    if (FAILED(CoCreateInstance(&CLSID_CUIAutomation, NULL, CLSCTX_INPROC_SERVER, &IID_IUIAutomation,
                                (void **)&automation))) {
        fprintf(stderr, "no UI Automation client\n");
        return 2;
    }
    for (tries = 0; tries < seconds * 10 && !(window = find_window(automation, argv[1])); tries++)
        Sleep(100);
    if (!window) {
        fprintf(stderr, "no window named as asked within %d s\n", seconds);
        return 1;
    }
    print_element(window);
    IUIAutomation_CreateTrueCondition(automation, &all);
    if (SUCCEEDED(IUIAutomationElement_FindAll(window, TreeScope_Descendants, all, &elements)) && elements) {
        IUIAutomationElementArray_get_Length(elements, &count);
        for (i = 0; i < count; i++) {
            IUIAutomationElement *element = NULL;
            IUIAutomationElementArray_GetElement(elements, i, &element);
            if (element) {
                print_element(element);
                IUIAutomationElement_Release(element);
            }
        }
        IUIAutomationElementArray_Release(elements);
    }
    fflush(stdout);
    return 0;
}
