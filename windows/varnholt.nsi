; The Varnholt installer, made by windows/package.sh with Debian's NSIS
; (MUI2, Unicode): Japanese or English, as the system's language says; the
; licences, the install for the player alone (%LOCALAPPDATA%\Programs\Varnholt,
; HKCU, no administrator rights) or for every user (Program Files, HKLM),
; a Start menu entry, .replay files opened by the game, an uninstaller and an
; entry in Add/Remove Programs, and a last page that can start the game.
; The player's ranking, replays and settings live in %APPDATA%\Varnholt and
; are never touched by the installer or the uninstaller.
;   setup.exe /S               silent: for every user where the account may
;                              (an administrator), else for the player alone
;   setup.exe /S /CurrentUser  silent, for the player alone
;   setup.exe /S /AllUsers     silent, for every user (administrators only)
;   setup.exe /S /D=FOLDER     silent, into FOLDER (last, unquoted)
; Neither the installer nor the uninstaller goes on while the game runs or a
; file of the install is in use: they ask the player to end the game (shown
; at once, in the player's language) and retry; silent, they end with
; status 2, touching nothing.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS Win7 Win8 Win8.1 Win10
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnholt"
!define SETTINGS_KEY "Software\Varnholt"
!define PROGID "Varnholt.Replay"
; The homepage named in dist/io.github.varnholt.varnholt.metainfo.xml.
!define HOMEPAGE "https://github.com/varnholt/varnholt"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "Varnholt"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

Name "Varnholt ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "Varnholt ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_CUSTOMFUNCTION_UNGUIINIT un.EnsureGameClosedShown
; The welcome and last pages show a soldier of the game on its ground
; (windows/make_bitmap.py), not NSIS's own picture.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${SIDE}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\varnholt.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; English first: it is the language of a system whose language is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString GAME_RUNNING ${LANG_ENGLISH} "Varnholt is running. End the game (Esc), then choose Retry."
LangString GAME_RUNNING ${LANG_JAPANESE} "Varnholt が起動しています。ゲームを終了してから（Esc）、［再試行］を選んでください。"
LangString FILE_IN_USE ${LANG_ENGLISH} "A file of Varnholt is in use: $1$\r$\nClose the program that holds it (a copy of the game, perhaps started by another user), then choose Retry."
LangString FILE_IN_USE ${LANG_JAPANESE} "Varnholt のファイルが使用中です：$1$\r$\nこのファイルを使っているプログラム（ほかのユーザーが起動したゲームなど）を終了してから、［再試行］を選んでください。"
LangString NOT_REMOVED ${LANG_ENGLISH} "Some of Varnholt's files could not be removed (is the game running?). Nothing else was removed; run the uninstaller again once the game has ended."
LangString NOT_REMOVED ${LANG_JAPANESE} "Varnholt のファイルの一部を削除できませんでした（ゲームが起動していませんか）。ほかは何も削除していません。ゲームを終了してから、もう一度アンインストールしてください。"
LangString REPLAY_TYPE ${LANG_ENGLISH} "Varnholt replay"
LangString REPLAY_TYPE ${LANG_JAPANESE} "Varnholt リプレイ"

VIProductVersion "${VERSION}.0.0"
VIFileVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Varnholt"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "Varnholt developers"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (C) 2026 Varnholt developers"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Varnholt ${VERSION} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"

; The game holds the named mutex Local\Varnholt while it runs
; (src/os/single_copy_windows.cpp), and Windows keeps a running exe
; from being opened for writing (the case of a copy in another session).
; While either says the game runs, the player is asked to end it; a silent
; run, or a player who cancels, ends with status 2 and nothing changed.
; Then every file of the install must be free: a copy of the game holds its
; exe, its DLLs and its fonts, and a file that cannot be replaced or removed
; would leave the install half written or half removed. A file is free when
; it opens for writing and deleting with no sharing at all, which fails
; while anyone else has it open (or runs it); $1 names the first one held.
!macro FILE_IN_USE PATH
  ${If} $1 == ""
  ${AndIf} ${FileExists} "${PATH}"
    System::Call 'kernel32::CreateFileW(w "${PATH}", i 0x40010000, i 0, p 0, i 3, i 0x80, p 0) p .r0'
    ${If} $0 = -1
      StrCpy $1 "${PATH}"
    ${Else}
      System::Call 'kernel32::CloseHandle(p r0)'
    ${EndIf}
  ${EndIf}
!macroend
!macro GAME_CLOSED_CHECK PREFIX
  Function ${PREFIX}EnsureGameClosed
    Push $0
    Push $1
    retry:
      StrCpy $1 ""
      System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Local\Varnholt") p .r0'
      ${If} $0 != 0
        System::Call 'kernel32::CloseHandle(p r0)'
        StrCpy $1 running
      ${ElseIf} ${FileExists} "$INSTDIR\varnholt.exe"
        ClearErrors
        FileOpen $0 "$INSTDIR\varnholt.exe" a
        ${If} ${Errors}
          StrCpy $1 running
        ${Else}
          FileClose $0
        ${EndIf}
      ${EndIf}
      StrCmp $1 "" files
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(GAME_RUNNING)" /SD IDCANCEL IDRETRY retry
      SetErrorLevel 2
      Quit
    files:
      !include "${FILES_IN_USE}"
      StrCmp $1 "" closed
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(FILE_IN_USE)" /SD IDCANCEL IDRETRY retry
      SetErrorLevel 2
      Quit
    closed:
    Pop $1
    Pop $0
  FunctionEnd
!macroend
!insertmacro GAME_CLOSED_CHECK ""
!insertmacro GAME_CLOSED_CHECK "un."

; The folder /D names (in $INSTDIR before MultiUser.nsh sets the mode's
; own) wins over the mode's.
Function .onInit
  StrCpy $0 $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
  ; At once, before any page: the files step asks again, should the game
  ; have been started meanwhile.
  Call EnsureGameClosed
FunctionEnd

Section "Varnholt"
  Call EnsureGameClosed
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  FileOpen $0 "$INSTDIR\installed.txt" w
  FileWrite $0 "Installed by the Varnholt installer: the game keeps the player's files in %APPDATA%\Varnholt.$\r$\n"
  FileClose $0
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Varnholt"
  CreateShortcut "$SMPROGRAMS\Varnholt\Varnholt.lnk" "$INSTDIR\varnholt.exe" "" "$INSTDIR\varnholt.exe" 0

  ; SHCTX is HKLM for every user, HKCU for the player alone (MultiUser.nsh
  ; sets the shell's context to match).
  WriteRegStr SHCTX "${SETTINGS_KEY}" "Installer Language" "$LANGUAGE"
  WriteRegStr SHCTX "${SETTINGS_KEY}" "Install Mode" "$MultiUser.InstallMode"

  ; .replay files: opened by the game (it plays a replay named alone on
  ; its command line), shown with the replay's icon (the exe's second).
  WriteRegStr SHCTX "Software\Classes\.replay" "" "${PROGID}"
  WriteRegStr SHCTX "Software\Classes\.replay" "Content Type" "application/x-varnholt-replay"
  WriteRegStr SHCTX "Software\Classes\.replay\OpenWithProgids" "${PROGID}" ""
  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "$(REPLAY_TYPE)"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\varnholt.exe,1"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\varnholt.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\Applications\varnholt.exe\SupportedTypes" ".replay" ""
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Varnholt"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Varnholt developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\varnholt.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "$INSTDIR\README.txt"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Readme" "$INSTDIR\README.txt"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The uninstaller serves the install it sits in: for the player alone when
; the player's own Add/Remove entry names its folder, else for every user.
Function un.onInit
  !insertmacro MULTIUSER_UNINIT
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Call un.MultiUser.InstallMode.CurrentUser
  ${Else}
    Call un.MultiUser.InstallMode.AllUsers
  ${EndIf}
  ReadRegStr $0 SHCTX "${SETTINGS_KEY}" "Installer Language"
  ${If} $0 != ""
    StrCpy $LANGUAGE $0
  ${EndIf}
  ; Shown, the uninstaller speaks the install's language only once this
  ; function has returned: it asks when its window opens, before any page.
  ${If} ${Silent}
    Call un.EnsureGameClosed
  ${EndIf}
FunctionEnd

Function un.EnsureGameClosedShown
  Call un.EnsureGameClosed
FunctionEnd

Section "Uninstall"
  ; The files first: should one of them stay (a copy of the game started
  ; after the check), the entry, the association and the uninstaller stay
  ; too, so that the uninstall can be run again.
  ClearErrors
  !include "${FILES}"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(NOT_REMOVED)" /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  Delete "$INSTDIR\installed.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Varnholt\Varnholt.lnk"
  RMDir "$SMPROGRAMS\Varnholt"

  ReadRegStr $0 SHCTX "Software\Classes\.replay" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue SHCTX "Software\Classes\.replay" ""
    DeleteRegValue SHCTX "Software\Classes\.replay" "Content Type"
  ${EndIf}
  DeleteRegValue SHCTX "Software\Classes\.replay\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.replay\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.replay"
  DeleteRegKey SHCTX "Software\Classes\${PROGID}"
  DeleteRegKey SHCTX "Software\Classes\Applications\varnholt.exe"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  DeleteRegKey SHCTX "${SETTINGS_KEY}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
