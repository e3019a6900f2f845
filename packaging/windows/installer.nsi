; The Windows installer, in Simplified Chinese or English after Windows'
; display language: for the user alone (their own programs folder, no
; administrator rights) or for everyone (Program Files), a Start-menu entry,
; an uninstaller listed in Apps & Features, and on its last page "Start now"
; and "Start when I sign in". Built by make-installer.sh:
;   makensis -DVERSION=1.0.0 -DFILES=<files.nsh> -DICON=<glass.ico>
;            -DSIZE_KB=<size> -DOUTFILE=<setup.exe> installer.nsi
; FILES defines the macros InstallFiles, RemoveFiles and CheckFiles, one line
; a file, so that the uninstaller removes exactly what was installed and the
; installer knows before copying whether it can replace all of it.
;
; Silent, as an administrator deploys it (the defaults are the pages' own):
;   setup.exe /S [/CurrentUser | /AllUsers] [/StartNow=yes|no]
;             [/StartAtSignIn=yes|no] [/D=folder]
; Exit codes: 0 installed; 1 cancelled; 2 a value in the command line is
; neither yes nor no; 3 a file to be replaced is in use by a program that
; setup cannot end (another user's panel, say): nothing was changed; 4 an
; install for everyone without administrator rights, or their prompt
; refused: nothing was changed.
;
; The installer runs with the rights it was started with (asInvoker), so an
; install for the user alone asks for nothing. An install for everyone is
; done by a second instance of this installer, started elevated ("runas")
; with /Elevated; this first one waits for it. Only the first one starts the
; panel and writes the sign-in entry: with the user's own rights, in the
; user's own registry.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define EXE "water-counter.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\org.watercounter.WaterCounter"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; The folder, the uninstall entry's key and the sign-in entry's value are
; named alike in every language, so that an install or an uninstall in the
; other language finds them.
!define FOLDER "Water Cup Counter"
!define RUN_VALUE "Water Cup Counter"
!define SHORTCUT_ENGLISH "Water Cup Counter.lnk"
!define SHORTCUT_CHINESE "喝水杯数.lnk"

RequestExecutionLevel user
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

!include "${FILES}"

OutFile "${OUTFILE}"
; A file still locked fails the install rather than being skipped.
AllowSkipFiles off

Var StartNow
Var StartAtSignIn
; 1 once the install has started the panel again.
Var Restarted
; CurrentUser or AllUsers.
Var Mode
; 1 in the elevated instance that installs for everyone.
Var Worker
; 1 when run as the LocalSystem account, as deployment tools run it.
Var System
; 1 once the install has ended a panel that ran from the folder.
Var Ended
Var ModePage.AllUsers

; The elevated instance's exit code: the result (0 or an exit code above),
; plus this when it ended a panel, which the first instance starts again.
!define ENDED_A_PANEL 16
!define EXIT_FILES_IN_USE 3
!define EXIT_NEEDS_ADMIN 4
; IDI_SHIELD
!define SHIELD_ICON 32518

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

Page custom ModePageCreate
!define MUI_PAGE_CUSTOMFUNCTION_SHOW DirectoryShow
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(START_NOW)"
!define MUI_FINISHPAGE_RUN_FUNCTION FinishStartNow
!define MUI_FINISHPAGE_SHOWREADME
!define MUI_FINISHPAGE_SHOWREADME_TEXT "$(START_AT_SIGN_IN)"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION FinishStartAtSignIn
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishShow
!insertmacro MUI_PAGE_FINISH

!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.ConfirmShow
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The texts of NSIS's own page for this choice, in both languages.
!define MULTIUSER_INSTALLMODEPAGE
; English first: the language for every display language but Chinese.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString NAME ${LANG_ENGLISH} "Water Cup Counter"
LangString NAME ${LANG_SIMPCHINESE} "喝水杯数"
LangString START_NOW ${LANG_ENGLISH} "Start now"
LangString START_NOW ${LANG_SIMPCHINESE} "立即启动"
LangString START_AT_SIGN_IN ${LANG_ENGLISH} "Start when I sign in"
LangString START_AT_SIGN_IN ${LANG_SIMPCHINESE} "登录时启动"
LangString RUNNING_INSTALL ${LANG_ENGLISH} "$(NAME) is running from this folder. Setup closes it before it replaces the files and starts it again afterwards. Today's count is not saved: it starts again from 0."
LangString RUNNING_INSTALL ${LANG_SIMPCHINESE} "$(NAME)正在从此文件夹运行。安装程序会先关闭它，替换文件后再重新启动它。今天的杯数不会保存，将从 0 重新开始。"
LangString RUNNING_UNINSTALL ${LANG_ENGLISH} "$(NAME) is running. The uninstaller closes it first, and today's count is lost."
LangString RUNNING_UNINSTALL ${LANG_SIMPCHINESE} "$(NAME)正在运行。卸载程序会先关闭它，今天的杯数将丢失。"
LangString BAD_OPTION ${LANG_ENGLISH} "Unknown value in the command line: $0 (use yes or no)."
LangString BAD_OPTION ${LANG_SIMPCHINESE} "命令行中的值无效：$0（请用 yes 或 no）。"
LangString FILES_IN_USE ${LANG_ENGLISH} "Files of $(NAME) in $INSTDIR are in use by another program, perhaps by $(NAME) started by another user. Close it and run Setup again. Nothing was changed."
LangString FILES_IN_USE ${LANG_SIMPCHINESE} "$INSTDIR 中$(NAME)的文件正被另一个程序使用，可能是其他用户启动的$(NAME)。请关闭它后重新运行安装程序。未做任何更改。"
LangString ALL_USERS_NEEDS_ADMIN ${LANG_ENGLISH} "Installing $(NAME) for everyone needs administrator rights. Nothing was changed."
LangString ALL_USERS_NEEDS_ADMIN ${LANG_SIMPCHINESE} "为所有用户安装$(NAME)需要管理员权限。未做任何更改。"
LangString ALL_USERS_FAILED ${LANG_ENGLISH} "Setup could not install $(NAME) for everyone (exit code $6)."
LangString ALL_USERS_FAILED ${LANG_SIMPCHINESE} "安装程序未能为所有用户安装$(NAME)（退出代码 $6）。"
LangString NEEDS_ADMIN ${LANG_ENGLISH} "$(NAME) was installed for everyone; removing it needs administrator rights."
LangString NEEDS_ADMIN ${LANG_SIMPCHINESE} "$(NAME)是为所有用户安装的，卸载需要管理员权限。"

Name "$(NAME)"
BrandingText "$(NAME) ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Water Cup Counter"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Water Cup Counter Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" ""

; Chinese only for a Simplified Chinese display language (China,
; Singapore); NSIS alone would give it to Traditional Chinese too.
!macro CHOOSE_LANGUAGE
    System::Call 'kernel32::GetUserDefaultUILanguage() i .r0'
    ${If} $0 = 0x0804
    ${OrIf} $0 = 0x1004
        StrCpy $LANGUAGE ${LANG_SIMPCHINESE}
    ${Else}
        StrCpy $LANGUAGE ${LANG_ENGLISH}
    ${EndIf}
!macroend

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

; A yes-or-no option of the silent command line into $1, DEFAULT when
; absent.
!macro YES_NO OPTION DEFAULT
    StrCpy $1 ${DEFAULT}
    ClearErrors
    ${GetOptions} $R0 "/${OPTION}=" $0
    ${IfNot} ${Errors}
        ${If} $0 == yes
        ${OrIf} $0 == no
            StrCpy $1 $0
        ${Else}
            MessageBox MB_OK|MB_ICONSTOP "$(BAD_OPTION)" /SD IDOK
            SetErrorLevel 2
            Quit
        ${EndIf}
    ${EndIf}
!macroend

; The install mode, its shell folders and its default folder: an earlier
; install's, else the user's own programs folder or Program Files.
Function ModeCurrentUser
    StrCpy $Mode CurrentUser
    SetShellVarContext current
    ReadRegStr $INSTDIR HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $INSTDIR == ""
        GetKnownFolderPath $INSTDIR {5CD7AEE2-2219-4A67-B85D-6C9CE15660CB} ; FOLDERID_UserProgramFiles
        ${If} $INSTDIR == ""
            StrCpy $INSTDIR "$LOCALAPPDATA\Programs"
        ${EndIf}
        StrCpy $INSTDIR "$INSTDIR\${FOLDER}"
    ${EndIf}
FunctionEnd

Function ModeAllUsers
    StrCpy $Mode AllUsers
    SetShellVarContext all
    ReadRegStr $INSTDIR HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $INSTDIR == ""
        StrCpy $INSTDIR "$PROGRAMFILES64\${FOLDER}"
    ${EndIf}
FunctionEnd

Function .onInit
    ${GetParameters} $R0
    StrCpy $Worker 0
    ClearErrors
    ${GetOptions} $R0 "/Elevated" $0
    ${IfNot} ${Errors}
        StrCpy $Worker 1
        SetSilent silent
    ${EndIf}
    ; The elevated instance speaks the first one's language, whoever's
    ; account it runs in.
    ClearErrors
    ${GetOptions} $R0 "/Language=" $0
    ${If} ${Errors}
    ${OrIf} $Worker != 1
        !insertmacro CHOOSE_LANGUAGE
    ${Else}
        StrCpy $LANGUAGE $0
    ${EndIf}
    Call Token
    StrCpy $R8 $R9

    ; The folder given with /D=, which the install mode's default replaces.
    StrCpy $R1 $INSTDIR
    ; For the user alone, unless an earlier install was for everyone, the
    ; command line says so, or this is LocalSystem, whose own profile no one
    ; uses.
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == ""
    ${AndIf} $1 != ""
        Call ModeAllUsers
    ${Else}
        Call ModeCurrentUser
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/CurrentUser" $2
    ${IfNot} ${Errors}
        Call ModeCurrentUser
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/AllUsers" $2
    ${IfNot} ${Errors}
        Call ModeAllUsers
        ; A user without administrator rights (no split token, not an
        ; administrator) would be asked for another account's password,
        ; which a silent install must not wait for.
        ${If} ${Silent}
        ${AndIf} $R8 = 1
            UserInfo::GetAccountType
            Pop $2
            ${If} $2 != Admin
                SetErrorLevel ${EXIT_NEEDS_ADMIN}
                Quit
            ${EndIf}
        ${EndIf}
    ${EndIf}
    ${If} $System == 1
    ${OrIf} $Worker == 1
        Call ModeAllUsers
    ${EndIf}
    ${If} $R1 != ""
        StrCpy $INSTDIR $R1
    ${EndIf}

    ; Start at sign-in: ticked on a first install, afterwards as the user
    ; left it, which the sign-in entry tells.
    StrCpy $3 yes
    ${If} $0 != ""
    ${OrIf} $1 != ""
        ReadRegStr $2 HKCU "${RUN_KEY}" "${RUN_VALUE}"
        ${If} $2 == ""
            StrCpy $3 no
        ${EndIf}
    ${EndIf}
    !insertmacro YES_NO StartNow yes
    StrCpy $StartNow $1
    !insertmacro YES_NO StartAtSignIn $3
    StrCpy $StartAtSignIn $1
FunctionEnd

; The Next (later Install) button carries the shield while it leads to an
; install for everyone.
Function Shield
    GetDlgItem $0 $HWNDPARENT 1
    StrCpy $1 0
    ${If} $Mode == AllUsers
    ${AndIf} $System != 1
        StrCpy $1 1
    ${EndIf}
    SendMessage $0 ${BCM_SETSHIELD} 0 $1
FunctionEnd

Function ModeClicked
    Pop $0
    ${NSD_GetState} $ModePage.AllUsers $0
    ${If} $0 = ${BST_CHECKED}
        Call ModeAllUsers
    ${Else}
        Call ModeCurrentUser
    ${EndIf}
    Call Shield
FunctionEnd

; For me only or for everyone; LocalSystem installs for everyone.
Function ModePageCreate
    ${If} $System == 1
        Abort
    ${EndIf}
    !insertmacro MUI_HEADER_TEXT "$(MULTIUSER_TEXT_INSTALLMODE_TITLE)" "$(MULTIUSER_TEXT_INSTALLMODE_SUBTITLE)"
    nsDialogs::Create 1018
    Pop $0
    ${NSD_CreateLabel} 0 2u 100% 42u "$(MULTIUSER_INNERTEXT_INSTALLMODE_TOP)"
    Pop $0
    ; The shield: this choice asks for administrator rights.
    ${NSD_CreateIcon} 15u 49u 10u 10u ""
    Pop $0
    System::Call 'user32::LoadImageW(p 0, p ${SHIELD_ICON}, i 1, i 16, i 16, i 0x8000) p .r1'
    SendMessage $0 ${STM_SETICON} $1 0
    ${NSD_CreateRadioButton} 30u 50u -30u 10u "$(MULTIUSER_INNERTEXT_INSTALLMODE_ALLUSERS)"
    Pop $ModePage.AllUsers
    ${NSD_OnClick} $ModePage.AllUsers ModeClicked
    ${NSD_CreateRadioButton} 30u 70u -30u 10u "$(MULTIUSER_INNERTEXT_INSTALLMODE_CURRENTUSER)"
    Pop $0
    ${NSD_OnClick} $0 ModeClicked
    ${If} $Mode == AllUsers
        ${NSD_Check} $ModePage.AllUsers
    ${Else}
        ${NSD_Check} $0
    ${EndIf}
    Call Shield
    nsDialogs::Show
FunctionEnd

Function DirectoryShow
    Call Shield
    Push count
    Call Panels
    Pop $0
    ${If} $0 > 0
        SendMessage $mui.DirectoryPage.Text ${WM_SETTEXT} 0 "STR:$(RUNNING_INSTALL)"
    ${EndIf}
FunctionEnd

; Quits with an exit code that says nothing was changed, after starting
; again the panel this install ended (with this instance's rights: never
; in the elevated one, which leaves that to the first).
!macro STOP CODE MESSAGE
    ${If} $Ended == 1
    ${AndIf} $Worker != 1
    ${AndIf} $System != 1
        Exec '"$INSTDIR\${EXE}"'
    ${EndIf}
    StrCpy $9 ${CODE}
    ${If} $Worker == 1
        ${If} $Ended == 1
            IntOp $9 $9 + ${ENDED_A_PANEL}
        ${EndIf}
    ${Else}
        MessageBox MB_OK|MB_ICONSTOP "${MESSAGE}" /SD IDOK
    ${EndIf}
    SetErrorLevel $9
    Quit
!macroend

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

; The files, the shortcut and the entries, in this instance. Nothing is
; replaced unless everything can be: a file that another program holds
; would otherwise stop the copy halfway, leaving two versions mixed.
Function InstallHere
    Push end
    Call Panels
    Pop $0
    StrCpy $Ended 0
    ${If} $0 > 0
        StrCpy $Ended 1
    ${EndIf}
    StrCpy $R9 0
    !insertmacro CheckFiles
    StrCpy $R8 "$INSTDIR\uninstall.exe"
    Call Writable
    ${If} $R9 == 1
        !insertmacro STOP ${EXIT_FILES_IN_USE} "$(FILES_IN_USE)"
    ${EndIf}

    SetOutPath "$INSTDIR"
    !insertmacro InstallFiles
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; One shortcut, in this install's language.
    Delete "$SMPROGRAMS\${SHORTCUT_ENGLISH}"
    Delete "$SMPROGRAMS\${SHORTCUT_CHINESE}"
    CreateShortcut "$SMPROGRAMS\$(NAME).lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

    ; SHCTX: the current user's registry, or the machine's for everyone.
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "$(NAME)"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${EXE}",0'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
FunctionEnd

; For everyone: the elevated instance does the install; this one waits.
Function InstallThroughElevated
    StrCpy $Ended 0
    ; /D= last and unquoted, as NSIS reads it.
    StrCpy $1 "/S /Elevated /Language=$LANGUAGE /D=$INSTDIR"
    !insertmacro RUN_ELEVATED
    ${If} $6 == ""
        !insertmacro STOP ${EXIT_NEEDS_ADMIN} "$(ALL_USERS_NEEDS_ADMIN)"
    ${EndIf}
    ${If} $6 >= ${ENDED_A_PANEL}
        StrCpy $Ended 1
        IntOp $6 $6 - ${ENDED_A_PANEL}
    ${EndIf}
    ${If} $6 = ${EXIT_FILES_IN_USE}
        !insertmacro STOP ${EXIT_FILES_IN_USE} "$(FILES_IN_USE)"
    ${ElseIf} $6 <> 0
        !insertmacro STOP $6 "$(ALL_USERS_FAILED)"
    ${EndIf}
FunctionEnd

Section "Install"
    ${If} $Mode == AllUsers
    ${AndIf} $System != 1
    ${AndIf} $Worker != 1
        Call InstallThroughElevated
    ${Else}
        Call InstallHere
    ${EndIf}
    ${If} $Worker == 1
        ${If} $Ended == 1
            SetErrorLevel ${ENDED_A_PANEL}
        ${EndIf}
        Return
    ${EndIf}
    ; LocalSystem's panel would run where no one sees it.
    ${If} $System == 1
        Return
    ${EndIf}

    ; The sign-in entry is the last page's (or the command line's) to make.
    DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${If} ${Silent}
    ${AndIf} $StartAtSignIn == yes
        Call FinishStartAtSignIn
    ${EndIf}

    ${If} $Ended == 1
        Exec '"$INSTDIR\${EXE}"'
        StrCpy $Restarted 1
    ${ElseIf} ${Silent}
    ${AndIf} $StartNow == yes
        Exec '"$INSTDIR\${EXE}"'
    ${EndIf}
SectionEnd

Function FinishShow
    GetDlgItem $0 $HWNDPARENT 1
    SendMessage $0 ${BCM_SETSHIELD} 0 0
    ; The panel already runs again: nothing to start.
    ${If} $Restarted == 1
    ${OrIf} $System == 1
        SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
        ShowWindow $mui.FinishPage.Run ${SW_HIDE}
    ${EndIf}
    ${If} $StartAtSignIn == no
    ${OrIf} $System == 1
        SendMessage $mui.FinishPage.ShowReadme ${BM_SETCHECK} ${BST_UNCHECKED} 0
    ${EndIf}
    ${If} $System == 1
        ShowWindow $mui.FinishPage.ShowReadme ${SW_HIDE}
    ${EndIf}
FunctionEnd

Function FinishStartNow
    Exec '"$INSTDIR\${EXE}"'
FunctionEnd

Function FinishStartAtSignIn
    WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\${EXE}"'
FunctionEnd

Function un.onInit
    !insertmacro CHOOSE_LANGUAGE
    ; Installed for everyone when the machine's entry names this folder.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        Call un.Token
        ${If} $R9 = 3
            ; An administrator's filtered token: this uninstaller again,
            ; elevated, with the same command line (its _?= included);
            ; this one waits and passes on its exit code.
            ${un.GetParameters} $1
            !insertmacro RUN_ELEVATED
            ${If} $6 != ""
                SetErrorLevel $6
                Quit
            ${EndIf}
            StrCpy $1 ""
        ${ElseIf} $R9 = 1
            UserInfo::GetAccountType
            Pop $1
        ${Else}
            StrCpy $1 Admin
        ${EndIf}
        ${If} $1 != Admin
            MessageBox MB_OK|MB_ICONSTOP "$(NEEDS_ADMIN)" /SD IDOK
            SetErrorLevel 2
            Quit
        ${EndIf}
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
FunctionEnd

Function un.ConfirmShow
    Push count
    Call un.Panels
    Pop $0
    ${If} $0 > 0
        SendMessage $mui.UnConfirmPage.Text ${WM_SETTEXT} 0 "STR:$(RUNNING_UNINSTALL)"
    ${EndIf}
FunctionEnd

Section "Uninstall"
    Push end
    Call un.Panels
    Pop $0
    !insertmacro RemoveFiles
    Delete "$INSTDIR\uninstall.exe"
    ; Only empty folders go: anything the user put there stays. A file that
    ; another program holds goes at the next restart, and its folders with it.
    RMDir /REBOOTOK "$INSTDIR"
    Delete "$SMPROGRAMS\${SHORTCUT_ENGLISH}"
    Delete "$SMPROGRAMS\${SHORTCUT_CHINESE}"
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    ${EndIf}
    ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${If} $0 == '"$INSTDIR\${EXE}"'
        DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${EndIf}
SectionEnd
