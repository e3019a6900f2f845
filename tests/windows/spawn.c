/* Runs a command line in a job of its own, waits for it to end, then prints
   every process that the job got meanwhile, "process PID PARENT IMAGE", and
   the first one's end, "ended PID CODE"; exits with that code. */
/* windows.h first: the other Windows headers build on it. */
#include <windows.h>

#include <stdio.h>
#include <tlhelp32.h>

#define MOST 64

static DWORD parentOf(DWORD pid)
{
    DWORD parent = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == pid)
            parent = entry.th32ParentProcessID;
    }
    CloseHandle(snapshot);
    return parent;
}

int main(void)
{
    /* Everything after the program's own name. */
    WCHAR *line = GetCommandLineW();
    int quoted = 0;
    for (; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line)
        if (*line == L'"')
            quoted = !quoted;
    while (*line == L' ' || *line == L'\t')
        ++line;

    HANDLE job = CreateJobObjectW(NULL, NULL);
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, NULL, 0, 1);
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association = {job, port};
    if (!job || !port
        || !SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &association,
                                    sizeof association)) {
        fprintf(stderr, "spawn: no job (%lu)\n", GetLastError());
        return 120;
    }
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION first;
    if (!CreateProcessW(NULL, line, NULL, NULL, FALSE, CREATE_SUSPENDED, NULL, NULL, &startup,
                        &first)) {
        fprintf(stderr, "spawn: cannot start (%lu)\n", GetLastError());
        return 121;
    }
    AssignProcessToJobObject(job, first.hProcess);
    ResumeThread(first.hThread);

    /* Held open from their start, so that even those that ended tell their
       program. */
    DWORD pids[MOST], parents[MOST];
    HANDLE handles[MOST];
    int count = 0;
    for (;;) {
        DWORD message;
        ULONG_PTR key;
        LPOVERLAPPED data;
        if (!GetQueuedCompletionStatus(port, &message, &key, &data, INFINITE))
            return 122;
        DWORD pid = (DWORD)(ULONG_PTR)data;
        if (message == JOB_OBJECT_MSG_NEW_PROCESS && count < MOST) {
            pids[count] = pid;
            parents[count] = parentOf(pid);
            handles[count] = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
            ++count;
        } else if ((message == JOB_OBJECT_MSG_EXIT_PROCESS
                    || message == JOB_OBJECT_MSG_ABNORMAL_EXIT_PROCESS)
                   && pid == first.dwProcessId) {
            break;
        }
    }
    for (int i = 0; i < count; ++i) {
        WCHAR image[MAX_PATH] = L"";
        DWORD size = MAX_PATH;
        if (handles[i])
            QueryFullProcessImageNameW(handles[i], 0, image, &size);
        printf("process %lu %lu %ls\n", pids[i], parents[i], image);
    }
    DWORD code = 0;
    GetExitCodeProcess(first.hProcess, &code);
    printf("ended %lu %lu\n", first.dwProcessId, code);
    return (int)code;
}
