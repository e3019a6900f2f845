/* Runs a command line in a job of its own, waits for it to end, then prints
   every process that the job got meanwhile, "process PID PARENT IMAGE", and
   the first one's end, "ended PID CODE"; exits with that code.
     spawn.exe [--all] COMMAND LINE
   With --all it waits until every process of the job has ended (an
   uninstaller goes on from a copy of itself). */
/* windows.h first: the other Windows headers build on it. */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>
#include <winternl.h>

#define MOST 64

/* Asked of the process itself through a handle held since its start: a
   snapshot taken as the job tells of a new process can come before Wine
   lists it (its parent then reads 0), and one taken later misses a process
   that has ended. */
static DWORD parentOf(HANDLE process)
{
    PROCESS_BASIC_INFORMATION basic;
    ULONG size = 0;
    if (!process
        || NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, &size)
                != 0)
        return 0;
    return (DWORD)basic.InheritedFromUniqueProcessId;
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
    int all = 0;
    if (wcsncmp(line, L"--all ", 6) == 0) {
        all = 1;
        for (line += 6; *line == L' ' || *line == L'\t'; ++line)
            ;
    }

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
    DWORD pids[MOST];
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
            handles[count] = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
            ++count;
        } else if (all ? message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO
                       : (message == JOB_OBJECT_MSG_EXIT_PROCESS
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
        printf("process %lu %lu %ls\n", pids[i], parentOf(handles[i]), image);
    }
    DWORD code = 0;
    GetExitCodeProcess(first.hProcess, &code);
    printf("ended %lu %lu\n", first.dwProcessId, code);
    return (int)code;
}
