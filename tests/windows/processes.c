/* Prints every process running now, "process PID PARENT IMAGE", as spawn.c
   prints those of its job: a process that another started later than the
   job's first one ended is found here. */
/* windows.h first: the other Windows headers build on it. */
#include <windows.h>

#include <stdio.h>
#include <tlhelp32.h>

int main(void)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 1;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        WCHAR image[MAX_PATH] = L"";
        DWORD size = MAX_PATH;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (process) {
            QueryFullProcessImageNameW(process, 0, image, &size);
            CloseHandle(process);
        }
        printf("process %lu %lu %ls\n", entry.th32ProcessID, entry.th32ParentProcessID, image);
    }
    CloseHandle(snapshot);
    return 0;
}
