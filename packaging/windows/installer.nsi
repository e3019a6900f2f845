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
!include WinVer.nsh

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
!define EXIT_OLD_WINDOWS 5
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

!include "strings.nsh"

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

!include "processes.nsh"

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

!include "modes.nsh"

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
    ; Qt 6 runs on Windows 10 1809 (build 17763) and later: on an older
    ; Windows the program would not start, so nothing is installed.
    ${IfNot} ${AtLeastWin10}
    ${OrIfNot} ${AtLeastBuild} 17763
        MessageBox MB_OK|MB_ICONSTOP "$(OLD_WINDOWS)" /SD IDOK
        SetErrorLevel ${EXIT_OLD_WINDOWS}
        Quit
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

!include "uninstaller.nsh"
