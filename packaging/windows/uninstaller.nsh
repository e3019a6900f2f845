; The uninstaller (included by installer.nsi): for an install for everyone
; with administrator rights, elevated where it must be; ends the panels and
; removes what the install made.

Function un.onInit
    !insertmacro CHOOSE_LANGUAGE
    ; Installed for everyone when the machine's entry names this folder.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        Call un.Token
        ${If} $R9 = 3
            ; An administrator's filtered token: this uninstaller again,
            ; elevated, with the same command line; this one waits and
            ; passes on its exit code. NSIS takes _?= off the command line:
            ; without it again, the elevated one would take its own
            ; temporary folder for the install's.
            ${un.GetParameters} $1
            StrCpy $1 "$1 _?=$INSTDIR"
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
