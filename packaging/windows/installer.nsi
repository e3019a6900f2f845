; The Windows installer, in Simplified Chinese or English after Windows'
; display language: for the user alone (their own programs folder, no
; administrator rights) or for everyone (Program Files), a Start-menu entry,
; an uninstaller listed in Apps & Features, and on its last page "Start now"
; and "Start when I sign in". Built by make-installer.sh:
;   makensis -DVERSION=1.0.0 -DFILES=<files.nsh> -DICON=<glass.ico>
;            -DSIZE_KB=<size> -DOUTFILE=<setup.exe> installer.nsi
; FILES defines the macros InstallFiles and RemoveFiles, one line a file, so
; that the uninstaller removes exactly what was installed.
;
; Silent, as an administrator deploys it (the defaults are the pages' own):
;   setup.exe /S [/CurrentUser | /AllUsers] [/StartNow=yes|no]
;             [/StartAtSignIn=yes|no] [/D=folder]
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

; Highest: no prompt for a user without administrator rights, who installs
; for themselves; an administrator may also install for everyone. An earlier
; install's choice and folder are the defaults.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_INSTDIR "${FOLDER}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_USE_PROGRAMFILES64
; The uninstaller takes its mode from the entry that names its own folder.
!define MULTIUSER_NOUNINSTALL
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!include "${FILES}"

OutFile "${OUTFILE}"
; A file still locked fails the install rather than being skipped.
AllowSkipFiles off

Var StartNow
Var StartAtSignIn
; 1 once the install has started the panel again.
Var Restarted

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MULTIUSER_PAGE_INSTALLMODE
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

; Ends every panel started from $INSTDIR: Windows keeps a running program's
; files locked. Its count goes with it, as nothing is saved. Takes "end" or
; "count" and gives back how many it found.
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
            ; PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE
            System::Call 'kernel32::OpenProcess(i 0x101001, i 0, i R4) p .R5'
            ${If} $R5 P<> 0
                StrCpy $R6 ""
                System::Call 'kernel32::QueryFullProcessImageNameW(p R5, i 0, w .R6, *i ${NSIS_MAX_STRLEN})'
                ${If} $R6 == "$INSTDIR\${EXE}"
                    IntOp $R7 $R7 + 1
                    ${If} $R0 == end
                        System::Call 'kernel32::TerminateProcess(p R5, i 1)'
                        System::Call 'kernel32::WaitForSingleObject(p R5, i 10000)'
                    ${EndIf}
                ${EndIf}
                System::Call 'kernel32::CloseHandle(p R5)'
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

; A yes-or-no option of the silent command line into $1, "yes" when absent.
!macro YES_NO OPTION
    StrCpy $1 yes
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

Function .onInit
    !insertmacro CHOOSE_LANGUAGE
    ; The folder given with /D=, which the install mode's default replaces.
    StrCpy $R1 $INSTDIR
    !insertmacro MULTIUSER_INIT
    ${If} $R1 != ""
        StrCpy $INSTDIR $R1
    ${EndIf}
    ${GetParameters} $R0
    !insertmacro YES_NO StartNow
    StrCpy $StartNow $1
    !insertmacro YES_NO StartAtSignIn
    StrCpy $StartAtSignIn $1
FunctionEnd

Function DirectoryShow
    Push count
    Call Panels
    Pop $0
    ${If} $0 > 0
        SendMessage $mui.DirectoryPage.Text ${WM_SETTEXT} 0 "STR:$(RUNNING_INSTALL)"
    ${EndIf}
FunctionEnd

Section "Install"
    Push end
    Call Panels
    Pop $0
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

    ; The sign-in entry is the last page's (or the command line's) to make.
    DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${If} ${Silent}
    ${AndIf} $StartAtSignIn == yes
        Call FinishStartAtSignIn
    ${EndIf}

    ${If} $0 > 0
        Exec '"$INSTDIR\${EXE}"'
        StrCpy $Restarted 1
    ${ElseIf} ${Silent}
    ${AndIf} $StartNow == yes
        Exec '"$INSTDIR\${EXE}"'
    ${EndIf}
SectionEnd

Function FinishShow
    ; The panel already runs again: nothing to start.
    ${If} $Restarted == 1
        SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
        ShowWindow $mui.FinishPage.Run ${SW_HIDE}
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
        UserInfo::GetAccountType
        Pop $1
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
    ; Only empty folders go: anything the user put there stays.
    RMDir "$INSTDIR"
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
