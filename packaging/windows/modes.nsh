; For me only or for everyone (included by installer.nsi): the two install
; modes and the page that chooses between them.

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
