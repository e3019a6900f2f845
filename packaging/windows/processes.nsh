; What the installer and the uninstaller know of processes (included by
; installer.nsi): their own rights, and the panels running from the folder.

; The process's token: whether it is LocalSystem's, and its elevation type
; (1 no split token: UAC off or a standard user; 2 elevated; 3 an
; administrator's filtered token).
!macro TOKEN UN
Function ${UN}Token
    StrCpy $System 0
    StrCpy $R9 1
    System::Call 'advapi32::OpenProcessToken(p -1, i 8, *p .r1) i .r0'
    ${If} $0 <> 0
        System::Alloc 256
        Pop $2
        System::Call 'advapi32::GetTokenInformation(p r1, i 1, p r2, i 256, *i .r3) i .r0'
        ${If} $0 <> 0
            System::Call '*$2(p .r3)'
            ; WinLocalSystemSid
            System::Call 'advapi32::IsWellKnownSid(p r3, i 22) i .r0'
            ${If} $0 <> 0
                StrCpy $System 1
            ${EndIf}
        ${EndIf}
        System::Call 'advapi32::GetTokenInformation(p r1, i 18, *i .r3, i 4, *i .r4) i .r0'
        ${If} $0 <> 0
            StrCpy $R9 $3
        ${EndIf}
        System::Free $2
        System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
FunctionEnd
!macroend
!insertmacro TOKEN ""
!insertmacro TOKEN "un."

; Ends every panel started from $INSTDIR: Windows keeps a running program's
; files locked. Its count goes with it, as nothing is saved. Takes "end" or
; "count" and gives back how many it found. A panel it may not end (another
; user's, without the debug privilege) keeps running, and its files locked.
!macro PANELS UN
Function ${UN}Panels
    Exch $R0
    Push $R1
    Push $R2
    Push $R3
    Push $R4
    Push $R5
    Push $R6
    Push $R7
    StrCpy $R7 0
    System::Alloc 65536
    Pop $R1
    System::Call 'psapi::EnumProcesses(p R1, i 65536, *i .R2) i .R3'
    ${If} $R3 <> 0
        IntOp $R2 $R2 / 4
        ${For} $R3 0 $R2
            ${If} $R3 = $R2
                ${Break}
            ${EndIf}
            IntOp $R4 $R3 * 4
            IntPtrOp $R4 $R1 + $R4
            System::Call '*$R4(i .R4)'
            ; PROCESS_QUERY_LIMITED_INFORMATION
            System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i R4) p .R5'
            ${If} $R5 P<> 0
                StrCpy $R6 ""
                System::Call 'kernel32::QueryFullProcessImageNameW(p R5, i 0, w .R6, *i ${NSIS_MAX_STRLEN})'
                System::Call 'kernel32::CloseHandle(p R5)'
                ${If} $R6 == "$INSTDIR\${EXE}"
                    IntOp $R7 $R7 + 1
                    ${If} $R0 == end
                        ; PROCESS_TERMINATE | SYNCHRONIZE
                        System::Call 'kernel32::OpenProcess(i 0x100001, i 0, i R4) p .R5'
                        ${If} $R5 P<> 0
                            System::Call 'kernel32::TerminateProcess(p R5, i 1)'
                            System::Call 'kernel32::WaitForSingleObject(p R5, i 10000)'
                            System::Call 'kernel32::CloseHandle(p R5)'
                        ${EndIf}
                    ${EndIf}
                ${EndIf}
            ${EndIf}
        ${Next}
    ${EndIf}
    System::Free $R1
    StrCpy $R0 $R7
    Pop $R7
    Pop $R6
    Pop $R5
    Pop $R4
    Pop $R3
    Pop $R2
    Pop $R1
    Exch $R0
FunctionEnd
!macroend
!insertmacro PANELS ""
!insertmacro PANELS "un."

; Starts this program again elevated ("runas"), with the parameters in $1,
; waits for it and gives its exit code in $6: empty when it did not start
; (refused at the prompt, or no administrator to give the rights).
!macro RUN_ELEVATED
    ; SHELLEXECUTEINFOW, SEE_MASK_NOCLOSEPROCESS, SW_SHOWNORMAL
    System::Call '*(i 112, i 0x40, p $HWNDPARENT, w "runas", w "$EXEPATH", w r1, p 0, i 1, i 0, p 0, p 0, p 0, p 0, i 0, i 0, p 0, p 0) p .r2'
    System::Call 'shell32::ShellExecuteExW(p r2) i .r3'
    System::Call '*$2(i, i, p, p, p, p, p, i, i, p, p, p, p, i, i, p, p .r5)'
    System::Free $2
    StrCpy $6 ""
    ${If} $3 <> 0
    ${AndIf} $5 P<> 0
        System::Call 'kernel32::WaitForSingleObject(p r5, i -1)'
        StrCpy $6 1
        System::Call 'kernel32::GetExitCodeProcess(p r5, *i .r6)'
        System::Call 'kernel32::CloseHandle(p r5)'
    ${EndIf}
!macroend

; Whether the file $R8 can be written now; $R9 becomes 1 if it cannot.
Function Writable
    ; GENERIC_WRITE, no sharing, OPEN_EXISTING
    System::Call 'kernel32::CreateFileW(w R8, i 0x40000000, i 0, p 0, i 3, i 0x80, p 0) p .r0 ? e'
    Pop $1
    ${If} $0 P= -1
        ; Not there yet is fine.
        ${If} $1 <> 2
        ${AndIf} $1 <> 3
            StrCpy $R9 1
        ${EndIf}
    ${Else}
        System::Call 'kernel32::CloseHandle(p r0)'
    ${EndIf}
FunctionEnd
